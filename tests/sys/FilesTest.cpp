// Folder listing, file queries, shared libraries, and memory and disk queries.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "framework/CVarSystem.h"
#include "sys/posix/Posix.h"
#include "tests/support/TestHost.h"
#include "zxlib/containers/StrList.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a new folder of its own and an emptied message record, so it can compare exact
// listings and exact printed text.
class FolderTest : public ::testing::Test {
protected:
	std::string root;

	void SetUp() override {
		char tmpl[] = "/tmp/norv-files-XXXXXX";
		// mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
		ASSERT_NE(mkdtemp(tmpl), nullptr);
		root = tmpl;
		TestCommon().Reset();
	}
	void TearDown() override { fs::remove_all(root); }

	void File(const std::string &name) {
		FILE *f = fopen((root + "/" + name).c_str(), "w");
		ASSERT_NE(f, nullptr);
		fputs("x", f);
		fclose(f);
	}
	void Folder(const std::string &name) { fs::create_directories(root + "/" + name); }
	void Socket(const std::string &name) {
		int s = socket(AF_UNIX, SOCK_STREAM, 0);
		ASSERT_GE(s, 0);
		struct sockaddr_un addr = {};
		addr.sun_family = AF_UNIX;
		snprintf(addr.sun_path, sizeof(addr.sun_path), "%s/%s", root.c_str(), name.c_str());
		// Binding creates the socket's entry in the folder, and the entry stays after the
		// descriptor is closed.
		EXPECT_EQ(bind(s, (struct sockaddr *)&addr, sizeof(addr)), 0);
		close(s);
	}

	std::set<std::string> List(const char *extension, int *count = nullptr) {
		zxStrList list;
		// An entry put in beforehand shows whether the call replaces the list or adds to it: if it
		// stayed, it would turn up among the names.
		list.Append(zxStr("left over"));
		int n = Sys_ListFiles(root.c_str(), extension, list);
		if (count) {
			*count = n;
		}
		// A set, because a folder's entries come back in no fixed order.
		std::set<std::string> names;
		for (int i = 0; i < list.Num(); i++) {
			names.insert(list[i].c_str());
		}
		EXPECT_EQ(n, list.Num());
		return names;
	}
};

using Names = std::set<std::string>;

} // namespace

TEST_F(FolderTest, ListFiles) {
	File("a.txt");
	File("b.TXT");
	File("c.cfg");
	File("noext");
	Folder("sub");
	Folder("dir.txt"); // a folder is never listed as a file, whatever its name
	Socket("sock");    // a socket's file type shares a bit with a folder's
	struct Case {
		const char *extension;
		Names expected;
	};
	// "/" asks for the folders, "." and ".." included. An extension matches in either case, and an
	// empty or null one takes everything that is not a folder.
	const Case cases[] = {
		{ "/", { ".", "..", "sub", "dir.txt" } },
		{ ".txt", { "a.txt", "b.TXT" } },
		{ ".TXT", { "a.txt", "b.TXT" } },
		{ ".cfg", { "c.cfg" } },
		{ "", { "a.txt", "b.TXT", "c.cfg", "noext", "sock" } },
		{ nullptr, { "a.txt", "b.TXT", "c.cfg", "noext", "sock" } },
		{ ".map", {} },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(List(c.extension), c.expected) << (c.extension ? c.extension : "(null)");
	}
}

TEST_F(FolderTest, ListMissingFolder) {
	zxStrList list;
	list.Append(zxStr("left over"));
	EXPECT_EQ(Sys_ListFiles((root + "/missing").c_str(), "", list), -1);
	EXPECT_EQ(list.Num(), 0);
	EXPECT_EQ(TestCommon().printed, "");

	// With fs_debug on, the failed and the successful listing print one line each. The comparison
	// below covers the whole record, so the silent call above must have added nothing.
	cvarSystem->SetCVarString("fs_debug", "1");
	EXPECT_EQ(Sys_ListFiles((root + "/missing").c_str(), "", list), -1);
	File("one");
	EXPECT_EQ(Sys_ListFiles(root.c_str(), "", list), 1);
	// The variable outlives the test, so it is put back for those that follow.
	cvarSystem->SetCVarString("fs_debug", "0");
	EXPECT_EQ(TestCommon().printed, "Sys_ListFiles: opendir " + root + "/missing failed\n" + "Sys_ListFiles: 1 entries in " + root + "\n");
}

