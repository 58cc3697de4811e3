// The static model: loading by file type and the default cube, finishing surfaces (back
// sides, deform bounds), surface identifiers, the listings and the demo record.

#include <cstdio>

#include "framework/DemoFile.h"
#include "renderer/ModelStatic.h"
#include "tests/renderer/RendererTest.h"

namespace {

// Checks static models built from small in-memory triangles, from file names that do not load and
// from demo records, by comparing finished surfaces, warnings, error texts and printed listings
// with exact expectations. Surfaces come from the fixture's helper, go into the model by
// AddSurface, and get their back sides and final bounds in FinishSurfaces, so geometry is
// inspected after that call. Warnings and printed text pile up in the shared TestCommon(), which
// the tests that compare them reset first. The demo tests write a record, close it by ending a
// scope, then read it back through the model and, in one case, through a separate Python script.
class StaticModelTest : public zxRendererTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxDefaultMaterialFiles();
		// The three materials steer finishing: models/back is two-sided and gains a reversed copy,
		// models/wave has a deform and gets widened bounds, and models/plain causes neither.
		files["materials/models.mtr"] = "models/plain { { map _white } }\n"
										"models/back { twoSided { blend diffusemap map _white } }\n"
										"models/wave { deform sprite { map _white } }\n";
		return files;
	}
	static const zxMaterial *M(const char *name) { return declManager->FindMaterial(name, false); }
	// Ends each warning with a newline and joins them, so one string comparison checks their text,
	// number and order. No warnings give an empty string.
	static std::string Warned() {
		std::string all;
		for (const std::string &w : TestCommon().warnings) {
			all += w + "\n";
		}
		return all;
	}
	// A surface of one triangle per three positions, indexes in order.
	static modelSurface_t Surface(const zxRenderModel &model, int id, const zxMaterial *material,
								  const std::vector<zxVec3> &positions) {
		srfTriangles_t *tri = model.AllocSurfaceTriangles(static_cast<int>(positions.size()),
														  static_cast<int>(positions.size()));
		for (size_t i = 0; i < positions.size(); i++) {
			tri->verts[i].Clear();
			tri->verts[i].xyz = positions[i];
			// Texture coordinates follow x and y so that Triangle() maps to (0,0), (0,2), (2,0).
			// That area is not zero, which deriving tangents from it depends on.
			tri->verts[i].st.Set(positions[i].x, positions[i].y);
			tri->indexes[i] = static_cast<glIndex_t>(i);
		}
		// No vertex is shared, so both counts equal the number of positions: three positions give
		// three vertices and the indexes 0 1 2. The counts are set before the bounds are taken.
		tri->numVerts = tri->numIndexes = static_cast<int>(positions.size());
		R_BoundTriSurf(tri);
		return modelSurface_t{ id, material, tri };
	}
	// The plane normal of the first triangle, (c - a) x (b - a).
	static zxVec3 FaceNormal(const srfTriangles_t *tri) {
		const zxVec3 &a = tri->verts[tri->indexes[0]].xyz;
		const zxVec3 &b = tri->verts[tri->indexes[1]].xyz;
		const zxVec3 &c = tri->verts[tri->indexes[2]].xyz;
		// For Triangle() this is (2,0,2) x (0,2,0) = (-4,0,4). The length is twice the triangle's
		// area and is left unnormalised, since callers use only the sign of a dot product.
		return (c - a).Cross(b - a);
	}
	static const std::vector<zxVec3> &Triangle() {
		// Spans 0 to 2 on every axis, so its box is centred on (1,1,1); the bounds expected after
		// finishing are worked out from that.
		static const std::vector<zxVec3> t = { zxVec3(0, 0, 0), zxVec3(0, 2, 0), zxVec3(2, 0, 2) };
		return t;
	}
};

