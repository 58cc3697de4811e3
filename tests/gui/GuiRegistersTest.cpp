// Registers: properties bound to expressions, re-read entries, translated texts, script
// assignments that stop evaluation, and the limits of a window's operations and registers.

#include "tests/framework/support/CommonAccess.h"
#include "tests/gui/GuiTest.h"

namespace {

using GuiRegisters = zxGuiTest;

TEST_F(GuiRegisters, ARectangleIsOneRegisterOfFourExpressionsReadAgainInPlace) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop {\n"
										 " rect 1, 2, time / 10, 4 * 2\n"
										 " rect 5, 6, time, 8\n"
										 "}\n");
	zxWindow *d = gui->GetDesktop();
	ASSERT_EQ(d->regList.Num(), 1);
	zxRegister *rect = d->regList.FindReg("RECT");
	ASSERT_NE(rect, nullptr);
	EXPECT_EQ(rect->type, zxRegister::RECTANGLE);
	EXPECT_EQ(rect->regCount, 4);
	EXPECT_EQ(rect->var, &d->rect);
	gui->SetTime(70);
	d->EvalRegs(-1, true);
	EXPECT_EQ(d->rect.data.x, 5.0f);
	EXPECT_EQ(d->rect.data.w, 70.0f);
	EXPECT_EQ(d->rect.data.h, 8.0f);
}

// A register named "rotate" or "shear" in any case makes the window transform itself.
TEST_F(GuiRegisters, RotateAndShearRegistersMarkTheWindowTransformed) {
	const struct {
		const char *items;
		bool transformed;
	} cases[] = { { "rotate 45", true },		   { "definefloat ROTATE 1", true }, { "definefloat Shear 2", true },
				  { "definevec4 shear 1, 2, 3, 4", true }, { "definefloat shearx 1", false }, { "definefloat rot 1", false },
				  { "shear 1, 2", false },		   { "rect 0, 0, 1, 1", false } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.items);
		zxUserInterfaceLocal *gui = LoadText(std::string("windowDef Desktop { ") + c.items + " }\n");
		ASSERT_NE(gui, nullptr);
		EXPECT_EQ((gui->GetDesktop()->GetFlags() & WIN_TRANSFORM) != 0, c.transformed);
		ASSERT_TRUE(gui->InitFromMemory("guis/test.gui", "windowDef Desktop { }\n", 22));
	}
}

TEST_F(GuiRegisters, ANewTextIsTranslatedOnce) {
	zxCommonLocalTestAccess::LanguageDict().AddKeyVal("#str_07001", "Start the game");
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop {\n"
										 " windowDef a { text \"#str_07001\" onAction { } }\n"
										 " windowDef b { text \"#str_07001\" text \"#str_07001\" onAction { } }\n"
										 " windowDef c { text \"gui::title\" onAction { } }\n"
										 "}\n");
	zxWindow *d = gui->GetDesktop();
	EXPECT_EQ(FullChild(d, "a")->text.data, "Start the game");
	EXPECT_EQ(FullChild(d, "b")->text.data, "#str_07001");
	// A text register never evaluates; a "gui::" text binds instead.
	EXPECT_FALSE(FullChild(d, "a")->regList.FindReg("text")->enabled);
	EXPECT_STREQ(FullChild(d, "c")->text.GetName(), "title");
	zxCommonLocalTestAccess::LanguageDict().Clear();
}

TEST_F(GuiRegisters, AClearedEvalFlagStopsTheExpressionWriting) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { textscale time / 100 rotate time }");
	zxWindow *d = gui->GetDesktop();
	gui->SetTime(50);
	d->EvalRegs(-1, true);
	EXPECT_EQ(d->textScale.data, 0.5f);
	d->textScale.SetEval(false);
	d->textScale = 2.0f;
	gui->SetTime(90);
	d->EvalRegs(-1, true);
	EXPECT_EQ(d->textScale.data, 2.0f);
	// A bound variable is the state's, never the expression's.
	d->MutableRotate().Init("gui::angle", d);
	gui->SetStateString("angle", "33");
	d->MutableRotate().Update();
	d->EvalRegs(-1, true);
	EXPECT_EQ(d->Rotate().data, 33.0f);
}

