// Pure-server lists and replies, game-code archives, add-on descriptions and dependencies and
// the search for the game library, over the archives of tests/support/make_pk4s.py (pure/,
// many/, dll/, addons/). Whole-file checksums are compared with the script's own MD4.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/DeclEntityDef.h"
#include "framework/DeclManagerLocal.h"
#include "framework/FileSystemLocal.h"
#include "framework/StandIns.h"
#include "sys/SysLocal.h"
#include "tests/framework/support/FileSystemFixture.h"
#include "tests/support/TestHost.h"

namespace fs = std::filesystem;

namespace {

// Holds the generated archive folder and the checksums that the generator wrote to its
// expected.txt. The keys are full operating-system paths as written there, so a lookup has to put
// the root in front, as Sum does.
struct PureFixtures {
	std::string root;
	std::map<std::string, unsigned int> checksums; // archives and loose files, by path

	PureFixtures() {
		root = MakePk4Fixtures("");
		std::ifstream in(root + "/expected.txt");
		for (std::string line; std::getline(in, line);) {
			std::istringstream words(line);
			std::string kind, path;
			int count;
			unsigned int sum;
			words >> kind >> path;
			// The two kinds of line differ in layout: an archive line has a decimal entry count
			// between path and checksum, a file line has none. Lines of another kind are passed
			// over.
			if (kind == "archive") {
				// std::hex has to come after the count, because it stays in force for the stream.
				// With "10 1f" the count is 10 and the checksum 0x1f; a count read in hexadecimal
				// would be 16.
				words >> count >> std::hex >> sum;
				checksums[path] = sum;
			} else if (kind == "file") {
				words >> std::hex >> sum;
				checksums[path] = sum;
			}
		}
	}
	~PureFixtures() {
		// The overload with an error code reports failure without throwing. An exception that left
		// this destructor would end the test program.
		std::error_code ec;
		fs::remove_all(root, ec);
	}
};

// The static object is built at the first call and destroyed at program exit, so the tests share
// one folder. A test that has to change files works on a copy made by PureTest::Copy instead.
PureFixtures &Fix() {
	static PureFixtures f;
	return f;
}

// Takes a path relative to the fixture root. at() throws for a path that is not listed, so a
// mistyped name fails the test instead of comparing with 0. The cast matches the signed checksums
// of pack_t.
int Sum(const std::string &relative) {
	return static_cast<int>(Fix().checksums.at(Fix().root + "/" + relative));
}

// Runs the tests with the real platform object in sys, and gives them helpers that turn lists,
// printed text and fatal errors into values that can be compared.
class PureTest : public zxFileSystemFixture {
protected:
	void SetUp() override {
		Fix();
		zxFileSystemFixture::SetUp();
		// The platform's library names: the recording host names none.
		savedSys = sys;
		// Swapped after the base SetUp, so that TearDown puts back whatever pointer that step left
		// in place.
		sys = &sysLocal;
		// The game-code tests count on this value: with it off, UpdateGamePakChecksums refuses
		// game code that matches no archive.
		Set("net_serverAllowServerMod", "0");
	}

	void TearDown() override {
		// The base part is taken down while sys still points to the object the test ran with; the
		// old pointer returns afterwards.
		zxFileSystemFixture::TearDown();
		sys = savedSys;
	}

	// A writable copy of a fixture folder as the base path: the library is copied into it.
	std::string Copy(const std::string &folder) {
		const std::string to = scratch + "/" + folder;
		// A file that already exists in the target makes this call throw, so a test can copy a
		// given folder once.
		fs::copy(Fix().root + "/" + folder, to, fs::copy_options::recursive);
		return to;
	}

	// Looks through the search path first and the add-on list second, and compares the file name
	// alone, without its folder. If nothing matches, the failure is recorded, the test carries on
	// and the result is null.
	pack_t *Pak(const char *fileName) {
		for (const searchpath_t *list : { fsl.GetSearchPaths(), fsl.GetAddonPaks() }) {
			for (const searchpath_t *sp = list; sp; sp = sp->next) {
				// A search path entry for a folder has no pack, so the pointer is tested before
				// its name is read.
				if (sp->pack && fs::path(sp->pack->pakFilename.c_str()).filename() == fileName) {
					return sp->pack;
				}
			}
		}
		ADD_FAILURE() << "no archive " << fileName;
		return nullptr;
	}

	std::vector<int> ServerList() {
		std::vector<int> list;
		for (int i = 0; i < fsl.GetServerPaks().Num(); i++) {
			list.push_back(fsl.GetServerPaks()[i]->checksum);
		}
		return list;
	}

	// Matches a whole line, not a part of one. The newline put in front lets the first printed
	// line match too; "3 files" is not found in "13 files". The line has to be ended by a newline
	// in the output.
	bool PrintedLine(const std::string &line) { return ("\n" + Printed()).find("\n" + line + "\n") != std::string::npos; }

	// The name goes in without an extension, and the path found comes back with the platform's
	// ".so". An empty string means that no library was found.
	std::string FindDLL(bool update = true) {
		char path[4096];
		fsl.FindDLL("gamex86_64", path, update);
		return path;
	}

	// The test host turns a fatal error into zxTestFatalError, whose text is returned for an exact
	// comparison. The text "<no error>" makes a call that goes through fail that comparison; other
	// exceptions pass on.
	template<class F>
	std::string Fatal(F &&f) {
		try {
			f();
		} catch (const zxTestFatalError &e) {
			return e.message;
		}
		return "<no error>";
	}

private:
	zxSys *savedSys = nullptr;
};

} // namespace

