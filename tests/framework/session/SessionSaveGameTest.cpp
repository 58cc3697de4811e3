// Saving and loading games through the session: file names, the refusals, the files
// written whole, quick saves and quick load, autosaves and the loads that fall back.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "framework/CmdSystem.h"
#include "framework/FileSystem.h"
#include "tests/framework/support/SessionSaveGameTestSupport.h"
#include "zxlib/CmdArgs.h"

namespace {

using Lines = std::vector<std::string>;
using namespace zxSaveBytes;

// Adds two text checks to the save-game fixture. Both look at all the text gathered since the last
// Clear(), so a test clears first, or an earlier step's message could satisfy the check.
class SessionSaveGame : public zxSessionSaveGameTest {
protected:
	bool Has(const std::string &text) const { return Printed().find(text) != std::string::npos; }
	// The last line printed, the developer's lines before it aside.
	bool EndsWith(const std::string &text) const {
		// The size test comes first because the subtraction is unsigned and would wrap round when
		// less was printed than is looked for.
		return Printed().size() >= text.size() && Printed().compare(Printed().size() - text.size(), text.size(), text) == 0;
	}
};

// Each unwanted byte becomes one underscore and the text from the dot on goes: in "My Game: 1.5"
// the colon and the space give two, and ".5" is dropped. The accented letter is two bytes in
// UTF-8, so with the space, the tab and the "!" it makes five.
TEST(SessionSaveGameNames, ScrubbingKeepsOnlyPlainCharacters) {
	const struct {
		const char *name;
		const char *scrubbed;
	} cases[] = {
		{ "My Game: 1.5", "My_Game__1" },
		{ "a'b,c.d~e!f@g#h$i%j&k*l(m)n[o]p{q}r<s>t\\u|v/w=x?y+z;A:B-C\"D.sav",
		  "a_b_c_d_e_f_g_h_i_j_k_l_m_n_o_p_q_r_s_t_u_v_w_x_y_z_A_B_C_D" },
		// A caret before another character is a colour escape.
		{ "up^", "up_" },
		{ "^1Red^7Name", "RedName" },
		{ "caf\xc3\xa9 \t!", "caf_____" },
		{ "Plain_09`", "Plain_09`" },
	};
	for (const auto &c : cases) {
		zxStr name = c.name;
		zxSessionLocal::ScrubSaveGameFileName(name);
		EXPECT_STREQ(name.c_str(), c.scrubbed) << c.name;
	}
}

// Several reasons to refuse hold at once, and the message that appears shows which is tested
// first: no game, then net play, then a dead player, then drive space.
TEST_F(SessionSaveGame, RefusalsComeInOrderAndWriteNothing) {
	zxAsyncNetwork::server.active = true;
	module.persistent.Set("health", "0");
	s.driveFreeSpace = [](const char *) { return 24; };
	Clear();
	EXPECT_FALSE(s.SaveGame("s"));
	EXPECT_EQ(Printed(), "Not playing a game.\n");

	zxAsyncNetwork::server.active = false;
	StartMap();
	zxAsyncNetwork::server.active = true;
	Clear();
	EXPECT_FALSE(s.SaveGame("s"));
	EXPECT_EQ(Printed(), "Can't save during net play.\n");
	zxAsyncNetwork::server.active = false;

	// The two boxes wait for their answer.
	const struct {
		const char *message;
		const char *boxMessage;
		const char *boxTitle;
	} boxes[] = {
		{ "You must be alive to save the game\n", "T#str_04311", "T#str_04312" },
		{ "Not enough drive space to save the game\n", "T#str_04313", "T#str_04314" },
	};
	// On the first pass the player is dead and the drive is short of space, and only the death is
	// reported. Setting health to 1 at the end of the pass lets the second one reach the space
	// check.
	for (const auto &b : boxes) {
		// The answer is queued beforehand, since SaveGame does not return until the box is closed;
		// one menu frame is enough to take it.
		Queue(msg, { "stop" });
		menuCommon.frames = 0;
		Clear();
		EXPECT_FALSE(s.SaveGame("s"));
		EXPECT_NE(Printed().find(b.message), std::string::npos) << Printed();
		EXPECT_STREQ(msg->GetStateString("message"), b.boxMessage);
		EXPECT_STREQ(msg->GetStateString("title"), b.boxTitle);
		EXPECT_EQ(menuCommon.frames, 1);
		module.persistent.Set("health", "1");
	}
	EXPECT_EQ(Files(), Lines{});

	// 24 was refused above and 25 passes, which pins the limit from both sides.
	s.driveFreeSpace = [](const char *) { return 25; };
	EXPECT_TRUE(s.SaveGame("s"));
	EXPECT_EQ(Files(), (Lines{ "s.save", "s.txt" }));
}

TEST_F(SessionSaveGame, ASaveHoldsTheHeaderTheDescriptionAndThePreview) {
	StartMap();
	// Drops the calls made while the map started, so that the list checked below holds only those
	// of the save.
	Calls();
	ASSERT_TRUE(s.SaveGame("My \"Game\"\\1"));
	EXPECT_TRUE(s.syncNextGameFrame);
	EXPECT_EQ(Files(), (Lines{ "My__Game__1.save", "My__Game__1.txt" }));
	std::string header = Str("Norv") + Int(114) + Str("box");
	// A dictionary is written for each of 32 player slots, though only one player is in the game.
	for (int i = 0; i < 32; i++) {
		header += Dict({ { "health", "100" } });
	}
	// The whole file is compared, so this also shows that nothing follows the player dictionaries
	// here.
	EXPECT_EQ(Saved("My__Game__1.save"), header);
	// The description keeps the name as typed, with its quotes and backslash escaped, while the
	// file name is scrubbed. The third line is empty because a preview picture was captured.
	EXPECT_EQ(Saved("My__Game__1.txt"), "\"My \\\"Game\\\"\\\\1\"\n\"The Box\"\n\"\"\n");
	// The game's world pauses for the save and plays again after it.
	EXPECT_EQ(Calls({ "render CropRenderSize 320", "render CaptureRenderToFile", "render UnCrop", "game Draw", "soundWorld",
					  "SetPlayingSoundWorld" }),
			  (Lines{ "soundWorld 1 Pause", "SetPlayingSoundWorld 0", "render CropRenderSize 320 240", "game Draw 0",
					  "render CaptureRenderToFile savegames/My__Game__1.tga fixAlpha", "render UnCrop",
					  "SetPlayingSoundWorld 1", "soundWorld 1 UnPause" }));
}

TEST_F(SessionSaveGame, AFileThatDoesNotOpenFailsTheSaveAndKeepsWhatWasWritten) {
	StartMap();
	const std::string savePath = cvarSystem->GetCVarString("fs_savepath");
	// Nobody can create a folder under /proc, not even root, so opening a file there fails
	// whatever rights the test runs with.
	const char *const nowhere = "/proc/norv-nowhere";

	cvarSystem->SetCVarString("fs_savepath", nowhere);
	Clear();
	EXPECT_FALSE(s.SaveGame("s"));
	EXPECT_TRUE(Has("Failed to open save file 'savegames/s.save'")) << Printed();
	cvarSystem->SetCVarString("fs_savepath", savePath.c_str());
	EXPECT_EQ(Files(), Lines{});

	// The capture runs after the save file is opened and before the description file is. Moving
	// the path at that moment makes only the second open fail.
	render.onCaptureToFile = [&] { cvarSystem->SetCVarString("fs_savepath", nowhere); };
	Calls();
	Clear();
	EXPECT_FALSE(s.SaveGame("s"));
	EXPECT_TRUE(Has("Failed to open description file 'savegames/s.txt'")) << Printed();
	cvarSystem->SetCVarString("fs_savepath", savePath.c_str());
	EXPECT_EQ(Files(), Lines{ "s.save" });
	// The early return must still release the sound world, or the game would stay silent after a
	// failed save.
	EXPECT_EQ(Calls({ "soundWorld 1 UnPause" }), Lines{ "soundWorld 1 UnPause" });
}

TEST_F(SessionSaveGame, AWriteThatFailsHalfWayKeepsTheEarlierSave) {
	StartMap();
	Put("s.save", "old");
	Put("s.txt", "\"old\"\n\"\"\n\"\"\n");
	// A lowered hard limit cannot be raised again without privileges and would hold for every
	// later test, so it is set in a child. The files it leaves are on the shared disk, where the
	// parent checks them.
	const zxChildResult child = RunInChild([this] {
		// 64 bytes is less than the player dictionaries take, so the write breaks off inside the
		// save file. The child's output goes to a pipe, which this limit does not touch.
		const struct rlimit limit = { 64, 64 };
		// Without this the signal would kill the child at the limit; ignored, it lets the write
		// return an error that SaveGame can report.
		signal(SIGXFSZ, SIG_IGN);
		setrlimit(RLIMIT_FSIZE, &limit);
		const bool saved = s.SaveGame("s");
		fflush(stdout);
		// Status 0 means the save was refused, as wanted. _exit skips the stdio buffers, hence the
		// flush before it.
		_exit(saved ? 1 : 0);
	});
	EXPECT_EQ(child.exitCode, 0) << child.output;
	EXPECT_NE(child.output.find("Failed to write save file 'savegames/s.save'"), std::string::npos) << child.output;
	EXPECT_EQ(Saved("s.save"), "old");
	// The listing also shows that no half-written file is left beside the old pair.
	EXPECT_EQ(Files(), (Lines{ "s.save", "s.txt" }));
}

// A free slot wins over an older used one: with stamps 100 and 200 in slots 1 and 2, slot 3 is
// taken. With 400, 100, 300, 200 all four are used and slot 2 is the oldest; among equal stamps
// the lowest slot wins.
TEST_F(SessionSaveGame, AQuickSaveTakesTheFirstFreeSlotElseTheOldest) {
	const struct {
		const char *what;
		std::vector<time_t> stamps; // of slots 1, 2, ...
		const char *chosen;
	} cases[] = {
		{ "slots 1 and 2 used", { 100, 200 }, "QuickSave3" },
		{ "all used", { 400, 100, 300, 200 }, "QuickSave2" },
		{ "a tie", { 300, 200, 200, 200 }, "QuickSave2" },
		{ "none used", {}, "QuickSave" },
	};
	cvarSystem->SetCVarInteger("com_numQuicksaves", 4);
	StartMap();
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		std::filesystem::remove_all(Folder());
		for (size_t i = 0; i < c.stamps.size(); i++) {
			// The first slot has no number in its name; the second is "QuickSave2".
			Put(i == 0 ? "QuickSave.save" : "QuickSave" + std::to_string(i + 1) + ".save", "old", c.stamps[i]);
		}
		s.guiGameStatus->SetStateInt("messagetype", 0);
		Clear();
		ASSERT_TRUE(s.QuickSave());
		EXPECT_TRUE(EndsWith(std::string("\n") + c.chosen + "\n")) << Printed();
		// The tag takes eight bytes, its length and four letters; finding it shows that "old" was
		// overwritten.
		EXPECT_EQ(Saved(std::string(c.chosen) + ".save").substr(0, 8), Str("Norv"));
		EXPECT_STREQ(s.guiGameStatus->GetStateString("messagetype"), "1");
		EXPECT_GT(s.postSaveTimer, 0);
	}
	// "saveGame" with "QUICK" is a quick save too.
	std::filesystem::remove_all(Folder());
	Clear();
	Session_SaveGame_f(zxCmdArgs("saveGame QUICK", false));
	EXPECT_TRUE(EndsWith("\nQuickSave\n")) << Printed();
	Clear();
	Session_SaveGame_f(zxCmdArgs("saveGame named", false));
	EXPECT_TRUE(EndsWith("\nSaved named\n")) << Printed();
	EXPECT_EQ(Files(), (Lines{ "QuickSave.save", "QuickSave.txt", "named.save", "named.txt" }));
}

