// The device context over the real render system and GUI model: what reaches the model's
// vertices is what the screen shows. The font family is the made-up one of
// FontTestSupport.h (advance 8, image 6 x 12 drawn 10 above the baseline, 'W' 16 wide).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "renderer/DeviceContext.h"
#include "tests/renderer/FontTestSupport.h"
#include "tests/renderer/GuiTestSupport.h"

namespace {

struct dcQuad_t {
	float x, y, w, h;
	float s1, t1, s2, t2;
};

class zxDeviceContextTest : public zxGuiTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxGuiTest::Files();
		for (int size : { 12, 24, 48 }) {
			files["fonts/english/fontImage_" + std::to_string(size) + ".dat"] = zxTestFontFile(size);
		}
		return files;
	}
	void SetUp() override {
		zxGuiTest::SetUp();
		com_ticNumber = 0;
		cvarSystem->SetCVarString("sys_lang", "english");
		dc.Init();
		model->Clear();
	}
	void TearDown() override {
		dc.Shutdown();
		glConfig.vidWidth = 640;
		glConfig.vidHeight = 480;
		zxGuiTest::TearDown();
	}

	void Window(int w, int h) {
		glConfig.vidWidth = w;
		glConfig.vidHeight = h;
	}

	// The model's vertices as the quads the context drew, four vertices each.
	std::vector<dcQuad_t> Quads() const {
		std::vector<dcQuad_t> out;
		const zxList<zxDrawVert> &v = model->Verts();
		for (int i = 0; i + 3 < v.Num(); i += 4) {
			out.push_back({ v[i].xyz.x, v[i].xyz.y, v[i + 2].xyz.x - v[i].xyz.x, v[i + 2].xyz.y - v[i].xyz.y,
							v[i].st.x, v[i].st.y, v[i + 2].st.x, v[i + 2].st.y });
		}
		return out;
	}
	float Area() const {
		float a = 0.0f;
		for (const dcQuad_t &q : Quads()) {
			a += q.w * q.h;
		}
		return a;
	}
	// The quads showing glyph c (its texture cell).
	int GlyphQuads(char c) const {
		int n = 0;
		for (const dcQuad_t &q : Quads()) {
			if (q.s1 == ((byte)c % 16) / 16.0f && q.t1 == ((byte)c / 16) / 16.0f) {
				n++;
			}
		}
		return n;
	}

	zxDeviceContext dc;
};

const zxVec4 white(1, 1, 1, 1);


} // namespace

class DeviceContext : public zxDeviceContextTest {};
class DCClip : public zxDeviceContextTest {};
class DCText : public zxDeviceContextTest {};

TEST_F(DeviceContext, InitSetsColoursMaterialsAndTheFirstFamily) {
	EXPECT_EQ(zxDeviceContext::colorOrange, zxVec4(1, 1, 0, 1));
	EXPECT_EQ(zxDeviceContext::colorYellow, zxVec4(0, 1, 1, 1));
	EXPECT_EQ(zxDeviceContext::colorPurple, zxVec4(1, 0, 1, 1));
	EXPECT_EQ(zxDeviceContext::colorNone, zxVec4(0, 0, 0, 0));
	for (const char *name : { "guis/assets/white.tga", "guis/assets/guicursor_arrow.tga", "guis/assets/guicursor_hand.tga",
							  "guis/assets/guicursor_menu.tga", "guis/assets/scrollbarv_cap.tga",
							  "guis/assets/scrollbarv.tga", "guis/assets/scrollbar_thumb.tga" }) {
		ASSERT_NE(M(name), nullptr) << name;
		EXPECT_EQ(M(name)->GetSort(), SS_GUI) << name;
	}
	EXPECT_EQ(dc.GetScrollBarImage(zxDeviceContext::SCROLLBAR_THUMB), M("guis/assets/scrollbar_thumb.tga"));
	EXPECT_EQ(dc.GetScrollBarImage(7), M("guis/assets/scrollbarv_cap.tga"));
	ASSERT_EQ(zxDeviceContext::fonts.Num(), 1);
	EXPECT_EQ(dc.ActiveFont(), zxDeviceContext::fonts[0]);
	EXPECT_STREQ(zxDeviceContext::fonts[0]->name, "fonts");
	EXPECT_EQ(TestCommon().printed.find("Could not register"), std::string::npos);
}

