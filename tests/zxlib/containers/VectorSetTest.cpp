/*
 * Checks the welding of nearly equal vectors through a grid of cells. zxVectorSubset works on an
 * array owned by the caller and records indices into it, while zxVectorSet keeps the distinct
 * vectors itself. In both, a result equal to an earlier index means that a vector was matched.
 */
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/TestHost.h"
#include "zxlib/containers/VectorSet.h"

namespace {

// Welds every vector of the list in order, as the model loaders do.
template<class type, int dimension>
std::vector<int> Weld(zxVectorSubset<type, dimension> &subset, const std::vector<type> &vectors, float epsilon) {
	std::vector<int> out;
	for (int i = 0; i < static_cast<int>(vectors.size()); i++) {
		// The result is the index of an earlier match, or i itself when the vector is new.
		out.push_back(subset.FindVector(vectors.data(), i, epsilon));
	}
	return out;
}

} // namespace

// Cells are one unit wide: 0.998 and 1.003 lie in neighbouring cells on every axis.
TEST(zxVectorSubset, FindsNearVectorsAcrossCellBorders) {
	zxVectorSubset<zxVec3, 3> subset(zxVec3(0, 0, 0), zxVec3(32, 32, 32), 32, 16);
	const std::vector<zxVec3> v = {
		zxVec3(0.998f, 0.998f, 0.998f), zxVec3(5, 5, 5),          zxVec3(1.003f, 1.003f, 1.003f),
		zxVec3(0.998f, 1.003f, 0.998f), zxVec3(1.02f, 1.0f, 1.0f), zxVec3(5.0f, 5.0f, 5.009f),
		zxVec3(31.999f, 0.0f, 16.0f),   zxVec3(32.004f, 0.0f, 16.0f),
	};
	// Vector 4 is 0.022 away from vector 0 in x and stays apart. Vector 7 lies outside the box but
	// only 0.005 from vector 6, so it joins it.
	EXPECT_EQ(Weld(subset, v, 0.01f), (std::vector<int>{ 0, 1, 0, 0, 4, 1, 6, 6 }));

	subset.Clear();
	EXPECT_EQ(Weld(subset, v, 0.0f), (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7 }));
	// One int for each cell plus 16 for the entries; eight vectors fit in those, so nothing has
	// grown.
	EXPECT_EQ(subset.Allocated(), (32u * 32u * 32u + 16u) * sizeof(int));
}

TEST(zxVectorSubset, TwoDimensions) {
	zxVectorSubset<zxVec2, 2> subset;
	// Cells are 2 / 8 = 0.25 wide, so 0 and 0.25 lie on borders and their near copies fall across
	// them.
	subset.Init(zxVec2(-1, -1), zxVec2(1, 1), 8, 4);
	const std::vector<zxVec2> v = {
		zxVec2(0.0f, 0.0f), zxVec2(0.0005f, -0.0005f), zxVec2(0.25f, 0.25f), zxVec2(0.2505f, 0.2495f),
		zxVec2(-0.75f, 0.5f), zxVec2(0.0f, 0.0f),
	};
	EXPECT_EQ(Weld(subset, v, 0.001f), (std::vector<int>{ 0, 0, 2, 2, 4, 0 }));
}

// Vectors outside the box, a box of no extent and absurd coordinates still weld exactly
// equal vectors and never misbehave.
TEST(zxVectorSubset, OddBoxesAndVectors) {
	zxVectorSubset<zxVec3, 3> flat(zxVec3(1, 1, 1), zxVec3(1, 1, 1), 16, 4);
	const std::vector<zxVec3> v = {
		zxVec3(1, 1, 1), zxVec3(-500, 7, 1e9f), zxVec3(1, 1, 1), zxVec3(-500, 7, 1e9f), zxVec3(3e38f, -3e38f, 0),
	};
	EXPECT_EQ(Weld(flat, v, 0.0f), (std::vector<int>{ 0, 1, 0, 1, 4 }));

	zxVectorSubset<zxVec3, 3> outside(zxVec3(0, 0, 0), zxVec3(10, 10, 10), 10, 4);
	const std::vector<zxVec3> w = {
		zxVec3(-3.0f, 12.0f, -0.5f), zxVec3(-3.004f, 12.004f, -0.496f), zxVec3(-1.02f, 0, 0), zxVec3(-0.98f, 0, 0),
	};
	EXPECT_EQ(Weld(outside, w, 0.01f), (std::vector<int>{ 0, 0, 2, 3 }));
	// The subset is not cleared, so indices from the first pass are still stored and still refer
	// to w. The gap of 0.04 now lies within the tolerance.
	EXPECT_EQ(Weld(outside, w, 0.05f)[3], 2);
}

TEST(zxVectorSet, KeepsOneOfEachNearVector) {
	zxVectorSet<zxVec3, 3> set(zxVec3(-64, -64, -64), zxVec3(64, 64, 64), 16, 8);
	EXPECT_EQ(set.FindVector(zxVec3(1, 2, 3), 0.01f), 0);
	EXPECT_EQ(set.FindVector(zxVec3(4, 4, 4), 0.01f), 1);
	EXPECT_EQ(set.FindVector(zxVec3(1.005f, 2, 2.995f), 0.01f), 0);
	// The argument refers into the set's own storage; it is matched there and not added again.
	EXPECT_EQ(set.FindVector(set[1], 0.01f), 1);
	EXPECT_EQ(set.Num(), 2);
	EXPECT_EQ(set.FindVector(zxVec3(-64, 64, 0), 0.01f), 2);
	EXPECT_EQ(set.Num(), 3);
	EXPECT_EQ(set[2].x, -64.0f);

	// Init replaces the box and also drops the three vectors held so far.
	set.Init(zxVec3(0, 0, 0), zxVec3(1, 1, 1), 4, 4);
	EXPECT_EQ(set.Num(), 0);
	EXPECT_EQ(set.FindVector(zxVec3(0.5f, 0.5f, 0.5f), 0.01f), 0);
	set.Clear();
	EXPECT_EQ(set.Num(), 0);
	EXPECT_EQ(set.FindVector(zxVec3(0.5f, 0.5f, 0.5f), 0.01f), 0);
}
