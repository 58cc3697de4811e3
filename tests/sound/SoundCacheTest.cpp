// The sample cache: lookups, loading, the default beep, purging across level loads,
// reloads by file time and the memory report.

#include <chrono>
#include <thread>

#include "framework/MemInfo.h"
#include "tests/sound/SoundTest.h"

namespace {
// Fixtures are added under game paths, looked up through the cache of the global sound system, and
// then checked by their sample fields, the console output or the captured wave file. Samples take
// their index in the order they are first looked up, which the GetObject calls rely on. Settings
// that shape loading are made before Start.
class SoundCache : public zxSoundTest {
protected:
	// The pointer is read anew at each call, so the helper still holds after a test shuts the
	// system down and starts it again.
	zxSoundCache &Cache() { return *soundSystemLocal.soundCache; }
	zxSoundSample *Find(const char *name) { return Cache().FindSound(name, false); }
};

// sox's measure of a wave file's left channel with the silence at both ends cut off, after
// the given effects: the number after the label of its "stat" report.
double SoxStat(const std::string &wave, const std::string &effects, const std::string &label) {
	// sox's silence effect trims only the start, so the sound is reversed, trimmed and reversed
	// back to cut the end too. The stat report goes to stderr, which is why it is joined to
	// stdout.
	const std::string out = CommandOutput("sox '" + wave + "' -n remix 1 " + effects +
										  " silence 1 1s 0.001 reverse silence 1 1s 0.001 reverse stat 2>&1");
	const size_t at = out.find(label + ":");
	if (at == std::string::npos) {
		ADD_FAILURE() << out;
		// Both measures compared are positive, so -1 also fails the caller's check.
		return -1.0;
	}
	// Skips the label and its colon; atof passes over the blanks before the number.
	return atof(out.c_str() + at + label.size() + 1);
}
} // namespace

TEST_F(SoundCache, TheDefaultBeepPlaysThroughAVoiceIntoTheWaveFile) {
	Start();
	zxSoundSample *beep = Find("sound/missing.wav");
	EXPECT_NE(Printed().find("Couldn't load sound 'sound/missing.wav' using default"), std::string::npos) << Printed();
	ASSERT_TRUE(beep->defaultSound);
	EXPECT_TRUE(beep->hardwareBuffer);
	// The beep holds 8192 values of two bytes each, which gives the 16384 bytes below.
	EXPECT_EQ(beep->objectSize, 8192);
	EXPECT_EQ(beep->objectMemSize, 16384);
	EXPECT_EQ(beep->objectInfo.wFormatTag, 0);

	zxSoundChannel chan;
	const ALuint voice = soundSystemLocal.AllocOpenALSource(&chan, false, false);
	ASSERT_NE(voice, 0u);
	openal.alSourcei(voice, AL_BUFFER, static_cast<ALint>(beep->openalBuffer));
	openal.alSourcePlay(voice);
	ALint state = AL_PLAYING;
	// Waits up to 300 * 10 ms, about 3 seconds, for a beep of about 0.19 seconds, so a voice that
	// never stops fails the test and does not hang it.
	for (int i = 0; i < 300 && state == AL_PLAYING; i++) {
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
		openal.alGetSourcei(voice, AL_SOURCE_STATE, &state);
	}
	EXPECT_EQ(state, AL_STOPPED);
	// A little silence after it, then the device closes and completes the file.
	std::this_thread::sleep_for(std::chrono::milliseconds(100));
	// This must come before the measurements, as sox needs the finished file.
	soundSystemLocal.Shutdown();
	// Each value of the tone stands twice: its steps are smoothed off before the count of
	// zero crossings.
	EXPECT_NEAR(SoxStat(OpenALWaveFile(), "lowpass 1000", "Rough   frequency"), 344.5, 2.0);
	// 8192 values at 44100 Hz last 0.186 seconds.
	EXPECT_NEAR(SoxStat(OpenALWaveFile(), "", "Length (seconds)"), 0.186, 0.005);
}

