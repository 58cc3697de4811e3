// The OpenAL device, its voice pool, the sound clock and the device watchdog.

#include <cmath>
#include <limits>

#include "tests/sound/SoundTest.h"

namespace {
class SoundSystem : public zxSoundTest {};
class SoundVoices : public zxSoundTest {};

// A device that gives out at most this many sources.
int sourceLimit = 0;
int sourcesMade = 0;
// Set by a refused request and cleared by the next error query, so each refusal is reported
// exactly once.
bool sourceRefused = false;
// Counts calls, not n, so the limit is exact as long as the sources are requested one at a time. A
// refused call leaves the output untouched and reports through LimitedGetError.
void LimitedGenSources(ALsizei n, ALuint *sources) {
	if (sourcesMade >= sourceLimit) {
		sourceRefused = true;
		return;
	}
	sourcesMade++;
	OpenAL_ProgramTable().alGenSources(n, sources);
}
ALenum LimitedGetError() {
	// The real error is read even when it is about to be replaced. Reading it clears it in OpenAL,
	// so it cannot surface at a later, unrelated check.
	const ALenum real = OpenAL_ProgramTable().alGetError();
	if (sourceRefused) {
		sourceRefused = false;
		return AL_OUT_OF_MEMORY;
	}
	return real;
}

// Has to be called before Start, which requests the sources. The counters are reset as well,
// because they are globals that outlive a test.
void LimitSources(int limit) {
	sourceLimit = limit;
	sourcesMade = 0;
	sourceRefused = false;
	openal.alGenSources = LimitedGenSources;
	openal.alGetError = LimitedGetError;
}
} // namespace

TEST_F(SoundSystem, StartsOnTheWaveDeviceWhateverTheDeviceSettingSays) {
	const struct {
		const char *device;
		bool notFound;
	} cases[] = { { "", false }, { "DEFAULT", false }, { "Wave File Writer", false }, { "nosuch", true } };
	// An empty setting and "DEFAULT" take the default device silently, while an unknown name takes
	// it with a message. In each case the sound system must come up.
	for (const auto &c : cases) {
		SCOPED_TRACE(c.device);
		Set("s_device", c.device);
		Clear();
		Start();
		const std::string out = Printed();
		EXPECT_NE(out.find("----- Initializing OpenAL -----\nSetup OpenAL device and context\n"), std::string::npos)
			<< out;
		// Icmp returns 0 for a match, and the device is marked active only when the setting names
		// it.
		const bool active = !zxStr::Icmp(c.device, "Wave File Writer");
		EXPECT_NE(out.find(std::string("OpenAL: found device 'Wave File Writer'") + (active ? " (ACTIVE)\n" : "\n")),
				  std::string::npos)
			<< out;
		EXPECT_EQ(out.find("OpenAL: device nosuch not found, using default\n") != std::string::npos, c.notFound);
		for (const char *line : { "OpenAL: found extension for HRTF\n",
								  "OpenAL: found extensions for resetting disconnected devices\n",
								  "OpenAL: found extension to control output-limiter\n",
								  "OpenAL: found EFX extension\n", "OpenAL: found 256 hardware voices\n" }) {
			EXPECT_NE(out.find(line), std::string::npos) << line << out;
		}
		// Eight of the voices found are kept out of the pool: 256 - 8 = 248.
		EXPECT_EQ(soundSystemLocal.openalSourceCount, 248);
		EXPECT_EQ(soundSystemLocal.IsEFXAvailable(), 1);
		EXPECT_TRUE(soundSystemLocal.isInitialized);
		EXPECT_NE(soundSystemLocal.alcResetDeviceSOFT, nullptr);
		EXPECT_NE(soundSystemLocal.alGenEffects, nullptr);
		EXPECT_NE(soundSystemLocal.alAuxiliaryEffectSlotf, nullptr);
		EXPECT_NE(soundSystemLocal.soundCache, nullptr);
		// The cache and the initialised flag have to go with it, or the next case would not prove
		// that its own Start made them.
		soundSystemLocal.Shutdown();
		EXPECT_EQ(soundSystemLocal.soundCache, nullptr);
		EXPECT_FALSE(soundSystemLocal.isInitialized);
	}
}

