// Loading, refusing and unloading game modules, and calls from a module through every
// engine interface it is handed.

#include <gtest/gtest.h>

#include <string>

#include "framework/GameInterface.h"
#include "framework/KeyInput.h"
#include "sys/SysLocal.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tests/support/TestFileSystem.h"

namespace {

// The two parts are joined with no separator, so any slash between them must come from
// NORV_TEST_MODULE_DIR itself.
std::string TestModule(const char *name) {
	return std::string(NORV_TEST_MODULE_DIR) + name + ".so";
}

// The # flag adds the 0x prefix for nonzero values only: 255 gives "0xff" but 0 gives plain "0".
std::string Hex(int value) {
	char text[32];
	snprintf(text, sizeof(text), "%#x", value);
	return text;
}

// The search resumes one character past the start of each match, so overlapping matches count too:
// "aa" is found twice in "aaa". An empty pattern would match at each position and count the length
// plus one.
size_t Count(const std::string &text, const std::string &what) {
	size_t n = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
		n++;
	}
	return n;
}

// The module gets the real services object and the test file system.
class GameModuleTest : public zxFrameworkTest {
protected:
	// The base fixture goes first, so the pointers saved here are the ones it left in place. The
	// swap has to come before a test loads a module, because the module is handed the engine's
	// interfaces at load time.
	void SetUp() override {
		zxFrameworkTest::SetUp();
		savedSys = sys;
		savedFileSystem = fileSystem;
		sys = &sysLocal;
		fileSystem = &TestFileSystem();
	}
	// Unloading comes first, while sys and fileSystem still point at the objects the module was
	// given. Tests that have already unloaded, or never loaded here, reach this call too, so
	// unloading with no module present has to be harmless.
	void TearDown() override {
		commonLocal.UnloadGameDLL();
		sys = savedSys;
		fileSystem = savedFileSystem;
		zxFrameworkTest::TearDown();
	}

private:
	zxSys *savedSys = nullptr;
	zxFileSystem *savedFileSystem = nullptr;
};

} // namespace

// The cases fail at successive stages: no path, a file that cannot be opened as a library, a
// library without the entry point, and last the version check. A null record is expected to give
// the version message, so it must be caught before a field is read through it.
TEST_F(GameModuleTest, RefusedModulesEndTheProcessWithTheirMessage) {
	const struct {
		std::string path;
		const char *message;
	} cases[] = {
		{ "", "couldn't find game dynamic library" },
		{ TestModule("missing"), "couldn't load game dynamic library" },
		{ NORV_NOT_A_LIBRARY, "couldn't load game dynamic library" },
		{ TestModule("no_api"), "couldn't find game DLL API" },
		{ TestModule("version12"), "wrong game DLL API version" },
		{ TestModule("version14"), "wrong game DLL API version" },
		{ TestModule("null_record"), "wrong game DLL API version" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.path);
		// A refusal ends the process, so each load runs in a child and the test itself survives to
		// check the exit code and the collected output.
		const zxChildResult result = RunInChild([&] {
			cvarSystem->SetCVarBool("developer", true);
			zxCommonLocalTestAccess::LoadGameModule(c.path.c_str());
		});
		EXPECT_TRUE(result.exited);
		EXPECT_EQ(result.exitCode, 1);
		// A search is used instead of equality because the output may hold other lines, such as
		// the loading line checked next.
		EXPECT_NE(result.output.find(std::string("Sys_Error: ") + c.message), std::string::npos) << result.output;
		// With an empty path there is no library to name, so the loading line is only looked for
		// when a path was given.
		if (!c.path.empty()) {
			EXPECT_NE(result.output.find("Loading game DLL: '" + c.path + "'"), std::string::npos) << result.output;
		}
	}
}

// A record without a game is still a valid load: gameEdit is set and the library handle is kept.
// Neither the load nor the unload may call through game here, as it is null and the call would
// crash the test.
TEST_F(GameModuleTest, NullGameIsAcceptedAndNeverCalled) {
	zxCommonLocalTestAccess::LoadGameModule(TestModule("null_game").c_str());
	EXPECT_EQ(game, nullptr);
	EXPECT_NE(gameEdit, nullptr);
	EXPECT_NE(zxCommonLocalTestAccess::GameDLL(), 0u);
	commonLocal.UnloadGameDLL();
	EXPECT_EQ(gameEdit, nullptr);
	EXPECT_EQ(zxCommonLocalTestAccess::GameDLL(), 0u);
}

