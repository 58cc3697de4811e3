/*
 * Keeps an effect as plain data: zxDeclFX is a declaration with a list of action records and a
 * joint name. Parse takes the text, and its private helpers each work on one action record passed
 * by reference. What an action does is chosen by its type, a value of the first enum, while the
 * second enum names the axes an action can use.
 */
#ifndef NORV_FRAMEWORK_DECLFX_H
#define NORV_FRAMEWORK_DECLFX_H

// Effects: lists of actions (lights, particles, decals, models, sounds, shakes, attached
// lights and entities, launches, shock waves) that the game module runs.

#include "framework/DeclManager.h"
#include "zxlib/containers/List.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Vector.h"

class zxLexer;

enum {
	FX_LIGHT,
	FX_PARTICLE,
	FX_DECAL,
	FX_MODEL,
	FX_SOUND,
	FX_SHAKE,
	FX_ATTACHLIGHT,
	FX_USEAXIS,
	FX_ATTACHENTITY,
	FX_LAUNCH,
	FX_SHOCKWAVE
};

enum fxAxis {
	AXIS_CURRENT,
	AXIS_NORMAL,
	AXIS_BOUNCE,
	AXIS_INCOMING,
	AXIS_CUSTOMLOCAL
};

struct zxFXSingleAction {
	// The enum starts at 0, so -1 keeps an unset action from passing for a light.
	int type = -1;
	int sibling = -1;
	zxStr data = "<none>";
	zxStr name = "<none>";
	zxStr fire = "<none>";
	int useAxis = AXIS_CURRENT;
	zxVec3 dir{ 0.0f, 0.0f, 0.0f };
	float delay = 0.0f;
	float duration = 0.0f;
	float restart = 0.0f;
	float size = 0.0f;
	float fadeInTime = 0.0f;
	float fadeOutTime = 0.0f;
	float shakeTime = 0.0f;
	float shakeAmplitude = 0.0f;
	float shakeDistance = 0.0f;
	float shakeImpulse = 0.0f;
	float lightRadius = 0.0f;
	float rotate = 0.0f;
	float random1 = 0.0f;
	float random2 = 0.0f;
	zxVec3 lightColor{ 0.0f, 0.0f, 0.0f };
	zxVec3 offset{ 0.0f, 0.0f, 0.0f };
	zxMat3 axis = mat3_identity;
	bool soundStarted = false;
	bool shakeStarted = false;
	bool shakeFalloff = false;
	bool shakeIgnoreMaster = false;
	bool bindParticles = false;
	bool explicitAxis = false;
	bool noshadows = false;
	bool particleTrackVelocity = false;
	bool trackOrigin = false;
};

class zxDeclFX : public zxDecl {
public:
	size_t Size() const override { return sizeof(zxDeclFX); }
	const char *DefaultDefinition() const override;
	bool Parse(const char *text, const int textLength) override;
	// The manager calls this before it parses into the object again, so actions of an earlier text
	// don't pile up.
	void FreeData() override {
		events.Clear();
		joint.Clear();
	}
	void List() const override;
	void Print() const override;

	zxList<zxFXSingleAction> events;
	zxStr joint;

private:
	void ParseSingleFXAction(zxLexer &src, zxFXSingleAction &FXAction);
	void ParseUseAxis(zxStr &text, zxFXSingleAction &action) const;
};

#endif
