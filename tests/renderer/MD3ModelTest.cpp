// The MD3 model: loading and its refusals, surface names, shared materials, frame choice,
// blending against imported_model_oracle.py, bounds, snapshots that borrow the model's arrays.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "renderer/Material.h"
#include "renderer/ModelMD3.h"
#include "renderer/RenderWorld.h"
#include "tests/renderer/ImportedModelTest.h"

namespace {

// Little- or big-endian values appended to a byte string.
void PutInt(std::string &out, int v) {
	// Low byte first on any host: 15 becomes 0F 00 00 00. Shifting the value as unsigned keeps
	// negative numbers well defined.
	for (int i = 0; i < 4; i++) {
		out += static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 255);
	}
}
// Copies the bit pattern instead of converting, so -1.0f goes out as 00 00 80 BF.
void PutFloat(std::string &out, float f) {
	int v;
	memcpy(&v, &f, 4);
	PutInt(out, v);
}
// Keeps the low 16 bits only, so -64 becomes C0 FF and anything past 32767 wraps. The size limit
// test does wrap its coordinates, but it looks at loading alone, never at positions.
void PutShort(std::string &out, int v) {
	out += static_cast<char>(v & 255);
	out += static_cast<char>((v >> 8) & 255);
}
// Pads with zeros or cuts to exactly size bytes. The offsets in MD3File count on that fixed width;
// a name that fills the field would have no terminator.
void PutName(std::string &out, const std::string &name, size_t size) {
	std::string field = name;
	field.resize(size, '\0');
	out += field;
}

// One surface of numVerts vertices and numTris triangles over numFrames frames; frame f has
// the bounds (-1 - f) to (1 + f) on every axis and moves vertex v to (v + f, 2v, -f) x 64.
std::string MD3File(int numFrames, int numVerts, int numTris, int numShaders = 1, int version = MD3_VERSION,
					const std::string &surfaceName = "Mesh") {
	// The file is built from the inside out, because each header holds offsets that depend on the
	// sizes of what follows it. A frame record takes 56 bytes: six bounds floats, four zero floats
	// and a 16 byte name.
	std::string frames;
	for (int f = 0; f < numFrames; f++) {
		for (int k = 0; k < 3; k++) {
			PutFloat(frames, -1.0f - f);
		}
		for (int k = 0; k < 3; k++) {
			PutFloat(frames, 1.0f + f);
		}
		for (int k = 0; k < 4; k++) {
			PutFloat(frames, 0.0f);
		}
		PutName(frames, "frame", 16);
	}
	std::string body;
	for (int s = 0; s < numShaders; s++) {
		PutName(body, "models/md3/skin", 64);
		PutInt(body, 0);
	}
	// Offsets inside a surface count from the surface's own start, hence its 108 byte header plus
	// the body so far. One shader of 68 bytes puts the triangles at 176.
	const int ofsTris = 108 + static_cast<int>(body.size());
	for (int t = 0; t < numTris; t++) {
		for (int k = 0; k < 3; k++) {
			// The modulo keeps each index below numVerts: with 3 vertices, triangle 1 is 1, 2, 0.
			// Zero vertices must bypass it, as it would divide by zero.
			PutInt(body, numVerts > 0 ? (t + k) % numVerts : 0);
		}
	}
	const int ofsSt = 108 + static_cast<int>(body.size());
	for (int v = 0; v < numVerts; v++) {
		PutFloat(body, v * 0.5f);
		PutFloat(body, 1.0f);
	}
	const int ofsXyz = 108 + static_cast<int>(body.size());
	// Positions are stored one whole frame after another, each vertex as four shorts in steps of
	// 1/64 unit. Vertex 1 of frame 2 is written as 192, 128, -128, 0 and stands for (3, 2, -2).
	for (int f = 0; f < numFrames; f++) {
		for (int v = 0; v < numVerts; v++) {
			PutShort(body, (v + f) * 64);
			PutShort(body, 2 * v * 64);
			PutShort(body, -f * 64);
			PutShort(body, 0);
		}
	}
	std::string surface;
	PutInt(surface, 0);
	PutName(surface, surfaceName, 64);
	// The order is the surface header's field order. The shaders open the body, so their offset is
	// 108, and the last value is the length of the whole surface.
	for (int v : { 0, numFrames, numShaders, numVerts, numTris, ofsTris, 108, ofsSt, ofsXyz,
				   108 + static_cast<int>(body.size()) }) {
		PutInt(surface, v);
	}
	surface += body;
	std::string out;
	PutInt(out, 0x33504449);
	PutInt(out, version);
	PutName(out, "md3", 64);
	// The file header is 108 bytes as well, and the frames follow it directly. Two frames put the
	// surface at 108 + 112 = 220.
	const int ofsSurfaces = 108 + static_cast<int>(frames.size());
	// There are no tags, so their offset simply repeats that of the surfaces. The last value is
	// the full file size, which the cut short case depends on.
	for (int v : { 0, numFrames, 0, 1, 0, 108, ofsSurfaces, ofsSurfaces,
				   ofsSurfaces + static_cast<int>(surface.size()) }) {
		PutInt(out, v);
	}
	return out + frames + surface;
}

