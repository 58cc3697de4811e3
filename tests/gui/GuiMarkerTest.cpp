// The demo time line: statistics files read within their size, the graph against the
// Python reference, the preview markers beside the file, stop times and their commands.

#include <cstring>
#include <string>
#include <vector>

#include "framework/KeyInput.h"
#include "gui/MarkerWindow.h"
#include "sys/Sys.h"
#include "tests/gui/GuiDrawTest.h"

namespace {

std::string Fixture(const std::string &name) {
	return zxReadWholeFile(std::string(NORV_GUI_FIXTURES_DIR) + "marker/" + name);
}

std::string StatsFile(const std::vector<logStats_t> &records, int count) {
	std::string s(reinterpret_cast<const char *>(&count), 4);
	for (const logStats_t &r : records) {
		s.append(reinterpret_cast<const char *>(&r), sizeof(r));
	}
	return s;
}

class GuiMarker : public zxGuiDrawTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxGuiDrawTest::Files();
		// The graph's material has no stage to upload into without OpenGL.
		files["materials/marker.mtr"] = "gui/graph { }\n";
		return files;
	}
	// A time line 500 wide at (50, 100), its text and preview windows; the statistics file
	// as given.
	zxMarkerWindow *Load(const std::string &stats, const char *name = "demos/t/stats.dat") {
		AddFile(name, stats);
		gui = LoadText("windowDef Desktop { rect 0, 0, 640, 480\n"
					   " markerDef line { rect 50, 100, 500, 64 background \"gui/graph\" markerMat \"gui/pic\"\n"
					   "  markerStop \"gui/other\" markerColor 0, 0, 1, 1 }\n"
					   " windowDef markerText { rect 0, 0, 200, 20 text \"old\" visible 0 }\n"
					   " windowDef markerBackground { rect 0, 300, 100, 100 }\n"
					   "}\n");
		if (gui == nullptr) {
			return nullptr;
		}
		gui->SetStateString("statData", name);
		gui->SetStateInt("loadLength", 10000);
		gui->SetStateString("loadPct", "0.5");
		gui->Activate(true, 0);
		return dynamic_cast<zxMarkerWindow *>(FullChild(gui->GetDesktop(), "line"));
	}
	const char *Key(int key, bool down) {
		sysEvent_t ev = {};
		ev.evType = SE_KEY;
		ev.evValue = key;
		ev.evValue2 = down ? 1 : 0;
		return gui->HandleEvent(&ev, 1000);
	}
	// Draws with the cursor at (x, y) (the time under it), then presses the key there.
	std::string PressAt(int key, float x, float y) {
		gui->SetCursor(x, y);
		Redraw(gui, 1000);
		const std::string ret = Key(key, true);
		Key(key, false);
		return ret;
	}
	std::string Var(const char *window, const char *var) {
		drawWin_t *dw = gui->GetDesktop()->FindChildByName(window);
		zxWinVar *v = dw == nullptr ? nullptr : (dw->win != nullptr ? dw->win->GetWinVarByName(var) : dw->simp->GetWinVarByName(var));
		return v != nullptr ? v->c_str() : "(none)";
	}
	// Differing pixels between the window's graph and a reference buffer.
	static int Differences(const zxMarkerWindow *win, const std::string &ref) {
		std::vector<uint32_t> buffer(MARKER_GRAPH_WIDTH * MARKER_GRAPH_HEIGHT);
		zxMarkerWindow::DrawGraph(win->loggedStats, win->numStats, buffer.data());
		if (ref.size() != buffer.size() * 4) {
			return -1;
		}
		int diff = 0;
		for (size_t i = 0; i < buffer.size(); i++) {
			uint32_t r;
			memcpy(&r, ref.data() + i * 4, 4);
			diff += r != buffer[i];
		}
		return diff;
	}
	zxUserInterfaceLocal *gui = nullptr;
};

