// Triangle surfaces: freeing now and at the end of the frame, sharing, the geometric
// services, the index check and the memory report.

#include <cstdio>
#include <type_traits>

#include "tests/renderer/RendererTest.h"

namespace {

// Builds small triangle surfaces and checks who frees their arrays, when that happens and what the
// memory report then says. SetUp clears out the built-in models' surfaces so that counts begin at
// zero, and Make gives vertices whose positions tell them apart. A surface is either freed inside
// its test or left in live for TearDown; doing both would free it twice. Counts are parsed from
// printed text, and ownership is probed by asking for arrays of the same size again and comparing
// pointers with those that should still be held.
class TriSurfTest : public zxRendererTest {
protected:
	// The allocators' counts start from nothing: the built-in models' surfaces go first.
	void SetUp() override {
		zxRendererTest::SetUp();
		renderModelManager->Shutdown();
		// While frame memory exists, freed surfaces are only queued and still count; the purge
		// empties that queue before a test starts.
		R_PurgeTriSurfData(frameData);
	}
	void TearDown() override {
		for (srfTriangles_t *tri : live) {
			R_ReallyFreeStaticTriSurf(tri);
		}
		zxRendererTest::TearDown();
	}

	// A surface of numVerts vertices at (i, 2i, 3i) and the given triangles.
	srfTriangles_t *Make(int numVerts, std::vector<glIndex_t> indexes, bool keep = false) {
		srfTriangles_t *tri = R_AllocStaticTriSurf();
		tri->numVerts = numVerts;
		tri->numIndexes = static_cast<int>(indexes.size());
		R_AllocStaticTriSurfVerts(tri, numVerts);
		R_AllocStaticTriSurfIndexes(tri, tri->numIndexes);
		for (int i = 0; i < numVerts; i++) {
			tri->verts[i].Clear();
			tri->verts[i].xyz.Set(float(i), float(2 * i), float(3 * i));
			tri->verts[i].normal.Set(0, 0, 1);
			tri->verts[i].tangents[0].Set(1, 0, 0);
		}
		for (size_t i = 0; i < indexes.size(); i++) {
			tri->indexes[i] = indexes[i];
		}
		// Keep only surfaces that the test will not free itself: TearDown frees each entry of
		// live.
		if (keep) {
			live.push_back(tri);
		}
		return tri;
	}

	static std::string Report() {
		TestCommon().printed.clear();
		R_ShowTriSurfMemory_f(zxCmdArgs());
		return Printed();
	}

	// Reads the first line of the report, so "     0 kB in 2 triangle surfaces" gives 2. Both
	// numbers must parse, otherwise the result is -1, which matches no expected count.
	static int ActiveSurfaces() {
		int kB = 0, count = -1;
		return sscanf(Report().c_str(), "%d kB in %d triangle surfaces", &kB, &count) == 2 ? count : -1;
	}