TEST_F(SoundCache, SamplesAreFoundByTheirNormalisedNameAndMeasuredAt44kHz) {
	AddSound("pcm_mono_22050.wav", "sound/weapons/shot.wav");
	AddSound("pcm_mono_48000.wav", "sound/high.wav");
	AddSound("ogg_mono_1s.ogg", "sound/short.ogg");
	AddSound("ogg_stereo_10s.ogg", "sound/long.ogg");
	AddSound("three_channels.wav", "sound/three.wav");
	Start();
	zxSoundSample *shot = Find("sound/weapons/shot.wav");
	// Case and slash direction do not matter: the same pointer comes back, not a second sample.
	EXPECT_EQ(Cache().FindSound("Sound\\Weapons\\Shot.WAV", false), shot);
	EXPECT_EQ(shot->objectSize, 2205);
	EXPECT_EQ(shot->LengthIn44kHzSamples(), 4410);
	EXPECT_TRUE(shot->hardwareBuffer);
	EXPECT_FALSE(shot->defaultSound);

	zxSoundSample *high = Find("sound/high.wav");
	EXPECT_EQ(high->objectSize, 4800);
	// A 48000 Hz file is not rescaled: its length stays 4800, where the 22050 Hz one above doubles
	// from 2205 to 4410.
	EXPECT_EQ(high->LengthIn44kHzSamples(), 4800);

	// Below the decompression limit an Ogg file is decoded into a buffer once; above it it
	// stays compressed for the decoders.
	zxSoundSample *shortOgg = Find("sound/short.wav");
	// The tag still tells the source format, even though the sample now sits decoded in a buffer.
	EXPECT_EQ(shortOgg->objectInfo.wFormatTag, WAVE_FORMAT_TAG_OGG);
	EXPECT_EQ(shortOgg->objectSize, 44100);
	EXPECT_TRUE(shortOgg->hardwareBuffer);
	zxSoundSample *longOgg = Find("sound/long.wav");
	// Ten seconds of stereo: 10 * 44100 * 2 values. The memory size below is that of the
	// compressed file.
	EXPECT_EQ(longOgg->objectSize, 882000);
	EXPECT_FALSE(longOgg->hardwareBuffer);
	EXPECT_EQ(longOgg->objectMemSize, static_cast<int>(ReadFixture("ogg_stereo_10s.ogg").size()));

	Clear();
	zxSoundSample *three = Find("sound/three.wav");
	EXPECT_TRUE(three->defaultSound);
	EXPECT_NE(Printed().find("zxSoundSample: sound/three.wav has 3 channels, using default"), std::string::npos)
		<< Printed();

	// Whole-file access for the decoders, at most 81920 bytes at a time.
	zxSoundSample big("big");
	big.objectSize = 100000;
	big.nonCacheData = soundCacheAllocator.Alloc(200000);
	const unsigned char *out = nullptr;
	int position = -1, size = -1;
	// The odd offset is brought down to 81920, the start of a two-byte value. From there 118080 of
	// the 200000 bytes remain, so the size is held to the limit.
	EXPECT_TRUE(big.FetchFromCache(81921, &out, &position, &size, false));
	EXPECT_EQ(out, big.nonCacheData + 81920);
	EXPECT_EQ(position, 0);
	EXPECT_EQ(size, 81920);
	// Near the end only the remaining bytes are offered, 200000 - 199990 = 10; the position may be
	// left out. Offsets beyond the end or below zero are refused.
	EXPECT_TRUE(big.FetchFromCache(199990, &out, nullptr, &size, false));
	EXPECT_EQ(size, 10);
	EXPECT_FALSE(big.FetchFromCache(200002, &out, nullptr, &size, false));
	EXPECT_FALSE(big.FetchFromCache(-2, &out, nullptr, &size, false));
}

