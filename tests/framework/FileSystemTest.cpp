// The file-system manager over folders and pk4 archives that tests/support/make_pk4s.py
// builds with Python's zipfile and the zip tool: start-up and the search order, reading
// against zipfile's counts and CRCs, archive checksums, corrupt archives, listings,
// writing, operating-system paths and the console commands.

#include <climits>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/FileSystemLocal.h"
#include "tests/framework/support/FileSystemFixture.h"
#include "tests/support/TestHost.h"
#include "zxlib/hashing/CRC32.h"

namespace fs = std::filesystem;

namespace {

// One file inside an archive as Python's zipfile describes it; size and CRC are those of the
// uncompressed contents.
struct Entry {
	std::string archive;
	std::string name;
	int size;
	unsigned int crc;
};

struct Archive {
	int count;
	unsigned int checksum;
};

// The archives, built once for the whole program.
struct Fixtures {
	// Everything below this folder is made by the constructor and removed by the destructor, so a
	// test that writes here has to clean up after itself.
	std::string root;
	std::map<std::string, Archive> archives; // by operating-system path
	std::vector<Entry> entries;

	Fixtures() {
		root = MakePk4Fixtures("--big 5000");
		std::ifstream in(root + "/expected.txt");
		for (std::string line; std::getline(in, line);) {
			std::istringstream words(line);
			std::string kind, path;
			words >> kind >> path;
			// An archive line gives the count and the hexadecimal checksum. An entry line gives
			// the archive, the name inside it, the decimal size and the hexadecimal CRC. Fields
			// are split at blanks, so a name cannot contain one.
			if (kind == "archive") {
				Archive a;
				words >> a.count >> std::hex >> a.checksum;
				archives[path] = a;
			} else {
				Entry e;
				e.archive = path;
				words >> e.name >> std::dec >> e.size >> std::hex >> e.crc;
				entries.push_back(e);
			}
		}
	}
	~Fixtures() {
		std::error_code ec;
		fs::remove_all(root, ec);
	}
};

// Built at the first call, so the cost of making the archives is paid once and not for each test.
Fixtures &Pk4s() {
	static Fixtures f;
	return f;
}

// Binary mode keeps "\r\n" as it stands. A file that cannot be opened gives an empty string, the
// same as an empty file.
std::string Slurp(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

// Creates the folders above the file and replaces a file that is there. The stream is a temporary
// that closes at the end of the statement, so the data is on disk when the function returns.
void Spit(const std::string &path, const std::string &data) {
	fs::create_directories(fs::path(path).parent_path());
	std::ofstream(path, std::ios::binary) << data;
}

// Gives the form in which the manager prints checksums, without leading zeros: 0x0a becomes "0xa".
std::string Hex(unsigned int v) {
	char buf[16];
	snprintf(buf, sizeof(buf), "0x%x", v);
	return buf;
}

// Starts from the generated folder as base path, while the save and configuration paths lie below
// scratch. Its helpers compare listings and printed text as plain strings.
class FileSystemTest : public zxFileSystemFixture {
protected:
	void SetUp() override {
		Pk4s();
		zxFileSystemFixture::SetUp();
		Set("fs_basepath", Pk4s().root);
	}

	// Lines of the printed text from the first line equal to from.
	std::vector<std::string> LinesFrom(const std::string &from) {
		std::vector<std::string> lines;
		std::istringstream in(Printed());
		bool on = false;
		for (std::string line; std::getline(in, line);) {
			// Once the line has been found the flag stays set, so all later lines are taken. The
			// result is empty if the line was not printed.
			on = on || line == from;
			if (on) {
				lines.push_back(line);
			}
		}
		return lines;
	}

	// Copies the names before the list is freed. With full set they carry their folder, as in
	// "maps/b.map"; otherwise they are relative to path.
	std::vector<std::string> List(const char *path, const char *ext, bool full = false) {
		zxFileList *l = fsl.ListFiles(path, ext, false, full);
		std::vector<std::string> names;
		for (int i = 0; i < l->GetNumFiles(); i++) {
			names.push_back(l->GetFile(i));
		}
		fsl.FreeFileList(l);
		return names;
	}

	std::string Command(const std::string &text) {
		// The length of the output before the command marks where its own text starts, so earlier
		// output needs no reset.
		const size_t start = Printed().size();
		cmdSystem->BufferCommandText(CMD_EXEC_NOW, text.c_str());
		return Printed().substr(start);
	}
};

} // namespace

// [SECTION] Start-up and search order

TEST_F(FileSystemTest, StartupLoadsArchivesSortedAndSearchesTheLastFirst) {
	Start();
	const std::string base = Pk4s().root + "/base/";
	const auto &a = Pk4s().archives;
	std::vector<std::string> loaded;
	std::istringstream in(Printed());
	for (std::string line; std::getline(in, line);) {
		// rfind with position 0 can match at the start alone, which makes this a test for the
		// prefix.
		if (line.rfind("Loaded pk4 ", 0) == 0) {
			loaded.push_back(line);
		}
	}
	const std::vector<std::string> expected = {
		"Loaded pk4 " + base + "A.pk4 with checksum " + Hex(a.at(base + "A.pk4").checksum),
		"Loaded pk4 " + base + "b.pk4 with checksum " + Hex(a.at(base + "b.pk4").checksum),
		"Loaded pk4 " + base + "c.pk4 with checksum " + Hex(a.at(base + "c.pk4").checksum),
	};
	// The archives load in the order A, b, c, while the search path below lists them as c, b, A:
	// each archive loaded goes in front of those before it, but behind the folder.
	EXPECT_EQ(loaded, expected);
	EXPECT_EQ(Printed().rfind("----- Initializing File System -----\n", 0), 0u) << Printed();
	// The save folder doubles as the development folder, and is listed once.
	const std::vector<std::string> path = {
		"Current search path:",
		scratch + "/config/base",
		scratch + "/save/base",
		Pk4s().root + "/base",
		base + "c.pk4 (" + std::to_string(a.at(base + "c.pk4").count) + " files)",
		base + "b.pk4 (" + std::to_string(a.at(base + "b.pk4").count) + " files)",
		base + "A.pk4 (" + std::to_string(a.at(base + "A.pk4").count) + " files)",
		"game DLL: 0x0 in pak: 0x0",
		"Addon pk4s:",
	};
	EXPECT_EQ(LinesFrom("Current search path:"), path);
	// The setting was not made by the test; the start-up filled it with the save path.
	EXPECT_STREQ(cvarSystem->GetCVarString("fs_devpath"), (scratch + "/save").c_str());
}

TEST_F(FileSystemTest, ModFoldersComeFirst) {
	for (const char *mod : { "mymod", "basemod" }) {
		fs::create_directories(scratch + "/save/" + mod);
	}
	struct Case {
		const char *game;
		const char *gameBase;
		std::vector<std::string> games;
	};
	// "BASE" differs from the base folder in letter case alone and adds no mod folder. The same
	// name as both game and game base is searched once, in one place.
	const Case cases[] = {
		{ "mymod", "basemod", { "mymod", "basemod", "base" } },
		{ "mymod", "", { "mymod", "base" } },
		{ "BASE", "", { "base" } },
		{ "basemod", "basemod", { "basemod", "base" } },
	};
	for (const Case &c : cases) {
		Set("fs_game", c.game);
		Set("fs_game_base", c.gameBase);
		TestCommon().Reset();
		Start();
		std::vector<std::string> games;
		for (const searchpath_t *sp = fsl.GetSearchPaths(); sp; sp = sp->next) {
			// The same game folder appears below several paths in a row, so equal neighbours are
			// joined. Folders of two games that were mixed would show up as a repeated name and
			// fail the comparison.
			if (sp->dir && (games.empty() || games.back() != sp->dir->gamedir.c_str())) {
				games.push_back(sp->dir->gamedir.c_str());
			}
		}
		EXPECT_EQ(games, c.games) << c.game << "/" << c.gameBase;
		// Ends this start, so that the next case builds its search path from nothing.
		fsl.Shutdown(false);
	}
}

TEST_F(FileSystemTest, MissingDefaultConfigIsFatal) {
	const std::string empty = scratch + "/nodefault";
	// The game folder exists but is empty, so the missing default.cfg is the sole reason for the
	// error.
	fs::create_directories(empty + "/base");
	try {
		Start(empty);
		FAIL() << "no error";
	} catch (const zxTestFatalError &e) {
		EXPECT_EQ(e.message, "Couldn't load default.cfg");
	}
}

TEST_F(FileSystemTest, ChecksumsAndCorruptArchives) {
	Start(Pk4s().root + "/other");
	const std::string base = Pk4s().root + "/other/base/";
	const auto &a = Pk4s().archives;
	std::map<std::string, int> loaded;
	for (const searchpath_t *sp = fsl.GetSearchPaths(); sp; sp = sp->next) {
		if (sp->pack) {
			const std::string name = fs::path(sp->pack->pakFilename.c_str()).filename().string();
			loaded[name] = sp->pack->checksum;
			// The expected values are looked up by the manager's own path, so the path has to be
			// spelled exactly as the generator wrote it.
			EXPECT_EQ(sp->pack->numfiles, a.at(sp->pack->pakFilename.c_str()).count) << name;
			EXPECT_EQ(static_cast<unsigned>(sp->pack->checksum), a.at(sp->pack->pakFilename.c_str()).checksum)
				<< name;
		}
	}
	// Truncated, not an archive, and an end record claiming more entries than fit: refused.
	EXPECT_EQ(loaded.size(), 5u);
	for (const char *refused : { "truncated.pk4", "notazip.pk4", "claims.pk4" }) {
		EXPECT_EQ(loaded.count(refused), 0u) << refused;
	}
	// Only the contents and their order count: a renamed copy has the same checksum, and
	// an archive of empty entries the fold of an MD4 over nothing.
	EXPECT_EQ(loaded["one.pk4"], loaded["renamed.pk4"]);
	// The fold joins the four 32-bit words of the digest by exclusive or. For an MD4 over nothing
	// these are 0xe0cfd631, 0x31e96ad1, 0xd7593cb7 and 0xc089c0e0, which give 0xc6f640b7.
	EXPECT_EQ(static_cast<unsigned>(loaded["allempty.pk4"]), 0xc6f640b7u);
	// A name longer than minizip's buffer is cut and terminated; the entries after it load.
	EXPECT_EQ(ReadAll("after.txt"), "a");
	// An entry that claims more than a GiB is left out; its neighbour is not.
	EXPECT_EQ(ReadAll("h.txt"), "<missing>");
	EXPECT_EQ(ReadAll("ok.txt"), "fine");
	EXPECT_EQ(ReadAll("y.txt"), "y22");
}

// [SECTION] Reading

TEST_F(FileSystemTest, EveryEntryReadsAsZipfileHasIt) {
	// Works out independently which file has to win for each entry name, then compares length,
	// CRC, full path and contents with what the manager delivers.
	Start();
	const std::string base = Pk4s().root + "/base/";
	// The search order of the archives, the reverse of the order in which they load.
	const std::vector<std::string> order = { base + "c.pk4", base + "b.pk4", base + "A.pk4" };
	int checked = 0;
	for (const Entry &e : Pk4s().entries) {
		// Leaves out entries of the other fixture folders, which this start does not search, and
		// folder entries, whose names end in a slash.
		if (fs::path(e.archive).parent_path() != fs::path(Pk4s().root + "/base") || e.name.back() == '/') {
			continue;
		}
		// The entry that must win: a loose file first, then the archives from the last name.
		const Entry *winner = nullptr;
		for (const std::string &archive : order) {
			for (const Entry &o : Pk4s().entries) {
				// FilenameCompare gives false for equal names, as strcmp gives 0. Testing winner
				// first keeps the earliest archive in the search order.
				if (!winner && o.archive == archive && !fsl.FilenameCompare(o.name.c_str(), e.name.c_str())) {
					winner = &o;
				}
			}
		}
		std::string lookup = e.name;
		const std::string loose = Pk4s().root + "/base/" + e.name;
		zxFile *f = fsl.OpenFileRead(lookup.c_str());
		ASSERT_NE(f, nullptr) << e.name;
		std::string whole(static_cast<size_t>(f->Length()), '\0');
		EXPECT_EQ(f->Read(&whole[0], f->Length()), f->Length());
		// A file on disk comes before any archive. Its contents are then compared with the disk,
		// and the winner among the archives is not used.
		if (fs::exists(loose)) {
			EXPECT_EQ(whole, Slurp(loose)) << e.name;
			EXPECT_EQ(std::string(f->GetFullPath()), loose);
		} else {
			EXPECT_EQ(f->Length(), winner->size) << e.name;
			EXPECT_EQ(CRC32_BlockChecksum(whole.data(), static_cast<int>(whole.size())), winner->crc) << e.name;
			// For a file in an archive the full path is the archive's path, a slash and the name
			// of the entry.
			EXPECT_EQ(std::string(f->GetFullPath()), winner->archive + "/" + e.name);
		}
		// In pieces, after a rewind, the same bytes.
		f->Rewind();
		std::string pieces;
		// Seven bytes divide no power of two, so the pieces do not line up with buffers of the
		// usual sizes.
		char chunk[7];
		for (int n; (n = f->Read(chunk, sizeof(chunk))) > 0;) {
			pieces.append(chunk, static_cast<size_t>(n));
		}
		EXPECT_EQ(pieces, whole) << e.name;
		fsl.CloseFile(f);
		EXPECT_EQ(ReadAll(e.name.c_str()), whole);
		checked++;
	}
	// Guards against a loop that skipped every entry and so checked nothing.
	EXPECT_GE(checked, 16);
	EXPECT_EQ(ReadAll("inboth.txt"), "from b");
	EXPECT_EQ(ReadAll("shadow.txt"), "loose");
	// Each buffer loaded has been freed again, or the count would be above 0.
	EXPECT_EQ(fsl.GetLoadStack(), 0);
}

// Three handles are open at once, two of them on the same entry. Every handle has to keep its own
// position and its own state of decompression.
TEST_F(FileSystemTest, EntriesSeekAndReadIndependently) {
	Start();
	const std::string all = ReadAll("big/random.bin");
	ASSERT_EQ(all.size(), 300000u);
	zxFile *a = fsl.OpenFileRead("big/random.bin");
	zxFile *b = fsl.OpenFileRead("big/random.bin");
	zxFile *c = fsl.OpenFileRead("deflated.cfg");
	ASSERT_TRUE(a && b && c);
	std::string pa(1000, '\0'), pb(5000, '\0'), pc(10, '\0');
	a->Read(&pa[0], 1000);
	b->Read(&pb[0], 5000);
	c->Read(&pc[0], 10);
	// Reads from a again after b and c have moved. If the handles shared a position, these would
	// not be bytes 1000 to 1999.
	a->Read(&pa[0], 1000);
	EXPECT_EQ(pa, all.substr(1000, 1000));
	EXPECT_EQ(pb, all.substr(0, 5000));
	EXPECT_EQ(pc, "echo defla");
	EXPECT_EQ(a->Tell(), 2000);

	struct Case {
		long offset;
		fsOrigin_t origin;
		int result;
		long position;
	};
	// The cases run on one handle and build on each other: 150000 plus the 4 bytes read plus 69996
	// is 220000, and 299990 + 4 - 9 is 299985. An end offset counts backwards here, 300000 - 10 =
	// 299990, unlike on a disk file.
	const Case cases[] = {
		{ 150000, FS_SEEK_SET, 0, 150000 },
		{ 69996, FS_SEEK_CUR, 0, 220000 }, // each case reads 4 bytes after its seek
		{ 10, FS_SEEK_END, 0, 299990 },
		{ -9, FS_SEEK_CUR, 0, 299985 }, // backwards: reopened and skipped forward
		{ 0, FS_SEEK_SET, 0, 0 },
	};
	for (const Case &k : cases) {
		EXPECT_EQ(a->Seek(k.offset, k.origin), k.result) << k.offset;
		EXPECT_EQ(a->Tell(), k.position) << k.offset;
		char four[4];
		const int n = a->Read(four, 4);
		EXPECT_EQ(std::string(four, static_cast<size_t>(n)), all.substr(static_cast<size_t>(k.position), 4));
	}
	// A position past the end is refused with -1, where the disk file in the writing test accepts
	// one.
	EXPECT_EQ(a->Seek(400000, FS_SEEK_SET), -1);
	EXPECT_EQ(b->Read(&pb[0], 5000), 5000); // the other handle is where it was
	EXPECT_EQ(pb, all.substr(5000, 5000));
	try {
		a->Write("x", 1);
		ADD_FAILURE() << "archive write allowed";
	} catch (const zxTestFatalError &e) {
		EXPECT_EQ(e.message, "zxFile_InZip::Write: cannot write to the zipped file big/random.bin");
	}
	for (zxFile *f : { a, b, c }) {
		fsl.CloseFile(f);
	}
}

TEST_F(FileSystemTest, LookupsFoldCaseAndSeparatorsAndNeverClimb) {
	Start();
	struct Case {
		const char *path;
		const char *contents;
	};
	// One leading separator is dropped, but two are refused, like "..", "::" and the empty name.
	// The contents "\x01" are a marker: such a row is compared with the blob on disk, and its full
	// path has to show the disk's spelling.
	const Case cases[] = {
		{ "textures/wall.tga", "wall" },
		{ "TEXTURES/Wall.tga", "wall" },
		{ "\\textures\\WALL.TGA", "wall" },
		{ "/textures/wall.tga", "wall" },
		{ "data/BLOB.bin", "\x01" },  // loose, the file name corrected on disk
		{ "DATA/blob.bin", "\x01" },  // loose, the folder looked for in lower case
		{ "maps/../maps/a.map", nullptr },
		{ "maps::a.map", nullptr },
		{ "../base/shadow.txt", nullptr },
		{ "//textures/wall.tga", nullptr },
		{ "", nullptr },
		{ "nothere.txt", nullptr },
	};
	const std::string blob = Slurp(Pk4s().root + "/base/data/blob.bin");
	for (const Case &c : cases) {
		zxFile *f = fsl.OpenFileRead(c.path);
		if (!c.contents) {
			EXPECT_EQ(f, nullptr) << c.path;
			// The handle is null for a lookup that failed as expected, so this also shows that
			// CloseFile accepts null.
			fsl.CloseFile(f);
			continue;
		}
		ASSERT_NE(f, nullptr) << c.path;
		std::string data(static_cast<size_t>(f->Length()), '\0');
		f->Read(&data[0], f->Length());
		if (c.contents[0] == '\x01') {
			EXPECT_EQ(data, blob) << c.path;
			EXPECT_EQ(std::string(f->GetFullPath()), Pk4s().root + "/base/data/blob.bin");
		} else {
			// Comparing the start is enough to tell the files apart; what follows in the file is
			// left open.
			EXPECT_EQ(data.substr(0, strlen(c.contents)), c.contents) << c.path;
		}
		fsl.CloseFile(f);
	}
	// Existing empty: 0 and a lone NUL; missing: -1 and the not-found time stamp.
	void *buffer = nullptr;
	time_t stamp = 0;
	EXPECT_EQ(fsl.ReadFile("empty.txt", &buffer, &stamp), 0);
	ASSERT_NE(buffer, nullptr);
	EXPECT_EQ(static_cast<char *>(buffer)[0], '\0');
	fsl.FreeFile(buffer);
	EXPECT_EQ(fsl.ReadFile("nothere.txt", &buffer, &stamp), -1);
	EXPECT_EQ(buffer, nullptr);
	// The value is compared as a 64-bit number: the stamp for a missing file is 4294967295 and not
	// -1.
	EXPECT_EQ(static_cast<long long>(stamp), 0xFFFFFFFFLL);
	// Without a buffer the call gives the length and the time stamp alone; 5 is the length of
	// "loose".
	EXPECT_EQ(fsl.ReadFile("shadow.txt", nullptr, &stamp), 5);
	struct stat st;
	stat((Pk4s().root + "/base/shadow.txt").c_str(), &st);
	EXPECT_EQ(stamp, st.st_mtime);
	// An empty name and the freeing of a null buffer are errors of the caller and fatal, unlike a
	// file that is not found.
	EXPECT_THROW(fsl.ReadFile("", nullptr), zxTestFatalError);
	EXPECT_THROW(fsl.FreeFile(nullptr), zxTestFatalError);
}

// There is no call to Start here, so each use of the manager has to end in the fatal error and not
// in a miss.
TEST_F(FileSystemTest, ReadsOfAStartedManagerOnly) {
	try {
		fsl.OpenFileRead("x");
		FAIL() << "no error";
	} catch (const zxTestFatalError &e) {
		EXPECT_EQ(e.message, "Filesystem call made without initialization\n");
	}
	EXPECT_THROW(fsl.ReadFile("x", nullptr), zxTestFatalError);
	EXPECT_THROW(fsl.OpenFileWrite("x"), zxTestFatalError);
	zxFileList *list = nullptr;
	// The assignment is not reached when the call throws, so list keeps its null and nothing has
	// to be freed.
	EXPECT_THROW(list = fsl.ListFiles("x", ""), zxTestFatalError);
	EXPECT_EQ(list, nullptr);
	EXPECT_FALSE(fsl.IsInitialized());
}

// The byte count of a long session stops at its top instead of wrapping negative.
TEST_F(FileSystemTest, ReadCountSaturates) {
	// Ten below the top, so that adding 100 would go 90 past INT_MAX. The second addition starts
	// at the top itself.
	fsl.SetReadCount(INT_MAX - 10);
	fsl.AddToReadCount(100);
	EXPECT_EQ(fsl.GetReadCount(), INT_MAX);
	fsl.AddToReadCount(100);
	EXPECT_EQ(fsl.GetReadCount(), INT_MAX);
	fsl.SetReadCount(5);
	fsl.AddToReadCount(7);
	EXPECT_EQ(fsl.GetReadCount(), 12);
}

TEST_F(FileSystemTest, AShortInflateIsAFailedReadNotZeros) {
	Start(Pk4s().root + "/short");
	const int stack = fsl.GetLoadStack();
	// Starts as an invalid pointer that is not null, so the null expected afterwards shows that
	// the failed read cleared it.
	void *buffer = reinterpret_cast<void *>(1);
	EXPECT_EQ(fsl.ReadFile("short.cfg", &buffer), -1);
	EXPECT_EQ(buffer, nullptr);
	// The buffer taken for the failed read was given back, so the count is where it was before.
	EXPECT_EQ(fsl.GetLoadStack(), stack);
	ASSERT_FALSE(TestCommon().warnings.empty());
	EXPECT_NE(TestCommon().warnings.back().find("short.cfg"), std::string::npos);
}

// Entries whose claimed size their compressed data cannot give (made by make_size_lies.py)
// are left out when the archive loads, with a warning: a read of the name is then a miss,
// never an allocation of what the archive claims. A real entry near deflate's best ratio
// stays.
TEST_F(FileSystemTest, EntriesThatLieAboutTheirSizeAreLeftOut) {
	const std::string base = scratch + "/lies/base/";
	for (const char *name : { "size_lie_stored.pk4", "size_lie_deflated.pk4" }) {
		Spit(base + name, Slurp(std::string(NORV_SOURCE_ROOT) + "tests/framework/fixtures/" + name));
	}
	// Without this file the start-up would end in a fatal error before an archive could be looked
	// at.
	Spit(base + "default.cfg", "echo d\n");
	Start(scratch + "/lies");
	struct Case {
		const char *name;
		const char *archive;
		std::string contents; // empty: left out
	};
	// zeros.bin is the honest neighbour of the false entry: 1 << 20, or 1048576, zero bytes that
	// compress to very little and still have to load.
	const Case cases[] = {
		{ "lies.cfg", "size_lie_stored.pk4", "" },
		{ "inflates.cfg", "size_lie_deflated.pk4", "" },
		{ "zeros.bin", "size_lie_deflated.pk4", std::string(1 << 20, '\0') },
		{ "plain.txt", "size_lie_deflated.pk4", "true size" },
	};
	// A reference and not a copy, so the count at the end includes warnings added by the reads in
	// between.
	const std::vector<std::string> &warnings = TestCommon().warnings;
	for (const Case &c : cases) {
		const std::string warning = std::string(c.name) + " in " + base + c.archive +
									" claims 1073741824 bytes, more than its data can give: left out";
		const bool warned = std::find(warnings.begin(), warnings.end(), warning) != warnings.end();
		if (c.contents.empty()) {
			// The length alone first, so that a lie still looked up fails here and not in a
			// read that clears a GiB.
			ASSERT_EQ(fsl.ReadFile(c.name, nullptr), -1) << c.name;
			EXPECT_EQ(ReadAll(c.name), "<missing>") << c.name;
			EXPECT_TRUE(warned) << warning;
		} else {
			EXPECT_EQ(fsl.ReadFile(c.name, nullptr), static_cast<int>(c.contents.size())) << c.name;
			// Compared inside EXPECT_TRUE, so that a failure does not print a MiB of contents.
			EXPECT_TRUE(ReadAll(c.name) == c.contents) << c.name;
		}
	}
	// One warning for each false entry; the two true ones caused none.
	EXPECT_EQ(warnings.size(), 2u);
	EXPECT_EQ(fsl.GetLoadStack(), 0);
}

TEST_F(FileSystemTest, CopyFilesCopiesWhatIsReadFromFolders) {
	Set("fs_copyfiles", "1");
	Start();
	const std::string target = scratch + "/save/base/data/blob.bin";
	// 70000 is the length of the file. Asking for it opens the file but must not copy it, unlike
	// the open for reading below.
	EXPECT_EQ(fsl.ReadFile("data/BLOB.bin", nullptr), 70000);
	EXPECT_FALSE(fs::exists(target)); // no contents asked for: no copy
	zxFile *f = fsl.OpenFileRead("data/BLOB.bin");
	fsl.CloseFile(f);
	// The copy gets the name as spelled on disk, blob.bin, and not the BLOB.bin that was asked
	// for.
	EXPECT_EQ(Slurp(target), Slurp(Pk4s().root + "/base/data/blob.bin"));
	EXPECT_TRUE(fsl.PerformingCopyFiles());
	// touchFile marks an archive referenced.
	EXPECT_EQ(Command("touchFile rootC.txt"), "");
	bool referenced = false;
	for (const searchpath_t *sp = fsl.GetSearchPaths(); sp; sp = sp->next) {
		if (sp->pack && fs::path(sp->pack->pakFilename.c_str()).filename() == "c.pk4") {
			referenced = sp->pack->referenced;
		}
	}
	EXPECT_TRUE(referenced);
}

TEST_F(FileSystemTest, RestrictedFoldersServeOnlyAllowedFiles) {
	Set("fs_restrict", "1");
	Start();
	// The loose file is passed over and the search goes on to the archives. blob.bin exists in the
	// folder alone, so for that name nothing is left.
	EXPECT_EQ(ReadAll("shadow.txt"), "from A"); // the loose copy is refused
	EXPECT_EQ(ReadAll("default.cfg"), "echo default config\n");
	EXPECT_EQ(ReadAll("data/blob.bin"), "<missing>");
}

TEST_F(FileSystemTest, FindFileAddZipFileAndAddons) {
	Start(Pk4s().root + "/addon");
	EXPECT_NE(Printed().find("Addon pk4 " + Pk4s().root + "/addon/base/addon.pk4 with checksum 0x59e8bb2e is on addon "
														 "list\n"),
			  std::string::npos)
		<< Printed();
	EXPECT_EQ(fsl.FindFile("default.cfg"), FIND_YES);
	EXPECT_EQ(fsl.FindFile("nothere.txt"), FIND_NO);
	EXPECT_EQ(ReadAll("addonfile.txt"), "<missing>");
	EXPECT_EQ(fsl.FindFile("addonfile.txt", true), FIND_ADDON);
	// The same file is asked for twice on purpose: the add-on is scheduled once, and Restart
	// reports a single archive to include.
	EXPECT_EQ(fsl.FindFile("addonfile.txt", true), FIND_ADDON);
	TestCommon().Reset();
	fsl.Restart();
	EXPECT_NE(Printed().find("restarting filesystem with 1 addon pak file(s) to include\n"), std::string::npos);
	EXPECT_NE(Printed().find("with checksum 0x59e8bb2e is on the search list\n"), std::string::npos);
	EXPECT_EQ(fsl.FindFile("addonfile.txt"), FIND_YES);
	EXPECT_EQ(ReadAll("addonfile.txt"), "from the add-on");

	// A restart without a request puts it aside again; fs_searchAddons searches all.
	fsl.Restart();
	// The request was used up by the first restart, so the add-on is back on its separate list.
	EXPECT_EQ(fsl.GetAddonPaks() != nullptr, true);
	fsl.Shutdown(false);
	Set("fs_searchAddons", "1");
	Start();
	// With every add-on on the search path, the list of those set aside is empty.
	EXPECT_EQ(fsl.GetAddonPaks(), nullptr);
	EXPECT_EQ(ReadAll("addonfile.txt"), "from the add-on");

	fs::create_directories(scratch + "/save");
	fs::copy_file(Pk4s().root + "/other/base/one.pk4", scratch + "/save/extra.pk4");
	// The checksum does not depend on the name, so the copy called extra.pk4 has that of one.pk4.
	EXPECT_EQ(static_cast<unsigned>(fsl.AddZipFile("extra.pk4")), Pk4s().archives.at(Pk4s().root + "/other/base/one.pk4").checksum);
	EXPECT_NE(Printed().find("Appended pk4 " + scratch + "/save/extra.pk4 with checksum"), std::string::npos);
	EXPECT_EQ(ReadAll("x.txt"), "x1");
	EXPECT_EQ(fsl.AddZipFile("missing.pk4"), 0);
	EXPECT_EQ(TestCommon().warnings.back(), "AddZipFile missing.pk4 failed\n");
}

// [SECTION] Listings

TEST_F(FileSystemTest, ListingsNameEachFileOnceAtItsFirstHit) {
	Start();
	// The file in the folder comes first, then those of b.pk4 and A.pk4 in search order; the names
	// are not sorted.
	EXPECT_EQ(List("maps", ".map"), (std::vector<std::string>{ "loose.map", "b.map", "a.map" }));
	EXPECT_EQ(List("maps", ".map", true),
			  (std::vector<std::string>{ "maps/loose.map", "maps/b.map", "maps/a.map" }));
	// Names from archives are listed in lower case, as rootc.txt shows for rootC.txt. shadow.txt
	// exists on disk and in A.pk4 and is listed once, at its place in the folder.
	EXPECT_EQ(List("", ".txt"),
			  (std::vector<std::string>{ "shadow.txt", "rootc.txt", "inboth.txt", "roota.txt", "empty.txt" }));
	// Several extensions are separated by a bar. A file that fits both without regard to case is
	// still listed once.
	EXPECT_EQ(List("textures", ".tga|.TGA"), (std::vector<std::string>{ "wall.tga" }));
	std::vector<std::string> folders = List("", "/");
	// Sorted because the order in which a disk returns its folders is not fixed.
	std::sort(folders.begin(), folders.end());
	EXPECT_EQ(folders, (std::vector<std::string>{ "data", "guis", "maps" }));
	EXPECT_EQ(List("guis", "/"), (std::vector<std::string>{ "menus" }));
	zxFileList *tree = fsl.ListFilesTree("maps", ".map");
	std::vector<std::string> names(tree->GetList().Num());
	for (int i = 0; i < tree->GetNumFiles(); i++) {
		names[static_cast<size_t>(i)] = tree->GetFile(i);
	}
	EXPECT_STREQ(tree->GetBasePath(), "maps");
	fsl.FreeFileList(tree);
	// The files of the folders below come before those of the folder itself, and the names carry
	// their path from the game folder.
	EXPECT_EQ(names, (std::vector<std::string>{ "maps/sub/deep.map", "maps/loose.map", "maps/b.map", "maps/a.map" }));
	// A folder that climbs lists nothing, not the operating system's folders.
	EXPECT_TRUE(List("../../../../etc", "").empty());
	EXPECT_TRUE(List("maps/../..", "/").empty());
}

TEST_F(FileSystemTest, ListingCommands) {
	Start();
	EXPECT_EQ(Command("dir maps .map"), "Listing of maps/*.map\n---------------\nloose.map\nb.map\na.map\n3 files\n");
	// A trailing backslash is taken as a slash and not doubled, so heading and result equal those
	// of the command before.
	EXPECT_EQ(Command("dir maps\\ .map"), "Listing of maps/*.map\n---------------\nloose.map\nb.map\na.map\n3 files\n");
	EXPECT_EQ(Command("dir"), "usage: dir <directory> [extension]\n");
	EXPECT_EQ(Command("dirtree maps .map"),
			  "Listing of maps/*.map /s\n---------------\nmaps/sub/deep.map\nmaps/loose.map\nmaps/b.map\nmaps/a.map\n"
			  "4 files\n");
	EXPECT_EQ(Command("dir ../../../../etc"), "Listing of ../../../../etc/*\n---------------\n0 files\n");
	// The extension lacks its dot, which gives a warning.
	Command("dir maps map");
	EXPECT_EQ(TestCommon().warnings.back(), "extension should have a leading dot");
	EXPECT_EQ(Command("touchFile"), "Usage: touchFile <file>\n");
	EXPECT_EQ(Command("touchFileList"), "Usage: touchFileList <filename>\n");
	// The list is read by the parser: names with dots come quoted.
	Spit(scratch + "/save/base/list.txt", "\"shadow.txt\" \"maps/a.map\"\n");
	// The list file was put on disk by the test itself; the command prints each name as it touches
	// it.
	const std::string touched = Command("touchFileList list.txt");
	EXPECT_NE(touched.find("\nshadow.txt\nmaps/a.map\n"), std::string::npos) << touched;
	EXPECT_EQ(fsl.GetLoadStack(), 0);
	EXPECT_EQ(Command("touchFileList nolist.txt"), "");
}

TEST_F(FileSystemTest, FiveThousandArchiveNamesListedOnceInLowerCase) {
	// Checks all names and their order, so a name that was lost, doubled or left in upper case is
	// found at its place.
	Start(Pk4s().root + "/bigdir");
	const std::vector<std::string> names = List("textures", ".tga");
	ASSERT_EQ(names.size(), 5000u);
	for (int i = 0; i < 5000; i++) {
		char expected[32];
		snprintf(expected, sizeof(expected), "t%04d.tga", i);
		EXPECT_EQ(names[static_cast<size_t>(i)], expected);
	}
}

TEST_F(FileSystemTest, DirectoryCacheKeepsTheSixNewestListings) {
	Start();
	// The start-up may have left listings of its own, which would spoil the counts below.
	fsl.ClearDirCache();
	std::vector<std::string> folders;
	for (int i = 0; i < 7; i++) {
		folders.push_back(scratch + "/cache" + std::to_string(i));
		fs::create_directories(folders.back());
		zxStrList list;
		EXPECT_EQ(fsl.ListOSFiles(folders.back().c_str(), "", list), 0);
		// The count goes from 1 to 6 and stays there: the listing of cache6 pushes out the oldest,
		// that of cache0.
		EXPECT_EQ(fsl.GetDirCacheCount(), i < 6 ? i + 1 : 6);
	}
	Spit(folders[6] + "/new.txt", "n");
	Spit(folders[0] + "/new.txt", "n");
	zxStrList list;
	// new.txt is on disk already, but the listing kept from before it was written still answers.
	EXPECT_EQ(fsl.ListOSFiles(folders[6].c_str(), "", list), 0); // stale until cleared
	EXPECT_EQ(fsl.ListOSFiles(folders[0].c_str(), "", list), 1); // evicted: listed afresh
	zxFile *f = fsl.OpenFileWrite("cleared.txt");
	fsl.CloseFile(f);
	// Opening a file for writing drops all listings, as the new file could be missing from them.
	EXPECT_EQ(fsl.GetDirCacheCount(), 0);
	EXPECT_EQ(fsl.ListOSFiles(folders[6].c_str(), "", list), 1);
	EXPECT_EQ(fsl.ListOSFiles((scratch + "/none").c_str(), "", list), -1);
	// The listing of cache6 is the one counted; the folder that does not exist left no entry.
	EXPECT_EQ(fsl.GetDirCacheCount(), 1);
}

// Pins down when a lookup may rely on a kept folder listing and which of the manager's own
// operations have to make it forget one. Files written by others become visible after
// ClearDirCache.
TEST_F(FileSystemTest, MissingLooseFilesAreAnsweredFromTheFolderListing) {
	const std::string game = scratch + "/game";
	Spit(game + "/base/default.cfg", "// defaults\n");
	auto found = [this](const char *path) {
		zxFile *f = fsl.OpenFileRead(path);
		std::string data = f ? std::string(static_cast<size_t>(f->Length()), '\0') : "<none>";
		if (f) {
			f->Read(&data[0], f->Length());
		}
		fsl.CloseFile(f);
		return data;
	};
	// Missed twice, as a search through candidates does: the folders are listed from then on.
	auto missTwice = [&found](const char *path) {
		EXPECT_EQ(found(path), "<none>") << path;
		EXPECT_EQ(found(path), "<none>") << path;
	};
	// Runs the same steps with and without case correction, since both ways of looking up a file
	// may use the listings.
	for (const char *caseCorrection : { "1", "0" }) {
		SCOPED_TRACE(std::string("fs_caseSensitiveOS ") + caseCorrection);
		Set("fs_caseSensitiveOS", caseCorrection);
		Start(game);
		// Put there by another program: found once the cache is cleared, in a folder that was
		// listed and in one that did not exist yet.
		for (const char *path : { "pics/late.txt", "later/late.txt" }) {
			// The two misses are needed: after a single one no listing is kept, and the file
			// written next would be found straight away.
			missTwice(path);
			Spit(game + "/base/" + path, "late");
			EXPECT_EQ(found(path), "<none>") << path << ": the listing answers until cleared";
			fsl.ClearDirCache();
			EXPECT_EQ(found(path), "late") << path;
		}
		// After a single miss nothing is listed: found at once.
		EXPECT_EQ(found("pics/once.txt"), "<none>");
		Spit(game + "/base/pics/once.txt", "once");
		EXPECT_EQ(found("pics/once.txt"), "once");

		// What the engine writes itself is found at once, in every way it writes.
		missTwice("pics/written.txt");
		EXPECT_EQ(fsl.WriteFile("pics/written.txt", "w", 1), 1);
		EXPECT_EQ(found("pics/written.txt"), "w");

		missTwice("logs/appended.txt");
		// The folder "logs" did not exist when the name was missed, so this also covers a folder
		// created by the open.
		zxFile *f = fsl.OpenFileAppend("logs/appended.txt", false, "fs_savepath");
		ASSERT_NE(f, nullptr);
		f->Write("a", 1);
		fsl.CloseFile(f);
		EXPECT_EQ(found("logs/appended.txt"), "a");

		missTwice("pics/replaced.txt");
		{
			// The new contents become visible with Commit. Until then the name has to miss, and
			// those two misses make the listings be kept again, so Commit itself has to drop them.
			zxFileReplacement replacement(&fsl, "pics/replaced.txt");
			ASSERT_NE(replacement.File(), nullptr);
			replacement.File()->Write("r", 1);
			missTwice("pics/replaced.txt");
			EXPECT_TRUE(replacement.Commit());
		}
		EXPECT_EQ(found("pics/replaced.txt"), "r");

		missTwice("pics/copied.txt");
		// CopyFile takes operating-system paths, so the manager has to drop its listings without
		// being told a game path.
		fsl.CopyFile((game + "/base/pics/late.txt").c_str(), (game + "/base/pics/copied.txt").c_str());
		EXPECT_EQ(found("pics/copied.txt"), "late");

		missTwice("pics/explicit.txt");
		f = fsl.OpenExplicitFileWrite((game + "/base/pics/explicit.txt").c_str());
		ASSERT_NE(f, nullptr);
		f->Write("e", 1);
		fsl.CloseFile(f);
		EXPECT_EQ(found("pics/explicit.txt"), "e");

		// Removed files are gone at once.
		fsl.RemoveFile("pics/written.txt");
		EXPECT_EQ(found("pics/written.txt"), "<none>");
		fsl.Shutdown(false);
		// The second round expects the same names to miss at first, so the files of the first have
		// to go.
		fs::remove_all(scratch + "/save");
		fs::remove_all(game + "/base/pics");
		fs::remove_all(game + "/base/later");
	}
	Set("fs_caseSensitiveOS", "1");
}

// Which file a lookup opens when several could answer: search paths first to last, in each
// folder the exact name before another letter case (with case correction on).
TEST_F(FileSystemTest, CandidatesAnswerInSearchOrderWithCaseCorrection) {
	// Each row sets out a few files, asks for one name and says whose contents must come back. The
	// rows with "0" repeat situations without case correction.
	const std::string game = scratch + "/game";
	struct Case {
		const char *caseCorrection;
		std::vector<std::pair<const char *, const char *>> files; // "save/..." or "base/...", contents
		const char *request;
		const char *expected; // null: not found
	};
	// The order of the paths outranks the spelling: with correction on, save/p/A.txt wins over the
	// exact base/p/a.txt; with it off, the base file answers. In the row with "base/p/a.txt/x" the
	// requested name is a folder, which must not be opened as a file.
	const Case cases[] = {
		{ "1", { { "base/p/a.txt", "base" }, { "save/p/a.txt", "save" } }, "p/a.txt", "save" },
		{ "1", { { "base/p/a.txt", "base" } }, "p/a.txt", "base" },
		{ "1", { { "base/p/A.TXT", "upper" } }, "p/a.txt", "upper" },
		{ "1", { { "base/p/a.txt", "exact" }, { "base/p/A.txt", "other" } }, "p/a.txt", "exact" },
		{ "1", { { "base/p/a.txt", "base" }, { "save/p/A.txt", "save" } }, "p/a.txt", "save" },
		{ "1", { { "base/p/a.txt", "base" } }, "P/A.txt", "base" },
		{ "1", { { "base/p/b.txt", "b" } }, "p/a.txt", nullptr },
		{ "1", { { "base/p/a.txt/x", "folder" } }, "p/a.txt", nullptr },
		{ "0", { { "base/p/A.TXT", "upper" } }, "p/a.txt", nullptr },
		{ "0", { { "base/p/a.txt", "base" }, { "save/p/A.txt", "save" } }, "p/a.txt", "base" },
		{ "0", { { "base/p/a.txt", "base" }, { "save/p/a.txt", "save" } }, "p/a.txt", "save" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.request) + " with fs_caseSensitiveOS " + c.caseCorrection + " and " +
					 c.files[0].first);
		// Files left by the row before could answer in place of the ones set out here.
		fs::remove_all(game);
		fs::remove_all(scratch + "/save");
		Spit(game + "/base/default.cfg", "// defaults\n");
		for (const auto &file : c.files) {
			const std::string where = file.first;
			const std::string root = where.compare(0, 5, "save/") == 0 ? scratch + "/save/base/" : game + "/base/";
			// Both prefixes, "save/" and "base/", are five characters long, so the rest of the
			// name starts at 5.
			Spit(root + where.substr(5), file.second);
		}
		Set("fs_caseSensitiveOS", c.caseCorrection);
		Start(game);
		for (int pass = 0; pass < 2; pass++) { // the second from the folders' listings
			zxFile *f = fsl.OpenFileRead(c.request);
			if (!c.expected) {
				EXPECT_EQ(f, nullptr);
			} else if (f == nullptr) {
				ADD_FAILURE() << "not found";
			} else {
				std::string data(static_cast<size_t>(f->Length()), '\0');
				f->Read(&data[0], f->Length());
				EXPECT_EQ(data, c.expected);
			}
			fsl.CloseFile(f);
		}
		fsl.Shutdown(false);
	}
	Set("fs_caseSensitiveOS", "1");
}