TEST_F(GameModuleTest, OurModuleDeclaresItsVariablesAndTakesBackItsCompletions) {
	zxCommonLocalTestAccess::LoadGameModule(NORV_GAME_MODULE);
	ASSERT_NE(game, nullptr);
	EXPECT_NE(gameEdit, nullptr);
	for (const char *name : { "g_decals", "g_projectileLights", "g_doubleVision", "g_muzzleFlash" }) {
		SCOPED_TRACE(name);
		const zxCVar *var = cvarSystem->Find(name);
		ASSERT_NE(var, nullptr);
		EXPECT_STREQ(var->GetString(), "1");
		// Masking leaves other flags free to differ; only these three bits must all be set.
		EXPECT_EQ(var->GetFlags() & (CVAR_GAME | CVAR_ARCHIVE | CVAR_BOOL), CVAR_GAME | CVAR_ARCHIVE | CVAR_BOOL);
		EXPECT_NE(var->GetValueCompletion(), nullptr);
	}
	const zxCVar *mode = cvarSystem->Find("g_editEntityMode");
	ASSERT_NE(mode, nullptr);
	// CVAR_ARCHIVE is in the mask but not in the expected value, so this also proves that the flag
	// is clear and the edit mode is not kept in the configuration.
	EXPECT_EQ(mode->GetFlags() & (CVAR_GAME | CVAR_INTEGER | CVAR_ARCHIVE), CVAR_GAME | CVAR_INTEGER);
	EXPECT_EQ(mode->GetInteger(), 0);
	// Up to 4, the particle editor's emitters.
	cvarSystem->SetCVarInteger("g_editEntityMode", 7);
	// The value 7 is clamped to 4. It is read through the pointer found before the change, so
	// setting a variable must update its record in place.
	EXPECT_EQ(mode->GetInteger(), 4);
	cvarSystem->SetCVarInteger("g_editEntityMode", 0);

	// Neutral answers of a game without rules.
	EXPECT_EQ(game->HandleESC(nullptr), ESC_MAIN);
	char reason[1024] = "x";
	EXPECT_EQ(game->ServerAllowClient(0, "", "", "", reason), ALLOW_YES);
	const gameReturn_t ret = game->RunFrame(nullptr, 0);
	// An empty session command leaves the engine nothing to carry out after the frame.
	EXPECT_EQ(ret.sessionCommand[0], '\0');
	EXPECT_FALSE(ret.syncNextGameFrame);

	commonLocal.UnloadGameDLL();
	EXPECT_EQ(game, nullptr);
	// The records stay; nothing in them points into the unloaded library.
	const zxCVar *decals = cvarSystem->Find("g_decals");
	ASSERT_NE(decals, nullptr);
	// The completion was set while the module was loaded. Its code goes away with the library, so
	// a pointer left here would send the next completion into unmapped memory.
	EXPECT_EQ(decals->GetValueCompletion(), nullptr);
	EXPECT_STREQ(decals->GetString(), "1");
}

