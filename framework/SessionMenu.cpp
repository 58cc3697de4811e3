// The full-screen menus: which GUI is active, its per-frame and input events, and the
// routing of the command strings a GUI returns to the main, restart and in-game menus.

#include "framework/SessionLocal.h"

#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/Console.h"
#include "framework/DeclEntityDef.h"
#include "framework/DeclManager.h"
#include "framework/FileSystem.h"
#include "framework/KeyInput.h"
#include "framework/StandIns.h"
#include "framework/async/AsyncClient.h"
#include "framework/UsercmdGen.h"
#include "sys/Events.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/LangDict.h"

// The rate preset chosen in the menu and read by StartMultiplayer. At 0 the client rate and player
// limit are left alone.
zxCVar gui_configServerRate("gui_configServerRate", "0", CVAR_GUI | CVAR_INTEGER | CVAR_ROM | CVAR_ARCHIVE, "");

namespace {

// Base 10 up to the first non-digit; text that is no number reads 0.
int MenuInt(const char *text) {
	return static_cast<int>(strtol(text, nullptr, 10));
}

// A missing GUI or an unset key reads as 0, so callers can pass guiActive without testing it.
int StateInt(const zxUserInterface *gui, const char *key) {
	return gui ? MenuInt(gui->GetStateString(key, "0")) : 0;
}

const char *Lang(const char *key) {
	return common->GetLanguageDict()->GetString(key);
}

// The command runs before this returns. Callers depend on that when they read a cvar straight
// afterwards to see what the command changed.
void ExecNow(const char *text) {
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, text);
}

// An event that carries no input. It gives a GUI its turn to run, and HandleEvent can still answer
// with a command.
sysEvent_t NoEvent() {
	sysEvent_t ev;
	memset(&ev, 0, sizeof(ev));
	ev.evType = SE_NONE;
	return ev;
}

// The first words of the server-browser filter: each takes an optional word and applies
// the filter again.
const char *const serverFilterKeywords[] = { "filterServer", nullptr };

} // namespace

// [SECTION] Opening and closing

void zxSessionLocal::StartMenu(bool playIntro) {
	// The second test keeps an open main menu from being restarted; the first keeps a missing main
	// menu from matching a missing active GUI.
	if (guiActive && guiActive == guiMainMenu) {
		return;
	}
	if (readDemo) {
		UnloadMap();
	}
	// The game's sound world is paused before the menu's takes over. ExitMenu undoes both steps.
	if (sw && !sw->IsPaused()) {
		sw->Pause();
	}
	if (soundSystem) {
		soundSystem->SetPlayingSoundWorld(menuSoundWorld);
	}
	SetGUI(guiMainMenu, nullptr);
	if (guiMainMenu) {
		guiMainMenu->HandleNamedEvent(playIntro ? "playIntro" : "noIntro");
		guiMainMenu->SetStateString("game_list", Lang("#str_07212"));
	}
	console->Close();
}

void zxSessionLocal::ExitMenu() {
	// The GUI is dropped directly, without a closing event and without SetGUI, so guiHandle keeps
	// its value.
	guiActive = nullptr;
	if (soundSystem) {
		soundSystem->SetPlayingSoundWorld(sw);
	}
	if (sw && sw->IsPaused()) {
		sw->UnPause();
	}
}

void zxSessionLocal::SetGUI(zxUserInterface *gui, HandleGuiCommand_t handle) {
	guiActive = gui;
	guiHandle = handle;
	// A message box remembers the GUI to go back to. Setting another GUI makes that memory stale,
	// so it is cleared.
	if (guiMsgRestore) {
		common->DPrintf("zxSessionLocal::SetGUI: cleared an active message box\n");
		guiMsgRestore = nullptr;
	}
	if (!guiActive) {
		return;
	}
	// The state variables are filled before the GUI is activated, so it opens with current values.
	if (guiActive == guiMainMenu) {
		SetSaveGameGuiVars();
		SetMainMenuGuiVars();
	} else if (guiActive == guiRestartMenu) {
		SetSaveGameGuiVars();
	}
	const sysEvent_t ev = NoEvent();
	guiActive->HandleEvent(&ev, com_frameTime);
	guiActive->Activate(true, com_frameTime);
}

