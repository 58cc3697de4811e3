#ifndef NORV_GUI_USERINTERFACE_H
#define NORV_GUI_USERINTERFACE_H

// The GUI system as its callers see it: a GUI is one loaded .gui file with its window tree
// and a state dictionary of texts; the manager behind uiManager loads GUIs by file name,
// shares or copies them, reloads changed files and drops the ones a level no longer uses.
// GUI_InstallServices (gui/UserInterfaceLocal.cpp) points uiManager at the real manager;
// programs without the GUI library leave it null or point it at a test double.
// Main thread only.

#include <cstdlib>

#include "zxlib/Dict.h"
#include "zxlib/Str.h"

struct sysEvent_t;
class zxDemoFile;
class zxFile;

class zxUserInterface {
public:
	virtual ~zxUserInterface() {}
	// The file the GUI was loaded from.
	virtual const char *Name() const = 0;
	virtual const char *Comment() const = 0;
	// The GUI takes input: some window has an action script.
	virtual bool IsInteractive() const = 0;
	// The GUI was made as a private copy.
	virtual bool IsUniqued() const = 0;
	virtual void SetUniqued(bool b) = 0;
	// Loads the file into a window tree; false (with an "Invalid GUI" desktop) when it
	// cannot be read. cache has no effect.
	virtual bool InitFromFile(const char *qpath, bool rebuild = true, bool cache = true) = 0;
	// The command the event produced; "" for none.
	virtual const char *HandleEvent(const sysEvent_t *event, int time, bool *updateVisuals = nullptr) = 0;
	virtual void HandleNamedEvent(const char *eventName) = 0;
	virtual void Redraw(int time) = 0;
	virtual const zxDict &State() const = 0;
	virtual void DeleteStateVar(const char *varName) = 0;
	virtual void SetStateString(const char *varName, const char *value) = 0;
	virtual void SetStateBool(const char *varName, const bool value) = 0;
	virtual void SetStateInt(const char *varName, const int value) = 0;
	virtual void SetStateFloat(const char *varName, const float value) = 0;
	virtual const char *GetStateString(const char *varName, const char *defaultString = "") const = 0;
	virtual bool GetStateBool(const char *varName, const char *defaultString = "0") const = 0;
	virtual int GetStateInt(const char *varName, const char *defaultString = "0") const = 0;
	virtual float GetStateFloat(const char *varName, const char *defaultString = "0") const = 0;
	// Re-evaluates the GUI after its state changed.
	virtual void StateChanged(int time, bool redraw = false) = 0;
	// The command text the activation produced.
	virtual const char *Activate(bool activate, int time) = 0;
	// Demos: the state, the desktop's part and the cursor. Reading makes a desktop when
	// there is none and makes the GUI one of the manager's demo GUIs.
	virtual void ReadFromDemoFile(zxDemoFile *f) = 0;
	virtual void WriteToDemoFile(zxDemoFile *f) = 0;
	// Saved games: the state, the GUI's own fields, then the window tree's values. Read
	// into a GUI loaded from its file; false when the record does not fit that tree (the
	// GUI is then loaded again from its file).
	virtual bool WriteToSaveGame(zxFile *f) = 0;
	virtual bool ReadFromSaveGame(zxFile *f) = 0;
	virtual void SetKeyBindingNames() = 0;
	virtual void SetCursor(float x, float y) = 0;
	// Asks the GUI to draw its text in the named font family.
	virtual void Translate(const char *fontName) = 0;
};

