// The memory a GUI's parse takes from its own blocks: alignment, the heap for objects made
// outside a load, reloads and re-read windows, the window-name filter, the hit-test fields
// kept together at the front of a window, simple windows, and the rarely used part made on
// first use with the defaults its members answer before.

#include <string>
#include <vector>

#include "gui/GuiArena.h"
#include "gui/SliderWindow.h"
#include "tests/gui/GuiTest.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

bool Aligned(const void *p, size_t align) {
	return reinterpret_cast<uintptr_t>(p) % align == 0;
}

TEST(GuiArenaMemory, AllocationsAreAlignedWritableAndFreedFromEitherSource) {
	struct allocCase_t {
		size_t size;
		size_t align;
	};
	// Tiny, a window's size, past a quarter block (a block of its own), past a whole block.
	const allocCase_t cases[] = { { 1, 16 }, { 24, 16 }, { 1672, 64 }, { 20000, 16 }, { 300000, 64 } };
	zxGuiArena arena;
	for (const bool inArena : { false, true }) {
		std::vector<void *> made;
		{
			std::unique_ptr<zxGuiArenaScope> scope(inArena ? new zxGuiArenaScope(&arena) : nullptr);
			for (const allocCase_t &c : cases) {
				SCOPED_TRACE(c.size);
				char *p = static_cast<char *>(GUI_Alloc(c.size, c.align));
				EXPECT_TRUE(Aligned(p, c.align));
				// Every byte is the caller's (the sanitizer build checks the bounds).
				memset(p, 0x5a, c.size);
				made.push_back(p);
			}
			char *text = GUI_CopyText("windowName");
			EXPECT_STREQ(text, "windowName");
			made.push_back(text);
		}
		EXPECT_EQ(arena.Allocated() > 300000, inArena);
		// Freed after the load ended: each goes back the way it came, and a dead arena
		// object traps when read, as a freed heap one does.
		for (void *p : made) {
			GUI_Free(p);
#if defined(__SANITIZE_ADDRESS__)
			EXPECT_TRUE(__asan_address_is_poisoned(p));
#endif
		}
	}
	GUI_Free(nullptr);
	arena.Reset();
	EXPECT_EQ(arena.Allocated(), 0u);
}

// More whole blocks than the spare list keeps: the rest go back to the system (the
// sanitizer build once read a block's size after marking it dead).
TEST(GuiArenaMemory, BlocksPastTheSpareListGoBackToTheSystem) {
	zxGuiArena arena;
	{
		zxGuiArenaScope scope(&arena);
		for (int i = 0; i < 300 * 64; i++) {
			GUI_Alloc(1000);
		}
	}
	EXPECT_GT(arena.Allocated(), 300u * 64 * 1000);
	arena.Reset();
	EXPECT_EQ(arena.Allocated(), 0u);
}

TEST(GuiArenaMemory, NestedLoadsUseTheirOwnArena) {
	zxGuiArena outer, inner;
	zxGuiArenaScope outerScope(&outer);
	GUI_Free(GUI_Alloc(100));
	const size_t outerBefore = outer.Allocated();
	{
		zxGuiArenaScope innerScope(&inner);
		GUI_Free(GUI_Alloc(100));
	}
	EXPECT_EQ(outer.Allocated(), outerBefore);
	EXPECT_GT(inner.Allocated(), 0u);
	// Back to the outer one once the inner load ends.
	GUI_Free(GUI_Alloc(64 * 1024));
	EXPECT_GT(outer.Allocated(), outerBefore);
}

class GuiArena : public zxGuiTest {};

