// Command demos as a playback meets them: the input is a ".cdemo" whose header the session
// reads into its spawn data; a header it takes is played for 64 game tics of our built module
// on the box room (over the real collision model), each tic's command and hash from the file
// until it ends. A refused header, a consistency failure and the end of the file are correct
// answers. While the header is read no single allocation grows with a count or a length the
// file claims, and no tic allocates more than the room's start did.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "framework/SessionLocal.h"
#include "fuzz/support/FuzzGameModule.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/support/NullRenderWorld.h"

namespace {

const int TICS = 64;
const char *const DEMO = "demos/fuzz.cdemo";

zxGame *module = nullptr;
zxNullRenderWorld world;

// The room started as the session's map start has it: the player spawned, then the
// settling frames of empty commands, so that a demo of the room replays its hashes.
void StartRoom() {
	module->InitFromNewMap("maps/box.map", &world, nullptr, false, false, 0, 0);
	module->SpawnPlayer(0);
	const usercmd_t none[MAX_ASYNC_CLIENTS] = {};
	for (int i = 0; i < 10; i++) {
		module->RunFrame(none, 0);
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 1 << 20) {
		return 0;
	}
	zxTestFileSystem &fs = FuzzInputAsFile(DEMO, data, size);
	fileSystem = &fs;
	static size_t roomStart = 0;
	if (!module) {
		module = FuzzGameOnBox(fs);
		roomStart = FuzzLargestAllocation(StartRoom);
		FuzzReleaseBox(module, fs);
		// Live tics after the demo's end take no input.
		usercmdGen = nullptr;
	}
	const size_t allowed = FuzzAllowance(size);

	zxSessionLocal &s = sessLocal;
	zxFile *f = fs.OpenFileRead(DEMO);
	FuzzCheck(f != nullptr);
	bool read = false;
	FuzzCheck(FuzzLargestAllocation([&] { read = s.LoadCmdDemoFromFile(f); }) <= allowed);
	FuzzCheck(f->Tell() <= static_cast<int>(size));
	if (!read) {
		fs.CloseFile(f);
		return 0;
	}

	StartRoom();
	game = module;
	s.cmdDemoFile = f;
	s.mapSpawned = true;
	s.logIndex = 0;
	const size_t largest = FuzzLargestAllocation([&] {
		for (int i = 0; i < TICS && s.mapSpawned; i++) {
			s.RunGameTic();
		}
	});
	FuzzCheck(largest <= std::max(roomStart, allowed));
	FuzzCheck(s.logIndex <= TICS);
	// A failure stopped the game and closed the demo; otherwise both are left here.
	if (s.cmdDemoFile) {
		FuzzCheck(s.cmdDemoFile->Tell() <= static_cast<int>(size));
	}
	s.Stop();
	FuzzCheck(s.cmdDemoFile == nullptr);
	game = nullptr;
	// The demo's dictionaries go before the next input: none is left for the leak check.
	s.ClearMapSpawnData();
	FuzzReleaseBox(module, fs);
	return 0;
}