// The files hold no valid save, so the load stops at the tag and its message names the slot that
// was picked, without a map being started. Slots 2 and 3 share the newest stamp, and the lower one
// is taken.
TEST_F(SessionSaveGame, AQuickLoadAsksFirstAndLoadsTheNewestSlotOnTheSecondRequest) {
	cvarSystem->SetCVarInteger("com_numQuicksaves", 4);
	Put("QuickSave.save", "bad", 100);
	Put("QuickSave2.save", "bad", 300);
	Put("QuickSave3.save", "bad", 300);
	Clear();
	EXPECT_FALSE(s.QuickLoad());
	EXPECT_STREQ(s.guiGameStatus->GetStateString("messagetype"), "2");
	EXPECT_TRUE(s.guiGameStatus->State().FindKey("saveKey"));
	EXPECT_TRUE(s.guiGameStatus->State().FindKey("keymaterial"));
	EXPECT_TRUE(s.guiGameStatus->State().FindKey("keywide"));
	EXPECT_TRUE(s.reallyWantsLoad);
	// The first request only puts the question; no save has been tried yet.
	EXPECT_FALSE(Has("savegame")) << Printed();

	// This also returns false, but now because the file is bad. The question is withdrawn all the
	// same.
	EXPECT_FALSE(s.QuickLoad());
	EXPECT_TRUE(Has("Attempted to load an invalid savegame: savegames/QuickSave2.save")) << Printed();
	EXPECT_STREQ(s.guiGameStatus->GetStateString("messagetype"), "0");
	EXPECT_FALSE(s.reallyWantsLoad);
	EXPECT_EQ(s.postSaveTimer, 0);
}