// [SECTION] Pure status and lists

TEST_F(PureTest, StatusesAndTheServerList) {
	// Reads shared archives in place, since nothing below writes to the base path.
	Start(Fix().root + "/pure");
	EXPECT_EQ(fsl.GetPackStatus(Pak("never.pk4")), PURE_NEVER);
	EXPECT_EQ(fsl.GetPackStatus(Pak("pak007.pk4")), PURE_ALWAYS);
	EXPECT_EQ(fsl.GetPackStatus(Pak("extra.pk4")), PURE_NEUTRAL);
	EXPECT_TRUE(PrintedLine("pak '" + Fix().root + "/pure/base/extra.pk4' candidate for pure: 'maps/extra.map'"));

	// A neutral archive is announced once one of its files was read.
	fsl.UpdatePureServerChecksums();
	const int p7 = Sum("pure/base/pak007.pk4"), p8 = Sum("pure/base/pak008.pk4");
	const int extra = Sum("pure/base/extra.pk4");
	// The order is that of the search path, last name first: pak008 before pak007. extra.pk4 is
	// absent because none of its files has been read yet.
	EXPECT_EQ(ServerList(), (std::vector<int>{ p8, p7 }));
	EXPECT_EQ(ReadAll("maps/extra.map"), "<missing>"); // pure mode: not on the list
	fsl.ClearPureChecksums();
	// This successful read is what brings extra.pk4 onto the next list. It needs the list cleared
	// first, since the same read was refused while the list was set.
	EXPECT_EQ(ReadAll("maps/extra.map"), "map of extra");
	Set("fs_debug", "1");
	fsl.UpdatePureServerChecksums();
	// extra comes last because its name sorts before "pak" and the search runs from the last name
	// to the first.
	EXPECT_EQ(ServerList(), (std::vector<int>{ p8, p7, extra }));
	char line[128];
	snprintf(line, sizeof(line), "set pure list - 3 paks ( %x %x %x )", p8, p7, extra);
	EXPECT_TRUE(PrintedLine(line)) << Printed();

	// The method is given no length, so the array has to have MAX_PURE_PAKS entries. The list in
	// it ends with a 0, checked here as the fourth value.
	int sums[MAX_PURE_PAKS];
	int game = -1;
	// An operating-system number of -1 asks for no game archive. game starts at -1, so the 0
	// expected below shows that the method wrote it.
	fsl.GetPureServerChecksums(sums, -1, &game);
	EXPECT_EQ(std::vector<int>(sums, sums + 4), (std::vector<int>{ p8, p7, extra, 0 }));
	EXPECT_EQ(game, 0);

	// The pure rule: unlisted archives and most loose files are out, exempt archives stay.
	EXPECT_EQ(ReadAll("maps/extra2.map"), "<missing>");
	EXPECT_EQ(ReadAll("maps/loose.map"), "<missing>");
	EXPECT_EQ(ReadAll("guis/main.gui"), "windowDef Desktop {}");
	EXPECT_EQ(ReadAll("default.cfg"), "echo d\n");
	EXPECT_TRUE(fsl.FileIsInPAK("maps/pure.map"));
	// The archive holding this map exists but is not on the list, so the question is answered
	// under the pure rule as well.
	EXPECT_FALSE(fsl.FileIsInPAK("maps/extra2.map"));
	// The path would lead to maps/pure.map, which was found two lines above, yet a path with ".."
	// is refused before any lookup.
	EXPECT_FALSE(fsl.FileIsInPAK("maps/../maps/pure.map"));
	// The list belongs to the caller until FreeFileList, so the names are copied into strings
	// before it is given back.
	zxFileList *maps = fsl.ListFiles("maps", ".map");
	std::vector<std::string> names;
	for (int i = 0; i < maps->GetNumFiles(); i++) {
		names.push_back(maps->GetFile(i));
	}
	fsl.FreeFileList(maps);
	// Folders are listed as they are; of the archives only the listed and exempt ones.
	EXPECT_EQ(names, (std::vector<std::string>{ "loose.map", "second.map", "pure.map", "extra.map" }));

	// Drops the earlier output, so that both lines below have to come from the "path" command.
	TestCommon().Reset();
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "path");
	EXPECT_TRUE(PrintedLine("    on the pure list"));
	EXPECT_TRUE(PrintedLine("    not on the pure list"));

	fsl.ClearPureChecksums();
	EXPECT_TRUE(PrintedLine("Cleared pure server lock"));
	EXPECT_EQ(ReadAll("maps/loose.map"), "loose map");
}

// Each file is written to disk first, so a failed read can come from the pure rule alone and not
// from an absent file.
TEST_F(PureTest, DirectoryRuleInPureMode) {
	const std::string base = Copy("pure");
	for (const char *name : { "savegames/quick.save", "savegames/quick.txt", "some/where.cfg", "maps/foo.map",
							  "screenshots/shot.tga", "guis/assets/splash/addon/m.tga", "x.scriptcfg" }) {
		fs::create_directories(fs::path(base + "/base/" + name).parent_path());
		std::ofstream(base + "/base/" + name) << "x";
	}
	Start(base);
	// The rule for folders works while a pure list is set, so the list has to be there before the
	// reads.
	fsl.UpdatePureServerChecksums();
	struct Case {
		const char *path;
		bool allowed;
	};
	const Case cases[] = {
		{ "savegames/quick.save", true },
		{ "savegames/quick.txt", true },
		{ "some/where.cfg", true },
		{ "maps/foo.map", false },
		{ "screenshots/shot.tga", true },
		{ "guis/assets/splash/addon/m.tga", true },
		{ "x.scriptcfg", true },
	};
	for (const Case &c : cases) {
		// The comparison with the written "x" counts a missing file and wrong contents alike as
		// not allowed.
		EXPECT_EQ(ReadAll(c.path) == "x", c.allowed) << c.path;
	}
}

