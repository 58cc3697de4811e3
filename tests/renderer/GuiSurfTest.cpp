// Fonts read by the render system, and GUIs drawn onto world surfaces: the GUI's 640 x 480
// screen laid onto the surface's texture space in the current view.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/StandIns.h"
#include "renderer/DeviceContext.h"
#include "renderer/Model.h"
#include "tests/renderer/FontTestSupport.h"
#include "tests/renderer/GuiTestSupport.h"
#include "tests/support/UserInterfaceDouble.h"

namespace {

// Writes over the 32 bytes at offset 48 of each glyph record, the field of the glyph's material
// name, so that it holds no zero byte. The string is taken by value, so the caller's file data
// stays as it was.
std::string NoTerminator(std::string data) {
	for (int c = 0; c < GLYPHS_PER_FONT; c++) {
		memset(&data[c * FONT_GLYPH_RECORD_BYTES + 48], 'x', 32);
	}
	return data;
}

class zxFontFileTest : public zxGuiTest {
protected:
	// Adds four font families to the base files. The english one is complete, and the other three
	// each break one thing: noterm has unterminated names, nolarge lacks the 48 file and short has
	// a cut 12 file.
	zxDeclFiles Files() override {
		zxDeclFiles files = zxGuiTest::Files();
		for (int size : { 12, 24, 48 }) {
			const std::string name = "/fontImage_" + std::to_string(size) + ".dat";
			files["fonts/english" + name] = zxTestFontFile(size);
			files["fonts/noterm" + name] = NoTerminator(zxTestFontFile(size));
			if (size != 48) {
				files["fonts/nolarge" + name] = zxTestFontFile(size);
			}
		}
		// One byte too few in the smallest size, with the two others complete. Registration has to
		// stop at the 12 file even though the later ones could be read.
		files["fonts/short/fontImage_12.dat"] = zxTestFontFile(12).substr(0, FONT_FILE_BYTES - 1);
		files["fonts/short/fontImage_24.dat"] = zxTestFontFile(24);
		files["fonts/short/fontImage_48.dat"] = zxTestFontFile(48);
		// The glyph materials are looked up under the family's directory, so the declarations
		// carry the same path, with one entry for each page the english glyphs refer to.
		files["materials/fonts.mtr"] = "fonts/english/page { { blend blend map _white } }\n"
									   "fonts/english/other/page { { blend blend map _white } }\n";
		return files;
	}
	// Reused from case to case by the failure test, so what one registration leaves here is the
	// next one's starting state.
	fontInfoEx_t font;
};

// A glyph without a material gives "(none)", so a comparison fails with readable text instead of
// reading through a null pointer.
const char *MaterialName(const glyphInfo_t &g) {
	return g.glyph != nullptr ? g.glyph->GetName() : "(none)";
}

} // namespace

class FontFile : public zxFontFileTest {};

