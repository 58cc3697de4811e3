#include "zxlib/math/Simd_SSE.h"

#include "zxlib/geometry/DrawVert.h"
#include "zxlib/geometry/JointTransform.h"
#include "zxlib/math/Math.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Vector.h"

// Baseline on x86-64; elsewhere the portable code stands in.
#if defined(__SSE__)
#include <xmmintrin.h>
#define ZX_SIMD_HAVE_SSE 1
#endif

const char *zxSIMD_SSE::GetName() const { return "MMX & SSE"; }

#if defined(ZX_SIMD_HAVE_SSE)

namespace {

// x, y, z of a packed vector without reading past it; the fourth lane is 0.
inline __m128 LoadVec3(const float *p) {
	const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(p));
	return _mm_movelh_ps(xy, _mm_load_ss(p + 2));
}

inline void StoreVec3(float *p, const __m128 v) {
	_mm_storel_pi(reinterpret_cast<__m64 *>(p), v);
	_mm_store_ss(p + 2, _mm_movehl_ps(v, v));
}

// Twelve floats of four packed vectors (x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3) into
// lanes of x, y and z.
inline void Deinterleave3(const __m128 v0, const __m128 v1, const __m128 v2, __m128 &x, __m128 &y, __m128 &z) {
	const __m128 t = _mm_shuffle_ps(v1, v2, _MM_SHUFFLE(2, 1, 3, 2)); // x2 y2 x3 y3
	const __m128 u = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(1, 0, 2, 1)); // y0 z0 y1 z1
	x = _mm_shuffle_ps(v0, t, _MM_SHUFFLE(2, 0, 3, 0));
	y = _mm_shuffle_ps(u, t, _MM_SHUFFLE(3, 1, 2, 0));
	z = _mm_shuffle_ps(u, v2, _MM_SHUFFLE(3, 0, 3, 1));
}

// The products of four packed vectors with a constant, or with four other vectors, are
// formed on the packed floats (a product does not care where its lane is) and only then
// moved into x, y and z lanes.
struct Vec3Pattern {
	__m128 k0, k1, k2;
	explicit Vec3Pattern(const float x, const float y, const float z)
		: k0(_mm_setr_ps(x, y, z, x)), k1(_mm_setr_ps(y, z, x, y)), k2(_mm_setr_ps(z, x, y, z)) {}
};

inline void ProductsOfFour(const float *p, const Vec3Pattern &k, __m128 &x, __m128 &y, __m128 &z) {
	Deinterleave3(_mm_mul_ps(k.k0, _mm_loadu_ps(p)), _mm_mul_ps(k.k1, _mm_loadu_ps(p + 4)),
				  _mm_mul_ps(k.k2, _mm_loadu_ps(p + 8)), x, y, z);
}

// x, y and z of the running minimum and maximum.
inline void StoreBounds(const __m128 lo, const __m128 hi, zxVec3 &min, zxVec3 &max) {
	float l[4];
	float h[4];
	_mm_storeu_ps(l, lo);
	_mm_storeu_ps(h, hi);
	min.Set(l[0], l[1], l[2]);
	max.Set(h[0], h[1], h[2]);
}

