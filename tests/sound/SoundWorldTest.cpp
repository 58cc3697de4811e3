// Sound worlds, emitters, channels and fades on the wave device, with the OpenAL state read
// back from the library.

#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <thread>

#include "sound/SoundShader.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/sound/SoundWorldFixture.h"
#include "tests/support/NullRenderWorld.h"
#include "tests/support/PortalRenderWorld.h"
#include "zxlib/math/Random.h"

namespace {

// These empty classes only give the tests their group names. Google Test builds a new fixture
// object for each test, so no world or emitter is carried from one to the next.
class SoundWorld : public zxSoundWorldTest {};
class SoundEmitter : public zxSoundWorldTest {};
class SoundChannel : public zxSoundWorldTest {};
class SoundFade : public zxSoundWorldTest {};
class SoundSource : public zxSoundWorldTest {};

// A world on a grid of rooms (tests/support/PortalRenderWorld.h), its listener in room 0 at
// (128, 0, 0).
class SoundSoftwareMix : public zxSoundWorldTest {};
class SoundAmplitude : public zxSoundWorldTest {};

// The slow-motion resampler on a playing world in slow motion, its output against a plain
// stepping of the source through a biquad worked in doubles.
class SlowChannel : public zxSoundWorldTest {
protected:
	// The samples a slowed channel should give for blocks of 4096 from the start at speed:
	// every second source value, stepped at the speed, low-passed at 15000 Hz × speed, two
	// half-rate frames late and each doubled.
	static std::vector<float> Plain(const zxSoundChannel &chan, float speed, int blocks) {
		// A block of 4096 output samples is 2048 frames at half rate, so three blocks make 6144
		// frames.
		const int frames = blocks * MIXBUFFER_SAMPLES / 2;
		// The highest index read below is under 2 × frames × speed. At half speed 6144 frames need
		// 6144 source samples, and the 16 more are slack for rounding.
		std::vector<float> src(static_cast<size_t>(2 * frames * speed) + 16);
		chan.GatherChannelSamples(0, static_cast<int>(src.size()), src.data());
		// The coefficients of a second-order low-pass from the bilinear transform, with r as its
		// damping. The cutoff falls with the speed, to 7500 Hz at half speed. A constant input
		// passes unchanged, as 4a / (1 + b1 + b2) comes to 1.
		const double c = 1.0 / tan(M_PI * 15000.0 * speed / 44100.0), r = 1.2;
		const double a = 1.0 / (1.0 + r * c + c * c), b1 = 2.0 * (1.0 - c * c) * a, b2 = (1.0 - r * c + c * c) * a;
		double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
		std::vector<double> y;
		for (int k = 0; k < frames; k++) {
			// The position is cut to a whole frame before it is doubled, so an even source sample
			// is read and nothing is interpolated. At speed 0.75 frame 3 stands at 2.25, which
			// becomes frame 2 and source sample 4.
			const double x = src[2 * static_cast<size_t>(k * speed)];
			const double out = a * (x + 2 * x1 + x2) - b1 * y1 - b2 * y2;
			x2 = x1;
			x1 = x;
			y2 = y1;
			y1 = out;
			y.push_back(out);
		}
		std::vector<float> expected(2 * static_cast<size_t>(frames));
		for (int k = 0; k < frames; k++) {
			// Output samples 0 to 3 are silent; frame 2 then puts y[0] into samples 4 and 5, and
			// so on.
			expected[2 * k] = expected[2 * k + 1] = k >= 2 ? static_cast<float>(y[k - 2]) : 0.0f;
		}
		return expected;
	}
};

class SoundPortals : public zxSoundWorldTest {
protected:
	// The sound world keeps a pointer to this member. TearDown deletes that world before the
	// fixture's members are destroyed, so the pointer does not outlive the rooms.
	zxPortalRenderWorld rooms;

	void StartRooms(int columns, int rows, float lo = -32.0f, float hi = 32.0f) {
		StartWorld();
		// StartWorld made a world without a render world. It is replaced by one that asks the
		// rooms for areas and portals, and has to be deleted here because the pointer is
		// overwritten next.
		delete world;
		world = static_cast<zxSoundWorldLocal *>(soundSystemLocal.AllocSoundWorld(&rooms));
		soundSystemLocal.SetPlayingSoundWorld(world);
		Rebuild(columns, rows, lo, hi);
	}
	// The same sound world on a new grid.
	void Rebuild(int columns, int rows, float lo = -32.0f, float hi = 32.0f) {
		// Assigning into the same object keeps its address, which the sound world already holds. A
		// cell is 256 units wide, so room 0 spans x from 0 to 256 and the first door of a row
		// stands at x = 256.
		rooms = zxPortalRenderWorld();
		rooms.Grid(columns, rows, lo, hi);
		// Placed again after the grid changed, so that the listener's area is looked up in the new
		// rooms.
		world->PlaceListener(zxVec3(128, 0, 0), mat3_identity, 7, 0, "");
	}
};
} // namespace

// [SECTION] Worlds

TEST_F(SoundWorld, EmittersAreAppendedRecycledAndLookedUpByIndex) {
	StartWorld();
	Set("s_showStartSound", "1");
	// Index 0 stands for no emitter and answers null without an error; real emitters count from 1.
	EXPECT_EQ(world->EmitterForIndex(0), nullptr);
	zxSoundEmitterLocal *one = Emitter();
	zxSoundEmitterLocal *two = Emitter();
	EXPECT_EQ(one->Index(), 1);
	EXPECT_EQ(two->Index(), 2);
	EXPECT_EQ(world->EmitterForIndex(2), two);
	EXPECT_NE(Printed().find("sound: appended new sound def 1\nsound: appended new sound def 2\n"), std::string::npos)
		<< Printed();
	// The second number is the size of the list, which includes the unused place 0: two emitters
	// make 3, so 0 to 2 are valid and 3 is the first index refused.
	EXPECT_EQ(ErrorOf([&] { world->EmitterForIndex(3); }), "zxSoundWorldLocal::EmitterForIndex: 3 > 3");
	EXPECT_EQ(ErrorOf([&] { world->EmitterForIndex(-1); }), "zxSoundWorldLocal::EmitterForIndex: -1 > 3");

	// Freed at once, the same place is handed out again.
	Clear();
	one->Free(true);
	EXPECT_EQ(world->AllocLocalSoundEmitter(), one);
	EXPECT_NE(Printed().find("FreeSound (1,1)\nsound: recycling sound def 1\n"), std::string::npos) << Printed();

	// A loop freed to play out keeps its emitter until it is stopped.
	ASSERT_GT(one->StartSound(Shader("test/loop"), 1), 0);
	one->Free(false);
	EXPECT_EQ(one->removeStatus, REMOVE_STATUS_WAITSAMPLEFINISHED);
	// Ten seconds is far past the one-second sample, so a sound without looping would have ended
	// by now. The loop has no end to reach and the emitter keeps waiting.
	SetTime(10 * PRIMARYFREQ);
	world->ForegroundUpdate(soundSystemLocal.GetCurrent44kHzTime());
	EXPECT_EQ(one->removeStatus, REMOVE_STATUS_WAITSAMPLEFINISHED);
	// A new index 3 shows that the waiting emitter 1 was not handed out while its loop still
	// played.
	EXPECT_EQ(world->AllocLocalSoundEmitter()->Index(), 3);
	one->StopSound(SCHANNEL_ANY);
	// The upkeep pass is run after the stop because it is what moves a waiting emitter on to the
	// finished state, and the allocation below reuses an emitter in that state.
	world->ForegroundUpdate(soundSystemLocal.GetCurrent44kHzTime());
	EXPECT_EQ(one->removeStatus, REMOVE_STATUS_SAMPLEFINISHED);
	EXPECT_EQ(world->AllocLocalSoundEmitter(), one);
}

// The level meter asks the renderer for its picture on the meter's GUI material, only while
// it is shown and only when the material exists.
TEST_F(SoundWorld, TheLevelMeterHandsItsMaterialToTheRenderer) {
	StartWorld();
	static std::vector<const zxMaterial *> given;
	// The list is static because the hook is a plain function pointer, so the lambda below cannot
	// capture a local. A static also outlives one run of the test, hence the clearing.
	given.clear();
	auto saved = R_GiveSoundWindow;
	R_GiveSoundWindow = [](const zxMaterial *material) { given.push_back(material); };
	world->ForegroundUpdate(soundSystemLocal.GetCurrent44kHzTime());
	EXPECT_TRUE(given.empty());
	Set("s_showLevelMeter", "1");
	world->ForegroundUpdate(soundSystemLocal.GetCurrent44kHzTime());
	ASSERT_EQ(given.size(), 1u);
	EXPECT_EQ(given[0], declManager->FindMaterial("guis/assets/soundmeter/audiobg", false));
	// With no hook set the update has to pass over the meter quietly, even though the meter is
	// still switched on; the count staying at 1 shows it.
	R_GiveSoundWindow = nullptr;
	world->ForegroundUpdate(soundSystemLocal.GetCurrent44kHzTime());
	// The hook is a global, so the former one is put back for the tests that follow.
	R_GiveSoundWindow = saved;
	EXPECT_EQ(given.size(), 1u);
}

TEST_F(SoundWorld, PauseHoldsTheSourcesAndMovesTheStartTimes) {
	StartWorld();
	zxSoundEmitterLocal *e = Emitter();
	ASSERT_GT(e->StartSound(Shader("test/loop"), 1), 0);
	const int start = e->channels[0].trigger44kHzTime;
	// The first mix gives the channel its source; before it there would be nothing for the pause
	// to hold.
	Mix();
	const ALuint source = e->channels[0].openalSource;
	ASSERT_NE(source, 0u);
	EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_PLAYING);

	SetTime(1000);
	world->Pause();
	EXPECT_TRUE(world->IsPaused());
	EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_PAUSED);
	SetTime(5000);
	Clear();
	world->Pause();
	EXPECT_NE(Printed().find("zxSoundWorldLocal::Pause: already paused"), std::string::npos) << Printed();
	// The second pause came at 5000 but the mark stays at 1000. Were it moved, the resumed sounds
	// would be shifted by too little and jump ahead by the 4000 samples in between.
	EXPECT_EQ(world->pause44kHz, 1000);
	// Paused, the listener is not placed.
	world->PlaceListener(zxVec3(100, 0, 0), mat3_identity, 0, 50, "Hall");
	EXPECT_EQ(world->listenerQU, zxVec3(0, 0, 0));

	SetTime(1000 + 2 * PRIMARYFREQ);
	world->UnPause();
	EXPECT_FALSE(world->IsPaused());
	// The pause ran from 1000 to 1000 + 88200, and the start time moves by just that length. Sound
	// time minus start time is therefore the same as when the pause began, and the loop goes on
	// from where it stood.
	EXPECT_EQ(e->channels[0].trigger44kHzTime, start + 88200);
	EXPECT_EQ(SourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
	Clear();
	world->UnPause();
	EXPECT_NE(Printed().find("zxSoundWorldLocal::UnPause: not paused"), std::string::npos) << Printed();
}