TEST_F(FileSystemTest, ModsBesideTheBaseGame) {
	// The contents are no valid archive. A folder counts as a mod because of a file named .pk4,
	// without that file being opened.
	Spit(scratch + "/save/mymod/pak000.pk4", "x");
	Spit(scratch + "/save/mymod/description.txt", "My Mod\nsecond line\n");
	Spit(scratch + "/config/ignored/pak000.pk4", "x"); // the config path holds no mods
	Spit(scratch + "/dev/mymod/pak001.pk4", "x");
	Spit(scratch + "/dev/another/a.pk4", "x");
	fs::create_directories(scratch + "/dev/nopk4");
	Set("fs_devpath", scratch + "/dev");
	Start();
	zxModList *mods = fsl.ListMods();
	// The three are the base game, another and mymod. mymod lies below both the save and the
	// development path and is counted once, and nopk4 is left out for lack of an archive.
	ASSERT_EQ(mods->GetNumMods(), 3);
	EXPECT_STREQ(mods->GetMod(0), "");
	EXPECT_STREQ(mods->GetDescription(0), "Norv (base game)");
	EXPECT_STREQ(mods->GetMod(1), "another");
	// Without a description.txt the folder name serves as the description. With one, its first
	// line is used together with the newline.
	EXPECT_STREQ(mods->GetDescription(1), "another");
	EXPECT_STREQ(mods->GetMod(2), "mymod");
	EXPECT_STREQ(mods->GetDescription(2), "My Mod\n");
	fsl.FreeModList(mods);
}