TEST_F(SoundSystem, WithoutADeviceOrWithSoundOffItStaysInert) {
	// An unwritable wave file fails the open with this error.
	openal.alcOpenDevice = [](const ALCchar *) -> ALCdevice * { return nullptr; };
	openal.alcGetError = [](ALCdevice *) -> ALCenum { return 0xa004; };
	Start();
	EXPECT_NE(Printed().find("OpenAL: failed to open default device (0xa004), disabling sound\n"), std::string::npos)
		<< Printed();
	EXPECT_FALSE(soundSystemLocal.isInitialized);
	EXPECT_EQ(soundSystemLocal.soundCache, nullptr);
	// Commands and updates still answer without hardware: the list says so, the update returns 0,
	// and the watchdog reports true because there is nothing to recover.
	EXPECT_EQ(Run("listSounds\n"), "No sound.\n");
	EXPECT_EQ(soundSystemLocal.AsyncUpdateWrite(1000), 0);
	EXPECT_TRUE(soundSystemLocal.CheckOpenALDeviceAndRecoverIfNeeded());
	soundSystemLocal.Shutdown();
	// Puts the real functions back, so that in the second half s_noSound alone keeps the device
	// closed.
	openal = OpenAL_ProgramTable();

	Clear();
	Set("s_noSound", "1");
	Start();
	EXPECT_NE(Printed().find("Sound disabled with s_noSound 1 !\n"), std::string::npos);
	EXPECT_EQ(Printed().find("Setup OpenAL"), std::string::npos);
	// Asking for the hardware directly is refused too, so the setting does not depend on going
	// through Start.
	EXPECT_FALSE(soundSystemLocal.InitHW());
}

TEST_F(SoundSystem, AContextFailureClosesTheDevice) {
	// Static because a lambda has to be free of captures to convert to the plain function pointer
	// the table holds.
	static int closed = 0;
	openal.alcCreateContext = [](ALCdevice *, const ALCint *) -> ALCcontext * { return nullptr; };
	// Counts the call and passes it on, so the device that was really opened is really closed.
	openal.alcCloseDevice = [](ALCdevice *d) -> ALCboolean {
		closed++;
		return OpenAL_ProgramTable().alcCloseDevice(d);
	};
	Start();
	EXPECT_NE(Printed().find("OpenAL: failed to create context (0x"), std::string::npos) << Printed();
	EXPECT_EQ(closed, 1);
	EXPECT_EQ(soundSystemLocal.openalDevice, nullptr);
	EXPECT_FALSE(soundSystemLocal.isInitialized);
}

TEST_F(SoundSystem, ContextAttributesFollowTheirVariables) {
	const struct {
		bool hrtf, limiter;
		const char *hrtfValue, *limiterValue;
		// The expected start of the list: name and value pairs, HRTF before the limiter, closed by
		// zeros. An extension that is not available leaves its pair out, whatever its variable
		// says.
		std::vector<int> list;
	} cases[] = {
		{ true, true, "-1", "0", { ALC_HRTF_SOFT, ALC_DONT_CARE_SOFT, ALC_OUTPUT_LIMITER_SOFT, 0, 0, 0 } },
		{ true, true, "1", "5", { ALC_HRTF_SOFT, 1, ALC_OUTPUT_LIMITER_SOFT, 1, 0, 0 } },
		{ true, false, "0", "1", { ALC_HRTF_SOFT, 0, 0, 0 } },
		{ false, true, "1", "-3", { ALC_OUTPUT_LIMITER_SOFT, ALC_DONT_CARE_SOFT, 0, 0 } },
		{ false, false, "1", "1", { 0, 0 } },
	};
	for (const auto &c : cases) {
		// The availability flags are static members and are set by hand, so the list can be
		// checked without starting a device.
		zxSoundSystemLocal::alHRTFavailable = c.hrtf;
		zxSoundSystemLocal::alOutputLimiterAvailable = c.limiter;
		Set("s_alHRTF", c.hrtfValue);
		Set("s_alOutputLimiter", c.limiterValue);
		// Filled with -7, a value no expected list contains, so an entry that was left unwritten
		// shows up. The longest list uses all six places.
		ALCint list[6] = { -7, -7, -7, -7, -7, -7 };
		soundSystemLocal.SetAlcAttrList(list);
		EXPECT_EQ(std::vector<int>(list, list + c.list.size()), c.list) << c.hrtf << c.limiter;
	}
}