// Fixture for models loaded either from a named file or from bytes made by MD3File. Both ways call
// InitFromFile on a new model, bypassing the model manager, so one made path can serve many
// different files in a test.
class MD3Model : public zxImportedModelTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxDefaultMaterialFiles();
		files["materials/md3.mtr"] = "models/test/walker { { map _white } }\nmodels/md3/skin { { map _white } }\n";
		return files;
	}
	std::unique_ptr<zxRenderModelMD3> Load(const std::string &name) {
		std::unique_ptr<zxRenderModelMD3> model(new zxRenderModelMD3);
		model->InitFromFile(name.c_str());
		return model;
	}
	std::unique_ptr<zxRenderModelMD3> LoadBytes(const std::string &bytes) {
		decls->fs.Add("models/md3/made.md3", bytes);
		return Load("models/md3/made.md3");
	}
	static renderEntity_t Entity(float frame, float lastFrame, float backlerp) {
		renderEntity_t entity{};
		entity.shaderParms[SHADERPARM_MD3_FRAME] = frame;
		entity.shaderParms[SHADERPARM_MD3_LASTFRAME] = lastFrame;
		entity.shaderParms[SHADERPARM_MD3_BACKLERP] = backlerp;
		return entity;
	}
};

TEST_F(MD3Model, TheWalkerLoadsItsSurfacesNamesAndOneSharedMaterial) {
	std::unique_ptr<zxRenderModelMD3> model = Load("models/test/walker.md3");
	EXPECT_EQ(Warned(), "");
	ASSERT_FALSE(model->IsDefaultModel());
	EXPECT_EQ(model->IsDynamicModel(), DM_CACHED);
	ASSERT_EQ(model->SilInfos().Num(), 2);
	EXPECT_STREQ(model->MD3Surface(0)->name, "body");
	EXPECT_STREQ(model->MD3Surface(1)->name, "head");
	// Both surfaces use the same material, and the list must hold it once.
	ASSERT_EQ(model->Shaders().Num(), 1);
	EXPECT_STREQ(model->Shaders()[0]->GetName(), "models/test/walker");
	EXPECT_EQ(model->SilInfos()[0].numIndexes, 12);
	// A closed tetrahedron: six edges, each between two triangles.
	EXPECT_EQ(model->SilInfos()[0].numSilEdges, 6);
}

TEST_F(MD3Model, SurfaceNamesLoseOnlyALevelOfDetailSuffix) {
	const struct {
		const char *written;
		const char *kept;
	} cases[] = { { "HEAD_1", "head" }, { "Ab", "ab" }, { "_1", "_1" }, { "Arm_12", "arm_12" }, { "LEG_", "leg_" } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.written);
		std::unique_ptr<zxRenderModelMD3> model = LoadBytes(MD3File(1, 3, 1, 1, MD3_VERSION, c.written));
		ASSERT_EQ(model->SilInfos().Num(), 1);
		EXPECT_STREQ(model->MD3Surface(0)->name, c.kept);
	}
}

