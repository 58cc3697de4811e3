// Configuration variables: the registry of records, the merge of declarations into them,
// value normalisation by type, and the variable commands.

#include "framework/CVarSystem.h"
#include "framework/ServicesLocal.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/File.h"
#include "framework/StandIns.h"
#include "framework/async/AsyncClient.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Dict.h"
#include "zxlib/Heap.h"
#include "zxlib/Str.h"
#include "zxlib/containers/HashIndex.h"
#include "zxlib/containers/List.h"

// [SECTION] Number and text helpers

// strtol in base 10, held within the int range.
static int ParseInteger(const char *text) {
	// strtol gives 0 for text that does not start with a number and stops at the first other
	// character, so "12abc" gives 12. The two tests matter where long is wider than int.
	long v = strtol(text, nullptr, 10);
	if (v > INT_MAX) {
		return INT_MAX;
	}
	if (v < INT_MIN) {
		return INT_MIN;
	}
	return static_cast<int>(v);
}

// strtod narrowed to float; out-of-range values become infinities instead of undefined.
static float ParseFloat(const char *text) {
	double d = strtod(text, nullptr);
	if (d > FLT_MAX) {
		return HUGE_VALF;
	}
	if (d < -FLT_MAX) {
		return -HUGE_VALF;
	}
	return static_cast<float>(d);
}

// Truncation toward zero, held within the int range (NaN gives 0).
static int FloatToInteger(float f) {
	if (std::isnan(f)) {
		return 0;
	}
	// 2147483648.0f is 2 to the power 31 and exact in float, while INT_MAX is not, so the limit is
	// tested with >= before the cast.
	if (f >= 2147483648.0f) {
		return INT_MAX;
	}
	if (f <= -2147483648.0f) {
		return INT_MIN;
	}
	return static_cast<int>(f);
}

// "%f" without its trailing zeros and dot: 0.5 -> "0.5", 2 -> "2", 100 -> "100".
static zxStr TrimmedFloat(float f) {
	// The longest finite result is a sign, 39 digits, a dot and six decimals, 47 characters, so 64
	// is enough.
	char text[64];
	snprintf(text, sizeof(text), "%f", f);
	int len = static_cast<int>(strlen(text));
	// For a finite value this loop stops at the dot at the latest: 100 prints as "100.000000",
	// becomes "100." here and "100" below.
	while (len > 0 && text[len - 1] == '0') {
		text[--len] = '\0';
	}
	while (len > 0 && text[len - 1] == '.') {
		text[--len] = '\0';
	}
	return zxStr(text);
}

// A variable with none of these three bits is a string, optionally limited to valueStrings.
static const int CVAR_TYPE_FLAGS = CVAR_BOOL | CVAR_INTEGER | CVAR_FLOAT;

// [SECTION] Records

class zxInternalCVar : public zxCVar {
public:
	// A record created by name: no range, no allowed texts, no completion.
	zxInternalCVar(const char *newName, const char *newValue, int newFlags);
	// A record created from a declaration.
	explicit zxInternalCVar(const zxCVar *cvar);
	~zxInternalCVar() override;

	const char *GetNameText() const { return nameString.c_str(); }

	void Update(const zxCVar *cvar);
	void UpdateValue();
	void UpdateCheat();
	void Set(const char *newValue, bool force, bool fromServer);
	void Reset();

	void InternalSetString(const char *newValue) override;
	void InternalSetBool(const bool newValue) override;
	void InternalSetInteger(const int newValue) override;
	void InternalSetFloat(const float newValue) override;
	virtual void InternalServerSetString(const char *newValue);

	// nameString, valueString and descriptionString own the text behind the inherited name, value
	// and description pointers. Assigning one may move its buffer, so the matching pointer is set
	// again right after.
	zxStr nameString;
	zxStr resetString;
	zxStr valueString;
	zxStr descriptionString;

private:
	static const char **CopyValueStrings(const char **strings);
	void SetValueText(const char *text);
};

// Owns one record per variable name, found through a hash that ignores case. Declarations arrive
// through Register and share the record of their name, console text arrives through Command and
// the set commands, and code uses the SetCVar and GetCVar calls. The command handlers are static,
// so they work on the one instance localCVarSystem.
class zxCVarSystemLocal : public zxCVarSystem {
public:
	zxCVarSystemLocal() : initialized(false), cvarHash(1024, 1024), modifiedFlags(0) {}

	void Init() override;
	void Shutdown() override;
	bool IsInitialized() const override { return initialized; }

	void Register(zxCVar *cvar) override;
	zxCVar *Find(const char *name) override { return FindInternal(name); }

	void SetCVarString(const char *name, const char *value, int flags = 0) override;
	void SetCVarBool(const char *name, const bool value, int flags = 0) override;
	void SetCVarInteger(const char *name, const int value, int flags = 0) override;
	void SetCVarFloat(const char *name, const float value, int flags = 0) override;

	const char *GetCVarString(const char *name) const override;
	bool GetCVarBool(const char *name) const override;
	int GetCVarInteger(const char *name) const override;
	float GetCVarFloat(const char *name) const override;

	bool Command(const zxCmdArgs &args) override;
	void CommandCompletion(void (*callback)(const char *s)) override;
	void ArgCompletion(const char *cmdString, void (*callback)(const char *s)) override;

	void SetModifiedFlags(int flags) override { modifiedFlags |= flags; }
	int GetModifiedFlags() const override { return modifiedFlags; }
	void ClearModifiedFlags(int flags) override { modifiedFlags &= ~flags; }