	std::vector<srfTriangles_t *> live;
};

// A static vertex-cache buffer owned by the handle.
void Cache(vertCache_t **handle) {
	static char bytes[16];
	vertexCache.Alloc(bytes, sizeof(bytes), handle);
}

// Static buffers not yet freed.
int LiveCaches() {
	TestCommon().Reset();
	vertexCache.List();
	const std::string text = TestCommon().printed;
	// List prints the streaming buffers first and the active static headers on the second line, as
	// in "    1 active static headers"; atoi skips the blanks and stops after the number. A buffer
	// already queued for freeing is no longer in this count.
	const size_t line = text.find('\n');
	return atoi(text.c_str() + line + 1);
}

TEST_F(TriSurfTest, FreeingWaitsForTheEndOfTheFrameWhileFrameMemoryExists) {
	srfTriangles_t *a = Make(3, { 0, 1, 2 });
	srfTriangles_t *b = Make(4, { 0, 1, 2 });
	EXPECT_EQ(ActiveSurfaces(), 2);
	R_FreeStaticTriSurf(a);
	R_FreeStaticTriSurf(b);
	R_FreeStaticTriSurf(nullptr);
	// Still whole for the back end.
	EXPECT_EQ(ActiveSurfaces(), 2);
	EXPECT_EQ(a->verts[2].xyz.z, 6.0f);
	EXPECT_EQ(frameData->firstDeferredFreeTriSurf, a);
	EXPECT_EQ(frameData->lastDeferredFreeTriSurf, b);

	// Both ends of the queue are tried. Nothing follows b, so a check for a following entry alone
	// would let its second free through.
	EXPECT_EQ(ErrorOf([a] { R_FreeStaticTriSurf(a); }), "fatal: R_FreeStaticTriSurf: freed a freed triangle");
	EXPECT_EQ(ErrorOf([b] { R_FreeStaticTriSurf(b); }), "fatal: R_FreeStaticTriSurf: freed a freed triangle");

	R_ToggleSmpFrame();
	EXPECT_EQ(ActiveSurfaces(), 0);
	EXPECT_EQ(frameData->firstDeferredFreeTriSurf, nullptr);

	// Without frame memory the surface goes at once.
	R_ShutdownFrameData();
	R_FreeStaticTriSurf(Make(3, { 0, 1, 2 }));
	EXPECT_EQ(ActiveSurfaces(), 0);
}

// Ten vertices are enough to bring in a whole 1024 kB vertex block. The queued surface holds on to
// it until the purge, after which the block itself is gone, not merely empty.
TEST_F(TriSurfTest, PurgeEmptiesTheDeferredListAndReturnsEmptyBlocks) {
	R_FreeStaticTriSurf(Make(10, { 0, 1, 2 }));
	const std::string before = Report();
	EXPECT_NE(before.find("  1024 kB vertex memory"), std::string::npos) << before;
	R_PurgeTriSurfData(frameData);
	EXPECT_EQ(frameData->firstDeferredFreeTriSurf, nullptr);
	const std::string after = Report();
	EXPECT_NE(after.find("     0 kB vertex memory (0 kB free in 0 blocks, 0 empty base blocks)\n"), std::string::npos)
		<< after;
}

TEST_F(TriSurfTest, ALightSurfaceLeavesItsAmbientSurfaceArraysAlone) {
	srfTriangles_t *ambient = Make(4, { 0, 1, 2, 0, 2, 3 }, true);
	srfTriangles_t *light = R_AllocStaticTriSurf();
	light->ambientSurface = ambient;
	light->numVerts = ambient->numVerts;
	light->numIndexes = ambient->numIndexes;
	R_ReferenceStaticTriSurfVerts(light, ambient);
	R_ReferenceStaticTriSurfIndexes(light, ambient);
	Cache(&light->ambientCache); // the ambient surface's
	Cache(&light->lightingCache);
	Cache(&light->indexCache);
	EXPECT_EQ(R_TriSurfMemory(light), static_cast<int>(sizeof(srfTriangles_t)));

	const int live = LiveCaches();
	R_ReallyFreeStaticTriSurf(light);
	// Of the three handles just filled, lightingCache and indexCache go; ambientCache stays,
	// because the ambient surface owns that buffer.
	EXPECT_EQ(LiveCaches(), live - 2);

	// Had the arrays gone back to their pools, the same requests would be handed them.
	srfTriangles_t *probe = Make(4, { 0, 1, 2, 0, 2, 3 }, true);
	EXPECT_NE(probe->verts, ambient->verts);
	EXPECT_NE(probe->indexes, ambient->indexes);
	EXPECT_EQ(ambient->verts[3].xyz.y, 6.0f);
	EXPECT_EQ(ambient->indexes[5], 3);
}

TEST_F(TriSurfTest, ShadowCachesAreFreedOnlyByTheirOwner) {
	// A shadow cache is the surface's own when it has shadow vertices or vertices of its own. With
	// neither, the buffer belongs to another surface, and both buffer and handle must be left as
	// they are.
	struct {
		bool ownsShadowVerts, ownsVerts;
		int frees;
	} cases[] = { { false, false, 0 }, { true, false, 1 }, { false, true, 1 } };
	for (const auto &c : cases) {
		srfTriangles_t *tri = R_AllocStaticTriSurf();
		tri->numVerts = 4;
		if (c.ownsShadowVerts) {
			R_AllocStaticTriSurfShadowVerts(tri, 4);
		}
		if (c.ownsVerts) {
			R_AllocStaticTriSurfVerts(tri, 4);
		}
		Cache(&tri->shadowCache);
		const int live = LiveCaches();
		R_FreeStaticTriSurfVertexCaches(tri);
		EXPECT_EQ(live - LiveCaches(), c.frees);
		EXPECT_EQ(tri->shadowCache == nullptr, c.frees == 1);
		tri->shadowCache = nullptr;
		R_ReallyFreeStaticTriSurf(tri);
	}
}

TEST_F(TriSurfTest, ADeformedSurfaceKeepsItsTopology) {
	// The topology comes from a deform info, as the deformers build it.
	srfTriangles_t *source = Make(4, { 0, 1, 2, 0, 2, 3 });
	deformInfo_t *info = static_cast<deformInfo_t *>(R_ClearedStaticAlloc(sizeof(deformInfo_t)));
	info->numIndexes = 6;
	info->indexes = source->indexes;
	info->numOutputVerts = 4;
	// The index array now belongs to info. Without this line, freeing source would return the
	// array to its pool while info still points to it.
	source->indexes = nullptr;
	R_ReallyFreeStaticTriSurf(source);
	EXPECT_EQ(R_DeformInfoMemoryUsed(info), static_cast<int>(sizeof(deformInfo_t) + 6 * sizeof(glIndex_t)));

	srfTriangles_t *tri = R_AllocStaticTriSurf();
	tri->deformedSurface = true;
	tri->numVerts = 4;
	tri->numIndexes = 6;
	R_AllocStaticTriSurfVerts(tri, 4);
	R_AllocStaticTriSurfShadowVerts(tri, 4);
	R_AllocStaticTriSurfPlanes(tri, 6);
	tri->indexes = info->indexes;
	R_ReallyFreeStaticTriSurf(tri);

	srfTriangles_t *probe = Make(4, { 0, 1, 2, 0, 2, 3 }, true);
	EXPECT_NE(probe->indexes, info->indexes);
	EXPECT_EQ(info->indexes[5], 3);
	R_FreeDeformInfo(info);
}

TEST_F(TriSurfTest, MergeCopyBoundAndReverse) {
	srfTriangles_t *a = Make(3, { 0, 1, 2 }, true);
	srfTriangles_t *b = Make(4, { 0, 1, 2, 0, 2, 3 }, true);
	// The second surface's indexes move up by the first one's vertex count: b's 0, 1, 2, 0, 2, 3
	// plus 3 give 3, 4, 5, 3, 5, 6. Its vertices follow a's, so b's vertex 3 lands at 6.
	srfTriangles_t *merged = R_MergeTriangles(a, b);
	live.push_back(merged);
	ASSERT_EQ(merged->numVerts, 7);
	ASSERT_EQ(merged->numIndexes, 9);
	const glIndex_t expected[9] = { 0, 1, 2, 3, 4, 5, 3, 5, 6 };
	for (int i = 0; i < 9; i++) {
		EXPECT_EQ(merged->indexes[i], expected[i]) << i;
	}
	EXPECT_EQ(merged->verts[3].xyz, b->verts[0].xyz);
	EXPECT_EQ(merged->verts[6].xyz, b->verts[3].xyz);

	srfTriangles_t *empty = R_MergeSurfaceList(nullptr, 0);
	live.push_back(empty);
	EXPECT_EQ(empty->numVerts, 0);
	EXPECT_EQ(empty->verts, nullptr);
	EXPECT_EQ(empty->indexes, nullptr);

	srfTriangles_t *copy = R_CopyStaticTriSurf(b);
	live.push_back(copy);
	EXPECT_NE(copy->verts, b->verts);
	EXPECT_EQ(copy->numIndexes, 6);
	EXPECT_EQ(copy->indexes[5], 3);
	EXPECT_EQ(copy->verts[2].xyz, b->verts[2].xyz);
	EXPECT_EQ(copy->silIndexes, nullptr);

	R_BoundTriSurf(b);
	EXPECT_EQ(b->bounds[0], zxVec3(0, 0, 0));
	EXPECT_EQ(b->bounds[1], zxVec3(3, 6, 9));

	R_ReverseTriangles(b);
	EXPECT_EQ(b->verts[1].normal, zxVec3(0, 0, -1));
	EXPECT_EQ(b->verts[1].tangents[0], zxVec3(1, 0, 0));
	// Each triangle swaps its first two indexes, which turns its winding round: 0, 2, 3 becomes 2,
	// 0, 3. The normals flip too, while the tangents stay.
	const glIndex_t reversed[6] = { 1, 0, 2, 2, 0, 3 };
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(b->indexes[i], reversed[i]) << i;
	}
}

