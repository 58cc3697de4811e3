// The GUI system's 2D drawing: coordinate mapping, clipping, pictures, rectangles, cursors
// and text in the bitmap fonts of Font.h.

#include "renderer/DeviceContext.h"

#include <climits>
#include <cmath>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "renderer/Material.h"
#include "renderer/RenderSystem.h"
#include "zxlib/geometry/DrawVert.h"

// Turns GUI drawing calls, given in units of a 640 x 480 virtual screen, into textured quads for
// renderSystem. A filled rectangle, picture or glyph is cut by ClippedCoords in virtual units,
// then DrawStretchPic applies the 3D transform, and after it the screen scale and the menu fix.
// Text runs through the same path one glyph at a time, with SetFontByScale choosing the glyph set
// first. Init has to come before drawing, since it loads the materials and the default font
// family. The families and named colours are static, so Shutdown of one context frees the fonts of
// all.
zxCVar gui_smallFontLimit("gui_smallFontLimit", "0.10", CVAR_GUI | CVAR_ARCHIVE, "");
zxCVar gui_mediumFontLimit("gui_mediumFontLimit", "0.60", CVAR_GUI | CVAR_ARCHIVE, "");

namespace {
// Offers two fixed values, each passed to the callback behind the first argument, as in
// "gui_translateAlienFont fonts/menu".
void TranslateFontCompletion(const zxCmdArgs &args, void (*callback)(const char *s)) {
	static const char *const values[] = { "fonts", "fonts/menu" };
	for (const char *value : values) {
		callback(va("%s %s", args.Argv(0), value));
	}
}
} // namespace

zxCVar gui_translateAlienFont("gui_translateAlienFont", "fonts", CVAR_GUI | CVAR_ARCHIVE,
							  "Setup font name for automitic translate `alien` font text of GUI(empty to disable).",
							  TranslateFontCompletion);
zxCVar gui_translateAlienFontDistance("gui_translateAlienFontDistance", "200",
									  CVAR_GUI | CVAR_ARCHIVE | CVAR_FLOAT,
									  "Setup max distance of GUI to view origin for enable translate `alien` font "
									  "text(0 = disable; -1 = always; positive: distance value).");

zxList<fontInfoEx_t *> zxDeviceContext::fonts(16);
zxVec4 zxDeviceContext::colorPurple;
zxVec4 zxDeviceContext::colorOrange;
zxVec4 zxDeviceContext::colorYellow;
zxVec4 zxDeviceContext::colorGreen;
zxVec4 zxDeviceContext::colorBlue;
zxVec4 zxDeviceContext::colorRed;
zxVec4 zxDeviceContext::colorWhite;
zxVec4 zxDeviceContext::colorBlack;
zxVec4 zxDeviceContext::colorNone;

namespace {
// Truncation that saturates: measures of a broken font file may be huge or not numbers.
int TruncToInt(float f) {
	// Only a NaN differs from itself; it would also fail both range tests below and reach the
	// cast.
	if (!(f == f)) {
		return 0;
	}
	// This is the largest float below 2^31. Casting anything larger to int is undefined, so the
	// result is pinned instead.
	if (f >= 2147483520.0f) {
		return INT_MAX;
	}
	if (f <= -2147483648.0f) {
		return INT_MIN;
	}
	return (int)f;
}

// A caret and any byte but NUL and blank: two bytes that pick a colour.
inline bool IsColorEscape(const char *s) {
	// The second byte is read only after a caret was found, so the test never runs past the
	// terminator. "^1" is an escape, while a caret at the end of the text or before a blank is
	// drawn as a glyph.
	return s[0] == '^' && s[1] != '\0' && s[1] != ' ';
}

// Code '0' goes back to the caller's colour. Other codes take red, green and blue from the table
// but keep the caller's alpha, so text drawn at alpha 0.5 stays half transparent across colour
// changes.
zxVec4 EscapeColor(char c, const zxVec4 &drawColor) {
	if (c == '0') {
		return drawColor;
	}
	zxVec4 color = zxStr::ColorForIndex(c);
	color[3] = drawColor[3];
	return color;
}

const zxMaterial *GuiMaterial(const char *name) {
	const zxMaterial *material = declManager->FindMaterial(name, true);
	if (material != nullptr) {
		material->SetSort(SS_GUI);
	}
	return material;
}

// Leaves activeFont and useFont of a context pointing at freed memory, which is why Shutdown calls
// Clear straight afterwards.
void FreeFonts() {
	for (int i = 0; i < zxDeviceContext::fonts.Num(); i++) {
		delete zxDeviceContext::fonts[i];
	}
	zxDeviceContext::fonts.Clear();
}

// The anchor's scales and offsets; offsets start at 0.
void AdjustParmsForAnchor(int anchor, float &xScale, float &yScale, float &xOffset, float &yOffset) {
	// The one-sided anchors give up the 4:3 shape: top, vertical centre and bottom fill the whole
	// width, while left, horizontal centre and right fill the whole height. The corner and centre
	// anchors keep both scales.
	switch (anchor) {
	case zxDeviceContext::ANCHOR_TOP:
	case zxDeviceContext::ANCHOR_VCENTER:
	case zxDeviceContext::ANCHOR_BOTTOM:
		xScale = 1.0f;
		break;
	case zxDeviceContext::ANCHOR_LEFT:
	case zxDeviceContext::ANCHOR_HCENTER:
	case zxDeviceContext::ANCHOR_RIGHT:
		yScale = 1.0f;
		break;
	default:
		break;
	}
	// 0 left or top, 1 centre, 2 right or bottom; -1 leaves the offset at 0.
	int h = -1;
	int v = -1;
	// Top left, top and left have no case because their offset is 0 on both axes.
	switch (anchor) {
	case zxDeviceContext::ANCHOR_TOP_CENTER: h = 1; break;
	case zxDeviceContext::ANCHOR_TOP_RIGHT: h = 2; break;
	case zxDeviceContext::ANCHOR_CENTER_LEFT: v = 1; break;
	case zxDeviceContext::ANCHOR_CENTER_CENTER: h = 1; v = 1; break;
	case zxDeviceContext::ANCHOR_CENTER_RIGHT: h = 2; v = 1; break;
	case zxDeviceContext::ANCHOR_BOTTOM_LEFT: v = 2; break;
	case zxDeviceContext::ANCHOR_BOTTOM_CENTER: h = 1; v = 2; break;
	case zxDeviceContext::ANCHOR_BOTTOM_RIGHT: h = 2; v = 2; break;
	case zxDeviceContext::ANCHOR_VCENTER: v = 1; break;
	case zxDeviceContext::ANCHOR_BOTTOM: v = 2; break;
	case zxDeviceContext::ANCHOR_HCENTER: h = 1; break;
	case zxDeviceContext::ANCHOR_RIGHT: h = 2; break;
	default: break;
	}
	// The free space is (1 - scale) * 640, and h takes none, half or all of it. With xScale 0.75,
	// 160 units are free: centre gives 0.25 * 320 * 1 = 80 and right gives 160. A stretched axis
	// has scale 1 and so offset 0.
	xOffset = h > 0 ? (1.0f - xScale) * 320.0f * h : 0.0f;
	yOffset = v > 0 ? (1.0f - yScale) * 240.0f * v : 0.0f;
}
} // namespace

