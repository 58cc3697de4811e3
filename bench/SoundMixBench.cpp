// One mix of a sound world with 64 playing channels on OpenAL Soft's wave driver (writing to
// /dev/null): streaming PCM channels refilling their three buffers, against a plain loop
// converting and summing the same values with gains; and static-buffer channels whose
// sources are brought up to date, against the same OpenAL source calls in a bare loop.
// bytes_per_second counts the 16-bit audio the streams deliver.

#include <vector>

#include "bench/SoundBench.h"
#include "sound/SoundShader.h"

namespace {
// A world of emitters each playing one channel of a shader over the benchmarks' PCM; streamed, or
// from an OpenAL buffer (looping, so that it keeps playing).
struct zxMixScene {
	zxSoundSample sample{ "sound/bench.wav" };
	zxSoundShader shader;
	zxSoundWorldLocal world;
	std::vector<zxSoundEmitterLocal *> emitters;

	zxMixScene(int count, bool inBuffer) {
		StartBenchSound("norv-sound-mix-bench");
		const std::vector<short> &values = BenchPcm();
		UseBenchPcm(sample);
		if (inBuffer) {
			openal.alGenBuffers(1, &sample.openalBuffer);
			openal.alBufferData(sample.openalBuffer, AL_FORMAT_MONO16, values.data(), sample.objectMemSize, PRIMARYFREQ);
			sample.hardwareBuffer = true;
		}
		shader.parms.minDistance = 1.0f;
		shader.parms.maxDistance = 100.0f;
		shader.parms.soundShaderFlags = inBuffer ? SSF_LOOPING : 0;
		shader.entries[0] = &sample;
		shader.numEntries = 1;
		world.Init(nullptr);
		world.PlaceListener(zxVec3(0, 0, 0), mat3_identity, 1, 0, "");
		for (int i = 0; i < count; i++) {
			zxSoundEmitterLocal *e = world.AllocLocalSoundEmitter();
			soundShaderParms_t none = {};
			e->UpdateEmitter(zxVec3(static_cast<float>(10 * i), 40.0f, 0.0f), 0, &none);
			e->StartSound(&shader, 1);
			emitters.push_back(e);
		}
		Mix();
	}
	~zxMixScene() {
		world.ClearAllSoundEmitters();
		sample.nonCacheData = nullptr;
		if (sample.openalBuffer) {
			openal.alDeleteBuffers(1, &sample.openalBuffer);
			sample.openalBuffer = 0;
		}
	}
	void Mix() { world.MixLoop(soundSystemLocal.CurrentSoundTime, 2, soundSystemLocal.finalMixBuffer); }
};

// Three buffers of a mix block each, 16 bits a value.
const int64_t STREAM_BYTES = 3 * MIXBUFFER_SAMPLES * 2;

void BM_MixLoopStreaming(benchmark::State &state) {
	zxMixScene scene(static_cast<int>(state.range(0)), false);
	for (auto _ : state) {
		// Every stream starts over from its beginning: all three buffers are filled again.
		for (zxSoundEmitterLocal *e : scene.emitters) {
			e->channels[0].triggered = true;
			e->channels[0].openalStreamingOffset = 0;
		}
		scene.Mix();
	}
	state.SetBytesProcessed(state.iterations() * state.range(0) * STREAM_BYTES);
}
BENCHMARK(BM_MixLoopStreaming)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_PlainMixLoop(benchmark::State &state) {
	const std::vector<short> &values = BenchPcm();
	const int values3 = 3 * MIXBUFFER_SAMPLES;
	std::vector<float> mix(values3);
	std::vector<float> gains(state.range(0));
	for (size_t i = 0; i < gains.size(); i++) {
		gains[i] = 0.1f + 0.01f * static_cast<float>(i);
	}
	for (auto _ : state) {
		std::fill(mix.begin(), mix.end(), 0.0f);
		for (int c = 0; c < state.range(0); c++) {
			const short *src = values.data() + c * 997;
			const float g = gains[static_cast<size_t>(c)];
			for (int i = 0; i < values3; i++) {
				mix[static_cast<size_t>(i)] += static_cast<float>(src[i]) * g;
			}
		}
		benchmark::DoNotOptimize(mix.data());
	}
	state.SetBytesProcessed(state.iterations() * state.range(0) * STREAM_BYTES);
}
BENCHMARK(BM_PlainMixLoop)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_MixLoopStatic(benchmark::State &state) {
	zxMixScene scene(static_cast<int>(state.range(0)), true);
	for (auto _ : state) {
		scene.Mix();
	}
}
BENCHMARK(BM_MixLoopStatic)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_PlainSourceUpdates(benchmark::State &state) {
	zxMixScene scene(static_cast<int>(state.range(0)), true);
	std::vector<ALuint> sources;
	for (zxSoundEmitterLocal *e : scene.emitters) {
		sources.push_back(e->channels[0].openalSource);
	}
	for (auto _ : state) {
		float x = 0.0f;
		for (ALuint s : sources) {
			openal.alIsSource(s);
			openal.alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
			openal.alSource3f(s, AL_POSITION, -1.016f, 0.0f, x);
			openal.alSourcef(s, AL_GAIN, 0.3f);
			openal.alSourcei(s, AL_LOOPING, AL_TRUE);
			openal.alSourcef(s, AL_REFERENCE_DISTANCE, 1.0f);
			openal.alSourcef(s, AL_MAX_DISTANCE, 100.0f);
			openal.alSourcef(s, AL_PITCH, 1.0f);
			if (zxSoundSystemLocal::useEFXReverb) {
				openal.alSourcei(s, AL_DIRECT_FILTER, AL_FILTER_NULL);
				openal.alSource3i(s, AL_AUXILIARY_SEND_FILTER, 0, 0, AL_FILTER_NULL);
			}
			x -= 0.254f;
		}
	}
}
BENCHMARK(BM_PlainSourceUpdates)->Arg(64)->Unit(benchmark::kMicrosecond);
} // namespace

NORV_BENCH_RATE_RATIO(BM_MixLoopStreaming/64, BM_PlainMixLoop/64);
NORV_BENCH_RATIO(BM_MixLoopStatic/64, BM_PlainSourceUpdates/64);
