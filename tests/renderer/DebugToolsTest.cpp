// The world's debug shapes, the back end's debug queues, the stroke text and the switchable
// visualisations, over the counting OpenGL layer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "renderer/Material.h"
#include "tests/renderer/DrawViewTest.h"
#include "tests/renderer/ImageTestSupport.h"
#include "zxlib/bv/Box.h"
#include "zxlib/bv/Sphere.h"
#include "zxlib/geometry/Winding.h"

namespace {

// The queues are globals of the back end, so the fixtures call this before and after each test.
// Clearing at time 0 drops entries whatever their lifetimes, and it also sets the time that new
// lifetimes count from back to 0.
void ClearQueues() {
	RB_ClearDebugLines(0);
	RB_ClearDebugPolygons(0);
	RB_ClearDebugText(0);
}

// A world that sees every line its shapes make.
class zxLineCountingWorld : public zxRenderWorldLocal {
public:
	// Counts the call and still passes it on, so the global queue fills as usual. A test can then
	// compare both totals: a shape that added to the queue directly would raise rb_numDebugLines
	// but not this counter.
	void DebugLine(const zxVec4 &color, const zxVec3 &start, const zxVec3 &end, const int lifetime,
				   const bool depthTest) override {
		lines++;
		zxRenderWorldLocal::DebugLine(color, start, end, lifetime, depthTest);
	}
	int lines = 0;
};

class DebugDraw : public zxRendererTest {
protected:
	void SetUp() override {
		zxRendererTest::SetUp();
		ClearQueues();
		world.InitFromMap("");
	}
	void TearDown() override {
		// The shape table changes this cvar, which outlives the test, so it goes back to 120 here.
		r_debugArrowStep.SetInteger(120);
		ClearQueues();
		zxRendererTest::TearDown();
	}
	zxLineCountingWorld world;
};

TEST_F(DebugDraw, EachShapeQueuesItsLinesThroughTheWorldsOwnLine) {
	zxWinding one, three;
	one.AddPoint(zxVec3(1, 2, 3));
	three.AddPoint(zxVec3(0, 0, 0));
	three.AddPoint(zxVec3(1, 0, 0));
	three.AddPoint(zxVec3(0, 1, 0));
	zxBounds cleared;
	cleared.Clear();
	const zxBounds bounds(zxVec3(-1, -2, -3), zxVec3(1, 2, 3));
	zxFrustum withNear, noNear;
	withNear.SetOrigin(zxVec3(0, 0, 0));
	withNear.SetAxis(mat3_identity);
	withNear.SetSize(4, 100, 10, 10);
	noNear = withNear;
	// Pulling the near distance from 4 to 0 shrinks the near rectangle to the origin, which leaves
	// 4 far edges and 4 side edges, 8 lines in place of 12.
	noNear.MoveNearDistance(0);
	struct Case {
		const char *what;
		int arrowStep;
		std::function<void(zxRenderWorldLocal &)> draw;
		int lines;
	};
	const zxVec3 o(0, 0, 0), x(10, 0, 0);
	// The counts follow from steps round a circle. An arrow is its shaft plus two lines for each
	// head step: step 120 gives 3 steps, 1 + 2 * 3 = 7, and step 11 gives 33 (0, 11, ... 352), 1 +
	// 2 * 33 = 67, while at step 10 only the shaft is left. The axis count, 42 = 6 * 7, therefore
	// holds only at arrow step 120. The cones are multiples of 18: 36 = 2 * 18 from a point, 54 =
	// 3 * 18 between two circles. The sphere's 1152 is 2 * 24 * 24.
	const Case cases[] = {
		{ "arrow, step 10", 10, [&](zxRenderWorldLocal &w) { w.DebugArrow(colorRed, o, x, 4); }, 1 },
		{ "arrow, step 120", 120, [&](zxRenderWorldLocal &w) { w.DebugArrow(colorRed, o, x, 4); }, 7 },
		{ "arrow, step 11", 11, [&](zxRenderWorldLocal &w) { w.DebugArrow(colorRed, o, x, 4); }, 67 },
		{ "arrow, step 11 again", 11, [&](zxRenderWorldLocal &w) { w.DebugArrow(colorRed, x, o, 4); }, 67 },
		{ "winding of one point", 120, [&](zxRenderWorldLocal &w) { w.DebugWinding(colorRed, one, o, mat3_identity); }, 0 },
		{ "winding of three", 120, [&](zxRenderWorldLocal &w) { w.DebugWinding(colorRed, three, o, mat3_identity); }, 3 },
		{ "cleared bounds", 120, [&](zxRenderWorldLocal &w) { w.DebugBounds(colorRed, cleared); }, 0 },
		{ "bounds", 120, [&](zxRenderWorldLocal &w) { w.DebugBounds(colorRed, bounds, x); }, 12 },
		{ "box", 120, [&](zxRenderWorldLocal &w) { w.DebugBox(colorRed, zxBox(bounds, x, mat3_identity)); }, 12 },
		{ "sphere", 120, [&](zxRenderWorldLocal &w) { w.DebugSphere(colorRed, zxSphere(x, 5)); }, 1152 },
		{ "circle of 0 steps", 120, [&](zxRenderWorldLocal &w) { w.DebugCircle(colorRed, o, x, 5, 0); }, 0 },
		{ "circle of -4 steps", 120, [&](zxRenderWorldLocal &w) { w.DebugCircle(colorRed, o, x, 5, -4); }, 0 },
		{ "circle of 8 steps", 120, [&](zxRenderWorldLocal &w) { w.DebugCircle(colorRed, o, zxVec3(0, 0, 1), 5, 8); }, 8 },
		{ "frustum with near rectangle", 120, [&](zxRenderWorldLocal &w) { w.DebugFrustum(colorRed, withNear); }, 12 },
		{ "frustum from the origin", 120, [&](zxRenderWorldLocal &w) { w.DebugFrustum(colorRed, withNear, true); }, 16 },
		{ "frustum without near rectangle", 120, [&](zxRenderWorldLocal &w) { w.DebugFrustum(colorRed, noNear, true); }, 8 },
		{ "cone from a point", 120, [&](zxRenderWorldLocal &w) { w.DebugCone(colorRed, o, x, 0, 3); }, 36 },
		{ "cone of two circles", 120, [&](zxRenderWorldLocal &w) { w.DebugCone(colorRed, o, x, 1, 3); }, 54 },
		{ "axis", 120, [&](zxRenderWorldLocal &w) { w.DebugAxis(o, mat3_identity); }, 42 },
	};
	// Each case starts from empty queues and a zero counter, because both totals are compared as
	// absolute numbers. The arrow step is set for each case too, so no case depends on the one
	// before it.
	for (const Case &c : cases) {
		ClearQueues();
		world.lines = 0;
		r_debugArrowStep.SetInteger(c.arrowStep);
		c.draw(world);
		EXPECT_EQ(world.lines, c.lines) << c.what;
		EXPECT_EQ(rb_numDebugLines, c.lines) << c.what;
	}
}

TEST_F(DebugDraw, ShapePointsAndFlags) {
	// The arrow's head: every line ends at the tip or on the head's circle of radius size / 2
	// around end - size * forward; no depth test.
	world.DebugArrow(colorGreen, zxVec3(0, 0, 0), zxVec3(0, 0, 10), 4, 7);
	ASSERT_EQ(rb_numDebugLines, 7);
	for (int i = 1; i < 7; i++) {
		const debugLine_t &l = rb_debugLines[i];
		EXPECT_NEAR(l.start.z, 6.0f, 1e-4f);
		EXPECT_NEAR(zxVec2(l.start.x, l.start.y).Length(), 2.0f, 1e-3f);
		EXPECT_FALSE(l.depthTest);
		EXPECT_EQ(l.lifeTime, 7);
	}
	// The sphere's points lie on it; the bounds' corners are its own.
	ClearQueues();
	world.DebugSphere(colorRed, zxSphere(zxVec3(1, 2, 3), 5), 0, true);
	for (int i = 0; i < rb_numDebugLines; i++) {
		EXPECT_NEAR((rb_debugLines[i].end - zxVec3(1, 2, 3)).Length(), 5.0f, 1e-2f) << i;
		EXPECT_TRUE(rb_debugLines[i].depthTest);
	}
	ClearQueues();
	// The offset of 10 moves only x, so corners have x of 10 or 11, y of 0 or 2 and z of 0 or 3.
	// These small whole numbers are exact in a float, which is why plain equality works here.
	world.DebugBounds(colorRed, zxBounds(zxVec3(0, 0, 0), zxVec3(1, 2, 3)), zxVec3(10, 0, 0));
	for (int i = 0; i < 12; i++) {
		for (const zxVec3 &p : { rb_debugLines[i].start, rb_debugLines[i].end }) {
			EXPECT_TRUE((p.x == 10 || p.x == 11) && (p.y == 0 || p.y == 2) && (p.z == 0 || p.z == 3));
		}
		// Every edge runs along one axis.
		const zxVec3 d = rb_debugLines[i].end - rb_debugLines[i].start;
		// Counts the components that differ. A diagonal would give 2 or 3 and a line of no length
		// 0, so exactly 1 rejects both.
		EXPECT_EQ((d.x != 0) + (d.y != 0) + (d.z != 0), 1) << i;
	}
}

TEST_F(DebugDraw, ScreenRectanglesLieJustInFrontOfTheView) {
	viewDef_t view = {};
	view.viewport.x2 = 640;
	view.viewport.y2 = 480;
	view.renderView.vieworg.Set(100, 0, 0);
	view.renderView.viewaxis.Identity();
	view.renderView.fov_x = 90;
	view.renderView.fov_y = 60;
	r_znear.SetFloat(3);
	zxScreenRect rect;
	rect.x1 = 0;
	rect.y1 = 0;
	rect.x2 = 480;
	rect.y2 = 360;
	world.DebugScreenRect(colorRed, rect, &view, 500);
	ASSERT_EQ(rb_numDebugLines, 4);
	// d = 4; left = -(x - 320) / 320 * tan 45 * 4; up = (y - 240) / 240 * tan 30 * 4.
	const float t30 = 0.577350269f;
	// Traced with the numbers above: x = 0 gives 320 / 320 * 4 = 4 to the left and x = 480 gives
	// -160 / 320 * 4 = -2; y = 0 gives -4 * tan 30 and y = 360 gives 120 / 240 * 4 = 2 times tan
	// 30. The view's origin at x = 100 plus d = 4 makes 104.
	const zxVec3 expected[4] = { zxVec3(104, 4, -4 * t30), zxVec3(104, -2, -4 * t30), zxVec3(104, -2, 2 * t30),
								 zxVec3(104, 4, 2 * t30) };
	for (int i = 0; i < 4; i++) {
		EXPECT_TRUE(rb_debugLines[i].start.Compare(expected[i], 1e-4f)) << i;
		// Line i runs from corner i to the next one, and the modulo takes the last line back to
		// corner 0, so the test fixes the order of the lines as well as their corners.
		EXPECT_TRUE(rb_debugLines[i].end.Compare(expected[(i + 1) % 4], 1e-4f)) << i;
		// The stamp is 0 although 500 is passed in, so a clear at any time from 0 on drops the
		// rectangle.
		EXPECT_EQ(rb_debugLines[i].lifeTime, 0);
		EXPECT_FALSE(rb_debugLines[i].depthTest);
	}
	EXPECT_EQ(world.lines, 4);
}

class DebugQueues : public zxRendererTest {
protected:
	void SetUp() override {
		zxRendererTest::SetUp();
		ClearQueues();
	}
	void TearDown() override {
		ClearQueues();
		zxRendererTest::TearDown();
	}
};

TEST_F(DebugQueues, FullQueuesDropNewEntries) {
	// Each line carries its number in start.x. The last slot must still hold MAX_DEBUG_LINES - 1
	// afterwards, which shows that the extra line was dropped and did not overwrite an earlier
	// one.
	for (int i = 0; i < MAX_DEBUG_LINES + 1; i++) {
		RB_AddDebugLine(colorRed, zxVec3(static_cast<float>(i), 0, 0), zxVec3(0, 0, 0), 0, false);
	}
	EXPECT_EQ(rb_numDebugLines, MAX_DEBUG_LINES);
	EXPECT_EQ(rb_debugLines[MAX_DEBUG_LINES - 1].start.x, static_cast<float>(MAX_DEBUG_LINES - 1));
	zxWinding w;
	w.AddPoint(zxVec3(1, 2, 3));
	for (int i = 0; i < MAX_DEBUG_POLYGONS + 3; i++) {
		RB_AddDebugPolygon(colorRed, w, 0, false);
	}
	EXPECT_EQ(rb_numDebugPolygons, MAX_DEBUG_POLYGONS);
	for (int i = 0; i < MAX_DEBUG_TEXT + 3; i++) {
		RB_AddDebugText("x", vec3_origin, 1, colorRed, mat3_identity, 0, 0, false);
	}
	EXPECT_EQ(rb_numDebugText, MAX_DEBUG_TEXT);
}

TEST_F(DebugQueues, ClearsKeepWhatLivesPastTheirTime) {
	// Lifetimes 10, 30, 20, 40: a clear at 20 keeps 30 and 40 in their order.
	const int lifetimes[4] = { 10, 30, 20, 40 };
	zxWinding w;
	w.AddPoint(zxVec3(1, 1, 1));
	for (int i = 0; i < 4; i++) {
		RB_AddDebugLine(colorRed, zxVec3(static_cast<float>(i), 0, 0), vec3_origin, lifetimes[i], false);
		// The same winding serves all four polygons. That works only because the queue copies the
		// points, so changing x here leaves the earlier entries as they were.
		w[0].x = static_cast<float>(i);
		RB_AddDebugPolygon(colorRed, w, lifetimes[i], false);
		RB_AddDebugText(va("%d", i), vec3_origin, 1, colorRed, mat3_identity, 0, lifetimes[i], false);
	}
	RB_ClearDebugLines(20);
	RB_ClearDebugPolygons(20);
	RB_ClearDebugText(20);
	ASSERT_EQ(rb_numDebugLines, 2);
	ASSERT_EQ(rb_numDebugPolygons, 2);
	ASSERT_EQ(rb_numDebugText, 2);
	EXPECT_EQ(rb_debugLines[0].start.x, 1);
	EXPECT_EQ(rb_debugLines[1].start.x, 3);
	EXPECT_EQ(rb_debugPolygons[0].winding[0].x, 1);
	EXPECT_EQ(rb_debugPolygons[1].winding[0].x, 3);
	EXPECT_STREQ(rb_debugText[0].text.c_str(), "1");
	EXPECT_STREQ(rb_debugText[1].text.c_str(), "3");

	// Lifetimes count from the last clear: added after the clear at 20 with 15, kept by a
	// clear at 34 and dropped by one at 35, with the entry of stamp 40 kept by both.
	RB_AddDebugLine(colorRed, zxVec3(9, 0, 0), vec3_origin, 15, false);
	EXPECT_EQ(rb_debugLines[2].lifeTime, 35);
	// This clear also drops the entry of stamp 30, which leaves 40 and the new 35. An entry stays
	// only while its stamp is greater than the clear's time, so at 35 the new one goes and just 40
	// remains.
	RB_ClearDebugLines(34);
	EXPECT_EQ(rb_numDebugLines, 2);
	RB_ClearDebugLines(35);
	ASSERT_EQ(rb_numDebugLines, 1);
	EXPECT_EQ(rb_debugLines[0].start.x, 3);

	// Time 0 empties every queue whatever the lifetimes.
	RB_ClearDebugLines(0);
	RB_ClearDebugPolygons(0);
	RB_ClearDebugText(0);
	EXPECT_EQ(rb_numDebugLines + rb_numDebugPolygons + rb_numDebugText, 0);
	// The count alone would not show this: a cleared slot must give up its string as well.
	EXPECT_EQ(rb_debugText[0].text.Length(), 0);
	// The world's line clear clears texts too.
	zxRenderWorldLocal world;
	world.InitFromMap("");
	world.DebugLine(colorRed, vec3_origin, vec3_origin, 100);
	world.DrawText("a", vec3_origin, 1, colorRed, mat3_identity, 1, 100);
	world.DebugPolygon(colorRed, w, 100);
	// All three entries have stamp 100, as the clears at time 0 just above set the base back to 0.
	// They outlive a clear at 50 and not one at 150, and the polygon waits for its own clear.
	world.DebugClearLines(50);
	EXPECT_EQ(rb_numDebugLines + rb_numDebugText + rb_numDebugPolygons, 3);
	world.DebugClearLines(150);
	EXPECT_EQ(rb_numDebugLines + rb_numDebugText, 0);
	EXPECT_EQ(rb_numDebugPolygons, 1);
	world.DebugClearPolygons(150);
	EXPECT_EQ(rb_numDebugPolygons, 0);
}

TEST_F(DebugQueues, PolygonsCopyTheirPointsAndShutdownReleasesThem) {
	zxWinding *w = new zxWinding();
	for (int i = 0; i < 5; i++) {
		w->AddPoint(zxVec3(static_cast<float>(i), 0, 0));
	}
	RB_AddDebugPolygon(colorBlue, *w, 0, true);
	// The source is deleted before the queue is looked at, so the five points can only come from
	// the entry's own copy.
	delete w;
	ASSERT_EQ(rb_debugPolygons[0].winding.GetNumPoints(), 5);
	EXPECT_EQ(rb_debugPolygons[0].winding[4].x, 4);
	EXPECT_TRUE(rb_debugPolygons[0].depthTest);
	RB_ShutdownDebugTools();
	EXPECT_EQ(rb_numDebugPolygons, 0);
	// The slot's winding has to be empty as well as the count 0; a shutdown that only reset the
	// count would keep the points' memory.
	EXPECT_EQ(rb_debugPolygons[0].winding.GetNumPoints(), 0);
}

// The stroke text's line segments, as drawn.
class StrokeText : public zxRendererTest {
protected:
	void SetUp() override {
		zxRendererTest::SetUp();
		// Collects every vertex at the moment of the call, since the pointer refers to the
		// caller's memory and may not hold the same point later. Each pair of points is one
		// stroke.
		qgl.onCall = [this](const qglCall_t &c) {
			if (strcmp(c.name, "glVertex3fv") == 0) {
				const float *v = static_cast<const float *>(c.pointers[0]);
				points.emplace_back(v[0], v[1], v[2]);
			}
		};
	}
	void TearDown() override {
		// The hook captures this fixture, so it is removed before the base class tears down and
		// the fixture goes away.
		qgl.onCall = nullptr;
		zxRendererTest::TearDown();
	}
	std::vector<zxVec3> Draw(const char *text, int align, float scale = 1.0f) {
		points.clear();
		RB_DrawText(text, zxVec3(0, 0, 0), scale, colorWhite, mat3_identity, align);
		return points;
	}
	static std::vector<zxVec3> Moved(std::vector<zxVec3> p, const zxVec3 &by) {
		for (zxVec3 &v : p) {
			v += by;
		}
		return p;
	}
	static void ExpectSame(const std::vector<zxVec3> &a, const std::vector<zxVec3> &b, const char *what) {
		// A fatal assertion in a helper leaves only the helper. It keeps the loop from reading
		// past the end of the shorter list, and the calling test carries on with its next check.
		ASSERT_EQ(a.size(), b.size()) << what;
		for (size_t i = 0; i < a.size(); i++) {
			EXPECT_TRUE(a[i].Compare(b[i], 1e-4f)) << what << " point " << i;
		}
	}
	std::vector<zxVec3> points;
};

TEST_F(StrokeText, LinesAlignmentAndSkippedCharacters) {
	const std::vector<zxVec3> a = Draw("A", 0);
	// The simplex A: three strokes, two of one segment and the bar.
	ASSERT_EQ(a.size(), 6u);
	// With the identity axis, text runs towards -y and up is +z, so this point is 9 to the right
	// and 21 up. That is why right alignment adds the whole length of 18 to y, centring adds 9,
	// and a new line takes 36 from z.
	EXPECT_TRUE(a[0].Compare(zxVec3(0, -9, 21)));
	EXPECT_EQ(RB_DrawTextLength("A", 1, 0), 18.0f);

	ExpectSame(Draw("\nA", 0), Moved(a, zxVec3(0, 0, -36)), "a leading newline");
	ExpectSame(Draw("A", 2), Moved(a, zxVec3(0, 18, 0)), "right-aligned");
	ExpectSame(Draw("A", 1), Moved(a, zxVec3(0, 9, 0)), "centred");
	// Each line of a right-aligned text moves by its own length.
	const std::vector<zxVec3> ab = Draw("AB", 0);
	std::vector<zxVec3> expected = Moved(a, zxVec3(0, 18, 0));
	for (const zxVec3 &p : Moved(ab, zxVec3(0, RB_DrawTextLength("AB", 1, 0), -36))) {
		expected.push_back(p);
	}
	ExpectSame(Draw("A\nAB", 2), expected, "two right-aligned lines");
	// Characters outside 32-126 draw and advance nothing.
	ExpectSame(Draw("A\x01\x7f\xc8\xff" "B", 0), ab, "skipped characters");
	EXPECT_EQ(RB_DrawTextLength("A\x01\x7f\xc8\xff" "B", 1, 0), RB_DrawTextLength("AB", 1, 0));
	// Nothing at all for null or empty text.
	qgl.Clear();
	RB_DrawText(nullptr, vec3_origin, 1, colorWhite, mat3_identity, 0);
	RB_DrawText("", vec3_origin, 1, colorWhite, mat3_identity, 0);
	EXPECT_EQ(qgl.Log().size(), 0u);
	EXPECT_EQ(RB_DrawTextLength(nullptr, 1, 0), 0.0f);
}

TEST_F(StrokeText, LengthsAreTheFontFilesAdvances) {
	const std::string text = "Hello, world! 0123456789 ~{|}";
	int status = -1;
	// The script's own advances are summed in Python, indexed by character code minus 32. The text
	// must stay within 32-126, as a lower code would give a negative index that Python quietly
	// counts from the end, and it must hold no single quote, since the shell command quotes it
	// with them.
	const std::string out = RunCommand(
		"python3 -c \"import importlib.util as u, sys; s = u.spec_from_file_location('f', '" NORV_SOURCE_ROOT
		"scripts/make-stroke-font.py'); m = u.module_from_spec(s); s.loader.exec_module(m); a = m.advances(); "
		"print(sum(a[ord(c) - 32] for c in sys.argv[1]))\" '" +
			text + "'",
		&status);
	ASSERT_EQ(status, 0) << out;
	const float advances = static_cast<float>(atof(out.c_str()));
	// Guards the comparison below: atof returns 0 for output that is not a number.
	EXPECT_GT(advances, 100.0f);
	EXPECT_NEAR(RB_DrawTextLength(text.c_str(), 0.25f, 0), advances * 0.25f, 1e-3f);
	// A length limit counts characters from the start.
	EXPECT_NEAR(RB_DrawTextLength(text.c_str(), 1.0f, 5), RB_DrawTextLength("Hello", 1.0f, 0), 1e-4f);
}

class DebugTools : public zxDrawViewTest {
protected:
	const char *Materials() const override { return "dt/plain { { map _white } }\n"; }
	zxDeclFiles Files() override {
		zxDeclFiles files = zxDrawViewTest::Files();
		// Files() reads the flag while the list is built, so a derived fixture has to change it
		// before calling this version.
		if (withOverdrawMaterial) {
			files["materials/overdraw.mtr"] = "textures/common/overdrawtest { { map _white } }\n";
		}
		return files;
	}
	void SetUp() override {
		zxDrawViewTest::SetUp();
		ClearQueues();
		surfs[0] = Quad("dt/plain");
		surfs[1] = Quad("dt/plain");
		view.drawSurfs = surfs;
		view.numDrawSurfs = 2;
	}
	void TearDown() override {
		// These cvars are globals, so a switch left on would draw or print in later tests.
		for (zxCVar *cvar : { &r_showLightCount, &r_showShadowCount, &r_showTris, &r_showLights, &r_showViewEntitys,
							  &r_showOverDraw, &r_testGamma, &r_showDepth, &r_showIntensity, &r_showNormals }) {
			cvar->SetString("0");
		}
		ClearQueues();
		zxDrawViewTest::TearDown();
	}
	// Empties the call log and the printed text first, so counts and messages checked afterwards
	// belong to this one call.
	void Run() {
		ClearLogs();
		TestCommon().Reset();
		RB_RenderDebugTools(view.drawSurfs, view.numDrawSurfs);
	}
	bool withOverdrawMaterial = true;
	drawSurf_t *surfs[2];
};

TEST_F(DebugTools, NothingForA2DViewOrWithEverythingOff) {
	RB_AddDebugLine(colorRed, vec3_origin, zxVec3(1, 1, 1), 0, false);
	view.viewEntitys = nullptr;
	r_showTris.SetInteger(1);
	Run();
	EXPECT_EQ(qgl.Log().size(), 0u);
	view.viewEntitys = &space;
	r_showTris.SetInteger(0);
	// The line queued at the top is still there, as the 2D view drew nothing and cleared nothing.
	// Without this clear the second run would draw it and glBegin would be counted.
	RB_ClearDebugLines(0);
	Run();
	EXPECT_EQ(qgl.Count("glBegin"), 0);
	EXPECT_EQ(qgl.Count("glReadPixels"), 0);
}

TEST_F(DebugTools, DebugLinesDrawUpToTheQueuesCapacity) {
	for (int i = 0; i < MAX_DEBUG_LINES + 1; i++) {
		// Even numbers are depth tested and odd ones are not, which splits the kept lines in half.
		// The one added past the capacity is dropped and must not show in the counts below.
		RB_AddDebugLine(colorRed, vec3_origin, zxVec3(1, 1, 1), 0, i % 2 == 0);
	}
	Run();
	EXPECT_EQ(qgl.Count("glVertex3fv"), 2 * MAX_DEBUG_LINES);
	// The lines without depth test first, then the others with their alpha.
	EXPECT_EQ(qgl.Count("glColor3fv"), MAX_DEBUG_LINES / 2);
	EXPECT_EQ(qgl.Count("glColor4fv"), MAX_DEBUG_LINES / 2);
	EXPECT_EQ(CountWith("glLineWidth", { 1 }), 2);
	// Texts and polygons go the same way.
	ClearQueues();
	RB_AddDebugText("AA", vec3_origin, 1, colorRed, mat3_identity, 0, 0, false);
	zxWinding w;
	w.AddPoint(zxVec3(0, 0, 0));
	w.AddPoint(zxVec3(1, 0, 0));
	w.AddPoint(zxVec3(0, 1, 0));
	RB_AddDebugPolygon(colorBlue, w, 0, false);
	Run();
	EXPECT_EQ(CountWith("glBegin", { GL_POLYGON }), 1);
	// Two letters A of three strokes make 2 * 3 * 2 = 12 points, and the triangle adds 3.
	EXPECT_EQ(qgl.Count("glVertex3fv"), 12 + 3);
}

TEST_F(DebugTools, AWorldsDebugShapesShowOnlyOnItsOwnViews) {
	// Two worlds' identities; only their addresses count.
	alignas(16) static char a[16], b[16];
	zxWinding w;
	w.AddPoint(zxVec3(0, 0, 0));
	w.AddPoint(zxVec3(1, 0, 0));
	w.AddPoint(zxVec3(0, 1, 0));
	for (const void *world : { static_cast<const void *>(a), static_cast<const void *>(b), static_cast<const void *>(nullptr) }) {
		RB_AddDebugLine(colorRed, vec3_origin, zxVec3(1, 1, 1), 0, false, world);
		RB_AddDebugText("A", vec3_origin, 1, colorRed, mat3_identity, 0, 0, false, world);
		RB_AddDebugPolygon(colorBlue, w, 0, false, world);
	}
	zxRenderWorldLocal *saved = view.renderWorld;
	view.renderWorld = reinterpret_cast<zxRenderWorldLocal *>(a);
	Run();
	// a's and the unowned: two lines, two letters A of three strokes, two triangles.
	EXPECT_EQ(CountWith("glBegin", { GL_POLYGON }), 2);
	EXPECT_EQ(qgl.Count("glVertex3fv"), 2 * 2 + 2 * 6 + 2 * 3);

	// A world's clear leaves the other world's shapes.
	RB_ClearDebugLines(0, a);
	RB_ClearDebugText(0, a);
	RB_ClearDebugPolygons(0, a);
	EXPECT_EQ(rb_numDebugLines, 1);
	EXPECT_EQ(rb_numDebugText, 1);
	EXPECT_EQ(rb_numDebugPolygons, 1);
	EXPECT_EQ(rb_debugLines[0].world, b);
	// The address stood for no real world, so the true pointer returns before the fixture tears
	// down.
	view.renderWorld = saved;
}

TEST_F(DebugTools, StencilCountsAndTheirColours) {
	struct Case {
		int lightCount;
		int shadowCount;
		std::vector<double> ops;
		const char *printed;
	};
	// The operations are in OpenGL's order: stencil fail, depth fail, depth pass. Light count 1
	// therefore counts only fragments that pass the depth test, while the other modes count hidden
	// ones as well. Only light count 3 and shadow counts 2 to 4 print an average.
	const Case cases[] = {
		{ 1, 0, { GL_KEEP, GL_KEEP, GL_INCR }, "" },
		{ 2, 0, { GL_KEEP, GL_INCR, GL_INCR }, "" },
		{ 3, 0, { GL_KEEP, GL_INCR, GL_INCR }, "overdraw:   0.0\n" },
		{ 0, 1, { GL_KEEP, GL_INCR, GL_INCR }, "" },
		{ 0, 2, { GL_KEEP, GL_INCR, GL_INCR }, "all shadows overdraw:   0.0\n" },
		{ 0, 3, { GL_KEEP, GL_INCR, GL_INCR }, "turboShadows overdraw:   0.0\n" },
		{ 0, 4, { GL_KEEP, GL_INCR, GL_INCR }, "static shadows overdraw:   0.0\n" },
	};
	for (const Case &c : cases) {
		r_showLightCount.SetInteger(c.lightCount);
		r_showShadowCount.SetInteger(c.shadowCount);
		Run();
		const std::string what = std::to_string(c.lightCount) + "/" + std::to_string(c.shadowCount);
		EXPECT_EQ(CountWith("glStencilOp", c.ops), 1) << what;
		EXPECT_EQ(CountWith("glStencilFunc", { GL_ALWAYS, 1, 255 }), 1) << what;
		// After the counting pass, each stencil value from 0 to 5 is picked out once by an
		// equality test.
		for (int v = 0; v < 6; v++) {
			EXPECT_EQ(CountWith("glStencilFunc", { GL_EQUAL, static_cast<double>(v), 255 }), 1) << what << " " << v;
		}
		EXPECT_EQ(TestCommon().printed, c.printed) << what;
		EXPECT_EQ(CountWith("glClearStencil", { 0 }), 1) << what;
	}
}

TEST_F(DebugTools, PrintedLightsAndViewEntities) {
	zxRenderLightLocal light;
	light.index = 7;
	viewLight_t inside = {}, outside = {};
	inside.lightDef = &light;
	inside.viewInsideLight = true;
	outside.lightDef = &light;
	inside.next = &outside;
	view.viewLights = &inside;
	zxRenderEntityLocal entity;
	entity.index = 3;
	entity.referenceBounds = zxBounds(zxVec3(-1, -1, -1), zxVec3(1, 1, 1));
	viewEntity_t second = space;
	second.entityDef = &entity;
	// The copy was taken from space, so its link is cleared explicitly to end the list after two
	// entities.
	second.next = nullptr;
	space.next = &second;
	view.viewEntitys = &space;
	r_showLights.SetInteger(1);
	r_showViewEntitys.SetInteger(2);
	Run();
	// Only the entity with a definition contributes a number. Both view lights share light 7; the
	// brackets mark the one the view is inside, and the total counts view lights, so it is 2.
	EXPECT_EQ(TestCommon().printed, "view entities: 3 \nvolumes: [7] 7  = 2 total\n");
	// The reference bounds of the one entity with a definition, in yellow; it has no model.
	EXPECT_EQ(CountWith("glBegin", { GL_LINE_LOOP }), 2);
	EXPECT_EQ(CountWith("glColor3f", { 1, 1, 0 }), 1);
	// Unlinks the local entity and lights from the fixture's view before they go out of scope.
	space.next = nullptr;
	view.viewLights = nullptr;
}

TEST_F(DebugTools, WireframesAndReadBacks) {
	r_showTris.SetInteger(1);
	Run();
	// Both quads, six vertices each, with polygon offset.
	EXPECT_EQ(qgl.Count("glVertex3fv"), 12);
	EXPECT_EQ(CountWith("glEnable", { GL_POLYGON_OFFSET_LINE }), 1);
	r_showTris.SetInteger(0);

	r_testGamma.SetInteger(1);
	r_showDepth.SetBool(true);
	r_showIntensity.SetBool(true);
	Run();
	EXPECT_EQ(CountWith("glDrawPixels", { 512, 512, GL_RGBA, GL_UNSIGNED_BYTE }), 1);
	EXPECT_EQ(CountWith("glReadPixels", { 0, 0, 640, 480, GL_DEPTH_COMPONENT, GL_FLOAT }), 1);
	EXPECT_EQ(CountWith("glDrawPixels", { 640, 480, GL_LUMINANCE, GL_FLOAT }), 1);
	EXPECT_EQ(CountWith("glReadPixels", { 0, 0, 640, 480, GL_RGBA, GL_UNSIGNED_BYTE }), 1);
	EXPECT_EQ(CountWith("glDrawPixels", { 640, 480, GL_RGBA, GL_UNSIGNED_BYTE }), 1);
}

TEST_F(DebugTools, NegativeNormalsWriteVertexAndTriangleNumbers) {
	r_showNormals.SetFloat(-2);
	for (zxTestQuad &q : quads) {
		for (zxDrawVert &v : q.verts) {
			v.normal.Set(0, 0, 1);
			v.tangents[0].Set(1, 0, 0);
			v.tangents[1].Set(0, 1, 0);
		}
	}
	std::vector<zxVec3> points;
	qgl.onCall = [&points](const qglCall_t &c) {
		if (strcmp(c.name, "glVertex3fv") == 0) {
			const float *v = static_cast<const float *>(c.pointers[0]);
			points.emplace_back(v[0], v[1], v[2]);
		}
	};
	Run();
	qgl.onCall = nullptr;
	// Per surface three lines of length 2 a vertex for its 4 vertices, then its numbers as
	// stroke text.
	ASSERT_GT(points.size(), 8u * 6u);
	// The first surface's lines come first: 4 vertices * 3 lines * 2 ends = 24 points, taken in
	// pairs. The normal and tangents are unit vectors, so each line is as long as the cvar's
	// magnitude, 2; its minus sign asks for the numbers.
	for (size_t i = 0; i < 4 * 6; i += 2) {
		EXPECT_NEAR((points[i + 1] - points[i]).Length(), 2.0f, 1e-4f) << i;
	}
	// One glBegin for each surface's lines, then one for each number: 4 vertices and 2 triangles a
	// surface, 2 + 2 * 6 = 14.
	EXPECT_EQ(CountWith("glBegin", { GL_LINES }), 2 + 2 * (4 + 2));
}

TEST_F(DebugTools, OverdrawPutsTheMaterialOnTheViewsSurfaces) {
	// A copy of the first surface at its own address, so the pointer check below can tell which
	// list the view starts with.
	drawSurf_t interaction = *surfs[0];
	viewLight_t vLight = {};
	vLight.localInteractions = &interaction;
	view.viewLights = &vLight;
	const zxMaterial *overdraw = M("textures/common/overdrawtest");
	ASSERT_NE(overdraw, nullptr);
	struct Case {
		int mode;
		int numDrawSurfs;
		drawSurf_t *first;
	};
	// Mode 1 keeps the view's two surfaces, mode 2 leaves only the light's one interaction, and
	// mode 3 has both, 2 + 1 = 3, with the view's first. In every mode both kinds get the material
	// and the light loses its interactions.
	for (const Case &c : { Case{ 1, 2, surfs[0] }, Case{ 2, 1, &interaction }, Case{ 3, 3, surfs[0] } }) {
		// RB_ShowOverdraw changes the materials, the view's list and the light's chain, so all of
		// them are put back before each mode.
		surfs[0]->material = surfs[1]->material = interaction.material = M("dt/plain");
		view.drawSurfs = surfs;
		view.numDrawSurfs = 2;
		vLight.localInteractions = &interaction;
		r_showOverDraw.SetInteger(c.mode);
		RB_ShowOverdraw();
		EXPECT_EQ(view.numDrawSurfs, c.numDrawSurfs) << c.mode;
		EXPECT_EQ(view.drawSurfs[0], c.first) << c.mode;
		EXPECT_EQ(surfs[1]->material, overdraw) << c.mode;
		EXPECT_EQ(interaction.material, overdraw) << c.mode;
		EXPECT_EQ(vLight.localInteractions, nullptr) << c.mode;
	}
	view.viewLights = nullptr;
}

class DebugToolsWithoutOverdraw : public DebugTools {
protected:
	zxDeclFiles Files() override {
		// Set before the base call, which reads it to decide whether the overdraw material is
		// declared.
		withOverdrawMaterial = false;
		return DebugTools::Files();
	}
};

TEST_F(DebugToolsWithoutOverdraw, AMissingMaterialLeavesTheViewAlone) {
	r_showOverDraw.SetInteger(3);
	RB_ShowOverdraw();
	EXPECT_EQ(view.drawSurfs, surfs);
	EXPECT_EQ(view.numDrawSurfs, 2);
	// Mode 3 would have replaced this material had the overdraw one been found, so dt/plain shows
	// that nothing was touched.
	EXPECT_EQ(surfs[0]->material, M("dt/plain"));
}

} // namespace
