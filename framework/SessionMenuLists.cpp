// The menus' lists from the file system: the saved games with the save-game menu's
// keywords, the mods, and the multiplayer maps of the chosen game type.

#include "framework/SessionLocal.h"

#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CommonLocal.h"
#include "framework/DeclManager.h"
#include "framework/FileSystem.h"
#include "framework/StandIns.h"
#include "sys/Sys.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Lexer.h"
#include "zxlib/Token.h"

namespace {

// Turns what the file system holds into menu rows and carries out the save menu's commands on the
// selected row. GetSaveGameList pairs file names with times, newest first, and SetSaveGameGuiVars
// writes them out as GUI rows and into loadGameList in the same order. HandleSaveGameMenuCommand
// depends on that shared order to get from a row number back to a file, so it rebuilds both after
// a save or a delete. The mod and map lists are likewise cleared and refilled on each call.
const int DESCRIPTION_LEXER_FLAGS = LEXFL_NOERRORS | LEXFL_NOSTRINGCONCAT;

// Later files first.
int SaveGameTimeCompare(const fileTIME_T *a, const fileTIME_T *b) {
	// Compared rather than subtracted, since a difference of 64-bit times may not fit the int
	// result. With a at 100 and b at 200 this gives 1, so b goes first.
	return b->timeStamp > a->timeStamp ? 1 : (b->timeStamp < a->timeStamp ? -1 : 0);
}

// The first tokens of a saved game's description: its name, its map and its picture. False
// when the file does not load.
bool ReadDescription(const char *saveName, zxStr (&tokens)[3]) {
	// Without LEXFL_NOSTRINGCONCAT the lexer would join the quoted lines of the description into
	// one token.
	zxLexer src(va("savegames/%s.txt", saveName), DESCRIPTION_LEXER_FLAGS);
	if (!src.IsLoaded()) {
		return false;
	}
	zxToken tok;
	// A token the file lacks stays empty, so a short description still counts as loaded.
	for (zxStr &t : tokens) {
		t.Clear();
		if (src.ReadToken(&tok)) {
			t = tok;
		}
	}
	return true;
}

time_t SaveGameStamp(const char *relativePath) {
	time_t stamp = 0;
	fileSystem->ReadFile(relativePath, nullptr, &stamp);
	return stamp;
}

// The selected row of the active GUI's save list; -1 when it names none.
int Selection(const zxUserInterface *gui, const zxStrList &list) {
	// Text that is not a number reads as 0, the first row. With three saves "2" gives 2, while "3"
	// and "-1" both give -1.
	const int sel = gui ? static_cast<int>(strtol(gui->GetStateString("loadgame_sel_0", "0"), nullptr, 10)) : -1;
	return sel >= 0 && sel < list.Num() ? sel : -1;
}

} // namespace

// [SECTION] Saved games

// Saved games are read from the mod's folder alone while a mod runs.
const char *Session_SaveGameDir() {
	const char *dir = cvarSystem->GetCVarString("fs_game");
	return dir[0] ? dir : nullptr;
}

void zxSessionLocal::GetSaveGameList(zxStrList &fileList, zxList<fileTIME_T> &fileTimes) {
	fileList.Clear();
	fileTimes.Clear();
	zxFileList *files = fileSystem->ListFiles("savegames", ".save", false, false, Session_SaveGameDir());
	if (!files) {
		return;
	}
	fileList = files->GetList();
	fileSystem->FreeFileList(files);
	for (int i = 0; i < fileList.Num(); i++) {
		// The stamp is read first, while the name still has the extension that the path needs.
		const time_t stamp = SaveGameStamp(va("savegames/%s", fileList[i].c_str()));
		zxStr &name = fileList[i];
		if (name[0] == '/') {
			name = name.c_str() + 1;
		}
		name.StripFileExtension();
		// Only fileTimes is sorted, so the index is the way back to the name. Files A at 10 and B
		// at 20 end as {1, 20}, {0, 10}, with fileList still A, B.
		fileTimes.Append({ i, static_cast<long long>(stamp) });
	}
	fileTimes.Sort(SaveGameTimeCompare);
}

