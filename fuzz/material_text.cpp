// Material text. Input: the text of one material declaration (name and body), parsed by the
// material class with the tables "sinTable", "cosTable" and "ramp" declared; its registers
// are then evaluated and its program printed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/FuzzMaterial.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 65536) {
		return 0;
	}
	const zxMaterial *m = FuzzParseMaterial(std::string(reinterpret_cast<const char *>(data), size));
	std::vector<float> registers(static_cast<size_t>(m->GetNumRegisters()) + 1);
	float parms[MAX_ENTITY_SHADER_PARMS] = { 1, 0.5f, 0.25f, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100 };
	viewDef_t view = {};
	view.floatTime = 12.5f;
	m->EvaluateRegisters(registers.data(), parms, &view, nullptr);
	m->Print();
	return 0;
}
