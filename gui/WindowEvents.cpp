// The run-time of a window tree: layout for hit tests, key and mouse routing with focus,
// capture and hover, the time line with its transitions, named events and activation.

#include <cstring>

#include "framework/Common.h"
#include "framework/KeyInput.h"
#include "sys/Sys.h"
#include "gui/SimpleWindow.h"
#include "gui/UserInterfaceLocal.h"
#include "gui/Window.h"
#include "renderer/DeviceContext.h"
#include "renderer/Material.h"

namespace {

// Whether an onAction / onActionRelease already ran during the current desktop event.
bool actionDownRun = false;
bool actionUpRun = false;

zxWindow *Desktop(const zxWindow *win) {
	return win->GetGui() != nullptr ? win->GetGui()->GetDesktop() : nullptr;
}

bool TakesEvents(zxWindow *w) {
	return w->visible.data && !w->noEvents.data;
}

// A child's script commands join the desktop's.
void MoveCommand(zxWindow *from, zxWindow *to) {
	// Without a desktop the command is dropped; when from is the desktop itself it stays where it
	// is.
	if (from->Cmd().Length() > 0) {
		if (to != nullptr && to != from) {
			to->AddCommand(from->Cmd().c_str());
		}
		if (to != from) {
			from->ClearCmd();
		}
	}
}

// The window's answer to the event when it has one; null for the empty text.
const char *Answer(zxWindow *w, const sysEvent_t *event, bool *updateVisuals) {
	const char *res = w->HandleEvent(event, updateVisuals);
	return res != nullptr && res[0] != '\0' ? res : nullptr;
}

}  // namespace

// [SECTION] Layout

void zxWindow::CalcClientRect(float xofs, float yofs) {
	GUI_LayoutRects(rect.data, flags, parent != nullptr ? &parent->rect.data : nullptr, borderSize, textAlignx,
					textAligny, xofs, yofs, drawRect, clientRect, textRect, origin);
}

void zxWindow::CalcRects(float x, float y) {
	// The rectangles start relative to the parent, are shifted to screen position for actualX and
	// the children, and are shifted back at the end. A child at rect.x 5 inside a client area at
	// 10 gets actualX 15 and keeps drawRect.x 5. textRect is not moved, since nothing here reads
	// it.
	CalcClientRect(0.0f, 0.0f);
	drawRect.x += x;
	drawRect.y += y;
	clientRect.x += x;
	clientRect.y += y;
	actualX = drawRect.x;
	actualY = drawRect.y;
	for (int i = 0; i < drawWindows.Num(); i++) {
		if (drawWindows[i].win != nullptr) {
			drawWindows[i].win->CalcRects(clientRect.x + xOffset, clientRect.y + yOffset);
		}
	}
	drawRect.x -= x;
	drawRect.y -= y;
	clientRect.x -= x;
	clientRect.y -= y;
}

namespace {

// The summed window positions outward, truncated at every step.
void WindowOffset(const zxWindow *win, int &x, int &y) {
	x = 0;
	y = 0;
	for (const zxWindow *w = win; w != nullptr; w = w->GetParent()) {
		// The sum is cut at each level, so 10.6 inside 5.7 gives 10 and then 15, not 16. Both
		// conversions use this same offset and so undo each other.
		x = GUI_TruncToInt(x + w->rect.data.x);
		y = GUI_TruncToInt(y + w->rect.data.y);
	}
}

}  // namespace

void zxWindow::ScreenToClient(zxRectangle *r) const {
	int x, y;
	WindowOffset(this, x, y);
	r->x -= x;
	r->y -= y;
}

void zxWindow::ClientToScreen(zxRectangle *r) const {
	int x, y;
	WindowOffset(this, x, y);
	r->x += x;
	r->y += y;
}

void zxWindow::SetVisible(bool on) {
	visible = on;
	for (int i = 0; i < drawWindows.Num(); i++) {
		if (drawWindows[i].win != nullptr) {
			// A child's own earlier setting is overwritten all the way down; simple windows are
			// not touched.
			drawWindows[i].win->SetVisible(on);
		}
	}
}

void zxWindow::UpdateWinVars() {
	for (int i = 0; i < updateVars.Num(); i++) {
		updateVars[i]->Update();
	}
}

// [SECTION] Hit tests, focus and capture

