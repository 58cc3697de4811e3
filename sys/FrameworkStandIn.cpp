// Stand-ins for the framework services the platform layer calls; see FrameworkStandIn.h.

#include "sys/FrameworkStandIn.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/CmdSystem.h"
#include "framework/FileSystem.h"
#include "sys/Sys.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Lib.h"
#include "zxlib/Str.h"
#include "zxlib/math/Simd.h"

// [SECTION] Configuration variables

// Declared by the file system once it exists.
static zxCVar fs_basepath("fs_basepath", "", CVAR_SYSTEM | CVAR_INIT, "");
static zxCVar fs_debug("fs_debug", "0", CVAR_SYSTEM | CVAR_INTEGER, "");
// Declared by the common object once it exists.
static zxCVar com_forceGenericSIMD("com_forceGenericSIMD", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT,
								   "force generic platform independent SIMD");

// [SECTION] Edit field

void zxEditField::Clear() {
	cursor = 0;
	buffer[0] = '\0';
}

void zxEditField::SetCursor(int c) {
	int len = (int)strlen(buffer);
	cursor = c < 0 ? 0 : (c > len ? len : c);
}

void zxEditField::SetBuffer(const char *text) {
	Clear();
	zxStr::Copynz(buffer, text, sizeof(buffer));
	cursor = (int)strlen(buffer);
}

void zxEditField::CharEvent(int ch) {
	int len = (int)strlen(buffer);
	if (ch == 8 || ch == 127) {
		if (cursor > 0) {
			memmove(buffer + cursor - 1, buffer + cursor, len + 1 - cursor);
			cursor--;
		}
		return;
	}
	if (ch == 1) {
		cursor = 0;
		return;
	}
	if (ch == 5) {
		cursor = len;
		return;
	}
	if (ch < 32 || len >= MAX_EDIT_LINE - 1) {
		return;
	}
	memmove(buffer + cursor + 1, buffer + cursor, len + 1 - cursor);
	buffer[cursor++] = (char)ch;
}

void zxEditField::KeyDownEvent(int key) {
	int len = (int)strlen(buffer);
	switch (key) {
	case K_DEL:
		if (cursor < len) {
			memmove(buffer + cursor, buffer + cursor + 1, len - cursor);
		}
		break;
	case K_RIGHTARROW:
		if (cursor < len) {
			cursor++;
		}
		break;
	case K_LEFTARROW:
		if (cursor > 0) {
			cursor--;
		}
		break;
	case K_HOME:
		cursor = 0;
		break;
	case K_END:
		cursor = len;
		break;
	default:
		break;
	}
}

// [SECTION] File system

// Declared by the file system's header; defined by the file system once it exists.
zxFileSystem *fileSystem = nullptr;

const char *FS_BuildOSPath(const char *base, const char *game, const char *relativePath) {
	static char path[4096];
	if (game && game[0]) {
		snprintf(path, sizeof(path), "%s/%s/%s", base, game, relativePath);
	} else {
		snprintf(path, sizeof(path), "%s/%s", base, relativePath);
	}
	return path;
}

// [SECTION] Common object of the programs