	void ResetFlaggedVariables(int flags) override;
	void MenuResetFlaggedVariables(int flags) override {}
	void RemoveFlaggedAutoCompletion(int flags) override;
	void WriteFlaggedVariables(int flags, const char *setCmd, zxFile *f) const override;

	const zxDict *MoveCVarsToDict(int flags) const override;
	void SetCVarsFromDict(const zxDict &dict) override;
	using zxCVarSystem::SetCVarsFromDict;

	zxInternalCVar *FindInternal(const char *name) const;
	void SetInternal(const char *name, const char *value, int flags);
	bool WriteFlagged(int flags, const char *setCmd, zxFile *f) const;

private:
	bool initialized;
	// Owns the records. cvarHash stores positions in this list, so removing or reordering entries
	// means rebuilding the hash, as Restart_f does.
	zxList<zxInternalCVar *> cvars;
	zxHashIndex cvarHash;
	// Collects the flags of changed or redeclared variables until ClearModifiedFlags removes them,
	// so a caller can learn that, say, some CVAR_ARCHIVE variable changed without scanning the
	// list.
	int modifiedFlags;

	static zxDict moveCVarsToDict;

	void AddRecord(zxInternalCVar *internal);

	enum show_t { SHOW_VALUE, SHOW_DESCRIPTION, SHOW_TYPE, SHOW_FLAGS };
	static void Toggle_f(const zxCmdArgs &args);
	static void Set_f(const zxCmdArgs &args);
	static void SetS_f(const zxCmdArgs &args);
	static void SetU_f(const zxCmdArgs &args);
	static void SetT_f(const zxCmdArgs &args);
	static void SetA_f(const zxCmdArgs &args);
	static void Reset_f(const zxCmdArgs &args);
	static void List_f(const zxCmdArgs &args);
	static void Restart_f(const zxCmdArgs &args);
	static zxInternalCVar *SetFromArgs(const zxCmdArgs &args);
	static void ListByFlags(const zxCmdArgs &args, int flags);
};

zxDict zxCVarSystemLocal::moveCVarsToDict;

static zxCVarSystemLocal localCVarSystem;

zxCVarSystem *CVarSystem_Local() {
	return &localCVarSystem;
}

zxInternalCVar::zxInternalCVar(const char *newName, const char *newValue, int newFlags) {
	nameString = newName;
	name = nameString.c_str();
	valueString = newValue;
	value = valueString.c_str();
	resetString = newValue;
	descriptionString = "";
	description = descriptionString.c_str();
	// CVAR_STATIC marks a record backed by a declaration. This one was made by name only, so the
	// bit is masked out and cvar_restart may delete it.
	flags = (newFlags & ~CVAR_STATIC) | CVAR_MODIFIED;
	// A minimum that is not below the maximum means no range; UpdateValue clamps only when
	// valueMin < valueMax.
	valueMin = 1;
	valueMax = -1;
	valueStrings = nullptr;
	valueCompletion = nullptr;
	integerValue = 0;
	floatValue = 0.0f;
	internalVar = this;
	next = nullptr;
	// Runs after flags and range are in place, since both decide how the text is read.
	UpdateValue();
	UpdateCheat();
}

zxInternalCVar::zxInternalCVar(const zxCVar *cvar) {
	nameString = cvar->name;
	name = nameString.c_str();
	valueString = cvar->value;
	value = valueString.c_str();
	resetString = cvar->value;
	descriptionString = cvar->description;
	description = descriptionString.c_str();
	flags = cvar->flags | CVAR_MODIFIED;
	valueMin = cvar->valueMin;
	valueMax = cvar->valueMax;
	// Copied, so the list lives as long as the record and the destructor can free it.
	valueStrings = CopyValueStrings(cvar->valueStrings);
	valueCompletion = cvar->valueCompletion;
	integerValue = 0;
	floatValue = 0.0f;
	internalVar = this;
	next = nullptr;
	UpdateValue();
	UpdateCheat();
}

zxInternalCVar::~zxInternalCVar() {
	// One free is enough because CopyValueStrings puts the array and its texts in a single block.
	Mem_Free(valueStrings);
	valueStrings = nullptr;
}

// One block: the pointer array with its terminator, then the texts.
const char **zxInternalCVar::CopyValueStrings(const char **strings) {
	if (!strings) {
		return nullptr;
	}
	size_t count = 0;
	size_t textBytes = 0;
	for (; strings[count]; count++) {
		textBytes += strlen(strings[count]) + 1;
	}
	// For "low" and "high", count is 2 and textBytes is 4 + 5 = 9; with 8-byte pointers the block
	// takes 3 * 8 + 9 = 33 bytes and the texts start behind the third pointer.
	const size_t total = (count + 1) * sizeof(char *) + textBytes;
	// Mem_Alloc is given an int, so a larger total would be cut by the cast and the copy below
	// would run past the block.
	if (total > static_cast<size_t>(INT_MAX)) {
		common->FatalError("zxInternalCVar::CopyValueStrings: %zu bytes of allowed values", total);
	}
	const char **block = static_cast<const char **>(Mem_Alloc(static_cast<int>(total)));
	char *text = reinterpret_cast<char *>(block + count + 1);
	for (size_t i = 0; i < count; i++) {
		const size_t len = strlen(strings[i]) + 1;
		memcpy(text, strings[i], len);
		block[i] = text;
		text += len;
	}
	block[count] = nullptr;
	return block;
}

