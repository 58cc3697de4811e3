// Test main: installs the recording hosts and starts the library once for the whole run.

#include <gtest/gtest.h>

#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"

namespace {
class LibraryEnvironment : public ::testing::Environment {
public:
	void SetUp() override {
		common = &TestCommon();
		sys = &TestSys();
		zxLib::sys = sys;
		zxLib::common = common;
		zxLib::fileSystem = &TestFileSystem();
		zxLib::Init();
	}
	void TearDown() override { zxLib::ShutDown(); }
};
} // namespace

int main(int argc, char **argv) {
	::testing::InitGoogleTest(&argc, argv);
	::testing::AddGlobalTestEnvironment(new LibraryEnvironment);
	return RUN_ALL_TESTS();
}
