// A GUI's command string, as the main menu, the restart menu, the message box and a game GUI
// return it, through the session's dispatch on the stand-ins. Only the lines the menus' keywords
// name may reach the command buffer: a fixed line, a server number to connect to, or a word
// of the input itself (what "exec" runs).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/Console.h"
#include "framework/DeclManagerLocal.h"
#include "framework/SessionLocal.h"
#include "framework/StandIns.h"
#include "framework/async/AsyncClient.h"
#include "fuzz/support/FuzzFileSystem.h"
#include "fuzz/support/FuzzFramework.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/support/NullCmdSystem.h"
#include "tests/support/NullConsole.h"
#include "tests/support/NullGame.h"
#include "tests/support/UserInterfaceDouble.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/LangDict.h"

namespace {

// Not started, so that every message box is refused: none would ever be answered here.
class zxMenuFuzzCommon : public zxFuzzCommon {
public:
	bool IsInitialized() const override { return false; }
	const zxLangDict *GetLanguageDict() override { return &lang; }
	zxLangDict lang;
};

const char *const fixedLines[] = { "reloadEngine menu\n", "LANScan", "s_restart\n", "setMachineSpec\n",
								   "execMachineSpec\n", "vid_restart\n", "exec default.cfg", "SpawnServer\n",
								   "loadGame quick", "cvar_restart" };

// Aborts on a buffered line that no keyword names.
class zxCheckingCmdSystem : public zxNullCmdSystem {
public:
	const zxCmdArgs *words = nullptr;

	void BufferCommandText(cmdExecution_t, const char *text) override {
		for (const char *line : fixedLines) {
			if (strcmp(text, line) == 0) {
				return;
			}
		}
		if (strncmp(text, "Connect ", 8) == 0) {
			return;
		}
		std::string word = text;
		if (!word.empty() && word.back() == '\n') {
			word.pop_back();
		}
		for (int i = 0; words && i <= words->Argc(); i++) {
			if (word == words->Argv(i)) {
				return;
			}
		}
		fprintf(stderr, "a menu buffered a line no keyword names: '%s'\n", text);
		abort();
	}
};

zxMenuFuzzCommon menuCommon;
zxNullConsole quietConsole;
zxCheckingCmdSystem checking;
zxNullGame nullGame;
zxUserInterfaceDouble mainMenu("guis/mainmenu.gui");
zxUserInterfaceDouble restartMenu("guis/restart.gui");
zxUserInterfaceDouble msgBox("guis/msg.gui");
zxUserInterfaceDouble gameGui("guis/game.gui");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static bool started = false;
	FuzzInitHosts();
	if (!started) {
		started = true;
		// The GUIs' states hold strings of the library, which ends first.
		FuzzStartCommandLayer(true, [] {
			declManagerLocal.Shutdown();
			for (zxUserInterfaceDouble *gui : { &mainMenu, &restartMenu, &msgBox, &gameGui }) {
				gui->state.Clear();
			}
		});
		FuzzStartFileSystem();
		declManagerLocal.Init();
	}
	common = &menuCommon;
	zxLib::common = &menuCommon;
	console = &quietConsole;
	zxCmdSystem *realCmd = cmdSystem;
	cmdSystem = &checking;
	// A running client keeps "startGame" from a map change, which needs the whole engine.
	zxAsyncNetwork::client.active = true;

	const std::string text(reinterpret_cast<const char *>(data), size);
	const zxCmdArgs words(text.c_str(), false);
	checking.words = &words;
	gameGui.SetStateString("gameDraw", "1");
	zxUserInterfaceDouble *const guis[] = { &mainMenu, &msgBox, &gameGui, &restartMenu };
	try {
		for (zxUserInterfaceDouble *gui : guis) {
			// The restart menu's "restart" changes the map: left out for the same reason.
			if (gui == &restartMenu && zxStr::FindText(text.c_str(), "restart", false) >= 0) {
				continue;
			}
			sessLocal.guiMainMenu = &mainMenu;
			sessLocal.guiRestartMenu = &restartMenu;
			sessLocal.guiMsg = &msgBox;
			game = &nullGame;
			sessLocal.guiActive = gui;
			sessLocal.DispatchCommand(gui, text.c_str(), true);
			sessLocal.HandleMsgCommands(text.c_str());
		}
	} catch (const zxException &) {
	}
	sessLocal.guiActive = nullptr;
	sessLocal.guiMsgRestore = nullptr;
	sessLocal.msgRunning = false;
	game = nullptr;
	zxAsyncNetwork::client.active = false;
	StandInCalls_Clear();
	cmdSystem = realCmd;
	return 0;
}
