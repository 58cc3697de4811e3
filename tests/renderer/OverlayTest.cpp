// Overlays: whole triangles picked by the texture axes, sixteen surfaces a material, surfaces
// found again by id, the refusals while rebuilding, and an overlay on a skinned entity.

#include <memory>
#include <string>
#include <vector>

#include "renderer/Material.h"
#include "renderer/ModelMD5.h"
#include "renderer/ModelOverlay.h"
#include "tests/renderer/ImageTestSupport.h"
#include "tests/renderer/RendererTest.h"

namespace {

// A static model that calls itself cached, as no instantiated model may.
class zxCachedLookingModel : public zxRenderModelStatic {
public:
	// Everything else is a plain static model, so this answer alone must make
	// AddOverlaySurfacesToModel refuse it.
	dynamicModel_t IsDynamicModel() const override { return DM_CACHED; }
};

class OverlayTest : public zxRendererTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxDefaultMaterialFiles();
		// surf/open and surf/closed share the same stage and differ in noOverlays, so a missing
		// overlay on the second can come from nothing else.
		files["materials/overlay.mtr"] = "overlay/a { { blend blend map _white } }\n"
										 "overlay/b { { blend blend map _white } }\n"
										 "surf/open { { map _white } }\n"
										 "surf/closed { noOverlays { map _white } }\n"
										 "models/test/arm_upper { { map _white } }\n"
										 "models/test/arm_lower { { map _white } }\n";
		return files;
	}
	void TearDown() override {
		// The variable is global, so it is put back here, where an assertion that ends a test
		// early cannot skip it.
		r_skipOverlays.SetBool(false);
		zxRendererTest::TearDown();
	}
	static const zxMaterial *M(const char *name) { return declManager->FindMaterial(name, false); }

	// A strip of unit squares along x from x0, two triangles each, at height z.
	static srfTriangles_t *Strip(int squares, float x0, float z) {
		srfTriangles_t *tri = R_AllocStaticTriSurf();
		// Neighbouring squares share a column of two vertices: 6 squares take 7 columns, so 14
		// vertices and 36 indexes. Column i holds vertex 2i at y = 0 and 2i + 1 at y = 1.
		R_AllocStaticTriSurfVerts(tri, (squares + 1) * 2);
		R_AllocStaticTriSurfIndexes(tri, squares * 6);
		for (int i = 0; i <= squares; i++) {
			for (int k = 0; k < 2; k++) {
				zxDrawVert &v = tri->verts[tri->numVerts++];
				v.Clear();
				v.xyz.Set(x0 + i, static_cast<float>(k), z);
			}
		}
		for (int i = 0; i < squares; i++) {
			// Square i uses vertices 2i to 2i + 3 as two triangles of the same winding; square 2
			// gives 4 7 6 and 4 5 7.
			for (int c : { 0, 3, 2, 0, 1, 3 }) {
				tri->indexes[tri->numIndexes++] = i * 2 + c;
			}
		}
		R_BoundTriSurf(tri);
		return tri;
	}
	struct surf_t {
		int id;
		const char *material;
		int squares;
		float x0, z;
	};
	template <class T = zxRenderModelStatic> std::unique_ptr<T> Model(const std::vector<surf_t> &surfaces) {
		std::unique_ptr<T> m(new T);
		m->InitEmpty("_overlay_test");
		for (const surf_t &s : surfaces) {
			m->AddSurface(modelSurface_t{ s.id, M(s.material), Strip(s.squares, s.x0, s.z) });
		}
		return m;
	}
	// s = (x - from) / width, t = y.
	static void Axes(zxPlane axes[2], float from, float width = 1.0f) {
		// The plane's four numbers are the x, y and z factors and an offset: from 1.5 and width 2
		// give s = 0.5x - 0.75, which is 0 at x = 1.5 and 1 at x = 3.5. A width of 0 would divide
		// by zero.
		axes[0] = zxPlane(1.0f / width, 0, 0, -from / width);
		// The strip's two rows lie at t 0 and 1, so t rules out no triangle and s alone chooses.
		axes[1] = zxPlane(0, 1, 0, 0);
	}
};

using Overlay = OverlayTest;