TEST_F(GuiMarker, GraphMatchesThePythonReference) {
	for (const char *name : { "two", "steep" }) {
		SCOPED_TRACE(name);
		zxMarkerWindow *win = Load(Fixture(std::string(name) + ".stats"));
		ASSERT_NE(win, nullptr);
		EXPECT_GT(win->numStats, 1);
		EXPECT_EQ(Differences(win, Fixture(std::string(name) + ".ref")), 0);
		EXPECT_EQ(win->imageBuff, nullptr);
	}
	// Two records: every statistic's segment spans the whole width.
	std::vector<uint32_t> buffer(MARKER_GRAPH_WIDTH * MARKER_GRAPH_HEIGHT);
	const logStats_t two[2] = { { 0, 125, 6, 100 }, { 100, 0, 12, 50 } };
	zxMarkerWindow::DrawGraph(two, 2, buffer.data());
	EXPECT_EQ(buffer[63 * 512 + 0], 0xff0000ffu);
	EXPECT_EQ(buffer[0 * 512 + 511], 0xff0000ffu);
	// Combat is drawn last: it covers heart rate's start.
	EXPECT_EQ(buffer[0 * 512 + 0], 0xff00ffffu);
	EXPECT_EQ(buffer[63 * 512 + 511], 0xff00ff00u);
}

TEST_F(GuiMarker, RecordsAreTakenWithinCountLimitAndFileSize) {
	const logStats_t rec = { 50, -7, 6, 20 };
	struct sizeCase_t {
		const char *what;
		int records, count, expected;
	} cases[] = {
		{ "empty file", -1, 0, 0 },
		{ "one record", 1, 1, 1 },
		{ "count beyond the file", 3, 1000000, 3 },
		{ "count below the file", 5, 2, 2 },
		{ "negative count", 4, -3, 0 },
		{ "at the limit", 7200, 7200, 7200 },
		{ "over the limit", 7201, 7201, 7200 },
	};
	for (const sizeCase_t &c : cases) {
		SCOPED_TRACE(c.what);
		const std::string file = c.records < 0 ? std::string() : StatsFile(std::vector<logStats_t>(c.records, rec), c.count);
		zxMarkerWindow *win = Load(file);
		ASSERT_NE(win, nullptr);
		EXPECT_EQ(win->numStats, c.expected);
		if (c.expected > 0) {
			// A negative field is stored as 0.
			EXPECT_EQ(win->loggedStats[c.expected - 1].heartRate, 0);
			EXPECT_EQ(win->loggedStats[c.expected - 1].health, 50);
		}
	}
}

TEST_F(GuiMarker, PreviewImagesBecomeMarkers) {
	AddFile("demos/t/5400.tga", "x");
	AddFile("demos/t/90.tga", "x");
	AddFile("demos/other/77.tga", "x");
	zxMarkerWindow *win = Load(Fixture("two.stats"));
	ASSERT_NE(win, nullptr);
	ASSERT_EQ(win->markerTimes.Num(), 2);
	const bool first5400 = win->markerTimes[0].time == 5400;
	const markerData_t &m = win->markerTimes[first5400 ? 0 : 1];
	EXPECT_EQ(m.time, 5400);
	EXPECT_EQ(win->markerTimes[first5400 ? 1 : 0].time, 90);
	EXPECT_EQ(m.rect.w, 0.0f);
	// The first draw places the markers: 5400 of 10000 along 500 units.
	Redraw(gui);
	EXPECT_TRUE(RectIs(m.rect, zxRectangle(5400 / 10000.0f * 500 + 50 - 8, 100 + 64 - 20, 16, 16)));
	EXPECT_EQ(Quads(BLUE).size(), 2u);
	// Hovering shows its preview; clicking sets the stop time to it.
	gui->SetCursor(m.rect.x + 8, m.rect.y + 8);
	win->RouteMouseCoords(0, 0);
	ASSERT_NE(m.mat, nullptr);
	EXPECT_EQ(Var("markerBackground", "background"), m.mat->GetName());
	EXPECT_EQ(Var("markerBackground", "matcolor"), "1 1 1 1");
	EXPECT_EQ(PressAt(K_MOUSE1, m.rect.x + 8, m.rect.y + 8), "cmdDemoGotoMarker");
	EXPECT_EQ(Var("markerText", "text"), "Marker set at 01:30");
	EXPECT_EQ(Var("markerText", "visible"), "1");
	EXPECT_EQ(gui->GetStateInt("currentMarker"), 5400);
	EXPECT_EQ(win->stopTime, 5400);
}

