#ifndef NORV_ZXLIB_MATH_SIMD_MMX_H
#define NORV_ZXLIB_MATH_SIMD_MMX_H

// Chosen for processors with MMX alone: the portable operations under their own name.

#include "zxlib/math/Simd_Generic.h"

class zxSIMD_MMX : public zxSIMD_Generic {
public:
	const char *GetName() const override;
};

#endif