TEST_F(PureTest, RepliesOfTheClientCheck) {
	const std::string base = Copy("pure");
	// Adds a second archive that holds the library, for the last step of this test, where the
	// server names it as its game archive.
	fs::copy_file(Fix().root + "/dll/base/libonly.pk4", base + "/base/libonly.pk4");
	Start(base);
	const int p7 = Sum("pure/base/pak007.pk4"), p8 = Sum("pure/base/pak008.pk4");
	const int extra = Sum("pure/base/extra.pk4"), extra2 = Sum("pure/base/extra2.pk4");
	const int game = Sum("pure/base/game01.pk4");
	// Has to run before the cases: it makes game01.pk4 the current game archive. Without it even
	// an equal list asks for a restart, as FindDLLInPureMode shows.
	ASSERT_FALSE(FindDLL().empty());
	ASSERT_EQ(fsl.GetGamePakChecksum(), game);
	int missing[MAX_PURE_PAKS];
	int missingGame = -1;

	// One server list and what the client makes of it. Both the server list and the missing list
	// end with a 0, and a missingGame of 0 means that no game archive is lacking.
	struct Case {
		const char *what;
		std::vector<int> server;
		int serverGame;
		fsPureReply_t reply;
		std::vector<int> pureList; // afterwards
		std::vector<int> missing;
		int missingGame;
	};
	// Unlisted archives that the server names before the first match are put in front: { extra2,
	// extra, p8, p7 } is accepted as it stands. Once p8 has matched, extra in second place no
	// longer fits, so the answer is a restart and the list stays { p8, p7 }. 0x1234 belongs to no
	// local archive and is reported as missing.
	const Case cases[] = {
		{ "empty list", { 0 }, game, PURE_OK, {}, { 0 }, 0 },
		{ "same list", { p8, p7, 0 }, game, PURE_OK, { p8, p7 }, { 0 }, 0 },
		{ "two unlisted ahead", { extra2, extra, p8, p7, 0 }, game, PURE_OK, { extra2, extra, p8, p7 }, { 0 }, 0 },
		{ "out of order after a match", { p8, extra, p7, 0 }, game, PURE_RESTART, { p8, p7 }, { 0 }, 0 },
		{ "extra local entry", { p8, 0 }, game, PURE_RESTART, { p8, p7 }, { 0 }, 0 },
		{ "missing archive", { 0x1234, p8, p7, 0 }, game, PURE_MISSING, { p8, p7 }, { 0x1234, 0 }, 0 },
		{ "no game code", { p8, p7, 0 }, 0, PURE_NODLL, { p8, p7 }, { 0 }, 0 },
		{ "unknown game code", { p8, p7, 0 }, 0x4321, PURE_MISSING, { p8, p7 }, { 0 }, 0x4321 },
		{ "game code without the library", { p8, p7, 0 }, p7, PURE_NODLL, { p8, p7 }, { 0 }, 0 },
	};
	for (const Case &c : cases) {
		// Removes what the case before put in front, so that each case starts from the list { p8,
		// p7 }.
		fsl.ClearPureChecksums();
		TestCommon().Reset();
		EXPECT_EQ(fsl.SetPureServerChecksums(c.server.data(), c.serverGame, missing, &missingGame), c.reply) << c.what;
		EXPECT_EQ(ServerList(), c.pureList) << c.what;
		EXPECT_EQ(std::vector<int>(missing, missing + c.missing.size()), c.missing) << c.what;
		EXPECT_EQ(missingGame, c.missingGame) << c.what;
	}
	// Reset runs at the start of every case, so this one warning comes from the last case, where
	// pak007.pk4 is named as game archive but holds no library.
	EXPECT_EQ(TestCommon().warnings.size(), 1u);
	EXPECT_NE(TestCommon().warnings[0].find("media is misconfigured. server claims pak"), std::string::npos);

	// A file from a folder that the pure rule refuses forces a restart.
	fsl.ClearPureChecksums();
	const int serverList[] = { p8, p7, 0 };
	// The same list and game archive gave PURE_OK in the table, so the different answer below
	// comes from this read. It has to follow the clearing, as the pure rule would refuse it
	// otherwise.
	EXPECT_EQ(ReadAll("maps/loose.map"), "loose map");
	EXPECT_EQ(fsl.SetPureServerChecksums(serverList, game, missing, &missingGame), PURE_RESTART);

	// Another local archive that holds the library becomes the game archive: restart.
	fsl.ClearPureChecksums();
	const int libonly = Sum("dll/base/libonly.pk4");
	EXPECT_EQ(fsl.SetPureServerChecksums(serverList, libonly, missing, &missingGame), PURE_RESTART);
	// The new game archive is already recorded, although the answer was to restart.
	EXPECT_EQ(fsl.GetGamePakChecksum(), libonly);
}

