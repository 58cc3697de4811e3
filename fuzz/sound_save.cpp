// A sound world's save record. Input: the record, read into one world as a save of version
// 16 (without the slow-motion fields) and of version 18, each followed by one mix. The
// shaders and samples it names are defaults and beeps. A reported error (a bad count,
// index, channel, length or a cut record) is a correct answer.

#include <vector>

#include "fuzz/support/FuzzSoundDecls.h"
#include "tests/support/SessionDouble.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 65536) {
		return 0;
	}
	const zxFuzzSoundDecls decls;
	zxSessionDouble sessionDouble;
	zxSoundWorldLocal *world = FuzzPlayingWorld();
	std::vector<float> mix(MIXBUFFER_SAMPLES * 2);
	for (const int version : { 16, 18 }) {
		sessionDouble.saveGameVersion = version;
		zxFile_Memory f("fuzz.save", reinterpret_cast<const char *>(data), static_cast<int>(size));
		try {
			world->ReadFromSaveGame(&f);
			world->UnPause();
			world->MixLoop(soundSystemLocal.GetCurrent44kHzTime(), 2, mix.data());
		} catch (const zxException &) {
		}
	}
	FuzzEndWorld(world);
	return 0;
}
