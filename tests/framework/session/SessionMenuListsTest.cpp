// The menus' lists: saved games with the save-game menu's keywords, mods, and maps by game
// type.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/DeclManager.h"
#include "framework/FileSystem.h"
#include "framework/async/AsyncClient.h"
#include "framework/async/AsyncNetwork.h"
#include "sys/Sys.h"
#include "tests/framework/support/SessionSaveGameTestSupport.h"
#include "tests/support/UserInterfaceDouble.h"

namespace {

using Lines = std::vector<std::string>;
using namespace zxSaveBytes;

// A fixed base for the file times. The tests add or subtract seconds from it, so the order by age
// doesn't depend on when they run.
const time_t T = 1700000000;

class SessionMenuLists : public zxSessionSaveGameTest {
protected:
	// A saved game's files; no description when desc is null.
	void PutSave(const std::string &name, time_t stamp, const char *desc) {
		// Each save gets the same header, so the saves of a test differ just by file name, time
		// and description.
		Put(name + ".save", Header("Norv", 114, "box", { { "health", "100" } }), stamp);
		if (desc) {
			Put(name + ".txt", desc, stamp);
		}
	}
	std::string Item(int i) const { return mainMenu->GetStateString(va("loadgame_item_%i", i), "<none>"); }
	// A row is the title, a tab and the file's time. The time goes through Sys_TimeStampToStr here
	// as well, so the expected text follows the machine's time zone.
	static std::string Shown(const char *name, time_t stamp) { return std::string(name) + "\t" + Sys_TimeStampToStr(stamp); }
};

// The files are written in the order T, T + 60, T - 60 and expected in the order T + 60, T, T -
// 60, so neither the order of writing nor that of the names can pass for the order by time.
TEST_F(SessionMenuLists, TheSaveListShowsTheNewestFirstAndEndsAfterTheLast) {
	PutSave("older", T, "\"^2Older\"\n\"The Box\"\n\"\"\n");
	PutSave("newer", T + 60, "\"Newer\"\n\"The Box\"\n\"\"\n");
	PutSave("nodesc", T - 60, nullptr);
	// Three saves fill rows 0 to 2. A text left in row 3 by a longer list must be removed, or the
	// menu would show a fourth save.
	mainMenu->SetStateString("loadgame_item_3", "stale");
	s.SetGUI(mainMenu, nullptr);
	EXPECT_EQ(Item(0), Shown("Newer", T + 60));
	EXPECT_EQ(Item(1), Shown("^2Older", T));
	EXPECT_EQ(Item(2), Shown("nodesc", T - 60));
	EXPECT_EQ(Item(3), "<none>");
	ASSERT_EQ(s.loadGameList.Num(), 3);
	// The list keeps file names while the rows show titles: "newer" here, "Newer" in row 0. A save
	// without a description shows its file name.
	EXPECT_STREQ(s.loadGameList[0].c_str(), "newer");
	EXPECT_STREQ(s.loadGameList[2].c_str(), "nodesc");
	EXPECT_STREQ(mainMenu->GetStateString("loadgame_sel_0"), "-1");
	EXPECT_STREQ(mainMenu->GetStateString("loadgame_shot"), "guis/assets/blankLevelShot");

	// The restart menu lists them too.
	s.SetGUI(restartMenu, nullptr);
	EXPECT_STREQ(restartMenu->GetStateString("loadgame_item_0"), Shown("Newer", T + 60).c_str());
}

TEST_F(SessionMenuLists, SavingFromTheMenuChecksForASaveOfThatName) {
	StartMap();
	PutSave("manual", T, "\"manual\"\n\"The Box\"\n\"\"\n");
	// Besides the name, the third text sets this save apart from "manual": empty there, a picture
	// path here.
	PutSave("auto", T, "\"auto\"\n\"The Box\"\n\"guis/assets/loading/box\"\n");
	// The cases run in this order on the same files. "manual.sav" meets "manual.save", so the
	// extension typed doesn't count. An argument of 0 asks like no argument, and 1 saves over the
	// existing file without asking. "fresh" has no file yet, so nothing is asked.
	const struct {
		const char *name;
		const char *command;
		const char *event; // null: saved
	} cases[] = {
		{ "manual", "saveGame", "saveGameOverwrite" },
		{ "manual.sav", "saveGame 0", "saveGameOverwrite" },
		{ "auto", "saveGame", "autosaveOverwriteError" },
		{ "manual", "saveGame 1", nullptr },
		{ "fresh", "saveGame", nullptr },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.command + std::string(" ") + c.name);
		s.SetGUI(mainMenu, nullptr);
		mainMenu->SetStateString("saveGameName", c.name);
		Calls();
		s.HandleMainMenuCommands(c.command);
		// A save that is held back shows as one named event and no state change; a save that is
		// made shows as one state change and no event.
		const Lines calls = Calls({ "guis/mainmenu.gui HandleNamedEvent", "guis/mainmenu.gui StateChanged" });
		if (c.event) {
			EXPECT_EQ(calls, Lines{ std::string("guis/mainmenu.gui HandleNamedEvent ") + c.event });
			continue;
		}
		EXPECT_EQ(calls, Lines{ "guis/mainmenu.gui StateChanged 0" });
		// The description written has three quoted lines: the name as typed, the map's title and
		// an empty third text, the same shape PutSave writes for "manual".
		EXPECT_EQ(Saved(std::string(c.name) + ".txt"), std::string("\"") + c.name + "\"\n\"The Box\"\n\"\"\n");
		// Opening the menu leaves the selection at -1, so the 0 comes from the save made in this
		// turn.
		EXPECT_STREQ(mainMenu->GetStateString("loadgame_sel_0"), "0");
	}
	// The save refused for "auto" must leave the file PutSave wrote. Its size is compared with
	// that of a header built from the same arguments.
	EXPECT_EQ(Saved("auto.save").size(), Header("Norv", 114, "box", { { "health", "100" } }).size());

