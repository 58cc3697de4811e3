// Preparing triangle surfaces: shadow indexes, removal of degenerate, duplicated and unused
// parts, silhouette edges, mirrored and duplicate vertices, dominant triangles, tangents
// and the generator's callback table.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "tests/renderer/RendererTest.h"

// Found by argument lookup: silEdge_t is global.
static bool operator==(const silEdge_t &a, const silEdge_t &b) {
	return a.p1 == b.p1 && a.p2 == b.p2 && a.v1 == b.v1 && a.v2 == b.v2;
}

static std::ostream &operator<<(std::ostream &os, const silEdge_t &e) {
	return os << "{" << e.p1 << "," << e.p2 << "," << e.v1 << "," << e.v2 << "}";
}

namespace {

struct vert_t {
	float x, y, z, s, t;
};

class TriCleanupTest : public zxRendererTest {
protected:
	void TearDown() override {
		for (srfTriangles_t *tri : live) {
			R_ReallyFreeStaticTriSurf(tri);
		}
		zxRendererTest::TearDown();
	}

	srfTriangles_t *Make(const std::vector<vert_t> &verts, const std::vector<glIndex_t> &indexes) {
		srfTriangles_t *tri = R_AllocStaticTriSurf();
		tri->numVerts = static_cast<int>(verts.size());
		tri->numIndexes = static_cast<int>(indexes.size());
		R_AllocStaticTriSurfVerts(tri, tri->numVerts);
		R_AllocStaticTriSurfIndexes(tri, tri->numIndexes);
		for (size_t i = 0; i < verts.size(); i++) {
			tri->verts[i].Clear();
			tri->verts[i].xyz.Set(verts[i].x, verts[i].y, verts[i].z);
			tri->verts[i].st.Set(verts[i].s, verts[i].t);
			tri->verts[i].normal.Set(0, 0, 2);
		}
		for (size_t i = 0; i < indexes.size(); i++) {
			tri->indexes[i] = indexes[i];
		}
		live.push_back(tri);
		return tri;
	}

	// A grid of w x h quads, two triangles each, st = (x, y).
	srfTriangles_t *Grid(int w, int h) {
		std::vector<vert_t> verts;
		std::vector<glIndex_t> indexes;
		for (int y = 0; y <= h; y++) {
			for (int x = 0; x <= w; x++) {
				verts.push_back({ float(x), float(y), 0, float(x), float(y) });
			}
		}
		for (int y = 0; y < h; y++) {
			for (int x = 0; x < w; x++) {
				const int a = y * (w + 1) + x;
				indexes.insert(indexes.end(), { a, a + w + 1, a + 1, a + 1, a + w + 1, a + w + 2 });
			}
		}
		return Make(verts, indexes);
	}

	static std::vector<glIndex_t> Indexes(const srfTriangles_t *tri) {
		return std::vector<glIndex_t>(tri->indexes, tri->indexes + tri->numIndexes);
	}
	static std::vector<glIndex_t> SilIndexes(const srfTriangles_t *tri) {
		return std::vector<glIndex_t>(tri->silIndexes, tri->silIndexes + tri->numIndexes);
	}
	static std::vector<int> DupVerts(const srfTriangles_t *tri) {
		return tri->dupVerts == nullptr ? std::vector<int>()
										: std::vector<int>(tri->dupVerts, tri->dupVerts + tri->numDupVerts * 2);
	}

