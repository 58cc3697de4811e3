// Shadow volumes of an N-triangle surface (1 000, 10 000 and 100 000 triangles) from a point
// light that holds it, built turbo on the CPU, turbo for the vertex program and exact,
// against the plain loop that finds the facing of the same triangles (a plane dot and a
// compare each). The surface is a saw-tooth grid: each tooth is fifteen quads rising gently
// towards the light and one dropping steeply away from it, so about one triangle in twenty
// casts, the rest face the light, and the exact volume stays inside its tables at every N.

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/BenchFileSystem.h"
#include "bench/BenchSupport.h"
#include "framework/CVarSystem.h"
#include "renderer/RenderLocal.h"

namespace {

const int TOOTH = 16;

struct ShadowRun {
	srfTriangles_t *tri;
	zxRenderEntityLocal ent;
	zxRenderLightLocal light;

	explicit ShadowRun(int triangles) {
		zxBench::RegisterSettingsOnce();
		R_InitTriSurfData();

		const int w = triangles >= 100000 ? 250 : (triangles >= 10000 ? 100 : 25);
		const int h = triangles / (2 * w);
		tri = R_AllocStaticTriSurf();
		tri->numVerts = (w + 1) * (h + 1);
		tri->numIndexes = w * h * 6;
		R_AllocStaticTriSurfVerts(tri, tri->numVerts);
		R_AllocStaticTriSurfIndexes(tri, tri->numIndexes);
		for (int y = 0; y <= h; y++) {
			for (int x = 0; x <= w; x++) {
				zxDrawVert &v = tri->verts[y * (w + 1) + x];
				v.Clear();
				v.xyz.Set(float(x), float(y), 0.25f * (x % TOOTH));
			}
		}
		int n = 0;
		for (int y = 0; y < h; y++) {
			for (int x = 0; x < w; x++) {
				// Faces (c - a) x (b - a) up.
				const int a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
				const int quad[6] = { a, c, b, b, c, d };
				for (int k = 0; k < 6; k++) {
					tri->indexes[n++] = quad[k];
				}
			}
		}
		R_CleanupTriangles(tri, false, true, false);

		R_AxisToModelMatrix(mat3_identity, vec3_origin, ent.modelMatrix);
		// A box light around the grid with its origin up and back from the rising slopes.
		const float size = float(w > h ? w : h);
		light.parms.pointLight = true;
		light.parms.axis.Identity();
		light.parms.origin.Set(w * 0.5f, h * 0.5f, 0.0f);
		light.parms.lightRadius.Set(size * 2.0f, size * 2.0f, size * 2.0f);
		light.globalLightOrigin = light.parms.origin + zxVec3(-size * 1.5f, 0.0f, size);
		light.parms.lightCenter = light.globalLightOrigin - light.parms.origin;
		for (int i = 0; i < 3; i++) {
			const zxVec3 axis(i == 0, i == 1, i == 2);
			light.frustum[i * 2] = zxPlane(axis.x, axis.y, axis.z, -(light.parms.origin * axis) - size * 2.0f);
			light.frustum[i * 2 + 1] = zxPlane(-axis.x, -axis.y, -axis.z, (light.parms.origin * axis) - size * 2.0f);
		}
		R_MakeShadowFrustums(&light);
	}
	~ShadowRun() {
		R_ReallyFreeStaticTriSurf(tri);
		R_ShutdownTriSurfData();
	}
};

void BuildShadows(benchmark::State &state, bool turbo, bool vertexProgram) {
	ShadowRun run(static_cast<int>(state.range(0)));
	r_useTurboShadow.SetBool(turbo);
	r_useShadowVertexProgram.SetBool(vertexProgram);
	int indexes = 0;
	for (auto _ : state) {
		srfCullInfo_t cullInfo = {};
		srfTriangles_t *volume = R_CreateShadowVolume(&run.ent, run.tri, &run.light, SG_DYNAMIC, cullInfo);
		if (volume == nullptr) {
			state.SkipWithError("no shadow volume");
			break;
		}
		indexes = volume->numIndexes;
		R_ReallyFreeStaticTriSurf(volume);
		R_FreeInteractionCullInfo(cullInfo);
	}
	state.counters["indexes"] = indexes;
	state.SetItemsProcessed(state.iterations() * state.range(0));
	// The surface's indexes, for the per-triangle rates of the sizes against each other.
	state.SetBytesProcessed(state.iterations() * state.range(0) * 3 * static_cast<int64_t>(sizeof(glIndex_t)));
}

void BM_TurboShadowCPU(benchmark::State &state) {
	BuildShadows(state, true, false);
}

void BM_TurboShadowVP(benchmark::State &state) {
	BuildShadows(state, true, true);
}

void BM_ExactShadow(benchmark::State &state) {
	BuildShadows(state, false, false);
}

void BM_PlainFacingLoop(benchmark::State &state) {
	ShadowRun run(static_cast<int>(state.range(0)));
	const int numFaces = run.tri->numIndexes / 3;
	const zxPlane *planes = run.tri->facePlanes;
	const zxVec3 origin = run.light.globalLightOrigin;
	std::vector<unsigned char> facing(static_cast<size_t>(numFaces) + 1);
	for (auto _ : state) {
		for (int t = 0; t < numFaces; t++) {
			facing[t] = planes[t].Distance(origin) >= 0.0f;
		}
		facing[numFaces] = 1;
		benchmark::DoNotOptimize(facing.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_TurboShadowCPU)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_TurboShadowVP)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ExactShadow)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_PlainFacingLoop)->Arg(1000)->Arg(10000)->Arg(100000);
NORV_BENCH_RATIO(BM_TurboShadowCPU, BM_PlainFacingLoop);
NORV_BENCH_RATIO(BM_TurboShadowVP, BM_PlainFacingLoop);
NORV_BENCH_RATIO(BM_ExactShadow, BM_PlainFacingLoop);
// Per-triangle rate at the largest size against the smallest.
NORV_BENCH_RATE_RATIO(BM_TurboShadowCPU/100000, BM_TurboShadowCPU/1000);
NORV_BENCH_RATE_RATIO(BM_TurboShadowVP/100000, BM_TurboShadowVP/1000);
NORV_BENCH_RATE_RATIO(BM_ExactShadow/100000, BM_ExactShadow/1000);
