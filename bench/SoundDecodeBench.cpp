// The sample decoders on 30 seconds of sound: an Ogg Vorbis file sox made (stereo, quality
// 3) decoded as the mixer asks for it, in blocks of 4096 values, against stb_vorbis alone on
// the same memory and against sox decoding the same file; and 22.05 kHz stereo PCM up-sampled
// the same way against a plain loop over the same values. Each iteration decodes the whole
// sound; audio_s_per_s is seconds of sound per second.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "bench/BenchSupport.h"
#include "framework/CVarSystem.h"
#include "sound/SoundLocal.h"
#include "sys/Sys.h"
#include "tests/support/TestHost.h"

namespace {
// Length of both test sounds. The sox command, the value counts and the rate counter all derive
// from it, so they change together.
const int SECONDS = 30;

// The encoded sound in two forms: the path for the sox process, and the bytes in memory for the
// in-process decoders, so that disk reads stay out of their timings.
struct OggFile {
	std::string path;
	std::string bytes;
	OggFile() {
		const std::string folder = (std::filesystem::temp_directory_path() / "norv-sound-bench").string();
		std::filesystem::create_directories(folder);
		path = folder + "/long.ogg";
		// The null input -n supplies no audio; synth generates it, one sine per channel, 440 Hz
		// and 660 Hz.
		const std::string cmd = "sox -q -n -r 44100 -c 2 -C 3 '" + path + "' synth " + std::to_string(SECONDS) +
								" sine 440 sine 660";
		// Without the file there is nothing to measure, so a failed sox ends the whole program.
		if (system(cmd.c_str()) != 0) {
			fprintf(stderr, "sox failed: %s\n", cmd.c_str());
			exit(1);
		}
		std::ifstream in(path, std::ios::binary);
		std::stringstream s;
		s << in.rdbuf();
		bytes = s.str();
	}
};

// Built at first use, so sox encodes once, and only in runs that need the file.
const OggFile &Ogg() {
	static OggFile file;
	return file;
}

// The decoders' locks and pools, started once.
void StartDecoders() {
	// The library may call a benchmark function several times while it settles the iteration
	// count, and two benchmarks come through here; the flag keeps Init and the shutdown hook to
	// one each.
	static bool started = false;
	if (!started) {
		started = true;
		Sys_InitThreads();
		zxSampleDecoder::Init();
		zxBench::AtShutdown([] { zxSampleDecoder::Shutdown(); });
	}
}

// Call after the timing loop, when iterations() is final. Ten iterations in 2 s give 10 * 30 / 2 =
// 150.
void SetRate(benchmark::State &state) {
	state.counters["audio_s_per_s"] = benchmark::Counter(static_cast<double>(SECONDS) * state.iterations(),
														  benchmark::Counter::kIsRate);
}

void BM_DecodeOgg(benchmark::State &state) {
	StartDecoders();
	const std::string &file = Ogg().bytes;
	zxSoundSample sample("sound/long.ogg");
	sample.objectInfo.wFormatTag = WAVE_FORMAT_TAG_OGG;
	sample.objectInfo.nChannels = 2;
	sample.objectInfo.nSamplesPerSec = 44100;
	// objectSize counts decoded values over both channels, 30 * 44100 * 2 = 2 646 000, while
	// objectMemSize is the compressed size in bytes.
	sample.objectSize = SECONDS * 44100 * 2;
	sample.objectMemSize = static_cast<int>(file.size());
	sample.nonCacheData = reinterpret_cast<unsigned char *>(const_cast<char *>(file.data()));
	std::vector<float> block(MIXBUFFER_SAMPLES);
	zxSampleDecoder *decoder = zxSampleDecoder::Alloc();
	// A decoder that fell silent would be fast for nothing.
	decoder->Decode(&sample, 0, MIXBUFFER_SAMPLES, block.data());
	// Looks at the middle of the block because a sine can be zero at its very start.
	if (block[MIXBUFFER_SAMPLES / 2] == 0.0f) {
		for (const std::string &w : TestCommon().warnings) {
			fprintf(stderr, "%s\n", w.c_str());
		}
		// An error set before the loop keeps its body from running, so control still reaches the
		// cleanup below.
		state.SkipWithError("the decoder delivers silence");
	}
	for (auto _ : state) {
		// The offset returns to 0 with each iteration on the same decoder. With blocks of 4096 the
		// last one starts at 2 641 920 and asks for the remaining 4080 values.
		for (int at = 0; at < sample.objectSize; at += MIXBUFFER_SAMPLES) {
			decoder->Decode(&sample, at, std::min(MIXBUFFER_SAMPLES, sample.objectSize - at), block.data());
		}
		benchmark::DoNotOptimize(block.data());
	}
	if (!TestCommon().warnings.empty()) {
		state.SkipWithError(TestCommon().warnings.back().c_str());
	}
	zxSampleDecoder::Free(decoder);
	// The bytes belong to the static OggFile, so the borrowed pointer is dropped before the sample
	// is destroyed.
	sample.nonCacheData = nullptr;
	SetRate(state);
}
BENCHMARK(BM_DecodeOgg)->Unit(benchmark::kMillisecond);

void BM_StbVorbisFloat(benchmark::State &state) {
	const std::string &file = Ogg().bytes;
	const auto *data = reinterpret_cast<const unsigned char *>(file.data());
	// 2048 values for each of two channels, which matches the 4096 values per block above.
	std::vector<float> left(MIXBUFFER_SAMPLES / 2), right(MIXBUFFER_SAMPLES / 2);
	float *channels[2] = { left.data(), right.data() };
	for (auto _ : state) {
		int error = 0;
		// Opened anew in each iteration, since the loop below runs the stream to its end; the
		// opening is part of the measured time.
		stb_vorbis *v = stb_vorbis_open_memory(data, static_cast<int>(file.size()), &error, nullptr);
		while (stb_vorbis_get_samples_float(v, 2, channels, MIXBUFFER_SAMPLES / 2) > 0) {
			benchmark::DoNotOptimize(left.data());
		}
		stb_vorbis_close(v);
	}
	SetRate(state);
}
BENCHMARK(BM_StbVorbisFloat)->Unit(benchmark::kMillisecond);

void BM_SoxDecode(benchmark::State &state) {
	const std::string cmd = "sox -q '" + Ogg().path + "' -t f32 /dev/null";
	for (auto _ : state) {
		if (system(cmd.c_str()) != 0) {
			state.SkipWithError("sox failed");
			break;
		}
	}
	SetRate(state);
}
// The decoding happens in a child process, whose work this process's CPU time does not show, hence
// real time.
BENCHMARK(BM_SoxDecode)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// 22.05 kHz stereo values, each frame different.
const std::vector<short> &Pcm22k() {
	static std::vector<short> values;
	if (values.empty()) {
		values.resize(SECONDS * 22050 * 2);
		for (size_t i = 0; i < values.size(); i++) {
			// Runs from -30000 to 29999, which fits a short.
			values[i] = static_cast<short>((i * 37) % 60000 - 30000);
		}
	}
	return values;
}

void BM_DecodePCM22k(benchmark::State &state) {
	StartDecoders();
	const std::vector<short> &values = Pcm22k();
	zxSoundSample sample("sound/pcm22k.wav");
	sample.objectInfo.wFormatTag = WAVE_FORMAT_TAG_PCM;
	sample.objectInfo.nChannels = 2;
	sample.objectInfo.nSamplesPerSec = 22050;
	sample.objectSize = static_cast<int>(values.size());
	// Two bytes per 16-bit value.
	sample.objectMemSize = sample.objectSize * 2;
	sample.nonCacheData = reinterpret_cast<unsigned char *>(const_cast<short *>(values.data()));
	std::vector<float> block(MIXBUFFER_SAMPLES);
	zxSampleDecoder *decoder = zxSampleDecoder::Alloc();
	// Offsets count values at 44.1 kHz, not the stored 22.05 kHz values in objectSize.
	const int length = sample.LengthIn44kHzSamples();
	for (auto _ : state) {
		for (int at = 0; at < length; at += MIXBUFFER_SAMPLES) {
			decoder->Decode(&sample, at, MIXBUFFER_SAMPLES, block.data());
		}
		benchmark::DoNotOptimize(block.data());
	}
	zxSampleDecoder::Free(decoder);
	sample.nonCacheData = nullptr;
	SetRate(state);
}
BENCHMARK(BM_DecodePCM22k)->Unit(benchmark::kMillisecond);

void BM_PlainUpsampleLoop(benchmark::State &state) {
	const std::vector<short> &values = Pcm22k();
	std::vector<float> block(MIXBUFFER_SAMPLES);
	const int frames = static_cast<int>(values.size()) / 2;
	for (auto _ : state) {
		for (int first = 0; first < frames; first += MIXBUFFER_SAMPLES / 4) {
			const short *src = values.data() + first * 2;
			for (int f = 0; f < MIXBUFFER_SAMPLES / 4; f++) {
				const float l = src[f * 2], r = src[f * 2 + 1];
				// Doubles the rate by writing each stereo frame twice: l, r becomes l, r, l, r.
				block[f * 4 + 0] = l;
				block[f * 4 + 1] = r;
				block[f * 4 + 2] = l;
				block[f * 4 + 3] = r;
			}
			// Each block overwrites the one before, so this keeps the compiler from dropping the
			// earlier writes.
			benchmark::DoNotOptimize(block.data());
		}
	}
	SetRate(state);
}
BENCHMARK(BM_PlainUpsampleLoop)->Unit(benchmark::kMillisecond);
} // namespace

NORV_BENCH_RATIO(BM_DecodeOgg, BM_StbVorbisFloat);
// The suffixes are part of the registered name and must follow the Iterations and UseRealTime
// settings.
NORV_BENCH_RATIO(BM_DecodeOgg, BM_SoxDecode/iterations:5/real_time);
NORV_BENCH_RATIO(BM_DecodePCM22k, BM_PlainUpsampleLoop);