void zxSessionLocal::SetMainMenuGuiVars() {
	// The value -1 means that no server is selected when the menu opens.
	guiMainMenu->SetStateString("serverlist_sel_0", "-1");
	guiMainMenu->SetStateString("serverlist_selid_0", "-1");
	guiMainMenu->SetStateInt("com_imageQuality", cvarSystem->GetCVarInteger("com_imageQuality"));
	guiMainMenu->SetStateString("inetGame", "");
	guiMainMenu->SetKeyBindingNames();
	// Three states: "0" without a running map, "1" in a single-player game and "2" in multiplayer.
	guiMainMenu->SetStateString("inGame", !mapSpawned ? "0" : IsMultiplayer() ? "2"
																			  : "1");
	guiMainMenu->SetStateString("nightmare", cvarSystem->GetCVarBool("g_nightmare") ? "1" : "0");
	guiMainMenu->SetStateString("roadhouseCompleted", cvarSystem->GetCVarBool("g_roadhouseCompleted") ? "1" : "0");
	guiMainMenu->SetStateString("browser_levelshot", "guis/assets/loading/thumbs/nothing");
	SetModsMenuGuiVars();
	guiMainMenu->SetStateString("driver_prompt", "0");
	RescanMaps();
}

void zxSessionLocal::UpdateMPLevelShot() {
	char screenshot[1024];
	// Starts as an empty string, so the GUI gets valid text even if the lookup writes nothing.
	screenshot[0] = '\0';
	fileSystem->FindMapScreenshot(cvarSystem->GetCVarString("si_map"), screenshot, sizeof(screenshot));
	if (guiMainMenu) {
		guiMainMenu->SetStateString("current_levelshot", screenshot);
	}
}

// [SECTION] Events

void zxSessionLocal::GuiFrameEvents() {
	// The menu's key names follow the gamepad's layout.
	zxCVar *layout = cvarSystem->Find("joy_gamepadLayout");
	// The modified flag is cleared even without a main menu. SetMainMenuGuiVars refreshes the
	// names when the menu is opened.
	if (layout && layout->IsModified()) {
		if (guiMainMenu) {
			guiMainMenu->SetKeyBindingNames();
		}
		layout->ClearModified();
	}
	if (usercmdGen) {
		// Set before the early return below, so that player input is given back in the frame after
		// the last GUI has closed.
		usercmdGen->InhibitUsercmd(INHIBIT_SESSION, console->Active() || guiActive != nullptr);
	}
	// A GUI under test takes the place of the active one for the frame event.
	zxUserInterface *gui = guiTest ? guiTest : guiActive;
	if (!gui) {
		return;
	}
	const sysEvent_t ev = NoEvent();
	const char *cmd = gui->HandleEvent(&ev, com_frameTime);
	if (cmd && cmd[0]) {
		// Copied: the dispatch may make the GUI answer again.
		const zxStr command = cmd;
		DispatchCommand(guiActive, command.c_str(), true);
	}
}

void zxSessionLocal::MenuEvent(const sysEvent_t *event) {
	if (!guiActive) {
		return;
	}
	const char *cmd = guiActive->HandleEvent(event, com_frameTime);
	if (cmd && cmd[0]) {
		// Copied before the dispatch, because handling the command may send this GUI another
		// event.
		const zxStr command = cmd;
		DispatchCommand(guiActive, command.c_str(), true);
		return;
	}
	// Function keys keep their bindings while a menu is open, but only when the GUI did not answer
	// the key with a command of its own.
	if (event->evType == SE_KEY && event->evValue2 == 1 && event->evValue >= K_F1 && event->evValue <= K_F12) {
		zxKeyInput::ExecKeyBinding(event->evValue);
	}
}

// [SECTION] Routing