// Reloads rebuild the tree in fresh memory; a block read twice cleans up its window in
// place; variables made after the load (bound names a script looks up) live on the heap
// and go with the tree all the same.
TEST_F(GuiArena, ReloadsReReadWindowsAndLateVariablesKeepTheirValues) {
	const std::string text = "windowDef Desktop { rect 0, 0, 640, 480\n"
							 "  windowDef Panel { rect 10, 20, 30, 40 text \"first\" onAction { set \"text\" \"x\"; } }\n"
							 "  windowDef Panel { rect 1, 2, 3 + 4, 5 text \"again\" onAction { } }\n"
							 "  definefloat f time * 2\n"
							 "}\n";
	zxUserInterfaceLocal *gui = LoadText(text);
	ASSERT_NE(gui, nullptr);
	for (int round = 0; round < 3; round++) {
		SCOPED_TRACE(round);
		ASSERT_TRUE(gui->InitFromMemory("guis/test.gui", text.c_str(), static_cast<int>(text.size())));
		zxWindow *panel = FullChild(gui->GetDesktop(), "Panel");
		ASSERT_NE(panel, nullptr);
		EXPECT_EQ(gui->GetDesktop()->children.Num(), 1);
		EXPECT_STREQ(panel->text.c_str(), "again");
		const zxRectangle &r = panel->rect.data;
		EXPECT_EQ(r.x, 1.0f);
		EXPECT_EQ(r.y, 2.0f);
		EXPECT_EQ(r.w, 7.0f);
		EXPECT_EQ(r.h, 5.0f);
		zxWinVar *late = panel->GetWinVarByName("gui::late", false);
		ASSERT_NE(late, nullptr);
		EXPECT_EQ(DefinedVar(panel, "late"), late);
		gui->SetStateString("late", "7");
		late->Update();
		EXPECT_STREQ(late->c_str(), "7");
	}
}

// The filter that spares the tree search for new names: every name given out is found
// again in any case, across the table's growth; names never given are not.
TEST_F(GuiArena, BlocksNamedAgainInAnyCaseReadTheirWindowAgain) {
	const int windows = 300;
	std::string text = "windowDef Desktop { rect 0, 0, 640, 480\n";
	for (int i = 0; i < windows; i++) {
		text += "windowDef Button" + std::to_string(i) + " { rect 0, 0, 1, 1 text \"a\" onAction { } }\n";
	}
	for (int i = 0; i < windows; i++) {
		text += "windowDef BUTTON" + std::to_string(i) + " { text \"b" + std::to_string(i) + "\" }\n";
	}
	zxUserInterfaceLocal *gui = LoadText(text + "}\n");
	ASSERT_NE(gui, nullptr);
	EXPECT_EQ(gui->GetDesktop()->children.Num(), windows);
	for (int i = 0; i < windows; i += 37) {
		const std::string name = "button" + std::to_string(i);
		EXPECT_TRUE(gui->MayHaveWindowName(name.c_str()));
		zxWindow *w = FullChild(gui->GetDesktop(), name.c_str());
		ASSERT_NE(w, nullptr);
		EXPECT_EQ(w->text.data, ("b" + std::to_string(i)).c_str());
	}
	for (const char *never : { "button300", "Button-1", "", "desktop2" }) {
		EXPECT_FALSE(gui->MayHaveWindowName(never)) << never;
	}
	EXPECT_TRUE(gui->MayHaveWindowName("DESKTOP"));
}

// Simple windows come from the load's arena like the windows they replace, one made later
// from the heap; each goes with its parent, also beside full children (a text too long
// for the string's own buffer would leak if one were skipped).
TEST_F(GuiArena, SimpleWindowsComeFromTheLoadAndGoWithTheirParent) {
	zxUserInterfaceLocal *gui =
		LoadText("windowDef Desktop {\n"
				 "  windowDef mixed { rect 0, 0, 10, 10 windowDef full { rect 0, 0, 1, 1 onAction { } }\n"
				 "    windowDef leaf { rect 0, 0, 1, 1 text \"a text longer than the buffer in a string\" } }\n"
				 "  windowDef only { rect 0, 0, 10, 10 windowDef inner { rect 0, 0, 1, 1 onAction { } } }\n"
				 "}\n");
	ASSERT_NE(gui, nullptr);
	zxWindow *mixed = FullChild(gui->GetDesktop(), "mixed");
	ASSERT_NE(mixed, nullptr);
	zxSimpleWindow *leaf = SimpleChild(mixed, "leaf");
	ASSERT_NE(leaf, nullptr);
	EXPECT_TRUE((reinterpret_cast<const guiAllocHeader_t *>(leaf) - 1)->fromArena);
	EXPECT_EQ(mixed->drawWindows.Num(), 2);
	EXPECT_EQ(mixed->children.Num(), 1);
	zxSimpleWindow *late = new zxSimpleWindow(FullChild(mixed, "full"));
	EXPECT_FALSE((reinterpret_cast<const guiAllocHeader_t *>(late) - 1)->fromArena);
	delete late;
	ASSERT_TRUE(gui->InitFromMemory("guis/test.gui", "windowDef Desktop { }\n", 22));
}

