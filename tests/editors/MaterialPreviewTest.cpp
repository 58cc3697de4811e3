// The material preview over the headless renderer: the test model chosen by the first
// texture's shape, custom models, lights and their list, the mouse, and where its markers go.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/GameInterface.h"
#include "renderer/Material.h"
#include "renderer/ModelManager.h"
#include "tests/renderer/RendererTest.h"
#include "tools/imgui/materialeditor/MaterialPreviewView.h"

using namespace ImGuiTools;

namespace {

// An uncompressed 32-bit Targa of one colour.
std::string Tga(int width, int height) {
	// A Targa header is 18 bytes; those not set below stay zero. Width and height are stored low
	// byte first, so 300 becomes 44 and 1. Four bytes per pixel follow, which makes a 256 x 128
	// image 18 + 131072 bytes long.
	std::string t(18, '\0');
	t[2] = 2;
	t[12] = char(width & 255);
	t[13] = char(width >> 8);
	t[14] = char(height & 255);
	t[15] = char(height >> 8);
	t[16] = 32;
	t[17] = 8;
	for (int i = 0; i < width * height; i++) {
		t += std::string("\x20\x20\xff\xff", 4);
	}
	return t;
}

class MaterialPreview : public zxRendererTest {
protected:
	// Adds to the default files the real preview models from the source tree, four textures that
	// differ in shape, and materials using them. The light names are chosen for the shader list:
	// one in mixed case, and one with "lights/" in the middle of its path.
	zxDeclFiles Files() override {
		zxDeclFiles files = zxDefaultMaterialFiles();
		for (const char *model : { "cube128", "box128x64", "box128x32", "box64x128", "box32x128", "cylinder_v",
								   "cylinder_h", "sphere64" }) {
			const std::string name = std::string("models/materialeditor/") + model + ".ase";
			files[name] = zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + "base/" + name);
		}
		files["guis/assets/white.tga"] = zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + "base/guis/assets/white.tga");
		files["textures/wide.tga"] = Tga(256, 128);
		files["textures/square.tga"] = Tga(128, 128);
		files["textures/odd.tga"] = Tga(100, 300);
		files["textures/tall.tga"] = Tga(64, 128);
		files["materials/preview.mtr"] = "preview/wide { { map textures/wide.tga } }\n"
										 "preview/square { { map textures/square.tga } }\n"
										 "preview/odd { { map textures/odd.tga } }\n"
										 "preview/tall { { map textures/tall.tga } }\n"
										 "preview/empty {\n\tnonsolid\n}\n"
										 "lights/defaultPointLight { { map _white } }\n"
										 "Lights/Blue { { map _white } }\n"
										 "fogs/thick { { map _white } }\n"
										 "textures/lights/lamp { { map _white } }\n";
		return files;
	}
	void SetUp() override {
		zxRendererTest::SetUp();
		// The global game interface is put aside so that the preview runs without a game; TearDown
		// must put it back for the tests that follow.
		savedGameEdit = gameEdit;
		gameEdit = nullptr;
		// Has to come before the preview, which already has its cube model when SetUp ends.
		renderModelManager->Init();
		preview.reset(new MaterialPreviewView);
		props.reset(new MaterialPreviewPropView);
		// The property view passes its changes on to the preview, so it is connected before its
		// tree is filled. Filling it also creates the first light.
		props->RegisterPreviewView(preview.get());
		props->InitializePropTree();
	}
	void TearDown() override {
		// The reverse of SetUp: the property view goes before the preview it points to, and both
		// go before the model manager whose models they show.
		props.reset();
		preview.reset();
		renderModelManager->Shutdown();
		gameEdit = savedGameEdit;
		zxRendererTest::TearDown();
	}
	zxGLDrawableView &view() { return preview->RenderedView(); }
	void Show(const char *material) { view().setMedia(material); }

	std::unique_ptr<MaterialPreviewView> preview;
	std::unique_ptr<MaterialPreviewPropView> props;
	zxGameEdit *savedGameEdit = nullptr;
};

