// Starting maps through the session: the order of the game module's calls, the managers'
// level loads, the byte estimates and the loading GUI, the wipes, the companion map, and
// the map commands' refusals.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/FileSystem.h"
#include "tests/framework/support/SessionTestSupport.h"
#include "tests/support/UserInterfaceDouble.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Lib.h"

namespace {

const char *const PROC = MINIMAL_PROC;

// Fixture that gives a test a small set of map files and puts back the console variables the tests
// change. A test that needs map definitions calls StartMaps again with their text, which replaces
// the set SetUp started.
class SessionMapChange : public zxSessionTest {
protected:
	void SetUp() override {
		zxSessionTest::SetUp();
		StartMaps();
	}
	void TearDown() override {
		// Character 4 picks the value to restore: it is 'w' only in "com_wipeSeconds", which goes
		// back to 1, while the other three go back to 0. A name added here whose fifth letter is
		// 'w' would get 1 too.
		for (const char *name : { "com_imageQuality", "com_updateLoadSize", "developer", "com_wipeSeconds" }) {
			cvarSystem->SetCVarString(name, name[4] == 'w' ? "1" : "0");
		}
		zxSessionTest::TearDown();
	}
	// The box map with its render file, and map definitions of other maps.
	void StartMaps(const std::string &defs = "") {
		// "nothere" has a map file but no render file, which the failing start relies on. "box"
		// has no definition unless defs names it, so it stands for the defaults.
		Start({ { "maps/box.map", "{ \"classname\" \"worldspawn\" }\n" },
				{ "maps/box.proc", PROC },
				{ "maps/nothere.map", "{ }\n" },
				{ "maps/defined.map", "{ }\n" },
				{ "maps/defined.proc", PROC },
				{ "def/maps.def", defs } });
		declManager->RegisterDeclFolder("def", ".def", DECL_ENTITYDEF);
	}
};

TEST_F(SessionMapChange, TheGameSeesTheMapStartInItsOrder) {
	Clear();
	Run("map box\n");
	std::vector<std::string> expected = { "game MapShutdown",
										  "game SetUserInfo 0",
										  "game SetPersistentPlayerInfo 0",
										  "game SetServerInfo box",
										  "game InitFromNewMap maps/box.map rw sw",
										  "game SpawnPlayer 0" };
	// Ten game frames run inside the map start itself, after the player is spawned, so they belong
	// to the expected order.
	expected.insert(expected.end(), 10, "game RunFrame");
	EXPECT_EQ(Calls({ "game" }), expected);
	EXPECT_TRUE(s.mapSpawned);
	EXPECT_FALSE(s.insideExecuteMapChange);
	EXPECT_STREQ(s.GetCurrentMapName(), "maps/box");
	EXPECT_NE(Printed().find("----- Map Initialization -----\nMap: box\n"), std::string::npos) << Printed();
	EXPECT_NE(Printed().find(" msec to load box\n"), std::string::npos) << Printed();
	// "map" starts in developer mode too (no autosave), with the developer variable off.
	EXPECT_STREQ(s.mapSpawnData.serverInfo.GetString("devmap"), "1");
	EXPECT_STREQ(s.mapSpawnData.serverInfo.GetString("si_gameType"), "singleplayer");
	EXPECT_FALSE(cvarSystem->GetCVarBool("developer"));
	// False for a start from the console; a map the game itself moves on to through a session
	// command gives true.
	EXPECT_FALSE(s.ShouldAppendLevel());
	// The loading screen fades into the map; the command buffer closes the menu.
	EXPECT_LT(s.wipeStartTic, s.wipeStopTic);
	EXPECT_FALSE(s.wipeHold);
	EXPECT_EQ(s.GetActiveMenu(), nullptr);

	Clear();
	// Without a map name nothing is loaded, and the two commands print one line between them.
	Run("map\ndevmap\n");
	EXPECT_EQ(Printed(), "Current Map: box\n");
}

TEST_F(SessionMapChange, ANewMapBracketsTheLevelLoadsAReloadOnlyTheGuis) {
	const std::vector<std::string> prefixes = { "declManager.", "render BeginLevelLoad", "render EndLevelLoad",
												"soundSystem.", "uiManager.", "GenerateAllInteractions" };
	// Taking the calls also empties the record, so each comparison below sees just the start
	// before it.
	Calls();
	Run("map box\n");
	const std::vector<std::string> fresh = {
		"declManager.BeginLevelLoad", "render BeginLevelLoad",		 "soundSystem.BeginLevelLoad",
		"uiManager.BeginLevelLoad",	  "uiManager.Reload 1",			 "render EndLevelLoad",
		"soundSystem.EndLevelLoad box", "declManager.EndLevelLoad", "uiManager.EndLevelLoad",
		"GenerateAllInteractions",
	};
	EXPECT_EQ(Calls(prefixes), fresh);
	EXPECT_EQ(s.bytesNeededForMapLoad, 209715200);

	// The same map again keeps the loaded level data: only the GUI manager is bracketed, and the
	// estimate falls from 200 MB to 30 MB (30 * 1024 * 1024).
	Run("map box\n");
	const std::vector<std::string> reload = { "uiManager.BeginLevelLoad", "uiManager.Reload 1", "uiManager.EndLevelLoad",
											  "GenerateAllInteractions" };
	EXPECT_EQ(Calls(prefixes), reload);
	EXPECT_EQ(s.bytesNeededForMapLoad, 31457280);
}

TEST_F(SessionMapChange, EstimatesAndTheLoadingGuiComeFromTheMapDefinition) {
	StartMaps("mapDef defined { \"name\" \"Defined Map\" \"devname\" \"defined (dev)\" \"size0\" \"1234\" "
			  "\"size2\" \"5678\" \"sulwalkmap\" \"None\" }\n"
			  "mapDef walker { \"sulwalkmap\" \"walker_sw\" }\n");
	// The quality picks the key "size<quality>", with -1 read as size0. A map without a definition
	// gets 200 MB, or 400 MB at quality 2. A definition lacking the key gives 0 and not the
	// default, as "defined" does at quality 3.
	const struct {
		const char *map;
		int quality;
		int bytes;
	} estimates[] = {
		{ "box", 0, 209715200 },	 { "box", 1, 209715200 },	  { "box", 2, 419430400 }, { "defined", 0, 1234 },
		{ "defined", -1, 1234 },	 { "defined", 2, 5678 },	  { "defined", 3, 0 },
	};
	for (const auto &e : estimates) {
		cvarSystem->SetCVarInteger("com_imageQuality", e.quality);
		EXPECT_EQ(s.GetBytesNeededForMapLoad(e.map), e.bytes) << e.map << " " << e.quality;
	}

	// The shown name falls back to the map's own name without a definition; with one it is "name",
	// or "devname" in developer mode.
	const struct {
		const char *map;
		bool developer;
		const char *friendlyName;
	} guis[] = { { "box", false, "box" }, { "defined", false, "Defined Map" }, { "defined", true, "defined (dev)" } };
	for (const auto &g : guis) {
		cvarSystem->SetCVarBool("developer", g.developer);
		s.LoadLoadingGui(g.map);
		ASSERT_NE(s.guiLoading, nullptr);
		EXPECT_STREQ(s.guiLoading->Name(), "guis/map/loading.gui");
		EXPECT_STREQ(s.guiLoading->GetStateString("friendlyname"), g.friendlyName) << g.map;
		EXPECT_STREQ(s.guiLoading->GetStateString("image"), va("guis/assets/loading/%s.tga", g.map));
		EXPECT_STREQ(s.guiLoading->GetStateString("map_loading"), "0");
	}
	// A map's own loading GUI, when there is one.
	uiManagerDouble.registered.Append("guis/map/box.gui");
	// The folder and the extension are dropped before the GUI is looked up, so "maps/box.map"
	// finds guis/map/box.gui.
	s.LoadLoadingGui("maps/box.map");
	EXPECT_STREQ(s.guiLoading->Name(), "guis/map/box.gui");

	// "None" is no companion map.
	EXPECT_EQ(s.GetSulwalkMapName("defined"), "");
	EXPECT_EQ(s.GetSulwalkMapName("walker"), "walker_sw");
	EXPECT_EQ(s.GetSulwalkMapName("box"), "");
}

TEST_F(SessionMapChange, TheLoadSizeIsWrittenUnderTheKeyItIsReadFrom) {
	StartMaps("mapDef defined { \"name\" \"Defined\" \"size0\" \"1\" }\n");
	const std::string file = running->fs.Root() + "/base/def/maps.def";
	// Quality -1 has to write to size0, the key it is read from; a "size-1" key would never be
	// read back.
	cvarSystem->SetCVarInteger("com_imageQuality", -1);
	s.SetBytesNeededForMapLoad("defined", 777);
	EXPECT_EQ(zxReadWholeFile(file), "mapDef defined { \"name\" \"Defined\" \"size0\" \"1\" }\n");

	cvarSystem->SetCVarBool("com_updateLoadSize", true);
	s.SetBytesNeededForMapLoad("defined", 777);
	s.SetBytesNeededForMapLoad("box", 888); // no definition: nothing to write
	// The whole definition is written out anew in its own layout, not patched in place, so the
	// one-line text becomes several lines.
	EXPECT_EQ(zxReadWholeFile(file), "\nmapDef defined {\n\t\"name\"\t\t\"Defined\"\n\t\"size0\"\t\t\"777\"\n}\n");
	EXPECT_EQ(s.GetBytesNeededForMapLoad("defined"), 777);
}

TEST_F(SessionMapChange, WipesLastTheirTicsAndCompleteAtOnceBeforeTheTimer) {
	com_ticNumber = 100;
	Calls();
	s.StartWipe("wipeMaterial", true);
	EXPECT_EQ(s.wipeStartTic, 100);
	// One second of wipe is 62 tics here: 100 + 62 = 162.
	EXPECT_EQ(s.wipeStopTic, 162);
	EXPECT_TRUE(s.wipeHold);
	const std::vector<std::string> capture = { "render CropRenderSize 640 480", "render CaptureRenderToImage _scratch",
											   "render UnCrop" };
	EXPECT_EQ(Calls({ "render" }), capture);

	render.recordDrawing = true;
	// The alpha is the elapsed share of the wipe: (131 - 100) / 62 = 0.5. At the stop tic an
	// unheld wipe draws nothing, while a held one goes on without a clamp: (193 - 100) / 62 = 1.5.
	const struct {
		int tic;
		bool hold;
		const char *colour;
	} draws[] = { { 131, false, "render SetColor4 1 1 1 0.5" },
				  { 162, false, nullptr },
				  { 193, true, "render SetColor4 1 1 1 1.5" } };
	for (const auto &d : draws) {
		com_ticNumber = d.tic;
		s.wipeHold = d.hold;
		s.DrawWipeModel();
		const auto calls = Calls({ "render" });
		if (d.colour) {
			const std::vector<std::string> expected = { d.colour, "render DrawStretchPic 0 0 640 480" };
			EXPECT_EQ(calls, expected) << d.tic;
		} else {
			EXPECT_TRUE(calls.empty()) << d.tic;
		}
	}

	// Before the tic timer runs there is one screen update, and the wipe is over.
	com_ticNumber = 0;
	s.StartWipe("wipeMaterial", true);
	const int frames = render.frames;
	s.CompleteWipe();
	EXPECT_EQ(render.frames, frames + 1);
	EXPECT_EQ(s.wipeStopTic, 0);
	s.ClearWipe();
	// A start not before the stop is what marks that no wipe is running.
	EXPECT_GE(s.wipeStartTic, s.wipeStopTic);
}

TEST_F(SessionMapChange, AMapWithoutItsRenderFileStopsTheSession) {
	// A map has to be running first, so that the failed start is seen to unload it.
	Run("map box\n");
	Calls();
	Clear();
	bool thrown = false;
	try {
		Run("map nothere\n");
	} catch (const zxException &) {
		thrown = true;
	}
	EXPECT_TRUE(thrown);
	EXPECT_NE(Printed().find("ERROR: couldn't load maps/nothere\n"), std::string::npos) << Printed();
	EXPECT_FALSE(s.mapSpawned);
	// The flag must be cleared although the start ended in an exception.
	EXPECT_FALSE(s.insideExecuteMapChange);
	EXPECT_EQ(Calls({ "game InitFromNewMap" }), std::vector<std::string>{});
	// The exception cut the run of the command buffer short; what is still queued runs here,
	// before TearDown.
	cmdSystem->ExecuteCommandBuffer();
}

TEST_F(SessionMapChange, ARunningServerKeepsItsMap) {
	zxAsyncNetwork::server.active = true;
	Calls();
	EXPECT_EQ(Run("map box\n"), "Server running, use si_map / serverMapRestart\n");
	// The server is static and outlives the test, so the flag is reset before the remaining
	// checks.
	zxAsyncNetwork::server.active = false;
	EXPECT_TRUE(Calls({ "game" }).empty());
	EXPECT_FALSE(s.mapSpawned);
}

TEST_F(SessionMapChange, MapNamesOutsideTheGameDataAreNotFound) {
	Run("map box\n");
	Calls();
	// "x" is merely missing. The others try to leave the maps folder by a parent step, a leading
	// slash or backslash, a drive letter, or a parent step hidden behind a subfolder.
	for (const char *name : { "x", "../box", "/maps/box", "\\maps\\box", "c:box", "sub/../../box" }) {
		for (const bool devmap : { false, true }) {
			// The arguments are put together by hand, so the name reaches MapCommand exactly as
			// written, without passing through the console's parsing. One name goes the console's
			// way further down.
			zxCmdArgs args;
			args.AppendArg(devmap ? "devmap" : "map");
			args.AppendArg(name);
			Clear();
			s.MapCommand(args, devmap);
			EXPECT_EQ(Printed(), std::string("Can't find map maps/") + name + ".map\n") << devmap << " " << name;
		}
	}
	Clear();
	Run("map ../box\n");
	EXPECT_EQ(Printed(), "Can't find map maps/../box.map\n");
	// The running game is left alone.
	EXPECT_TRUE(Calls({ "game" }).empty());
	EXPECT_TRUE(s.mapSpawned);
	EXPECT_STREQ(s.GetCurrentMapName(), "maps/box");
}

} // namespace