// [SECTION] Writing and paths

TEST_F(FileSystemTest, WritesLandBelowTheNamedBaseAndGameFolder) {
	Start();
	zxFile *f = fsl.OpenFileWrite("x/y/z.txt");
	ASSERT_NE(f, nullptr);
	f->Printf("a\nb");
	// Printf writes "\n" as "\r\n", so three characters become four bytes. Write and WriteFile
	// leave the bytes as they are.
	EXPECT_EQ(f->Length(), 4);
	fsl.CloseFile(f);
	EXPECT_EQ(Slurp(scratch + "/save/base/x/y/z.txt"), "a\r\nb");

	EXPECT_EQ(fsl.WriteFile("w.bin", "12345", 5, "fs_configpath"), 5);
	EXPECT_EQ(Slurp(scratch + "/config/base/w.bin"), "12345");
	// A setting that does not exist falls back to the save path instead of failing.
	EXPECT_EQ(fsl.WriteFile("w2.bin", "1", 1, "no_such_setting"), 1);
	EXPECT_TRUE(fs::exists(scratch + "/save/base/w2.bin"));

	f = fsl.OpenFileByMode("x/y/z.txt", FS_READ);
	ASSERT_NE(f, nullptr);
	// A disk file counts an end offset forward, beyond the end.
	EXPECT_EQ(f->Seek(10, FS_SEEK_END), 0);
	// The file has 4 bytes, and 10 forward from its end is 14.
	EXPECT_EQ(f->Tell(), 14);
	EXPECT_THROW(f->Write("x", 1), zxTestFatalError);
	fsl.CloseFile(f);
	f = fsl.OpenFileByMode("appended.txt", FS_APPEND);
	ASSERT_NE(f, nullptr);
	f->Write("ab", 2);
	fsl.CloseFile(f);
	EXPECT_EQ(Slurp(Pk4s().root + "/base/appended.txt"), "ab");
	// Appending by mode goes below the base path, which is the shared fixture folder here. Left
	// there, the file would show up in the listings of other tests.
	fs::remove(Pk4s().root + "/base/appended.txt");
	f = fsl.OpenFileAppend("x/y/z.txt", false, "fs_savepath");
	// The length counts what was in the file before, so appending did not start from an empty
	// file.
	EXPECT_EQ(f->Length(), 4);
	f->Write("c", 1);
	fsl.CloseFile(f);
	EXPECT_EQ(Slurp(scratch + "/save/base/x/y/z.txt"), "a\r\nbc");
	f = fsl.OpenFileByMode("x/y/z.txt", FS_WRITE);
	fsl.CloseFile(f);
	// Opening by mode for writing empties the file even if nothing is written.
	EXPECT_EQ(Slurp(scratch + "/save/base/x/y/z.txt"), "");

	fsl.RemoveFile("x/y/z.txt");
	EXPECT_FALSE(fs::exists(scratch + "/save/base/x/y/z.txt"));
	// Removing a file that does not exist is no error.
	fsl.RemoveFile("never/was.txt");

	fsl.CopyFile((scratch + "/save/base/w2.bin").c_str(), (scratch + "/copies/a/b/w2.bin").c_str());
	EXPECT_EQ(Slurp(scratch + "/copies/a/b/w2.bin"), "1");
	fsl.CopyFile((scratch + "/nothing").c_str(), (scratch + "/copies/none").c_str());
	// The missing source is noticed before the target is created, so no empty file is left behind.
	EXPECT_FALSE(fs::exists(scratch + "/copies/none"));

	zxFile *t = fsl.MakeTemporaryFile();
	ASSERT_NE(t, nullptr);
	t->WriteInt(42);
	// The same handle reads back what it wrote, so the position has to return to the start first.
	t->Rewind();
	int v = 0;
	t->ReadInt(v);
	EXPECT_EQ(v, 42);
	EXPECT_STREQ(t->GetName(), "<tempfile>");
	fsl.CloseFile(t);
	EXPECT_EQ(fsl.OpenExplicitFileAppend("x"), nullptr);
}

