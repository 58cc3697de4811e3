// Program paths: the executable, the per-user save and config folders, the base folder,
// and creating a folder chain.

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "sys/posix/Posix.h"
#include "tests/support/TestHost.h"
#include "zxlib/Str.h"

namespace {

// Sets or (with null) removes environment variables for one test, restoring them after.
class ScopedEnv {
public:
	// Only the first Set of a name records the old value. Later calls for the same name, as in the
	// config test, change the environment but keep the original for the destructor.
	void Set(const char *name, const char *value) {
		if (!saved.count(name)) {
			const char *old = getenv(name);
			// The flag tells an unset variable from an empty one, which the string alone could
			// not. The text is copied because a later setenv may invalidate getenv's pointer.
			saved[name] = old ? std::make_pair(true, std::string(old)) : std::make_pair(false, std::string());
		}
		if (value) {
			setenv(name, value, 1);
		} else {
			unsetenv(name);
		}
	}
	// Runs on any return from the test, including one caused by a failed ASSERT.
	~ScopedEnv() {
		for (auto &entry : saved) {
			if (entry.second.first) {
				setenv(entry.first.c_str(), entry.second.second.c_str(), 1);
			} else {
				unsetenv(entry.first.c_str());
			}
		}
	}

private:
	std::map<std::string, std::pair<bool, std::string>> saved;
};

// Reads the home folder from the account database, so the result does not depend on HOME. It is
// empty when the account has no entry.
std::string AccountHome() {
	struct passwd *pw = getpwuid(getuid());
	return pw && pw->pw_dir ? pw->pw_dir : "";
}

std::string ConfigPath() {
	zxStr path;
	return Sys_GetPath(PATH_CONFIG, path) ? path.c_str() : "<none>";
}

} // namespace

TEST(Paths, SavePathFollowsTheEnvironment) {
	struct Case {
		const char *dataHome; // null: unset
		const char *home;
		std::string expected;
	};
	const std::string account = AccountHome();
	const Case cases[] = {
		{ "/data", "/home/u", "/data/norv06" },
		{ "", "/home/u", "/home/u/.local/share/norv06" }, // empty counts as unset
		{ nullptr, "/home/u", "/home/u/.local/share/norv06" },
		{ nullptr, nullptr, account + "/.local/share/norv06" }, // no HOME: the account's home
		{ nullptr, "", account + "/.local/share/norv06" },
	};
	char arg0[] = "norv";
	char *argv[] = { arg0, nullptr };
	for (const Case &c : cases) {
		// Declared inside the loop, so one case's variables are restored before the next case sets
		// its own.
		ScopedEnv env;
		env.Set("XDG_DATA_HOME", c.dataHome);
		env.Set("HOME", c.home);
		Posix_InitPaths(1, argv);
		EXPECT_EQ(std::string(Posix_GetSavePath()), c.expected) << (c.dataHome ? c.dataHome : "(unset)");
		zxStr path;
		EXPECT_TRUE(Sys_GetPath(PATH_SAVE, path));
		EXPECT_STREQ(path.c_str(), c.expected.c_str());
		// Formatting a null HOME with %s would typically leave "(null)" in the path.
		EXPECT_EQ(std::string(path.c_str()).find("(null)"), std::string::npos);
	}
}

TEST(Paths, ConfigPathFollowsTheEnvironment) {
	const std::string account = AccountHome();
	ScopedEnv env;
	env.Set("XDG_CONFIG_HOME", "/cfg");
	env.Set("HOME", "/home/u");
	// Posix_InitPaths is not called between these checks, so the config path has to follow the
	// environment on each call.
	EXPECT_EQ(ConfigPath(), "/cfg/norv06");
	env.Set("XDG_CONFIG_HOME", "");
	EXPECT_EQ(ConfigPath(), "/home/u/.config/norv06");
	env.Set("XDG_CONFIG_HOME", nullptr);
	env.Set("HOME", nullptr);
	EXPECT_EQ(ConfigPath(), account + "/.config/norv06");
}

TEST(Paths, ExecutablePath) {
	// This name matches no real program, so the right answer has to come from the running process
	// and not from argv.
	char arg0[] = "does-not-exist";
	char *argv[] = { arg0, nullptr };
	Posix_InitPaths(1, argv);
	zxStr path;
	ASSERT_TRUE(Sys_GetPath(PATH_EXE, path));
	EXPECT_EQ(std::filesystem::path(path.c_str()), std::filesystem::canonical("/proc/self/exe"));
	EXPECT_STREQ(Posix_GetExePath(), path.c_str());
	// A path kind outside the known ones fails and also empties the string, which still held the
	// executable's path.
	EXPECT_FALSE(Sys_GetPath((sysPath_t)7, path));
	EXPECT_STREQ(path.c_str(), "");
}

TEST(Paths, BasePathWithoutInstalledFolderOrBaseBesideExecutable) {
	if (Sys_IsDirectory("/usr/local/share/games/norv06")) {
		GTEST_SKIP() << "the installed base folder exists here";
	}
	std::string besideExe = std::filesystem::canonical("/proc/self/exe").parent_path() / "base";
	if (Sys_IsDirectory(besideExe.c_str())) {
		GTEST_SKIP() << "a base folder is beside the test program";
	}
	char arg0[] = "x";
	char *argv[] = { arg0, nullptr };
	Posix_InitPaths(1, argv);
	TestCommon().Reset();
	// Old text in the string shows that a failed lookup clears it.
	zxStr path = "stale";
	EXPECT_FALSE(Sys_GetPath(PATH_BASE, path));
	EXPECT_STREQ(path.c_str(), "");
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	EXPECT_EQ(TestCommon().warnings[0], "base path '/usr/local/share/games/norv06' does not exist");
}

TEST(Paths, CreatePathRecursive) {
	// mkdtemp writes the chosen name over the X's, so the template must be a writable array.
	char tmpl[] = "/tmp/norv-paths-XXXXXX";
	ASSERT_NE(mkdtemp(tmpl), nullptr);
	const std::string root = tmpl;
	std::string deep = root + "/a/b/c";
	// The function takes a writable buffer, hence &deep[0]. The last part, "c", is created as a
	// folder too, not treated as a file name.
	EXPECT_TRUE(Posix_CreatePathRecursive(&deep[0]));
	EXPECT_STREQ(deep.c_str(), (root + "/a/b/c").c_str()); // the path is given back whole
	EXPECT_TRUE(Sys_IsDirectory(deep.c_str()));
	EXPECT_TRUE(Posix_CreatePathRecursive(&deep[0])); // already there

	// A file in the way fails the chain.
	std::string blocked = root + "/file/sub";
	// With a plain file named "file" in place, "file/sub" cannot be created. A path without any
	// slash is refused as well.
	FILE *f = fopen((root + "/file").c_str(), "w");
	ASSERT_NE(f, nullptr);
	fclose(f);
	EXPECT_FALSE(Posix_CreatePathRecursive(&blocked[0]));
	std::string relative = "no-slash-here";
	EXPECT_FALSE(Posix_CreatePathRecursive(&relative[0]));
	std::filesystem::remove_all(root);
}
