// Particle generation: particles per second for the view, aimed (two trails) and z
// orientations against a bare loop that writes the four vertices of a quad per particle.

#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/DeclParticle.h"

namespace {

const int PARTICLES = 1000;

// Twelve vertices per particle leave room for three quads each, 12000 in all; the bare loop fills
// only the first 4000. Both structures start zeroed, so the axes are set to identity afterwards,
// as a zero matrix would flatten whatever is transformed by it.
struct Scene {
	renderEntity_t ent;
	renderView_t view;
	std::vector<zxDrawVert> verts;
	Scene() : verts(PARTICLES * 12) {
		memset(static_cast<void *>(&ent), 0, sizeof(ent));
		memset(static_cast<void *>(&view), 0, sizeof(view));
		ent.axis.Identity();
		view.viewaxis.Identity();
	}
};

// A smoke-like stage; the declaration manager is not needed for generation.
zxParticleStage Stage(prtOrientation_t orientation) {
	// Ranges whose from and to are equal hold a value constant; only size varies, from 4 to 8. The
	// orientation parameters are set for the aimed case alone.
	zxParticleStage s;
	s.totalParticles = PARTICLES;
	s.particleLife = 1.5f;
	s.distributionParms[0] = s.distributionParms[1] = s.distributionParms[2] = 8.0f;
	s.directionParms[0] = 90.0f;
	s.speed.from = s.speed.to = 150.0f;
	s.gravity = 1.0f;
	s.size.from = 4.0f;
	s.size.to = 8.0f;
	s.aspect.from = s.aspect.to = 1.0f;
	s.rotationSpeed.from = s.rotationSpeed.to = 30.0f;
	s.color.Set(1.0f, 1.0f, 1.0f, 1.0f);
	s.fadeInFraction = 0.1f;
	s.fadeOutFraction = 0.25f;
	s.orientation = orientation;
	if (orientation == POR_AIMED) {
		s.orientationParms[0] = 2.0f;
		s.orientationParms[1] = 0.1f;
	}
	return s;
}

void Generate(benchmark::State &state, prtOrientation_t orientation) {
	Scene scene;
	const zxParticleStage stage = Stage(orientation);
	for (auto _ : state) {
		zxDrawVert *out = scene.verts.data();
		for (int i = 0; i < PARTICLES; i++) {
			particleGen_t g;
			g.renderEnt = &scene.ent;
			g.renderView = &scene.view;
			g.index = i;
			// Spreads the particles over the middle of their life, from 0.2 to just under 0.8.
			// Particle 500 gets 0.5, and with a life of 1.5 its age is 0.75.
			g.frac = 0.2f + 0.6f * static_cast<float>(i) / PARTICLES;
			// Seeding from the index gives a particle the same random state in every iteration, so
			// each pass repeats the same work. The copy into originalRandom has to follow the
			// seeding.
			g.random.SetSeed(i * 31);
			g.originalRandom = g.random;
			g.origin.Zero();
			g.axis.Identity();
			g.age = g.frac * stage.particleLife;
			g.animationFrameFrac = 0.0f;
			// CreateParticle returns the number of vertices it wrote, so the output stays packed
			// whatever the orientation produces per particle.
			out += stage.CreateParticle(&g, out);
		}
		benchmark::DoNotOptimize(scene.verts.data());
		// Makes the compiler treat the vertex buffer as read, so that the stores into it are not
		// dropped.
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * PARTICLES);
}

void BM_ParticleView(benchmark::State &state) { Generate(state, POR_VIEW); }
void BM_ParticleAimed(benchmark::State &state) { Generate(state, POR_AIMED); }
void BM_ParticleZ(benchmark::State &state) { Generate(state, POR_Z); }

// The floor: four vertices per particle at a fixed offset, nothing computed.
void BM_BareQuads(benchmark::State &state) {
	Scene scene;
	for (auto _ : state) {
		zxDrawVert *out = scene.verts.data();
		for (int i = 0; i < PARTICLES; i++) {
			const float x = static_cast<float>(i);
			for (int v = 0; v < 4; v++) {
				out[v].Clear();
				// The low bit of v picks the x side and the high bit the z side, so v = 0 to 3
				// gives the corners (0,0), (1,0), (0,1) and (1,1). Particle 5 covers 5 to 6 in x
				// and z, at y = 5.
				out[v].xyz.Set(x + (v & 1), x, x + (v >> 1));
				out[v].st.Set(static_cast<float>(v & 1), static_cast<float>(v >> 1));
				out[v].color[0] = out[v].color[1] = out[v].color[2] = out[v].color[3] = 255;
			}
			out += 4;
		}
		benchmark::DoNotOptimize(scene.verts.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * PARTICLES);
}

} // namespace

BENCHMARK(BM_ParticleView);
BENCHMARK(BM_ParticleAimed);
BENCHMARK(BM_ParticleZ);
BENCHMARK(BM_BareQuads);
NORV_BENCH_RATIO(BM_ParticleView, BM_BareQuads);
NORV_BENCH_RATIO(BM_ParticleAimed, BM_BareQuads);
NORV_BENCH_RATIO(BM_ParticleZ, BM_BareQuads);
