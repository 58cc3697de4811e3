// The folder material builder through its command: the text it writes for the maps a
// texture folder holds, and the folders it refuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/FileSystem.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "tools/compilers/matbuild/MatBuild.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Lib.h"

namespace {

// Drives the command handler with whole console lines and compares the material file it leaves in
// a scratch folder with text assembled here. Each test puts texture files into the fixture's file
// system, calls Run, then reads back materials/stone.mtr, the names in materials/, or what the
// common object recorded. The expected text is HEADER followed by one Material block per base
// name, byte for byte.
const char HEADER[] = "// NOTE:  THIS FILE IS WAS GENERATE BY THE ENGINE\n"
					  "// MANUAL EDITING MAY BE REQUIERED\n";

// The material the builder writes for base name b of folder f with editor image extension e.
std::string Material(const std::string &f, const std::string &b, const std::string &e) {
	// For stone, wall and tga this is textures/stone/wall. Only the editor image carries the
	// extension; the other maps are named without one, whether or not such files exist.
	const std::string t = "textures/" + f + "/" + b;
	return "\n" + t + "\n{\n\tqer_editorimage " + t + "_d." + e + "\n\tdiffusemap " + t + "_d\n" +
		   "\tbumpmap addnormals ( " + t + "_local, heightmap ( " + t + "_h, 4 ) )\n" + "\tspecularmap " + t +
		   "_spec\n}\n";
}

class MatbuildDir : public ::testing::Test {
protected:
	void SetUp() override { TestCommon().Reset(); }
	void Run(const std::string &line) {
		zxCmdArgs args(line.c_str(), false);
		MatBuildDir_f(args);
	}
	// Every file left in the scratch folder's materials/, by name.
	std::vector<std::string> Written() {
		std::vector<std::string> names;
		// With an error code, a missing materials folder gives an empty list instead of an
		// exception, which the tests that expect no output rely on.
		std::error_code ec;
		for (const auto &e : std::filesystem::directory_iterator(fs.Folder() + "/materials", ec)) {
			names.push_back(e.path().filename().string());
		}
		return names;
	}
	zxInstalledTestFileSystem fs;
};

TEST_F(MatbuildDir, WritesOneMaterialPerDiffuseMap) {
	struct {
		const char *name;
		std::vector<std::string> files; // below textures/stone
		// The extension argument does not filter the listing: floor.tga is still found when the
		// line says jpg.
		std::string line;
		// For _d_dslab_d_d.tga, two leading and two trailing _d go, leaving slab. An empty string
		// still expects a file, holding the header alone.
		std::string expected; // after the two comment lines
	} cases[] = {
		{ "a full set gives one material",
		  { "wall_d.tga", "wall_local.tga", "wall_h.tga", "wall_spec.tga" },
		  "MatbuildDir stone tga",
		  Material("stone", "wall", "tga") },
		{ "\"_h\" anywhere in the name skips it",
		  { "wall_hard_d.tga", "whirl_high.tga" },
		  "MatbuildDir stone tga",
		  "" },
		{ "a map without the suffix still names the suffixed maps",
		  { "floor.tga" },
		  "MatbuildDir stone jpg",
		  Material("stone", "floor", "jpg") },
		{ "no extension argument leaves the editor image's empty",
		  { "rock_d.png" },
		  "MatbuildDir stone",
		  Material("stone", "rock", "") },
		{ "every leading and trailing suffix goes",
		  { "_d_dslab_d_d.tga" },
		  "MatbuildDir stone tga",
		  Material("stone", "slab", "tga") },
		{ "several materials in list order",
		  { "a_d.tga", "b.tga", "b_spec.tga" },
		  "MatbuildDir stone tga",
		  Material("stone", "a", "tga") + Material("stone", "b", "tga") },
		{ "an empty or missing folder", {}, "MatbuildDir stone tga", "" },
	};
	for (const auto &c : cases) {
		// All cases share one folder, so files left from the previous case would add materials to
		// this one.
		fs.Clear();
		for (const auto &f : c.files) {
			fs.AddFile("textures/stone/" + f, "x");
		}
		// A neighbouring folder is not listed.
		fs.AddFile("textures/stone2/other_d.tga", "x");
		Run(c.line);
		EXPECT_EQ(fs.DiskFile("materials/stone.mtr"), HEADER + c.expected) << c.name;
		EXPECT_TRUE(TestCommon().warnings.empty()) << c.name;
	}
}

TEST_F(MatbuildDir, ReplacesAnOldFileWholeAndLeavesNoTemporary) {
	// Longer than the new text, so overwriting without truncating would leave a tail of o's and
	// fail the comparison.
	fs.AddDiskFile("materials/stone.mtr", std::string(5000, 'o'));
	fs.AddFile("textures/stone/wall_d.tga", "x");
	Run("MatbuildDir stone tga");
	EXPECT_EQ(fs.DiskFile("materials/stone.mtr"), HEADER + Material("stone", "wall", "tga"));
	EXPECT_EQ(Written(), std::vector<std::string>{ "stone.mtr" });
}

TEST_F(MatbuildDir, WithoutAFolderPrintsTheUsageAndWritesNothing) {
	Run("MatbuildDir");
	EXPECT_EQ(TestCommon().printed, "Usage: matbuilddir <folder>\n");
	EXPECT_TRUE(Written().empty());
}

TEST_F(MatbuildDir, RefusesAFolderThatClimbsOut) {
	fs.AddFile("textures/stone/wall_d.tga", "x");
	for (const char *folder : { "../stone", "stone/../../x", "/tmp/stone", ".." }) {
		TestCommon().Reset();
		Run(std::string("MatbuildDir ") + folder + " tga");
		// Stops the test here on a wrong count, because the next line indexes the first warning.
		ASSERT_EQ(TestCommon().warnings.size(), 1u) << folder;
		EXPECT_NE(TestCommon().warnings[0].find(folder), std::string::npos) << folder;
		EXPECT_TRUE(Written().empty()) << folder;
	}
	// Written looks only inside materials/, so a file above the scratch folder needs its own
	// check.
	EXPECT_FALSE(std::filesystem::exists(fs.Folder() + "/../stone.mtr"));
}

} // namespace