TEST_F(SoundWorld, TheListenerIsPlacedInOpenALUnlessItIsOutsideEveryArea) {
	StartWorld();
	zxSoundEmitterLocal *e = Emitter(zxVec3(100, 0, 0));
	ASSERT_GT(e->StartSound(Shader("test/tone"), 1), 0);
	world->PlaceListener(zxVec3(10, 20, 30), mat3_identity, 4, 16, "Big HALL\xC4");
	// Lower-casing covers the high half of the character set too: byte 0xC4 becomes 0xE4, as in
	// Latin-1, not just the letters of ASCII.
	EXPECT_EQ(world->listenerAreaName, "big hall\xE4");
	EXPECT_EQ(world->listenerPrivateId, 4);
	EXPECT_EQ(world->gameMsec, 16);

	// Set by hand, since this world has no render world that could answer -1 for a point.
	world->listenerArea = -1;
	// A gain of 0.5 is neither of the two expected results, so both the 0 and the later 1 must
	// have been written by the mix.
	alListenerf(AL_GAIN, 0.5f);
	Mix();
	ALfloat gain = -1.0f;
	alGetListenerf(AL_GAIN, &gain);
	EXPECT_EQ(gain, 0.0f);
	EXPECT_EQ(e->channels[0].openalSource, 0u);
	// The start is still pending, so the sound is not lost while the listener is outside; the next
	// mix inside an area begins it.
	EXPECT_TRUE(e->channels[0].triggered);

	world->listenerArea = 0;
	Mix();
	alGetListenerf(AL_GAIN, &gain);
	EXPECT_EQ(gain, 1.0f);
	ALfloat p[3];
	alGetListener3f(AL_POSITION, &p[0], &p[1], &p[2]);
	// The engine's axes run forward, left and up, OpenAL's right, up and back. The listener at
	// (10, 20, 30) units therefore becomes (-20, 30, -10), and each number is scaled by 0.0254 to
	// metres, which makes the first -0.508.
	EXPECT_NEAR(p[0], -20 * 0.0254f, 1e-5f);
	EXPECT_NEAR(p[1], 30 * 0.0254f, 1e-5f);
	EXPECT_NEAR(p[2], -10 * 0.0254f, 1e-5f);
	ALfloat o[6];
	alGetListenerfv(AL_ORIENTATION, o);
	// The first three numbers are the direction faced, the last three the direction up. An
	// unturned listener looks along the engine's x axis, which is OpenAL's negative z.
	const float expected[6] = { 0, 0, -1, 0, 1, 0 };
	for (int i = 0; i < 6; i++) {
		EXPECT_NEAR(o[i], expected[i], 1e-6f) << i;
	}
	EXPECT_NE(e->channels[0].openalSource, 0u);
	EXPECT_FALSE(e->channels[0].triggered);
}

TEST_F(SoundWorld, ASingleEmitterSettingMixesOnlyThatEmitter) {
	StartWorld();
	zxSoundEmitterLocal *a = Emitter();
	zxSoundEmitterLocal *b = Emitter();
	ASSERT_GT(a->StartSound(Shader("test/tone"), 1), 0);
	ASSERT_GT(b->StartSound(Shader("test/tone"), 1), 0);
	// The second emitter of a new world has index 2, so this setting names b.
	Set("s_singleEmitter", "2");
	Mix();
	EXPECT_EQ(a->channels[0].openalSource, 0u);
	EXPECT_NE(b->channels[0].openalSource, 0u);
	// An index the world does not have mixes everyone.
	Set("s_singleEmitter", "9");
	Mix();
	EXPECT_NE(a->channels[0].openalSource, 0u);
}

TEST_F(SoundWorld, PlayShaderDirectlyStopsThePreviousLocalSoundFirst) {
	StartWorld();
	world->PlayShaderDirectly("test/loop");
	ASSERT_NE(world->localSound, nullptr);
	const zxSoundChannel &slot = world->localSound->channels[0];
	EXPECT_TRUE(slot.triggerState);
	EXPECT_EQ(slot.triggerChannel, SCHANNEL_ONE);
	EXPECT_TRUE(slot.parms.soundShaderFlags & SSF_GLOBAL);
	// An empty name and an unknown one both have to silence what was playing. The check asks only
	// that the loop is gone; a slot that plays some other shader instead passes.
	for (const char *next : { "", "no/such/shader" }) {
		SCOPED_TRACE(next);
		world->PlayShaderDirectly("test/loop");
		world->PlayShaderDirectly(next);
		for (const zxSoundChannel &c : world->localSound->channels) {
			EXPECT_FALSE(c.triggerState && c.soundShader == Shader("test/loop"));
		}
	}
	// The playing world's local emitter is what "testSound" plays on.
	Clear();
	EXPECT_EQ(Run("testSound a b\n"), "Usage: testSound <file>\n");
	Run("testSound test/tone\n");
	EXPECT_EQ(world->localSound->channels[0].soundShader, Shader("test/tone"));
}

TEST_F(SoundWorld, ClassFadesAreNotRestartedAndBadClassesAreErrors) {
	StartWorld();
	world->FadeSoundClasses(3, -20.0f, 1.0f);
	const zxSoundFade first = world->soundClassFade[3];
	// A fade is scheduled one block of 4096 samples ahead of the clock, and its second is counted
	// as 44000 samples rather than 44100. Asked for at time 0 it runs from 4096 to 48096.
	EXPECT_EQ(first.fadeStart44kHz, 4096);
	EXPECT_EQ(first.fadeEnd44kHz, 4096 + 44000);
	SetTime(20000);
	// The target is the same as that of the running fade, so the request is dropped. Restarting it
	// would let a caller that repeats its request hold the fade back for ever.
	world->FadeSoundClasses(3, -20.0f, 1.0f);
	EXPECT_EQ(world->soundClassFade[3].fadeStart44kHz, first.fadeStart44kHz);
	// A new target starts from where the old fade stands then.
	world->FadeSoundClasses(3, 0.0f, 1.0f);
	EXPECT_EQ(world->soundClassFade[3].fadeStart44kHz, 24096);
	// The new fade starts at 24096, which is 20000 samples into the old one of 44000. The old fade
	// stands at -20 × 20000 / 44000, about -9.09 dB, there, so the volume does not jump.
	EXPECT_NEAR(world->soundClassFade[3].fadeStartVolume, -20.0f * 20000 / 44000, 1e-3f);
	// A clock within a block of the int range's end schedules at that end.
	SetTime(INT_MAX - 100);
	// The clock plus one block would pass the largest int, so the start is held at that value, and
	// the end as well.
	world->FadeSoundClasses(1, -6.0f, 1.0f);
	EXPECT_EQ(world->soundClassFade[1].fadeStart44kHz, INT_MAX);
	EXPECT_EQ(world->soundClassFade[1].fadeEnd44kHz, INT_MAX);
	for (int bad : { 5, -1 }) {
		EXPECT_EQ(ErrorOf([&] { world->FadeSoundClasses(bad, 0.0f, 1.0f); }),
				  "zxSoundWorldLocal::FadeSoundClasses: bad soundClass " + std::to_string(bad));
	}
}

TEST_F(SoundWorld, InitMakesTheReverbSlotAndTwoLowPassFilters) {
	StartWorld();
	ASSERT_TRUE(zxSoundSystemLocal::useEFXReverb);
	EXPECT_TRUE(soundSystemLocal.alIsAuxiliaryEffectSlot(world->listenerSlot));
	// The effects functions are an extension of OpenAL, so their addresses are asked for at run
	// time.
	const auto getSlotf = reinterpret_cast<LPALGETAUXILIARYEFFECTSLOTF>(alGetProcAddress("alGetAuxiliaryEffectSlotf"));
	const auto getFilteri = reinterpret_cast<LPALGETFILTERI>(alGetProcAddress("alGetFilteri"));
	const auto getFilterf = reinterpret_cast<LPALGETFILTERF>(alGetProcAddress("alGetFilterf"));
	ALfloat gain = 0.0f;
	getSlotf(world->listenerSlot, AL_EFFECTSLOT_GAIN, &gain);
	EXPECT_FLOAT_EQ(gain, 0.5f);
	// One row for each filter, with the overall gain first and the high-frequency gain second. The
	// first filter is for the direct path, the second for the reverb send.
	const float gains[2][2] = { { 0.718208f, 0.266073f }, { 0.370467f, 0.137246f } };
	for (int i = 0; i < 2; i++) {
		ALint type = 0;
		getFilteri(world->listenerFilters[i], AL_FILTER_TYPE, &type);
		EXPECT_EQ(type, AL_FILTER_LOWPASS);
		ALfloat g = 0.0f, hf = 0.0f;
		getFilterf(world->listenerFilters[i], AL_LOWPASS_GAIN, &g);
		getFilterf(world->listenerFilters[i], AL_LOWPASS_GAINHF, &hf);
		EXPECT_FLOAT_EQ(g, gains[i][0]);
		EXPECT_FLOAT_EQ(hf, gains[i][1]);
	}
	// The name is copied because the world's field is gone after the delete, while the library can
	// still be asked whether the slot exists.
	const ALuint slot = world->listenerSlot;
	delete world;
	// Cleared so that TearDown does not delete the world a second time.
	world = nullptr;
	EXPECT_FALSE(soundSystemLocal.alIsAuxiliaryEffectSlot(slot));
	// Deleting the playing world also has to clear the system's pointer to it, or the next mix
	// would use freed memory.
	EXPECT_EQ(soundSystemLocal.GetPlayingSoundWorld(), nullptr);
}

namespace {
// Answers one area for every point and keeps what the sound world drew.
class zxAreaRenderWorld : public zxNullRenderWorld {
public:
	int PointInArea(const zxVec3 &) const override { return area; }
	void DebugBounds(const zxVec4 &, const zxBounds &, const zxVec3 &, const int) override { boxes++; }
	void DrawText(const char *text, const zxVec3 &, float, const zxVec4 &, const zxMat3 &, const int, const int,
				  bool) override {
		texts.push_back(text);
	}
	// The test changes this to move the listener between areas without moving its position; -1
	// means outside them.
	int area = 0;
	int boxes = 0;
	std::vector<std::string> texts;
};
} // namespace