TEST_F(StaticModelTest, FilesThatDoNotLoadBecomeTheDefaultCube) {
	// The upper-case LWO entry expects no unknown-type warning, so the extension is matched
	// without regard to case. An unknown type warns twice and also makes the model not reloadable,
	// while a known type whose file is absent stays reloadable.
	const struct {
		const char *name;
		bool reloadable;
		const char *warnings;
	} cases[] = {
		{ "models/none.ase", true, "Couldn't load model: 'models/none.ase'\n" },
		{ "models/none.LWO", true, "Couldn't load model: 'models/none.LWO'\n" },
		{ "models/none.flt", true, "Couldn't load model: 'models/none.flt'\n" },
		{ "models/none.md3", false,
		  "zxRenderModelStatic::InitFromFile: unknown type for model: 'models/none.md3'\n"
		  "Couldn't load model: 'models/none.md3'\n" },
	};
	for (const auto &c : cases) {
		TestCommon().Reset();
		zxRenderModelStatic model;
		model.InitFromFile(c.name);
		EXPECT_EQ(Warned(), c.warnings) << c.name;
		EXPECT_EQ(model.IsReloadable(), c.reloadable) << c.name;
		EXPECT_TRUE(model.IsDefaultModel()) << c.name;
		EXPECT_TRUE(model.IsLoaded()) << c.name;
	}

	zxRenderModelStatic cube;
	cube.InitFromFile("models/none.ase");
	ASSERT_EQ(cube.NumSurfaces(), 1);
	EXPECT_EQ(cube.Surface(0)->shader, tr.defaultMaterial);
	const srfTriangles_t *tri = cube.Surface(0)->geometry;
	// Six faces with four corners of their own make 24 vertices, and two triangles per face make
	// 36 indexes. Corners are not shared between faces.
	EXPECT_EQ(tri->numVerts, 24);
	EXPECT_EQ(tri->numIndexes, 36);
	EXPECT_TRUE(tri->generateNormals);
	EXPECT_TRUE(tri->perfectHull);
	EXPECT_TRUE(cube.Bounds().Compare(zxBounds(zxVec3(-8, -8, -8), zxVec3(8, 8, 8))));
	// every triangle's plane, (c - a) x (b - a), faces away from the centre
	for (int i = 0; i < tri->numIndexes; i += 3) {
		const zxVec3 &a = tri->verts[tri->indexes[i]].xyz;
		const zxVec3 &b = tri->verts[tri->indexes[i + 1]].xyz;
		const zxVec3 &c = tri->verts[tri->indexes[i + 2]].xyz;
		// The cube is centred on the origin, so a triangle's centroid is itself the outward
		// direction and a positive dot product means the plane faces out.
		EXPECT_GT((c - a).Cross(b - a) * ((a + b + c) / 3.0f), 0.0f) << "triangle " << i / 3;
	}
	for (int i = 0; i < tri->numVerts; i++) {
		EXPECT_EQ(fabsf(tri->verts[i].xyz.x), 8.0f);
		EXPECT_EQ(fabsf(tri->verts[i].xyz.y), 8.0f);
		EXPECT_EQ(fabsf(tri->verts[i].xyz.z), 8.0f);
	}
	EXPECT_EQ(tri->verts[2].st, zxVec2(1, 1));
}

TEST_F(StaticModelTest, OnlyTheLowerCaseAreaPrefixMakesAWorldModel) {
	const struct {
		const char *name;
		bool world;
	} cases[] = { { "_area0", true }, { "_areaX", true }, { "_AREA0", false }, { "_are", false }, { "x_area0", false } };
	for (const auto &c : cases) {
		zxRenderModelStatic model;
		model.InitEmpty(c.name);
		EXPECT_EQ(model.IsStaticWorldModel(), c.world) << c.name;
		EXPECT_FALSE(model.IsReloadable()) << c.name;
		EXPECT_STREQ(model.Name(), c.name);
		EXPECT_TRUE(model.Bounds().Compare(zxBounds(vec3_origin, vec3_origin)));
	}
}

