// The platform clock of the input tests. Sys_Milliseconds reads SDL_GetTicks, which this
// program links wrapped (-Wl,--wrap=SDL_GetTicks): a test can stop the clock at a time of
// its choosing, so that what depends on elapsed time does not depend on the machine's load.

#include <atomic>

#include "tests/input/InputTestSupport.h"

namespace {
std::atomic<bool> stopped{ false };
std::atomic<Uint32> stoppedAt{ 0 };
} // namespace

extern "C" Uint32 __real_SDL_GetTicks(void);

extern "C" Uint32 __wrap_SDL_GetTicks(void) {
	return stopped.load() ? stoppedAt.load() : __real_SDL_GetTicks();
}

void StopTestClock(Uint32 at) {
	stoppedAt = at;
	stopped = true;
}

void RunTestClock() {
	stopped = false;
}
