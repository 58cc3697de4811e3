// The engine's side of the view image tests (tests/renderer/view_image_test.py): a scene
// file's quads drawn as a 3D view on a real OpenGL (a private Xvfb with Mesa), through the
// front end's view matrices, draw surfaces and draw-view command and the whole back end,
// and captured to a TGA. Run by the driver with
//   NORV_VIEW_SCENE   the scene (tests/renderer/fixtures/view/*.scene)
//   NORV_VIEW_TEXTURES the folder of the textures make_view_textures.py wrote
//   NORV_VIEW_OUT     where the capture goes

// gtest and the standard headers before Xlib's macros.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/DeclManager.h"
#include "renderer/GuiModel.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "sys/Sys.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/renderer/ViewScene.h"
#include "tests/support/TestGL.h"
#include "tests/support/TestHost.h"

namespace {

const char *Env(const char *name) {
	const char *value = getenv(name);
	return value != nullptr ? value : "";
}

class ViewPictureTest : public ::testing::Test {
protected:
	void SetUp() override {
		if (*Env("NORV_VIEW_SCENE") == '\0') {
			GTEST_SKIP() << "drawn for the view image tests only";
		}
		Sys_InitThreads();
		TestCommon().Reset();
		std::string error;
		ASSERT_TRUE(ReadViewScene(Env("NORV_VIEW_SCENE"), scene, error)) << error;
		ASSERT_TRUE(StartTestGL(640, 480, error)) << error << TestCommon().printed;
		glConfig.maxTextureUnits = 4;
		glConfig.maxTextureImageUnits = 4;
		const std::string fixtures = std::string(NORV_SOURCE_ROOT) + "tests/renderer/fixtures/view/";
		try {
			zxDeclFiles all;
			all["materials/default.mtr"] = zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + "base/materials/default.mtr");
			all["materials/view.mtr"] = zxReadWholeFile(fixtures + "view.mtr");
			for (const auto &entry : std::filesystem::directory_iterator(Env("NORV_VIEW_TEXTURES"))) {
				all["textures/view/" + entry.path().filename().string()] = zxReadWholeFile(entry.path().string());
			}
			files.reset(new zxRunningDecls(all));
		} catch (const std::exception &e) {
			FAIL() << e.what();
		} catch (const zxException &e) {
			FAIL() << e.error << TestCommon().printed;
		}
		// Full eight-bit texels, as the reference uploads them.
		zxImageManager::image_useCompression.SetString("0");
		tr.Init();
		R_InitFrameData();
		glConfig.isInitialized = true;
		vertexCache.Init();
	}

	void TearDown() override {
		if (files == nullptr) {
			return;
		}
		vertexCache.Shutdown();
		cmdSystem->RemoveCommand("listVertexCache");
		tr.Shutdown();
		files.reset();
		StopTestGL();
	}

	// The triangles of one quad in frame memory and the frame's vertex cache.
	static srfTriangles_t *QuadTriangles(const ViewSceneQuad &q) {
		srfTriangles_t *tri = static_cast<srfTriangles_t *>(R_ClearedFrameAlloc(sizeof(srfTriangles_t)));
		tri->numVerts = 4;
		tri->numIndexes = 6;
		tri->verts = static_cast<zxDrawVert *>(R_ClearedFrameAlloc(4 * sizeof(zxDrawVert)));
		tri->indexes = static_cast<glIndex_t *>(R_FrameAlloc(6 * sizeof(glIndex_t)));
		for (int i = 0; i < 4; i++) {
			const ViewSceneVert &c = q.corners[i];
			zxDrawVert &v = tri->verts[i];
			v.xyz.Set(c.xyz[0], c.xyz[1], c.xyz[2]);
			v.st.Set(c.st[0], c.st[1]);
			v.normal.Set(-1, 0, 0);
			memcpy(v.color, c.rgba, 4);
		}
		for (int i = 0; i < 6; i++) {
			tri->indexes[i] = static_cast<glIndex_t>(viewSceneIndexes[i]);
		}
		tri->ambientCache = vertexCache.AllocFrameTemp(tri->verts, 4 * static_cast<int>(sizeof(zxDrawVert)));
		return tri;
	}