TEST_F(StaticModelTest, FinishingAddsBackSidesAndBoundsDeformsGenerously) {
	zxRenderModelStatic model;
	model.InitEmpty("models/made");
	model.AddSurface(Surface(model, 5, M("models/back"), Triangle()));
	model.AddSurface(Surface(model, 6, M("models/plain"), Triangle()));
	model.FinishSurfaces();
	ASSERT_EQ(model.NumSurfaces(), 3);
	// The back side is appended after both added surfaces, so the indexes of existing surfaces do
	// not move. It keeps the id and material of its source, surface 0.
	const modelSurface_t *back = model.Surface(2);
	EXPECT_EQ(back->id, 5);
	EXPECT_EQ(back->shader, M("models/back"));
	// the copy faces the other way
	EXPECT_LT(FaceNormal(model.Surface(0)->geometry) * FaceNormal(back->geometry), 0.0f);
	EXPECT_TRUE(model.Bounds().Compare(zxBounds(zxVec3(0, 0, 0), zxVec3(2, 2, 2))));

	zxRenderModelStatic wave;
	wave.InitEmpty("models/wave");
	wave.AddSurface(Surface(wave, 0, M("models/wave"), Triangle()));
	wave.FinishSurfaces();
	// The expected box is a cube around (1,1,1) whose half size is the distance from centre to
	// corner, sqrt(3), plus 20. That is about 21.73, so each axis runs from about -20.73 to 22.73.
	const float half = sqrtf(3.0f) + 20.0f;
	EXPECT_TRUE(wave.Bounds().Compare(zxBounds(zxVec3(1 - half, 1 - half, 1 - half), zxVec3(1 + half, 1 + half, 1 + half)),
									  1e-4f));
}

TEST_F(StaticModelTest, ASurfaceWithoutMaterialOrGeometryIsFatalAndLeavesTheCube) {
	zxRenderModelStatic model;
	model.InitEmpty("models/bare");
	model.AddSurface(Surface(model, 0, nullptr, Triangle()));
	EXPECT_EQ(ErrorOf([&] { model.FinishSurfaces(); }), "fatal: Model models/bare, surface 0 had NULL shader");
	// The surface count is 1 both before and after the failure, so this flag is what shows that
	// the cube replaced the bare surface.
	EXPECT_TRUE(model.IsDefaultModel());
	EXPECT_EQ(model.NumSurfaces(), 1);

	zxRenderModelStatic empty;
	empty.InitEmpty("models/empty");
	empty.AddSurface(modelSurface_t{ 0, M("models/plain"), nullptr });
	EXPECT_EQ(ErrorOf([&] { empty.FinishSurfaces(); }), "fatal: Model models/empty, surface 0 had NULL geometry");

	// without a default material the cube itself fails, once
	const zxMaterial *saved = tr.defaultMaterial;
	// A failed finish falls back on the cube, and here the cube is what fails, so a fallback that
	// built it again would never end. The pointer is global and has to be put back before other
	// models are made.
	tr.defaultMaterial = nullptr;
	zxRenderModelStatic none;
	none.InitEmpty("models/none");
	EXPECT_EQ(ErrorOf([&] { none.MakeDefaultModel(); }), "fatal: Model models/none, surface 0 had NULL shader");
	tr.defaultMaterial = saved;
}

TEST_F(StaticModelTest, SurfacesAreFoundAndDeletedByIdentifier) {
	zxRenderModelStatic model;
	model.InitEmpty("models/ids");
	// The id 3 appears first and last: the search returns index 0, and deleting by id removes only
	// that one, leaving -1, 7, -2, 3. Dropping the negative ids then leaves 7 and 3 in their old
	// order.
	for (int id : { 3, -1, 7, -2, 3 }) {
		model.AddSurface(Surface(model, id, M("models/plain"), Triangle()));
	}
	int num = -1;
	EXPECT_TRUE(model.FindSurfaceWithId(3, num));
	EXPECT_EQ(num, 0);
	EXPECT_FALSE(model.FindSurfaceWithId(9, num));
	EXPECT_TRUE(model.DeleteSurfaceWithId(3));
	EXPECT_FALSE(model.DeleteSurfaceWithId(9));
	model.DeleteSurfacesWithNegativeId();
	ASSERT_EQ(model.NumSurfaces(), 2);
	EXPECT_EQ(model.Surface(0)->id, 7);
	EXPECT_EQ(model.Surface(1)->id, 3);
}