bool zxWindow::AnchoredContains(zxRectangle r, float x, float y) const {
	zxVec2 scale, offset;
	if (dc->GetScreenParams(anchor.data, AnchorTo().data, AnchorFactor().data, scale, offset)) {
		// x 10 and width 20 with scale 0.5 and offset 100 cover 105 to 115. When the call returns
		// false the rectangle is used unscaled.
		r = zxRectangle(r.x * scale.x + offset.x, r.y * scale.y + offset.y, r.w * scale.x, r.h * scale.y);
	}
	if (r.w == 0.0f && r.h == 0.0f) {
		return false;
	}
	return x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h;
}

bool zxWindow::Contains(float x, float y) const {
	// The size comes from drawRect but the position from the last CalcRects or Redraw, since
	// drawRect itself is left relative to the parent.
	zxRectangle r = drawRect;
	r.x = actualX;
	r.y = actualY;
	return Contains(r, x, y);
}

int zxWindow::GetChildIndex(const zxWindow *win) const {
	for (int i = 0; i < drawWindows.Num(); i++) {
		if (drawWindows[i].win == win) {
			return i;
		}
	}
	return -1;
}

zxWindow *zxWindow::SetFocus(zxWindow *win, bool) {
	// Null means that the window was refused or that nothing had the focus before; the result
	// alone cannot tell these apart.
	if (win == nullptr || !(win->flags & WIN_CANFOCUS)) {
		return nullptr;
	}
	zxWindow *desktop = Desktop(this);
	if (desktop == nullptr) {
		desktop = this;
	}
	zxWindow *last = desktop->focusedChild;
	if (last != nullptr) {
		// The old holder is told before the new one, and the record is kept on the desktop so that
		// the tree has a single focused window.
		last->ClearFlag(WIN_FOCUS);
		last->LoseFocus();
	}
	win->SetFlag(WIN_FOCUS);
	win->GainFocus();
	desktop->focusedChild = win;
	return last;
}

zxWindow *zxWindow::SetCapture(zxWindow *win) {
	zxWindow *lost = nullptr;
	// Only this window's direct children are searched for the old holder, yet the new one is
	// recorded on the desktop, where RouteMouseCoords looks for it.
	for (int i = 0; i < children.Num(); i++) {
		if (children[i]->flags & WIN_CAPTURE) {
			lost = children[i];
			lost->LoseCapture();
			break;
		}
	}
	win->SetFlag(WIN_CAPTURE);
	win->GainCapture();
	zxWindow *desktop = Desktop(this);
	(desktop != nullptr ? desktop : this)->captureChild = win;
	return lost;
}

void zxWindow::BringToTop(zxWindow *win) {
	if (win == nullptr || !(win->flags & WIN_MODAL)) {
		return;
	}
	const int at = children.FindIndex(win);
	if (at < 0) {
		return;
	}
	// Mouse tests walk children from the end, so the last place is the top. drawWindows, which
	// sets the drawing order, is not changed.
	children.RemoveIndex(at);
	children.Append(win);
}

void zxWindow::SetChildWinVarVal(const char *childName, const char *var, const char *value) {
	drawWin_t *dw = FindChildByName(childName);
	if (dw == nullptr) {
		return;
	}
	zxWinVar *v = dw->win != nullptr ? dw->win->GetWinVarByName(var) : (dw->simp != nullptr ? dw->simp->GetWinVarByName(var) : nullptr);
	if (v != nullptr) {
		v->Set(value);
		v->SetEval(false);
	}
}

// [SECTION] Events

void zxWindow::MouseEnter() {
	if (!noEvents.data) {
		RunScript(ON_MOUSEENTER);
	}
}

void zxWindow::MouseExit() {
	if (!noEvents.data) {
		RunScript(ON_MOUSEEXIT);
	}
}