TEST_F(FontFile, RegistersThreeSizesWithTheirMaterialsAndMaxima) {
	ASSERT_TRUE(renderSystem->RegisterFont("fonts/english", font));
	struct sizeCase_t {
		const fontInfo_t *size;
		const char *file;
		float glyphScale;
		int maxWidth, maxHeight;
		// Factor on the 12 file's metrics: 1, 2 and 4 for sizes 12, 24 and 48.
		int k;
	};
	// The table copies the maxima by value, so it has to be built after RegisterFont has filled
	// the font.
	const sizeCase_t sizes[] = {
		{ &font.fontInfoSmall, "fonts/english/fontImage_12.dat", 1.0f, font.maxWidthSmall, font.maxHeightSmall, 1 },
		{ &font.fontInfoMedium, "fonts/english/fontImage_24.dat", 0.5f, font.maxWidthMedium, font.maxHeightMedium, 2 },
		{ &font.fontInfoLarge, "fonts/english/fontImage_48.dat", 0.25f, font.maxWidthLarge, font.maxHeightLarge, 4 },
	};
	for (const sizeCase_t &c : sizes) {
		EXPECT_STREQ(c.size->name, c.file);
		// The scale falls as the metrics grow: at size 48 the widest glyph is 16 * 4 = 64 and 64 *
		// 0.25 is 16 again, the same as at size 12. The factors are powers of two, so exact
		// comparison works.
		EXPECT_EQ(c.size->glyphScale, c.glyphScale) << c.file;
		EXPECT_EQ(c.maxWidth, 16 * c.k) << c.file;
		EXPECT_EQ(c.maxHeight, 14 * c.k) << c.file;
		const glyphInfo_t &a = c.size->glyphs['a'];
		EXPECT_EQ(a.xSkip, 8 * c.k);
		EXPECT_EQ(a.top, 10 * c.k);
		EXPECT_EQ(a.bottom, 2 * c.k);
		EXPECT_EQ(a.imageHeight, 12 * c.k);
		// The glyphs lie in a 16 x 16 grid on the page. 'a' is 97: column 97 % 16 = 1 gives s =
		// 0.0625, and row 97 / 16 = 6 gives the lower edge t2 = 7 / 16 = 0.4375.
		EXPECT_EQ(a.s, ('a' % 16) / 16.0f);
		EXPECT_EQ(a.t2, ('a' / 16 + 1) / 16.0f);
		// "fonts/" comes off the stored name before the family directory goes in front
		EXPECT_STREQ(MaterialName(a), "fonts/english/page") << c.file;
		// Glyph 200 names another page than 'a', so the material has to be found for each glyph
		// and not once for the file.
		EXPECT_STREQ(MaterialName(c.size->glyphs[200]), "fonts/english/other/page") << c.file;
		EXPECT_EQ(a.glyph->GetSort(), SS_GUI);
	}
	EXPECT_EQ(font.maxWidth, 0); // left to the device context
	EXPECT_STREQ(font.name, "");
	// The streamed text is evaluated only when the check fails, and then the list has a first
	// element.
	EXPECT_TRUE(TestCommon().warnings.empty()) << TestCommon().warnings[0];
}

TEST_F(FontFile, MissingOrShortSizesFailRegistration) {
	struct failCase_t {
		const char *family;
		const char *warning;
		// Sizes load in the order 12, 24, 48, and this is how many are filled before the first
		// failure.
		int filledSizes;
	};
	const failCase_t cases[] = {
		{ "fonts/nolarge", "RegisterFont: couldn't load FreeType code fonts/nolarge/fontImage_48.dat", 2 },
		{ "fonts/short", "RegisterFont: couldn't load FreeType code fonts/short/fontImage_12.dat", 0 },
		{ "fonts/none", "RegisterFont: couldn't load FreeType code fonts/none/fontImage_12.dat", 0 },
	};
	for (const failCase_t &c : cases) {
		TestCommon().warnings.clear();
		EXPECT_FALSE(renderSystem->RegisterFont(c.family, font)) << c.family;
		std::vector<std::string> registerWarnings;
		for (const std::string &w : TestCommon().warnings) {
			// Other code may warn as well, so the comparison takes just the lines that name
			// RegisterFont. There must be exactly one, since the sizes after the failing one are
			// not tried.
			if (w.find("RegisterFont") != std::string::npos) {
				registerWarnings.push_back(w);
			}
		}
		EXPECT_EQ(registerWarnings, std::vector<std::string>{ c.warning });
		const fontInfo_t *sizes[3] = { &font.fontInfoSmall, &font.fontInfoMedium, &font.fontInfoLarge };
		for (int i = 0; i < 3; i++) {
			// A non-zero glyphScale marks a filled size. The nolarge case leaves small and medium
			// filled, and the short case then expects all three to be zero, so registration must
			// also clear what an earlier call left behind.
			EXPECT_EQ(sizes[i]->glyphScale != 0.0f, i < c.filledSizes) << c.family << " size " << i;
		}
	}
}

// With no zero byte in the field, the length of the name has to come from the field's 32 bytes.
// Reading on would pull bytes of the next record into the name.
TEST_F(FontFile, StoredNamesWithoutTerminatorStayWithinTheirBytes) {
	ASSERT_TRUE(renderSystem->RegisterFont("fonts/noterm", font));
	EXPECT_EQ(std::string(MaterialName(font.fontInfoSmall.glyphs['a'])), "fonts/noterm/" + std::string(32, 'x'));
}

// [SECTION] GuiSurface

