#ifndef NORV_SOUND_SOUNDSHADER_H
#define NORV_SOUND_SOUNDSHADER_H

// Sound shaders: the declarations ("sound", files ".sndshd") the game and the engine play
// by name. Each names its sound files (alternatives, and lead-ins played first) and holds
// the parameters shared with the emitters, the mixer and the game module.

#include "framework/DeclManager.h"
#include "zxlib/Str.h"

class zxLexer;
class zxSoundSample;

const int SOUND_MAX_LIST_WAVS_OF_SHADER = 32;

enum {
	SSF_PRIVATE_SOUND = 1 << 0,
	SSF_ANTI_PRIVATE_SOUND = 1 << 1,
	SSF_NO_OCCLUSION = 1 << 2,
	SSF_GLOBAL = 1 << 3,
	SSF_OMNIDIRECTIONAL = 1 << 4,
	SSF_LOOPING = 1 << 5,
	SSF_PLAY_ONCE = 1 << 6,
	SSF_UNCLAMPED = 1 << 7,
	SSF_NO_FLICKER = 1 << 8,
	SSF_NO_DUPS = 1 << 9,
	SSF_VOICEAMPLITUDE = 1 << 10,
	SSF_OMNI_WHEN_CLOSE = 1 << 11,
	SSF_NOREVERB = 1 << 12,
	SSF_NOPORTALFLOW = 1 << 13,
};

enum {
	SOUNDCLASS_NORMAL = 0,
	SOUNDCLASS_VOICEDUCKER = 1,
	SOUNDCLASS_AELOWALK = 2,
	SOUNDCLASS_VOICE = 3,
	SOUNDCLASS_MUSIC = 4,
	SOUND_MAX_CLASSES = 5
};

struct soundShaderParms_t {
	float minDistance; // metres of full volume
	float maxDistance; // metres where the sound is gone
	float volume;      // dB
	float shakes;
	int soundShaderFlags; // SSF_ bits
	int soundClass;
	int subIndex; // the shader's subtitle list, -1 for none
	int profanityIndex;
	float profanityDelay;
	float profanityDuration;
};

class zxSoundShader : public zxDecl {
public:
	zxSoundShader();

	bool SetDefaultText() override;
	const char *DefaultDefinition() const override;
	bool Parse(const char *text, const int textLength) override;
	void FreeData() override;
	size_t Size() const override { return sizeof(zxSoundShader); }
	void List() const override;

	virtual const char *GetDescription() const { return desc.c_str(); }
	virtual float GetMinDistance() const { return parms.minDistance; }
	virtual float GetMaxDistance() const { return parms.maxDistance; }
	virtual float GetVolume() const { return parms.volume; }
	virtual const zxSoundShader *GetAltSound() const { return altSound; }
	virtual bool HasDefaultSound() const;
	virtual const soundShaderParms_t *GetParms() const { return &parms; }
	virtual int GetNumSounds() const { return numLeadins + numEntries; }
	// The sample name of lead-in index, then of the entries; "" beyond them.
	virtual const char *GetSound(int index) const;
	virtual bool CheckShakesAndOgg() const;

	void Init();

	soundShaderParms_t parms;
	bool onDemand = false;
	int speakerMask = 0;
	const zxSoundShader *altSound = nullptr;
	zxStr desc;
	bool errorDuringParse = false;
	float leadinVolume = 0.0f;
	zxSoundSample *leadins[SOUND_MAX_LIST_WAVS_OF_SHADER];
	int numLeadins = 0;
	zxSoundSample *entries[SOUND_MAX_LIST_WAVS_OF_SHADER];
	int numEntries = 0;

private:
	bool ParseShader(zxLexer &src);
};

#endif
