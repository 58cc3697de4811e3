// Variable declarations: the part of the variables that every declaring program carries,
// the game module included (it compiles this file into itself), so that its declarations
// reach the engine's registry through the cvarSystem pointer it was handed.

#include <cstdint>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"

// The chain head once the static declarations are registered: every bit set.
static zxCVar *StaticVarsRegistered() {
	return reinterpret_cast<zxCVar *>(~static_cast<uintptr_t>(0));
}

zxCVar *zxCVar::staticVars = nullptr;

zxCVar::zxCVar(const char *name, const char *value, int flags, const char *description,
			   argCompletion_t valueCompletion) {
	if (!valueCompletion && (flags & CVAR_BOOL)) {
		valueCompletion = zxCmdSystem::ArgCompletion_Boolean;
	}
	Init(name, value, flags, description, 1, -1, nullptr, valueCompletion);
}

zxCVar::zxCVar(const char *name, const char *value, int flags, const char *description, float valueMin,
			   float valueMax, argCompletion_t valueCompletion) {
	Init(name, value, flags, description, valueMin, valueMax, nullptr, valueCompletion);
}

zxCVar::zxCVar(const char *name, const char *value, int flags, const char *description,
			   const char **valueStrings, argCompletion_t valueCompletion) {
	Init(name, value, flags, description, 1, -1, valueStrings, valueCompletion);
}

void zxCVar::Init(const char *name, const char *value, int flags, const char *description, float valueMin,
				  float valueMax, const char **valueStrings, argCompletion_t valueCompletion) {
	this->name = name ? name : "";
	this->value = value ? value : "";
	this->description = description ? description : "";
	this->flags = flags | CVAR_STATIC;
	this->valueMin = valueMin;
	this->valueMax = valueMax;
	this->valueStrings = valueStrings;
	this->valueCompletion = valueCompletion;
	this->integerValue = 0;
	this->floatValue = 0.0f;
	this->internalVar = this;
	if (staticVars == StaticVarsRegistered()) {
		this->next = nullptr;
		cvarSystem->Register(this);
	} else {
		this->next = staticVars;
		staticVars = this;
	}
}

void zxCVar::RegisterStaticVars() {
	if (staticVars == StaticVarsRegistered()) {
		return;
	}
	for (zxCVar *cvar = staticVars; cvar; cvar = cvar->next) {
		cvarSystem->Register(cvar);
	}
	staticVars = StaticVarsRegistered();
}
