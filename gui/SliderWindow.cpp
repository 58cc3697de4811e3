// The slider: keywords, the variable binding, the thumb's placement, keys and dragging.

#include "gui/SliderWindow.h"

#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/KeyInput.h"
#include "gui/KeywordTable.h"
#include "gui/UserInterfaceLocal.h"
#include "renderer/DeviceContext.h"
#include "renderer/Material.h"
#include "sys/Sys.h"

// Keeps one number in step in three places: the slider's value, the GUI state entry named after
// the cvar, and the cvar itself. PostParse binds the cvar; keys and dragging then change value,
// and ValueChanged passes it through the state to the cvar, or to the buddy window if there is
// one. Draw reads the cvar back, limits the value to the range and places the thumb, whose
// rectangle the key handler uses until the next draw. The free functions at the top serve windows
// in general: material lookup, cvar group events, own variables, scroll bars and hover colour.
const zxMaterial *GUI_FindGuiMaterial(const char *name, float *width, float *height) {
	const zxMaterial *mat = declManager != nullptr ? declManager->FindMaterial(name, true) : nullptr;
	float w = 0.0f, h = 0.0f;
	if (mat != nullptr) {
		mat->SetSort(SS_GUI);
		// Without a stage image the size stays 0 by 0, which Draw takes as a sign to ask again
		// later.
		if (mat->GetNumStages() > 0 && mat->GetStage(0)->texture.image != nullptr) {
			w = static_cast<float>(mat->GetImageWidth());
			h = static_cast<float>(mat->GetImageHeight());
		}
	}
	if (width != nullptr) {
		*width = w;
	}
	if (height != nullptr) {
		*height = h;
	}
	return mat;
}

// Returns 1 for a read, 2 for a write and 0 for anything else. With group "audio", the event "cvar
// read audio" gives 1, since the text after the 10-character prefix must equal the group exactly,
// including case.
int GUI_CvarGroupEvent(const char *eventName, const char *group) {
	if (strncmp(eventName, "cvar read ", 10) == 0 && strcmp(eventName + 10, group) == 0) {
		return 1;
	}
	if (strncmp(eventName, "cvar write ", 11) == 0 && strcmp(eventName + 11, group) == 0) {
		return 2;
	}
	return 0;
}

zxWinVar *GUI_OwnWinVar(const char *n, const zxKeywordTable &names, zxWinVar *const *vars, drawWin_t **owner) {
	const int i = names.Find(n);
	if (i < 0) {
		return nullptr;
	}
	// A null owner tells the caller that the variable belongs to the window itself. When the name
	// is not found, owner is left as it was for the base class lookup.
	if (owner != nullptr) {
		*owner = nullptr;
	}
	return vars[i];
}

// The bar has to be in both lists: children makes it part of the window tree, and drawWindows
// gives it its place in the drawing. The buddy link makes the bar report its changes to owner
// instead of to a cvar.
void GUI_AttachScrollBar(zxWindow *owner, zxSliderWindow *bar) {
	if (owner->gui != nullptr) {
		owner->gui->NoteWindowName(bar->GetName());
	}
	bar->parent = owner;
	bar->childID = owner->children.Append(bar);
	owner->NoteChildAppended(bar);
	drawWin_t dw;
	dw.win = bar;
	owner->drawWindows.Append(dw);
	bar->SetBuddy(owner);
}

const zxVec4 &GUI_HoverColor(zxWindow *win) {
	zxUserInterfaceLocal *gui = win->GetGui();
	// The hover flag alone is not enough, as the cursor may have left since it was set. In that
	// case the flag is cleared here as well, so this getter changes the window.
	if (win->hover && !win->noEvents.data && gui != nullptr && win->Contains(gui->CursorX(), gui->CursorY())) {
		return win->HoverColor().data;
	}
	win->hover = false;
	return win->foreColor.data;
}

