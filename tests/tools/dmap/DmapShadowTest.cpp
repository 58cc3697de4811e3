// Shadow volumes of the world's lights: what the occluder clipping keeps at each level, which
// edges make silhouettes, the layout of the caps and silhouettes, welding and the tidying of a
// joined volume, and what the driver prints and writes.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/ShadowsSwitch.h"
#include "tests/tools/dmap/DmapTest.h"
#include "zxlib/Heap.h"

namespace dmaptest {
namespace {

using Corners = std::vector<std::vector<zxVec3>>;

// The light, and the far plane the silhouettes are projected onto: 1000 units below it.
const zxVec3 LIGHT(100, 200, 300);
const zxPlane FAR_PLANE(0, 0, 1, 700);

struct capsAndVolume_t {
	std::vector<zxVec4> verts;
	std::vector<glIndex_t> indexes;
	optimizedShadow_t shadow = {};
};

class DmapShadow : public DmapTest {
protected:
	void SetUp() override {
		DmapTest::SetUp();
		testsupport::EnableShadows();
	}
	void TearDown() override {
		for (optimizedShadow_t &s : results) {
			Mem_Free(s.verts);
			Mem_Free(s.indexes);
		}
		results.clear();
		DmapTest::TearDown();
	}
	// Front caps as the renderer hands them over: corners relative to the light, each triangle
	// wound clockwise seen from above (facing the light over it), on vertexes of its own.
	const optimizedShadow_t &Optimize(const Corners &tris, int level, int numIndexes = -1) {
		caps.verts.clear();
		caps.indexes.clear();
		for (const auto &t : tris) {
			for (const zxVec3 &c : t) {
				const zxVec3 p = LIGHT + c;
				caps.indexes.push_back(static_cast<glIndex_t>(caps.verts.size()));
				caps.verts.emplace_back(p.x, p.y, p.z, 1.0f);
			}
		}
		dmapGlobals.shadowOptLevel = static_cast<shadowOptLevel_t>(level);
		host.printed.clear();
		results.push_back(SuperOptimizeOccluders(caps.verts.data(), caps.indexes.data(),
			numIndexes < 0 ? static_cast<int>(caps.indexes.size()) : numIndexes, FAR_PLANE, LIGHT));
		return results.back();
	}
	// The runs: front caps into the first P vertexes, rear caps the same turned round on P + i,
	// which lie on the far plane on the ray from the light through vertex i; returns P.
	static int ExpectLayout(const optimizedShadow_t &s) {
		EXPECT_EQ(s.numFrontCapIndexes, s.numRearCapIndexes);
		EXPECT_EQ(s.totalIndexes, s.numFrontCapIndexes + s.numRearCapIndexes + s.numSilPlaneIndexes);
		for (int i = 0; i < s.totalIndexes; i++) {
			EXPECT_GE(s.indexes[i], 0);
			EXPECT_LT(s.indexes[i], s.numVerts);
		}
		if (s.numFrontCapIndexes == 0) {
			return 0;
		}
		const int n = s.numFrontCapIndexes;
		const int p = s.indexes[n] - s.indexes[2];
		for (int k = 0; k < n; k += 3) {
			for (int j = 0; j < 3; j++) {
				EXPECT_LT(s.indexes[k + j], p);
				EXPECT_EQ(s.indexes[n + k + j], p + s.indexes[k + 2 - j]);
			}
		}
		EXPECT_LE(2 * p, s.numVerts);
		for (int i = 0; i < p; i++) {
			const zxVec3 near = s.verts[i] - LIGHT;
			const zxVec3 far = s.verts[p + i] - LIGHT;
			EXPECT_NEAR(FAR_PLANE.Distance(s.verts[p + i]), 0.0f, 0.01f);
			EXPECT_LT(near.Cross(far).Length(), 0.01f * near.Length() * far.Length());
			EXPECT_GT(near * far, 0.0f);
		}
		return p;
	}
	static int Printed(const std::string &printed, const char *label) {
		const size_t at = printed.find(label);
		if (at == std::string::npos) {
			return -1;
		}
		size_t start = printed.rfind('\n', at);
		start = start == std::string::npos ? 0 : start + 1;
		return atoi(printed.c_str() + start);
	}
	capsAndVolume_t caps;
	std::vector<optimizedShadow_t> results;
};

// A caster 64 below the light covering far more than the one 128 below.
const std::vector<zxVec3> NEAR_BIG = { zxVec3(-1000, -1000, -64), zxVec3(-1000, 2000, -64), zxVec3(2000, -1000, -64) };
const std::vector<zxVec3> FAR_SMALL = { zxVec3(10, 10, -128), zxVec3(10, 20, -128), zxVec3(20, 10, -128) };
// One covering x < 0 around the light's foot, and one below it across x = 0.
const std::vector<zxVec3> NEAR_HALF = { zxVec3(0, -1000, -64), zxVec3(-2000, 0, -64), zxVec3(0, 1000, -64) };
const std::vector<zxVec3> FAR_ACROSS = { zxVec3(-20, -10, -128), zxVec3(-20, 10, -128), zxVec3(20, 0, -128) };

TEST_F(DmapShadow, HiddenPartsGoAsTheLevelAsks) {
	for (int level = 2; level <= 5; level++) {
		SCOPED_TRACE(level);
		const optimizedShadow_t &hidden = Optimize({ NEAR_BIG, FAR_SMALL }, level);
		EXPECT_EQ(hidden.numFrontCapIndexes, 3);
		EXPECT_EQ(Printed(host.printed, "triangles completely invisible"), 1) << host.printed;
		EXPECT_EQ(Printed(host.printed, "triangles completely visible"), 1);
		ExpectLayout(hidden);

		const optimizedShadow_t &partly = Optimize({ NEAR_HALF, FAR_ACROSS }, level);
		EXPECT_EQ(Printed(host.printed, "triangles fragmented"), 1) << host.printed;
		const int p = ExpectLayout(partly);
		// the lower caster's corners that stay: all of them at level 2, none left of x = 0 above
		float leftmost = 1e9f;
		for (int i = 0; i < p; i++) {
			const zxVec3 v = partly.verts[i] - LIGHT;
			if (v.z < -100) {
				leftmost = std::min(leftmost, v.x);
			}
		}
		if (level == 2) {
			EXPECT_FLOAT_EQ(leftmost, -20.0f);
			EXPECT_EQ(partly.numFrontCapIndexes, 6);
		} else {
			EXPECT_GT(leftmost, -0.2f);
			EXPECT_LT(leftmost, 20.0f);
		}
	}
}

TEST_F(DmapShadow, OnlyUnsharedEdgesMakeSilhouettes) {
	const Corners square = { { zxVec3(0, 0, -64), zxVec3(0, 64, -64), zxVec3(64, 0, -64) },
		{ zxVec3(64, 0, -64), zxVec3(0, 64, -64), zxVec3(64, 64, -64) } };
	const Corners lone = { FAR_SMALL };
	for (int level = 2; level <= 5; level++) {
		SCOPED_TRACE(level);
		// two triangles each for four edges and for three
		const optimizedShadow_t &s = Optimize(square, level);
		EXPECT_EQ(s.numSilPlaneIndexes, 24);
		EXPECT_EQ(s.numFrontCapIndexes, 6);
		ExpectLayout(s);
		const optimizedShadow_t &t = Optimize(lone, level);
		EXPECT_EQ(t.numSilPlaneIndexes, 18);
		ExpectLayout(t);
	}
}

TEST_F(DmapShadow, FewerThanThreeIndexesGiveNothing) {
	for (int count : { 0, 2 }) {
		const optimizedShadow_t &s = Optimize({ FAR_SMALL }, 3, count);
		EXPECT_EQ(s.numVerts, 0);
		EXPECT_EQ(s.totalIndexes, 0);
		EXPECT_EQ(s.numFrontCapIndexes + s.numRearCapIndexes + s.numSilPlaneIndexes, 0);
		EXPECT_EQ(host.printed,
			"ClipOccluders: 0 triangles\n0 triangles completely invisible\n0 triangles completely visible\n"
			"0 triangles fragmented\n0 shadowing fragments before optimization\n");
	}
}

// A joined volume of the given vertexes and index runs.
srfTriangles_t *Volume(const std::vector<zxVec3> &verts, const std::vector<glIndex_t> &indexes, int noCaps, int noFrontCaps) {
	srfTriangles_t *tri = R_AllocStaticTriSurf();
	tri->numVerts = static_cast<int>(verts.size());
	R_AllocStaticTriSurfShadowVerts(tri, tri->numVerts);
	for (int i = 0; i < tri->numVerts; i++) {
		tri->shadowVertexes[i].xyz.Set(verts[i].x, verts[i].y, verts[i].z, 0.5f);
	}
	R_AllocStaticTriSurfIndexes(tri, static_cast<int>(indexes.size()));
	tri->numIndexes = static_cast<int>(indexes.size());
	std::copy(indexes.begin(), indexes.end(), tri->indexes);
	tri->numShadowIndexesNoCaps = noCaps;
	tri->numShadowIndexesNoFrontCaps = noFrontCaps;
	return tri;
}

TEST_F(DmapShadow, TheJoinedVolumeIsWeldedPerAxisAndTidied) {
	const struct {
		zxVec3 offset;
		bool joins;
	} welds[] = {
		{ zxVec3(0.09f, 0, 0), true }, { zxVec3(0, 0.09f, 0.09f), true }, { zxVec3(-0.09f, 0.09f, -0.09f), true },
		{ zxVec3(0.1f, 0, 0), false }, { zxVec3(0, 0, -0.1f), false }, { zxVec3(0.09f, 0.09f, 0.1f), false },
	};
	for (const auto &w : welds) {
		SCOPED_TRACE(w.offset.ToString());
		srfTriangles_t *tri =
			Volume({ zxVec3(0, 0, 0), w.offset, zxVec3(50, 0, 0), zxVec3(0, 50, 0) }, { 0, 2, 3, 1, 3, 2 }, 0, 0);
		CleanupOptimizedShadowTris(tri);
		EXPECT_EQ(tri->numVerts, w.joins ? 3 : 4);
		EXPECT_EQ(tri->indexes[3], w.joins ? 0 : 1);
		EXPECT_EQ(tri->numIndexes, 6);
		EXPECT_EQ(tri->shadowVertexes[1].xyz.w, 1.0f);
		R_FreeStaticTriSurf(tri);
	}

	// quads of a a' b b' and b c (a b b' a' a b'), the first two one edge both ways; a rear cap;
	// a front cap and one with a repeated corner
	srfTriangles_t *tri = Volume({ zxVec3(0, 0, 0), zxVec3(10, 0, 0), zxVec3(0, 0, -100), zxVec3(10, 0, -100),
									 zxVec3(20, 10, 0), zxVec3(20, 10, -100) },
		{ 0, 1, 3, 2, 0, 3, 1, 0, 2, 3, 1, 2, 1, 4, 5, 3, 1, 5, 2, 3, 5, 4, 1, 0, 0, 0, 1 }, 18, 21);
	host.printed.clear();
	CleanupOptimizedShadowTris(tri);
	EXPECT_EQ(std::vector<glIndex_t>(tri->indexes, tri->indexes + tri->numIndexes),
		(std::vector<glIndex_t>{ 1, 4, 5, 3, 1, 5, 2, 3, 5, 4, 1, 0 }));
	EXPECT_EQ(tri->numShadowIndexesNoCaps, 6);
	EXPECT_EQ(tri->numShadowIndexesNoFrontCaps, 9);
	EXPECT_NE(host.printed.find("removed 1 degenerate triangles from shadow\n"), std::string::npos) << host.printed;
	R_FreeStaticTriSurf(tri);

	tri = Volume({ zxVec3(0, 0, 0), zxVec3(10, 0, 0), zxVec3(0, 10, 0) }, { 0, 1, 3 }, 0, 0);
	host.errors.clear();
	EXPECT_THROW(CleanupOptimizedShadowTris(tri), zxException);
	ASSERT_EQ(host.errors.size(), 1u);
	EXPECT_EQ(host.errors[0], "CleanupOptimizedShadowTris: index out of range");
	R_FreeStaticTriSurf(tri);
}

TEST_F(DmapShadow, SilhouetteKeysKeepLargeIndexesApart) {
	// the 32-bit key put the smaller index in 15 bits: 32 768 + 1 ran into the larger's bits
	EXPECT_NE(SilEdgeKey(70000, 32769) >> 1, SilEdgeKey(70001, 1) >> 1);
	EXPECT_EQ(SilEdgeKey(70000, 40000) ^ SilEdgeKey(40000, 70000), 1u);
	// below 32 768 they order as the 32-bit keys did
	const int pairs[][2] = { { 1, 2 }, { 2, 1 }, { 0, 32767 }, { 32767, 100 }, { 5, 4 }, { 4, 6 }, { 300, 299 } };
	for (const auto &a : pairs) {
		for (const auto &b : pairs) {
			const auto old = [](int x, int y) {
				return x > y ? (static_cast<uint32_t>(x) << 16) | (static_cast<uint32_t>(y) << 1)
							 : (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) << 1) | 1u;
			};
			EXPECT_EQ(SilEdgeKey(a[0], a[1]) < SilEdgeKey(b[0], b[1]), old(a[0], a[1]) < old(b[0], b[1]));
		}
	}
}

// The shadow blocks of a written file: name and the five counts.
struct shadowBlock_t {
	std::string name;
	int numVerts, noCaps, noFrontCaps, numIndexes, planeBits;
};

std::vector<shadowBlock_t> ShadowBlocks(const std::string &text) {
	std::vector<shadowBlock_t> blocks;
	for (size_t at = text.find("shadowModel { /* name = */ \""); at != std::string::npos;
		 at = text.find("shadowModel { /* name = */ \"", at + 1)) {
		shadowBlock_t b;
		const size_t nameStart = at + 28;
		b.name = text.substr(nameStart, text.find('"', nameStart) - nameStart);
		const size_t counts = text.find("/* numVerts = */", nameStart);
		if (sscanf(text.c_str() + counts,
				"/* numVerts = */ %d /* noCaps = */ %d /* noFrontCaps = */ %d /* numIndexes = */ %d /* planeBits = */ %d",
				&b.numVerts, &b.noCaps, &b.noFrontCaps, &b.numIndexes, &b.planeBits) == 5) {
			blocks.push_back(b);
		}
	}
	return blocks;
}

TEST_F(DmapShadow, TheDriverWritesEachLightsVolumeAtEveryLevel) {
	for (int level = 1; level <= 5; level++) {
		SCOPED_TRACE(level);
		const std::string out = Run("dmap shadowOpt " + std::to_string(level) + " noCM noAAS tworooms");
		ASSERT_TRUE(host.errors.empty()) << host.errors[0];
		const std::vector<shadowBlock_t> blocks = ShadowBlocks(fs->DiskFile("maps/tworooms.proc"));
		ASSERT_EQ(blocks.size(), 2u) << out;
		EXPECT_EQ(blocks[0].name, "_prelight_light_1");
		EXPECT_EQ(blocks[1].name, "_prelight_light_2");
		int triangles = 0;
		for (const shadowBlock_t &b : blocks) {
			EXPECT_LE(b.noCaps, b.noFrontCaps);
			EXPECT_LE(b.noFrontCaps, b.numIndexes);
			EXPECT_GT(b.noCaps, 0);
			triangles += b.numIndexes / 3;
		}
		EXPECT_EQ(Printed(out, " total shadow triangles\n"), triangles) << out;
		size_t headers = 0;
		for (size_t at = out.find("----- CreateLightShadow "); at != std::string::npos; at = out.find("----- CreateLightShadow ", at + 1)) {
			headers++;
		}
		EXPECT_EQ(headers, 2u);
		EXPECT_EQ(out.find("ClipOccluders:") != std::string::npos, level >= 2);
	}

	const std::string none = Run("dmap shadowOpt 0 noCM noAAS tworooms");
	EXPECT_EQ(fs->DiskFile("maps/tworooms.proc").find("shadowModel"), std::string::npos);
	EXPECT_EQ(none.find("CreateLightShadow"), std::string::npos);
	EXPECT_NE(none.find("\n0 total shadow triangles\n"), std::string::npos);
}

TEST_F(DmapShadow, ALightWithoutShadowsWritesNoneAndSeeThroughCastersKeepTheirCaps) {
	Run("dmap shadowOpt 3 noCM noAAS tworooms");
	std::vector<shadowBlock_t> opaque = ShadowBlocks(fs->DiskFile("maps/tworooms.proc"));
	ASSERT_EQ(opaque.size(), 2u);
	EXPECT_LT(opaque[0].noCaps, opaque[0].numIndexes);

	std::string text = ReadDisk(std::string(NORV_SOURCE_ROOT "base/maps/tworooms.map"));
	const size_t light = text.find("\"name\" \"light_1\"");
	ASSERT_NE(light, std::string::npos);
	AddMap("noshadows", text.substr(0, light) + "\"noshadows\" \"1\"\n" + text.substr(light));
	Run("dmap shadowOpt 3 noCM noAAS noshadows");
	ASSERT_TRUE(host.errors.empty()) << host.errors[0];
	std::vector<shadowBlock_t> blocks = ShadowBlocks(fs->DiskFile("maps/noshadows.proc"));
	ASSERT_EQ(blocks.size(), 1u);
	EXPECT_EQ(blocks[0].name, "_prelight_light_2");

	// the pillar of room A made of glass that casts shadows
	std::string glass = ReadDisk(std::string(NORV_SOURCE_ROOT "base/maps/tworooms.map"));
	const size_t pillar = glass.find("( 1 0 0 -128 )");
	ASSERT_NE(pillar, std::string::npos) << "the pillar's +x side";
	const size_t start = glass.rfind("{\n", pillar);
	const size_t end = glass.find("}\n", pillar);
	std::string brush = glass.substr(start, end - start);
	for (size_t at = brush.find("textures/base/wall"); at != std::string::npos; at = brush.find("textures/base/wall", at)) {
		brush.replace(at, 18, "textures/test/shadowglass");
	}
	AddMap("glasspillar", glass.substr(0, start) + brush + glass.substr(end));
	Run("dmap shadowOpt 3 noCM noAAS glasspillar");
	ASSERT_TRUE(host.errors.empty()) << host.errors[0];
	blocks = ShadowBlocks(fs->DiskFile("maps/glasspillar.proc"));
	ASSERT_EQ(blocks.size(), 2u);
	EXPECT_EQ(blocks[0].noCaps, blocks[0].numIndexes);
	EXPECT_EQ(blocks[0].noFrontCaps, blocks[0].numIndexes);
}

} // namespace
} // namespace dmaptest
