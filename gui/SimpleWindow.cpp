// Simple windows made from parsed plain windows.

#include "gui/SimpleWindow.h"

#include <cstring>

#include "framework/DeclManager.h"
#include "renderer/Material.h"

// Copies a parsed window's layout, properties and variables into a smaller record, so that drawing
// no longer needs the window itself. Fixed values are assigned, while variables go through
// CopyFrom. The background material is then looked up again by name, and the variables bound to a
// state dictionary are registered with the parent, which is how later state changes reach them.
// Scripts and transitions find the variables through the two lookup methods.
zxSimpleWindow::zxSimpleWindow(zxWindow *win) {
	gui = win->gui;
	dc = win->dc;
	drawRect = win->drawRect;
	clientRect = win->clientRect;
	textRect = win->textRect;
	origin = win->origin;
	fontNum = win->fontNum;
	name = win->name;
	matScalex = win->matScalex;
	matScaley = win->matScaley;
	borderSize = win->borderSize;
	textAlign = win->textAlign;
	textAlignx = win->textAlignx;
	textAligny = win->textAligny;
	background = win->background;
	flags = static_cast<int>(win->flags);
	textShadow = win->textShadow;
	noClipBackground = win->noClipBackground;
	mParent = win->parent;
	translateFontNum = -1;

	visible.CopyFrom(win->visible);
	text.CopyFrom(win->text);
	rect.CopyFrom(win->rect);
	backColor.CopyFrom(win->backColor);
	matColor.CopyFrom(win->MatColor());
	foreColor.CopyFrom(win->foreColor);
	borderColor.CopyFrom(win->BorderColor());
	textScale.CopyFrom(win->textScale);
	rotate.CopyFrom(win->Rotate());
	backGroundName.CopyFrom(win->BackGroundName());
	// The rarely used properties may not exist for a window; hideCursor then keeps its own
	// default.
	if (win->Rare() != nullptr) {
		hideCursor.CopyFrom(win->Rare()->hideCursor);
	}
	anchor.CopyFrom(win->anchor);
	anchorTo.CopyFrom(win->AnchorTo());
	anchorFactor.CopyFrom(win->AnchorFactor());
	shear.data = win->shear;

	backGroundName.Update();
	if (backGroundName.bgName.Length() > 0 && declManager != nullptr) {
		const zxMaterial *mat = declManager->FindMaterial(backGroundName.bgName.c_str(), true);
		if (mat != nullptr) {
			mat->SetSort(SS_GUI);
			mat->SetImageClassifications(1);
		}
		background = mat;
	}
	// The variable gets the address of this record's background field, so the field must not move
	// while the variable is in use.
	backGroundName.SetMaterialPtr(&background);

	if (mParent != nullptr) {
		zxWinVar *const bound[] = { &text,	   &visible,   &rect,	&backColor,		 &matColor, &foreColor, &borderColor,
									&textScale, &rotate,	&shear, &backGroundName, &anchor,	&anchorTo,	&anchorFactor };
		for (zxWinVar *v : bound) {
			// Variables without a dictionary hold constants and need no updates. Without a parent
			// nothing is registered at all.
			if (v->GetDict() != nullptr) {
				mParent->AddUpdateVar(v);
			}
		}
	}
}

zxWinVar *zxSimpleWindow::GetWinVarByName(const char *n) {
	const std::pair<const char *, zxWinVar *> vars[] = {
		{ "background", &backGroundName }, { "visible", &visible },		{ "rect", &rect },
		{ "backColor", &backColor },	   { "matColor", &matColor },	{ "foreColor", &foreColor },
		{ "borderColor", &borderColor },   { "textScale", &textScale }, { "rotate", &rotate },
		{ "shear", &shear },			   { "text", &text },			{ "anchor", &anchor },
		{ "anchorTo", &anchorTo },		   { "anchorFactor", &anchorFactor }
	};
	for (const auto &v : vars) {
		if (zxStr::Icmp(n, v.first) == 0) {
			return v.second;
		}
	}
	return nullptr;
}

// Gives the code under which a transition stores its variable, such as 344 for rect, and records
// this window in owner. For a variable outside the table, such as text, it returns -1 and leaves
// owner untouched.
int zxSimpleWindow::GetWinVarOffset(zxWinVar *var, drawWin_t *owner) {
	const std::pair<zxWinVar *, int> codes[] = { { &rect, 344 },		{ &backColor, 392 }, { &matColor, 440 },
												 { &foreColor, 488 },	{ &borderColor, 584 }, { &textScale, 632 },
												 { &rotate, 664 },		{ &anchorFactor, 1656 } };
	for (const auto &c : codes) {
		if (c.first == var) {
			owner->simp = this;
			return c.second;
		}
	}
	return -1;
}

size_t zxSimpleWindow::Size() {
	return sizeof(*this) + name.Allocated() + strlen(text.GetName()) + text.data.Allocated() +
		   strlen(backGroundName.GetName()) + backGroundName.bgName.Allocated();
}
