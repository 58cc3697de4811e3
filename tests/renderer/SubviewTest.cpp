// Views through surfaces on hand-placed quads in an empty world: the precise cull against
// subview_oracle.py beside this file, facing mirrors, the mirror camera against the oracle,
// texture subviews once per stage and frame, remote screens, portal distance limits, the sky
// box, the nesting bound and the settings that turn subviews off or lock them.

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "renderer/Image.h"
#include "zxlib/math/Angles.h"
#include "renderer/Material.h"
#include "renderer/ModelStatic.h"
#include "tests/renderer/ImageTestSupport.h"
#include "tests/renderer/RendererTest.h"

namespace {

class zxSubviewTest : public zxRendererTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxDefaultMaterialFiles();
		files["materials/subview.mtr"] = "sv/plain { { map _white } }\n"
										 "sv/mirror { mirror { map _white } }\n"
										 "sv/textures { { mirrorRenderMap 256 128 } { xrayRenderMap 64 64 } }\n"
										 "sv/remote { { remoteRenderMap 64 64 } { map _black remoteRenderMap 32 32 } }\n"
										 "sv/portal3 { directportal parm3 { map _white } }\n"
										 "sv/portalGlobal { directportal global0 { map _white } }\n"
										 "sv/sky { skyboxportal\n { map _white } }\n";
		return files;
	}

	void SetUp() override {
		zxRendererTest::SetUp();
		world = static_cast<zxRenderWorldLocal *>(tr.AllocRenderWorld());
		world->InitFromMap("");
		view = NewView(vec3_origin, mat3_identity);
		// As the first frame begun on the 640 x 480 window.
		tr.frameCount = 1;
		tr.renderCrops[0] = renderCrop_t{ 0, 0, 640, 480 };
	}

	void TearDown() override {
		tr.viewDef = nullptr;
		tr.primaryView = nullptr;
		tr.FreeRenderWorld(world);
		models.clear();
		zxRendererTest::TearDown();
	}

	viewDef_t *NewView(const zxVec3 &origin, const zxMat3 &axis) {
		viewDef_t *v = zxNewTestView(world);
		v->renderView.vieworg = origin;
		v->renderView.viewaxis = axis;
		return v;
	}

	// Makes the view current with its matrices and frustum, as rendering it would.
	static void MakeCurrent(viewDef_t *v) {
		tr.viewDef = v;
		R_SetViewMatrix(v);
		R_SetupViewFrustum(v);
		R_SetupProjection(v);
	}

	// An entity whose model is a square of half size s in its local plane x = 0, facing -x.
	const srfTriangles_t *AddQuad(const char *material, const zxVec3 &origin, const zxMat3 &axis = mat3_identity,
								  float s = 20.0f, const renderEntity_t *extra = nullptr) {
		return AddModel(material, { zxVec3(0, -s, -s), zxVec3(0, s, -s), zxVec3(0, -s, s), zxVec3(0, s, s) },
						{ 0, 1, 2, 1, 3, 2 }, origin, axis, extra);
	}

	const srfTriangles_t *AddModel(const char *material, const std::vector<zxVec3> &corners,
								   const std::vector<glIndex_t> &indexes, const zxVec3 &origin, const zxMat3 &axis,
								   const renderEntity_t *extra = nullptr) {
		models.emplace_back(new zxRenderModelStatic);
		zxRenderModelStatic *m = models.back().get();
		m->InitEmpty(("sv_model_" + std::to_string(models.size())).c_str());
		const int numVerts = static_cast<int>(corners.size());
		const int numIndexes = static_cast<int>(indexes.size());
		srfTriangles_t *tri = m->AllocSurfaceTriangles(numVerts, numIndexes);
		for (int i = 0; i < numVerts; i++) {
			tri->verts[i].Clear();
			tri->verts[i].xyz = corners[i];
		}
		for (int i = 0; i < numIndexes; i++) {
			tri->indexes[i] = indexes[i];
		}
		tri->numVerts = numVerts;
		tri->numIndexes = numIndexes;
		R_BoundTriSurf(tri);
		m->AddSurface(modelSurface_t{ 0, declManager->FindMaterial(material), tri });
		m->FinishSurfaces();
		renderEntity_t re = extra != nullptr ? *extra : renderEntity_t{};
		re.hModel = m;
		re.origin = origin;
		re.axis = axis;
		world->AddEntityDef(&re);
		return m->Surface(0)->geometry;
	}

	template <typename T> static std::vector<const T *> Commands(int id) {
		std::vector<const T *> out;
		for (const renderCommand_t *cmd = &frameData->cmdHead->commandId; cmd != nullptr;
			 cmd = reinterpret_cast<const emptyCommand_t *>(cmd)->next) {
			if (*cmd == id) {
				out.push_back(reinterpret_cast<const T *>(cmd));
			}
		}
		return out;
	}
	static std::vector<viewDef_t *> QueuedViews() {
		std::vector<viewDef_t *> views;
		for (const drawSurfsCommand_t *c : Commands<drawSurfsCommand_t>(RC_DRAW_VIEW)) {
			views.push_back(c->viewDef);
		}
		return views;
	}
	static std::vector<const copyRenderCommand_t *> Captures() {
		return Commands<copyRenderCommand_t>(RC_COPY_RENDER);
	}

	static std::vector<double> Oracle(const std::string &args) {
		int status = 0;
		const std::string text =
			RunCommand("/usr/bin/python3 " NORV_SOURCE_ROOT "tests/renderer/subview_oracle.py " + args, &status);
		EXPECT_EQ(status, 0) << text;
		std::istringstream in(text);
		std::vector<double> out;
		double x;
		while (in >> x) {
			out.push_back(x);
		}
		return out;
	}
	static std::string Args(std::initializer_list<zxVec3> vs) {
		std::ostringstream a;
		a.precision(9);
		for (const zxVec3 &v : vs) {
			a << " " << v.x << " " << v.y << " " << v.z;
		}
		return a.str();
	}

	zxRenderWorldLocal *world = nullptr;
	viewDef_t *view = nullptr;
	std::vector<std::unique_ptr<zxRenderModelStatic>> models;
};