TEST_F(SoundSystem, DecibelsAndClocks) {
	UseFakeClock(1000);
	Start();
	zxSoundSystemLocal &s = soundSystemLocal;
	// The table holds ten steps per decibel with 0 dB at index 600, so 6 dB is entry 660 and -6 dB
	// is entry 540. -60 and below are silent, while -59.95 still gets the lowest step, 2 to the
	// power of -10, or 1/1024.
	const struct {
		float dB, scale;
	} gains[] = { { 0.0f, 1.0f },
				  { -60.0f, 0.0f },
				  { -75.0f, 0.0f },
				  { -59.95f, 1.0f / 1024.0f },
				  { 6.0f, s.volumesDB[660] },
				  { 60.0f, powf(2.0f, 60.0f * 0.16666667f) },
				  { -6.0f, s.volumesDB[540] },
				  // A fade to no number is silence.
				  { std::numeric_limits<float>::quiet_NaN(), 0.0f } };
	for (const auto &g : gains) {
		// Exact equality works because the expected values come from the table or the same
		// formula. The nearness to 2 and 0.5 is checked separately below.
		EXPECT_EQ(s.dB2Scale(g.dB), g.scale) << g.dB;
	}
	EXPECT_NEAR(s.volumesDB[660], 2.0f, 1e-5f);
	EXPECT_NEAR(s.volumesDB[540], 0.5f, 1e-5f);
	// Integer division by 44 cuts towards zero: -45 gives -1, and 44099 gives 1002.
	EXPECT_EQ(zxSoundSystemLocal::SamplesToMilliseconds(-45), -1);
	EXPECT_EQ(zxSoundSystemLocal::SamplesToMilliseconds(44099), 1002);
	// The helper uses 44 samples a millisecond, so a second is 44000 samples here but 44100 for
	// the clock below.
	EXPECT_EQ(zxSoundSystemLocal::MillisecondsToSamples(1000), 44000);

	// The caller-time clock: 1000 ms is 44100 samples, rounded to a multiple of 8.
	s.AsyncUpdateWrite(1000);
	// 44100 / 8 is 5512.5, which goes up to 5513, and 5513 * 8 is 44104.
	EXPECT_EQ(s.CurrentSoundTime.load(), 44104);
	EXPECT_EQ(s.GetCurrent44kHzTime(), 44104);
	// Without the hardware the platform clock counts, at 176.4 samples a millisecond.
	s.ShutdownHW();
	EXPECT_EQ(s.GetCurrent44kHzTime(), 176400);
	EXPECT_EQ(s.AsyncUpdateWrite(2000), 0);
	// The refused update leaves the sound time where the last successful one put it.
	EXPECT_EQ(s.CurrentSoundTime.load(), 44104);
}

TEST_F(SoundSystem, TheClockDrivenUpdateMixesEachBlockOnce) {
	// Block b of the ring runs from b * 4096 / 44.1 ms.
	const auto inBlock = [](int block) { return static_cast<unsigned>(std::ceil(block * 4096 / 44.1)) + 1; };
	// 8 * 4096 / 44.1 is 743.04; rounded up and increased by one it gives 745 ms, clearly past the
	// block's start whatever the rounding.
	UseFakeClock(inBlock(8));
	Start();
	zxSoundSystemLocal &s = soundSystemLocal;
	s.AsyncUpdate(static_cast<int>(inBlock(8)));
	EXPECT_EQ(s.soundStats.runs, 1);
	// The update mixes the block after the one being played: block 8 is playing, so the sound time
	// becomes that of block 9.
	EXPECT_EQ(s.CurrentSoundTime.load(), 9 * 4096);
	// The first update ran far ahead of time 0.
	EXPECT_EQ(s.soundStats.missedWindow, 1);

	// The clock is still in the same block, so there is nothing to mix and the result is 0.
	EXPECT_EQ(s.AsyncUpdate(static_cast<int>(inBlock(8))), 0);
	EXPECT_EQ(s.soundStats.runs, 1);

	// Block 9 writes block 0 of the next turn of the ring.
	SetClock(inBlock(9));
	s.AsyncUpdate(static_cast<int>(inBlock(9)));
	EXPECT_EQ(s.soundStats.runs, 2);
	// The ring has ten blocks, 0 to 9. Playing block 9 makes the next write go to position 0, so
	// the wrap count rises to 1 and the time is (1 * 10 + 0) * 4096.
	EXPECT_EQ(s.buffers, 1);
	EXPECT_EQ(s.CurrentSoundTime.load(), 10 * 4096);
	EXPECT_EQ(s.soundStats.missedWindow, 1);

	// A skipped block is not mixed late: the update waits for its block to come round.
	SetClock(inBlock(12));
	// The update now waits for ring position 0, but block 12 is at position 2.
	EXPECT_EQ(s.AsyncUpdate(static_cast<int>(inBlock(12))), 0);
	EXPECT_EQ(s.soundStats.runs, 2);
	// A whole turn of the ring passed unseen: the wrap counter knows only the wraps it saw.
	SetClock(inBlock(20));
	// Block 20 is at position 0 again, so position 1 is mixed. The count is still 1, which makes
	// the time 11 blocks and not 21.
	s.AsyncUpdate(static_cast<int>(inBlock(20)));
	EXPECT_EQ(s.soundStats.runs, 3);
	EXPECT_EQ(s.CurrentSoundTime.load(), 11 * 4096);
	EXPECT_EQ(s.soundStats.missedWindow, 1);
}

