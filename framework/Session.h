#ifndef NORV_FRAMEWORK_SESSION_H
#define NORV_FRAMEWORK_SESSION_H

// The session's interface: what the platform, the framework and the subsystems call. Until
// the session lands, session points at the stand-in of framework/StandIns.h.

struct sysEvent_t;
class zxUserInterface;
class zxRenderWorld;

class zxSession {
public:
	virtual ~zxSession() {}
	// The network server or the network client is active.
	virtual bool IsMultiplayer() = 0;
	// Ends the running game after an error; must not throw.
	virtual void Stop() = 0;
	virtual void UpdateScreen(bool outOfSequence = true) = 0;
	virtual void PacifierUpdate() = 0;
	// Routes a platform event to the menu, the console, the active GUI or the game's key
	// bindings; true when consumed.
	virtual bool ProcessEvent(const sysEvent_t *event) = 0;
	virtual void SetPlayingSoundWorld() {}
	// The menu GUI when one is up, else null.
	virtual zxUserInterface *GetActiveMenu() { return nullptr; }
	virtual void Init() {}
	virtual void Shutdown() {}
	// Runs the game tics that are due, waiting for the next one first.
	virtual void Frame() {}
	// The GUI events of a network game's frame.
	virtual void GuiFrameEvents() {}
	virtual void StartMenu(bool playIntro = false) {}
	// "" while no map runs.
	virtual const char *GetCurrentMapName() { return ""; }
	// The map spawn data's "shouldappendlevel" is a nonzero integer; no map spawns yet.
	virtual bool ShouldAppendLevel() const { return false; }
	// The "sulwalkmap" of the map definition named by the spawn data; none yet.
	virtual const char *GetSulwalkMapName() const { return ""; }

	// The render world of the running game; null while there is none (debug drawing then
	// goes nowhere). Until the render world lands, its debug drawing is a stand-in.
	zxRenderWorld *rw = nullptr;
};

extern zxSession *session;

#endif
