// Window layout and the per-frame redraw: background, border, text, transforms, clipping,
// the debug frames and the cursor, all through the GUI's device context.

#include <cmath>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "gui/SimpleWindow.h"
#include "gui/UserInterfaceLocal.h"
#include "gui/Window.h"
#include "renderer/DeviceContext.h"
#include "renderer/Material.h"
#include "zxlib/math/Rotation.h"

// [SECTION] Layout and transforms shared with simple windows

void GUI_LayoutRects(const zxRectangle &rect, unsigned int flags, const zxRectangle *centreIn, float borderSize,
					 float textAlignx, float textAligny, float xofs, float yofs, zxRectangle &drawRect,
					 zxRectangle &clientRect, zxRectangle &textRect, zxVec2 &origin) {
	drawRect = rect;
	// With this flag the position names the bottom right corner: (100, 50) with size 40 by 10 is
	// drawn from (60, 40).
	if (flags & WIN_INVERTRECT) {
		drawRect.x = rect.x - rect.w;
		drawRect.y = rect.y - rect.h;
	}
	// Centring replaces the position on one axis and needs the parent's rectangle. Horizontal is
	// tested first, so with both flags only x is centred: 200 wide inside 640 gives x = 220.
	if ((flags & (WIN_HCENTER | WIN_VCENTER)) && centreIn != nullptr) {
		if (flags & WIN_HCENTER) {
			drawRect.x = (centreIn->w - rect.w) * 0.5f;
		} else {
			drawRect.y = (centreIn->h - rect.h) * 0.5f;
		}
	}
	drawRect.x += xofs;
	drawRect.y += yofs;
	clientRect = drawRect;
	// A rectangle without an area leaves textRect as the caller passed it.
	if (rect.h > 0.0f && rect.w > 0.0f) {
		if ((flags & WIN_BORDER) && borderSize != 0.0f) {
			clientRect.x += borderSize;
			clientRect.y += borderSize;
			clientRect.w -= borderSize;
			clientRect.h -= borderSize;
		}
		textRect = clientRect;
		textRect.x += 2.0f + textAlignx;
		textRect.y += 2.0f + textAligny;
		textRect.w -= 2.0f;
		textRect.h -= 2.0f;
	}
	// The pivot comes from rect and not from drawRect, so inversion, centring and the offsets do
	// not move it.
	origin.Set(rect.x + rect.w * 0.5f, rect.y + rect.h * 0.5f);
}

void GUI_SetupTransforms(zxDeviceContext *dc, const zxVec2 &pivot, float rotate, const zxVec2 &shear) {
	// Rebuilt on every call; main thread only, like all drawing.
	static zxMat3 trans;
	static zxVec3 org;
	// Statics keep their last values, so the matrix has to start from identity or a previous
	// window's rotation would carry over into this one.
	trans.Identity();
	org.Set(pivot.x, pivot.y, 0.0f);
	if (rotate != 0.0f) {
		const zxRotation rot(org, zxVec3(0.0f, 0.0f, 1.0f), rotate);
		trans = rot.ToMat3();
	}
	if (shear.x != 0.0f || shear.y != 0.0f) {
		zxMat3 smat;
		smat.Identity();
		smat[0][1] = shear.x;
		smat[1][0] = shear.y;
		trans *= smat;
	}
	// An identity result leaves the context alone, so a child without its own rotation or shear
	// keeps the transform its parent set.
	if (!trans.Compare(mat3_identity, 1e-6f)) {
		dc->SetTransformInfo(org, trans);
	}
}