TEST_F(SoundWorld, TheRenderWorldPlacesTheListenerAndShowsTheSounds) {
	StartWorld();
	delete world;
	zxAreaRenderWorld areas;
	world = static_cast<zxSoundWorldLocal *>(soundSystemLocal.AllocSoundWorld(&areas));
	soundSystemLocal.SetPlayingSoundWorld(world);
	zxSoundEmitterLocal *e = Emitter(zxVec3(100, 0, 0));
	e->StartSound(Shader("test/tone"), 1);

	// Outside every area the listener is placed without the emitters' upkeep.
	areas.area = -1;
	Set("s_drawSounds", "1");
	world->PlaceListener(zxVec3(0, 0, 0), mat3_identity, 7, 16, "");
	EXPECT_EQ(world->listenerArea, -1);
	// Drawing is switched on here, so the count of 0 comes from the listener's area and not from
	// the setting.
	EXPECT_EQ(areas.boxes, 0);

	areas.area = 3;
	world->PlaceListener(zxVec3(0, 0, 0), mat3_identity, 7, 32, "");
	EXPECT_EQ(world->listenerArea, 3);
	EXPECT_EQ(e->lastValidPortalArea, 3);
	EXPECT_EQ(areas.boxes, 1);
	// The emitter is 100 units away, which is 2.54 metres and is printed as 2. The first text is
	// the emitter's own index, the second belongs to its single busy channel.
	EXPECT_EQ(areas.texts, (std::vector<std::string>{ std::to_string(e->Index()), "test/tone (2/2 1/10)" }));
	Set("s_drawSounds", "0");
	world->PlaceListener(zxVec3(0, 0, 0), mat3_identity, 7, 48, "");
	EXPECT_EQ(areas.boxes, 1);
}

// [SECTION] Emitters

TEST_F(SoundEmitter, StartsAreRefusedOverriddenOrPlacedAsTheirCasesSay) {
	StartWorld();
	Set("s_showStartSound", "1");
	const struct {
		const char *what;
		std::function<int(zxSoundWorldTest &, zxSoundEmitterLocal *)> run; // the last start's answer
		const char *printed;
		int answer;
		int slots; // triggered afterwards
	} cases[] = {
		{ "the same shader twice in a block",
		  [](zxSoundWorldTest &, zxSoundEmitterLocal *e) {
			  // Both starts fall on the same sound time, so the second is refused although it
			  // names another channel.
			  e->StartSound(Shader("test/tone"), 1);
			  return e->StartSound(Shader("test/tone"), 2);
		  },
		  "already started this frame\n", 0, 1 },
		{ "play once while it plays",
		  [](zxSoundWorldTest &t, zxSoundEmitterLocal *e) {
			  e->StartSound(Shader("test/once"), 1);
			  // The clock moves by 100 samples so that the refusal met is the one for play-once
			  // sounds and not the one for two starts in the same block.
			  soundSystemLocal.CurrentSoundTime = soundSystemLocal.CurrentSoundTime + 100;
			  return e->StartSound(Shader("test/once"), 2);
		  },
		  "PLAY_ONCE not restarting\n", 0, 1 },
		{ "a named channel overrides its slot",
		  [](zxSoundWorldTest &, zxSoundEmitterLocal *e) {
			  e->StartSound(Shader("test/tone"), 2);
			  soundSystemLocal.CurrentSoundTime = soundSystemLocal.CurrentSoundTime + 100;
			  // Channel 2 is already in use, so its slot is taken over and one slot stays busy.
			  // The answer 1000 is the length of the one-second sound in milliseconds.
			  return e->StartSound(Shader("test/loop"), 2);
		  },
		  "(override test/tone)'sound/tone.wav'\n", 1000, 1 },
		{ "all eight slots busy",
		  [](zxSoundWorldTest &, zxSoundEmitterLocal *e) {
			  // With no channel named, each start takes another free slot. The clock moves on
			  // between them, as otherwise the same shader would be refused as already started,
			  // and the ninth start then finds none of the eight slots free.
			  for (int i = 0; i < 8; i++) {
				  e->StartSound(Shader("test/tone"), SCHANNEL_ANY);
				  soundSystemLocal.CurrentSoundTime = soundSystemLocal.CurrentSoundTime + 100;
			  }
			  return e->StartSound(Shader("test/loop"), SCHANNEL_ANY);
		  },
		  "no channels available\n", 0, 8 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		zxSoundEmitterLocal *e = Emitter();
		// Drops the text printed for the new emitter, so that the search below sees what the
		// starts themselves printed.
		Clear();
		EXPECT_EQ(c.run(*this, e), c.answer);
		EXPECT_NE(Printed().find(c.printed), std::string::npos) << Printed();
		EXPECT_EQ(TriggeredSlots(e), c.slots);
		// Stops what the case left playing, so the next one starts from an emitter with no busy
		// slots.
		e->Free(true);
	}
	Clear();
	zxSoundEmitterLocal *e = Emitter();
	e->StartSound(Shader("test/tone"), 1);
	EXPECT_NE(Printed().find("StartSound 0ms (" + std::to_string(e->Index()) + ",1,test/tone) = 'sound/tone.wav'\n"),
			  std::string::npos)
		<< Printed();
}

TEST_F(SoundEmitter, DiversityPicksTheEntryAndNoDupsMovesOnOnce) {
	StartWorld();
	const zxSoundShader *three = Shader("test/three");
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const struct {
		float diversity;
		int entry;
	} picks[] = { { 0.0f, 0 }, { 0.5f, 1 }, { 0.9f, 2 }, { 1.0f, 0 }, { -0.2f, 0 }, { 1e30f, 0 }, { nan, 0 } };
	// The entry is the diversity times the number of entries, cut to a whole number: 0.5 × 3 is
	// 1.5 and picks entry 1, 0.9 × 3 is 2.7 and picks entry 2. At 1.0 the result would be 3, one
	// past the end, so this falls back to entry 0, as do negative, huge and not-a-number values.
	for (const auto &p : picks) {
		SCOPED_TRACE(p.diversity);
		zxSoundEmitterLocal *e = Emitter();
		e->StartSound(three, 1, p.diversity);
		EXPECT_EQ(e->channels[0].leadinSample, three->entries[p.entry]);
		e->Free(true);
	}
	// The entry already playing is passed over, the last one wrapping to the first.
	zxSoundEmitterLocal *e = Emitter();
	e->StartSound(three, 1, 0.9f);
	// Without the step in time the second start would be refused as a repeat in the same block,
	// and no entry would be picked.
	SetTime(100);
	e->StartSound(three, 2, 0.9f);
	EXPECT_EQ(e->channels[1].leadinSample, three->entries[0]);
}

TEST_F(SoundEmitter, StopsFreesAndLengths) {
	StartWorld();
	zxSoundEmitterLocal *e = Emitter();
	EXPECT_EQ(e->StartSound(Shader("test/long"), 3), 2000);
	EXPECT_EQ(e->StartSound(Shader("test/stereo"), 4), 1000);
	// A null shader is no error: the start answers a length of 0.
	EXPECT_EQ(e->StartSound(nullptr, 5), 0);
	// Slots are filled in the order of the starts, not by channel number. Channel 3 sits in slot 0
	// and channel 4 in slot 1, so this stop empties the first slot and leaves the second.
	e->StopSound(3);
	EXPECT_FALSE(e->channels[0].triggerState);
	EXPECT_EQ(e->channels[0].soundShader, nullptr);
	EXPECT_TRUE(e->channels[1].triggerState);
	e->StopSound(SCHANNEL_ANY);
	EXPECT_EQ(TriggeredSlots(e), 0);

	// A slot outside the eight is neither read nor changed.
	qvSoundShaderParmsModifier modifier = {};
	modifier.parms.volume = -7.0f;
	// The modifier carries a flag beside the value, which marks the volume as one to be written.
	modifier.volumeIsSet = true;
	for (int slot : { -1, 8, 1 << 30 }) {
		EXPECT_EQ(e->GetSoundParms(nullptr, slot), nullptr);
		e->ModifySound(nullptr, slot, modifier);
	}
	// Slot 7 is the last one inside the range, and it takes the change although nothing plays
	// there.
	e->ModifySound(nullptr, 7, modifier);
	EXPECT_EQ(e->GetSoundParms(nullptr, 7)->volume, -7.0f);
	EXPECT_EQ(ErrorOf([&] { e->UpdateEmitter(zxVec3(0, 0, 0), 0, nullptr); }),
			  "zxSoundEmitterLocal::UpdateEmitter: NULL parms");
	EXPECT_EQ(ErrorOf([&] { e->ModifySound(1, nullptr); }), "zxSoundEmitterLocal::ModifySound: NULL parms");
}

TEST_F(SoundEmitter, AOneShotEndsOnceItHasPlayedOut) {
	StartWorld();
	zxSoundEmitterLocal *e = Emitter();
	e->StartSound(Shader("test/tone"), 1);
	// The sample is one second long, so it ends 44100 samples after its start. The comparison is
	// strict: at exactly that time the channel still counts as playing, and one sample later it is
	// stopped.
	const int end = e->channels[0].trigger44kHzTime + PRIMARYFREQ;
	world->ForegroundUpdate(end);
	EXPECT_TRUE(e->channels[0].triggerState);
	EXPECT_TRUE(e->CurrentlyPlaying());
	world->ForegroundUpdate(end + 1);
	EXPECT_FALSE(e->channels[0].triggerState);
	// The decoder is given up together with the channel, so an ended sound does not go on holding
	// one.
	EXPECT_EQ(e->channels[0].decoder, nullptr);
	world->ForegroundUpdate(end + 2);
	EXPECT_FALSE(e->CurrentlyPlaying());
}

// [SECTION] Channels

TEST_F(SoundChannel, GatheringGivesSilenceBeforeTheStartAndTheLoopAfterTheLeadin) {
	StartWorld();
	zxSoundEmitterLocal *e = Emitter();
	e->StartSound(Shader("test/ramp"), 1);
	const zxSoundChannel &chan = e->channels[0];
	const zxSoundShader *ramp = Shader("test/ramp");
	const int leadin = chan.leadinSample->LengthIn44kHzSamples();
	const int loop = ramp->entries[0]->LengthIn44kHzSamples();
	ASSERT_EQ(leadin, 3000);
	ASSERT_EQ(loop, 4000);
	// Filled with ones, so that a sample the call failed to write would not pass for silence.
	std::vector<float> got(4096, 1.0f);
	chan.GatherChannelSamples(-4096, 4096, got.data());
	EXPECT_EQ(got, std::vector<float>(4096, 0.0f));

	// The ramp's values stand for their positions: the lead-in holds 0..2999 and the loop
	// 1000..4999 of the same sequence.
	const auto value = [](int i) { return static_cast<float>((i * 37) % 30000 - 15000); };
	// Starting at 2995 leaves five samples of the lead-in, then 11995 of the loop. One call thus
	// crosses the change from lead-in to loop and two restarts of the loop.
	const int from = leadin - 5;
	got.assign(3 * loop, 0.0f);
	chan.GatherChannelSamples(from, 3 * loop, got.data());
	for (int i = 0; i < 3 * loop; i++) {
		const int at = from + i;
		// At position 7000 the loop has run its 4000 samples once, so the remainder is 0 and the
		// value is that of position 1000 again, not of the lead-in.
		const float want = at < leadin ? value(at) : value(1000 + (at - leadin) % loop);
		ASSERT_EQ(got[i], want) << at;
	}
}

TEST_F(SoundChannel, ALoopOfNoLengthGathersSilenceAfterTheLeadin) {
	StartWorld();
	zxSoundEmitterLocal *e = Emitter();
	e->StartSound(Shader("test/ramp"), 1);
	zxSoundChannel &chan = e->channels[0];
	zxSoundShader hollow;
	zxSoundSample nothing("sound/nothing.wav");
	// The sample gets a format but no length, so the loop has nothing to advance by, and the
	// gathering must still come to an end.
	nothing.objectInfo.nChannels = 1;
	nothing.objectInfo.nSamplesPerSec = PRIMARYFREQ;
	hollow.entries[0] = &nothing;
	hollow.numEntries = 1;
	chan.soundShader = &hollow;
	std::vector<float> got(100, 1.0f);
	// From 2990 the first ten samples are the end of the 3000-sample lead-in, and the other 90
	// would come from the loop.
	chan.GatherChannelSamples(2990, 100, got.data());
	for (int i = 10; i < 100; i++) {
		ASSERT_EQ(got[i], 0.0f) << i;
	}
	EXPECT_NE(got[0], 0.0f);
	// The shader and sample above are locals that die with this function, while the channel lives
	// on until TearDown, so it is pointed back at a lasting shader.
	chan.soundShader = Shader("test/ramp");
}

// [SECTION] Fades

TEST_F(SoundFade, RampsInSoundTimeAndRepeatsChangeNothing) {
	zxSoundFade f;
	// The ramp is linear in decibels and held at its ends. At 1500 half the time has passed,
	// giving -10 - 20 × 0.5 = -20 dB; at 1999 it is -10 - 20 × 0.999 = -29.98 dB.
	f.fadeStart44kHz = 1000;
	f.fadeEnd44kHz = 2000;
	f.fadeStartVolume = -10.0f;
	f.fadeEndVolume = -30.0f;
	const struct {
		int t;
		float dB;
	} points[] = { { 0, -10 }, { 1000, -10 }, { 1500, -20 }, { 1999, -29.98f }, { 2000, -30 }, { 1 << 30, -30 } };
	for (const auto &p : points) {
		EXPECT_NEAR(f.FadeDbAt44kHz(p.t), p.dB, 1e-3f) << p.t;
	}

	StartWorld();
	zxSoundEmitterLocal *e = Emitter();
	e->StartSound(Shader("test/loop"), 1);
	e->FadeSound(SCHANNEL_ANY, -12.0f, 2.0f);
	const zxSoundFade first = e->channels[0].channelFade;
	// Two seconds at 44000 samples each, the same count as for the class fades.
	EXPECT_EQ(first.fadeEnd44kHz - first.fadeStart44kHz, 88000);
	SetTime(30000);
	e->FadeSound(1, -12.0f, 2.0f);
	EXPECT_EQ(e->channels[0].channelFade.fadeStart44kHz, first.fadeStart44kHz);
	// Lengths beyond the int range, or none at all, stay within it.
	const struct {
		float over;
		// Held as long long, as is the difference taken below, because an end far before or after
		// the start could leave the range of int when subtracted.
		long long length;
	} lengths[] = { { 1e9f, INT_MAX - 34096 }, { -1e9f, 0 }, { std::numeric_limits<float>::quiet_NaN(), 0 } };
	for (const auto &l : lengths) {
		SCOPED_TRACE(l.over);
		e->FadeSound(1, -3.0f, l.over);
		const zxSoundFade &now = e->channels[0].channelFade;
		// The clock stands at 30000, and one block of 4096 is added. The longest fade therefore
		// has INT_MAX - 34096 samples left before its end reaches the limit.
		EXPECT_EQ(now.fadeStart44kHz, 34096);
		EXPECT_EQ(std::max(0LL, static_cast<long long>(now.fadeEnd44kHz) - now.fadeStart44kHz),
				  std::max(0LL, l.length));
		// Moves the target back to 0 dB at once. Otherwise the next round's fade to -3 dB would
		// count as a repeat of the running one and change nothing.
		e->FadeSound(1, 0.0f, 0.0f);
	}
}

// [SECTION] OpenAL sources

TEST_F(SoundSource, StreamedValuesAreClampedAndTruncated) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const struct {
		float in;
		short out;
	} values[] = { { -40000.0f, -32768 }, { -32768.5f, -32768 }, { -1.7f, -1 }, { 0.0f, 0 },	  { 1.9f, 1 },
				   { 32767.9f, 32767 },	  { 40000.0f, 32767 },	   { nan, -32768 },	 { 12345.6f, 12345 } };
	// Nineteen values: two blocks of eight and a tail of three, each value in every place.
	std::vector<float> in;
	std::vector<short> want;
	for (int i = 0; i < 19; i++) {
		in.push_back(values[i % 9].in);
		want.push_back(values[i % 9].out);
	}
	// No expected value is 7, so a place the conversion skipped would show up.
	std::vector<short> got(19, 7);
	Snd_ToShorts(in.data(), got.data(), 19);
	EXPECT_EQ(got, want);
}