namespace {

// Draws a full-screen rectangle through a device context; with `nest`, the surface again.
zxDeviceContext *guiDC = nullptr;
// The redraw callback receives just the gui and the time, so the fixture hands it the device
// context and the surface through these globals. Null means no nesting.
drawSurf_t *nestSurf = nullptr;
void DrawScreen(zxUserInterfaceDouble *gui, int time) {
	guiDC->DrawFilledRect(0, 0, 640, 480, zxVec4(1, 1, 1, 1));
	// Nothing here ends the recursion. It relies on R_RenderGuiSurf refusing to go deeper once its
	// level limit is reached.
	if (nestSurf != nullptr) {
		R_RenderGuiSurf(gui, nestSurf);
	}
}

class zxGuiSurfaceTest : public zxGuiTest {
protected:
	void SetUp() override {
		zxGuiTest::SetUp();
		dc.Init();
		guiDC = &dc;
		nestSurf = nullptr;
		gui = UIDouble_Gui("guis/screen.gui");
		gui->redraw = DrawScreen;
		// The view lives in cleared frame memory, so fields not set below are zero and TearDown
		// has nothing to free.
		view = static_cast<viewDef_t *>(R_ClearedFrameAlloc(sizeof(viewDef_t)));
		view->renderView.time = 1234;
		// Indexes 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, so this is the identity.
		for (int i = 0; i < 16; i++) {
			view->worldSpace.modelViewMatrix[i] = (i % 5) == 0 ? 1.0f : 0.0f;
		}
		tr.viewDef = view;
		memset(&tr.primaryRenderView, 0, sizeof(tr.primaryRenderView));
		tr.guiRecursionLevel = 0;
		// Last step, so that calls recorded during the setup don't count in the tests.
		StandInCalls_Clear();
	}
	void TearDown() override {
		// The callback and the globals refer to this fixture's objects, so they are dropped before
		// the device context shuts down. The settings are put back as well, because they outlive
		// the fixture.
		gui->redraw = nullptr;
		guiDC = nullptr;
		nestSurf = nullptr;
		dc.Shutdown();
		r_skipGuiShaders.SetInteger(0);
		gui_translateAlienFont.SetString("fonts");
		gui_translateAlienFontDistance.SetString("200");
		zxGuiTest::TearDown();
	}

	// A 100 x 50 quad in the y = 0 plane whose texture runs s 0.1 .. 1.1, t 0 .. 0.5, placed
	// by the entity at `at`.
	drawSurf_t *Surface(const zxVec3 &at) {
		// Static, because tri keeps the pointer after the function returns.
		static const glIndex_t quadIndexes[6] = { 0, 1, 2, 0, 2, 3 };
		// Each call rebuilds the same members from zero. The returned pointer is the same every
		// time, and a later call moves the surface and undoes changes made to its vertices.
		memset(&tri, 0, sizeof(tri));
		// The columns are x, y, z, s, t.
		const float corners[4][5] = { { 0, 0, 0, 0.1f, 0 }, { 100, 0, 0, 1.1f, 0 }, { 100, 0, -50, 1.1f, 0.5f },
									  { 0, 0, -50, 0.1f, 0.5f } };
		for (int i = 0; i < 4; i++) {
			verts[i].Clear();
			verts[i].xyz.Set(corners[i][0], corners[i][1], corners[i][2]);
			verts[i].st.Set(corners[i][3], corners[i][4]);
		}
		tri.verts = verts;
		tri.numVerts = 4;
		tri.indexes = const_cast<glIndex_t *>(quadIndexes);
		tri.numIndexes = 6;
		memset(&space, 0, sizeof(space));
		for (int i = 0; i < 16; i++) {
			space.modelMatrix[i] = (i % 5) == 0 ? 1.0f : 0.0f;
		}
		// The matrix is stored by columns, so elements 12 to 14 hold the translation.
		space.modelMatrix[12] = at.x;
		space.modelMatrix[13] = at.y;
		space.modelMatrix[14] = at.z;
		memset(&surf, 0, sizeof(surf));
		surf.geo = &tri;
		surf.space = &space;
		return &surf;
	}
	int Redraws() const {
		int n = 0;
		for (int i = 0; i < StandInCalls().Num(); i++) {
			// The comparison adds 1 for an exact match and 0 otherwise.
			n += StandInCalls()[i] == "guis/screen.gui Redraw";
		}
		return n;
	}
	bool Translated() const {
		for (int i = 0; i < StandInCalls().Num(); i++) {
			// A match at position 0 is a prefix match, whatever text follows the word.
			if (StandInCalls()[i].Find("guis/screen.gui Translate") == 0) {
				return true;
			}
		}
		return false;
	}

