// The edit window: keywords and variables, the source file and the configuration variable,
// keeping the cursor in view (paint offset or scroll bar), drawing, and typing into the
// shared working buffer.

#include "gui/EditWindow.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/FileSystem.h"
#include "framework/KeyInput.h"
#include "gui/KeywordTable.h"
#include "gui/SliderWindow.h"
#include "gui/UserInterfaceLocal.h"
#include "renderer/DeviceContext.h"
#include "sys/KeyNames.h"
#include "sys/Sys.h"

namespace {
const char *const SCROLLBAR_V = "guis/assets/scrollbarv.tga";
const char *const SCROLLBAR_THUMB = "guis/assets/scrollbar_thumb.tga";
const char *const SCROLLBAR_NAME = "_scrollerWinV";

// Leaves out the control codes below 32 and the range 127 to 160; key codes above 255 fail as
// well.
bool Printable(int c) {
	return (c >= 32 && c <= 126) || (c >= 161 && c <= 255);
}
} // namespace

zxEditWindow::zxEditWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui) : zxWindow(dc, gui) {
	CommonInit();
}

zxEditWindow::~zxEditWindow() {
	// Attached, the bar goes with the children.
	if (!scrollerAttached) {
		DeleteOwned(scroller);
	}
}

// The bar is created here but belongs to this window alone until InitScroller attaches it; the
// destructor relies on scrollerAttached to tell which case holds.
void zxEditWindow::CommonInit() {
	maxChars = 128;
	paintOffset = 0;
	cursorPos = 0;
	cursorLine = 0;
	cvarMax = 0;
	wrap = false;
	readonly = false;
	numeric = false;
	sizeBias = 0.0f;
	textIndex = 0;
	lastTextLength = 0;
	forceScroll = false;
	password = false;
	cvar = nullptr;
	liveUpdate = true;
	scroller = new zxSliderWindow(dc, gui);
	scrollerAttached = false;
}

bool zxEditWindow::Parse(zxParser *src, bool rebuild) {
	// A block read again into this window frees its children, the bar among them.
	if (rebuild && !IsEmpty() && scrollerAttached) {
		// The old pointer is dropped without a delete, since the children's release takes care of
		// that bar. InitScroller then finds a live, unattached one.
		scroller = new zxSliderWindow(dc, gui);
		scrollerAttached = false;
	}
	return zxWindow::Parse(src, rebuild);
}

zxWinVar *zxEditWindow::GetWinVarByName(const char *n, bool fixup, drawWin_t **owner) {
	static const char *const names[] = { "cvar", "password", "liveUpdate", "cvarGroup" };
	static const zxKeywordTable table(names, 4, true);
	zxWinVar *const vars[] = { &cvarStr, &password, &liveUpdate, &cvarGroup };
	zxWinVar *own = GUI_OwnWinVar(n, table, vars, owner);
	return own != nullptr ? own : zxWindow::GetWinVarByName(n, fixup, owner);
}

bool zxEditWindow::ParseInternalVar(const char *n, zxParser *src) {
	// The enumerators index names, so a new keyword needs the same place in both lists. A name not
	// found here goes to the base class.
	enum { MAXCHARS, NUMERIC, WRAP, READONLY, FORCESCROLL, SOURCE, PASSWORD, CVARMAX, COUNT };
	static const char *const names[COUNT] = { "maxchars",	 "numeric", "wrap",		"readonly",
											  "forceScroll", "source",	"password", "cvarMax" };
	static const zxKeywordTable table(names, COUNT, true);
	switch (table.Find(n)) {
	case MAXCHARS:
		maxChars = src->ParseInt();
		return true;
	case NUMERIC:
		numeric = src->ParseBool();
		return true;
	case WRAP:
		wrap = src->ParseBool();
		return true;
	case READONLY:
		readonly = src->ParseBool();
		return true;
	case FORCESCROLL:
		forceScroll = src->ParseBool();
		return true;
	case SOURCE:
		ParseString(src, sourceFile);
		return true;
	case PASSWORD:
		password = src->ParseBool();
		return true;
	case CVARMAX:
		cvarMax = src->ParseInt();
		return true;
	default:
		return zxWindow::ParseInternalVar(n, src);
	}
}

// [SECTION] Set-up and the variable

