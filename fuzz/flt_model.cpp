// FLT height fields. Input: the bytes of an ".flt" file. It is loaded into a static model
// (which writes its grey picture) and finished. Refusing the file is a correct answer; a
// crash, a read outside the sample grid, an undefined conversion or a fatal error is not.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzRenderer.h"
#include "renderer/ModelStatic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	zxTestFileSystem &fs = FuzzStartRenderer("materials/fuzz.mtr", "_default { { map _default } }\n");
	fs.AddFile("models/fuzz.flt", std::string(reinterpret_cast<const char *>(data), size));
	zxRenderModelStatic model;
	model.InitEmpty("models/fuzz.flt");
	if (model.LoadFLT("models/fuzz.flt")) {
		model.FinishSurfaces();
	}
	return 0;
}