	// No name: nothing happens, and the words after it still run.
	mainMenu->SetStateString("saveGameName", "");
	Calls();
	s.HandleMainMenuCommands("saveGame sortMap");
	EXPECT_EQ(Calls({ "guis/mainmenu.gui HandleNamedEvent" }), Lines{});
	EXPECT_EQ(zxAsyncNetwork::client.serverList.GetSorting(), SORT_MAP);
}

TEST_F(SessionMenuLists, DeletingTheOnlySaveEmptiesTheList) {
	PutSave("only", T, "\"only\"\n\"\"\n\"\"\n");
	// The preview picture belongs to the save too: deleting must remove all three files, not just
	// the two PutSave writes.
	Put("only.tga", "picture");
	s.SetGUI(mainMenu, nullptr);
	ASSERT_EQ(Item(0), Shown("only", T));

	// A selection outside the list does nothing, yet the keyword is consumed.
	for (const char *sel : { "5", "-1" }) {
		// The list has one row, so 0 is the sole valid index: 5 lies past the end and -1 means no
		// selection.
		mainMenu->SetStateString("loadgame_sel_0", sel);
		Calls();
		zxServerScan &scan = zxAsyncNetwork::client.serverList;
		// Back to ping in each turn, so that finding SORT_MAP below proves this turn's sortMap
		// ran, not the one before.
		scan.SetSorting(SORT_PING);
		// sortMap stands last: it is reached only if all three keywords before it return without
		// ending the command string.
		s.HandleMainMenuCommands("deleteGame loadGame updateSaveGameInfo sortMap");
		EXPECT_EQ(Calls({ "game" }), Lines{}) << sel;
		EXPECT_EQ(scan.GetSorting(), SORT_MAP) << sel;
	}
	EXPECT_EQ(Files(), (Lines{ "only.save", "only.tga", "only.txt" }));

	mainMenu->SetStateString("loadgame_sel_0", "0");
	s.HandleMainMenuCommands("deleteGame");
	EXPECT_EQ(Files(), Lines{});
	EXPECT_EQ(Item(0), "<none>");
	// No row is left to select, so the selection goes from 0 back to -1.
	EXPECT_STREQ(mainMenu->GetStateString("loadgame_sel_0"), "-1");
	EXPECT_EQ(s.loadGameList.Num(), 0);
}

