// Sliders: the thumb placed by the value, clamping, keys and dragging, the variable binding
// with its warnings and named events, and the scroll-bar form that tells its buddy.

#include "framework/CVarSystem.h"
#include "gui/SliderWindow.h"
#include "tests/gui/GuiMenuTest.h"

namespace {

// Ties a slider to one console variable and follows a value both ways. A draw reads the variable,
// clamps the slider's value and places the thumb; a key or a drag changes the value and writes it
// to the variable and to the gui state. The tests therefore set the variable, redraw, send input,
// and redraw again before they look at the thumb. With liveUpdate 0 named events do the transfer
// to and from the variable, and a scroll bar reports to a buddy window instead.
class GuiSlider : public zxGuiMenuTest {
protected:
	void SetUp() override {
		zxGuiMenuTest::SetUp();
		// The variable lives in the global cvar system and would carry its value from one test to
		// the next.
		cvarSystem->SetCVarFloat("gui_testSlider", 0.0f);
	}
	// A desktop with one slider "s" of the keywords, its thumb 10 by 20 (20 by 10 vertical).
	zxSliderWindow *Load(const std::string &keywords, zxUserInterfaceLocal **guiOut = nullptr) {
		zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480\n sliderDef s { " + keywords +
											 " }\n}\n");
		if (guiOut != nullptr) {
			*guiOut = gui;
		}
		// A failed load and a child that is no slider both end as null, which the callers assert
		// on.
		auto *s = gui != nullptr ? dynamic_cast<zxSliderWindow *>(FullChild(gui->GetDesktop(), "s")) : nullptr;
		if (s != nullptr) {
			// The thumb size is set by hand, so the geometry does not depend on an image. It must
			// be done before the first draw, which computes thumbRect from it.
			s->thumbWidth = s->vertical ? 20.0f : 10.0f;
			s->thumbHeight = s->vertical ? 10.0f : 20.0f;
		}
		return s;
	}
};

// Both strings end in a space so that more keywords can be appended. They give no low or high,
// which leaves the range at 0 to 100, and both tracks are 200 long.
const char *const HORIZONTAL = "rect 100, 100, 200, 20 cvar \"gui_testSlider\" ";
const char *const VERTICAL = "rect 100, 100, 20, 200 vertical 1 cvar \"gui_testSlider\" ";

TEST_F(GuiSlider, TheThumbSitsAtTheClampedValue) {
	// The thumb travels 200 - 10 = 190 units, so 50 puts it at 100 + 0.5 * 190 = 195. Flipped, the
	// share is taken from the other end: 25 gives 100 + 0.75 * 190 = 242.5.
	const struct {
		std::string keywords;
		float cvar;
		float value; // after the draw
		float x, y;  // the thumb
	} cases[] = {
		{ HORIZONTAL, 150.0f, 100.0f, 290.0f, 100.0f },
		{ HORIZONTAL, -5.0f, 0.0f, 100.0f, 100.0f },
		{ HORIZONTAL, 50.0f, 50.0f, 195.0f, 100.0f },
		{ std::string(HORIZONTAL) + "low 10 high 20", 15.0f, 15.0f, 195.0f, 100.0f },
		{ VERTICAL, 100.0f, 100.0f, 100.0f, 290.0f },
		// Flipped, the high end is at the top.
		{ std::string(VERTICAL) + "verticalflip 1", 100.0f, 100.0f, 100.0f, 100.0f },
		{ std::string(VERTICAL) + "verticalflip 1", 25.0f, 25.0f, 100.0f, 242.5f },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.keywords + " at " + std::to_string(c.cvar));
		zxUserInterfaceLocal *gui = nullptr;
		zxSliderWindow *s = Load(c.keywords, &gui);
		ASSERT_NE(s, nullptr);
		cvarSystem->SetCVarFloat("gui_testSlider", c.cvar);
		Redraw(gui);
		// Only the slider's own value is clamped, 150 to 100; the state key checked below still
		// holds the raw 150.
		EXPECT_FLOAT_EQ(s->GetValue(), c.value);
		EXPECT_TRUE(RectIs(s->thumbRect, zxRectangle(c.x, c.y, s->thumbWidth, s->thumbHeight)));
		// The value is mirrored in the state key named after the variable.
		EXPECT_FLOAT_EQ(gui->GetStateFloat("gui_testSlider"), c.cvar);
	}
}