const char *zxWindow::RouteMouseCoords(float xd, float yd) {
	if ((flags & WIN_DESKTOP) && captureChild != nullptr) {
		return captureChild->RouteMouseCoords(xd, yd);
	}
	// A coordinate of -2000 ends the routing and leaves overChild as it was. Otherwise the hit
	// test uses the GUI's cursor position, not these two arguments.
	if (xd == -2000.0f || yd == -2000.0f) {
		return "";
	}
	zxWindow *desktop = Desktop(this);
	const float cx = gui != nullptr ? gui->CursorX() : 0.0f;
	const float cy = gui != nullptr ? gui->CursorY() : 0.0f;
	for (int i = children.Num() - 1; i >= 0; i--) {
		zxWindow *child = children[i];
		// The rectangle first: most children miss, and it reads only their first line.
		if (!child->Contains(child->drawRect, cx, cy) || !TakesEvents(child)) {
			continue;
		}
		if (dc != nullptr) {
			dc->SetCursor(child->cursor);
		}
		child->hover = true;
		// Entering a child stops at that child; its own children see the cursor only from the next
		// movement on, through the branch below. The exit script runs before the enter script, and
		// their commands are handed to the desktop in that order.
		if (overChild != child) {
			if (overChild != nullptr) {
				overChild->MouseExit();
				MoveCommand(overChild, desktop);
			}
			overChild = child;
			overChild->MouseEnter();
			MoveCommand(overChild, desktop);
		} else if (!(child->flags & WIN_HOLDCAPTURE)) {
			child->RouteMouseCoords(xd, yd);
		}
		return "";
	}
	if (overChild != nullptr) {
		overChild->MouseExit();
		MoveCommand(overChild, desktop);
		overChild = nullptr;
	}
	return "";
}