TEST_F(SessionSaveGame, AMapStartedForPlayIsAutosavedWithoutAPreview) {
	const struct {
		const char *what;
		bool devmap;
		bool disabled;
		bool saved;
	} cases[] = {
		{ "a new game", false, false, true },
		{ "map or devmap", true, false, false },
		{ "autosaves off", false, true, false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		std::filesystem::remove_all(Folder());
		cvarSystem->SetCVarBool("com_disableAutoSaves", c.disabled);
		Calls();
		StartMap(c.devmap);
		EXPECT_EQ(Calls({ "render CropRenderSize 320", "render CaptureRenderToFile" }), Lines{});
		if (!c.saved) {
			EXPECT_EQ(Files(), Lines{});
			continue;
		}
		EXPECT_EQ(Files(), (Lines{ "Autosave_box.save", "Autosave_box.txt" }));
		// With no preview captured, the third line names the map's loading picture instead.
		EXPECT_EQ(Saved("Autosave_box.txt"), "\"^3AutoSave:^0 The Box\"\n\"The Box\"\n\"guis/assets/loading/box\"\n");
	}
	// A map without a definition goes by its own name in the title.
	EXPECT_STREQ(s.GetAutoSaveName("nodef").c_str(), "^3AutoSave:^0 nodef");
}

TEST_F(SessionSaveGame, LoadsThatFailOrFallBackToAFreshStart) {
	const std::vector<std::pair<std::string, std::string>> info = { { "health", "77" } };
	const struct {
		const char *name;
		std::string bytes; // none: no file
		// What the game module answers when asked to restore the state.
		bool restores;
		// True whenever the map was started, even if the saved state was not used.
		bool result;
		const char *message;
		bool fresh; // the map starts without the saved state
	} cases[] = {
		{ "missing", "", false, false, "Couldn't open savegame file savegames/missing.save", false },
		{ "badtag", Header("Nope", 114, "box", info), false, false,
		  "Attempted to load an invalid savegame: savegames/badtag.save", false },
		{ "v15", Header("Norv", 15, "box", info), true, true,
		  "Savegame Version mismatch: aborting loadgame and starting level with persistent data", true },
		{ "v115", Header("Norv", 115, "box", info), true, true,
		  "Savegame Version mismatch: aborting loadgame and starting level with persistent data", true },
		{ "restorefails", Header("Norv", 114, "box", info), false, true,
		  "Loading savegame failed, will restart the map with the player persistent data!", true },
		{ "nomap", Header("Norv", 114, "", info), true, false, "savegame has no map: savegames/nomap.save", false },
		{ "longmap", Str("Norv") + Int(114) + Int(1000000) + "box", true, false,
		  "Attempted to load an invalid savegame: savegames/longmap.save: bad count", false },
		{ "manykeys", Str("Norv") + Int(114) + Str("box") + Int(1000) + std::string("a\0b\0", 4), true, false,
		  "Attempted to load an invalid savegame: savegames/manykeys.save: bad count", false },
		{ "cut", Header("Norv", 114, "box", info).substr(0, 40), true, false,
		  "Attempted to load an invalid savegame: savegames/cut.save: bad count", false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		if (!c.bytes.empty()) {
			Put(std::string(c.name) + ".save", c.bytes);
		}
		module.restores = c.restores;
		// The marker must survive a refused load: the player data may be replaced only once the
		// whole header has been read.
		s.mapSpawnData.persistentPlayerInfo[0].Clear();
		s.mapSpawnData.persistentPlayerInfo[0].Set("kept", "1");
		Calls();
		Clear();
		EXPECT_EQ(s.LoadGame(c.name), c.result);
		EXPECT_TRUE(Has(c.message)) << Printed();
		const Lines calls = Calls({ "game InitFrom" });
		if (c.result) {
			// A wrong version, older or newer, goes straight to a new map. With the right version
			// the game is asked to restore first, and the new map follows only when it declines.
			const Lines expected = c.fresh && c.restores ? Lines{ "game InitFromNewMap maps/box.map rw sw" }
														 : Lines{ "game InitFromSaveGame maps/box.map",
																  "game InitFromNewMap maps/box.map rw sw" };
			EXPECT_EQ(calls, expected);
			// The persistent data comes from the file.
			EXPECT_STREQ(s.mapSpawnData.persistentPlayerInfo[0].GetString("health"), "77");
		} else {
			EXPECT_EQ(calls, Lines{});
			EXPECT_STREQ(s.mapSpawnData.persistentPlayerInfo[0].GetString("kept"), "1");
		}
		EXPECT_FALSE(s.loadingSaveGame);
		EXPECT_EQ(s.savegameFile, nullptr);
	}
}

TEST_F(SessionSaveGame, LoadGameCompletesTheNamesOfTheSaves) {
	Put("first.save", "x");
	Put("second.save", "x");
	Put("notes.txt", "x");
	// The callback is a plain function pointer, so the lambda can capture nothing and needs a
	// static to write to. That outlives the test, hence the clear.
	static Lines completed;
	completed.clear();
	// Completion needs the real command system, not the fixture's recording one, which is put back
	// afterwards.
	cmdSystem = savedCmd;
	zxCmdSystem::ArgCompletion_SaveGame(zxCmdArgs("loadGame ", false),
										[](const char *s) { completed.push_back(s); });
	cmdSystem = &buffer;
	std::sort(completed.begin(), completed.end());
	EXPECT_EQ(completed, (Lines{ "loadGame first.save", "loadGame second.save" }));
}

TEST_F(SessionSaveGame, ALoadThatAnErrorEndsLeavesNoSaveOpen) {
	Put("gone.save", Header("Norv", 114, "gone"));
	// The game would accept a restore, so a save left open by the error would show up below as
	// InitFromSaveGame.
	module.restores = true;
	EXPECT_THROW(s.LoadGame("gone"), zxException);
	EXPECT_TRUE(Has("couldn't load maps/gone")) << Printed();
	EXPECT_FALSE(s.loadingSaveGame);
	EXPECT_EQ(s.savegameFile, nullptr);
	// The next map starts afresh.
	Calls();
	StartMap();
	EXPECT_EQ(Calls({ "game InitFrom" }), Lines{ "game InitFromNewMap maps/box.map rw sw" });
}

TEST_F(SessionSaveGame, ASaveThatRestoresStartsTheMapWithoutAFreshPlayer) {
	StartMap();
	ASSERT_TRUE(s.SaveGame("s"));
	module.restores = true;
	module.frames = 0;
	s.guiGameStatus->SetStateInt("messagetype", 1);
	Calls();
	Clear();
	EXPECT_TRUE(s.LoadGame("s"));
	// The filter also covers spawning and server info, so the single line left shows that neither
	// was called.
	EXPECT_EQ(Calls({ "game InitFrom", "game SpawnPlayer", "game SetServerInfo" }),
			  Lines{ "game InitFromSaveGame maps/box.map" });
	EXPECT_EQ(module.frames, 0);
	EXPECT_TRUE(Has("loading a v114 savegame\n")) << Printed();
	EXPECT_FALSE(Has("WARNING")) << Printed();
	EXPECT_STREQ(s.mapSpawnData.serverInfo.GetString("si_gameType"), "singleplayer");
	EXPECT_STREQ(s.guiGameStatus->GetStateString("messagetype"), "0");
	EXPECT_EQ(s.GetSaveGameVersion(), 114);
	EXPECT_EQ(s.GetActiveMenu(), nullptr);

	// Net play refuses before anything opens.
	zxAsyncNetwork::server.active = true;
	Clear();
	EXPECT_FALSE(s.LoadGame("s"));
	// The text is compared whole, so the "loading a v114 savegame" line is shown to be absent too.
	EXPECT_EQ(Printed(), "Can't load during net play.\n");
}

} // namespace