TEST_F(SoundSource, GainsFollowDistancePrivacyAndTheVolumeSettings) {
	StartWorld();
	// Distances in the table are metres, positions are in units of 0.0254 metres, so one metre is
	// about 39.4 units.
	const float unitsPerMetre = 1.0f / 0.0254f;
	const struct {
		const char *what;
		const char *shader;
		float metres; // straight ahead of the listener
		int listenerId;
		std::vector<std::pair<const char *, const char *>> settings;
		// The range is 1 to 11 metres, so 6 metres leaves (11 - 6) / (11 - 1) = 0.5. The quadratic
		// falloff squares this to 0.25, and the scale of 0.333 gives about 0.083. A change of -6
		// dB multiplies by 10^(-6/20), about 0.5012.
		float gain; // -1: left alone, no source taken
	} cases[] = {
		{ "at the minimum distance", "test/near", 1.0f, 0, {}, 0.333f },
		{ "halfway, quadratic", "test/near", 6.0f, 0, {}, 0.25f * 0.333f },
		{ "halfway, linear", "test/near", 6.0f, 0, { { "s_quadraticFalloff", "0" } }, 0.5f * 0.333f },
		{ "at the maximum distance", "test/near", 11.0f, 0, {}, -1 },
		{ "unscaled", "test/near", 1.0f, 0, { { "s_scaleDownAndClamp", "0" } }, 1.0f },
		{ "6 dB down", "test/near", 1.0f, 0, { { "s_volume_dB", "-6" } }, 0.333f * 0.5012f },
		{ "private, the listener's own", "test/private", 1.0f, 7, {}, 0.333f },
		{ "private, another's", "test/private", 1.0f, 8, {}, -1 },
		{ "anti-private, the listener's own", "test/anti", 1.0f, 7, {}, -1 },
		{ "anti-private, another's", "test/anti", 1.0f, 8, {}, 0.333f },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		for (const auto &s : c.settings) {
			Set(s.first, s.second);
		}
		// The listener's id is 7, so emitters with listener id 7 are its own; private sounds are
		// heard from those and anti-private sounds from the others.
		world->PlaceListener(zxVec3(0, 0, 0), mat3_identity, 7, 0, "");
		zxSoundEmitterLocal *e = Emitter(zxVec3(c.metres * unitsPerMetre, 0, 0), c.listenerId);
		e->StartSound(Shader(c.shader), 1);
		Mix();
		const zxSoundChannel &chan = e->channels[0];
		if (c.gain < 0) {
			// A silent sound does not use up one of the limited sources.
			EXPECT_EQ(chan.openalSource, 0u);
			EXPECT_EQ(chan.lastVolume, 0.0f);
		} else {
			ASSERT_NE(chan.openalSource, 0u);
			EXPECT_NEAR(SourceFloat(chan.openalSource, AL_GAIN), c.gain, 2e-3f);
			// The listener's own sounds are placed relative to the listener and move with it; the
			// others have a place in the world.
			EXPECT_EQ(SourceInt(chan.openalSource, AL_SOURCE_RELATIVE), c.listenerId == 7 ? AL_TRUE : AL_FALSE);
		}
		e->Free(true);
		for (const auto &s : c.settings) {
			// Put back at once rather than at the end of the test, as the next case relies on the
			// defaults.
			Set(s.first, defaults.at(s.first));
		}
	}
}