TEST_F(MaterialPreview, TheFirstTexturesShapePicksTheModel) {
	EXPECT_EQ(view().ObjectId(), 0);
	EXPECT_STREQ(view().WorldModel()->Name(), "models/materialeditor/cube128.ase");
	Show("preview/wide");
	// The proportion counts, not the size: 256 x 128 is 2 to 1 and picks the 128 x 64 box. In the
	// same way 64 x 128 is 1 to 2 and picks model 3.
	EXPECT_EQ(view().ObjectId(), 1);
	EXPECT_STREQ(view().WorldModel()->Name(), "models/materialeditor/box128x64.ase");
	Show("preview/tall");
	EXPECT_EQ(view().ObjectId(), 3);
	// 100 x 300 is none of the shapes: the model stays.
	Show("preview/odd");
	EXPECT_EQ(view().ObjectId(), 3);
	Show("preview/square");
	EXPECT_EQ(view().ObjectId(), 0);
	EXPECT_EQ(view().WorldEntity().customShader, declManager->FindMaterial("preview/square"));
}

TEST_F(MaterialPreview, ACustomModelStaysUntilClearedAndAStagelessMaterialShowsTheDefault) {
	preview->OnCustomModelChange("models/materialeditor/sphere64.ase");
	Show("preview/wide");
	Show("preview/tall");
	// The id -1 stands for a custom model. While it is set, the shapes of the two materials shown
	// above have no effect.
	EXPECT_EQ(view().ObjectId(), -1);
	EXPECT_STREQ(view().WorldModel()->Name(), "models/materialeditor/sphere64.ase");
	preview->OnCustomModelChange("");
	// Clearing goes back to model 0, the cube, and not to the box that would fit preview/tall, the
	// material shown last.
	EXPECT_EQ(view().ObjectId(), 0);
	EXPECT_STREQ(view().WorldModel()->Name(), "models/materialeditor/cube128.ase");

	Show("preview/empty");
	EXPECT_STREQ(view().Material()->GetName(), "_default");
}

TEST_F(MaterialPreview, LightsAreAddedAboveEachOtherAndRemovedInStep) {
	props->AddLight();
	props->AddLight();
	// One light from SetUp and the two added here. Each starts 16 units above the one before: z is
	// 0, 16 and 32.
	ASSERT_EQ(view().Lights().Num(), 3);
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(view().Lights()[i].origin, zxVec3(-128.0f, 0.0f, 16.0f * i)) << i;
		EXPECT_EQ(view().Lights()[i].radius, 300.0f);
		EXPECT_TRUE(view().Lights()[i].allowMove);
		EXPECT_EQ(props->Lights()[i].lightNumber, i);
		EXPECT_EQ(props->Lights()[i].materialNum, props->DefaultPointLightIndex());
	}
	// Removes the lowest light. The other two keep their heights of 16 and 32 but are renumbered 0
	// and 1, because the property view addresses the preview's lights by number and the two lists
	// must stay in step.
	props->RemoveLight(0);
	ASSERT_EQ(props->Lights().Num(), 2);
	ASSERT_EQ(view().Lights().Num(), 2);
	for (int i = 0; i < 2; i++) {
		EXPECT_EQ(props->Lights()[i].lightNumber, i);
		EXPECT_EQ(view().Lights()[i].origin.z, 16.0f * (i + 1));
	}
	// Indexes beyond the list are ignored.
	preview->OnLightRadiusChange(2, 5.0f);
	preview->OnDeleteLight(7);
	preview->OnLocalParmChange(13, 2.0f);
	preview->OnGlobalParmChange(13, 2.0f);
	EXPECT_EQ(view().Lights().Num(), 2);
}

