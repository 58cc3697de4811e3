// The render-world file: numbers, the layout of surfaces, how groups become surfaces, vertex
// welding, entity models, the node block, the errors that stop a write, and the whole text
// of the one-room map.

#include <cmath>

#include "framework/DeclManager.h"
#include "framework/File.h"
#include "renderer/Material.h"
#include "tests/tools/dmap/DmapTest.h"
#include "zxlib/Heap.h"

namespace dmaptest {
namespace {

// Most tests here build a compile's state by hand, have the writer put it into a memory file and
// compare the text. MakeEntities comes first, as AddGroup indexes the entity and area arrays it
// allocates in the global dmapGlobals; Written then turns that state into a string. The welding
// tests call the two weld functions directly on triangle lists, and the number test calls only the
// file's number writers. The last two tests run the whole command on a one-room map and look at
// the files on the disk.
class DmapProc : public DmapTest {
protected:
	void TearDown() override {
		delete extraEntity;
		extraEntity = nullptr;
		DmapTest::TearDown();
	}

	// A run's state without a map: the world (and, when asked, a named entity) with the
	// given number of areas and a tree of one leaf.
	void MakeEntities(int worldAreas, int otherAreas = 0, const char *otherName = nullptr) {
		// Dropping the previous state first lets a test call this again and again, as the loops
		// over cases do.
		ReleaseRun();
		delete extraEntity;
		extraEntity = nullptr;
		// This base name appears in the expected error texts as maps/made.proc.
		zxStr::Copynz(dmapGlobals.mapFileBase, "maps/made", sizeof(dmapGlobals.mapFileBase));
		dmapGlobals.num_entities = otherAreas > 0 ? 2 : 1;
		// Cleared memory matters: every area starts with a null group list, which AddGroup uses as
		// the end of its chain, and the world's mapEntity stays null.
		dmapGlobals.uEntities =
			static_cast<uEntity_t *>(Mem_ClearedAlloc(sizeof(uEntity_t) * static_cast<size_t>(dmapGlobals.num_entities)));
		for (int i = 0; i < dmapGlobals.num_entities; i++) {
			uEntity_t &e = dmapGlobals.uEntities[i];
			e.numAreas = i == 0 ? worldAreas : otherAreas;
			e.areas = static_cast<uArea_t *>(Mem_ClearedAlloc(sizeof(uArea_t) * static_cast<size_t>(e.numAreas)));
			e.tree = AllocTree();
			e.tree->headnode = AllocNode();
			// A planenum of -1 marks a leaf. The node block test overwrites it on this head node
			// to hang a tree below it.
			e.tree->headnode->planenum = -1;
			// anything: only entities with primitives are written
			e.primitives = static_cast<primitive_t *>(Mem_ClearedAlloc(sizeof(primitive_t)));
		}
		if (otherAreas > 0) {
			// The fixture keeps ownership through extraEntity and deletes it on teardown or on the
			// next call; the uEntity_t only points at it. With a null otherName the entity exists
			// but has no name key, which is one of the error cases.
			extraEntity = new zxMapEntity;
			if (otherName != nullptr) {
				extraEntity->epairs.Set("name", otherName);
			}
			dmapGlobals.uEntities[1].mapEntity = extraEntity;
		}
		// This count is a global outside dmapGlobals, so it is reset by hand; the surface test
		// expects numIAP to be 0.
		numInterAreaPortals = 0;
	}

	static const zxMaterial *Material(const char *name) { return declManager->FindMaterial(name); }

	// A triangle of the material; its vertices at the three points, normals up.
	static mapTri_t *Tri(const zxMaterial *m, const zxVec3 &a, const zxVec3 &b, const zxVec3 &c,
						 const void *mergeGroup = nullptr) {
		mapTri_t *tri = AllocTri();
		tri->material = m;
		tri->mergeGroup = mergeGroup;
		const zxVec3 p[3] = { a, b, c };
		for (int i = 0; i < 3; i++) {
			tri->v[i].xyz = p[i];
			tri->v[i].normal = zxVec3(0, 0, 1);
		}
		return tri;
	}