// [SECTION] Lifecycle and fonts

zxDeviceContext::zxDeviceContext()
	: cursorImages(), scrollBarImages(), whiteImage(nullptr), activeFont(nullptr), useFont(nullptr), xScale(1.0f),
	  yScale(1.0f), xOffset(0.0f), yOffset(0.0f), adjustCoords(false), vidHeight(480.0f), vidWidth(640.0f),
	  cursor(CURSOR_ARROW), clipRects(16), enableClipping(true), overStrikeMode(true), mat(mat3_identity),
	  origin(vec3_origin), initialized(false), mbcs(false), fixScaleForMenu(1.0f, 1.0f),
	  fixOffsetForMenu(0.0f, 0.0f) {
}

void zxDeviceContext::Init() {
	adjustCoords = false;
	xScale = yScale = 1.0f;
	xOffset = yOffset = 0.0f;
	vidWidth = 640.0f;
	vidHeight = 480.0f;
	whiteImage = GuiMaterial("guis/assets/white.tga");
	mbcs = false;
	SetupFonts();
	// FindFont appends its entry even when registering fails, so after SetupFonts the list has a
	// first family to fall back on, though it may be blank.
	activeFont = fonts.Num() > 0 ? fonts[0] : nullptr;
	colorPurple = zxVec4(1, 0, 1, 1);
	colorOrange = zxVec4(1, 1, 0, 1);
	colorYellow = zxVec4(0, 1, 1, 1);
	colorGreen = zxVec4(0, 1, 0, 1);
	colorBlue = zxVec4(0, 0, 1, 1);
	colorRed = zxVec4(1, 0, 0, 1);
	colorWhite = zxVec4(1, 1, 1, 1);
	colorBlack = zxVec4(0, 0, 0, 1);
	colorNone = zxVec4(0, 0, 0, 0);
	cursorImages[CURSOR_ARROW] = GuiMaterial("guis/assets/guicursor_arrow.tga");
	cursorImages[CURSOR_HAND] = GuiMaterial("guis/assets/guicursor_hand.tga");
	cursorImages[CURSOR_MENU] = GuiMaterial("guis/assets/guicursor_menu.tga");
	scrollBarImages[SCROLLBAR_HBACK] = GuiMaterial("guis/assets/scrollbarv_cap.tga");
	scrollBarImages[SCROLLBAR_VBACK] = GuiMaterial("guis/assets/scrollbarv.tga");
	scrollBarImages[SCROLLBAR_THUMB] = GuiMaterial("guis/assets/scrollbar_thumb.tga");
	cursor = CURSOR_ARROW;
	enableClipping = true;
	overStrikeMode = true;
	mat = mat3_identity;
	origin = vec3_origin;
	initialized = true;
	fixScaleForMenu.Set(1.0f, 1.0f);
	fixOffsetForMenu.Set(0.0f, 0.0f);
}

void zxDeviceContext::Shutdown() {
	fontName.Clear();
	clipRects.Clear();
	// The families go before Clear drops the pointers to them. Materials are not freed here; this
	// class only points at them.
	FreeFonts();
	Clear();
}

void zxDeviceContext::Clear() {
	initialized = false;
	mbcs = false;
	activeFont = nullptr;
	useFont = nullptr;
}

void zxDeviceContext::SetupFonts() {
	fonts.SetGranularity(1);
	// fontLang has to be settled before FindFont, which builds the file path from it.
	fontLang = cvarSystem->GetCVarString("sys_lang");
	// These languages share the English glyphs.
	if (fontLang == "french" || fontLang == "german" || fontLang == "spanish" || fontLang == "italian") {
		fontLang = "english";
	}
	FindFont("fonts");
}