void zxSessionLocal::DispatchCommand(zxUserInterface *gui, const char *menuCommand, bool doIngame) {
	if (!gui) {
		gui = guiActive;
	}
	if (gui && gui == guiMainMenu) {
		HandleMainMenuCommands(menuCommand);
		return;
	}
	if (gui && gui == guiMsg) {
		HandleMsgCommands(menuCommand);
	} else if (gui && gui == guiRestartMenu) {
		HandleRestartMenuCommands(menuCommand);
	} else if (game && guiActive && StateInt(guiActive, "gameDraw") != 0) {
		const char *answer = game->HandleGuiCommands(menuCommand);
		if (!answer) {
			guiActive = nullptr;
		} else if (zxStr::Icmp(answer, "main") == 0) {
			StartMenu(false);
		} else if (strncmp(answer, "sound ", 6) == 0) {
			HandleMainMenuCommands(answer);
		}
	} else if (guiHandle) {
		if (guiHandle(menuCommand)) {
			return;
		}
	} else if (!doIngame) {
		common->DPrintf("zxSessionLocal::DispatchCommand: no dispatch found for command '%s'\n", menuCommand);
	}
	if (doIngame) {
		HandleInGameCommands(menuCommand);
	}
}

void zxSessionLocal::HandleInGameCommands(const char *menuCommand) {
	const zxCmdArgs args(menuCommand, false);
	// Only "close" is known here. The GUI gets a last empty event and is deactivated before the
	// pointer is dropped; the game sound world is not touched.
	if (zxStr::Icmp(args.Argv(0), "close") != 0 || !guiActive) {
		return;
	}
	const sysEvent_t ev = NoEvent();
	guiActive->HandleEvent(&ev, com_frameTime);
	guiActive->Activate(false, com_frameTime);
	guiActive = nullptr;
}

void zxSessionLocal::HandleRestartMenuCommands(const char *menuCommand) {
	const zxCmdArgs args(menuCommand, false);
	// One string can hold several commands. The index is moved past each command word and past the
	// arguments its branch uses, so the next round starts at the next command. An unknown word is
	// skipped by itself.
	for (int icmd = 0; icmd < args.Argc();) {
		const char *cmd = args.Argv(icmd++);
		if (HandleSaveGameMenuCommand(args, icmd)) {
			continue;
		}
		if (zxStr::Icmp(cmd, "restart") == 0) {
			// Back to the map's autosave, under the name the autosave was written with.
			const zxStr map = mapSpawnData.serverInfo.GetString("si_map");
			// With autosaves disabled no load is tried. If loading is skipped or fails, the map is
			// started again from its beginning.
			if (com_disableAutoSaves.GetBool() || !LoadGame(GetAutoSaveFileName(map.c_str()).c_str())) {
				MoveToNewMap(map.c_str());
			}
			continue;
		}
		if (zxStr::Icmp(cmd, "quit") == 0) {
			ExitMenu();
			common->Quit();
			return;
		}
		if (zxStr::Icmp(cmd, "loadlastsave") == 0) {
			ExecNow("loadGame quick");
			return;
		}
		if (zxStr::Icmp(cmd, "mainmenu") == 0) {
			ExitMenu();
			StartMenu(true);
			return;
		}
		if (zxStr::Icmp(cmd, "exec") == 0) {
			// Its own line: appended text would run on into the next command.
			cmdSystem->BufferCommandText(CMD_EXEC_APPEND, va("%s\n", args.Argv(icmd++)));
			continue;
		}
		if (zxStr::Icmp(cmd, "play") == 0) {
			if (args.Argc() - icmd >= 1) {
				const char *snd = args.Argv(icmd++);
				// Plays in the game's sound world, unlike the same word in the main menu, which
				// uses the menu's world.
				if (sw) {
					sw->PlayShaderDirectly(snd);
				}
			}
			continue;
		}
	}
}

// [SECTION] Main menu

