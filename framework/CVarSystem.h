#ifndef NORV_FRAMEWORK_CVARSYSTEM_H
#define NORV_FRAMEWORK_CVARSYSTEM_H

// Configuration variables: typed, flagged settings declared anywhere in the engine or the
// game module. Each declaration links to the one record of its name that the registry
// owns, so every declaration and every access by name sees one value. The game module is
// built against this same header: zxCVar's layout and both virtual tables (zxCVar's and
// zxCVarSystem's) are part of the module boundary.

#include <cstddef>

class zxCmdArgs;
class zxDict;
class zxFile;

typedef void (*argCompletion_t)(const zxCmdArgs &args, void (*callback)(const char *s));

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

struct zxCVarLayout;

class zxCVar {
public:
	// No range; a CVAR_BOOL variable without a completion of its own completes 0 and 1.
	zxCVar(const char *name, const char *value, int flags, const char *description,
		   argCompletion_t valueCompletion = nullptr);
	// A range is in force only when valueMin < valueMax.
	zxCVar(const char *name, const char *value, int flags, const char *description,
		   float valueMin, float valueMax, argCompletion_t valueCompletion = nullptr);
	// valueStrings: the allowed texts, null-terminated.
	zxCVar(const char *name, const char *value, int flags, const char *description,
		   const char **valueStrings, argCompletion_t valueCompletion = nullptr);
	virtual ~zxCVar() {}

	const char *GetName() const { return internalVar->name; }
	int GetFlags() const { return internalVar->flags; }
	const char *GetDescription() const { return internalVar->description; }
	float GetMinValue() const { return internalVar->valueMin; }
	float GetMaxValue() const { return internalVar->valueMax; }
	const char **GetValueStrings() const { return internalVar->valueStrings; }
	argCompletion_t GetValueCompletion() const { return internalVar->valueCompletion; }

	bool IsModified() const { return (internalVar->flags & CVAR_MODIFIED) != 0; }
	void SetModified() { internalVar->flags |= CVAR_MODIFIED; }
	void ClearModified() { internalVar->flags &= ~CVAR_MODIFIED; }

	const char *GetString() const { return internalVar->value; }
	bool GetBool() const { return internalVar->integerValue != 0; }
	int GetInteger() const { return internalVar->integerValue; }
	float GetFloat() const { return internalVar->floatValue; }

	// Code-side sets are forced: read-only and write-protected variables take them too.
	void SetString(const char *value) { internalVar->InternalSetString(value); }
	void SetBool(const bool value) { internalVar->InternalSetBool(value); }
	void SetInteger(const int value) { internalVar->InternalSetInteger(value); }
	void SetFloat(const float value) { internalVar->InternalSetFloat(value); }

	void SetInternalVar(zxCVar *cvar) { internalVar = cvar; }

	// Registers every declaration made before the registry ran; later declarations then
	// register as they are constructed.
	static void RegisterStaticVars();

protected:
	const char *name;
	const char *value;
	const char *description;
	int flags;
	float valueMin;
	float valueMax;
	const char **valueStrings;
	argCompletion_t valueCompletion;
	int integerValue;
	float floatValue;
	zxCVar *internalVar;
	zxCVar *next;

	// For the registry's records, which fill the fields themselves.
	zxCVar() {}

	virtual void InternalSetString(const char *newValue) {}
	virtual void InternalSetBool(const bool newValue) {}
	virtual void InternalSetInteger(const int newValue) {}
	virtual void InternalSetFloat(const float newValue) {}

private:
	void Init(const char *name, const char *value, int flags, const char *description, float valueMin,
			  float valueMax, const char **valueStrings, argCompletion_t valueCompletion);

	static zxCVar *staticVars;

	friend struct zxCVarLayout;
	friend class zxInternalCVar;
	friend class zxCVarSystemLocal;
};

