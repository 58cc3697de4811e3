// The sample decoders against sox's decode of the same files.

#include <cmath>

#include "tests/sound/SoundTest.h"

namespace {
// Fixtures go through the sound cache, or are laid into a sample by hand, and a decoder turns them
// into floats that are held against sox's output or known values. Sizes and offsets count single
// values over all channels, not frames, and the floats keep the 16-bit scale. Start has to come
// before Load, which uses the running system's cache.
class SampleDecoder : public zxSoundTest {
protected:
	// The lookup asks for the .wav name even when the fixture is an Ogg file: ogg_mono_1s.ogg is
	// added as it is and found as sound/ogg_mono_1s.wav.
	zxSoundSample *Load(const char *fixture) {
		const std::string name = std::string("sound/") + fixture;
		AddSound(fixture, name);
		zxStr wav = name.c_str();
		wav.SetFileExtension(".wav");
		return soundSystemLocal.soundCache->FindSound(wav, false);
	}
	// All of a sample's 44.1 kHz values, from a fresh decoder.
	std::vector<float> DecodeAll(zxSoundSample *sample, int extra = 0) {
		// The filler lies outside the 16-bit range, so a value the decoder left unwritten cannot
		// pass for a decoded one or for silence. The extra values ask for more than the sample
		// holds.
		std::vector<float> out(sample->LengthIn44kHzSamples() + extra, -99999.0f);
		zxSampleDecoder *decoder = zxSampleDecoder::Alloc();
		decoder->Decode(sample, 0, static_cast<int>(out.size()), out.data());
		zxSampleDecoder::Free(decoder);
		return out;
	}
};

// sox's decode of a fixture as raw values.
template<typename T>
std::vector<T> SoxRaw(const char *fixture, const char *type) {
	// The lone dash sends sox's output to stdout, and the s16 and f32 types used here are raw,
	// with no header to skip.
	const std::string raw = CommandOutput("sox '" + SoundFixture(fixture) + "' -t " + type + " -");
	std::vector<T> values(raw.size() / sizeof(T));
	memcpy(values.data(), raw.data(), values.size() * sizeof(T));
	return values;
}
} // namespace

TEST_F(SampleDecoder, PcmIsSoxsValuesRepeatedToReach44kHz) {
	Start();
	const struct {
		const char *file;
		int repeat, channels;
	} cases[] = { { "pcm_mono_44100.wav", 1, 1 },	{ "pcm_mono_22050.wav", 2, 1 },	  { "pcm_mono_11025.wav", 4, 1 },
				  { "pcm_stereo_44100.wav", 1, 2 }, { "pcm_stereo_22050.wav", 2, 2 }, { "pcm_stereo_11025.wav", 4, 2 },
				  // Other rates play their values as they are.
				  { "pcm_mono_48000.wav", 1, 1 } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.file);
		const std::vector<short> sox = SoxRaw<short>(c.file, "s16");
		zxSoundSample *sample = Load(c.file);
		// A stereo frame counts as two here, so objectSize equals the number of sox's values with
		// no division by the channels.
		ASSERT_EQ(static_cast<size_t>(sample->objectSize), sox.size());
		const std::vector<float> ours = DecodeAll(sample, 100);
		const int frames = static_cast<int>(sox.size()) / c.channels;
		for (int f = 0; f < frames * c.repeat; f++) {
			for (int ch = 0; ch < c.channels; ch++) {
				// Exact comparison works because a float holds each 16-bit value exactly. In the
				// stereo 22050 Hz case, f = 5 and ch = 1 compare ours[11] with sox[5], the right
				// channel of source frame 2.
				ASSERT_EQ(ours[f * c.channels + ch], sox[(f / c.repeat) * c.channels + ch]) << f;
			}
		}
		// Past the end, silence.
		for (size_t i = frames * c.repeat * c.channels; i < ours.size(); i++) {
			ASSERT_EQ(ours[i], 0.0f) << i;
		}
	}
}

