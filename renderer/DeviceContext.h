#ifndef NORV_RENDERER_DEVICECONTEXT_H
#define NORV_RENDERER_DEVICECONTEXT_H

// The GUI system's 2D drawing context: fonts, a clip-rectangle stack, cursors and scroll-bar
// pictures, a 3D transform for GUIs drawn in space, and the mapping of the 640 x 480 virtual
// screen onto the window (scaling, screen anchors and a 4:3 fix for full-screen menus).
// Everything ends in renderSystem's SetColor and vertex DrawStretchPic, so in the GUI model.
// Main thread only: the font list and the colours are shared by all contexts unlocked.

#include "renderer/Font.h"
#include "zxlib/Str.h"
#include "zxlib/containers/List.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Rectangle.h"
#include "zxlib/math/Vector.h"

class zxCVar;
class zxMaterial;

extern zxCVar gui_smallFontLimit;
extern zxCVar gui_mediumFontLimit;
extern zxCVar gui_translateAlienFont;
extern zxCVar gui_translateAlienFontDistance;

class zxDeviceContext {
public:
	enum { CURSOR_ARROW, CURSOR_HAND, CURSOR_MENU, CURSOR_COUNT };
	enum { ALIGN_LEFT, ALIGN_CENTER, ALIGN_RIGHT };
	enum { SCROLLBAR_HBACK, SCROLLBAR_VBACK, SCROLLBAR_THUMB, SCROLLBAR_COUNT };
	enum {
		ANCHOR_NONE = -1,
		ANCHOR_TOP_LEFT,
		ANCHOR_TOP_CENTER,
		ANCHOR_TOP_RIGHT,
		ANCHOR_CENTER_LEFT,
		ANCHOR_CENTER_CENTER,
		ANCHOR_CENTER_RIGHT,
		ANCHOR_BOTTOM_LEFT,
		ANCHOR_BOTTOM_CENTER,
		ANCHOR_BOTTOM_RIGHT,
		ANCHOR_TOP,
		ANCHOR_VCENTER,
		ANCHOR_BOTTOM,
		ANCHOR_LEFT,
		ANCHOR_HCENTER,
		ANCHOR_RIGHT
	};

	zxDeviceContext();

	void Init();
	void Shutdown();
	// Forgets the fonts and the initialisation without freeing anything.
	void Clear();
	bool IsInitialized() const { return initialized; }

	void SetupFonts();
	// The handle of the family, registering it on first use; -1 when it cannot be.
	int FindFont(const char *name);
	// Out-of-range handles select the first family.
	void SetFont(int num);
	// Picks the size of the active family for the scale; returns the scale.
	float SetFontByScale(float scale);
	const fontInfoEx_t *ActiveFont() const { return activeFont; }
	const fontInfo_t *UseFont() const { return useFont; }

	void SetSize(float width, float height);
	void SetAnchorSize(int anchor, int anchorTo, float factor);
	// False, with scale (1, 1) and offset (0, 0), while the window size is unknown.
	bool GetScreenParams(int anchor, int anchorTo, float factor, zxVec2 &outScale, zxVec2 &outOffset);
	void SetMenuScaleFix(bool enable);
	// Null arguments are skipped.
	void AdjustCoords(float *x, float *y, float *w, float *h) const;
	void EnableAdjustCoords(bool enable) { adjustCoords = enable; }
	bool AdjustsCoords() const { return adjustCoords; }
	void GetScale(zxVec2 &scale, zxVec2 &offset) const;
	void GetMenuScaleFix(zxVec2 &scale, zxVec2 &offset) const;

	void SetTransformInfo(const zxVec3 &org, const zxMat3 &m);
	void GetTransformInfo(zxVec3 &org, zxMat3 &m) const;

