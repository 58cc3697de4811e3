// The time line of windows (the 16 ms step, timed blocks, restarts), transitions with
// their acceleration, end values and warnings, and named events over the tree.

#include <functional>

#include "tests/gui/GuiTest.h"

namespace {

// Plays scripted GUIs at hand-picked times and checks the effect of their handlers. GUIs are
// loaded from inline text, and handlers report by counting or setting keys of the GUI state, which
// Count and GetStateString read back. Time line tests go through Run, which sets the GUI's clock
// and then offers the same time to the desktop. Transition tests start with an action script and
// step one window directly. The clock has to be set before each call, since windows take their
// start times from it.
class GuiTimeTest : public zxGuiTest {
protected:
	// Returns whether the desktop took the step; false means that the time was refused and no
	// handler ran.
	bool Run(zxUserInterfaceLocal *gui, int time) {
		gui->SetTime(time);
		return gui->GetDesktop()->RunTimeEvents(time);
	}
	int Count(zxUserInterfaceLocal *gui, const char *key) { return gui->GetStateInt(key); }
};

using GuiTimeLine = GuiTimeTest;

TEST_F(GuiTimeLine, TimeEventsRunAtMostOncePer16Ms) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { onEvent { inc \"gui::frames\" 1; }\n"
										 " windowDef child { rect 0, 0, 1, 1 onEvent { inc \"gui::childFrames\" 1; } } }\n");
	ASSERT_NE(gui, nullptr);
	EXPECT_TRUE(Run(gui, 100));
	// 115 is 15 ms after the step at 100 and is refused; 116 is exactly 16 ms after it and runs.
	EXPECT_FALSE(Run(gui, 115));
	EXPECT_EQ(Count(gui, "frames"), 1);
	EXPECT_TRUE(Run(gui, 116));
	EXPECT_EQ(Count(gui, "frames"), 2);
	// Run calls only the desktop, so the child's count shows that one step carries down the tree.
	EXPECT_EQ(Count(gui, "childFrames"), 2);
}

TEST_F(GuiTimeLine, TimedBlocksRunWhenDueAndAgainAfterARestart) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop {\n"
										 " onTime 0 { inc \"gui::t0\" 1; }\n"
										 " onTime 200 { inc \"gui::t200\" 1; }\n"
										 " onTime 500 { inc \"gui::t500\" 1; }\n"
										 " onTime 1000 { inc \"gui::t1000\" 1; }\n"
										 "}\n");
	ASSERT_NE(gui, nullptr);
	zxWindow *d = gui->GetDesktop();
	Run(gui, 100);
	// The time line starts at the clock of the first run, not at 0, so onTime 1000 is due at 1100:
	// 1099 is 1 ms short and 1120 is past it.
	EXPECT_EQ(d->timeLine, 100);
	EXPECT_EQ(Count(gui, "t0"), 1);
	EXPECT_EQ(Count(gui, "t200"), 0);
	Run(gui, 1099);
	EXPECT_EQ(Count(gui, "t500"), 1);
	EXPECT_EQ(Count(gui, "t1000"), 0);
	Run(gui, 1120);
	EXPECT_EQ(Count(gui, "t1000"), 1);

	// As if 500 ms had passed at 2000: 500 and later again, 200 left as it was.
	gui->SetTime(2000);
	// The time line moves to 2000 - 500 = 1500. At 2016 it stands at 516, which runs block 500 but
	// not block 1000; that one waits for 2500. Blocks 0 and 200 lie before the reset point and are
	// not armed again.
	d->ResetTime(500);
	EXPECT_EQ(d->timeLine, 1500);
	Run(gui, 2016);
	EXPECT_EQ(Count(gui, "t500"), 2);
	EXPECT_EQ(Count(gui, "t200"), 1);
	EXPECT_EQ(Count(gui, "t1000"), 1);
	Run(gui, 2600);
	EXPECT_EQ(Count(gui, "t1000"), 2);
	EXPECT_EQ(Count(gui, "t0"), 1);
}