// Bounds of count elements, load(i) giving element i in the x, y and z lanes. Even and odd
// elements run in two pairs to halve the dependency chain. Minimum and maximum never round
// and pick the portable compare's value ((v < min) ? v : min), NaN never; so the pairs
// combine to the one-pass result unless, in some lane, both hold zeros of different signs:
// only the order of the elements tells which the portable pass keeps, and that rare case is
// done again in one pass.
template<class Load>
inline void Bounds(const int count, const Load &load, zxVec3 &min, zxVec3 &max) {
	const __m128 startLo = _mm_set1_ps(zxMath::INFINITY);
	const __m128 startHi = _mm_set1_ps(-zxMath::INFINITY);
	__m128 lo0 = startLo, hi0 = startHi, lo1 = startLo, hi1 = startHi;
	int i = 0;
	for (; i + 2 <= count; i += 2) {
		const __m128 v0 = load(i);
		const __m128 v1 = load(i + 1);
		lo0 = _mm_min_ps(v0, lo0);
		hi0 = _mm_max_ps(v0, hi0);
		lo1 = _mm_min_ps(v1, lo1);
		hi1 = _mm_max_ps(v1, hi1);
	}
	if (i < count) {
		const __m128 v = load(i);
		lo0 = _mm_min_ps(v, lo0);
		hi0 = _mm_max_ps(v, hi0);
	}
	// equal values whose sign bits differ are zeros of both signs
	const int signs = (_mm_movemask_ps(_mm_cmpeq_ps(lo0, lo1)) & (_mm_movemask_ps(lo0) ^ _mm_movemask_ps(lo1))) |
					  (_mm_movemask_ps(_mm_cmpeq_ps(hi0, hi1)) & (_mm_movemask_ps(hi0) ^ _mm_movemask_ps(hi1)));
	if ((signs & 7) == 0) {
		StoreBounds(_mm_min_ps(lo1, lo0), _mm_max_ps(hi1, hi0), min, max);
		return;
	}
	__m128 lo = startLo, hi = startHi;
	for (int j = 0; j < count; j++) {
		const __m128 v = load(j);
		lo = _mm_min_ps(v, lo);
		hi = _mm_max_ps(v, hi);
	}
	StoreBounds(lo, hi, min, max);
}

} // namespace

// Many vertexes against one plane: the first four floats of each vertex (position and s)
// are transposed into lanes; s is not used.
void zxSIMD_SSE::Dot(float *dst, const zxPlane &constant, const zxDrawVert *src, const int count) {
	const __m128 a = _mm_set1_ps(constant.a);
	const __m128 b = _mm_set1_ps(constant.b);
	const __m128 c = _mm_set1_ps(constant.c);
	const __m128 d = _mm_set1_ps(constant.d);
	int i = 0;
	for (; i + 4 <= count; i += 4) {
		__m128 x = _mm_loadu_ps(&src[i + 0].xyz.x);
		__m128 y = _mm_loadu_ps(&src[i + 1].xyz.x);
		__m128 z = _mm_loadu_ps(&src[i + 2].xyz.x);
		__m128 s = _mm_loadu_ps(&src[i + 3].xyz.x);
		_MM_TRANSPOSE4_PS(x, y, z, s);
		const __m128 r = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a, x), d), _mm_mul_ps(b, y)), _mm_mul_ps(c, z));
		_mm_storeu_ps(dst + i, r);
	}
	for (; i < count; i++) {
		const zxVec3 &p = src[i].xyz;
		dst[i] = ((constant.a * p.x + constant.d) + constant.b * p.y) + constant.c * p.z;
	}
}

// The fourth lane carries s and is dropped.
void zxSIMD_SSE::MinMax(zxVec3 &min, zxVec3 &max, const zxDrawVert *src, const int *indexes, const int count) {
	Bounds(
		count, [src, indexes](const int i) { return _mm_loadu_ps(&src[indexes[i]].xyz.x); }, min, max);
}

// (x*x' + y*y') + z*z' in lanes, four vectors per group.
void zxSIMD_SSE::Dot(float *dst, const zxVec3 &constant, const zxVec3 *src, const int count) {
	const float *p = reinterpret_cast<const float *>(src);
	const Vec3Pattern k(constant.x, constant.y, constant.z);
	int i = 0;
	for (; i + 4 <= count; i += 4) {
		__m128 x, y, z;
		ProductsOfFour(p + i * 3, k, x, y, z);
		_mm_storeu_ps(dst + i, _mm_add_ps(_mm_add_ps(x, y), z));
	}
	for (; i < count; i++) {
		dst[i] = constant.x * src[i].x + constant.y * src[i].y + constant.z * src[i].z;
	}
}