TEST_F(SoundSource, PositionsBuffersPitchAndDistances) {
	StartWorld();
	world->PlaceListener(zxVec3(0, 0, 0), mat3_identity, 7, 0, "");
	zxSoundEmitterLocal *left = Emitter(zxVec3(0, 40, 0));
	zxSoundEmitterLocal *stereo = Emitter(zxVec3(0, 40, 0));
	zxSoundEmitterLocal *stream = Emitter(zxVec3(0, 40, 0));
	left->StartSound(Shader("test/near"), 1);
	stereo->StartSound(Shader("test/stereo"), 1);
	stream->StartSound(Shader("test/stream"), 1);
	world->SetSlowmo(true);
	world->SetSlowmoSpeed(0.5f);
	Mix();

	const ALuint l = left->channels[0].openalSource;
	ALfloat p[3];
	alGetSource3f(l, AL_POSITION, &p[0], &p[1], &p[2]);
	// The engine's +y is to the left, OpenAL's +x to the right, so 40 units to the left become
	// -1.016 metres.
	EXPECT_NEAR(p[0], -40 * 0.0254f, 1e-5f);
	EXPECT_EQ(SourceInt(l, AL_SOURCE_RELATIVE), AL_FALSE);
	EXPECT_EQ(SourceInt(l, AL_SOURCE_TYPE), AL_STATIC);
	EXPECT_EQ(SourceInt(l, AL_BUFFER), static_cast<ALint>(left->channels[0].leadinSample->openalBuffer));
	EXPECT_FLOAT_EQ(SourceFloat(l, AL_PITCH), 0.5f);
	// Half speed also halves the maximum distance of 11 metres, while the minimum of 1 metre is
	// left as it is.
	EXPECT_FLOAT_EQ(SourceFloat(l, AL_MAX_DISTANCE), 5.5f);
	EXPECT_FLOAT_EQ(SourceFloat(l, AL_REFERENCE_DISTANCE), 1.0f);

	const ALuint s = stereo->channels[0].openalSource;
	alGetSource3f(s, AL_POSITION, &p[0], &p[1], &p[2]);
	// OpenAL does not place sounds of two channels in space, so the stereo source is tied to the
	// listener at distance zero, whatever the emitter's position.
	EXPECT_EQ(SourceInt(s, AL_SOURCE_RELATIVE), AL_TRUE);
	EXPECT_EQ(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 0.0f);

	const ALuint st = stream->channels[0].openalSource;
	EXPECT_EQ(SourceInt(st, AL_SOURCE_TYPE), AL_STREAMING);
	EXPECT_EQ(SourceInt(st, AL_BUFFERS_QUEUED), 3);
	// The offset counts samples handed to OpenAL, not samples heard: three buffers of 4096 are
	// queued before the first has played.
	EXPECT_EQ(stream->channels[0].openalStreamingOffset, 3u * 4096u);
	EXPECT_EQ(SourceInt(st, AL_SOURCE_STATE), AL_PLAYING);

	// Drained, the stream is refilled with three buffers and started again.
	for (int i = 0; i < 500 && SourceInt(st, AL_BUFFERS_PROCESSED) < 3; i++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	ASSERT_EQ(SourceInt(st, AL_BUFFERS_PROCESSED), 3);
	Mix();
	EXPECT_EQ(SourceInt(st, AL_BUFFERS_QUEUED), 3);
	EXPECT_EQ(stream->channels[0].openalStreamingOffset, 6u * 4096u);
	// A source that has run out stops by itself, so queueing new buffers is not enough; it also
	// has to be started again.
	EXPECT_EQ(SourceInt(st, AL_SOURCE_STATE), AL_PLAYING);

	// Stopped, the source goes back to the pool without buffers.
	stream->StopSound(SCHANNEL_ANY);
	// The channel forgets its source on the stop. The copy in st still names it, which lets the
	// checks below ask about a source that is back in the pool.
	EXPECT_EQ(stream->channels[0].openalSource, 0u);
	EXPECT_EQ(SourceInt(st, AL_SOURCE_STATE), AL_STOPPED);
	EXPECT_EQ(SourceInt(st, AL_BUFFERS_QUEUED), 0);
}

namespace {
// The filters last put on each source's direct path and reverb send.
std::map<ALuint, std::pair<ALint, ALint>> sourceFilters;
// The recorders pass their calls on through these, so the sources are still set up as usual while
// the values are noted.
void (*realSourcei)(ALuint, ALenum, ALint) = nullptr;
void (*realSource3i)(ALuint, ALenum, ALint, ALint, ALint) = nullptr;
void RecordingSourcei(ALuint source, ALenum param, ALint value) {
	if (param == AL_DIRECT_FILTER) {
		sourceFilters[source].first = value;
	}
	realSourcei(source, param, value);
}
void RecordingSource3i(ALuint source, ALenum param, ALint x, ALint y, ALint z) {
	if (param == AL_AUXILIARY_SEND_FILTER) {
		// For this parameter the three values are the effect slot, the number of the send and the
		// filter, so the filter is the last.
		sourceFilters[source].second = z;
	}
	realSource3i(source, param, x, y, z);
}
} // namespace

TEST_F(SoundSource, TheEnvironmentSuitMufflesTheDirectPathAndTheReverbSend) {
	StartWorld();
	// The real functions are fetched before the table is changed; a recorder that found itself
	// here would call itself without end.
	realSourcei = openal.alSourcei;
	realSource3i = openal.alSource3i;
	openal.alSourcei = RecordingSourcei;
	openal.alSource3i = RecordingSource3i;
	sourceFilters.clear();
	zxSoundEmitterLocal *e = Emitter(zxVec3(0, 40, 0));
	e->StartSound(Shader("test/loop"), 1);
	const ALint direct = static_cast<ALint>(world->listenerFilters[0]);
	const ALint send = static_cast<ALint>(world->listenerFilters[1]);
	// Filter 0 means no filter in OpenAL, so a real filter has to differ from it for the steps
	// with and without the suit to be told apart.
	ASSERT_NE(direct, 0);
	ASSERT_NE(send, 0);
	const auto getFilterf = reinterpret_cast<LPALGETFILTERF>(alGetProcAddress("alGetFilterf"));
	const struct {
		bool suit;
		ALint direct, send;
	} steps[] = { { false, 0, 0 }, { true, direct, send }, { true, direct, send }, { false, 0, 0 } };
	// The suit is off, on, on again and off. The second step with the suit shows that the filters
	// stay on in later mixes, the last that both are taken off again. Each step needs a mix, which
	// is when the sources are given their filters.
	for (const auto &step : steps) {
		world->SetEnviroSuit(step.suit);
		Mix();
		const ALuint source = e->channels[0].openalSource;
		ASSERT_EQ(sourceFilters.count(source), 1u);
		EXPECT_EQ(sourceFilters[source].first, step.direct) << "suit " << step.suit;
		EXPECT_EQ(sourceFilters[source].second, step.send) << "suit " << step.suit;
		// The suit's settings of the unused software filters change none of them.
		Set("s_enviroSuitCutoffFreq", "100");
		Set("s_reverbTime", "10");
		ALfloat hf = 0.0f;
		getFilterf(world->listenerFilters[0], AL_LOWPASS_GAINHF, &hf);
		EXPECT_FLOAT_EQ(hf, 0.266073f);
	}
}

TEST_F(SoundSource, WithoutAFreeVoiceAChannelWaitsForTheNextMix) {
	StartWorld();
	zxSoundEmitterLocal *e = Emitter();
	e->StartSound(Shader("test/tone"), 1);
	const int voices = soundSystemLocal.openalSourceCount;
	// A count of 0 makes the pool look exhausted without really taking its sources.
	soundSystemLocal.openalSourceCount = 0;
	Mix();
	EXPECT_EQ(e->channels[0].openalSource, 0u);
	// The channel stays marked as waiting to start, which is what lets the next mix try again.
	EXPECT_TRUE(e->channels[0].triggered);
	// The count belongs to the global sound system, so it has to be right again for the shutdown
	// as well as for the next mix.
	soundSystemLocal.openalSourceCount = voices;
	Mix();
	ASSERT_NE(e->channels[0].openalSource, 0u);
	EXPECT_EQ(SourceInt(e->channels[0].openalSource, AL_SOURCE_STATE), AL_PLAYING);
}

TEST_F(SoundSource, TheDecoderReportWalksTheDecodingChannels) {
	StartWorld();
	soundDecoderInfo_t info;
	EXPECT_EQ(soundSystemLocal.GetSoundDecoderInfo(-1, info), -1);
	zxSoundEmitterLocal *a = Emitter();
	zxSoundEmitterLocal *b = Emitter();
	a->StartSound(Shader("test/stream"), 1);
	b->StartSound(Shader("test/tone"), 1);
	b->StartSound(Shader("test/loop"), 2);
	// Only channels that decoded hold a sample: the stream, and b's second slot by hand.
	Mix();
	std::vector<float> block(16);
	// A short sound plays from its finished buffer and needs no decoding in the mix, so the
	// decoder of this slot is put to work by gathering from it directly.
	b->channels[1].GatherChannelSamples(0, 16, block.data());
	// The handle is the emitter's index times 8 plus the slot. The stream is emitter 1, slot 0,
	// giving 8; the loop is emitter 2, slot 1, giving 17. Passing a handle back asks for the next
	// decoder, -1 begins the walk and also marks its end.
	EXPECT_EQ(soundSystemLocal.GetSoundDecoderInfo(-1, info), 8);
	EXPECT_EQ(info.name, "sound/long.ogg");
	EXPECT_EQ(info.format, "OGG");
	EXPECT_EQ(info.numChannels, 1);
	EXPECT_FALSE(info.looping);
	EXPECT_EQ(soundSystemLocal.GetSoundDecoderInfo(8, info), 17);
	EXPECT_TRUE(info.looping);
	EXPECT_EQ(soundSystemLocal.GetSoundDecoderInfo(17, info), -1);

	// One and a half lengths after the start the loop is halfway through its second round, hence
	// the 50 % in the list. The channel in slot 0 has decoded nothing and is counted as waiting.
	SetTime(b->channels[1].trigger44kHzTime + PRIMARYFREQ + PRIMARYFREQ / 2);
	const std::string out = Run("listSoundDecoders\n");
	EXPECT_NE(out.find("  0 waiting WAV: sound/tone.wav\n"), std::string::npos) << out;
	EXPECT_NE(out.find("  1 decoding  50% WAV: sound/tone.wav\n"), std::string::npos) << out;
	EXPECT_NE(out.find("3 decoders\n1 waiting decoders\n2 active decoders\n"), std::string::npos) << out;
}

// [SECTION] Portals

TEST_F(SoundPortals, SoundsAreHeardFromTheLastOpeningOfTheShortestPath) {
	const float bound = -1.0f; // the distance stays at the emitter's maximum
	const zxVec3 kept(-1, -1, -1);
	const auto len = [](const zxVec3 &a, const zxVec3 &b) { return (a - b).Length(); };
	const zxVec3 ear(128, 0, 0);
	// With one open door the path is 128 units to the opening and 128 on to the ear, 256 in all.
	// Where the straight line from (384, 100) crosses the wall at y = 50, the opening ends at 32,
	// so the path bends at (256, 32). A room is 256 units long, so the emitter at 2688 is ten
	// doors and 2560 units away.
	const struct {
		const char *what;
		int columns, rows;
		// Raising the door's added length to 400 makes the direct way 256 + 400 = 656 units, so
		// the 555.7 units round the other rooms win; with the default 150 the closed door stays
		// shorter.
		std::vector<std::pair<const char *, const char *>> settings;
		// A door that blocks the view or the air adds s_doorDistanceAdd once, however many of the
		// bits are set: 256 + 150 = 406. Blocking sound alone adds nothing.
		int door0Bits; // of the door between rooms 0 and 1
		const char *shader;
		// The case outside every room needs two places: the first, in room 1, leaves the emitter a
		// last known area, from which the walk then starts for the second.
		std::vector<zxVec3> origins; // the emitter is placed at each in turn
		zxVec3 heardFrom;			 // kept: the apparent origin is left as it was
		float units;				 // bound: maxDistance; 0: the straight distance in metres
	} cases[] = {
		{ "same area", 12, 1, {}, 0, "test/far", { zxVec3(64, 50, 10) }, zxVec3(64, 50, 10), 0 },
		{ "one open door", 12, 1, {}, 0, "test/far", { zxVec3(384, 0, 0) }, zxVec3(256, 0, 0), 256 },
		{ "the line misses the opening",
		  12,
		  1,
		  {},
		  0,
		  "test/far",
		  { zxVec3(384, 100, 0) },
		  zxVec3(256, 32, 0),
		  len(zxVec3(384, 100, 0), zxVec3(256, 32, 0)) + len(zxVec3(256, 32, 0), ear) },
		{ "view blocked", 12, 1, {}, PS_BLOCK_VIEW, "test/far", { zxVec3(384, 0, 0) }, zxVec3(256, 0, 0), 406 },
		{ "air blocked", 12, 1, {}, PS_BLOCK_AIR, "test/far", { zxVec3(384, 0, 0) }, zxVec3(256, 0, 0), 406 },
		{ "all blocked, one penalty", 12, 1, {}, PS_BLOCK_ALL, "test/far", { zxVec3(384, 0, 0) }, zxVec3(256, 0, 0), 406 },
		{ "sound blocked alone", 12, 1, {}, PS_BLOCK_SOUND, "test/far", { zxVec3(384, 0, 0) }, zxVec3(256, 0, 0), 256 },
		{ "ten doors", 12, 1, {}, 0, "test/far", { zxVec3(2688, 0, 0) }, zxVec3(256, 0, 0), 2560 },
		{ "eleven doors", 12, 1, {}, 0, "test/far", { zxVec3(2944, 0, 0) }, kept, bound },
		{ "beyond the maximum, not walked", 12, 1, {}, 0, "test/near", { zxVec3(2688, 0, 0) }, kept, 0 },
		{ "outside, the last area", 12, 1, {}, 0, "test/far", { zxVec3(384, 0, 0), zxVec3(384, 200, 0) },
		  zxVec3(256, 32, 0), len(zxVec3(384, 200, 0), zxVec3(256, 32, 0)) + len(zxVec3(256, 32, 0), ear) },
		{ "outside, no area known", 12, 1, {}, 0, "test/far", { zxVec3(384, 200, 0) }, zxVec3(384, 200, 0), 0 },
		// The way round through rooms 3 and 2 (555.7 units) against the closed door.
		{ "closed door nearer", 2, 2, {}, PS_BLOCK_VIEW, "test/far", { zxVec3(384, 0, 0) }, zxVec3(256, 0, 0), 406 },
		{ "the way round nearer",
		  2,
		  2,
		  { { "s_doorDistanceAdd", "400" } },
		  PS_BLOCK_VIEW,
		  "test/far",
		  { zxVec3(384, 0, 0) },
		  zxVec3(160, 128, 0),
		  128 + 160 + len(zxVec3(256, 224, 0), zxVec3(160, 128, 0)) + len(zxVec3(160, 128, 0), ear) },
	};
	StartRooms(1, 1);
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Rebuild(c.columns, c.rows);
		for (const auto &s : c.settings) {
			Set(s.first, s.second);
		}
		// Portal handles count from 1, and the first is the door between rooms 0 and 1. It is set
		// before the sound starts, so that no distance is worked out with the door in its former
		// state.
		rooms.SetPortalState(1, c.door0Bits);
		zxSoundEmitterLocal *e = Emitter(c.origins[0]);
		e->StartSound(Shader(c.shader), 1);
		for (const zxVec3 &o : c.origins) {
			soundShaderParms_t none = {};
			e->UpdateEmitter(o, 0, &none);
			// A place no path can give, so an apparent origin that the call did not write can be
			// told from one it did.
			e->spatializedOrigin = kept;
			e->Spatialize(world->listenerPos, world->listenerArea, &rooms);
		}
		const zxVec3 o = c.origins.back();
		const float straight = (world->listenerPos - o * 0.0254f).Length();
		// The real distance is the straight one in metres, whatever way the sound takes through
		// the doors.
		EXPECT_NEAR(e->realDistance, straight, straight * 0.002f);
		// The walk's lengths are the library's quick square roots, within 0.2 %.
		const float want = c.units == bound ? e->maxDistance : c.units == 0 ? straight : c.units * 0.0254f;
		EXPECT_NEAR(e->distance, want, want * 0.002f);
		EXPECT_NEAR((e->spatializedOrigin - c.heardFrom).Length(), 0.0f, 0.01f);
		for (const auto &s : c.settings) {
			Set(s.first, defaults.at(s.first));
		}
		e->Free(true);
	}
}

