// The GUI object's saved-game and demo records, and the manager's demo GUIs.

#include "framework/Common.h"
#include "framework/DemoFile.h"
#include "gui/GuiSave.h"
#include "gui/UserInterfaceLocal.h"
#include "gui/Window.h"

namespace {
// The GUI object's flags and time after the state; a state pair is two lengths at least.
const int GUI_FIXED_BYTES = 3 + 4;
const int STATE_PAIR_MIN_BYTES = 8;

void WriteString(zxFile *f, const zxStr &s) {
	GUI_WriteSavedString(f, s.c_str(), s.Length());
}

} // namespace

bool zxUserInterfaceLocal::WriteToSaveGame(zxFile *f) {
	const int n = state.GetNumKeyVals();
	f->WriteInt(n);
	for (int i = 0; i < n; i++) {
		const zxKeyValue *kv = state.GetKeyVal(i);
		WriteString(f, kv->GetKey());
		WriteString(f, kv->GetValue());
	}
	{
		zxSaveOut out(f);
		out.Put(static_cast<unsigned char>(active ? 1 : 0));
		out.Put(static_cast<unsigned char>(interactive ? 1 : 0));
		out.Put(static_cast<unsigned char>(uniqued ? 1 : 0));
		out.Put(time);
	}
	WriteString(f, activateStr);
	WriteString(f, pendingCmd);
	WriteString(f, returnCmd);
	f->WriteFloat(cursorX);
	f->WriteFloat(cursorY);
	if (desktop != nullptr) {
		desktop->WriteToSaveGame(f);
	}
	return true;
}

bool zxUserInterfaceLocal::ReadFromSaveGame(zxFile *f) {
	bool ok = true;
	state.Clear();
	int n = 0;
	if (!GUI_ReadSaved(f, n) || !GUI_SavedCountFits(f, n, STATE_PAIR_MIN_BYTES)) {
		ok = false;
		n = 0;
	}
	for (int i = 0; i < n && ok; i++) {
		zxStr key, value;
		ok = GUI_ReadSavedText(f, key) && GUI_ReadSavedText(f, value);
		if (ok) {
			state.Set(key, value);
		}
	}
	if (ok) {
		zxSaveIn in(f, GUI_FIXED_BYTES);
		ok = in.ok;
		active = in.Get<unsigned char>() != 0;
		interactive = in.Get<unsigned char>() != 0;
		uniqued = in.Get<unsigned char>() != 0;
		time = in.Get<int>();
	}
	ok = ok && GUI_ReadSavedText(f, activateStr) && GUI_ReadSavedText(f, pendingCmd) && GUI_ReadSavedText(f, returnCmd);
	ok = ok && GUI_ReadSaved(f, cursorX) && GUI_ReadSaved(f, cursorY);
	ok = ok && (desktop == nullptr || desktop->ReadFromSaveGame(f));
	if (!ok) {
		// Whatever was read stays in the state; the windows start again from the file.
		common->Warning("zxUserInterfaceLocal::ReadFromSaveGame: the saved state of %s does not fit the gui; it is "
						"loaded again",
						source.c_str());
		const zxStr path = source;
		InitFromFile(path.c_str(), true, true);
	}
	return ok;
}

void zxUserInterfaceLocal::WriteToDemoFile(zxDemoFile *f) {
	f->WriteDict(state);
	if (desktop != nullptr) {
		desktop->WriteToDemoFile(f);
	}
	f->WriteFloat(cursorX);
	f->WriteFloat(cursorY);
}

void zxUserInterfaceLocal::ReadFromDemoFile(zxDemoFile *f) {
	f->ReadDict(state);
	source = state.GetString("name", "");
	if (desktop != nullptr) {
		f->Log("re-using gui\n");
		desktop->ReadFromDemoFile(f, false);
	} else {
		f->Log("creating new gui\n");
		desktop = new zxWindow(uiManagerLocal.GetDC(), this);
		desktop->SetFlag(WIN_DESKTOP);
		desktop->ReadFromDemoFile(f, true);
	}
	f->ReadFloat(cursorX);
	f->ReadFloat(cursorY);
	uiManagerLocal.AddDemoGui(this);
}

// [SECTION] Demo GUIs of the manager

zxUserInterface *zxUserInterfaceManagerLocal::FindDemoGui(const char *qpath) {
	for (int i = 0; i < demoGuis.Num() && qpath != nullptr; i++) {
		if (zxStr::Icmp(demoGuis[i]->GetSourceFile(), qpath) == 0) {
			return demoGuis[i];
		}
	}
	return nullptr;
}

void zxUserInterfaceManagerLocal::AddDemoGui(zxUserInterfaceLocal *gui) {
	if (demoGuis.FindIndex(gui) >= 0) {
		return;
	}
	// One owner: a loaded GUI that plays a demo is no longer shared or dropped.
	guis.Remove(gui);
	demoGuis.Append(gui);
}
