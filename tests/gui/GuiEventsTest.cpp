// Events given to GUIs of uiManager: which scripts a click, a release, a motion or a key
// runs, the commands returned, the capture, the hover, and the focus moved by Tab.

#include "framework/KeyInput.h"
#include "sys/Sys.h"
#include "tests/gui/GuiTest.h"

namespace {

class GuiEventTest : public zxGuiTest {
protected:
	void TearDown() override {
		zxKeyInput::PreliminaryKeyEvent(K_SHIFT, false);
		zxGuiTest::TearDown();
	}
	const char *Key(zxUserInterfaceLocal *gui, int key, bool down, int time = 1000) {
		sysEvent_t ev = {};
		ev.evType = SE_KEY;
		ev.evValue = key;
		ev.evValue2 = down ? 1 : 0;
		return gui->HandleEvent(&ev, time);
	}
	// A motion of no length with the cursor at (x, y).
	const char *MoveTo(zxUserInterfaceLocal *gui, float x, float y, int time = 1000) {
		gui->SetCursor(x, y);
		sysEvent_t ev = {};
		ev.evType = SE_MOUSE;
		return gui->HandleEvent(&ev, time);
	}
	const char *Click(zxUserInterfaceLocal *gui, float x, float y, bool down) {
		gui->SetCursor(x, y);
		return Key(gui, K_MOUSE1, down);
	}
	int Count(zxUserInterfaceLocal *gui, const char *key) { return gui->GetStateInt(key); }
};

using GuiEvents = GuiEventTest;
using GuiFocus = GuiEventTest;

// Each script counts its runs in a state key of its own.
const char *const PANEL_GUI = "windowDef Desktop { rect 0, 0, 640, 480\n"
							  " windowDef panel { rect 100, 100, 200, 200\n"
							  "  onAction { inc \"gui::panelAction\" 1; }\n"
							  "  onActionRelease { inc \"gui::panelRelease\" 1; }\n"
							  "  windowDef button { rect 10, 10, 50, 50 onAction { inc \"gui::buttonAction\" 1; } }\n"
							  "  windowDef released { rect 100, 10, 50, 50 onAction { inc \"gui::releasedAction\" 1; }\n"
							  "   onActionRelease { inc \"gui::releasedRelease\" 1; } }\n"
							  " }\n"
							  "}\n";

TEST_F(GuiEvents, TheDeepestActionRunsOnceAndTheNextReleaseOnThePress) {
	zxUserInterfaceLocal *gui = LoadText(PANEL_GUI);
	ASSERT_NE(gui, nullptr);
	EXPECT_STREQ(Click(gui, 120, 120, true), "");
	EXPECT_EQ(Count(gui, "buttonAction"), 1);
	EXPECT_EQ(Count(gui, "panelAction"), 0);
	EXPECT_EQ(Count(gui, "panelRelease"), 1);
	// The button has no release script: the panel's answers the release.
	Click(gui, 120, 120, false);
	EXPECT_EQ(Count(gui, "panelRelease"), 2);
	EXPECT_EQ(Count(gui, "buttonAction"), 1);

	// A button with its own release script keeps the release to itself.
	Click(gui, 210, 120, true);
	EXPECT_EQ(Count(gui, "releasedAction"), 1);
	EXPECT_EQ(Count(gui, "panelRelease"), 3);
	Click(gui, 210, 120, false);
	EXPECT_EQ(Count(gui, "releasedRelease"), 1);
	EXPECT_EQ(Count(gui, "panelRelease"), 3);
}

TEST_F(GuiEvents, OverlappingSiblingsBothGetAClickUnlessModalOrAnswered) {
	struct Case {
		const char *upperExtra;
		const char *upperScript;
		const char *returned;
		int lowerRuns;
	} cases[] = {
		{ "", "inc \"gui::upper\" 1;", "", 1 },
		{ "modal 1", "inc \"gui::upper\" 1;", "", 0 },
		{ "", "inc \"gui::upper\" 1; set \"cmd\" \"answer \\\"a;b\\\"\";", "answer \"a;b\"", 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.upperExtra);
		zxUserInterfaceLocal *gui =
			LoadText(std::string("windowDef Desktop { rect 0, 0, 640, 480\n"
								 " windowDef lower { rect 0, 0, 100, 100 onActionRelease { inc \"gui::lower\" 1; } }\n"
								 " windowDef upper { rect 0, 0, 100, 100 ") +
					 c.upperExtra + " onAction { " + c.upperScript + " } }\n}\n");
		ASSERT_NE(gui, nullptr);
		EXPECT_STREQ(Click(gui, 50, 50, true), c.returned);
		EXPECT_EQ(Count(gui, "upper"), 1);
		EXPECT_EQ(Count(gui, "lower"), c.lowerRuns);
		uiManager->DeAlloc(gui);
	}
}

TEST_F(GuiEvents, ABorderClickCapturesAndTheCaptureTakesAllMotion) {
	zxUserInterfaceLocal *gui =
		LoadText("windowDef Desktop { rect 0, 0, 640, 480\n"
				 " windowDef frame { rect 100, 100, 200, 200 bordersize 10 onAction { inc \"gui::frameAction\" 1; }\n"
				 "  onMouseEnter { inc \"gui::frameEnter\" 1; } }\n"
				 " windowDef other { rect 400, 100, 100, 100 onMouseEnter { inc \"gui::otherEnter\" 1; } }\n"
				 "}\n");
	ASSERT_NE(gui, nullptr);
	zxWindow *d = gui->GetDesktop();
	zxWindow *frame = FullChild(d, "frame");
	frame->SetFlag(WIN_MOVABLE);
	gui->SetCursor(102, 102);
	EXPECT_STREQ(Key(gui, K_MOUSE1, true), "");
	EXPECT_EQ(d->captureChild, frame);
	EXPECT_EQ(d->focusedChild, frame);
	EXPECT_TRUE(frame->GetFlags() & WIN_CAPTURE);
	EXPECT_EQ(Count(gui, "frameAction"), 0);

	MoveTo(gui, 450, 150);
	EXPECT_EQ(Count(gui, "otherEnter"), 0);
	EXPECT_EQ(d->overChild, nullptr);

	// The release ends the capture without reaching any window.
	EXPECT_STREQ(Click(gui, 150, 150, false), "");
	EXPECT_EQ(d->captureChild, nullptr);
	EXPECT_FALSE(frame->GetFlags() & WIN_CAPTURE);
	MoveTo(gui, 450, 150);
	EXPECT_EQ(Count(gui, "otherEnter"), 1);
}

TEST_F(GuiEvents, HoverEntersTheChildFirstAndItsChildrenFromTheNextMotion) {
	zxUserInterfaceLocal *gui =
		LoadText("windowDef Desktop { rect 0, 0, 640, 480\n"
				 " windowDef panel { rect 100, 100, 200, 200 onMouseEnter { inc \"gui::panelEnter\" 1; }\n"
				 "  onMouseExit { inc \"gui::panelExit\" 1; set \"cmd\" \"left\"; }\n"
				 "  windowDef inner { rect 0, 0, 50, 50 onMouseEnter { inc \"gui::innerEnter\" 1; } }\n"
				 " }\n"
				 "}\n");
	ASSERT_NE(gui, nullptr);
	zxWindow *d = gui->GetDesktop();
	MoveTo(gui, 110, 110);
	EXPECT_EQ(Count(gui, "panelEnter"), 1);
	EXPECT_EQ(Count(gui, "innerEnter"), 0);
	MoveTo(gui, 111, 111);
	EXPECT_EQ(Count(gui, "panelEnter"), 1);
	EXPECT_EQ(Count(gui, "innerEnter"), 1);

	// -2000 changes nothing, even with the cursor outside.
	gui->SetCursor(10, 10);
	EXPECT_STREQ(d->RouteMouseCoords(-2000.0f, 0.0f), "");
	EXPECT_EQ(d->overChild, FullChild(d, "panel"));
	EXPECT_EQ(Count(gui, "panelExit"), 0);
	// Leaving runs the exit script; its command is the desktop's answer.
	EXPECT_STREQ(MoveTo(gui, 10, 10), "left");
	EXPECT_EQ(d->overChild, nullptr);
}

TEST_F(GuiEvents, EnterAndPendingCommands) {
	zxUserInterfaceLocal *gui =
		LoadText("windowDef Desktop { rect 0, 0, 640, 480 wantenter 1\n"
				 " onAction { inc \"gui::enterDown\" 1; } onActionRelease { inc \"gui::enterUp\" 1; }\n"
				 " windowDef clock { rect 0, 0, 1, 1 onTime 0 { set \"cmd\" \"timed\"; } onTime 100 { set \"cmd\" \"later\"; } }\n"
				 "}\n");
	ASSERT_NE(gui, nullptr);
	gui->Activate(true, 0);
	EXPECT_STREQ(Key(gui, K_ENTER, true, 1000), " ; timed");
	EXPECT_EQ(Count(gui, "enterDown"), 1);
	EXPECT_EQ(Count(gui, "enterUp"), 0);
	// The pending command went with the first answer.
	EXPECT_STREQ(Key(gui, K_ENTER, false, 1010), "");
	EXPECT_EQ(Count(gui, "enterUp"), 1);

	// An inactive GUI drops its time-line commands; an active one returns them.
	gui->Activate(false, 1050);
	EXPECT_STREQ(Key(gui, 'x', true, 1100), "");
	FullChild(gui->GetDesktop(), "clock")->ResetTime(0);
	gui->Activate(true, 1200);
	EXPECT_STREQ(Key(gui, 'x', true, 1300), " ; timed ; later");
}

TEST_F(GuiEvents, ManyEventsAndAnUnfinishedTreeAreHarmless) {
	zxUserInterfaceLocal *gui = LoadText(PANEL_GUI);
	ASSERT_NE(gui, nullptr);
	for (int i = 0; i < 10000; i++) {
		Click(gui, 120 + (i % 7), 120, (i & 1) == 0);
	}
	EXPECT_EQ(Count(gui, "buttonAction"), 5000);
	// A file cut inside its tree still takes events.
	zxUserInterfaceLocal *cut = LoadText("windowDef Desktop { rect 0, 0, 640, 480 windowDef a { rect 0, 0, 10, 10 "
										 "onAction { set \"cmd\" \"x\"",
										 "guis/cut.gui");
	ASSERT_NE(cut, nullptr);
	Click(cut, 5, 5, true);
	MoveTo(cut, 6, 6);
	Key(cut, K_TAB, true);
}

// Tab order in a panel: a button, a simple label, a box holding a button, another button.
const char *const TAB_GUI = "windowDef Desktop { rect 0, 0, 640, 480\n"
							" windowDef panel { rect 0, 0, 640, 480\n"
							"  windowDef first { rect 0, 0, 10, 10 onAction { } }\n"
							"  windowDef label { rect 0, 20, 10, 10 text \"plain\" }\n"
							"  windowDef box { rect 0, 40, 100, 100\n"
							"   windowDef inner { rect 0, 0, 10, 10 onAction { } }\n"
							"  }\n"
							"  windowDef hidden { rect 0, 200, 10, 10 visible 0 onAction { } }\n"
							"  windowDef last { rect 0, 300, 10, 10 onAction { } }\n"
							" }\n"
							" windowDef elsewhere { rect 300, 300, 10, 10 onAction { } }\n"
							"}\n";

TEST_F(GuiFocus, TabMovesWithinThePanelWithoutWrapping) {
	zxUserInterfaceLocal *gui = LoadText(TAB_GUI);
	ASSERT_NE(gui, nullptr);
	zxWindow *d = gui->GetDesktop();
	ASSERT_NE(SimpleChild(d, "label"), nullptr);
	d->SetFocus(FullChild(d, "first"));
	const char *const forward[] = { "inner", "last", "last" };
	for (const char *name : forward) {
		Key(gui, K_TAB, true);
		EXPECT_STREQ(d->focusedChild->GetName(), name);
	}
	zxKeyInput::PreliminaryKeyEvent(K_SHIFT, true);
	const char *const backward[] = { "inner", "first", "first" };
	for (const char *name : backward) {
		Key(gui, K_TAB, true);
		EXPECT_STREQ(d->focusedChild->GetName(), name);
	}
	// One window has the focus flag at a time.
	EXPECT_TRUE(FullChild(d, "first")->GetFlags() & WIN_FOCUS);
	EXPECT_FALSE(FullChild(d, "inner")->GetFlags() & WIN_FOCUS);
	// A release moves nothing; a click focuses what it hits.
	Key(gui, K_TAB, false);
	EXPECT_STREQ(d->focusedChild->GetName(), "first");
	Click(gui, 305, 305, true);
	EXPECT_STREQ(d->focusedChild->GetName(), "elsewhere");
}

} // namespace