TEST_F(DeviceContext, FindFontRegistersOnceAndReportsFamiliesItCannotRead) {
	const fontInfoEx_t *first = dc.ActiveFont();
	EXPECT_EQ(dc.FindFont("FONTS"), 0);
	EXPECT_EQ(dc.FindFont("fonts/missing"), -1);
	EXPECT_NE(TestCommon().printed.find("Could not register font fonts/missing [fonts/english/missing]\n"),
			  std::string::npos)
		<< TestCommon().printed;
	// the blank record keeps its place; a bad handle falls back to the first family, which
	// did not move when the list grew
	EXPECT_EQ(zxDeviceContext::fonts.Num(), 2);
	EXPECT_STREQ(zxDeviceContext::fonts[1]->name, "");
	dc.SetFont(-1);
	EXPECT_EQ(dc.ActiveFont(), first);
	EXPECT_EQ(dc.ActiveFont()->fontInfoSmall.glyphs['W'].xSkip, 16);

	// languages that share the English glyphs; others name their own directory
	struct langCase_t {
		const char *lang;
		bool found;
	};
	const langCase_t langs[] = { { "french", true }, { "german", true }, { "spanish", true }, { "italian", true },
								 { "polish", false } };
	for (const langCase_t &c : langs) {
		dc.Shutdown();
		cvarSystem->SetCVarString("sys_lang", c.lang);
		TestCommon().printed.clear();
		dc.Init();
		EXPECT_EQ(TestCommon().printed.find("Could not register") == std::string::npos, c.found) << c.lang;
	}
	cvarSystem->SetCVarString("sys_lang", "english");
}

TEST_F(DeviceContext, FontSizeFollowsTheScaleLimits) {
	struct sizeCase_t {
		float scale;
		int size; // 0 small, 1 medium, 2 large
	};
	const sizeCase_t cases[] = { { 0.05f, 0 }, { 0.1f, 0 }, { 0.11f, 1 }, { 0.6f, 1 }, { 0.61f, 2 }, { 3.0f, 2 } };
	const fontInfoEx_t *f = dc.ActiveFont();
	const fontInfo_t *sizes[3] = { &f->fontInfoSmall, &f->fontInfoMedium, &f->fontInfoLarge };
	const int maxWidths[3] = { 16, 32, 64 };
	const int maxHeights[3] = { 14, 28, 56 };
	for (const sizeCase_t &c : cases) {
		EXPECT_EQ(dc.SetFontByScale(c.scale), c.scale);
		EXPECT_EQ(dc.UseFont(), sizes[c.size]) << c.scale;
		EXPECT_EQ(f->maxWidth, maxWidths[c.size]) << c.scale;
		EXPECT_EQ(f->maxHeight, maxHeights[c.size]) << c.scale;
	}
}

