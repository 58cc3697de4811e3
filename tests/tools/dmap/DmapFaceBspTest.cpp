// The face BSP: the block grid before any face, faces consumed by their splitter, area
// portals first, the splitter's score, translucent brushes, the verbose counts, and the
// point oracle of the script: after the fill a point's leaf is opaque exactly when the point
// lies in an opaque brush or outside the map's open space.

#include <cmath>
#include <fstream>
#include <set>

#include "tests/tools/dmap/DmapTest.h"

namespace dmaptest {
namespace {

class DmapFaceBsp : public DmapTest {
protected:
	void TearDown() override {
		ClearFaces();
		DmapTest::TearDown();
	}
	void ClearFaces() {
		while (faces != nullptr) {
			bspface_t *next = faces->next;
			FreeBspFace(faces);
			faces = next;
		}
	}
	// A square face of side 2 * half centred at the point in the plane a x + b y + c z = dist.
	bspface_t *Face(const zxVec3 &normal, const zxVec3 &centre, float half, bool portal = false) {
		zxVec3 n = normal;
		n.Normalize();
		const zxPlane plane(n, n * centre);
		zxWinding base(plane);
		zxWinding *w = base.Copy();
		for (int i = 0; i < 3 && w != nullptr; i++) {
			zxVec3 axis(0, 0, 0);
			axis[i] = 1;
			if (fabsf(n[i]) > 0.99f) {
				continue;
			}
			w = w->Clip(zxPlane(axis, centre[i] - half), 0);
			w = w == nullptr ? nullptr : w->Clip(zxPlane(-axis, -(centre[i] + half)), 0);
		}
		bspface_t *f = AllocBspFace();
		f->planenum = FindFloatPlane(plane) & ~1;
		f->w = w;
		f->portal = portal;
		f->next = faces;
		faces = f;
		return f;
	}
	static bool IsGridPlane(int planenum) {
		const zxPlane &p = dmapGlobals.mapPlanes[planenum];
		return p.Type() < PLANETYPE_TRUEAXIAL && fmodf(fabsf(p.Dist()), 1024.0f) == 0.0f;
	}

