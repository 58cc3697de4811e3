// Test main: installs the recording hosts and starts the library once for the whole run.
// With NORV_TEST_SIMD=processor in the environment the run uses the processor-specific
// SIMD code the programs choose, instead of the portable code.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/ProgramServices.h"
#include "tests/support/TestHost.h"
#include "zxlib/math/Simd.h"

namespace {
// The flags the platform layer would report for this processor.
int HostProcessorId() {
	__builtin_cpu_init();
	int id = CPUID_GENERIC;
	if (__builtin_cpu_supports("mmx")) {
		id |= CPUID_MMX;
	}
	if (__builtin_cpu_supports("sse")) {
		id |= CPUID_SSE;
	}
	if (__builtin_cpu_supports("sse2")) {
		id |= CPUID_SSE2;
	}
	if (__builtin_cpu_supports("sse3")) {
		id |= CPUID_SSE3;
	}
	return id;
}

class LibraryEnvironment : public ::testing::Environment {
public:
	void SetUp() override {
		InstallTestHosts();
		zxLib::Init();
		const char *simd = getenv("NORV_TEST_SIMD");
		if (simd != nullptr && strcmp(simd, "processor") == 0) {
			TestSys().processorId = HostProcessorId();
			zxSIMD::InitProcessor("test", false);
			TestCommon().Reset();
			if (SIMDProcessor == zxSIMD::generic) {
				fprintf(stderr, "NORV_TEST_SIMD=processor: no processor-specific SIMD code for this processor\n");
				exit(1);
			}
		}
	}
	void TearDown() override { zxLib::ShutDown(); }
};
} // namespace

int main(int argc, char **argv) {
	InstallProgramServices();
	::testing::InitGoogleTest(&argc, argv);
	::testing::AddGlobalTestEnvironment(new LibraryEnvironment);
	return RUN_ALL_TESTS();
}
