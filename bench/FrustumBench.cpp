// Frustum culls of bounds and boxes against the naive test of all eight corners against
// all six planes, over the same mix of visible and culled volumes.

#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "zxlib/bv/Frustum.h"

namespace {

// Times the frustum's own bounds and box culls beside a brute-force cull of the same volumes.
// TheScene builds one scene on first use and hands out a const reference, so the four benchmarks
// read the same unchanging data. The planes are taken from the frustum while the scene is built,
// which keeps that cost out of the naive timings. Each benchmark counts the culled volumes and
// reports its rate per volume.
struct Scene {
	zxFrustum frustum;
	zxPlane planes[6];
	std::vector<zxBounds> bounds;
	std::vector<zxBox> boxes;
};

const Scene &TheScene() {
	static Scene scene = [] {
		Scene s;
		zxVec3 fwd(0.8f, 0.5f, 0.3f);
		fwd.Normalize();
		s.frustum.SetOrigin(zxVec3(10.0f, -20.0f, 5.0f));
		s.frustum.SetAxis(fwd.ToMat3());
		s.frustum.SetSize(2.0f, 400.0f, 300.0f, 220.0f);
		s.frustum.ToPlanes(s.planes);
		std::mt19937 rng(42);
		std::uniform_real_distribution<float> pos(-500.0f, 500.0f), size(1.0f, 40.0f), unit(-1.0f, 1.0f);
		for (int i = 0; i < 4096; i++) {
			const zxVec3 c(pos(rng), pos(rng), pos(rng));
			// Half-sizes are at least 1, so c - e stays below c + e on each axis and no bounds
			// come out inverted.
			const zxVec3 e(size(rng), size(rng), size(rng));
			s.bounds.push_back(zxBounds(c - e, c + e));
			zxVec3 d(unit(rng), unit(rng), unit(rng));
			d.Normalize();
			// The box shares centre and half-sizes with the bounds above; only its rotation
			// differs.
			s.boxes.push_back(zxBox(c, e, d.ToMat3()));
		}
		return s;
	}();
	return scene;
}

// Culled when all eight corners lie in front of (outside) one plane.
bool NaiveCull(const zxPlane planes[6], const zxVec3 corners[8]) {
	// A volume is kept unless a single plane has all its corners outside, and keeping one costs
	// the full 6 * 8 = 48 distances.
	for (int p = 0; p < 6; p++) {
		int outside = 0;
		for (int i = 0; i < 8; i++) {
			// Adds 0 or 1; a corner exactly on the plane has distance 0 and does not count as
			// outside.
			outside += planes[p].Distance(corners[i]) > 0.0f;
		}
		if (outside == 8) {
			return true;
		}
	}
	return false;
}

void BM_FrustumCullBounds(benchmark::State &state) {
	const Scene &s = TheScene();
	for (auto _ : state) {
		int culled = 0;
		for (const zxBounds &b : s.bounds) {
			culled += s.frustum.CullBounds(b);
		}
		benchmark::DoNotOptimize(culled);
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)s.bounds.size());
}

void BM_NaiveCullBounds(benchmark::State &state) {
	const Scene &s = TheScene();
	for (auto _ : state) {
		int culled = 0;
		for (const zxBounds &b : s.bounds) {
			zxVec3 corners[8];
			b.ToPoints(corners);
			culled += NaiveCull(s.planes, corners);
		}
		benchmark::DoNotOptimize(culled);
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)s.bounds.size());
}

void BM_FrustumCullBox(benchmark::State &state) {
	const Scene &s = TheScene();
	for (auto _ : state) {
		int culled = 0;
		for (const zxBox &b : s.boxes) {
			culled += s.frustum.CullBox(b);
		}
		benchmark::DoNotOptimize(culled);
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)s.boxes.size());
}

void BM_NaiveCullBox(benchmark::State &state) {
	const Scene &s = TheScene();
	for (auto _ : state) {
		int culled = 0;
		for (const zxBox &b : s.boxes) {
			// The corners are rebuilt inside the timed loop, so their cost counts towards the
			// naive side.
			zxVec3 corners[8];
			b.ToPoints(corners);
			culled += NaiveCull(s.planes, corners);
		}
		benchmark::DoNotOptimize(culled);
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)s.boxes.size());
}

BENCHMARK(BM_FrustumCullBounds);
BENCHMARK(BM_NaiveCullBounds);
BENCHMARK(BM_FrustumCullBox);
BENCHMARK(BM_NaiveCullBox);

NORV_BENCH_RATIO(BM_FrustumCullBounds, BM_NaiveCullBounds);
NORV_BENCH_RATIO(BM_FrustumCullBox, BM_NaiveCullBox);

} // namespace
