// Collision debug drawing into the session's render world, and the timing test.

#include "tests/cm/CollisionTestSupport.h"
#include "tests/cm/TestSession.h"

#include <cstdio>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"

namespace cmtest {
namespace {

const char *const DRAW_VARIABLES[][2] = {
	{ "cm_drawMask", "none" },   { "cm_drawColor", "1 0 0 .5" }, { "cm_drawFilled", "0" },
	{ "cm_drawInternal", "1" },  { "cm_drawNormals", "0" },      { "cm_backFaceCull", "0" },
	{ "cm_testCollision", "0" }, { "cm_testRotation", "1" },     { "cm_testTimes", "1000" },
	{ "cm_testReset", "0" },     { "cm_testWalk", "1" },         { "cm_testModel", "0" },
};

// The variable system, started once per process so that the collision variables can be set.
void StartVariables() {
	static bool started = false;
	if (!started) {
		started = true;
		cmdSystem->Init();
		cvarSystem->Init();
		zxCVar::RegisterStaticVars();
	}
}

class CollisionDebug : public CollisionTest {
protected:
	void SetUp() override {
		CollisionTest::SetUp();
		StartVariables();
		for (const auto &v : DRAW_VARIABLES) {
			cvarSystem->SetCVarString(v[0], v[1]);
		}
		InstallTestSession(true);
	}
	void TearDown() override {
		for (const auto &v : DRAW_VARIABLES) {
			cvarSystem->SetCVarString(v[0], v[1]);
		}
		CollisionTest::TearDown();
	}

	// A solid box at the origin and a water box far along x.
	cm_model_t *TwoBoxes() {
		return LoadWorld({ Box(zxVec3(-8, -8, -8), zxVec3(8, 8, 8), { SOLID }),
						   Box(zxVec3(200, -8, -8), zxVec3(216, 8, 8), { WATER }) });
	}

	std::vector<DebugDraw> Draw(const zxVec3 &view = zxVec3(0, 0, 100), float radius = 0.0f,
								const zxVec3 &origin = vec3_origin, const zxMat3 &axis = mat3_identity) {
		RecordedDraws().clear();
		cm.DrawModel(0, origin, axis, view, radius);
		return RecordedDraws();
	}