void zxSessionLocal::SetSaveGameGuiVars() {
	loadGameList.Clear();
	zxStrList fileList;
	zxList<fileTIME_T> fileTimes;
	GetSaveGameList(fileList, fileTimes);
	for (int i = 0; i < fileTimes.Num(); i++) {
		const zxStr &file = fileList[fileTimes[i].index];
		// Filled even without an active GUI. It holds the file name, as the row's text may be a
		// different name from the description.
		loadGameList.Append(file);
		zxStr tokens[3];
		const zxStr name = ReadDescription(file.c_str(), tokens) ? tokens[0] : file;
		if (guiActive) {
			guiActive->SetStateString(
				va("loadgame_item_%i", i),
				va("%s\t%s", name.c_str(), Sys_TimeStampToStr(static_cast<time_t>(fileTimes[i].timeStamp))));
		}
	}
	if (guiActive) {
		// Drops the entry just past the last row: when three saves become two, loadgame_item_2
		// would otherwise still show the old third one.
		guiActive->DeleteStateVar(va("loadgame_item_%i", fileTimes.Num()));
		guiActive->SetStateString("loadgame_sel_0", "-1");
		guiActive->SetStateString("loadgame_shot", "guis/assets/blankLevelShot");
	}
}

// On entry icmd is the index after the command word, and saveGame moves it past its optional
// argument. True means the command was recognized, even when no row was selected or no name was
// given.
bool zxSessionLocal::HandleSaveGameMenuCommand(const zxCmdArgs &args, int &icmd) {
	const char *cmd = args.Argv(icmd - 1);
	if (zxStr::Icmp(cmd, "loadGame") == 0) {
		const int sel = Selection(guiActive, loadGameList);
		if (sel >= 0) {
			// Copied: the load rebuilds the list.
			const zxStr name = loadGameList[sel];
			LoadGame(name.c_str());
		}
		return true;
	}
	if (zxStr::Icmp(cmd, "saveGame") == 0) {
		const zxStr name = guiActive ? guiActive->GetStateString("saveGameName") : "";
		if (!name.Length()) {
			return true;
		}
		bool check = true;
		if (icmd < args.Argc()) {
			// A nonzero argument, as in "saveGame 1", skips the overwrite question; 0 or no
			// argument asks.
			check = strtol(args.Argv(icmd++), nullptr, 10) == 0;
		}
		if (check) {
			zxStr file = name;
			// SaveGame scrubs the name for its path in the same way, so the check must too: "level
			// 1" is looked up as "level_1". The name passed to SaveGame stays as typed for the
			// description.
			ScrubSaveGameFileName(file);
			zxFile *f = fileSystem->OpenFileRead(va("savegames/%s.save", file.c_str()), true, Session_SaveGameDir());
			if (f) {
				fileSystem->CloseFile(f);
				// Only an autosave's description has a loading picture.
				zxStr tokens[3];
				const bool autosave = ReadDescription(file.c_str(), tokens) && tokens[2].Length();
				guiActive->HandleNamedEvent(autosave ? "autosaveOverwriteError" : "saveGameOverwrite");
				return true;
			}
		}
		SaveGame(name.c_str(), false, nullptr);
		SetSaveGameGuiVars();
		if (guiActive) {
			// Later files sort first, so the save just written is in row 0.
			guiActive->SetStateString("loadgame_sel_0", "0");
			guiActive->StateChanged(com_frameTime);
		}
		return true;
	}
	if (zxStr::Icmp(cmd, "deleteGame") == 0) {
		const int sel = Selection(guiActive, loadGameList);
		if (sel >= 0) {
			const zxStr name = loadGameList[sel];
			for (const char *extension : { ".save", ".tga", ".txt" }) {
				fileSystem->RemoveFile(va("savegames/%s%s", name.c_str(), extension));
			}
			SetSaveGameGuiVars();
			// Selection gives -1 for a null GUI, so guiActive can be used here without another
			// check.
			guiActive->StateChanged(com_frameTime);
		}
		return true;
	}
	if (zxStr::Icmp(cmd, "updateSaveGameInfo") == 0) {
		const int sel = Selection(guiActive, loadGameList);
		if (sel < 0) {
			return true;
		}
		const zxStr file = loadGameList[sel];
		zxStr tokens[3];
		if (!ReadDescription(file.c_str(), tokens)) {
			tokens[0] = file;
			tokens[1] = file;
			tokens[2].Clear();
		}
		zxStr &screenshot = tokens[2];
		// A description without a picture falls back to the save's own preview, such as
		// "savegames/level_1.tga".
		if (!screenshot.Length()) {
			screenshot = va("savegames/%s.tga", file.c_str());
		}
		// A save made over an older one keeps its preview's name: the image must be read again.
		if (declManager) {
			if (const zxMaterial *shot = declManager->FindMaterial(screenshot.c_str(), true)) {
				declMaterialReloadImages(shot, false);
			}
		}
		guiActive->SetStateString("loadgame_shot", screenshot.c_str());
		// This text goes into saveGameName, the same variable the saveGame command reads its name
		// from.
		tokens[0].RemoveColors();
		guiActive->SetStateString("saveGameName", tokens[0].c_str());
		guiActive->SetStateString("saveGameDescription", tokens[1].c_str());
		const zxStr stamp = Sys_TimeStampToStr(SaveGameStamp(va("savegames/%s.save", file.c_str())));
		// The stamp is split at its tab: "05/01\t12:30" gives tab 5, date "05/01" and time
		// "12:30". Without a tab the whole text becomes the time.
		const int tab = stamp.Find('\t');
		guiActive->SetStateString("saveGameDate", tab >= 0 ? stamp.Left(tab).c_str() : "");
		guiActive->SetStateString("saveGameTime", tab >= 0 ? stamp.c_str() + tab + 1 : stamp.c_str());
		return true;
	}
	return false;
}