TEST_F(FileSystemTest, WritesThatWouldLeaveTheirFolderAreRefused) {
	Start();
	// Longer than the manager's path buffer, so the name could not be kept whole.
	const std::string longName(1100, 'l');
	const char *const refused[] = { "", "../x.txt", "a/../../x.txt", "a::b", "//x.txt", "\\\\x.txt", "/\\x.txt",
									longName.c_str() };
	for (const char *path : refused) {
		TestCommon().warnings.clear();
		EXPECT_EQ(fsl.OpenFileWrite(path), nullptr) << path;
		EXPECT_EQ(fsl.OpenFileAppend(path, false, "fs_savepath"), nullptr) << path;
		EXPECT_EQ(fsl.WriteFile(path, "x", 1), -1) << path;
		EXPECT_FALSE(TestCommon().warnings.empty()) << path;
	}
	// "../x.txt" and "a/../../x.txt" would both end up here, one folder above save/base. The next
	// two lines look where a further climb or an absolute path would lead.
	EXPECT_FALSE(fs::exists(scratch + "/save/x.txt"));
	EXPECT_FALSE(fs::exists(scratch + "/x.txt"));
	EXPECT_FALSE(fs::exists("/x.txt"));
	// One leading slash is the same relative path, as for reads.
	zxFile *f = fsl.OpenFileWrite("/lead.txt");
	ASSERT_NE(f, nullptr);
	fsl.CloseFile(f);
	EXPECT_TRUE(fs::exists(scratch + "/save/base/lead.txt"));
	// Creating folders never climbs either.
	fsl.CreateOSPath((scratch + "/save/../climbed/x").c_str());
	EXPECT_FALSE(fs::exists(scratch + "/climbed"));
}