TEST_F(GuiSlider, KeysStepAndTheNextDrawClamps) {
	zxUserInterfaceLocal *gui = nullptr;
	zxSliderWindow *s = Load(std::string(HORIZONTAL) + "step 5", &gui);
	ASSERT_NE(s, nullptr);
	cvarSystem->SetCVarFloat("gui_testSlider", 98.0f);
	Redraw(gui);
	// A key step is not clamped: 98 + 5 gives 103 in the slider, the variable and the state alike
	// until the next draw brings the slider back to 100.
	Press(s, K_RIGHTARROW);
	EXPECT_FLOAT_EQ(s->GetValue(), 103.0f);
	EXPECT_FLOAT_EQ(cvarSystem->GetCVarFloat("gui_testSlider"), 103.0f);
	EXPECT_FLOAT_EQ(gui->GetStateFloat("gui_testSlider"), 103.0f);
	Redraw(gui);
	EXPECT_FLOAT_EQ(s->GetValue(), 100.0f);

	Press(s, K_LEFTARROW);
	EXPECT_FLOAT_EQ(s->GetValue(), 95.0f);
	// The right button steps towards the cursor's side of the thumb; on its edge, not at all.
	for (const auto &c : { std::make_pair(150.0f, 103.0f), std::make_pair(50.0f, 93.0f), std::make_pair(100.0f, 98.0f) }) {
		// Put back to 98 and drawn again each time, so the steps of the three presses do not add
		// up.
		cvarSystem->SetCVarFloat("gui_testSlider", 98.0f);
		Redraw(gui);
		gui->SetCursor(150.0f, c.first);
		Press(s, K_MOUSE2);
		EXPECT_FLOAT_EQ(s->GetValue(), c.second) << "cursor y " << c.first;
	}
}

TEST_F(GuiSlider, DraggingPutsTheThumbsCentreUnderTheCursor) {
	// The value is (cursor - 105) / 190 * 100, clamped to the range. At 152.5 that is 25, which
	// the flip turns into 75.
	const struct {
		std::string keywords;
		float cursor;
		float value;
	} cases[] = {
		// 200 wide with a 10-unit thumb: the track runs from x 105 to 295.
		{ HORIZONTAL, 105.0f, 0.0f },
		{ HORIZONTAL, 295.0f, 100.0f },
		{ HORIZONTAL, 200.0f, 50.0f },
		{ HORIZONTAL, 20.0f, 0.0f },
		{ HORIZONTAL, 400.0f, 100.0f },
		{ VERTICAL, 200.0f, 50.0f },
		{ VERTICAL, 50.0f, 0.0f },
		// Flipped, above the track is the high end.
		{ std::string(VERTICAL) + "verticalflip 1", 50.0f, 100.0f },
		{ std::string(VERTICAL) + "verticalflip 1", 152.5f, 75.0f },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.keywords + " to " + std::to_string(c.cursor));
		zxUserInterfaceLocal *gui = nullptr;
		zxSliderWindow *s = Load(c.keywords, &gui);
		ASSERT_NE(s, nullptr);
		Redraw(gui);
		// The variable is not reset between the cases, so the thumb starts where the last one left
		// it. The press must capture the mouse either way.
		gui->SetCursor(110.0f, 110.0f);
		Press(s, K_MOUSE1);
		EXPECT_NE(s->GetFlags() & WIN_CAPTURE, 0u);
		gui->SetCursor(s->vertical ? 110.0f : c.cursor, s->vertical ? c.cursor : 110.0f);
		// Setting the cursor does not drag by itself; this call delivers the move. The same 1, 1
		// serves each case because the value follows the cursor's position, not the distance
		// moved.
		s->RouteMouseCoords(1.0f, 1.0f);
		EXPECT_NEAR(s->GetValue(), c.value, 0.001f);
		EXPECT_NEAR(cvarSystem->GetCVarFloat("gui_testSlider"), c.value, 0.001f);
		Redraw(gui);
		const float centre = s->vertical ? s->thumbRect.y + s->thumbRect.h / 2 : s->thumbRect.x + s->thumbRect.w / 2;
		// Beyond the track the thumb stops at its end and cannot be centred on the cursor. Both
		// sliders start at 100 and are 200 long, so one test fits both axes.
		if (c.cursor > 100.0f + 5.0f && c.cursor < 300.0f - 5.0f) {
			EXPECT_NEAR(centre, c.cursor, 0.001f);
		}
	}
}

