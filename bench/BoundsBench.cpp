// Bounds of turned bounds and plane classification from the centre and half-size, against
// transforming or testing all eight corners.

#include <vector>

#include "bench/BenchSupport.h"
#include "zxlib/bv/Bounds.h"
#include "zxlib/math/Angles.h"

namespace {

// One input for both comparisons: bounds with the origin and axis that move them, and a plane to
// classify the unmoved bounds against.
struct Item {
	zxBounds bounds;
	zxVec3 origin;
	zxMat3 axis;
	zxPlane plane;
};

// Built on the first call and then shared, so both sides of a ratio work on the same 1024 items.
// The benchmarks call it before their timed loop, which keeps the building out of the measurement.
const std::vector<Item> &Items() {
	static std::vector<Item> items = [] {
		std::vector<Item> v(1024);
		for (size_t i = 0; i < v.size(); i++) {
			const float f = (float)i;
			// The minimum stays below the maximum for every i: x runs from 0 to 1 at i = 0 and
			// from -10.23 to 21.46 at i = 1023.
			v[i].bounds = zxBounds(zxVec3(-f * 0.01f, -1.0f, -2.0f), zxVec3(f * 0.02f + 1.0f, 3.0f, 2.0f));
			v[i].origin = zxVec3(f, -f * 0.5f, 3.0f);
			v[i].axis = zxAngles(f * 0.7f, f * 1.3f, f * 0.1f).ToMat3();
			zxVec3 n(0.3f + f * 0.001f, -0.5f, 0.8f);
			n.Normalize();
			v[i].plane = zxPlane(n, f * 0.25f);
		}
		return v;
	}();
	return items;
}

void BM_FromTransformedBounds(benchmark::State &state) {
	const std::vector<Item> &items = Items();
	for (auto _ : state) {
		for (const Item &it : items) {
			zxBounds b;
			b.FromTransformedBounds(it.bounds, it.origin, it.axis);
			benchmark::DoNotOptimize(b);
		}
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)items.size());
}

void BM_CornerTransformedBounds(benchmark::State &state) {
	const std::vector<Item> &items = Items();
	for (auto _ : state) {
		for (const Item &it : items) {
			zxVec3 corners[8];
			it.bounds.ToPoints(corners);
			zxBounds b;
			b.Clear();
			for (const zxVec3 &c : corners) {
				// The corner is turned about the local origin first and moved after; adding the
				// origin before the product would turn the offset too.
				b.AddPoint(c * it.axis + it.origin);
			}
			benchmark::DoNotOptimize(b);
		}
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)items.size());
}

void BM_BoundsPlaneSide(benchmark::State &state) {
	const std::vector<Item> &items = Items();
	for (auto _ : state) {
		int sides = 0;
		for (const Item &it : items) {
			sides += it.bounds.PlaneSide(it.plane, 0.1f);
		}
		// The sum depends on every item's result, so keeping it alive once per pass is enough.
		benchmark::DoNotOptimize(sides);
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)items.size());
}

void BM_CornerPlaneSide(benchmark::State &state) {
	const std::vector<Item> &items = Items();
	for (auto _ : state) {
		int sides = 0;
		for (const Item &it : items) {
			zxVec3 corners[8];
			it.bounds.ToPoints(corners);
			float min = it.plane.Distance(corners[0]);
			float max = min;
			for (int c = 1; c < 8; c++) {
				const float d = it.plane.Distance(corners[c]);
				min = d < min ? d : min;
				max = d > max ? d : max;
			}
			// Both comparisons are strict: distances from 0.2 to 3 give front, -3 to -0.2 back,
			// and -0.05 to 3 cross, as does a minimum of exactly 0.1f.
			sides += min > 0.1f ? PLANESIDE_FRONT : (max < -0.1f ? PLANESIDE_BACK : PLANESIDE_CROSS);
		}
		benchmark::DoNotOptimize(sides);
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)items.size());
}

BENCHMARK(BM_FromTransformedBounds);
BENCHMARK(BM_CornerTransformedBounds);
BENCHMARK(BM_BoundsPlaneSide);
BENCHMARK(BM_CornerPlaneSide);

NORV_BENCH_RATIO(BM_FromTransformedBounds, BM_CornerTransformedBounds);
NORV_BENCH_RATIO(BM_BoundsPlaneSide, BM_CornerPlaneSide);

} // namespace
