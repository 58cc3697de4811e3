// .gui files into window trees: the item grammar, properties, scripts and events, variable
// lookup, simple windows, and what a broken file reports and keeps.

#include <functional>

#include "gui/BindWindow.h"
#include "gui/ChoiceWindow.h"
#include "gui/EditWindow.h"
#include "gui/FieldWindow.h"
#include "gui/KeywordTable.h"
#include "gui/ListWindow.h"
#include "gui/SliderWindow.h"
#include "tests/gui/GuiTest.h"

namespace {

using GuiParse = zxGuiTest;

struct ParseCase {
	const char *fixture;
	std::function<void(zxUserInterfaceLocal *gui, zxWindow *desktop)> check;
};

TEST_F(GuiParse, FixturesGiveTheirTrees) {
	const ParseCase cases[] = {
		{ "toplevel.gui",
		  [](zxUserInterfaceLocal *, zxWindow *d) {
			  EXPECT_STREQ(d->GetName(), "Desktop");
			  EXPECT_EQ(d->rect.data.w, 640.0f);
			  // Inside a block the capitalised keyword is a plain entry.
			  zxWinVar *v = DefinedVar(d, "windowdef");
			  ASSERT_NE(v, nullptr);
			  EXPECT_EQ(v->Kind(), WVK_INT);
			  EXPECT_STREQ(v->c_str(), "7");
			  EXPECT_EQ(d->drawWindows.Num(), 0);
		  } },
		{ "reread.gui",
		  [](zxUserInterfaceLocal *, zxWindow *d) {
			  ASSERT_EQ(d->children.Num(), 1);
			  zxWindow *panel = d->children[0];
			  EXPECT_STREQ(panel->GetName(), "PANEL");
			  EXPECT_EQ(panel->GetParent(), d);
			  EXPECT_FALSE(panel->visible.data);
			  ASSERT_NE(panel->Script(ON_ACTION), nullptr);
			  EXPECT_EQ(panel->Script(ON_ACTION)->list[0]->word, "again");
		  } },
		{ "rereadself.gui",
		  [](zxUserInterfaceLocal *, zxWindow *d) {
			  // Re-reading the enclosing window starts it afresh.
			  EXPECT_STREQ(d->GetComment(), "read again");
			  EXPECT_EQ(d->children.Num(), 0);
		  } },
		{ "animation.gui",
		  [](zxUserInterfaceLocal *, zxWindow *d) {
			  zxWindow *hidden = FullChild(d, "hidden");
			  zxWindow *shown = FullChild(d, "shown");
			  ASSERT_NE(hidden, nullptr);
			  ASSERT_NE(shown, nullptr);
			  EXPECT_FALSE(hidden->visible.data);
			  EXPECT_TRUE(shown->visible.data);
		  } },
		{ "scripts.gui",
		  [](zxUserInterfaceLocal *, zxWindow *d) {
			  ASSERT_NE(d->Script(ON_ACTION), nullptr);
			  ASSERT_EQ(d->Script(ON_ACTION)->Num(), 1);
			  EXPECT_EQ((*d->Script(ON_ACTION))[0]->word, "replaced");
			  ASSERT_EQ(d->Rare()->namedEvents.Num(), 2);
			  EXPECT_EQ(d->Rare()->namedEvents[1]->mName, "go");
			  ASSERT_EQ(d->Rare()->timeLineEvents.Num(), 1);
			  EXPECT_EQ(d->Rare()->timeLineEvents[0]->time, 0);
			  EXPECT_TRUE(d->Rare()->timeLineEvents[0]->pending);
			  // "IF" opens a conditional; "ELSE" in capitals is the next statement.
			  const zxGuiScriptList &frame = *d->Script(ON_FRAME);
			  ASSERT_EQ(frame.Num(), 2);
			  EXPECT_NE(frame[0]->ifList, nullptr);
			  EXPECT_EQ(frame[0]->elseList, nullptr);
			  EXPECT_EQ(frame[1]->word, "ELSE");
			  // "else if" chains, and the block goes on after the chain.
			  const zxGuiScriptList &activate = *d->Script(ON_ACTIVATE);
			  ASSERT_EQ(activate.Num(), 2);
			  ASSERT_NE(activate[0]->elseList, nullptr);
			  const zxGuiScript *elseIf = (*activate[0]->elseList)[0];
			  ASSERT_NE(elseIf->elseList, nullptr);
			  EXPECT_EQ((*elseIf->ifList)[0]->word, "b");
			  EXPECT_EQ((*elseIf->elseList)[0]->word, "c");
			  EXPECT_EQ(activate[1]->word, "after");
		  } },
		{ "flags.gui",
		  [](zxUserInterfaceLocal *, zxWindow *d) {
			  const unsigned both = WIN_SCALETO43 | WIN_NO_SCALETO43;
			  EXPECT_EQ(SimpleChild(d, "scaled")->flags & both, WIN_SCALETO43);
			  EXPECT_EQ(SimpleChild(d, "unscaled")->flags & both, WIN_NO_SCALETO43);
			  EXPECT_EQ(SimpleChild(d, "neither")->flags & both, 0u);
			  EXPECT_EQ(SimpleChild(d, "menu")->flags & (WIN_MENUGUI | WIN_NOWRAP | WIN_NOCLIP),
						static_cast<int>(WIN_MENUGUI | WIN_NOCLIP));
		  } },
		{ "shear.gui",
		  [](zxUserInterfaceLocal *, zxWindow *d) {
			  EXPECT_EQ(FullChild(d, "bracketed")->shear, zxVec2(0.0f, 3.0f));
			  EXPECT_EQ(FullChild(d, "negative")->shear, zxVec2(-1.0f, -2.0f));
			  EXPECT_EQ(FullChild(d, "nocomma")->shear, zxVec2(4.0f, 0.0f));
		  } },
		{ "undefined.gui",
		  [](zxUserInterfaceLocal *gui, zxWindow *d) {
			  const struct {
				  const char *name;
				  winVarKind_t kind;
				  const char *text;
			  } vars[] = { { "count", WVK_INT, "5" },
						   { "ratio", WVK_FLOAT, "5.500000" },
						   { "word", WVK_STR, "hello" },
						   { "quoted", WVK_STR, "two words" },
						   { "unbound", WVK_STR, "gui::health" } };
			  for (const auto &v : vars) {
				  zxWinVar *var = DefinedVar(d, v.name);
				  ASSERT_NE(var, nullptr) << v.name;
				  EXPECT_EQ(var->Kind(), v.kind) << v.name;
				  EXPECT_STREQ(var->c_str(), v.text) << v.name;
				  EXPECT_EQ(var->GetDict(), nullptr) << v.name;
			  }
		  } },
		{ "simple.gui",
		  [](zxUserInterfaceLocal *, zxWindow *d) {
			  ASSERT_EQ(d->drawWindows.Num(), 2);
			  ASSERT_EQ(d->children.Num(), 1);
			  EXPECT_STREQ(d->children[0]->GetName(), "full");
			  zxSimpleWindow *leaf = d->drawWindows[0].simp;
			  ASSERT_NE(leaf, nullptr);
			  EXPECT_EQ(d->drawWindows[0].win, nullptr);
			  EXPECT_EQ(leaf->text.data, "just text");
			  EXPECT_EQ(leaf->rect.data.w, 10.0f);
			  EXPECT_EQ(leaf->GetParent(), d);
		  } },
		{ "lookup.gui",
		  [](zxUserInterfaceLocal *gui, zxWindow *d) {
			  zxWindow *deeper = FullChild(d, "deeper");
			  ASSERT_NE(deeper, nullptr);
			  EXPECT_EQ(d->GetWinVarByName("deeper::rect", true), &deeper->rect);
			  drawWin_t *owner = nullptr;
			  EXPECT_EQ(d->GetWinVarByName("leaf::rect", true, &owner), &SimpleChild(d, "leaf")->rect);
			  ASSERT_NE(owner, nullptr);
			  EXPECT_EQ(owner->simp, SimpleChild(d, "leaf"));
			  EXPECT_EQ(d->GetWinVarByName("deeper::rect", false), nullptr);
			  EXPECT_EQ(d->GetWinVarByName("nobody::rect", true), nullptr);
			  // "gui::" with a key makes a bound text even without fix-up, and finds it again.
			  EXPECT_EQ(d->GetWinVarByName("gui::", true), nullptr);
			  gui->SetStateString("health", "75");
			  zxWinVar *health = d->GetWinVarByName("gui::health", false);
			  ASSERT_NE(health, nullptr);
			  EXPECT_NE(health->GetDict(), nullptr);
			  EXPECT_STREQ(health->c_str(), "75");
			  EXPECT_EQ(d->GetWinVarByName("gui::health", false), health);
			  // A built-in name wins over nothing; a defined one over the built-in.
			  EXPECT_EQ(d->GetWinVarByName("ForeColor"), &d->foreColor);
		  } },
		{ "interactive.gui",
		  [](zxUserInterfaceLocal *gui, zxWindow *d) {
			  EXPECT_TRUE(d->Interactive());
			  EXPECT_TRUE(gui->IsInteractive());
			  EXPECT_FALSE(FullChild(d, "child")->Script(ON_ACTION) != nullptr);
		  } },
		{ "typed.gui",
		  [](zxUserInterfaceLocal *, zxWindow *d) {
			  // Typed blocks are full windows; the kinds without a class of their own keep their
			  // keywords as plain entries.
			  ASSERT_EQ(d->children.Num(), 12);
			  EXPECT_EQ(d->drawWindows.Num(), 12);
			  auto *edit = dynamic_cast<zxEditWindow *>(FullChild(d, "edit"));
			  ASSERT_NE(edit, nullptr);
			  EXPECT_EQ(edit->maxChars, 12);
			  EXPECT_EQ(edit->rect.data.w, 1.0f);
			  EXPECT_NE(dynamic_cast<zxBindWindow *>(FullChild(d, "bind")), nullptr);
			  EXPECT_NE(dynamic_cast<zxFieldWindow *>(FullChild(d, "field")), nullptr);
			  auto *choice = dynamic_cast<zxChoiceWindow *>(FullChild(d, "choice"));
			  ASSERT_NE(choice, nullptr);
			  ASSERT_EQ(choice->choices.Num(), 2);
			  EXPECT_STREQ(choice->choices[1].c_str(), "b");
			  auto *slider = dynamic_cast<zxSliderWindow *>(FullChild(d, "slider"));
			  ASSERT_NE(slider, nullptr);
			  EXPECT_EQ(slider->GetHigh(), 10.0f);
			  EXPECT_NE(dynamic_cast<zxListWindow *>(FullChild(d, "list")), nullptr);
		  } },
	};
	for (const ParseCase &c : cases) {
		SCOPED_TRACE(c.fixture);
		zxUserInterfaceLocal *gui = LoadFixture(c.fixture);
		ASSERT_NE(gui, nullptr);
		ASSERT_NE(gui->GetDesktop(), nullptr);
		EXPECT_NE(gui->GetDesktop()->GetFlags() & WIN_DESKTOP, 0u);
		c.check(gui, gui->GetDesktop());
	}
	EXPECT_EQ(CountPrinted("Expected comma in shear definiation"), 1) << Printed();
	EXPECT_NE(Printed().find("guis/shear.gui"), std::string::npos);
}

TEST_F(GuiParse, BrokenFilesWarnWithFileAndLineAndKeepWhatWasRead) {
	const struct {
		const char *fixture;
		const char *message;
		int line;
	} cases[] = {
		{ "eof.gui", "Unexpected end of file", 4 },
		{ "noevent.gui", "Expected event name", 4 },
		{ "brace.gui", "Unexpected {", 4 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.fixture);
		Clear();
		zxUserInterfaceLocal *gui = LoadFixture(c.fixture);
		ASSERT_NE(gui, nullptr) << "parse errors do not fail the load";
		const std::string where = std::string("file guis/") + c.fixture + ", line " + std::to_string(c.line) + ": " + c.message;
		EXPECT_NE(Printed().find(where), std::string::npos) << Printed();
	}
	zxWindow *eof = uiManagerLocal.GetGui(0)->GetDesktop();
	ASSERT_EQ(eof->children.Num() + eof->drawWindows.Num() > 0, true);
	EXPECT_EQ(eof->FindChildByName("kept") != nullptr, true);
	// The failed script fell through to a plain entry; the rest of the block still counts.
	zxWindow *brace = uiManagerLocal.GetGui(2)->GetDesktop();
	EXPECT_EQ(brace->rect.data.w, 320.0f);
}

TEST_F(GuiParse, CommandsJoinAndWindowsKnowTheirFlags) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { windowDef a { onAction { } } }");
	zxWindow *d = gui->GetDesktop();
	d->AddCommand("A");
	d->AddCommand("B");
	EXPECT_EQ(d->Cmd(), "A ; B");
	EXPECT_NE(FullChild(d, "a")->GetFlags() & WIN_CANFOCUS, 0u);
	EXPECT_STREQ(gui->GetStateString("name"), "guis/test.gui");
	EXPECT_STREQ(gui->GetStateString("text"), "Test Text!");
}