// Routing tests these fields of every child: a parsed window keeps them within its first
// two cache lines (a member added in front of them would spread them again).
TEST_F(GuiArena, HitTestFieldsShareAParsedWindowsFirstTwoCacheLines) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { windowDef a { rect 1, 1, 2, 2 onAction { } } }\n");
	ASSERT_NE(gui, nullptr);
	zxWindow *w = FullChild(gui->GetDesktop(), "a");
	ASSERT_NE(w, nullptr);
	EXPECT_TRUE(Aligned(w, 64));
	const char *base = reinterpret_cast<const char *>(w);
	const void *fields[] = { &w->actualX, &w->actualY, &w->drawRect, &w->anchor.data, &w->visible.data,
							 &w->noEvents.data };
	for (const void *f : fields) {
		EXPECT_LT(static_cast<const char *>(f) - base, 128);
	}
}

// Scripts, events and the rarely set variables live apart until a window uses them; the
// fix-up and the interactive test still reach them below windows that have none.
TEST_F(GuiArena, RarePartIsMadeOnFirstUseAndReachedDeepInTheTree) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop {\n"
										 "  windowDef plain { rect 0, 0, 10, 10 windowDef inner { rect 1, 1, 2, 2 } }\n"
										 "  windowDef outer { rect 0, 0, 5, 5 windowDef middle { rect 0, 0, 1, 1\n"
										 "    windowDef deep { rect 0, 0, 1, 1 hoverMatColor 0.5, 0.25, 0, 1\n"
										 "      definefloat f \"later::textscale\" * 2\n"
										 "      onAction { set \"plain::visible\" \"0\"; } } } }\n"
										 "  windowDef later { textscale 3 }\n"
										 "  windowDef quiet { windowDef q2 { rect 0, 0, 1, 1 windowDef q3 { rect 0, 0, 1, 1 } } }\n"
										 "  windowDef q2 { onAction { set \"plain::noevents\" \"1\"; } }\n"
										 "}\n");
	ASSERT_NE(gui, nullptr);
	zxWindow *d = gui->GetDesktop();
	zxWindow *plain = FullChild(d, "plain");
	zxWindow *middle = FullChild(d, "middle");
	zxWindow *deep = FullChild(d, "deep");
	ASSERT_NE(plain, nullptr);
	ASSERT_NE(middle, nullptr);
	ASSERT_NE(deep, nullptr);
	EXPECT_EQ(d->Rare(), nullptr);
	EXPECT_EQ(plain->Rare(), nullptr);
	EXPECT_EQ(middle->Rare(), nullptr);
	ASSERT_NE(deep->Rare(), nullptr);
	EXPECT_EQ(deep->Rare()->hoverMatColor.data, zxVec4(0.5f, 0.25f, 0.0f, 1.0f));
	EXPECT_TRUE(d->Interactive());
	EXPECT_TRUE(gui->IsInteractive());
	// The deferred read was resolved and the script's window name found.
	deep->EvalRegs(-1, true);
	zxWinVar *f = deep->GetWinVarByName("f");
	ASSERT_NE(f, nullptr);
	EXPECT_FLOAT_EQ(f->x(), 6.0f);
	EXPECT_TRUE(plain->visible.data);
	EXPECT_TRUE(deep->RunScript(ON_ACTION));
	EXPECT_FALSE(plain->visible.data);
	// A script added by reading a window again from further up is fixed up too.
	zxWindow *q2 = FullChild(d, "q2");
	ASSERT_NE(q2, nullptr);
	EXPECT_EQ(FullChild(d, "quiet")->Rare(), nullptr);
	EXPECT_FALSE(plain->noEvents.data);
	EXPECT_TRUE(q2->RunScript(ON_ACTION));
	EXPECT_TRUE(plain->noEvents.data);
	// A lookup of a rarely set variable makes the part, with its defaults.
	zxWinVar *hide = plain->GetWinVarByName("hidecursor");
	ASSERT_NE(plain->Rare(), nullptr);
	EXPECT_EQ(hide, &plain->Rare()->hideCursor);
	EXPECT_STREQ(hide->c_str(), "0");
	EXPECT_EQ(plain->GetWinVarByName("FOCUSCOLOR"), &plain->Rare()->focusColor);
	EXPECT_EQ(plain->Rare()->focusColor.data, zxVec4(0.0f, 0.0f, 0.0f, 0.0f));
	EXPECT_FALSE(plain->Interactive());
}

