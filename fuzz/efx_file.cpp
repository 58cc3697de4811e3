// Reverb definition files. Input: the text of a ".efx" file, read into a database over an
// EFX table of our own that hands out effect names and keeps count of the live ones: every
// effect a load made is gone once the database is cleared, whatever the file held.

#include <cstdlib>
#include <set>

#include "fuzz/support/FuzzSound.h"
#include "sound/Reverb.h"

namespace {
std::set<ALuint> liveEffects;
ALuint nextEffect = 1;

void StartEffects() {
	zxSoundSystemLocal &s = soundSystemLocal;
	s.alGenEffects = [](ALsizei n, ALuint *effects) {
		for (ALsizei i = 0; i < n; i++) {
			effects[i] = nextEffect++;
			liveEffects.insert(effects[i]);
		}
	};
	s.alDeleteEffects = [](ALsizei n, const ALuint *effects) {
		for (ALsizei i = 0; i < n; i++) {
			liveEffects.erase(effects[i]);
		}
	};
	s.alIsEffect = [](ALuint effect) -> ALboolean { return liveEffects.count(effect) ? AL_TRUE : AL_FALSE; };
	s.alEffecti = [](ALuint, ALenum, ALint) {};
	s.alEffectf = [](ALuint, ALenum, ALfloat) {};
	s.alEffectfv = [](ALuint, ALenum, const ALfloat *) {};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 65536) {
		return 0;
	}
	FuzzStartSound();
	StartEffects();
	FuzzSoundFile("efxs/fuzz.efx", data, size);
	zxEFXFile file;
	file.LoadFile("efxs/fuzz.efx");
	ALuint effect = 0;
	file.FindEffect("default", &effect);
	file.Clear();
	if (!liveEffects.empty()) {
		abort();
	}
	return 0;
}
