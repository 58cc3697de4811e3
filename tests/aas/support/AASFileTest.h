#ifndef NORV_TESTS_AAS_SUPPORT_AASFILETEST_H
#define NORV_TESTS_AAS_SUPPORT_AASFILETEST_H

// The ground of the tests that write and load navigation files: a quiet host and the test
// file system as the engine's, files written landing in its scratch folder.

#include <gtest/gtest.h>

#include "framework/FileSystem.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"

class zxAASFileTest : public ::testing::Test {
protected:
	void SetUp() override {
		TestCommon().Reset();
		TestFileSystem().Clear();
		saved = fileSystem;
		fileSystem = &TestFileSystem();
	}
	void TearDown() override { fileSystem = saved; }

private:
	zxFileSystem *saved = nullptr;
};

#endif