zxMat3 Yaw(float degrees) { return zxAngles(0, degrees, 0).ToMat3(); }

// [SECTION] Precise cull

class PreciseCull : public zxSubviewTest {};

TEST_F(PreciseCull, OutsideBackFacingAndClippedBounds) {
	MakeCurrent(view);
	// At 100 units with these fields of view, ndc x = -y / 100 and ndc y = z / 75.
	struct cullCase_t {
		const char *what;
		std::vector<zxVec3> corners; // one triangle
		int guiRecursion;
		bool culled;
	};
	const std::vector<cullCase_t> cases = {
		{ "all right of the screen", { { 100, -300, 0 }, { 100, -300, 10 }, { 100, -200, 0 } }, 0, true },
		{ "all behind the eye", { { -50, -10, 0 }, { -50, 10, 0 }, { -50, -10, 10 } }, 0, true },
		{ "facing away", { { 100, 0, 0 }, { 100, 0, 10 }, { 100, 10, 0 } }, 0, true },
		{ "facing away inside a GUI", { { 100, 0, 0 }, { 100, 0, 10 }, { 100, 10, 0 } }, 1, false },
		// Each corner outside a different side, the edge passing beyond the top-left corner.
		{ "around the corner", { { 100, 150, 67.5f }, { 100, 150, 112.5f }, { 100, 90, 112.5f } }, 0, true },
		{ "straddling the left edge", { { 100, 150, -30 }, { 100, 150, 30 }, { 100, 60, -30 } }, 0, false },
		{ "straddling two edges", { { 60, -90, 20 }, { 140, 40, 200 }, { 140, -90, 200 } }, 0, false },
		{ "in the middle", { { 100, 10, -10 }, { 100, 10, 10 }, { 100, -10, -10 } }, 0, false },
	};
	for (const cullCase_t &c : cases) {
		srfTriangles_t tri = {};
		zxDrawVert verts[3];
		glIndex_t indexes[3] = { 0, 1, 2 };
		for (int i = 0; i < 3; i++) {
			verts[i].Clear();
			verts[i].xyz = c.corners[i];
		}
		tri.verts = verts;
		tri.numVerts = 3;
		tri.indexes = indexes;
		tri.numIndexes = 3;
		drawSurf_t surf = {};
		surf.geo = &tri;
		surf.space = &view->worldSpace;
		tr.guiRecursionLevel = c.guiRecursion;
		zxBounds ndc;
		ndc[0].Set(5, 5, 5);
		const bool culled = R_PreciseCullSurface(&surf, ndc);
		tr.guiRecursionLevel = 0;
		EXPECT_EQ(culled, c.culled) << c.what;
		if (culled || c.guiRecursion != 0) {
			continue;
		}
		const std::vector<double> want =
			Oracle("ndc" + Args({ vec3_origin, zxVec3(1, 0, 0), zxVec3(0, 1, 0), zxVec3(0, 0, 1) }) + " 90 73.74 3" +
				   Args({ c.corners[0], c.corners[1], c.corners[2] }));
		ASSERT_EQ(want.size(), 4u) << c.what;
		EXPECT_NEAR(ndc[0].x, want[0], 0.01) << c.what;
		EXPECT_NEAR(ndc[0].y, want[1], 0.01) << c.what;
		EXPECT_NEAR(ndc[1].x, want[2], 0.01) << c.what;
		EXPECT_NEAR(ndc[1].y, want[3], 0.01) << c.what;
	}
}