namespace {

bool IsServerFilterKeyword(const char *cmd) {
	// The list ends with a null pointer, so a new keyword has to be placed before it.
	for (int i = 0; serverFilterKeywords[i]; i++) {
		if (zxStr::Icmp(cmd, serverFilterKeywords[i]) == 0) {
			return true;
		}
	}
	return false;
}

// Pairs a menu word with the sort order it selects, so a new order needs only a table row.
struct serverSortKeyword_t {
	const char *keyword;
	serverSort_t sort;
};

const serverSortKeyword_t serverSorts[] = {
	{ "sortServerName", SORT_SERVERNAME },
	{ "sortGame", SORT_GAME },
	{ "sortPlayers", SORT_PLAYERS },
	{ "sortPing", SORT_PING },
	{ "sortGameType", SORT_GAMETYPE },
	{ "sortMap", SORT_MAP },
};

} // namespace

void zxSessionLocal::HandleMainMenuCommands(const char *menuCommand) {
	const zxCmdArgs args(menuCommand, false);
	zxServerScan &servers = zxAsyncNetwork::client.serverList;
	// Works through the words as the restart menu does. "continue" goes on with the next command
	// of the string, while "return" drops the rest, as is done after quitting, connecting or
	// spawning a server.
	for (int icmd = 0; icmd < args.Argc();) {
		const char *cmd = args.Argv(icmd++);
		// The save game commands get the first look at every word.
		if (HandleSaveGameMenuCommand(args, icmd)) {
			continue;
		}
		bool sorted = false;
		for (const serverSortKeyword_t &s : serverSorts) {
			if (zxStr::Icmp(cmd, s.keyword) == 0) {
				servers.SetSorting(s.sort);
				sorted = true;
			}
		}
		if (sorted) {
			continue;
		}

		if (zxStr::Icmp(cmd, "startGame") == 0) {
			// Without an argument the game starts at this default map.
			const char *map = icmd < args.Argc() ? args.Argv(icmd++) : "game/feedingtowerc";
			// The map comes from the GUI's data: it stays inside the game data.
			if (!map[0] || !Session_IsGameDataMapName(map)) {
				common->Printf("Can't start map '%s'\n", map);
				continue;
			}
			const zxStr name = map;
			StartNewGame(name.c_str(), false);
			common->GUIFrame(false, false);
			if (soundSystem) {
				// The start has switched to the game's sound world. The menu's is put back here,
				// with the "exitMenu" queued by StartNewGame still to follow through the command
				// buffer.
				soundSystem->SetPlayingSoundWorld(menuSoundWorld);
			}
			continue;
		}
		if (zxStr::Icmp(cmd, "quit") == 0) {
			ExitMenu();
			common->Quit();
			return;
		}
		if (zxStr::Icmp(cmd, "loadMod") == 0) {
			const int choice = StateInt(guiActive, "modsList_sel_0");
			// The selection is GUI text, so it is checked against the list before it is used as an
			// index.
			if (choice >= 0 && choice < modsList.Num()) {
				cvarSystem->SetCVarString("fs_game", modsList[choice].c_str());
				// Appended rather than run at once, so the engine is not reloaded while this
				// method is still working through the menu's words.
				cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "reloadEngine menu\n");
			}
			continue;
		}
		if (zxStr::Icmp(cmd, "UpdateServers") == 0 || zxStr::Icmp(cmd, "RefreshServers") == 0) {
			// With "lanSet" on, both words scan the local network. Otherwise "UpdateServers" calls
			// GetNETServers and "RefreshServers" calls NetScan on the list already held.
			if (StateInt(guiActive, "lanSet") != 0) {
				ExecNow("LANScan");
			} else if (zxStr::Icmp(cmd, "UpdateServers") == 0) {
				zxAsyncNetwork::GetNETServers();
			} else {
				servers.NetScan();
			}
			continue;
		}
		if (zxStr::Icmp(cmd, "FilterServers") == 0) {
			servers.ApplyFilter();
			continue;
		}
		if (zxStr::Icmp(cmd, "serverList") == 0) {
			servers.GUIUpdateSelected();
			continue;
		}
		if (zxStr::Icmp(cmd, "LANConnect") == 0) {
			// Connects by the id stored for the selected row, not by the row number.
			ExecNow(va("Connect %d\n", StateInt(guiActive, "serverList_selid_0")));
			return;
		}
		if (zxStr::Icmp(cmd, "ModelScan") == 0) {
			ScanPlayerModels();
			continue;
		}
		if (zxStr::Icmp(cmd, "click_modelList") == 0) {
			if (icmd >= args.Argc()) {
				return;
			}
			const int n = MenuInt(args.Argv(icmd++));
			SelectPlayerModel(n);
			continue;
		}
		if (zxStr::Icmp(cmd, "MAPScan") == 0) {
			RescanMaps();
			continue;
		}
		if (zxStr::Icmp(cmd, "click_mapList") == 0) {
			// A missing list counts as no selection. Then, and also for an index outside the map
			// list, si_map stays as it is and only the preview picture is refreshed.
			const int index = guiMainMenu_MapList ? guiMainMenu_MapList->GetSelection(nullptr, 0) : -1;
			const zxDict *dict = index >= 0 && index < fileSystem->GetNumMaps() ? fileSystem->GetMapDecl(index) : nullptr;
			if (dict) {
				const char *path = dict->GetString("path");
				// The path gets the same check as a map named by "startGame"; a refused one leaves
				// si_map unchanged.
				if (Session_IsGameDataMapName(path)) {
					cvarSystem->SetCVarString("si_map", path);
				}
			}
			UpdateMPLevelShot();
			continue;
		}
		if (zxStr::Icmp(cmd, "inetConnect") == 0) {
			const zxStr server = guiMainMenu ? guiMainMenu->GetStateString("inetGame") : "";
			if (server.Length()) {
				ExecNow(va("connect %s\n", server.c_str()));
				return;
			}
			continue;
		}
		if (zxStr::Icmp(cmd, "startMultiplayer") == 0) {
			// False means that the player turned down one of the questions. The menu stays open
			// and the remaining words are still handled.
			if (StartMultiplayer()) {
				return;
			}
			continue;
		}
		if (zxStr::Icmp(cmd, "close") == 0) {
			// Without a running map there is nothing behind the menu, so it stays open.
			if (mapSpawned) {
				ExitMenu();
			}
			continue;
		}
		if (zxStr::Icmp(cmd, "resetdefaults") == 0) {
			ExecNow("exec default.cfg");
			if (guiMainMenu) {
				guiMainMenu->SetKeyBindingNames();
			}
			continue;
		}
		if (zxStr::Icmp(cmd, "bind") == 0) {
			// Both arguments, the key number and the command, must be there; otherwise nothing is
			// bound and the words that follow are read as commands.
			if (args.Argc() - icmd >= 2) {
				const int key = MenuInt(args.Argv(icmd++));
				const zxStr bind = args.Argv(icmd++);
				// A key outside the table binds nothing.
				if (key >= 0 && key < MAX_KEYS) {
					// A command keeps at most two keys. If it already has two and a third is
					// bound, both old ones are removed first and only the new key remains. Binding
					// a key that already has the command removes nothing.
					if (zxKeyInput::NumBinds(bind.c_str()) >= 2 && !zxKeyInput::KeyIsBoundTo(key, bind.c_str())) {
						zxKeyInput::UnbindBinding(bind.c_str());
					}
					zxKeyInput::SetBinding(key, bind.c_str());
				}
				if (guiMainMenu) {
					guiMainMenu->SetKeyBindingNames();
				}
			}
			continue;
		}
		if (zxStr::Icmp(cmd, "play") == 0) {
			if (args.Argc() - icmd >= 1) {
				zxStr snd = args.Argv(icmd++);
				int channel = 1;
				// A first word of one character is the channel, and the sound name follows it.
				// "play 3 name" uses channel 3, while "play name" uses channel 1.
				if (snd.Length() == 1) {
					channel = atoi(snd.c_str());
					snd = args.Argv(icmd++);
				}
				if (menuSoundWorld) {
					menuSoundWorld->PlayShaderDirectly(snd.c_str(), channel);
				}
			}
			continue;
		}
		if (zxStr::Icmp(cmd, "music") == 0) {
			if (args.Argc() - icmd >= 1) {
				const char *snd = args.Argv(icmd++);
				if (menuSoundWorld) {
					// Channel 2 carries the music. "checkKeys" and the loading music of a map
					// start on the same channel.
					menuSoundWorld->PlayShaderDirectly(snd, 2);
				}
			}
			continue;
		}
		if (zxStr::Icmp(cmd, "sound") == 0) {
			const zxStr vcmd = icmd < args.Argc() ? args.Argv(icmd++) : "";
			SoundCommand(vcmd.c_str());
			continue;
		}
		if (zxStr::Icmp(cmd, "video") == 0) {
			const zxStr vcmd = icmd < args.Argc() ? args.Argv(icmd++) : "";
			VideoCommand(vcmd.c_str());
			continue;
		}
		if (zxStr::Icmp(cmd, "clearBind") == 0) {
			if (args.Argc() - icmd >= 1) {
				zxKeyInput::UnbindBinding(args.Argv(icmd++));
				if (guiMainMenu) {
					guiMainMenu->SetKeyBindingNames();
				}
			}
			continue;
		}
		if (zxStr::Icmp(cmd, "chatdone") == 0) {
			if (guiActive) {
				guiActive->SetStateString("chattext", "");
			}
			continue;
		}
		if (zxStr::Icmp(cmd, "exec") == 0) {
			// The language is read before the command runs, because "cvar_restart" may reset it.
			// RestoreAfterCVarRestart puts it back.
			const zxStr lang = cvarSystem->GetCVarString("sys_lang");
			const zxStr line = args.Argv(icmd++);
			ExecNow(line.c_str());
			if (zxStr::Icmp(line.c_str(), "cvar_restart") == 0) {
				RestoreAfterCVarRestart(lang.c_str());
			}
			continue;
		}
		if (zxStr::Icmp(cmd, "loadBinds") == 0) {
			if (guiMainMenu) {
				guiMainMenu->SetKeyBindingNames();
			}
			continue;
		}
		if (zxStr::Icmp(cmd, "systemCvars") == 0) {
			if (guiActive) {
				guiActive->HandleNamedEvent("cvar read render");
				guiActive->HandleNamedEvent("cvar read sound");
			}
			continue;
		}
		if (zxStr::Icmp(cmd, "CheckUpdate") == 0 || zxStr::Icmp(cmd, "CheckUpdate2") == 0) {
			zxAsyncNetwork::client.SendVersionCheck(zxStr::Icmp(cmd, "CheckUpdate2") == 0);
			continue;
		}
		if (zxStr::Icmp(cmd, "checkKeys") == 0) {
			if (menuSoundWorld) {
				menuSoundWorld->PlayShaderDirectly("guisounds_menu_music", 2);
			}
			continue;
		}
		if (IsServerFilterKeyword(cmd)) {
			// The optional word is skipped so that it is not taken for the next command.
			if (icmd < args.Argc()) {
				icmd++;
			}
			servers.ApplyFilter();
			continue;
		}
	}
}

