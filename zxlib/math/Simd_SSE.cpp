#include "zxlib/math/Simd_SSE.h"

#include "zxlib/geometry/DrawVert.h"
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

// A point against many planes: the planes of a group of four are transposed into lanes.
void zxSIMD_SSE::Dot(float *dst, const zxVec3 &constant, const zxPlane *src, const int count) {
	const float *p = reinterpret_cast<const float *>(src);
	const __m128 x = _mm_set1_ps(constant.x);
	const __m128 y = _mm_set1_ps(constant.y);
	const __m128 z = _mm_set1_ps(constant.z);
	int i = 0;
	for (; i + 4 <= count; i += 4) {
		__m128 a = _mm_loadu_ps(p + (i + 0) * 4);
		__m128 b = _mm_loadu_ps(p + (i + 1) * 4);
		__m128 c = _mm_loadu_ps(p + (i + 2) * 4);
		__m128 d = _mm_loadu_ps(p + (i + 3) * 4);
		_MM_TRANSPOSE4_PS(a, b, c, d);
		const __m128 r = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a, x), d), _mm_mul_ps(b, y)), _mm_mul_ps(c, z));
		_mm_storeu_ps(dst + i, r);
	}
	for (; i < count; i++) {
		dst[i] = ((src[i].a * constant.x + src[i].d) + src[i].b * constant.y) + src[i].c * constant.z;
	}
}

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

// Two running pairs halve the dependency chain; minimum and maximum never round, so the
// result is the portable one. The fourth lane carries s and is dropped.
void zxSIMD_SSE::MinMax(zxVec3 &min, zxVec3 &max, const zxDrawVert *src, const int *indexes, const int count) {
	__m128 min0 = _mm_set1_ps(zxMath::INFINITY);
	__m128 max0 = _mm_set1_ps(-zxMath::INFINITY);
	__m128 min1 = min0;
	__m128 max1 = max0;
	int i = 0;
	for (; i + 4 <= count; i += 4) {
		const __m128 v0 = _mm_loadu_ps(&src[indexes[i + 0]].xyz.x);
		const __m128 v1 = _mm_loadu_ps(&src[indexes[i + 1]].xyz.x);
		const __m128 v2 = _mm_loadu_ps(&src[indexes[i + 2]].xyz.x);
		const __m128 v3 = _mm_loadu_ps(&src[indexes[i + 3]].xyz.x);
		// (v < min) ? v : min, as the portable compare
		min0 = _mm_min_ps(v0, min0);
		max0 = _mm_max_ps(v0, max0);
		min1 = _mm_min_ps(v1, min1);
		max1 = _mm_max_ps(v1, max1);
		min0 = _mm_min_ps(v2, min0);
		max0 = _mm_max_ps(v2, max0);
		min1 = _mm_min_ps(v3, min1);
		max1 = _mm_max_ps(v3, max1);
	}
	for (; i < count; i++) {
		const __m128 v = _mm_loadu_ps(&src[indexes[i]].xyz.x);
		min0 = _mm_min_ps(v, min0);
		max0 = _mm_max_ps(v, max0);
	}
	float lo[4];
	float hi[4];
	_mm_storeu_ps(lo, _mm_min_ps(min1, min0));
	_mm_storeu_ps(hi, _mm_max_ps(max1, max0));
	min.Set(lo[0], lo[1], lo[2]);
	max.Set(hi[0], hi[1], hi[2]);
}

#else

void zxSIMD_SSE::Dot(float *dst, const zxVec3 &constant, const zxPlane *src, const int count) {
	zxSIMD_MMX::Dot(dst, constant, src, count);
}

void zxSIMD_SSE::Dot(float *dst, const zxPlane &constant, const zxDrawVert *src, const int count) {
	zxSIMD_MMX::Dot(dst, constant, src, count);
}

void zxSIMD_SSE::MinMax(zxVec3 &min, zxVec3 &max, const zxDrawVert *src, const int *indexes, const int count) {
	zxSIMD_MMX::MinMax(min, max, src, indexes, count);
}

#endif
