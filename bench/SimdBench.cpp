// The SSE-class SIMD implementation (the one chosen on SSE3 processors) against the
// portable one on the renderer's, animation's and mixer's hot operations, and the memory
// operations against the C library. The operations the SSE classes replace count towards
// the lowest SSE-vs-portable ratio printed last; the others run the portable code on both
// sides and are shown for reference. The memory operations' lowest ratio against the C
// library, at 64 bytes, 4 KB and 256 KB, is printed last too. Repetitions are compared by their medians:
//   taskset -c 3 bench_SimdBench --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true

#include <cstring>
#include <vector>

#include "bench/BenchSupport.h"
#include "zxlib/geometry/DrawVert.h"
#include "zxlib/geometry/JointTransform.h"
#include "zxlib/math/Angles.h"
#include "zxlib/math/MatX.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Random.h"
#include "zxlib/math/Simd_Generic.h"
#include "zxlib/math/Simd_SSE3.h"
#include "zxlib/math/VecX.h"

namespace {

zxSIMDProcessor &Generic() {
	static zxSIMD_Generic generic;
	return generic;
}

zxSIMDProcessor &Vector() {
	static zxSIMD_SSE3 sse3;
	return sse3;
}

const int COUNT = 1024;

struct Data {
	std::vector<float> a, b, dst;
	std::vector<byte> bytes;
	std::vector<zxVec3> points;
	std::vector<zxPlane> planes;
	std::vector<zxDrawVert> verts;
	std::vector<int> indexes;