TEST_F(SampleDecoder, APartialBlockEndsInZeros) {
	Start();
	// A 22050 Hz mono sample of 3000 values.
	zxSoundSample sample("sound/part.wav");
	sample.objectInfo.wFormatTag = WAVE_FORMAT_TAG_PCM;
	sample.objectInfo.nChannels = 1;
	sample.objectInfo.nSamplesPerSec = 22050;
	sample.objectSize = 3000;
	sample.objectMemSize = 6000;
	sample.nonCacheData = soundCacheAllocator.Alloc(6000);
	short *values = reinterpret_cast<short *>(sample.nonCacheData);
	for (int i = 0; i < 3000; i++) {
		// Starting from 1 keeps zero out of the data, so the zeros checked after it can only be
		// the decoder's fill.
		values[i] = static_cast<short>(i + 1);
	}
	std::vector<float> out(8192, -1.0f);
	zxSampleDecoder *decoder = zxSampleDecoder::Alloc();
	decoder->Decode(&sample, 0, 8192, out.data());
	EXPECT_EQ(out[0], 1.0f);
	EXPECT_EQ(out[1], 1.0f);
	// 3000 values played twice each fill 0 to 5999, so the last one holds values[2999]; the other
	// 2192 places of the block are past the end.
	EXPECT_EQ(out[5999], 3000.0f);
	for (int i = 6000; i < 8192; i++) {
		ASSERT_EQ(out[i], 0.0f) << i;
	}
	EXPECT_EQ(decoder->GetSample(), &sample);
	zxSampleDecoder::Free(decoder);
}

TEST_F(SampleDecoder, OggIsWithinAHairOfSoxsDecode) {
	Start();
	for (const char *file : { "ogg_mono_1s.ogg", "ogg_stereo_10s.ogg", "ogg_mono_22k.ogg" }) {
		SCOPED_TRACE(file);
		const std::vector<float> sox = SoxRaw<float>(file, "f32");
		zxSoundSample *sample = Load(file);
		const int repeat = sample->objectInfo.nSamplesPerSec == 22050 ? 2 : 1;
		const int channels = sample->objectInfo.nChannels;
		ASSERT_EQ(static_cast<size_t>(sample->objectSize), sox.size());
		// Decoded as it plays, in mix blocks.
		std::vector<float> ours(sample->LengthIn44kHzSamples());
		zxSampleDecoder *decoder = zxSampleDecoder::Alloc();
		// The offset advances by values over all channels, and each block starts where the last
		// one stopped. The final block is cut to what is left.
		for (int at = 0; at < static_cast<int>(ours.size()); at += MIXBUFFER_SAMPLES) {
			const int n = std::min<int>(MIXBUFFER_SAMPLES, static_cast<int>(ours.size()) - at);
			decoder->Decode(sample, at, n, ours.data() + at);
		}
		// Blocks that follow on from each other must be read straight through, without a seek.
		EXPECT_EQ(static_cast<zxSampleDecoderLocal *>(decoder)->seeks, 0);
		zxSampleDecoder::Free(decoder);
		float worst = 0.0f;
		const int frames = static_cast<int>(sox.size()) / channels;
		for (int f = 0; f < frames * repeat; f++) {
			for (int ch = 0; ch < channels; ch++) {
				// Ours are on the 16-bit scale and sox's f32 values run from -1 to 1, hence the
				// division.
				worst = std::max(worst, std::fabs(ours[f * channels + ch] / 32768.0f - sox[(f / repeat) * channels + ch]));
			}
		}
		// The limit is about 65 steps of the 16-bit scale, since 0.002 * 32768 is 65.5.
		EXPECT_LT(worst, 2e-3f);
	}
}

