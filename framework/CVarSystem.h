#ifndef NORV_FRAMEWORK_CVARSYSTEM_H
#define NORV_FRAMEWORK_CVARSYSTEM_H

// The configuration-variable registry as the core library reaches it (zxLib::cvarSystem).
// The game module calls it through its virtual table, so the slot order below is part of
// the module boundary: the destructor, then these operations in this order.

class zxCVar;
class zxCmdArgs;
class zxDict;
class zxFile;

typedef void (*argCompletion_t)(const zxCmdArgs &args, void (*callback)(const char *s));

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

	// Set or create by name.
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
	virtual void WriteFlaggedVariables(int flags, const char *setCmd, zxFile *f) const = 0;

	// One shared dictionary, refilled by every call.
	virtual const zxDict *MoveCVarsToDict(int flags) const = 0;
	virtual void SetCVarsFromDict(const zxDict &dict) = 0;
};

extern zxCVarSystem *cvarSystem;

#endif
