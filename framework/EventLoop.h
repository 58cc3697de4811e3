#ifndef NORV_FRAMEWORK_EVENTLOOP_H
#define NORV_FRAMEWORK_EVENTLOOP_H

// Where platform input enters the engine: each frame every pending platform event is
// taken, key states are recorded, terminal lines become command text and everything else
// goes to the session, with the command buffer run between events. The loop can record
// the platform's events into "journal.dat" and replay them instead of the platform.
// Main thread only.

#include "sys/Sys.h"

class zxCVar;
class zxFile;

const int MAX_PUSHED_EVENTS = 64;

// The journal's data of one event is at most a console line, terminator included.
const int MAX_JOURNAL_DATA = 256;

class zxEventLoop {
public:
	zxEventLoop();

	// After the renderer and the language dictionary; opens the journal files.
	void Init();
	void Shutdown();

	// Dispatches every pending event; the command buffer runs before each. Returns 0.
	int RunEventLoop(bool commandExecution = true);

	// The oldest pushed event, else the next real one.
	sysEvent_t GetEvent();
	// Queues a copy; when the ring is full the oldest is dropped.
	void PushEvent(sysEvent_t *event);
	void ProcessEvent(sysEvent_t ev);

	// The platform clock relative to Init; journaling does not affect it.
	int Milliseconds();
	// 0 off, 1 recording, 2 replaying.
	int JournalLevel() const;

	zxFile *com_journalFile;
	zxFile *com_journalDataFile;

	static zxCVar com_journal;

private:
	sysEvent_t GetRealEvent();

	int initialTimeOffset;
	int com_pushedEventsHead;
	int com_pushedEventsTail;
	sysEvent_t com_pushedEvents[MAX_PUSHED_EVENTS];
	bool pushOverflowWarned;
};

extern zxEventLoop *eventLoop;

#endif
