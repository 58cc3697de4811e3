// The render system's frame: the command chain, the end of frame with its statistics,
// crops and captures, render worlds and the character drawing.

#include <cstdio>

#include "renderer/qgl.h"
#include "tests/renderer/RendererTest.h"
#include "zxlib/Str.h"

namespace {

// Walks the current frame's command chain and copies out the ids, so a result stays valid after
// EndFrame has replaced the chain. The cast needs every command struct to begin as emptyCommand_t
// does, with commandId first and then next; a command laid out otherwise would send the walk to a
// wrong address. A null next ends it.
std::vector<renderCommand_t> Chain() {
	std::vector<renderCommand_t> ids;
	for (const renderCommand_t *cmd = &frameData->cmdHead->commandId; cmd != nullptr;
		 cmd = reinterpret_cast<const emptyCommand_t *>(cmd)->next) {
		ids.push_back(*cmd);
	}
	return ids;
}

// The short name lets a test write an expected chain as a temporary. The parentheses around such a
// list matter: without them the preprocessor would split it at its commas into extra macro
// arguments.
typedef std::vector<renderCommand_t> ids_t;

// [SECTION] Command chain

class RenderCommandTest : public zxRendererTest {};

// Follows one frame from recording to execution. BeginFrame raises frameCount before it records
// the buffer command, so the command carries the new number, and nothing is drawn until EndFrame
// runs the chain.
TEST_F(RenderCommandTest, BeginFrameSelectsTheBufferAndEndFrameRunsTheChain) {
	const int frame = tr.frameCount;
	tr.BeginFrame(640, 480);
	EXPECT_EQ(tr.frameCount, frame + 1);
	EXPECT_EQ(Chain(), (ids_t{ RC_NOP, RC_SET_BUFFER }));
	const setBufferCommand_t *set =
		reinterpret_cast<const setBufferCommand_t *>(frameData->cmdHead->next);
	EXPECT_EQ(set->buffer, GL_BACK);
	EXPECT_EQ(set->frameCount, frame + 1);

	tr.EndFrame(nullptr, nullptr);
	EXPECT_EQ(qgl.Count("glClearDepth"), 1); // one back-end run
	const std::vector<qglCall_t> buffers = qgl.Calls("glDrawBuffer");
	ASSERT_EQ(buffers.size(), 1u);
	EXPECT_EQ(buffers[0].args[0], GL_BACK);
	EXPECT_EQ(Chain(), (ids_t{ RC_NOP })); // a new, empty chain
	// The vertex cache's frame moved on: it writes this frame's streaming buffer.
	EXPECT_EQ(vertexCache.ListNum(), tr.frameCount % 2);

	// The log is emptied so that the count of one below belongs to the second frame alone.
	Set(r_frontBuffer, "1");
	qgl.Clear();
	tr.BeginFrame(640, 480);
	tr.EndFrame(nullptr, nullptr);
	ASSERT_EQ(qgl.Calls("glDrawBuffer").size(), 1u);
	EXPECT_EQ(qgl.Calls("glDrawBuffer")[0].args[0], GL_FRONT);
}

// A chain holding just its head makes no GL call at all. EndFrame without BeginFrame adds the
// swap, which is enough to run the back end, but glDrawBuffer stays at zero because no buffer
// command was queued.
TEST_F(RenderCommandTest, AChainOfOnlyTheHeadIsNotRunAndSkipBackEndDiscards) {
	R_IssueRenderCommands();
	EXPECT_TRUE(qgl.Log().empty());

	// The swap alone still makes a chain worth running.
	tr.EndFrame(nullptr, nullptr);
	EXPECT_EQ(qgl.Count("glClearDepth"), 1);
	EXPECT_EQ(qgl.Count("glDrawBuffer"), 0);

	Set(r_skipBackEnd, "1");
	tr.SetScopeView(true);
	tr.BeginFrame(640, 480);
	tr.EndFrame(nullptr, nullptr);
	// Still the one run from before: with r_skipBackEnd set the commands are dropped, yet the
	// chain must be reset as usual or the next frame would append to the old one.
	EXPECT_EQ(qgl.Count("glClearDepth"), 1);
	EXPECT_EQ(Chain(), (ids_t{ RC_NOP }));
	EXPECT_TRUE(backEnd.scopeView); // handed over even when nothing runs
}

// Each entry point has to return early when glConfig.isInitialized is false. The frame count, the
// crop stack, the command chain and the GL log are all checked to be untouched.
TEST_F(RenderCommandTest, NothingHappensWhileOpenGLIsNotRunning) {
	glConfig.isInitialized = false;
	const int frame = tr.frameCount;
	tr.BeginFrame(640, 480);
	tr.CropRenderSize(320, 240);
	tr.UnCrop();
	tr.UnCrop(); // would be an error with OpenGL running
	tr.CaptureRenderToImage("_scratch");
	tr.EndFrame(nullptr, nullptr);
	EXPECT_EQ(tr.frameCount, frame);
	EXPECT_TRUE(qgl.Log().empty());
	EXPECT_EQ(Chain(), (ids_t{ RC_NOP }));
	EXPECT_EQ(tr.currentRenderCrop, 0);
	EXPECT_FALSE(tr.IsOpenGLRunning());
}

// [SECTION] End of frame

class RenderSystemFrameTest : public zxRendererTest {};

// Fills the counters with known numbers, runs EndFrame and compares the whole printed text, so the
// order of the lines is tested as well as their values. The outer loop covers both layouts of the
// r_showPrimitives line.
TEST_F(RenderSystemFrameTest, StatisticsLinesInOrderAndEveryCounterZeroed) {
	for (zxCVar *cvar : { &r_showDynamic, &r_showCull, &r_showAlloc, &r_showInteractions, &r_showDefs, &r_showUpdates,
						  &r_showMemory, &r_showLightScale }) {
		Set(*cvar, "1");
	}
	for (const char *primitives : { "1", "2" }) {
		Set(r_showPrimitives, primitives);
		tr.BeginFrame(640, 480);
		// The front-end counters are written as a plain array of 26 ints. Each value tells its
		// position: 145 for views is 100 + 3 * 15, so entry 15. Inserting or moving a counter in
		// the struct shifts the expected numbers below. Index counts print as triangles, divided
		// by three and rounded down: entry 18 holds 154 and prints as dfrmTris:51, entry 19 holds
		// 157 and prints as tangTris:52.
		int *pc = reinterpret_cast<int *>(&tr.pc);
		for (int i = 0; i < 26; i++) {
			pc[i] = 100 + 3 * i;
		}
		backEndCounters_t &b = backEnd.pc;
		b = backEndCounters_t{ 1, 2, 3, 4, 5, 6, 60, 70, 30, 20, 11, 90, 13, 33, 15.0f, 2.5f, 17 };
		TestCommon().printed.clear();
		// Both start at -1 so that a value EndFrame fails to store shows up. The expected 175 is
		// the last front-end entry, 100 + 3 * 25, and 17 is the last back-end one; both must be
		// read before the counters are zeroed.
		int frontMsec = -1, backMsec = -1;
		tr.EndFrame(&frontMsec, &backMsec);
		EXPECT_EQ(frontMsec, 175);
		EXPECT_EQ(backMsec, 17);

		const std::string printed = Printed();
		const std::string first = primitives[0] == '1' ? "views:145 draws:17 tris:50 (shdw:30) (vbo:11) image:  0.0 MB\n"
													   : "v:145 ds:17 t:20/10 v:70/50 st:30 sv:13 image:  0.0 MB\n";
		const std::string rest = "callback:127 md5:124 dfrmVerts:151 dfrmTris:51 tangTris:52 guis:172\n"
								 "100 sin 103 sclip  106 sout 109 bin 112 bout\n"
								 "alloc:130 free:133\n"
								 "createInteractions:115 createLightTris:118 createShadowVolumes:121\n"
								 "viewEntities:136  shadowEntities:139  viewLights:142\n"
								 "entityUpdates:160  entityRefs:166  lightUpdates:163  lightRefs:169\n";
		ASSERT_EQ(printed.substr(0, first.size() + rest.size()), first + rest) << printed;
		const std::string tail = printed.substr(first.size() + rest.size());
		// The frame memory figures are not fixed, so they are read from the output and checked for
		// plausibility. The line is then rebuilt from them and compared exactly, because the
		// newline in a scanf format matches any run of white space. The width 31 leaves room for
		// the terminator in end.
		int count = 0, highwater = 0;
		char end[32] = "";
		ASSERT_EQ(sscanf(tail.c_str(), "frameData: %d (%d)\n%31[^\n]", &count, &highwater, end), 3) << tail;
		EXPECT_EQ(tail, "frameData: " + std::to_string(count) + " (" + std::to_string(highwater) +
							")\nlightScale: 2.500000\n");
		EXPECT_GT(count, 0);
		EXPECT_GE(highwater, count);

		const performanceCounters_t zeroPc = {};
		const backEndCounters_t zeroBc = {};
		EXPECT_EQ(memcmp(&tr.pc, &zeroPc, sizeof(zeroPc)), 0);
		// The back end ran after the counters were zeroed: its time is this run's own.
		backEndCounters_t after = backEnd.pc;
		EXPECT_GE(after.msec, 0);
		// The time varies from run to run, so it is cleared in the copy before the bytes are
		// compared with an all-zero struct.
		after.msec = 0;
		EXPECT_EQ(memcmp(&after, &zeroBc, sizeof(zeroBc)), 0);
	}
}

// Half of 640x480 is a 320x240 crop at index 1. The frame ends without an UnCrop, so the second
// pass would find index 2 if BeginFrame did not start the stack afresh.
TEST_F(RenderSystemFrameTest, ScreenFractionCropsAndTheNextFrameResetsTheStack) {
	Set(r_screenFraction, "50");
	for (int frame = 0; frame < 2; frame++) {
		tr.BeginFrame(640, 480);
		EXPECT_EQ(tr.currentRenderCrop, 1);
		EXPECT_EQ(tr.renderCrops[1].width, 320);
		EXPECT_EQ(tr.renderCrops[1].height, 240);
		tr.EndFrame(nullptr, nullptr);
	}
}

// A tiled viewport replaces the size passed to BeginFrame for the screen width, glConfig and the
// base crop alike. EndFrame puts the window's 640x480 back.
TEST_F(RenderSystemFrameTest, TheFrameSizeHoldsOnlyBetweenBeginAndEnd) {
	tr.tiledViewport[0] = 1024;
	tr.tiledViewport[1] = 768;
	tr.BeginFrame(640, 480);
	EXPECT_EQ(tr.GetScreenWidth(), 1024);
	EXPECT_EQ(glConfig.vidHeight, 768);
	EXPECT_EQ(tr.renderCrops[0].width, 1024);
	tr.EndFrame(nullptr, nullptr);
	EXPECT_EQ(glConfig.vidWidth, 640);
	EXPECT_EQ(glConfig.vidHeight, 480);
}

// BeginFrame acts on a change of r_lockSurfaces and clears its modified flag. Setting the variable
// to false marks it modified again, which is what makes the next BeginFrame turn the scissor back
// on.
TEST_F(RenderSystemFrameTest, LockedSurfacesTurnTheScissorOffAndBack) {
	Set(r_useScissor, "1");
	Set(r_lockSurfaces, "1");
	tr.BeginFrame(640, 480);
	EXPECT_FALSE(r_useScissor.GetBool());
	EXPECT_FALSE(r_lockSurfaces.IsModified());
	tr.EndFrame(nullptr, nullptr);
	r_lockSurfaces.SetBool(false);
	tr.BeginFrame(640, 480);
	EXPECT_TRUE(r_useScissor.GetBool());
	tr.EndFrame(nullptr, nullptr);
}

TEST_F(RenderSystemFrameTest, GammaInShaderChangesAreReportedOnce) {
	Set(r_gammaInShader, "0");
	tr.EndFrame(nullptr, nullptr);
	// The programs are loaded again (with the gamma rewrite or without), then the change is told.
	const std::string reload = "----- R_ReloadARBPrograms -----\n";
	// Removes each reload report, from its heading up to the next "Will apply", leaving the
	// messages under test. The string is taken by value, so the recorded output is not altered. If
	// no such message follows, end is npos and everything from the heading on is erased.
	auto without = [&](std::string p) {
		size_t at;
		while ((at = p.find(reload)) != std::string::npos) {
			const size_t end = p.find("Will apply", at);
			p.erase(at, end - at);
		}
		return p;
	};
	EXPECT_EQ(Printed().find(reload), 0u);
	EXPECT_EQ(without(Printed()), "Will apply r_gamma and r_brightness in hardware (possibly on all screens)\n");
	EXPECT_FALSE(r_gammaInShader.IsModified());
	r_gammaInShader.SetBool(true);
	tr.EndFrame(nullptr, nullptr);
	// A second frame with no change in between must add nothing. The printed text is not cleared
	// in this test, so the comparison below holds the messages of all three frames.
	tr.EndFrame(nullptr, nullptr);
	EXPECT_EQ(without(Printed()), "Will apply r_gamma and r_brightness in hardware (possibly on all screens)\n"
								  "Will apply r_gamma and r_brightness in shaders\n");
}

// Freeing a world takes it off the list and also clears primaryWorld when that is the world freed,
// which would otherwise dangle. UploadImage fills an image that is already registered; for an
// unknown name it returns false and creates no image.
TEST_F(RenderSystemFrameTest, RenderWorldsAndImageUploads) {
	zxRenderWorld *a = tr.AllocRenderWorld();
	zxRenderWorld *b = tr.AllocRenderWorld();
	ASSERT_EQ(tr.worlds.Num(), 2);
	tr.primaryWorld = static_cast<zxRenderWorldLocal *>(a);
	tr.FreeRenderWorld(a);
	EXPECT_EQ(tr.primaryWorld, nullptr);
	ASSERT_EQ(tr.worlds.Num(), 1);
	EXPECT_EQ(tr.worlds[0], b);
	tr.FreeRenderWorld(nullptr); // nothing listed, nothing destroyed
	EXPECT_EQ(tr.worlds.Num(), 1);

	const byte pixels[4] = { 1, 2, 3, 4 };
	EXPECT_FALSE(tr.UploadImage("_noSuchImage", pixels, 1, 1));
	EXPECT_EQ(globalImages->GetImage("_noSuchImage"), nullptr);
	// The render system's start-up registered the built-in images.
	EXPECT_TRUE(tr.UploadImage("_cinematic", pixels, 1, 1));
	EXPECT_EQ(globalImages->GetImage("_cinematic"), globalImages->cinematicImage);
}

// [SECTION] Crops and captures

class RenderCropTest : public zxRendererTest {};

// One conversion: the crop in pixels, the view in 640x480 virtual units, and the expected
// rectangle, whose corners are inclusive.
struct viewportCase_t {
	renderCrop_t crop;
	int x, y, width, height;
	short x1, y1, x2, y2;
};

// The view counts y down from the top, the viewport counts it up from the bottom. In the 1024x768
// case the scale is 1.6: x runs from 100 * 1.6 = 160 to 300 * 1.6 - 1 = 479, and y from 768 - 150
// * 1.6 = 528 to 528 + 160 - 1 = 687. The crop's own origin is added, as the case at 10, 20 shows.
TEST_F(RenderCropTest, RenderViewToViewport) {
	const viewportCase_t cases[] = {
		{ { 0, 0, 640, 480 }, 0, 0, 640, 480, 0, 0, 639, 479 },
		{ { 0, 0, 640, 480 }, 0, 0, 320, 240, 0, 240, 319, 479 },
		{ { 0, 0, 1024, 768 }, 100, 50, 200, 100, 160, 528, 479, 687 },
		{ { 10, 20, 320, 240 }, 0, 0, 640, 480, 10, 20, 329, 259 },
		{ { 0, 0, 1280, 720 }, 320, 240, 1, 1, 640, 358, 641, 359 },
		// Views of a demo or a game far outside any screen stop at the rectangle's range.
		{ { 0, 0, 640, 480 }, 0, 0, 0x7fffffff, 0x7fffffff, 0, -32768, 32767, 479 },
		{ { 0, 0, 640, 480 }, -2000000000, 0, 10, 10, -32768, 470, -32768, 479 },
	};
	for (const viewportCase_t &c : cases) {
		tr.renderCrops[0] = c.crop;
		tr.currentRenderCrop = 0;
		renderView_t view = {};
		view.x = c.x;
		view.y = c.y;
		view.width = c.width;
		view.height = c.height;
		zxScreenRect r;
		// The depth bounds get values of their own to show that the conversion leaves them alone.
		r.zmin = 0.25f;
		r.zmax = 0.5f;
		tr.RenderViewToViewport(&view, &r);
		EXPECT_EQ(r.x1, c.x1) << c.x << "," << c.y << " in " << c.crop.width;
		EXPECT_EQ(r.y1, c.y1) << c.x << "," << c.y << " in " << c.crop.width;
		EXPECT_EQ(r.x2, c.x2) << c.x << "," << c.y << " in " << c.crop.width;
		EXPECT_EQ(r.y2, c.y2) << c.x << "," << c.y << " in " << c.crop.width;
		EXPECT_EQ(r.zmin, 0.25f);
		EXPECT_EQ(r.zmax, 0.5f);
	}
}

// Index 0 is the frame itself, so seven nested crops fill entries 1 to 7. An eighth must fail
// before it writes anything: the index and the bytes of the last entry are compared after the
// error. Bad sizes likewise leave the stack as it was.
TEST_F(RenderCropTest, SevenCropsNestAndTheEighthOrAnUnmatchedUnCropFails) {
	tr.BeginFrame(640, 480);
	EXPECT_EQ(ErrorOf([] { tr.UnCrop(); }), "zxRenderSystemLocal::UnCrop: currentRenderCrop < 1");
	for (int i = 1; i <= 7; i++) {
		tr.CropRenderSize(64, 32, false, true);
		EXPECT_EQ(tr.currentRenderCrop, i);
	}
	const renderCrop_t last = tr.renderCrops[7];
	EXPECT_EQ(ErrorOf([] { tr.CropRenderSize(16, 16, false, true); }),
			  "zxRenderSystemLocal::CropRenderSize: currentRenderCrop == MAX_RENDER_CROPS");
	EXPECT_EQ(tr.currentRenderCrop, 7);
	EXPECT_EQ(memcmp(&tr.renderCrops[7], &last, sizeof(last)), 0);
	for (int i = 6; i >= 0; i--) {
		tr.UnCrop();
		EXPECT_EQ(tr.currentRenderCrop, i);
	}
	EXPECT_EQ(ErrorOf([] { tr.CropRenderSize(0, 10); }), "CropRenderSize: bad sizes");
	EXPECT_EQ(ErrorOf([] { tr.CropRenderSize(10, -1); }), "CropRenderSize: bad sizes");
	EXPECT_EQ(tr.currentRenderCrop, 0);

	// In a crop of one pixel a virtual pixel is less than one: the crop in it keeps one.
	tr.CropRenderSize(1, 1, false, true);
	// Not forced, so the size is in virtual units: one unit of a crop one pixel wide is 1/640 of a
	// pixel, which would otherwise become zero.
	tr.CropRenderSize(1, 1, true, false);
	EXPECT_EQ(tr.renderCrops[2].width, 1);
	EXPECT_EQ(tr.renderCrops[2].height, 1);
	tr.UnCrop();
	tr.UnCrop();
	tr.EndFrame(nullptr, nullptr);
}

// The window, the arguments of CropRenderSize in their order, and the crop expected from them.
struct cropCase_t {
	int windowWidth, windowHeight;
	int width, height;
	bool powerOfTwo, force;
	int cropWidth, cropHeight;
};

// A forced size is in pixels, others are scaled from 640x480: 320 * 1024 / 640 = 512. Powers of
// two round down, so 300x200 gives 256x128. A side that is too large is halved on its own: 2000
// goes to 1000 and then 500, while the height stays 100. Every case has its own frame, since
// BeginFrame resets the crop stack.
TEST_F(RenderCropTest, CropSizes) {
	const cropCase_t cases[] = {
		{ 1024, 768, 300, 200, true, true, 256, 128 },
		{ 640, 480, 320, 240, false, false, 320, 240 },
		{ 640, 480, 640, 480, true, false, 512, 256 },
		{ 640, 480, 2000, 100, false, true, 500, 100 },  // halved until it fits
		{ 1024, 768, 320, 240, false, false, 512, 384 }, // virtual-screen units
		{ 640, 480, 1, 1, true, true, 1, 1 },
	};
	for (const cropCase_t &c : cases) {
		tr.BeginFrame(c.windowWidth, c.windowHeight);
		tr.CropRenderSize(c.width, c.height, c.powerOfTwo, c.force);
		EXPECT_EQ(tr.renderCrops[1].x, 0);
		EXPECT_EQ(tr.renderCrops[1].y, 0);
		EXPECT_EQ(tr.renderCrops[1].width, c.cropWidth) << c.width << "x" << c.height;
		EXPECT_EQ(tr.renderCrops[1].height, c.cropHeight) << c.width << "x" << c.height;
		tr.EndFrame(nullptr, nullptr);
	}
}

TEST_F(RenderCropTest, CaptureRenderToImageQueuesACopyOfTheCrop) {
	tr.BeginFrame(640, 480);
	tr.CropRenderSize(256, 128, true, true);
	tr.CaptureRenderToImage("_scratch");
	EXPECT_EQ(Chain(), (ids_t{ RC_NOP, RC_SET_BUFFER, RC_COPY_RENDER }));
	// Copied by value while it is still the tail of the chain, because EndFrame starts a new chain
	// and the checks on its fields come after that.
	const copyRenderCommand_t copy = *reinterpret_cast<const copyRenderCommand_t *>(frameData->cmdTail);
	tr.UnCrop();
	tr.EndFrame(nullptr, nullptr);
	// The copy reached the image as a copy of the crop's rectangle.
	const std::vector<qglCall_t> copies = qgl.Calls("glCopyTexImage2D");
	ASSERT_EQ(copies.size(), 1u);
	EXPECT_EQ(copies[0].args, (std::vector<double>{ GL_TEXTURE_2D, 0, GL_RGB8, 0, 0, 256, 128, 0 }));
	EXPECT_EQ(copy.x, 0);
	EXPECT_EQ(copy.y, 0);
	EXPECT_EQ(copy.imageWidth, 256);
	EXPECT_EQ(copy.imageHeight, 128);
	EXPECT_EQ(copy.cubeFace, 0);
	ASSERT_NE(copy.image, nullptr);
	EXPECT_STREQ(copy.image->imgName.c_str(), "_scratch");
}

// [SECTION] Characters

class RenderSystemFrameCharacterTest : public zxRendererTest {
protected:
	// The glyph quads recorded so far, one for each character that was drawn; skipped characters
	// leave none.
	std::vector<guiCall_t> Pics() const { return rs.Of(guiCall_t::STRETCH_PIC); }
	// The colours set so far, in order and with repeats, so a test can check when a colour changes
	// and that white is restored at the end.
	std::vector<zxVec4> Colors() const {
		std::vector<zxVec4> colors;
		for (const guiCall_t &c : rs.Of(guiCall_t::SET_COLOR)) {
			colors.push_back(c.color);
		}
		return colors;
	}
	// Records the 2D drawing calls, so these tests read positions and colours from its list
	// instead of the GL log.
	zxRecordingRenderSystem rs;
};

// The font is a grid of 16 by 16 cells. 'A' is 65 = 4 * 16 + 1, hence s from 1/16 and t from 4/16.
// Of the seven calls four draw: the space gives no quad, and a character at y -17 is skipped while
// one at -16 is kept, for the big size as well as the small.
TEST_F(RenderSystemFrameCharacterTest, CellsAndTextureCoordinates) {
	rs.DrawSmallChar(10, 20, 'A', nullptr);     // row 4, column 1
	rs.DrawSmallChar(0, 0, 256 + 'A', nullptr); // taken modulo 256
	rs.DrawSmallChar(0, 0, ' ', nullptr);
	rs.DrawSmallChar(0, -17, 'x', nullptr);
	rs.DrawSmallChar(0, -16, 0xff, nullptr);
	rs.DrawBigChar(5, -17, 'x', nullptr);
	rs.DrawBigChar(5, -16, 'x', nullptr);
	const std::vector<guiCall_t> pics = Pics();
	ASSERT_EQ(pics.size(), 4u);
	EXPECT_EQ(pics[0].x, 10);
	EXPECT_EQ(pics[0].y, 20);
	EXPECT_EQ(pics[0].w, 8);
	EXPECT_EQ(pics[0].h, 16);
	EXPECT_EQ(pics[0].s1, 1 / 16.0f);
	EXPECT_EQ(pics[0].t1, 4 / 16.0f);
	EXPECT_EQ(pics[0].s2, 2 / 16.0f);
	EXPECT_EQ(pics[0].t2, 5 / 16.0f);
	EXPECT_EQ(pics[1].s1, pics[0].s1);
	EXPECT_EQ(pics[2].y, -16);
	EXPECT_EQ(pics[2].s1, 15 / 16.0f);
	EXPECT_EQ(pics[2].t2, 1.0f);
	EXPECT_EQ(pics[3].w, 16);
	EXPECT_EQ(pics[3].h, 16);
	EXPECT_EQ(pics[3].s1, ('x' & 15) / 16.0f);
}

TEST_F(RenderSystemFrameCharacterTest, ColourEscapesAndForcedColour) {
	const zxVec4 setColor(0.2f, 0.4f, 0.6f, 0.5f);
	zxVec4 escaped = zxStr::ColorForIndex('1');
	// An escape changes the red, green and blue but keeps the alpha of the colour passed in.
	escaped[3] = 0.5f;

	rs.DrawSmallStringExt(100, 50, "^1ab", setColor, false, false, 0, nullptr);
	std::vector<guiCall_t> pics = Pics();
	// The two characters of the escape take up no cell: 'a' stands at the start and 'b' eight
	// units on.
	ASSERT_EQ(pics.size(), 2u);
	EXPECT_EQ(pics[0].x, 100);
	EXPECT_EQ(pics[1].x, 108);
	EXPECT_EQ(pics[0].s1, ('a' & 15) / 16.0f);
	EXPECT_EQ(Colors(), (std::vector<zxVec4>{ setColor, escaped, colorWhite }));

	rs.calls.clear();
	// With the colour forced, escapes are still left out of the drawing but set no colour.
	rs.DrawSmallStringExt(100, 50, "^1ab^0c", setColor, true, false, 0, nullptr);
	EXPECT_EQ(Pics().size(), 3u);
	EXPECT_EQ(Colors(), (std::vector<zxVec4>{ setColor, colorWhite }));

	rs.calls.clear();
	// Index 0 goes back to the colour passed in, not to a table entry.
	rs.DrawSmallStringExt(100, 50, "^1a^0b", setColor, false, false, 0, nullptr);
	EXPECT_EQ(Colors(), (std::vector<zxVec4>{ setColor, escaped, setColor, colorWhite }));

	// A caret before a space is no escape: the caret is drawn and the space advances.
	rs.calls.clear();
	rs.DrawSmallStringExt(0, 0, "^ b", setColor, false, false, 0, nullptr);
	pics = Pics();
	ASSERT_EQ(pics.size(), 2u);
	EXPECT_EQ(pics[0].s1, ('^' & 15) / 16.0f);
	EXPECT_EQ(pics[1].x, 16);
}

// The shadow is a full pass of its own before the text, two units right and down, in black with
// the text's alpha. Three characters in two passes give six quads, shadow first. The second string
// shows that an escape does not count towards the limit: the third glyph is 'c' in both.
TEST_F(RenderSystemFrameCharacterTest, ShadowAndMaxChars) {
	const zxVec4 setColor(1.0f, 0.5f, 0.25f, 0.75f);
	for (const char *text : { "abcdef", "^2abcdef" }) {
		rs.calls.clear();
		rs.DrawSmallStringExt(10, 20, text, setColor, true, true, 3, nullptr);
		const std::vector<guiCall_t> pics = Pics();
		ASSERT_EQ(pics.size(), 6u) << text;
		for (int i = 0; i < 3; i++) {
			EXPECT_EQ(pics[i].x, 12 + 8 * i) << text;
			EXPECT_EQ(pics[i].y, 22) << text;
			EXPECT_EQ(pics[3 + i].x, 10 + 8 * i) << text;
			EXPECT_EQ(pics[3 + i].y, 20) << text;
			EXPECT_EQ(pics[i].s1, pics[3 + i].s1) << text;
		}
		EXPECT_EQ(pics[2].s1, ('c' & 15) / 16.0f);
		EXPECT_EQ(Colors(), (std::vector<zxVec4>{ zxVec4(0, 0, 0, 0.75f), setColor, colorWhite })) << text;
	}

	// The big form steps 16 units per character, and the limit of two drops the 'z'.
	rs.calls.clear();
	rs.DrawBigStringExt(0, 0, "xyz", setColor, false, false, 2, nullptr);
	const std::vector<guiCall_t> pics = Pics();
	ASSERT_EQ(pics.size(), 2u);
	EXPECT_EQ(pics[1].x, 16);
	EXPECT_EQ(pics[1].w, 16);
}

} // namespace
