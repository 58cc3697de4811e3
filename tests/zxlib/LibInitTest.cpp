#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TestHost.h"
#include "zxlib/Dict.h"
#include "zxlib/Heap.h"
#include "zxlib/math/Math.h"
#include "zxlib/math/Simd.h"

// The test main has already run zxLib::Init with the recording hosts.
TEST(zxLibInit, LeavesEverySubsystemUsable) {
	unsigned char *p = static_cast<unsigned char *>(Mem_ClearedAlloc(257));
	ASSERT_NE(p, nullptr);
	for (int i = 0; i < 257; i++) {
		ASSERT_EQ(p[i], 0) << "byte " << i;
	}
	Mem_Free(p);

	EXPECT_NEAR(zxMath::InvSqrt(4.0f), 0.5f, 1e-6f);

	zxDict dict;
	dict.Set("Origin", "1 2 3");
	EXPECT_STREQ(dict.GetString("oRIGIN"), "1 2 3");
}

TEST(zxLibInit, PrintsNothingAndHeapServesAfterShutdown) {
	// A second start-up and shutdown cycle in a child keeps the main run's state intact.
	pid_t pid = fork();
	ASSERT_GE(pid, 0);
	if (pid == 0) {
		zxLib::ShutDown();
		TestCommon().Reset();
		zxLib::Init();
		bool quiet = TestCommon().printed.empty() && TestCommon().warnings.empty();
		zxLib::ShutDown();
		void *after = Mem_Alloc(64);
		bool served = after != nullptr;
		Mem_Free(after);
		_exit(quiet && served ? 0 : 1);
	}
	int status = 0;
	ASSERT_EQ(waitpid(pid, &status, 0), pid);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
}

// What Init starts and ShutDown stops, observed in a child: the counted heap, the
// portable SIMD processor and the case rules of the two dictionary pools. The child's
// status is the number of the first check that failed.
TEST(zxLibInit, ShutDownStopsWhatInitStarts) {
	pid_t pid = fork();
	ASSERT_GE(pid, 0);
	if (pid == 0) {
		int failed = 0;
		auto check = [&](int number, bool ok) {
			if (!ok && failed == 0) {
				failed = number;
			}
		};
		auto countsAllocations = [] {
			memoryStats_t before, after;
			Mem_GetStats(before);
			void *p = Mem_Alloc(64);
			Mem_GetStats(after);
			Mem_Free(p);
			return after.num == before.num + 1;
		};

		zxLib::ShutDown();
		check(1, SIMDProcessor == nullptr);
		check(2, zxSIMD::generic == nullptr);
		check(3, zxDict::globalKeys.Num() == 0 && zxDict::globalValues.Num() == 0);
		check(4, !countsAllocations());
		// Inverted case rules, so that only Init can put them right.
		zxDict::globalKeys.SetCaseSensitive(true);
		zxDict::globalValues.SetCaseSensitive(false);

		zxLib::Init();
		check(5, SIMDProcessor != nullptr && SIMDProcessor == zxSIMD::generic);
		check(6, zxSIMD::processor == nullptr);
		check(7, countsAllocations());
		const zxPoolStr *k1 = zxDict::globalKeys.AllocString("Origin");
		const zxPoolStr *k2 = zxDict::globalKeys.AllocString("oRIGIN");
		const zxPoolStr *v1 = zxDict::globalValues.AllocString("Origin");
		const zxPoolStr *v2 = zxDict::globalValues.AllocString("oRIGIN");
		check(8, k1 == k2);
		check(9, v1 != v2);
		zxDict::globalKeys.FreeString(k1);
		zxDict::globalKeys.FreeString(k2);
		zxDict::globalValues.FreeString(v1);
		zxDict::globalValues.FreeString(v2);
		zxLib::ShutDown();
		_exit(failed);
	}
	int status = 0;
	ASSERT_EQ(waitpid(pid, &status, 0), pid);
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0) << "first failed check in the child";
}
