#ifndef NORV_FRAMEWORK_SESSION_H
#define NORV_FRAMEWORK_SESSION_H

// The session's interface: what the platform, the framework, the subsystems and the game
// module call. The module calls it through its virtual table, so the slot order is fixed:
// add nothing in between. The one session is sessLocal (framework/SessionLocal.h); every
// operation has a neutral body here so that a test can stand in with only what it needs.

struct sysEvent_t;
struct backgroundDownload_t;
class zxUserInterface;
class zxRenderWorld;
class zxSoundWorld;
class zxDemoFile;

// The kinds of message box; the values cross the module boundary.
enum msgBoxType_t {
	MSG_OK = 0,
	MSG_ABORT = 1,
	MSG_OKCANCEL = 2,
	MSG_YESNO = 3,
	MSG_PROMPT = 4,
	MSG_INFO = 6,
	MSG_WAIT = 7
};

// Installed with a GUI: gets its commands first; a non-null answer consumes the command.
typedef const char *(*HandleGuiCommand_t)(const char *);

class zxSession {
public:
	virtual ~zxSession() {}

	// Registers the commands, makes the worlds and finds the session's GUIs.
	virtual void Init() {}
	virtual void Shutdown() {}
	// Ends whatever game runs; must not throw (errors call it).
	virtual void Stop() {}
	virtual void UpdateScreen(bool outOfSequence = true) {}
	// The loading screen's refresh during a map change, at most every 100 ms.
	virtual void PacifierUpdate() {}
	// Runs the game tics that are due, waiting for the next one first.
	virtual void Frame() {}
	// The network server or the network client is active.
	virtual bool IsMultiplayer() { return false; }
	// Routes a platform event to the menu, the console, the active GUI or the game's key
	// bindings; true when consumed.
	virtual bool ProcessEvent(const sysEvent_t *event) { return false; }
	virtual void StartMenu(bool playIntro = false) {}
	virtual void SetGUI(zxUserInterface *gui, HandleGuiCommand_t handle) {}
	// The GUI events of a frame.
	virtual void GuiFrameEvents() {}
	// Shows a message box; a waiting box answers the prompt's text (null when declined).
	virtual const char *MessageBox(msgBoxType_t type, const char *message, const char *title = nullptr,
								   bool wait = false, const char *fire_yes = nullptr, const char *fire_no = nullptr,
								   bool network = false) {
		return nullptr;
	}
	virtual void StopBox() {}
	virtual void DownloadProgressBox(backgroundDownload_t *bgl, const char *title, int progress_start = 0,
									 int progress_end = 100) {}
	// Tells the sound system which world is heard: the menu's or the game's.
	virtual void SetPlayingSoundWorld() {}
	// A stall of that many milliseconds is coming; the next frame does not catch it up.
	virtual void TimeHitch(int msec) {}
	// "maps/" plus the name of the loaded map; "" while none is.
	virtual const char *GetCurrentMapName() { return ""; }
	virtual int GetSaveGameVersion() { return 0; }
	// The map spawn data's "shouldappendlevel" is a nonzero integer.
	virtual bool ShouldAppendLevel() const { return false; }
	// The "sulwalkmap" of the map definition named by the spawn data; "" for none.
	virtual const char *GetSulwalkMapName() const { return ""; }
	virtual void RescanMaps() {}
	// The GUI that has the menu input, else null. After the table the module knows: the
	// platform reads it through the interface.
	virtual zxUserInterface *GetActiveMenu() { return nullptr; }

	// The render world of the running game; null while there is none (debug drawing then
	// goes nowhere).
	zxRenderWorld *rw = nullptr;
	// The game's sound world, bound to rw.
	zxSoundWorld *sw = nullptr;
	// The render demos being played and recorded, or null.
	zxDemoFile *readDemo = nullptr;
	zxDemoFile *writeDemo = nullptr;
	int renderdemoVersion = 0;
};

extern zxSession *session;

#endif
