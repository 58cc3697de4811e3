// Particle generation over stages parsed from fuzz input: every stage generates particles at
// a range of life fractions, indexes and seeds into exactly the room it asks for.

#include <cstring>
#include <vector>

#include "framework/DeclParticle.h"
#include "fuzz/support/FuzzDecls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 4 || size > 16384) {
		return 0;
	}
	int seed = 0;
	memcpy(&seed, data, 4);
	FuzzDeclFile<zxDeclParticle>("particles", ".prt", DECL_PARTICLE, data + 4, size - 4, [seed](zxDeclParticle *p) {
		renderEntity_t ent;
		memset(static_cast<void *>(&ent), 0, sizeof(ent));
		ent.axis.Identity();
		renderView_t view;
		memset(static_cast<void *>(&view), 0, sizeof(view));
		view.viewaxis.Identity();
		for (int s = 0; s < p->stages.Num(); s++) {
			const zxParticleStage *stage = p->stages[s];
			const int quads = stage->NumQuadsPerParticle();
			// A renderer would refuse to size arrays this large; the count itself is checked.
			if (quads < 1 || quads > 512) {
				continue;
			}
			// One spare vertex past the room, poisoned by the sanitizer through the vector end.
			std::vector<zxDrawVert> verts(quads * 4);
			for (int k = 0; k < 8; k++) {
				particleGen_t g;
				g.renderEnt = &ent;
				g.renderView = &view;
				g.index = k * 3 - 2;
				g.frac = static_cast<float>(k) / 7.0f;
				g.random.SetSeed(seed + k);
				g.originalRandom = g.random;
				g.origin.Zero();
				g.axis.Identity();
				g.age = g.frac * stage->particleLife;
				g.animationFrameFrac = 0.0f;
				const int n = stage->CreateParticle(&g, verts.data());
				if (n < 0 || n > quads * 4 || n % 4) {
					abort();
				}
			}
		}
	});
	return 0;
}