zxSliderWindow::zxSliderWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui) : zxWindow(dc, gui) {
	value = 0.0f;
	low = 0.0f;
	high = 100.0f;
	thumbWidth = thumbHeight = 0.0f;
	stepSize = 1.0f;
	thumbRect = zxRectangle(0.0f, 0.0f, 0.0f, 0.0f);
	vertical = verticalFlip = scrollbar = false;
	buddyWin = nullptr;
	cvar = nullptr;
	cvar_init = false;
	liveUpdate.data = true;
	thumbMat = GUI_FindGuiMaterial("_default");
}

zxWinVar *zxSliderWindow::GetWinVarByName(const char *n, bool fixup, drawWin_t **owner) {
	static const char *const names[] = { "value", "cvar", "liveUpdate", "cvarGroup" };
	static const zxKeywordTable table(names, 4, true);
	// The order must match names, because the index found in the table picks the entry here. The
	// table is static and shared, but these addresses differ for each slider.
	zxWinVar *const vars[] = { &value, &cvarStr, &liveUpdate, &cvarGroup };
	zxWinVar *own = GUI_OwnWinVar(n, table, vars, owner);
	return own != nullptr ? own : zxWindow::GetWinVarByName(n, fixup, owner);
}

bool zxSliderWindow::ParseInternalVar(const char *n, zxParser *src) {
	enum { STEPSIZE, STEP, LOW, HIGH, VERTICAL, VERTICALFLIP, SCROLLBAR, THUMBSHADER, COUNT };
	static const char *const names[COUNT] = { "stepsize", "step",		  "low",	   "high",
											  "vertical", "verticalflip", "scrollbar", "thumbshader" };
	static const zxKeywordTable table(names, COUNT, true);
	// The enum and the names array must stay in the same order, since the index found is used as
	// the case label. Unknown words go on to the base class.
	switch (table.Find(n)) {
	case STEPSIZE:
	case STEP:
		stepSize = src->ParseFloat();
		return true;
	case LOW:
		low = src->ParseFloat();
		return true;
	case HIGH:
		high = src->ParseFloat();
		return true;
	case VERTICAL:
		vertical = src->ParseBool();
		return true;
	case VERTICALFLIP:
		verticalFlip = src->ParseBool();
		return true;
	case SCROLLBAR:
		scrollbar = src->ParseBool();
		return true;
	case THUMBSHADER:
		ParseString(src, thumbShader);
		// Looked up at once so that the material loads with the GUI.
		GUI_FindGuiMaterial(thumbShader.c_str());
		return true;
	default:
		return zxWindow::ParseInternalVar(n, src);
	}
}

void zxSliderWindow::PostParse() {
	zxWindow::PostParse();
	value = 0.0f;
	thumbMat = GUI_FindGuiMaterial(thumbShader.Length() > 0 ? thumbShader.c_str() : "_default", &thumbWidth,
								   &thumbHeight);
	flags |= WIN_HOLDCAPTURE | WIN_CANFOCUS;
	InitCvar();
}

// Sets up a slider made in code instead of parsed. Neither PostParse nor InitCvar runs here, so
// the range comes from SetRange and the value from whoever owns the slider.
void zxSliderWindow::InitWithDefaults(const char *n, const zxRectangle &r, const zxVec4 &fore, const zxVec4 &mat,
									  const char *bg, const char *thumb, bool vert, bool bar) {
	SetInitialState(n);
	rect = r;
	foreColor = fore;
	MutableMatColor() = mat;
	thumbMat = GUI_FindGuiMaterial(thumb, &thumbWidth, &thumbHeight);
	background = GUI_FindGuiMaterial(bg);
	flags |= WIN_HOLDCAPTURE;
	vertical = vert;
	scrollbar = bar;
}

void zxSliderWindow::SetRange(float l, float h, float step) {
	low = l;
	high = h;
	stepSize = step;
}