TEST_F(GuiParse, PropertyNamesMatchInAnyCaseAndBlockNamesOnlyAsWritten) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop {\n"
										 " NOWRAP 1\n"
										 " BorderSize 2\n"
										 " ForceAspectHeight 240\n"
										 " SHADOW 3\n"
										 " OnAction { }\n"
										 " ONESC { }\n"
										 " ForeColor 1, 0.5, 0.25, 1\n"
										 " WindowDef notachild\n"
										 " windowDef a { }\n"
										 " choiceDef b { }\n"
										 "}\n");
	zxWindow *d = gui->GetDesktop();
	EXPECT_NE(d->GetFlags() & WIN_NOWRAP, 0u);
	EXPECT_NE(d->GetFlags() & WIN_BORDER, 0u);
	EXPECT_EQ(d->forceAspectHeight, 240.0f);
	EXPECT_EQ(d->textShadow, 3);
	EXPECT_NE(d->Script(ON_ACTION), nullptr);
	EXPECT_NE(d->Script(ON_ESC), nullptr);
	ASSERT_NE(d->regList.FindReg("forecolor"), nullptr);
	EXPECT_EQ(d->foreColor.data.z, 0.25f);
	// A block keyword in another case is a plain entry with its value.
	zxWinVar *entry = DefinedVar(d, "windowdef");
	ASSERT_NE(entry, nullptr);
	EXPECT_STREQ(entry->c_str(), "notachild");
	EXPECT_NE(SimpleChild(d, "a"), nullptr);
	EXPECT_NE(FullChild(d, "b"), nullptr);
	EXPECT_EQ(d->drawWindows.Num(), 2);
}

