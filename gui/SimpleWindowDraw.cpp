// Drawing of simple windows: the plain window's layout without centring, its background,
// border and text, inside the transform and clip of the parent.

#include "gui/SimpleWindow.h"
#include "gui/UserInterfaceLocal.h"
#include "renderer/DeviceContext.h"
#include "renderer/Material.h"

void zxSimpleWindow::StateChanged(bool redraw) {
	if (redraw && background != nullptr && background->CinematicLength() != 0 && gui != nullptr) {
		background->UpdateCinematic(gui->GetTime());
	}
}

void zxSimpleWindow::CalcClientRect(float xofs, float yofs) {
	GUI_LayoutRects(rect.data, static_cast<unsigned int>(flags), nullptr, borderSize, textAlignx, textAligny, xofs,
					yofs, drawRect, clientRect, textRect, origin);
}

void zxSimpleWindow::SetupTransforms(float x, float y) {
	GUI_SetupTransforms(dc, zxVec2(origin.x + x, origin.y + y), rotate.data, shear.data);
}

void zxSimpleWindow::DrawBackground(const zxRectangle &r) {
	if (backColor.data.w > 0.0f) {
		dc->DrawFilledRect(r.x, r.y, r.w, r.h, backColor.data);
	}
	// Unlike a full window's, a negative alpha draws nothing.
	if (background != nullptr && matColor.data.w > 0.0f) {
		GUI_DrawBackgroundMaterial(dc, r, background, matColor.data, static_cast<unsigned int>(flags), matScalex,
								   matScaley);
	}
}

void zxSimpleWindow::DrawBorderAndCaption(const zxRectangle &r) {
	if ((flags & WIN_BORDER) && borderSize != 0.0f) {
		dc->DrawRect(r.x, r.y, r.w, r.h, borderSize, borderColor.data);
	}
}

void zxSimpleWindow::Redraw(float x, float y) {
	if (!visible.data || dc == nullptr) {
		return;
	}
	CalcClientRect(0.0f, 0.0f);
	dc->SetFont(translateFontNum >= 0 ? translateFontNum : fontNum);
	if (mParent != nullptr && mParent->anchor.data != -1) {
		anchor.CopyFrom(mParent->anchor);
		anchorTo.CopyFrom(mParent->AnchorTo());
		anchorFactor.CopyFrom(mParent->AnchorFactor());
	}
	if (gui_hudAdjustAspect.GetBool() && anchor.data != -1) {
		dc->SetAnchorSize(anchor.data, anchorTo.data, anchorFactor.data);
	} else if (mParent != nullptr) {
		dc->SetSize(mParent->forceAspectWidth, mParent->forceAspectHeight);
	} else {
		dc->SetSize(640.0f, 480.0f);
	}

	for (zxRectangle *r : { &drawRect, &clientRect, &textRect }) {
		r->x += x;
		r->y += y;
	}
	// The transform found here is put back afterwards, as full windows do, so that a later
	// sibling still draws in the parent's rotation.
	zxVec3 oldOrg;
	zxMat3 oldTrans;
	dc->GetTransformInfo(oldOrg, oldTrans);
	SetupTransforms(x, y);

	const bool noClip = (flags & WIN_NOCLIP) != 0;
	if (noClip || noClipBackground) {
		dc->EnableClipping(false);
	}
	DrawBackground(drawRect);
	if (!noClip && noClipBackground) {
		dc->EnableClipping(true);
	}
	DrawBorderAndCaption(drawRect);
	GUI_DrawWindowText(dc, text.c_str(), textShadow, textRect, textScale.data, textAlign, foreColor.data,
					   (flags & WIN_NOWRAP) == 0);

	dc->SetTransformInfo(oldOrg, oldTrans);
	if (noClip) {
		dc->EnableClipping(true);
	}
	for (zxRectangle *r : { &drawRect, &clientRect, &textRect }) {
		r->x -= x;
		r->y -= y;
	}
}
