// A journal replayed by the event loop. Input: the bytes of "journal.dat" (event records
// of 24 bytes, each followed by its data). Events are read until the journal ends, which
// ends the replay with a fatal error as it does in the engine, and dispatched as the loop
// does, except that console lines are dropped: running arbitrary command text is not
// what is tested here.

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/EventLoop.h"
#include "framework/KeyInput.h"
#include "framework/Session.h"
#include "fuzz/support/FuzzHost.h"
#include "sys/Events.h"
#include "sys/Sys.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "zxlib/Heap.h"

namespace {

// The end of the journal is a fatal error: here it ends the run instead of the process.
class ReplayCommon : public zxFuzzCommon {
public:
	[[noreturn]] void FatalError(const char *fmt, ...) override { throw zxTestFatalError{ fmt }; }
};

void StartOnce() {
	static bool started = false;
	if (started) {
		return;
	}
	started = true;
	static ReplayCommon host;
	common = &host;
	zxLib::common = &host;
	// The events end at the loop: through the session they would reach the console, whose
	// typed lines run command text.
	session = nullptr;
	Sys_InitThreads();
	cvarSystem->Init();
	cmdSystem->Init();
	zxCVar::RegisterStaticVars();
	zxKeyInput::Init();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	StartOnce();

	zxTestFileSystem &fs = FuzzInputAsFile("journal.dat", data, size);
	fs.AddFile("journaldata.dat", "");
	fileSystem = &fs;

	zxEventLoop::com_journal.SetInteger(2);
	zxEventLoop loop;
	loop.Init();
	try {
		// Every event takes at least one record.
		for (size_t i = 0; i <= size / sizeof(sysEvent_t); i++) {
			sysEvent_t ev = loop.GetEvent();
			if (ev.evType == SE_CONSOLE || ev.evType == SE_NONE) {
				Mem_Free(ev.evPtr);
			} else {
				loop.ProcessEvent(ev);
			}
		}
	} catch (const zxTestFatalError &) {
	} catch (const zxException &) {
	}
	loop.Shutdown();
	zxEventLoop::com_journal.SetInteger(0);

	// What the replay refilled for the user-command generator.
	Sys_EndKeyboardInputEvents();
	Sys_EndMouseInputEvents();
	Sys_EndJoystickInputEvents();
	return 0;
}