TEST_F(GuiParse, TheGuiEditorKeepsEveryWindowFull) {
	com_editors = EDITOR_GUI;
	zxUserInterfaceLocal *gui = LoadFixture("simple.gui");
	EXPECT_EQ(gui->GetDesktop()->children.Num(), 2);
	EXPECT_EQ(SimpleChild(gui->GetDesktop(), "leaf"), nullptr);
}

TEST_F(GuiParse, HostileFilesStopAtTheNestingLimit) {
	for (const char *name : { "deep.gui", "deep_expr.gui" }) {
		SCOPED_TRACE(name);
		Clear();
		zxUserInterfaceLocal *gui = LoadText(GeneratedGui(name), std::string("guis/gen/") + name);
		ASSERT_NE(gui, nullptr);
		EXPECT_EQ(CountPrinted("nested deeper than"), 1) << Printed().substr(0, 2000);
	}
	// A 1 MiB word and string are read whole.
	zxUserInterfaceLocal *big = LoadText(GeneratedGui("big_token.gui"), "guis/gen/big_token.gui");
	ASSERT_NE(big, nullptr);
	EXPECT_EQ(big->GetDesktop()->name.Length(), 1 << 20);
	EXPECT_EQ(big->GetDesktop()->text.data.Length(), 1 << 20);
	EXPECT_EQ(big->GetDesktop()->rect.data.w, 1.0f);
}

