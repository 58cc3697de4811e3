#ifndef NORV_TESTS_SUPPORT_USERINTERFACEDOUBLE_H
#define NORV_TESTS_SUPPORT_USERINTERFACEDOUBLE_H

// The GUI system of the test programs that do not link it (ProgramServices.cpp installs
// it), and of the session and renderer tests that queue commands. Its GUIs load no file
// and draw nothing: each is a state dictionary whose calls are recorded (see StandInCalls)
// with the GUI's name, and whose HandleEvent answers the commands a test queued, one per
// event. The manager makes one GUI per name (none for the names a test refuses), knows the
// files a test registered and records its level loads, reloads and precache writes.

#include "framework/StandIns.h"
#include "gui/ListGUI.h"
#include "gui/UserInterface.h"
#include "zxlib/Dict.h"
#include "zxlib/Str.h"
#include "zxlib/containers/List.h"
#include "zxlib/containers/StrList.h"

class zxUserInterfaceDouble : public zxUserInterfaceState {
public:
	explicit zxUserInterfaceDouble(const char *name) : name(name) {}
	const char *Name() const override { return name.c_str(); }
	const char *Comment() const override { return ""; }
	bool IsInteractive() const override { return false; }
	bool IsUniqued() const override { return false; }
	void SetUniqued(bool b) override {}
	bool InitFromFile(const char *qpath, bool rebuild = true, bool cache = true) override { return true; }
	const char *HandleEvent(const sysEvent_t *event, int time, bool *updateVisuals = nullptr) override {
		lastCommand.Clear();
		if (queuedCommands.Num() > 0) {
			lastCommand = queuedCommands[0];
			queuedCommands.RemoveIndex(0);
		}
		return lastCommand.c_str();
	}
	void HandleNamedEvent(const char *eventName) override { Record(va("HandleNamedEvent %s", eventName)); }
	void Redraw(int time) override {
		Record("Redraw");
		if (redraw != nullptr) {
			redraw(this, time);
		}
	}
	void StateChanged(int time, bool redraw = false) override { Record(va("StateChanged %d", time)); }
	const char *Activate(bool activate, int time) override {
		Record(activate ? "Activate 1" : "Activate 0");
		return "";
	}
	void ReadFromDemoFile(zxDemoFile *f) override { Record("ReadFromDemoFile"); }
	void WriteToDemoFile(zxDemoFile *f) override { Record("WriteToDemoFile"); }
	bool WriteToSaveGame(zxFile *f) override {
		Record("WriteToSaveGame");
		return true;
	}
	bool ReadFromSaveGame(zxFile *f) override {
		Record("ReadFromSaveGame");
		return true;
	}
	void SetKeyBindingNames() override { Record("SetKeyBindingNames"); }
	void SetCursor(float x, float y) override { Record(va("SetCursor %g %g", x, y)); }
	void Translate(const char *fontName) override { Record(va("Translate %s", fontName)); }

	zxStr name;
	using zxUserInterfaceState::state;
	// Called by Redraw after it is recorded: a test draws through its device context here.
	void (*redraw)(zxUserInterfaceDouble *gui, int time) = nullptr;
	// Answered by the next HandleEvent calls, first queued first.
	zxStrList queuedCommands;
	zxStr lastCommand;

private:
	void Record(const char *call) const { StandInCalls_Record(va("%s %s", name.c_str(), call)); }
};

// The list GUI is the one the manager hands out.
using zxListGUIDouble = zxListGUILocal;

class zxUserInterfaceManagerDouble : public zxUserInterfaceManager {
public:
	~zxUserInterfaceManagerDouble() override { Forget(); }
	void Init() override {}
	void Shutdown() override { Forget(); }
	// Recorded as "Touch <name>".
	void Touch(const char *name) override { StandInCalls_Record(va("Touch %s", name)); }
	void WritePrecacheCommands(zxFile *f) override { StandInCalls_Record("uiManager.WritePrecacheCommands"); }
	void SetSize(float width, float height) override {}
	void BeginLevelLoad() override { StandInCalls_Record("uiManager.BeginLevelLoad"); }
	void EndLevelLoad() override { StandInCalls_Record("uiManager.EndLevelLoad"); }
	void Reload(bool all) override { StandInCalls_Record(all ? "uiManager.Reload 1" : "uiManager.Reload 0"); }
	void ListGuis() const override { StandInCalls_Record("uiManager.ListGuis"); }
	bool CheckGui(const char *qpath) const override { return registered.FindIndex(qpath) >= 0; }
	zxUserInterface *Alloc() override { return nullptr; }
	void DeAlloc(zxUserInterface *gui) override {}
	zxUserInterface *FindGui(const char *qpath, bool autoLoad = false, bool needUnique = false,
							 bool forceNOTUnique = false) override {
		if (!qpath || refused.FindIndex(qpath) >= 0) {
			return nullptr;
		}
		for (int i = 0; i < guis.Num(); i++) {
			if (guis[i]->name.Icmp(qpath) == 0) {
				return guis[i];
			}
		}
		guis.Append(new zxUserInterfaceDouble(qpath));
		return guis[guis.Num() - 1];
	}
	zxUserInterface *FindDemoGui(const char *qpath) override { return nullptr; }
	zxListGUI *AllocListGUI() const override { return new zxListGUIDouble; }
	void FreeListGUI(zxListGUI *listgui) override { delete listgui; }

	// Deletes every GUI made and forgets the registered and refused names.
	void Forget() {
		guis.DeleteContents(true);
		registered.Clear();
		refused.Clear();
	}

	zxList<zxUserInterfaceDouble *> guis;
	// Names CheckGui answers true for, and names FindGui answers null for.
	zxStrList registered;
	zxStrList refused;
};

inline zxUserInterfaceManagerDouble uiManagerDouble;

// The double GUI of that name, made when missing; null for a refused name.
inline zxUserInterfaceDouble *UIDouble_Gui(const char *name) {
	return static_cast<zxUserInterfaceDouble *>(uiManagerDouble.FindGui(name));
}

#endif
