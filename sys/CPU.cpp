// The processor's SIMD features and the per-thread SSE flush-to-zero and
// denormals-are-zero modes.

#include <SDL.h>
#include <cpuid.h>
#include <xmmintrin.h>

#include "framework/Common.h"
#include "sys/Sys.h"

static const unsigned int MXCSR_FTZ = 0x8000;
static const unsigned int MXCSR_DAZ = 0x0040;

// Registers of CPUID leaf 1; false when the processor has no standard leaf above 0.
static bool CPUIDLeaf1(unsigned int &ecx, unsigned int &edx) {
	unsigned int eax, ebx;
	if (__get_cpuid_max(0, nullptr) < 1) {
		return false;
	}
	__cpuid(1, eax, ebx, ecx, edx);
	return true;
}

int Sys_GetProcessorId() {
	int flags = CPUID_GENERIC;
	if (SDL_HasMMX()) {
		flags |= CPUID_MMX;
	}
	if (SDL_HasSSE()) {
		flags |= CPUID_SSE;
	}
	if (SDL_HasSSE2()) {
		flags |= CPUID_SSE2;
	}
	unsigned int ecx, edx;
	if (CPUIDLeaf1(ecx, edx) && (ecx & 1)) {
		flags |= CPUID_SSE3;
	}
	return flags;
}

// MXCSR belongs to the calling thread: other threads keep their modes.
static void EnableMXCSRFlag(unsigned int flag, bool enable, const char *name) {
	const unsigned int csr = _mm_getcsr();
	if (enable) {
		if ((csr & flag) == flag) {
			common->Printf("%s mode is already enabled\n", name);
			return;
		}
		common->Printf("enabling %s mode\n", name);
		_mm_setcsr(csr | flag);
	} else {
		if (csr & flag) {
			common->Printf("disabling %s mode\n", name);
			_mm_setcsr(csr & ~flag);
			return;
		}
		common->Printf("%s mode is already disabled\n", name);
	}
}

void Sys_FPU_SetFTZ(bool enable) {
	EnableMXCSRFlag(MXCSR_FTZ, enable, "Flush-To-Zero");
}

void Sys_FPU_SetDAZ(bool enable) {
	unsigned int ecx, edx;
	// Needs FXSR (bit 24) and SSE2 (bit 26).
	if (!CPUIDLeaf1(ecx, edx) || !(edx & (1u << 24)) || !(edx & (1u << 26))) {
		common->Printf("this CPU doesn't support Denormals-Are-Zero\n");
		return;
	}
	EnableMXCSRFlag(MXCSR_DAZ, enable, "Denormals-Are-Zero");
}

void Sys_FPU_SetPrecision() {
}
