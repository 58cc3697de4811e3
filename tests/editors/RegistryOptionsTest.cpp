// The editors' option files over the real file system in a scratch folder: the text as
// written, reading it back, the recent-file list, the typed accessors and a save that
// cannot be completed.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/framework/support/FrameworkTest.h"
#include "tests/support/ScratchFileSystem.h"
#include "tests/support/TestHost.h"
#include "tools/imgui/util/RegistryOptions.h"

using ImGuiTools::kqRegistryOptions;

namespace {

std::vector<std::string> Recent(const kqRegistryOptions &o) {
	std::vector<std::string> names;
	for (int i = 0; i < o.GetRecentFileCount(); i++) {
		names.push_back(o.GetRecentFile(i).c_str());
	}
	return names;
}

} // namespace

TEST(RegistryOptions, SavedTextByteForByte) {
	zxScratchFileSystem files;
	kqRegistryOptions o;
	o.Init("MaterialEditor");
	o.SetFloat("materialTreeWidth", 250.0f);
	EXPECT_TRUE(o.AddRecentFile("materials/test.mtr"));
	ASSERT_TRUE(o.Save());
	EXPECT_EQ(files.Saved("MaterialEditor"), "{\n"
											 "materialTreeWidth \"250.000000\"\n"
											 "}\n"
											 "{\n"
											 "mru0 \"materials/test.mtr\"\n"
											 "}\n");

	// Every special character has its escape; other bytes go as they are.
	kqRegistryOptions e;
	e.Init("Escapes");
	e.SetString("text", "say \"hi\"\\ \ttab\nline\vvt\rcr \x01\xe9%s");
	ASSERT_TRUE(e.Save());
	EXPECT_EQ(files.Saved("Escapes"), "{\ntext \"say \\\"hi\\\"\\\\ \\ttab\\nline\\vvt\\rcr \x01\xe9%s\"\n}\n{\n}\n");
	kqRegistryOptions back;
	back.Init("Escapes");
	ASSERT_TRUE(back.Load());
	EXPECT_STREQ(back.GetString("text").c_str(), "say \"hi\"\\ \ttab\nline\vvt\rcr \x01\xe9%s");
	EXPECT_EQ(back.Values().GetNumKeyVals(), 1);
}

TEST(RegistryOptions, RecentFiles) {
	kqRegistryOptions o;
	for (const char *name : { "a.mtr", "b.mtr", "c.mtr", "d.mtr", "e.mtr" }) {
		EXPECT_TRUE(o.AddRecentFile(name));
	}
	EXPECT_EQ(Recent(o), (std::vector<std::string>{ "b.mtr", "c.mtr", "d.mtr", "e.mtr" }));
	// Already there in other letter case: moved to the end, the list does not grow.
	EXPECT_TRUE(o.AddRecentFile("C.MTR"));
	EXPECT_EQ(Recent(o), (std::vector<std::string>{ "b.mtr", "d.mtr", "e.mtr", "C.MTR" }));
	// Names the file could not carry are refused.
	for (const char *bad : { "say\"hi.mtr", "dir\\file.mtr", "two\nlines.mtr", "cr\r.mtr" }) {
		EXPECT_FALSE(o.AddRecentFile(bad)) << bad;
	}
	EXPECT_EQ(Recent(o), (std::vector<std::string>{ "b.mtr", "d.mtr", "e.mtr", "C.MTR" }));
	EXPECT_STREQ(o.GetRecentFile(4).c_str(), "");
	EXPECT_STREQ(o.GetRecentFile(-1).c_str(), "");
}

TEST(RegistryOptions, LoadingFiles) {
	const struct {
		const char *text; // null: no file
		bool loaded;
		std::vector<std::pair<const char *, const char *>> values;
		std::vector<std::string> recent;
	} cases[] = {
		{ "{\nw \"1\"\n}\n{\nmru0 \"x/one.mtr\"\nmru1 \"x/two.mtr\"\n}\n", true, { { "w", "1" } }, { "x/one.mtr", "x/two.mtr" } },
		// No second block, as older files have.
		{ "{\nw \"1\"\nh \"2\"\n}\n", true, { { "w", "1" }, { "h", "2" } }, {} },
		// A later duplicate replaces the value; keys are matched ignoring case.
		{ "{\nw \"1\"\nW \"3\"\n}\n{\n}\n", true, { { "w", "3" } }, {} },
		// The list keeps the last four; the keys are not checked.
		{ "{\n}\n{\nmru0 \"1\"\nany \"2\"\nmru0 \"3\"\nmru9 \"4\"\nx \"5\"\n}\n", true, {}, { "2", "3", "4", "5" } },
		// A name the file could not carry back is not taken.
		{ "{\n}\n{\nmru0 \"a\\\\b\"\nmru1 \"ok\"\n}\n", true, {}, { "ok" } },
		// The options block cut short: false, the options before the end kept.
		{ "{\nw \"1\"\nh \"2\"\n", false, { { "w", "1" }, { "h", "2" } }, {} },
		{ "{\nw \"1\"\nh }\n", false, { { "w", "1" } }, {} },
		// A missing brace is warned about and reading goes on after the token found there.
		{ "junk\nw \"1\"\n}\n", true, { { "w", "1" } }, {} },
		{ "", false, {}, {} },
		{ nullptr, false, {}, {} },
	};
	for (const auto &c : cases) {
		zxScratchFileSystem files;
		if (c.text) {
			std::filesystem::create_directories(files.Root() + "/save/base");
			std::ofstream(files.Root() + "/save/base/Group", std::ios::binary) << c.text;
			fileSystemLocal.ClearDirCache();
		}
		kqRegistryOptions o;
		o.Init("Group");
		o.SetString("stale", "1");
		o.AddRecentFile("stale.mtr");
		const std::string label = c.text ? c.text : "<none>";
		EXPECT_EQ(o.Load(), c.loaded) << label;
		EXPECT_EQ(o.Values().GetNumKeyVals(), static_cast<int>(c.values.size())) << label;
		for (const auto &kv : c.values) {
			EXPECT_STREQ(o.GetString(kv.first).c_str(), kv.second) << label;
		}
		EXPECT_EQ(Recent(o), c.recent) << label;
	}
}