// Publishes the player models to the main menu as numbered state variables, then shows the one
// chosen by ui_modelNum as the current model. SelectPlayerModel depends on these variables, so the
// scan has to come first.
void zxSessionLocal::ScanPlayerModels() {
	const zxDecl *decl = declManager->FindType(DECL_ENTITYDEF, "player_dako_mp", false);
	if (!decl || !guiMainMenu) {
		return;
	}
	const zxDict &dict = static_cast<const zxDeclEntityDef *>(decl)->dict;
	const char *prefix = "model_mp";
	const int prefixLength = static_cast<int>(strlen(prefix));
	for (const zxKeyValue *kv = dict.MatchPrefix(prefix); kv; kv = dict.MatchPrefix(prefix, kv)) {
		// The number is the rest of the key after the prefix. "model_mp3" gives 3, which leads to
		// "mtr_modelPortrait3" and "text_modelname3" and fills "mp_modelportrait3" and
		// "mp_modelname3".
		const int n = MenuInt(kv->GetKey().c_str() + prefixLength);
		guiMainMenu->SetStateString(va("mp_modelportrait%d", n),
									dict.GetString(va("mtr_modelPortrait%d", n), "guis/assets/menu/questionmark"));
		const zxStr nameKey = dict.GetString(va("text_modelname%d", n));
		// The entry holds a language key, not the name itself. Without one the name is left empty.
		guiMainMenu->SetStateString(va("mp_modelname%d", n), nameKey.Length() ? Lang(nameKey.c_str()) : "");
	}
	const int m = cvarSystem->GetCVarInteger("ui_modelNum");
	const zxStr portrait = guiMainMenu->GetStateString(va("mp_modelportrait%d", m));
	const zxStr name = guiMainMenu->GetStateString(va("mp_modelname%d", m));
	guiMainMenu->SetStateString("mp_currentmodelportrait", portrait.c_str());
	guiMainMenu->SetStateString("mp_currentmodelname", name.c_str());
}