TEST_F(PureTest, RestartListReordersTheSearchPath) {
	Start(Fix().root + "/pure");
	const int p7 = Sum("pure/base/pak007.pk4"), p8 = Sum("pure/base/pak008.pk4");
	// The reverse of the default order, in which pak008 comes first.
	const int list[] = { p7, p8, 0 };
	// The list is kept for the next Restart, which applies it to the search path.
	fsl.SetRestartChecksums(list, 0x77);
	TestCommon().Reset();
	fsl.Restart();
	EXPECT_TRUE(PrintedLine("restarting in pure mode with 2 pak files"));
	EXPECT_EQ(ServerList(), (std::vector<int>{ p7, p8 }));
	// No archive has to match the game checksum at this point; FindDLL looks for it later. An
	// unknown checksum in the list itself is fatal, as the end of this test shows.
	EXPECT_EQ(fsl.GetGamePakChecksum(), 0x77);
	std::vector<std::string> order;
	for (const searchpath_t *sp = fsl.GetSearchPaths(); sp; sp = sp->next) {
		if (sp->pack) {
			order.push_back(fs::path(sp->pack->pakFilename.c_str()).filename().string());
		}
	}
	EXPECT_EQ(order.front(), "pak007.pk4");
	EXPECT_EQ(order.back(), "pak008.pk4");

	const int unknown[] = { p7, 0x5150, 0 };
	EXPECT_EQ(Fatal([&] { fsl.SetRestartChecksums(unknown, 0); }),
			  "SetRestartChecksums failed: no pak for checksum 0x5150\n");
}

TEST_F(PureTest, PureListsNeverPassTheirArrays) {
	const std::string base = Copy("many");
	Start(base);
	fsl.UpdatePureServerChecksums();
	// The folder holds enough archives to fill the list to 127 entries, which leaves one place in
	// an array of MAX_PURE_PAKS for the closing 0.
	EXPECT_EQ(fsl.GetServerPaks().Num(), MAX_PURE_PAKS - 1);

	// Arrays of exactly MAX_PURE_PAKS entries, none of them the terminating 0.
	std::vector<int> server(MAX_PURE_PAKS, 0x99);
	std::vector<int> missing(MAX_PURE_PAKS, -1);
	int missingGame = 0;
	for (int i = 0; i < MAX_PURE_PAKS; i++) {
		// The values run from 0x1000 to 0x107f. As none is 0, reading has to stop at the length of
		// the array, not at a terminator.
		server[i] = 0x1000 + i;
	}
	EXPECT_EQ(fsl.SetPureServerChecksums(server.data(), 0x42, missing.data(), &missingGame), PURE_MISSING);
	// Entry 126 is 0x107e, the last checksum that fits. The server's 128th value, 0x107f, gives
	// way to the closing 0.
	EXPECT_EQ(missing[MAX_PURE_PAKS - 2], 0x1000 + MAX_PURE_PAKS - 2);
	EXPECT_EQ(missing[MAX_PURE_PAKS - 1], 0);

	// Prepending grows the local list past what the array holds: the copy is cut there.
	fsl.ClearPureChecksums();
	fsl.UpdatePureServerChecksums();
	const int first = fsl.GetServerPaks()[0]->checksum;
	fs::create_directories(scratch + "/save");
	fs::copy_file(Fix().root + "/pure/base/extra.pk4", scratch + "/save/one.pk4");
	const int added = fsl.AddZipFile("one.pk4");
	ASSERT_NE(added, 0);
	// The new archive stands before one that matches, which is the case where the local list grows
	// at its front: 127 entries become 128.
	std::vector<int> withNew = { added, first, 0 };
	fsl.SetPureServerChecksums(withNew.data(), 0x42, missing.data(), &missingGame);
	EXPECT_EQ(fsl.GetServerPaks().Num(), MAX_PURE_PAKS);
	std::vector<int> out(MAX_PURE_PAKS, -1);
	int game = -1;
	fsl.GetPureServerChecksums(out.data(), 99, &game);
	// With 128 entries and a closing 0 the copy would need 129 places, so 127 checksums are
	// written and the 0 takes the last one.
	EXPECT_EQ(out[MAX_PURE_PAKS - 1], 0);
	EXPECT_EQ(game, 0); // an operating-system number out of range names no archive

	// The 128th archive of a server's own list is fatal.
	fsl.ClearPureChecksums();
	fs::copy_file(base + "/base/pak001.pk4", scratch + "/save/pak999.pk4");
	EXPECT_NE(fsl.AddZipFile("pak999.pk4"), 0);
	// The added archive joins the list without having been read, which makes 128 entries and
	// leaves no place for the closing 0.
	EXPECT_EQ(Fatal([&] { fsl.UpdatePureServerChecksums(); }), "MAX_PURE_PAKS ( 128 ) exceeded\n");
}

// [SECTION] Game code

