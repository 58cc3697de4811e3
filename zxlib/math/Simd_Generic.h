#ifndef NORV_ZXLIB_MATH_SIMD_GENERIC_H
#define NORV_ZXLIB_MATH_SIMD_GENERIC_H

// Portable implementation: defines the result of every operation. Processor-specific
// implementations derive from it and must give the same results.

#include "zxlib/math/Simd.h"

class zxSIMD_Generic : public zxSIMDProcessor {
public:
	const char *GetName() const override;

	void Memset(void *dst, const int val, const int count) override;
	void Zero16(float *dst, const int count) override;
	void Copy16(float *dst, const float *src, const int count) override;
	void Sub16(float *dst, const float *src1, const float *src2, const int count) override;
	void MulAssign16(float *dst, const float constant, const int count) override;

	void MatX_MultiplyVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) override;
	void MatX_TransposeMultiplyVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) override;
	void MatX_MultiplyMatX(zxMatX &dst, const zxMatX &m1, const zxMatX &m2) override;
	void MatX_TransposeMultiplyMatX(zxMatX &dst, const zxMatX &m1, const zxMatX &m2) override;
};

#endif