const char *zxWindow::HandleEvent(const sysEvent_t *event, bool *updateVisuals) {
	ClearCmd();
	const bool isDesktop = (flags & WIN_DESKTOP) != 0;
	if (isDesktop) {
		// HandleEvent calls itself down the tree, so only the desktop, where an event enters, may
		// clear these; a child doing so would lose what a deeper window has run.
		actionDownRun = false;
		actionUpRun = false;
		if (expressionRegisters.Num() > 0 && ops.Num() > 0) {
			EvalRegs(-1, true);
		}
		// Transitions and scripts run first because they can move windows; CalcRects then
		// refreshes the positions that the hit tests below rely on.
		RunTimeEvents(gui != nullptr ? gui->GetTime() : 0);
		CalcRects(0.0f, 0.0f);
		if (dc != nullptr) {
			dc->SetCursor(zxDeviceContext::CURSOR_MENU);
		}
	}
	const float cx = gui != nullptr ? gui->CursorX() : 0.0f;
	const float cy = gui != nullptr ? gui->CursorY() : 0.0f;
	// Below the desktop this is null, so the focused window is given a key once, by the desktop,
	// and does not pass it on to a focused child.
	zxWindow *focused = isDesktop ? focusedChild : nullptr;

	if (TakesEvents(this)) {
		if (event->evType == SE_KEY) {
			if (expressionRegisters.Num() > 0) {
				EvalRegs(-1, true);
			}
			if (updateVisuals != nullptr) {
				*updateVisuals = true;
			}
			const int key = event->evValue;
			const bool down = event->evValue2 != 0;
			zxWindow *desktop = Desktop(this);
			if ((key == K_MOUSE1 || key == K_MOUSE2) && !down && desktop != nullptr &&
				desktop->captureChild != nullptr) {
				// The release that ends a capture is used up here: it is not routed to the
				// children and runs no release script below.
				desktop->captureChild->LoseCapture();
				desktop->captureChild = nullptr;
				return "";
			}
			// A child under the cursor, raised and focused by a press.
			auto pressed = [&](zxWindow *child) {
				if (!child->Contains(child->drawRect, cx, cy) || !TakesEvents(child)) {
					return false;
				}
				if (down) {
					// The callers walk children backwards while this moves one to the end. Only
					// places from the child's upward shift: with A, B, C and B raised the list is
					// A, C, B, and the next index, 0, is still A.
					BringToTop(child);
					SetFocus(child);
				}
				return true;
			};
			if (key == K_MOUSE1) {
				for (int i = children.Num() - 1; i >= 0; i--) {
					zxWindow *child = children[i];
					if (!pressed(child)) {
						continue;
					}
					if (down && (child->flags & WIN_HOLDCAPTURE)) {
						SetCapture(child);
					}
					// Inside the client area the child gets the event itself. An empty answer lets
					// the walk go on to windows underneath, unless the child is modal.
					if (child->Contains(child->clientRect, cx, cy)) {
						SetFocus(child);
						if (const char *res = Answer(child, event, updateVisuals)) {
							return res;
						}
						if (child->flags & WIN_MODAL) {
							return "";
						}
					} else if (down) {
						SetFocus(child);
						// A press on the frame, outside the client area, captures the mouse for a
						// movable child; in edit mode being movable is not required.
						if ((child->flags & WIN_MOVABLE) || gui_edit.GetBool()) {
							SetCapture(child);
						}
						return "";
					}
				}
				if (down && !actionDownRun) {
					actionDownRun = RunScript(ON_ACTION);
				} else if (!actionUpRun) {
					actionUpRun = RunScript(ON_ACTIONRELEASE);
				}
			} else if (key == K_MOUSE2) {
				for (int i = children.Num() - 1; i >= 0; i--) {
					zxWindow *child = children[i];
					if (!pressed(child)) {
						continue;
					}
					if (child->Contains(child->clientRect, cx, cy) ||
						(desktop != nullptr && child == desktop->captureChild)) {
						const bool capture = gui_edit.GetBool() ? (child->flags & WIN_SELECTED) != 0
																: (child->flags & WIN_MOVABLE) != 0;
						if (capture) {
							SetCapture(child);
						}
						if (const char *res = Answer(child, event, updateVisuals)) {
							return res;
						}
						if (child->flags & WIN_MODAL) {
							return "";
						}
					}
				}
			} else if (key == K_MOUSE3) {
				if (gui_edit.GetBool()) {
					for (int i = 0; i < children.Num(); i++) {
						zxWindow *child = children[i];
						const zxRectangle &r = child->drawRect;
						if (down && cx >= r.x && cx <= r.x + r.w && cy >= r.y && cy <= r.y + r.h) {
							child->flags ^= WIN_SELECTED;
							if (child->flags & WIN_SELECTED) {
								// Selecting moves the mark from this window to the child and ends
								// the event with an answer; clearing a child's mark lets the loop
								// go on.
								flags &= ~WIN_SELECTED;
								return "childsel";
							}
						}
					}
				}
			} else if (key == K_TAB && down) {
				if (focused != nullptr) {
					if (const char *res = Answer(focused, event, updateVisuals)) {
						return res;
					}
					// The focus moves only if the focused window gave no answer to Tab, so a
					// window can keep the key for itself.
					CycleFocus(zxKeyInput::IsDown(K_SHIFT) ? -1 : 1);
				}
			} else if (key == K_ESCAPE && down) {
				if (focused != nullptr) {
					if (const char *res = Answer(focused, event, updateVisuals)) {
						return res;
					}
				}
				RunScript(ON_ESC);
			} else if (key == K_ENTER) {
				if (focused != nullptr) {
					if (const char *res = Answer(focused, event, updateVisuals)) {
						return res;
					}
				}
				if (flags & WIN_WANTENTER) {
					RunScript(down ? ON_ACTION : ON_ACTIONRELEASE);
				}
			} else if (focused != nullptr) {
				// Releases of Tab and Escape arrive here too, because their branches above test
				// for a press.
				if (const char *res = Answer(focused, event, updateVisuals)) {
					return res;
				}
			}
		} else if (event->evType == SE_MOUSE || event->evType == SE_MOUSE_ABS) {
			if (updateVisuals != nullptr) {
				*updateVisuals = true;
			}
			const char *res =
				RouteMouseCoords(static_cast<float>(event->evValue), static_cast<float>(event->evValue2));
			if (res != nullptr && res[0] != '\0') {
				return res;
			}
		} else if (event->evType == SE_CHAR) {
			if (focused != nullptr) {
				if (const char *res = Answer(focused, event, updateVisuals)) {
					return res;
				}
			}
		}
	}
	if (gui == nullptr) {
		return "";
	}
	// Runs at each level of the dispatch, so a child hands over its own commands, and a non-empty
	// result then ends the walk in its parent. Clearing afterwards prevents a second delivery.
	const char *ret = gui->FinishEvent(Cmd().c_str());
	ClearCmd();
	return ret;
}

void zxWindow::CycleFocus(int direction) {
	zxWindow *start = Desktop(this) != nullptr ? Desktop(this)->focusedChild : focusedChild;
	if (start == nullptr) {
		return;
	}
	zxWindow *child = start;
	zxWindow *container = child->parent;
	if (container == nullptr) {
		return;
	}
	// The search starts beside the focused window. A focusable window is taken, a group is entered
	// at its near end, and the rest is stepped over: from index 0, with a label at 1 and a group
	// at 2, Tab reaches the group's first window.
	int index = container->GetChildIndex(child) + direction;
	for (;;) {
		while (index >= 0 && index < container->GetChildCount()) {
			zxWindow *test = container->GetChild(index);
			if (test == start) {
				return;
			}
			if (test != nullptr && TakesEvents(test)) {
				if (test->flags & WIN_CANFOCUS) {
					SetFocus(test);
					return;
				}
				if (test->GetChildCount() > 0) {
					container = test;
					index = direction > 0 ? 0 : test->GetChildCount() - 1;
					continue;
				}
			}
			index += direction;
		}
		if (container->parent == nullptr || (container->parent->flags & WIN_DESKTOP)) {
			return;
		}
		// This container is used up, so the search goes on beside it one level higher. There is no
		// wrap: when it runs out the focus stays where it was.
		child = container;
		container = child->parent;
		index = container->GetChildIndex(child) + direction;
	}
}