	zxDeviceContext dc;
	zxUserInterfaceDouble *gui = nullptr;
	viewDef_t *view = nullptr;
	srfTriangles_t tri;
	zxDrawVert verts[4];
	viewEntity_t space;
	drawSurf_t surf;
};

} // namespace

class GuiSurface : public zxGuiSurfaceTest {};

TEST_F(GuiSurface, TextureAxesFromTheFirstTriangle) {
	struct axisCase_t {
		float shiftS, shiftT;
		zxVec3 origin;
	};
	// the floor of the texture's midpoint is where the GUI starts
	const axisCase_t cases[] = {
		{ 0, 0, zxVec3(-10, 0, 0) },      // s 0.1 .. 1.1: floor(0.6) = 0
		{ 2.3f, 0, zxVec3(-40, 0, 0) },   // s 2.4 .. 3.4: floor(2.9) = 2
		{ 0, -0.75f, zxVec3(-10, 0, 25) }, // t -0.75 .. -0.25: floor(-0.5) = -1
	};
	for (const axisCase_t &c : cases) {
		// Builds the quad afresh, so the shifts of the cases don't add up.
		Surface(vec3_origin);
		for (zxDrawVert &v : verts) {
			v.st += zxVec2(c.shiftS, c.shiftT);
		}
		zxVec3 origin, axis[3];
		// The quad covers 100 units for each 1.0 of s and of t. In the second case s is 2.4 at x =
		// 0, so s = 2 lies 40 units to the left, at x = -40. In the third t is -0.75 at z = 0 and
		// grows downwards, so t = -1 lies at z = 25.
		R_SurfaceToTextureAxis(&tri, origin, axis);
		EXPECT_TRUE(origin.Compare(c.origin, 1e-3f)) << origin.ToString();
		EXPECT_TRUE(axis[0].Compare(zxVec3(100, 0, 0), 1e-3f)) << axis[0].ToString();
		EXPECT_TRUE(axis[1].Compare(zxVec3(0, 0, -100), 1e-3f)) << axis[1].ToString();
		// The direction of the normal is left open and just its length along y is checked.
		EXPECT_FLOAT_EQ(std::fabs(axis[2].y), 1.0f);
	}
	// no texture area: everything zero
	Surface(vec3_origin);
	for (zxDrawVert &v : verts) {
		v.st.Set(0.5f, 0.5f);
	}
	// Starts from ones, so the zeros expected below must have been written by the call.
	zxVec3 origin(1, 1, 1), axis[3] = { zxVec3(1, 1, 1), zxVec3(1, 1, 1), zxVec3(1, 1, 1) };
	R_SurfaceToTextureAxis(&tri, origin, axis);
	EXPECT_EQ(origin, vec3_origin);
	for (const zxVec3 &a : axis) {
		EXPECT_EQ(a, vec3_origin);
	}
}