TEST_F(GuiRegisters, AnEntryFirstMadeAsAnotherKindNeverTakesTheRegister) {
	// "layer" is an integer register name; its first entry made it a text variable.
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { layer top layer 3 + 4 }");
	zxWindow *d = gui->GetDesktop();
	d->EvalRegs(-1, true);
	zxWinVar *layer = DefinedVar(d, "layer");
	ASSERT_NE(layer, nullptr);
	EXPECT_EQ(layer->Kind(), WVK_STR);
	EXPECT_STREQ(layer->c_str(), "top");
}

TEST_F(GuiRegisters, LimitsWarnPerFurtherRequestAndKeepTheRest) {
	zxUserInterfaceLocal *constants = LoadText(GeneratedGui("constants.gui"), "guis/gen/constants.gui");
	zxWindow *d = constants->GetDesktop();
	EXPECT_EQ(d->expressionRegisters.Num(), MAX_WINDOW_EXPRESSION_REGISTERS);
	EXPECT_EQ(CountPrinted("expressionConstant: gui guis/gen/constants.gui hit MAX_EXPRESSION_REGISTERS"), 3);
	EXPECT_EQ(static_cast<zxWinFloat *>(DefinedVar(d, "c4094"))->data, 4095.0f);

	Clear();
	zxUserInterfaceLocal *temps = LoadText(GeneratedGui("temporaries.gui"), "guis/gen/temporaries.gui");
	EXPECT_EQ(temps->GetDesktop()->expressionRegisters.Num(), MAX_WINDOW_EXPRESSION_REGISTERS);
	EXPECT_EQ(CountPrinted("expressionTemporary: gui guis/gen/temporaries.gui hit MAX_EXPRESSION_REGISTERS"), 2);
	temps->SetTime(9);
	temps->GetDesktop()->EvalRegs(-1, true);
	EXPECT_EQ(static_cast<zxWinFloat *>(DefinedVar(temps->GetDesktop(), "first"))->data, 10.0f);

	Clear();
	zxUserInterfaceLocal *ops = LoadText(GeneratedGui("ops_limit.gui"), "guis/gen/ops_limit.gui");
	zxWindow *o = ops->GetDesktop();
	EXPECT_EQ(o->ops.Num(), MAX_WINDOW_EXPRESSION_OPS);
	EXPECT_GT(CountPrinted("expressionOp: gui guis/gen/ops_limit.gui hit MAX_EXPRESSION_OPS"), 100);
	o->EvalRegs(-1, true);
	EXPECT_EQ(static_cast<zxWinFloat *>(DefinedVar(o, "first"))->data, 42.0f);
	// Every operand names a register of the window's own file.
	for (int i = 0; i < o->ops.Num(); i++) {
		ASSERT_LT(o->ops[i].c, o->expressionRegisters.Num());
		ASSERT_LT(o->ops[i].a, o->expressionRegisters.Num());
		ASSERT_LT(o->ops[i].b, o->expressionRegisters.Num());
	}
}

TEST_F(GuiRegisters, NestedWindowsKeepTheirParentsConstants) {
	zxUserInterfaceLocal *gui = LoadText(GeneratedGui("shared.gui"), "guis/gen/shared.gui");
	zxWindow *d = gui->GetDesktop();
	d->EvalRegs(-1, true);
	EXPECT_EQ(static_cast<zxWinFloat *>(DefinedVar(d, "v0"))->data, 5.0f);
	// After forty nested blocks the desktop still knows which of its registers are
	// temporaries: its sum does not land on a constant.
	EXPECT_EQ(static_cast<zxWinFloat *>(DefinedVar(d, "v1"))->data, 12.0f);
	zxWindow *w40 = FullChild(d, "w40");
	ASSERT_NE(w40, nullptr);
	w40->EvalRegs(-1, true);
	EXPECT_EQ(static_cast<zxWinFloat *>(DefinedVar(w40, "v"))->data, 45.0f);
}

