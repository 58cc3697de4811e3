#ifndef NORV_ZXLIB_MATH_SIMD_SSE2_H
#define NORV_ZXLIB_MATH_SIMD_SSE2_H

// Adds the vector form of the cull-bit compare; its bytes equal the portable ones.

#include "zxlib/math/Simd_SSE.h"

class zxSIMD_SSE2 : public zxSIMD_SSE {
public:
	const char *GetName() const override;

	void CmpLT(byte *dst, const byte bitNum, const float *src0, const float constant, const int count) override;

	using zxSIMD_SSE::CmpLT;
};

#endif