// The variables are set before the load because the module reads them while it starts: "gm get
// [hello] 1 42 0.25" echoes the four gm_in values. gm_cmdvar and gm_dict start as "before", so the
// later checks can tell that the module changed them.
TEST_F(GameModuleTest, ModuleCallsReachEverySlotOfTheEngineInterfaces) {
	Run("bind F9 gm_bound\n"
		"set gm_in_s hello; set gm_in_b 1; set gm_in_i 42; set gm_in_f 0.25\n"
		"set gm_cmdvar before; set gm_dict before\n");
	// Drops what the setup printed, so that the transcript begins with "gm init".
	Clear();
	zxCommonLocalTestAccess::LoadGameModule(TestModule("calls").c_str());
	ASSERT_NE(game, nullptr);
	// The transcript is compared whole, so the order of the module's calls matters and a new print
	// in the module needs its line at the same place here. The warning stands twice, once when
	// raised and once in the summary. The read returns 21, the length of "written by the module".
	// Only the processor value depends on the machine, so it is computed.
	const std::string expected =
		"gm init\n"
		"gm printf 1\n"
		"gm vprintf 2\n"
		"gm initialized 1\n"
		"^8gm dprintf\n"
		"^3WARNING: ^8gm dwarning\n"
		"^3WARNING: ^1gm warning\n"
		"----- Warnings -----\n"
		"during gm caption...\n"
		"^3WARNING: ^1gm warning\n"
		"----- 1 warning -----\n"
		"gm redirected [into the buffer]\n"
		"gm binding [gm_bound]\n"
		"gm button 0 key 0 openal 1 language 1\n"
		"gm registry 1 found [5]\n"
		"gm get [hello] 1 42 0.25\n"
		"gm modified 1 then 0\n"
		"gm reset 5\n"
		"gm dict [5]\n"
		"gm variable completions 11\n"
		"gm variable argument [gm_probe 0]\n"
		"gm command [buffered]\n"
		"gm command [tokenised]\n"
		"gm command completions 1\n"
		"gm command argument [gm_command 1] post-reload 0\n"
		"gm sys [lib.so] button 1 1 1 move 3 3 -4\n"
		"gm lcd 0 0 0 7 lock 1 1\n"
		"enabling Flush-To-Zero mode\n"
		"enabling Denormals-Are-Zero mode\n"
		"disabling Flush-To-Zero mode\n"
		"disabling Denormals-Are-Zero mode\n"
		"gm fpu 0x8040 0 cpu " +
		Hex(Sys_GetProcessorId()) + "\n"
									"gm dll 1\n"
									"gm read 21 [written by the module]\n"
									"gm open 21\n"
									"gm explicit 21\n"
									"gm network 0 0 0 0 0 0 0 0 0 0 0 0\n";
	EXPECT_EQ(Printed(), expected);

	// Effects the engine sees by itself.
	EXPECT_STREQ(cvarSystem->GetCVarString("gm_s"), "text");
	EXPECT_TRUE(cvarSystem->GetCVarBool("gm_b"));
	EXPECT_EQ(cvarSystem->GetCVarInteger("gm_i"), 7);
	EXPECT_FLOAT_EQ(cvarSystem->GetCVarFloat("gm_f"), 2.5f);
	EXPECT_STREQ(cvarSystem->GetCVarString("gm_cmdvar"), "by_command");
	EXPECT_STREQ(cvarSystem->GetCVarString("gm_dict"), "from-dict");
	// The two files come from different writers: this one must use "seta", the next one plain
	// "set", for the same variable and value.
	EXPECT_NE(TestFileSystem().DiskFile("gm_flagged.cfg").find("seta gm_probe \"5\""), std::string::npos);
	EXPECT_NE(TestFileSystem().DiskFile("gm_variables.cfg").find("set gm_probe \"5\""), std::string::npos);
	EXPECT_EQ(TestFileSystem().DiskFile("gm_explicit.txt"), "explicit");
	EXPECT_EQ(Run("gm_command typed\n"), "gm command [typed]\n");
	// Counting the handler's text allows other output, such as a complaint about an unknown
	// command.
	EXPECT_EQ(Count(Run("gm_removed\n"), "gm command"), 0u);

	// Shut down once before the unload; its commands and completions go with it.
	Clear();
	commonLocal.UnloadGameDLL();
	// Equality shows that the shutdown ran exactly once and that the unload printed nothing else.
	EXPECT_EQ(Printed(), "gm shutdown\n");
	EXPECT_EQ(Count(Run("gm_command typed\n"), "gm command"), 0u);
	const zxCVar *probe = cvarSystem->Find("gm_probe");
	ASSERT_NE(probe, nullptr);
	// The variable outlives the module, but its completion must not.
	EXPECT_EQ(probe->GetValueCompletion(), nullptr);

	// Loaded anew, the module starts again.
	Clear();
	zxCommonLocalTestAccess::LoadGameModule(TestModule("calls").c_str());
	EXPECT_EQ(Count(Printed(), "gm init\n"), 1u);
	// The module is left loaded on purpose of the second start; TearDown unloads it.
	EXPECT_EQ(Run("gm_command again\n"), "gm command [again]\n");
}