	static int Count(const std::vector<DebugDraw> &draws, DebugDraw::kind_t kind, const zxVec4 *color = nullptr) {
		int n = 0;
		for (const DebugDraw &d : draws) {
			n += d.kind == kind && (!color || d.color.Compare(*color, 1e-6f));
		}
		return n;
	}
};

TEST_F(CollisionDebug, DrawMaskFilledAndEdges) {
	TwoBoxes();
	cvarSystem->SetCVarBool("cm_drawFilled", true);
	std::vector<DebugDraw> all = Draw();
	EXPECT_EQ(Count(all, DebugDraw::POLYGON), 12);
	EXPECT_EQ(all.size(), 12u);
	for (const DebugDraw &d : all) {
		EXPECT_EQ(d.points.size(), 4u);
		EXPECT_EQ(d.lifetime, 0);
		EXPECT_FALSE(d.depthTest);
		EXPECT_TRUE(d.color.Compare(zxVec4(1, 0, 0, 0.5f), 1e-6f));
	}

	cvarSystem->SetCVarString("cm_drawMask", "water");
	std::vector<DebugDraw> water = Draw();
	ASSERT_EQ(Count(water, DebugDraw::POLYGON), 6);
	for (const DebugDraw &d : water) {
		for (const zxVec3 &p : d.points) {
			EXPECT_GE(p.x, 199.9f);
		}
	}
	// filled windings run from the last edge to the first: seen from the front they turn
	// clockwise, so the fitted normal points into the solid
	for (const DebugDraw &d : water) {
		const zxVec3 n = (d.points[1] - d.points[0]).Cross(d.points[2] - d.points[0]);
		const zxVec3 centre = (d.points[0] + d.points[2]) * 0.5f;
		EXPECT_LT(n * (centre - zxVec3(208, 0, 0)), 0.0f);
	}

	// edges: each shared edge once, in the draw colour, with size 1 and no lifetime
	cvarSystem->SetCVarBool("cm_drawFilled", false);
	std::vector<DebugDraw> edges = Draw();
	EXPECT_EQ(Count(edges, DebugDraw::ARROW), 12);
	EXPECT_EQ(edges.size(), 12u);
	for (const DebugDraw &d : edges) {
		EXPECT_EQ(d.size, 1);
		EXPECT_EQ(d.lifetime, 0);
		EXPECT_NEAR((d.points[1] - d.points[0]).Length(), 16.0f, 1e-3f);
	}
	cvarSystem->SetCVarString("cm_drawMask", "playerclip");
	EXPECT_TRUE(Draw().empty());
}

TEST_F(CollisionDebug, InternalAndSharedEdgeColours) {
	cm_model_t *model = TwoBoxes();
	cvarSystem->SetCVarString("cm_drawMask", "solid");
	// mark one edge of the solid box internal and give another a third user
	std::vector<const cm_polygon_t *> polygons;
	std::vector<const cm_brush_t *> brushes;
	CollectRecords(model, polygons, brushes);
	int internalEdge = 0, crowdedEdge = 0;
	for (const cm_polygon_t *p : polygons) {
		if (p->contents == CONTENTS_SOLID) {
			internalEdge = abs(p->edges[0]);
			crowdedEdge = abs(p->edges[1]);
			break;
		}
	}
	ASSERT_NE(internalEdge, 0);
	model->edges[internalEdge].internal = 1;
	model->edges[crowdedEdge].numUsers = 3;

	std::vector<DebugDraw> draws = Draw();
	EXPECT_EQ(Count(draws, DebugDraw::ARROW, &colorGreen), 1);
	EXPECT_EQ(Count(draws, DebugDraw::ARROW, &colorBlue), 1);
	const zxVec4 red(1, 0, 0, 0.5f);
	EXPECT_EQ(Count(draws, DebugDraw::ARROW, &red), 10);

	cvarSystem->SetCVarBool("cm_drawInternal", false);
	draws = Draw();
	EXPECT_EQ(Count(draws, DebugDraw::ARROW, &colorGreen), 0);
	EXPECT_EQ(draws.size(), 11u);
	model->edges[crowdedEdge].numUsers = 2;
}

TEST_F(CollisionDebug, BackFacesRadiusAndPlacement) {
	TwoBoxes();
	cvarSystem->SetCVarBool("cm_drawFilled", true);
	// seen from far along +x only the faces turned towards the viewer: +x of both boxes
	cvarSystem->SetCVarBool("cm_backFaceCull", true);
	std::vector<DebugDraw> front = Draw(zxVec3(1000, 0, 0));
	ASSERT_EQ(front.size(), 2u);
	EXPECT_NEAR(front[0].points[0].x, front[0].points[2].x, 1e-4f);
	cvarSystem->SetCVarBool("cm_backFaceCull", false);

	// a radius keeps what lies within it of the view origin
	EXPECT_EQ(Draw(zxVec3(0, 0, 0), 50.0f).size(), 6u);
	EXPECT_EQ(Draw(zxVec3(208, 0, 0), 50.0f).size(), 6u);
	EXPECT_EQ(Draw(zxVec3(100, 0, 0), 50.0f).size(), 0u);
	EXPECT_EQ(Draw(zxVec3(100, 0, 0), 0.0f).size(), 12u);

	// the view origin is taken into model space; the drawing is placed in the world
	zxMat3 quarter = zxAngles(0, 90, 0).ToMat3();
	const zxVec3 origin(0, 0, 500);
	std::vector<DebugDraw> placed = Draw(origin + zxVec3(0, 208, 0), 50.0f, origin, quarter);
	ASSERT_EQ(placed.size(), 6u);
	for (const DebugDraw &d : placed) {
		for (const zxVec3 &p : d.points) {
			EXPECT_NEAR(p.x, 0.0f, 8.01f);
			EXPECT_NEAR(p.y, 208.0f, 8.01f);
			EXPECT_NEAR(p.z, 500.0f, 8.01f);
		}
	}
}

TEST_F(CollisionDebug, NormalsAndColour) {
	LoadWorld({ Box(zxVec3(-8, -8, -8), zxVec3(8, 8, 8)) });
	cvarSystem->SetCVarBool("cm_drawNormals", true);
	cvarSystem->SetCVarString("cm_drawColor", "0 1 1 0.25");
	std::vector<DebugDraw> draws = Draw();
	// one magenta arrow per polygon from its centre, one cyan per edge from its middle
	ASSERT_EQ(Count(draws, DebugDraw::ARROW, &colorMagenta), 6);
	EXPECT_EQ(Count(draws, DebugDraw::ARROW, &colorCyan), 12);
	const zxVec4 drawColor(0, 1, 1, 0.25f);
	EXPECT_EQ(Count(draws, DebugDraw::ARROW, &drawColor), 12);
	for (const DebugDraw &d : draws) {
		if (d.color.Compare(colorMagenta, 1e-6f)) {
			EXPECT_NEAR(d.points[0].Length(), 8.0f, 1e-3f);
			EXPECT_NEAR(d.points[1].Length(), 13.0f, 1e-3f);
		}
	}
	// the colour is read again only when the variable changes
	cvarSystem->SetCVarBool("cm_drawNormals", false);
	cvarSystem->SetCVarString("cm_drawColor", "0 0 0 1");
	const zxVec4 black(0, 0, 0, 1);
	EXPECT_EQ(Count(Draw(), DebugDraw::ARROW, &black), 12);
}

TEST_F(CollisionDebug, NothingDrawnWithoutWorldOrModel) {
	LoadWorld({ Box(zxVec3(-8, -8, -8), zxVec3(8, 8, 8)) });
	EXPECT_FALSE(Draw().empty());
	RecordedDraws().clear();
	cm.DrawModel(-1, vec3_origin, mat3_identity, vec3_origin, 0);
	cm.DrawModel(1, vec3_origin, mat3_identity, vec3_origin, 0);
	cm.DrawModel(MAX_SUBMODELS, vec3_origin, mat3_identity, vec3_origin, 0);
	EXPECT_TRUE(RecordedDraws().empty());
	// without a render world, and without a session, nothing is drawn and nothing breaks
	InstallTestSession(false);
	cm.DrawModel(0, vec3_origin, mat3_identity, vec3_origin, 0);
	InstallNoSession();
	cm.DrawModel(0, vec3_origin, mat3_identity, vec3_origin, 0);
	EXPECT_TRUE(RecordedDraws().empty());
	cm.FreeMap();
	cm.DrawModel(0, vec3_origin, mat3_identity, vec3_origin, 0);
}

TEST_F(CollisionDebug, RefusedTranslationArrow) {
	LoadWorld({ Box(zxVec3(-8, -8, -8), zxVec3(8, 8, 8)) });
	const zxTraceModel box(zxBounds(zxVec3(-4, -4, -4), zxVec3(4, 4, 4)));
	const zxVec3 start(0, 0, 100), end(0, 4200, 100);
	trace_t tr;
	host.Reset();
	cm.Translation(&tr, start, end, &box, mat3_identity, CONTENTS_SOLID, 0, vec3_origin, mat3_identity);
	EXPECT_EQ(tr.fraction, 0.0f);
	ASSERT_EQ(RecordedDraws().size(), 1u);
	const DebugDraw &arrow = RecordedDraws()[0];
	EXPECT_EQ(arrow.kind, DebugDraw::ARROW);
	EXPECT_TRUE(arrow.color.Compare(colorRed, 1e-6f));
	EXPECT_TRUE(arrow.points[0].Compare(start, 1e-4f));
	EXPECT_TRUE(arrow.points[1].Compare(end, 1e-4f));
	EXPECT_EQ(arrow.size, 1);
	EXPECT_EQ(arrow.lifetime, 0);
	EXPECT_NE(Printed().find("huge translation"), std::string::npos);

	// a point of any length is traced, and without a render world nothing is drawn
	RecordedDraws().clear();
	cm.Translation(&tr, start, end, nullptr, mat3_identity, CONTENTS_SOLID, 0, vec3_origin, mat3_identity);
	EXPECT_EQ(tr.fraction, 1.0f);
	InstallTestSession(false);
	cm.Translation(&tr, start, end, &box, mat3_identity, CONTENTS_SOLID, 0, vec3_origin, mat3_identity);
	InstallNoSession();
	cm.Translation(&tr, start, end, &box, mat3_identity, CONTENTS_SOLID, 0, vec3_origin, mat3_identity);
	EXPECT_TRUE(RecordedDraws().empty());
}

struct TimingLine {
	std::string count;
	unsigned elapsed, minimum, maximum;
	float average;
};

// The timing lines of what was printed, translations first.
std::vector<TimingLine> TimingLines(const std::string &printed, const char *kind) {
	std::vector<TimingLine> lines;
	size_t at = 0;
	const std::string name = std::string(" ") + kind + ": ";
	while (at < printed.size()) {
		size_t end = printed.find('\n', at);
		if (end == std::string::npos) {
			end = printed.size();
		}
		const std::string line = printed.substr(at, end - at);
		const size_t split = line.find(name);
		TimingLine t;
		if (split != std::string::npos &&
			sscanf(line.c_str() + split + name.size(), "%u milliseconds, (min = %u, max = %u, av = %f)", &t.elapsed,
				   &t.minimum, &t.maximum, &t.average) == 4) {
			t.count = line.substr(0, split);
			lines.push_back(t);
		}
		at = end + 1;
	}
	return lines;
}

TEST_F(CollisionDebug, TimingTest) {
	LoadWorld({ Box(zxVec3(-64, -64, -16), zxVec3(64, 64, 0)) });
	// off by default
	host.Reset();
	cm.DebugOutput(zxVec3(0, 0, 8));
	EXPECT_EQ(Printed(), "");

	cvarSystem->SetCVarBool("cm_testCollision", true);
	const struct {
		int times;
		const char *count;
		size_t lines;
	} cases[] = { { 9999, "9999", 1 }, { 20000, " 20K", 1 }, { 0, "", 0 }, { -5, "", 0 } };
	for (const auto &c : cases) {
		cvarSystem->SetCVarInteger("cm_testTimes", c.times);
		host.Reset();
		cm.DebugOutput(zxVec3(0, 0, 8));
		std::vector<TimingLine> translations = TimingLines(Printed(), "translations");
		std::vector<TimingLine> rotations = TimingLines(Printed(), "rotation");
		ASSERT_EQ(translations.size(), c.lines) << Printed();
		ASSERT_EQ(rotations.size(), c.lines) << Printed();
		if (c.lines) {
			EXPECT_EQ(translations[0].count, c.count);
			EXPECT_EQ(rotations[0].count, c.count);
			EXPECT_EQ(Printed().find(std::string(c.count) + " translations: "), 0u) << Printed();
		}
	}
	// walking, the start point is written back
	EXPECT_STREQ(cvarSystem->GetCVarString("cm_testOrigin"), "0.00 0.00 8.00");

	// without rotations only the translation line; a reset starts the statistics again
	cvarSystem->SetCVarInteger("cm_testTimes", 200);
	cvarSystem->SetCVarBool("cm_testRotation", false);
	cvarSystem->SetCVarBool("cm_testReset", true);
	host.Reset();
	cm.DebugOutput(zxVec3(0, 0, 8));
	EXPECT_FALSE(cvarSystem->GetCVarBool("cm_testReset"));
	std::vector<TimingLine> translations = TimingLines(Printed(), "translations");
	ASSERT_EQ(translations.size(), 1u);
	EXPECT_TRUE(TimingLines(Printed(), "rotation").empty());
	EXPECT_EQ(translations[0].count, " 200");
	EXPECT_EQ(translations[0].minimum, translations[0].elapsed);
	EXPECT_EQ(translations[0].maximum, translations[0].elapsed);
	EXPECT_FLOAT_EQ(translations[0].average, static_cast<float>(translations[0].elapsed));
}

} // namespace
} // namespace cmtest