// [SECTION] Mods

void zxSessionLocal::SetModsMenuGuiVars() {
	zxModList *list = fileSystem->ListMods();
	modsList.Clear();
	// A null list counts as no mods, so the code below still clears row 0 and the selection.
	const int num = list ? list->GetNumMods() : 0;
	for (int i = 0; i < num; i++) {
		modsList.Append(list->GetMod(i));
		if (guiActive) {
			guiActive->SetStateString(va("modsList_item_%i", i), list->GetDescription(i));
		}
	}
	if (guiActive) {
		guiActive->DeleteStateVar(va("modsList_item_%i", num));
		guiActive->SetStateString("modsList_sel_0", "-1");
	}
	if (list) {
		// Freed last, because the loop reads names and descriptions from it.
		fileSystem->FreeModList(list);
	}
}

// [SECTION] Maps

void zxSessionLocal::RescanMaps() {
	zxStr gameType = cvarSystem->GetCVarString("si_gameType");
	if (!gameType.Length() || gameType.Icmp("singleplayer") == 0) {
		gameType = "Deathmatch";
	}
	const zxStr current = cvarSystem->GetCVarString("si_map");
	if (!guiMainMenu_MapList) {
		return;
	}
	guiMainMenu_MapList->Clear();
	guiMainMenu_MapList->SetSelection(0);
	int row = 0;
	for (int i = 0; i < fileSystem->GetNumMaps(); i++) {
		const zxDict *dict = fileSystem->GetMapDecl(i);
		// A map is listed when its dictionary has a nonzero value under the game type's own name.
		if (!dict || dict->GetInt(gameType.c_str(), "0") == 0) {
			continue;
		}
		const char *name = dict->GetString("name");
		if (!name[0]) {
			name = dict->GetString("path");
		}
		guiMainMenu_MapList->Add(i, common->GetLanguageDict()->GetString(name));
		// Rows count only the listed maps, while i counts them all. If maps 0, 2 and 5 are listed,
		// map 2 is added with the number 2 but selected as row 1.
		if (current.Icmp(dict->GetString("path")) == 0) {
			guiMainMenu_MapList->SetSelection(row);
		}
		row++;
	}
	// Used as a map number, not a row, hence the check against GetNumMaps. When si_map is not
	// among the listed maps the selection is still the 0 set above, and si_map is then rewritten
	// to match.
	const int selected = guiMainMenu_MapList->GetSelection(nullptr, 0);
	const zxDict *dict = selected >= 0 && selected < fileSystem->GetNumMaps() ? fileSystem->GetMapDecl(selected) : nullptr;
	cvarSystem->SetCVarString("si_map", dict ? dict->GetString("path") : "");
	UpdateMPLevelShot();
}
