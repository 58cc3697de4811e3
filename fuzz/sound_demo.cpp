// The sound commands of a demo. Input: a demo stream; while it holds the sound tag, each
// command goes to one world's ProcessDemoCommand, then the world is mixed once. Shaders and
// samples are defaults and beeps. A reported error (a bad emitter number, a bad state
// record) is a correct answer.

#include <vector>

#include "framework/DemoFile.h"
#include "fuzz/support/FuzzSoundDecls.h"
#include "tests/support/SessionDouble.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 65536) {
		return 0;
	}
	const zxFuzzSoundDecls decls;
	FuzzInputAsFile("demos/fuzz.demo", data, size);
	const zxSessionDouble sessionDouble;
	zxSoundWorldLocal *world = FuzzPlayingWorld();
	zxDemoFile demo;
	if (demo.OpenForReading("demos/fuzz.demo")) {
		try {
			int tag = 0;
			for (int commands = 0; commands < 1024 && demo.ReadInt(tag) == 4 && tag == DS_SOUND; commands++) {
				world->ProcessDemoCommand(&demo);
			}
			std::vector<float> mix(MIXBUFFER_SAMPLES * 2);
			world->MixLoop(soundSystemLocal.GetCurrent44kHzTime(), 2, mix.data());
		} catch (const zxException &) {
		}
	}
	FuzzEndWorld(world);
	return 0;
}
