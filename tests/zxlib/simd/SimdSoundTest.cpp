// Sound up-sampling to 44.1 kHz, the four mixers with their volume ramps and the
// conversion of the mix to 16-bit samples.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "zxlib/math/Simd_Generic.h"

namespace {

// Calls the portable SIMD processor directly on small inputs whose results can be worked out by
// hand. Output buffers hold a known value before each call, so the tests check what was written
// and also where writing stopped. Floats are compared with exact equality, because the chosen
// samples and volumes give results a float holds without rounding. The fixture supplies a new
// processor object to each test.
class SIMDSound : public ::testing::Test {
protected:
	zxSIMD_Generic simd;
};

TEST_F(SIMDSound, UpSamplingRepeatsFramesByRate) {
	const short pcm[4] = { 100, -200, 300, -32768 };
	const float left[2] = { 0.5f, -1.0f };
	const float right[2] = { -0.25f, 0.125f };
	// Ogg input is one array per channel, unlike the interleaved PCM, and is scaled by 32768: 0.5
	// becomes 16384 and -0.25 becomes -8192.
	const float *ogg[2] = { left, right };
	struct {
		// numSamples counts values over all channels, not frames. At 11025 Hz stereo, 2 samples
		// are one frame, repeated four times to give 8 floats.
		int rate, channels, numSamples;
		std::vector<float> pcm, ogg;
	} cases[] = {
		{ 11025,
		  1,
		  2,
		  { 100, 100, 100, 100, -200, -200, -200, -200 },
		  { 16384, 16384, 16384, 16384, -32768, -32768, -32768, -32768 } },
		{ 22050, 1, 2, { 100, 100, -200, -200 }, { 16384, 16384, -32768, -32768 } },
		{ 44100, 1, 3, { 100, -200, 300 }, { 16384, -32768 } },
		{ 11025,
		  2,
		  2,
		  { 100, -200, 100, -200, 100, -200, 100, -200 },
		  { 16384, -8192, 16384, -8192, 16384, -8192, 16384, -8192 } },
		{ 22050,
		  2,
		  4,
		  { 100, -200, 100, -200, 300, -32768, 300, -32768 },
		  { 16384, -8192, 16384, -8192, -32768, 4096, -32768, 4096 } },
		{ 44100, 2, 4, { 100, -200, 300, -32768 }, { 16384, -8192, -32768, 4096 } },
	};
	for (const auto &c : cases) {
		// Longer than the longest expected output of 8 floats, so a write past the end replaces a
		// 7.
		std::vector<float> out(16, 7.0f);
		simd.UpSamplePCMTo44kHz(out.data(), pcm, c.numSamples, c.rate, c.channels);
		for (size_t i = 0; i < out.size(); i++) {
			EXPECT_EQ(out[i], i < c.pcm.size() ? c.pcm[i] : 7.0f)
				<< "PCM " << c.rate << "/" << c.channels << " at " << i;
		}
		std::vector<float> oggOut(16, 7.0f);
		// the Ogg mono case of 44.1 kHz copies numSamples values of the first channel
		const int oggSamples = (c.rate == 44100 && c.channels == 1) ? 2 : c.numSamples;
		// Each Ogg channel array has only two values, so the PCM count of 3 would read past the
		// end of left.
		simd.UpSampleOGGTo44kHz(oggOut.data(), ogg, oggSamples, c.rate, c.channels);
		for (size_t i = 0; i < oggOut.size(); i++) {
			EXPECT_EQ(oggOut[i], i < c.ogg.size() ? c.ogg[i] : 7.0f)
				<< "Ogg " << c.rate << "/" << c.channels << " at " << i;
		}
	}

	// an unsupported rate writes nothing; an odd stereo count uses whole frames only
	std::vector<float> out(16, 7.0f);
	simd.UpSamplePCMTo44kHz(out.data(), pcm, 4, 48000, 1);
	simd.UpSampleOGGTo44kHz(out.data(), ogg, 2, 8000, 2);
	for (float f : out) {
		EXPECT_EQ(f, 7.0f);
	}
	// 3 / 2 gives one whole frame, doubled to 4 floats: out[3] is the right value of the second
	// copy, and the third input value is dropped.
	simd.UpSamplePCMTo44kHz(out.data(), pcm, 3, 22050, 2);
	EXPECT_EQ(out[3], -200.0f);
	EXPECT_EQ(out[4], 7.0f);
}

struct MixFixture {
	std::vector<float> mix;
	std::vector<float> samples;