// Looks up by the name as given, ignoring case, not by the language path. A family that is already
// registered is therefore returned even if fontLang has changed since.
int zxDeviceContext::FindFont(const char *name) {
	for (int i = 0; i < fonts.Num(); i++) {
		if (zxStr::Icmp(name, fonts[i]->name) == 0) {
			return i;
		}
	}
	zxStr fileName = name;
	// With fontLang "english", "fonts/menu" becomes "fonts/english/menu".
	fileName.Replace("fonts", va("fonts/%s", fontLang.c_str()));
	fontInfoEx_t *font = new fontInfoEx_t;
	// Zeroed glyphs have no advance and no size, so a family that fails to load measures as 0
	// instead of holding random values.
	memset(font, 0, sizeof(*font));
	const int index = fonts.Append(font);
	if (renderSystem->RegisterFont(fileName.c_str(), *font)) {
		// The name is stored only on success; a failed family keeps whatever the name field holds
		// after the attempt, not the requested name.
		zxStr::Copynz(font->name, name, sizeof(font->name));
		return index;
	}
	// The blank family stays so that handles keep their meaning.
	common->Printf("Could not register font %s [%s]\n", name, fileName.c_str());
	return -1;
}

// Changes only the family. useFont keeps pointing into the former one until the next
// SetFontByScale, which the measuring and text methods call themselves.
void zxDeviceContext::SetFont(int num) {
	if (num >= 0 && num < fonts.Num()) {
		activeFont = fonts[num];
	} else {
		activeFont = fonts.Num() > 0 ? fonts[0] : nullptr;
	}
}

// Also copies the chosen size's maximum width and height into the family. The family is shared, so
// another context or scale may overwrite them; code reading maxWidth or maxHeight must call this
// just before. With the default limits, scale 0.05 picks small, 0.25 medium and 0.8 large.
float zxDeviceContext::SetFontByScale(float scale) {
	if (activeFont == nullptr) {
		// A null useFont is the sign of "no font" that the callers test before touching glyphs.
		useFont = nullptr;
		return scale;
	}
	if (scale <= gui_smallFontLimit.GetFloat()) {
		useFont = &activeFont->fontInfoSmall;
		activeFont->maxHeight = activeFont->maxHeightSmall;
		activeFont->maxWidth = activeFont->maxWidthSmall;
	} else if (scale <= gui_mediumFontLimit.GetFloat()) {
		useFont = &activeFont->fontInfoMedium;
		activeFont->maxHeight = activeFont->maxHeightMedium;
		activeFont->maxWidth = activeFont->maxWidthMedium;
	} else {
		useFont = &activeFont->fontInfoLarge;
		activeFont->maxHeight = activeFont->maxHeightLarge;
		activeFont->maxWidth = activeFont->maxWidthLarge;
	}
	return scale;
}

// [SECTION] Coordinates and clipping

void zxDeviceContext::SetSize(float width, float height) {
	vidWidth = 640.0f;
	vidHeight = 480.0f;
	xScale = yScale = 1.0f;
	xOffset = yOffset = 0.0f;
	// A size of zero or less is treated like 640 x 480, which keeps the divisions below valid.
	if ((width != 640.0f || height != 480.0f) && width > 0.0f && height > 0.0f) {
		adjustCoords = true;
		// A 1280 x 960 layout gets 0.5 on both axes, so its corner (1280, 960) lands on (640,
		// 480).
		xScale = 640.0f / width;
		yScale = 480.0f / height;
	} else {
		adjustCoords = false;
	}
}

void zxDeviceContext::SetAnchorSize(int anchor, int anchorTo, float factor) {
	vidWidth = 640.0f;
	vidHeight = 480.0f;
	zxVec2 scale, offset;
	// The flag becomes true whenever the window size is known, even if the scale comes out as (1,
	// 1).
	adjustCoords = GetScreenParams(anchor, anchorTo, factor, scale, offset);
	xScale = scale.x;
	yScale = scale.y;
	xOffset = offset.x;
	yOffset = offset.y;
}

bool zxDeviceContext::GetScreenParams(int anchor, int anchorTo, float factor, zxVec2 &outScale,
									  zxVec2 &outOffset) {
	outOffset.Set(0.0f, 0.0f);
	int width = 0;
	int height = 0;
	renderSystem->GetGLSettings(width, height);
	if (width <= 0 || height <= 0) {
		outScale.Set(1.0f, 1.0f);
		return false;
	}
	const float aspect = (float)width / (float)height;
	zxVec2 scale;
	// Keeps the virtual screen at 4:3 inside the window.
	if (aspect >= 4.0f / 3.0f) {
		// For a 1920 x 1080 window the aspect is 1.778, and 640 / 853.3 gives an x scale of 0.75.
		scale.Set(640.0f / (aspect * 480.0f), 1.0f);
	} else {
		// For a window of aspect 0.8 the height would be 640 / 0.8 = 800, so the y scale is 480 /
		// 800 = 0.6.
		scale.Set(1.0f, 480.0f / (640.0f / aspect));
	}
	// Without a target anchor nothing is blended and factor is ignored.
	if (anchorTo == ANCHOR_NONE) {
		AdjustParmsForAnchor(anchor, scale.x, scale.y, outOffset.x, outOffset.y);
		outScale = scale;
		return true;
	}
	// Each anchor adjusts its own copy of the 4:3 scale, as it may overwrite one axis. The offsets
	// need no start value because AdjustParmsForAnchor sets both.
	zxVec2 fromScale = scale, fromOffset;
	zxVec2 toScale = scale, toOffset;
	AdjustParmsForAnchor(anchor, fromScale.x, fromScale.y, fromOffset.x, fromOffset.y);
	AdjustParmsForAnchor(anchorTo, toScale.x, toScale.y, toOffset.x, toOffset.y);
	// Factor 0 gives anchor and 1 gives anchorTo; the clamp prevents overshooting either. Halfway
	// from top left to top right in a 16:9 window, the x offset is midway between 0 and 160, that
	// is 80.
	factor = zxMath::ClampFloat(0.0f, 1.0f, factor);
	outScale = fromScale * (1.0f - factor) + toScale * factor;
	outOffset = fromOffset * (1.0f - factor) + toOffset * factor;
	return true;
}

