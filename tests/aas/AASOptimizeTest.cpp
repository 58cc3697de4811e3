// Shrinking a compiled navigation file: shared edges and faces stay shared, walls lose their
// edges, numbering follows first use, and the tree still finds the same areas.

#include <gtest/gtest.h>

#include <vector>

#include "framework/FileSystem.h"
#include "tests/aas/support/AASTestFile.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "zxlib/math/Random.h"

namespace {

// Runs Optimize on hand-built and generated files and checks both what it drops and what it must
// leave alone. The first test works out the new numbers by hand, the second takes the case where
// no edge survives, and the third compares point lookups before and after, then writes and reloads
// the result. Optimize changes the file in place, so whatever is needed from the earlier state is
// saved before the call.
class AASOptimize : public ::testing::Test {
protected:
	void SetUp() override { TestCommon().Reset(); }
};

// Reads the area's run of the face index with signs kept. A negative number means the area lies on
// the face's second side, as area 2 does for floor1.
std::vector<int> FaceRefs(const zxAASFile &f, int area) {
	std::vector<int> refs;
	for (int i = 0; i < f.GetArea(area).numFaces; i++) {
		refs.push_back(f.GetFaceIndex(f.GetArea(area).firstFace + i));
	}
	return refs;
}

// Takes a plain face number, so a negative reference from FaceRefs needs its sign removed first. A
// face without edges gives an empty list.
std::vector<int> EdgeRefs(const zxAASFile &f, int face) {
	std::vector<int> refs;
	for (int i = 0; i < f.GetFace(face).numEdges; i++) {
		refs.push_back(f.GetEdgeIndex(f.GetFace(face).firstEdge + i));
	}
	return refs;
}

TEST_F(AASOptimize, SharedGeometryStaysSharedAndWallsLoseTheirEdges) {
	zxAASTestFile f;
	const int plane = f.AddPlane(zxVec3(0, 0, 1), 0);
	const int wallPlane = f.AddPlane(zxVec3(1, 0, 0), 0);
	// Wall vertices first, so that renumbering shows.
	const int w[3] = { f.AddVertex(zxVec3(0, 0, 5)), f.AddVertex(zxVec3(0, 9, 5)), f.AddVertex(zxVec3(0, 9, 9)) };
	const int u[3] = { f.AddVertex(zxVec3(0, 0, 50)), f.AddVertex(zxVec3(0, 9, 50)), f.AddVertex(zxVec3(0, 9, 59)) };
	const int a = f.AddVertex(zxVec3(0, 0, 0));
	const int b = f.AddVertex(zxVec3(8, 0, 0));
	const int c = f.AddVertex(zxVec3(8, 8, 0));
	const int d = f.AddVertex(zxVec3(0, -8, 0));
	const int wall = f.AddFace(wallPlane, FACE_SOLID, { f.EdgeRef(w[0], w[1]), f.EdgeRef(w[1], w[2]), f.EdgeRef(w[2], w[0]) }, 1, 0);
	// The first wall has already taken edges 1 to 3, so this is edge 4 and should become edge 1.
	const int ab = f.EdgeRef(a, b);
	const int floor1 = f.AddFace(plane, FACE_FLOOR, { ab, f.EdgeRef(b, c), f.EdgeRef(c, a) }, 1, 2);
	// Flagged as a foothold and not as a floor, to show that such faces keep their edges too. It
	// runs the shared edge backwards.
	const int floor2 = f.AddFace(plane, FACE_FOOTHOLD, { -ab, f.EdgeRef(a, d), f.EdgeRef(d, b) }, 2, 0);
	const int wallOnlyEdge = f.EdgeRef(u[0], u[1]);
	const int wall2 = f.AddFace(wallPlane, FACE_SOLID, { wallOnlyEdge, f.EdgeRef(u[1], u[2]), f.EdgeRef(u[2], u[0]) }, 3, 0);
	const int unused = f.AddFace(plane, FACE_FLOOR, { f.EdgeRef(d, c) }, 0, 0);
	f.AddArea(AREA_FLOOR, 0, { wall, floor1 });
	f.AddArea(AREA_FLOOR, 0, { floor2, -floor1 });
	f.AddArea(0, 0, { wall2 });
	f.AddNode(plane, -1, 0);
	f.AddReach(1, 2)->edgeNum = ab;
	// This edge belongs to a wall alone, so it disappears and the reachability must fall back to
	// edge 0.
	f.AddReach(3, 1)->edgeNum = wallOnlyEdge;
	f.DeleteClusters();
	// The unused face has the highest number, so dropping it moves no other face.
	ASSERT_GT(unused, wall2);
	const int numPlanes = f.GetNumPlanes();

	f.Optimize();

	// Faces in the order of first use; the unused one is gone.
	ASSERT_EQ(f.GetNumFaces(), 5);
	EXPECT_EQ(FaceRefs(f, 1), std::vector<int>({ 1, 2 }));
	EXPECT_EQ(FaceRefs(f, 2), std::vector<int>({ 3, -2 }));
	EXPECT_EQ(FaceRefs(f, 3), std::vector<int>({ 4 }));
	EXPECT_EQ(FaceRefs(f, 0), std::vector<int>());
	for (int wallFace : { 1, 4 }) {
		// A wall gives up its edges but keeps its plane, flags and areas. Without edges its centre
		// is the origin.
		EXPECT_EQ(f.GetFace(wallFace).numEdges, 0);
		EXPECT_EQ(f.GetFace(wallFace).firstEdge, 0);
		EXPECT_EQ(f.GetFace(wallFace).flags, FACE_SOLID);
		EXPECT_EQ(f.GetFace(wallFace).planeNum, wallPlane);
		EXPECT_EQ(f.FaceCenter(wallFace), vec3_origin);
	}
	EXPECT_EQ(f.GetFace(4).areas[0], 3);
	// The floor's first edge is edge 1 from vertex 0; the shared edge is one edge run both ways.
	EXPECT_EQ(EdgeRefs(f, 2), std::vector<int>({ 1, 2, 3 }));
	EXPECT_EQ(EdgeRefs(f, 3), std::vector<int>({ -1, 4, 5 }));
	ASSERT_EQ(f.GetNumEdges(), 6);
	// Vertices are numbered as the kept edges first meet them: a, b and c from floor1, then d from
	// floor2 as 3. Edge 4 is therefore a to d, or 0 to 3.
	const int expected[6][2] = { { 0, 0 }, { 0, 1 }, { 1, 2 }, { 2, 0 }, { 0, 3 }, { 3, 1 } };
	for (int e = 0; e < 6; e++) {
		EXPECT_EQ(f.GetEdge(e).vertexNum[0], expected[e][0]) << e;
		EXPECT_EQ(f.GetEdge(e).vertexNum[1], expected[e][1]) << e;
	}
	ASSERT_EQ(f.GetNumVertices(), 4);
	EXPECT_EQ(f.GetVertex(0), zxVec3(0, 0, 0));
	EXPECT_EQ(f.GetVertex(3), zxVec3(0, -8, 0));
	// Reachabilities follow their edge, or lose it with the wall.
	EXPECT_EQ(f.GetArea(1).reach->edgeNum, 1);
	EXPECT_EQ(f.GetArea(3).reach->edgeNum, 0);
	// Planes, nodes and clusters are not renumbered; the single portal and cluster are the zero
	// entries DeleteClusters leaves.
	EXPECT_EQ(f.GetNumPlanes(), numPlanes);
	EXPECT_EQ(f.GetNumNodes(), 2);
	EXPECT_EQ(f.GetNode(1).children[0], -1);
	EXPECT_EQ(f.GetNumPortals(), 1);
	EXPECT_EQ(f.GetNumClusters(), 1);
}

TEST_F(AASOptimize, WithoutFloorsOnlyTheZeroEdgeRemains) {
	zxAASTestFile f;
	f.AddBoxArea(zxBounds(zxVec3(0, 0, 0), zxVec3(8, 8, 8)), AREA_FLOOR, FACE_SOLID);
	f.Optimize();
	EXPECT_EQ(f.GetNumEdges(), 1);
	EXPECT_EQ(f.GetNumVertices(), 0);
	EXPECT_EQ(f.GetNumEdgeIndexes(), 0);
	// Face 0 and the box's six sides: faces stay even when all their edges go.
	EXPECT_EQ(f.GetNumFaces(), 7);
	EXPECT_EQ(f.GetArea(1).numFaces, 6);
}

TEST_F(AASOptimize, TheTreeFindsTheSameAreasAndReloadedCentresStandOnTheFloor) {
	zxAASBoxSplit split(200, 7);
	zxRandom random(99);
	std::vector<zxVec3> points;
	std::vector<int> before;
	for (int i = 0; i < 10000; i++) {
		points.emplace_back(random.CRandomFloat() * 4200.0f + 2048.0f, random.CRandomFloat() * 4200.0f + 2048.0f,
							random.CRandomFloat() * 1100.0f + 512.0f);
		before.push_back(split.file.PointAreaNum(points.back()));
	}
	const int numAreas = split.file.GetNumAreas();
	split.file.Optimize();
	for (size_t i = 0; i < points.size(); i++) {
		// Fatal, so a broken tree reports its first wrong point and not thousands.
		ASSERT_EQ(split.file.PointAreaNum(points[i]), before[i]) << i;
	}

	// Only floor faces keep edges: a reloaded box's centre is its floor's.
	zxFileSystem *saved = fileSystem;
	// Write and Load go through this global, so it points at the test file system until both are
	// done.
	fileSystem = &TestFileSystem();
	ASSERT_TRUE(split.file.Write("maps/optimized.aas48", 0));
	zxAASFileLocal loaded;
	ASSERT_TRUE(loaded.Load("maps/optimized.aas48", 0));
	fileSystem = saved;
	ASSERT_EQ(loaded.GetNumAreas(), numAreas);
	// Starts at 1 because area 0 is the empty entry and has no box.
	for (int a = 1; a < numAreas; a++) {
		const zxBounds &box = split.leafBoxes[a];
		const zxVec3 floorCentre((box[0].x + box[1].x) * 0.5f, (box[0].y + box[1].y) * 0.5f, box[0].z);
		// The walls' centres are now the origin and must not pull on the mean. The tolerance
		// allows for float rounding.
		EXPECT_LT((loaded.AreaCenter(a) - floorCentre).Length(), 0.01f) << a;
		// Bounds come from the floor alone.
		EXPECT_EQ(loaded.GetArea(a).bounds[1].z, box[0].z) << a;
	}
}

} // namespace