void zxEditWindow::PostParse() {
	zxWindow::PostParse();
	// A maxchars of 0 in the file becomes 10, although HandleChar on its own would treat 0 as no
	// limit.
	if (maxChars == 0) {
		maxChars = 10;
	}
	if (sourceFile.Length() > 0) {
		void *buffer = nullptr;
		const int length = fileSystem != nullptr ? fileSystem->ReadFile(sourceFile.c_str(), &buffer) : -1;
		if (length >= 0 && buffer != nullptr) {
			// The text has to be taken before FreeFile releases the buffer. A file that cannot be
			// read leaves the field empty.
			text = static_cast<const char *>(buffer);
		} else {
			text = "";
		}
		if (buffer != nullptr) {
			fileSystem->FreeFile(buffer);
		}
	}
	// EnsureCursorVisible comes last because it uses the bar and the width that InitScroller sets.
	InitCvar();
	InitScroller();
	EnsureCursorVisible();
	flags |= WIN_CANFOCUS;
}

// An unknown name warns and leaves cvar null; UpdateCvar then does nothing and the field still
// works on its own text.
void zxEditWindow::InitCvar() {
	if (cvarStr.data.Length() == 0) {
		cvar = nullptr;
		return;
	}
	cvar = cvarSystem->Find(cvarStr.c_str());
	if (cvar == nullptr) {
		common->Warning("zxEditWindow::InitCvar: gui '%s' window '%s' references undefined cvar '%s'",
						gui != nullptr ? gui->GetSourceFile() : "", GetName(), cvarStr.c_str());
	}
}

void zxEditWindow::UpdateCvar(bool read, bool force) {
	if ((!force && !liveUpdate.data) || cvar == nullptr) {
		return;
	}
	if (read) {
		text = cvar->GetString();
		return;
	}
	cvar->SetString(text.c_str());
	// Only the variable is capped here, not the text. With cvarMax 100 and "250" typed, the
	// variable becomes 100, and the next read in Draw brings "100" into the field when liveUpdate
	// is on.
	if (cvarMax != 0 && cvar->GetInteger() > cvarMax) {
		cvar->SetInteger(cvarMax);
	}
}

void zxEditWindow::InitScroller() {
	float barWidth = 0.0f;
	GUI_FindGuiMaterial(SCROLLBAR_V, &barWidth);
	sizeBias = barWidth;
	// The bar takes the right edge: a client width of 200 and a bar 16 wide put it at x 184.
	// sizeBias is kept because the wrapped text must leave the same strip free.
	const zxRectangle r(clientRect.w - sizeBias, 0.0f, sizeBias, clientRect.h);
	scroller->InitWithDefaults(SCROLLBAR_NAME, r, foreColor.data, MatColor().data, SCROLLBAR_V, SCROLLBAR_THUMB, true,
							   true);
	// A repeated call lays the bar out again but must not add it to the children twice.
	if (scrollerAttached) {
		return;
	}
	GUI_AttachScrollBar(this, scroller);
	scrollerAttached = true;
}

void zxEditWindow::Activate(bool activate, zxStr &act) {
	zxWindow::Activate(activate, act);
	if (activate) {
		UpdateCvar(true, true);
		EnsureCursorVisible();
	}
}

void zxEditWindow::GainFocus() {
	// The state may have changed the text since the last draw, so it is refreshed before the
	// cursor goes to its end.
	text.Update();
	cursorPos = text.data.Length();
	EnsureCursorVisible();
}

void zxEditWindow::RunNamedEvent(const char *eventName) {
	const int which = GUI_CvarGroupEvent(eventName, cvarGroup.c_str());
	if (which != 0) {
		UpdateCvar(which == 1, true);
	}
}

// [SECTION] Cursor and drawing