TEST_F(DeviceContext, ScreenMappingAndMenuFix) {
	// SetSize: a drawn point (10, 10) lands where the scale puts it
	struct sizeCase_t {
		float w, h;
		float x;
	};
	for (const sizeCase_t &c : { sizeCase_t{ 640, 480, 10 }, sizeCase_t{ 320, 240, 20 }, sizeCase_t{ 0, 240, 10 } }) {
		model->Clear();
		dc.SetSize(c.w, c.h);
		dc.DrawStretchPic(10, 10, 5, 5, 0, 0, 1, 1, M("gui/a"));
		ASSERT_EQ(Quads().size(), 1u);
		EXPECT_FLOAT_EQ(Quads()[0].x, c.x) << c.w << "x" << c.h;
		EXPECT_FLOAT_EQ(Quads()[0].y, c.x) << c.w << "x" << c.h;
	}

	// every anchor on a wide (16:9) and a tall (2:3) window
	struct anchorCase_t {
		int anchor;
		zxVec2 wideScale, wideOffset, tallScale, tallOffset;
	};
	const zxVec2 w(0.75f, 1), t(1, 0.5f), one(1, 1), o(0, 0);
	const anchorCase_t anchors[] = {
		{ zxDeviceContext::ANCHOR_NONE, w, o, t, o },
		{ zxDeviceContext::ANCHOR_TOP_LEFT, w, o, t, o },
		{ zxDeviceContext::ANCHOR_TOP_CENTER, w, zxVec2(80, 0), t, o },
		{ zxDeviceContext::ANCHOR_TOP_RIGHT, w, zxVec2(160, 0), t, o },
		{ zxDeviceContext::ANCHOR_CENTER_LEFT, w, o, t, zxVec2(0, 120) },
		{ zxDeviceContext::ANCHOR_CENTER_CENTER, w, zxVec2(80, 0), t, zxVec2(0, 120) },
		{ zxDeviceContext::ANCHOR_CENTER_RIGHT, w, zxVec2(160, 0), t, zxVec2(0, 120) },
		{ zxDeviceContext::ANCHOR_BOTTOM_LEFT, w, o, t, zxVec2(0, 240) },
		{ zxDeviceContext::ANCHOR_BOTTOM_CENTER, w, zxVec2(80, 0), t, zxVec2(0, 240) },
		{ zxDeviceContext::ANCHOR_BOTTOM_RIGHT, w, zxVec2(160, 0), t, zxVec2(0, 240) },
		{ zxDeviceContext::ANCHOR_TOP, one, o, t, o },
		{ zxDeviceContext::ANCHOR_VCENTER, one, o, t, zxVec2(0, 120) },
		{ zxDeviceContext::ANCHOR_BOTTOM, one, o, t, zxVec2(0, 240) },
		{ zxDeviceContext::ANCHOR_LEFT, w, o, one, o },
		{ zxDeviceContext::ANCHOR_HCENTER, w, zxVec2(80, 0), one, o },
		{ zxDeviceContext::ANCHOR_RIGHT, w, zxVec2(160, 0), one, o },
	};
	for (const anchorCase_t &c : anchors) {
		zxVec2 scale, offset;
		Window(1920, 1080);
		EXPECT_TRUE(dc.GetScreenParams(c.anchor, zxDeviceContext::ANCHOR_NONE, 0, scale, offset));
		EXPECT_TRUE(scale.Compare(c.wideScale, 1e-5f) && offset.Compare(c.wideOffset, 1e-3f))
			<< "wide anchor " << c.anchor << ": " << scale.x << " " << scale.y << " " << offset.x << " " << offset.y;
		Window(640, 960);
		EXPECT_TRUE(dc.GetScreenParams(c.anchor, zxDeviceContext::ANCHOR_NONE, 0, scale, offset));
		EXPECT_TRUE(scale.Compare(c.tallScale, 1e-5f) && offset.Compare(c.tallOffset, 1e-3f))
			<< "tall anchor " << c.anchor << ": " << scale.x << " " << scale.y << " " << offset.x << " " << offset.y;
	}

	// blending towards a second anchor, the factor clamped to [0, 1]
	zxVec2 scale, offset;
	Window(1920, 1080);
	dc.GetScreenParams(zxDeviceContext::ANCHOR_TOP_LEFT, zxDeviceContext::ANCHOR_TOP_RIGHT, 0.5f, scale, offset);
	EXPECT_TRUE(offset.Compare(zxVec2(80, 0), 1e-3f)) << offset.x;
	dc.GetScreenParams(zxDeviceContext::ANCHOR_TOP_LEFT, zxDeviceContext::ANCHOR_TOP, 2.0f, scale, offset);
	EXPECT_TRUE(scale.Compare(zxVec2(1, 1), 1e-5f)) << scale.x;

	// a window of unknown size turns the mapping off
	Window(0, 480);
	EXPECT_FALSE(dc.GetScreenParams(zxDeviceContext::ANCHOR_CENTER_CENTER, -1, 0, scale, offset));
	EXPECT_EQ(scale, zxVec2(1, 1));
	EXPECT_EQ(offset, zxVec2(0, 0));

	// the menu fix: 16:9 sets it, 5:4 keeps it, 2:3 sets the other axis, off resets it
	struct fixCase_t {
		int w, h;
		bool enable;
		zxVec2 scale, offset;
	};
	const fixCase_t fixes[] = {
		{ 1920, 1080, true, zxVec2(0.75f, 1), zxVec2(80, 0) }, { 1280, 1024, true, zxVec2(0.75f, 1), zxVec2(80, 0) },
		{ 640, 960, true, zxVec2(1, 0.5f), zxVec2(0, 120) },   { 1280, 1024, true, zxVec2(1, 0.5f), zxVec2(0, 120) },
		{ 1920, 1080, false, zxVec2(1, 1), zxVec2(0, 0) },
	};
	for (const fixCase_t &c : fixes) {
		Window(c.w, c.h);
		dc.SetMenuScaleFix(c.enable);
		dc.GetMenuScaleFix(scale, offset);
		EXPECT_TRUE(scale.Compare(c.scale, 1e-5f) && offset.Compare(c.offset, 1e-3f))
			<< c.w << "x" << c.h << ": " << scale.x << " " << scale.y << " " << offset.x << " " << offset.y;
	}
	// the anchored mapping and the fix both reach drawn vertices
	Window(1920, 1080);
	dc.SetMenuScaleFix(true);
	dc.SetAnchorSize(zxDeviceContext::ANCHOR_TOP, -1, 0);
	model->Clear();
	dc.DrawStretchPic(100, 100, 40, 40, 0, 0, 1, 1, M("gui/a"));
	ASSERT_EQ(Quads().size(), 1u);
	EXPECT_FLOAT_EQ(Quads()[0].x, 100 * 0.75f + 80);
	EXPECT_FLOAT_EQ(Quads()[0].w, 40 * 0.75f);
}