TEST_F(FileSystemTest, BuildOSPath) {
	Start();
	struct Case {
		const char *base;
		const char *game;
		const char *rel;
		bool caseSensitive;
		const char *out;
	};
	// Separators at the end of the base are dropped and backslashes become slashes. With case
	// sensitivity on, the game folder and the folders of the path are lowered but the file name is
	// kept: "Maps/X.map" becomes "maps/X.map". Off, nothing is lowered.
	const Case cases[] = {
		{ "/b//", "base", "x.txt", true, "/b/base/x.txt" },
		{ "/b\\", "base", "a\\x.txt", true, "/b/base/a/x.txt" },
		{ "/b", "MyMod", "Maps/X.map", true, "/b/mymod/maps/X.map" },
		{ "/b", "MyMod", "Maps/X.map", false, "/b/MyMod/Maps/X.map" },
		{ "/b", "base", "", true, "/b/base/" },
	};
	for (const Case &c : cases) {
		Set("fs_caseSensitiveOS", c.caseSensitive ? "1" : "0");
		EXPECT_STREQ(fsl.BuildOSPath(c.base, c.game, c.rel), c.out) << c.rel;
	}
	Set("fs_caseSensitiveOS", "1");
	// A path that would be cut is refused, never cut into another name.
	EXPECT_STREQ(fsl.BuildOSPath("/b", "base", std::string(1100, 'p').c_str()), "");
	EXPECT_STREQ(fsl.RelativePathToOSPath("r.txt", "fs_configpath"), (scratch + "/config/base/r.txt").c_str());
}

