// Choosing the implementation from the processor flags, the announcement, the
// flush-to-zero modes and the switch back and forth with the forcing variable.

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "tests/support/TestHost.h"
#include "zxlib/math/Simd.h"
#include "zxlib/math/Simd_Generic.h"
#include "zxlib/math/Simd_MMX.h"
#include "zxlib/math/Simd_SSE.h"
#include "zxlib/math/Simd_SSE2.h"
#include "zxlib/math/Simd_SSE3.h"

namespace {

// Reports chosen flags and records the processor-mode calls in order.
class FlagSys : public zxTestSys {
public:
	int flags = CPUID_GENERIC;
	int reads = 0;
	std::vector<std::string> calls;

	int GetProcessorId() override {
		reads++;
		return flags;
	}
	void FPU_SetFTZ(bool enable) override { calls.push_back(enable ? "FTZ on" : "FTZ off"); }
	void FPU_SetDAZ(bool enable) override { calls.push_back(enable ? "DAZ on" : "DAZ off"); }
};

class SIMDSelection : public ::testing::Test {
protected:
	FlagSys flagSys;
	zxSys *savedSys = nullptr;

	void SetUp() override {
		savedSys = zxLib::sys;
		zxLib::sys = &flagSys;
		Restart();
	}
	// as after library start-up
	void Restart() {
		zxSIMD::Shutdown();
		zxSIMD::Init();
		TestCommon().printed.clear();
		flagSys.calls.clear();
		flagSys.reads = 0;
	}
	void TearDown() override {
		zxSIMD::Shutdown();
		zxSIMD::Init();
		zxLib::sys = savedSys;
		TestCommon().printed.clear();
	}
};

TEST_F(SIMDSelection, LibraryStartUpMakesThePortableProcessorCurrent) {
	ASSERT_NE(SIMDProcessor, nullptr);
	EXPECT_EQ(SIMDProcessor, zxSIMD::generic);
	EXPECT_EQ(zxSIMD::processor, nullptr);
	EXPECT_STREQ(SIMDProcessor->GetName(), "generic code");
	EXPECT_EQ(SIMDProcessor->cpuid, CPUID_GENERIC);
}

TEST_F(SIMDSelection, TheFlagsChooseTheFirstMatchingImplementation) {
	struct {
		int flags;
		const std::type_info &type;
		const char *announcement;
		bool ftz;
	} cases[] = {
		{ 0x1D2, typeid(zxSIMD_SSE3), "vesk using MMX & SSE & SSE2 for SIMD processing\n", true },
		{ 0x0D2, typeid(zxSIMD_SSE2), "vesk using MMX & SSE & SSE2 for SIMD processing\n", true },
		{ 0x152, typeid(zxSIMD_SSE), "vesk using MMX & SSE for SIMD processing\n", true }, // SSE3 without SSE2
		{ 0x052, typeid(zxSIMD_SSE), "vesk using MMX & SSE for SIMD processing\n", true },
		{ 0x092, typeid(zxSIMD_MMX), "vesk using MMX for SIMD processing\n", false },
		{ 0x012, typeid(zxSIMD_MMX), "vesk using MMX for SIMD processing\n", false },
		{ 0x042, typeid(zxSIMD_Generic), "", true }, // SSE without MMX: generic, modes still on
		{ 0x002, typeid(zxSIMD_Generic), "", false },
	};
	for (const auto &c : cases) {
		Restart();
		flagSys.flags = c.flags;
		zxSIMD::InitProcessor("vesk", false);
		ASSERT_NE(zxSIMD::processor, nullptr);
		EXPECT_EQ(typeid(*zxSIMD::processor), c.type) << std::hex << c.flags;
		EXPECT_EQ(SIMDProcessor, zxSIMD::processor);
		EXPECT_EQ(zxSIMD::processor->cpuid, c.flags) << "the flags overwrite even the generic instance's";
		EXPECT_EQ(TestCommon().printed, c.announcement) << std::hex << c.flags;
		const std::vector<std::string> modes =
			c.ftz ? std::vector<std::string>{ "FTZ on", "DAZ on" } : std::vector<std::string>{};
		EXPECT_EQ(flagSys.calls, modes) << std::hex << c.flags;
		if (c.type == typeid(zxSIMD_Generic)) {
			EXPECT_EQ(zxSIMD::processor, zxSIMD::generic) << "no MMX: the generic instance itself";
		}
	}
}

TEST_F(SIMDSelection, TheAnnouncementComesOncePerChangeAndTheForcingSwitchesBack) {
	flagSys.flags = 0x1D2;
	// forced from the start: generic was current already, nothing chosen, nothing printed
	zxSIMD::InitProcessor("vesk", true);
	EXPECT_EQ(zxSIMD::processor, nullptr);
	EXPECT_EQ(SIMDProcessor, zxSIMD::generic);
	EXPECT_EQ(TestCommon().printed, "");
	EXPECT_EQ(flagSys.reads, 1) << "the flags are read also when forced";
	EXPECT_EQ(flagSys.calls, (std::vector<std::string>{ "FTZ on", "DAZ on" }));

	// cleared later: chosen and announced, twice the same call announces once
	zxSIMD::InitProcessor("vesk", false);
	zxSIMDProcessor *chosen = zxSIMD::processor;
	ASSERT_NE(chosen, nullptr);
	zxSIMD::InitProcessor("vesk", false);
	EXPECT_EQ(TestCommon().printed, "vesk using MMX & SSE & SSE2 for SIMD processing\n");

	// forced again, then back: the same instance, announced at each move
	TestCommon().printed.clear();
	zxSIMD::InitProcessor("vesk", true);
	EXPECT_EQ(SIMDProcessor, zxSIMD::generic);
	flagSys.flags = 0x012; // later flags never choose again
	zxSIMD::InitProcessor("vesk", false);
	EXPECT_EQ(SIMDProcessor, chosen);
	EXPECT_EQ(TestCommon().printed, "vesk using generic code for SIMD processing\n"
									"vesk using MMX & SSE & SSE2 for SIMD processing\n");
	// four calls with SSE set the modes, the last one without SSE does not
	EXPECT_EQ(flagSys.calls.size(), 8u);
}

TEST_F(SIMDSelection, ShutdownDeletesEachInstanceOnceAndClearsThePointers) {
	// no MMX: the processor-specific slot holds the generic instance itself
	flagSys.flags = CPUID_GENERIC;
	zxSIMD::InitProcessor("vesk", false);
	EXPECT_EQ(zxSIMD::processor, zxSIMD::generic);
	zxSIMD::Shutdown();
	EXPECT_EQ(SIMDProcessor, nullptr);
	EXPECT_EQ(zxSIMD::generic, nullptr);
	EXPECT_EQ(zxSIMD::processor, nullptr);

	// a distinct instance: both are deleted (the leak checker sees the rest)
	zxSIMD::Init();
	flagSys.flags = 0xD2;
	zxSIMD::InitProcessor("vesk", false);
	EXPECT_NE(zxSIMD::processor, zxSIMD::generic);
	zxSIMD::Shutdown();
	EXPECT_EQ(SIMDProcessor, nullptr);
	EXPECT_EQ(zxSIMD::processor, nullptr);
}

} // namespace