void zxSliderWindow::InitCvar() {
	// A slider with a buddy needs no cvar, so only one without a buddy is warned about. With
	// neither, Draw and DrawBackground show nothing.
	if (cvarStr.Length() == 0) {
		if (buddyWin == nullptr) {
			common->Warning("zxSliderWindow::InitCvar: gui '%s' window '%s' has an empty cvar string",
							gui != nullptr ? gui->GetSourceFile() : "", GetName());
		}
		cvar_init = true;
		cvar = nullptr;
		return;
	}
	cvar = cvarSystem->Find(cvarStr.c_str());
	if (cvar == nullptr) {
		if (strcmp(cvarStr.c_str(), "s_musicvolume_dB") != 0) {
			common->Warning("zxSliderWindow::InitCvar: gui '%s' window '%s' references undefined cvar '%s'",
							gui != nullptr ? gui->GetSourceFile() : "", GetName(), cvarStr.c_str());
		}
		cvar_init = true;
	}
}

// Brings cvar and state together: reading copies the cvar into the state, writing copies the state
// into the cvar. If liveUpdate is off, only forced calls get through, which come from Activate and
// the group events, so a changed value waits in the state until a write event.
void zxSliderWindow::UpdateCvar(bool read, bool force) {
	if (buddyWin != nullptr || cvar == nullptr || gui == nullptr || (!force && !liveUpdate.data)) {
		return;
	}
	// Loaded before the comparison, so value is right even when both sides already agree and
	// nothing is copied.
	value = cvar->GetFloat();
	const float stateValue = gui->GetStateFloat(cvarStr.c_str());
	if (value.data == stateValue) {
		return;
	}
	if (read) {
		gui->SetStateFloat(cvarStr.c_str(), value.data);
	} else {
		value = stateValue;
		cvar->SetFloat(value.data);
	}
}

void zxSliderWindow::Activate(bool activate, zxStr &act) {
	zxWindow::Activate(activate, act);
	if (activate) {
		UpdateCvar(true, true);
	}
}

void zxSliderWindow::RunNamedEvent(const char *eventName) {
	const int which = GUI_CvarGroupEvent(eventName, cvarGroup.c_str());
	if (which != 0) {
		UpdateCvar(which == 1, true);
	}
}

void zxSliderWindow::ValueChanged() {
	if (buddyWin != nullptr) {
		buddyWin->HandleBuddyUpdate(this);
		return;
	}
	if (gui != nullptr) {
		gui->SetStateFloat(cvarStr.c_str(), value.data);
	}
	UpdateCvar(false);
}

const char *zxSliderWindow::HandleEvent(const sysEvent_t *event, bool *) {
	if (event->evType != SE_KEY || event->evValue2 == 0) {
		return "";
	}
	const int key = event->evValue;
	// Capture comes first because RouteMouseCoords does nothing without WIN_CAPTURE. The direct
	// call moves the thumb to the cursor on the press, before the mouse has moved.
	if (key == K_MOUSE1) {
		(parent != nullptr ? parent : this)->SetCapture(this);
		RouteMouseCoords(0.0f, 0.0f);
		return "";
	}
	const float cy = gui != nullptr ? gui->CursorY() : 0.0f;
	// The second mouse button steps towards the cursor, judged by the thumb's top edge from the
	// last Draw. A cursor exactly on that edge changes nothing.
	if (key == K_RIGHTARROW || key == K_KP_RIGHTARROW || (key == K_MOUSE2 && cy > thumbRect.y)) {
		value = value.data + stepSize;
	} else if (key == K_LEFTARROW || key == K_KP_LEFTARROW || (key == K_MOUSE2 && cy < thumbRect.y)) {
		value = value.data - stepSize;
	}
	ValueChanged();
	return "";
}