void GUI_DrawWindowText(zxDeviceContext *dc, const char *text, int textShadow, const zxRectangle &textRect,
						float textScale, int textAlign, const zxVec4 &color, bool wrap) {
	if (text == nullptr || text[0] == '\0') {
		return;
	}
	// The shadow is drawn first so that the text covers it. Colour codes are removed, since they
	// could recolour the black copy.
	if (textShadow != 0) {
		zxStr shadowText = text;
		shadowText.RemoveColors();
		zxRectangle shadowRect = textRect;
		shadowRect.x += textShadow;
		shadowRect.y += textShadow;
		dc->DrawText(shadowText.c_str(), textScale, textAlign, zxDeviceContext::colorBlack, shadowRect, wrap, -1);
	}
	dc->DrawText(text, textScale, textAlign, color, textRect, wrap, -1);
}

void GUI_DrawBackgroundMaterial(zxDeviceContext *dc, const zxRectangle &r, const zxMaterial *mat, const zxVec4 &color,
								unsigned int flags, float matScalex, float matScaley) {
	float scalex = matScalex;
	float scaley = matScaley;
	if (flags & WIN_NATURALMAT) {
		// An image without a size yet (not loaded) keeps the plain scale.
		const int iw = mat->GetImageWidth();
		const int ih = mat->GetImageHeight();
		// The scale becomes the number of image widths that fit the rectangle: a 256 wide
		// rectangle over a 64 wide image gives 4, times matScalex.
		scalex = iw > 0 ? r.w / iw * matScalex : matScalex;
		scaley = ih > 0 ? r.h / ih * matScaley : matScaley;
	}
	dc->DrawMaterial(r.x, r.y, r.w, r.h, mat, color, scalex, scaley);
}

namespace {

int SkipGuiShaders() {
	return cvarSystem->GetCVarInteger("r_skipGuiShaders");
}

// A one-line note in white at scale 0.25 (0.35 for the time), never clipped by the window.
void DrawNote(zxDeviceContext *dc, const char *text, float scale, const zxRectangle &r) {
	dc->DrawText(text, scale, 0, zxDeviceContext::colorWhite, r, false, -1);
}

void MoveRects(float x, float y, zxRectangle &a, zxRectangle &b, zxRectangle &c) {
	for (zxRectangle *r : { &a, &b, &c }) {
		r->x += x;
		r->y += y;
	}
}

// The debug text block and its line length.
const int DEBUG_TEXT_SIZE = 16384;
const int DEBUG_LINE_SIZE = 1024;

// Appends one line, cut to the line length, while the block has room.
void AppendDebugLine(char *block, int &used, const char *line) {
	const int len = static_cast<int>(strnlen(line, DEBUG_LINE_SIZE - 1));
	// One byte is reserved for the terminator. When the block is full n is 0 and the line is
	// dropped; the terminator is then written again at the last byte.
	const int n = std::min(len, DEBUG_TEXT_SIZE - 1 - used);
	if (n > 0) {
		memcpy(block + used, line, n);
		used += n;
	}
	block[used] = '\0';
}

} // namespace

// [SECTION] Device context and fonts

void zxWindow::SetDC(zxDeviceContext *d) {
	dc = d;
	if (dc != nullptr) {
		dc->SetSize(forceAspectWidth, forceAspectHeight);
	}
	InheritAnchor();
	for (int i = 0; i < children.Num(); i++) {
		children[i]->SetDC(d);
	}
}

void zxWindow::SetFont() {
	// A font set by Translate wins over the window's own; a negative number means none.
	dc->SetFont(translateFontNum >= 0 ? translateFontNum : fontNum);
}

float zxWindow::GetMaxCharHeight() {
	// The measuring call takes only a scale, so this window's font has to be selected first. The
	// selection stays in force afterwards.
	SetFont();
	return static_cast<float>(dc->MaxCharHeight(textScale.data));
}

float zxWindow::GetMaxCharWidth() {
	SetFont();
	return static_cast<float>(dc->MaxCharWidth(textScale.data));
}

void zxWindow::Translate(int num) {
	if (num == translateFontNum) {
		return;
	}
	translateFontNum = num;
	for (int i = 0; i < drawWindows.Num(); i++) {
		if (drawWindows[i].win != nullptr) {
			drawWindows[i].win->Translate(num);
		} else if (drawWindows[i].simp != nullptr) {
			drawWindows[i].simp->Translate(num);
		}
	}
}