TEST_F(FileSystemTest, OSPathToRelativePath) {
	Start();
	// Makes "mymod" a folder name that the search accepts next to "base".
	Set("fs_game", "mymod");
	struct Case {
		const char *os;
		const char *rel;
	};
	const std::string longRest(1100, 'r');
	const std::string longPath = "/x/base/" + longRest;
	// The rest after the game folder is returned with its separators unchanged, and a .pk4
	// component directly after it is dropped. The folder has to match as a whole, so "basement"
	// does not count as "base", and it needs a separator before it.
	const Case cases[] = {
		{ "/home/u/norv/base/maps/a.map", "maps/a.map" },
		{ "/home/u/norv/base/pak000.pk4/maps/a.map", "maps/a.map" },
		{ "C:\\norv\\base\\maps\\a.map", "maps\\a.map" },
		{ "/games/mymod/x.cfg", "x.cfg" },
		{ "/games/basement/x.cfg", "" },
		{ "base/x.cfg", "" },
		{ "/nothing/here", "" },
		{ longPath.c_str(), "" },
	};
	for (const Case &c : cases) {
		TestCommon().warnings.clear();
		EXPECT_STREQ(fsl.OSPathToRelativePath(c.os), c.rel) << c.os;
		// An empty result stands for failure, and the warning has to name the path as it was
		// given.
		if (!c.rel[0]) {
			ASSERT_EQ(TestCommon().warnings.size(), 1u) << c.os;
			EXPECT_EQ(TestCommon().warnings[0], std::string("zxFileSystem::OSPathToRelativePath failed on ") + c.os);
		}
	}
	Set("fs_game", "");
}

