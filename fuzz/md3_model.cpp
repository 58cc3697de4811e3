// MD3 models. Input: the bytes of an ".md3" file. It is loaded and, when it loaded, one
// snapshot is made between its first and last frames and its bounds are asked. A refused
// file gives the default model, and an Error is a correct answer for a surface past the size
// limits; a crash, a read outside the file's data or a fatal error is not.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzRenderer.h"
#include "renderer/ModelMD3.h"
#include "renderer/RenderWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	zxTestFileSystem &fs = FuzzStartRenderer("materials/fuzz.mtr", "_default { { map _default } }\n");
	fs.AddFile("models/fuzz.md3", std::string(reinterpret_cast<const char *>(data), size));
	zxRenderModelMD3 model;
	try {
		model.InitFromFile("models/fuzz.md3");
	} catch (const zxException &) {
		return 0;
	}
	renderEntity_t entity{};
	entity.shaderParms[SHADERPARM_MD3_FRAME] = 1e6f;
	entity.shaderParms[SHADERPARM_MD3_LASTFRAME] = -3.0f;
	entity.shaderParms[SHADERPARM_MD3_BACKLERP] = 0.5f;
	model.Bounds(&entity);
	delete model.InstantiateDynamicModel(&entity, nullptr, nullptr);
	return 0;
}