// [SECTION] Mirrors

class Subview : public zxSubviewTest {};

TEST_F(Subview, FacingMirrorsRenderEachOtherOnceAndFlipTwice) {
	const srfTriangles_t *a = AddQuad("sv/mirror", zxVec3(100, 0, 0));
	const srfTriangles_t *b = AddQuad("sv/mirror", zxVec3(-100, 0, 0), Yaw(180));
	R_RenderView(view);
	// Each subview is queued before the view it is seen in.
	const std::vector<viewDef_t *> views = QueuedViews();
	ASSERT_EQ(views.size(), 3u);
	const viewDef_t *throughB = views[0], *throughA = views[1];
	EXPECT_EQ(views[2], view);
	EXPECT_EQ(throughA->superView, view);
	EXPECT_EQ(throughA->subviewSurface->geo, a);
	EXPECT_EQ(throughB->superView, throughA);
	EXPECT_EQ(throughB->subviewSurface->geo, b);
	EXPECT_TRUE(throughA->isMirror);
	EXPECT_FALSE(throughB->isMirror);
	EXPECT_TRUE(throughA->isSubview && throughB->isSubview);
	EXPECT_FALSE(view->isMirror);
	// Through A the camera stands behind it, looking back; through B in A, further behind B.
	EXPECT_NEAR(throughA->renderView.vieworg.x, 200, 0.01);
	EXPECT_NEAR(throughA->renderView.viewaxis[0].x, -1, 1e-4);
	EXPECT_NEAR(throughB->renderView.vieworg.x, -400, 0.01);
	// The scissor of A's view is the mirror's rectangle on the screen (half size 20 at 100).
	EXPECT_NEAR(throughA->scissor.x1, 320 - 64 - 1, 2);
	EXPECT_NEAR(throughA->scissor.x2, 320 + 64 + 1, 2);
	EXPECT_EQ(tr.viewDef, nullptr);
}

TEST_F(Subview, EveryViewDrawsOnlyItsOwnSurfaces) {
	AddQuad("sv/mirror", zxVec3(100, 0, 0));
	AddQuad("sv/mirror", zxVec3(-100, 0, 0), Yaw(180));
	R_RenderView(view);
	// Nested views sort their surfaces while the view they are seen in is still to be drawn;
	// the main view sees A alone, B is behind it.
	const std::vector<viewDef_t *> views = QueuedViews();
	ASSERT_EQ(views.size(), 3u);
	EXPECT_EQ(view->numDrawSurfs, 1);
	for (const viewDef_t *v : views) {
		ASSERT_GT(v->numDrawSurfs, 0);
		for (int i = 0; i < v->numDrawSurfs; i++) {
			bool own = false;
			for (const viewEntity_t *e = v->viewEntitys; e != nullptr && !own; e = e->next) {
				own = v->drawSurfs[i]->space == e;
			}
			EXPECT_TRUE(own) << "view " << v << " surface " << i;
		}
	}
}

