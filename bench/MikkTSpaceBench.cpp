// Tangent frames of a grid of 10 000 and 100 000 triangles through the generator's callbacks.
// The printed rate ratio (the "bytes" are triangles) is per-triangle speed at 100 000 over
// that at 10 000: near 1 when the grouping is linear, and to stay above 1 / 1.5.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "renderer/MikkTSpace.h"

namespace {

// A grid of (side x side) quads as triangles, corners stored face by face, with a gentle
// bump so normals and frames vary; its frames are written back into tangents.
struct Grid {
	std::vector<float> xyz, normal, st, tangents;
	int numTris = 0;

	explicit Grid(int tris) {
		const int side = static_cast<int>(std::ceil(std::sqrt(tris / 2.0)));
		auto corner = [&](int i, int j) {
			const float x = float(i), y = float(j), h = 0.5f * std::sin(x * 0.1f) * std::cos(y * 0.1f);
			const float dx = 0.05f * std::cos(x * 0.1f) * std::cos(y * 0.1f), dy = -0.05f * std::sin(x * 0.1f) * std::sin(y * 0.1f);
			const float len = std::sqrt(dx * dx + dy * dy + 1);
			xyz.insert(xyz.end(), { x, y, h });
			normal.insert(normal.end(), { -dx / len, -dy / len, 1 / len });
			st.insert(st.end(), { x / 16, y / 16 });
		};
		for (int j = 0; j < side && numTris < tris; j++) {
			for (int i = 0; i < side && numTris < tris; i++) {
				const int quad[6][2] = { { i, j }, { i + 1, j }, { i + 1, j + 1 }, { i, j }, { i + 1, j + 1 }, { i, j + 1 } };
				for (const auto &c : quad) {
					corner(c[0], c[1]);
				}
				numTris += 2;
			}
		}
		tangents.resize(static_cast<size_t>(numTris) * 12);
	}
};

Grid &Of(const SMikkTSpaceContext *ctx) { return *static_cast<Grid *>(ctx->m_pUserData); }
void *Alloc(const SMikkTSpaceContext *, int bytes) { return malloc(static_cast<size_t>(bytes)); }
void Free(const SMikkTSpaceContext *, void *p) { free(p); }
int NumFaces(const SMikkTSpaceContext *ctx) { return Of(ctx).numTris; }
int NumVerts(const SMikkTSpaceContext *, int) { return 3; }
void Position(const SMikkTSpaceContext *ctx, float o[3], int f, int v) { memcpy(o, &Of(ctx).xyz[(f * 3 + v) * 3], 12); }
void Normal(const SMikkTSpaceContext *ctx, float o[3], int f, int v) { memcpy(o, &Of(ctx).normal[(f * 3 + v) * 3], 12); }
void TexCoord(const SMikkTSpaceContext *ctx, float o[2], int f, int v) { memcpy(o, &Of(ctx).st[(f * 3 + v) * 2], 8); }
void Basic(const SMikkTSpaceContext *ctx, const float t[3], float sign, int f, int v) {
	float *out = &Of(ctx).tangents[(f * 3 + v) * 4];
	memcpy(out, t, 12);
	out[3] = sign;
}

void BM_MikkTangents(benchmark::State &state) {
	Grid grid(static_cast<int>(state.range(0)));
	SMikkTSpaceInterface callbacks = { Alloc, Free, NumFaces, NumVerts, Position, Normal, TexCoord, Basic, nullptr };
	SMikkTSpaceContext ctx = { &callbacks, &grid };
	for (auto _ : state) {
		if (!genTangSpaceDefault(&ctx)) {
			state.SkipWithError("generator refused the grid");
			break;
		}
		benchmark::DoNotOptimize(grid.tangents.data());
	}
	state.SetBytesProcessed(state.iterations() * grid.numTris);
	state.counters["ns_per_tri"] = benchmark::Counter(double(state.iterations()) * grid.numTris * 1e-9,
													  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MikkTangents)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATE_RATIO(BM_MikkTangents/100000, BM_MikkTangents/10000);

} // namespace
