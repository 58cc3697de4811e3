// The LightWave object reader and its conversions. Input: the bytes of an LWO2 or LWOB file,
// read through lwGetObject; what loads is converted to model surfaces and to ASE records.

#include <string>

#include "fuzz/support/FuzzRenderer.h"
#include "renderer/ModelASE.h"
#include "renderer/ModelLWO.h"
#include "renderer/ModelStatic.h"
#include "zxlib/Heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	zxTestFileSystem &fs = FuzzStartRenderer("materials/fuzz.mtr", "_default { { map _default } }\nmodels/fuzz1 { deform sprite }\n");
	fs.AddFile("models/fuzz.lwo", std::string(reinterpret_cast<const char *>(data), size));
	unsigned int failID = 0;
	int failpos = 0;
	lwObject *obj = lwGetObject("models/fuzz.lwo", &failID, &failpos);
	if (obj) {
		// A few material names only: every new name would make a material that stays.
		int n = 0;
		for (lwSurface *surf = obj->surf; surf; surf = surf->next, n++) {
			Mem_Free(surf->name);
			surf->name = Mem_CopyString(("models/fuzz" + std::to_string(n % 3)).c_str());
		}
		zxRenderModelStatic model;
		model.InitEmpty("models/fuzz.lwo");
		try {
			model.ConvertLWOToModelSurfaces(obj);
		} catch (const zxException &) {
		}
		ASE_Free(model.ConvertLWOToASE(obj, "models/fuzz.lwo"));
	}
	lwFreeObject(obj);
	if (fs.openFiles != 0) {
		__builtin_trap();
	}
	return 0;
}