	// Left and right differ by a factor of 100, so a mixer that swaps channels gives a visibly
	// wrong sum.
	MixFixture(int speakers, bool stereo)
		: mix(MIXBUFFER_SAMPLES * speakers + 1, 0.0f), samples(MIXBUFFER_SAMPLES * 2) {
		for (int j = 0; j < MIXBUFFER_SAMPLES; j++) {
			if (stereo) {
				samples[j * 2 + 0] = 1.0f;
				samples[j * 2 + 1] = 100.0f;
			} else {
				samples[j] = 1.0f;
			}
		}
		mix.back() = 55.0f; // guard past the block
	}
};

TEST_F(SIMDSound, MixersRampTheVolumeLinearlyAcrossTheBlock) {
	// lastV 0 to currentV 1: the increment is 2^-12, so the running volume is exact
	const float lastV[6] = { 0, 0, 0, 0, 0, 0 };
	const float currentV[6] = { 1, 1, 1, 1, 1, 1 };

	MixFixture two(2, false);
	simd.MixSoundTwoSpeakerMono(two.mix.data(), two.samples.data(), 0, lastV, currentV);
	EXPECT_EQ(two.mix[0], 0.0f);
	for (int j = 0; j < MIXBUFFER_SAMPLES; j++) {
		ASSERT_EQ(two.mix[j * 2 + 0], j / 4096.0f) << j;
		ASSERT_EQ(two.mix[j * 2 + 1], j / 4096.0f) << j;
	}
	// The ramp ends one increment short of currentV, so a following block that starts from that
	// volume continues without a jump.
	EXPECT_EQ(two.mix[MIXBUFFER_SAMPLES * 2 - 1], 4095.0f / 4096.0f);
	EXPECT_EQ(two.mix.back(), 55.0f);

	// a steady volume adds into what the buffer holds
	const float steady[2] = { 0.5f, -2.0f };
	simd.MixSoundTwoSpeakerMono(two.mix.data(), two.samples.data(), 0, steady, steady);
	EXPECT_EQ(two.mix[0], 0.5f);
	EXPECT_EQ(two.mix[1], -2.0f);
	// Frame 100 still holds 100 / 4096 from the first call, and the steady -2 is added to it.
	EXPECT_EQ(two.mix[2 * 100 + 1], 100 / 4096.0f - 2.0f);

	MixFixture twoStereo(2, true);
	simd.MixSoundTwoSpeakerStereo(twoStereo.mix.data(), twoStereo.samples.data(), 0, steady, steady);
	// Indexes 6 and 7 are the left and right outputs of frame 3; the right one is 100 * -2.
	EXPECT_EQ(twoStereo.mix[6], 0.5f);
	EXPECT_EQ(twoStereo.mix[7], -200.0f);
	EXPECT_EQ(twoStereo.mix.back(), 55.0f);

	const float six[6] = { 1, 2, 3, 4, 5, 6 };
	MixFixture sixMono(6, false);
	simd.MixSoundSixSpeakerMono(sixMono.mix.data(), sixMono.samples.data(), 0, six, six);
	for (int k = 0; k < 6; k++) {
		EXPECT_EQ(sixMono.mix[6 * 4095 + k], six[k]) << k;
	}
	EXPECT_EQ(sixMono.mix.back(), 55.0f);

	// speakers 0, 2, 3 and 4 take the left value (1), 1 and 5 the right value (100)
	MixFixture sixStereo(6, true);
	simd.MixSoundSixSpeakerStereo(sixStereo.mix.data(), sixStereo.samples.data(), 0, six, six);
	const float expected[6] = { 1, 200, 3, 4, 5, 600 };
	for (int k = 0; k < 6; k++) {
		EXPECT_EQ(sixStereo.mix[6 * 17 + k], expected[k]) << k;
	}
	// and ramp: frame j has lastV + j * (currentV - lastV) / 4096
	MixFixture ramp(6, true);
	simd.MixSoundSixSpeakerStereo(ramp.mix.data(), ramp.samples.data(), 0, lastV, currentV);
	// Frame 2048 is halfway, so the volume is 0.5: speaker 5 gets 100 * 0.5 and speaker 4 gets 1 *
	// 0.5.
	EXPECT_EQ(ramp.mix[6 * 2048 + 5], 100.0f * 0.5f);
	EXPECT_EQ(ramp.mix[6 * 2048 + 4], 0.5f);
	EXPECT_EQ(ramp.mix.back(), 55.0f);
}

TEST_F(SIMDSound, MixedSoundToSamplesClampsAndTruncates) {
	const float mix[10] = { 40000.0f, -40000.0f, -32768.0f,
							32767.0f, 32766.9f, -0.9f,
							1.5f, -32767.5f, std::numeric_limits<float>::quiet_NaN(),
							0.0f };
	// Fractions are cut toward zero on both sides: 32766.9 gives 32766 and -32767.5 gives -32767.
	// NaN must give 0; it fails every ordered comparison, so range checks alone may not catch it,
	// and a plain cast of it to an integer is undefined.
	const short expected[10] = { 32767, -32768, -32768, 32767, 32766, 0, 1, -32767, 0, 0 };
	short out[11];
	out[10] = 99;
	simd.MixedSoundToSamples(out, mix, 10);
	for (int i = 0; i < 10; i++) {
		EXPECT_EQ(out[i], expected[i]) << i;
	}
	EXPECT_EQ(out[10], 99);
}

} // namespace