	Data()
		: a(COUNT), b(COUNT), dst(COUNT), bytes(COUNT), points(COUNT), planes(COUNT), verts(COUNT), indexes(COUNT * 3) {
		zxRandom rnd(1);
		for (int i = 0; i < COUNT; i++) {
			a[i] = rnd.CRandomFloat() * 10.0f;
			b[i] = rnd.CRandomFloat() * 10.0f;
			points[i].Set(rnd.CRandomFloat() * 10.0f, rnd.CRandomFloat() * 10.0f, rnd.CRandomFloat() * 10.0f);
			planes[i] = zxPlane(rnd.CRandomFloat(), rnd.CRandomFloat(), rnd.CRandomFloat(), rnd.CRandomFloat() * 10.0f);
			verts[i].Clear();
			verts[i].xyz = points[i];
		}
		for (int &i : indexes) {
			i = rnd.RandomInt(COUNT);
		}
	}
};

Data &D() {
	static Data *data = new Data;
	return *data;
}

// The data are never destroyed: the variable-size matrices must not outlive the library's
// memory manager, which the benchmark main shuts down before static destruction.

const char *const REPLACED = "SSE vs portable ratio of the replaced operations";

// BM_<name>_SSE against BM_<name>_Generic, the same body on each implementation; group is
// REPLACED or nullptr.
#define SIMD_BENCH_PAIR(group, name, items, ...)                                      \
	template<zxSIMDProcessor &(*Impl)()> void BM_##name(benchmark::State &state) {    \
		zxSIMDProcessor &p = Impl();                                                  \
		Data &d = D();                                                                \
		(void)d;                                                                      \
		for (auto _ : state) {                                                        \
			__VA_ARGS__;                                                              \
			benchmark::ClobberMemory();                                               \
		}                                                                             \
		state.SetItemsProcessed(state.iterations() * (int64_t)(items));               \
	}                                                                                 \
	void BM_##name##_SSE(benchmark::State &state) { BM_##name<Vector>(state); }       \
	void BM_##name##_Generic(benchmark::State & state) { BM_##name<Generic>(state); } \
	BENCHMARK(BM_##name##_SSE);                                                       \
	BENCHMARK(BM_##name##_Generic);                                                   \
	NORV_BENCH_GROUP_RATIO(BM_##name##_SSE, BM_##name##_Generic, group)

// An operation an SSE class replaces, and one that both run through the portable code.
#define SIMD_BENCH(name, items, ...) SIMD_BENCH_PAIR(REPLACED, name, items, __VA_ARGS__)
#define SIMD_BENCH_PORTABLE(name, items, ...) SIMD_BENCH_PAIR(nullptr, name, items, __VA_ARGS__)

// dot products of planes and vertexes
SIMD_BENCH_PORTABLE(DotPointPlanes, COUNT, p.Dot(d.dst.data(), zxVec3(1, 2, 3), d.planes.data(), COUNT));
SIMD_BENCH(DotPlaneVerts, COUNT, p.Dot(d.dst.data(), zxPlane(1, 2, 3, 4), d.verts.data(), COUNT));
SIMD_BENCH(DotPointVerts, COUNT, p.Dot(d.dst.data(), zxVec3(1, 2, 3), d.verts.data(), COUNT));
SIMD_BENCH(DotPlanePoints, COUNT, p.Dot(d.dst.data(), zxPlane(1, 2, 3, 4), d.points.data(), COUNT));
SIMD_BENCH(DotPoints, COUNT, p.Dot(d.dst.data(), d.points.data(), d.points.data(), COUNT));
SIMD_BENCH_PORTABLE(DotFloats, COUNT, {
	float r;
	p.Dot(r, d.a.data(), d.b.data(), COUNT);
	benchmark::DoNotOptimize(r);
});

// element-wise arithmetic and compares
SIMD_BENCH_PORTABLE(AddArrays, COUNT, p.Add(d.dst.data(), d.a.data(), d.b.data(), COUNT));
SIMD_BENCH_PORTABLE(MulAddConstant, COUNT, p.MulAdd(d.dst.data(), 0.5f, d.a.data(), COUNT));
SIMD_BENCH(CmpLTBits, COUNT, p.CmpLT(d.bytes.data(), 3, d.a.data(), 0.0f, COUNT));
SIMD_BENCH(CmpLTBitsUnaligned, COUNT - 1, p.CmpLT(d.bytes.data(), 3, d.a.data() + 1, 0.0f, COUNT - 1));

// bounds
SIMD_BENCH(MinMaxPoints, COUNT, {
	zxVec3 mn, mx;
	p.MinMax(mn, mx, d.points.data(), COUNT);
	benchmark::DoNotOptimize(mn);
	benchmark::DoNotOptimize(mx);
});
SIMD_BENCH(MinMaxVerts, COUNT, {
	zxVec3 mn, mx;
	p.MinMax(mn, mx, d.verts.data(), COUNT);
	benchmark::DoNotOptimize(mn);
	benchmark::DoNotOptimize(mx);
});
SIMD_BENCH(MinMaxIndexedVerts, COUNT * 3, {
	zxVec3 mn, mx;
	p.MinMax(mn, mx, d.verts.data(), d.indexes.data(), COUNT * 3);
	benchmark::DoNotOptimize(mn);
	benchmark::DoNotOptimize(mx);
});

// variable-size matrices
struct Matrices {
	zxMatX m4, m6, r4, r6;
	zxVecX v4, v6, o4, o6;

	Matrices() : m4(4, 4), m6(6, 6), r4(4, 4), r6(6, 6), v4(4), v6(6), o4(4), o6(6) {
		zxRandom rnd(2);
		for (int i = 0; i < 36; i++) {
			if (i < 16) {
				m4[i / 4][i % 4] = rnd.CRandomFloat();
			}
			m6[i / 6][i % 6] = rnd.CRandomFloat();
		}
		for (int i = 0; i < 6; i++) {
			if (i < 4) {
				v4[i] = rnd.CRandomFloat();
			}
			v6[i] = rnd.CRandomFloat();
		}
	}
};

Matrices &M() {
	static Matrices *m = new Matrices;
	return *m;
}

SIMD_BENCH_PORTABLE(MatX4x4MulVec, 1, p.MatX_MultiplyVecX(M().o4, M().m4, M().v4));
SIMD_BENCH_PORTABLE(MatX6x6MulVec, 1, p.MatX_MultiplyVecX(M().o6, M().m6, M().v6));
SIMD_BENCH_PORTABLE(MatX4x4MulMat, 1, p.MatX_MultiplyMatX(M().r4, M().m4, M().m4));
SIMD_BENCH_PORTABLE(MatX6x6MulMat, 1, p.MatX_MultiplyMatX(M().r6, M().m6, M().m6));

// skinning: 10 000 vertexes, two weights each, over 100 joints
struct Skin {
	static const int VERTS = 10000;
	static const int JOINTS = 100;
	std::vector<zxJointMat> joints;
	std::vector<zxVec4> weights;
	std::vector<int> index;
	std::vector<zxDrawVert> verts;

	Skin() : joints(JOINTS), weights(VERTS * 2), index(VERTS * 4), verts(VERTS) {
		zxRandom rnd(3);
		for (zxJointMat &j : joints) {
			j.SetRotation(zxAngles(rnd.CRandomFloat() * 180, rnd.CRandomFloat() * 180, 0).ToMat3());
			j.SetTranslation(zxVec3(rnd.CRandomFloat(), rnd.CRandomFloat(), rnd.CRandomFloat()));
		}
		for (int w = 0; w < VERTS * 2; w++) {
			weights[w].Set(rnd.CRandomFloat(), rnd.CRandomFloat(), rnd.CRandomFloat(), 0.5f);
			index[w * 2 + 0] = rnd.RandomInt(JOINTS) * static_cast<int>(sizeof(zxJointMat));
			index[w * 2 + 1] = w & 1;
		}
		for (zxDrawVert &v : verts) {
			v.Clear();
		}
	}
};

Skin &S() {
	static Skin *s = new Skin;
	return *s;
}

SIMD_BENCH(TransformVerts, Skin::VERTS,
		   p.TransformVerts(S().verts.data(), Skin::VERTS, S().joints.data(), S().weights.data(), S().index.data(),
							Skin::VERTS * 2));

// sound mixers over one block
struct Mix {
	std::vector<float> buffer, samples;
	float lastV[6] = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f };
	float currentV[6] = { 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f };
	std::vector<short> out;

	Mix() : buffer(MIXBUFFER_SAMPLES * 6, 0.0f), samples(MIXBUFFER_SAMPLES * 2), out(MIXBUFFER_SAMPLES * 6) {
		zxRandom rnd(4);
		for (float &f : samples) {
			f = static_cast<float>(rnd.RandomInt(65536) - 32768);
		}
	}
};

Mix &X() {
	static Mix *m = new Mix;
	return *m;
}

SIMD_BENCH(MixTwoSpeakerMono, MIXBUFFER_SAMPLES,
		   p.MixSoundTwoSpeakerMono(X().buffer.data(), X().samples.data(), MIXBUFFER_SAMPLES, X().lastV, X().currentV));
SIMD_BENCH(MixTwoSpeakerStereo, MIXBUFFER_SAMPLES,
		   p.MixSoundTwoSpeakerStereo(X().buffer.data(), X().samples.data(), MIXBUFFER_SAMPLES, X().lastV,
									  X().currentV));
SIMD_BENCH(MixSixSpeakerMono, MIXBUFFER_SAMPLES,
		   p.MixSoundSixSpeakerMono(X().buffer.data(), X().samples.data(), MIXBUFFER_SAMPLES, X().lastV, X().currentV));
SIMD_BENCH(MixSixSpeakerStereo, MIXBUFFER_SAMPLES,
		   p.MixSoundSixSpeakerStereo(X().buffer.data(), X().samples.data(), MIXBUFFER_SAMPLES, X().lastV,
									  X().currentV));
SIMD_BENCH_PORTABLE(MixedSoundToSamples, MIXBUFFER_SAMPLES * 6,
					p.MixedSoundToSamples(X().out.data(), X().buffer.data(), MIXBUFFER_SAMPLES * 6));

// memory operations, over a range of sizes
struct Bytes {
	std::vector<float> src, dst;
	Bytes() : src(1 << 16, 1.0f), dst(1 << 16, 0.0f) {}
};

Bytes &B() {
	static Bytes *b = new Bytes;
	return *b;
}

// One memory operation of an implementation, or of the C library called directly.
template<class Op>
void MemoryBench(benchmark::State &state, const Op &op) {
	const int n = static_cast<int>(state.range(0));
	for (auto _ : state) {
		op(n);
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * n);
}

template<zxSIMDProcessor &(*Impl)()> void BM_Memcpy(benchmark::State &state) {
	MemoryBench(state, [](int n) { Impl().Memcpy(B().dst.data(), B().src.data(), n); });
}
template<zxSIMDProcessor &(*Impl)()> void BM_Copy16(benchmark::State &state) {
	MemoryBench(state, [](int n) { Impl().Copy16(B().dst.data(), B().src.data(), n / 4); });
}
template<zxSIMDProcessor &(*Impl)()> void BM_Memset(benchmark::State &state) {
	MemoryBench(state, [](int n) { Impl().Memset(B().dst.data(), 0, n); });
}
template<zxSIMDProcessor &(*Impl)()> void BM_Zero16(benchmark::State &state) {
	MemoryBench(state, [](int n) { Impl().Zero16(B().dst.data(), n / 4); });
}
void BM_LibcMemcpy(benchmark::State &state) {
	MemoryBench(state, [](int n) { memcpy(B().dst.data(), B().src.data(), static_cast<size_t>(n)); });
}
void BM_LibcMemset(benchmark::State &state) {
	MemoryBench(state, [](int n) { memset(B().dst.data(), 0, static_cast<size_t>(n)); });
}

// Every copy and fill of the processor, through its call, against the C library called
// directly: none may be slower at any size.
const char *const LIBRARY = "processor vs C library ratio of the copies and fills";

// Blocks of up to 64 bytes are the SSE2 class's own code; longer ones go to the C library
// on both sides.
#define MEMORY_BENCH(name, baseline)                                                  \
	void BM_##name##_SSE(benchmark::State &state) { BM_##name<Vector>(state); }       \
	void BM_##name##_Generic(benchmark::State & state) { BM_##name<Generic>(state); } \
	BENCHMARK(BM_##name##_SSE)->Arg(64)->Arg(4096)->Arg(1 << 18);                     \
	BENCHMARK(BM_##name##_Generic)->Arg(64)->Arg(4096)->Arg(1 << 18);                 \
	NORV_BENCH_GROUP_RATIO(BM_##name##_SSE / 64, BM_##name##_Generic / 64, REPLACED); \
	NORV_BENCH_RATIO(BM_##name##_SSE / 4096, BM_##name##_Generic / 4096);             \
	NORV_BENCH_RATIO(BM_##name##_SSE / 262144, BM_##name##_Generic / 262144);         \
	NORV_BENCH_GROUP_RATIO(BM_##name##_SSE, baseline, LIBRARY)

BENCHMARK(BM_LibcMemcpy)->Arg(64)->Arg(4096)->Arg(1 << 18);
BENCHMARK(BM_LibcMemset)->Arg(64)->Arg(4096)->Arg(1 << 18);
MEMORY_BENCH(Memcpy, BM_LibcMemcpy);
MEMORY_BENCH(Copy16, BM_LibcMemcpy);
MEMORY_BENCH(Memset, BM_LibcMemset);
MEMORY_BENCH(Zero16, BM_LibcMemset);

} // namespace