TEST_F(SoundSystem, SpeakerCountsAndTheRestart) {
	Start();
	const struct {
		const char *speakers;
		int after;
		bool warned;
	} cases[] = { { "4", 2, true }, { "6", 6, false }, { "2", 2, false }, { "0", 2, true } };
	for (const auto &c : cases) {
		// A new speaker count is checked and applied when the hardware starts, so the restart
		// below is what makes it count. Values other than 2 and 6 are written back as 2.
		Set("s_numberOfSpeakers", c.speakers);
		const std::string out = Run("s_restart\n");
		EXPECT_NE(out.find("Shutting down sound hardware\n"), std::string::npos) << out;
		EXPECT_EQ(out.find("invalid value for s_numberOfSpeakers. Use either 2 or 6") != std::string::npos, c.warned)
			<< c.speakers << out;
		EXPECT_EQ(cvarSystem->GetCVarInteger("s_numberOfSpeakers"), c.after);
		EXPECT_TRUE(soundSystemLocal.isInitialized);
		EXPECT_FALSE(soundSystemLocal.muted);
	}
	// The result tells whether there was hardware to shut down, so a second call returns false.
	EXPECT_TRUE(soundSystemLocal.ShutdownHW());
	EXPECT_FALSE(soundSystemLocal.ShutdownHW());
}

namespace {
int resets = 0;
bool resetWorks = false;
// Replaces the device reset: counts the attempts and returns whichever outcome the test has
// chosen.
ALCboolean CountingReset(ALCdevice *, const ALCint *) {
	resets++;
	return resetWorks ? ALC_TRUE : ALC_FALSE;
}
ALCint connected = 1;
// Answers the connection query alone; for other parameters the caller's value is left as it was.
void ConnectedQuery(ALCdevice *, ALCenum param, ALCsizei, ALCint *values) {
	if (param == ALC_CONNECTED) {
		*values = connected;
	}
}
int Count(const std::string &text, const std::string &part) {
	int n = 0;
	for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
		n++;
	}
	return n;
}
} // namespace

