#ifndef NORV_FRAMEWORK_CMDSYSTEM_H
#define NORV_FRAMEWORK_CMDSYSTEM_H

// Console commands and the command buffer. Command text from every source (console,
// configuration files, key bindings, the game module) is queued here and run line by line
// from the frame, or at once. The game module calls the system through its virtual table,
// so the slot order below is part of the module boundary.

#include "framework/CVarSystem.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Str.h"

class zxStr;

enum cmdFlags_t {
	CMD_FL_ALL = -1,
	CMD_FL_CHEAT = 1 << 0, // refused in multiplayer unless net_allowCheats
	CMD_FL_SYSTEM = 1 << 1,
	CMD_FL_RENDERER = 1 << 2,
	CMD_FL_SOUND = 1 << 3,
	CMD_FL_GAME = 1 << 4,
	CMD_FL_TOOL = 1 << 5 // refused in multiplayer like cheats
};

enum cmdExecution_t {
	CMD_EXEC_NOW = 0,    // run before returning
	CMD_EXEC_INSERT = 1, // put at the front of the buffer
	CMD_EXEC_APPEND = 2  // put at the end of the buffer
};

typedef void (*cmdFunction_t)(const zxCmdArgs &args);

class zxCmdSystem {
public:
	virtual ~zxCmdSystem() {}

	virtual void Init() = 0;
	virtual void Shutdown() = 0;

	virtual void AddCommand(const char *cmdName, cmdFunction_t function, int flags, const char *description,
							argCompletion_t argCompletion = nullptr) = 0;
	virtual void RemoveCommand(const char *cmdName) = 0;
	virtual void RemoveFlaggedCommands(int flags) = 0;

	virtual void CommandCompletion(void (*callback)(const char *s)) = 0;
	virtual void ArgCompletion(const char *cmdString, void (*callback)(const char *s)) = 0;

	// Text given with CMD_EXEC_APPEND must bring its own line end.
	virtual void BufferCommandText(cmdExecution_t exec, const char *text) = 0;
	virtual void ExecuteCommandBuffer() = 0;

	// Candidates from the files below folder with one of the extensions; the list of
	// extensions ends with a null.
	virtual void ArgCompletion_FolderExtension(const zxCmdArgs &args, void (*callback)(const char *s),
											   bool stripFolder, const char *folder, ...) = 0;
	virtual void ArgCompletion_DeclName(const zxCmdArgs &args, void (*callback)(const char *s), int type) = 0;

	// Queues an already tokenised line (CMD_EXEC_APPEND) or runs it (CMD_EXEC_NOW).
	virtual void BufferCommandArgs(cmdExecution_t exec, const zxCmdArgs &args) = 0;

	// Keeps a command line over an engine reload and queues it again afterwards.
	virtual void SetupReloadEngine(const zxCmdArgs &args) = 0;
	virtual bool PostReloadEngine() = 0;

	// Completion functions for commands and variables; each candidate is a whole line.
	static void ArgCompletion_Boolean(const zxCmdArgs &args, void (*callback)(const char *s)) {
		callback(va("%s 0", args.Argv(0)));
		callback(va("%s 1", args.Argv(0)));
	}
	template<int min, int max>
	static void ArgCompletion_Integer(const zxCmdArgs &args, void (*callback)(const char *s)) {
		for (int i = min; i <= max; i++) {
			callback(va("%s %d", args.Argv(0), i));
		}
	}
	template<const char **strings>
	static void ArgCompletion_String(const zxCmdArgs &args, void (*callback)(const char *s)) {
		for (int i = 0; strings[i]; i++) {
			callback(va("%s %s", args.Argv(0), strings[i]));
		}
	}
	template<int type>
	static void ArgCompletion_Decl(const zxCmdArgs &args, void (*callback)(const char *s));
	static void ArgCompletion_FileName(const zxCmdArgs &args, void (*callback)(const char *s));
	static void ArgCompletion_MapName(const zxCmdArgs &args, void (*callback)(const char *s));
	static void ArgCompletion_ModelName(const zxCmdArgs &args, void (*callback)(const char *s));
	static void ArgCompletion_SoundName(const zxCmdArgs &args, void (*callback)(const char *s));
	static void ArgCompletion_ImageName(const zxCmdArgs &args, void (*callback)(const char *s));
	static void ArgCompletion_VideoName(const zxCmdArgs &args, void (*callback)(const char *s));
	static void ArgCompletion_ConfigName(const zxCmdArgs &args, void (*callback)(const char *s));
	static void ArgCompletion_SaveGame(const zxCmdArgs &args, void (*callback)(const char *s));
	static void ArgCompletion_DemoName(const zxCmdArgs &args, void (*callback)(const char *s));

	// Configuration lines carry values in double quotes, and executing such a line must
	// give back the value whatever it holds: a quote or a line break inside it would end
	// the line early and run the rest as commands. So QuoteText writes "\\" for a
	// backslash, "\q" for a double quote, "\n" and "\r" for the line breaks, and "\$" for
	// a value that is a lone "$" (which the tokeniser would expand); UnquoteText turns
	// these back and leaves any other backslash as it is. The set commands and bind read
	// their value through UnquoteText.
	static void QuoteText(const char *text, zxStr &quoted);
	static void UnquoteText(const char *text, zxStr &value);
};

extern zxCmdSystem *cmdSystem;

template<int type>
void zxCmdSystem::ArgCompletion_Decl(const zxCmdArgs &args, void (*callback)(const char *s)) {
	cmdSystem->ArgCompletion_DeclName(args, callback, type);
}

#endif
