// The SSE3 implementation adds nothing to the SSE2 one (see the header); this unit keeps
// the header compiling on its own.
#include "zxlib/math/Simd_SSE3.h"