// Keeps value and valueString in step but leaves the numbers alone, so callers other than
// UpdateValue itself call UpdateValue next.
void zxInternalCVar::SetValueText(const char *text) {
	valueString = text;
	value = valueString.c_str();
}

// Merges a further declaration into an existing record. Default, description, range, allowed texts
// and completion come from the newest declaration, but the current value is not replaced by its
// default: if a variable was set to 5 by name, a plain string declaration with "1" leaves the
// value at 5 and makes 1 the default.
void zxInternalCVar::Update(const zxCVar *cvar) {
	if (cvar->flags & CVAR_STATIC) {
		// The warnings compare two declarations, so they need a record that already has one; a
		// record made by name has no declared type or range to conflict with.
		if (flags & CVAR_STATIC) {
			if (resetString.Icmp(cvar->value) != 0) {
				common->Warning("CVar '%s' declared multiple times with different initial value", name);
			}
			if ((flags & CVAR_TYPE_FLAGS) != (cvar->flags & CVAR_TYPE_FLAGS)) {
				common->Warning("CVar '%s' declared multiple times with different type", name);
			}
			if (valueMin != cvar->valueMin || valueMax != cvar->valueMax) {
				common->Warning("CVar '%s' declared multiple times with different minimum/maximum", name);
			}
		}
		resetString = cvar->value;
		descriptionString = cvar->description;
		description = descriptionString.c_str();
		valueMin = cvar->valueMin;
		valueMax = cvar->valueMax;
		Mem_Free(valueStrings);
		valueStrings = CopyValueStrings(cvar->valueStrings);
		valueCompletion = cvar->valueCompletion;
		UpdateValue();
		localCVarSystem.SetModifiedFlags(cvar->flags);
	}
	// Flags accumulate: a bit given by one declaration is not removed by another, except
	// CVAR_CHEAT, which UpdateCheat works out again.
	flags |= cvar->flags;
	UpdateCheat();
	// For a static declaration resetString already equals cvar->value here, so the warning below
	// can only fire for one without CVAR_STATIC.
	if (resetString.Length() == 0) {
		resetString = cvar->value;
	} else if (cvar->value[0] && resetString.Cmp(cvar->value) != 0) {
		common->Warning("cvar \"%s\" given initial values: \"%s\" and \"%s\"\n", name, resetString.c_str(),
						cvar->value);
	}
}

// Turns the text into both numbers and rewrites the text when it is not in the form its type
// wants. The first matching kind wins: bool, integer, float, a list of allowed texts, then free
// text.
void zxInternalCVar::UpdateValue() {
	bool clamped = false;
	if (flags & CVAR_BOOL) {
		// Any nonzero whole number is true: "5" gives 1 and the text becomes "1". Text that does
		// not start with a number parses as 0, so "yes" ends as "0".
		integerValue = ParseInteger(value) != 0 ? 1 : 0;
		floatValue = static_cast<float>(integerValue);
		if (zxStr::Icmp(value, "0") != 0 && zxStr::Icmp(value, "1") != 0) {
			SetValueText(integerValue ? "1" : "0");
		}
	} else if (flags & CVAR_INTEGER) {
		integerValue = ParseInteger(value);
		if (valueMin < valueMax) {
			// With a range of 0 to 10, "12" becomes 10, and clamped makes the text "10" as well.
			if (static_cast<float>(integerValue) < valueMin) {
				integerValue = FloatToInteger(valueMin);
				clamped = true;
			} else if (static_cast<float>(integerValue) > valueMax) {
				integerValue = FloatToInteger(valueMax);
				clamped = true;
			}
		}
		// Also rewrites text that is not a plain whole number, such as "3.7", which is read as 3
		// and stored as "3".
		if (clamped || !zxStr::IsNumeric(value) || zxStr::FindChar(value, '.') >= 0) {
			SetValueText(va("%d", integerValue));
		}
		floatValue = static_cast<float>(integerValue);
	} else if (flags & CVAR_FLOAT) {
		floatValue = ParseFloat(value);
		if (valueMin < valueMax) {
			if (floatValue < valueMin) {
				floatValue = valueMin;
				clamped = true;
			} else if (floatValue > valueMax) {
				floatValue = valueMax;
				clamped = true;
			}
		}
		// Numeric text within range is kept as typed, so "0.50" stays "0.50"; only clamped or
		// non-numeric text is replaced.
		if (clamped || !zxStr::IsNumeric(value)) {
			SetValueText(TrimmedFloat(floatValue).c_str());
		}
		integerValue = FloatToInteger(floatValue);
	} else if (valueStrings && valueStrings[0]) {
		// Index 0 is the result for a value that is not in the list. With "low" and "high", "HIGH"
		// gives index 1 and the text "high", while "max" gives 0 and "low".
		integerValue = 0;
		for (int i = 0; valueStrings[i]; i++) {
			if (valueString.Icmp(valueStrings[i]) == 0) {
				integerValue = i;
				break;
			}
		}
		SetValueText(valueStrings[integerValue]);
		floatValue = static_cast<float>(integerValue);
	} else if (valueString.Length() < 32) {
		floatValue = ParseFloat(value);
		integerValue = FloatToInteger(floatValue);
	} else {
		// Free text of 32 characters or more is not parsed and reads as zero.
		floatValue = 0.0f;
		integerValue = 0;
	}
}