TEST_F(PureTest, GameCodeArchivesAndTheOSMask) {
	// This folder holds the library, but no archive that names an operating system for it. The
	// method then returns false and the mask stays -1.
	Start(Fix().root + "/dll");
	EXPECT_FALSE(fsl.UpdateGamePakChecksums());
	EXPECT_EQ(TestCommon().warnings.back(), "No game code pak reference found for the local OS");
	EXPECT_EQ(fsl.GetOSMask(), -1);
	fsl.Shutdown(false);

	Start(Fix().root + "/pure");
	EXPECT_FALSE(fsl.UpdateGamePakChecksums());
	EXPECT_EQ(TestCommon().warnings.back(),
			  "The current game code doesn't match pak files (net_serverAllowServerMod is off)");
	// The mask has one bit for each operating-system number: 4 is 1 << 2, so game01.pk4 is for
	// number 2, the number passed to GetPureServerChecksums below.
	EXPECT_EQ(fsl.GetOSMask(), 4);
	EXPECT_EQ(Pak("game01.pk4")->binary, BINARY_YES);
	EXPECT_EQ(Pak("pak007.pk4")->binary, BINARY_NO);
	int sums[MAX_PURE_PAKS];
	int game = 0;
	fsl.GetPureServerChecksums(sums, 2, &game);
	EXPECT_EQ(game, Sum("pure/base/game01.pk4"));
	Set("net_serverAllowServerMod", "1");
	// Nothing but the setting has changed since the refusal above, so the setting alone decides
	// here.
	EXPECT_TRUE(fsl.UpdateGamePakChecksums());

	struct Case {
		const char *text;
		int mask;
	};
	// Numbers 0 to 5 count, and each sets its bit: "2 7" gives 1 << 2 = 4, and 0 to 6 give 63
	// because 6 is dropped. In the fourth text 9, 2.0, x and the quoted 3 are passed over, and 5
	// gives 32.
	const Case cases[] = {
		{ "2 7", 4 },
		{ "0 1 2 3 4 5 6", 63 },
		{ "", 0 },
		{ "9 2.0 x \"3\" 5", 32 },
		{ "\"unterminated 2", 0 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(zxFileSystemLocal::ParseBinaryConf(c.text, static_cast<int>(strlen(c.text))), c.mask) << c.text;
	}
}

// Covers the library taken out of an archive, a loose library used where it lies, and a folder
// with neither. The first part needs a writable copy, because the library is written into the base
// folder.
TEST_F(PureTest, FindDLLFromAGameArchiveThenFromAFolder) {
	const std::string base = Copy("pure");
	Start(base);
	const std::string copied = base + "/base/gamex86_64.so";
	EXPECT_EQ(FindDLL(), copied);
	EXPECT_TRUE(PrintedLine("found DLL in pak file: " + base + "/base/game01.pk4/gamex86_64.so"));
	EXPECT_EQ(fsl.GetGamePakChecksum(), Sum("pure/base/game01.pk4"));
	EXPECT_EQ(fsl.GetGameDLLChecksum(), Sum("dll/base/gamex86_64.so"));
	TestCommon().Reset();
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, "path");
	char line[64];
	snprintf(line, sizeof(line), "game DLL: 0x%x in pak: 0x%x", Sum("dll/base/gamex86_64.so"),
			 Sum("pure/base/game01.pk4"));
	EXPECT_TRUE(PrintedLine(line)) << Printed();
	fsl.Shutdown(false);

	// A loose library, and the archive without "binary.conf" that holds the same bytes.
	Start(Fix().root + "/dll");
	EXPECT_EQ(FindDLL(), Fix().root + "/dll/base/gamex86_64.so");
	EXPECT_EQ(fsl.GetGameDLLChecksum(), Sum("dll/base/gamex86_64.so"));
	// The loaded file is the loose one, but the checksum reported for the archive is that of
	// libonly.pk4, which holds the same bytes.
	EXPECT_EQ(fsl.GetGamePakChecksum(), Sum("dll/base/libonly.pk4"));
	fsl.Shutdown(false);

	Start(Fix().root + "/addons");
	EXPECT_EQ(FindDLL(), "");
	// The checksum is 0 again, so nothing is left over from the library found in the start before.
	EXPECT_EQ(fsl.GetGameDLLChecksum(), 0);
}

TEST_F(PureTest, FindDLLInPureMode) {
	const std::string base = Copy("pure");
	Start(base);
	const int game = Sum("pure/base/game01.pk4");
	int missing[MAX_PURE_PAKS];
	int missingGame;
	const int list[] = { Sum("pure/base/pak008.pk4"), Sum("pure/base/pak007.pk4"), 0 };
	// The archives match the server's, but no library has been looked for yet, so the game archive
	// is new to the client and a restart is asked for.
	EXPECT_EQ(fsl.SetPureServerChecksums(list, game, missing, &missingGame), PURE_RESTART);
	EXPECT_EQ(fsl.GetGamePakChecksum(), game);
	EXPECT_EQ(FindDLL(), base + "/base/gamex86_64.so");
	EXPECT_TRUE(PrintedLine("found DLL in game pak file: " + base + "/base/game01.pk4"));
	EXPECT_EQ(fsl.GetGameDLLChecksum(), Sum("dll/base/gamex86_64.so"));

	// A server game archive that no local archive has.
	fsl.ClearPureChecksums();
	EXPECT_EQ(fsl.SetPureServerChecksums(list, 0xabc, missing, &missingGame), PURE_MISSING);
	// SetPureServerChecksums reported 0xabc as missing, whereas this call accepts it, so the lack
	// shows up in FindDLL. game01.pk4 is still present but is not taken in its place.
	fsl.SetRestartChecksums(list, 0xabc);
	fsl.Restart();
	EXPECT_EQ(FindDLL(), "");
	EXPECT_EQ(TestCommon().warnings.back(), "FindDLL in pure mode: game pak not found ( 0xabc )\n");
	EXPECT_EQ(fsl.GetGamePakChecksum(), 0);
}

