// The event loop and its journal.

#include "framework/EventLoop.h"
#include "framework/ServicesLocal.h"

#include <cstdint>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "framework/KeyInput.h"
#include "framework/StandIns.h"
#include "sys/Events.h"
#include "zxlib/Heap.h"

// Feeds input events to the rest of the engine, taking those queued by PushEvent before those of
// the platform or a replayed journal. RunEventLoop drives it: it pulls with GetEvent, hands events
// to ProcessEvent and stops at the first SE_NONE. The value of com_journal decides where
// GetRealEvent reads and whether it also writes, so Init must settle that value and the files
// before the loop runs. An event's evPtr is heap memory that travels with it and is freed where
// the event ends.
zxCVar zxEventLoop::com_journal("com_journal", "0", CVAR_INIT | CVAR_SYSTEM,
								"1 = record journal, 2 = play back journal", 0, 2, zxCmdSystem::ArgCompletion_Integer<0, 2>);

static zxEventLoop eventLoopLocal;

zxEventLoop *EventLoop_Local() {
	return &eventLoopLocal;
}

zxEventLoop::zxEventLoop() {
	com_journalFile = nullptr;
	com_journalDataFile = nullptr;
	initialTimeOffset = 0;
	com_pushedEventsHead = 0;
	com_pushedEventsTail = 0;
	memset(com_pushedEvents, 0, sizeof(com_pushedEvents));
	pushOverflowWarned = false;
}

void zxEventLoop::Init() {
	initialTimeOffset = (int)Sys_Milliseconds();

	common->StartupVariable("journal", false);

	if (com_journal.GetInteger() == 1) {
		common->Printf("Journaling events\n");
		com_journalFile = fileSystem->OpenFileWrite("journal.dat", "fs_savepath");
		com_journalDataFile = fileSystem->OpenFileWrite("journaldata.dat", "fs_savepath");
	} else if (com_journal.GetInteger() == 2) {
		common->Printf("Replaying journaled events\n");
		com_journalFile = fileSystem->OpenFileRead("journal.dat", true, nullptr);
		com_journalDataFile = fileSystem->OpenFileRead("journaldata.dat", true, nullptr);
	}

	// GetRealEvent uses com_journalFile without a null test at levels 1 and 2, so the level drops
	// to 0 unless both files opened.
	if (com_journal.GetInteger() && (!com_journalFile || !com_journalDataFile)) {
		com_journal.SetInteger(0);
		// The file that did open is closed, not left behind.
		if (com_journalFile) {
			fileSystem->CloseFile(com_journalFile);
		}
		if (com_journalDataFile) {
			fileSystem->CloseFile(com_journalDataFile);
		}
		com_journalFile = nullptr;
		com_journalDataFile = nullptr;
		common->Printf("Couldn't open journal files\n");
	}
}

void zxEventLoop::Shutdown() {
	if (com_journalFile) {
		fileSystem->CloseFile(com_journalFile);
		com_journalFile = nullptr;
	}
	if (com_journalDataFile) {
		fileSystem->CloseFile(com_journalDataFile);
		com_journalDataFile = nullptr;
	}
}

// While recording, every platform event is written, SE_NONE included, so a replay ends its passes
// of the loop where the recording did. Pushed events bypass this method and are not journaled.
sysEvent_t zxEventLoop::GetRealEvent() {
	sysEvent_t ev;

	if (com_journal.GetInteger() == 2) {
		// Read as plain numbers: the type is checked before it becomes an event kind.
		struct {
			int32_t type;
			int32_t value;
			int32_t value2;
			int32_t ptrLength;
			uint64_t ptr;
		} record;
		static_assert(sizeof(record) == sizeof(sysEvent_t), "the journal holds events in memory form");
		if (com_journalFile->Read(&record, sizeof(record)) != (int)sizeof(record)) {
			common->FatalError("Error reading from journal file");
		}
		if (record.type < SE_NONE || record.type > SE_CONSOLE) {
			common->FatalError("Error reading from journal file: bad event type %d", record.type);
		}
		// The length is outside data: it must not drive an allocation unchecked.
		if (record.ptrLength < 0 || record.ptrLength > MAX_JOURNAL_DATA) {
			common->FatalError("Error reading from journal file: bad data length %d", record.ptrLength);
		}
		ev.evType = (sysEventType_t)record.type;
		ev.evValue = record.value;
		ev.evValue2 = record.value2;
		ev.evPtrLength = record.ptrLength;
		// The data follows its record directly. A recorded length of 5 reads 5 bytes into a
		// cleared block of 6, and evPtrLength stays 5.
		if (ev.evPtrLength > 0) {
			// One byte more than recorded, so that text data is always terminated.
			ev.evPtr = Mem_ClearedAlloc(ev.evPtrLength + 1);
			if (com_journalFile->Read(ev.evPtr, ev.evPtrLength) != ev.evPtrLength) {
				Mem_Free(ev.evPtr);
				common->FatalError("Error reading from journal file");
			}
		} else {
			ev.evPtr = nullptr;
		}
		Sys_ReplayEventPolls(ev);
	} else {
		ev = Sys_GetEvent();

		if (com_journal.GetInteger() == 1) {
			// An address means nothing in a file.
			sysEvent_t record = ev;
			record.evPtr = nullptr;
			if (com_journalFile->Write(&record, sizeof(record)) != (int)sizeof(record)) {
				common->FatalError("Error writing to journal file");
			}
			if (ev.evPtrLength > 0 && com_journalFile->Write(ev.evPtr, ev.evPtrLength) != ev.evPtrLength) {
				common->FatalError("Error writing to journal file");
			}
		}
	}
	return ev;
}

