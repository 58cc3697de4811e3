// Sound world and emitter calls. Input: a sequence of calls, one opcode byte each followed
// by its argument bytes, on one world over no device (the voice pool is empty, so every
// channel stays without a source): allocations, starts on any channel with any diversity,
// stops, fades, changes, frees, index look-ups, pauses, listener placements and mixes. The
// shaders are made here, over default samples: a one-shot, a loop, a loop with a lead-in,
// a loop of no length and a streamed one.

#include <cstring>
#include <vector>

#include "fuzz/support/FuzzSound.h"
#include "sound/SoundShader.h"

namespace {
struct zxFuzzShaders {
	zxSoundSample oneShot{ "sound/fuzz_one.wav" };
	zxSoundSample streamed{ "sound/fuzz_stream.wav" };
	zxSoundSample hollow{ "sound/fuzz_hollow.wav" };
	zxSoundShader shaders[5];

	zxFuzzShaders() {
		oneShot.MakeDefault();
		streamed.MakeDefault();
		streamed.hardwareBuffer = false;
		hollow.objectInfo.nChannels = 1;
		hollow.objectInfo.nSamplesPerSec = PRIMARYFREQ;
		const struct {
			zxSoundSample *leadin;
			zxSoundSample *entry;
			int flags;
		} kinds[5] = { { nullptr, &oneShot, 0 },
					   { nullptr, &oneShot, SSF_LOOPING },
					   { &streamed, &oneShot, SSF_LOOPING },
					   { &oneShot, &hollow, SSF_LOOPING },
					   { nullptr, &streamed, SSF_NO_DUPS | SSF_PLAY_ONCE } };
		for (int i = 0; i < 5; i++) {
			zxSoundShader &s = shaders[i];
			s.parms.minDistance = 1.0f;
			s.parms.maxDistance = 10.0f;
			s.parms.soundShaderFlags = kinds[i].flags;
			s.leadins[0] = kinds[i].leadin;
			s.numLeadins = kinds[i].leadin ? 1 : 0;
			s.entries[0] = kinds[i].entry;
			s.entries[1] = &oneShot;
			s.numEntries = 2;
		}
	}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 4096) {
		return 0;
	}
	FuzzStartSound();
	static zxFuzzShaders *made = new zxFuzzShaders();
	zxSoundWorldLocal *world = FuzzPlayingWorld();

	zxCallReader in(data, size);
	std::vector<float> mix(MIXBUFFER_SAMPLES * 6);
	std::vector<float> gathered(4096);
	int calls = 0;
	while (in.More() && calls++ < 512) {
		const uint8_t op = in.Byte();
		const int emitterCount = world->emitters.Num();
		// Emitter calls go to an allocated emitter chosen by the next byte.
		zxSoundEmitterLocal *e = emitterCount > 1 ? world->emitters[1 + in.Byte() % (emitterCount - 1)] : nullptr;
		switch (op % 16) {
		case 0:
			if (emitterCount < 64) {
				world->AllocSoundEmitter();
			}
			break;
		case 1:
			if (e) {
				const zxSoundShader *shader = &made->shaders[in.Byte() % 5];
				const int channel = in.Int();
				const float diversity = in.Float();
				e->StartSound(shader, channel, diversity, in.Int(), in.Byte() & 1);
			}
			break;
		case 2:
			if (e) {
				e->StopSound(in.Int());
			}
			break;
		case 3:
			if (e) {
				const int channel = in.Int();
				const float to = in.Float();
				e->FadeSound(channel, to, in.Float());
			}
			break;
		case 4:
			if (e) {
				soundShaderParms_t parms = {};
				parms.minDistance = in.Float();
				parms.maxDistance = in.Float();
				parms.volume = in.Float();
				parms.soundShaderFlags = in.Int();
				parms.soundClass = in.Int();
				e->ModifySound(in.Int(), &parms);
			}
			break;
		case 5:
			if (e) {
				qvSoundShaderParmsModifier modifier = {};
				modifier.parms.volume = in.Float();
				modifier.parms.soundShaderFlags = in.Int();
				modifier.volumeIsSet = true;
				modifier.soundShaderFlagsIsSet = in.Byte() & 1;
				const int slot = in.Int();
				e->ModifySound(nullptr, slot, modifier);
				e->GetSoundParms(nullptr, slot);
			}
			break;
		case 6:
			if (e) {
				e->Free(in.Byte() & 1);
			}
			break;
		case 7: {
			const int index = in.Int();
			if (index >= 0 && index < world->emitters.Num()) {
				world->EmitterForIndex(index);
			}
			break;
		}
		case 8:
			if (world->IsPaused()) {
				world->UnPause();
			} else {
				world->Pause();
			}
			break;
		case 9:
			world->MixLoop(soundSystemLocal.CurrentSoundTime, in.Byte() & 1 ? 6 : 2, mix.data());
			break;
		case 10: {
			const int soundClass = in.Byte() % SOUND_MAX_CLASSES;
			const float to = in.Float();
			world->FadeSoundClasses(soundClass, to, in.Float());
			break;
		}
		case 11:
			soundSystemLocal.CurrentSoundTime = in.Int();
			world->ForegroundUpdate(soundSystemLocal.CurrentSoundTime);
			break;
		case 12: {
			const float x = in.Float(), y = in.Float();
			const int id = in.Int();
			world->PlaceListener(zxVec3(x, y, 0.0f), mat3_identity, id, in.Int(), "Fuzz");
			break;
		}
		case 13:
			if (e) {
				soundShaderParms_t parms = {};
				parms.maxDistance = in.Float();
				const float x = in.Float();
				e->UpdateEmitter(zxVec3(x, 0.0f, 0.0f), in.Int(), &parms);
			}
			break;
		case 14:
			if (e) {
				const int count = in.Byte() * 16;
				e->channels[in.Byte() % SOUND_MAX_CHANNELS].GatherChannelSamples(in.Int(), count, gathered.data());
			}
			break;
		default:
			if (in.Byte() & 1) {
				world->StopAllSounds();
			} else {
				world->ClearAllSoundEmitters();
			}
			break;
		}
	}
	FuzzEndWorld(world);
	return 0;
}
