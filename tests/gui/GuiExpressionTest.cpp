// Window expressions: grouping, operators, terms, constants and the register file, and the
// warnings of bad terms and of division by zero.

#include "framework/DeclManager.h"
#include "framework/DeclTable.h"
#include "tests/gui/GuiTest.h"

namespace {

class GuiExpression : public zxGuiTest {
protected:
	zxDeclFiles Files() override { return { { "materials/tables.mtr", "table ramp { { 0, 10, 20, 30 } }\n" } }; }

	// The value of "definefloat v <expression>", between the other entries, at the time.
	float Value(const std::string &expression, int time, const std::string &before = "",
				const std::string &after = "") {
		zxUserInterfaceLocal *gui = LoadText("windowDef Desktop {\n" + before + "\ndefinefloat v " + expression + "\n" +
												 after + "\n}\n",
											 "guis/expr" + std::to_string(loads++) + ".gui");
		EXPECT_NE(gui, nullptr);
		if (gui == nullptr) {
			return -12345.0f;
		}
		gui->SetTime(time);
		gui->GetDesktop()->EvalRegs(-1, true);
		return static_cast<zxWinFloat *>(DefinedVar(gui->GetDesktop(), "v"))->data;
	}
	int loads = 0;
};

TEST_F(GuiExpression, ExpressionsEvaluateAtTheGuiTime) {
	const struct {
		const char *expression;
		float value;
		const char *before;
		const char *after;
	} cases[] = {
		// Chains group to the right.
		{ "10 - 2 - 3", 11.0f, "", "" },
		{ "8 / 4 / 2", 4.0f, "", "" },
		{ "2 + 3 * 4", 14.0f, "", "" },
		{ "(1 + 2) * 3", 9.0f, "", "" },
		{ "-2 + 5", 3.0f, "", "" },
		{ "- . + 1", 1.0f, "", "" },
		// Without ":" the other value is the time register.
		{ "0 ? 5", 250.0f, "", "" },
		{ "1 ? 5", 5.0f, "", "" },
		{ "0 ? 1 : 2 * 3", 6.0f, "", "" },
		{ "3 > 5", 0.0f, "", "" },
		{ "5 >= 5", 1.0f, "", "" },
		{ "4 < 5", 1.0f, "", "" },
		{ "6 <= 5", 0.0f, "", "" },
		{ "2 == 2", 1.0f, "", "" },
		{ "2 != 2", 0.0f, "", "" },
		{ "1 && 0", 0.0f, "", "" },
		{ "0 || 2", 1.0f, "", "" },
		// A window whose register file is empty is never evaluated: "time" alone stays 0.
		{ "TIME", 0.0f, "", "" },
		{ "TIME * 1", 250.0f, "", "" },
		{ "time / 2", 125.0f, "", "" },
		// A divisor between -1 and 1 counts as 1.
		{ "7 % 0.5", 0.0f, "", "" },
		{ "7 % 3", 1.0f, "", "" },
		{ "-7 % 3", -1.0f, "", "" },
		// A vec4 read with an index; out-of-range indexes read x.
		{ "\"c::foreColor\"[2]", 3.0f, "windowDef c { foreColor 1, 2, 3, 4 onAction { } }", "" },
		{ "\"c::foreColor\"[4]", 1.0f, "windowDef c { foreColor 1, 2, 3, 4 onAction { } }", "" },
		{ "\"c::foreColor\"[0 - 1]", 1.0f, "windowDef c { foreColor 1, 2, 3, 4 onAction { } }", "" },
		// Naming a variable in an expression sets it from the name's text first (an integer
		// becomes 0); a name resolved later reads through x, which is 0 for integers; a
		// missing state key reads as 0.
		{ "\"c::count\" + 1", 1.0f, "windowDef c { count 5 onAction { } }", "" },
		{ "lateint + 1", 1.0f, "", "lateint 5" },
		{ "\"gui::level\" * 2", 0.0f, "", "" },
		// A name defined later is resolved once the whole tree exists.
		{ "later * 2", 10.0f, "", "definefloat later 5" },
		{ "nobody + 1", 1.0f, "", "" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.expression);
		EXPECT_EQ(Value(c.expression, 250, c.before, c.after), c.value);
	}
}

TEST_F(GuiExpression, TablesAndTheStateFeedExpressions) {
	const zxDeclTable *ramp = static_cast<const zxDeclTable *>(declManager->FindType(DECL_TABLE, "ramp", false));
	ASSERT_NE(ramp, nullptr);
	EXPECT_EQ(Value("ramp[0.5]", 0), ramp->TableLookup(0.5f));
	EXPECT_EQ(Value("ramp[time / 1000]", 250), ramp->TableLookup(0.25f));

	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { definefloat v \"gui::level\" * 2 }", "guis/state.gui");
	gui->SetStateString("level", "21");
	zxWindow *d = gui->GetDesktop();
	for (int i = 0; i < d->updateVars.Num(); i++) {
		d->updateVars[i]->Update();
	}
	d->EvalRegs(-1, true);
	EXPECT_EQ(static_cast<zxWinFloat *>(DefinedVar(d, "v"))->data, 42.0f);
}

TEST_F(GuiExpression, ConstantsAreSharedAndRegisterZeroIsTime) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop {\n definefloat a 2 + 2\n definefloat b 0 * 1\n definefloat z 0\n}\n");
	const zxWindow *d = gui->GetDesktop();
	// 0: time; 1: the constant 2, shared; 2: a's sum; 3, 4: 0 and 1; 5: b's product; the
	// later 0 is the constant 3, not a temporary that holds 0 too.
	ASSERT_EQ(d->expressionRegisters.Num(), 6);
	EXPECT_EQ(d->expressionRegisters[0], -9999999.0f);
	EXPECT_EQ(d->expressionRegisters[1], 2.0f);
	ASSERT_EQ(d->ops.Num(), 2);
	EXPECT_EQ(d->ops[0].a, 1);
	EXPECT_EQ(d->ops[0].b, 1);
	EXPECT_EQ(d->ops[0].c, 2);
	EXPECT_EQ(d->ops[1].a, 3);
	zxRegisterList &regs = gui->GetDesktop()->regList;
	EXPECT_EQ(regs.FindReg("z")->regs[0], 3);
}