TEST_F(GuiSlider, AMissingVariableWarnsAndDrawsNothing) {
	// A null warning means that the slider must stay silent although its variable is not found.
	const struct {
		const char *cvar;
		const char *warning;
	} cases[] = {
		{ "", "zxSliderWindow::InitCvar: gui 'guis/test.gui' window 's' has an empty cvar string" },
		{ "gui_noSuchSlider",
		  "zxSliderWindow::InitCvar: gui 'guis/test.gui' window 's' references undefined cvar 'gui_noSuchSlider'" },
		{ "s_musicvolume_dB", nullptr },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.cvar);
		// Drops the messages of the previous case, so that a count of 1 belongs to this one.
		Clear();
		zxUserInterfaceLocal *gui = nullptr;
		zxSliderWindow *s = Load(std::string("rect 10, 10, 100, 20 backcolor 1, 0, 0, 1 thumbShader \"gui/pic\" cvar \"") +
									 c.cvar + "\"",
								 &gui);
		ASSERT_NE(s, nullptr);
		EXPECT_EQ(s->cvar, nullptr);
		if (c.warning != nullptr) {
			EXPECT_EQ(CountPrinted(c.warning), 1) << Printed();
		} else {
			EXPECT_EQ(CountPrinted("zxSliderWindow"), 0) << Printed();
		}
		Redraw(gui);
		// The red background and the thumb image are given only so that their absence can be seen.
		EXPECT_TRUE(Quads(RED).empty());
		for (const drawnQuad_t &q : Quads()) {
			EXPECT_NE(q.material, "gui/pic");
		}
	}
}

TEST_F(GuiSlider, WithoutLiveUpdateTheGroupsWriteEventSetsTheVariable) {
	zxUserInterfaceLocal *gui = nullptr;
	zxSliderWindow *s = Load(std::string(HORIZONTAL) + "liveUpdate 0 cvarGroup \"audio\"", &gui);
	ASSERT_NE(s, nullptr);
	cvarSystem->SetCVarFloat("gui_testSlider", 40.0f);
	zxStr act;
	// Activation loads the variable into the state; from here on a key changes the state alone, 40
	// to 41.
	s->Activate(true, act);
	EXPECT_FLOAT_EQ(gui->GetStateFloat("gui_testSlider"), 40.0f);
	Press(s, K_RIGHTARROW);
	EXPECT_FLOAT_EQ(gui->GetStateFloat("gui_testSlider"), 41.0f);
	EXPECT_FLOAT_EQ(cvarSystem->GetCVarFloat("gui_testSlider"), 40.0f);
	// The event name must match exactly: another group or a trailing space writes nothing.
	gui->HandleNamedEvent("cvar write other");
	gui->HandleNamedEvent("cvar write audio ");
	EXPECT_FLOAT_EQ(cvarSystem->GetCVarFloat("gui_testSlider"), 40.0f);
	gui->HandleNamedEvent("cvar write audio");
	EXPECT_FLOAT_EQ(cvarSystem->GetCVarFloat("gui_testSlider"), 41.0f);
	cvarSystem->SetCVarFloat("gui_testSlider", 60.0f);
	// Without live update a draw does not pick up an outside change either; only the read event
	// brings in the 60.
	Redraw(gui);
	EXPECT_FLOAT_EQ(gui->GetStateFloat("gui_testSlider"), 41.0f);
	gui->HandleNamedEvent("cvar read audio");
	EXPECT_FLOAT_EQ(gui->GetStateFloat("gui_testSlider"), 60.0f);
}

// Counts what its scroll bar tells it.
class zxBuddyWindow : public zxWindow {
public:
	using zxWindow::zxWindow;
	void HandleBuddyUpdate(zxWindow *bar) override {
		updates++;
		// The cast holds because the only caller in this test is a zxSliderWindow.
		last = static_cast<zxSliderWindow *>(bar)->GetValue();
	}
	int updates = 0;
	// Outside the bar's range of 0 to 10, so a missing update cannot pass for a value.
	float last = -1.0f;
};

TEST_F(GuiSlider, AScrollBarTellsItsBuddyInsteadOfAVariable) {
	zxUserInterfaceLocal *gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480 }\n");
	ASSERT_NE(gui, nullptr);
	// Declared before the bar and so destroyed after it, which keeps the bar's buddy pointer valid
	// for the bar's whole life.
	zxBuddyWindow buddy(DC(), gui);
	zxSliderWindow bar(DC(), gui);
	bar.InitWithDefaults("_scrollerWinV", zxRectangle(0, 0, 16, 100), WHITE, WHITE, "gui/other", "gui/pic", true, true);
	bar.SetBuddy(&buddy);
	bar.SetRange(0.0f, 10.0f, 2.0f);
	// Counted before the press, so that any key the step might add to the state shows up. The step
	// itself is 2, taking the bar from 0 to 2.
	const int keys = gui->State().GetNumKeyVals();
	EXPECT_STREQ(bar.GetName(), "_scrollerWinV");
	EXPECT_NE(bar.GetFlags() & WIN_HOLDCAPTURE, 0u);
	Press(&bar, K_RIGHTARROW);
	EXPECT_EQ(buddy.updates, 1);
	EXPECT_FLOAT_EQ(buddy.last, 2.0f);
	EXPECT_EQ(gui->State().GetNumKeyVals(), keys) << "nothing written to the state";
	EXPECT_EQ(CountPrinted("zxSliderWindow"), 0);
}

} // namespace
