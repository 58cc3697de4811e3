#ifndef NORV_ZXLIB_MATH_SIMD_SSE_H
#define NORV_ZXLIB_MATH_SIMD_SSE_H

// Four-float vector versions of the renderer's hottest plane distances and of the bounds
// of indexed vertexes. The plane distances sum in the order ((a*x + d) + b*y) + c*z, so
// they may differ from the portable results in the last bits; the bounds are exact.

#include "zxlib/math/Simd_MMX.h"

class zxSIMD_SSE : public zxSIMD_MMX {
public:
	const char *GetName() const override;

	void Dot(float *dst, const zxVec3 &constant, const zxPlane *src, const int count) override;
	void Dot(float *dst, const zxPlane &constant, const zxDrawVert *src, const int count) override;
	void MinMax(zxVec3 &min, zxVec3 &max, const zxDrawVert *src, const int *indexes, const int count) override;

	// The other overloads of the replaced names stay the portable ones.
	using zxSIMD_MMX::Dot;
	using zxSIMD_MMX::MinMax;
};

#endif
