// Our game's speakers: each plays its sound shader through an emitter of the game's sound
// world, at the speaker's origin, and starts again when its keys change.

#include <cstring>

#include "framework/DeclManager.h"
#include "game/GameWorld.h"
#include "sound/Sound.h"

namespace {

// A key of empty value counts as missing: the sound editor clears a key by writing it empty.
bool Given(const zxDict &args, const char *key) {
	return args.GetString(key, "")[0] != '\0';
}

void SpeakerParms(const zxDict &args, soundShaderParms_t &parms) {
	memset(&parms, 0, sizeof(parms));
	// 0 leaves a value to the shader.
	parms.minDistance = args.GetFloat("s_mindistance");
	parms.maxDistance = args.GetFloat("s_maxdistance");
	parms.volume = args.GetFloat("s_volume");
	parms.shakes = args.GetFloat("s_shakes");
	const struct {
		const char *key;
		int flag;
	} flags[] = {
		{ "s_omni", SSF_OMNIDIRECTIONAL },
		{ "s_looping", SSF_LOOPING },
		{ "s_occlusion", SSF_NO_OCCLUSION },
		{ "s_unclamped", SSF_UNCLAMPED },
	};
	for (const auto &f : flags) {
		if (args.GetBool(f.key)) {
			parms.soundShaderFlags |= f.flag;
		}
	}
}

} // namespace

void zxGameWorld::UpdateSpeaker(zxGameEntity &ent) {
	if (soundWorld == nullptr) {
		return;
	}
	if (ent.emitter != nullptr) {
		ent.emitter->StopSound(SCHANNEL_ANY);
	} else if ((ent.emitter = soundWorld->AllocSoundEmitter()) == nullptr) {
		return;
	}
	soundShaderParms_t parms;
	SpeakerParms(ent.spawnArgs, parms);
	// Listener 0 is no one's: a speaker is heard by the player as any other sound.
	ent.emitter->UpdateEmitter(ent.origin, 0, &parms);
	if (!Given(ent.spawnArgs, "s_shader") || ent.spawnArgs.GetBool("s_waitfortrigger") || declManager == nullptr) {
		return;
	}
	const char *name = ent.spawnArgs.GetString("s_shader");
	const zxSoundShader *shader = declManager->FindSound(name, false);
	if (shader == nullptr) {
		common->Warning("speaker '%s': no sound shader '%s'", ent.spawnArgs.GetString("name"), name);
		return;
	}
	ent.emitter->StartSound(shader, SCHANNEL_ANY);
}

void zxGameWorld::StopSound(zxGameEntity &ent) {
	if (ent.emitter != nullptr) {
		ent.emitter->StopSound(SCHANNEL_ANY);
	}
}