void zxDeviceContext::SetMenuScaleFix(bool enable) {
	if (!enable) {
		fixScaleForMenu.Set(1.0f, 1.0f);
		fixOffsetForMenu.Set(0.0f, 0.0f);
		return;
	}
	const int height = renderSystem->GetScreenHeight();
	if (height <= 0) {
		return;
	}
	const float aspect = (float)renderSystem->GetScreenWidth() / (float)height;
	// Aspects such as 5:4 (1.25) and 4:3 (1.33) lie between the two limits and take neither
	// branch.
	if (aspect > 1.4f) {
		// For 16:9 this gives 1.333 / 1.778 = 0.75, and an offset of 0.25 * 320 = 80 centres the
		// menu.
		fixScaleForMenu.Set((4.0f / 3.0f) / aspect, 1.0f);
		fixOffsetForMenu.Set((1.0f - fixScaleForMenu.x) * 320.0f, 0.0f);
	} else if (aspect < 1.24f) {
		fixScaleForMenu.Set(1.0f, aspect / (4.0f / 3.0f));
		fixOffsetForMenu.Set(0.0f, (1.0f - fixScaleForMenu.y) * 240.0f);
	}
}

// The context's own scale and offset come first and the menu fix works on their result, so the two
// cannot be swapped. Sizes take the scales but no offsets. With xScale 0.75, xOffset 80 and no
// menu fix, x = 320 maps to 320 and the centre stays put. adjustCoords is not consulted.
void zxDeviceContext::AdjustCoords(float *x, float *y, float *w, float *h) const {
	if (x != nullptr) {
		*x = (*x * xScale + xOffset) * fixScaleForMenu.x + fixOffsetForMenu.x;
	}
	if (y != nullptr) {
		*y = (*y * yScale + yOffset) * fixScaleForMenu.y + fixOffsetForMenu.y;
	}
	if (w != nullptr) {
		*w *= xScale * fixScaleForMenu.x;
	}
	if (h != nullptr) {
		*h *= yScale * fixScaleForMenu.y;
	}
}

void zxDeviceContext::AdjustVerts(float &x, float &y) const {
	AdjustCoords(&x, &y, nullptr, nullptr);
}

void zxDeviceContext::GetScale(zxVec2 &scale, zxVec2 &offset) const {
	scale.Set(xScale, yScale);
	offset.Set(xOffset, yOffset);
}

void zxDeviceContext::GetMenuScaleFix(zxVec2 &scale, zxVec2 &offset) const {
	scale = fixScaleForMenu;
	offset = fixOffsetForMenu;
}

void zxDeviceContext::SetTransformInfo(const zxVec3 &org, const zxMat3 &m) {
	origin = org;
	mat = m;
}

void zxDeviceContext::GetTransformInfo(zxVec3 &org, zxMat3 &m) const {
	org = origin;
	m = mat;
}

// The rectangle is in virtual-screen units, as it is compared with coordinates before the
// transform and the scaling.
void zxDeviceContext::PushClipRect(const zxRectangle &r) {
	clipRects.Append(r);
}

void zxDeviceContext::PushClipRect(float x, float y, float w, float h) {
	clipRects.Append(zxRectangle(x, y, w, h));
}

void zxDeviceContext::PopClipRect() {
	// A pop on an empty stack does nothing.
	if (clipRects.Num() > 0) {
		clipRects.RemoveIndex(clipRects.Num() - 1);
	}
}

// Narrows the rectangle in place, going from the newest clip rectangle down. x, y, w and h must
// not be null. With clipping off or no rectangle pushed it returns false at once and leaves all
// values as they were.
bool zxDeviceContext::ClippedCoords(float *x, float *y, float *w, float *h, float *s1, float *t1, float *s2,
									float *t2) {
	if (!enableClipping || clipRects.Num() == 0) {
		return false;
	}
	// The bottom rectangle, the GUI's own screen, never clips.
	for (int c = clipRects.Num() - 1; c > 0; c--) {
		const zxRectangle &r = clipRects[c];
		// The uncut edges are kept because the texture step measures the new edges against them.
		const float ox = *x;
		const float oy = *y;
		const float ow = *w;
		const float oh = *h;
		// The texture step divides by ow and oh, so a size of zero or less ends the walk.
		if (ow <= 0.0f || oh <= 0.0f) {
			break;
		}
		// Wholly inside (the common case): nothing to cut or to recompute.
		if (ox >= r.x && oy >= r.y && ox + ow <= r.x + r.w && oy + oh <= r.y + r.h) {
			continue;
		}
		if (*x < r.x) {
			*w -= r.x - *x;
			*x = r.x;
		} else if (*x > r.x + r.w) {
			*x = *w = *y = *h = 0.0f;
		}
		if (*y < r.y) {
			*h -= r.y - *y;
			*y = r.y;
		} else if (*y > r.y + r.h) {
			*x = *w = *y = *h = 0.0f;
		}
		// By now x is at or right of the clip's left edge, so this is the clip's right edge minus
		// x, the same edge as in the branch below.
		if (*w > r.w) {
			*w = r.w - *x + r.x;
		} else if (*x + *w > r.x + r.w) {
			*w = r.Right() - *x;
		}
		if (*h > r.h) {
			*h = r.h - *y + r.y;
		} else if (*y + *h > r.y + r.h) {
			*h = r.Bottom() - *y;
		}
		// Each new edge becomes a fraction of the old size, and the coordinates are blended by it.
		// A picture at x = 0, 100 wide, cut at x = 20 gives u = 0.2, so s1 moves from 0 to 0.2
		// while s2 stays 1. The results wait in temporaries because ns2 still needs the old s1.
		if (s1 != nullptr && s2 != nullptr && t1 != nullptr && t2 != nullptr) {
			float u = (*x - ox) / ow;
			const float ns1 = *s1 * (1.0f - u) + *s2 * u;
			u = (*x + *w - ox) / ow;
			const float ns2 = *s1 * (1.0f - u) + *s2 * u;
			u = (*y - oy) / oh;
			const float nt1 = *t1 * (1.0f - u) + *t2 * u;
			u = (*y + *h - oy) / oh;
			const float nt2 = *t1 * (1.0f - u) + *t2 * u;
			*s1 = ns1;
			*s2 = ns2;
			*t1 = nt1;
			*t2 = nt2;
		}
	}
	return *w == 0.0f || *h == 0.0f;
}