// Every bracket and every chained operator is a level of nesting, and so is each
// operator level an operand descends through: the limit falls at the same place for each.
TEST_F(GuiParse, ExpressionNestingStopsAtTheSameDepth) {
	auto repeat = [](const std::string &s, int n) {
		std::string out;
		for (int i = 0; i < n; i++) {
			out += s;
		}
		return out;
	};
	const struct {
		std::string expression;
		bool stopped;
	} cases[] = { { repeat("(", 62) + "1" + repeat(")", 62), false }, { repeat("(", 63) + "1" + repeat(")", 63), true },
				  { "1" + repeat(" + 1", 251), false },					 { "1" + repeat(" + 1", 252), true },
				  { "1" + repeat(" * 2", 251), false },					 { "1" + repeat(" * 2", 252), true },
				  { "1" + repeat(" - 1 * 2", 250) + " - 1", false },	 { "1" + repeat(" - 1 * 2", 251) + " - 1", true },
				  { "1" + repeat(" == 1 && 2", 251), false },			 { "1" + repeat(" == 1 && 2", 252), true },
				  // A stopped parse leaves no nesting behind for the next.
				  { "(1 + 2) * 3", false } };
	int n = 0;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.expression.substr(0, 40));
		Clear();
		zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { definefloat f " + c.expression + " }\n",
											 "guis/nesting" + std::to_string(n++) + ".gui");
		ASSERT_NE(gui, nullptr);
		EXPECT_EQ(CountPrinted("nested deeper than"), c.stopped ? 1 : 0);
	}
	zxWindow *last = uiManagerLocal.GetGui(uiManagerLocal.NumGuis() - 1)->GetDesktop();
	last->EvalRegs(-1, true);
	ASSERT_NE(last->GetWinVarByName("f"), nullptr);
	EXPECT_EQ(last->GetWinVarByName("f")->x(), 9.0f);
}

