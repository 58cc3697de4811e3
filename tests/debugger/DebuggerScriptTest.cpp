// A script file held for a debugger front end, over the in-memory file system.

#include <gtest/gtest.h>

#include "framework/FileSystem.h"
#include "tests/support/TestFileSystem.h"
#include "tools/debugger/DebuggerScript.h"

namespace {

class DebuggerScript : public ::testing::Test {
protected:
	void SetUp() override {
		saved = fileSystem;
		fileSystem = &files;
	}
	void TearDown() override { fileSystem = saved; }

	zxTestFileSystem files;
	zxFileSystem *saved = nullptr;
};

TEST_F(DebuggerScript, LoadKeepsTheTextAndNoticesALaterFile) {
	files.AddFile("script/a.script", "void main() {\n}\n", 100);
	kqDebuggerScript script;
	ASSERT_TRUE(script.Load("script/a.script"));
	EXPECT_STREQ(script.GetContents(), "void main() {\n}\n");
	EXPECT_STREQ(script.GetFilename(), "script/a.script");
	EXPECT_EQ(files.openBuffers, 0);
	EXPECT_TRUE(script.IsLineCode(1000));
	EXPECT_FALSE(script.IsFileModified());

	files.AddFile("script/a.script", "void main() {}\n", 200);
	EXPECT_TRUE(script.IsFileModified());
	// Without updateTime it stays modified; with it, only once.
	EXPECT_TRUE(script.IsFileModified(true));
	EXPECT_FALSE(script.IsFileModified());
	// The text is the old one until a reload.
	EXPECT_STREQ(script.GetContents(), "void main() {\n}\n");
	ASSERT_TRUE(script.Reload());
	EXPECT_STREQ(script.GetContents(), "void main() {}\n");

	script.Unload();
	EXPECT_EQ(script.GetContents(), nullptr);
	EXPECT_EQ(script.GetProgram(), nullptr);
}

TEST_F(DebuggerScript, AMissingFileLeavesNoContents) {
	files.AddFile("script/a.script", "x", 1);
	kqDebuggerScript script;
	ASSERT_TRUE(script.Load("script/a.script"));
	EXPECT_FALSE(script.Load("script/missing.script"));
	EXPECT_EQ(script.GetContents(), nullptr);
	EXPECT_STREQ(script.GetFilename(), "script/missing.script");
}

} // namespace