void zxSessionLocal::SelectPlayerModel(int n) {
	if (!guiMainMenu) {
		return;
	}
	const zxStr portrait = guiMainMenu->GetStateString(va("mp_modelportrait%d", n));
	// Each scanned model has a portrait, if only the question mark. An empty one means that the
	// scan did not publish this number, so ui_modelNum is not changed.
	if (!portrait.Length()) {
		return;
	}
	const zxStr name = guiMainMenu->GetStateString(va("mp_modelname%d", n));
	cvarSystem->SetCVarInteger("ui_modelNum", n);
	guiMainMenu->SetStateString("mp_currentmodelportrait", portrait.c_str());
	guiMainMenu->SetStateString("mp_currentmodelname", name.c_str());
}

// Applies the rate preset, asks the player where the settings look too large, then queues
// "SpawnServer". Returns false if a question is turned down; cvars set before that question keep
// their new values.
bool zxSessionLocal::StartMultiplayer() {
	const int dedicated = StateInt(guiActive, "dedicated");
	const bool lanServer = StateInt(guiActive, "server_type") != 0;
	cvarSystem->SetCVarBool("net_LANServer", lanServer);

	const int rate = gui_configServerRate.GetInteger();
	if (rate > 0) {
		if (rate == 5 || lanServer) {
			cvarSystem->SetCVarInteger("net_serverMaxClientRate", 25600);
		} else {
			// The host's own player needs no network rate, so a server that is not dedicated
			// counts one client fewer.
			const int clients = cvarSystem->GetCVarInteger("si_maxPlayers") - (dedicated ? 0 : 1);
			static const int rates[] = { 8000, 9500, 10500, 14000 };
			static const int allowedClients[] = { 2, 3, 4, 4 };
			int allowed = 0;
			if (rate >= 1 && rate <= 4) {
				cvarSystem->SetCVarInteger("net_serverMaxClientRate", rates[rate - 1]);
				allowed = allowedClients[rate - 1];
			}
			// With preset 2, a host who plays along and si_maxPlayers at 8, there are 7 clients
			// against 3 allowed. The question names 4 players, the 3 clients plus the host, and
			// agreeing lowers si_maxPlayers to 4.
			if (clients > allowed) {
				const int shown = allowed + (dedicated ? 0 : 1);
				const char *answer = MessageBox(MSG_OKCANCEL, va(Lang("#str_04315"), shown), Lang("#str_04316"),
												true, "OK");
				if (!answer || !answer[0]) {
					return false;
				}
				cvarSystem->SetCVarInteger("si_maxPlayers", shown);
			}
		}
	}

	if (dedicated) {
		cvarSystem->SetCVarInteger("net_serverDedicated", 1);
	} else {
		// Reads si_maxPlayers again, so a limit already lowered to 4 or less above does not lead
		// to a second question.
		if (!lanServer && cvarSystem->GetCVarInteger("si_maxPlayers") > 4) {
			const char *answer = MessageBox(MSG_YESNO, Lang("#str_00625"), Lang("#str_00626"), true, "yes");
			if (!answer || !answer[0]) {
				return false;
			}
		}
		cvarSystem->SetCVarInteger("net_serverDedicated", 0);
	}
	ExitMenu();
	cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "SpawnServer\n");
	return true;
}