TEST_F(GuiParse, LargeTreesParseWhole) {
	zxUserInterfaceLocal *gui = LoadText(GeneratedGui("tree_5000.gui"), "guis/gen/tree_5000.gui");
	ASSERT_NE(gui, nullptr);
	// Every second window has expressions and stays full, with its own children.
	int full = 0, simple = 0;
	std::function<void(zxWindow *)> count = [&](zxWindow *w) {
		for (int i = 0; i < w->drawWindows.Num(); i++) {
			if (w->drawWindows[i].win != nullptr) {
				full++;
				count(w->drawWindows[i].win);
			} else {
				simple++;
			}
		}
	};
	count(gui->GetDesktop());
	EXPECT_EQ(full + simple, 5000);
	EXPECT_GT(full, 2500);
	EXPECT_EQ(Printed().find("WARNING"), std::string::npos) << Printed().substr(0, 2000);
}

// Names of a known length compare eight bytes a step; the hash folds every byte, so texts
// that differ only in bit 5 of a byte other than A-Z reach the comparison and must fail it.
TEST(GuiKeywordTable, KnownLengthLookupsMatchAsTheCaseFoldingCompareDoes) {
	static const char *const names[] = { "rect", "forceaspectwidth", "matscalex", "@bc[d]^_", "\xc1" "bc", "textalign",
										 "x",	 "ab",				 "shadow" };
	const zxKeywordTable folded(names, 9, true);
	const zxKeywordTable exact(names, 9, false);
	struct {
		const char *probe;
		int folded, exact;
	} cases[] = {
		{ "rect", 0, 0 },
		{ "RECT", 0, -1 },
		{ "ForceAspectWidth", 1, -1 },
		{ "forceaspectwidtH", 1, -1 },
		{ "forceaspectwidth1", -1, -1 },
		{ "forceaspectwidt", -1, -1 },
		{ "MatScaleX", 2, -1 },
		{ "@bc[d]^_", 3, 3 },
		{ "`bc[d]^_", -1, -1 },
		{ "@bc{d]^_", -1, -1 },
		{ "@bc[d]~_", -1, -1 },
		{ "@BC[D]^_", 3, -1 },
		{ "\xe1" "bc", -1, -1 },
		{ "\xc1" "BC", 4, -1 },
		{ "textalign", 5, 5 },
		{ "textalign\x7f", -1, -1 },
		{ "", -1, -1 },
		// Tails shorter than eight bytes, each byte of them differing in turn.
		{ "X", 6, -1 },
		{ "y", -1, -1 },
		{ "aB", 7, -1 },
		{ "bb", -1, -1 },
		{ "ac", -1, -1 },
		{ "rEcT", 0, -1 },
		{ "recu", -1, -1 },
		{ "sect", -1, -1 },
		{ "shaDOW", 8, -1 },
		{ "shbdow", -1, -1 },
		{ "shadox", -1, -1 },
		{ "rhadow", -1, -1 },
		{ "matscaley", -1, -1 },
		{ "latscalex", -1, -1 },
	};
	for (const auto &c : cases) {
		const size_t length = strlen(c.probe);
		const size_t hash = zxKeywordTable::Hash(c.probe, length);
		EXPECT_EQ(folded.Find(c.probe, length, hash), c.folded) << c.probe;
		EXPECT_EQ(exact.Find(c.probe, length, hash), c.exact) << c.probe;
		// The lookup without the length agrees.
		EXPECT_EQ(folded.Find(c.probe), c.folded) << c.probe;
		EXPECT_EQ(exact.Find(c.probe), c.exact) << c.probe;
	}
}

} // namespace