const char *zxSliderWindow::RouteMouseCoords(float, float) {
	if (!(flags & WIN_CAPTURE) || gui == nullptr) {
		return "";
	}
	// The cursor runs over the track the thumb's centre is drawn on: half a thumb in from
	// either end.
	const float thumb = vertical ? thumbHeight : thumbWidth;
	// For a horizontal slider at x 100, 120 wide with a thumb of 20, start is 110 and length 100.
	// A cursor at 160 gives p = 0.5, which is 50 in a range of 0 to 100.
	const float start = (vertical ? actualY : actualX) + thumb * 0.5f;
	const float length = (vertical ? drawRect.h : drawRect.w) - thumb;
	const float at = vertical ? gui->CursorY() : gui->CursorX();
	float p;
	if (at < start) {
		p = 0.0f;
	} else if (at > start + length || length <= 0.0f) {
		p = 1.0f;
	} else {
		p = (at - start) / length;
	}
	if (vertical && verticalFlip) {
		// Screen y grows downwards, so p is 0 at the top. Flipped, the top stands for high and the
		// bottom for low; Draw applies the same flip, and the two must agree.
		p = 1.0f - p;
	}
	value = low + (high - low) * p;
	ValueChanged();
	return "";
}

void zxSliderWindow::Draw(int, float, float) {
	if (cvar == nullptr && buddyWin == nullptr) {
		return;
	}
	// The image size may still have been unknown in PostParse, so it is asked for again until both
	// sides are nonzero.
	if ((thumbWidth == 0.0f || thumbHeight == 0.0f) && thumbMat != nullptr && thumbMat->GetNumStages() > 0 &&
		thumbMat->GetStage(0)->texture.image != nullptr) {
		thumbWidth = static_cast<float>(thumbMat->GetImageWidth());
		thumbHeight = static_cast<float>(thumbMat->GetImageHeight());
	}
	UpdateCvar(true);
	if (value.data > high) {
		value = high;
	} else if (value.data < low) {
		value = low;
	}
	const float range = high - low;
	// An empty or reversed range would make the division below meaningless. Written with a
	// negation, the test also stops a NaN.
	if (!(range > 0.0f)) {
		return;
	}
	// This reverses RouteMouseCoords: 50 in a range of 0 to 100 gives 0.5, so a thumb of 20 on a
	// 120 wide slider at x 100 starts at 150. Its centre is then at 160, right where the cursor
	// was.
	float p = (value.data - low) / range;
	if (vertical) {
		if (verticalFlip) {
			p = 1.0f - p;
		}
		thumbRect = zxRectangle(drawRect.x, drawRect.y + (drawRect.h - thumbHeight) * p, thumbWidth, thumbHeight);
	} else {
		thumbRect = zxRectangle(drawRect.x + (drawRect.w - thumbWidth) * p, drawRect.y, thumbWidth, thumbHeight);
	}
	zxVec4 color = GUI_HoverColor(this);
	// A drag may take the cursor outside the window, where GUI_HoverColor would drop the
	// highlight; holding the capture keeps it on.
	if (flags & WIN_CAPTURE) {
		color = HoverColor().data;
		hover = true;
	}
	dc->DrawMaterial(thumbRect.x, thumbRect.y, thumbRect.w, thumbRect.h, thumbMat, color, 1.0f, 1.0f);
	if (flags & WIN_FOCUS) {
		dc->DrawRect(thumbRect.x + 1.0f, thumbRect.y + 1.0f, thumbRect.w - 2.0f, thumbRect.h - 2.0f, 1.0f, color);
	}
}

void zxSliderWindow::DrawBackground(const zxRectangle &r) {
	if ((cvar == nullptr && buddyWin == nullptr) || !(high - low > 0.0f)) {
		return;
	}
	zxRectangle track = r;
	// Half a thumb is cut from each end, so the thumb's centre travels exactly from one end of the
	// drawn track to the other. A 120 long slider with a thumb of 20 gets a track of 100 starting
	// 10 in. A scroll bar fills its whole rectangle instead.
	if (!scrollbar) {
		if (vertical) {
			track.y += thumbHeight * 0.5f;
			track.h -= thumbHeight;
		} else {
			track.x += thumbWidth * 0.5f;
			track.w -= thumbWidth;
		}
	}
	zxWindow::DrawBackground(track);
}
