// The bind window: the command's state binding, waiting for a key after a click, and the
// command text that key makes.

#include "gui/BindWindow.h"

#include <cstdio>

#include "framework/Common.h"
#include "framework/KeyInput.h"
#include "gui/KeywordTable.h"
#include "gui/SliderWindow.h"
#include "gui/UserInterfaceLocal.h"
#include "renderer/DeviceContext.h"
#include "sys/Sys.h"
#include "zxlib/LangDict.h"

namespace {
// Without a common object or a language dictionary the key itself comes back, so a row then shows
// "#str_07001" as its text.
const char *Lang(const char *key) {
	const zxLangDict *lang = common != nullptr ? common->GetLanguageDict() : nullptr;
	return lang != nullptr ? lang->GetString(key) : key;
}
} // namespace

zxBindWindow::zxBindWindow(zxDeviceContext *dc, zxUserInterfaceLocal *gui) : zxWindow(dc, gui) {
	CommonInit();
}

void zxBindWindow::CommonInit() {
	bindName = "";
	waitingOnKey = false;
}

zxWinVar *zxBindWindow::GetWinVarByName(const char *n, bool fixup, drawWin_t **owner) {
	static const char *const names[] = { "bind" };
	static const zxKeywordTable table(names, 1, true);
	zxWinVar *const vars[] = { &bindName };
	zxWinVar *own = GUI_OwnWinVar(n, table, vars, owner);
	return own != nullptr ? own : zxWindow::GetWinVarByName(n, fixup, owner);
}

void zxBindWindow::PostParse() {
	zxWindow::PostParse();
	if (gui != nullptr) {
		// Copied first because the parsed text becomes the name of a state key. After the update,
		// GetName() gives the command and data holds what the state stores under it.
		const zxStr command = bindName.data;
		bindName.SetGuiInfo(gui->GetStateDict(), command.c_str());
		bindName.Update();
	}
	flags |= WIN_HOLDCAPTURE | WIN_CANFOCUS;
}

void zxBindWindow::Activate(bool activate, zxStr &act) {
	zxWindow::Activate(activate, act);
	bindName.Update();
}

const char *zxBindWindow::HandleEvent(const sysEvent_t *event, bool *) {
	// Shared by every bind window; a long command name is cut to fit.
	static char ret[256];
	// Releases stop here as well, so letting go of the click that started the wait isn't taken as
	// the key to bind.
	if (event->evType != SE_KEY || event->evValue2 == 0) {
		return "";
	}
	const int key = event->evValue;
	if (!waitingOnKey) {
		if (key == K_MOUSE1) {
			waitingOnKey = true;
			if (gui != nullptr) {
				gui->SetBindHandler(this);
			}
		}
		return "";
	}
	// One press ends the wait, escape included, which is why escape clears the binding and can't
	// be bound itself. The left button can: a second click binds it.
	waitingOnKey = false;
	if (key == K_ESCAPE) {
		snprintf(ret, sizeof(ret), "clearbind \"%s\"", bindName.GetName());
	} else {
		// The key goes out as its number: key 32 for a command named "_jump" gives bind 32
		// "_jump".
		snprintf(ret, sizeof(ret), "bind %i \"%s\"", key, bindName.GetName());
	}
	return ret;
}

void zxBindWindow::Draw(int, float, float) {
	const char *shown;
	if (waitingOnKey) {
		shown = Lang("#str_07000");
	} else {
		// Read again on each draw, so a binding changed in the state shows without a new
		// activation.
		bindName.Update();
		shown = bindName.data.Length() > 0 ? bindName.c_str() : Lang("#str_07001");
	}
	const zxVec4 color = waitingOnKey ? HoverColor().data : GUI_HoverColor(this);
	dc->DrawText(shown, textScale.data, textAlign, color, textRect, false, -1);
}
