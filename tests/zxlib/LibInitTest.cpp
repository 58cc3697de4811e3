#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TestHost.h"
#include "zxlib/Dict.h"
#include "zxlib/Heap.h"
#include "zxlib/math/Math.h"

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