// [SECTION] Time line and transitions

bool zxWindow::RunScript(int n) {
	zxGuiScriptList *script = n >= 0 && n < SCRIPT_COUNT ? Script(n) : nullptr;
	if (script == nullptr) {
		return false;
	}
	script->Execute(this);
	return true;
}

bool zxWindow::RunScriptList(zxGuiScriptList *list) {
	if (list == nullptr) {
		return false;
	}
	list->Execute(this);
	return true;
}

bool zxWindow::RunTimeEvents(int time) {
	// Wide: a saved game restores any clock readings.
	if (static_cast<long long>(time) - lastTimeRun < 16) {
		// After a run at 1000 a call at 1015 is ignored and one at 1016 runs. The children are
		// skipped with it, so Redraw and HandleEvent close together cause one update.
		return false;
	}
	lastTimeRun = time;
	UpdateWinVars();
	if (expressionRegisters.Num() > 0 && ops.Num() > 0) {
		EvalRegs(-1, true);
	}
	if (flags & WIN_INTRANSITION) {
		Transition();
	}
	Time();
	RunScript(ON_FRAME);
	const int count = children.Num();
	// A script may change the list: children beyond the first count wait for the next run, and the
	// second test stops the walk when the list has shrunk.
	for (int i = 0; i < count && i < children.Num(); i++) {
		children[i]->RunTimeEvents(time);
	}
	return true;
}

void zxWindow::Time() {
	if (NoTime().data) {
		return;
	}
	const int now = gui != nullptr ? gui->GetTime() : 0;
	// -1 stands for a clock not yet started; it starts at the first run.
	if (timeLine == -1) {
		timeLine = now;
	}
	ClearCmd();
	for (int i = 0; rare != nullptr && i < rare->timeLineEvents.Num(); i++) {
		zxTimeLineEvent *ev = rare->timeLineEvents[i];
		if (ev->pending && ev->time <= static_cast<long long>(now) - timeLine) {
			// Cleared before the script runs, so that a ResetTime made from it can arm this event
			// again. An event at 500 with timeLine 2000 fires in the first run at 2500 or later.
			ev->pending = false;
			RunScriptList(ev->event);
		}
	}
	if (gui != nullptr && gui->Active() && Cmd().Length() > 0) {
		gui->AddPendingCommand(Cmd().c_str());
	}
	// Handed on (or dropped while inactive): the desktop's event answer must not repeat it.
	ClearCmd();
}

void zxWindow::ResetTime(int t) {
	const int now = gui != nullptr ? gui->GetTime() : 0;
	// Places the clock so that t has already elapsed: now 3000 and t 500 give 2500. Events from t
	// onward are armed again, earlier ones keep their state.
	timeLine = now - t;
	for (int i = 0; rare != nullptr && i < rare->timeLineEvents.Num(); i++) {
		if (rare->timeLineEvents[i]->time >= t) {
			rare->timeLineEvents[i]->pending = true;
		}
	}
	if (rare == nullptr) {
		return;
	}
	rare->noTime = false;
	zxList<zxTransitionData> &transitions = rare->transitions;
	// Walked backwards so that removing an entry does not skip the next one.
	for (int i = transitions.Num() - 1; i >= 0; i--) {
		if (transitions[i].data != nullptr && transitions[i].interp.IsDone(static_cast<float>(now))) {
			transitions.RemoveIndex(i);
		}
	}
}

void zxWindow::AddTransition(zxWinVar *dest, const zxVec4 &from, const zxVec4 &to, int time, float accelTime,
							 float decelTime) {
	zxTransitionData data;
	data.data = dest;
	data.offset = 0;
	const float now = gui != nullptr ? static_cast<float>(gui->GetTime()) : 0.0f;
	// accelTime and decelTime are fractions of the duration: 0.25 of 1000 gives 250. Only the
	// entry is stored here; RunTimeEvents advances it while WIN_INTRANSITION is set.
	data.interp.Init(now, accelTime * time, decelTime * time, static_cast<float>(time), from, to);
	MutableTransitions().Append(data);
}

