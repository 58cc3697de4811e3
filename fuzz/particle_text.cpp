// Particle declaration text: every declaration is parsed, written back and parsed again from
// what was written, twice; the writes must settle.

#include <cstdlib>

#include "framework/DeclParticle.h"
#include "fuzz/support/FuzzDecls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 16384) {
		return 0;
	}
	FuzzDeclFile<zxDeclParticle>("particles", ".prt", DECL_PARTICLE, data, size, [](zxDeclParticle *p) {
		if (!FuzzWriteBackIsStable(p)) {
			abort();
		}
	});
	return 0;
}
