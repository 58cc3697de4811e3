// Button and super windows: their keywords, part variables and three-part drawing.

#include "gui/ButtonWindow.h"

#include "zxlib/Parser.h"

void GUI_ParseVec2(zxParser *src, zxVec2 &out) {
	out.x = src->ParseFloat();
	src->ExpectTokenString(",");
	out.y = src->ParseFloat();
}

// Returns true even when no token is left and var stays as it was: the result tells the parser
// that the keyword was handled.
bool GUI_ParseKindVar(zxWindow *win, zxWinVar *var, zxParser *src) {
	zxToken token;
	if (src->ReadToken(&token)) {
		var->Init(token.c_str(), win);
	}
	return true;
}

// [SECTION] Button window

qvButtonWindow::qvButtonWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui) : zxWindow(dc, gui) {
	CommonInit();
}

void qvButtonWindow::CommonInit() {
	buttonMat.Reset();
	edgeWidth = -1.0f;
	hoverBorderColor.Set(1.0f, 1.0f, 1.0f, 1.0f);
}

// Shared by lookup and parsing. The names must stay in the order LEFT, MIDDLE, RIGHT, since the
// index goes straight to Part(). Null sends the callers on to the base class.
zxWinVar *qvButtonWindow::PartVar(const char *n) {
	static const char *const parts[qvBackgroundGroup::PARTS] = { "leftMat", "middleMat", "rightMat" };
	for (int i = 0; i < qvBackgroundGroup::PARTS; i++) {
		if (zxStr::Icmp(n, parts[i]) == 0) {
			return &buttonMat.Part(i).name;
		}
	}
	return nullptr;
}

zxWinVar *qvButtonWindow::GetWinVarByName(const char *n, bool fixup, drawWin_t **owner) {
	zxWinVar *part = PartVar(n);
	return part != nullptr ? part : zxWindow::GetWinVarByName(n, fixup, owner);
}

bool qvButtonWindow::ParseInternalVar(const char *n, zxParser *src) {
	if (zxWinVar *part = PartVar(n)) {
		return GUI_ParseKindVar(this, part, src);
	}
	if (zxStr::Icmp(n, "edgeWidth") == 0) {
		edgeWidth = src->ParseFloat();
		return true;
	}
	if (zxStr::Icmp(n, "hoverBorderColor") == 0) {
		ParseVec4(src, hoverBorderColor);
		return true;
	}
	return zxWindow::ParseInternalVar(n, src);
}

// Waits until parsing is done, so a script may give edgeWidth and the part names in any order.
void qvButtonWindow::PostParse() {
	buttonMat.Setup(edgeWidth);
}

void qvButtonWindow::Draw(int time, float x, float y) {
	// A copy, so the offset doesn't add up in the window's own rect from draw to draw.
	zxRectangle r = rect.data;
	r.x += x;
	r.y += y;
	buttonMat.Draw(dc, r, false, matScalex, matScaley, flags, MatColor().data);
	zxWindow::Draw(time, x, y);
}

// [SECTION] Super window

qvSuperWindow::qvSuperWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui) : zxWindow(dc, gui) {
	CommonInit();
}

void qvSuperWindow::CommonInit() {
	barMat.Reset();
	cornerSize.Set(-1.0f, -1.0f);
	edgeSize.Set(-1.0f, -1.0f);
	margins.Zero();
}

// No keyword reaches barMat.right. It stays without a material, and with both other parts set the
// group mirrors the corner image into the right end.
zxWinVar *qvSuperWindow::GetWinVarByName(const char *n, bool fixup, drawWin_t **owner) {
	if (zxStr::Icmp(n, "cornerMat") == 0) {
		return &barMat.left.name;
	}
	if (zxStr::Icmp(n, "topMat") == 0) {
		return &barMat.middle.name;
	}
	return zxWindow::GetWinVarByName(n, fixup, owner);
}

bool qvSuperWindow::ParseInternalVar(const char *n, zxParser *src) {
	// The value is still read, or the parser would take it for the next keyword.
	if (zxStr::Icmp(n, "leftMat") == 0) {
		zxStr ignored;
		ParseString(src, ignored);
		return true;
	}
	if (zxStr::Icmp(n, "cornerMat") == 0 || zxStr::Icmp(n, "topMat") == 0) {
		return GUI_ParseKindVar(this, GetWinVarByName(n), src);
	}
	if (zxStr::Icmp(n, "cornerSize") == 0) {
		GUI_ParseVec2(src, cornerSize);
		return true;
	}
	if (zxStr::Icmp(n, "edgeSize") == 0) {
		GUI_ParseVec2(src, edgeSize);
		return true;
	}
	if (zxStr::Icmp(n, "margins") == 0) {
		ParseVec4(src, margins);
		return true;
	}
	return zxWindow::ParseInternalVar(n, src);
}

void qvSuperWindow::PostParse() {
	// The corner width serves both ends: with 16 in a bar 200 wide, the top image gets 168 between
	// them. Left at -1, the ends follow the image proportions.
	barMat.Setup(cornerSize.x);
}

void qvSuperWindow::Draw(int time, float x, float y) {
	const float h = cornerSize.y;
	zxRectangle r = rect.data;
	r.x += x;
	r.y += y;
	// The top bar needs more than two bar heights: with h at 16, a window 40 high gets both bars,
	// one of exactly 32 only the bottom one.
	if (r.h > 2.0f * h) {
		barMat.Draw(dc, zxRectangle(r.x, r.y, r.w, h), false, matScalex, matScaley, flags, MatColor().data);
	}
	// The bottom bar is the top one upside down.
	barMat.Draw(dc, zxRectangle(r.x, r.y + r.h - h, r.w, -h), false, matScalex, matScaley, flags, MatColor().data);
	// Comes last, so the base window's own drawing lands over the bars.
	zxWindow::Draw(time, x, y);
}