// [SECTION] Pictures and rectangles

namespace {
// Corners run top left, top right, bottom right, bottom left; quadIndexes relies on this order.
void BuildQuad(zxDrawVert verts[4], float x, float y, float w, float h, float s1, float t1, float s2, float t2) {
	const float xs[4] = { x, x + w, x + w, x };
	const float ys[4] = { y, y, y + h, y + h };
	const float ss[4] = { s1, s2, s2, s1 };
	const float ts[4] = { t1, t1, t2, t2 };
	for (int i = 0; i < 4; i++) {
		verts[i].Clear();
		verts[i].xyz.Set(xs[i], ys[i], 0.0f);
		verts[i].st.Set(ss[i], ts[i]);
		verts[i].normal.Set(0.0f, 0.0f, 1.0f);
		verts[i].tangents[0].Set(1.0f, 0.0f, 0.0f);
		verts[i].tangents[1].Set(0.0f, 1.0f, 0.0f);
	}
}

// Two triangles that share the diagonal from corner 0 to corner 2.
const glIndex_t quadIndexes[6] = { 3, 0, 2, 2, 0, 1 };

// The small tolerance lets a matrix with rounding noise still count as identity, so that the
// callers skip the transform.
bool IsIdentity(const zxMat3 &m) {
	for (int r = 0; r < 3; r++) {
		for (int c = 0; c < 3; c++) {
			if (std::fabs(m[r][c] - mat3_identity[r][c]) > 1e-6f) {
				return false;
			}
		}
	}
	return true;
}
} // namespace

void zxDeviceContext::DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
									 const zxMaterial *shader, bool adjust) {
	zxDrawVert verts[4];
	BuildQuad(verts, x, y, w, h, s1, t1, s2, t2);
	bool ident = IsIdentity(mat);
	if (!ident) {
		// origin and mat work in virtual units, so this must happen before AdjustVerts scales the
		// corners.
		for (zxDrawVert &v : verts) {
			v.xyz = origin + (v.xyz - origin) * mat;
		}
	}
	if (adjust) {
		for (zxDrawVert &v : verts) {
			AdjustVerts(v.xyz.x, v.xyz.y);
		}
	}
	// The flag is true only for a transformed quad; it is passed along with the bounds of the
	// virtual screen.
	renderSystem->DrawStretchPic(verts, quadIndexes, 4, 6, shader, !ident, 0.0f, 0.0f, 640.0f, 480.0f);
}

// Turns the quad about the centre of the given rectangle, after mat has been applied. The angle is
// in radians. As y grows downwards, a positive angle turns counter-clockwise on screen: at a
// quarter turn a point right of the centre moves above it.
void zxDeviceContext::DrawStretchPicRotated(float x, float y, float w, float h, float s1, float t1, float s2,
											float t2, const zxMaterial *shader, float angle, bool adjust) {
	zxDrawVert verts[4];
	BuildQuad(verts, x, y, w, h, s1, t1, s2, t2);
	if (!IsIdentity(mat)) {
		for (zxDrawVert &v : verts) {
			v.xyz = origin + (v.xyz - origin) * mat;
		}
	}
	const float cx = x + w * 0.5f;
	const float cy = y + h * 0.5f;
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	for (zxDrawVert &v : verts) {
		const float dx = v.xyz.x - cx;
		const float dy = v.xyz.y - cy;
		v.xyz.x = cx + dx * c + dy * s;
		v.xyz.y = cy - dx * s + dy * c;
	}
	if (adjust) {
		for (zxDrawVert &v : verts) {
			AdjustVerts(v.xyz.x, v.xyz.y);
		}
	}
	renderSystem->DrawStretchPic(verts, quadIndexes, 4, 6, shader, angle != 0.0f, 0.0f, 0.0f, 640.0f, 480.0f);
}

namespace {
// A negative scale negates the size; then a negative size flips the texture on that axis.
void FlipAxis(float &size, float &scale, float &c0, float &c1) {
	if (scale < 0.0f) {
		size = -size;
		scale = -scale;
	}
	// The sign of size is used before fabs drops it. Size -64 with scale 1 gives c0 = 1, c1 = 0
	// and size 64, a mirrored picture. If size and scale are both negative they cancel out, and
	// the picture is not mirrored.
	c0 = size < 0.0f ? scale : 0.0f;
	c1 = size < 0.0f ? 0.0f : scale;
	size = std::fabs(size);
}

void FlipCoords(float &w, float &h, float &scalex, float &scaley, float &s0, float &s1, float &t0, float &t1) {
	FlipAxis(w, scalex, s0, s1);
	FlipAxis(h, scaley, t0, t1);
}
} // namespace