TEST_F(DeviceContext, StretchPicQuadAndTransform) {
	dc.DrawStretchPic(10, 20, 30, 40, 0.25f, 0.5f, 0.75f, 1.0f, M("gui/a"));
	const zxList<zxDrawVert> &v = model->Verts();
	ASSERT_EQ(v.Num(), 4);
	const float expect[4][4] = { { 10, 20, 0.25f, 0.5f }, { 40, 20, 0.75f, 0.5f }, { 40, 60, 0.75f, 1 }, { 10, 60, 0.25f, 1 } };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(v[i].xyz, zxVec3(expect[i][0], expect[i][1], 0)) << i;
		EXPECT_EQ(v[i].st, zxVec2(expect[i][2], expect[i][3])) << i;
		EXPECT_EQ(v[i].normal, zxVec3(0, 0, 1));
		EXPECT_EQ(v[i].tangents[0], zxVec3(1, 0, 0));
		EXPECT_EQ(v[i].tangents[1], zxVec3(0, 1, 0));
	}
	EXPECT_EQ(Idx(0, 6), (std::vector<glIndex_t>{ 3, 0, 2, 2, 0, 1 }));

	// a quarter turn about (100, 100): the quad is turned and clipped to the screen, which
	// splits it into two triangles of its own vertices
	model->Clear();
	dc.SetTransformInfo(zxVec3(100, 100, 0), zxMat3(0, 1, 0, -1, 0, 0, 0, 0, 1));
	dc.DrawStretchPic(110, 100, 10, 10, 0, 0, 1, 1, M("gui/a"));
	ASSERT_EQ(model->Verts().Num(), 6);
	EXPECT_TRUE(model->Verts()[1].xyz.Compare(zxVec3(100, 110, 0), 1e-4f)) << model->Verts()[1].xyz.ToString();

	// rotated pictures are clipped exactly when they turn
	dc.SetTransformInfo(vec3_origin, mat3_identity);
	for (float angle : { 0.0f, 0.5f }) {
		model->Clear();
		dc.DrawStretchPicRotated(100, 100, 20, 20, 0, 0, 1, 1, M("gui/a"), angle);
		EXPECT_EQ(model->Verts().Num(), angle == 0.0f ? 4 : 6) << angle;
	}
}