TEST_F(Overlay, WholeTrianglesTouchingTheAxesAreKept) {
	std::unique_ptr<zxRenderModelStatic> model =
		Model({ { 0, "surf/open", 6, 0, 0 }, { 1, "surf/open", 2, 10, 0 }, { 2, "surf/closed", 6, 0, 0 } });
	zxRenderModelOverlay overlay;
	zxPlane axes[2];
	// s from 0 at x = 1.5 to 1 at x = 3.5: the squares from x = 1 to 4 touch it.
	Axes(axes, 1.5f, 2.0f);
	overlay.CreateOverlay(model.get(), axes, M("overlay/a"));
	ASSERT_EQ(overlay.Materials().Num(), 1);
	ASSERT_EQ(overlay.Materials()[0]->surfaces.Num(), 1);
	const overlaySurface_t *os = overlay.Materials()[0]->surfaces[0];
	// The second surface lies wholly at s above 1, the third refuses overlays.
	EXPECT_EQ(os->surfaceNum, 0);
	EXPECT_EQ(os->surfaceId, 0);
	// Three squares of two triangles; at x = 1 and x = 4 s is -0.25 and 1.25, so the squares
	// beyond lie wholly outside.
	EXPECT_EQ(os->numIndexes, 3 * 6);
	// Corners shared by triangles are stored once: the columns x = 1, 2, 3 and 4 with two vertices
	// each.
	EXPECT_EQ(os->numVerts, 8);
	float minS = 1, maxS = 0;
	for (int i = 0; i < os->numVerts; i++) {
		const float x = model->Surface(0)->geometry->verts[os->verts[i].vertexNum].xyz.x;
		EXPECT_FLOAT_EQ(os->verts[i].st[0], (x - 1.5f) / 2.0f);
		minS = std::min(minS, os->verts[i].st[0]);
		maxS = std::max(maxS, os->verts[i].st[0]);
	}
	// No finer clipping: coordinates outside 0..1 stay.
	EXPECT_LT(minS, 0.0f);
	EXPECT_GT(maxS, 1.0f);
	for (int i = 0; i < os->numIndexes; i++) {
		// The indexes count into the overlay's own 8 vertices, not the model's 14.
		EXPECT_LT(os->indexes[i], os->numVerts);
	}
	// A projection that misses everything records nothing.
	Axes(axes, 50.0f);
	// The strips end at x = 12, where s is -38; not even an empty entry for overlay/b may appear.
	overlay.CreateOverlay(model.get(), axes, M("overlay/b"));
	EXPECT_EQ(overlay.Materials().Num(), 1);
}

TEST_F(Overlay, TheSeventeenthOfAMaterialDropsItsOldest) {
	std::unique_ptr<zxRenderModelStatic> model = Model({ { 0, "surf/open", 20, 0, 0 } });
	zxRenderModelOverlay overlay;
	zxPlane axes[2];
	Axes(axes, 0.5f);
	// One surface of another material goes first, to show that the limit counts each material
	// apart and that the oldest overall is not what goes.
	overlay.CreateOverlay(model.get(), axes, M("overlay/b"));
	for (int i = 0; i < 17; i++) {
		Axes(axes, i + 0.5f);
		overlay.CreateOverlay(model.get(), axes, M("overlay/a"));
	}
	ASSERT_EQ(overlay.Materials().Num(), 2);
	EXPECT_EQ(overlay.Materials()[0]->material, M("overlay/b"));
	EXPECT_EQ(overlay.Materials()[0]->surfaces.Num(), 1);
	const overlayMaterial_t *a = overlay.Materials()[1];
	ASSERT_EQ(a->surfaces.Num(), MAX_OVERLAY_SURFACES);
	// Overlay i covers the squares from x = i to i + 2: the oldest left is the second made.
	const zxDrawVert *verts = model->Surface(0)->geometry->verts;
	// The list stays oldest first: slot 0 holds overlay 1, starting at x = 1, and slot 15 holds
	// overlay 16, starting at x = 16.
	for (int k : { 0, MAX_OVERLAY_SURFACES - 1 }) {
		float minX = 100;
		for (int i = 0; i < a->surfaces[k]->numVerts; i++) {
			minX = std::min(minX, verts[a->surfaces[k]->verts[i].vertexNum].xyz.x);
		}
		EXPECT_FLOAT_EQ(minX, k + 1.0f);
	}
}

