// Tracing a bump map's texels into a 20 000-triangle high mesh: each ray through the baker's
// 100^3-bin hash, testing only the triangles of the bins along its march, against the same
// rays tested on every triangle. Both keep the farthest hit along the ray.

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/BenchFileSystem.h"
#include "bench/BenchSupport.h"
#include "renderer/Model.h"
#include "renderer/RenderLocal.h"
#include "tools/compilers/renderbump/RenderBump.h"

namespace {

const int GRID = 100; // quads a side: 2 x 100 x 100 triangles
const int RAYS = 256;

// A grid over 0..100 in x and y displaced by a sine in z, facing +z, vertex normals from
// the height field's slope.
struct benchMesh_t {
	srfTriangles_t *mesh = nullptr;
	renderBump_t rb = {};
	std::vector<zxVec3> points;
	benchMesh_t() {
		const auto height = [](float x, float y) { return 3.0f * std::sin(x * 0.3f) * std::cos(y * 0.2f); };
		const auto normal = [](float x, float y) {
			zxVec3 n(-0.9f * std::cos(x * 0.3f) * std::cos(y * 0.2f), 0.6f * std::sin(x * 0.3f) * std::sin(y * 0.2f), 1);
			n.Normalize();
			return n;
		};
		zxBench::RegisterSettingsOnce();
		R_InitTriSurfData();
		mesh = R_AllocStaticTriSurf();
		const int verts = (GRID + 1) * (GRID + 1);
		R_AllocStaticTriSurfVerts(mesh, verts);
		R_AllocStaticTriSurfIndexes(mesh, GRID * GRID * 6);
		for (int y = 0; y <= GRID; y++) {
			for (int x = 0; x <= GRID; x++) {
				zxDrawVert &v = mesh->verts[y * (GRID + 1) + x];
				v.Clear();
				v.xyz.Set(static_cast<float>(x), static_cast<float>(y), height(static_cast<float>(x), static_cast<float>(y)));
				v.normal = normal(static_cast<float>(x), static_cast<float>(y));
				v.SetColor(0xff808080u);
			}
		}
		int n = 0;
		for (int y = 0; y < GRID; y++) {
			for (int x = 0; x < GRID; x++) {
				const glIndex_t a = static_cast<glIndex_t>(y * (GRID + 1) + x), b = a + 1,
								c = static_cast<glIndex_t>(a + GRID + 1), d = c + 1;
				// Clockwise seen from above: the engine's planes face +z.
				const glIndex_t tri[6] = { a, c, b, b, c, d };
				memcpy(mesh->indexes + n, tri, sizeof(tri));
				n += 6;
			}
		}
		mesh->numVerts = verts;
		mesh->numIndexes = n;
		R_BoundTriSurf(mesh);
		R_DeriveFacePlanes(mesh);
		rb.mesh = mesh;
		rb.hash = CreateTriHash(mesh);
		rb.traceDist = 0.05f * 100.0f;
		// Texel points of a low surface at z = 0 spread over the grid.
		for (int i = 0; i < RAYS; i++) {
			points.emplace_back(2.0f + (i % 16) * 6.0f, 2.0f + (i / 16) * 6.0f, 0.0f);
		}
		zxBench::AtShutdown([this] {
			FreeTriHash(rb.hash);
			R_FreeStaticTriSurf(mesh);
			R_ShutdownTriSurfData();
		});
	}
};

benchMesh_t &Mesh() {
	static benchMesh_t *m = new benchMesh_t;
	return *m;
}

void BM_TraceHashed(benchmark::State &state) {
	benchMesh_t &m = Mesh();
	const zxVec3 up(0, 0, 1);
	int hits = 0;
	for (auto _ : state) {
		hits = 0;
		for (const zxVec3 &p : m.points) {
			zxVec3 n;
			byte c[4];
			hits += SampleHighMesh(&m.rb, p, up, n, c);
		}
		benchmark::DoNotOptimize(hits);
	}
	state.counters["hits"] = hits;
}

void BM_TracePlainLoop(benchmark::State &state) {
	benchMesh_t &m = Mesh();
	const zxVec3 up(0, 0, 1);
	const int faces = m.mesh->numIndexes / 3;
	int hits = 0;
	for (auto _ : state) {
		hits = 0;
		for (const zxVec3 &p : m.points) {
			float best = -m.rb.traceDist;
			zxVec3 n;
			byte c[4];
			for (int f = 0; f < faces; f++) {
				const float d = TraceToMeshFace(m.mesh, f, best, m.rb.traceDist, p, up, n, c);
				if (d != -1e9f) {
					best = d;
				}
			}
			hits += best > -m.rb.traceDist;
		}
		benchmark::DoNotOptimize(hits);
	}
	state.counters["hits"] = hits;
}

} // namespace

BENCHMARK(BM_TraceHashed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TracePlainLoop)->Unit(benchmark::kMillisecond);

NORV_BENCH_RATIO(BM_TraceHashed, BM_TracePlainLoop);