TEST_F(Subview, MirrorCameraAgainstTheOracle) {
	const zxMat3 axis = Yaw(30);
	const zxVec3 origin(120, 40, 8);
	AddQuad("sv/mirror", origin, axis);
	viewDef_t *v = NewView(zxVec3(10, -5, 3), zxAngles(11, 12, 5).ToMat3());
	R_RenderView(v);
	const std::vector<viewDef_t *> views = QueuedViews();
	ASSERT_EQ(views.size(), 2u);
	const viewDef_t *m = views[0];
	const srfTriangles_t *tri = m->subviewSurface->geo;
	zxVec3 p[3];
	for (int i = 0; i < 3; i++) {
		const zxVec3 &l = tri->verts[tri->indexes[i]].xyz;
		p[i] = origin + axis[0] * l.x + axis[1] * l.y + axis[2] * l.z;
	}
	const renderView_t &rv = v->renderView;
	const std::vector<double> want =
		Oracle("mirror" + Args({ p[0], p[1], p[2], rv.vieworg, rv.viewaxis[0], rv.viewaxis[1], rv.viewaxis[2] }));
	ASSERT_EQ(want.size(), 16u);
	const zxVec3 got[4] = { m->renderView.vieworg, m->renderView.viewaxis[0], m->renderView.viewaxis[1],
							m->renderView.viewaxis[2] };
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 3; j++) {
			EXPECT_NEAR(got[i][j], want[i * 3 + j], i == 0 ? 0.01 : 1e-4) << "vector " << i << " axis " << j;
		}
	}
	ASSERT_EQ(m->numClipPlanes, 1);
	for (int j = 0; j < 3; j++) {
		EXPECT_NEAR(m->clipPlanes[0][j], want[12 + j], 1e-4) << j;
	}
	EXPECT_NEAR(m->clipPlanes[0][3], want[15], 0.01);
	// The view's area is looked for 16 units in front of the mirror's middle.
	const zxVec3 inFront = origin + zxVec3(static_cast<float>(want[12]), static_cast<float>(want[13]),
										   static_cast<float>(want[14])) * 16.0f;
	for (int j = 0; j < 3; j++) {
		EXPECT_NEAR(m->initialViewAreaOrigin[j], inFront[j], 0.01) << j;
	}
}

TEST_F(Subview, MirrorWithoutAreaGetsNoView) {
	// The first triangle is a line; the second has area.
	AddModel("sv/mirror", { zxVec3(0, -10, 0), zxVec3(0, 0, 0), zxVec3(0, 10, 0), zxVec3(0, 10, 10) },
			 { 0, 1, 2, 0, 3, 2 }, zxVec3(100, 0, 0), mat3_identity);
	tr.guiRecursionLevel = 1; // the line's facing does not matter
	R_RenderView(view);
	tr.guiRecursionLevel = 0;
	ASSERT_EQ(QueuedViews().size(), 1u);
	EXPECT_EQ(QueuedViews()[0], view);
}

// [SECTION] Texture subviews

TEST_F(Subview, TextureSubviewsOncePerStagePerFrame) {
	AddQuad("sv/textures", zxVec3(100, -30, 0));
	AddQuad("sv/textures", zxVec3(100, 30, 0));
	const zxMaterial *material = declManager->FindMaterial("sv/textures");
	R_RenderView(view);
	// The two surfaces share the stages: one mirror and one x-ray picture.
	std::vector<const copyRenderCommand_t *> captures = Captures();
	ASSERT_EQ(captures.size(), 2u);
	EXPECT_EQ(captures[0]->image, globalImages->scratchImage);
	EXPECT_EQ(captures[0]->imageWidth, 256);
	EXPECT_EQ(captures[0]->imageHeight, 128);
	EXPECT_EQ(captures[1]->image, globalImages->scratchImage2);
	EXPECT_EQ(captures[1]->imageWidth, 64);
	EXPECT_EQ(material->GetStage(0)->texture.image, globalImages->scratchImage);
	EXPECT_EQ(material->GetStage(1)->texture.image, globalImages->scratchImage2);
	const std::vector<viewDef_t *> views = QueuedViews();
	ASSERT_EQ(views.size(), 3u);
	EXPECT_TRUE(views[0]->isMirror);
	EXPECT_FALSE(views[0]->isXraySubview);
	EXPECT_TRUE(views[1]->isXraySubview);
	EXPECT_FALSE(views[1]->isMirror);
	// Rendered into the crop at its size, the 640 x 480 screen scaled into it.
	EXPECT_EQ(views[0]->viewport.x2 - views[0]->viewport.x1 + 1, 256);
	EXPECT_EQ(views[0]->scissor.x2, 255);
	EXPECT_EQ(views[1]->viewport.y2 - views[1]->viewport.y1 + 1, 64);
	EXPECT_EQ(tr.currentRenderCrop, 0);

	// The next frame makes them again.
	tr.frameCount++;
	R_RenderView(view);
	EXPECT_EQ(Captures().size(), 4u);
}