void zxWindow::Move(float x, float y) {
	DisableRegister("rect");
	zxRectangle r = rect.data;
	r.x = x;
	r.y = y;
	// Only rect changes here; drawRect and the others follow at the next CalcClientRect, whereas
	// Size recomputes them at once.
	rect = r;
}

void zxWindow::Size(float x, float y, float w, float h) {
	rect = zxRectangle(x, y, w, h);
	CalcClientRect(0.0f, 0.0f);
}

// [SECTION] Background

void zxWindow::SetupBackground() {
	// Without the rare part the name is empty and bound to nothing.
	if (rare == nullptr) {
		return;
	}
	zxWinBackground &backGroundName = rare->backGroundName;
	backGroundName.Update();
	// An empty name skips the lookup and leaves background as it was. A material that fell back to
	// the default does not get the GUI sort.
	if (backGroundName.bgName.Length() > 0 && declManager != nullptr) {
		background = declManager->FindMaterial(backGroundName.bgName.c_str(), true);
		if (background != nullptr) {
			background->SetImageClassifications(1);
			if (background->GetState() != DS_DEFAULTED) {
				background->SetSort(SS_GUI);
			}
		}
	}
	backGroundName.SetMaterialPtr(&background);
}

void zxWindow::DrawBackground(const zxRectangle &r) {
	if (backColor.data.w != 0.0f) {
		dc->DrawFilledRect(r.x, r.y, r.w, r.h, backColor.data);
	}
	if (background != nullptr && MatColor().data.w != 0.0f) {
		GUI_DrawBackgroundMaterial(dc, r, background, MatColor().data, flags, matScalex, matScaley);
	}
}

void zxWindow::DrawBorderAndCaption(const zxRectangle &r) {
	if ((flags & WIN_BORDER) && borderSize != 0.0f && BorderColor().data.w != 0.0f) {
		dc->DrawRect(r.x, r.y, r.w, r.h, borderSize, BorderColor().data);
	}
}

// [SECTION] Text and debug frames

void zxWindow::Draw(int, float, float) {
	// Empty text ends the method, so the edit notes below appear only for windows that have text.
	if (text.Length() == 0) {
		return;
	}
	GUI_DrawWindowText(dc, text.c_str(), textShadow, textRect, textScale.data, textAlign, foreColor.data,
					   (flags & WIN_NOWRAP) == 0);
	if (gui_edit.GetBool()) {
		const zxRectangle &rc = rect.data;
		dc->EnableClipping(false);
		DrawNote(dc, va("x: %i  y: %i", GUI_TruncToInt(rc.x), GUI_TruncToInt(rc.y)), 0.25f,
				 zxRectangle(rc.x, rc.y - 15.0f, 100.0f, 20.0f));
		DrawNote(dc, va("w: %i  h: %i", GUI_TruncToInt(rc.w), GUI_TruncToInt(rc.h)), 0.25f,
				 zxRectangle(rc.x + rc.w, rc.y + rc.h + 5.0f, 100.0f, 20.0f));
		dc->EnableClipping(true);
	}
}