TEST_F(FileSystemTest, FilenameCompareFoldsAsciiCaseAndSeparators) {
	struct Case {
		const char *a;
		const char *b;
		bool differ;
	};
	// The result is true when the names differ. Slash, backslash and colon count as equal. The
	// bytes 0xC0 and 0xE0 are a pair of letter cases in Latin-1, but folding is limited to ASCII,
	// so they differ.
	const Case cases[] = {
		{ "Maps/A.map", "maps\\a.MAP", false }, { "a:b", "a/b", false }, { "a\\b", "a:b", false },
		{ "ab", "abc", true },                  { "a-b", "a_b", true }, { "\xC0", "\xE0", true },
		{ "", "", false },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(fsl.FilenameCompare(c.a, c.b), c.differ) << c.a << " " << c.b;
	}
	// The hash folds case and separators and stops at the extension, so ".tga" and ".x" fall
	// together. Names with equal hashes still have to be compared.
	EXPECT_EQ(zxFileSystemLocal::HashFileName("Textures\\Wall.tga"), zxFileSystemLocal::HashFileName("textures/wall.x"));
	EXPECT_EQ(zxFileSystemLocal::HashFileName(""), 0);
	zxStr p = "a/b\\c";
	zxFileSystemLocal::ReplaceSeparators(p, '|');
	EXPECT_STREQ(p.c_str(), "a|b|c");
}
