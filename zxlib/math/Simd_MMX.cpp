/*
 * Gives the MMX class its name, its sole override.
 */
#include "zxlib/math/Simd_MMX.h"

const char *zxSIMD_MMX::GetName() const { return "MMX"; }