TEST_F(SoundPortals, PortalsToAreasTheWorldDoesNotHoldLeadNowhere) {
	StartRooms(3, 1);
	EXPECT_EQ(rooms.NumPortalsInArea(-1), 0);
	// Asking for a portal past the last one gives an answer without a winding rather than an
	// error.
	EXPECT_EQ(rooms.GetPortal(1, 5, false).w, nullptr);
	// Room 1's first way out leads to area 99, its second has no winding.
	rooms.portals.insert(rooms.portals.begin(), zxPortalRenderWorld::Portal{ { 1, 99 }, nullptr, 0 });
	// This door does have an opening, unlike the portal put in front, so only its area number can
	// keep the walk from going through it.
	rooms.AddDoor(1, 99, 300, -32, 32);
	zxSoundEmitterLocal *e = Emitter(zxVec3(384, 0, 0));
	e->StartSound(Shader("test/far"), 1);
	// Starting the sound already works out its distance, so no separate call is needed. The result
	// is that of the plain grid: 256 units, about 6.5 metres, through the door at x = 256.
	EXPECT_NEAR(e->distance, 256 * 0.0254f, 256 * 0.0254f * 0.002f); // quick square roots
	EXPECT_NEAR((e->spatializedOrigin - zxVec3(256, 0, 0)).Length(), 0.0f, 0.01f);
}

// [SECTION] Software mixing

TEST_F(SoundSoftwareMix, EarsFollowTheDirectionInListenerSpace) {
	zxMat3 turned; // yawed 90 degrees: the engine's +y is straight ahead
	turned[0] = zxVec3(0, 1, 0);
	turned[1] = zxVec3(-1, 0, 0);
	turned[2] = zxVec3(0, 0, 1);
	// For six speakers an ear is (dot + 0.8) / 1.8, the dot being between the sound's direction
	// and the speaker's. Straight ahead it is 0.707 for the front pair and -0.707 for the rear,
	// giving about 0.837 and 0.052. For two speakers it is (dot + 1.1) / 2.1, which is 0.524 in
	// the middle.
	const float ahead6 = (0.707f + 0.8f) / 1.8f, behind6 = (-0.707f + 0.8f) / 1.8f;
	const struct {
		const char *what;
		int speakers;
		zxVec3 at;
		zxMat3 axis;
		// At 0 the louder ear is held to 0.7 instead of 1. The far ear keeps its floor of 0.25
		// either way, so a sound to one side does not fall silent in the other ear.
		float spatialize;
		std::vector<float> ears;
	} cases[] = {
		{ "left, far", 2, zxVec3(0, 5, 0), mat3_identity, 1.0f, { 1.0f, 0.25f, 0, 0, 0, 0 } },
		{ "right, far", 2, zxVec3(0, -5, 0), mat3_identity, 1.0f, { 0.25f, 1.0f, 0, 0, 0, 0 } },
		{ "left, within the minimum", 2, zxVec3(0, 5, 0), mat3_identity, 0.0f, { 0.7f, 0.25f, 0, 0, 0, 0 } },
		{ "ahead", 2, zxVec3(3, 0, 0), mat3_identity, 1.0f, { 1.1f / 2.1f, 1.1f / 2.1f, 0, 0, 0, 0 } },
		{ "at the listener", 2, zxVec3(0, 0, 0), mat3_identity, 1.0f, { 1.1f / 2.1f, 1.1f / 2.1f, 0, 0, 0, 0 } },
		{ "turned listener", 2, zxVec3(0, 5, 0), turned, 1.0f, { 1.1f / 2.1f, 1.1f / 2.1f, 0, 0, 0, 0 } },
		{ "ahead, six", 6, zxVec3(3, 0, 0), mat3_identity, 1.0f, { ahead6, ahead6, ahead6, 0.75f, behind6, behind6 } },
		{ "at the listener, six", 6, zxVec3(0, 0, 0), mat3_identity, 1.0f,
		  { ahead6, ahead6, ahead6, 0.75f, behind6, behind6 } },
		{ "behind left, six",
		  6,
		  zxVec3(-1, 1, 0),
		  mat3_identity,
		  1.0f,
		  { 0.8f / 1.8f, 0.0f, (-0.5f + 0.8f) / 1.8f, 0.75f, (1.0f + 0.8f) / 1.8f, 0.8f / 1.8f } },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		float ears[6];
		zxSoundWorldLocal::CalcEars(c.speakers, c.at, zxVec3(0, 0, 0), c.axis, ears, c.spatialize);
		// All six values are checked for two speakers as well, where the last four have to be
		// written as 0.
		for (int i = 0; i < 6; i++) {
			EXPECT_NEAR(ears[i], c.ears[i], 2e-3f) << "speaker " << i;
		}
	}
}