TEST_F(GuiTimeLine, ALateFirstRunRunsEveryDueBlockInOnePass) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop {\n"
										 " onTime 0 { inc \"gui::order\" 1; }\n"
										 " onTime 1000 { set \"gui::order\" \"second\"; }\n"
										 "}\n");
	ASSERT_NE(gui, nullptr);
	gui->SetTime(0);
	// Pins the start of the time line to 0. Left to the first run, it would start at 5000 and only
	// the block at 0 would be due.
	gui->GetDesktop()->ResetTime(0);
	Run(gui, 5000);
	// Both blocks write the same key, so the text left in it shows that the block at 1000 ran
	// last.
	EXPECT_STREQ(gui->GetStateString("order"), "second");
	// A stopped time line runs nothing.
	gui->GetDesktop()->ResetTime(0);
	// The reset above arms both blocks again and 9000 is late enough for both, so only this flag
	// can keep the key at "0".
	gui->GetDesktop()->MutableNoTime() = true;
	gui->SetStateString("order", "0");
	Run(gui, 9000);
	EXPECT_STREQ(gui->GetStateString("order"), "0");
}

TEST_F(GuiTimeLine, NamedEventsReachTheTreeFirstBlockPerWindow) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop {\n"
										 " onNamedEvent go { inc \"gui::first\" 1; }\n"
										 " onNamedEvent go { inc \"gui::second\" 1; }\n"
										 " windowDef a { rect 0, 0, 1, 1 onNamedEvent GO { inc \"gui::a\" 1; }\n"
										 "  windowDef b { rect 0, 0, 1, 1 onNamedEvent go { inc \"gui::b\" 1; } }\n"
										 " }\n"
										 " windowDef c { rect 0, 0, 1, 1 onNamedEvent stop { inc \"gui::c\" 1; } }\n"
										 "}\n");
	ASSERT_NE(gui, nullptr);
	// Event names match without regard to case, as window a's "GO" shows, and a window that
	// handles the event does not keep it from its children: b runs too.
	gui->HandleNamedEvent("go");
	EXPECT_EQ(Count(gui, "first"), 1);
	EXPECT_EQ(Count(gui, "second"), 0);
	EXPECT_EQ(Count(gui, "a"), 1);
	EXPECT_EQ(Count(gui, "b"), 1);
	EXPECT_EQ(Count(gui, "c"), 0);
}

// A GUI with one window whose onAction starts the statements' transitions at time 0.
class GuiTransitionRun : public GuiTimeTest {
protected:
	// Returns null when the GUI does not load. The clock is set to 0 before the script runs, so
	// times given to StepTo count from the start of the transitions.
	zxWindow *Start(const std::string &statements) {
		gui = LoadText("windowDef Desktop { windowDef w { rect 0, 0, 10, 10 onAction { " + statements + " } } }\n");
		if (gui == nullptr) {
			return nullptr;
		}
		zxWindow *w = FullChild(gui->GetDesktop(), "w");
		gui->SetTime(0);
		w->RunScript(ON_ACTION);
		return w;
	}
	// Calls Transition directly, past the 16 ms limit of RunTimeEvents, so a step to 1 ms works.
	void StepTo(zxWindow *w, int time) {
		gui->SetTime(time);
		w->Transition();
	}
	zxUserInterfaceLocal *gui = nullptr;
};
using GuiTransition = GuiTransitionRun;

TEST_F(GuiTransition, AccelerationAndDecelerationShareTheDuration) {
	// The two shares add up to 1.2, more than the whole duration, so they are scaled to 0.6 / 1.2
	// = 0.5 each.
	zxWindow *w = Start("transition \"matColor\" \"0 0 0 0\" \"100 100 100 100\" 1000 0.6 0.6;");
	ASSERT_NE(w, nullptr);
	// 500 ms each way: a quarter of the way at 250 ms is 1/8 of the distance.
	StepTo(w, 250);
	EXPECT_NEAR(w->MatColor().data.x, 12.5f, 0.01f);
	StepTo(w, 500);
	EXPECT_NEAR(w->MatColor().data.x, 50.0f, 0.01f);
	// Slowing down mirrors speeding up: 250 ms before the end, 12.5 of the 100 is still to go.
	StepTo(w, 750);
	EXPECT_NEAR(w->MatColor().data.x, 87.5f, 0.01f);
	EXPECT_TRUE(w->GetFlags() & WIN_INTRANSITION);
	StepTo(w, 1000);
	EXPECT_EQ(w->MatColor().data, zxVec4(100.0f, 100.0f, 100.0f, 100.0f));
	EXPECT_FALSE(w->GetFlags() & WIN_INTRANSITION);
	EXPECT_EQ(w->Transitions().Num(), 0);
}