	// A group with the triangles at the head of the area's list.
	static optimizeGroup_t *AddGroup(int entity, int area, mapTri_t *tris, int planeNum = 0) {
		// Groups are prepended, so the one added last is first in the list. Material and merge
		// group are taken from the first triangle only, so a list passed in should share both.
		// With null tris the group gets the wall material and no triangles.
		optimizeGroup_t *g = static_cast<optimizeGroup_t *>(Mem_ClearedAlloc(sizeof(optimizeGroup_t)));
		g->material = tris != nullptr ? tris->material : Material("textures/base/wall");
		g->mergeGroup = tris != nullptr ? tris->mergeGroup : nullptr;
		g->planeNum = planeNum;
		g->triList = tris;
		uArea_t &a = dmapGlobals.uEntities[entity].areas[area];
		g->nextGroup = a.groups;
		a.groups = g;
		return g;
	}

	// A strip of n triangles over n + 2 distinct points.
	static mapTri_t *Strip(int n) {
		mapTri_t *list = nullptr;
		// Going from the last triangle to the first and prepending leaves triangle 0 at the head.
		// Triangle k uses points k to k + 2, so 7 triangles use points 0 to 8, which is 9 vertices
		// once the shared ones weld.
		for (int k = n - 1; k >= 0; k--) {
			mapTri_t *tri = Tri(Material("textures/base/wall"), Point(k), Point(k + 1), Point(k + 2));
			tri->next = list;
			list = tri;
		}
		return list;
	}
	// A zigzag: x grows by 8 and y alternates between 0 and 8, so point 3 is (24, 8, 0). Three
	// neighbours are never on one line, and no two points coincide.
	static zxVec3 Point(int k) { return zxVec3(static_cast<float>(k * 8), static_cast<float>((k % 2) * 8), 0); }

	// Writing changes the state it reads: a named entity's numAreas drops to 1 and a light's
	// shadow surface is released. A second call therefore writes what the first one left.
	static std::string Written() {
		zxFile_Memory f("made.proc");
		WriteOutputEntities(&f);
		return std::string(f.GetDataPtr(), static_cast<size_t>(f.Length()));
	}

	static int Occurrences(const std::string &text, const std::string &what) {
		int n = 0;
		// The search resumes one character after the start of a match, so overlapping matches
		// count as well.
		for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
			n++;
		}
		return n;
	}