void zxDeviceContext::DrawMaterial(float x, float y, float w, float h, const zxMaterial *shader, const zxVec4 &color,
								   float scalex, float scaley) {
	renderSystem->SetColor(color);
	float s0, s1, t0, t1;
	// Flipping comes before clipping because ClippedCoords stops at negative sizes; it then cuts
	// the mirrored coordinates correctly along with the edges.
	FlipCoords(w, h, scalex, scaley, s0, s1, t0, t1);
	if (ClippedCoords(&x, &y, &w, &h, &s0, &t0, &s1, &t1)) {
		return;
	}
	DrawStretchPic(x, y, w, h, s0, t0, s1, t1, shader);
}

void zxDeviceContext::DrawMaterialRotated(float x, float y, float w, float h, const zxMaterial *shader,
										  const zxVec4 &color, float scalex, float scaley, float angle) {
	renderSystem->SetColor(color);
	float s0, s1, t0, t1;
	FlipCoords(w, h, scalex, scaley, s0, s1, t0, t1);
	// Clipping applies only at angle 0: it cuts upright rectangles, and a cut would also shift the
	// centre of the turn.
	if (angle == 0.0f && ClippedCoords(&x, &y, &w, &h, &s0, &t0, &s1, &t1)) {
		return;
	}
	DrawStretchPicRotated(x, y, w, h, s0, t0, s1, t1, shader, angle);
}

void zxDeviceContext::DrawFilledRect(float x, float y, float w, float h, const zxVec4 &color) {
	// Fully transparent rectangles leave before SetColor, so the renderer's current colour is
	// unchanged.
	if (color[3] == 0.0f) {
		return;
	}
	renderSystem->SetColor(color);
	if (ClippedCoords(&x, &y, &w, &h)) {
		return;
	}
	DrawStretchPic(x, y, w, h, 0.0f, 0.0f, 0.0f, 0.0f, whiteImage);
}

void zxDeviceContext::DrawRect(float x, float y, float w, float h, float size, const zxVec4 &color) {
	if (color[3] == 0.0f) {
		return;
	}
	renderSystem->SetColor(color);
	// The outer rectangle is clipped as a whole and the frame is drawn around what remains, so a
	// cut frame still has four sides.
	if (ClippedCoords(&x, &y, &w, &h)) {
		return;
	}
	// The side strips stop short of the top and bottom ones: every corner is drawn once.
	DrawStretchPic(x, y + size, size, h - 2.0f * size, 0, 0, 0, 0, whiteImage);
	DrawStretchPic(x + w - size, y + size, size, h - 2.0f * size, 0, 0, 0, 0, whiteImage);
	DrawStretchPic(x, y, w, size, 0, 0, 0, 0, whiteImage);
	DrawStretchPic(x, y + h - size, w, size, 0, 0, 0, 0, whiteImage);
}

void zxDeviceContext::DrawMaterialRect(float x, float y, float w, float h, float size, const zxMaterial *shader,
									   const zxVec4 &color) {
	if (color[3] == 0.0f) {
		return;
	}
	renderSystem->SetColor(color);
	// Each strip is clipped by itself and shows the whole texture. The side strips run the full
	// height here, so the corners are covered twice, unlike in DrawRect.
	DrawMaterial(x, y, size, h, shader, color);
	DrawMaterial(x + w - size, y, size, h, shader, color);
	DrawMaterial(x, y, w, size, shader, color);
	DrawMaterial(x, y + h - size, w, size, shader, color);
}

// [SECTION] Cursors

void zxDeviceContext::SetCursor(int n) {
	// Keeps cursor a valid index into cursorImages, which DrawCursor uses unchecked.
	cursor = (n >= CURSOR_ARROW && n < CURSOR_COUNT) ? n : CURSOR_ARROW;
}

// The clamped position is written back to the caller, which keeps the caller's pointer within the
// virtual screen as well.
void zxDeviceContext::DrawCursor(float *x, float *y, float size) {
	*x = zxMath::ClampFloat(0.0f, vidWidth, *x);
	*y = zxMath::ClampFloat(0.0f, vidHeight, *y);
	renderSystem->SetColor(colorWhite);
	if (!adjustCoords) {
		*x *= xScale;
		*y *= yScale;
	}
	// The last argument turns AdjustVerts off because the menu fix is already in these numbers and
	// would otherwise be applied twice.
	DrawStretchPic(*x * fixScaleForMenu.x + fixOffsetForMenu.x, *y * fixScaleForMenu.y + fixOffsetForMenu.y,
				   size * fixScaleForMenu.x * xScale, size * fixScaleForMenu.y * yScale, 0.0f, 0.0f, 1.0f, 1.0f,
				   cursorImages[cursor], false);
}

const zxMaterial *zxDeviceContext::GetScrollBarImage(int index) const {
	return (index >= SCROLLBAR_HBACK && index < SCROLLBAR_COUNT) ? scrollBarImages[index]
																	: scrollBarImages[SCROLLBAR_HBACK];
}

// Takes the glyph's top left corner, not the baseline, with an unscaled size. A glyph crossing a
// clip edge is cut along with its texture coordinates.
void zxDeviceContext::PaintChar(float x, float y, float width, float height, float scale, float s, float t, float s2,
								float t2, const zxMaterial *shader) {
	float w = width * scale;
	float h = height * scale;
	if (ClippedCoords(&x, &y, &w, &h, &s, &t, &s2, &t2)) {
		return;
	}
	DrawStretchPic(x, y, w, h, s, t, s2, t2, shader);
}