// A desktop of many defined floats, each a register over its own constant, then one
// temporary; a child block of as many constants; then entries read after the child.
std::string ManyRegisters(const std::string &after) {
	std::string text = "windowDef Desktop {\n";
	for (int i = 0; i < 70; i++) {
		text += " definefloat k" + std::to_string(i) + " " + std::to_string(100 + i) + "\n";
	}
	text += " definefloat t time + 1000\n windowDef child {\n";
	for (int i = 0; i < 80; i++) {
		text += "  definefloat c" + std::to_string(i) + " " + std::to_string(500 + i) + "\n";
	}
	return text + " }\n" + after + "}\n";
}

TEST_F(GuiRegisters, EveryRegisterOfAManyRegisterWindowIsFoundAndReadAgainInPlace) {
	zxUserInterfaceLocal *gui = LoadText(ManyRegisters(" definefloat K3 time\n definefloat k69 1\n"));
	zxWindow *d = gui->GetDesktop();
	ASSERT_EQ(d->regList.Num(), 71);
	for (int i = 0; i < 70; i++) {
		const std::string name = "K" + std::to_string(i);
		zxRegister *reg = d->regList.FindReg(name.c_str());
		ASSERT_NE(reg, nullptr) << name;
		EXPECT_EQ(reg, d->regList[i]) << name;
	}
	EXPECT_EQ(d->regList.FindReg("k70"), nullptr);
	EXPECT_NE(d->regList.FindReg("T"), nullptr);
	gui->SetTime(9);
	d->EvalRegs(-1, true);
	EXPECT_EQ(static_cast<zxWinFloat *>(DefinedVar(d, "k2"))->data, 102.0f);
	EXPECT_EQ(static_cast<zxWinFloat *>(d->regList.FindReg("k3")->var)->data, 9.0f);
	EXPECT_EQ(static_cast<zxWinFloat *>(d->regList.FindReg("k69")->var)->data, 1.0f);
}

TEST_F(GuiRegisters, AChildBlockLeavesTheMarksOfAManyRegisterParent) {
	// The child's constants land on the indexes of the parent's temporary; a zero read
	// after the child must still make its own constant, not reuse the temporary.
	zxUserInterfaceLocal *gui = LoadText(ManyRegisters(" definefloat z 0 * 1\n"));
	zxWindow *d = gui->GetDesktop();
	gui->SetTime(5);
	d->EvalRegs(-1, true);
	EXPECT_EQ(static_cast<zxWinFloat *>(DefinedVar(d, "t"))->data, 1005.0f);
	EXPECT_EQ(static_cast<zxWinFloat *>(DefinedVar(d, "z"))->data, 0.0f);
}

// Components are separated by commas: anything else in that place is an error naming the
// file, the line and what came instead (it is taken in the comma's place), and a file that
// ends there says so; the components read still count.
TEST_F(GuiRegisters, AComponentNotFollowedByACommaIsAnErrorNamingWhatCame) {
	const struct {
		const char *text;
		const char *message; // nullptr: none
		float x, w;
	} cases[] = {
		{ "windowDef Desktop {\n rect 1, 2 * 3, 4 + time, 5\n}\n", nullptr, 1.0f, 4.0f },
		{ "windowDef Desktop {\n rect 1, 2; 3, 4\n}\n", "line 2: expected ',' but found ';'", 1.0f, 3.0f },
		{ "windowDef Desktop {\n rect 7 ] 3, 4, 5\n}\n", "line 2: expected ',' but found ']'", 7.0f, 4.0f },
		{ "windowDef Desktop {\n rect 9, 2", "couldn't find expected ','", 9.0f, 0.0f },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		Clear();
		zxUserInterfaceLocal *gui = LoadText(c.text);
		ASSERT_NE(gui, nullptr);
		if (c.message == nullptr) {
			EXPECT_EQ(Printed().find("expected"), std::string::npos) << Printed();
		} else {
			EXPECT_NE(Printed().find(c.message), std::string::npos) << Printed();
		}
		gui->SetTime(0);
		gui->GetDesktop()->EvalRegs(-1, true);
		EXPECT_EQ(gui->GetDesktop()->rect.data.x, c.x);
		EXPECT_EQ(gui->GetDesktop()->rect.data.w, c.w);
	}
}

} // namespace
