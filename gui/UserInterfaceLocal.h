#ifndef NORV_GUI_USERINTERFACELOCAL_H
#define NORV_GUI_USERINTERFACELOCAL_H

// The GUI object (one loaded .gui file: its desktop window, state, clock and cursor) and the
// manager that owns every GUI object and the device context they draw with.

#include <ctime>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gui/GuiArena.h"
#include "gui/UserInterface.h"
#include "renderer/DeviceContext.h"
#include "zxlib/containers/List.h"
#include "zxlib/math/Rectangle.h"

class zxWindow;
class zxParser;
class zxCVar;

extern zxCVar g_subtitles;
extern zxCVar gui_debug;
extern zxCVar gui_edit;
extern zxCVar gui_hudAdjustAspect;

class zxUserInterfaceLocal : public zxUserInterfaceState {
public:
	zxUserInterfaceLocal();
	~zxUserInterfaceLocal() override;

	const char *Name() const override { return source.c_str(); }
	const char *Comment() const override;
	bool IsInteractive() const override { return interactive; }
	bool IsUniqued() const override { return uniqued; }
	void SetUniqued(bool b) override { uniqued = b; }
	bool InitFromFile(const char *qpath, bool rebuild = true, bool cache = true) override;
	const char *HandleEvent(const sysEvent_t *event, int time, bool *updateVisuals = nullptr) override;
	void HandleNamedEvent(const char *eventName) override;
	void Redraw(int time) override;
	// The cursor at its position, small over menus.
	void DrawCursor();
	void StateChanged(int time, bool redraw = false) override;
	const char *Activate(bool activate, int time) override;
	void Trigger(int time);
	void CallStartup();
	void ReadFromDemoFile(zxDemoFile *f) override;
	void WriteToDemoFile(zxDemoFile *f) override;
	bool WriteToSaveGame(zxFile *f) override;
	bool ReadFromSaveGame(zxFile *f) override;
	void SetKeyBindingNames() override;
	void SetCursor(float x, float y) override {
		cursorX = x;
		cursorY = y;
	}
	void Translate(const char *fontName) override;

	// Loads the text as if it were the file qpath (fuzzing and tests of malformed input).
	bool InitFromMemory(const char *qpath, const char *text, int length, bool rebuild = true);

	size_t Size();
	zxDict *GetStateDict() { return &state; }
	const char *GetSourceFile() const { return source.c_str(); }
	time_t GetTimeStamp() const { return timeStamp; }
	zxWindow *GetDesktop() const { return desktop; }
	bool Active() const { return active; }
	int GetTime() const { return time; }
	void SetTime(int t) { time = t; }
	void ClearRefs() { refs = 0; }
	void AddRef() { refs++; }
	int GetRefs() const { return refs; }
	float CursorX() const { return cursorX; }
	// Every window name the parse has given out, without regard to case: a name not among
	// them names no window of the tree.
	void NoteWindowName(const char *name) { NoteWindowName(WindowNameHash(name, strlen(name))); }
	bool MayHaveWindowName(const char *name) const { return MayHaveWindowName(WindowNameHash(name, strlen(name))); }
	// With the name's hash made once: a child block's name is looked up, then noted.
	static uint64_t WindowNameHash(const char *name, size_t length);
	void NoteWindowName(uint64_t hash);
	bool MayHaveWindowName(uint64_t hash) const;
	// A window made in this GUI's arena while it loads joins the list the whole tree is
	// freed from; the index of its place, or -1 when another GUI loads.
	int NoteMadeWindow(zxWindow *win) { return guiLoadingArena == &arena ? madeWindows.Append(win) : -1; }
	// A listed window destroyed on its own.
	void ForgetMadeWindow(int index) { madeWindows[index] = nullptr; }
	float CursorY() const { return cursorY; }

	// A time-line command for the next event's answer.
	void AddPendingCommand(const char *c);
	// The desktop event's answer: its commands, then the pending ones.
	const char *FinishEvent(const char *c);
	// The window that takes the next key press whole (a key-binding window).
	void SetBindHandler(zxWindow *win) { bindHandler = win; }
	static bool IsUserInterfaceScaledTo43(const zxUserInterface *gui);
	// Sets the aspect keys for the video size; false when it is unknown or unchanged.
	bool MaybeSetAnchorWinRegs(bool force);

private:
	// Both loaders: parser is loaded when the text could be read.
	bool Load(const char *qpath, zxParser &parser, bool rebuild);
	// The desktop and every window the loads made go, then the arena.
	void FreeTree();

	bool active = false;
	bool loading = false;
	bool interactive = false;
	bool uniqued = false;
	// Holds the parsed tree; outlives the desktop, which the destructor deletes first.
	zxGuiArena arena;
	zxWindow *desktop = nullptr;
	// The windows the loads made since the tree was last freed, in the order made; the place
	// of one destroyed since is null. Its storage is the arena's.
	zxGuiList<zxWindow *> madeWindows;
	zxStr source;
	zxStr activateStr;
	zxStr pendingCmd;
	zxStr returnCmd;
	zxWindow *bindHandler = nullptr;
	int lastGlWidth = 0, lastGlHeight = 0;
	time_t timeStamp = 0;
	float cursorX = 0.0f, cursorY = 0.0f;
	int time = 0;
	int refs = 1;
	int translateFont = -1;
	// Hashes of the lowered names, open addressing; 0 marks a free slot. A hash shared by
	// two names only makes a search that finds nothing.
	std::vector<uint64_t> windowNames;
	int numWindowNames = 0;
};

class zxUserInterfaceManagerLocal : public zxUserInterfaceManager {
public:
	void Init() override;
	void Shutdown() override;
	void Touch(const char *name) override;
	void WritePrecacheCommands(zxFile *f) override;
	void SetSize(float width, float height) override { dc.SetSize(width, height); }
	void BeginLevelLoad() override;
	void EndLevelLoad() override;
	void Reload(bool all) override;
	void ListGuis() const override;
	bool CheckGui(const char *qpath) const override;
	zxUserInterface *Alloc() override { return new zxUserInterfaceLocal; }
	void DeAlloc(zxUserInterface *gui) override;
	zxUserInterface *FindGui(const char *qpath, bool autoLoad = false, bool needUnique = false,
							 bool forceNOTUnique = false) override;
	zxUserInterface *FindDemoGui(const char *qpath) override;
	zxListGUI *AllocListGUI() const override;
	void FreeListGUI(zxListGUI *listgui) override { delete listgui; }
	// A GUI read from a demo joins the demo GUIs once and leaves the shared ones.
	void AddDemoGui(zxUserInterfaceLocal *gui);
	int NumDemoGuis() const { return demoGuis.Num(); }

	// A loaded GUI joins the list once; a demo GUI that loads its file again stays apart.
	void AddGui(zxUserInterfaceLocal *gui) {
		if (demoGuis.FindIndex(gui) < 0) {
			guis.AddUnique(gui);
		}
	}
	// A GUI destroyed by its holder leaves the lists.
	void Forget(zxUserInterfaceLocal *gui) {
		guis.Remove(gui);
		demoGuis.Remove(gui);
	}
	zxDeviceContext *GetDC() { return &dc; }
	const zxRectangle &ScreenRect() const { return screenRect; }
	int NumGuis() const { return guis.Num(); }
	zxUserInterfaceLocal *GetGui(int i) const { return guis[i]; }

private:
	zxRectangle screenRect;
	zxDeviceContext dc;
	zxList<zxUserInterfaceLocal *> guis;
	zxList<zxUserInterfaceLocal *> demoGuis;
};

extern zxUserInterfaceManagerLocal uiManagerLocal;

#endif