TEST_F(DeviceContext, RectanglesAndCursor) {
	dc.DrawRect(10, 10, 100, 50, 5, white);
	EXPECT_EQ(Quads().size(), 4u);
	EXPECT_FLOAT_EQ(Area(), 100 * 50 - 90 * 40); // corners once
	model->Clear();
	dc.DrawMaterialRect(10, 10, 100, 50, 5, M("gui/a"), white);
	EXPECT_FLOAT_EQ(Area(), 100 * 50 - 90 * 40 + 4 * 25); // corners twice
	model->Clear();
	const zxVec4 clear(1, 1, 1, 0);
	dc.DrawRect(10, 10, 100, 50, 5, clear);
	dc.DrawMaterialRect(10, 10, 100, 50, 5, M("gui/a"), clear);
	dc.DrawFilledRect(10, 10, 100, 50, clear);
	EXPECT_EQ(model->Verts().Num(), 0);
	dc.DrawFilledRect(10, 10, 100, 50, white);
	EXPECT_FLOAT_EQ(Area(), 5000);

	// flips by negative sizes or scales
	model->Clear();
	dc.DrawMaterial(0, 0, -10, 10, M("gui/a"), white, 1, -2);
	ASSERT_EQ(Quads().size(), 1u);
	EXPECT_EQ(Quads()[0].w, 10);
	EXPECT_EQ(Quads()[0].s1, 1);
	EXPECT_EQ(Quads()[0].s2, 0);
	EXPECT_EQ(Quads()[0].h, 10);
	EXPECT_EQ(Quads()[0].t1, 2);
	EXPECT_EQ(Quads()[0].t2, 0);

	// the cursor is kept on the screen and the clamped position written back
	struct cursorCase_t {
		float x, y, cx, cy;
	};
	for (const cursorCase_t &c : { cursorCase_t{ -5, 900, 0, 480 }, cursorCase_t{ 700, 20, 640, 20 } }) {
		model->Clear();
		float x = c.x, y = c.y;
		dc.DrawCursor(&x, &y, 32);
		EXPECT_EQ(x, c.cx);
		EXPECT_EQ(y, c.cy);
		ASSERT_EQ(Quads().size(), 1u);
		EXPECT_EQ(Quads()[0].x, c.cx);
		EXPECT_EQ(Quads()[0].w, 32);
	}
	dc.SetCursor(zxDeviceContext::CURSOR_HAND);
	EXPECT_EQ(dc.Cursor(), zxDeviceContext::CURSOR_HAND);
	dc.SetCursor(3);
	EXPECT_EQ(dc.Cursor(), zxDeviceContext::CURSOR_ARROW);
}

// [SECTION] DCClip

TEST_F(DCClip, OnlyRectanglesAboveTheBottomOneClip) {
	float x = 50, y = 150, w = 100, h = 20, s1 = 0, t1 = 0, s2 = 1, t2 = 1;
	dc.PushClipRect(100, 100, 100, 100);
	EXPECT_FALSE(dc.ClippedCoords(&x, &y, &w, &h, &s1, &t1, &s2, &t2));
	EXPECT_EQ(x, 50);
	EXPECT_EQ(w, 100);

	dc.PushClipRect(zxRectangle(100, 100, 100, 100));
	EXPECT_FALSE(dc.ClippedCoords(&x, &y, &w, &h, &s1, &t1, &s2, &t2));
	EXPECT_EQ(x, 100);
	EXPECT_EQ(w, 50);
	EXPECT_EQ(y, 150);
	EXPECT_EQ(h, 20);
	EXPECT_FLOAT_EQ(s1, 0.5f);
	EXPECT_FLOAT_EQ(s2, 1.0f);
	EXPECT_FLOAT_EQ(t1, 0.0f);
	EXPECT_FLOAT_EQ(t2, 1.0f);

	struct clipCase_t {
		zxRectangle in;
		zxRectangle out;
		bool empty;
	};
	const clipCase_t cases[] = {
		{ zxRectangle(120, 120, 10, 10), zxRectangle(120, 120, 10, 10), false }, // inside
		{ zxRectangle(150, 80, 100, 300), zxRectangle(150, 100, 50, 100), false }, // over the top, right, bottom
		{ zxRectangle(250, 120, 10, 10), zxRectangle(), true }, // right of it
		{ zxRectangle(120, 250, 10, 10), zxRectangle(), true }, // below it
	};
	for (const clipCase_t &c : cases) {
		zxRectangle r = c.in;
		EXPECT_EQ(dc.ClippedCoords(&r.x, &r.y, &r.w, &r.h), c.empty) << c.in.String();
		if (!c.empty) {
			EXPECT_STREQ(r.String(), c.out.String()) << c.in.String();
		}
	}

	// two pushed rectangles over the screen's: what is drawn is their intersection
	dc.PushClipRect(150, 50, 100, 100);
	model->Clear();
	dc.DrawFilledRect(0, 0, 640, 480, white);
	ASSERT_EQ(Quads().size(), 1u);
	EXPECT_STREQ(zxRectangle(Quads()[0].x, Quads()[0].y, Quads()[0].w, Quads()[0].h).String(),
				 "150.00 100.00 50.00 50.00");
	dc.EnableClipping(false);
	model->Clear();
	dc.DrawFilledRect(0, 0, 640, 480, white);
	EXPECT_FLOAT_EQ(Area(), 640 * 480);
	dc.EnableClipping(true);
	dc.PopClipRect();
	dc.PopClipRect();
	dc.PopClipRect();
	dc.PopClipRect();
	EXPECT_EQ(dc.NumClipRects(), 0);
}

// [SECTION] DCText

