// Clipping a winding against a plane in place against a plain loop that builds the front
// part in a growable array, on the same polygons and planes.

#include <cmath>
#include <random>
#include <vector>

#include "bench/BenchSupport.h"
#include "zxlib/geometry/Winding.h"

namespace {

struct Case {
	std::vector<zxVec5> points;
	zxPlane plane;
};

// Made once from a fixed seed, so both benchmarks clip the same 512 polygons by the same planes.
const std::vector<Case> &Cases() {
	static std::vector<Case> cases = [] {
		std::vector<Case> v;
		std::mt19937 rng(7);
		std::uniform_real_distribution<float> u(-1.0f, 1.0f);
		for (int k = 0; k < 512; k++) {
			Case c;
			// Cycles through 4 to 15 points; k = 13 gives 5.
			const int n = 4 + k % 12;
			for (int i = 0; i < n; i++) {
				const float a = -6.2831853f * i / n;
				c.points.push_back(zxVec5(100.0f * cosf(a), 100.0f * sinf(a), 0.0f, cosf(a), sinf(a)));
			}
			// The polygons lie flat in z = 0, so the small z part favours steep planes that cut
			// across them. Offsets stay within 60 of the origin, inside the radius of 100.
			zxVec3 normal(u(rng), u(rng), 0.2f * u(rng));
			normal.Normalize();
			c.plane = zxPlane(normal, 60.0f * u(rng));
			v.push_back(c);
		}
		return v;
	}();
	return cases;
}

// The plain loop: sides, then the front points and the crossings.
void PlainClip(const std::vector<zxVec5> &in, const zxPlane &plane, float epsilon, std::vector<zxVec5> &out) {
	out.clear();
	const size_t n = in.size();
	for (size_t i = 0; i < n; i++) {
		const zxVec5 &a = in[i];
		const zxVec5 &b = in[(i + 1) % n];
		const float da = plane.Distance(a.ToVec3());
		const float db = plane.Distance(b.ToVec3());
		// Points within epsilon of the plane are kept and start no crossing, which avoids
		// near-duplicate points beside them.
		if (da >= -epsilon) {
			out.push_back(a);
		}
		if ((da > epsilon && db < -epsilon) || (da < -epsilon && db > epsilon)) {
			// Distances 3 and -1 give f = 3 / 4, three quarters of the way to b. The opposite
			// signs keep the divisor from being zero.
			const float f = da / (da - db);
			zxVec5 m;
			for (int k = 0; k < 5; k++) {
				m[k] = a[k] + f * (b[k] - a[k]);
			}
			out.push_back(m);
		}
	}
}

void BM_WindingClipInPlace(benchmark::State &state) {
	const std::vector<Case> &cases = Cases();
	std::vector<zxFixedWinding> windings(cases.size());
	for (size_t i = 0; i < cases.size(); i++) {
		for (const zxVec5 &p : cases[i].points) {
			windings[i].AddPoint(p);
		}
	}
	zxFixedWinding w;
	for (auto _ : state) {
		int total = 0;
		for (size_t i = 0; i < cases.size(); i++) {
			const Case &c = cases[i];
			// The clip overwrites its winding, so each pass starts from a fresh copy. The plain
			// loop copies its input too, and both copies are timed.
			w = windings[i];
			w.ClipInPlace(c.plane, 0.1f, false);
			total += w.GetNumPoints();
		}
		benchmark::DoNotOptimize(total);
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)cases.size());
}

void BM_PlainLoopClip(benchmark::State &state) {
	const std::vector<Case> &cases = Cases();
	std::vector<zxVec5> in, out;
	// Inputs have at most 15 points, so the reserve keeps reallocation out of the timed loop.
	in.reserve(64);
	out.reserve(64);
	for (auto _ : state) {
		int total = 0;
		for (const Case &c : cases) {
			in.assign(c.points.begin(), c.points.end());
			PlainClip(in, c.plane, 0.1f, out);
			total += (int)out.size();
		}
		benchmark::DoNotOptimize(total);
	}
	state.SetItemsProcessed(state.iterations() * (int64_t)cases.size());
}

BENCHMARK(BM_WindingClipInPlace);
BENCHMARK(BM_PlainLoopClip);

NORV_BENCH_RATIO(BM_WindingClipInPlace, BM_PlainLoopClip);

} // namespace