TEST(RegistryOptions, TypedValuesThroughText) {
	kqRegistryOptions o;
	o.SetFloat("f", 1.5f);
	o.SetLong("l", 300);
	o.SetLong("neg", -7);
	o.SetBool("b", true);
	zxVec4 v(0.25f, 0.5f, 1.0f, 2.0f);
	o.SetVec4("v", v);
	EXPECT_STREQ(o.GetString("f").c_str(), "1.500000");
	EXPECT_STREQ(o.GetString("l").c_str(), "300.000000");
	EXPECT_FLOAT_EQ(o.GetFloat("f"), 1.5f);
	EXPECT_EQ(o.GetLong("l"), 300);
	EXPECT_EQ(o.GetLong("neg"), -7);
	EXPECT_TRUE(o.GetBool("b"));
	EXPECT_EQ(o.GetVec4("v").z, 1.0f);
	EXPECT_EQ(o.GetVec4("v").w, 2.0f);
	// Missing keys read as "0" or empty.
	EXPECT_EQ(o.GetFloat("none"), 0.0f);
	EXPECT_EQ(o.GetLong("none"), 0);
	EXPECT_FALSE(o.GetBool("none"));
	EXPECT_STREQ(o.GetString("none").c_str(), "");
	EXPECT_EQ(o.GetVec4("none").x, 0.0f);
	EXPECT_FALSE(o.GetWindowPlacement("window", nullptr));

	const unsigned char bytes[] = { 0x00, 0xab, 0x7f, 0xff };
	o.SetBinary("bin", bytes, 4);
	EXPECT_STREQ(o.GetString("bin").c_str(), "00ab7fff");
	unsigned char back[4] = { 1, 2, 3, 4 };
	o.GetBinary("bin", back, 4);
	EXPECT_EQ(std::vector<unsigned char>(back, back + 4), std::vector<unsigned char>(bytes, bytes + 4));
	o.SetBinary("empty", bytes, 0);
	EXPECT_STREQ(o.GetString("empty").c_str(), "");

	const struct {
		const char *text;
		std::vector<unsigned char> filled;
	} reads[] = {
		{ "abc", { 0xab, 2, 3, 4 } }, // odd: only the complete pair
		{ "0102030405", { 1, 2, 3, 4 } },
		{ "", { 1, 2, 3, 4 } },
		{ "FFzz10", { 0xff, 2, 0x10, 4 } },
	};
	for (const auto &r : reads) {
		o.SetString("odd", r.text);
		unsigned char data[4] = { 1, 2, 3, 4 };
		o.GetBinary("odd", data, 4);
		EXPECT_EQ(std::vector<unsigned char>(data, data + 4), r.filled) << r.text;
	}
}

// A write that does not complete leaves the old file whole and is reported.
TEST(RegistryOptions, FailedSaveKeepsTheOldFile) {
	zxScratchFileSystem files;
	kqRegistryOptions o;
	o.Init("Kept");
	o.SetString("old", "value");
	ASSERT_TRUE(o.Save());
	const std::string old = files.Saved("Kept");

	o.SetString("long", std::string(200, 'x').c_str());
	const zxChildResult full = RunInChild([&] {
		// The disk fills after 16 bytes of any file.
		const struct rlimit limit = { 16, 16 };
		signal(SIGXFSZ, SIG_IGN);
		setrlimit(RLIMIT_FSIZE, &limit);
		const bool saved = o.Save();
		fflush(stdout);
		_exit(saved ? 1 : 0);
	});
	EXPECT_EQ(full.exitCode, 0) << full.output;
	EXPECT_NE(full.output.find("Couldn't save: Kept"), std::string::npos) << full.output;
	EXPECT_EQ(files.Saved("Kept"), old);
	std::vector<std::string> names;
	for (const auto &e : std::filesystem::directory_iterator(files.Root() + "/save/base")) {
		names.push_back(e.path().filename().string());
	}
	EXPECT_EQ(names, std::vector<std::string>{ "Kept" }) << "no temporary file left";
}