// The members moved to the rare part read their defaults through a window that has none,
// and events that clear the collected commands leave it absent; a window that sets one
// gets the part, and its variables are the ones lookups and offsets answer.
TEST_F(GuiArena, RareMembersReadDefaultsUntilSet) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop {\n"
										 "  windowDef plain { rect 0, 0, 10, 10 windowDef inner { rect 1, 1, 2, 2 } }\n"
										 "  windowDef set { rect 0, 0, 5, 5 hovercolor 0.5, 0.25, 0, 1 anchorTo 3\n"
										 "    anchorFactor 0.5 notime 1 comment \"note\" matcolor 0.5, 0.5, 0.5, 1\n"
										 "    bordercolor 1, 0, 0, 1 rotate 45 background \"textures/none/such\"\n"
										 "    windowDef s2 { rect 0, 0, 1, 1 } }\n"
										 "}\n");
	ASSERT_NE(gui, nullptr);
	zxWindow *plain = FullChild(gui->GetDesktop(), "plain");
	zxWindow *set = FullChild(gui->GetDesktop(), "set");
	ASSERT_NE(plain, nullptr);
	ASSERT_NE(set, nullptr);
	plain->Time();
	plain->ResetTime(0);
	zxStr act;
	plain->Activate(true, act);
	EXPECT_EQ(plain->Rare(), nullptr);
	EXPECT_FALSE(plain->NoTime().data);
	EXPECT_EQ(plain->HoverColor().data, zxVec4(1.0f, 1.0f, 1.0f, 1.0f));
	EXPECT_EQ(plain->AnchorTo().data, -1);
	EXPECT_EQ(plain->AnchorFactor().data, 0.0f);
	EXPECT_EQ(plain->Transitions().Num(), 0);
	EXPECT_EQ(plain->Cmd().Length(), 0);
	EXPECT_STREQ(plain->GetComment(), "");
	EXPECT_EQ(plain->MatColor().data, zxVec4(1.0f, 1.0f, 1.0f, 1.0f));
	EXPECT_EQ(plain->BorderColor().data, zxVec4(0.0f, 0.0f, 0.0f, 0.0f));
	EXPECT_EQ(plain->Rotate().data, 0.0f);
	EXPECT_STREQ(plain->BackGroundName().c_str(), "");
	EXPECT_EQ(plain->background, nullptr);
	drawWin_t owner;
	EXPECT_EQ(plain->GetWinVarOffset(const_cast<zxWinVec4 *>(&plain->HoverColor()), &owner), -1);

	ASSERT_NE(set->Rare(), nullptr);
	EXPECT_TRUE(set->NoTime().data);
	EXPECT_EQ(set->HoverColor().data, zxVec4(0.5f, 0.25f, 0.0f, 1.0f));
	EXPECT_EQ(set->AnchorTo().data, 3);
	EXPECT_EQ(set->AnchorFactor().data, 0.5f);
	EXPECT_STREQ(set->GetComment(), "note");
	EXPECT_EQ(set->MatColor().data, zxVec4(0.5f, 0.5f, 0.5f, 1.0f));
	EXPECT_EQ(set->BorderColor().data, zxVec4(1.0f, 0.0f, 0.0f, 1.0f));
	EXPECT_EQ(set->Rotate().data, 45.0f);
	EXPECT_TRUE(set->GetFlags() & WIN_TRANSFORM);
	// The background variable keeps the window's material slot filled.
	EXPECT_STREQ(set->BackGroundName().c_str(), "textures/none/such");
	EXPECT_NE(set->background, nullptr);
	set->MutableBackGroundName() = "";
	EXPECT_EQ(set->background, nullptr);
	EXPECT_EQ(set->GetWinVarOffset(&set->MutableMatColor(), &owner), 440);
	EXPECT_EQ(set->GetWinVarByName("HOVERCOLOR"), &set->Rare()->hoverColor);
	EXPECT_EQ(set->GetWinVarOffset(&set->MutableHoverColor(), &owner), 536);
	EXPECT_EQ(owner.win, set);
	// A time line that stops at notime collects no commands either.
	set->Time();
	EXPECT_EQ(set->Cmd().Length(), 0);
	set->AddCommand("a");
	set->AddCommand("b");
	EXPECT_EQ(set->Cmd(), "a ; b");
	set->ClearCmd();
	EXPECT_EQ(set->Cmd().Length(), 0);
	// A reset puts the moved variables back to a new window's values.
	set->CleanUp();
	EXPECT_FALSE(set->NoTime().data);
	EXPECT_EQ(set->HoverColor().data, zxVec4(1.0f, 1.0f, 1.0f, 1.0f));
	EXPECT_EQ(set->AnchorTo().data, -1);
	EXPECT_EQ(set->MatColor().data, zxVec4(1.0f, 1.0f, 1.0f, 1.0f));
	EXPECT_EQ(set->Rotate().data, 0.0f);
}

} // namespace