TEST_F(SampleDecoder, OggStreamsSeekOnlyWhenTheyJump) {
	Start();
	zxSoundSample *sample = Load("ogg_mono_10s.ogg");
	ASSERT_EQ(sample->objectInfo.wFormatTag, WAVE_FORMAT_TAG_OGG);
	std::vector<float> first(MIXBUFFER_SAMPLES), again(MIXBUFFER_SAMPLES), next(MIXBUFFER_SAMPLES);
	zxSampleDecoderLocal *decoder = static_cast<zxSampleDecoderLocal *>(zxSampleDecoder::Alloc());
	decoder->Decode(sample, 0, MIXBUFFER_SAMPLES, first.data());
	decoder->Decode(sample, MIXBUFFER_SAMPLES, MIXBUFFER_SAMPLES, next.data());
	EXPECT_EQ(decoder->seeks, 0);
	// Offset 0 does not follow the two blocks already read, so the stream has to seek once, and
	// must give the same values as the first time.
	decoder->Decode(sample, 0, MIXBUFFER_SAMPLES, again.data());
	EXPECT_EQ(decoder->seeks, 1);
	EXPECT_EQ(first, again);
	EXPECT_NE(first, next);
	// Past the end: silence, and a warning that leaves the channel silent.
	std::vector<float> past(MIXBUFFER_SAMPLES, 1.0f);
	Clear();
	// The sample is mono at 44.1 kHz, so this offset lies one second past its end.
	decoder->Decode(sample, sample->objectSize + 44100, MIXBUFFER_SAMPLES, past.data());
	EXPECT_EQ(past, std::vector<float>(MIXBUFFER_SAMPLES, 0.0f));
	zxSampleDecoder::Free(decoder);
	// Freeing the decoder must give back all the block memory, even after a read past the end.
	EXPECT_EQ(zxSampleDecoder::GetUsedBlockMemory(), 0);
}

TEST_F(SampleDecoder, AFailingStreamWarnsOnceThenStaysSilent) {
	Start();
	// A three-channel file as the decoder would meet it in memory.
	const std::string file = ReadFixture("ogg_three.ogg");
	zxSoundSample sample("sound/three.wav");
	sample.objectInfo.wFormatTag = WAVE_FORMAT_TAG_OGG;
	sample.objectInfo.nChannels = 3;
	sample.objectInfo.nSamplesPerSec = 44100;
	// objectSize is the decoded length, half a second of three channels or 66150 values, while
	// objectMemSize below is the byte size of the compressed file.
	sample.objectSize = 3 * 22050;
	sample.objectMemSize = static_cast<int>(file.size());
	sample.nonCacheData = soundCacheAllocator.Alloc(sample.objectMemSize);
	memcpy(sample.nonCacheData, file.data(), file.size());
	zxSampleDecoder *decoder = zxSampleDecoder::Alloc();
	std::vector<float> out(MIXBUFFER_SAMPLES, 1.0f);
	Clear();
	for (int i = 0; i < 3; i++) {
		decoder->Decode(&sample, i * MIXBUFFER_SAMPLES, MIXBUFFER_SAMPLES, out.data());
		EXPECT_EQ(out, std::vector<float>(MIXBUFFER_SAMPLES, 0.0f));
	}
	const std::string warning = "Ogg Vorbis files with >2 channels are not supported!";
	EXPECT_NE(Printed().find(warning), std::string::npos) << Printed();
	// The first and the last occurrence are the same one, so three failing blocks printed a single
	// warning.
	EXPECT_EQ(Printed().find(warning), Printed().rfind(warning));
	// Cleared, it tries again.
	decoder->ClearDecoder();
	Clear();
	decoder->Decode(&sample, 0, MIXBUFFER_SAMPLES, out.data());
	EXPECT_NE(Printed().find(warning), std::string::npos);

	// Broken data in memory: a warning naming the sample, then silence.
	memcpy(sample.nonCacheData, "OggX", 4);
	// An Ogg page has to begin with OggS. The new decoder has no stream open yet, so it must open
	// the altered bytes and meet the bad start.
	zxSampleDecoder::Free(decoder);
	decoder = zxSampleDecoder::Alloc();
	Clear();
	decoder->Decode(&sample, 0, MIXBUFFER_SAMPLES, out.data());
	EXPECT_NE(Printed().find("stb_vorbis_open_memory() for sound/three.wav failed: missing_capture_pattern"),
			  std::string::npos)
		<< Printed();
	zxSampleDecoder::Free(decoder);
}