namespace {

void SetTransitionValue(zxWinVar *var, const zxVec4 &v) {
	// Kind has to match the real type, as the casts are unchecked. A rectangle takes z and w as
	// width and height, a float only x.
	switch (var->Kind()) {
	case WVK_VEC4:
		*static_cast<zxWinVec4 *>(var) = v;
		break;
	case WVK_RECTANGLE:
		*static_cast<zxWinRectangle *>(var) = zxRectangle(v.x, v.y, v.z, v.w);
		break;
	case WVK_FLOAT:
		*static_cast<zxWinFloat *>(var) = v.x;
		break;
	default:
		// Nothing else takes a transition; set from the value's text.
		var->Set(v.ToString(2));
		break;
	}
}

}  // namespace

void zxWindow::Transition() {
	const float now = gui != nullptr ? static_cast<float>(gui->GetTime()) : 0.0f;
	bool clear = true;
	for (int i = 0; rare != nullptr && i < rare->transitions.Num(); i++) {
		zxTransitionData &t = rare->transitions[i];
		if (t.data == nullptr) {
			common->Warning("Invalid transitional data for window %s in gui %s", GetName(),
							gui != nullptr ? gui->GetSourceFile() : "");
			clear = false;
			continue;
		}
		if (t.interp.IsDone(now)) {
			// A finished entry stays in the list and rewrites its end value until the last one is
			// done; then they are cleared together.
			SetTransitionValue(t.data, t.interp.GetEndValue());
		} else {
			clear = false;
			SetTransitionValue(t.data, t.interp.GetCurrentValue(now));
		}
	}
	if (clear) {
		if (rare != nullptr) {
			rare->transitions.Clear();
		}
		flags &= ~WIN_INTRANSITION;
	}
}

int zxWindow::NumTransitions() const {
	int n = Transitions().Num();
	for (int i = 0; i < children.Num(); i++) {
		n += children[i]->NumTransitions();
	}
	return n;
}

void zxWindow::ResetCinematics() {
	if (background != nullptr && gui != nullptr) {
		background->ResetCinematicTime(gui->GetTime());
	}
}

// [SECTION] Named events, state changes and activation

void zxWindow::RunNamedEvent(const char *eventName) {
	for (int i = 0; rare != nullptr && i < rare->namedEvents.Num(); i++) {
		// Names compare without case and the first match wins. Variables and registers are
		// refreshed before the script so that it sees current values. The children get the event
		// whether or not this window had it.
		if (rare->namedEvents[i]->mName.Icmp(eventName) == 0) {
			UpdateWinVars();
			if (expressionRegisters.Num() > 0 && ops.Num() > 0) {
				EvalRegs(-1, true);
			}
			RunScriptList(rare->namedEvents[i]->mEvent);
			break;
		}
	}
	for (int i = 0; i < children.Num(); i++) {
		children[i]->RunNamedEvent(eventName);
	}
}

void zxWindow::StateChanged(bool redraw) {
	UpdateWinVars();
	if (expressionRegisters.Num() > 0 && ops.Num() > 0) {
		EvalRegs(-1, true);
	}
	for (int i = 0; i < drawWindows.Num(); i++) {
		if (drawWindows[i].win != nullptr) {
			drawWindows[i].win->StateChanged(redraw);
		}
	}
}

void zxWindow::Activate(bool activate, zxStr &act) {
	UpdateWinVars();
	ClearCmd();
	// Older commands were cleared above, so only this script's are collected. The parent's come
	// first, then each child's, joined as in "a ; b".
	RunScript(activate ? ON_ACTIVATE : ON_DEACTIVATE);
	// The scripts' commands are collected for the GUI's caller.
	if (Cmd().Length() > 0) {
		if (act.Length() > 0) {
			act += " ; ";
		}
		act += Cmd();
		ClearCmd();
	}
	for (int i = 0; i < children.Num(); i++) {
		children[i]->Activate(activate, act);
	}
}

void zxWindow::Trigger() {
	RunScript(ON_TRIGGER);
	for (int i = 0; i < children.Num(); i++) {
		children[i]->Trigger();
	}
	// Comes after the scripts, since they may have changed the variables it reads. Each child has
	// already done the same for its own subtree.
	StateChanged(true);
}