TEST_F(MaterialPreview, TheShaderListHoldsOnlyLightAndFogMaterials) {
	// Names come back in lower case, so Lights/Blue is listed as lights/blue. textures/lights/lamp
	// is left out because the prefix has to stand at the start. Sorting makes the comparison
	// independent of the list's order.
	std::vector<std::string> names;
	for (int i = 0; i < props->LightMaterials().Num(); i++) {
		names.push_back(props->LightMaterials()[i].c_str());
	}
	std::sort(names.begin(), names.end());
	// The built-in file's projected light is one of them.
	EXPECT_EQ(names, (std::vector<std::string>{ "fogs/thick", "lights/blue", "lights/defaultpointlight",
												"lights/defaultprojectedlight" }));
	// Checked with ASSERT because the next line uses it as an index into the list.
	ASSERT_GE(props->DefaultPointLightIndex(), 0);
	EXPECT_EQ(props->LightMaterials()[props->DefaultPointLightIndex()], "lights/defaultpointlight");
}

TEST_F(MaterialPreview, TheMouseOrbitsZoomsAndMovesOnlyMovableLights) {
	// With the last flag set, the left drag zooms: 10 pixels take the distance from -196 to -206.
	view().Drag(0, 10, true, false, false, true);
	EXPECT_EQ(view().ViewDistance(), -206.0f);
	// Without the flag the same button turns the view, half a degree per pixel: 4 across gives a
	// yaw of -2. The 1000 down would go far past the pole, so the pitch is held at 89.9.
	view().Drag(4, 1000, true, false, false, false);
	EXPECT_FLOAT_EQ(view().ViewRotation().pitch, 89.9f);
	EXPECT_FLOAT_EQ(view().ViewRotation().yaw, -2.0f);

	props->AddLight();
	// Locks the first of two lights. The drag with the second button applies to both, so one drag
	// shows that the locked one stays and the other moves.
	preview->OnLightAllowMoveChange(0, false);
	const zxVec3 fixed = view().Lights()[0].origin;
	const zxVec3 moved = view().Lights()[1].origin;
	view().Drag(20, -30, false, true, false, false);
	EXPECT_EQ(view().Lights()[0].origin, fixed);
	EXPECT_NE(view().Lights()[1].origin, moved);

	view().Drag(0, 8, false, false, true, false);
	// The third button shifts the view and the model together, 8 units down for 8 pixels, so the
	// model stays in front of the camera.
	EXPECT_EQ(view().ViewOrigin().z, -8.0f);
	EXPECT_EQ(view().WorldEntity().origin.z, -8.0f);
}

TEST_F(MaterialPreview, TheViewFollowsThePaneAndItsMarkersStayInItsOwnWorld) {
	// The horizontal angle is fixed at 90 degrees and the vertical one follows from the pane: 2 *
	// atan(480 / 640) is about 73.74 degrees, and a square pane gives 90.
	EXPECT_NEAR(zxGLDrawableView::FovY(640, 480), 2.0 * std::atan(0.75) * 180.0 / 3.14159265358979, 1e-3);
	EXPECT_NEAR(zxGLDrawableView::FovY(400, 400), 90.0f, 1e-4);

	renderView_t refdef = {};
	view().UpdateCamera(&refdef);
	// An untouched view stands 196 units back on the x axis and looks along +x towards the origin.
	EXPECT_NEAR(refdef.vieworg.x, -196.0f, 1e-3);
	EXPECT_NEAR(refdef.viewaxis[0].x, 1.0f, 1e-4);

	Show("preview/square");
	// The debug line and text counts are globals, so they are cleared first to count only what
	// drawLights adds, and again at the end to leave nothing for later tests.
	rb_numDebugLines = 0;
	rb_numDebugText = 0;
	view().drawLights(&refdef);
	ASSERT_GT(rb_numDebugLines, 0);
	ASSERT_EQ(rb_numDebugText, 1);
	// The label counts from one, so light 0 is shown as "1". It sits 5 units above the light at
	// (-128, 0, 0).
	EXPECT_EQ(rb_debugText[0].text, "1");
	EXPECT_EQ(rb_debugText[0].origin, zxVec3(-128, 0, 5));
	for (int i = 0; i < rb_numDebugLines; i++) {
		// Each line has to name the preview's own world, since the debug list is shared and a
		// marker without it could show up in another view.
		EXPECT_EQ(rb_debugLines[i].world, view().World());
	}
	rb_numDebugLines = 0;
	rb_numDebugText = 0;
}

} // namespace