void zxEditWindow::EnsureCursorVisible() {
	if (readonly) {
		cursorPos = -1;
	} else if (maxChars == 1) {
		// A one-character field keeps its cursor at 0, so in overstrike mode each typed character
		// replaces the last.
		cursorPos = 0;
	}
	if (dc == nullptr) {
		return;
	}
	SetFont();
	if (!wrap) {
		// 64-bit sums: a huge text scale makes widths any int, and their sums must not wrap.
		long long cursorX = 0;
		if (password.data) {
			cursorX = static_cast<long long>(cursorPos) * dc->CharWidth('*', textScale.data);
		} else {
			const char *s = text.c_str();
			for (int i = 0; s[i] != '\0' && i < cursorPos;) {
				// A colour code takes two places in the text but has no width, while cursorPos
				// counts both places.
				if (zxStr::IsColor(s + i)) {
					i += 2;
					continue;
				}
				cursorX += dc->CharWidth(s[i], textScale.data);
				i++;
			}
		}
		const long long widest = std::max(GUI_TruncToInt(GetMaxCharWidth()), 0);
		long long offset = paintOffset;
		if (cursorX - widest < offset) {
			// Six more characters come back into view than the one needed.
			offset = cursorX - 7 * widest;
		}
		// The offset must be large enough to show the cursor at the right edge. With widest 10, a
		// width of 100 and cursorX 200 it becomes 110; moving back to cursorX 100 then gives 30,
		// from 100 - 70.
		const long long past = GUI_TruncToInt(static_cast<float>(cursorX + widest) - textRect.w);
		offset = std::max(offset, past);
		paintOffset = static_cast<int>(std::min<long long>(std::max<long long>(offset, 0), INT_MAX));
		scroller->SetRange(0.0f, 0.0f, 1.0f);
		return;
	}
	// This pass only measures and fills breaks, where breaks[i] serves as the text index at which
	// line i starts. The width is reduced as in Draw, so that both break lines alike while the bar
	// has a range.
	breaks.Clear();
	zxRectangle r = textRect;
	r.w -= sizeBias;
	dc->DrawText(text.c_str(), textScale.data, textAlign, zxDeviceContext::colorWhite, r, true,
				 (flags & WIN_FOCUS) ? cursorPos : -1, true, &breaks);
	// Lines that fit; a degenerate font or rectangle fits none.
	const int fit = std::max(GUI_TruncToInt(textRect.h / (GetMaxCharHeight() + 5.0f)), 0);
	if (fit > breaks.Num()) {
		scroller->SetRange(0.0f, 0.0f, 1.0f);
	} else {
		// With 12 breaks and 5 lines fitting, the range ends at 8. Draw takes a high end above 0
		// as the sign to scroll.
		scroller->SetRange(0.0f, static_cast<float>(breaks.Num() + 1 - fit), 1.0f);
	}
	if (forceScroll) {
		scroller->SetValue(static_cast<float>(breaks.Num() - fit));
		return;
	}
	if (readonly) {
		return;
	}
	cursorLine = 0;
	for (int i = 1; i < breaks.Num() && breaks[i] <= cursorPos; i++) {
		cursorLine = i;
	}
	const int top = GUI_TruncToInt(scroller->GetValue());
	if (cursorLine < top) {
		scroller->SetValue(static_cast<float>(cursorLine));
	} else if (cursorLine >= static_cast<long long>(top) + fit) {
		scroller->SetValue(static_cast<float>(cursorLine - fit + 1));
	}
}

void zxEditWindow::Draw(int, float, float) {
	UpdateCvar(true);
	text.Update();
	const int len = text.data.Length();
	// A new length resets the bar before EnsureCursorVisible scrolls to the cursor again;
	// remembering the length keeps this from undoing the user's scrolling each frame.
	if (len != lastTextLength) {
		scroller->SetValue(0.0f);
		EnsureCursorVisible();
		lastTextLength = len;
	}
	zxStr stars;
	if (password.data) {
		stars.Fill('*', len);
	}
	const char *shown = password.data ? stars.c_str() : text.c_str();
	if (cursorPos > len) {
		cursorPos = len;
	}
	zxRectangle r = textRect;
	// Moving left and widening by the same amount keeps the right edge fixed: x 50 and width 100
	// with offset 30 become 20 and 130.
	r.x -= paintOffset;
	r.w += paintOffset;
	if (wrap && scroller->GetHigh() > 0.0f) {
		// The line height must match the one EnsureCursorVisible uses, or the bar's value, counted
		// in lines, would shift the text by the wrong distance. The height covers the whole text
		// so that lower lines are drawn too.
		const float lineHeight = GetMaxCharHeight() + 5.0f;
		r.w -= sizeBias;
		r.y -= scroller->GetValue() * lineHeight;
		r.h = (breaks.Num() + 1) * lineHeight;
	}
	zxVec4 color = GUI_HoverColor(this);
	int cursor = -1;
	if (flags & WIN_FOCUS) {
		color = HoverColor().data;
		cursor = cursorPos;
	}
	dc->DrawText(shown, textScale.data, 0, color, r, wrap, cursor);
}