TEST_F(MD3Model, BlendedSnapshotsMatchTheReference) {
	std::unique_ptr<zxRenderModelMD3> model = Load("models/test/walker.md3");
	const struct {
		int frame, oldframe;
		float backlerp;
	} cases[] = { { 1, 0, 0.0f }, { 2, 1, 0.25f }, { 0, 2, 0.75f } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.backlerp);
		const renderEntity_t entity = Entity(static_cast<float>(c.frame), static_cast<float>(c.oldframe), c.backlerp);
		std::unique_ptr<zxRenderModel> snap(model->InstantiateDynamicModel(&entity, nullptr, nullptr));
		const auto lines = Oracle("md3 " + Base() + "models/test/walker.md3 " + std::to_string(c.frame) + " " +
								  std::to_string(c.oldframe) + " " + std::to_string(c.backlerp));
		// Walks the oracle's lines across all surfaces: one line with the surface name, then one
		// per vertex with x, y, z in words 1 to 3. The check after the loop proves that no line
		// was left over.
		size_t at = 0;
		ASSERT_EQ(snap->NumSurfaces(), 2);
		EXPECT_STREQ(snap->Name(), "_MD3_Snapshot_");
		for (int s = 0; s < snap->NumSurfaces(); s++) {
			ASSERT_EQ(lines[at++][1], model->MD3Surface(s)->name);
			const srfTriangles_t *tri = snap->Surface(s)->geometry;
			EXPECT_EQ(snap->Surface(s)->shader, model->Shaders()[0]);
			for (int v = 0; v < tri->numVerts; v++, at++) {
				for (int k = 0; k < 3; k++) {
					EXPECT_NEAR(tri->verts[v].xyz[k], std::stof(lines[at][k + 1]), 1e-5) << s << " " << v;
				}
			}
			EXPECT_TRUE(snap->Bounds().ContainsPoint(tri->verts[0].xyz));
		}
		EXPECT_EQ(at, lines.size());
	}
}

TEST_F(MD3Model, FramesAreClampedAndBoundsFollowTheFrame) {
	std::unique_ptr<zxRenderModelMD3> model = LoadBytes(MD3File(4, 3, 1));
	ASSERT_FALSE(model->IsDefaultModel());
	const struct {
		float frame;
		int used;
	} cases[] = { { 5.7f, 3 }, { -2.0f, 0 }, { 1.9f, 1 } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.frame);
		// The same frame is passed as current and last, so blending cannot hide a wrong choice of
		// frame.
		const renderEntity_t entity = Entity(c.frame, c.frame, 0.0f);
		const zxBounds b = model->Bounds(&entity);
		EXPECT_TRUE(b[1].Compare(zxVec3(1.0f + c.used, 1.0f + c.used, 1.0f + c.used)));
		std::unique_ptr<zxRenderModel> snap(model->InstantiateDynamicModel(&entity, nullptr, nullptr));
		// Vertex 1 of frame f sits at (1 + f, 2, -f).
		EXPECT_TRUE(snap->Surface(0)->geometry->verts[1].xyz.Compare(zxVec3(1.0f + c.used, 2.0f, -1.0f * c.used)));
		EXPECT_TRUE(snap->Surface(0)->geometry->verts[1].st.Compare(zxVec2(0.5f, 1.0f)));
	}
	// Without an entity there is no frame to go by, and the answer is a fixed box of 10 units each
	// way, not frame 0's box of 1.
	const zxBounds none = model->Bounds();
	EXPECT_TRUE(none[0].Compare(zxVec3(-10, -10, -10)));
	EXPECT_TRUE(none[1].Compare(zxVec3(10, 10, 10)));
}

TEST_F(MD3Model, SnapshotsBorrowIndexesAndSilhouettes) {
	std::unique_ptr<zxRenderModelMD3> model = Load("models/test/walker.md3");
	const renderEntity_t entity = Entity(1, 0, 0.5f);
	zxRenderModel *first = model->InstantiateDynamicModel(&entity, nullptr, nullptr);
	// The cached snapshot is deleted by the next; the borrowed arrays live on.
	zxRenderModel *second = model->InstantiateDynamicModel(&entity, nullptr, first);
	for (int s = 0; s < 2; s++) {
		const srfTriangles_t *tri = second->Surface(s)->geometry;
		const silInfo_t &sil = model->SilInfos()[s];
		// Pointers are compared, not contents: a snapshot with its own copies would fail here.
		EXPECT_EQ(tri->indexes, sil.indexes);
		EXPECT_EQ(tri->silIndexes, sil.silIndexes);
		EXPECT_EQ(tri->silEdges, sil.silEdges);
		EXPECT_EQ(tri->numSilEdges, sil.numSilEdges);
		EXPECT_EQ(tri->numIndexes, sil.numIndexes);
		EXPECT_EQ(tri->numVerts, model->MD3Surface(s)->numVerts);
	}
	delete second;
	// Read after the last snapshot is gone, to show that deleting it left the model's arrays
	// alone.
	EXPECT_EQ(model->SilInfos()[1].indexes[2], 2);
}