void zxSIMD_SSE::Dot(float *dst, const zxPlane &constant, const zxVec3 *src, const int count) {
	const float *p = reinterpret_cast<const float *>(src);
	const Vec3Pattern k(constant.a, constant.b, constant.c);
	const __m128 d = _mm_set1_ps(constant.d);
	int i = 0;
	for (; i + 4 <= count; i += 4) {
		__m128 x, y, z;
		ProductsOfFour(p + i * 3, k, x, y, z);
		_mm_storeu_ps(dst + i, _mm_add_ps(_mm_add_ps(_mm_add_ps(x, y), z), d));
	}
	for (; i < count; i++) {
		dst[i] = constant.a * src[i].x + constant.b * src[i].y + constant.c * src[i].z + constant.d;
	}
}

void zxSIMD_SSE::Dot(float *dst, const zxVec3 *src0, const zxVec3 *src1, const int count) {
	const float *p = reinterpret_cast<const float *>(src0);
	const float *q = reinterpret_cast<const float *>(src1);
	int i = 0;
	for (; i + 4 <= count; i += 4) {
		const float *a = p + i * 3;
		const float *b = q + i * 3;
		__m128 x, y, z;
		Deinterleave3(_mm_mul_ps(_mm_loadu_ps(a), _mm_loadu_ps(b)), _mm_mul_ps(_mm_loadu_ps(a + 4), _mm_loadu_ps(b + 4)),
					  _mm_mul_ps(_mm_loadu_ps(a + 8), _mm_loadu_ps(b + 8)), x, y, z);
		_mm_storeu_ps(dst + i, _mm_add_ps(_mm_add_ps(x, y), z));
	}
	for (; i < count; i++) {
		dst[i] = src0[i].x * src1[i].x + src0[i].y * src1[i].y + src0[i].z * src1[i].z;
	}
}

// The first four floats of each vertex (position and s) transposed into lanes; s is not
// used.
void zxSIMD_SSE::Dot(float *dst, const zxVec3 &constant, const zxDrawVert *src, const int count) {
	const __m128 cx = _mm_set1_ps(constant.x);
	const __m128 cy = _mm_set1_ps(constant.y);
	const __m128 cz = _mm_set1_ps(constant.z);
	int i = 0;
	for (; i + 4 <= count; i += 4) {
		const __m128 v0 = _mm_loadu_ps(&src[i + 0].xyz.x);
		const __m128 v1 = _mm_loadu_ps(&src[i + 1].xyz.x);
		const __m128 v2 = _mm_loadu_ps(&src[i + 2].xyz.x);
		const __m128 v3 = _mm_loadu_ps(&src[i + 3].xyz.x);
		const __m128 xy01 = _mm_unpacklo_ps(v0, v1); // x0 x1 y0 y1
		const __m128 xy23 = _mm_unpacklo_ps(v2, v3);
		const __m128 z01 = _mm_unpackhi_ps(v0, v1); // z0 z1 s0 s1
		const __m128 z23 = _mm_unpackhi_ps(v2, v3);
		const __m128 x = _mm_movelh_ps(xy01, xy23);
		const __m128 y = _mm_movehl_ps(xy23, xy01);
		const __m128 z = _mm_movelh_ps(z01, z23);
		_mm_storeu_ps(dst + i, _mm_add_ps(_mm_add_ps(_mm_mul_ps(cx, x), _mm_mul_ps(cy, y)), _mm_mul_ps(cz, z)));
	}
	for (; i < count; i++) {
		const zxVec3 &p = src[i].xyz;
		dst[i] = constant.x * p.x + constant.y * p.y + constant.z * p.z;
	}
}

// A full load reads the next vector's x into the unused lane, so not for the last one.
void zxSIMD_SSE::MinMax(zxVec3 &min, zxVec3 &max, const zxVec3 *src, const int count) {
	const float *p = reinterpret_cast<const float *>(src);
	Bounds(
		count, [p, count](const int i) { return i + 1 < count ? _mm_loadu_ps(p + i * 3) : LoadVec3(p + i * 3); },
		min, max);
}