TEST_F(GuiMarker, StopTimeFromTheLineAndItsCommands) {
	zxMarkerWindow *win = Load(Fixture("two.stats"));
	ASSERT_NE(win, nullptr);
	// Beyond the loaded half the demo must seek; before it, nothing.
	EXPECT_EQ(PressAt(K_MOUSE1, 350, 120), "cmdDemoGotoMarker");
	EXPECT_EQ(win->stopTime, 6000);
	EXPECT_EQ(Var("markerText", "text"), "Marker set at 01:40");
	EXPECT_EQ(Var("markerBackground", "text"), "No Preview");
	EXPECT_EQ(PressAt(K_MOUSE1, 250, 120), "");
	EXPECT_EQ(win->stopTime, 4000);
	// The stop icon shows at the stop time until a right click clears it.
	Redraw(gui);
	ASSERT_EQ(Quads(zxVec4(1, 1, 1, 0.65f)).size(), 1u);
	EXPECT_QUAD(Quads(zxVec4(1, 1, 1, 0.65f))[0], 4000 / 10000.0f * 500 - 16 + 50, 100 + 16, 32, 32);
	EXPECT_EQ(PressAt(K_MOUSE2, 250, 120), "cmdDemoGotoMarker");
	EXPECT_EQ(win->stopTime, -1);
	EXPECT_EQ(gui->GetStateInt("currentMarker"), -1);
	EXPECT_EQ(Var("markerText", "text"), "");
	Redraw(gui);
	EXPECT_TRUE(Quads(zxVec4(1, 1, 1, 0.65f)).empty());
	// Space pauses; other keys and releases say nothing.
	sysEvent_t ev = {};
	ev.evType = SE_KEY;
	ev.evValue = K_SPACE;
	ev.evValue2 = 1;
	EXPECT_STREQ(win->HandleEvent(&ev, nullptr), "cmdDemoPauseFrame");
	ev.evValue2 = 0;
	EXPECT_STREQ(win->HandleEvent(&ev, nullptr), "");
	ev.evValue = 'a';
	ev.evValue2 = 1;
	EXPECT_STREQ(win->HandleEvent(&ev, nullptr), "");
}

TEST_F(GuiMarker, TimeUnderTheCursorIsShown) {
	zxMarkerWindow *win = Load(std::string());
	ASSERT_NE(win, nullptr);
	EXPECT_EQ(win->numStats, 0);
	gui->SetCursor(50 + 270, 120);
	Redraw(gui);
	EXPECT_EQ(win->currentTime, 5400);
	EXPECT_EQ(Text(WHITE), "01:30");
}

TEST_F(GuiMarker, PointsOutsideTheImageAreSkipped) {
	std::vector<uint32_t> buffer(MARKER_GRAPH_WIDTH * MARKER_GRAPH_HEIGHT, 0);
	// x beyond a row would land in the next row by its flat index alone.
	for (const auto &p : { std::make_pair(512, 10), std::make_pair(-1, 10), std::make_pair(5, 64), std::make_pair(5, -1) }) {
		zxMarkerWindow::Point(p.first, p.second, buffer.data(), 1);
	}
	EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 1u), 0);
	EXPECT_NE(Printed().find("Out of bounds on point 512 : 10"), std::string::npos) << Printed();
	// Huge statistics draw what fits and warn for the rest (combat, drawn last, covers
	// health's identical line).
	const logStats_t huge[2] = { { 32767, 32767, 32767, 32767 }, { 0, 0, 0, 0 } };
	zxMarkerWindow::DrawGraph(huge, 2, buffer.data());
	EXPECT_GT(std::count(buffer.begin(), buffer.end(), 0xff00ffffu), 0);
}

TEST_F(GuiMarker, ActivatingAgainRereadsAndAMissingFileGivesNoGraph) {
	zxMarkerWindow *win = Load(Fixture("two.stats"));
	ASSERT_NE(win, nullptr);
	win->stopTime = 5;
	gui->Activate(true, 10);
	EXPECT_EQ(win->numStats, 2);
	EXPECT_EQ(win->stopTime, -1);
	gui->SetStateString("statData", "demos/none/missing.dat");
	gui->Activate(true, 20);
	EXPECT_EQ(win->numStats, 0);
	EXPECT_EQ(win->markerTimes.Num(), 0);
	gui->SetStateString("statData", "");
	gui->Activate(true, 30);
	EXPECT_EQ(win->numStats, 0);
}

} // namespace
