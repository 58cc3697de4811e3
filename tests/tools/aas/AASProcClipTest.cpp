// Clipping brush sides against the render tree: the .proc files the map compiler writes,
// the reader's warnings and fatal errors, damaged trees, and the descent's edge cases.

#include <string>
#include <vector>

#include "tests/tools/aas/AASBrushTestSupport.h"
#include "tests/tools/aas/AASBuildTest.h"

namespace {

using namespace aastest;
using AASProcClip = AASBuildTest;

// Render trees, written by the map compiler or typed by hand, are loaded into a build, a brush
// list is clipped against them, and the SFL_NOT_SPLITTER marks on the sides are read back. A brush
// list and a loaded tree must both exist before clipping; the marks stay on the sides, so the tree
// may be deleted before they are read. In the hand-made nodes a child of 0 is solid, a negative
// one is an area and a positive one is the number of another node. For compiled maps the marks are
// checked against plain geometry, by testing points just in front of each side.
struct room_t {
	zxBounds empty;
};

// The comparisons are strict, so a point on the surface is outside, and two boxes that touch never
// both claim it.
bool InBox(const zxBounds &b, const zxVec3 &p) {
	return p.x > b[0].x && p.x < b[1].x && p.y > b[0].y && p.y < b[1].y && p.z > b[0].z && p.z < b[1].z;
}

// Points a side shows to the space in front of it, half a unit out: its centre, and points
// from it towards its corners and the middles of its edges.
std::vector<zxVec3> FacePoints(const zxBrushSide *side) {
	// The winding is followed without a check, so callers must skip sides that have none.
	const zxWinding &w = *side->GetWinding();
	const zxVec3 out = side->GetPlane().Normal() * 0.5f;
	const zxVec3 centre = w.GetCenter();
	// The centre comes first, so the list is never empty. Each corner then adds eight points,
	// which makes 33 for a four-cornered side.
	std::vector<zxVec3> points = { centre + out };
	for (int i = 0; i < w.GetNumPoints(); i++) {
		const zxVec3 a = w[i].ToVec3();
		const zxVec3 mid = (a + w[(i + 1) % w.GetNumPoints()].ToVec3()) * 0.5f;
		// The steps stop at 0.9 to stay off the edges, where a neighbouring wall begins. With a
		// corner 32 units from the centre along an axis, the last point is 3.2 short of it.
		for (const float t : { 0.25f, 0.5f, 0.75f, 0.9f }) {
			points.push_back(centre + (a - centre) * t + out);
			points.push_back(centre + (mid - centre) * t + out);
		}
	}
	return points;
}

// The map's brushes, clipped by its .proc; the count printed.
zxBrushList ClippedBrushes(zxAASBuild &build, const zxAASSettings &settings, const std::string &name, int &printed) {
	zxMapFile mapFile;
	// These are EXPECT checks because the fatal ASSERT ones can't be used in a function that
	// returns a value.
	EXPECT_TRUE(mapFile.Parse(("maps/" + name + ".map").c_str()));
	build.SetSettings(&settings);
	zxBrushList list = build.AddBrushesForMapFile(&mapFile, zxBrushList());
	EXPECT_TRUE(build.LoadProcBSP(("maps/" + name).c_str(), mapFile.GetFileTime()));
	// A tree without nodes would make the clipping silent and leave no count to read.
	EXPECT_GT(build.GetNumProcNodes(), 0);
	// sscanf below matches from the first character, so the text of the load has to be gone before
	// the clipping prints its line.
	AASBuildTest::host.printed.clear();
	build.ClipBrushSidesWithProcBSP(list);
	build.DeleteProcBSP();
	// If the line is missing, sscanf leaves this -1, which no number of marked sides can equal.
	printed = -1;
	sscanf(AASBuildTest::host.printed.c_str(), "%d brush sides clipped", &printed);
	return list;
}

TEST_F(AASProcClip, OneAreaWritesNoTreeAndNothingIsClipped) {
	Dmap("box");
	zxMapFile mapFile;
	ASSERT_TRUE(mapFile.Parse("maps/box.map"));
	zxAASSettings settings;
	zxAASBuild build;
	build.SetSettings(&settings);
	zxBrushList list = build.AddBrushesForMapFile(&mapFile, zxBrushList());
	// Reset before the load and not after it, so that neither the load nor the clipping may print
	// or warn. A tree of no nodes counts as loaded.
	host.Reset();
	EXPECT_TRUE(build.LoadProcBSP("maps/box", mapFile.GetFileTime()));
	EXPECT_EQ(build.GetNumProcNodes(), 0);
	build.ClipBrushSidesWithProcBSP(list);
	EXPECT_EQ(host.printed, "");
	EXPECT_TRUE(host.warnings.empty());
	for (const zxBrush *b = list.Head(); b; b = b->Next()) {
		for (int i = 0; i < b->GetNumSides(); i++) {
			EXPECT_FALSE(b->GetSide(i)->GetFlags() & SFL_NOT_SPLITTER);
		}
	}
	list.Free();
}

TEST_F(AASProcClip, TheMapCompilersTreesMarkEverySideInsideSolidAndNoneFacingARoom) {
	// The third empty box is the doorway through the wall at x 248 to 264. It reaches one unit
	// into each room, because InBox leaves out surfaces and a point at exactly x = 248 would
	// otherwise lie in neither.
	const struct {
		const char *map;
		std::vector<zxBounds> empty; // the open space of the map
		std::vector<zxBounds> solid; // solid inside it
	} cases[] = {
		{ "tworooms",
		  { zxBounds(zxVec3(0, 0, 0), zxVec3(248, 256, 128)), zxBounds(zxVec3(264, 0, 0), zxVec3(512, 256, 128)),
			zxBounds(zxVec3(247, 96, 0), zxVec3(265, 160, 96)) },
		  { zxBounds(zxVec3(96, 112, 0), zxVec3(128, 144, 96)) } },
	};
	for (const auto &c : cases) {
		Dmap(c.map);
		zxAASSettings settings;
		zxAASBuild build;
		int printed = 0;
		zxBrushList list = ClippedBrushes(build, settings, c.map, printed);
		auto isEmpty = [&](const zxVec3 &p) {
			// Solid is asked first because the pillar stands inside the first room's box and would
			// otherwise count as open.
			for (const zxBounds &b : c.solid) {
				if (InBox(b, p)) {
					return false;
				}
			}
			for (const zxBounds &b : c.empty) {
				if (InBox(b, p)) {
					return true;
				}
			}
			return false;
		};
		// a side all of whose points lie inside other walls is buried in them
		auto inWalls = [&](const std::vector<zxVec3> &points) {
			for (const zxVec3 &p : points) {
				bool inside = false;
				for (const zxBrush *o = list.Head(); o && !inside; o = o->Next()) {
					// The bounds stand in for the brush, which is exact only for boxes along the
					// axes.
					inside = o->GetContents() == AREACONTENTS_SOLID && InBox(o->GetBounds(), p);
				}
				if (!inside) {
					return false;
				}
			}
			return true;
		};
		int marked = 0;
		int buried = 0;
		for (const zxBrush *b = list.Head(); b; b = b->Next()) {
			for (int i = 0; i < b->GetNumSides(); i++) {
				const zxBrushSide *side = b->GetSide(i);
				if (!side->GetWinding()) {
					continue;
				}
				const bool isMarked = (side->GetFlags() & SFL_NOT_SPLITTER) != 0;
				marked += isMarked;
				const std::vector<zxVec3> points = FacePoints(side);
				bool facesRoom = false;
				for (const zxVec3 &p : points) {
					facesRoom = facesRoom || isEmpty(p);
				}
				// One point in the open is enough to forbid the mark, while a side is called
				// buried only if all its points are in walls. A side that is neither, such as one
				// looking out of the map, carries no expectation but still counts in marked.
				if (facesRoom) {
					EXPECT_FALSE(isMarked) << c.map << " side " << i << " of " << BoundsText(b->GetBounds());
				} else if (inWalls(points)) {
					buried++;
					EXPECT_TRUE(isMarked) << c.map << " side " << i << " of " << BoundsText(b->GetBounds());
				}
			}
		}
		// Without a single buried side, the check that such sides are marked would pass without
		// having run.
		EXPECT_GT(buried, 0) << c.map;
		EXPECT_EQ(printed, marked) << c.map;
		list.Free();
	}
}

// One room brush and a hand-made tree around it.
const char *const PROC_HEAD = "mapProcFile003\n\nmodel { /* dropped */ \"_area0\" 0 }\n";

// One .proc text and the way its load has to end: loaded, refused with or without a warning, or
// stopped by a fatal error.
struct procCase_t {
	const char *name;
	std::string text;       // "" for no file
	time_t stamp;           // the map's is 1000
	// Not compared when an error is expected, since the load then throws and returns nothing.
	bool loaded;
	std::string warning;    // the one warning, or ""
	std::string error;      // the fatal error, or ""
};

TEST_F(AASProcClip, TheReaderWarnsStopsOrFailsByItsTable) {
	// One node on the plane z = 0, with area -1 in front of it and solid behind.
	const std::string nodes = "nodes {\n 1\n ( 0 0 1 0 ) -1 0\n}\n";
	const procCase_t cases[] = {
		{ "good", PROC_HEAD + nodes, 2000, true, "", "" },
		{ "missing", "", 0, false, "zxAASBuild::LoadProcBSP: couldn't load maps/noclip.proc", "" },
		{ "older than the map", PROC_HEAD + nodes, 500, false, "", "" },
		{ "bad id", "mapProcFile002\n" + nodes, 2000, false,
		  "zxAASBuild::LoadProcBSP: bad id 'mapProcFile002' instead of 'mapProcFile003'", "" },
		{ "empty", " ", 2000, false, "zxAASBuild::LoadProcBSP: bad id '' instead of 'mapProcFile003'", "" },
		{ "no nodes", std::string(PROC_HEAD) + "shadowModel { x }\ninterAreaPortals { 1 0 }\n", 2000, true, "", "" },
		{ "bad token", std::string(PROC_HEAD) + "bogus { }\n", 2000, false, "",
		  "file maps/clip.proc, line 4: zxAASBuild::LoadProcBSP: bad token \"bogus\"" },
		{ "negative count", std::string(PROC_HEAD) + "nodes {\n -1\n}\n", 2000, false, "",
		  "file maps/clip.proc, line 5: zxAASBuild::ParseProcNodes: bad numProcNodes" },
		{ "child beyond the nodes", std::string(PROC_HEAD) + "nodes {\n 2\n ( 0 0 1 0 ) 1 0\n ( 1 0 0 0 ) 2 -1\n}\n",
		  2000, false, "zxAASBuild::LoadProcBSP: node 1 of maps/clip.proc has no node 2; not clipping", "" },
		{ "child before its parent", std::string(PROC_HEAD) + "nodes {\n 2\n ( 0 0 1 0 ) 1 0\n ( 1 0 0 0 ) 1 -1\n}\n",
		  2000, false, "zxAASBuild::LoadProcBSP: node 1 of maps/clip.proc has no node 1; not clipping", "" },
		{ "more nodes than text", std::string(PROC_HEAD) + "nodes {\n 1000000000\n ( 0 0 1 0 ) -1 0\n}\n", 2000,
		  false, "zxAASBuild::ParseProcNodes: maps/clip.proc cannot hold 1000000000 nodes; not clipping", "" },
	};
	AddMap("clip", MapText(BoxBrush(0, 0, -16, 64, 64, 0)), 1000);
	for (const procCase_t &c : cases) {
		// Files added by earlier cases stay, so the case without one has to load another name,
		// noclip.
		if (!c.text.empty()) {
			AddProc("clip", c.text, c.stamp);
		}
		host.Reset();
		zxAASBuild build;
		// Starts as the opposite of what is expected, so only a real return value can satisfy the
		// check. After a throw it stays true, which also skips the node count below.
		bool loaded = !c.loaded;
		std::string error;
		try {
			loaded = build.LoadProcBSP(c.text.empty() ? "maps/noclip.map" : "maps/clip.map", 1000);
		} catch (const zxException &e) {
			error = e.error;
		}
		EXPECT_EQ(error, c.error) << c.name;
		if (c.error.empty()) {
			EXPECT_EQ(loaded, c.loaded) << c.name;
		}
		EXPECT_EQ(host.warnings, c.warning.empty() ? std::vector<std::string>() : std::vector<std::string>{ c.warning })
			<< c.name;
		if (!loaded) {
			EXPECT_EQ(build.GetNumProcNodes(), 0) << c.name;
		}
	}
	// without a node section nothing is clipped and nothing is said
	AddProc("clip", std::string(PROC_HEAD), 2000);
	zxAASBuild build;
	ASSERT_TRUE(build.LoadProcBSP("maps/clip", 1000));
	zxBrushList list;
	list.AddToTail(new zxBrush);
	list.Head()->FromBounds(zxBounds(zxVec3(0, 0, -16), zxVec3(64, 64, 0)));
	host.printed.clear();
	build.ClipBrushSidesWithProcBSP(list);
	EXPECT_EQ(host.printed, "");
	list.Free();
}

// Which sides of the box the one-node tree marks, as the six flags -x +x -y +y -z +z.
std::string MarkedSides(const std::string &nodes, const zxBounds &box) {
	// Each call replaces the one .proc and loads it into a new build, so no tree carries over from
	// the case before.
	AASBuildTest::fs->AddFile("maps/clip.proc", PROC_HEAD + nodes, 2000);
	zxAASBuild build;
	EXPECT_TRUE(build.LoadProcBSP("maps/clip", 1000));
	zxBrushList list;
	zxBrush *b = new zxBrush;
	b->FromBounds(box);
	list.AddToTail(b);
	build.ClipBrushSidesWithProcBSP(list);
	std::string marks;
	for (int i = 0; i < b->GetNumSides(); i++) {
		marks += (b->GetSide(i)->GetFlags() & SFL_NOT_SPLITTER) ? '1' : '0';
	}
	list.Free();
	return marks;
}

// A side is marked only if every part of it ends in solid, and a side lying in a plane goes to the
// half its normal points to. In the last case the box is cut at x = 60 and y = 8. Its +x side lies
// wholly in the solid front and its -y side ends in solid on both halves, so those two are marked.
// The other four have a part with x < 60 and y > 8, which is the area.
TEST_F(AASProcClip, TheDescentFollowsSidesThroughPlanesToSolidOrAreas) {
	const struct {
		const char *name;
		std::string nodes;
		zxBounds box;
		const char *marks;
	} cases[] = {
		// z = 0: an area above, solid below
		{ "a top in the plane faces the area", "nodes { 1 ( 0 0 1 0 ) -1 0 }", zxBounds(zxVec3(0, 0, -16), zxVec3(64, 64, 0)),
		  "111110" },
		{ "a bottom in the plane faces the solid", "nodes { 1 ( 0 0 1 0 ) -1 0 }",
		  zxBounds(zxVec3(0, 0, 0), zxVec3(64, 64, 16)), "000010" },
		{ "solid on both sides of the plane", "nodes { 1 ( 1 0 0 -32 ) 0 0 }",
		  zxBounds(zxVec3(0, 0, 0), zxVec3(64, 64, 16)), "111111" },
		{ "any part in an area", "nodes { 1 ( 1 0 0 -60 ) -1 0 }", zxBounds(zxVec3(0, 0, 0), zxVec3(64, 64, 16)),
		  "100000" },
		// a second node below the back of the first: x < 60 splits at y = 32 into solid and an area
		{ "the back part goes on down", "nodes { 2 ( 1 0 0 -60 ) 0 1 ( 0 1 0 -32 ) -1 0 }",
		  zxBounds(zxVec3(0, 0, 0), zxVec3(64, 16, 16)), "111111" },
		{ "and fails in an area", "nodes { 2 ( 1 0 0 -60 ) 0 1 ( 0 1 0 -8 ) -1 0 }",
		  zxBounds(zxVec3(0, 0, 0), zxVec3(64, 16, 16)), "011000" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(MarkedSides(c.nodes, c.box), c.marks) << c.name;
	}
}

} // namespace