	// The view as the front end sets one up, its one entity and a draw surface per quad.
	viewDef_t *BuildView() {
		viewDef_t *view = static_cast<viewDef_t *>(R_ClearedFrameAlloc(sizeof(viewDef_t)));
		renderView_t &rv = view->renderView;
		rv.width = SCREEN_WIDTH;
		rv.height = SCREEN_HEIGHT;
		rv.fov_x = scene.fovX;
		rv.fov_y = scene.fovY;
		rv.vieworg.Set(scene.origin[0], scene.origin[1], scene.origin[2]);
		for (int i = 0; i < 3; i++) {
			rv.viewaxis[i].Set(scene.axis[i][0], scene.axis[i][1], scene.axis[i][2]);
		}
		tr.RenderViewToViewport(&rv, &view->viewport);
		view->scissor.x2 = static_cast<short>(view->viewport.x2 - view->viewport.x1);
		view->scissor.y2 = static_cast<short>(view->viewport.y2 - view->viewport.y1);
		view->floatTime = tr.frameShaderTime;
		R_SetViewMatrix(view);
		R_SetupViewFrustum(view);
		R_SetupProjection(view);

		viewEntity_t *entity = static_cast<viewEntity_t *>(R_ClearedFrameAlloc(sizeof(viewEntity_t)));
		zxMat3 axis;
		for (int i = 0; i < 3; i++) {
			axis[i].Set(scene.entityAxis[i][0], scene.entityAxis[i][1], scene.entityAxis[i][2]);
		}
		R_AxisToModelMatrix(axis, zxVec3(scene.entityOrigin[0], scene.entityOrigin[1], scene.entityOrigin[2]),
							entity->modelMatrix);
		myGlMultMatrix(entity->modelMatrix, view->worldSpace.modelViewMatrix, entity->modelViewMatrix);
		entity->scissorRect = view->scissor;
		view->viewEntitys = entity;

		renderEntity_t renderEntity;
		memset(&renderEntity, 0, sizeof(renderEntity));
		for (int i = 0; i < 4; i++) {
			renderEntity.shaderParms[i] = 1.0f;
		}
		tr.viewDef = view;
		tr.sortOffset = 0;
		for (const ViewSceneQuad &q : scene.quads) {
			const zxMaterial *material = declManager->FindMaterial(q.material.c_str(), false);
			EXPECT_NE(material, nullptr) << q.material;
			if (material == nullptr) {
				continue;
			}
			R_AddDrawSurf(QuadTriangles(q), entity, &renderEntity, material, view->scissor);
		}
		tr.viewDef = nullptr;
		qsort(view->drawSurfs, static_cast<size_t>(view->numDrawSurfs), sizeof(view->drawSurfs[0]), R_QsortSurfaces);
		return view;
	}

	ViewScene scene;
	std::unique_ptr<zxRunningDecls> files;
};

TEST_F(ViewPictureTest, DrawsTheScene) {
	// A coverage no material text ends with.
	if (const zxMaterial *bad = declManager->FindMaterial("view/bad", false)) {
		const_cast<zxMaterial *>(bad)->SetCoverage(MC_BAD);
	}
	tr.BeginFrame(640, 480);
	viewDef_t *view = BuildView();
	ASSERT_EQ(view->numDrawSurfs, static_cast<int>(scene.quads.size()));
	R_AddDrawViewCmd(view);
	tr.CaptureRenderToFile("view.tga");
	tr.EndFrame(nullptr, nullptr);
	EXPECT_EQ(TestCommon().printed.find("!tri->ambientCache"), std::string::npos) << TestCommon().printed;
	ASSERT_EQ(rename((files->fs.Root() + "/save/base/view.tga").c_str(), Env("NORV_VIEW_OUT")), 0)
		<< TestCommon().printed;
}

} // namespace
