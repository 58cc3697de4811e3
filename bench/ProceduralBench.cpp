// Procedural geometry against plain loops doing the same arithmetic: one liquid step of a
// 64 x 64 grid against its 3 x 3 filter as a bare double loop, a particle model of two
// stages of 1 000 particles (its snapshot reused, as the front end does) against the stage
// generator's calls alone, and the sprite deform of 1 000 quads against a loop that writes
// the same squares.

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "framework/DeclParticle.h"
#include "renderer/Material.h"
#include "renderer/ModelProcedural.h"
#include "renderer/RenderLocal.h"
#include "renderer/VertexCache.h"
#include "tests/support/CountingQgl.h"

namespace {

// Must agree with the count of 1000 in both stages of the particle text below, since buffer sizes,
// fractions and the reported item counts are derived from it.
const int PARTICLES = 1000;

// The render system's CPU side and a vertex cache over an OpenGL that only counts.
struct ProceduralRun {
	// The counting OpenGL functions go in before the vertex cache starts, so the cache's calls
	// reach them. The qgl member is destroyed only after the destructor's body has run, so it is
	// still there while the cache and the render system shut down.
	ProceduralRun() {
		zxBench::StartRendererOnce(
			"proceduralbench",
			"_default { { map _default } }\n"
			"bench/sprite { deform sprite { map _default } }\n"
			"bench/smoke { { map _default } }\n"
			"particle bench/two {\n"
			"\t{ count 1000 material bench/smoke time 1.5 bunching 1 size 4 to 8 speed 150 gravity 1\n"
			"\t\tdistribution rect 8 8 8\n\t}\n"
			"\t{ count 1000 material bench/smoke time 1 bunching 0.5 size 2 speed 60 rotation 30\n"
			"\t\tdistribution sphere 8 8 8\n\t}\n"
			"}\n");
		qgl.ReplaceAll();
		qgl.keepLog = false;
		glConfig.isInitialized = true;
		vertexCache.Init();
	}
	~ProceduralRun() {
		vertexCache.Shutdown();
		glConfig.isInitialized = false;
		tr.Shutdown();
	}
	zxCountingQgl qgl;
};

// [SECTION] Liquid

std::unique_ptr<zxRenderModelLiquid> Liquid(int n) {
	const std::string name = "models/bench" + std::to_string(n) + ".liquid";
	const std::string text = "verts_x " + std::to_string(n) + " verts_y " + std::to_string(n) + " seed 3\n";
	fileSystem->WriteFile(name.c_str(), text.data(), static_cast<int>(text.size()));
	std::unique_ptr<zxRenderModelLiquid> m(new zxRenderModelLiquid);
	m->InitFromFile(name.c_str());
	return m;
}

void BM_LiquidUpdate(benchmark::State &state) {
	ProceduralRun run;
	const int n = static_cast<int>(state.range(0));
	std::unique_ptr<zxRenderModelLiquid> m = Liquid(n);
	if (m->IsDefaultModel()) {
		state.SkipWithError("the liquid file did not load");
		return;
	}
	for (auto _ : state) {
		m->Update();
		benchmark::DoNotOptimize(m->Page1());
	}
	// Only inner points are counted, 62 x 62 = 3844 for a grid of 64, the same figure as in the
	// plain loop.
	state.SetItemsProcessed(state.iterations() * (n - 2) * (n - 2));
}
BENCHMARK(BM_LiquidUpdate)->Arg(64);

void BM_PlainStencilLoop(benchmark::State &state) {
	const int n = static_cast<int>(state.range(0));
	// Two pages of heights: one flat, one a sine wave, so the filter has something to move.
	std::vector<float> a(n * n, 0.0f), b(n * n, 0.0f);
	for (int i = 0; i < n * n; i++) {
		b[i] = std::sin(i * 0.1f);
	}
	float *p1 = a.data();
	float *p2 = b.data();
	for (auto _ : state) {
		// After the swap p2 is the page written last and p1 the one before it, which is both read
		// as the older state and overwritten.
		std::swap(p1, p2);
		// Edge points are skipped so that the 3 x 3 reads stay inside the grid; they keep their
		// starting values.
		for (int y = 1; y < n - 1; y++) {
			for (int x = 1; x < n - 1; x++) {
				float s = 0.0f;
				for (int dy = -1; dy <= 1; dy++) {
					for (int dx = -1; dx <= 1; dx++) {
						s += p2[(y + dy) * n + x + dx];
					}
				}
				// Two ninths of the sum is twice the average of the nine heights; the older height
				// is subtracted and the result damped by 0.97. With nine heights of 1 and an older
				// one of 0.5 this gives (2 - 0.5) * 0.97 = 1.455. Only the point's own older value
				// is read from p1, so writing in place is sound.
				p1[y * n + x] = (s * (2.0f / 9.0f) - p1[y * n + x]) * 0.97f;
			}
		}
		benchmark::DoNotOptimize(p1);
	}
	state.SetItemsProcessed(state.iterations() * (n - 2) * (n - 2));
}
BENCHMARK(BM_PlainStencilLoop)->Arg(64);

// [SECTION] Particles

viewDef_t *BenchView(int time) {
	static viewDef_t view{};
	view.renderView.viewaxis.Identity();
	view.renderView.vieworg.Set(-200, 0, 0);
	view.renderView.time = time;
	view.worldSpace.modelMatrix[0] = view.worldSpace.modelMatrix[5] = view.worldSpace.modelMatrix[10] =
		view.worldSpace.modelMatrix[15] = 1.0f;
	tr.viewDef = &view;
	return &view;
}

void BM_ParticleModel(benchmark::State &state) {
	ProceduralRun run;
	zxRenderModelPrt model;
	model.InitFromFile("bench/two");
	renderEntity_t ent = {};
	ent.axis.Identity();
	viewDef_t *view = BenchView(5700);
	// As the front end calls it, with the last snapshot to reuse (r_useCachedDynamicModels).
	zxRenderModel *snap = nullptr;
	for (auto _ : state) {
		// The returned snapshot takes the place of the one passed in, null the first time. Only
		// the last one is deleted here, after its vertex count has been read.
		snap = model.InstantiateDynamicModel(&ent, view, snap);
	}
	// Counts the quads of surface 0 alone, at four vertices each.
	const int quads = snap->Surface(0)->geometry->numVerts / 4;
	delete snap;
	state.counters["quads"] = quads;
	state.SetItemsProcessed(state.iterations() * 2 * PARTICLES);
}
BENCHMARK(BM_ParticleModel);

void BM_ParticleGenOnly(benchmark::State &state) {
	ProceduralRun run;
	const zxDeclParticle *decl =
		static_cast<const zxDeclParticle *>(declManager->FindType(DECL_PARTICLE, "bench/two"));
	renderEntity_t ent = {};
	ent.axis.Identity();
	const viewDef_t *view = BenchView(5700);
	// Room for one stage at four vertices per particle; the second stage overwrites the first
	// because n restarts at zero.
	std::vector<zxDrawVert> verts(4 * PARTICLES);
	for (auto _ : state) {
		// The same records the model makes: every particle alive at its own fraction.
		for (int s = 0; s < 2; s++) {
			const zxParticleStage *stage = decl->stages[s];
			zxRandom random(1234);
			particleGen_t g;
			g.renderEnt = &ent;
			g.renderView = &view->renderView;
			g.origin.Zero();
			g.axis.Identity();
			g.animationFrameFrac = 0.0f;
			int n = 0;
			for (int i = 0; i < PARTICLES; i++) {
				// Advances the generator once per particle. CreateParticle gets a copy of its
				// state, so however many numbers it draws, the next particle's start is
				// unaffected.
				random.RandomInt();
				g.index = i;
				g.random = random;
				g.originalRandom = random;
				// Runs from 0 to 0.999, so no particle reaches the end of its life. With a
				// particleLife of 1.5, particle 500 has an age of 0.75.
				g.frac = static_cast<float>(i) / PARTICLES;
				g.age = g.frac * stage->particleLife;
				n += stage->CreateParticle(&g, verts.data() + n);
			}
			benchmark::DoNotOptimize(n);
		}
	}
	state.SetItemsProcessed(state.iterations() * 2 * PARTICLES);
}
BENCHMARK(BM_ParticleGenOnly);

// [SECTION] Sprite deform

struct QuadSurface {
	// Separate 4 x 4 squares in the z = 0 plane, 10 units apart and 40 to a row: quad 41 starts at
	// (10, 10). Quads share no vertices, so the indexes of quad 2 are 8, 9, 10, 8, 10, 11.
	std::vector<zxDrawVert> verts;
	std::vector<glIndex_t> indexes;
	explicit QuadSurface(int quads) : verts(4 * quads), indexes(6 * quads) {
		for (int q = 0; q < quads; q++) {
			const float x = static_cast<float>(q % 40) * 10.0f, y = static_cast<float>(q / 40) * 10.0f;
			const float corners[4][2] = { { 0, 0 }, { 4, 0 }, { 4, 4 }, { 0, 4 } };
			for (int c = 0; c < 4; c++) {
				verts[4 * q + c].Clear();
				verts[4 * q + c].xyz.Set(x + corners[c][0], y + corners[c][1], 0.0f);
			}
			const int ix[6] = { 0, 1, 2, 0, 2, 3 };
			for (int k = 0; k < 6; k++) {
				indexes[6 * q + k] = 4 * q + ix[k];
			}
		}
	}
};

void BM_AutospriteDeform(benchmark::State &state) {
	ProceduralRun run;
	const int quads = static_cast<int>(state.range(0));
	QuadSurface source(quads);
	srfTriangles_t tri = {};
	// The surface borrows the vectors' storage, so source has to outlive the loop and must not be
	// resized.
	tri.verts = source.verts.data();
	tri.numVerts = 4 * quads;
	tri.indexes = source.indexes.data();
	tri.numIndexes = 6 * quads;
	const zxMaterial *material = declManager->FindMaterial("bench/sprite");
	// One element more than needed, so the vector is never empty and data() points at real storage
	// even for a material without registers.
	std::vector<float> regs(material->GetNumRegisters() + 1, 0.0f);
	// Has to come before surf.space is set, which takes its address from tr.viewDef.
	BenchView(0);
	drawSurf_t surf = {};
	surf.space = &tr.viewDef->worldSpace;
	surf.material = material;
	surf.shaderRegisters = regs.data();
	int n = 0;
	for (auto _ : state) {
		// The deform may leave its own output in surf.geo, so each iteration points it back at the
		// source quads.
		surf.geo = &tri;
		R_DeformDrawSurf(&surf);
		benchmark::DoNotOptimize(surf.geo);
		// The frame is turned over after iterations 16, 32 and so on, inside the timed loop, so a
		// share of that cost is part of the result.
		if (++n % 16 == 0) {
			// A frame's memory and vertex cache hold a few of these.
			R_ToggleSmpFrame();
			vertexCache.EndFrame();
		}
	}
	state.SetItemsProcessed(state.iterations() * quads);
}
BENCHMARK(BM_AutospriteDeform)->Arg(1000);

void BM_PlainQuadLoop(benchmark::State &state) {
	const int quads = static_cast<int>(state.range(0));
	QuadSurface source(quads);
	std::vector<zxDrawVert> out(4 * quads);
	std::vector<glIndex_t> indexes(6 * quads);
	// These match the identity view axis, which looks along x, so the squares are written in the
	// y-z plane.
	const zxVec3 left(0, 1, 0), up(0, 0, 1);
	for (auto _ : state) {
		for (int q = 0; q < quads; q++) {
			const zxDrawVert *v = &source.verts[4 * q];
			const zxVec3 mid = (v[0].xyz + v[1].xyz + v[2].xyz + v[3].xyz) * 0.25f;
			// The distance from centre to corner times 0.707 is half the edge of a square. For
			// quad 0 the centre is (2, 2, 0), the distance 2.83 and r about 2, so the first corner
			// lands near (2, 4, 2).
			const float r = (v[0].xyz - mid).Length() * 0.707f;
			zxDrawVert *o = &out[4 * q];
			o[0].xyz = mid + left * r + up * r;
			o[1].xyz = mid - left * r + up * r;
			o[2].xyz = mid - left * r - up * r;
			o[3].xyz = mid + left * r - up * r;
			o[0].st.Set(0, 0);
			o[1].st.Set(1, 0);
			o[2].st.Set(1, 1);
			o[3].st.Set(0, 1);
			const int ix[6] = { 0, 1, 2, 0, 2, 3 };
			for (int k = 0; k < 6; k++) {
				indexes[6 * q + k] = 4 * q + ix[k];
			}
		}
		benchmark::DoNotOptimize(out.data());
		benchmark::DoNotOptimize(indexes.data());
	}
	state.SetItemsProcessed(state.iterations() * quads);
}
BENCHMARK(BM_PlainQuadLoop)->Arg(1000);

} // namespace