// The queue takes over event->evPtr: only the struct is copied, so the caller must not free the
// data afterwards.
void zxEventLoop::PushEvent(sysEvent_t *event) {
	// The counters only grow and are masked to find a slot, which needs MAX_PUSHED_EVENTS to be a
	// power of two. In a full ring head and tail share a slot: with 64 and 0 both give slot 0, so
	// ev is the oldest event. Its data is freed, tail becomes 1 and the new event takes the slot.
	sysEvent_t *ev = &com_pushedEvents[com_pushedEventsHead & (MAX_PUSHED_EVENTS - 1)];

	if (com_pushedEventsHead - com_pushedEventsTail >= MAX_PUSHED_EVENTS) {
		// Warn once per run of overflows.
		if (!pushOverflowWarned) {
			common->Warning("Com_PushEvent overflow\n");
			pushOverflowWarned = true;
		}
		if (ev->evPtr) {
			Mem_Free(ev->evPtr);
		}
		com_pushedEventsTail++;
	} else {
		pushOverflowWarned = false;
	}

	*ev = *event;
	com_pushedEventsHead++;
}

sysEvent_t zxEventLoop::GetEvent() {
	if (com_pushedEventsHead > com_pushedEventsTail) {
		// The slot keeps its old evPtr after this. That is harmless to PushEvent, which frees a
		// slot's data only when the ring is full and the slot holds an unread event.
		com_pushedEventsTail++;
		return com_pushedEvents[(com_pushedEventsTail - 1) & (MAX_PUSHED_EVENTS - 1)];
	}
	return GetRealEvent();
}

void zxEventLoop::ProcessEvent(sysEvent_t ev) {
	if (ev.evType == SE_KEY) {
		zxKeyInput::PreliminaryKeyEvent(ev.evValue, ev.evValue2 != 0);
	}

	if (ev.evType == SE_CONSOLE) {
		// A line typed in the terminal.
		if (ev.evPtr) {
			cmdSystem->BufferCommandText(CMD_EXEC_APPEND, (const char *)ev.evPtr);
			cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "\n");
		}
	} else if (session) {
		session->ProcessEvent(&ev);
	}

	// Freed as soon as the handlers return, so none of them may keep a pointer into this data.
	if (ev.evPtr) {
		Mem_Free(ev.evPtr);
	}
}

int zxEventLoop::RunEventLoop(bool commandExecution) {
	while (true) {
		// Commands queued by one event run before the next is fetched, and those of the last event
		// still run before SE_NONE ends the loop. With commandExecution false they stay buffered.
		if (commandExecution) {
			cmdSystem->ExecuteCommandBuffer();
		}
		sysEvent_t ev = GetEvent();
		if (ev.evType == SE_NONE) {
			// A journal may give even the frame's end data; it is released here.
			if (ev.evPtr) {
				Mem_Free(ev.evPtr);
			}
			return 0;
		}
		ProcessEvent(ev);
	}
}

int zxEventLoop::Milliseconds() {
	return (int)Sys_Milliseconds() - initialTimeOffset;
}

int zxEventLoop::JournalLevel() const {
	return com_journal.GetInteger();
}