	std::vector<srfTriangles_t *> live;
};

using SilEdgesTest = TriCleanupTest;
using TangentsTest = TriCleanupTest;

const std::vector<vert_t> FIVE = { { 0, 0, 0, 0, 0 }, { 1, 0, 0, 1, 0 }, { 0, 1, 0, 0, 1 }, { 1, 1, 0, 1, 1 },
								   { 0, 0, 1, 0, 0 } };

// [SECTION] Silhouette edges

TEST_F(SilEdgesTest, EdgesOfSmallSurfaces) {
	struct edgeCase_t {
		const char *name;
		std::vector<glIndex_t> indexes;
		std::vector<silEdge_t> edges; // empty: only the count and the new edge are checked
		int numEdges;
		bool perfectHull;
		int duplicated, tripled;
		silEdge_t added; // a one-sided edge the case must have
	};
	const edgeCase_t cases[] = {
		{ "shared edge", { 0, 1, 2, 2, 1, 3 },
		  { { 0, 1, 1, 2 }, { 0, 2, 0, 1 }, { 0, 2, 2, 0 }, { 1, 2, 1, 3 }, { 1, 2, 3, 2 } }, 5, false, 0, 0,
		  { 1, 2, 3, 2 } },
		{ "one triangle", { 0, 1, 2 }, { { 0, 1, 0, 1 }, { 0, 1, 1, 2 }, { 0, 1, 2, 0 } }, 3, false, 0, 0, { 0, 1, 2, 0 } },
		{ "tetrahedron", { 0, 1, 2, 0, 4, 1, 1, 4, 2, 2, 4, 0 },
		  { { 0, 1, 0, 1 }, { 0, 2, 1, 2 }, { 0, 3, 2, 0 }, { 1, 2, 4, 1 }, { 1, 3, 0, 4 }, { 2, 3, 4, 2 } }, 6, true,
		  0, 0, { 0, 1, 0, 1 } },
		// A third triangle on the shared edge (1, 2) in the first triangle's direction ...
		{ "same direction", { 0, 1, 2, 2, 1, 3, 1, 2, 4 }, {}, 8, false, 1, 0, { 2, 3, 1, 2 } },
		// ... and in the second's.
		{ "tripled", { 0, 1, 2, 2, 1, 3, 2, 1, 4 }, {}, 8, false, 0, 1, { 2, 3, 2, 1 } },
		{ "none", {}, {}, 0, true, 0, 0, {} },
	};
	for (const edgeCase_t &c : cases) {
		SCOPED_TRACE(c.name);
		TestCommon().Reset();
		srfTriangles_t *tri = Make(FIVE, c.indexes);
		R_CreateSilIndexes(tri);
		R_IdentifySilEdges(tri, true);
		ASSERT_EQ(tri->numSilEdges, c.numEdges);
		EXPECT_EQ(tri->perfectHull, c.perfectHull);
		EXPECT_EQ(c_duplicatedEdges, c.duplicated);
		EXPECT_EQ(c_tripledEdges, c.tripled);
		if (c.numEdges == 0) {
			EXPECT_EQ(tri->silEdges, nullptr);
			continue;
		}
		const std::vector<silEdge_t> edges(tri->silEdges, tri->silEdges + tri->numSilEdges);
		if (!c.edges.empty()) {
			EXPECT_EQ(edges, c.edges);
		}
		EXPECT_NE(std::find(edges.begin(), edges.end(), c.added), edges.end());
		if (c.duplicated + c.tripled > 0) {
			ASSERT_EQ(TestCommon().dwarnings.size(), 1u);
			char text[96];
			snprintf(text, sizeof(text), "%i duplicated edge directions, %i tripled edges", c.duplicated, c.tripled);
			EXPECT_EQ(TestCommon().dwarnings[0], text);
		} else {
			EXPECT_TRUE(TestCommon().dwarnings.empty());
		}
	}
}

// The same edges, one by one with a map instead of the hash.
std::vector<silEdge_t> ReferenceEdges(const srfTriangles_t *tri) {
	std::vector<silEdge_t> edges;
	std::map<std::pair<int, int>, std::vector<int>> byPair;
	const int planes = tri->numIndexes / 3;
	for (int i = 0; i < tri->numIndexes; i += 3) {
		for (int k = 0; k < 3; k++) {
			const int v1 = tri->silIndexes[i + k], v2 = tri->silIndexes[i + (k + 1) % 3];
			if (v1 == v2) {
				continue;
			}
			std::vector<int> &list = byPair[{ std::min(v1, v2), std::max(v1, v2) }];
			bool matched = false;
			for (auto it = list.rbegin(); it != list.rend() && !matched; ++it) {
				silEdge_t &e = edges[*it];
				if (e.v1 == v2 && e.v2 == v1 && e.p2 == planes) {
					e.p2 = i / 3;
					matched = true;
				}
			}
			if (!matched) {
				list.push_back(static_cast<int>(edges.size()));
				edges.push_back({ i / 3, planes, v1, v2 });
			}
		}
	}
	std::stable_sort(edges.begin(), edges.end(),
					 [](const silEdge_t &a, const silEdge_t &b) { return a.p1 != b.p1 ? a.p1 < b.p1 : a.p2 < b.p2; });
	return edges;
}

TEST_F(SilEdgesTest, LargeMeshKeepsEveryEdge) {
	// 120 400 edges: past the start-up scratch, and a hash far larger than 1024 buckets.
	srfTriangles_t *tri = Grid(200, 200);
	R_CreateSilIndexes(tri);
	R_IdentifySilEdges(tri, false);
	EXPECT_EQ(tri->numSilEdges, 200 * 201 * 2 + 200 * 200);
	EXPECT_FALSE(tri->perfectHull);
	EXPECT_TRUE(TestCommon().dwarnings.empty());
	const std::vector<silEdge_t> edges(tri->silEdges, tri->silEdges + tri->numSilEdges);
	EXPECT_TRUE(edges == ReferenceEdges(tri));

	// A small surface afterwards is found with the small hash again.
	srfTriangles_t *small = Make(FIVE, { 0, 1, 2, 2, 1, 3 });
	R_CreateSilIndexes(small);
	R_IdentifySilEdges(small, false);
	EXPECT_EQ(small->numSilEdges, 5);
}

// [SECTION] Shadow indexes and removal

TEST_F(TriCleanupTest, SamePositionDifferentStSharesOneSilhouetteIndex) {
	// 3 is 0's position with other texture coordinates; the last triangle uses both.
	const std::vector<vert_t> verts = { { 0, 0, 0, 0, 0 }, { 1, 0, 0, 1, 0 }, { 0, 1, 0, 0, 1 }, { 0, 0, 0, 5, 5 },
										{ -0.0f, 1, 0, 0, 1 } };
	srfTriangles_t *tri = Make(verts, { 0, 1, 2, 3, 4, 1, 0, 3, 1 });
	R_CreateSilIndexes(tri);
	// 4 is 2's position: -0 is 0.
	EXPECT_EQ(SilIndexes(tri), (std::vector<glIndex_t>{ 0, 1, 2, 0, 2, 1, 0, 0, 1 }));
	R_RemoveDegenerateTriangles(tri);
	EXPECT_EQ(Printed(), "removed 1 degenerate triangles\n");
	EXPECT_EQ(Indexes(tri), (std::vector<glIndex_t>{ 0, 1, 2, 3, 4, 1 }));
	EXPECT_EQ(SilIndexes(tri), (std::vector<glIndex_t>{ 0, 1, 2, 0, 2, 1 }));
	R_CreateDupVerts(tri);
	EXPECT_EQ(DupVerts(tri), (std::vector<int>{ 3, 0, 4, 2 }));

	// Without the remap every vertex is its own.
	Set(r_useSilRemap, "0");
	R_CreateSilIndexes(tri);
	EXPECT_EQ(SilIndexes(tri), Indexes(tri));
}

TEST_F(TriCleanupTest, DuplicatedTrianglesGoOppositeWindingStays) {
	srfTriangles_t *tri = Make(FIVE, { 0, 1, 2, 1, 2, 0, 0, 2, 1, 2, 0, 1, 1, 2, 3 });
	R_CreateSilIndexes(tri);
	R_RemoveDuplicatedTriangles(tri);
	EXPECT_EQ(Printed(), "removed 2 duplicated triangles\n");
	EXPECT_EQ(Indexes(tri), (std::vector<glIndex_t>{ 0, 1, 2, 0, 2, 1, 1, 2, 3 }));
	EXPECT_EQ(SilIndexes(tri), Indexes(tri));
}

TEST_F(TriCleanupTest, UnusedVertsAreDroppedAndBadIndexesRecoverable) {
	srfTriangles_t *tri = Make(FIVE, { 4, 1, 3 });
	R_CreateSilIndexes(tri);
	R_RemoveUnusedVerts(tri);
	EXPECT_EQ(tri->numVerts, 3);
	EXPECT_EQ(Indexes(tri), (std::vector<glIndex_t>{ 2, 0, 1 }));
	EXPECT_EQ(SilIndexes(tri), Indexes(tri));
	EXPECT_EQ(tri->verts[2].xyz, zxVec3(0, 0, 1));
	EXPECT_EQ(tri->verts[0].xyz, zxVec3(1, 0, 0));

	tri->indexes[1] = 3;
	EXPECT_EQ(ErrorOf([tri] { R_RemoveUnusedVerts(tri); }), "R_RemoveUnusedVerts: bad index");
	tri->indexes[1] = -1;
	EXPECT_EQ(ErrorOf([tri] { R_RemoveUnusedVerts(tri); }), "R_RemoveUnusedVerts: bad index");
}

TEST_F(TriCleanupTest, VertexOfBothPolaritiesIsCopiedOnce) {
	// Vertex 0: one triangle of positive texture polarity, two of negative.
	const std::vector<vert_t> verts = { { 0, 0, 0, 0, 0 }, { 1, 0, 0, 1, 0 }, { 0, 1, 0, 0, 1 }, { 0, -1, 0, 0, 1 },
										{ -1, 0, 0, 1, 0 }, { -1, -1, 0, 1, 1 } };
	srfTriangles_t *tri = Make(verts, { 0, 1, 2, 0, 3, 4, 0, 5, 4 });
	R_CreateSilIndexes(tri);
	R_DuplicateMirroredVertexes(tri);
	ASSERT_EQ(tri->numMirroredVerts, 1);
	EXPECT_EQ(tri->mirroredVerts[0], 0);
	ASSERT_EQ(tri->numVerts, 7);
	EXPECT_EQ(memcmp(&tri->verts[6], &tri->verts[0], sizeof(zxDrawVert)), 0);
	EXPECT_EQ(Indexes(tri), (std::vector<glIndex_t>{ 0, 1, 2, 6, 3, 4, 6, 5, 4 }));
	R_CreateDupVerts(tri);
	EXPECT_EQ(DupVerts(tri), (std::vector<int>{ 6, 0 }));

	// One polarity only: nothing is copied.
	srfTriangles_t *plain = Make(FIVE, { 0, 1, 2 });
	R_DuplicateMirroredVertexes(plain);
	EXPECT_EQ(plain->numMirroredVerts, 0);
	EXPECT_EQ(plain->mirroredVerts, nullptr);
	EXPECT_EQ(plain->numVerts, 5);
}

// [SECTION] The whole preparation

TEST_F(TriCleanupTest, CleanupRunsItsStepsInOrder) {
	// A quad of one positive and one mirrored triangle, a degenerate triangle on two
	// vertices of one position, and an unused far vertex that only the bounds see.
	const std::vector<vert_t> verts = { { 0, 0, 0, 0, 0 }, { 1, 0, 0, 1, 0 }, { 0, 1, 0, 0, 1 },
										{ 1, 1, 0, 0, 0 }, { 0, 0, 0, 3, 3 }, { 4, 5, 6, 0, 0 } };
	srfTriangles_t *tri = Make(verts, { 0, 4, 1, 0, 2, 1, 1, 2, 3 });
	R_CleanupTriangles(tri, true, true, false);
	// Degenerate triangles go before the edges are found: two triangles, five edges.
	EXPECT_EQ(Printed(), "removed 1 degenerate triangles\n");
	EXPECT_EQ(tri->numIndexes, 6);
	EXPECT_EQ(tri->numSilEdges, 5);
	// Mirroring comes after the edges (they keep shadow indexes) and before the pairs.
	ASSERT_EQ(tri->numMirroredVerts, 2);
	EXPECT_EQ(tri->numVerts, 8);
	EXPECT_EQ(Indexes(tri), (std::vector<glIndex_t>{ 0, 7, 6, 1, 2, 3 }));
	EXPECT_EQ(SilIndexes(tri), (std::vector<glIndex_t>{ 0, 2, 1, 1, 2, 3 }));
	EXPECT_EQ(DupVerts(tri), (std::vector<int>{ 6, 1, 7, 2 }));
	EXPECT_EQ(tri->bounds[1], zxVec3(4, 5, 6));
	EXPECT_TRUE(tri->tangentsCalculated);
	EXPECT_NE(tri->facePlanes, nullptr);

	// An index out of range stops before anything is derived.
	srfTriangles_t *bad = Make(FIVE, { 0, 1, 5 });
	EXPECT_EQ(ErrorOf([bad] { R_CleanupTriangles(bad, true, true, false); }), "R_RangeCheckIndexes: index out of range");
	EXPECT_EQ(bad->silIndexes, nullptr);
}

TEST_F(TriCleanupTest, TangentStepFollowsTheFlags) {
	struct flagCase_t {
		bool createNormals, unsmoothed;
		bool dominant;
		float normalZ;
	};
	const flagCase_t cases[] = {
		// (c - a) x (b - a) for a counter-clockwise triangle in x, y.
		{ false, true, true, -1.0f },
		{ true, false, false, -1.0f },
		// The generator keeps the direction of the source's normal (0, 0, 2), made unit length.
		{ false, false, false, 1.0f },
	};
	for (const flagCase_t &c : cases) {
		SCOPED_TRACE(testing::Message() << c.createNormals << c.unsmoothed);
		srfTriangles_t *tri = Make(FIVE, { 0, 1, 2 });
		R_CleanupTriangles(tri, c.createNormals, false, c.unsmoothed);
		EXPECT_EQ(tri->dominantTris != nullptr, c.dominant);
		EXPECT_TRUE(tri->tangentsCalculated);
		EXPECT_NEAR(tri->verts[0].normal.z, c.normalZ, 3e-3f);
		EXPECT_EQ(tri->numSilEdges, 0);
	}
}

TEST_F(TriCleanupTest, DeformInfoKeepsIndexCounts) {
	const std::vector<vert_t> verts = { { 0, 0, 0, 0, 0 }, { 1, 0, 0, 1, 0 }, { 0, 1, 0, 0, 1 },
										{ 0, -1, 0, 0, 1 }, { 0, 0, 0, 7, 7 } };
	srfTriangles_t *src = Make(verts, { 0, 1, 2, 0, 3, 1, 0, 4, 1 });
	deformInfo_t *deform = R_BuildDeformInfo(src->numVerts, src->verts, src->numIndexes, src->indexes, true);
	EXPECT_EQ(Printed(), "");
	EXPECT_EQ(deform->numSourceVerts, 5);
	EXPECT_EQ(deform->numIndexes, 9);
	EXPECT_EQ(deform->numMirroredVerts, 2);
	EXPECT_EQ(deform->numOutputVerts, 7);
	EXPECT_EQ(deform->silIndexes[7], 0);
	EXPECT_NE(deform->silEdges, nullptr);
	EXPECT_NE(deform->dominantTris, nullptr);
	EXPECT_NE(deform->dupVerts, nullptr);
	EXPECT_EQ(R_DeformInfoMemoryUsed(deform), int(sizeof(deformInfo_t)) + 9 * 4 * 2 + deform->numSilEdges * 16 +
												  7 * 20 + 2 * 4 + deform->numDupVerts * 8);
	R_FreeDeformInfo(deform);

	EXPECT_EQ(ErrorOf([src] { R_BuildDeformInfo(src->numVerts - 1, src->verts, 9, src->indexes, false); }),
			  "R_RangeCheckIndexes: index out of range");
}

// [SECTION] Dominant triangles and tangents

TEST_F(TangentsTest, DominantTriangles) {
	// Vertex 0: triangles of area 1 and 4; vertex 3's only triangle has no area.
	const std::vector<vert_t> verts = { { 0, 0, 0, 0, 0 }, { 1, 0, 0, 1, 0 }, { 0, 1, 0, 0, 1 }, { 5, 5, 5, 0, 0 },
										{ 6, 6, 6, 1, 0 }, { 7, 7, 7, 0, 1 }, { -2, 0, 0, 2, 0 }, { 0, -2, 0, 0, 2 } };
	srfTriangles_t *tri = Make(verts, { 0, 1, 2, 3, 4, 5, 6, 0, 7 });
	R_BuildDominantTris(tri);
	const dominantTri_t &big = tri->dominantTris[0];
	EXPECT_EQ(big.v2, 7);
	EXPECT_EQ(big.v3, 6);
	EXPECT_FLOAT_EQ(big.normalizationScale[2], 0.25f);
	// d0 = (0,-2,0) st (0,2), d1 = (-2,0,0) st (2,0): tangent d0 * 0 - d1 * 2 = (4,0,0).
	EXPECT_FLOAT_EQ(big.normalizationScale[0], -0.25f);
	EXPECT_FLOAT_EQ(big.normalizationScale[1], -1.0f);
	EXPECT_EQ(tri->dominantTris[3].normalizationScale[2], 999.99994f);
	EXPECT_EQ(tri->dominantTris[3].v2, 4);
	EXPECT_EQ(tri->dominantTris[1].v2, 2);
	EXPECT_EQ(tri->dominantTris[1].v3, 0);
	EXPECT_FLOAT_EQ(tri->dominantTris[1].normalizationScale[2], 1.0f);
}

TEST_F(TangentsTest, DuplicateVertsShareNormalsOnly) {
	// Two faces at a right angle meet along 0 - 2; vertex 3 is 0's position with its own st.
	const std::vector<vert_t> verts = { { 0, 0, 0, 0, 0 }, { 1, 0, 0, 1, 0 }, { 0, 1, 0, 0, 1 }, { 0, 0, 0, 0, 1 },
										{ 0, 0, 1, -1, 0 } };
	srfTriangles_t *tri = Make(verts, { 0, 1, 2, 3, 2, 4 });
	R_CleanupTriangles(tri, true, false, false);
	ASSERT_EQ(DupVerts(tri), (std::vector<int>{ 3, 0 }));
	zxVec3 expected = zxVec3(0, 0, -1) + zxVec3(-1, 0, 0);
	expected.Normalize();
	for (int v : { 0, 3 }) {
		// The tangent code's reciprocal square root is an estimate.
		EXPECT_NEAR((tri->verts[v].normal - expected).Length(), 0.0f, 3e-3f) << v;
	}
	EXPECT_GT((tri->verts[0].tangents[0] - tri->verts[3].tangents[0]).Length(), 0.1f);
}

TEST_F(TangentsTest, GeneratorCallbacks) {
	const SMikkTSpaceInterface &mk = mikkTSpaceInterface.mkInterface;
	EXPECT_EQ(mk.m_alloc, &mkAlloc);
	EXPECT_EQ(mk.m_free, &mkFree);
	EXPECT_EQ(mk.m_getNumFaces, &mkGetNumFaces);
	EXPECT_EQ(mk.m_getNumVerticesOfFace, &mkGetNumVerticesOfFace);
	EXPECT_EQ(mk.m_getPosition, &mkGetPosition);
	EXPECT_EQ(mk.m_getNormal, &mkGetNormal);
	EXPECT_EQ(mk.m_getTexCoord, &mkGetTexCoord);
	EXPECT_EQ(mk.m_setTSpaceBasic, &mkSetTSpaceBasic);
	EXPECT_EQ(mk.m_setTSpace, nullptr);

	srfTriangles_t *tri = Make(FIVE, { 0, 1, 2, 1, 3, 4 });
	SMikkTSpaceContext ctx = { &mikkTSpaceInterface.mkInterface, tri };
	EXPECT_EQ(mk.m_getNumFaces(&ctx), 2);
	EXPECT_EQ(mk.m_getNumVerticesOfFace(&ctx, 1), 3);
	float out[3];
	mk.m_getPosition(&ctx, out, 1, 1);
	EXPECT_EQ(zxVec3(out[0], out[1], out[2]), zxVec3(1, 1, 0));
	mk.m_getNormal(&ctx, out, 1, 2);
	EXPECT_EQ(zxVec3(out[0], out[1], out[2]), zxVec3(0, 0, 1));
	EXPECT_EQ(tri->verts[4].normal, zxVec3(0, 0, 2));
	mk.m_getTexCoord(&ctx, out, 0, 1);
	EXPECT_EQ(out[0], 1.0f);
	EXPECT_EQ(out[1], 0.0f);
	void *p = mk.m_alloc(&ctx, 64);
	ASSERT_NE(p, nullptr);
	mk.m_free(&ctx, p);

	// A tangent off the surface: N = (0,0,1), B = N x T, first tangent B x N, second -B.
	const float tangent[3] = { 2, 2, 2 };
	mk.m_setTSpaceBasic(&ctx, tangent, -1.0f, 1, 2);
	const zxDrawVert &v = tri->verts[4];
	const float r = 1.0f / sqrtf(2.0f);
	EXPECT_EQ(v.normal, zxVec3(0, 0, 1));
	EXPECT_NEAR((v.tangents[0] - zxVec3(r, r, 0)).Length(), 0.0f, 1e-6f);
	EXPECT_NEAR((v.tangents[1] - zxVec3(r, -r, 0)).Length(), 0.0f, 1e-6f);

	// The generator's success makes the tangents current; its failure (here a face count it
	// refuses before reading a corner) leaves them as they were.
	R_DeriveTangentsWithoutNormals(tri);
	EXPECT_TRUE(tri->tangentsCalculated);
	tri->tangentsCalculated = false;
	const int numIndexes = tri->numIndexes;
	tri->numIndexes = 3 * 20000000;
	R_DeriveTangentsWithoutNormals(tri);
	tri->numIndexes = numIndexes;
	EXPECT_FALSE(tri->tangentsCalculated);
}

} // namespace
