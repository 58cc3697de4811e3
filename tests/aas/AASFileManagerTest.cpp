// The game module's file manager: files that load, are missing or are damaged.

#include <gtest/gtest.h>

#include "aas/AASFileManager.h"
#include "tests/aas/support/AASFileTest.h"
#include "tests/aas/support/AASTestFile.h"

namespace {

// Adds nothing to the shared fixture; the derived name only gives these tests their own suite.
class AASFileManagerTest : public zxAASFileTest {};

TEST_F(AASFileManagerTest, LoadsFilesAndRefusesMissingAndDamagedOnes) {
	ASSERT_NE(AASFileManager, nullptr);
	zxAASBoxSplit split(20, 3);
	ASSERT_TRUE(split.file.Write("maps/m.aas48", 77));

	// Clears the log after the file is written, so the warning counts below belong to the manager
	// alone.
	TestCommon().Reset();
	zxAASFile *file = AASFileManager->LoadAAS("maps/m.aas48", 77);
	ASSERT_NE(file, nullptr);
	EXPECT_STREQ(file->GetName(), "maps/m.aas48");
	EXPECT_EQ(file->GetNumAreas(), split.file.GetNumAreas());
	EXPECT_EQ(file->PointAreaNum(zxVec3(100, 100, 100)), split.file.PointAreaNum(zxVec3(100, 100, 100)));
	// The file is released only after its last comparison.
	AASFileManager->FreeAAS(file);
	EXPECT_TRUE(TestCommon().warnings.empty());

	EXPECT_EQ(AASFileManager->LoadAAS("maps/missing.aas48", 0), nullptr);
	EXPECT_EQ(AASFileManager->LoadAAS(nullptr, 0), nullptr);
	EXPECT_TRUE(TestCommon().warnings.empty());

	// The text ends inside the planes block, with no closing brace, so parsing must fail with one
	// warning.
	TestFileSystem().AddFile("maps/damaged.aas48", "VeskAAS \"1.07\"\n0\nplanes 1 {\n0 ( 1 0 0 0 )\n");
	EXPECT_EQ(AASFileManager->LoadAAS("maps/damaged.aas48", 0), nullptr);
	EXPECT_EQ(TestCommon().warnings.size(), 1u);
	// Written with 77 but requested with 78, so the mismatch alone refuses an otherwise loadable
	// file.
	EXPECT_EQ(AASFileManager->LoadAAS("maps/m.aas48", 78), nullptr);
	ASSERT_EQ(TestCommon().warnings.size(), 2u);
	EXPECT_EQ(TestCommon().warnings[1], "AAS file 'maps/m.aas48' is out of date");

	AASFileManager->FreeAAS(nullptr);
}

} // namespace
