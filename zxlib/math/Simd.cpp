#include "zxlib/math/Simd.h"

#include "sys/Sys.h"
#include "zxlib/Lib.h"
#include "zxlib/math/Simd_Generic.h"
#include "zxlib/math/Simd_MMX.h"
#include "zxlib/math/Simd_SSE.h"
#include "zxlib/math/Simd_SSE2.h"
#include "zxlib/math/Simd_SSE3.h"

zxSIMDProcessor *SIMDProcessor = nullptr;
zxSIMDProcessor *zxSIMD::generic = nullptr;
zxSIMDProcessor *zxSIMD::processor = nullptr;

void zxSIMD::Init() {
	generic = new zxSIMD_Generic;
	generic->cpuid = CPUID_GENERIC;
	processor = nullptr;
	SIMDProcessor = generic;
}

// The implementation for a flag set; the generic instance itself without MMX.
static zxSIMDProcessor *SIMD_ChooseProcessor(const int cpuid) {
	const int sse3 = CPUID_MMX | CPUID_SSE | CPUID_SSE2 | CPUID_SSE3;
	const int sse2 = CPUID_MMX | CPUID_SSE | CPUID_SSE2;
	const int sse = CPUID_MMX | CPUID_SSE;
	if ((cpuid & sse3) == sse3) {
		return new zxSIMD_SSE3;
	}
	if ((cpuid & sse2) == sse2) {
		return new zxSIMD_SSE2;
	}
	if ((cpuid & sse) == sse) {
		return new zxSIMD_SSE;
	}
	if ((cpuid & CPUID_MMX) != 0) {
		return new zxSIMD_MMX;
	}
	return zxSIMD::generic;
}

void zxSIMD::InitProcessor(const char *module, bool forceGeneric) {
	const int cpuid = zxLib::sys->GetProcessorId();

	zxSIMDProcessor *candidate;
	if (forceGeneric) {
		candidate = generic;
	} else {
		// chosen once per run; later calls only switch back to it
		if (processor == nullptr) {
			processor = SIMD_ChooseProcessor(cpuid);
			processor->cpuid = cpuid;
		}
		candidate = processor;
	}

	if (candidate != SIMDProcessor) {
		SIMDProcessor = candidate;
		zxLib::Printf("%s using %s for SIMD processing\n", module, candidate->GetName());
	}

	// per-thread modes of the calling thread, never switched off again
	if ((cpuid & CPUID_SSE) != 0) {
		zxLib::sys->FPU_SetFTZ(true);
		zxLib::sys->FPU_SetDAZ(true);
	}
}

void zxSIMD::Shutdown() {
	// the processor-specific slot may hold the generic instance itself: delete it once
	if (processor != nullptr && processor != generic) {
		delete processor;
	}
	delete generic;
	generic = nullptr;
	processor = nullptr;
	SIMDProcessor = nullptr;
}
