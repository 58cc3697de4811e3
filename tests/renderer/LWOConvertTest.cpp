// LightWave objects to model surfaces and to ASE records: the axis swap, texture maps one
// after another, vertex-map colours, the first layer only, the warnings, the normal
// tolerance under fastLoad, and loading through the static model.

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <random>

#include "framework/FileSystemLocal.h"
#include "renderer/Material.h"
#include "renderer/ModelASE.h"
#include "renderer/ModelImport.h"
#include "renderer/ModelStatic.h"
#include "tests/renderer/LWOTestSupport.h"
#include "tests/renderer/RendererTest.h"
#include "zxlib/containers/VectorSet.h"
#include "zxlib/math/Simd.h"

namespace {

using namespace lwotest;

// Each test gets an lwObject, either from bytes built with the chunk helpers or from a fixture,
// converts it, and compares the result with numbers worked out by hand from the same input. Read
// and Convert are the shared path: one yields the parsed object, the other a static model filled
// from it, and both hand ownership to smart pointers. Warnings gather in TestCommon(), so a test
// that checks several inputs in turn resets it before a new expectation. The welding test skips
// models and holds the weld functions against a plain reference search, and the last test goes
// through real files and InitFromFile.
struct lwoFree_t {
	void operator()(lwObject *o) const { lwFreeObject(o); }
};
using lwoHolder = std::unique_ptr<lwObject, lwoFree_t>;
// A unique_ptr runs its deleter for non-null pointers only, so a holder around a failed conversion
// frees nothing.
struct aseFree_t {
	void operator()(aseModel_t *a) const { ASE_Free(a); }
};
using aseHolder = std::unique_ptr<aseModel_t, aseFree_t>;

class LWOConvert : public zxRendererTest {
protected:
	// The object read from bytes through an in-memory file system.
	static lwoHolder Read(const std::string &bytes) {
		// The global file system is swapped just for this read. fs is a local, so the saved
		// pointer has to be back in place before returning, or the global would point at a
		// destroyed object.
		zxTestFileSystem fs;
		zxFileSystem *saved = fileSystem;
		fileSystem = &fs;
		// 4242 is the file's time; the tests look for it again in the model's Timestamp() and the
		// ASE record's timeStamp.
		fs.AddFile("models/test/t.lwo", bytes, 4242);
		lwObject *obj = lwGetObject("models/test/t.lwo", nullptr, nullptr);
		fileSystem = saved;
		// A read that fails gives an empty holder, which is why callers assert on it before using
		// the object.
		return lwoHolder(obj);
	}
	// Builds a model from an object the caller keeps owning. The name given to InitEmpty is the
	// one the model's warnings quote, and fastLoad has to be set before the conversion for it to
	// have an effect.
	static std::unique_ptr<zxRenderModelStatic> Convert(const lwObject *obj, bool fastLoad = false, bool *result = nullptr) {
		std::unique_ptr<zxRenderModelStatic> model(new zxRenderModelStatic);
		model->InitEmpty("models/test/t.lwo");
		model->fastLoad = fastLoad;
		const bool converted = model->ConvertLWOToModelSurfaces(obj);
		if (result) {
			*result = converted;
		}
		return model;
	}
	// The warnings but those of the surfaces' materials, whose pictures are on no disk.
	static std::string Warned() {
		std::string all;
		for (const std::string &w : TestCommon().warnings) {
			// rfind with position 0 can match only at the start of the text, so this is a prefix
			// test; a warning that merely contains the phrase further on is kept.
			if (w.rfind("Couldn't load image: ", 0) != 0) {
				all += w + "\n";
			}
		}
		return all;
	}
	// One layer of points and triangles on surface "s", with the chunks given after them.
	static std::string Object(const std::vector<float> &points, const std::vector<std::vector<int>> &polygons,
							  const std::string &more, const std::string &surface = Sub("COLR", F4s({ 1, 0.5f, 0 }) + VX(0))) {
		// The polygons { 0, 1, 2 } and { 0, 2, 3 } become POLS "FACE", 3, 0, 1, 2, 3, 0, 2, 3 and
		// PTAG "SURF", 0, 0, 1, 0: each polygon number is paired with tag 0, the name "s". The
		// extra chunks land after the points and polygons they refer to and before the surface.
		std::string pts;
		for (float f : points) {
			pts += F4(f);
		}
		std::string pols = "FACE";
		std::string ptag = "SURF";
		for (size_t i = 0; i < polygons.size(); i++) {
			pols += U2(static_cast<int>(polygons[i].size()));
			for (int k : polygons[i]) {
				pols += VX(k);
			}
			ptag += VX(static_cast<int>(i)) + VX(0);
		}
		return Form("LWO2", Chunk("TAGS", S0("s")) + Chunk("LAYR", U2(0) + U2(0) + F4s({ 0, 0, 0 }) + S0("")) +
								Chunk("PNTS", pts) + Chunk("POLS", pols) + Chunk("PTAG", ptag) + more +
								Chunk("SURF", S0("s") + S0("") + surface));
	}
	static std::string TXUV(const char *name, const std::vector<std::pair<int, std::pair<float, float>>> &entries,
							const char *type = "TXUV", int dim = 2) {
		// Writes a map of any type, not just texture coordinates. An entry supplies two values and
		// the dimensions beyond them are filled with 1, so an RGBA entry of (0.5, 0.25) is stored
		// as (0.5, 0.25, 1, 1).
		std::string body = std::string(type) + U2(dim) + S0(name);
		for (const auto &e : entries) {
			body += VX(e.first) + F4(e.second.first) + F4(e.second.second);
			for (int d = 2; d < dim; d++) {
				body += F4(1.0f);
			}
		}
		return Chunk("VMAP", body);
	}
	// The vertex of a surface at a position with a texture coordinate, or -1.
	static int FindVert(const srfTriangles_t *tri, const zxVec3 &xyz, float s, float t) {
		for (int i = 0; i < tri->numVerts; i++) {
			const zxDrawVert &v = tri->verts[i];
			// The position limit applies to the squared distance, so 1e-8 means within 1e-4 units.
			// The first match is returned, even if further vertices differ only in normal or
			// colour.
			if ((v.xyz - xyz).LengthSqr() < 1e-8f && std::fabs(v.st.x - s) < 1e-5f && std::fabs(v.st.y - t) < 1e-5f) {
				return i;
			}
		}
		return -1;
	}
};

TEST_F(LWOConvert, TheFirstLayerBecomesSurfacesWithSwappedAxesMapsAndColours) {
	lwoHolder obj = Read(Fixture("panel.lwo"));
	ASSERT_TRUE(obj);
	std::unique_ptr<zxRenderModelStatic> model = Convert(obj.get());
	EXPECT_EQ(model->Timestamp(), 4242);
	ASSERT_EQ(model->NumSurfaces(), 2);
	EXPECT_STREQ(model->Surface(0)->shader->GetName(), "models/panel");
	EXPECT_STREQ(model->Surface(1)->shader->GetName(), "models/other");
	const srfTriangles_t *panel = model->Surface(0)->geometry;
	const srfTriangles_t *other = model->Surface(1)->geometry;
	ASSERT_NE(panel, nullptr);
	ASSERT_NE(other, nullptr);
	// Three triangles of three indexes; polygon 2 belongs to the other surface, which accounts for
	// its 3.
	EXPECT_EQ(panel->numIndexes, 9) << "polygons 0, 1 and 3";
	EXPECT_EQ(other->numIndexes, 3);
	EXPECT_FALSE(panel->generateNormals);

	const lwLayer *layer = obj->layer;
	for (int i = 0; i < panel->numVerts; i++) {
		const zxDrawVert &v = panel->verts[i];
		EXPECT_LT(v.xyz.x, 5.0f) << "the second layer is not converted";
		EXPECT_EQ(v.color[0], 127);
		EXPECT_EQ(v.color[1], 63);
		EXPECT_EQ(v.color[2], 255);
		EXPECT_EQ(v.color[3], 255);
	}
	for (int i = 0; i < other->numVerts; i++) {
		EXPECT_EQ(other->verts[i].color[0], 199) << "the default grey, truncated";
	}
	// Point 4 (1, 0.1, 1) stands at (1, 1, 0.1) with its map's (0.5, 1 - 1); in polygon 1 the
	// per-polygon entry (0.9, 1 - 0.8) wins, so the point makes two vertices.
	const zxVec3 p4(1, 1, 0.1f);
	const int plain = FindVert(panel, p4, 0.5f, 0.0f);
	const int vmad = FindVert(panel, p4, 0.9f, 0.2f);
	EXPECT_GE(plain, 0);
	// This one is an assertion because vmad indexes the vertex array just below.
	ASSERT_GE(vmad, 0);
	// Its normal is polygon 1's vertex normal, swapped.
	const float *n = layer->polygon.pol[1].v[1].norm;
	EXPECT_NEAR(panel->verts[vmad].normal.x, n[0], 1e-5);
	EXPECT_NEAR(panel->verts[vmad].normal.y, n[2], 1e-5);
	EXPECT_NEAR(panel->verts[vmad].normal.z, n[1], 1e-5);
	// A map's offset is where its entries begin in the list of all maps' coordinates. The first
	// map has 6 entries, so entry 0 of the next is coordinate 6.
	EXPECT_EQ(layer->vmap->offset, 0);
	EXPECT_EQ(layer->vmap->next->offset, 6) << "the per-polygon map follows the first";
	EXPECT_EQ(Warned(), "");
}

TEST_F(LWOConvert, TextureMapsFollowEachOtherAndColourMapsPaintCorners) {
	// Map "a" covers points 0 and 1 and "b" covers point 2, so every corner finds a coordinate
	// only if both maps are joined. Map "c" holds a colour for point 1 alone, leaving the other
	// two corners to the surface colour.
	const std::string maps = TXUV("a", { { 0, { 0.1f, 0.2f } }, { 1, { 0.3f, 0.4f } } }) +
							 TXUV("b", { { 2, { 0.5f, 0.75f } } }) + TXUV("c", { { 1, { 0.5f, 0.25f } } }, "RGBA", 4);
	lwoHolder obj = Read(Object({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }, { { 0, 1, 2 } }, maps));
	ASSERT_TRUE(obj);
	std::unique_ptr<zxRenderModelStatic> model = Convert(obj.get());
	ASSERT_EQ(model->NumSurfaces(), 1);
	const srfTriangles_t *tri = model->Surface(0)->geometry;
	ASSERT_EQ(tri->numVerts, 3);
	// The second coordinate is flipped: 0.2 in the map becomes 1 - 0.2 = 0.8 in the vertex.
	EXPECT_GE(FindVert(tri, zxVec3(0, 0, 0), 0.1f, 0.8f), 0);
	const int second = FindVert(tri, zxVec3(1, 0, 0), 0.3f, 0.6f);
	EXPECT_GE(FindVert(tri, zxVec3(0, 0, 1), 0.5f, 0.25f), 0) << "map b's entry 0 is coordinate 2";
	ASSERT_GE(second, 0);
	// Map "c" gives point 1 (0.5, 0.25, 1, 1). Scaled by 255 and truncated, 127.5 becomes 127 and
	// 63.75 becomes 63.
	EXPECT_EQ(tri->verts[second].color[0], 127);
	EXPECT_EQ(tri->verts[second].color[1], 63);
	EXPECT_EQ(tri->verts[second].color[2], 255);
	EXPECT_EQ(tri->verts[second].color[3], 255);
	const int first = FindVert(tri, zxVec3(0, 0, 0), 0.1f, 0.8f);
	EXPECT_EQ(tri->verts[first].color[1], 127) << "the surface colour (1, 0.5, 0)";
	// Map "a" has two entries, so "b" starts at 2. The colour map does not shift that.
	EXPECT_EQ(obj->layer->vmap->next->offset, 2);
}

TEST_F(LWOConvert, MissingDataWarnsAndQuadsAreSkipped) {
	const std::string uv = TXUV("a", { { 0, { 0, 0 } } });
	const struct {
		std::string bytes;
		bool converted;
		int indexes; // of surface 0; -1 without geometry
		const char *warnings;
	} cases[] = {
		{ Form("LWO2", Chunk("TAGS", S0("s")) + Chunk("SURF", S0("s") + S0(""))), false, -1,
		  "ConvertLWOToModelSurfaces: model 'models/test/t.lwo' has bad or missing vertex data\n" },
		{ Object({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }, { { 0, 1, 2 } }, ""), true, 3,
		  "ConvertLWOToModelSurfaces: model 'models/test/t.lwo' has bad or missing uv data\n" },
		{ Object({ 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0 }, { { 0, 1, 2, 3 }, { 0, 1, 2 } }, uv), true, 3,
		  "ConvertLWOToModelSurfaces: model models/test/t.lwo has too many verts for a poly! Make sure you triplet it "
		  "down\n" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(&c - cases);
		// Warned() returns everything since the last reset, so without this each case would also
		// see the warnings of the cases before it.
		TestCommon().Reset();
		lwoHolder obj = Read(c.bytes);
		ASSERT_TRUE(obj);
		// Starts as the opposite of the expected answer, so a result that was left unwritten
		// cannot pass.
		bool converted = !c.converted;
		std::unique_ptr<zxRenderModelStatic> model = Convert(obj.get(), false, &converted);
		EXPECT_EQ(converted, c.converted);
		EXPECT_EQ(Warned(), c.warnings);
		// The surface exists even when the conversion fails; what is missing then is its geometry,
		// which the next check writes as -1. In the last case the quad adds no indexes and the
		// triangle beside it still gives 3.
		ASSERT_EQ(model->NumSurfaces(), 1);
		const srfTriangles_t *tri = model->Surface(0)->geometry;
		EXPECT_EQ(tri ? tri->numIndexes : -1, c.indexes);
	}
	// Without a surface there is nothing to convert.
	lwoHolder bare = Read(Form("LWO2", Chunk("PNTS", F4s({ 0, 0, 0 }))));
	ASSERT_TRUE(bare);
	bool converted = true;
	// The temporary model lives until the end of this full expression, long enough for
	// NumSurfaces() to be read.
	EXPECT_EQ(Convert(bare.get(), false, &converted)->NumSurfaces(), 0);
	EXPECT_FALSE(converted);
	EXPECT_FALSE(zxRenderModelStatic().ConvertLWOToModelSurfaces(nullptr));
}

// The weld of a grid search over every entry, 32 cells an axis over the widened bounds: what
// the shared welding must give, entry for entry, however it spares its searches.
template<class type, int dimension>
std::vector<int> SearchEveryEntry(const std::vector<type> &v, float epsilon) {
	type mins, maxs;
	SIMDProcessor->MinMax(mins, maxs, v.data(), static_cast<int>(v.size()));
	for (int k = 0; k < dimension; k++) {
		// With an epsilon of 0.01 each side moves out by 0.64. The two sides together add 128
		// epsilon, so each of the 32 cells is at least 4 epsilon wide even if all values agree. A
		// negative epsilon moves the bounds inward instead: with -1 and values from 0 to 4 they
		// cross.
		mins[k] -= 2.0f * 32.0f * epsilon;
		maxs[k] += 2.0f * 32.0f * epsilon;
	}
	zxVectorSubset<type, dimension> subset;
	subset.Init(mins, maxs, 32, 1024);
	std::vector<int> remap;
	// Entries are offered in list order, because which entry of a cluster the others map to
	// depends on which was met first. An entry that joins no earlier one maps to itself.
	for (int j = 0; j < static_cast<int>(v.size()); j++) {
		remap.push_back(subset.FindVector(v.data(), j, epsilon));
	}
	return remap;
}

TEST_F(LWOConvert, WeldingMatchesASearchOfEveryEntry) {
	// Clusters of entries within and just past epsilon, lying across cell borders, among lone
	// entries; then the entries that no grid suits.
	std::mt19937 random(59);
	std::uniform_real_distribution<float> unit(0.0f, 1.0f);
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	struct Case {
		const char *name;
		float epsilon;
		// Texture coordinates use a twentieth of this range: a spread of 20 puts lone ones between
		// 0 and 1, while 0.2 squeezes them into 0.01, about one epsilon.
		float spread; // lone entries over this range, clusters within about 3 epsilon
		float extra;  // one more entry's first component, or 0
	};
	const Case cases[] = {
		{ "clusters", 0.01f, 20.0f, 0.0f },
		{ "dense", 0.01f, 0.2f, 0.0f },
		{ "exact", 0.0f, 4.0f, 0.0f },
		{ "negative", -1.0f, 4.0f, 0.0f },
		{ "wide", 0.01f, 20.0f, 1e30f },
		{ "undefined", 0.01f, 20.0f, nan },
		{ "infinite", 0.01f, 20.0f, inf },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<zxVec3> positions;
		std::vector<zxVec2> texCoords;
		for (int i = 0; i < 3000; i++) {
			// Two entries in three start from a randomly chosen earlier one; the third is a lone
			// entry. Copies can be copied again, so clusters drift and form chains longer than
			// epsilon.
			const bool near = i > 0 && i % 3 != 0;
			// Every fifth step is zero, which turns a copied entry into an exact duplicate. The
			// others reach up to 1.5 epsilon, falling on both sides of the limit. When epsilon is
			// zero or negative, 0.01 takes its place so that near but unequal entries still occur.
			const float step = (c.epsilon > 0.0f ? c.epsilon : 0.01f) * (i % 5 == 0 ? 0.0f : 1.5f * unit(random));
			zxVec3 p = near ? positions[random() % positions.size()] : zxVec3(unit(random), unit(random), unit(random)) * c.spread;
			zxVec2 t = near ? texCoords[random() % texCoords.size()] : zxVec2(unit(random), unit(random)) * (c.spread / 20.0f);
			p[random() % 3] += step;
			t[random() % 2] += step;
			positions.push_back(p);
			texCoords.push_back(t);
		}
		// NaN compares unequal to 0, so the "undefined" case also inserts its entry. It goes in
		// the middle, with 1500 ordinary entries on either side of it.
		if (c.extra != 0.0f) {
			positions.insert(positions.begin() + 1500, zxVec3(c.extra, 1.0f, 1.0f));
			texCoords.insert(texCoords.begin() + 1500, zxVec2(c.extra, 0.5f));
		}
		char epsilon[32];
		// Nine significant digits are enough for a float to survive the trip through text, so the
		// weld works with the very epsilon the reference search is given.
		snprintf(epsilon, sizeof(epsilon), "%.9g", c.epsilon);
		r_slopVertex.SetString(epsilon);
		r_slopTexCoord.SetString(epsilon);
		std::vector<int> vRemap, tvRemap;
		R_WeldImportPositions(positions.data(), static_cast<int>(positions.size()), false, vRemap);
		R_WeldImportTexCoords(texCoords.data(), static_cast<int>(texCoords.size()), false, tvRemap);
		EXPECT_EQ(vRemap, (SearchEveryEntry<zxVec3, 3>(positions, c.epsilon)));
		EXPECT_EQ(tvRemap, (SearchEveryEntry<zxVec2, 2>(texCoords, c.epsilon)));
		int welded = 0;
		// Counts the entries that were mapped to another one. Without the minimum below, a weld
		// and a reference that both joined nothing would agree and prove nothing.
		for (size_t j = 0; j < vRemap.size(); j++) {
			welded += vRemap[j] != static_cast<int>(j);
		}
		if (c.epsilon > 0.0f) {
			EXPECT_GT(welded, 100);
		}
	}
	// The slop variables outlive this test and later conversions weld with them. The loop above
	// holds expectations but no assertions, so this point is reached even after a mismatch.
	r_slopVertex.SetString("0.01");
	r_slopTexCoord.SetString("0.001");
}

TEST_F(LWOConvert, FastLoadWeldsNothingAndKeepsEveryCornersNormal) {
	// Two coplanar triangles sharing an edge, one map entry per point: their shared corners
	// match exactly, but under fastLoad a dot product of 1 is not above the tolerance of 1.
	const std::string uv = TXUV("a", { { 0, { 0, 0 } }, { 1, { 1, 0 } }, { 2, { 1, 1 } }, { 3, { 0, 1 } } });
	lwoHolder obj = Read(Object({ 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0 }, { { 0, 1, 2 }, { 0, 2, 3 } }, uv));
	ASSERT_TRUE(obj);
	// The two triangles have six corners on four points. Corners that agree share a vertex, giving
	// 4; when none are shared, each corner keeps its own and the count is 6.
	EXPECT_EQ(Convert(obj.get(), false)->Surface(0)->geometry->numVerts, 4);
	EXPECT_EQ(Convert(obj.get(), true)->Surface(0)->geometry->numVerts, 6);
	// Positions within the slop weld unless fastLoad.
	lwoHolder near = Read(Object({ 0, 0, 0, 1, 0, 0, 0, 1, 0, 0.001f, 0, 0 }, { { 0, 1, 2 }, { 3, 1, 2 } },
								 TXUV("a", { { 0, { 0, 0 } }, { 3, { 0, 0 } } })));
	ASSERT_TRUE(near);
	// Point 3 lies 0.001 from point 0 with the same texture coordinate, and both triangles are in
	// one plane, so after the weld they use the same 3 vertices.
	EXPECT_EQ(Convert(near.get(), false)->Surface(0)->geometry->numVerts, 3);
}

TEST_F(LWOConvert, OldObjectsConvertByTheirSurfaceNames) {
	lwoHolder obj = Read(Fixture("old.lwo"));
	ASSERT_TRUE(obj);
	std::unique_ptr<zxRenderModelStatic> model = Convert(obj.get());
	ASSERT_EQ(model->NumSurfaces(), 2);
	EXPECT_STREQ(model->Surface(0)->shader->GetName(), "old_a");
	EXPECT_EQ(model->Surface(0)->geometry->numIndexes, 3);
	// "old_b" owns an ordinary polygon and the detail polygon that follows it, hence two
	// triangles.
	EXPECT_EQ(model->Surface(1)->geometry->numIndexes, 6);
	// Objects in the old format carry no time, so the 4242 given to the file does not show up
	// here.
	EXPECT_EQ(model->Timestamp(), 0);
}

TEST_F(LWOConvert, ASERecordsHoldAMaterialAndAnObjectPerSurface) {
	lwoHolder obj = Read(Fixture("panel.lwo"));
	ASSERT_TRUE(obj);
	zxRenderModelStatic model;
	model.InitEmpty("models/test/t.lwo");
	aseHolder ase(model.ConvertLWOToASE(obj.get(), "panel.lwo"));
	ASSERT_TRUE(ase);
	EXPECT_EQ(ase->timeStamp, 4242);
	ASSERT_EQ(ase->materials.Num(), 2);
	ASSERT_EQ(ase->objects.Num(), 2);
	EXPECT_STREQ(ase->materials[1]->name, "models/other");
	EXPECT_FLOAT_EQ(ase->materials[0]->uTiling, 1.0f);
	// materialRef is an index into the materials list; the object of surface 1 points at material
	// 1.
	EXPECT_EQ(ase->objects[1]->materialRef, 1);

	const aseMesh_t &mesh = ase->objects[0]->mesh;
	// The mesh takes all six points of the first layer, whichever surface uses them. Faces, in
	// contrast, are split by surface.
	EXPECT_EQ(mesh.numVertexes, 6);
	EXPECT_FLOAT_EQ(mesh.vertexes[5].y, 1.0f);
	EXPECT_FLOAT_EQ(mesh.vertexes[5].z, 1.5f);
	// Six entries of the first map and one of the per-polygon map. The last, (0.9, 0.8), is
	// coordinate 6, with its second value flipped to 0.2.
	EXPECT_EQ(mesh.numTVertexes, 7);
	EXPECT_FLOAT_EQ(mesh.tvertexes[6].y, 0.2f);
	EXPECT_TRUE(mesh.normalsParsed);
	EXPECT_TRUE(mesh.colorsParsed);
	ASSERT_EQ(mesh.numFaces, 3);
	EXPECT_EQ(mesh.numTVFaces, 3);
	// Face 1 is polygon 1 (0, 4, 3): its second corner takes the per-polygon entry.
	const aseFace_t &f = mesh.faces[1];
	EXPECT_EQ(f.vertexNum[1], 4);
	EXPECT_EQ(f.tVertexNum[1], 6);
	EXPECT_EQ(f.tVertexNum[2], 3);
	EXPECT_EQ(f.vertexColors[0][0], 127);
	EXPECT_EQ(f.vertexColors[0][3], 255);
	const float *n = obj->layer->polygon.pol[1].norm;
	EXPECT_FLOAT_EQ(f.faceNormal.y, n[2]);
	EXPECT_EQ(ase->objects[1]->mesh.numFaces, 1);
	EXPECT_EQ(Warned(), "");

	// A name longer than the record is cut; a quad and a missing map warn with the file's name.
	const std::string longName(200, 'n');
	// There is no SURF or PTAG chunk here: the surface is a default one made for the tag, and the
	// untagged polygon falls to tag 0.
	lwoHolder quad = Read(Form("LWO2", Chunk("TAGS", S0(longName)) + Chunk("PNTS", F4s({ 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0 })) +
										   Chunk("POLS", "FACE" + U2(4) + VX(0) + VX(1) + VX(2) + VX(3))));
	ASSERT_TRUE(quad);
	aseHolder cut(model.ConvertLWOToASE(quad.get(), "quad.lwo"));
	ASSERT_TRUE(cut);
	// 127 characters of the 200 are kept.
	EXPECT_EQ(std::string(cut->materials[0]->name), longName.substr(0, 127));
	EXPECT_EQ(cut->objects[0]->mesh.numFaces, 0);
	// With no texture map the list still has one coordinate, while the skipped quad leaves no
	// face.
	EXPECT_EQ(cut->objects[0]->mesh.numTVertexes, 1);
	EXPECT_EQ(Warned(), "ConvertLWOToASE: model 'quad.lwo' has bad or missing uv data\n"
						"ConvertLWOToASE: model quad.lwo has too many verts for a poly! Make sure you triplet it down\n");
	// Without points the mesh is empty; the vertex warning names the model, the others the file.
	TestCommon().Reset();
	lwoHolder empty = Read(Form("LWO2", Chunk("TAGS", S0("s")) + Chunk("SURF", S0("s") + S0(""))));
	ASSERT_TRUE(empty);
	aseHolder none(model.ConvertLWOToASE(empty.get(), "empty.lwo"));
	ASSERT_TRUE(none);
	EXPECT_EQ(none->objects[0]->mesh.numVertexes, 0);
	EXPECT_EQ(Warned(), "ConvertLWOToASE: model 'models/test/t.lwo' has bad or missing vertex data\n"
						"ConvertLWOToASE: model 'empty.lwo' has bad or missing uv data\n");
	EXPECT_EQ(model.ConvertLWOToASE(nullptr, "x"), nullptr);
}

TEST_F(LWOConvert, FilesLoadThroughTheStaticModel) {
	const std::string folder = decls->fs.Root() + "/base/models/test/";
	std::filesystem::create_directories(folder);
	// Binary mode keeps the bytes from being translated on platforms that alter line ends. The
	// temporary stream closes at the end of the statement, so the file is complete before it is
	// loaded.
	std::ofstream(folder + "panel.lwo", std::ios::binary) << Fixture("panel.lwo");
	std::ofstream(folder + "broken.lwo", std::ios::binary) << Fixture("bad-tag-index.lwo");
	// The files were written without the file system's knowledge, so directory listings it may
	// have cached are dropped before the load.
	fileSystemLocal.ClearDirCache();
	zxRenderModelStatic model;
	model.InitFromFile("models/test/panel.lwo");
	EXPECT_FALSE(model.IsDefaultModel());
	ASSERT_EQ(model.NumSurfaces(), 2);
	EXPECT_EQ(model.Surface(0)->geometry->numIndexes, 9);
	// In model axes (2, 1, 1.5) is the object's (2, 1.5, 1), so this also checks that the bounds
	// follow the axis swap.
	EXPECT_TRUE(model.Bounds().ContainsPoint(zxVec3(2, 1, 1.5f)));

	TestCommon().Reset();
	zxRenderModelStatic broken;
	broken.InitFromFile("models/test/broken.lwo");
	// The tag index is past the tag list, so the reader gives no object and the model falls back
	// to the default one with a single warning.
	EXPECT_TRUE(broken.IsDefaultModel());
	EXPECT_EQ(Warned(), "Couldn't load model: 'models/test/broken.lwo'\n");
}

} // namespace