void zxInternalCVar::UpdateCheat() {
	// CVAR_CHEAT is derived, not chosen: a variable with none of these flags gets the bit even if
	// its declaration did not ask for it, and any one of them removes it.
	if (flags & (CVAR_NOCHEAT | CVAR_INIT | CVAR_ROM | CVAR_ARCHIVE | CVAR_USERINFO | CVAR_SERVERINFO |
				 CVAR_NETWORKSYNC)) {
		flags &= ~CVAR_CHEAT;
	} else {
		flags |= CVAR_CHEAT;
	}
}

// Changes the value behind a series of checks. The network and cheat tests apply unless fromServer
// is set, even with force; force skips only the CVAR_ROM and CVAR_INIT tests. Each refusal prints
// a message and leaves the value as it was.
void zxInternalCVar::Set(const char *newValue, bool force, bool fromServer) {
	if (session && session->IsMultiplayer() && !fromServer) {
		if ((flags & CVAR_NETWORKSYNC) && zxAsyncNetwork::client.IsActive()) {
			common->Printf("%s is a synced over the network and cannot be changed on a multiplayer client.\n",
						   name);
			return;
		}
		if ((flags & CVAR_CHEAT) && !cvarSystem->GetCVarBool("net_allowCheats")) {
			common->Printf("%s cannot be changed in multiplayer.\n", name);
			return;
		}
	}
	// Null asks for the default, which is how ResetFlaggedVariables uses it.
	if (!newValue) {
		newValue = resetString.c_str();
	}
	if (!force) {
		if (flags & CVAR_ROM) {
			common->Printf("%s is read only.\n", name);
			return;
		}
		if (flags & CVAR_INIT) {
			common->Printf("%s is write protected.\n", name);
			return;
		}
	}
	// Compared without case, so a change of letter case alone counts as no change and raises no
	// modified flags.
	if (valueString.Icmp(newValue) == 0) {
		return;
	}
	SetValueText(newValue);
	// The text is normalised before the change is announced, so code that reacts to the modified
	// flags finds text and numbers that agree.
	UpdateValue();
	SetModified();
	localCVarSystem.SetModifiedFlags(flags);
}

void zxInternalCVar::Reset() {
	SetValueText(resetString.c_str());
	UpdateValue();
}

void zxInternalCVar::InternalSetString(const char *newValue) {
	// Forced, so code can change CVAR_ROM and CVAR_INIT variables, which Command, calling Set
	// without force, cannot.
	Set(newValue, true, false);
}

void zxInternalCVar::InternalServerSetString(const char *newValue) {
	// Values from the server pass the multiplayer tests that would otherwise keep a client from
	// changing synced or cheat variables.
	Set(newValue, true, true);
}

void zxInternalCVar::InternalSetBool(const bool newValue) {
	Set(newValue ? "1" : "0", true, false);
}

void zxInternalCVar::InternalSetInteger(const int newValue) {
	Set(va("%d", newValue), true, false);
}

void zxInternalCVar::InternalSetFloat(const float newValue) {
	// The short form matters because Set compares text: 0.5 becomes "0.5" and matches a stored
	// "0.5", where "0.500000" would count as a change.
	Set(TrimmedFloat(newValue).c_str(), true, false);
}

// [SECTION] Registry

void zxCVarSystemLocal::Init() {
	// Change marks collected by registrations before this call are dropped; the records themselves
	// stay.
	modifiedFlags = 0;
	cmdSystem->AddCommand("toggle", Toggle_f, CMD_FL_SYSTEM, "toggles a cvar");
	cmdSystem->AddCommand("set", Set_f, CMD_FL_SYSTEM, "sets a cvar");
	cmdSystem->AddCommand("sets", SetS_f, CMD_FL_SYSTEM, "sets a cvar and flags it as server info");
	cmdSystem->AddCommand("setu", SetU_f, CMD_FL_SYSTEM, "sets a cvar and flags it as user info");
	cmdSystem->AddCommand("sett", SetT_f, CMD_FL_SYSTEM, "sets a cvar and flags it as tool");
	cmdSystem->AddCommand("seta", SetA_f, CMD_FL_SYSTEM, "sets a cvar and flags it as archive");
	cmdSystem->AddCommand("reset", Reset_f, CMD_FL_SYSTEM, "resets a cvar");
	cmdSystem->AddCommand("listCvars", List_f, CMD_FL_SYSTEM, "lists cvars");
	cmdSystem->AddCommand("cvar_restart", Restart_f, CMD_FL_SYSTEM, "restart the cvar system");
	initialized = true;
}

void zxCVarSystemLocal::Shutdown() {
	// The list holds plain pointers, so the records are deleted before it lets go of them.
	for (int i = 0; i < cvars.Num(); i++) {
		delete cvars[i];
	}
	cvars.Clear();
	cvarHash.Free();
	moveCVarsToDict.Clear();
	initialized = false;
}

zxInternalCVar *zxCVarSystemLocal::FindInternal(const char *name) const {
	if (!name) {
		return nullptr;
	}
	// The key ignores case, as in AddRecord, and Icmp then tells apart different names that share
	// a hash chain.
	const int key = cvarHash.GenerateKey(name, false);
	for (int i = cvarHash.First(key); i != -1; i = cvarHash.Next(i)) {
		if (cvars[i]->nameString.Icmp(name) == 0) {
			return cvars[i];
		}
	}
	return nullptr;
}

// Does not look for an existing record of the same name; both callers do that with FindInternal
// first.
void zxCVarSystemLocal::AddRecord(zxInternalCVar *internal) {
	const int index = cvars.Append(internal);
	cvarHash.Add(cvarHash.GenerateKey(internal->GetNameText(), false), index);
}