TEST_F(PureTest, GameCodeComesOnlyFromInstalledFolders) {
	// A game archive and a loose library below the save, development or configuration
	// path (where downloads and user files go) are never taken; below the CD path they are.
	const std::string installed = Copy("addons");
	struct Case {
		const char *setting;
		bool archive; // else the loose library
		bool taken;
	};
	const Case cases[] = {
		{ "fs_savepath", true, false },
		{ "fs_savepath", false, false },
		{ "fs_devpath", true, false },
		{ "fs_configpath", false, false },
		{ "fs_cdpath", true, true },
		{ "fs_cdpath", false, true },
	};
	for (const Case &c : cases) {
		// Inside the base path, so that only the exclusion of user folders refuses them.
		const std::string other = installed + "/" + c.setting + (c.archive ? "_pak" : "_dll");
		fs::create_directories(other + "/base");
		if (c.archive) {
			fs::copy_file(Fix().root + "/pure/base/game01.pk4", other + "/base/game01.pk4");
		} else {
			fs::copy_file(Fix().root + "/dll/base/gamex86_64.so", other + "/base/gamex86_64.so");
		}
		// The setting is made before Start, which builds the search path from it.
		Set(c.setting, other);
		Start(installed);
		EXPECT_EQ(FindDLL().empty(), !c.taken) << c.setting << " " << c.archive;
		fsl.Shutdown(false);
		// All four paths go back to their values from before the case, so that the next one
		// differs from them in a single setting.
		Set("fs_savepath", scratch + "/save");
		Set("fs_configpath", scratch + "/config");
		Set("fs_devpath", "");
		Set("fs_cdpath", "");
		std::error_code ec;
		// A library taken from an archive is copied into the base folder. If it stayed, a later
		// case that expects none would find it. The error code covers the cases where there is
		// nothing to remove.
		fs::remove(installed + "/base/gamex86_64.so", ec);
	}

	// A downloaded game archive is refused, and game code is never offered for download.
	Start(installed);
	fs::create_directories(scratch + "/save");
	fs::copy_file(Fix().root + "/pure/base/game01.pk4", scratch + "/save/game01.pk4");
	// The archive itself is accepted and gets a checksum; the refusal applies to taking game code
	// from it.
	ASSERT_NE(fsl.AddZipFile("game01.pk4"), 0);
	EXPECT_EQ(FindDLL(), "");
	char path[MAX_OSPATH];
	// 0 means that nothing is offered. Both values of the last argument are tried, and the call
	// with false also prints the mismatch checked below.
	EXPECT_EQ(fsl.ValidateDownloadPakForChecksum(Sum("pure/base/game01.pk4"), path, true), 0);
	EXPECT_EQ(fsl.ValidateDownloadPakForChecksum(Sum("pure/base/game01.pk4"), path, false), 0);
	EXPECT_TRUE(PrintedLine(scratch + "/save/game01.pk4 binary flag mismatch"));
}

TEST_F(PureTest, DownloadOffersAndAppendedArchives) {
	const std::string base = Copy("pure");
	Start(base);
	char path[MAX_OSPATH];
	const int extra = Sum("pure/base/extra.pk4");
	// The result is the size of the archive in bytes, and path receives the game folder and file
	// name, not the full path on disk.
	EXPECT_EQ(fsl.ValidateDownloadPakForChecksum(extra, path, false),
			  static_cast<int>(fs::file_size(base + "/base/extra.pk4")));
	EXPECT_STREQ(path, "base/extra.pk4");
	EXPECT_EQ(fsl.ValidateDownloadPakForChecksum(Sum("pure/base/pak007.pk4"), path, false), 0);
	EXPECT_TRUE(PrintedLine(base + "/base/pak007.pk4 is not a donwloadable pak"));
	EXPECT_EQ(fsl.ValidateDownloadPakForChecksum(0x1357, path, false), 0);

	// Server-chosen names stay below the save path.
	for (const char *name : { "../escape.pk4", "a::b.pk4", "/tmp/abs.pk4", "\\abs.pk4", "" }) {
		// Cleared for each name, so that the single warning expected belongs to this refusal.
		TestCommon().warnings.clear();
		EXPECT_EQ(fsl.AddZipFile(name), 0) << name;
		EXPECT_EQ(TestCommon().warnings.size(), 1u) << name;
	}
}

TEST_F(PureTest, FileChecksumsAgainstPythonMD4) {
	Start(Fix().root + "/dll");
	zxFile *f = fsl.OpenFileRead("gamex86_64.so");
	ASSERT_NE(f, nullptr);
	f->Seek(10, FS_SEEK_SET); // the checksum covers the whole file wherever it stands
	EXPECT_EQ(fsl.GetFileChecksum(f), Sum("dll/base/gamex86_64.so"));
	fsl.CloseFile(f);
	// Opens by operating-system path, because the file lies in another fixture folder than the one
	// the manager was started on.
	zxFile *blob = fsl.OpenExplicitFileRead((Fix().root + "/base/data/blob.bin").c_str());
	ASSERT_NE(blob, nullptr);
	EXPECT_EQ(fsl.GetFileChecksum(blob), Sum("base/data/blob.bin"));
	fsl.CloseFile(blob);
	Set("fs_debug", "1");
	// The search goes by name and contents and finds the archive holding the same bytes as the
	// loose file. With true as last argument the archive is also marked as referenced.
	EXPECT_EQ(fsl.FindPakForFileChecksum("gamex86_64.so", Sum("dll/base/gamex86_64.so"), true),
			  Pak("libonly.pk4"));
	EXPECT_TRUE(Pak("libonly.pk4")->referenced);
	EXPECT_EQ(fsl.FindPakForFileChecksum("gamex86_64.so", 0x1, false), nullptr);
	EXPECT_TRUE(PrintedLine("no pak file found for 'gamex86_64.so' checksumed 1"));
}