TEST_F(SoundSoftwareMix, TheSoftwarePathIsAPlainGainRampOfTheSamples) {
	StartWorld();
	Set("com_asyncSound", "2");
	world->PlaceListener(zxVec3(0, 0, 0), mat3_identity, 7, 0, "");
	const struct {
		const char *what;
		const char *shader;
		int speakers;
	} cases[] = {
		{ "mono, two speakers", "test/near", 2 },
		{ "mono, six speakers", "test/near", 6 },
		{ "stereo, two speakers", "test/stereo", 2 },
		{ "stereo, six speakers", "test/stereo", 6 },
		{ "speaker mask", "test/front", 6 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		zxSoundEmitterLocal *e = Emitter(zxVec3(0, 100, 0));
		// Back to time 0 for each case, so a start time is not affected by the case before.
		SetTime(0);
		e->StartSound(Shader(c.shader), 1);
		e->removeStatus = REMOVE_STATUS_SAMPLEFINISHED; // only such emitters go the software way
		zxSoundChannel &chan = e->channels[0];
		const bool stereo = chan.leadinSample->objectInfo.nChannels == 2;
		const int frames = MIXBUFFER_SAMPLES;
		std::vector<float> last(6), mix(6 * frames);
		for (int block = 0; block < 2; block++) {
			const int now = chan.trigger44kHzTime + block * frames;
			if (block == 1) { // moved to the right: the gains ramp over the block
				soundShaderParms_t none = {};
				e->UpdateEmitter(zxVec3(0, -100, 0), 0, &none);
				// Done by hand because moving the emitter is followed by no upkeep here. Without a
				// render world the straight distance is used.
				e->Spatialize(world->listenerPos, world->listenerArea, nullptr);
			}
			std::fill(mix.begin(), mix.end(), 0.0f);
			world->AddChannelContribution(e, &chan, now, c.speakers, mix.data());

			std::vector<float> in(2 * frames);
			// Offsets and counts are in single samples, not frames, so both double for a stereo
			// sound.
			chan.GatherChannelSamples(stereo ? 2 * (now - chan.trigger44kHzTime) : now - chan.trigger44kHzTime,
									  stereo ? 2 * frames : frames, in.data());
			float ears[6];
			// Read after the contribution was mixed, since that call is what sets it for this
			// block.
			const float volume = chan.lastVolume;
			if (stereo) {
				// A stereo sound has no direction: every speaker gets 0.8 of the volume except the
				// fourth, which gets 0.75.
				for (float &ear : ears) {
					ear = volume * 0.8f;
				}
				ears[3] = volume * 0.75f;
			} else {
				// The origin is in units and the listener's position in metres, so the origin is
				// scaled first.
				zxSoundWorldLocal::CalcEars(c.speakers, e->origin * 0.0254f, world->listenerPos, mat3_identity, ears,
											1.0f);
				for (float &ear : ears) {
					ear *= volume;
				}
			}
			if (chan.soundShader->speakerMask) {
				for (int i = 0; i < 6; i++) {
					ears[i] = (chan.soundShader->speakerMask & (1 << i)) ? ears[i] : 0.0f;
				}
			}
			// The first block has no earlier gains to ramp from, so it starts at its own and stays
			// level.
			if (block == 0) {
				last.assign(ears, ears + 6);
			}
			const int outs = c.speakers == 6 ? 6 : 2;
			double worst = 0;
			for (int j = 0; j < frames; j++) {
				for (int k = 0; k < outs; k++) {
					// The gain moves in equal steps from the last block's to this one's: halfway
					// at frame 2048, and one step short of the new gain at the last frame. The
					// next block begins exactly there, so no jump is heard.
					const float gain = last[k] + (ears[k] - last[k]) * j / frames;
					// On six speakers outputs 1 and 5 take the right channel and the other four
					// the left; on two speakers each output takes its own.
					const float value = stereo ? in[2 * j + (c.speakers == 6 ? (k == 1 || k == 5 ? 1 : 0) : k)] : in[j];
					worst = std::max(worst, std::fabs(double(mix[j * outs + k]) - value * gain));
				}
			}
			EXPECT_LT(worst, 0.5) << "block " << block; // of sample values up to 32767
			EXPECT_GT(volume, 0.0f);
			// The next block ramps from these, as the mixer does from the gains it kept for the
			// channel.
			last.assign(ears, ears + 6);
		}
		e->Free(true);
	}
}

// [SECTION] Amplitudes

TEST_F(SoundAmplitude, AmplitudesOfScheduledFlickerlessShakingAndDistantSounds) {
	StartWorld();
	world->PlaceListener(zxVec3(0, 0, 0), mat3_identity, 7, 0, "");
	SetTime(1000);
	zxSoundEmitterLocal *flicker = Emitter();
	flicker->StartSound(Shader("test/flicker"), 1);
	// A sound marked no_flicker answers a fixed atan(2) / (π / 4), about 1.41, instead of a level
	// taken from its samples.
	EXPECT_NEAR(world->FindAmplitude(flicker, 0, nullptr, SCHANNEL_ANY, false), atanf(2.0f) / (zxMath::PI / 4), 1e-4f);

	zxSoundEmitterLocal *tone = Emitter();
	tone->StartSound(Shader("test/tone"), 1);
	const int start = tone->channels[0].trigger44kHzTime;
	EXPECT_EQ(world->FindAmplitude(tone, start - 600, nullptr, SCHANNEL_ANY, false), 0.0f); // scheduled
	EXPECT_GT(world->FindAmplitude(tone, start + 1000, nullptr, SCHANNEL_ANY, false), 0.1f);
	EXPECT_EQ(world->FindAmplitude(tone, start + 1000, nullptr, 5, false), 0.0f); // another channel
	EXPECT_EQ(world->FindAmplitude(tone, start + 1000, nullptr, SCHANNEL_ANY, true), 0.0f); // no shakes

	zxSoundEmitterLocal *shake = Emitter(zxVec3(100, 0, 0));
	shake->StartSound(Shader("test/shake"), 1);
	SetTime(shake->channels[0].trigger44kHzTime + 1000);
	world->ForegroundUpdate(soundSystemLocal.GetCurrent44kHzTime()); // notes the shaking channel
	// The emitter stands 100 units along x. The near point is 2.54 metres from it and inside the
	// 11 metres, the far one 900 units or about 22.9 metres away.
	const zxVec3 near(0, 0, 0), far(1000, 0, 0);
	const float close = world->CurrentShakeAmplitudeForPosition(0, near);
	EXPECT_GT(close, 0.0f);
	EXPECT_EQ(world->CurrentShakeAmplitudeForPosition(0, far), 0.0f); // beyond its maximum distance
	// A constant amplitude takes the place of the measured one for an emitter, but the shaking at
	// a position drops to nothing. A value of -1 turns the constant off again.
	Set("s_constantAmplitude", "0.5");
	EXPECT_EQ(world->CurrentShakeAmplitudeForPosition(0, near), 0.0f);
	EXPECT_EQ(tone->CurrentAmplitude(), 0.5f);
	Set("s_constantAmplitude", "-1");
	const float now = tone->CurrentAmplitude();
	EXPECT_EQ(now, world->FindAmplitude(tone, soundSystemLocal.GetCurrent44kHzTime(), nullptr, SCHANNEL_ANY, false));
	tone->Free(true);
	EXPECT_EQ(tone->CurrentAmplitude(), 0.0f);
}

TEST_F(SoundPortals, APlainWalkAgreesOnARoomGrid) {
	StartRooms(3, 3);
	// Kept beside the wave file, so it is removed together with that folder.
	const std::string file = OpenALWaveFile() + ".walk.txt";
	std::ofstream out(file);
	// Nine digits are enough to write a float and read back the same value, so both walks work
	// from equal positions.
	out.precision(9);
	out << "3 3 -32 32\n";
	struct Case {
		zxVec3 emitter, listener;
	};
	std::vector<Case> cases;
	// The fixed seed gives the same 200 cases on each run, so a failure can be repeated.
	zxRandom random(68);
	const auto inGrid = [&random]() {
		// Three rooms of 256 units make 768 each way. Rows are centred on y = 0, so y runs from
		// -128 to 640.
		return zxVec3(random.RandomFloat() * 768.0f, random.RandomFloat() * 768.0f - 128.0f,
					  random.CRandomFloat() * 120.0f);
	};
	for (int i = 0; i < 200; i++) {
		cases.push_back({ inGrid(), inGrid() });
		out << cases.back().emitter.x << " " << cases.back().emitter.y << " " << cases.back().emitter.z << " "
			<< cases.back().listener.x << " " << cases.back().listener.y << " " << cases.back().listener.z << " "
			<< 100.0f / 0.0254f << "\n";
	}
	// Closed before the script starts, as lines still in the buffer would not reach it.
	out.close();
	// The path is relative, so the tests have to run in the folder that holds sound/. If the
	// command fails, its output is empty and the first getline below ends the test.
	std::istringstream plain(CommandOutput("python3 sound/portal_walk.py " + file));
	int walked = 0;
	for (const Case &c : cases) {
		world->PlaceListener(c.listener, mat3_identity, 7, 0, "");
		zxSoundEmitterLocal *e = Emitter(c.emitter);
		e->StartSound(Shader("test/far"), 1);
		std::string line;
		// The script answers one line for each case in the order written, so the lines are matched
		// by position alone.
		ASSERT_TRUE(std::getline(plain, line));
		SCOPED_TRACE(line);
		std::istringstream fields(line);
		float units = 0;
		zxVec3 from;
		fields >> units >> from.x >> from.y >> from.z;
		ASSERT_GE(units, 0.0f); // every room of the grid is within reach
		EXPECT_NEAR(e->distance / 0.0254f, units, 0.01f);
		EXPECT_NEAR((e->spatializedOrigin - from).Length(), 0.0f, 0.01f);
		// Cases in one room need no walk. About eight in nine random pairs lie in different rooms,
		// so the count checked at the end makes sure that the portals were really put to the test.
		walked += rooms.PointInArea(c.emitter) != rooms.PointInArea(c.listener) ? 1 : 0;
		e->Free(true);
	}
	EXPECT_GT(walked, 150);
}

// [SECTION] Slow motion

TEST_F(SlowChannel, TheLowPassHasTheResponseOfItsBiquad) {
	const struct {
		float cutoff, resonance, frequency;
	} cases[] = {
		{ 15000, 1.2f, 0 },		{ 15000, 1.2f, 440 },  { 15000, 1.2f, 15000 }, { 15000, 1.2f, 20000 },
		{ 7500, 1.2f, 7500 },	{ 2000, 2.0f, 2000 },  { 2000, 2.0f, 8000 },	 { 22000, 1.2f, 11025 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::to_string(c.cutoff) + " Hz cutoff, " + std::to_string(c.frequency) + " Hz");
		SoundFX_LowpassFast lowpass;
		lowpass.SetParms(c.cutoff, c.resonance);
		// The bilinear transform's gain: the analogue prototype at the prewarped frequency.
		const double w = tan(M_PI * c.frequency / 44100.0) / tan(M_PI * c.cutoff / 44100.0);
		const double expected = 1.0 / std::sqrt((1 - w * w) * (1 - w * w) + c.resonance * c.resonance * w * w);
		const int n = 8192;
		// The filter reads the two samples before the one it is given, in the input and in its own
		// output, so both lists begin with two zeros as its history.
		std::vector<float> in(n + 2), out(n + 2);
		for (int i = 0; i < n; i++) {
			in[i + 2] = cosf(2.0f * zxMath::PI * c.frequency * i / 44100.0f);
		}
		for (int i = 0; i < n; i++) {
			lowpass.ProcessSample(&in[i + 2], &out[i + 2]);
		}
		// The settled half: its peak against the formula (a cosine's peaks fall on samples).
		float peak = 0.0f;
		for (int i = n / 2; i < n; i++) {
			peak = std::max(peak, std::fabs(out[i + 2]));
		}
		EXPECT_NEAR(peak, expected, 0.01 + 0.01 * expected);
	}
}

TEST_F(SlowChannel, BlocksFollowTheSpeedAtHalfRateThroughTheLowPass) {
	StartWorld();
	zxSoundEmitterLocal *e = Emitter();
	e->StartSound(Shader("test/long"), 1);
	const zxSoundChannel &chan = e->channels[0];
	world->SetSlowmo(true);
	const struct {
		const char *what;
		float speed;
		float played; // the source speed the blocks show
	} cases[] = {
		{ "normal speed", 1.0f, 1.0f },
		{ "half speed", 0.5f, 0.5f },
		{ "quarter speed", 0.25f, 0.25f },
		{ "three quarters", 0.75f, 0.75f },
		{ "no speed plays at normal speed", 0.0f, 1.0f },
		{ "a negative speed too", -0.5f, 1.0f },
		{ "not a number too", std::numeric_limits<float>::quiet_NaN(), 1.0f },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		world->SetSlowmoSpeed(c.speed);
		zxSlowChannel slow;
		slow.Reset();
		slow.AttachSoundChannel(&chan);
		// Attaching a channel does not make the resampler active; the first block gathered does.
		EXPECT_FALSE(slow.IsActive());
		const int blocks = 3;
		const std::vector<float> expected = Plain(chan, c.played, blocks);
		std::vector<float> got(blocks * MIXBUFFER_SAMPLES);
		for (int b = 0; b < blocks; b++) {
			slow.GatherChannelSamples(b * MIXBUFFER_SAMPLES, MIXBUFFER_SAMPLES, &got[b * MIXBUFFER_SAMPLES]);
			// The position counts source frames at half rate. A block of 4096 output samples is
			// 2048 of them at normal speed, and 1536 at three quarters.
			EXPECT_EQ(slow.GetCurrentPosition().time, static_cast<int>((b + 1) * 2048 * c.played)) << "block " << b;
		}
		EXPECT_TRUE(slow.IsActive());
		double worst = 0, loudest = 0;
		for (size_t i = 0; i < got.size(); i++) {
			worst = std::max(worst, std::fabs(double(got[i]) - expected[i]));
			loudest = std::max(loudest, std::fabs(double(got[i])));
		}
		EXPECT_LT(worst, 0.5); // of values up to 32767
		// Makes sure that the comparison was not one of silence with silence.
		EXPECT_GT(loudest, 10000.0);
	}
}

TEST_F(SlowChannel, ABlockAskedForAgainIsMadeAnewFromItsOffset) {
	StartWorld();
	zxSoundEmitterLocal *e = Emitter();
	e->StartSound(Shader("test/long"), 1);
	world->SetSlowmo(true);
	world->SetSlowmoSpeed(0.5f);
	zxSlowChannel slow;
	slow.Reset();
	slow.AttachSoundChannel(&e->channels[0]);
	std::vector<float> first(MIXBUFFER_SAMPLES), again(MIXBUFFER_SAMPLES);
	slow.GatherChannelSamples(0, MIXBUFFER_SAMPLES, first.data());
	slow.GatherChannelSamples(MIXBUFFER_SAMPLES, MIXBUFFER_SAMPLES, first.data());
	// Two blocks at half speed move on 2 × 2048 × 0.5 = 2048 frames.
	EXPECT_EQ(slow.GetCurrentPosition().time, 2048);
	for (int i = 0; i < 2; i++) { // the same offset: from half-rate frame 2048, going no further
		slow.GatherChannelSamples(MIXBUFFER_SAMPLES, MIXBUFFER_SAMPLES, again.data());
		EXPECT_EQ(slow.GetCurrentPosition().time, 2048);
		EXPECT_EQ(slow.GetCurrentPosition().frac, 0.0f);
	}
	slow.GatherChannelSamples(0, MIXBUFFER_SAMPLES, again.data()); // an earlier one
	EXPECT_EQ(slow.GetCurrentPosition().time, 0);
	// This offset lies two blocks ahead, yet the position moves by the 1024 frames of one block:
	// what counts is that the offset is later than the last, not by how much.
	slow.GatherChannelSamples(2 * MIXBUFFER_SAMPLES, MIXBUFFER_SAMPLES, again.data()); // then on from there
	EXPECT_EQ(slow.GetCurrentPosition().time, 1024);

	// Faster than the resampler reads it plays at its fastest, the filter's cutoff kept below
	// the half-rate limit.
	world->SetSlowmoSpeed(100.0f);
	// The reset drops the position but keeps the attached channel, so the next block can be
	// gathered without attaching it again.
	slow.Reset();
	slow.GatherChannelSamples(0, MIXBUFFER_SAMPLES, again.data());
	EXPECT_EQ(slow.GetCurrentPosition().time, static_cast<int>(2048 * SLOWMO_MAX_SPEED));
	for (const float v : again) {
		ASSERT_TRUE(std::isfinite(v));
		ASSERT_LT(std::fabs(v), 131072.0f); // a stable filter, whatever its start
	}
}

TEST_F(SlowChannel, SlowedSoundsPlayLowerOverAShorterDistanceUnlessExempt) {
	StartWorld();
	world->PlaceListener(zxVec3(0, 0, 0), mat3_identity, 7, 0, "");
	const struct {
		const char *what;
		float speed;
		bool allowSlow;
		const char *skip;
		bool attenuate;
		float pitch, maxDistance;
	} cases[] = {
		{ "slowed", 0.5f, true, "0", true, 0.5f, 5.5f },
		{ "slowed, full distance", 0.5f, true, "0", false, 0.5f, 11.0f },
		{ "not allowed to slow", 0.5f, false, "0", true, 1.0f, 11.0f },
		{ "every sound exempt", 0.5f, true, "1", true, 1.0f, 11.0f },
		{ "no speed", 0.0f, true, "0", true, 1.0f, 11.0f },
		{ "a negative speed", -2.0f, true, "0", true, 1.0f, 11.0f },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		Set("s_skipVantrelFX", c.skip);
		Set("s_slowAttenuate", c.attenuate ? "1" : "0");
		world->SetSlowmo(true);
		world->SetSlowmoSpeed(c.speed);
		// 40 units are 1.016 metres, within even the shortened range of 5.5, so a source is taken
		// in each case.
		zxSoundEmitterLocal *e = Emitter(zxVec3(0, 40, 0));
		// The last argument decides for this one sound whether slow motion applies, while
		// s_skipVantrelFX exempts them all. A speed of 0 or below also leaves the pitch at 1, as a
		// source cannot play at such a pitch.
		e->StartSound(Shader("test/near"), 1, 0.0f, 0, c.allowSlow);
		Mix();
		const ALuint source = e->channels[0].openalSource;
		EXPECT_FLOAT_EQ(SourceFloat(source, AL_PITCH), c.pitch);
		EXPECT_FLOAT_EQ(SourceFloat(source, AL_MAX_DISTANCE), c.maxDistance);
		e->Free(true);
	}
}

TEST_F(SlowChannel, TheSoftwareMixerSlowsMonoChannelsAndEndsThemAtTheirSlowedEnd) {
	StartWorld();
	Set("com_asyncSound", "2");
	world->PlaceListener(zxVec3(0, 0, 0), mat3_identity, 7, 0, "");
	world->SetSlowmo(true);
	world->SetSlowmoSpeed(0.5f);
	zxSoundEmitterLocal *mono = Emitter(zxVec3(0, 100, 0));
	zxSoundEmitterLocal *stereo = Emitter(zxVec3(0, 100, 0));
	SetTime(0);
	mono->StartSound(Shader("test/tone"), 1);
	stereo->StartSound(Shader("test/stereo"), 1);
	mono->removeStatus = stereo->removeStatus = REMOVE_STATUS_SAMPLEFINISHED; // the software way
	zxSoundChannel &chan = mono->channels[0];
	// Not constant, because the lambda below reads it by reference and a second sound gives it a
	// new value later.
	int start = chan.trigger44kHzTime;
	std::vector<float> mix(2 * MIXBUFFER_SAMPLES);
	// Mixes one block of the emitter's first channel into an emptied buffer and gives back its
	// loudest sample, so 0 means that nothing was added.
	const auto block = [&](zxSoundEmitterLocal *e, int b) {
		std::fill(mix.begin(), mix.end(), 0.0f);
		world->AddChannelContribution(e, &e->channels[0], start + b * MIXBUFFER_SAMPLES, 2, mix.data());
		float loudest = 0.0f;
		for (const float v : mix) {
			loudest = std::max(loudest, std::fabs(v));
		}
		return loudest;
	};
	EXPECT_GT(block(mono, 0), 100.0f);
	EXPECT_TRUE(mono->slowChannels[0].IsActive());
	EXPECT_EQ(mono->slowChannels[0].GetCurrentPosition().time, 1024);
	EXPECT_EQ(block(stereo, 0), 0.0f); // stereo sounds fall silent in slow motion

	// One second of sound is 22050 half-rate frames: at half speed it ends after 44100 of
	// them, however little sound time has gone by.
	SetTime(start + 1000);
	int b = 1;
	// A block moves on 1024 frames. After blocks 0 to 20 the position is 21504, still below 22050;
	// block 21 takes it to 22528, and the loop leaves b at 22.
	for (; mono->slowChannels[0].GetCurrentPosition().time < 22050; b++) {
		mono->CheckForCompletion(soundSystemLocal.GetCurrent44kHzTime());
		ASSERT_TRUE(chan.triggerState) << "block " << b;
		block(mono, b);
	}
	EXPECT_EQ(b, 22);
	mono->CheckForCompletion(soundSystemLocal.GetCurrent44kHzTime());
	EXPECT_FALSE(chan.triggerState);

	// Out of slow motion the software mixer forgets the slowed position.
	mono->StartSound(Shader("test/tone"), 1);
	// Set again after the new start, since this is what sends the emitter the software way.
	mono->removeStatus = REMOVE_STATUS_SAMPLEFINISHED;
	start = chan.trigger44kHzTime;
	block(mono, 0);
	ASSERT_TRUE(mono->slowChannels[0].IsActive());
	world->SetSlowmo(false);
	// The next block is mixed at normal speed and is still audible; the slowed position is
	// dropped, so a later slow motion cannot resume from an outdated place.
	EXPECT_GT(block(mono, 1), 100.0f);
	EXPECT_FALSE(mono->slowChannels[0].IsActive());
}
