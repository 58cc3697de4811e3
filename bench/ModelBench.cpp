// Surface preparation against the obvious standard-library versions on grids: silhouette
// edges (10 000 and 100 000 triangles) against an edge join through an unordered_map, and
// shadow indexes of a 300 x 300 grid whose quads have vertices of their own against a weld
// through an unordered_map of positions.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "bench/BenchFileSystem.h"
#include "bench/BenchSupport.h"
#include "framework/CVarSystem.h"
#include "renderer/RenderLocal.h"

namespace {

// A grid of quads, two triangles each; with separateQuads every quad has its own four
// vertices, so the shadow indexes weld the corners.
struct Grid {
	std::vector<zxDrawVert> verts;
	std::vector<glIndex_t> indexes;

	Grid(int w, int h, bool separateQuads) {
		auto vert = [this](int x, int y) {
			zxDrawVert v;
			v.Clear();
			v.xyz.Set(float(x), float(y), 0.0f);
			v.st.Set(float(x), float(y));
			verts.push_back(v);
			return static_cast<int>(verts.size()) - 1;
		};
		if (!separateQuads) {
			for (int y = 0; y <= h; y++) {
				for (int x = 0; x <= w; x++) {
					vert(x, y);
				}
			}
		}
		for (int y = 0; y < h; y++) {
			for (int x = 0; x < w; x++) {
				int a, b, c, d;
				if (separateQuads) {
					a = vert(x, y), b = vert(x + 1, y), c = vert(x, y + 1), d = vert(x + 1, y + 1);
				} else {
					a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
				}
				indexes.insert(indexes.end(), { a, c, b, b, c, d });
			}
		}
	}
};

// Triangle count N as a grid of w x h quads.
Grid TriangleGrid(int triangles) {
	const int w = triangles >= 100000 ? 250 : 100;
	return Grid(w, triangles / (2 * w), false);
}

// The triangle-surface storage for one run.
struct SurfaceRun {
	srfTriangles_t *tri;
	explicit SurfaceRun(const Grid &grid) {
		// r_useSilRemap and the shadow settings read their defaults only once registered.
		zxBench::RegisterSettingsOnce();
		R_InitTriSurfData();
		tri = R_AllocStaticTriSurf();
		tri->numVerts = static_cast<int>(grid.verts.size());
		tri->numIndexes = static_cast<int>(grid.indexes.size());
		R_AllocStaticTriSurfVerts(tri, tri->numVerts);
		R_AllocStaticTriSurfIndexes(tri, tri->numIndexes);
		memcpy(tri->verts, grid.verts.data(), grid.verts.size() * sizeof(zxDrawVert));
		memcpy(tri->indexes, grid.indexes.data(), grid.indexes.size() * sizeof(glIndex_t));
	}
	~SurfaceRun() {
		R_ReallyFreeStaticTriSurf(tri);
		R_ShutdownTriSurfData();
	}
};

void BM_IdentifySilEdges(benchmark::State &state) {
	SurfaceRun run(TriangleGrid(static_cast<int>(state.range(0))));
	R_CreateSilIndexes(run.tri);
	for (auto _ : state) {
		R_IdentifySilEdges(run.tri, false);
		benchmark::DoNotOptimize(run.tri->silEdges);
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_UnorderedMapEdgeJoin(benchmark::State &state) {
	const Grid grid = TriangleGrid(static_cast<int>(state.range(0)));
	const int numIndexes = static_cast<int>(grid.indexes.size());
	const glIndex_t planes = numIndexes / 3;
	for (auto _ : state) {
		// Each directed edge finds its opposite, or waits for it.
		std::unordered_map<uint64_t, int> open;
		open.reserve(static_cast<size_t>(numIndexes));
		std::vector<silEdge_t> edges;
		edges.reserve(static_cast<size_t>(numIndexes));
		for (int i = 0; i < numIndexes; i += 3) {
			for (int k = 0; k < 3; k++) {
				const glIndex_t v1 = grid.indexes[i + k], v2 = grid.indexes[i + (k + 1) % 3];
				auto it = open.find((uint64_t(uint32_t(v2)) << 32) | uint32_t(v1));
				if (it != open.end()) {
					edges[it->second].p2 = i / 3;
					open.erase(it);
				} else {
					open.emplace((uint64_t(uint32_t(v1)) << 32) | uint32_t(v2), static_cast<int>(edges.size()));
					edges.push_back({ i / 3, planes, v1, v2 });
				}
			}
		}
		std::stable_sort(edges.begin(), edges.end(), [](const silEdge_t &a, const silEdge_t &b) {
			return a.p1 != b.p1 ? a.p1 < b.p1 : a.p2 < b.p2;
		});
		benchmark::DoNotOptimize(edges.data());
	}
	state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CreateSilIndexes(benchmark::State &state) {
	const int n = static_cast<int>(state.range(0));
	SurfaceRun run(Grid(n, n, true));
	for (auto _ : state) {
		R_CreateSilIndexes(run.tri);
		benchmark::DoNotOptimize(run.tri->silIndexes);
	}
	state.SetItemsProcessed(state.iterations() * run.tri->numVerts);
}

struct PositionHash {
	size_t operator()(const zxVec3 &v) const {
		uint32_t u[3];
		memcpy(u, &v, sizeof(u));
		return (size_t(u[0]) * 73856093u) ^ (size_t(u[1]) * 19349663u) ^ (size_t(u[2]) * 83492791u);
	}
};

struct PositionEqual {
	bool operator()(const zxVec3 &a, const zxVec3 &b) const { return a.x == b.x && a.y == b.y && a.z == b.z; }
};

void BM_UnorderedMapWeld(benchmark::State &state) {
	const int n = static_cast<int>(state.range(0));
	const Grid grid(n, n, true);
	std::vector<glIndex_t> silIndexes(grid.indexes.size());
	for (auto _ : state) {
		std::unordered_map<zxVec3, int, PositionHash, PositionEqual> first;
		first.reserve(grid.verts.size());
		std::vector<int> remap(grid.verts.size());
		for (size_t i = 0; i < grid.verts.size(); i++) {
			remap[i] = first.emplace(grid.verts[i].xyz, static_cast<int>(i)).first->second;
		}
		for (size_t i = 0; i < grid.indexes.size(); i++) {
			silIndexes[i] = remap[grid.indexes[i]];
		}
		benchmark::DoNotOptimize(silIndexes.data());
	}
	state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.verts.size()));
}

} // namespace

BENCHMARK(BM_IdentifySilEdges)->Arg(10000)->Arg(100000);
BENCHMARK(BM_UnorderedMapEdgeJoin)->Arg(10000)->Arg(100000);
BENCHMARK(BM_CreateSilIndexes)->Arg(300);
BENCHMARK(BM_UnorderedMapWeld)->Arg(300);
NORV_BENCH_RATIO(BM_IdentifySilEdges, BM_UnorderedMapEdgeJoin);
NORV_BENCH_RATIO(BM_CreateSilIndexes, BM_UnorderedMapWeld);