// The state half of a GUI: every value is a text of the dictionary; numbers are read as
// the text's leading decimal number.
class zxUserInterfaceState : public zxUserInterface {
public:
	const zxDict &State() const override { return state; }
	void DeleteStateVar(const char *varName) override { state.Delete(varName); }
	void SetStateString(const char *varName, const char *value) override { state.Set(varName, value); }
	void SetStateBool(const char *varName, const bool value) override { state.SetBool(varName, value); }
	void SetStateInt(const char *varName, const int value) override { state.SetInt(varName, value); }
	void SetStateFloat(const char *varName, const float value) override { state.SetFloat(varName, value); }
	const char *GetStateString(const char *varName, const char *defaultString = "") const override {
		return state.GetString(varName, defaultString);
	}
	bool GetStateBool(const char *varName, const char *defaultString = "0") const override {
		return atoi(state.GetString(varName, defaultString)) != 0;
	}
	int GetStateInt(const char *varName, const char *defaultString = "0") const override {
		return atoi(state.GetString(varName, defaultString));
	}
	float GetStateFloat(const char *varName, const char *defaultString = "0") const override {
		return static_cast<float>(atof(state.GetString(varName, defaultString)));
	}

protected:
	zxDict state;
};

// Rows of a GUI list with their identifiers, shown by the GUI's list window of that name;
// the selection is the one the window wrote into the GUI's state.
class zxListGUI {
public:
	virtual ~zxListGUI() {}
	virtual void Config(zxUserInterface *pGUI, const char *name) = 0;
	virtual void Add(int id, const zxStr &s) = 0;
	// Appends a row whose identifier is its index.
	virtual void Push(const zxStr &s) = 0;
	// False when no row has the identifier.
	virtual bool Del(int id) = 0;
	virtual void Clear() = 0;
	virtual int Num() = 0;
	// The identifier of the selected row, or -1; s gets its text.
	virtual int GetSelection(char *s, int size, int sel = 0) const = 0;
	virtual void SetSelection(int sel) = 0;
	virtual int GetNumSelections() = 0;
	virtual bool IsConfigured() const = 0;
	// Off, changes stay with the rows; turning it on writes them all at once.
	virtual void SetStateChanges(bool enable) = 0;
	virtual void Shutdown() = 0;
};

class zxUserInterfaceManager {
public:
	virtual ~zxUserInterfaceManager() {}
	virtual void Init() = 0;
	virtual void Shutdown() = 0;
	// Precache load: the GUI is loaded and kept, handed to nobody.
	virtual void Touch(const char *name) = 0;
	// One "touchGui <name>" line per loaded GUI.
	virtual void WritePrecacheCommands(zxFile *f) = 0;
	// The virtual screen size GUIs draw in.
	virtual void SetSize(float width, float height) = 0;
	virtual void BeginLevelLoad() = 0;
	virtual void EndLevelLoad() = 0;
	// Reloads every GUI, or only those whose file changed.
	virtual void Reload(bool all) = 0;
	// Prints the loaded GUIs.
	virtual void ListGuis() const = 0;
	// The file can be read.
	virtual bool CheckGui(const char *qpath) const = 0;
	// A new empty GUI; it joins the manager's list only when it loads a file.
	virtual zxUserInterface *Alloc() = 0;
	// Destroys a GUI of the list; anything else is left alone.
	virtual void DeAlloc(zxUserInterface *gui) = 0;
	// A shared GUI of that file, or a new one (private with needUnique); null when the file
	// does not load or autoLoad is false and none is loaded.
	virtual zxUserInterface *FindGui(const char *qpath, bool autoLoad = false, bool needUnique = false,
									 bool forceNOTUnique = false) = 0;
	// The first GUI read from a demo with that file name (without regard to case); null
	// when none. Demo GUIs are never shared, listed, reloaded or dropped.
	virtual zxUserInterface *FindDemoGui(const char *qpath) = 0;
	virtual zxListGUI *AllocListGUI() const = 0;
	virtual void FreeListGUI(zxListGUI *listgui) = 0;
};

extern zxUserInterfaceManager *uiManager;
// Whether a GUI is drawn in a 4:3 area (its window flags and r_scaleMenusTo43); false for
// null. Null where no GUI system is linked.
extern bool (*UI_IsUserInterfaceScaledTo43)(const zxUserInterface *gui);

// Points uiManager (and UI_IsUserInterfaceScaledTo43) at the GUI system's.
void GUI_InstallServices();

#endif