TEST_F(SoundSystem, TheWatchdogRetriesTwentyTimesASecondApartThenGivesUp) {
	UseFakeClock(5000);
	// Before the start there is no device to watch, and that counts as healthy.
	EXPECT_TRUE(soundSystemLocal.CheckOpenALDeviceAndRecoverIfNeeded());
	Start();
	zxSoundSystemLocal &s = soundSystemLocal;
	resets = 0;
	resetWorks = false;
	connected = 0;
	// Start looks up this entry point itself, so the replacement has to be installed afterwards.
	s.alcResetDeviceSOFT = CountingReset;
	openal.alcGetIntegerv = ConnectedQuery;
	Clear();

	// Within the same second nothing is asked.
	EXPECT_FALSE(s.CheckOpenALDeviceAndRecoverIfNeeded());
	// The first check that finds the device gone tries a reset at once instead of waiting a
	// second.
	EXPECT_EQ(resets, 1);
	SetClock(5500);
	EXPECT_FALSE(s.CheckOpenALDeviceAndRecoverIfNeeded());
	EXPECT_EQ(resets, 1);
	// One attempt was made at 5000, so the next 19 seconds bring the total to 20 and the remaining
	// 11 checks must not add another.
	for (int second = 1; second <= 30; second++) {
		SetClock(5000 + second * 1000);
		EXPECT_FALSE(s.CheckOpenALDeviceAndRecoverIfNeeded());
	}
	EXPECT_EQ(resets, 20);
	EXPECT_EQ(Count(Printed(), "OpenAL device disconnected! Will try to reconnect.."), 1);
	EXPECT_EQ(Count(Printed(), "OpenAL device still disconnected! Giving up!"), 1);
	// The failures were the watchdog's own: no reset warning.
	EXPECT_EQ(Count(Printed(), "OpenAL: resetting device FAILED!"), 0);

	// A changed HRTF setting resets at once, whatever the clock says.
	Clear();
	resetWorks = true;
	Set("s_alHRTF", "1");
	EXPECT_TRUE(s.CheckOpenALDeviceAndRecoverIfNeeded());
	// The device still reports itself as disconnected, yet the check succeeds: a changed setting
	// gets its reset even after the watchdog has given up.
	EXPECT_EQ(resets, 21);
	EXPECT_NE(Printed().find("s_alHRTF is modified, trying to reset OpenAL device to apply that change\n"),
			  std::string::npos)
		<< Printed();
	EXPECT_NE(Printed().find("OpenAL: resetting device succeeded!\n"), std::string::npos);
	// A successful reset clears the count, so a later disconnection gets its full number of
	// attempts again.
	EXPECT_EQ(s.resetRetryCount, 0);

	// Connected again: healthy.
	connected = 1;
	SetClock(100000);
	EXPECT_TRUE(s.CheckOpenALDeviceAndRecoverIfNeeded());
	// Without the reset entry point the watchdog never looks.
	s.alcResetDeviceSOFT = nullptr;
	connected = 0;
	SetClock(200000);
	EXPECT_TRUE(s.CheckOpenALDeviceAndRecoverIfNeeded());
}

TEST_F(SoundVoices, PoolSizesFollowWhatTheDeviceGives) {
	LimitSources(5);
	Start();
	EXPECT_NE(Printed().find("OpenAL: found 5 hardware voices\n"), std::string::npos) << Printed();
	// Eight voices are held back even when fewer exist, so the pool size is 5 - 8 = -3. Code that
	// uses it must treat a negative size as empty, and the allocation below returns 0, which means
	// no source.
	EXPECT_EQ(soundSystemLocal.openalSourceCount, -3);
	zxSoundChannel chan;
	EXPECT_EQ(soundSystemLocal.AllocOpenALSource(&chan, false, false), 0u);
}