// [SECTION] Add-ons

TEST_F(PureTest, AddonDescriptionsDependenciesAndMaps) {
	Start(Fix().root + "/addons");
	const int lib = Sum("addons/base/addon_lib.pk4");
	pack_t *a = Pak("addon_a.pk4");
	pack_t *upper = Pak("addon_upper.pk4");
	ASSERT_TRUE(a->addon_info && upper->addon_info);
	// "0x" and lower case, no prefix and upper case: the same checksum.
	EXPECT_EQ(a->addon_info->depends[0], lib);
	EXPECT_EQ(upper->addon_info->depends[0], lib);
	// Checksums are signed, so 0xDEADBEEF is stored as -559038737 and the expected value needs the
	// same conversion.
	EXPECT_EQ(upper->addon_info->depends[1], static_cast<int>(0xDEADBEEF));
	// An archive with an empty description still counts as an add-on; it just has no addon_info.
	// Code that reads the description has to test the pointer first.
	EXPECT_TRUE(Pak("addon_empty.pk4")->addon);
	EXPECT_EQ(Pak("addon_empty.pk4")->addon_info, nullptr);
	EXPECT_EQ(Pak("addon_bad.pk4")->addon_info, nullptr);
	bool warned = false;
	for (const std::string &w : TestCommon().warnings) {
		warned = warned || w == "file <addon.conf>, line 3: ParseAddonDef: no addonDef";
	}
	EXPECT_TRUE(warned);
	for (const char *name : { "addon_a.pk4", "addon_upper.pk4", "addon_empty.pk4", "addon_bad.pk4", "addon_lib.pk4" }) {
		EXPECT_FALSE(Pak(name)->addon_search) << name;
	}

	// Maps declared by add-ons; the key given twice keeps the last value.
	ASSERT_EQ(fsl.GetNumMaps(), 2);
	const zxDict *map = fsl.GetMapDecl(0);
	ASSERT_NE(map, nullptr);
	EXPECT_STREQ(map->GetString("path"), "maps/mymap");
	EXPECT_STREQ(map->GetString("name"), "Again");
	EXPECT_STREQ(map->GetString("players"), "4");
	EXPECT_STREQ(fsl.GetMapDecl(1)->GetString("size"), "2");
	// With two maps the valid numbers are 0 and 1; one past the end and a negative number both
	// give null.
	EXPECT_EQ(fsl.GetMapDecl(2), nullptr);
	EXPECT_EQ(fsl.GetMapDecl(-1), nullptr);
	char shot[256];
	// The name is given with its ".map" extension and still finds the add-on's picture. A map
	// without one gets the default picture.
	fsl.FindMapScreenshot("maps/mymap.map", shot, sizeof(shot));
	EXPECT_STREQ(shot, "guis/assets/splash/addon/mymap.tga");
	fsl.FindMapScreenshot("maps/nothumb.map", shot, sizeof(shot));
	EXPECT_STREQ(shot, "guis/assets/splash/pdtempa");

	// A scheduled add-on joins at the next restart and brings its dependency.
	EXPECT_EQ(fsl.FindFile("upper.cfg", true), FIND_ADDON);
	TestCommon().Reset();
	fsl.Restart();
	const std::string dir = Fix().root + "/addons/base/";
	char line[512];
	snprintf(line, sizeof(line), "Addon pk4 %saddon_upper.pk4 0x%x depends on pak %saddon_lib.pk4 0x%x, will be searched",
			 dir.c_str(), Sum("addons/base/addon_upper.pk4"), dir.c_str(), lib);
	EXPECT_TRUE(PrintedLine(line)) << Printed();
	snprintf(line, sizeof(line), "Addon pk4 %saddon_upper.pk4 0x%x depends on unknown pak 0xdeadbeef", dir.c_str(),
			 Sum("addons/base/addon_upper.pk4"));
	// A dependency that no archive satisfies is reported, but does not keep the add-on or its
	// other dependency from being searched.
	EXPECT_TRUE(PrintedLine(line)) << Printed();
	EXPECT_TRUE(Pak("addon_upper.pk4")->addon_search);
	EXPECT_TRUE(Pak("addon_lib.pk4")->addon_search);
	// addon_a depends on addon_lib as well, but dependencies are followed from the add-on to what
	// it needs and not back.
	EXPECT_FALSE(Pak("addon_a.pk4")->addon_search);
	EXPECT_EQ(ReadAll("lib.cfg"), "echo from_addon_lib\n");
	EXPECT_EQ(ReadAll("addon_a.cfg"), "<missing>");
	EXPECT_EQ(fsl.GetNumMaps(), 2); // searched or not, the maps are known
}

