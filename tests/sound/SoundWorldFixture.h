/*
 * Builds a playing sound world for a test and takes it apart again. StartWorld has to run first:
 * it loads the shader text with its sound data, starts the sound system and makes the world that
 * the helpers and tests share through one pointer. A test then moves the clock by hand, starts
 * sounds on emitters and calls Mix, after which the OpenAL state of the channels' sources can be
 * read back. TearDown undoes this in reverse order, also after a failed assertion has ended the
 * test early.
 */
#ifndef NORV_TESTS_SOUND_SOUNDWORLDFIXTURE_H
#define NORV_TESTS_SOUND_SOUNDWORLDFIXTURE_H

// The sound world tests' fixture: the sound system on the wave device, the test shaders
// over sox's sounds, and one playing world.

#include <functional>
#include <map>
#include <memory>

#include "sound/SoundShader.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/sound/SoundTest.h"

namespace {
const char *const shaders =
	"test/tone { sound/tone.wav }\n"
	"test/loop { looping sound/tone.wav }\n"
	"test/once { playonce sound/tone.wav }\n"
	"test/three { no_dups sound/a.wav sound/b.wav sound/c.wav }\n"
	"test/long { sound/mono2.wav }\n"
	"test/stereo { sound/stereo.wav }\n"
	"test/stream { sound/long.ogg }\n"
	"test/near { volume 0 minDistance 1 maxDistance 11 sound/tone.wav }\n"
	"test/private { private volume 0 minDistance 1 maxDistance 11 sound/tone.wav }\n"
	"test/anti { antiPrivate volume 0 minDistance 1 maxDistance 11 sound/tone.wav }\n"
	"test/ramp { looping leadin sound/rampin.wav sound/ramploop.wav }\n"
	"test/far { minDistance 1 maxDistance 100 sound/tone.wav }\n"
	"test/flicker { no_flicker sound/tone.wav }\n"
	"test/shake { shakes 0.5 volume 0 minDistance 1 maxDistance 11 sound/tone.wav }\n"
	"test/front { volume 0 minDistance 1 maxDistance 11 mask_left sound/tone.wav }\n"
	// A subtitle line takes the rest of its line.
	"test/sub {\n subtitle0 0.0 \"first\"\n subtitle1 2.5 \"second\"\n sound/long.ogg }\n"
	"test/substereo {\n subtitle0 0.0 \"only\"\n sound/stereo.wav }\n"
	"test/subswear {\n subtitle0 0.0 \"oh <PROFANITY>no</PROFANITY>\"\n sound/tone.wav }\n"
	"test/twopart { sound/twopart.wav }\n";

// The settings these tests change, with their defaults.
const std::map<std::string, const char *> defaults = { { "s_showStartSound", "0" },	  { "s_singleEmitter", "0" },
														 { "s_quadraticFalloff", "1" }, { "s_scaleDownAndClamp", "1" },
														 { "s_volume_dB", "0" }, { "s_drawSounds", "0" },
														 { "s_doorDistanceAdd", "150" },
														 { "s_constantAmplitude", "-1" },
														 { "com_asyncSound", "1" },
														 { "s_skipVantrelFX", "0" }, { "s_slowAttenuate", "1" },
														 { "s_enviroSuitCutoffFreq", "2000" }, { "s_reverbTime", "1000" } };

class zxSoundWorldTest : public zxSoundTest {
protected:
	std::unique_ptr<zxRunningDecls> decls;
	// Owned through a plain pointer, so a test may delete the world and put another in its place,
	// or leave null, which TearDown's delete accepts.
	zxSoundWorldLocal *world = nullptr;

	void TearDown() override {
		// The world goes first: its channels point at sound shaders, which come from the
		// declarations released next, and the sound system is shut down only afterwards, in the
		// base class.
		delete world;
		world = nullptr;
		decls.reset();
		for (const auto &d : defaults) {
			cvarSystem->SetCVarString(d.first.c_str(), d.second);
		}
		zxSoundTest::TearDown();
	}

	// The sound system on the wave device, the shaders above and one playing world whose
	// listener stands at the origin in area 0 looking along x.
	void StartWorld() {
		decls = std::make_unique<zxRunningDecls>(zxDeclFiles{
			{ "sound/test.sndshd", shaders },
			{ "sound/tone.wav", ReadFixture("tone440.wav") },
			{ "sound/a.wav", ReadFixture("pcm_mono_44100.wav") },
			{ "sound/b.wav", ReadFixture("pcm_mono_22050.wav") },
			{ "sound/c.wav", ReadFixture("pcm_mono_11025.wav") },
			{ "sound/mono2.wav", ReadFixture("mono_2s.wav") },
			{ "sound/stereo.wav", ReadFixture("stereo_1s.wav") },
			{ "sound/long.ogg", ReadFixture("ogg_mono_10s.ogg") },
			{ "sound/rampin.wav", ReadFixture("ramp_leadin.wav") },
			{ "sound/ramploop.wav", ReadFixture("ramp_loop.wav") },
			{ "sound/twopart.wav", ReadFixture("twopart.wav") },
			{ "materials/meter.mtr", "guis/assets/soundmeter/audiobg { }\n" },
		});
		// The hardware has to be up before the world is made, because a new world creates its own
		// OpenAL effect slot and filters.
		Start();
		soundSystemLocal.CurrentSoundTime = 0;
		world = static_cast<zxSoundWorldLocal *>(soundSystemLocal.AllocSoundWorld(nullptr));
		soundSystemLocal.SetPlayingSoundWorld(world);
	}

	// The zeroed parms leave the shader's own volume and distances standing. The default listener
	// id 0 differs from the 7 most tests give the listener, so such an emitter is not the
	// listener's own.
	zxSoundEmitterLocal *Emitter(const zxVec3 &origin = zxVec3(0, 0, 0), int listenerId = 0) {
		zxSoundEmitterLocal *e = world->AllocLocalSoundEmitter();
		soundShaderParms_t none = {};
		e->UpdateEmitter(origin, listenerId, &none);
		return e;
	}
	static const zxSoundShader *Shader(const char *name) { return declManager->FindSound(name); }
	// Moves the clock alone; nothing is mixed or updated until a test asks for it.
	void SetTime(int t) { soundSystemLocal.CurrentSoundTime = t; }
	void Mix() { world->MixLoop(soundSystemLocal.CurrentSoundTime, 2, soundSystemLocal.finalMixBuffer); }

	// The value starts at -1 because OpenAL leaves it untouched on an error, so a bad source reads
	// as -1.
	static ALint SourceInt(ALuint source, ALenum param) {
		ALint v = -1;
		alGetSourcei(source, param, &v);
		return v;
	}
	static float SourceFloat(ALuint source, ALenum param) {
		ALfloat v = -1.0f;
		alGetSourcef(source, param, &v);
		return v;
	}
	static int TriggeredSlots(const zxSoundEmitterLocal *e) {
		int n = 0;
		for (const zxSoundChannel &c : e->channels) {
			n += c.triggerState ? 1 : 0;
		}
		return n;
	}
	// The error's message; with the GUI editor open an error is only thrown, so the test
	// goes on.
	static std::string ErrorOf(const std::function<void()> &call) {
		// The whole old value is kept, not just the editor bit, so nested or earlier settings come
		// back after the call.
		const int editors = com_editors;
		com_editors |= EDITOR_GUI;
		std::string message = "no error";
		try {
			call();
		} catch (const zxException &e) {
			message = e.error;
		}
		com_editors = editors;
		return message;
	}
};
} // namespace

#endif