void zxWindow::DebugDraw(int, float, float) {
	if (dc == nullptr) {
		return;
	}
	dc->EnableClipping(false);
	if (gui_debug.GetInteger() == 1 || gui_edit.GetBool()) {
		dc->DrawRect(drawRect.x, drawRect.y, drawRect.w, drawRect.h, 1.0f, zxDeviceContext::colorRed);
	} else if (gui_debug.GetInteger() == 2) {
		// Shared by all windows; a window text longer than a line is cut.
		static char block[DEBUG_TEXT_SIZE];
		char line[DEBUG_LINE_SIZE];
		int used = 0;
		block[0] = '\0';
		const zxStr &str = text.data;
		if (str.Length() > 0) {
			// The precision leaves room for the newline and the terminator: 1022 + 1 + 1 fills the
			// 1024 byte line exactly.
			zxStr::snPrintf(line, sizeof(line), "%.*s\n", DEBUG_LINE_SIZE - 2, str.c_str());
			AppendDebugLine(block, used, line);
		}
		const zxRectangle *rects[3] = { &rect.data, &drawRect, &clientRect };
		const char *labels[3] = { "Rect", "Draw Rect", "Client Rect" };
		for (int i = 0; i < 3; i++) {
			zxStr::snPrintf(line, sizeof(line), "%s: %0.1f, %0.1f, %0.1f, %0.1f\n", labels[i], rects[i]->x, rects[i]->y,
							rects[i]->w, rects[i]->h);
			AppendDebugLine(block, used, line);
		}
		zxStr::snPrintf(line, sizeof(line), "Cursor: %0.1f : %0.1f\n", gui->CursorX(), gui->CursorY());
		AppendDebugLine(block, used, line);
		dc->DrawText(block, textScale.data, textAlign, foreColor.data, textRect, true, -1);
	}
	dc->EnableClipping(true);
}

// [SECTION] Redraw

void zxWindow::SetupTransforms(float x, float y) {
	// origin is relative to the parent, so the offset Redraw received is added to get the pivot on
	// screen.
	GUI_SetupTransforms(dc, zxVec2(origin.x + x, origin.y + y), Rotate().data, shear);
}