TEST_F(SoundCache, Forcing22kHzHalvesOnly44kHzPcm) {
	AddSound("pcm_stereo_44100.wav", "sound/st44.wav");
	AddSound("pcm_mono_11025.wav", "sound/m11.wav");
	Set("s_force22kHz", "1");
	Start();
	// Drops the 44 bytes of the wave header, leaving raw values. The string has to outlive the
	// pointer taken into it below.
	const std::string source = ReadFixture("pcm_stereo_44100.wav").substr(44);
	zxSoundSample *st = Find("sound/st44.wav");
	EXPECT_EQ(st->objectInfo.nSamplesPerSec, 22050u);
	EXPECT_EQ(st->objectSize, 4410);
	EXPECT_EQ(st->objectMemSize, 8820);
	// Every second frame, both of its channels.
	const short *kept = reinterpret_cast<const short *>(st->nonCacheData);
	const short *all = reinterpret_cast<const short *>(source.data());
	// Kept frame f is source frame 2f, which starts at value 4f in stereo: frame 7 compares
	// kept[14] with all[28]. Frame 2204 is the last one kept.
	for (int frame : { 0, 1, 7, 2204 }) {
		EXPECT_EQ(kept[frame * 2], all[frame * 4]) << frame;
		EXPECT_EQ(kept[frame * 2 + 1], all[frame * 4 + 1]) << frame;
	}
	// An odd number of frames keeps whole frames: 2205 of 4411.
	AddSound("pcm_stereo_odd.wav", "sound/odd.wav");
	zxSoundSample *odd = Find("sound/odd.wav");
	// 4411 / 2 leaves 2205 frames, and two channels make 4410 values.
	EXPECT_EQ(odd->objectSize, 4410);
	EXPECT_EQ(odd->objectMemSize, 8820);
	zxSoundSample *m11 = Find("sound/m11.wav");
	EXPECT_EQ(m11->objectInfo.nSamplesPerSec, 11025u);
	EXPECT_EQ(m11->objectSize, 1103);
}

TEST_F(SoundCache, ALevelLoadPurgesWhatItDidNotAskFor) {
	AddSound("tone440.wav", "sound/kept.wav");
	AddSound("tone440.wav", "sound/dropped.wav");
	AddSound("tone440.wav", "sound/gone.wav");
	Start();
	Find("sound/kept.wav");
	Find("sound/dropped.wav");
	// Purged before the level load, so it must not be counted again in the purged total.
	Find("sound/gone.wav")->PurgeSoundSample();
	soundSystemLocal.BeginLevelLoad();
	// Being looked up between BeginLevelLoad and EndLevelLoad is what keeps a sample.
	Find("sound/kept.wav");
	Clear();
	soundSystemLocal.EndLevelLoad("maps/game/arena.map");
	// Each tone is 44100 two-byte values, 88200 bytes or 86k. One is kept and one dropped, so both
	// totals are 86k; counting the sample purged earlier would give 172k. The reverb file takes
	// its name from the map's last path part, without the game folder.
	EXPECT_EQ(Printed(), "----- zxSoundCache::EndLevelLoad -----\n   86k referenced\n   86k purged\n"
						 "sound: missing efxs/arena.efx\n");
	EXPECT_FALSE(Find("sound/kept.wav")->purged);
	// Fetched by index, because a lookup by name would load it again.
	const zxSoundSample *dropped = Cache().GetObject(1);
	EXPECT_TRUE(dropped->purged);
	EXPECT_EQ(dropped->nonCacheData, nullptr);
	EXPECT_EQ(dropped->openalBuffer, 0u);
	// Its name and format stay; a new lookup loads it again.
	EXPECT_EQ(dropped->objectSize, 44100);
	EXPECT_FALSE(Find("sound/dropped.wav")->purged);
	// The count is 1024 after only three names were looked up, so it is not the number of sounds.
	// Index 1024 is one past the end and gives null.
	EXPECT_EQ(Cache().GetObject(1024), nullptr);
	EXPECT_EQ(Cache().GetNumObjects(), 1024);

	// Without reverb nothing is looked for.
	Set("s_useEAXReverb", "0");
	soundSystemLocal.Shutdown();
	Start();
	soundSystemLocal.BeginLevelLoad();
	Clear();
	soundSystemLocal.EndLevelLoad("maps/arena.map");
	EXPECT_EQ(Printed().find("efxs/"), std::string::npos);
	// Puts the setting back for whatever runs next in this process.
	Set("s_useEAXReverb", "1");
}