void zxSessionLocal::SoundCommand(const char *word) {
	if (!word[0] || zxStr::Icmp(word, "speakers") == 0) {
		// The count is read before the restart and compared afterwards. If the restart changed it,
		// the player is told.
		const int speakers = cvarSystem->GetCVarInteger("s_numberOfSpeakers");
		ExecNow("s_restart\n");
		if (speakers != cvarSystem->GetCVarInteger("s_numberOfSpeakers")) {
			MessageBox(MSG_OK, Lang("#str_07230"), Lang("#str_04141"), true);
		}
	}
	if (zxStr::Icmp(word, "eax") == 0) {
		const char *message = "#str_04137";
		if (cvarSystem->GetCVarBool("s_useEAXReverb")) {
			// A missing sound system is handled like the answer -1. Both 0 and -1 switch the
			// reverb off, each with its own message; 1 keeps it and the first message; any other
			// answer shows none.
			const int efx = soundSystem ? soundSystem->IsEFXAvailable() : -1;
			if (efx == 0) {
				cvarSystem->SetCVarBool("s_useEAXReverb", false);
				message = "#str_07232";
			} else if (efx == -1) {
				cvarSystem->SetCVarBool("s_useEAXReverb", false);
				message = "#str_07233";
			} else if (efx != 1) {
				message = nullptr;
			}
		}
		if (message) {
			MessageBox(MSG_OK, Lang(message), Lang("#str_07231"), true);
		}
	}
	if (zxStr::Icmp(word, "drivar") == 0) {
		ExecNow("s_restart\n");
	}
}