TEST_F(FolderTest, FileQueries) {
	File("f");
	Folder("d");
	const std::string f = root + "/f", d = root + "/d", missing = root + "/none";
	EXPECT_TRUE(Sys_IsFile(f.c_str()));
	EXPECT_FALSE(Sys_IsFile(d.c_str()));
	EXPECT_FALSE(Sys_IsFile(missing.c_str()));
	EXPECT_TRUE(Sys_IsDirectory(d.c_str()));
	EXPECT_FALSE(Sys_IsDirectory(f.c_str()));
	EXPECT_FALSE(Sys_IsDirectory(missing.c_str()));

	Sys_Mkdir((root + "/made").c_str());
	EXPECT_TRUE(Sys_IsDirectory((root + "/made").c_str()));
	Sys_Mkdir((root + "/made").c_str()); // an existing folder is no error

	// Access time first, modification time second. They differ so that the check below can tell
	// which one is returned.
	struct utimbuf stamp = { 1000000000, 1234567890 };
	ASSERT_EQ(utime(f.c_str(), &stamp), 0);
	FILE *fp = fopen(f.c_str(), "r");
	ASSERT_NE(fp, nullptr);
	EXPECT_EQ(Sys_FileTimeStamp(fp), (time_t)1234567890);
	fclose(fp);

	char cwd[4096];
	ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
	EXPECT_STREQ(Posix_Cwd(), cwd);
}

TEST_F(FolderTest, SharedLibraries) {
	// A missing library is no message: the caller decides.
	EXPECT_EQ(Sys_DLL_Load((root + "/missing.so").c_str()), 0u);
	EXPECT_TRUE(TestCommon().warnings.empty());

	// The file holds a single "x": it exists and can be read, but the loader cannot accept it as a
	// library.
	File("broken.so");
	EXPECT_EQ(Sys_DLL_Load((root + "/broken.so").c_str()), 0u);
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	// Only the start is compared, since the reason after it is the loader's own wording.
	EXPECT_EQ(TestCommon().warnings[0].find("Failed to load lib '" + root + "/broken.so' even though it exists and is readable! Reason: "), 0u)
		<< TestCommon().warnings[0];

	// A path that cannot be opened for another reason than its absence is warned about.
	TestCommon().Reset();
	// A regular file stands where the path needs a folder, so opening it fails with "Not a
	// directory" and not with a missing file.
	EXPECT_EQ(Sys_DLL_Load((root + "/broken.so/inner.so").c_str()), 0u);
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	const std::string notDir = TestCommon().warnings[0];
	EXPECT_EQ(notDir.find("Failed to load lib '" + root + "/broken.so/inner.so'! Reason: "), 0u) << notDir;
	EXPECT_NE(notDir.find(" ( Not a directory )\n"), std::string::npos) << notDir;
	Sys_DLL_Unload(0); // the failed load's handle is no library

	// A bare name without a slash is left to the loader's search path.
	uintptr_t libm = Sys_DLL_Load("libm.so.6");
	ASSERT_NE(libm, 0u);
	typedef double (*cosFunc)(double);
	cosFunc cosine = (cosFunc)Sys_DLL_GetProcAddress(libm, "cos");
	ASSERT_NE(cosine, nullptr);
	EXPECT_EQ(cosine(0.0), 1.0);

	// This message is expected on standard output, not in the recording host, so the stream itself
	// is captured.
	testing::internal::CaptureStdout();
	EXPECT_EQ(Sys_DLL_GetProcAddress(libm, "no_such_symbol_here"), nullptr);
	fflush(stdout);
	const std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(out.find("dlsym 'no_such_symbol_here' failed: "), 0u) << out;
	Sys_DLL_Unload(libm);
}

// The figure is a multiple of 16 MB. Rounding to the nearest one moves it by at most 8, and
// dropping a fraction first by less than 1, hence the bound of 9: 7945.6 becomes 7945, then 7952,
// which is 6.4 away.
TEST(Memory, SystemRam) {
	const int mb = Sys_GetSystemRam();
	EXPECT_EQ(mb % 16, 0);
	const double exact = (double)sysconf(_SC_PHYS_PAGES) * (double)sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
	EXPECT_LE(std::abs(mb - exact), 9.0);
}

TEST(Disk, FreeSpaceIsTheDrives) {
	TestCommon().Reset();
	struct statvfs st;
	ASSERT_EQ(statvfs("/tmp", &st), 0);
	// Blocks open to ordinary users times the fragment size, then bytes to megabytes: 262144
	// blocks of 4096 bytes are 1024. The product is taken in 64 bits so that large drives fit.
	const long long expected = (long long)((unsigned long long)st.f_bavail * st.f_frsize >> 20);
	// Other programs may write meanwhile: a margin, not a fixed figure.
	EXPECT_NEAR(Sys_GetDriveFreeSpace("/tmp"), (double)std::min<long long>(expected, INT32_MAX), 64.0);
	// A file system with no free blocks answers none.
	EXPECT_EQ(Sys_GetDriveFreeSpace("/proc"), 0);
	EXPECT_EQ(Sys_GetDriveFreeSpace("/no/such/folder"), 0);
	// Finding the message at position 0 also shows that the queries before it printed nothing.
	EXPECT_EQ(TestCommon().printed.find("Sys_GetDriveFreeSpace: statvfs '/no/such/folder' failed: "), 0u) << TestCommon().printed;
}