TEST_F(DCText, MeasuresSkipEscapes) {
	struct widthCase_t {
		const char *text;
		float scale;
		int limit;
		int width;
	};
	const widthCase_t widths[] = {
		{ "ab^1cd", 1, 0, 32 }, { "ab^1cd", 1, 3, 16 }, { "aW", 1, 0, 24 }, { "a^", 1, 0, 16 },
		{ "a^ ", 1, 0, 24 },    { "ab", 0.5f, 0, 8 },   { "ab", 0.1f, 0, 1 }, { "", 1, 0, 0 },
	};
	for (const widthCase_t &c : widths) {
		EXPECT_EQ(dc.TextWidth(c.text, c.scale, c.limit), c.width) << c.text << " " << c.scale << " " << c.limit;
	}
	EXPECT_EQ(dc.TextWidth(nullptr, 1, 0), 0);
	EXPECT_EQ(dc.TextHeight("aWb", 1, 0), 14);
	EXPECT_EQ(dc.TextHeight("aWb", 1, 1), 12);
	EXPECT_EQ(dc.TextHeight("^2aW", 1, 1), 12);
	EXPECT_EQ(dc.TextHeight(nullptr, 1, 0), 0);
	EXPECT_EQ(dc.CharWidth('W', 1), 16);
	EXPECT_EQ(dc.MaxCharWidth(1), 16);
	EXPECT_EQ(dc.MaxCharHeight(2), 28);
}

TEST_F(DCText, SingleLineDrawsGlyphsAndSwitchesColours) {
	EXPECT_EQ(dc.DrawText(10, 50, 1, white, "ab^1cd", 0, 0, 0), 6);
	const std::vector<dcQuad_t> q = Quads();
	ASSERT_EQ(q.size(), 4u);
	const float xs[4] = { 10, 18, 26, 34 };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(q[i].x, xs[i]);
		EXPECT_EQ(q[i].y, 40);
		EXPECT_EQ(q[i].w, 6);
		EXPECT_EQ(q[i].h, 12);
	}
	EXPECT_EQ(q[2].s1, ('c' % 16) / 16.0f);
	// the escape's colour, with the alpha of the call
	const guiModelSurface_t &last = model->Surfaces()[model->Surfaces().Num() - 1];
	const zxVec4 &escaped = zxStr::ColorForIndex('1');
	EXPECT_EQ(zxVec3(last.color[0], last.color[1], last.color[2]), escaped.ToVec3());

	struct glyphCase_t {
		const char *text;
		int limit;
		int returned;
		int carets;
		int quads;
	};
	const glyphCase_t cases[] = {
		{ "a^", 0, 2, 1, 2 },    // a caret at the end is a glyph
		{ "a^ b", 0, 4, 1, 4 },  // so is one before a blank
		{ "a^2", 2, 3, 0, 1 },   // an escape begun inside the limit is taken whole
		{ "abcdef", 3, 3, 0, 3 },
	};
	for (const glyphCase_t &c : cases) {
		model->Clear();
		EXPECT_EQ(dc.DrawText(0, 50, 1, white, c.text, 0, c.limit, 0), c.returned) << c.text;
		EXPECT_EQ(GlyphQuads('^'), c.carets) << c.text;
		EXPECT_EQ((int)Quads().size(), c.quads) << c.text;
	}
	model->Clear();
	EXPECT_EQ(dc.DrawText(0, 50, 1, zxVec4(1, 1, 1, 0), "ab", 0, 0, 0), 0);
	EXPECT_EQ(model->Verts().Num(), 0);
}

TEST_F(DCText, EditCursorBlinksAndShowsTheMode) {
	dc.DrawEditCursor(10, 50, 1);
	EXPECT_EQ(GlyphQuads('_'), 1);
	dc.SetOverStrike(false);
	dc.DrawEditCursor(10, 50, 1);
	EXPECT_EQ(GlyphQuads('|'), 1);
	model->Clear();
	com_ticNumber = 16;
	dc.DrawEditCursor(10, 50, 1);
	dc.DrawText(0, 50, 1, white, "ab", 0, 0, 0, 1);
	EXPECT_EQ(GlyphQuads('|'), 0);
	model->Clear();
	com_ticNumber = 15;
	dc.DrawText(0, 50, 1, white, "ab", 0, 0, 0, 1);
	ASSERT_EQ(GlyphQuads('|'), 1);
	EXPECT_EQ(Quads()[2].x, 8); // over the glyph it stands before
}

