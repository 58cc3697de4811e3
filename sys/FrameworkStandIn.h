#ifndef NORV_SYS_FRAMEWORKSTANDIN_H
#define NORV_SYS_FRAMEWORKSTANDIN_H

// Stand-ins for the framework services the platform layer calls, until the framework exists:
// the smallest forms of configuration variables, the command buffer, the key numbers, the
// edit field and the file system's path join, under the names and signatures the framework
// gives them; and a common object that starts and stops the platform and the core library.
// NOTE: when the framework lands this unit goes, and its users include the framework's
// headers instead. Nothing here is meant to grow.

#include "framework/CVarSystem.h"
#include "framework/Common.h"

// [SECTION] Configuration variables

enum cvarFlags_t {
	CVAR_ALL = -1,
	CVAR_BOOL = 1 << 0,
	CVAR_INTEGER = 1 << 1,
	CVAR_FLOAT = 1 << 2,
	CVAR_SYSTEM = 1 << 3,
	CVAR_RENDERER = 1 << 4,
	CVAR_SOUND = 1 << 5,
	CVAR_GUI = 1 << 6,
	CVAR_GAME = 1 << 7,
	CVAR_TOOL = 1 << 8,
	CVAR_USERINFO = 1 << 9,
	CVAR_SERVERINFO = 1 << 10,
	CVAR_NETWORKSYNC = 1 << 11,
	CVAR_STATIC = 1 << 12,
	CVAR_CHEAT = 1 << 13,
	CVAR_NOCHEAT = 1 << 14,
	CVAR_INIT = 1 << 15,
	CVAR_ROM = 1 << 16,
	CVAR_ARCHIVE = 1 << 17,
	CVAR_MODIFIED = 1 << 18,
	CVAR_NEW = 1 << 19
};

// A declared variable holding its own value; every declaration is found by name.
class zxCVar {
public:
	zxCVar(const char *name, const char *value, int flags, const char *description,
		   argCompletion_t valueCompletion = nullptr);
	zxCVar(const char *name, const char *value, int flags, const char *description,
		   const char **valueStrings, argCompletion_t valueCompletion = nullptr);

	const char *GetName() const { return name; }
	int GetFlags() const { return flags; }
	const char *GetDescription() const { return description; }
	const char **GetValueStrings() const { return valueStrings; }
	argCompletion_t GetValueCompletion() const { return valueCompletion; }
	const char *GetString() const { return value; }
	bool GetBool() const { return integerValue != 0; }
	int GetInteger() const { return integerValue; }

	void SetString(const char *text);
	void SetBool(bool b) { SetString(b ? "1" : "0"); }
	void SetInteger(int i);

	static zxCVar *Find(const char *name);

private:
	const char *name;
	const char *description;
	int flags;
	const char **valueStrings;
	argCompletion_t valueCompletion;
	int integerValue;
	char value[256];
	zxCVar *next;

	static zxCVar *staticVars;
};

// cvarSystem (framework/CVarSystem.h) points to a registry of the declared variables.

// [SECTION] Command buffer

enum cmdExecution_t {
	CMD_EXEC_NOW = 0,
	CMD_EXEC_INSERT = 1,
	CMD_EXEC_APPEND = 2
};

class zxCmdSystem {
public:
	virtual ~zxCmdSystem() {}
	// Nothing runs commands before the framework exists: the text is dropped.
	virtual void BufferCommandText(cmdExecution_t exec, const char *text) {}

	// Offers no candidates until the command system exists.
	template<const char **strings>
	static void ArgCompletion_String(const zxCmdArgs &args, void (*callback)(const char *s)) {}
};

extern zxCmdSystem *cmdSystem;

// [SECTION] Key numbers used by the platform layer

enum keyNum_t {
	K_BACKSPACE = 127,
	K_LEFTARROW = 135,
	K_RIGHTARROW = 136,
	K_INS = 143,
	K_DEL = 144,
	K_HOME = 147,
	K_END = 148,
	K_MOUSE1 = 187,
	K_MOUSE2 = 188,
	K_MOUSE3 = 189
};

// [SECTION] Edit field

const int MAX_EDIT_LINE = 256;

// Insert-mode line editing; no completion candidates exist before the framework.
class zxEditField {
public:
	zxEditField() { Clear(); }

	void Clear();
	void SetCursor(int c);
	int GetCursor() const { return cursor; }
	char *GetBuffer() { return buffer; }
	void SetBuffer(const char *text);
	void CharEvent(int ch);
	void KeyDownEvent(int key);
	void AutoComplete() {}

private:
	int cursor;
	char buffer[MAX_EDIT_LINE];
};

// [SECTION] File system path join

// base "/" game "/" relativePath, the game folder left out when empty; valid until the
// next call.
const char *FS_BuildOSPath(const char *base, const char *game, const char *relativePath);

// [SECTION] Common object of the programs

// Starts SDL's timer, the thread registry, the core library and the platform; prints to
// the terminal and the log; any error ends the process through Sys_Error; the first frame
// quits, as there is nothing to run yet.
zxCommon &StandInCommon();

#endif