// s rides in the unused lane.
void zxSIMD_SSE::MinMax(zxVec3 &min, zxVec3 &max, const zxDrawVert *src, const int count) {
	Bounds(
		count, [src](const int i) { return _mm_loadu_ps(&src[i].xyz.x); }, min, max);
}

// Each weight: the three matrix rows times (x, y, z, w), transposed so that lane k holds
// row k's products, then summed ((p0 + p1) + p2) + p3 as the portable code does.
void zxSIMD_SSE::TransformVerts(zxDrawVert *verts, const int numVerts, const zxJointMat *joints,
								const zxVec4 *weights, const int *index, int numWeights) {
	const char *jointsPtr = reinterpret_cast<const char *>(joints);
	const float *w = reinterpret_cast<const float *>(weights);
	int j = 0;
	for (int i = 0; i < numVerts; i++) {
		__m128 v = _mm_setzero_ps();
		bool first = true;
		for (;;) {
			const float *m = reinterpret_cast<const zxJointMat *>(jointsPtr + index[j * 2 + 0])->mat;
			const __m128 wt = _mm_loadu_ps(w + j * 4);
			const __m128 p0 = _mm_mul_ps(_mm_loadu_ps(m + 0), wt);
			const __m128 p1 = _mm_mul_ps(_mm_loadu_ps(m + 4), wt);
			const __m128 p2 = _mm_mul_ps(_mm_loadu_ps(m + 8), wt);
			const __m128 t0 = _mm_unpacklo_ps(p0, p1);
			const __m128 t1 = _mm_unpackhi_ps(p0, p1);
			const __m128 c0 = _mm_movelh_ps(t0, p2);
			const __m128 c1 = _mm_shuffle_ps(t0, p2, _MM_SHUFFLE(1, 1, 3, 2));
			const __m128 c2 = _mm_shuffle_ps(t1, p2, _MM_SHUFFLE(2, 2, 1, 0));
			const __m128 c3 = _mm_shuffle_ps(t1, p2, _MM_SHUFFLE(3, 3, 3, 2));
			const __m128 r = _mm_add_ps(_mm_add_ps(_mm_add_ps(c0, c1), c2), c3);
			v = first ? r : _mm_add_ps(v, r);
			first = false;
			const bool last = index[j * 2 + 1] != 0;
			j++;
			if (last) {
				break;
			}
		}
		StoreVec3(&verts[i].xyz.x, v);
	}
}