// Binary layout seen by the game module. The class has a virtual table, so offsetof is
// only conditionally supported; GCC and clang both give the plain offsets.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
struct zxCVarLayout {
	static_assert(sizeof(zxCVar) == 88, "zxCVar size is part of the module boundary");
	static_assert(offsetof(zxCVar, name) == 8, "zxCVar::name offset");
	static_assert(offsetof(zxCVar, value) == 16, "zxCVar::value offset");
	static_assert(offsetof(zxCVar, description) == 24, "zxCVar::description offset");
	static_assert(offsetof(zxCVar, flags) == 32, "zxCVar::flags offset");
	static_assert(offsetof(zxCVar, valueMin) == 36, "zxCVar::valueMin offset");
	static_assert(offsetof(zxCVar, valueMax) == 40, "zxCVar::valueMax offset");
	static_assert(offsetof(zxCVar, valueStrings) == 48, "zxCVar::valueStrings offset");
	static_assert(offsetof(zxCVar, valueCompletion) == 56, "zxCVar::valueCompletion offset");
	static_assert(offsetof(zxCVar, integerValue) == 64, "zxCVar::integerValue offset");
	static_assert(offsetof(zxCVar, floatValue) == 68, "zxCVar::floatValue offset");
	static_assert(offsetof(zxCVar, internalVar) == 72, "zxCVar::internalVar offset");
	static_assert(offsetof(zxCVar, next) == 80, "zxCVar::next offset");
};
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// The registry as the rest of the engine, the core library (zxLib::cvarSystem) and the
// game module reach it. The slot order below is part of the module boundary.
class zxCVarSystem {
public:
	virtual ~zxCVarSystem() {}

	virtual void Init() = 0;
	virtual void Shutdown() = 0;
	virtual bool IsInitialized() const = 0;

	// Links a declared variable to its record.
	virtual void Register(zxCVar *cvar) = 0;
	// Case-insensitive; null when there is no such variable.
	virtual zxCVar *Find(const char *name) = 0;

	// Set or create by name; the sets are forced.
	virtual void SetCVarString(const char *name, const char *value, int flags = 0) = 0;
	virtual void SetCVarBool(const char *name, const bool value, int flags = 0) = 0;
	virtual void SetCVarInteger(const char *name, const int value, int flags = 0) = 0;
	virtual void SetCVarFloat(const char *name, const float value, int flags = 0) = 0;

	// The empty text (false, 0) when there is no such variable.
	virtual const char *GetCVarString(const char *name) const = 0;
	virtual bool GetCVarBool(const char *name) const = 0;
	virtual int GetCVarInteger(const char *name) const = 0;
	virtual float GetCVarFloat(const char *name) const = 0;

	// Shows or sets the variable named by the first argument; false when there is none.
	virtual bool Command(const zxCmdArgs &args) = 0;
	virtual void CommandCompletion(void (*callback)(const char *s)) = 0;
	virtual void ArgCompletion(const char *cmdString, void (*callback)(const char *s)) = 0;

	virtual void SetModifiedFlags(int flags) = 0;
	virtual int GetModifiedFlags() const = 0;
	virtual void ClearModifiedFlags(int flags) = 0;

	virtual void ResetFlaggedVariables(int flags) = 0;
	virtual void MenuResetFlaggedVariables(int flags) = 0;
	virtual void RemoveFlaggedAutoCompletion(int flags) = 0;
	// One line per variable: setCmd, name and the value quoted so that executing the line
	// gives back the same value.
	virtual void WriteFlaggedVariables(int flags, const char *setCmd, zxFile *f) const = 0;

	// One shared dictionary, refilled by every call.
	virtual const zxDict *MoveCVarsToDict(int flags) const = 0;
	// Sets the variables named by the keys as a server does (read-only ones included);
	// unknown names are skipped.
	virtual void SetCVarsFromDict(const zxDict &dict) = 0;

	// The same for a dictionary from a peer: only variables whose flags share a bit with
	// allowedFlags are set, so that a peer changes no more than it may. Not a slot of the
	// virtual table.
	void SetCVarsFromDict(const zxDict &dict, int allowedFlags);
};

extern zxCVarSystem *cvarSystem;

// WriteFlaggedVariables that also tells whether every line reached the file whole.
bool CVar_WriteFlaggedVariables(int flags, const char *setCmd, zxFile *f);

#endif