TEST_F(Subview, RemoteScreenRendersOnceSeenFromViewAndMirror) {
	renderView_t camera = {};
	camera.vieworg.Set(0, 0, 1000);
	camera.viewaxis.Identity();
	camera.fov_x = 90;
	camera.fov_y = 73.74f;
	camera.width = 640;
	camera.height = 480;
	renderEntity_t screen = {};
	screen.remoteRenderView = &camera;
	AddQuad("sv/mirror", zxVec3(100, 0, 0), mat3_identity, 60.0f);
	// Seen from the eye and from the camera behind the mirror alike.
	AddQuad("sv/remote", zxVec3(60, 40, 0), Yaw(90), 10.0f, &screen);
	R_RenderView(view);
	std::vector<const copyRenderCommand_t *> captures = Captures();
	ASSERT_EQ(captures.size(), 2u);
	EXPECT_EQ(captures[0]->image, globalImages->scratchImage);
	const zxMaterial *material = declManager->FindMaterial("sv/remote");
	EXPECT_EQ(captures[1]->image, material->GetStage(1)->texture.image);
	EXPECT_NE(captures[1]->image, globalImages->scratchImage);
	EXPECT_EQ(captures[1]->imageWidth, 32);
	const std::vector<viewDef_t *> views = QueuedViews();
	ASSERT_EQ(views.size(), 4u);
	// Both remote views are made inside the mirror's, with the remote camera.
	EXPECT_EQ(views[0]->superView, views[2]);
	EXPECT_NEAR(views[0]->renderView.vieworg.z, 1000, 1e-3);
	EXPECT_FALSE(views[0]->isMirror);
	EXPECT_TRUE(views[2]->isMirror);
	EXPECT_EQ(views[3], view);
}

// [SECTION] Portals and sky boxes

TEST_F(Subview, PortalDistanceLimits) {
	renderView_t camera = {};
	camera.vieworg.Set(500, 500, 50);
	camera.viewaxis = Yaw(90);
	camera.width = 640;
	camera.height = 480;
	camera.fov_x = 90;
	camera.fov_y = 73.74f;
	struct portalCase_t {
		const char *material;
		float parm4; // the entity's shader parameter numbered as the register
		bool rendered;
	};
	// The viewer stands 100 units from the portal's origin.
	const portalCase_t cases[] = {
		{ "sv/portal3", 0.0f, true },   { "sv/portal3", 150.0f, true },     { "sv/portal3", 50.0f, false },
		{ "sv/portalGlobal", 1.0f, true },
	};
	for (const portalCase_t &c : cases) {
		SCOPED_TRACE(std::string(c.material) + " " + std::to_string(c.parm4));
		world->InitFromMap("");
		renderEntity_t re = {};
		re.remoteRenderView = &camera;
		for (float &p : re.shaderParms) {
			p = 1.0f; // every other parameter a limit that would refuse
		}
		re.shaderParms[4] = c.parm4;
		AddQuad(c.material, zxVec3(100, 0, 0), mat3_identity, 20.0f, &re);
		const size_t before = QueuedViews().size();
		R_RenderView(view);
		const std::vector<viewDef_t *> views = QueuedViews();
		ASSERT_EQ(views.size() - before, c.rendered ? 2u : 1u);
		if (!c.rendered) {
			continue;
		}
		const viewDef_t *p = views[before];
		EXPECT_FALSE(p->isMirror);
		EXPECT_NEAR(p->renderView.vieworg.x, 500, 1e-3);
		// The viewer's axes through the portal's half-turned frame into the camera's.
		EXPECT_NEAR(p->renderView.viewaxis[0].y, -1, 1e-4);
		EXPECT_NEAR(p->renderView.viewaxis[1].x, 1, 1e-4);
		EXPECT_NEAR(p->renderView.viewaxis[2].z, 1, 1e-4);
		EXPECT_NEAR(p->initialViewAreaOrigin.y, 516, 1e-3);
		ASSERT_EQ(p->numClipPlanes, 1);
		EXPECT_NEAR(p->clipPlanes[0][1], 1, 1e-4);
		EXPECT_NEAR(p->clipPlanes[0][3], -500, 1e-3);
		EXPECT_EQ(p->viewport.x2, view->viewport.x2);
	}
}