TEST_F(SessionMenuLists, SaveDetailsComeFromTheDescriptionOrTheFileName) {
	// The times T + 10, T + 5 and T fix the rows 0, 1 and 2 that the cases select by number.
	PutSave("described", T + 10, "\"^1Named\"\n\"The Box\"\n\"\"\n");
	PutSave("auto", T + 5, "\"^3AutoSave:^0 The Box\"\n\"The Box\"\n\"guis/assets/loading/box\"\n");
	PutSave("bare", T, nullptr);
	s.SetGUI(mainMenu, nullptr);
	// T is the time of "bare", the last row selected, so the date and time left in the menu after
	// the loop are those of this stamp.
	const std::string stamp = Sys_TimeStampToStr(T);
	const size_t tab = stamp.find('\t');
	// Colour codes are taken out of the name: "^3AutoSave:^0 The Box" becomes "AutoSave: The Box".
	// A third text in the description is used as the picture; when it is empty or there is no
	// description, the picture is savegames/ plus the file name. "bare" has its file name for both
	// texts.
	const struct {
		const char *sel;
		const char *name;
		const char *description;
		const char *shot;
	} cases[] = {
		{ "0", "Named", "The Box", "savegames/described.tga" },
		{ "1", "AutoSave: The Box", "The Box", "guis/assets/loading/box" },
		{ "2", "bare", "bare", "savegames/bare.tga" },
	};
	// The preview of a save made again under its name is read again, not kept.
	static std::vector<std::pair<const zxMaterial *, bool>> reloads;
	// The vector is static because a lambda without captures, which a plain function pointer
	// requires, cannot reach a local one. It therefore outlives the test and is emptied for a
	// repeated run.
	reloads.clear();
	void (*const realReload)(const zxMaterial *, bool) = declMaterialReloadImages;
	declMaterialReloadImages = [](const zxMaterial *material, bool force) { reloads.emplace_back(material, force); };
	for (const auto &c : cases) {
		mainMenu->SetStateString("loadgame_sel_0", c.sel);
		s.HandleMainMenuCommands("updateSaveGameInfo");
		EXPECT_STREQ(mainMenu->GetStateString("saveGameName"), c.name);
		EXPECT_STREQ(mainMenu->GetStateString("saveGameDescription"), c.description);
		EXPECT_STREQ(mainMenu->GetStateString("loadgame_shot"), c.shot);
		ASSERT_FALSE(reloads.empty());
		EXPECT_EQ(reloads.back().first, declManager->FindMaterial(c.shot, false)) << c.shot;
		EXPECT_FALSE(reloads.back().second);
	}
	declMaterialReloadImages = realReload;
	// One reload for each of the three selections, none twice.
	EXPECT_EQ(reloads.size(), 3u);
	// The date and the time of the last one, split at the tab.
	EXPECT_EQ(mainMenu->GetStateString("saveGameDate"), tab == std::string::npos ? "" : stamp.substr(0, tab));
	EXPECT_EQ(mainMenu->GetStateString("saveGameTime"),
			  tab == std::string::npos ? stamp : stamp.substr(tab + 1));
}

TEST_F(SessionMenuLists, TheMenusLoadTheSelectionAndTheRestartMenuTheAutosave) {
	// Lets the game module accept a saved game, so that loading ends in InitFromSaveGame.
	module.restores = true;
	StartMap(false);
	// This start leaves an autosave, which is both row 0 of the main menu's list and what the
	// restart menu goes back to.
	ASSERT_EQ(Files(), (Lines{ "Autosave_box.save", "Autosave_box.txt" }));

	s.SetGUI(mainMenu, nullptr);
	mainMenu->SetStateString("loadgame_sel_0", "0");
	Calls();
	s.HandleMainMenuCommands("loadGame");
	EXPECT_EQ(Calls({ "game InitFrom" }), Lines{ "game InitFromSaveGame maps/box.map" });
	EXPECT_EQ(s.GetActiveMenu(), nullptr);

	s.SetGUI(restartMenu, nullptr);
	Calls();
	s.HandleRestartMenuCommands("restart");
	EXPECT_EQ(Calls({ "game InitFrom" }), Lines{ "game InitFromSaveGame maps/box.map" });

	// Without autosaves the map starts afresh.
	cvarSystem->SetCVarBool("com_disableAutoSaves", true);
	s.SetGUI(restartMenu, nullptr);
	Calls();
	s.HandleRestartMenuCommands("restart");
	// Nothing in this test deletes the autosave, so it is the variable that turns the restart into
	// a new map.
	EXPECT_EQ(Calls({ "game InitFrom" }), Lines{ "game InitFromNewMap maps/box.map rw sw" });
}