TEST_F(Overlay, SurfacesAreRebuiltOntoEachInstanceAndFoundAgainById) {
	std::unique_ptr<zxRenderModelStatic> base = Model({ { 0, "surf/open", 4, 0, 0 }, { 7, "surf/open", 4, 0, 5 } });
	zxRenderModelOverlay overlay;
	zxPlane axes[2];
	Axes(axes, 0.5f, 2.0f);
	overlay.CreateOverlay(base.get(), axes, M("overlay/a"));
	ASSERT_EQ(overlay.Materials()[0]->surfaces.Num(), 2);

	// The next instance has its surfaces the other way round, and moved up by 1.
	std::unique_ptr<zxRenderModelStatic> next = Model({ { 7, "surf/open", 4, 0, 6 }, { 0, "surf/open", 4, 0, 1 } });
	overlay.AddOverlaySurfacesToModel(next.get());
	// Both overlay surfaces have the same material and are merged into one added surface behind
	// the two base ones.
	ASSERT_EQ(next->NumSurfaces(), 3);
	EXPECT_EQ(next->NumBaseSurfaces(), 2);
	const modelSurface_t *added = next->Surface(2);
	EXPECT_EQ(added->id, -1);
	EXPECT_EQ(added->shader, M("overlay/a"));
	const overlaySurface_t *first = overlay.Materials()[0]->surfaces[0];
	const overlaySurface_t *second = overlay.Materials()[0]->surfaces[1];
	// The slot is looked up anew and stored: id 0 now sits in slot 1 and id 7 in slot 0.
	EXPECT_EQ(first->surfaceNum, 1);
	EXPECT_EQ(second->surfaceNum, 0);
	ASSERT_EQ(added->geometry->numVerts, first->numVerts + second->numVerts);
	ASSERT_EQ(added->geometry->numIndexes, first->numIndexes + second->numIndexes);
	for (int i = 0; i < added->geometry->numVerts; i++) {
		const zxDrawVert &v = added->geometry->verts[i];
		// Positions come from the instance at hand: 1 and 6, where the base model the overlay was
		// made on had 0 and 5.
		EXPECT_FLOAT_EQ(v.xyz.z, i < first->numVerts ? 1.0f : 6.0f) << i;
	}
	for (int i = first->numIndexes; i < added->geometry->numIndexes; i++) {
		// The second part's indexes are shifted by the 8 vertices of the first; unshifted they
		// would draw the first part again.
		EXPECT_GE(added->geometry->indexes[i], first->numVerts);
	}
	EXPECT_FLOAT_EQ(added->geometry->bounds[0].z, 1.0f);
	EXPECT_FLOAT_EQ(added->geometry->bounds[1].z, 6.0f);

	// Applied again, the appended surface's storage is reused.
	const srfTriangles_t *storage = added->geometry;
	overlay.AddOverlaySurfacesToModel(next.get());
	EXPECT_EQ(next->NumSurfaces(), 3);
	EXPECT_EQ(next->Surface(2)->geometry, storage);

	// An instance without the second surface drops that overlay surface.
	std::unique_ptr<zxRenderModelStatic> fewer = Model({ { 0, "surf/open", 4, 0, 2 } });
	overlay.AddOverlaySurfacesToModel(fewer.get());
	// The drop changes the overlay itself, so a later instance that has id 7 again would not get
	// it back.
	EXPECT_EQ(overlay.Materials()[0]->surfaces.Num(), 1);
	EXPECT_EQ(fewer->Surface(1)->geometry->numVerts, first->numVerts);
}

TEST_F(Overlay, AVertexOutOfRangeWarnsAndDropsTheSurface) {
	std::unique_ptr<zxRenderModelStatic> base = Model({ { 0, "surf/open", 6, 0, 0 } });
	zxRenderModelOverlay overlay;
	zxPlane axes[2];
	// This takes squares 4 and 5, which use vertices 8 to 13; the changed model below has just 6
	// vertices, 0 to 5.
	Axes(axes, 4.5f);
	overlay.CreateOverlay(base.get(), axes, M("overlay/a"));
	ASSERT_EQ(overlay.Materials()[0]->surfaces.Num(), 1);
	// The same id, but fewer vertices than the overlay was made on.
	std::unique_ptr<zxRenderModelStatic> changed = Model({ { 0, "surf/open", 2, 0, 0 } });
	TestCommon().Reset();
	overlay.AddOverlaySurfacesToModel(changed.get());
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	EXPECT_EQ(TestCommon().warnings[0], "zxRenderModelOverlay::AddOverlaySurfacesToModel: overlay vertex out of "
										"range.  Model has probably changed since generating the overlay.");
	EXPECT_EQ(overlay.Materials()[0]->surfaces.Num(), 0);
	EXPECT_EQ(changed->NumSurfaces(), 1);
	EXPECT_EQ(changed->Surface(0)->id, 0);
}

TEST_F(Overlay, WithoutOverlaysNegativeIdsGoAndOnlyStaticModelsTakeThem) {
	std::unique_ptr<zxRenderModelStatic> model = Model({ { 0, "surf/open", 2, 0, 0 }, { -1, "overlay/a", 2, 0, 0 },
														 { -2, "overlay/b", 2, 0, 0 } });
	// The surfaces were put in by hand with AddSurface, so the count of overlay surfaces has to be
	// set by hand as well.
	model->overlaysAdded = 2;
	zxRenderModelOverlay empty;
	// An overlay without materials still takes the old overlay surfaces off.
	empty.AddOverlaySurfacesToModel(model.get());
	ASSERT_EQ(model->NumSurfaces(), 1);
	EXPECT_EQ(model->Surface(0)->id, 0);
	EXPECT_EQ(model->overlaysAdded, 0);

	std::unique_ptr<zxRenderModelStatic> again = Model({ { 0, "surf/open", 2, 0, 0 }, { -1, "overlay/a", 2, 0, 0 } });
	again->overlaysAdded = 1;
	zxRenderModelOverlay::RemoveOverlaySurfacesFromModel(again.get());
	EXPECT_EQ(again->NumSurfaces(), 1);
	EXPECT_EQ(again->overlaysAdded, 0);

	std::unique_ptr<zxCachedLookingModel> cached = Model<zxCachedLookingModel>({ { 0, "surf/open", 2, 0, 0 } });
	TestCommon().Reset();
	EXPECT_THROW(empty.AddOverlaySurfacesToModel(cached.get()), zxException);
	ASSERT_EQ(TestCommon().errors.size(), 1u);
	EXPECT_EQ(TestCommon().errors[0],
			  "zxRenderModelOverlay::AddOverlaySurfacesToModel: baseModel is not a static model");
}

