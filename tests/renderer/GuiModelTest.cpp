// The GUI model: cutting pictures to the screen, batching by material and colour, the
// clipped and unclipped vertex forms, the full-screen view it queues, a large batch, and
// the demo record as an independent reader sees it.

#include <cstdio>
#include <fstream>
#include <iterator>

#include "framework/DemoFile.h"
#include "framework/Session.h"
#include "tests/renderer/GuiTestSupport.h"

namespace {

class GuiModelTest : public zxGuiTest {};

TEST_F(GuiModelTest, PicturesAreCutToTheScreenWithTheirTextureCoordinates) {
	model->DrawStretchPic(-100, 40, 200, 100, 0, 0, 1, 1, M("gui/a"));
	ASSERT_EQ(model->Verts().Num(), 4);
	const zxDrawVert *v = &model->Verts()[0];
	EXPECT_EQ(v[0].xyz, zxVec3(0, 40, 0));
	EXPECT_EQ(v[2].xyz, zxVec3(100, 140, 0));
	EXPECT_EQ(v[0].st, zxVec2(0.5f, 0));
	EXPECT_EQ(v[2].st, zxVec2(1, 1));
	EXPECT_EQ(v[0].normal, zxVec3(0, 0, 1));
	EXPECT_EQ(v[0].tangents[1], zxVec3(0, 1, 0));

	model->Clear();
	model->DrawStretchPic(600, 400, 80, 160, 0, 0, 1, 1, M("gui/a"));
	ASSERT_EQ(model->Verts().Num(), 4);
	EXPECT_EQ(model->Verts()[2].xyz, zxVec3(640, 480, 0));
	EXPECT_EQ(model->Verts()[2].st, zxVec2(0.5f, 0.5f));

	model->Clear();
	for (const zxVec4 &r : { zxVec4(-300, 0, 200, 100), zxVec4(0, 480, 10, 10), zxVec4(10, 10, 0, 5) }) {
		model->DrawStretchPic(r.x, r.y, r.z, r.w, 0, 0, 1, 1, M("gui/a"));
	}
	EXPECT_EQ(model->Verts().Num(), 0);
	model->DrawStretchPic(0, 0, 10, 10, 0, 0, 1, 1, nullptr);
	EXPECT_EQ(model->Verts().Num(), 0);
}

TEST_F(GuiModelTest, BatchesFollowMaterialAndColour) {
	model->SetColor(1, 1, 1, 1); // the colour the batch has: nothing happens
	model->SetColor(1, 0, 0, 1); // nothing drawn yet: the batch changes in place
	EXPECT_EQ(model->Surfaces().Num(), 1);
	EXPECT_EQ(model->Surfaces()[0].color[1], 0.0f);

	model->DrawStretchPic(0, 0, 10, 10, 0, 0, 1, 1, M("gui/a"));
	model->DrawStretchPic(20, 0, 10, 10, 0, 0, 1, 1, M("gui/a"));
	ASSERT_EQ(model->Surfaces().Num(), 1);
	const guiModelSurface_t &first = model->Surfaces()[0];
	EXPECT_EQ(first.numVerts, 8);
	EXPECT_EQ(first.numIndexes, 12);
	EXPECT_EQ(Idx(6, 6), (std::vector<glIndex_t>{ 7, 4, 6, 6, 4, 5 }));

	model->SetColor(1, 0, 0, 1);
	EXPECT_EQ(model->Surfaces().Num(), 1);
	model->SetColor(0, 1, 0, 1);
	model->DrawStretchPic(0, 0, 10, 10, 0, 0, 1, 1, M("gui/a"));
	model->DrawStretchPic(0, 0, 10, 10, 0, 0, 1, 1, M("gui/b"));
	ASSERT_EQ(model->Surfaces().Num(), 3);
	EXPECT_EQ(model->Surfaces()[2].material, M("gui/b"));
	EXPECT_EQ(model->Surfaces()[2].color[1], 1.0f); // a new batch keeps the colour
	EXPECT_EQ(model->Surfaces()[2].firstVert, 12);
	EXPECT_EQ(model->Surfaces()[2].firstIndex, 18);
	// Indexes are relative to the batch.
	EXPECT_EQ(model->Indexes()[18], 3u);
}

zxDrawVert V(float x, float y, float s = 0, float t = 0) {
	zxDrawVert v;
	v.Clear();
	v.xyz.Set(x, y, 0);
	v.st.Set(s, t);
	return v;
}

TEST_F(GuiModelTest, ClippedTrianglesBecomeFansOfWhatIsInside) {
	const glIndex_t tri[3] = { 0, 1, 2 };
	// Inside or on the edge: the three points as they are.
	const zxDrawVert inside[3] = { V(10, 10), V(100, 10), V(10, 100) };
	model->DrawStretchPic(inside, tri, 3, 3, M("gui/a"), true, 10, 10, 100, 100);
	EXPECT_EQ(model->Verts().Num(), 3);
	EXPECT_EQ(model->Surfaces()[0].numIndexes, 3);

	// Straddling the right edge x = 50: the quadrilateral left of it, as a fan of two.
	model->Clear();
	const zxDrawVert straddle[3] = { V(0, 0, 0, 0), V(100, 0, 1, 0), V(0, 100, 0, 1) };
	model->DrawStretchPic(straddle, tri, 3, 3, M("gui/a"), true, 0, 0, 50, 200);
	ASSERT_EQ(model->Verts().Num(), 4);
	EXPECT_EQ(model->Surfaces()[0].numIndexes, 6);
	EXPECT_EQ(Idx(0, 6), (std::vector<glIndex_t>{ 0, 1, 2, 0, 2, 3 }));
	float maxX = 0, sAt50 = -1;
	for (int i = 0; i < 4; i++) {
		maxX = std::max(maxX, model->Verts()[i].xyz.x);
		if (model->Verts()[i].xyz.x == 50 && model->Verts()[i].xyz.y == 0) {
			sAt50 = model->Verts()[i].st.x;
		}
	}
	EXPECT_EQ(maxX, 50);
	EXPECT_FLOAT_EQ(sAt50, 0.5f);

	// Wholly outside: nothing.
	model->Clear();
	model->DrawStretchPic(straddle, tri, 3, 3, M("gui/a"), true, 200, 200, 300, 300);
	EXPECT_EQ(model->Verts().Num(), 0);
}

TEST_F(GuiModelTest, UnclippedFormsAreCopiedWholeAndStretchTrianglesAreNeverClipped) {
	const glIndex_t tri[3] = { 2, 1, 0 };
	zxDrawVert given[3] = { V(-50, 0), V(700, 0), V(0, 900) };
	given[0].color[0] = 77;
	model->DrawStretchPic(given, tri, 3, 3, M("gui/a"), false, 0, 0, 640, 480);
	EXPECT_EQ(model->Verts()[0].xyz.x, -50);
	EXPECT_EQ(model->Verts()[0].color[0], 77);
	model->DrawStretchTri(zxVec2(-10, -10), zxVec2(1000, 0), zxVec2(0, 1000), zxVec2(0, 0), zxVec2(1, 0),
						  zxVec2(0, 1), M("gui/a"));
	ASSERT_EQ(model->Verts().Num(), 6);
	EXPECT_EQ(model->Verts()[3].xyz, zxVec3(-10, -10, 0));
	EXPECT_EQ(model->Verts()[4].xyz, zxVec3(1000, 0, 0));
	EXPECT_EQ(Idx(3, 3), (std::vector<glIndex_t>{ 4, 3, 5 }));
	// Null or empty input is ignored.
	model->DrawStretchPic(nullptr, tri, 3, 3, M("gui/a"));
	model->DrawStretchPic(given, tri, 0, 3, M("gui/a"));
	model->DrawStretchTri(zxVec2(), zxVec2(), zxVec2(), zxVec2(), zxVec2(), zxVec2(), nullptr);
	EXPECT_EQ(model->Verts().Num(), 6);
}

TEST_F(GuiModelTest, NothingIsDrawnWhileOpenGLIsNotRunning) {
	glConfig.isInitialized = false;
	model->SetColor(0, 0, 0, 1);
	model->DrawStretchPic(0, 0, 10, 10, 0, 0, 1, 1, M("gui/a"));
	EXPECT_EQ(model->Verts().Num(), 0);
	EXPECT_EQ(model->Surfaces()[0].color[0], 1.0f);
}

TEST_F(GuiModelTest, TheFullScreenViewMapsTheVirtualScreenToTheWindow) {
	tr.BeginFrame(640, 480);
	const renderCommand_t *before = &frameData->cmdTail->commandId;
	model->EmitFullScreen(); // right after the frame's Clear: nothing
	EXPECT_EQ(&frameData->cmdTail->commandId, before);

	model->SetColor(0.25f, 0.5f, 0.75f, 1);
	model->DrawStretchPic(0, 0, 10, 10, 0, 0, 1, 1, M("gui/colored"));
	model->EmitFullScreen();
	ASSERT_EQ(frameData->cmdTail->commandId, RC_DRAW_VIEW);
	const viewDef_t *view = reinterpret_cast<const drawSurfsCommand_t *>(frameData->cmdTail)->viewDef;
	const float expected[16] = { 0.003125f, 0, 0, 0, 0, -2.0f / 480, 0, 0, 0, 0, -2, 0, -1, 1, -1, 1 };
	for (int i = 0; i < 16; i++) {
		EXPECT_FLOAT_EQ(view->projectionMatrix[i], expected[i]) << i;
		EXPECT_EQ(view->worldSpace.modelViewMatrix[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
	}
	EXPECT_EQ(view->viewport.x1, 0);
	EXPECT_EQ(view->viewport.y1, 0);
	EXPECT_EQ(view->viewport.x2, 639);
	EXPECT_EQ(view->viewport.y2, 479);
	EXPECT_EQ(view->scissor.x2, 639);
	EXPECT_EQ(view->scissor.y2, 479);
	EXPECT_EQ(view->floatTime, tr.frameShaderTime);
	EXPECT_EQ(view->viewEntitys, nullptr);
	ASSERT_EQ(view->numDrawSurfs, 1);
	const drawSurf_t *surf = view->drawSurfs[0];
	EXPECT_EQ(surf->geo->numVerts, 4);
	EXPECT_NE(surf->geo->verts, &model->Verts()[0]); // copied, not referenced
	ASSERT_NE(surf->geo->ambientCache, nullptr);
	EXPECT_EQ(surf->geo->ambientCache->size, 4 * 60);
	// The batch colour reaches the colored stage.
	const shaderStage_t *stage = M("gui/colored")->GetStage(0);
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(surf->shaderRegisters[stage->color.registers[i]], (std::vector<float>{ 0.25f, 0.5f, 0.75f, 1 }[i]));
	}
	EXPECT_EQ(tr.viewDef, nullptr);
	tr.EndFrame(nullptr, nullptr);
}

TEST_F(GuiModelTest, ALargeBatchIsDrawnInOneCall) {
	Frame([&] {
		for (int i = 0; i < 5000; i++) {
			tr.DrawStretchPic(static_cast<float>(i % 80) * 8, static_cast<float>(i / 80) * 7, 8, 16, 0, 0, 1, 1,
							  M("gui/a"));
		}
	});
	EXPECT_EQ(Draws(), std::vector<int>{ 30000 });
	const std::vector<qglCall_t> uploads = qgl.Calls("glBufferSubDataARB");
	ASSERT_EQ(uploads.size(), 1u); // one frame range for the whole batch
	EXPECT_EQ(uploads[0].args[2], 20000 * 60);
}

TEST_F(GuiModelTest, TheDemoRecordIsWhatAnIndependentReaderExpects) {
	model->SetColor(0.5f, 0.25f, 1, 0.75f);
	model->DrawStretchPic(10, 20, 30, 40, 0.1f, 0.2f, 0.3f, 0.4f, M("gui/a"));
	model->DrawStretchPic(0, 0, 5, 5, 0, 0, 1, 1, M("gui/b"));
	cvarSystem->SetCVarInteger("com_compressDemos", 0);
	{
		zxDemoFile demo;
		ASSERT_TRUE(demo.OpenForWriting("demos/gui.demo"));
		model->WriteToDemo(&demo);
	}
	const std::string path = decls->fs.Root() + "/save/base/demos/gui.demo";
	const std::string command = std::string("python3 ") + NORV_SOURCE_ROOT + "tests/renderer/read_gui_demo.py " + path;
	FILE *p = popen(command.c_str(), "r");
	ASSERT_NE(p, nullptr);
	std::string out;
	char buf[256];
	while (fgets(buf, sizeof(buf), p) != nullptr) {
		out += buf;
	}
	ASSERT_EQ(pclose(p), 0) << out;
	EXPECT_EQ(out, "verts 8\n"
				   "vert 0 10 20 0 st 0.1 0.2 normal 0 0 1\n"
				   "vert 2 40 60 0 st 0.3 0.4 normal 0 0 1\n"
				   "indexes 12 3 0 2 2 0 1 3 0 2 2 0 1\n"
				   "batches 2\n"
				   "batch gui/a color 0.5 0.25 1 0.75 verts 0 4 indexes 0 6\n"
				   "batch gui/b color 0.5 0.25 1 0.75 verts 4 4 indexes 6 6\n");

	// Read back through the demo reader into the demo model.
	zxDemoFile in;
	ASSERT_TRUE(in.OpenForReading("demos/gui.demo"));
	tr.demoGuiModel->ReadFromDemo(&in);
	ASSERT_EQ(tr.demoGuiModel->Surfaces().Num(), 2);
	EXPECT_EQ(tr.demoGuiModel->Surfaces()[1].material, M("gui/b"));
	EXPECT_EQ(tr.demoGuiModel->Verts()[2].xyz, zxVec3(40, 60, 0));
}

// What a recorded frame holds: its 2D pictures, then its end, as a playback reads them.
TEST_F(GuiModelTest, ARecordedFrameHoldsItsPicturesThenItsEnd) {
	cvarSystem->SetCVarInteger("com_compressDemos", 0);
	zxDemoFile demo;
	ASSERT_TRUE(demo.OpenForWriting("demos/frame.demo"));
	session->writeDemo = &demo;
	Frame([&] {
		tr.DrawStretchPic(10, 20, 30, 40, 0, 0, 1, 1, M("gui/a"));
		tr.WriteDemoPics();
	});
	session->writeDemo = nullptr;
	demo.Close();

	zxDemoFile in;
	ASSERT_TRUE(in.OpenForReading("demos/frame.demo"));
	const auto Next = [&in] {
		int v = -1;
		in.ReadInt(v);
		return v;
	};
	EXPECT_EQ(Next(), DS_RENDER);
	EXPECT_EQ(Next(), DC_GUI_MODEL);
	tr.demoGuiModel->ReadFromDemo(&in);
	ASSERT_EQ(tr.demoGuiModel->Surfaces().Num(), 1);
	EXPECT_EQ(tr.demoGuiModel->Surfaces()[0].material, M("gui/a"));
	EXPECT_EQ(tr.demoGuiModel->Verts()[0].xyz, zxVec3(10, 20, 0));
	EXPECT_EQ(Next(), DS_RENDER);
	EXPECT_EQ(Next(), DC_END_FRAME);
	EXPECT_EQ(Next(), DS_FINISHED);
	tr.demoGuiModel->Clear();
}

// A model with nothing to draw: one empty batch over empty lists.
bool Empty(const zxGuiModel &m) {
	return m.Verts().Num() == 0 && m.Indexes().Num() == 0 && m.Surfaces().Num() == 1 && m.Surfaces()[0].numVerts == 0;
}

TEST_F(GuiModelTest, MalformedDemoRecordsAreRefusedBeforeAnythingIsAllocated) {
	cvarSystem->SetCVarInteger("com_compressDemos", 0);
	// Each record: its ints in order (counts, then a batch when the counts are empty).
	const struct {
		std::vector<int> ints;
		const char *error;
	} cases[] = {
		{ { -1 }, "zxGuiModel::ReadFromDemo: bad vertex count -1" },
		{ { 0, 0x7fffffff }, "zxGuiModel::ReadFromDemo: bad index count 2147483647" },
		{ { 0, 0, GUI_DEMO_MAX_SURFACES + 1 }, "zxGuiModel::ReadFromDemo: bad batch count 16385" },
		// One batch of 4 vertices at 0 in a record without vertices.
		{ { 0, 0, 1, 0, 0, 0, 0, 0, 0, 4, 0, 0, -1, 0 }, "zxGuiModel::ReadFromDemo: batch 0 outside the lists" },
		// A batch whose end overflows an int.
		{ { 0, 0, 1, 0, 0, 0, 0, 0, 0x7fffffff, 0x7fffffff, 0, 0, -1, 0 },
		  "zxGuiModel::ReadFromDemo: batch 0 outside the lists" },
	};
	for (const auto &c : cases) {
		{
			zxDemoFile demo;
			ASSERT_TRUE(demo.OpenForWriting("demos/bad.demo"));
			for (int v : c.ints) {
				demo.WriteInt(v);
			}
		}
		zxDemoFile in;
		ASSERT_TRUE(in.OpenForReading("demos/bad.demo"));
		EXPECT_EQ(ErrorOf([&] { tr.demoGuiModel->ReadFromDemo(&in); }), c.error);
		EXPECT_TRUE(Empty(*tr.demoGuiModel)) << c.error;
	}
	// An index beyond its batch's vertices.
	model->DrawStretchPic(0, 0, 10, 10, 0, 0, 1, 1, M("gui/a"));
	{
		zxDemoFile demo;
		ASSERT_TRUE(demo.OpenForWriting("demos/bad.demo"));
		model->WriteToDemo(&demo);
	}
	const std::string path = decls->fs.Root() + "/save/base/demos/bad.demo";
	std::string bytes;
	{
		std::ifstream f(path, std::ios::binary);
		bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
	}
	// The first index follows the header (15), the vertex count and 4 vertices, and the
	// index count.
	const size_t at = 15 + 4 + 4 * 60 + 4;
	ASSERT_GT(bytes.size(), at + 4);
	bytes[at] = 9;
	std::ofstream(path, std::ios::binary) << bytes;
	zxDemoFile in;
	ASSERT_TRUE(in.OpenForReading("demos/bad.demo"));
	EXPECT_EQ(ErrorOf([&] { tr.demoGuiModel->ReadFromDemo(&in); }),
			  "zxGuiModel::ReadFromDemo: batch 0 indexes a vertex outside it");
	// Its vertices were read before the batch was refused; none is left to be drawn.
	EXPECT_TRUE(Empty(*tr.demoGuiModel));
}

} // namespace