	zxMapEntity *extraEntity = nullptr;
};

// The cases sit on both sides of the limit: 1.0004 is 0.0004 from 1 and becomes 1, while 1.002 is
// 0.002 away and keeps its float digits. -0.0003 must come out as 0, without a minus sign.
TEST_F(DmapProc, NumbersAreWholeWhenWithinAThousandthElseFloatsWithoutTrailingZeros) {
	const struct {
		float value;
		const char *vector;
	} cases[] = {
		{ 1.0004f, "( 1 ) " }, { 1.5f, "( 1.5 ) " },	  { -0.0003f, "( 0 ) " },
		{ 1.002f, "( 1.0019999743 ) " }, { 0.5f, "( 0.5 ) " }, { 2.0f, "( 2 ) " },
		{ -128.0f, "( -128 ) " }, { 0.9985f, "( 0.9984999895 ) " },
	};
	for (const auto &c : cases) {
		zxFile_Memory f("vector");
		Write1DMatrix(&f, 1, &c.value);
		EXPECT_EQ(std::string(f.GetDataPtr(), static_cast<size_t>(f.Length())), c.vector) << c.value;
	}
	// the bare float of the file writer
	zxFile_Memory f("floats");
	f.WriteFloatString("%f %f %f", 1.002f, 0.5f, 2.0f);
	EXPECT_EQ(std::string(f.GetDataPtr(), static_cast<size_t>(f.Length())), "1.0019999743 0.5 2");
	// a plane facing up at height 128
	zxFile_Memory p("plane");
	const float plane[4] = { 0, 0, 1, -128 };
	Write1DMatrix(&p, 4, plane);
	EXPECT_EQ(std::string(p.GetDataPtr(), static_cast<size_t>(p.Length())), "( 0 0 1 -128 ) ");
}

TEST_F(DmapProc, VerticesThreeALineIndexesEighteenALine) {
	const struct {
		int triangles, vertexLines, indexLines;
	} cases[] = {
		{ 7, 3, 2 }, // 9 vertices, 21 indexes
		{ 8, 4, 2 }, // 10 vertices, 24 indexes
		{ 6, 3, 1 }, // 8 vertices, 18 indexes
	};
	for (const auto &c : cases) {
		MakeEntities(1);
		AddGroup(0, 0, Strip(c.triangles));
		const std::string text = Written();
		const size_t head = text.find("/* numVerts = */ ");
		ASSERT_NE(head, std::string::npos) << text;
		std::vector<std::string> lines;
		size_t at = text.find('\n', head) + 1;
		// Collects the vertex and index lines that follow the header, up to the brace that closes
		// the surface.
		while (text.compare(at, 1, "}") != 0) {
			const size_t end = text.find('\n', at);
			lines.push_back(text.substr(at, end - at));
			at = end + 1;
		}
		ASSERT_EQ(static_cast<int>(lines.size()), c.vertexLines + c.indexLines) << text;
		for (int i = 0; i < c.vertexLines; i++) {
			const int vertices = Occurrences(lines[i], "( ");
			// Each vertex is one bracketed group, so counting brackets counts vertices. Full lines
			// hold 3 and the last one the rest: 8 triangles have 10 vertices, which leaves 10 - 9
			// = 1 for the fourth line.
			EXPECT_EQ(vertices, i + 1 < c.vertexLines ? 3 : (c.triangles + 2) - 3 * i) << text;
		}
		// A space follows every index, so spaces count indexes. Only the first index line is
		// checked, which is full at 18 in all three cases.
		EXPECT_EQ(Occurrences(lines[c.vertexLines], " "), std::min(18, c.triangles * 3)) << text;
		EXPECT_EQ(text.find("/* numVerts = */ " + std::to_string(c.triangles + 2) +
							" /* numIndexes = */ " + std::to_string(c.triangles * 3) + "\n"),
				  head)
			<< text;
		ReleaseRun();
	}
}

TEST_F(DmapProc, GroupsBecomeOneSurfacePerMaterialAndMergeGroup) {
	const zxMaterial *wall = Material("textures/base/wall");
	const zxMaterial *glass = Material("textures/base/glass");
	// Only the address of this is used, as a merge group different from the null one of the other
	// triangles.
	int token = 0;
	MakeEntities(3);
	// area 0: two planes of one material, another material, and a discrete-style merge group
	AddGroup(0, 0, Tri(wall, zxVec3(0, 0, 0), zxVec3(8, 0, 0), zxVec3(0, 8, 0)), 0);
	// A different plane number alone does not split a surface: this group joins the wall group on
	// plane 0. With the glass group and the wall group under the token, area 0 has four groups but
	// three surfaces.
	AddGroup(0, 0, Tri(wall, zxVec3(0, 0, 8), zxVec3(8, 0, 8), zxVec3(0, 8, 8)), 2);
	AddGroup(0, 0, Tri(glass, zxVec3(0, 0, 16), zxVec3(8, 0, 16), zxVec3(0, 8, 16)), 0);
	AddGroup(0, 0, Tri(wall, zxVec3(0, 0, 24), zxVec3(8, 0, 24), zxVec3(0, 8, 24), &token), 0);
	// area 1: groups without triangles; area 2: nothing
	AddGroup(0, 1, nullptr);
	AddGroup(0, 1, nullptr);
	const std::string text = Written();
	EXPECT_NE(text.find("model { /* name = */ \"_area0\" /* numSurfaces = */ 3\n\n"), std::string::npos) << text;
	EXPECT_NE(text.find("model { /* name = */ \"_area1\" /* numSurfaces = */ 0\n\n}\n\n"), std::string::npos) << text;
	EXPECT_NE(text.find("model { /* name = */ \"_area2\" /* numSurfaces = */ 0\n\n}\n\n"), std::string::npos) << text;
	EXPECT_EQ(Occurrences(text, "/* surface "), 3) << text;
	// the two wall planes weld into one surface of six vertices
	EXPECT_NE(text.find("\"textures/base/wall\" /* numVerts = */ 6 /* numIndexes = */ 6\n"), std::string::npos)
		<< text;
	EXPECT_EQ(Occurrences(text, "\"textures/base/wall\""), 2) << text;
	// more than one area: the portal and node blocks follow the world's models
	EXPECT_NE(text.find("interAreaPortals { /* numAreas = */ 3 /* numIAP = */ 0\n\n"), std::string::npos) << text;
}

TEST_F(DmapProc, WeldingIgnoresTangentsAndColourButKeepsOppositeNormalsApart) {
	const zxMaterial *wall = Material("textures/base/wall");
	mapTri_t *a = Tri(wall, zxVec3(0, 0, 0), zxVec3(8, 0, 0), zxVec3(0, 8, 0));
	mapTri_t *b = Tri(wall, zxVec3(0.005f, 0, 0), zxVec3(8, 0, 0), zxVec3(0, 8, 0));
	b->v[0].tangents[0] = zxVec3(1, 0, 0);
	b->v[1].color[0] = 200;
	mapTri_t *c = Tri(wall, zxVec3(0, 0, 0), zxVec3(0, 8, 0), zxVec3(8, 0, 0));
	for (zxDrawVert &v : c->v) {
		v.normal = zxVec3(0, 0, -1);
	}
	// 0.02 away and a texture coordinate 0.002 away: both new
	mapTri_t *d = Tri(wall, zxVec3(0.02f, 0, 0), zxVec3(8, 0, 0), zxVec3(0, 8, 0));
	d->v[1].st = zxVec2(0.002f, 0);
	a->next = b;
	b->next = c;
	c->next = d;
	// Both weld functions must give the same numbering, so one expected table serves for the two.
	for (srfTriangles_t *(*weld)(const mapTri_t *) : { &ShareMapTriVerts, &ShareMapTriVertsLinear }) {
		srfTriangles_t *s = weld(a);
		ASSERT_EQ(s->numIndexes, 12);
		// Vertices are numbered in the order they first appear. The second triangle repeats 0, 1,
		// 2, since 0.005 is close enough; the third has opposite normals and gets 3, 4, 5. In the
		// fourth, the moved point and the changed texture coordinate become 6 and 7, while its
		// last vertex welds to 2.
		const int expected[12] = { 0, 1, 2, 0, 1, 2, 3, 4, 5, 6, 7, 2 };
		for (int i = 0; i < 12; i++) {
			EXPECT_EQ(static_cast<int>(s->indexes[i]), expected[i]) << i;
		}
		EXPECT_EQ(s->numVerts, 8);
		// only position, texture coordinates and normal are kept
		EXPECT_EQ(s->verts[0].tangents[0], zxVec3(0, 0, 0));
		EXPECT_EQ(s->verts[1].color[0], 0);
		R_FreeStaticTriSurf(s);
	}
	FreeTriList(a);

	// far points weld as near ones; a point that is not a number never does
	const float nan = std::nanf("");
	mapTri_t *far = Tri(wall, zxVec3(1e20f, 0, 0), zxVec3(1e20f, 0, 0), zxVec3(nan, 0, 0));
	far->next = Tri(wall, zxVec3(nan, 0, 0), zxVec3(-1e20f, 0, 0), zxVec3(1e20f, 0, 0));
	for (srfTriangles_t *(*weld)(const mapTri_t *) : { &ShareMapTriVerts, &ShareMapTriVertsLinear }) {
		srfTriangles_t *s = weld(far);
		ASSERT_EQ(s->numIndexes, 6);
		// Both 1e20 points share 0 and the last one finds it again. The two points that are not a
		// number get 1 and 2, as such a value does not even equal itself, and -1e20 gets 3.
		const int expected[6] = { 0, 0, 1, 2, 3, 0 };
		for (int i = 0; i < 6; i++) {
			EXPECT_EQ(static_cast<int>(s->indexes[i]), expected[i]) << i;
		}
		R_FreeStaticTriSurf(s);
	}
	FreeTriList(far);
}

TEST_F(DmapProc, AnEntityWritesOneModelUnderItsName) {
	const zxMaterial *wall = Material("textures/base/wall");
	MakeEntities(1, 2, "func_static_7");
	AddGroup(1, 0, Tri(wall, zxVec3(0, 0, 0), zxVec3(8, 0, 0), zxVec3(0, 8, 0)));
	// This triangle is in the entity's second area. Only the first area's surfaces are written for
	// a named entity, so its height of 9 must not show up in the text.
	AddGroup(1, 1, Tri(wall, zxVec3(0, 0, 9), zxVec3(8, 0, 9), zxVec3(0, 8, 9)));
	AddGroup(0, 0, Tri(wall, zxVec3(0, 0, 1), zxVec3(8, 0, 1), zxVec3(0, 8, 1)));
	const std::string text = Written();
	// the entity's only model first, its first area's surfaces, then the world's
	const std::string expectedStart = "mapProcFile003\n\nmodel { /* name = */ \"func_static_7\" /* numSurfaces = */ 1\n\n";
	EXPECT_EQ(text.compare(0, expectedStart.size(), expectedStart), 0) << text;
	EXPECT_EQ(Occurrences(text, "model {"), 2) << text;
	EXPECT_EQ(text.find("( 0 0 9 "), std::string::npos) << text;
	EXPECT_LT(text.find("func_static_7"), text.find("_area0"));
	EXPECT_EQ(text.find("nodes {"), std::string::npos);
	// The writer cut the count from the 2 given to MakeEntities down to 1.
	EXPECT_EQ(dmapGlobals.uEntities[1].numAreas, 1);
	ReleaseRun();

	const struct {
		const char *name;
		const char *error;
	} faults[] = {
		{ nullptr, "Entity 1 has surfaces, but no name key" },
		{ "", "Entity 1 has surfaces, but no name key" },
		{ "say\"hi", "entity name 'say\"hi' cannot be written into maps/made.proc: it holds a quote or a line break" },
	};
	for (const auto &f : faults) {
		MakeEntities(1, 1, f.name);
		AddGroup(1, 0, Tri(wall, zxVec3(0, 0, 0), zxVec3(8, 0, 0), zxVec3(0, 8, 0)));
		// Cleared in each round, so that the count of one error below belongs to this case alone.
		host.errors.clear();
		EXPECT_THROW(Written(), zxException);
		ASSERT_EQ(host.errors.size(), 1u);
		EXPECT_EQ(host.errors[0], f.error);
		ReleaseRun();
	}
}

TEST_F(DmapProc, AMaterialNameWithAQuoteEndsTheWriteUnwritten) {
	const zxMaterial *quoted = Material("textures/say\"hi");
	ASSERT_NE(quoted, nullptr);
	// The quote has to survive the lookup; otherwise the write would have nothing to refuse and
	// the test would prove nothing.
	ASSERT_STREQ(quoted->GetName(), "textures/say\"hi");
	MakeEntities(1);
	AddGroup(0, 0, Tri(quoted, zxVec3(0, 0, 0), zxVec3(8, 0, 0), zxVec3(0, 8, 0)));
	host.errors.clear();
	EXPECT_THROW(Written(), zxException);
	ASSERT_EQ(host.errors.size(), 1u);
	EXPECT_EQ(host.errors[0],
			  "material 'textures/say\"hi' cannot be written into maps/made.proc: it holds a quote or a line break");
}

TEST_F(DmapProc, TheNodeBlockIsPrunedAndNumberedInPreOrder) {
	// Two areas are needed, since a world with one area writes no node block.
	MakeEntities(2);
	const int planes[3] = { FindFloatPlane(zxPlane(1, 0, 0, -64)), FindFloatPlane(zxPlane(0, 1, 0, -32)),
							FindFloatPlane(zxPlane(0, 0, 1, -16)) };
	// root: front a node whose leaves are both area 0, back a node over area 1 and solid
	node_t *root = dmapGlobals.uEntities[0].tree->headnode;
	// Area -1 stands for solid here, so such a leaf is also made opaque.
	auto leaf = [](int area) {
		node_t *n = AllocNode();
		n->planenum = -1;
		n->area = area;
		n->opaque = area == -1;
		return n;
	};
	auto node = [](int plane, node_t *front, node_t *back) {
		node_t *n = AllocNode();
		n->planenum = plane;
		n->children[0] = front;
		n->children[1] = back;
		return n;
	};
	root->planenum = planes[0];
	root->children[0] = node(planes[1], leaf(0), leaf(0));
	root->children[1] = node(planes[2], leaf(1), node(planes[1], leaf(-1), leaf(-1)));
	const std::string text = Written();
	// The root's front node has area 0 on both sides and collapses to -1 - 0 = -1. Its back node
	// stays as number 1: the front leaf is area 1, so -1 - 1 = -2, and the node behind it is solid
	// on both sides and collapses to 0. Two of the four nodes remain.
	const std::string expected = "nodes { /* numNodes = */ 2\n\n"
								 "/* node format is: ( planeVector ) positiveChild negativeChild */\n"
								 "/* a child number of 0 is an opaque, solid area */\n"
								 "/* negative child numbers are areas: (-1-child) */\n"
								 "/* node 0 */ ( 1 0 0 -64 ) -1 1\n"
								 "/* node 1 */ ( 0 0 1 -16 ) -2 0\n"
								 "}\n\n";
	EXPECT_NE(text.find(expected), std::string::npos) << text;
	ReleaseRun();

	// no node at all
	MakeEntities(2);
	EXPECT_NE(Written().find("nodes { /* numNodes = */ 0\n\n"), std::string::npos);
	// With only a leaf as the head node the count is 0, yet one line is still written, with a zero
	// plane and both children leading to area 0.
	EXPECT_NE(Written().find("*/\n/* node 0 */ ( 0 0 0 0 ) -1 -1\n}\n\n"), std::string::npos);
}

TEST_F(DmapProc, ALightsShadowSurfaceIsWrittenAfterTheModelsAndFreed) {
	MakeEntities(1);
	mapLight_t *shadowed = new mapLight_t;
	zxStr::Copynz(shadowed->name, "light_1", sizeof(shadowed->name));
	srfTriangles_t *tri = R_AllocStaticTriSurf();
	R_AllocStaticTriSurfShadowVerts(tri, 6);
	R_AllocStaticTriSurfIndexes(tri, 3);
	tri->numVerts = 6;
	for (int i = 0; i < 6; i++) {
		tri->shadowVertexes[i].xyz = zxVec4(static_cast<float>(i), 0.5f, -2, 1);
	}
	tri->numIndexes = 3;
	for (int i = 0; i < 3; i++) {
		// Descending indexes 5, 4, 3 show that the order is written as it stands.
		tri->indexes[i] = static_cast<glIndex_t>(5 - i);
	}
	tri->numShadowIndexesNoCaps = 1;
	tri->numShadowIndexesNoFrontCaps = 2;
	tri->shadowCapPlaneBits = 63;
	shadowed->shadowTris = tri;
	mapLight_t *plain = new mapLight_t;
	zxStr::Copynz(plain->name, "light_2", sizeof(plain->name));
	dmapGlobals.mapLights.Append(shadowed);
	dmapGlobals.mapLights.Append(plain);
	const std::string text = Written();
	// Shadow vertices go five to a line, unlike the three of a model surface, so six take two
	// lines. The fourth component of each vertex is not written.
	const std::string expected = "}\n\nshadowModel { /* name = */ \"_prelight_light_1\"\n\n"
								 "/* numVerts = */ 6 /* noCaps = */ 1 /* noFrontCaps = */ 2 /* numIndexes = */ 3 "
								 "/* planeBits = */ 63\n"
								 "( 0 0.5 -2 ) ( 1 0.5 -2 ) ( 2 0.5 -2 ) ( 3 0.5 -2 ) ( 4 0.5 -2 ) \n"
								 "( 5 0.5 -2 ) \n"
								 "5 4 3 \n"
								 "}\n\n";
	// Checked first because the subtraction below is unsigned and would wrap round on a shorter
	// text.
	ASSERT_GE(text.size(), expected.size());
	EXPECT_EQ(text.substr(text.size() - expected.size()), expected) << text;
	EXPECT_EQ(Occurrences(text, "shadowModel"), 1);
	EXPECT_EQ(shadowed->shadowTris, nullptr);
}

TEST_F(DmapProc, TheOneRoomMapsFile) {
	Run("dmap noCM noAAS box");
	ASSERT_TRUE(host.errors.empty()) << host.errors[0];
	const std::string text = fs->DiskFile("maps/box.proc");
	// six faces of one material weld into one surface; one area writes no portals or nodes
	const std::string expected =
		"mapProcFile003\n"
		"\n"
		"model { /* name = */ \"_area0\" /* numSurfaces = */ 1\n"
		"\n"
		"/* surface 0 */ { \"textures/base/wall\" /* numVerts = */ 24 /* numIndexes = */ 36\n"
		"( 0 0 0 0 0 1 0 0 ) ( 0 0 128 0 -1 1 0 0 ) ( 0 256 128 2 -1 1 0 0 ) \n"
		"( 0 256 0 2 0 1 0 0 ) ( 256 0 128 0 -1 -1 0 0 ) ( 256 0 0 0 0 -1 0 0 ) \n"
		"( 256 256 0 -2 0 -1 0 0 ) ( 256 256 128 -2 -1 -1 0 0 ) ( 0 0 0 0 0 0 1 0 ) \n"
		"( 256 0 0 -2 0 0 1 0 ) ( 256 0 128 -2 -1 0 1 0 ) ( 0 0 128 0 -1 0 1 0 ) \n"
		"( 256 256 0 2 0 0 -1 0 ) ( 0 256 0 0 0 0 -1 0 ) ( 0 256 128 0 -1 0 -1 0 ) \n"
		"( 256 256 128 2 -1 0 -1 0 ) ( 256 0 0 0 2 0 0 1 ) ( 0 0 0 0 0 0 0 1 ) \n"
		"( 0 256 0 2 0 0 0 1 ) ( 256 256 0 2 2 0 0 1 ) ( 0 0 128 0 0 0 0 -1 ) \n"
		"( 256 0 128 0 -2 0 0 -1 ) ( 256 256 128 2 -2 0 0 -1 ) ( 0 256 128 2 0 0 0 -1 ) \n"
		"0 1 2 0 2 3 4 5 6 4 6 7 8 9 10 8 10 11 \n"
		"12 13 14 12 14 15 16 17 18 16 18 19 20 21 22 20 22 23 \n"
		"}\n"
		"\n"
		"}\n"
		"\n";
	EXPECT_EQ(text, expected);
	EXPECT_NE(host.printed.find("----- WriteOutputFile -----\nwriting maps/box.proc\n"), std::string::npos)
		<< host.printed;
	EXPECT_TRUE(fs->DiskFile("maps/box.proc.part").empty());
}

TEST_F(DmapProc, AFailedWriteKeepsTheOldFileAndLeavesNoPart) {
	Run("dmap noCM noAAS box");
	const std::string good = fs->DiskFile("maps/box.proc");
	ASSERT_FALSE(good.empty());
	// the same map with an unnamed entity holding a brush
	std::string text = ReadDisk(std::string(NORV_SOURCE_ROOT "base/maps/box.map"));
	// The brush is a cube from 32 to 64 on each axis. Its entity has a classname but no name key,
	// which the writer refuses for an entity with surfaces.
	text += "{\n\"classname\" \"func_static\"\n{\nbrushDef3\n{\n"
			" ( 1 0 0 -64 ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) ) \"textures/base/wall\" 0 0 0\n"
			" ( -1 0 0 32 ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) ) \"textures/base/wall\" 0 0 0\n"
			" ( 0 1 0 -64 ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) ) \"textures/base/wall\" 0 0 0\n"
			" ( 0 -1 0 32 ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) ) \"textures/base/wall\" 0 0 0\n"
			" ( 0 0 1 -64 ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) ) \"textures/base/wall\" 0 0 0\n"
			" ( 0 0 -1 32 ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) ) \"textures/base/wall\" 0 0 0\n"
			"}\n}\n}\n";
	// Using the same map name makes the second run aim at the same output file, so the old one is
	// really at stake.
	AddMap("box", text);
	host.errors.clear();
	EXPECT_THROW(Run("dmap noCM noAAS box"), zxException);
	ASSERT_EQ(host.errors.size(), 1u);
	EXPECT_EQ(host.errors[0].rfind("Entity ", 0), 0u) << host.errors[0];
	EXPECT_EQ(fs->DiskFile("maps/box.proc"), good);
	EXPECT_TRUE(fs->DiskFile("maps/box.proc.part").empty());
	// The exception leaves the write halfway, and the file it had open must be closed all the
	// same.
	EXPECT_EQ(fs->openFiles, 0);
}

} // namespace
} // namespace dmaptest
