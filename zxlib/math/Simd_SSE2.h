#ifndef NORV_ZXLIB_MATH_SIMD_SSE2_H
#define NORV_ZXLIB_MATH_SIMD_SSE2_H

// Adds the vector form of the cull-bit compare, and short-block copies and fills that save
// the C library's call for the small blocks the engine moves most; their bytes equal the
// portable ones.

#include "zxlib/math/Simd_SSE.h"

class zxSIMD_SSE2 : public zxSIMD_SSE {
public:
	const char *GetName() const override;

	void CmpLT(byte *dst, const byte bitNum, const float *src0, const float constant, const int count) override;
	void Memcpy(void *dst, const void *src, const int count) override;
	void Memset(void *dst, const int val, const int count) override;
	void Copy16(float *dst, const float *src, const int count) override;
	void Zero16(float *dst, const int count) override;

	using zxSIMD_SSE::CmpLT;
};

#endif