TEST_F(GuiExpression, BadTermsAndDivisionByZeroWarn) {
	EXPECT_EQ(Value("- word + 0", 250), 250.0f);
	EXPECT_NE(Printed().find("Bad negative number 'word'"), std::string::npos) << Printed();
	EXPECT_EQ(Value("rect + 0", 250), 250.0f);
	EXPECT_NE(Printed().find("Var expression not vec4, float or int 'rect'"), std::string::npos) << Printed();

	Clear();
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { definefloat v 4 / 0 }", "guis/div.gui");
	EXPECT_EQ(static_cast<zxWinFloat *>(DefinedVar(gui->GetDesktop(), "v"))->data, 4.0f);
	gui->GetDesktop()->EvalRegs(-1, true);
	EXPECT_EQ(CountPrinted("Divide by zero in window 'Desktop' in guis/div.gui"), 2) << Printed();
}

// A file that ends inside an expression: right after a constant, after an operator, or
// inside a bracket. What was read stays, with one complaint of the missing part and one
// of the end of the file.
TEST_F(GuiExpression, AFileEndingInsideAnExpressionKeepsWhatItRead) {
	const struct {
		const char *text;
		float value;
		const char *complaint;
	} cases[] = {
		{ "definefloat v 2", 2.0f, nullptr },
		{ "definefloat v 2 *", 500.0f, "couldn't read expected token" },
		{ "definefloat v (1 + 2", 3.0f, "couldn't find expected ')'" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.text);
		Clear();
		zxUserInterfaceLocal *gui =
			LoadText(std::string("windowDef Desktop {\n") + c.text, "guis/end" + std::to_string(loads++) + ".gui");
		ASSERT_NE(gui, nullptr);
		gui->SetTime(250);
		gui->GetDesktop()->EvalRegs(-1, true);
		EXPECT_EQ(static_cast<zxWinFloat *>(DefinedVar(gui->GetDesktop(), "v"))->data, c.value);
		if (c.complaint != nullptr) {
			EXPECT_EQ(CountPrinted(c.complaint), 1) << Printed();
		}
		EXPECT_EQ(CountPrinted("Unexpected end of file"), 1) << Printed();
	}
}

TEST_F(GuiExpression, EvaluationAnswersFromTheSharedBufferUntilForced) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { definefloat v time + 1 }");
	zxWindow *d = gui->GetDesktop();
	const int result = static_cast<int>(d->ops[0].c);
	gui->SetTime(10);
	EXPECT_EQ(d->EvalRegs(result, true), 11.0f);
	gui->SetTime(20);
	EXPECT_EQ(d->EvalRegs(result, false), 11.0f);
	EXPECT_EQ(d->EvalRegs(result, true), 21.0f);
	EXPECT_EQ(d->EvalRegs(-1, false), 0.0f);
	EXPECT_EQ(d->EvalRegs(result, false), 21.0f);
}

} // namespace