	bspface_t *faces = nullptr;
	node_t node = {};
};

TEST_F(DmapFaceBsp, TheSplitterScore) {
	node.bounds = zxBounds(zxVec3(0, 0, 0), zxVec3(1000, 1000, 1000));
	EXPECT_EQ(SelectSplitPlaneNum(&node, nullptr), -1);

	// two faces sharing a plane beat one face
	bspface_t *a = Face(zxVec3(1, 0, 0), zxVec3(100, 0, 0), 32);
	Face(zxVec3(1, 0, 0), zxVec3(100, 200, 0), 32);
	Face(zxVec3(0, 1, 0), zxVec3(0, 300, 0), 32);
	EXPECT_EQ(SelectSplitPlaneNum(&node, faces), a->planenum);

	// a plane that cuts two faces loses to one that cuts none; the axial bonus is 5
	ClearFaces();
	Face(zxVec3(0, 0, 1), zxVec3(200, 0, 400), 16);
	Face(zxVec3(0, 1, 0), zxVec3(0, 100, 0), 64);
	Face(zxVec3(0, 1, 0), zxVec3(0, -100, 0), 64);
	bspface_t *cutter = Face(zxVec3(1, 0, 0), zxVec3(0, 0, 0), 32);
	// the cutter 5 + 5 - 10 = 0; every other face 5 + 5; the first of them heads the list
	EXPECT_EQ(SelectSplitPlaneNum(&node, faces), cutter->next->planenum);
	Face(zxVec3(1, 0, 0), zxVec3(0, 200, 0), 32);
	Face(zxVec3(1, 0, 0), zxVec3(0, 300, 0), 32);
	// with two more faces on its plane: 15 + 5 - 10 = 10, a tie it now wins by coming first
	EXPECT_EQ(SelectSplitPlaneNum(&node, faces), cutter->planenum);

	// ties: the first face of the list wins
	ClearFaces();
	Face(zxVec3(0, 0, 1), zxVec3(0, 0, 100), 16);
	bspface_t *first = Face(zxVec3(0, 1, 0), zxVec3(0, 100, 0), 16);
	EXPECT_EQ(SelectSplitPlaneNum(&node, faces), first->planenum);

	// an axial face with one facing (10) beats a slanted one (5), even when listed later
	ClearFaces();
	bspface_t *axial = Face(zxVec3(0, 0, 1), zxVec3(0, 0, 100), 16);
	Face(zxVec3(1, 1, 0), zxVec3(200, 200, 0), 16);
	EXPECT_EQ(SelectSplitPlaneNum(&node, faces), axial->planenum);
	// and two slanted faces on one plane (10) tie with it: the first wins
	bspface_t *slanted = Face(zxVec3(1, 1, 0), zxVec3(250, 150, 0), 16);
	EXPECT_EQ(SelectSplitPlaneNum(&node, faces), slanted->planenum);

	// area-portal faces only, whatever the others score
	bspface_t *portal = Face(zxVec3(1, 0, 0), zxVec3(-300, 0, 0), 16, true);
	Face(zxVec3(0, 1, 0), zxVec3(0, 0, 0), 64);
	EXPECT_EQ(SelectSplitPlaneNum(&node, faces), portal->planenum);

	// the block grid needs no face and comes before all of them
	node.bounds = zxBounds(zxVec3(0, 0, 0), zxVec3(1500, 512, 512));
	EXPECT_EQ(SelectSplitPlaneNum(&node, faces), FindFloatPlane(zxPlane(zxVec3(1, 0, 0), 1024)));
	EXPECT_EQ(SelectSplitPlaneNum(&node, nullptr), FindFloatPlane(zxPlane(zxVec3(1, 0, 0), 1024)));
	// a grid plane within 1 of the bounds does not cut
	node.bounds = zxBounds(zxVec3(0, 0, 0), zxVec3(1024.5f, 512, 512));
	EXPECT_EQ(SelectSplitPlaneNum(&node, nullptr), -1);
	node.bounds = zxBounds(zxVec3(-16, -16, -16), zxVec3(3016, 200, 200));
	EXPECT_EQ(SelectSplitPlaneNum(&node, nullptr), FindFloatPlane(zxPlane(zxVec3(1, 0, 0), 2048)));
}

TEST_F(DmapFaceBsp, TheSlabIsCutOnTheGridBeforeAnyFace) {
	AddFixture("slab");
	ASSERT_TRUE(Compile("slab"));
	std::set<float> cuts[3];
	for (node_t *n : Nodes(WorldTree()->headnode)) {
		if (n->planenum == -1) {
			continue;
		}
		if (IsGridPlane(n->planenum)) {
			const zxPlane &p = dmapGlobals.mapPlanes[n->planenum];
			cuts[p.Type()].insert(p.Dist());
			// no face chose a plane above it
			for (const node_t *up = n->parent; up != nullptr; up = up->parent) {
				EXPECT_TRUE(IsGridPlane(up->planenum)) << p.Dist();
			}
		}
		// a plane is used once on a path: its faces went with it
		for (const node_t *up = n->parent; up != nullptr; up = up->parent) {
			EXPECT_NE(up->planenum, n->planenum);
		}
	}
	// the blocks' corners at 0 too: the walls' inner faces there go with them
	EXPECT_EQ(cuts[0], (std::set<float>{ 0, 1024, 2048 }));
	EXPECT_EQ(cuts[1], (std::set<float>{ 0, 1024, 2048 }));
	EXPECT_EQ(cuts[2], (std::set<float>{ 0 }));
}

TEST_F(DmapFaceBsp, AreaPortalsCutFirstAndTranslucentBrushesNotAtAll) {
	std::string printed;
	ASSERT_TRUE(Compile("tworooms", &printed));
	// below the grid's planes through 0, the first face to cut the rooms is the door's portal
	const node_t *node = WorldTree()->headnode;
	const zxVec3 door(256, 128, 48);
	while (node->planenum != -1 && IsGridPlane(node->planenum)) {
		node = node->children[dmapGlobals.mapPlanes[node->planenum].Distance(door) >= 0 ? 0 : 1];
	}
	ASSERT_NE(node->planenum, -1);
	const zxPlane &first = dmapGlobals.mapPlanes[node->planenum];
	EXPECT_EQ(first.Normal(), zxVec3(1, 0, 0));
	EXPECT_FLOAT_EQ(first.Dist(), 248.0f);
	EXPECT_EQ(printed.find("faces\n"), std::string::npos) << "only under \"v\"";

	// a glass pane in the box: its sides make no faces, its leaf stays open
	std::string map = Fixture("box");
	const size_t worldEnd = map.find("}\n{\n\"classname\" \"info_player_start\"");
	ASSERT_NE(worldEnd, std::string::npos);
	std::string glass = "{\nbrushDef3\n{\n";
	for (const char *side : { "1 0 0 -72", "-1 0 0 56", "0 1 0 -200", "0 -1 0 56", "0 0 1 -100", "0 0 -1 0" }) {
		glass += std::string(" ( ") + side + " ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) ) \"textures/base/glass\" 0 0 0\n";
	}
	AddMap("glass", map.insert(worldEnd, glass + "}\n}\n"));
	dmapGlobals.verbose = true;
	ASSERT_TRUE(Compile("glass", &printed));
	EXPECT_EQ(Count(printed, "faces"), 36) << printed;
	EXPECT_EQ(Count(printed, "leafs"), static_cast<int>(Leaves(WorldTree()->headnode).size())) << printed;
	for (node_t *n : Nodes(WorldTree()->headnode)) {
		if (n->planenum != -1) {
			const float d = dmapGlobals.mapPlanes[n->planenum].Dist();
			EXPECT_TRUE(d != 72 && d != 56 && d != 200 && d != 100) << d;
		}
	}
	node_t *leaf = LeafAt(zxVec3(64, 128, 50));
	EXPECT_FALSE(leaf->opaque);
	ASSERT_NE(leaf->brushlist, nullptr) << "the pane's fragment reached its leaf";
	EXPECT_FALSE(leaf->brushlist->opaque);
}

TEST_F(DmapFaceBsp, LeavesAfterTheFillAgreeWithThePointOracle) {
	for (const char *name : { "box", "tworooms", "carve", "slab", "rooms4" }) {
		AddFixture(name);
		ASSERT_TRUE(Compile(name)) << name;
		std::ifstream points(std::string(NORV_DMAP_MAPS_DIR) + "points/" + name + ".txt");
		zxVec3 p;
		int opaque = 0;
		int n = 0;
		int wrong = 0;
		while (points >> p.x >> p.y >> p.z >> opaque) {
			n++;
			if (LeafAt(p)->opaque != (opaque != 0) && ++wrong <= 5) {
				ADD_FAILURE() << name << ": " << p.ToString() << " should be " << (opaque ? "opaque" : "open");
			}
		}
		EXPECT_EQ(n, 2000) << name;
		EXPECT_EQ(wrong, 0) << name;
		ReleaseRun();
	}
}

} // namespace
} // namespace dmaptest