TEST_F(SoundCache, ReloadsFollowTheFileTime) {
	AddSound("tone440.wav", "sound/a.wav", 100);
	// On disk, so that it can go away.
	fs.AddDiskFile("sound/b.wav", ReadFixture("tone440.wav"));
	Start();
	Find("sound/a.wav");
	Find("sound/b.wav");
	EXPECT_EQ(Run("reloadSounds\n"), "sound: changed sounds reloaded\n");
	// Same name with a later file time, 200 after 100, which is what makes the plain reload pick
	// it up.
	AddSound("pcm_mono_22050.wav", "sound/a.wav", 200);
	EXPECT_EQ(Run("reloadSounds\n"), "reloading sound/a.wav\nsound: changed sounds reloaded\n");
	EXPECT_EQ(Cache().GetObject(0)->objectSize, 2205);
	// With "all" the file times are not considered, and both samples reload in index order.
	EXPECT_EQ(Run("reloadSounds all\n"), "reloading sound/a.wav\nreloading sound/b.wav\nsound: changed sounds reloaded\n");
	// A file that went away leaves the beep, once.
	fs.RemoveFile("sound/b.wav");
	std::string out = Run("reloadSounds\n");
	EXPECT_NE(out.find("Couldn't load sound 'sound/b.wav' using default"), std::string::npos) << out;
	EXPECT_TRUE(Cache().GetObject(1)->defaultSound);
	// The sample already holds the beep, so the missing file is not tried or reported again.
	out = Run("reloadSounds\n");
	EXPECT_EQ(out, "sound: changed sounds reloaded\n");
	EXPECT_FALSE(soundSystemLocal.muted);
}

TEST_F(SoundCache, ListingAndMemoryReport) {
	AddSound("tone440.wav", "sound/test/tone440.wav");
	AddSound("pcm_stereo_22050.wav", "sound/test/gun.wav");
	AddSound("twin.wav", "sound/test/twin.wav");
	AddSound("twin.ogg", "sound/test/twin.ogg");
	Start();
	Find("sound/test/tone440.wav");
	Find("sound/test/GUN.wav");
	Find("sound/test/twin.wav");
	Find("sound/test/missing.wav");
	// Passing true registers the name without loading it, so it is listed as purged.
	Cache().FindSound("sound/test/later.wav", true);
	const std::string all = Run("listSounds\n");
	// The lengths fit 44.1 kHz values divided by a whole 44: 44100 / 44 gives 1002, and the beep's
	// 8192 / 44 gives 186.
	EXPECT_NE(all.find("   44kHz   1002ms    86kB  WAV sound/test/tone440.wav\n"), std::string::npos) << all;
	EXPECT_NE(all.find("ST 22kHz    200ms     8kB  WAV sound/test/gun.wav\n"), std::string::npos) << all;
	// Both twin files exist and the .wav was asked for, yet the Ogg one is loaded, under the .wav
	// name.
	EXPECT_NE(all.find(" OGG sound/test/twin.wav\n"), std::string::npos) << all;
	EXPECT_NE(all.find("   44kHz    186ms    16kB  WAV sound/test/missing.wav(DEFAULTED)\n"), std::string::npos) << all;
	EXPECT_NE(all.find("sound/test/later.wav(PURGED)\n"), std::string::npos) << all;
	EXPECT_NE(all.find("       5 total sounds\n"), std::string::npos) << all;
	// Buffered samples count no system memory.
	EXPECT_NE(all.find("       0 kB total system memory used\n"), std::string::npos) << all;

	// The filter ignores case and matches part of a name, and the totals cover only the sounds
	// listed.
	const std::string guns = Run("listSounds GuN\n");
	EXPECT_NE(guns.find("       1 total sounds\n    4410 total samples loaded\n"), std::string::npos) << guns;

	MemInfo_t mi = {};
	mi.filebase = "maps/test";
	soundSystemLocal.PrintMemInfo(&mi);
	// The report is named by adding _sounds.txt to filebase.
	const std::string report = fs.DiskFile("maps/test_sounds.txt");
	// Largest first.
	EXPECT_EQ(report.find("     88,200 sound/test/tone440.wav"), 0u) << report;
	EXPECT_NE(report.find("\nTotal sound bytes allocated: "), std::string::npos);
	// The sum covers the tone, the gun and the beep; the twin adds its own bytes, so the total has
	// to be greater.
	EXPECT_GT(mi.soundAssetsTotal, 88200 + 8820 + 16384);
}