TEST_F(MD3Model, SizeLimitsAreTheLastThatLoad) {
	// Both limits are inclusive. One more of either raises an error, unlike the damaged files
	// below that warn and fall back to the default model.
	EXPECT_FALSE(LoadBytes(MD3File(1, MD3_MAX_VERTS, MD3_MAX_TRIANGLES))->IsDefaultModel());
	EXPECT_EQ(ErrorOf([&] { LoadBytes(MD3File(1, MD3_MAX_VERTS + 1, 3)); }),
			  "InitFromFile: models/md3/made.md3 has more than 1000 verts on a surface (1001)");
	EXPECT_EQ(ErrorOf([&] { LoadBytes(MD3File(1, 3, MD3_MAX_TRIANGLES + 1)); }),
			  "InitFromFile: models/md3/made.md3 has more than 2000 triangles on a surface (2001)");
}

TEST_F(MD3Model, FilesThatCannotBeUsedLeaveTheDefaultCube) {
	const std::string good = MD3File(2, 3, 1);
	// This file is 108 + 112 + 260 = 480 bytes, so the copy without its last byte must report 479
	// of 480.
	const std::string cut = "InitFromFile: models/md3/made.md3 is cut short (" + std::to_string(good.size() - 1) +
							" of " + std::to_string(good.size()) + " bytes)\n";
	// An empty file and one that ends right after its header are refused silently; the other cases
	// each give one exact warning.
	const struct {
		std::string bytes;
		std::string warnings;
	} cases[] = {
		{ "", "" },
		{ good.substr(0, 108), "" },
		{ MD3File(1, 3, 1, 1, 14), "InitFromFile: models/md3/made.md3 has wrong version (14 should be 15)\n" },
		{ MD3File(0, 3, 1), "InitFromFile: models/md3/made.md3 has no frames\n" },
		{ good.substr(0, good.size() - 1), cut },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.warnings);
		TestCommon().Reset();
		std::unique_ptr<zxRenderModelMD3> model = LoadBytes(c.bytes);
		EXPECT_EQ(Warned(), c.warnings);
		EXPECT_TRUE(model->IsDefaultModel());
		EXPECT_EQ(model->IsDynamicModel(), DM_STATIC);
		EXPECT_EQ(model->NumSurfaces(), 1);
	}
	TestCommon().Reset();
	EXPECT_TRUE(Load("models/md3/none.md3")->IsDefaultModel());
	EXPECT_EQ(Warned(), "");
}

TEST_F(MD3Model, DamagedOffsetsAndIndexesAreRefusedWithTheFileNamed) {
	const struct {
		const char *kind;
		const char *warning;
	} cases[] = {
		{ "md3-offset", "is cut short" },
		{ "md3-surface-offset", "has counts or offsets outside surface 0" },
		{ "md3-frames", "has counts or offsets outside surface 0" },
		{ "md3-index", "triangle 0 of surface 0 names vertex 4 of 4" },
		{ "md3-truncated", "is cut short" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.kind);
		TestCommon().Reset();
		// Run before each load, since every case uses the same path, bad.md3.
		Script(c.kind);
		std::unique_ptr<zxRenderModelMD3> model = Load("models/test/bad.md3");
		EXPECT_NE(Warned().find("InitFromFile: models/test/bad.md3 " + std::string(c.warning)), std::string::npos)
			<< Warned();
		EXPECT_TRUE(model->IsDefaultModel());
		// A refused model must still take this call with nothing but nulls. Deleting the result is
		// fine even if it is null.
		delete model->InstantiateDynamicModel(nullptr, nullptr, nullptr);
	}
	// Kept out of the table because too many vertices ends in an error, not in a warning and a
	// default model.
	Script("md3-verts");
	EXPECT_NE(ErrorOf([&] { Load("models/test/bad.md3"); }).find("more than 1000 verts"), std::string::npos);
}

TEST_F(MD3Model, ASurfaceWithoutShadersDrawsWithoutMaterial) {
	std::unique_ptr<zxRenderModelMD3> model = LoadBytes(MD3File(1, 3, 1, 0));
	EXPECT_EQ(model->Shaders().Num(), 0);
	// The shader list is empty here, so the snapshot has to leave the material null and not pick
	// an entry from the list.
	std::unique_ptr<zxRenderModel> snap(model->InstantiateDynamicModel(nullptr, nullptr, nullptr));
	EXPECT_EQ(snap->Surface(0)->shader, nullptr);
}

TEST_F(MD3Model, TheModelManagerMakesMD3Models) {
	// Goes through the manager to check that the .md3 name leads to this model type. The test does
	// not delete the pointer.
	zxRenderModel *model = renderModelManager->FindModel("models/test/walker.md3");
	ASSERT_NE(model, nullptr);
	EXPECT_EQ(model->IsDynamicModel(), DM_CACHED);
	EXPECT_FALSE(model->IsDefaultModel());
}

} // namespace