TEST_F(DCText, RectangleLayoutBreaksLines) {
	struct layoutCase_t {
		const char *text;
		float width;
		bool wrap;
		std::vector<int> breaks;
	};
	const layoutCase_t cases[] = {
		// a long word breaks one glyph past the edge
		{ "aaaaaaaaaa", 40, true, { 0, 6 } },
		// blanks are break opportunities and are not drawn at the end of a line
		{ "aa bb cccccc", 32, true, { 0, 3, 6, 11 } },
		// line ends of either order count once
		{ "ab\r\ncd\n\ref\nx", 200, true, { 0, 4, 8, 11 } },
		// nothing fits: the layout ends
		{ "aaaa", -10, true, { 0 } },
		{ "aaaa", 0.5f, true, { 0, 1, 2, 3 } },
	};
	for (const layoutCase_t &c : cases) {
		zxList<int> breaks;
		dc.DrawText(c.text, 1, 0, white, zxRectangle(0, 0, c.width, 100), c.wrap, -1, true, &breaks);
		std::vector<int> got(breaks.Ptr(), breaks.Ptr() + breaks.Num());
		EXPECT_EQ(got, c.breaks) << c.text << " in " << c.width;
	}

	// not wrapping, the first line's length; wrapping, how many of the widest glyphs fit
	EXPECT_EQ(dc.DrawText("hello\nworld", 1, 0, white, zxRectangle(0, 0, 200, 100), false, -1, true), 5);
	EXPECT_EQ(dc.DrawText("hello", 1, 0, white, zxRectangle(0, 0, 40, 100), true, -1, true), 2);
	EXPECT_EQ(model->Verts().Num(), 0); // calcOnly draws nothing

	// drawn: lines 5 units apart below the first baseline, aligned
	struct alignCase_t {
		int align;
		float x;
	};
	for (const alignCase_t &c : { alignCase_t{ zxDeviceContext::ALIGN_LEFT, 10 }, alignCase_t{ zxDeviceContext::ALIGN_RIGHT, 94 },
								  alignCase_t{ zxDeviceContext::ALIGN_CENTER, 52 } }) {
		model->Clear();
		dc.DrawText("ab\nc", 1, c.align, white, zxRectangle(10, 0, 100, 100), true);
		const std::vector<dcQuad_t> q = Quads();
		ASSERT_EQ(q.size(), 3u);
		EXPECT_EQ(q[0].x, c.x) << c.align;
		EXPECT_EQ(q[0].y, 14 - 10);
		EXPECT_EQ(q[2].y, 14 + 14 + 5 - 10);
	}
	// the bottom edge ends drawing
	model->Clear();
	dc.DrawText("a\nb\nc\nd", 1, 0, white, zxRectangle(0, 0, 100, 40), true);
	EXPECT_EQ(Quads().size(), 2u);

	// a cursor at a break inside a word shows once, at the start of the next line
	model->Clear();
	dc.SetOverStrike(true);
	dc.DrawText("aaaaaaaaaa", 1, 0, white, zxRectangle(0, 0, 40, 100), true, 6);
	ASSERT_EQ(GlyphQuads('_'), 1);
	for (const dcQuad_t &q : Quads()) {
		if (q.s1 == ('_' % 16) / 16.0f && q.t1 == ('_' / 16) / 16.0f) {
			EXPECT_EQ(q.x, 0);
			EXPECT_EQ(q.y, 33 - 10);
		}
	}
	// an empty text shows only the cursor
	model->Clear();
	dc.DrawText("", 1, 0, white, zxRectangle(20, 0, 100, 100), true, 0);
	ASSERT_EQ(Quads().size(), 1u);
	EXPECT_EQ(Quads()[0].x, 20);
}

TEST_F(DCText, LinesLongerThanTheLineBufferAreBroken) {
	const std::string text(3000, 'a');
	zxList<int> breaks;
	dc.DrawText(text.c_str(), 1, 0, white, zxRectangle(0, 0, 1e9f, 1e9f), true, -1, true, &breaks);
	ASSERT_EQ(breaks.Num(), 3);
	EXPECT_EQ(breaks[1], 1023);
	EXPECT_EQ(breaks[2], 2046);
	dc.DrawText(text.c_str(), 1, 0, white, zxRectangle(0, 0, 1e9f, 1e9f), false);
	EXPECT_EQ(Quads().size(), 1023u);
}
