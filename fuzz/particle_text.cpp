// Particle declaration text: every declaration is parsed, written back and parsed again from
// what was written, twice; the second and third writes must agree (the first may still round
// values to the written precision).

#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/FuzzParticles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 16384) {
		return 0;
	}
	FuzzParticleFile(data, size, [](zxDeclParticle *p) {
		auto writeAndReparse = [p]() {
			p->RebuildTextSource();
			std::vector<char> text(p->GetTextLength() + 1);
			p->GetText(text.data());
			p->Invalidate();
			declManager->FindType(DECL_PARTICLE, p->GetName());
			return text;
		};
		writeAndReparse();
		const std::vector<char> second = writeAndReparse();
		const std::vector<char> third = writeAndReparse();
		if (second != third) {
			abort();
		}
	});
	return 0;
}
