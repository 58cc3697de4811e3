// ASE models. Input: the text of an ".ase" file. It is read, converted to model surfaces
// (welded, then without welding) and freed. An Error is a correct answer for a malformed
// file; a crash, a read outside an array, a leak or a fatal error is not.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzRenderer.h"
#include "renderer/ModelASE.h"
#include "renderer/ModelStatic.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzStartRenderer("materials/fuzz.mtr", "_default { { map _default } }\ntextures/wave { deform sprite }\n");
	const std::string text(reinterpret_cast<const char *>(data), size);
	aseModel_t *ase = nullptr;
	try {
		ase = ASE_Parse(text.c_str(), false);
	} catch (const zxException &) {
		return 0;
	}
	for (bool fast : { false, true }) {
		zxRenderModelStatic model;
		model.InitEmpty("models/fuzz.ase");
		model.fastLoad = fast;
		try {
			model.ConvertASEToModelSurfaces(ase);
		} catch (const zxException &) {
		}
	}
	ASE_Free(ase);
	return 0;
}