TEST_F(StaticModelTest, PrintAndListDescribeTheModel) {
	zxRenderModelStatic cube;
	cube.InitEmpty("_DEFAULT");
	cube.MakeDefaultModel();
	TestCommon().Reset();
	cube.Print();
	EXPECT_EQ(Printed(), "_DEFAULT\n"
						 "Static model.\n"
						 "bounds: (-8.000000 -8.000000 -8.000000) to (8.000000 8.000000 8.000000)\n"
						 "    verts  tris material\n"
						 " 0:    24    12 _default (smoothed)\n");
	TestCommon().Reset();
	cube.List();
	// The size is taken from the model in whole kilobytes, rounded down, so the expectation does
	// not depend on structure sizes.
	EXPECT_EQ(Printed(), zxStr(va("C%4ik   1   24   12 _DEFAULT (DEFAULTED)\n", cube.Memory() / 1024)).c_str());

	zxRenderModelStatic empty;
	empty.InitEmpty("models/empty");
	empty.FinishSurfaces();
	TestCommon().Reset();
	empty.List();
	EXPECT_EQ(Printed(), zxStr(va("C%4ik   0    0    0 models/empty (EMPTY BOUNDS)\n", empty.Memory() / 1024)).c_str());
	EXPECT_EQ(ErrorOf([&] { empty.InstantiateDynamicModel(nullptr, nullptr, nullptr); }),
			  "fatal: InstantiateDynamicModel called on static model 'models/empty'");
}

TEST_F(StaticModelTest, TheDemoRecordReadsBackAsItsSource) {
	cvarSystem->SetCVarInteger("com_compressDemos", 0);
	zxRenderModelStatic source;
	source.InitEmpty("models/demo");
	source.AddSurface(Surface(source, 0, M("models/plain"), Triangle()));
	source.Surface(0)->geometry->generateNormals = true; // normals and tangents worth comparing
	source.FinishSurfaces();
	// One channel of one vertex is set apart from the rest, so a record that lost colours or mixed
	// up vertices or channels would not compare equal. It is set after finishing and before
	// writing.
	source.Surface(0)->geometry->verts[1].color[2] = 200;
	{
		// The inner scope destroys the demo file object before the script and the second reader
		// open the same path.
		zxDemoFile demo;
		ASSERT_TRUE(demo.OpenForWriting("demos/model.demo"));
		source.WriteToDemoFile(&demo);
	}
	// An independent reader sees the fields in their order.
	const srfTriangles_t *a = source.Surface(0)->geometry;
	std::string expected = "command 11\nmodel models/demo\nsurfaces 1\nsurface models/plain indexes";
	for (int i = 0; i < a->numIndexes; i++) {
		expected += va(" %d", a->indexes[i]);
	}
	expected += va(" verts %d\n", a->numVerts);
	for (int i = 0; i < a->numVerts; i++) {
		const float *f = a->verts[i].xyz.ToFloatPtr();
		// Walks on from the position through the floats that follow it in the vertex: 3 position,
		// 2 texture, 3 normal and 6 tangent values make 14. Reordering those members breaks this
		// text, and the colour is read separately as bytes.
		for (int k = 0; k < 14; k++) {
			expected += va(k ? " %.6g" : "%.6g", f[k]);
		}
		const byte *c = a->verts[i].color;
		expected += va(" %d %d %d %d\n", c[0], c[1], c[2], c[3]);
	}
	const std::string path = decls->fs.Root() + "/save/base/demos/model.demo";
	const std::string reader = std::string("python3 ") + NORV_SOURCE_ROOT + "tests/renderer/read_model_demo.py " + path;
	FILE *p = popen(reader.c_str(), "r");
	ASSERT_NE(p, nullptr);
	std::string out;
	char buf[512];
	// A line longer than the buffer arrives in pieces that are simply joined again. The pipe is
	// read to its end before pclose collects the exit status.
	while (fgets(buf, sizeof(buf), p) != nullptr) {
		out += buf;
	}
	ASSERT_EQ(pclose(p), 0) << out;
	EXPECT_EQ(out, expected);

	zxDemoFile in;
	ASSERT_TRUE(in.OpenForReading("demos/model.demo"));
	int command = 0;
	// The writer puts the command number in front of the record but ReadFromDemoFile starts at the
	// name, so the caller has to consume the number first.
	in.ReadInt(command);
	EXPECT_EQ(command, 11);
	zxRenderModelStatic copy;
	copy.ReadFromDemoFile(&in);
	EXPECT_STREQ(copy.Name(), "models/demo");
	ASSERT_EQ(copy.NumSurfaces(), 1);
	EXPECT_EQ(copy.Surface(0)->shader, M("models/plain"));
	const srfTriangles_t *b = copy.Surface(0)->geometry;
	// The loops below index the copy by the source's counts, so a mismatch has to stop the test
	// here.
	ASSERT_EQ(b->numIndexes, a->numIndexes);
	ASSERT_EQ(b->numVerts, a->numVerts);
	for (int i = 0; i < a->numIndexes; i++) {
		EXPECT_EQ(b->indexes[i], a->indexes[i]);
	}
	for (int i = 0; i < a->numVerts; i++) {
		EXPECT_EQ(b->verts[i].xyz, a->verts[i].xyz);
		EXPECT_EQ(b->verts[i].st, a->verts[i].st);
		// reading finishes the surfaces again, which derives the frames afresh (and unit
		// length, where the first finishing's quick normalisation stops short by about 1e-3)
		EXPECT_TRUE(b->verts[i].normal.Compare(a->verts[i].normal, 2e-3f));
		EXPECT_TRUE(b->verts[i].tangents[0].Compare(a->verts[i].tangents[0], 2e-3f));
		EXPECT_TRUE(b->verts[i].tangents[1].Compare(a->verts[i].tangents[1], 2e-3f));
		EXPECT_EQ(memcmp(b->verts[i].color, a->verts[i].color, 4), 0);
	}
}

