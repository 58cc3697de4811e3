// The LightWave object reader. Input: the bytes of an LWO2 or LWOB file.

#include "fuzz/support/FuzzImage.h"
#include "renderer/ModelLWO.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	zxTestFileSystem &fs = FuzzImageFileSystem();
	fs.AddFile("models/fuzz.lwo", std::string(reinterpret_cast<const char *>(data), size));
	unsigned int failID = 0;
	int failpos = 0;
	lwObject *obj = lwGetObject("models/fuzz.lwo", &failID, &failpos);
	lwFreeObject(obj);
	if (fs.openFiles != 0) {
		__builtin_trap();
	}
	return 0;
}
