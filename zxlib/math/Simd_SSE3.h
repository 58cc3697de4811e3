#ifndef NORV_ZXLIB_MATH_SIMD_SSE3_H
#define NORV_ZXLIB_MATH_SIMD_SSE3_H

// Chosen for processors with SSE3; none of its instructions pays off over the SSE2
// versions, so it replaces nothing and reports the SSE2 name.

#include "zxlib/math/Simd_SSE2.h"

class zxSIMD_SSE3 : public zxSIMD_SSE2 {};

#endif