TEST_F(StaticModelTest, MalformedDemoRecordsEndPlaybackBeforeAllocating) {
	cvarSystem->SetCVarInteger("com_compressDemos", 0);
	// After the name: the surface count, then a surface's material, index count, indexes
	// and vertex count.
	const struct {
		// Each record stops at the value that must be refused. In 1, 3, 0, 1, 3, 3 one surface has
		// three indexes 0 1 3 and three vertices, so index 3 is just past the last valid one, 2,
		// and no vertex data follows.
		std::vector<int> ints;
		const char *error;
	} cases[] = {
		{ { -1 }, "zxRenderModelStatic::ReadFromDemoFile: model 'models/bad' has -1 surfaces" },
		{ { 1, 0x7fffffff }, "zxRenderModelStatic::ReadFromDemoFile: model 'models/bad' surface 0 has 2147483647 indexes" },
		{ { 1, -5 }, "zxRenderModelStatic::ReadFromDemoFile: model 'models/bad' surface 0 has -5 indexes" },
		{ { 1, 3, 0, 1, 2, -1 }, "zxRenderModelStatic::ReadFromDemoFile: model 'models/bad' surface 0 has -1 vertices" },
		{ { 1, 3, 0, 1, 3, 3 },
		  "zxRenderModelStatic::ReadFromDemoFile: model 'models/bad' surface 0 indexes vertex 3 of 3" },
		{ { 1, 3, 0, -1, 2, 3 },
		  "zxRenderModelStatic::ReadFromDemoFile: model 'models/bad' surface 0 indexes vertex -1 of 3" },
	};
	for (const auto &c : cases) {
		{
			zxDemoFile demo;
			ASSERT_TRUE(demo.OpenForWriting("demos/bad.demo"));
			demo.WriteHashString("models/bad");
			for (size_t i = 0; i < c.ints.size(); i++) {
				// The material name belongs between the surface count and the index count, so it
				// precedes the second integer. The record holding only -1 gets no name, and no
				// command number is written because the model is read directly.
				if (i == 1) {
					demo.WriteHashString("models/plain");
				}
				demo.WriteInt(c.ints[i]);
			}
		}
		zxDemoFile in;
		ASSERT_TRUE(in.OpenForReading("demos/bad.demo"));
		zxRenderModelStatic model;
		// These texts carry no "fatal: " prefix, unlike the ones from FinishSurfaces: a bad record
		// raises an ordinary error.
		EXPECT_EQ(ErrorOf([&] { model.ReadFromDemoFile(&in); }), c.error);
	}
}

} // namespace
