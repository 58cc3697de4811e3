#include "zxlib/math/Simd.h"

#include "zxlib/math/Simd_Generic.h"

// Flag set of the portable instance (CPUID_GENERIC of the platform's processor flags).
static const int SIMD_CPUID_GENERIC = 2;

zxSIMDProcessor *SIMDProcessor = nullptr;
zxSIMDProcessor *zxSIMD::generic = nullptr;
zxSIMDProcessor *zxSIMD::processor = nullptr;

void zxSIMD::Init() {
	generic = new zxSIMD_Generic;
	generic->cpuid = SIMD_CPUID_GENERIC;
	processor = nullptr;
	SIMDProcessor = generic;
}

void zxSIMD::Shutdown() {
	// The processor-specific slot may hold the generic instance itself: delete it once.
	if (processor != nullptr && processor != generic) {
		delete processor;
	}
	delete generic;
	generic = nullptr;
	processor = nullptr;
	SIMDProcessor = nullptr;
}