// Slots are compared with si_maxPlayers, so 3 clients of 4 leave room and 4 of 4 do not. An empty
// password counts as wrong when the game has one set.
TEST_F(GameModuleTest, OurModuleAdmitsByItsSettingsKeepsUserInfoAndPrintsQuotedChatLines) {
	zxCommonLocalTestAccess::LoadGameModule(NORV_GAME_MODULE);
	ASSERT_NE(game, nullptr);
	struct Row {
		int numClients;
		const char *maxPlayers, *gamePassword, *password;
		allowReply_t reply;
		const char *reason;
	} rows[] = {
		{ 3, "4", "", "", ALLOW_YES, "" },
		{ 4, "4", "", "", ALLOW_NO, "server is full" },
		{ 0, "4", "secret", "nope", ALLOW_BADPASS, "wrong password" },
		{ 0, "4", "secret", "", ALLOW_BADPASS, "wrong password" },
		{ 0, "4", "secret", "secret", ALLOW_YES, "" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(std::to_string(row.numClients) + " " + row.gamePassword + " " + row.password);
		cvarSystem->SetCVarString("si_maxPlayers", row.maxPlayers);
		cvarSystem->SetCVarString("g_password", row.gamePassword);
		// Filled beforehand so that an admitted client must have its reason overwritten with an
		// empty string; a buffer left alone would still read "x".
		char reason[1024] = "x";
		EXPECT_EQ(game->ServerAllowClient(row.numClients, "127.0.0.1:27000", "guid", row.password, reason), row.reply);
		EXPECT_STREQ(reason, row.reason);
	}
	// Variables stay after the unload, so a password left here would carry over into later tests.
	cvarSystem->SetCVarString("g_password", "");

	char best[256];
	game->GetBestGameType("box", "deathmatch", best);
	EXPECT_STREQ(best, "deathmatch");

	zxDict info;
	info.Set("ui_name", "someone");
	game->SetUserInfo(3, info, false, false);
	ASSERT_NE(game->GetUserInfo(3), nullptr);
	EXPECT_STREQ(game->GetUserInfo(3)->GetString("ui_name"), "someone");
	game->ServerClientDisconnect(3);
	// Disconnecting drops the stored information, and the slot answers null as if it had never
	// been set.
	EXPECT_EQ(game->GetUserInfo(3), nullptr);

	// The server quotes the line as one argument; the game reads it back whole.
	zxStr quoted;
	// The line holds a quote and semicolons, so without quoting the command parser would split it
	// and run "quit" as a command of its own.
	zxCmdSystem::QuoteText("x\"; quit; \"^0 left", quoted);
	const std::string out = Run(std::string("addChatLine ") + quoted.c_str() + "\n");
	EXPECT_EQ(out, "x\"; quit; \"^0 left\n");
	commonLocal.UnloadGameDLL();
}

// The server reads "si_pure" from its server information: the switch must be one of ours,
// else "+set si_pure 1" makes a plain variable and the server stays open to any archive.
TEST_F(GameModuleTest, OurModulesPureSwitchReachesTheServerInformation) {
	zxCommonLocalTestAccess::LoadGameModule(NORV_GAME_MODULE);
	ASSERT_NE(game, nullptr);
	ASSERT_NE(cvarSystem->Find("si_pure"), nullptr);
	// The default of -1 tells a missing key from a switch that is off. A variable without the
	// server information flag would never reach the dictionary and give -1.
	EXPECT_EQ(cvarSystem->MoveCVarsToDict(CVAR_SERVERINFO)->GetInt("si_pure", "-1"), 0);
	cvarSystem->SetCVarString("si_pure", "1");
	EXPECT_EQ(cvarSystem->MoveCVarsToDict(CVAR_SERVERINFO)->GetInt("si_pure", "-1"), 1);
	// The record outlives the module, so the switch is put back by hand.
	cvarSystem->SetCVarString("si_pure", "0");
	commonLocal.UnloadGameDLL();
}

// The reply is "2;" followed by the URLs in the order of the request. Empty entries stay empty, so
// each URL keeps the position of its archive: ";a;;c" has four places and so does its answer. A
// base that already ends in a slash gets no second one.
TEST_F(GameModuleTest, OurModuleAnswersADownloadRequestWithOneUrlPerArchive) {
	zxCommonLocalTestAccess::LoadGameModule(NORV_GAME_MODULE);
	ASSERT_NE(game, nullptr);
	const std::string many = std::string(";") + std::string(300, 'a') + ";" + std::string(300, 'b') + ";" +
							 std::string(300, 'c') + ";" + std::string(300, 'd');
	struct Row {
		const char *base;
		std::string paks;
		bool answers;
		std::string reply;
	} rows[] = {
		{ "", ";base/a.pk4", false, "" },
		{ "http://h/files", ";base/a.pk4;;base/c.pk4", true, "2;;http://h/files/base/a.pk4;;http://h/files/base/c.pk4" },
		{ "http://h/", "base/game.pk4;base/a.pk4", true, "2;http://h/base/game.pk4;http://h/base/a.pk4" },
		{ "http://h", "", true, "2;" },
		// What does not fit the reply is left out from the end, whole URLs only.
		{ "http://h", many, true,
		  "2;;http://h/" + std::string(300, 'a') + ";http://h/" + std::string(300, 'b') + ";http://h/" +
			  std::string(300, 'c') },
	};
	for (const Row &row : rows) {
		// Cut to 40 characters, since the longest list has 1204.
		SCOPED_TRACE(std::string(row.base) + " " + row.paks.substr(0, 40));
		cvarSystem->SetCVarString("g_downloadBaseURL", row.base);
		char urls[1024] = "untouched";
		EXPECT_EQ(game->DownloadRequest("127.0.0.1:27000", "guid", row.paks.c_str(), urls), row.answers);
		// When the request is declined the buffer's content is left open, so it is not compared.
		if (row.answers) {
			EXPECT_EQ(std::string(urls), row.reply);
		}
	}
	cvarSystem->SetCVarString("g_downloadBaseURL", "");
	commonLocal.UnloadGameDLL();
}
