// Triangle index ordering: the walk's order on small meshes, the setting that turns it off,
// refused lists, and on random meshes the same triangles with the same windings.

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "tests/renderer/RendererTest.h"

namespace {

class OrderIndexes : public zxRendererTest {};

using Tri = std::array<glIndex_t, 3>;

// A triangle's three rotations are one triangle with one winding.
std::vector<Tri> Canonical(const std::vector<glIndex_t> &indexes) {
	std::vector<Tri> tris;
	for (size_t i = 0; i + 2 < indexes.size(); i += 3) {
		Tri t = { indexes[i], indexes[i + 1], indexes[i + 2] };
		while (t[0] != std::min({ t[0], t[1], t[2] })) {
			std::rotate(t.begin(), t.begin() + 1, t.end());
		}
		tris.push_back(t);
	}
	std::sort(tris.begin(), tris.end());
	return tris;
}

struct orderCase_t {
	const char *name;
	std::vector<glIndex_t> in;
	std::vector<glIndex_t> out;
};

TEST_F(OrderIndexes, FollowsSharedEdgesFromTheLowestUnusedTriangle) {
	const orderCase_t cases[] = {
		{ "empty", {}, {} },
		// A and C share the edge 1-2; B touches neither.
		{ "A B C", { 0, 1, 2, 5, 6, 7, 2, 1, 3 }, { 0, 1, 2, 2, 1, 3, 5, 6, 7 } },
		{ "no shared edges", { 0, 1, 2, 3, 4, 5, 6, 7, 8 }, { 0, 1, 2, 3, 4, 5, 6, 7, 8 } },
		// A shared corner is not an edge.
		{ "corner only", { 0, 1, 2, 3, 4, 5, 2, 6, 7 }, { 0, 1, 2, 3, 4, 5, 2, 6, 7 } },
		// From 0-1-2 the edge 0-1 is tried first: the fan's last triangle holds it.
		{ "fan", { 0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1 }, { 0, 1, 2, 0, 4, 1, 0, 3, 4, 0, 2, 3 } },
		// Of two triangles on one edge the higher-numbered is met first on the vertex's chain.
		{ "two on an edge", { 0, 1, 2, 1, 0, 3, 1, 0, 4 }, { 0, 1, 2, 1, 0, 4, 1, 0, 3 } },
	};
	for (const orderCase_t &c : cases) {
		std::vector<glIndex_t> indexes = c.in;
		R_OrderIndexes(static_cast<int>(indexes.size()), indexes.data());
		EXPECT_EQ(indexes, c.out) << c.name;
	}
	EXPECT_TRUE(TestCommon().warnings.empty());
}

TEST_F(OrderIndexes, LeavesTheListWhenOffOrMalformed) {
	const std::vector<glIndex_t> abc = { 0, 1, 2, 5, 6, 7, 2, 1, 3 };
	Set(r_orderIndexes, "0");
	std::vector<glIndex_t> indexes = abc;
	R_OrderIndexes(9, indexes.data());
	EXPECT_EQ(indexes, abc);
	EXPECT_TRUE(TestCommon().warnings.empty());

	Set(r_orderIndexes, "1");
	struct badCase_t {
		std::vector<glIndex_t> in;
		int count;
	};
	const badCase_t bad[] = {
		{ { 0, 1, 2, 5, 6, 7, 2, 1, 3 }, 8 },
		{ { 0, 1, 2, 5, -6, 7, 2, 1, 3 }, 9 },
	};
	for (const badCase_t &c : bad) {
		TestCommon().warnings.clear();
		indexes = c.in;
		R_OrderIndexes(c.count, indexes.data());
		EXPECT_EQ(indexes, c.in);
		EXPECT_EQ(TestCommon().warnings.size(), 1u);
	}
}

TEST_F(OrderIndexes, RandomMeshesKeepTheirTrianglesAndWindings) {
	std::mt19937 rng(52);
	for (int round = 0; round < 50; round++) {
		const int numVerts = 3 + static_cast<int>(rng() % 40);
		const int numTris = static_cast<int>(rng() % 200);
		std::vector<glIndex_t> indexes;
		for (int i = 0; i < numTris * 3; i++) {
			indexes.push_back(static_cast<glIndex_t>(rng() % numVerts));
		}
		const std::vector<Tri> before = Canonical(indexes);
		R_OrderIndexes(static_cast<int>(indexes.size()), indexes.data());
		EXPECT_EQ(Canonical(indexes), before) << "round " << round;
	}
}

} // namespace