TEST_F(GuiTransition, EndValuesOfEachKind) {
	struct Case {
		const char *statement;
		std::function<bool(zxWindow *)> ended;
	} cases[] = {
		{ "transition \"rect\" \"0 0 0 0\" \"5 6 7 8\" 0;",
		  [](zxWindow *w) { const zxRectangle &r = w->rect.data; return r.x == 5.0f && r.y == 6.0f && r.w == 7.0f && r.h == 8.0f; } },
		{ "transition \"textScale\" \"0 0 0 0\" \"1 2 3 4\" 100;", [](zxWindow *w) { return w->textScale.data == 1.0f; } },
		{ "transition \"foreColor\" \"1 1 1 1\" \"0 0 0 0.5\" 100 0.5 0.5;",
		  [](zxWindow *w) { return w->foreColor.data == zxVec4(0.0f, 0.0f, 0.0f, 0.5f); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.statement);
		zxWindow *w = Start(c.statement);
		ASSERT_NE(w, nullptr);
		StepTo(w, 1);
		// Only the case with duration 0 has " 0;" in its text; "100;" has no blank before its last
		// zero. That case must have ended after 1 ms, the others must not.
		EXPECT_EQ(c.ended(w), std::string(c.statement).find(" 0;") != std::string::npos);
		StepTo(w, 100);
		EXPECT_TRUE(c.ended(w));
		EXPECT_FALSE(w->GetFlags() & WIN_INTRANSITION);
		// Each pass loads its GUI under the same name, so this one goes back to the manager first.
		// The window w belongs to it and must not be used afterwards.
		uiManager->DeAlloc(gui);
	}
}

TEST_F(GuiTransition, TwoTransitionsEndTogetherAndBadOnesWarnEachRun) {
	zxWindow *w = Start("transition \"backColor\" \"0 0 0 0\" \"1 1 1 1\" 100;"
						"transition \"textScale\" \"0 0 0 0\" \"10 0 0 0\" 1000;");
	ASSERT_NE(w, nullptr);
	StepTo(w, 500);
	// The first keeps its end value while the second runs.
	EXPECT_EQ(w->backColor.data, zxVec4(1.0f, 1.0f, 1.0f, 1.0f));
	EXPECT_NEAR(w->textScale.data, 5.0f, 0.01f);
	EXPECT_EQ(w->Transitions().Num(), 2);
	// Overwrites the finished value to show that an ended transition goes on writing its end value
	// until the last one in the list has ended.
	w->backColor = zxVec4(0.0f, 0.0f, 0.0f, 0.0f);
	StepTo(w, 600);
	EXPECT_EQ(w->backColor.data, zxVec4(1.0f, 1.0f, 1.0f, 1.0f));
	StepTo(w, 1000);
	EXPECT_EQ(w->Transitions().Num(), 0);
	EXPECT_EQ(w->textScale.data, 10.0f);

	// A transition without a variable can't be carried out. It warns at each step and never counts
	// as ended, so it stays in the list, and the window in transition, long after its 10 ms.
	w->AddTransition(nullptr, zxVec4(), zxVec4(), 10, 0.0f, 0.0f);
	w->StartTransition();
	Clear();
	StepTo(w, 2000);
	StepTo(w, 3000);
	EXPECT_EQ(CountPrinted("Invalid transitional data for window w in gui guis/test.gui"), 2);
	EXPECT_TRUE(w->GetFlags() & WIN_INTRANSITION);
	// Asked of the desktop, the count includes the one that its child w still holds.
	EXPECT_EQ(gui->GetDesktop()->NumTransitions(), 1);
}

} // namespace
