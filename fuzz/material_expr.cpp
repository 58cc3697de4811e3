// One material expression. Input: expression text, compiled as the red of a stage (the
// parser reads it through ParseExpression and stops at the first token that is no operator)
// and evaluated over shader parameters and a view time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/FuzzMaterial.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 16384) {
		return 0;
	}
	const std::string expr(reinterpret_cast<const char *>(data), size);
	const zxMaterial *m = FuzzParseMaterial("fuzz/input { { map a red " + expr + "\n } }");
	std::vector<float> registers(static_cast<size_t>(m->GetNumRegisters()) + 1);
	float parms[MAX_ENTITY_SHADER_PARMS] = { -1, 0.5f, 1e30f, -7, 2, 3, 4, 5, 6, 7, 8, 9, 100 };
	viewDef_t view = {};
	view.floatTime = 3.25f;
	m->EvaluateRegisters(registers.data(), parms, &view, nullptr);
	return 0;
}
