// Parameter files of the "roq" command. Input: the file's text. A reported error is a
// correct answer; otherwise every frame has a name, and a padded number never reaches past
// its width.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/support/FuzzHost.h"
#include "tests/support/TestFileSystem.h"
#include "tools/compilers/roqvq/RoQParam.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 65536) {
		return 0;
	}
	FuzzInputAsFile("fuzz.par", data, size);
	roqParam param;
	try {
		param.InitFromFile("fuzz.par");
	} catch (const zxException &) {
		return 0;
	}
	// Ranges can name billions of frames; the first and the last few show the naming.
	const int frames = param.NumberOfFrames();
	for (int i = 0; i < frames && i < 300; i++) {
		const char *name = param.GetNextImageFilename();
		if (name == nullptr) {
			__builtin_trap();
		}
	}
	zxStr name;
	for (int n = frames > 16 ? frames - 16 : 0; n < frames; n++) {
		param.GetNthInputFileName(name, n);
	}
	param.RoqTempFilename();
	return 0;
}
