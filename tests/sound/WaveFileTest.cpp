// The wave file reader over the files of make_sounds.py, good and broken.

#include <filesystem>

#include "tests/sound/SoundTest.h"

namespace {
// Checks the wave file reader from three sides: what Open reports and Read returns for a table of
// fixtures, which file and error text an Open picks, and how the sound cache reacts when a load
// fails. Each test places fixture files in the fake file system under a sound path before opening
// them. Text printed by the engine gathers until Clear, so a test clears it before the call whose
// message it checks. The fake file system's openFiles count shows whether a handle was left
// behind.
class WaveFile : public zxSoundTest {};

// The 16-bit values make_sounds.py's ramp writes.
short Ramp(int i) {
	// The remainder keeps each value within -15000 to 14999, so the cast to short loses nothing.
	// Ramp(0) is -15000, Ramp(810) is 14970, and at 811 the product 30007 wraps to give -14993.
	return static_cast<short>((i * 37) % 30000 - 15000);
}
} // namespace

TEST_F(WaveFile, EachFileOpensToItsFormatOrFails) {
	const struct {
		const char *file;
		int result;
		// values counts samples over all channels, so it is frames times channels: 9600 at two
		// channels is 4800 frames. Rows that fail leave these fields zero, and they are not looked
		// at.
		int tag, channels, rate, values;
		int memory; // -1: the file's length
	} cases[] = {
		{ "pcm_mono_11025.wav", 0, 1, 1, 11025, 1103, 2206 },
		{ "pcm_stereo_48000.wav", 0, 1, 2, 48000, 9600, 19200 },
		{ "ogg_stereo_1s.ogg", 0, 2, 2, 44100, 88200, -1 },
		{ "ogg_mono_22k.ogg", 0, 2, 1, 22050, 22050, -1 },
		{ "list_data.wav", 0, 1, 1, 22050, 64, 128 },
		{ "odd_chunk.wav", 0, 1, 1, 22050, 64, 128 },
		// Its data claims 1000 values; 101 are there, 50 whole frames.
		{ "truncated.wav", 0, 1, 2, 22050, 100, 200 },
		{ "three_channels.wav", 0, 1, 3, 22050, 66, 132 },
		{ "fmt_not_first.wav", -1 },
		{ "float.wav", -1 },
		{ "bits8.wav", -1 },
		{ "rate0.wav", -1 },
		{ "rate_high.wav", -1 },
		{ "no_data.wav", -1 },
		{ "short_fmt.wav", -1 },
		{ "empty.wav", -1 },
		{ "not_riff.wav", -1 },
		{ "missing.wav", -1 },
		{ "ogg_truncated.ogg", -1 },
		{ "ogg_bad_capture.ogg", -1 },
		{ "ogg_not_first_page.ogg", -1 },
		{ "ogg_rate0.ogg", -1 },
		{ "ogg_blocksize.ogg", -1 },
		{ "ogg_no_framing.ogg", -1 },
		{ "ogg_three.ogg", -1 },
		{ "ogg_comment_overrun.ogg", -1 },
		{ "ogg_empty.ogg", -1 },
	};
	// With "1" an Ogg file stays compressed and Read hands out its bytes; with "0" it comes out as
	// 16-bit PCM. PCM files must behave the same in both modes.
	for (const char *mode : { "1", "0" }) {
		Set("s_realTimeDecoding", mode);
		for (const auto &c : cases) {
			SCOPED_TRACE(std::string(c.file) + " realtime " + mode);
			const std::string fixture = ReadFixture(c.file);
			const std::string name = std::string("sound/") + c.file;
			fs.AddFile(name, fixture);
			zxWaveFile wave;
			waveformatex_t format;
			// Filled with a pattern so that a field Open forgets to write does not match by
			// chance.
			memset(&format, 0xee, sizeof(format));
			Clear();
			ASSERT_EQ(wave.Open(name.c_str(), &format), c.result) << Printed();
			// A successful Open keeps its file open until Close; a failed one must have closed it
			// already.
			EXPECT_EQ(fs.openFiles, c.result == 0 ? 1 : 0);
			if (c.result != 0) {
				continue;
			}
			const bool decoded = c.tag == WAVE_FORMAT_TAG_OGG && mode[0] == '0';
			EXPECT_EQ(format.wFormatTag, decoded ? WAVE_FORMAT_TAG_PCM : c.tag);
			EXPECT_EQ(format.nChannels, c.channels);
			EXPECT_EQ(static_cast<int>(format.nSamplesPerSec), c.rate);
			EXPECT_EQ(format.wBitsPerSample, 16);
			EXPECT_EQ(wave.GetOutputSize(), c.values);
			// Decoded data takes two bytes a value, so ogg_stereo_1s.ogg needs 88200 * 2 = 176400
			// bytes instead of the file's length.
			EXPECT_EQ(wave.GetMemorySize(), decoded ? c.values * 2 : c.memory < 0 ? int(fixture.size()) : c.memory);
			// The 64 spare bytes make the request larger than the sound, so Read has to stop at
			// the end and return the true size.
			std::vector<unsigned char> data(wave.GetMemorySize() + 64);
			EXPECT_EQ(wave.Read(data.data(), static_cast<int>(data.size()), nullptr), wave.GetMemorySize());
			if (c.tag == WAVE_FORMAT_TAG_OGG && !decoded) {
				EXPECT_EQ(std::string(data.begin(), data.begin() + wave.GetMemorySize()), fixture);
			}
			// Icmp gives 0 for equal names. Comparing with the ramp shows that the samples start
			// at the right offset, which a correct size alone would not.
			if (!zxStr::Icmp(c.file, "list_data.wav") || !zxStr::Icmp(c.file, "truncated.wav")) {
				const short *values = reinterpret_cast<const short *>(data.data());
				for (int i = 0; i < c.values; i++) {
					ASSERT_EQ(values[i], Ramp(i)) << i;
				}
			}
			wave.Close();
			EXPECT_EQ(fs.openFiles, 0);
		}
	}
}