TEST_F(Subview, OneSkyBoxPerFrameNoneInsideASubview) {
	renderView_t camera = {};
	camera.vieworg.Set(0, 0, 5000);
	camera.viewaxis.Identity();
	renderEntity_t re = {};
	re.remoteRenderView = &camera;
	// The mirror comes first; the sky seen through it makes no view.
	AddQuad("sv/mirror", zxVec3(100, 0, 0), mat3_identity, 60.0f);
	AddQuad("sv/sky", zxVec3(60, 40, 0), Yaw(90), 10.0f, &re);
	AddQuad("sv/sky", zxVec3(60, -40, 0), Yaw(-90), 10.0f, &re);
	R_RenderView(view);
	std::vector<viewDef_t *> views = QueuedViews();
	std::vector<viewDef_t *> skies;
	for (viewDef_t *v : views) {
		if (v->subviewSurface != nullptr && v->subviewSurface->material == declManager->FindMaterial("sv/sky")) {
			skies.push_back(v);
		}
	}
	ASSERT_EQ(skies.size(), 1u);
	EXPECT_EQ(skies[0]->superView, view);
	EXPECT_NEAR(skies[0]->renderView.vieworg.z, 5000, 1e-3);
	EXPECT_NEAR(skies[0]->initialViewAreaOrigin.z, 5000, 1e-3);
	EXPECT_TRUE(skies[0]->renderView.viewaxis[0] == view->renderView.viewaxis[0]);
	EXPECT_EQ(views.size(), 3u);

	tr.frameCount++;
	R_RenderView(view);
	EXPECT_EQ(QueuedViews().size(), 6u);
}

// [SECTION] Settings and bounds

TEST_F(Subview, SkipAndLockedSurfaces) {
	AddQuad("sv/mirror", zxVec3(100, 0, 0));
	Set(r_skipSubviews, "1");
	R_RenderView(view);
	EXPECT_EQ(QueuedViews().size(), 1u);
	Set(r_skipSubviews, "0");

	// Locked, the surfaces are the primary view's, but the real camera looks away.
	Set(r_lockSurfaces, "1");
	tr.primaryView = view;
	viewDef_t *away = NewView(vec3_origin, Yaw(180));
	MakeCurrent(away);
	tr.lockSurfacesRealViewDef = *away;
	tr.viewDef = nullptr;
	R_RenderView(view);
	EXPECT_EQ(QueuedViews().size(), 2u);

	// When it looks the same way the mirror is seen.
	viewDef_t *same = NewView(vec3_origin, mat3_identity);
	MakeCurrent(same);
	tr.lockSurfacesRealViewDef = *same;
	tr.viewDef = nullptr;
	R_RenderView(view);
	EXPECT_EQ(QueuedViews().size(), 4u);
}

TEST_F(Subview, DeepNestingStopsAndWarnsOnce) {
	AddQuad("sv/mirror", zxVec3(100, 0, 0));
	// A chain of subviews already this deep.
	viewDef_t *chain = nullptr;
	for (int i = 0; i < 5; i++) {
		viewDef_t *v = NewView(vec3_origin, mat3_identity);
		v->isSubview = true;
		v->superView = chain;
		chain = v;
	}
	view->superView = chain;
	view->isSubview = true;
	for (int pass = 0; pass < 2; pass++) {
		R_RenderView(view);
	}
	EXPECT_EQ(QueuedViews().size(), 2u);
	EXPECT_EQ(TestCommon().warnings.size(), 1u);
	// One step shallower the mirror renders.
	view->superView = chain->superView;
	R_RenderView(view);
	EXPECT_EQ(QueuedViews().size(), 4u);
}

} // namespace