void zxSessionLocal::VideoCommand(const char *word) {
	// Kept so that the new quality is applied only when it really differs, whether a level word or
	// "setMachineSpec" changed it.
	const int oldQuality = cvarSystem->GetCVarInteger("com_imageQuality");
	static const char *const levels[] = { "low", "medium", "high", "ultra" };
	for (int i = 0; i < 4; i++) {
		if (zxStr::Icmp(word, levels[i]) == 0) {
			// The position in the table is the quality: "low" is 0 and "ultra" is 3.
			cvarSystem->SetCVarInteger("com_imageQuality", i);
		}
	}
	if (zxStr::Icmp(word, "recommended") == 0) {
		ExecNow("setMachineSpec\n");
	}
	// Read again, because "setMachineSpec" may have changed the cvar. Going from "medium" to
	// "high" gives 1 and 2 here, so the GUI is updated and "execMachineSpec" runs.
	const int quality = cvarSystem->GetCVarInteger("com_imageQuality");
	if (quality != oldQuality) {
		if (guiActive) {
			guiActive->SetStateInt("com_imageQuality", quality);
			guiActive->StateChanged(com_frameTime);
		}
		ExecNow("execMachineSpec\n");
	}
	if (zxStr::Icmp(word, "restart") == 0) {
		if (guiActive) {
			// The GUI gets this event before "vid_restart", so that it can write its render
			// settings while they can still take effect in the restart.
			guiActive->HandleNamedEvent("cvar write render");
		}
		ExecNow("vid_restart\n");
	}
}

void zxSessionLocal::RestoreAfterCVarRestart(const char *lang) {
	// Runs after "cvar_restart" has finished. The default configuration and the machine settings
	// come first; the values below are read or restored after them, so those commands cannot
	// overwrite them.
	ExecNow("exec default.cfg");
	ExecNow("setMachineSpec\n");
	// Set twice so that the gamma is applied again.
	const float brightness = cvarSystem->GetCVarFloat("r_brightness");
	cvarSystem->SetCVarFloat("r_brightness", 0.0f);
	cvarSystem->SetCVarFloat("r_brightness", brightness);
	cvarSystem->SetModifiedFlags(CVAR_USERINFO);
	if (guiActive) {
		guiActive->SetStateInt("com_imageQuality", cvarSystem->GetCVarInteger("com_imageQuality"));
	}
	// Set last, so that nothing run above can replace the language the player had.
	cvarSystem->SetCVarString("sys_lang", lang);
}