TEST_F(WaveFile, TheOggTwinWinsAndBadFilesSayWhy) {
	AddSound("twin.wav", "sound/twin.wav");
	AddSound("twin.ogg", "sound/twin.ogg");
	AddSound("ogg_three.ogg", "sound/three.ogg");
	AddSound("ogg_rate0.ogg", "sound/rate0.ogg");
	AddSound("ogg_comment_overrun.ogg", "sound/comments.ogg");
	zxWaveFile wave;
	waveformatex_t format;
	ASSERT_EQ(wave.Open("sound/twin.wav", &format), 0);
	// The tag stays OGG only while real time decoding is on; this test does not set the cvar and
	// relies on the fixture's value.
	EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_TAG_OGG);
	EXPECT_EQ(wave.GetMemorySize(), static_cast<int>(ReadFixture("twin.ogg").size()));
	wave.Close();

	Clear();
	// Only three.ogg exists, so the request for the .wav name must reach the Ogg file, and the
	// message must name that one.
	EXPECT_EQ(wave.Open("sound/three.wav", &format), -1);
	EXPECT_NE(Printed().find("Opening OGG file 'sound/three.ogg' with stb_vorbis failed: too_many_channels"),
			  std::string::npos)
		<< Printed();
	// format was filled by the twin's Open before, so the zero shows that a failed Open does not
	// leave old values behind.
	EXPECT_EQ(format.nChannels, 0);
	Clear();
	EXPECT_EQ(wave.Open("sound/rate0.ogg", &format), -1);
	EXPECT_NE(Printed().find("Opening OGG file 'sound/rate0.ogg' with stb_vorbis failed: invalid_setup"),
			  std::string::npos)
		<< Printed();

	// The decoder would copy a comment text longer than its packet.
	Clear();
	EXPECT_EQ(wave.Open("sound/comments.wav", &format), -1);
	EXPECT_NE(Printed().find("Opening OGG file 'sound/comments.ogg' with stb_vorbis failed: invalid_setup"),
			  std::string::npos)
		<< Printed();

	// An Ogg file is refused before it is read when it is larger than 64 MiB.
	const std::string huge = fs.AddDiskFile("sound/huge.ogg", ReadFixture("ogg_mono_1s.ogg"));
	// One byte over the limit, 67108865 in all. The file still begins with a good Ogg stream, so
	// its size is what must stop it.
	std::filesystem::resize_file(huge, (64 << 20) + 1);
	Clear();
	EXPECT_EQ(wave.Open("sound/huge.wav", &format), -1);
	EXPECT_NE(Printed().find("Opening OGG file 'sound/huge.ogg' with stb_vorbis failed: file larger than 64 MiB"),
			  std::string::npos)
		<< Printed();
	EXPECT_EQ(fs.openFiles, 0);

	// The error texts of the library's codes.
	const struct {
		// 8 lies between known codes and -1 below them; both must fall back to the unknown text.
		int code;
		const char *text;
	} texts[] = { { 0, "No Error" },	   { 3, "outofmem" },		 { 7, "seek_without_length" },
				  { 10, "unexpected_eof" }, { 30, "missing_capture_pattern" },
				  { 38, "ogg_skeleton_not_supported" }, { 8, "Unknown Error!" }, { -1, "Unknown Error!" } };
	for (const auto &t : texts) {
		EXPECT_STREQ(Vorbis_ErrorText(t.code), t.text) << t.code;
	}
}

TEST_F(WaveFile, BrokenFilesBecomeTheBeepWithAWarning) {
	const char *broken[] = { "fmt_not_first.wav", "float.wav",		  "bits8.wav",			"rate0.wav",
							 "no_data.wav",		  "empty.wav",		  "ogg_truncated.ogg",	"ogg_blocksize.ogg",
							 "ogg_three.ogg",	  "ogg_bad_capture.ogg" };
	for (const char *file : broken) {
		zxStr name = va("sound/broken/%s", file);
		AddSound(file, name.c_str());
	}
	Start();
	for (const char *file : broken) {
		SCOPED_TRACE(file);
		zxStr name = va("sound/broken/%s", file);
		// The cache is asked for the .wav name even where only an .ogg was added, so ogg_three.ogg
		// is requested as ogg_three.wav and fails through the Ogg lookup. The warning carries the
		// requested name.
		name.SetFileExtension(".wav");
		Clear();
		const zxSoundSample *sample = soundSystemLocal.soundCache->FindSound(name, false);
		// A failed load still yields a usable sample, marked as the default, so the pointer is
		// read without a null check.
		EXPECT_TRUE(sample->defaultSound);
		EXPECT_NE(Printed().find(va("Couldn't load sound '%s' using default", name.c_str())), std::string::npos)
			<< Printed();
	}
}