TEST_F(TriSurfTest, ArraysPlanesAndResizes) {
	srfTriangles_t *tri = Make(3, { 0, 1, 2 }, true);
	// The argument counts indexes, not planes: 2 indexes make no whole triangle and so no array,
	// while 6 make two planes.
	R_AllocStaticTriSurfPlanes(tri, 2);
	EXPECT_EQ(tri->facePlanes, nullptr);
	R_AllocStaticTriSurfPlanes(tri, 6);
	EXPECT_NE(tri->facePlanes, nullptr);
	R_AllocStaticTriSurfPlanes(tri, 3); // the old planes are freed first

	R_ResizeStaticTriSurfVerts(tri, 500);
	tri->numVerts = 500;
	EXPECT_EQ(tri->verts[2].xyz, zxVec3(2, 4, 6));
	R_ResizeStaticTriSurfIndexes(tri, 0);
	EXPECT_EQ(tri->indexes, nullptr);
	tri->numIndexes = 0;

	srfTriangles_t *none = R_AllocStaticTriSurf();
	live.push_back(none);
	R_AllocStaticTriSurfVerts(none, 0);
	R_AllocStaticTriSurfIndexes(none, -3);
	EXPECT_EQ(none->verts, nullptr);
	EXPECT_EQ(none->indexes, nullptr);

	EXPECT_EQ(R_TriSurfMemory(nullptr), 0);
	EXPECT_EQ(R_TriSurfMemory(LIGHT_TRIS_NOT_BUILT), 0);
	srfTriangles_t *counted = Make(4, { 0, 1, 2, 0, 2, 3 }, true);
	R_AllocStaticTriSurfPlanes(counted, 6);
	EXPECT_EQ(R_TriSurfMemory(counted), static_cast<int>(sizeof(srfTriangles_t) + 4 * sizeof(zxDrawVert) +
														 2 * sizeof(zxPlane) + 6 * sizeof(glIndex_t)));
}