// [SECTION] Input

void zxEditWindow::TextEdited(const char *buffer) {
	text = buffer;
	UpdateCvar(false);
	RunScript(ON_ACTION);
}

const char *zxEditWindow::HandleEvent(const sysEvent_t *event, bool *updateVisuals) {
	// Shared by every edit window; the text is copied in at each event.
	static char buffer[MAX_EDITFIELD];
	const char *ret = "";
	if (wrap) {
		// The bar among the children takes its events first.
		ret = zxWindow::HandleEvent(event, updateVisuals);
		if (ret != nullptr && ret[0] != '\0') {
			return ret;
		}
	} else {
		// The answer holds what this event's scripts add, not what earlier ones did.
		ClearCmd();
	}
	if (event->evType != SE_CHAR && event->evType != SE_KEY) {
		return ret;
	}
	text.Update();
	// The copy holds at most MAX_EDITFIELD - 1 characters; anything beyond is cut and is lost if
	// this event edits the text.
	zxStr::Copynz(buffer, text.c_str(), MAX_EDITFIELD);
	const int len = static_cast<int>(strlen(buffer));
	if (event->evType == SE_CHAR) {
		// The console key is swallowed so that opening the console does not type its character
		// into the field.
		if (event->evValue == Sys_GetConsoleKey(zxKeyInput::IsDown(K_SHIFT))) {
			return "";
		}
		if (updateVisuals != nullptr) {
			*updateVisuals = true;
		}
		return HandleChar(event->evValue, event, buffer, len, ret);
	}
	if (event->evValue2 == 0) {
		if (event->evValue == K_ENTER || event->evValue == K_KP_ENTER) {
			RunScript(ON_ENTERRELEASE);
			return Cmd().c_str();
		}
		RunScript(ON_ACTIONRELEASE);
		return ret;
	}
	if (updateVisuals != nullptr) {
		*updateVisuals = true;
	}
	return HandleKey(event->evValue, buffer, len, ret);
}

const char *zxEditWindow::HandleChar(int c, const sysEvent_t *event, char *buffer, int len, const char *ret) {
	// len is capped at maxChars for the limit checks, while full stays the true length, so moves
	// carry the whole tail and its terminator.
	const int full = len;
	if (maxChars != 0 && len > maxChars) {
		len = maxChars;
	}
	if ((c == K_ENTER || c == K_KP_ENTER) && event->evValue2 != 0) {
		RunScript(ON_ACTION);
		RunScript(ON_ENTER);
		return Cmd().c_str();
	}
	if (c == K_ESCAPE) {
		RunScript(ON_ESC);
		return Cmd().c_str();
	}
	// Enter and Escape are handled above this check, so their scripts run in a read-only field
	// too.
	if (readonly) {
		return ret;
	}
	if (c == 8 || c == K_BACKSPACE) {
		if (cursorPos > 0) {
			if (cursorPos < len) {
				// The extra byte moves the terminator along: "hello" with the cursor at 2 moves
				// four bytes and becomes "hllo", with the cursor at 1.
				memmove(&buffer[cursorPos - 1], &buffer[cursorPos], full - cursorPos + 1);
				cursorPos--;
			} else if (len > 0) {
				buffer[len - 1] = '\0';
				cursorPos = len - 1;
			} else {
				cursorPos = 0;
			}
			TextEdited(buffer);
		}
		return "";
	}
	const bool lineBreak = wrap && (c == K_ENTER || c == K_KP_ENTER);
	if (!Printable(c) && !lineBreak) {
		return ret;
	}
	// Digits and dots alone pass, so a minus sign cannot be typed and a line break is refused as
	// well.
	if (numeric && !((c >= '0' && c <= '9') || c == '.')) {
		return ret;
	}
	// A cursor past the end (a text shortened through the state) types at the end.
	const int at = cursorPos < 0 ? 0 : (cursorPos > full ? full : cursorPos);
	if (dc != nullptr && dc->GetOverStrike()) {
		if ((maxChars != 0 && cursorPos >= maxChars) || at >= MAX_EDITFIELD - 1) {
			return ret;
		}
		buffer[at] = static_cast<char>(c);
		// Writing at the end overwrites the terminator, so a new one follows; the check above
		// keeps a byte free for it.
		if (at == full) {
			buffer[at + 1] = '\0';
		}
	} else {
		// One more character needs room for the shifted terminator, so the longest text that still
		// accepts one has MAX_EDITFIELD - 2 characters.
		if (full >= MAX_EDITFIELD - 1 || (maxChars != 0 && len >= maxChars)) {
			return ret;
		}
		memmove(&buffer[at + 1], &buffer[at], full - at + 1);
		buffer[at] = static_cast<char>(c);
	}
	TextEdited(buffer);
	if (cursorPos <= len) {
		cursorPos++;
	}
	EnsureCursorVisible();
	return ret;
}