namespace {

// Per-frame gain steps of the speakers, as the portable mixers compute them.
inline void GainSteps(const float *lastV, const float *currentV, const int speakers, float *step) {
	for (int k = 0; k < speakers; k++) {
		step[k] = (currentV[k] - lastV[k]) / MIXBUFFER_SAMPLES;
	}
}

// Four lanes of a ramp, lane i belonging to speaker k_i: the gain at frame f is
// start + f * step, f exact in a float for every frame of a block.
struct GainLanes {
	__m128 start, step;
	GainLanes(const float *lastV, const float *steps, const int k0, const int k1, const int k2, const int k3)
		: start(_mm_setr_ps(lastV[k0], lastV[k1], lastV[k2], lastV[k3])),
		  step(_mm_setr_ps(steps[k0], steps[k1], steps[k2], steps[k3])) {}
	__m128 At(const __m128 frames) const { return _mm_add_ps(start, _mm_mul_ps(frames, step)); }
};

// mix += value * gain in the portable order; no fused multiply-add.
inline void MixFour(float *mix, const __m128 values, const __m128 gains) {
	_mm_storeu_ps(mix, _mm_add_ps(_mm_loadu_ps(mix), _mm_mul_ps(values, gains)));
}

// Two speakers, four frames a step: frames j, j+1 in the first vector, j+2, j+3 in the
// second; valuesOf(j, first, second) gives the samples in the same lanes.
template<class Values>
inline void MixTwoSpeakers(float *mixBuffer, const float *lastV, const float *currentV, const Values &valuesOf) {
	float steps[2];
	GainSteps(lastV, currentV, 2, steps);
	const GainLanes ramp(lastV, steps, 0, 1, 0, 1);
	const __m128 four = _mm_set1_ps(4.0f);
	__m128 first = _mm_setr_ps(0.0f, 0.0f, 1.0f, 1.0f);
	__m128 second = _mm_setr_ps(2.0f, 2.0f, 3.0f, 3.0f);
	for (int j = 0; j < MIXBUFFER_SAMPLES; j += 4) {
		__m128 a, b;
		valuesOf(j, a, b);
		float *mix = mixBuffer + j * 2;
		MixFour(mix, a, ramp.At(first));
		MixFour(mix + 4, b, ramp.At(second));
		first = _mm_add_ps(first, four);
		second = _mm_add_ps(second, four);
	}
}

// Six speakers, two frames (twelve mix values) a step: speakers 0-3 of frame j, 4-5 of j
// and 0-1 of j+1, 2-5 of j+1; valuesOf(j, a, b, c) gives the samples in the same lanes.
template<class Values>
inline void MixSixSpeakers(float *mixBuffer, const float *lastV, const float *currentV, const Values &valuesOf) {
	float steps[6];
	GainSteps(lastV, currentV, 6, steps);
	const GainLanes rampA(lastV, steps, 0, 1, 2, 3);
	const GainLanes rampB(lastV, steps, 4, 5, 0, 1);
	const GainLanes rampC(lastV, steps, 2, 3, 4, 5);
	const __m128 two = _mm_set1_ps(2.0f);
	__m128 framesA = _mm_setzero_ps();
	__m128 framesB = _mm_setr_ps(0.0f, 0.0f, 1.0f, 1.0f);
	__m128 framesC = _mm_set1_ps(1.0f);
	for (int j = 0; j < MIXBUFFER_SAMPLES; j += 2) {
		__m128 a, b, c;
		valuesOf(j, a, b, c);
		float *mix = mixBuffer + j * 6;
		MixFour(mix, a, rampA.At(framesA));
		MixFour(mix + 4, b, rampB.At(framesB));
		MixFour(mix + 8, c, rampC.At(framesC));
		framesA = _mm_add_ps(framesA, two);
		framesB = _mm_add_ps(framesB, two);
		framesC = _mm_add_ps(framesC, two);
	}
}

// Samples j and j+1 in the two low lanes.
inline __m128 LoadPair(const float *p) {
	return _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(p));
}

} // namespace

void zxSIMD_SSE::MixSoundTwoSpeakerMono(float *mixBuffer, const float *samples, const int, const float *lastV,
										const float *currentV) {
	MixTwoSpeakers(mixBuffer, lastV, currentV, [samples](const int j, __m128 &a, __m128 &b) {
		const __m128 s = _mm_loadu_ps(samples + j);
		a = _mm_unpacklo_ps(s, s);
		b = _mm_unpackhi_ps(s, s);
	});
}

void zxSIMD_SSE::MixSoundTwoSpeakerStereo(float *mixBuffer, const float *samples, const int, const float *lastV,
										  const float *currentV) {
	MixTwoSpeakers(mixBuffer, lastV, currentV, [samples](const int j, __m128 &a, __m128 &b) {
		a = _mm_loadu_ps(samples + j * 2);
		b = _mm_loadu_ps(samples + j * 2 + 4);
	});
}

void zxSIMD_SSE::MixSoundSixSpeakerMono(float *mixBuffer, const float *samples, const int, const float *lastV,
										const float *currentV) {
	MixSixSpeakers(mixBuffer, lastV, currentV, [samples](const int j, __m128 &a, __m128 &b, __m128 &c) {
		const __m128 s = LoadPair(samples + j);
		a = _mm_shuffle_ps(s, s, _MM_SHUFFLE(0, 0, 0, 0));
		b = _mm_shuffle_ps(s, s, _MM_SHUFFLE(1, 1, 0, 0));
		c = _mm_shuffle_ps(s, s, _MM_SHUFFLE(1, 1, 1, 1));
	});
}