void zxDeviceContext::DrawEditCursor(float x, float y, float scale) {
	// Blinks: hidden while bit 4 of the tic counter is set.
	if (com_ticNumber & 16) {
		return;
	}
	SetFontByScale(scale);
	if (useFont == nullptr) {
		return;
	}
	const float useScale = scale * useFont->glyphScale;
	// An underscore marks overstrike mode and a bar marks insert mode, both taken from the text's
	// own font.
	const glyphInfo_t &g = useFont->glyphs[(byte)(overStrikeMode ? '_' : '|')];
	// y is the baseline; subtracting the scaled top gives the upper edge that PaintChar expects.
	PaintChar(x, y - g.top * useScale, g.imageWidth, g.imageHeight, useScale, g.s, g.t, g.s2, g.t2, g.glyph);
}

// [SECTION] Measuring

int zxDeviceContext::CharWidth(const char c, float scale) {
	SetFontByScale(scale);
	if (useFont == nullptr) {
		return 0;
	}
	// The byte cast keeps characters above 127 from becoming negative indexes where char is
	// signed. The result is cut to an integer, so summing single widths can fall short of
	// TextWidth: two advances of 2.5 give 2 + 2 here but 5 there.
	return TruncToInt(useFont->glyphs[(byte)c].xSkip * scale * useFont->glyphScale);
}

int zxDeviceContext::TextWidth(const char *text, float scale, int limit) {
	SetFontByScale(scale);
	if (text == nullptr || useFont == nullptr) {
		return 0;
	}
	const glyphInfo_t *glyphs = useFont->glyphs;
	float width = 0.0f;
	// The limit counts bytes, escapes included, and zero or less means the whole text. "^1AB" with
	// limit 3 measures only the A.
	for (int i = 0; text[i] != '\0' && (limit <= 0 || i < limit);) {
		if (IsColorEscape(text + i)) {
			i += 2;
			continue;
		}
		width += glyphs[(byte)text[i]].xSkip;
		i++;
	}
	return TruncToInt(width * scale * useFont->glyphScale);
}

// Here the limit counts visible glyphs, not bytes as in TextWidth: "^1AB" with limit 1 measures
// the A.
int zxDeviceContext::TextHeight(const char *text, float scale, int limit) {
	SetFontByScale(scale);
	if (text == nullptr || useFont == nullptr) {
		return 0;
	}
	const int len = (int)strlen(text);
	const bool limited = limit > 0 && limit < len;
	int visible = 0;
	float maxHeight = 0.0f;
	for (const char *s = text; *s != '\0';) {
		if (IsColorEscape(s)) {
			s += 2;
			continue;
		}
		if (limited && visible >= limit) {
			break;
		}
		const float height = (float)useFont->glyphs[(byte)*s].height;
		if (height > maxHeight) {
			maxHeight = height;
		}
		visible++;
		s++;
	}
	return TruncToInt(maxHeight * scale * useFont->glyphScale);
}

int zxDeviceContext::MaxCharWidth(float scale) {
	// Must run before maxWidth is read, as it stores the value for this scale. A non-null useFont
	// afterwards also means that activeFont is not null.
	SetFontByScale(scale);
	if (useFont == nullptr) {
		return 0;
	}
	return TruncToInt(activeFont->maxWidth * scale * useFont->glyphScale);
}

int zxDeviceContext::MaxCharHeight(float scale) {
	SetFontByScale(scale);
	if (useFont == nullptr) {
		return 0;
	}
	return TruncToInt(activeFont->maxHeight * scale * useFont->glyphScale);
}

// [SECTION] Text

int zxDeviceContext::DrawText(float x, float y, float scale, zxVec4 color, const char *text, float adjust, int limit,
							  int style, int cursor) {
	SetFontByScale(scale);
	if (text == nullptr || color[3] == 0.0f || useFont == nullptr) {
		return 0;
	}
	const float useScale = scale * useFont->glyphScale;
	renderSystem->SetColor(color);
	int len = (int)strlen(text);
	if (limit > 0 && len > limit) {
		len = limit;
	}
	const glyphInfo_t *glyphs = useFont->glyphs;
	const char *s = text;
	int count = 0;
	while (*s != '\0' && count < len) {
		if (IsColorEscape(s)) {
			const zxVec4 newColor = EscapeColor(s[1], color);
			// An escape has no width, so a cursor on its two bytes is shown slightly left of the
			// next glyph. With a caret advance of 10 and no adjust, partial is 2: the cursor
			// stands at x - 4 on the caret and at x - 2 on the code.
			const float partial = (glyphs[(byte)'^'].xSkip * useScale + adjust) / 5.0f;
			if (cursor == count) {
				DrawEditCursor(x - 2.0f * partial, y, scale);
			} else if (cursor == count + 1) {
				renderSystem->SetColor(newColor);
				DrawEditCursor(x - partial, y, scale);
			}
			renderSystem->SetColor(newColor);
			s += 2;
			// An escape that straddles the limit is taken whole, so "^1" with limit 1 returns 2.
			count += 2;
			continue;
		}
		const glyphInfo_t &g = glyphs[(byte)*s];
		PaintChar(x, y - g.top * useScale, g.imageWidth, g.imageHeight, useScale, g.s, g.t, g.s2, g.t2, g.glyph);
		if (cursor == count) {
			DrawEditCursor(x, y, scale);
		}
		x += g.xSkip * useScale + adjust;
		s++;
		count++;
	}
	// The loop draws the cursor in front of a byte; this handles the place after the last one.
	if (cursor == len) {
		DrawEditCursor(x, y, scale);
	}
	return count;
}