TEST_F(SessionMenuLists, TheModsListHasTheBaseGameAndEachModWithItsDescription) {
	const std::string root = running->fs.Root();
	std::filesystem::create_directories(root + "/mymod");
	// One letter is no readable archive, yet the mod is listed: the listing doesn't depend on the
	// pak's contents.
	std::ofstream(root + "/mymod/pak000.pk4") << "x";
	std::ofstream(root + "/mymod/description.txt") << "My Mod";
	// Row 2 is the first past the base game and the one mod, so the refill must remove it.
	mainMenu->SetStateString("modsList_item_2", "stale");
	s.SetGUI(mainMenu, nullptr);
	ASSERT_EQ(s.modsList.Num(), 2);
	// The base game is the empty name at index 0. The list holds directory names, while the rows
	// show the descriptions.
	EXPECT_STREQ(s.modsList[0].c_str(), "");
	EXPECT_STREQ(s.modsList[1].c_str(), "mymod");
	EXPECT_STREQ(mainMenu->GetStateString("modsList_item_1"), "My Mod");
	EXPECT_STREQ(mainMenu->GetStateString("modsList_item_2", "<none>"), "<none>");
	EXPECT_STREQ(mainMenu->GetStateString("modsList_sel_0"), "-1");
}

TEST_F(SessionMenuLists, TheMapListShowsTheMapsOfTheGameType) {
	// The declarations get the indices 0 to 3 in this order. dm1 supports two game types, sp1
	// none, dm2 has no name and so shows its path, and tdm supports Team DM alone.
	Restart({ { "def/maps.def", "mapDef game/dm1 { \"name\" \"#str_dm1\" \"Deathmatch\" \"1\" \"Team DM\" \"1\" }\n"
								"mapDef game/sp1 { \"name\" \"Single\" }\n"
								"mapDef game/dm2 { \"Deathmatch\" \"1\" }\n"
								"mapDef game/tdm { \"name\" \"Teams\" \"Team DM\" \"1\" }\n" } });
	declManager->RegisterDeclFolder("def", ".def", DECL_ENTITYDEF);
	menuCommon.lang.AddKeyVal("#str_dm1", "Arena");
	// "singleplayer" and an empty type both list the Deathmatch maps. A current map that is listed
	// stays selected; game/sp1 is not, so the first row, game/dm1, replaces it. With no rows, as
	// for CTF, the selection is -1 and si_map becomes empty.
	const struct {
		const char *gameType;
		const char *map;
		Lines rows;
		// This is the declaration's index, not the row's position: game/dm2 stands in row 1 but
		// has the identifier 2.
		int selected; // the row's identifier
		const char *siMap;
	} cases[] = {
		{ "singleplayer", "game/dm2", { "Arena", "game/dm2" }, 2, "game/dm2" },
		{ "", "game/sp1", { "Arena", "game/dm2" }, 0, "game/dm1" },
		// Paths match without case; to the variable system the name is unchanged.
		{ "Team DM", "GAME/TDM", { "Arena", "Teams" }, 3, "GAME/TDM" },
		{ "CTF", "game/dm1", {}, -1, "" },
	};
	// The cast holds because the fixture's GUIs hand out this double; it gives access to the rows.
	auto *list = static_cast<zxListGUIDouble *>(s.guiMainMenu_MapList);
	for (const auto &c : cases) {
		SCOPED_TRACE(c.gameType);
		cvarSystem->SetCVarString("si_gameType", c.gameType);
		cvarSystem->SetCVarString("si_map", c.map);
		// Both variables must be set before this call, which reads them and may write si_map.
		s.RescanMaps();
		Lines rows;
		for (int i = 0; i < list->Rows().Num(); i++) {
			rows.push_back(list->Rows()[i].c_str());
		}
		EXPECT_EQ(rows, c.rows);
		EXPECT_EQ(list->GetSelection(nullptr, 0), c.selected);
		EXPECT_STREQ(cvarSystem->GetCVarString("si_map"), c.siMap);
	}
}

} // namespace
