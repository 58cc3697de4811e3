// Brushes from map primitives: contents from the materials, which entities count, their
// origin and rotation, patches as thin brushes, and the degenerate ones with their warnings.

#include <string>
#include <vector>

#include "tests/tools/aas/AASBuildTest.h"
#include "tests/tools/aas/AASBrushTestSupport.h"

namespace {

using namespace aastest;
using AASMapBrushes = AASBuildTest;

// Map text is built in memory, parsed, and handed to AddBrushesForMapFile, and the brushes that
// come back are compared with a table as one line of text each. The table test also checks the
// warnings and the printed count, which collect in the shared host, so the host is reset after
// parsing and before the brushes are made. A second test measures the pieces of a flat patch,
// whose exact bounds the table leaves out. Points go in row by row, while the patch text lists
// them column by column.
std::string Patch(const std::vector<zxVec3> &points, const char *material = "textures/base/wall") {
	std::string text = "{\npatchDef2\n{\n\"" + std::string(material) + "\"\n( 3 3 0 0 0 )\n(\n";
	char p[128];
	for (int col = 0; col < 3; col++) {
		text += "( ";
		for (int row = 0; row < 3; row++) {
			const zxVec3 &v = points[static_cast<size_t>(row * 3 + col)];
			snprintf(p, sizeof(p), "( %g %g %g 0 0 ) ", v.x, v.y, v.z);
			text += p;
		}
		text += ")\n";
	}
	return text + ")\n}\n}\n";
}

// A flat 128 x 128 patch at height 0.
std::vector<zxVec3> FlatPoints() {
	std::vector<zxVec3> points;
	for (int row = 0; row < 3; row++) {
		for (int col = 0; col < 3; col++) {
			points.push_back(zxVec3(64.0f * col, 64.0f * row, 0.0f));
		}
	}
	return points;
}

// One map and what must come of it. An empty expected list means the map has to load without
// yielding a brush, and an empty warnings list means that nothing may be said about it.
struct brushCase_t {
	const char *name;
	std::string map;
	bool usePatches;
	// "c1 f0 e2 p0 (100 0 0)-(108 8 8)" reads as contents 1, flags 0 in hex, entity 2, primitive
	// 0, then the box.
	std::vector<std::string> expected; // per brush: contents, flags and bounds
	std::vector<std::string> warnings;
};

// Bounds to a hundredth, so that a turned brush reads as its exact box.
std::string Describe(const zxBrush *b) {
	zxBounds r = b->GetBounds();
	for (int i = 0; i < 2; i++) {
		for (int j = 0; j < 3; j++) {
			// Adding 0.0f turns a negative zero into a plain one. A turned corner at -0.004
			// becomes -0.4, rounds to -0 and would otherwise carry its sign into the text.
			r[i][j] = roundf(r[i][j] * 100.0f) / 100.0f + 0.0f;
		}
	}
	char text[64];
	snprintf(text, sizeof(text), "c%d f%x e%d p%d ", b->GetContents(), b->GetFlags(), b->GetEntityNum(),
			 b->GetPrimitiveNum());
	return text + BoundsText(r);
}

TEST_F(AASMapBrushes, PrimitivesBecomeBrushesByTheirMaterialsAndEntities) {
	const std::string W = "textures/base/wall";
	const std::string water = "textures/base/water";
	const std::string portal = "textures/editor/areaportal";
	const std::vector<zxVec3> degenerate(9, zxVec3(5, 5, 5));
	// Contents are bits: 6 is water and area portal together, while solid drops the water and
	// leaves 1. Skipped things still use up their number, so the obstacle after func_static is e2
	// and the brush after the open one is p1. A quarter turn takes (x, y) to (-y, x), so the 64 x
	// 16 box ends at x -16 to 0 and y 0 to 64. The open brush has only the planes x = 8, x = 0 and
	// z = 8, which bound nothing in y.
	const brushCase_t cases[] = {
		{ "solid wins over water", MapText(BoxBrush(0, 0, 0, 8, 8, 8, { W, water, water, water, water, water })), false,
		  { "c1 f0 e0 p0 (0 0 0)-(8 8 8)" }, {} },
		{ "water and area portal", MapText(BoxBrush(0, 0, 0, 8, 8, 8, { water, portal, water, water, water, water })),
		  false, { "c6 f0 e0 p0 (0 0 0)-(8 8 8)" }, {} },
		{ "player clip alone adds nothing", MapText(BoxBrush(0, 0, 0, 8, 8, 8, { "textures/aastest/playerclip" })),
		  false, {}, {} },
		{ "monster clip, aas solid and obstacle",
		  MapText(BoxBrush(0, 0, 0, 8, 8, 8, { "textures/aastest/monsterclip" }) +
				  BoxBrush(0, 0, 0, 8, 8, 8, { "textures/aastest/aassolid" }) +
				  BoxBrush(0, 0, 0, 8, 8, 8, { "textures/aastest/obstacle" }) +
				  BoxBrush(0, 0, 0, 8, 8, 8, { "textures/aastest/nonsolid" })),
		  false, { "c1 f0 e0 p0 (0 0 0)-(8 8 8)", "c1 f0 e0 p1 (0 0 0)-(8 8 8)", "c8 f0 e0 p2 (0 0 0)-(8 8 8)" }, {} },
		{ "a missing material is the default one", MapText(BoxBrush(0, 0, 0, 8, 8, 8, { "textures/aastest/nosuch" })),
		  false, { "c1 f0 e0 p0 (0 0 0)-(8 8 8)" }, {} },
		{ "only the world and obstacles, with their origin",
		  MapText(BoxBrush(0, 0, 0, 8, 8, 8),
				  EntityText("\"classname\" \"func_static\"\n\"origin\" \"100 0 0\"", BoxBrush(0, 0, 0, 8, 8, 8)) +
					  EntityText("\"classname\" \"FUNC_AAS_OBSTACLE\"\n\"origin\" \"100 0 0\"",
								 BoxBrush(0, 0, 0, 8, 8, 8))),
		  false, { "c1 f0 e0 p0 (0 0 0)-(8 8 8)", "c1 f0 e2 p0 (100 0 0)-(108 8 8)" }, {} },
		{ "angle turns a quarter about the vertical",
		  MapText("", EntityText("\"classname\" \"func_aas_obstacle\"\n\"angle\" \"90\"", BoxBrush(0, 0, 0, 64, 16, 8))),
		  false, { "c1 f0 e1 p0 (-16 0 0)-(0 64 8)" }, {} },
		{ "rotation wins over angle",
		  MapText("", EntityText("\"classname\" \"func_aas_obstacle\"\n\"angle\" \"90\"\n"
								 "\"rotation\" \"1 0 0 0 1 0 0 0 1\"",
								 BoxBrush(0, 0, 0, 64, 16, 8))),
		  false, { "c1 f0 e1 p0 (0 0 0)-(64 16 8)" }, {} },
		{ "a brush that does not close",
		  MapText("{\nbrushDef3\n{\n ( 1 0 0 -8 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/base/wall\" 0 0 0\n"
				  " ( -1 0 0 0 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/base/wall\" 0 0 0\n"
				  " ( 0 0 1 -8 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/base/wall\" 0 0 0\n}\n}\n" +
				  BoxBrush(0, 0, 0, 8, 8, 8)),
		  false, { "c1 f0 e0 p1 (0 0 0)-(8 8 8)" }, { "brush primitive 0 on entity 0 is degenerate" } },
		{ "patches only when asked", MapText(Patch(FlatPoints())), false, {}, {} },
		// flat: the subdivision leaves one quad
		{ "a flat patch is one quad", MapText(Patch(FlatPoints())), true, { "c1 f1000 e0 p0" }, {} },
		{ "a patch of one point", MapText(BoxBrush(0, 0, 0, 8, 8, 8) + Patch(degenerate)), true,
		  { "c1 f0 e0 p0 (0 0 0)-(8 8 8)" }, { "patch primitive 1 on entity 0 is completely degenerate" } },
		{ "a player-clip patch is silent", MapText(Patch(degenerate, "textures/aastest/playerclip")), true, {}, {} },
	};
	for (const brushCase_t &c : cases) {
		AddMap("brushes", c.map);
		zxMapFile mapFile;
		ASSERT_TRUE(mapFile.Parse("maps/brushes.map")) << c.name;
		// Declared before the build that is given its address, so it is destroyed after it.
		zxAASSettings settings;
		settings.usePatches = c.usePatches;
		zxAASBuild build;
		build.SetSettings(&settings);
		// Whatever parsing or the previous case said is dropped here, leaving only the messages of
		// the brush load.
		host.Reset();
		zxBrushList list = build.AddBrushesForMapFile(&mapFile, zxBrushList());
		std::vector<std::string> got;
		for (const zxBrush *b = list.Head(); b; b = b->Next()) {
			const std::string d = Describe(b);
			// patch pieces: their bounds depend on the thickening, only the rest is compared
			got.push_back((b->GetFlags() & BFL_PATCH) ? d.substr(0, d.find(" (")) : d);
		}
		EXPECT_EQ(got, c.expected) << c.name;
		// the renderer's word on images it lacks is not the compiler's
		std::vector<std::string> warnings;
		for (const std::string &w : host.warnings) {
			// Searching backwards from position 0 can match only at the start, so this is a prefix
			// test.
			if (w.rfind("Couldn't load image: ", 0) != 0) {
				warnings.push_back(w);
			}
		}
		EXPECT_EQ(warnings, c.warnings) << c.name;
		char count[32];
		// The padding to six places is part of the match: "     3 brushes" is not found inside "
		// 13 brushes", as a bare "3 brushes" would be.
		snprintf(count, sizeof(count), "%6d brushes\n", list.Num());
		EXPECT_EQ(host.printed.rfind("[Brush Load]\n", 0), 0u) << c.name;
		EXPECT_NE(host.printed.find(count), std::string::npos) << c.name << host.printed;
		// The strings in got are copies, so the brushes can go before the next case builds its
		// own.
		list.Free();
	}
}

TEST_F(AASMapBrushes, FlatPatchPiecesCoverThePatchAndStayThin) {
	AddMap("patch", MapText(Patch(FlatPoints())));
	zxMapFile mapFile;
	ASSERT_TRUE(mapFile.Parse("maps/patch.map"));
	zxAASSettings settings;
	settings.usePatches = true;
	zxAASBuild build;
	build.SetSettings(&settings);
	zxBrushList list = build.AddBrushesForMapFile(&mapFile, zxBrushList());
	zxBounds all;
	// The union has to start from cleared bounds, or it would take in whatever the box held before
	// the first piece.
	all.Clear();
	for (const zxBrush *b = list.Head(); b; b = b->Next()) {
		all.AddBounds(b->GetBounds());
		// The patch lies flat at height 0, so the height of a piece is just the thickness it was
		// given.
		EXPECT_LT(b->GetBounds()[1].z - b->GetBounds()[0].z, 8.0f);
	}
	EXPECT_NEAR(all[0].x, 0.0f, 0.01f);
	EXPECT_NEAR(all[1].x, 128.0f, 0.01f);
	EXPECT_NEAR(all[1].y, 128.0f, 0.01f);
	list.Free();
}

} // namespace