// Map declarations come first, under their declaration names.
TEST_F(PureTest, MapDeclarationsBeforeAddonMaps) {
	// The real manager with the map type alone, and one map declaration given its text.
	struct MapDecls {
		// Registration and shutdown are tied to the local object, so the declaration manager is
		// shut down however the test is left.
		MapDecls() { declManagerLocal.RegisterDeclType("mapDef", DECL_MAPDEF, zxDeclAllocator<zxDeclEntityDef>); }
		~MapDecls() { declManagerLocal.Shutdown(); }
	} decls;
	zxDecl *map = declManager->CreateNewDecl(DECL_MAPDEF, "maps/declared", "maps/declared.map");
	map->SetText("mapDef maps/declared { \"name\" \"Declared\" }");
	map->Invalidate();
	Start(Fix().root + "/addons");
	EXPECT_EQ(fsl.GetNumMaps(), 3);
	EXPECT_STREQ(fsl.GetMapDecl(0)->GetString("path"), "maps/declared");
	EXPECT_STREQ(fsl.GetMapDecl(0)->GetString("name"), "Declared");
	// The declared map takes number 0 and moves the add-on maps up by one: maps/mymap was number 0
	// without it and is 1 here.
	EXPECT_STREQ(fsl.GetMapDecl(1)->GetString("path"), "maps/mymap");
	EXPECT_EQ(fsl.GetMapDecl(3), nullptr);
}

TEST_F(PureTest, MutualDependenciesAreFollowedOnce) {
	Start(Fix().root + "/addons");
	pack_t *a = Pak("addon_a.pk4");
	pack_t *upper = Pak("addon_upper.pk4");
	// The descriptions are changed in memory alone. The two add-ons now depend on each other, and
	// upper names a twice, so a cycle and a duplicate are met in one pass.
	a->addon_info->depends.Clear();
	a->addon_info->depends.Append(upper->checksum);
	upper->addon_info->depends.Clear();
	upper->addon_info->depends.Append(a->checksum);
	upper->addon_info->depends.Append(a->checksum);
	// The add-on that starts the walk is already marked as searched, which is what ends the way
	// back from upper to it.
	a->addon_search = true;
	TestCommon().Reset();
	fsl.FollowAddonDependencies(a);
	EXPECT_TRUE(upper->addon_search);
	size_t lines = 0;
	// Starting one character after the last hit moves the search on. Just the step from a to upper
	// may print a line; the two entries that lead back to a print none.
	for (size_t at = Printed().find("will be searched"); at != std::string::npos;
		 at = Printed().find("will be searched", at + 1)) {
		lines++;
	}
	EXPECT_EQ(lines, 1u) << Printed();
}

TEST(AddonDef, MalformedDescriptionsWarnAndGiveNothing) {
	struct Case {
		const char *text;
		const char *warning; // null: no warning
		int depends;         // -1: no description
		int maps;
	};
	// A description is mostly all or nothing: an error in the map part discards the dependencies
	// read before it. A key given twice warns but keeps the map. "1A" and "0x1a" are the same
	// checksum and still count as two dependencies.
	const Case cases[] = {
		{ "addonDef { \"1A\" \"0x1a\" } mapDef maps/x { \"k\" \"v\" }", nullptr, 2, 1 },
		{ "addonDef {}", nullptr, 0, 0 },
		{ "nothing here", "file <addon.conf>, line 1: ParseAddonDef: no addonDef", -1, 0 },
		{ "addonDef", "file <addon.conf>, line 1: Expected {", -1, 0 },
		{ "addonDef { abc }", "file <addon.conf>, line 1: Expected quoted string, but found 'abc'", -1, 0 },
		{ "addonDef { \"xyz\" }", "file <addon.conf>, line 1: Could not parse checksum 'xyz'", -1, 0 },
		{ "addonDef { \"12\"", nullptr, -1, 0 },
		{ "addonDef { } mapDef", "file <addon.conf>, line 1: Expected map path", -1, 0 },
		{ "addonDef { } mapDef maps/x", "file <addon.conf>, line 1: Expected {", -1, 0 },
		{ "addonDef { } mapDef maps/x { key \"v\" }", "file <addon.conf>, line 1: Expected quoted string, but found 'key'",
		  -1, 0 },
		{ "addonDef { } mapDef maps/x { \"key\"", "file <addon.conf>, line 1: Unexpected end of file", -1, 0 },
		{ "addonDef { } mapDef maps/x { \"k\" \"1\" \"k\" \"2\"", "file <addon.conf>, line 1: 'k' already defined", 0, 1 },
	};
	zxCommon *saved = zxLib::common;
	// The parser is a static method that needs no started manager, but it warns through
	// zxLib::common, and this test has no fixture to set that up.
	zxLib::common = &TestCommon();
	for (const Case &c : cases) {
		TestCommon().Reset();
		addonInfo_t *info = zxFileSystemLocal::ParseAddonDef(c.text, static_cast<int>(strlen(c.text)));
		EXPECT_EQ(info == nullptr, c.depends == -1) << c.text;
		if (info) {
			EXPECT_EQ(info->depends.Num(), c.depends) << c.text;
			EXPECT_EQ(info->mapDecls.Num(), c.maps) << c.text;
		}
		if (c.warning) {
			ASSERT_EQ(TestCommon().warnings.size(), 1u) << c.text;
			EXPECT_EQ(TestCommon().warnings[0], c.warning);
		} else {
			EXPECT_TRUE(TestCommon().warnings.empty()) << c.text;
		}
		// The caller owns the description. For the refused texts the pointer is null, which delete
		// accepts.
		delete info;
	}
	zxLib::common = saved;
}