void zxCVarSystemLocal::Register(zxCVar *cvar) {
	// Points the declaration at itself while its own fields are read, and at the shared record
	// once that exists. Declarations of one name in several places thus end up on one record.
	cvar->SetInternalVar(cvar);
	zxInternalCVar *internal = FindInternal(cvar->name);
	if (internal) {
		internal->Update(cvar);
	} else {
		internal = new zxInternalCVar(cvar);
		AddRecord(internal);
	}
	cvar->SetInternalVar(internal);
}

void zxCVarSystemLocal::SetInternal(const char *name, const char *value, int flags) {
	if (!name) {
		name = "";
	}
	if (!value) {
		value = "";
	}
	zxInternalCVar *internal = FindInternal(name);
	if (internal) {
		// The value goes in before the new flags, so Set judges the change by the flags the
		// variable already had. UpdateCheat follows because the added flags can lift CVAR_CHEAT.
		internal->InternalSetString(value);
		internal->flags |= flags & ~CVAR_STATIC;
		internal->UpdateCheat();
	} else {
		// An unknown name creates a record, so a variable can be set before its declaration is
		// registered.
		AddRecord(new zxInternalCVar(name, value, flags));
	}
}

void zxCVarSystemLocal::SetCVarString(const char *name, const char *value, int flags) {
	SetInternal(name, value, flags);
}

void zxCVarSystemLocal::SetCVarBool(const char *name, const bool value, int flags) {
	SetInternal(name, value ? "1" : "0", flags);
}

void zxCVarSystemLocal::SetCVarInteger(const char *name, const int value, int flags) {
	SetInternal(name, va("%d", value), flags);
}

void zxCVarSystemLocal::SetCVarFloat(const char *name, const float value, int flags) {
	SetInternal(name, TrimmedFloat(value).c_str(), flags);
}

const char *zxCVarSystemLocal::GetCVarString(const char *name) const {
	// An unknown name reads as empty text, and as false or zero in the three getters below;
	// reading does not create a record.
	const zxInternalCVar *internal = FindInternal(name);
	return internal ? internal->GetString() : "";
}

bool zxCVarSystemLocal::GetCVarBool(const char *name) const {
	const zxInternalCVar *internal = FindInternal(name);
	return internal ? internal->GetBool() : false;
}

int zxCVarSystemLocal::GetCVarInteger(const char *name) const {
	const zxInternalCVar *internal = FindInternal(name);
	return internal ? internal->GetInteger() : 0;
}

float zxCVarSystemLocal::GetCVarFloat(const char *name) const {
	const zxInternalCVar *internal = FindInternal(name);
	return internal ? internal->GetFloat() : 0.0f;
}

bool zxCVarSystemLocal::Command(const zxCmdArgs &args) {
	// False tells the caller that the first word names no variable. For a known one the result is
	// true even when Set refuses the value.
	zxInternalCVar *internal = FindInternal(args.Argv(0));
	if (!internal) {
		return false;
	}
	if (args.Argc() == 1) {
		common->Printf("\"%s\" is:\"%s\"^7 default:\"%s\"\n", internal->GetNameText(), internal->GetString(),
					   internal->resetString.c_str());
		if (internal->GetDescription()[0]) {
			common->Printf("^7%s\n", internal->GetDescription());
		}
	} else {
		const zxStr newValue = args.Args(1, -1);
		// Not forced, so read-only and write-protected variables refuse the change.
		internal->Set(newValue.c_str(), false, false);
	}
	return true;
}

void zxCVarSystemLocal::CommandCompletion(void (*callback)(const char *s)) {
	for (int i = 0; i < cvars.Num(); i++) {
		callback(cvars[i]->GetNameText());
	}
}

void zxCVarSystemLocal::ArgCompletion(const char *cmdString, void (*callback)(const char *s)) {
	zxCmdArgs args;
	args.TokenizeString(cmdString, false);
	for (int i = 0; i < cvars.Num(); i++) {
		zxInternalCVar *internal = cvars[i];
		if (!internal->GetValueCompletion()) {
			continue;
		}
		if (internal->nameString.Icmp(args.Argv(0)) == 0) {
			// Names are unique in the list, so the first match ends the search.
			internal->GetValueCompletion()(args, callback);
			return;
		}
	}
}

void zxCVarSystemLocal::ResetFlaggedVariables(int flags) {
	for (int i = 0; i < cvars.Num(); i++) {
		if (cvars[i]->GetFlags() & flags) {
			// Null selects the default, and the two true arguments skip the read-only and
			// multiplayer tests, so no match is refused.
			cvars[i]->Set(nullptr, true, true);
		}
	}
}

void zxCVarSystemLocal::RemoveFlaggedAutoCompletion(int flags) {
	for (int i = 0; i < cvars.Num(); i++) {
		if (cvars[i]->GetFlags() & flags) {
			// Clears the record's pointer, after which ArgCompletion passes the variable over.
			cvars[i]->valueCompletion = nullptr;
		}
	}
}

