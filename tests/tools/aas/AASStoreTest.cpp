// Storing the brush BSP as a navigation file: vertex snapping and the vertex grid, shared
// edges, the placeholders, merged leaves reached twice, and windings of many points.

#include <algorithm>
#include <cmath>
#include <utility>
#include <map>
#include <vector>

#include "tests/tools/aas/AASBSPChecks.h"
#include "tests/tools/aas/AASBrushTestSupport.h"
#include "tests/tools/aas/AASRooms.h"
#include "tools/compilers/aas/AASBuild.h"

namespace {

using AASStore = AASBrushTest;

// Stores navigation geometry and checks the numbering that results. Two tests call GetVertex and
// GetEdge directly between BeginStore and ShutdownHash; the others build a flooded tree from
// brushes here, optionally subdivide and merge its leaves, then hand it to StoreFile and read the
// file back. Index 0 of areas, faces, edges and nodes is a placeholder, so real entries start at 1
// and a sign can carry direction or kind. The origin given to BuildTree has to lie in the open
// space of the brushes.
void BuildTree(zxBrushBSP &bsp, zxBrushList brushes, const zxVec3 &origin) {
	ASSERT_TRUE(BuildFloodedTree(bsp, brushes, origin));
}
// GetVertex returns true when it finds an existing vertex and false when it adds one. Snapping
// reaches 0.004 (63.996 becomes 64) but not 0.02 (63.98 stays). The pair 1.48 and 1.53 is just
// 0.05 apart, as close as 2.0 and 2.05, yet stays two because a cell boundary lies between them.
TEST_F(AASStore, VerticesSnapToWholeUnitsAndMatchWithinTheirGridCell) {
	const struct {
		const char *name;
		zxVec3 a, b; // relative to the grid's corner at 0 0 0
		bool shared;
		float storedX; // x of the first vertex
	} cases[] = {
		{ "a point very near a whole unit is snapped", zxVec3(63.996f, 10, 10), zxVec3(64, 10, 10), true, 64.0f },
		{ "a little further it keeps its value", zxVec3(63.98f, 10, 10), zxVec3(100, 10, 10), false, 63.98f },
		{ "close points in one cell are one vertex", zxVec3(2.0f, 3.0f, 7), zxVec3(2.05f, 3.05f, 7.05f), true, 2.0f },
		{ "the same near a cell's edge, up to 5", zxVec3(4.9f, 4.9f, 0), zxVec3(4.95f, 4.95f, 0), true, 4.9f },
		{ "close points in two cells stay two", zxVec3(1.48f, 20, 0), zxVec3(1.53f, 20, 0), false, 1.48f },
		{ "z only compared", zxVec3(10, 10, 0), zxVec3(10, 10, 0.2f), false, 10.0f },
	};
	for (const auto &c : cases) {
		zxAASBuild build;
		// A new build for each case makes the first vertex index 0. The bounds start at 0 0 0,
		// which puts the grid's corner where the case coordinates expect it.
		build.BeginStore(zxBounds(zxVec3(0, 0, 0), zxVec3(512, 512, 512)));
		int a = -1, b = -1;
		EXPECT_FALSE(build.GetVertex(c.a, &a)) << c.name;
		EXPECT_EQ(build.GetVertex(c.b, &b), c.shared) << c.name;
		EXPECT_EQ(a, 0) << c.name;
		EXPECT_EQ(b, c.shared ? 0 : 1) << c.name;
		EXPECT_FLOAT_EQ(build.GetFile()->GetVertex(0).x, c.storedX) << c.name;
		build.ShutdownHash();
	}
}

// GetEdge returns true when no new edge had to be stored, and the sign of the number gives the
// direction: asking for edge 1 from its end to its start yields -1.
TEST_F(AASStore, EdgesAreSharedBothWaysAndAPointTwiceIsNoEdge) {
	zxAASBuild build;
	build.BeginStore(zxBounds(zxVec3(0, 0, 0), zxVec3(512, 512, 512)));
	int e1, e2, e3, degenerate;
	EXPECT_FALSE(build.GetEdge(zxVec3(0, 0, 0), zxVec3(64, 0, 0), &e1, -1));
	EXPECT_TRUE(build.GetEdge(zxVec3(64, 0, 0), zxVec3(0, 0, 0), &e2, -1));
	EXPECT_TRUE(build.GetEdge(zxVec3(0, 0, 0), zxVec3(64, 0, 0), &e3, -1));
	// Both ends match one vertex, since 5 and 5.05 share a cell. The result is edge 0, the
	// placeholder, and nothing is added, so the count below is 2: edge 0 and the one real edge.
	EXPECT_TRUE(build.GetEdge(zxVec3(5, 5, 5), zxVec3(5.05f, 5, 5), &degenerate, -1));
	EXPECT_EQ(e1, 1) << "the first real edge";
	EXPECT_EQ(e2, -1);
	EXPECT_EQ(e3, 1);
	EXPECT_EQ(degenerate, 0);
	EXPECT_EQ(build.GetFile()->GetNumEdges(), 2);
	build.ShutdownHash();
}

TEST_F(AASStore, ARoomIsOneClosedAreaWithPlaceholdersFirst) {
	zxBrushBSP bsp;
	std::vector<zxBounds> room;
	RoomBoxes(room, zxVec3(0, 0, 0), false);
	BuildTree(bsp, BrushListOf(room), zxVec3(128, 128, 24));
	zxAASBuild build;
	// Clears the output of the tree build, so the log has to begin with the heading StoreFile
	// prints.
	TestCommon().Reset();
	ASSERT_TRUE(build.StoreFile(bsp));
	EXPECT_EQ(Printed().rfind("[Store AAS]\n", 0), 0u);
	EXPECT_NE(Printed().find("\r     2 areas\n"), std::string::npos) << Printed();
	const zxAASFileLocal *file = build.GetFile();
	ASSERT_EQ(file->GetNumAreas(), 2);
	EXPECT_EQ(file->GetArea(0).numFaces, 0);
	EXPECT_EQ(file->GetEdge(0).vertexNum[0], 0);
	EXPECT_EQ(file->GetEdge(0).vertexNum[1], 0);
	EXPECT_EQ(file->GetFace(0).numEdges, 0);
	EXPECT_EQ(file->GetNode(0).children[0], 0);
	EXPECT_EQ(file->PointAreaNum(zxVec3(128, 128, 64)), 1);
	// The eight corners alone: vertices have no placeholder, and edge 0 names vertex 0 twice.
	EXPECT_EQ(file->GetNumVertices(), 8);
	// every edge of the box bounds two faces, once each way
	std::map<int, std::vector<int>> uses;
	const aasArea_t &area = file->GetArea(1);
	EXPECT_EQ(area.numFaces, 6);
	for (int i = 0; i < area.numFaces; i++) {
		// Face and edge references are signed, so the absolute value is the index. The edge's sign
		// is kept in uses to compare directions: 6 faces of 4 edges give 24 references, two for
		// each of 12 edges.
		const aasFace_t &face = file->GetFace(std::abs(file->GetFaceIndex(area.firstFace + i)));
		EXPECT_EQ(face.numEdges, 4);
		for (int j = 0; j < face.numEdges; j++) {
			const int ref = file->GetEdgeIndex(face.firstEdge + j);
			uses[std::abs(ref)].push_back(ref);
		}
	}
	EXPECT_EQ(uses.size(), 12u);
	for (const auto &u : uses) {
		ASSERT_EQ(u.second.size(), 2u) << u.first;
		EXPECT_EQ(u.second[0], -u.second[1]) << u.first;
	}
	EXPECT_TRUE(area.bounds[0].Compare(zxVec3(0, 0, 0), 0.01f)) << BoundsText(area.bounds);
	EXPECT_TRUE(area.bounds[1].Compare(zxVec3(256, 256, 128), 0.01f)) << BoundsText(area.bounds);
}

TEST_F(AASStore, AMergedLeafIsOneAreaUnderBothParentsAndEmptyNodesGo) {
	// merging joins the leaves on both sides of x 512 and 1024
	zxBrushBSP bsp;
	BuildTree(bsp, BrushListOf(LongRoomBoxes()), zxVec3(128, 128, 24));
	const zxAASSettings settings = UpSettings();
	zxAASBuild build;
	build.SetSettings(&settings);
	build.GravitationalSubdivision(bsp);
	build.MergeLeafNodes(bsp);
	// Without a merge the checks below would say nothing about shared leaves.
	ASSERT_GT(build.GetNumMergedLeafNodes(), 0);
	ASSERT_TRUE(build.StoreFile(bsp));
	const zxAASFileLocal *file = build.GetFile();
	EXPECT_EQ(file->GetNumAreas(), 2) << "one area for the whole room";
	std::map<int, int> references;
	// Starts at 1 because placeholder node 0 has a zero child. A negative child is a negated area
	// number, so references counts how many node sides lead to an area; the merged area 1 needs at
	// least two.
	for (int i = 1; i < file->GetNumNodes(); i++) {
		const aasNode_t &node = file->GetNode(i);
		EXPECT_FALSE(node.children[0] == 0 && node.children[1] == 0) << "node " << i;
		for (int c = 0; c < 2; c++) {
			if (node.children[c] < 0) {
				references[-node.children[c]]++;
			}
		}
	}
	EXPECT_GE(references[1], 2);
	// x 100 lies in the first grid cell and x 1400 in the third, so both ends of the room must
	// lead to the same area.
	EXPECT_EQ(file->PointAreaNum(zxVec3(100, 128, 64)), 1);
	EXPECT_EQ(file->PointAreaNum(zxVec3(1400, 128, 64)), 1);
}

TEST_F(AASStore, AFaceOfSeventyEdgesIsStoredWhole) {
	// a 70-sided tower inside one grid cell: its floor and ceiling are 70-gons
	const int sides = 70;
	const float radius = 200.0f;
	const zxVec3 centre(256, 256, 0);
	// Gives the normal of side i and its plane distance, 200 from the centre. The angle may run
	// below 0 or past a full turn, so i - 2 and i + 2 need no wrapping.
	auto tangent = [&](int i) {
		const float a = 2.0f * zxMath::PI * i / sides;
		const zxVec3 n(cosf(a), sinf(a), 0.0f);
		return std::make_pair(n, n * centre + radius);
	};
	zxBrushList brushes;
	for (int i = 0; i < sides; i++) {
		// outside edge i, inside the tangents two edges away: no plane enters the tower
		const auto t = tangent(i);
		const auto l = tangent(i - 2);
		const auto r = tangent(i + 2);
		bool built = false;
		// Each wall is a thin wedge: the two neighbouring tangents meet about 203.3 from the
		// centre. Its base reaches about 18 to either side of the edge's middle, while half an
		// edge is about 9, so adjacent wedges overlap and leave no gap for the flood.
		zxBrush *b = FromPlanes({ zxPlane(-t.first, -t.second), zxPlane(t.first, t.second + 16), zxPlane(l.first, l.second),
								  zxPlane(r.first, r.second), AxialPlane(2, -1, 16), AxialPlane(2, 1, 144) },
								&built);
		ASSERT_TRUE(built) << i;
		b->SetContents(AREACONTENTS_SOLID);
		brushes.AddToTail(b);
	}
	brushes.AddToTail(Box(Bounds(24, 24, -16, 488, 488, 0)));
	brushes.AddToTail(Box(Bounds(24, 24, 128, 488, 488, 144)));
	zxBrushBSP bsp;
	BuildTree(bsp, brushes, zxVec3(256, 256, 24));
	const zxAASSettings settings = UpSettings();
	zxAASBuild build;
	build.SetSettings(&settings);
	build.GravitationalSubdivision(bsp);
	bsp.MergePortals(AREACONTENTS_SOLID);
	build.MergeLeafNodes(bsp);
	bsp.MergePortals(AREACONTENTS_SOLID);
	ASSERT_TRUE(build.StoreFile(bsp));
	const zxAASFileLocal *file = build.GetFile();
	int most = 0;
	for (int i = 1; i < file->GetNumFaces(); i++) {
		const aasFace_t &face = file->GetFace(i);
		most = std::max(most, face.numEdges);
		for (int j = 0; j < face.numEdges; j++) {
			const int ref = file->GetEdgeIndex(face.firstEdge + j);
			// Reference 0 is the edge GetEdge returns for two matching points, so a stored face
			// must not contain it.
			ASSERT_GT(std::abs(ref), 0);
			ASSERT_LT(std::abs(ref), file->GetNumEdges());
		}
	}
	EXPECT_GT(most, 64);
}

} // namespace