// Speakers 0, 2, 3 and 4 take the left value, 1 and 5 the right one.
void zxSIMD_SSE::MixSoundSixSpeakerStereo(float *mixBuffer, const float *samples, const int, const float *lastV,
										  const float *currentV) {
	MixSixSpeakers(mixBuffer, lastV, currentV, [samples](const int j, __m128 &a, __m128 &b, __m128 &c) {
		const __m128 s = _mm_loadu_ps(samples + j * 2); // left j, right j, left j+1, right j+1
		a = _mm_shuffle_ps(s, s, _MM_SHUFFLE(0, 0, 1, 0));
		b = s;
		c = _mm_shuffle_ps(s, s, _MM_SHUFFLE(3, 2, 2, 2));
	});
}

#else

void zxSIMD_SSE::Dot(float *dst, const zxPlane &constant, const zxDrawVert *src, const int count) {
	zxSIMD_MMX::Dot(dst, constant, src, count);
}

void zxSIMD_SSE::MinMax(zxVec3 &min, zxVec3 &max, const zxDrawVert *src, const int *indexes, const int count) {
	zxSIMD_MMX::MinMax(min, max, src, indexes, count);
}

void zxSIMD_SSE::Dot(float *dst, const zxVec3 &constant, const zxVec3 *src, const int count) {
	zxSIMD_MMX::Dot(dst, constant, src, count);
}

void zxSIMD_SSE::Dot(float *dst, const zxPlane &constant, const zxVec3 *src, const int count) {
	zxSIMD_MMX::Dot(dst, constant, src, count);
}

void zxSIMD_SSE::Dot(float *dst, const zxVec3 *src0, const zxVec3 *src1, const int count) {
	zxSIMD_MMX::Dot(dst, src0, src1, count);
}

void zxSIMD_SSE::Dot(float *dst, const zxVec3 &constant, const zxDrawVert *src, const int count) {
	zxSIMD_MMX::Dot(dst, constant, src, count);
}

void zxSIMD_SSE::MinMax(zxVec3 &min, zxVec3 &max, const zxVec3 *src, const int count) {
	zxSIMD_MMX::MinMax(min, max, src, count);
}

void zxSIMD_SSE::MinMax(zxVec3 &min, zxVec3 &max, const zxDrawVert *src, const int count) {
	zxSIMD_MMX::MinMax(min, max, src, count);
}

void zxSIMD_SSE::TransformVerts(zxDrawVert *verts, const int numVerts, const zxJointMat *joints,
								const zxVec4 *weights, const int *index, int numWeights) {
	zxSIMD_MMX::TransformVerts(verts, numVerts, joints, weights, index, numWeights);
}

void zxSIMD_SSE::MixSoundTwoSpeakerMono(float *mixBuffer, const float *samples, const int numSamples,
										const float *lastV, const float *currentV) {
	zxSIMD_MMX::MixSoundTwoSpeakerMono(mixBuffer, samples, numSamples, lastV, currentV);
}

void zxSIMD_SSE::MixSoundTwoSpeakerStereo(float *mixBuffer, const float *samples, const int numSamples,
										  const float *lastV, const float *currentV) {
	zxSIMD_MMX::MixSoundTwoSpeakerStereo(mixBuffer, samples, numSamples, lastV, currentV);
}

void zxSIMD_SSE::MixSoundSixSpeakerMono(float *mixBuffer, const float *samples, const int numSamples,
										const float *lastV, const float *currentV) {
	zxSIMD_MMX::MixSoundSixSpeakerMono(mixBuffer, samples, numSamples, lastV, currentV);
}

void zxSIMD_SSE::MixSoundSixSpeakerStereo(float *mixBuffer, const float *samples, const int numSamples,
										  const float *lastV, const float *currentV) {
	zxSIMD_MMX::MixSoundSixSpeakerStereo(mixBuffer, samples, numSamples, lastV, currentV);
}

#endif