namespace {

class zxCommonStandIn : public zxCommon {
public:
	// Starts what exists of the engine, applies the command line's "set" lines, chooses the
	// SIMD code; the other command-line commands run in the one frame the programs have.
	void Init(int argc, char **argv) override {
		if (SDL_Init(SDL_INIT_TIMER) != 0) {
			Sys_Error("Error while initializing SDL: %s", SDL_GetError());
		}
		Sys_InitThreads();
		zxLib::sys = sys;
		zxLib::common = this;
		zxLib::cvarSystem = cvarSystem;
		zxLib::fileSystem = fileSystem;
		zxLib::Init();
		ParseCommandLine(argc, argv);
		cmdSystem->Init();
		cvarSystem->Init();
		zxCVar::RegisterStaticVars();
		zxKeyInput::Init();
		Sys_Init();
		StartupVariable(nullptr, false);
		InitSIMD();
		cmdSystem->AddCommand("testSIMD", zxSIMD::Test_f, CMD_FL_SYSTEM | CMD_FL_CHEAT, "test SIMD code");
		for (int i = 0; i < numConsoleLines; i++) {
			if (consoleLines[i].Argc() > 0) {
				cmdSystem->BufferCommandArgs(CMD_EXEC_APPEND, consoleLines[i]);
			}
		}
		numConsoleLines = 0;
		initialized = true;
	}
	void Shutdown() override {
		Sys_Shutdown();
		zxLib::ShutDown();
		Sys_ShutdownThreads();
		SDL_Quit();
		initialized = false;
	}
	[[noreturn]] void Quit() override {
		Shutdown();
		Sys_Quit();
	}
	bool IsInitialized() const override { return initialized; }
	void Frame() override {
		if (com_forceGenericSIMD.IsModified()) {
			InitSIMD();
		}
		cmdSystem->ExecuteCommandBuffer();
		Quit();
	}
	void StartupVariable(const char *match, bool once) override {
		for (int i = 0; i < numConsoleLines;) {
			const zxCmdArgs &line = consoleLines[i];
			if (strcmp(line.Argv(0), "set") != 0 || (match && zxStr::Icmp(line.Argv(1), match) != 0)) {
				i++;
				continue;
			}
			cvarSystem->SetCVarString(line.Argv(1), line.Argv(2));
			if (!once) {
				i++;
				continue;
			}
			for (int j = i + 1; j < numConsoleLines; j++) {
				consoleLines[j - 1] = consoleLines[j];
			}
			numConsoleLines--;
		}
	}
	void GUIFrame(bool, bool) override {}
	void Async() override {}
	void InitTool(const toolFlag_t, const zxDict *) override {}
	void ActivateTool(bool) override {}
	void WriteConfigToFile(const char *) override {}
	void WriteFlaggedCVarsToFile(const char *, int, const char *) override {}
	void DebuggerCheckBreakpoint(zxInterpreter *, zxProgram *, int) override {}
	void BeginRedirect(char *, int, void (*)(const char *)) override {}
	void EndRedirect() override {}
	void SetRefreshOnPrint(bool) override {}
	void APrintf(const char *fmt, ...) override {
		va_list argptr;
		va_start(argptr, fmt);
		VPrintf(fmt, argptr);
		va_end(argptr);
	}
	double GetAsyncTime() override { return 0.0; }
	void FixupKeyTranslations(const char *, char *, int) override {}
	void MaterialKeyForBinding(const char *, char *, char *, bool &) override {}
	void SetGameSensitivityFactor(float) override {}
	bool CanUseOpenAL() override { return false; }
	void Printf(const char *fmt, ...) override {
		va_list argptr;
		va_start(argptr, fmt);
		VPrintf(fmt, argptr);
		va_end(argptr);
	}
	void VPrintf(const char *fmt, va_list arg) override {
		char text[4096];
		zxStr::vsnPrintf(text, sizeof(text), fmt, arg);
		zxStr::RemoveColors(text);
		Sys_Printf("%s", text);
	}
	void DPrintf(const char *fmt, ...) override {
		if (!cvarSystem->GetCVarBool("developer")) {
			return;
		}
		va_list argptr;
		va_start(argptr, fmt);
		VPrintf(fmt, argptr);
		va_end(argptr);
	}
	void VerbosePrintf(const char *, ...) override {}
	void VerboseWarning(const char *, ...) override {}
	void Warning(const char *fmt, ...) override {
		char text[4096];
		va_list argptr;
		va_start(argptr, fmt);
		zxStr::vsnPrintf(text, sizeof(text), fmt, argptr);
		va_end(argptr);
		Printf("WARNING: %s\n", text);
	}
	void DWarning(const char *fmt, ...) override {
		if (!cvarSystem->GetCVarBool("developer")) {
			return;
		}
		char text[4096];
		va_list argptr;
		va_start(argptr, fmt);
		zxStr::vsnPrintf(text, sizeof(text), fmt, argptr);
		va_end(argptr);
		Printf("WARNING: %s\n", text);
	}
	void PrintWarnings() override {}
	void ClearWarnings(const char *) override {}
	// No renderer runs yet, so every error is fatal, as it will be on the dedicated server.
	[[noreturn]] void Error(const char *fmt, ...) override {
		char text[4096];
		va_list argptr;
		va_start(argptr, fmt);
		zxStr::vsnPrintf(text, sizeof(text), fmt, argptr);
		va_end(argptr);
		Sys_Error("%s", text);
	}
	[[noreturn]] void FatalError(const char *fmt, ...) override {
		char text[4096];
		va_list argptr;
		va_start(argptr, fmt);
		zxStr::vsnPrintf(text, sizeof(text), fmt, argptr);
		va_end(argptr);
		Sys_Error("%s", text);
	}
	const zxLangDict *GetLanguageDict() override { return nullptr; }
	const char *KeysFromBinding(const char *) override { return ""; }
	const char *BindingFromKey(const char *) override { return ""; }
	int ButtonState(int) override { return 0; }
	int KeyState(int) override { return 0; }

private:
	static const int MAX_CONSOLE_LINES = 32;

	// Each "+" argument starts a line; the arguments after it are appended to it.
	void ParseCommandLine(int argc, char **argv) {
		numConsoleLines = 0;
		for (int i = 0; i < argc; i++) {
			if (argv[i][0] == '+' || numConsoleLines == 0) {
				if (numConsoleLines == MAX_CONSOLE_LINES) {
					break;
				}
				consoleLines[numConsoleLines++].Clear();
				consoleLines[numConsoleLines - 1].AppendArg(argv[i][0] == '+' ? argv[i] + 1 : argv[i]);
			} else {
				consoleLines[numConsoleLines - 1].AppendArg(argv[i]);
			}
		}
	}
	void InitSIMD() {
		zxSIMD::InitProcessor("vesk", com_forceGenericSIMD.GetBool());
		com_forceGenericSIMD.ClearModified();
	}

	bool initialized = false;
	zxCmdArgs consoleLines[MAX_CONSOLE_LINES];
	int numConsoleLines = 0;
};

} // namespace

zxCommon &StandInCommon() {
	static zxCommonStandIn standIn;
	return standIn;
}