void zxWindow::Redraw(float x, float y) {
	// Value 1 does nothing at all, 2 runs the time events but draws nothing, and 3 draws without
	// running them.
	const int skip = SkipGuiShaders();
	// A context that was never started (no renderer) draws nothing.
	if (skip == 1 || dc == nullptr || !dc->IsInitialized()) {
		return;
	}
	const int time = gui != nullptr ? gui->GetTime() : 0;
	const bool desktop = (flags & WIN_DESKTOP) != 0;
	// Only the desktop starts this; RunTimeEvents passes the time on to the children itself. It
	// comes before the visibility test, so a hidden desktop still advances.
	if (desktop && skip != 3) {
		RunTimeEvents(time);
	}
	if (skip == 2) {
		return;
	}
	// Either the desktop asks for the fix itself, or it is a menu, the cvar is on and the window
	// has not opted out. A return below this point has to switch the fix off again.
	const bool fixFor43 =
		desktop && ((flags & WIN_SCALETO43) || ((flags & WIN_MENUGUI) && cvarSystem->GetCVarBool("r_scaleMenusTo43") &&
												 !(flags & WIN_NO_SCALETO43)));
	if (fixFor43) {
		dc->SetMenuScaleFix(true);
	}
	if (flags & WIN_SHOWTIME) {
		const char *name = gui != nullptr ? gui->State().GetString("name", "") : "";
		// timeLine is when this window's clock started: time 5000 with timeLine 2000 shows 3.0
		// seconds. The wide subtraction cannot overflow an int.
		DrawNote(dc, va(" %0.1f seconds\n%s", static_cast<float>(static_cast<long long>(time) - timeLine) / 1000.0f, name), 0.35f,
				 zxRectangle(100.0f, 0.0f, 80.0f, 80.0f));
	}
	if (flags & WIN_SHOWCOORDS) {
		dc->EnableClipping(false);
		const float cx = gui != nullptr ? gui->CursorX() : 0.0f;
		const float cy = gui != nullptr ? gui->CursorY() : 0.0f;
		DrawNote(dc,
				 va("x: %i y: %i  cursorx: %i cursory: %i", GUI_TruncToInt(rect.data.x), GUI_TruncToInt(rect.data.y),
					GUI_TruncToInt(cx), GUI_TruncToInt(cy)),
				 0.25f, zxRectangle(0.0f, 0.0f, 100.0f, 20.0f));
		dc->EnableClipping(true);
	}
	if (!visible.data) {
		if (fixFor43) {
			dc->SetMenuScaleFix(false);
		}
		return;
	}

	CalcClientRect(0.0f, 0.0f);
	SetFont();
	InheritAnchor();
	if (gui_hudAdjustAspect.GetBool() && anchor.data != -1) {
		// An anchored window uses its own scale instead of the menu fix. The size is set for each
		// window because the one drawn before may have left another in place.
		dc->SetMenuScaleFix(false);
		dc->SetAnchorSize(anchor.data, AnchorTo().data, AnchorFactor().data);
	} else {
		dc->SetSize(forceAspectWidth, forceAspectHeight);
	}

	MoveRects(x, y, clientRect, drawRect, textRect);
	// The screen position outlives Redraw, at whose end the rectangles move back, so that Contains
	// can test against it.
	actualX = drawRect.x;
	actualY = drawRect.y;

	zxVec3 oldOrg;
	zxMat3 oldTrans;
	// Saved because SetupTransforms may replace it, and siblings drawn later must not inherit this
	// window's rotation.
	dc->GetTransformInfo(oldOrg, oldTrans);
	SetupTransforms(x, y);

	if (noClipBackground) {
		dc->EnableClipping(false);
	}
	DrawBackground(drawRect);
	if (noClipBackground) {
		dc->EnableClipping(true);
	}
	DrawBorderAndCaption(drawRect);

	const bool clip = (flags & WIN_NOCLIP) == 0;
	if (clip) {
		// Pushed after the background and border, which may therefore cover the whole of drawRect;
		// text and children are cut to the client area.
		dc->PushClipRect(clientRect);
	}
	// Text and debug frames need a visible colour, but children are drawn regardless.
	if (foreColor.data.w > 0.0f || backColor.data.w > 0.0f) {
		Draw(time, x, y);
		if (gui_debug.GetInteger() != 0 || gui_edit.GetBool()) {
			DebugDraw(time, x, y);
		}
	}
	for (int i = 0; i < drawWindows.Num(); i++) {
		const float cx = clientRect.x + xOffset;
		const float cy = clientRect.y + yOffset;
		if (drawWindows[i].win != nullptr) {
			drawWindows[i].win->Redraw(cx, cy);
		} else if (drawWindows[i].simp != nullptr) {
			drawWindows[i].simp->Redraw(cx, cy);
		}
	}
	dc->SetTransformInfo(oldOrg, oldTrans);
	if (clip) {
		dc->PopClipRect();
	}

	const bool active = gui != nullptr && gui->Active();
	// A desktop draws the cursor when it is active or a menu, unless the flag or HidesCursor
	// suppresses it; edit mode skips these conditions. Coming after the children, it lies on top
	// of them.
	if (gui != nullptr && (gui_edit.GetBool() || (desktop && !(flags & WIN_NOCURSOR) && !HidesCursor() &&
												  (active || (flags & WIN_MENUGUI))))) {
		dc->SetTransformInfo(vec3_origin, mat3_identity);
		gui->DrawCursor();
	}
	if (desktop && gui != nullptr && (gui_debug.GetInteger() != 0 || gui_edit.GetBool())) {
		dc->EnableClipping(false);
		DrawNote(dc, va("x: %1.f y: %1.f", gui->CursorX(), gui->CursorY()), 0.25f,
				 zxRectangle(0.0f, 0.0f, 100.0f, 20.0f));
		DrawNote(dc, gui->GetSourceFile(), 0.25f, zxRectangle(0.0f, 20.0f, 300.0f, 20.0f));
		dc->EnableClipping(true);
	}
	if (fixFor43) {
		dc->SetMenuScaleFix(false);
	}
	// Undoes the move above, leaving the rectangles relative to the parent for code that runs
	// between frames.
	MoveRects(-x, -y, clientRect, drawRect, textRect);
}