	// Pushed as given: later rectangles are not intersected with earlier ones.
	void PushClipRect(const zxRectangle &r);
	void PushClipRect(float x, float y, float w, float h);
	void PopClipRect();
	void EnableClipping(bool b) { enableClipping = b; }
	int NumClipRects() const { return clipRects.Num(); }
	// Clips by every rectangle above the bottom one; true when nothing is left. Texture
	// coordinates follow the new edges when all four are given.
	bool ClippedCoords(float *x, float *y, float *w, float *h, float *s1 = nullptr, float *t1 = nullptr,
					   float *s2 = nullptr, float *t2 = nullptr);

	void DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
						const zxMaterial *mat, bool adjust = true);
	void DrawStretchPicRotated(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
							   const zxMaterial *mat, float angle, bool adjust = true);
	void DrawMaterial(float x, float y, float w, float h, const zxMaterial *mat, const zxVec4 &color,
					  float scalex = 1.0f, float scaley = 1.0f);
	void DrawMaterialRotated(float x, float y, float w, float h, const zxMaterial *mat, const zxVec4 &color,
							 float scalex = 1.0f, float scaley = 1.0f, float angle = 0.0f);
	void DrawFilledRect(float x, float y, float w, float h, const zxVec4 &color);
	void DrawRect(float x, float y, float w, float h, float size, const zxVec4 &color);
	void DrawMaterialRect(float x, float y, float w, float h, float size, const zxMaterial *mat,
						  const zxVec4 &color);

	void SetCursor(int n);
	int Cursor() const { return cursor; }
	void DrawCursor(float *x, float *y, float size);
	const zxMaterial *GetScrollBarImage(int index) const;
	const zxMaterial *WhiteImage() const { return whiteImage; }
	void SetOverStrike(bool b) { overStrikeMode = b; }
	bool GetOverStrike() const { return overStrikeMode; }
	void DrawEditCursor(float x, float y, float scale);

	int CharWidth(const char c, float scale);
	int TextWidth(const char *text, float scale, int limit);
	int TextHeight(const char *text, float scale, int limit);
	int MaxCharWidth(float scale);
	int MaxCharHeight(float scale);
	int GetTextRegion(const char *text, float textScale, zxRectangle rectDraw, float xStart, float yStart) { return 0; }

	// One line at (x, y), y on the baseline; returns the bytes walked, escapes included.
	int DrawText(float x, float y, float scale, zxVec4 color, const char *text, float adjust, int limit, int style,
				 int cursor = -1);
	// Text laid out in a rectangle, optionally wrapped at blanks; breaks (when given) gets the
	// start offset of every line. Returns how many of the widest glyphs fit across.
	int DrawText(const char *text, float textScale, int textAlign, zxVec4 color, zxRectangle rectDraw, bool wrap,
				 int cursor = -1, bool calcOnly = false, zxList<int> *breaks = nullptr, int limit = 0);

	// The families registered by every context; handles index it. Families stay where they
	// are when more are added.
	static zxList<fontInfoEx_t *> fonts;

	static zxVec4 colorPurple;
	static zxVec4 colorOrange;
	static zxVec4 colorYellow;
	static zxVec4 colorGreen;
	static zxVec4 colorBlue;
	static zxVec4 colorRed;
	static zxVec4 colorWhite;
	static zxVec4 colorBlack;
	static zxVec4 colorNone;

private:
	void PaintChar(float x, float y, float width, float height, float scale, float s, float t, float s2, float t2,
				   const zxMaterial *mat);
	void AdjustVerts(float &x, float &y) const;

	const zxMaterial *cursorImages[CURSOR_COUNT];
	const zxMaterial *scrollBarImages[SCROLLBAR_COUNT];
	const zxMaterial *whiteImage;
	fontInfoEx_t *activeFont;
	fontInfo_t *useFont;
	zxStr fontName;
	float xScale, yScale, xOffset, yOffset;
	bool adjustCoords;
	float vidHeight, vidWidth;
	int cursor;
	zxList<zxRectangle> clipRects;
	zxStr fontLang;
	bool enableClipping;
	bool overStrikeMode;
	zxMat3 mat;
	zxVec3 origin;
	bool initialized;
	bool mbcs;
	zxVec2 fixScaleForMenu;
	zxVec2 fixOffsetForMenu;
};

#endif