TEST_F(GuiSurface, DrawsTheGuiIntoTheViewWithItsMatrix) {
	// The counter runs on across draws, so the check is for a step of one and not for a fixed
	// value.
	const int counted = tr.pc.c_guiSurfs;
	R_RenderGuiSurf(gui, Surface(zxVec3(1000, 0, 0)));
	EXPECT_EQ(Redraws(), 1);
	EXPECT_EQ(tr.pc.c_guiSurfs, counted + 1);
	EXPECT_EQ(tr.guiRecursionLevel, 0);
	EXPECT_EQ(model->Verts().Num(), 0); // the model is left empty
	ASSERT_EQ(view->numDrawSurfs, 1);
	const float *m = view->drawSurfs[0]->space->modelMatrix;
	// one virtual unit is 1/640 of the texture across, 1/480 down; the origin moves with
	// the entity
	EXPECT_FLOAT_EQ(m[0], 100.0f / 640.0f);
	EXPECT_FLOAT_EQ(m[6], -100.0f / 480.0f);
	EXPECT_FLOAT_EQ(std::fabs(m[9]), 1.0f);
	// The texture origin is at x = -10 on the quad and the entity stands at 1000, which gives 990.
	EXPECT_FLOAT_EQ(m[12], 990.0f);
	EXPECT_FLOAT_EQ(m[15], 1.0f);
	EXPECT_EQ(m[3], 0.0f);

	// skipped by the setting, and below four levels of GUIs in GUIs
	r_skipGuiShaders.SetInteger(1);
	StandInCalls_Clear();
	R_RenderGuiSurf(gui, Surface(vec3_origin));
	EXPECT_EQ(Redraws(), 0);
	// Unlike 1, the value 2 still lets the GUI redraw itself. Four nested calls redraw, the fifth
	// returns without doing so, and the level has to unwind to 0.
	r_skipGuiShaders.SetInteger(2);
	nestSurf = Surface(vec3_origin);
	R_RenderGuiSurf(gui, nestSurf);
	EXPECT_EQ(Redraws(), 4);
	EXPECT_EQ(tr.guiRecursionLevel, 0);
}

TEST_F(GuiSurface, TranslationByDistanceFromTheViewOrigin) {
	struct translateCase_t {
		const char *font;
		const char *distance;
		float guiDistance;
		bool translated;
	};
	// Distance -1 translates however far the GUI is, 0 translates nothing even at 10 units, and
	// 200 includes 150 but not 250. An empty font name turns translation off, even with -1.
	const translateCase_t cases[] = {
		{ "fonts", "-1", 5000, true }, { "fonts", "0", 10, false },   { "fonts", "200", 150, true },
		{ "fonts", "200", 250, false }, { "", "-1", 10, false },
	};
	for (const translateCase_t &c : cases) {
		gui_translateAlienFont.SetString(c.font);
		gui_translateAlienFontDistance.SetString(c.distance);
		// For a distance of 150 the eye is at x = 140, which is 150 units from the GUI's origin at
		// -10.
		tr.primaryRenderView.vieworg.Set(-10 + c.guiDistance, 0, 0); // the GUI's origin is (-10, 0, 0)
		StandInCalls_Clear();
		R_RenderGuiSurf(gui, Surface(vec3_origin));
		EXPECT_EQ(Translated(), c.translated) << c.font << " " << c.distance << " " << c.guiDistance;
		// Translated or not, the GUI is still drawn exactly once.
		EXPECT_EQ(Redraws(), 1);
	}
	EXPECT_NE(StandInCalls().Num(), 0);
}

TEST_F(GuiSurface, ReloadAndListCommands) {
	struct commandCase_t {
		const char *command;
		const char *printed;
		const char *call;
	};
	const commandCase_t cases[] = {
		{ "reloadGuis", "Checking for changed gui files...\n", "uiManager.Reload 0" },
		{ "reloadGuis ALL", "Reloading all gui files...\n", "uiManager.Reload 1" },
		{ "listGuis", "", "uiManager.ListGuis" },
	};
	zxUserInterfaceManager *saved = uiManager;
	// The commands reach the manager through this global pointer, so the double records which call
	// they make and with what argument.
	uiManager = &uiManagerDouble;
	for (const commandCase_t &c : cases) {
		TestCommon().printed.clear();
		StandInCalls_Clear();
		zxCmdArgs args(c.command, false);
		// Argv(0) is the command's own name and picks the handler. The argument in "reloadGuis
		// ALL" is in capitals to show that its case doesn't matter.
		if (zxStr::Icmp(args.Argv(0), "listGuis") == 0) {
			R_ListGuis_f(args);
		} else {
			R_ReloadGuis_f(args);
		}
		// For listGuis the expected text is empty, as the command itself prints nothing and leaves
		// the listing to the manager.
		EXPECT_EQ(TestCommon().printed, c.printed) << c.command;
		ASSERT_EQ(StandInCalls().Num(), 1) << c.command;
		EXPECT_STREQ(StandInCalls()[0].c_str(), c.call);
	}
	uiManager = saved;
}