// A name the tokeniser reads back as one word needs no quotes.
static bool IsPlainName(const char *name) {
	// An empty name fails here on its terminator and so gets quotes, as does one that starts with
	// a digit, such as "2d".
	if (!((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z') || name[0] == '_')) {
		return false;
	}
	for (const char *p = name; *p; p++) {
		const char c = *p;
		if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) {
			return false;
		}
	}
	return true;
}

// Writes one line per variable that shares a bit with flags, for example seta name "value" when
// setCmd is seta. Returns false for a null file or when a line was written short.
bool zxCVarSystemLocal::WriteFlagged(int flags, const char *setCmd, zxFile *f) const {
	if (!f) {
		return false;
	}
	bool complete = true;
	zxStr line, quoted;
	for (int i = 0; i < cvars.Num(); i++) {
		const zxInternalCVar *internal = cvars[i];
		if (!(internal->GetFlags() & flags)) {
			continue;
		}
		line = setCmd ? setCmd : "";
		line += " ";
		if (IsPlainName(internal->GetNameText())) {
			line += internal->GetNameText();
		} else {
			zxCmdSystem::QuoteText(internal->GetNameText(), quoted);
			line += quoted;
		}
		line += " ";
		zxCmdSystem::QuoteText(internal->GetString(), quoted);
		line += quoted;
		line += "\n";
		// A short write is remembered, but the loop goes on with the remaining variables.
		if (f->Write(line.c_str(), line.Length()) != line.Length()) {
			complete = false;
		}
	}
	return complete;
}

void zxCVarSystemLocal::WriteFlaggedVariables(int flags, const char *setCmd, zxFile *f) const {
	WriteFlagged(flags, setCmd, f);
}

// Gives callers the success result that the void interface method above drops.
bool CVar_WriteFlaggedVariables(int flags, const char *setCmd, zxFile *f) {
	return localCVarSystem.WriteFlagged(flags, setCmd, f);
}

const zxDict *zxCVarSystemLocal::MoveCVarsToDict(int flags) const {
	// The result is one shared dictionary, cleared by each call, so a caller must copy what it
	// needs before the next one. The variables are copied into it and stay registered, whatever
	// the method name suggests.
	moveCVarsToDict.Clear();
	for (int i = 0; i < cvars.Num(); i++) {
		const zxInternalCVar *internal = cvars[i];
		if (internal->GetFlags() & flags) {
			moveCVarsToDict.Set(internal->GetNameText(), internal->GetString());
		}
	}
	return &moveCVarsToDict;
}

void zxCVarSystemLocal::SetCVarsFromDict(const zxDict &dict) {
	for (int i = 0; i < dict.GetNumKeyVals(); i++) {
		const zxKeyValue *kv = dict.GetKeyVal(i);
		// Unknown names are skipped here, whereas SetInternal would create them.
		if (zxInternalCVar *internal = FindInternal(kv->GetKey().c_str())) {
			internal->InternalServerSetString(kv->GetValue().c_str());
		}
	}
}

// Filters the dictionary before the other overload applies it: a pair passes only if its variable
// exists and has at least one of the allowedFlags bits.
void zxCVarSystem::SetCVarsFromDict(const zxDict &dict, int allowedFlags) {
	zxDict allowed;
	for (int i = 0; i < dict.GetNumKeyVals(); i++) {
		const zxKeyValue *kv = dict.GetKeyVal(i);
		const zxCVar *cvar = Find(kv->GetKey().c_str());
		if (cvar && (cvar->GetFlags() & allowedFlags)) {
			allowed.Set(kv->GetKey().c_str(), kv->GetValue().c_str());
		}
	}
	SetCVarsFromDict(allowed);
}

// [SECTION] Commands

// set and its variants: the name and the rest of the line, both read as configuration
// lines write them.
zxInternalCVar *zxCVarSystemLocal::SetFromArgs(const zxCmdArgs &args) {
	zxStr name, value;
	zxCmdSystem::UnquoteText(args.Argv(1), name);
	zxCmdSystem::UnquoteText(args.Args(2, -1), value);
	// Passes no flags; the variants add theirs to the returned record afterwards. SetInternal
	// creates a missing variable, so the lookup after it finds one.
	localCVarSystem.SetInternal(name.c_str(), value.c_str(), 0);
	return localCVarSystem.FindInternal(name.c_str());
}

void zxCVarSystemLocal::Set_f(const zxCmdArgs &args) {
	SetFromArgs(args);
}

void zxCVarSystemLocal::SetS_f(const zxCmdArgs &args) {
	if (zxInternalCVar *internal = SetFromArgs(args)) {
		internal->flags |= CVAR_SERVERINFO | CVAR_ARCHIVE;
	}
}

void zxCVarSystemLocal::SetU_f(const zxCmdArgs &args) {
	if (zxInternalCVar *internal = SetFromArgs(args)) {
		internal->flags |= CVAR_USERINFO | CVAR_ARCHIVE;
	}
}

void zxCVarSystemLocal::SetT_f(const zxCmdArgs &args) {
	if (zxInternalCVar *internal = SetFromArgs(args)) {
		internal->flags |= CVAR_TOOL;
	}
}

// Adds no flag: only declarations, sets and setu make a variable archived.
void zxCVarSystemLocal::SetA_f(const zxCmdArgs &args) {
	SetFromArgs(args);
}

void zxCVarSystemLocal::Reset_f(const zxCmdArgs &args) {
	if (args.Argc() != 2) {
		common->Printf("usage: reset <variable>\n");
		return;
	}
	if (zxInternalCVar *internal = localCVarSystem.FindInternal(args.Argv(1))) {
		internal->Reset();
	}
}

void zxCVarSystemLocal::Toggle_f(const zxCmdArgs &args) {
	const int argc = args.Argc();
	if (argc < 2) {
		common->Printf("usage:\n"
					   "   toggle <variable>  - toggles between 0 and 1\n"
					   "   toggle <variable> <value> - toggles between 0 and <value>\n"
					   "   toggle <variable> [string 1] [string 2]...[string n] - cycles through all strings\n");
		return;
	}
	zxInternalCVar *internal = localCVarSystem.FindInternal(args.Argv(1));
	if (!internal) {
		common->Warning("Toggle_f: cvar \"%s\" not found", args.Argv(1));
		return;
	}
	if (argc > 3) {
		int match = -1;
		for (int i = 2; i < argc; i++) {
			if (zxStr::Icmp(internal->GetString(), args.Argv(i)) == 0) {
				match = i;
				break;
			}
		}
		// Steps to the next string and wraps to the first from the last one or from a value not in
		// the list. With three strings argc is 5 and they sit at 2 to 4: a match at 3 picks 4, a
		// match at 4 picks 2.
		const int pick = (match == -1 || match == argc - 1) ? 2 : match + 1;
		const zxStr newValue = args.Argv(pick);
		common->Printf("set %s = %s\n", args.Argv(1), newValue.c_str());
		internal->Set(newValue.c_str(), false, false);
	} else {
		const float set = argc == 3 ? static_cast<float>(atof(args.Argv(2))) : 1.0f;
		// Any nonzero value goes to 0: with 5 as the argument, a value of 3 becomes 0 and the next
		// toggle gives 5. Without that argument the other state is 1.
		const float newValue = internal->GetFloat() == 0.0f ? set : 0.0f;
		common->Printf("set %s = %f\n", args.Argv(1), newValue);
		internal->Set(TrimmedFloat(newValue).c_str(), false, false);
	}
}

// The list holds pointers, so the comparison receives pointers to those pointers.
static int CompareCVarNames(zxInternalCVar *const *a, zxInternalCVar *const *b) {
	return zxStr::Icmp((*a)->GetNameText(), (*b)->GetNameText());
}

// Word wrap at columnWidth; every break and every embedded newline becomes indent.
static bool IsWordCharacter(char c) {
	const unsigned char u = static_cast<unsigned char>(c);
	return u > ' ' && u < 128 && c != ',' && c != '/' && c != '\\';
}

static const char *CreateColumn(const char *text, int columnWidth, const char *indent, zxStr &string) {
	string.Clear();
	// With a width below 1 the cut branch would copy nothing and set lastLine to i again without
	// advancing, so the loop would not end.
	if (columnWidth < 1) {
		columnWidth = 1;
	}
	int i = 0;
	int lastLine = 0;
	while (text[i] != '\0') {
		if (i - lastLine >= columnWidth || text[i] == '\n') {
			int b = i;
			// Walks back to the last place to break. With width 5, "one two three" is stopped at
			// index 5, steps back to the space at 3, emits "one" and goes on at index 4; the next
			// lines are "two" and "three".
			while (b > lastLine && IsWordCharacter(text[b])) {
				b--;
			}
			if (IsWordCharacter(text[b])) {
				// A word fills the whole column: cut it at the limit rather than lose text.
				string.Append(text + lastLine, i - lastLine);
				string.Append(indent);
				lastLine = i;
				continue;
			}
			string.Append(text + lastLine, b - lastLine);
			string.Append(indent);
			lastLine = b + 1;
			i = lastLine;
			continue;
		}
		i++;
	}
	string.Append(text + lastLine);
	return string.c_str();
}

void zxCVarSystemLocal::ListByFlags(const zxCmdArgs &args, int flags) {
	int argNum = 1;
	show_t show = SHOW_VALUE;
	if (zxStr::Icmp(args.Argv(argNum), "-") == 0 || zxStr::Icmp(args.Argv(argNum), "/") == 0) {
		const char *word = args.Argv(argNum + 1);
		if (zxStr::Icmp(word, "help") == 0 || zxStr::Icmp(word, "?") == 0) {
			// The dash and the word are separate arguments, so the search text starts at index 3.
			// An unknown word leaves argNum at 1, and both become part of the search text.
			argNum = 3;
			show = SHOW_DESCRIPTION;
		} else if (zxStr::Icmp(word, "type") == 0 || zxStr::Icmp(word, "range") == 0) {
			argNum = 3;
			show = SHOW_TYPE;
		} else if (zxStr::Icmp(word, "flags") == 0) {
			argNum = 3;
			show = SHOW_FLAGS;
		}
	}
	bool onlyNew = false;
	for (int i = 1; i < args.Argc(); i++) {
		if (zxStr::Icmp(args.Argv(i), "new") == 0) {
			onlyNew = true;
			// The search text starts after the word new, wherever that stands, which overrides the
			// position chosen above.
			argNum = i + 1;
		}
	}
	zxStr match;
	if (args.Argc() > argNum) {
		match = args.Args(argNum, -1);
		match.Replace(" ", "");
	}

	zxList<zxInternalCVar *> selected;
	for (int i = 0; i < localCVarSystem.cvars.Num(); i++) {
		zxInternalCVar *internal = localCVarSystem.cvars[i];
		if (!(internal->GetFlags() & flags)) {
			continue;
		}
		if (onlyNew && !(internal->GetFlags() & CVAR_NEW)) {
			continue;
		}
		if (match.Length() && !zxStr::Filter(match.c_str(), internal->GetNameText(), false)) {
			continue;
		}
		selected.Append(internal);
	}
	// Sorts this temporary list and not the registry, whose positions the hash depends on.
	selected.Sort(CompareCVarNames);

	zxStr column, text;
	for (int i = 0; i < selected.Num(); i++) {
		const zxInternalCVar *cvar = selected[i];
		const int cf = cvar->GetFlags();
		const char *name = cvar->GetNameText();
		switch (show) {
		case SHOW_VALUE:
			common->Printf("%-32s ^7\"%s\"\n", name, cvar->GetString());
			break;
		case SHOW_DESCRIPTION:
			common->Printf("%-32s ^7%s\n", name,
						   CreateColumn(cvar->GetDescription(), 44, "\n                                 ", column));
			break;
		case SHOW_TYPE:
			if (cf & CVAR_BOOL) {
				common->Printf("%-32s ^5bool\n", name);
			} else if (cf & CVAR_INTEGER) {
				// The same test as in UpdateValue, so a range is shown exactly when it is
				// enforced.
				if (cvar->GetMaxValue() > cvar->GetMinValue()) {
					common->Printf("%-32s ^2int ^7[%d, %d]\n", name, FloatToInteger(cvar->GetMinValue()),
								   FloatToInteger(cvar->GetMaxValue()));
				} else {
					common->Printf("%-32s ^2int\n", name);
				}
			} else if (cf & CVAR_FLOAT) {
				if (cvar->GetMaxValue() > cvar->GetMinValue()) {
					common->Printf("%-32s ^1float ^7[%s, %s]\n", name, TrimmedFloat(cvar->GetMinValue()).c_str(),
								   TrimmedFloat(cvar->GetMaxValue()).c_str());
				} else {
					common->Printf("%-32s ^1float\n", name);
				}
			} else if (cvar->GetValueStrings()) {
				common->Printf("%-32s ^7string ^7[", name);
				for (int j = 0; cvar->GetValueStrings()[j]; j++) {
					common->Printf(j ? "^7, %s" : "^7%s", cvar->GetValueStrings()[j]);
				}
				common->Printf("^7]\n");
			} else {
				common->Printf("%-32s ^7string\n", name);
			}
			break;
		case SHOW_FLAGS:
			common->Printf("%-32s ", name);
			text.Clear();
			text += (cf & CVAR_BOOL) ? "^5B " : (cf & CVAR_INTEGER) ? "^2I " : (cf & CVAR_FLOAT) ? "^1F " : "^7S ";
			// If several category bits are set, the first in this chain is shown. Absent flags add
			// spaces of equal width to keep the columns aligned.
			text += (cf & CVAR_SYSTEM)	   ? "^7SYS  "
					: (cf & CVAR_RENDERER) ? "^7RNDR "
					: (cf & CVAR_SOUND)	   ? "^7SND  "
					: (cf & CVAR_GUI)	   ? "^7GUI  "
					: (cf & CVAR_GAME)	   ? "^7GAME "
					: (cf & CVAR_TOOL)	   ? "^7TOOL "
										   : "^7     ";
			text += (cf & CVAR_USERINFO) ? "UI " : "   ";
			text += (cf & CVAR_SERVERINFO) ? "SI " : "   ";
			text += (cf & CVAR_STATIC) ? "ST " : "   ";
			text += (cf & CVAR_CHEAT) ? "CH " : "   ";
			text += (cf & CVAR_INIT) ? "IN " : "   ";
			text += (cf & CVAR_ROM) ? "RO " : "   ";
			text += (cf & CVAR_ARCHIVE) ? "AR " : "   ";
			text += (cf & CVAR_MODIFIED) ? "MO " : "   ";
			text += "\n";
			common->Printf("%s", text.c_str());
			break;
		}
	}
	common->Printf("\n%i cvars listed\n\n", selected.Num());
	common->Printf("listCvar [search string]          = list cvar values\n"
				   "listCvar -help [search string]    = list cvar descriptions\n"
				   "listCvar -type [search string]    = list cvar types\n"
				   "listCvar -flags [search string]   = list cvar flags\n"
				   "listCvar -new [search string]     = list newly added cvar vars\n");
}

void zxCVarSystemLocal::List_f(const zxCmdArgs &args) {
	ListByFlags(args, CVAR_ALL);
}

void zxCVarSystemLocal::Restart_f(const zxCmdArgs &args) {
	// Kept in order and packed in one pass, then hashed again: removing one at a time moves
	// every later entry and chain link, which is quadratic in the variables a script made.
	zxList<zxInternalCVar *> &cvars = localCVarSystem.cvars;
	zxHashIndex &hash = localCVarSystem.cvarHash;
	int kept = 0;
	for (int i = 0; i < cvars.Num(); i++) {
		zxInternalCVar *internal = cvars[i];
		// CVAR_INIT and CVAR_ROM records are kept with their values. Of the rest, those without a
		// declaration are deleted, while declared ones are only reset, because the declaring
		// zxCVar objects were pointed at them by Register.
		if (!(internal->GetFlags() & (CVAR_INIT | CVAR_ROM))) {
			if (!(internal->GetFlags() & CVAR_STATIC)) {
				delete internal;
				continue;
			}
			internal->Reset();
		}
		// kept never exceeds i, so this overwrites only slots already visited: if the middle one
		// of three records is deleted, the third moves from position 2 to 1.
		cvars[kept++] = internal;
	}
	cvars.SetNum(kept);
	// Positions may have shifted, so the old entries no longer fit and each name is added again
	// with its new index.
	hash.Clear();
	for (int i = 0; i < kept; i++) {
		hash.Add(hash.GenerateKey(cvars[i]->GetNameText(), false), i);
	}
}