int zxDeviceContext::DrawText(const char *text, float textScale, int textAlign, zxVec4 color, zxRectangle rectDraw,
							  bool wrap, int cursor, bool calcOnly, zxList<int> *breaks, int limit) {
	// The added 1 keeps the division for across valid when there is no font and the width is 0.
	const float charSkip = (float)MaxCharWidth(textScale) + 1.0f;
	const float lineSkip = MaxCharHeight(textScale);
	SetFontByScale(textScale);
	const int across = TruncToInt(rectDraw.w / charSkip);
	// Empty text still shows a cursor at position 0, on the first baseline. With calcOnly the code
	// goes on, so breaks gets its first entry.
	if (!calcOnly && (text == nullptr || *text == '\0')) {
		if (cursor == 0) {
			renderSystem->SetColor(color);
			DrawEditCursor(rectDraw.x, rectDraw.y + lineSkip, textScale);
		}
		return across;
	}
	float y = rectDraw.y + lineSkip;
	// Lines longer than the buffer are broken where it fills.
	const int LINE_BUFFER = 1024;
	char buff[LINE_BUFFER];
	if (breaks != nullptr) {
		breaks->Append(0);
	}
	if (text == nullptr || useFont == nullptr) {
		return across;
	}
	const float useScale = textScale * useFont->glyphScale;
	int count = 0;
	const char *p = text;
	while (true) {
		const char *lineStart = p;
		int len = 0;
		// For the current line, newLine is the number of bytes to show, newLineWidth their width
		// for alignment, and next the start of the following line.
		int newLine = 0;
		int newLineWidth = 0;
		float textWidth = 0.0f;
		const char *next = nullptr;
		bool wordBreak = false;
		while (true) {
			if (*p == '\0' || *p == '\n' || *p == '\r') {
				// A carriage return and line feed in either order count as one break. Reading p[1]
				// is valid because p[0] is not the terminator.
				if ((p[0] == '\n' && p[1] == '\r') || (p[0] == '\r' && p[1] == '\n')) {
					p++;
				}
				newLine = len;
				// At the end of the text this points past the terminator; the test for '\0'
				// further down leaves the loop before it is used.
				next = p + 1;
				newLineWidth = TruncToInt(textWidth);
				break;
			}
			// The next byte is not measured first: a line may pass the edge by one glyph.
			if (textWidth > rectDraw.w || len >= LINE_BUFFER - 1) {
				// A newLine of 0 means that no earlier blank was recorded, so the line breaks
				// inside the word, right here. Otherwise the break stays at the last blank, and p
				// is later set back to the word after it.
				if (len > 0 && newLine == 0) {
					newLine = len;
					next = p;
					newLineWidth = TruncToInt(textWidth);
				}
				wordBreak = true;
				break;
			}
			// Remembers the latest blank as a possible break. The blank itself is on neither line,
			// since next skips it.
			if (wrap && (*p == ' ' || *p == '\t')) {
				newLine = len;
				next = p + 1;
				newLineWidth = TruncToInt(textWidth);
			}
			buff[len++] = *p;
			// A caret and the byte after it take room in buff but add no width.
			if (*p != '^' && (len < 2 || buff[len - 2] != '^')) {
				textWidth += useScale * useFont->glyphs[(byte)*p].xSkip;
			}
			p++;
		}
		buff[len] = '\0';

		float x = rectDraw.x;
		if (textAlign == ALIGN_RIGHT) {
			x = rectDraw.x + rectDraw.w - newLineWidth;
		} else if (textAlign == ALIGN_CENTER) {
			x = rectDraw.x + (rectDraw.w - newLineWidth) * 0.5f;
		}
		if (wrap || newLine > 0) {
			// Cuts off the part of a word that was read past the break; it is read again on the
			// next line.
			buff[newLine] = '\0';
			// A cursor at a break inside a word shows on the next line only.
			if (wordBreak && cursor >= newLine && newLine == len) {
				cursor++;
			}
		}
		if (!calcOnly) {
			count += DrawText(x, y, textScale, color, buff, 0, 0, 0, cursor);
		}
		// A cursor inside this line has been drawn, so it is switched off. Otherwise it is made
		// relative to the next line by taking off the shown bytes and the break. If "ab cd" breaks
		// after "ab", cursor 4 becomes 4 - 3 = 1, the d of "cd".
		if (cursor < newLine) {
			cursor = -1;
		} else if (cursor >= 0) {
			cursor -= newLine + 1;
		}
		if (!wrap) {
			// Without wrapping, the result is the number of bytes in the single line, not the
			// number of glyphs that fit across.
			return newLine;
		}
		// The limit is compared with the bytes drawn so far, after a whole line. With calcOnly
		// nothing is drawn, count stays 0, and a positive limit has no effect.
		if ((limit != 0 && count > limit) || *p == '\0') {
			break;
		}
		y += lineSkip + 5;
		// A calcOnly pass goes on below the rectangle, so breaks can list lines that drawing would
		// leave out.
		if (!calcOnly && y > rectDraw.Bottom()) {
			break;
		}
		// A line that took no byte would repeat for ever (negative or tiny widths).
		if (next == nullptr || next <= lineStart) {
			break;
		}
		if (breaks != nullptr) {
			breaks->Append((int)(next - text));
		}
		p = next;
	}
	return across;
}