TEST_F(SoundVoices, StealingTakesSilentOneShotsThenSilentLoopsThenAudibleOneShots) {
	// Twelve sources: four to hand out.
	LimitSources(12);
	// Fixes the present at 1000, the time a voice of this millisecond has to carry in the table
	// below.
	UseFakeClock(1000);
	Start();
	ASSERT_EQ(soundSystemLocal.openalSourceCount, 4);
	struct voice_t {
		bool looping;
		float volume;
		int startTime;
	};
	const voice_t audibleShot = { false, 1.0f, 0 }, silentShot = { false, 0.0f, 0 }, silentLoop = { true, 0.0f, 0 },
				  audibleLoop = { true, 1.0f, 0 };
	// Takes the voice by value, so the templates above stay unchanged.
	const auto at = [](voice_t v, int time) {
		v.startTime = time;
		return v;
	};
	const struct {
		const char *what;
		std::vector<voice_t> voices;
		int taken; // -1: none
	} cases[] = {
		{ "silent one-shot first", { at(audibleShot, 10), at(silentLoop, 20), at(silentShot, 30), at(audibleLoop, 5) }, 2 },
		{ "the oldest silent one-shot",
		  { at(silentShot, 40), at(silentLoop, 20), at(silentShot, 30), at(audibleLoop, 5) },
		  2 },
		{ "then a silent loop", { at(audibleShot, 10), at(silentLoop, 20), at(audibleLoop, 5), at(audibleLoop, 6) }, 1 },
		{ "then the oldest audible one-shot",
		  { at(audibleShot, 30), at(audibleShot, 10), at(audibleShot, 20), at(audibleLoop, 5) },
		  1 },
		{ "never an audible loop", { at(audibleLoop, 10), at(audibleLoop, 20), at(audibleLoop, 30), at(audibleLoop, 5) }, -1 },
		{ "never a voice of this millisecond",
		  { at(silentShot, 1000), at(audibleLoop, 20), at(audibleLoop, 30), at(audibleLoop, 5) },
		  -1 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		// The pool's state is written by hand, with each channel and voice pointing at one another
		// as after a real allocation. The next case overwrites all four voices, so nothing carries
		// over.
		zxSoundChannel holders[4];
		for (int i = 0; i < 4; i++) {
			openalSource_t &v = soundSystemLocal.openalSources[i];
			holders[i].lastVolume = c.voices[i].volume;
			holders[i].openalSource = v.handle;
			v.chan = &holders[i];
			v.inUse = true;
			v.looping = c.voices[i].looping;
			v.startTime = c.voices[i].startTime;
		}
		zxSoundChannel newcomer;
		// The second argument is looping and the third is stereo, as the check of v.stereo below
		// shows.
		const ALuint handle = soundSystemLocal.AllocOpenALSource(&newcomer, false, true);
		// A source of 0 means that nothing could be taken; the newcomer goes without a voice.
		if (c.taken < 0) {
			EXPECT_EQ(handle, 0u);
			continue;
		}
		const openalSource_t &v = soundSystemLocal.openalSources[c.taken];
		EXPECT_EQ(handle, v.handle);
		EXPECT_EQ(v.chan, &newcomer);
		EXPECT_EQ(v.startTime, 1000);
		EXPECT_TRUE(v.stereo);
		// A stolen one-shot ends, a stolen loop starts again when it gets a voice.
		EXPECT_EQ(holders[c.taken].stopped, !c.voices[c.taken].looping);
		EXPECT_EQ(holders[c.taken].triggered, c.voices[c.taken].looping);
		// Stealing touches one holder only; the other three must not be stopped or triggered
		// again.
		for (int i = 0; i < 4; i++) {
			if (i != c.taken) {
				EXPECT_FALSE(holders[i].stopped || holders[i].triggered) << i;
			}
		}
	}
	// The channels of the last case are out of scope, so the pool must not keep pointers to them.
	for (int i = 0; i < 4; i++) {
		soundSystemLocal.openalSources[i].chan = nullptr;
	}
	// A free voice is taken before any is stolen, and freeing clears the holder's source.
	zxSoundChannel holder;
	holder.openalSource = soundSystemLocal.openalSources[3].handle;
	soundSystemLocal.openalSources[3].chan = &holder;
	soundSystemLocal.FreeOpenALSource(holder.openalSource);
	EXPECT_EQ(holder.openalSource, 0u);
	EXPECT_FALSE(soundSystemLocal.openalSources[3].inUse);
	zxSoundChannel next;
	// Voice 3 was just freed while the other three are still marked as in use, so its handle has
	// to come back.
	EXPECT_EQ(soundSystemLocal.AllocOpenALSource(&next, true, false), soundSystemLocal.openalSources[3].handle);
	// next is a local too, so its pointer is removed before the test ends.
	soundSystemLocal.openalSources[3].chan = nullptr;
}

TEST_F(SoundSystem, WithoutEfxTheReverbIsOff) {
	// Hides one extension and passes every other name on, so the rest of the start-up runs as
	// usual.
	openal.alcIsExtensionPresent = [](ALCdevice *device, const ALCchar *name) -> ALCboolean {
		return zxStr::Cmp(name, "ALC_EXT_EFX") == 0 ? ALC_FALSE
													 : OpenAL_ProgramTable().alcIsExtensionPresent(device, name);
	};
	Start();
	EXPECT_NE(Printed().find("OpenAL: EFX extension not found\n"), std::string::npos) << Printed();
	EXPECT_EQ(soundSystemLocal.IsEFXAvailable(), 0);
	// The start turns the variable itself off, so code that checks only the variable also skips
	// the reverb.
	EXPECT_FALSE(cvarSystem->GetCVarBool("s_useEAXReverb"));
	EXPECT_EQ(soundSystemLocal.alGenEffects, nullptr);
	EXPECT_EQ(soundSystemLocal.alAuxiliaryEffectSlotf, nullptr);
	soundSystemLocal.BeginLevelLoad();
	// Cleared between the two calls, so the search below covers the end of the level load, where
	// any mention of an efxs/ file would show.
	Clear();
	soundSystemLocal.EndLevelLoad("maps/arena.map");
	EXPECT_EQ(Printed().find("efxs/"), std::string::npos) << Printed();
	// The start changed this variable, so it is put back for the tests that follow.
	Set("s_useEAXReverb", "1");
}