TEST_F(Overlay, ASkinnedEntityCarriesItsOverlayThroughInstantiation) {
	int status = 0;
	RunCommand("/usr/bin/python3 " NORV_SOURCE_ROOT "scripts/make-test-md5.py " + decls->fs.Root() + "/base", &status);
	ASSERT_EQ(status, 0);
	zxRenderModelMD5 arm;
	arm.InitFromFile("models/test/arm.md5mesh");
	ASSERT_FALSE(arm.IsDefaultModel());
	std::vector<zxJointMat> joints(arm.NumJoints());
	std::vector<int> parents(arm.NumJoints(), 0);
	SIMDProcessor->ConvertJointQuatsToJointMats(joints.data(), arm.GetDefaultPose(), arm.NumJoints());
	// The root has no parent to subtract, so the loop starts at 1 and the root's entry keeps its
	// 0.
	for (int i = 1; i < arm.NumJoints(); i++) {
		parents[i] = static_cast<int>(arm.GetJoints()[i].parent - arm.GetJoints());
	}
	// The default pose holds each joint relative to its parent; this chains them into model space,
	// root first, so the conversion and the parents must be ready.
	SIMDProcessor->TransformJoints(joints.data(), parents.data(), 1, arm.NumJoints() - 1);

	zxRenderWorldLocal world;
	world.InitFromMap("");
	std::unique_ptr<zxRenderModelStatic> plain = Model({ { 0, "surf/open", 4, 0, 0 } });
	renderEntity_t re = {};
	re.axis.Identity();
	re.hModel = &arm;
	re.joints = joints.data();
	re.numJoints = arm.NumJoints();
	re.bounds = zxBounds(zxVec3(-20, -20, -20), zxVec3(40, 40, 20));
	const qhandle_t skinned = world.AddEntityDef(&re);
	// The copy keeps everything but the model and the bounds, so the refusal below is down to the
	// static model.
	renderEntity_t st = re;
	st.hModel = plain.get();
	st.bounds = plain->Bounds();
	const qhandle_t fixed = world.AddEntityDef(&st);

	// The upper arm's tube runs along x from 0 to 10.
	zxPlane axes[2];
	Axes(axes, 2.0f, 4.0f);
	// t is 0.5 everywhere, so the whole way round the tube is taken and s alone limits it, to x
	// from 2 to 6.
	axes[1] = zxPlane(0, 0, 0, 0.5f);
	world.ProjectOverlay(fixed, axes, M("overlay/a"));
	EXPECT_EQ(world.entityDefs[fixed]->overlay, nullptr);
	world.ProjectOverlay(skinned, axes, M("overlay/a"));
	zxRenderEntityLocal *def = world.entityDefs[skinned];
	ASSERT_NE(def->overlay, nullptr);
	EXPECT_THROW(world.ProjectOverlay(42, axes, M("overlay/a")), zxException);

	// A model already instantiated could be handed out again, so it is cleared to force a rebuild
	// that adds the overlay.
	R_ClearEntityDefDynamicModel(def);
	zxRenderModel *snap = R_EntityDefDynamicModel(def);
	ASSERT_NE(snap, nullptr);
	ASSERT_EQ(snap->NumSurfaces(), 3);
	EXPECT_EQ(snap->NumBaseSurfaces(), 2);
	EXPECT_EQ(snap->Surface(2)->id, -1);
	EXPECT_GT(snap->Surface(2)->geometry->numIndexes, 0);

	r_skipOverlays.SetBool(true);
	R_ClearEntityDefDynamicModel(def);
	snap = R_EntityDefDynamicModel(def);
	EXPECT_EQ(snap->NumSurfaces(), 2);

	world.RemoveDecals(skinned);
	EXPECT_EQ(def->overlay, nullptr);
	// plain was declared after world and is destroyed before it, so the entities have to go while
	// both models still exist.
	world.FreeEntityDef(skinned);
	world.FreeEntityDef(fixed);
}

} // namespace