struct rangeCase_t {
	int numVerts;
	std::vector<glIndex_t> indexes;
	int numIndexes; // when not the list's length
	const char *error;
};

TEST_F(TriSurfTest, RangeCheckIndexesRaisesRecoverableErrorsInOrder) {
	// The checks run in a fixed order, and a row that breaks two rules shows which comes first: -1
	// for both counts reports numIndexes. The count of -3 is a multiple of 3, so the sign check
	// has to catch it. With 3 vertices, index 3 is one past the end.
	const rangeCase_t cases[] = {
		{ 3, {}, -3, "R_RangeCheckIndexes: numIndexes < 0" },
		{ -1, {}, -1, "R_RangeCheckIndexes: numIndexes < 0" },
		{ -1, { 0, 1, 2 }, 3, "R_RangeCheckIndexes: numVerts < 0" },
		// No index is looked at: there is no array behind the count.
		{ 3, {}, 7, "R_RangeCheckIndexes: numIndexes % 3" },
		{ 3, { 0, 1, 3 }, 3, "R_RangeCheckIndexes: index out of range" },
		{ 3, { 0, -1, 2 }, 3, "R_RangeCheckIndexes: index out of range" },
		{ 3, { 0, 1, 2, 2, 1, 0 }, 6, "" },
		{ 0, {}, 0, "" },
	};
	for (const rangeCase_t &c : cases) {
		srfTriangles_t tri = {};
		tri.numVerts = c.numVerts;
		tri.numIndexes = c.numIndexes;
		std::vector<glIndex_t> indexes = c.indexes;
		tri.indexes = indexes.empty() ? nullptr : indexes.data();
		EXPECT_EQ(ErrorOf([&tri] { R_RangeCheckIndexes(&tri); }), c.error);
	}
}

TEST_F(TriSurfTest, MemoryReportFormat) {
	const char *names[] = { "vertex", "index", "shadow vert", "tri plane", "sil index",
							"sil edge", "dominant tri", "mirror vert", "dup vert" };
	std::string empty = "     0 kB in 0 triangle surfaces\n";
	for (const char *name : names) {
		empty += std::string("     0 kB ") + name + " memory (0 kB free in 0 blocks, 0 empty base blocks)\n";
	}
	empty += "     0 kB total triangle memory\n";
	EXPECT_EQ(Report(), empty);

	Make(10, { 0, 1, 2 }, true);
	const std::string report = Report();
	// Sizes round down to whole kB: one surface structure shows as 0 kB, and ten vertices leave
	// 1023 of 1024 kB free. The total adds up whole blocks, 1024 + 256 = 1280, not the bytes in
	// use.
	EXPECT_NE(report.find("     0 kB in 1 triangle surfaces\n  1024 kB vertex memory (1023 kB free in 1 blocks, 0 "
						  "empty base blocks)\n   256 kB index memory (255 kB free in 1 blocks, 0 empty base blocks)\n"),
			  std::string::npos)
		<< report;
	EXPECT_NE(report.find("  1280 kB total triangle memory\n"), std::string::npos) << report;
}

} // namespace