// A GUI frees its tree from the list of windows its loads made: each goes once, also the
// bar of an edit window whose block ended early (owned by the window, not attached), the
// bar a list window attached, windows a block read again dropped before, windows a load
// added to a tree kept, and a bar attached after the load. Texts too long for a string's own
// buffer leak when a window is skipped and are freed twice when one goes twice.
TEST_F(GuiArena, WholeTreeGoesOnceFromTheListOfWindowsTheLoadsMade) {
	const std::string longText = "a text longer than the buffer in a string";
	const std::string text = "windowDef Desktop { rect 0, 0, 640, 480\n"
							 "  windowDef again { windowDef dropped_with_a_long_name { text \"" +
							 longText + "\" onAction { } } }\n"
									   "  windowDef again { windowDef kept_with_a_long_name { text \"" +
							 longText + "\" onAction { } } }\n"
									   "  listDef rows_with_a_long_name { rect 0, 0, 100, 100 }\n"
									   "  editDef typing_with_a_long_name { rect 0, 0, 100, 20 text \"" +
							 longText + "\" onNamedEvent\n";
	zxUserInterfaceLocal *gui = LoadText(text);
	ASSERT_NE(gui, nullptr);
	zxWindow *d = gui->GetDesktop();
	EXPECT_TRUE(d->MadeByLoad());
	EXPECT_EQ(FullChild(d, "dropped_with_a_long_name"), nullptr);
	zxWindow *kept = FullChild(d, "kept_with_a_long_name");
	ASSERT_NE(kept, nullptr);
	EXPECT_TRUE(kept->MadeByLoad());

	// A second load into the same tree, then a child made outside any load.
	const std::string more = "windowDef Desktop { windowDef added_with_a_long_name { text \"" + longText +
							 "\" onAction { } } }\n";
	ASSERT_TRUE(gui->InitFromMemory("guis/test.gui", more.c_str(), static_cast<int>(more.size()), false));
	zxWindow *added = FullChild(gui->GetDesktop(), "added_with_a_long_name");
	ASSERT_NE(added, nullptr);
	EXPECT_TRUE(added->MadeByLoad());
	zxSliderWindow *late = new zxSliderWindow(uiManagerLocal.GetDC(), gui);
	EXPECT_FALSE(late->MadeByLoad());
	late->name = "late_bar_with_a_long_name";
	GUI_AttachScrollBar(kept, late);

	ASSERT_TRUE(gui->InitFromMemory("guis/test.gui", "windowDef Desktop { }\n", 22));
	EXPECT_EQ(gui->GetDesktop()->children.Num(), 0);
}