const char *zxEditWindow::HandleKey(int key, char *buffer, int len, const char *ret) {
	const bool ctrl = zxKeyInput::IsDown(K_CTRL);
	// Characters at and past the end read as the terminator.
	auto at = [&](int i) { return i >= 0 && i < len ? buffer[i] : '\0'; };
	switch (key) {
	case K_DEL:
		if (!readonly && cursorPos >= 0 && cursorPos < len) {
			// The count includes the terminator. The cursor stays put, since the following text
			// moves up to it.
			memmove(&buffer[cursorPos], &buffer[cursorPos + 1], len - cursorPos);
			TextEdited(buffer);
		}
		return ret;
	case K_RIGHTARROW:
		if (cursorPos < len) {
			// Ctrl skips the rest of the word, then the blanks: in "foo bar" it goes from 0 to 4.
			// Leftwards the order is reversed, so 7 gives 4 and 4 gives 0.
			if (ctrl) {
				while (cursorPos < len && at(cursorPos) != ' ') {
					cursorPos++;
				}
				while (cursorPos < len && at(cursorPos) == ' ') {
					cursorPos++;
				}
			} else {
				cursorPos++;
			}
		}
		EnsureCursorVisible();
		return ret;
	case K_LEFTARROW:
		if (ctrl) {
			while (cursorPos > 0 && at(cursorPos - 1) == ' ') {
				cursorPos--;
			}
			while (cursorPos > 0 && at(cursorPos - 1) != ' ') {
				cursorPos--;
			}
		} else if (cursorPos > 0) {
			cursorPos--;
		}
		EnsureCursorVisible();
		return ret;
	case K_HOME:
		cursorPos = ctrl || cursorLine <= 0 || cursorLine >= breaks.Num() ? 0 : breaks[cursorLine];
		EnsureCursorVisible();
		return ret;
	case K_END:
		if (ctrl || cursorLine < -1 || cursorLine >= breaks.Num() - 1) {
			cursorPos = len;
		} else {
			cursorPos = breaks[cursorLine + 1] - 1;
		}
		EnsureCursorVisible();
		return ret;
	case K_INS:
		if (!readonly && dc != nullptr) {
			dc->SetOverStrike(!dc->GetOverStrike());
		}
		return ret;
	case K_DOWNARROW:
	case K_UPARROW: {
		const int step = key == K_DOWNARROW ? 1 : -1;
		// With Ctrl only the bar moves; the cursor keeps its place in the text.
		if (ctrl) {
			scroller->SetValue(scroller->GetValue() + step);
			return ret;
		}
		const int line = cursorLine + step;
		if (cursorLine >= 0 && cursorLine < breaks.Num() && line >= 0 && line < breaks.Num()) {
			// Adding the distance between the line starts keeps the column: with breaks 0, 10, 25,
			// Down from 12 gives 27.
			cursorPos += breaks[line] - breaks[cursorLine];
			EnsureCursorVisible();
		}
		return ret;
	}
	case K_ENTER:
	case K_KP_ENTER:
		RunScript(ON_ACTION);
		RunScript(ON_ENTER);
		return Cmd().c_str();
	case K_ESCAPE:
		RunScript(ON_ESC);
		return Cmd().c_str();
	default:
		return ret;
	}
}
