// A sound world's save record of 256 alive emitters with two triggered channels each,
// written to a memory file, against the same bytes written field by field by a plain loop;
// and one capture block of 16 playing channels (mixed in software, converted to 16 bits and
// written to two memory files), against mixing and converting the same values plainly.
// bytes_per_second counts the bytes written.

#include <algorithm>
#include <vector>

#include "bench/SoundBench.h"
#include "framework/DeclManagerLocal.h"
#include "sound/SoundShader.h"
#include "tests/support/TestFileSystem.h"

namespace {
// The sound system, and a shader the declaration manager names (the record writes names).
const zxSoundShader *NamedShader() {
	// The lambda runs on the first call and later calls return the same pointer, so every scene
	// shares one set-up. zxCaptureScene and BM_PlainMixConvert call this for the set-up alone and
	// ignore the shader.
	static const zxSoundShader *shader = [] {
		// Static because fileSystem still points to it after the lambda returns.
		static zxTestFileSystem fs;
		fileSystem = &fs;
		StartBenchSound("norv-sound-save-bench");
		declManagerLocal.Init();
		zxBench::AtShutdown([] { declManagerLocal.Shutdown(); });
		return static_cast<const zxSoundShader *>(declManager->FindType(DECL_SOUND, "bench/tone", true));
	}();
	return shader;
}

// A world of alive emitters, each with its first two channels triggered on the shader.
struct zxSaveScene {
	zxSoundSample sample{ "sound/bench.wav" };
	zxSoundWorldLocal world;

	// The channel fields are filled in directly instead of through StartSound, so the record has
	// triggered channels without a sound being started.
	explicit zxSaveScene(int count) {
		const zxSoundShader *shader = NamedShader();
		world.Init(nullptr);
		for (int i = 0; i < count; i++) {
			zxSoundEmitterLocal *e = static_cast<zxSoundEmitterLocal *>(world.AllocSoundEmitter());
			e->origin = zxVec3(static_cast<float>(i), 2.0f, 3.0f);
			for (int j = 0; j < 2; j++) {
				zxSoundChannel &chan = e->channels[j];
				chan.triggerState = true;
				// Start times are spread by emitter and channel: emitter 3 gets 12288 and 16384.
				chan.trigger44kHzTime = 4096 * (i + j);
				chan.soundShader = shader;
				chan.leadinSample = &sample;
			}
		}
	}
	// The channels borrow the shared shader and this scene's sample, so both pointers are dropped
	// before the emitters are cleared. The walk starts at 1, as in BM_RawRecordWrite.
	~zxSaveScene() {
		for (int i = 1; i < world.emitters.Num(); i++) {
			for (zxSoundChannel &chan : world.emitters[i]->channels) {
				chan.soundShader = nullptr;
				chan.leadinSample = nullptr;
			}
		}
		world.ClearAllSoundEmitters();
	}
};

void BM_WriteSoundWorld(benchmark::State &state) {
	zxSaveScene scene(static_cast<int>(state.range(0)));
	zxFile_Memory f("sound.save");
	for (auto _ : state) {
		f.Clear(false);
		scene.world.WriteToSaveGame(&f);
		benchmark::DoNotOptimize(f.GetDataPtr());
	}
	// The file is cleared at the start of each pass, so its length here is that of one record.
	state.SetBytesProcessed(state.iterations() * f.Length());
}
BENCHMARK(BM_WriteSoundWorld)->Arg(256)->Unit(benchmark::kMicrosecond);

// Used for the emitter's own parms and again for those of each channel.
void WriteParms(zxFile &f, const soundShaderParms_t &p) {
	f.WriteFloat(p.minDistance);
	f.WriteFloat(p.maxDistance);
	f.WriteFloat(p.volume);
	f.WriteFloat(p.shakes);
	f.WriteInt(p.soundShaderFlags);
	f.WriteInt(p.soundClass);
}

// The same record, its fields written in a plain loop over the emitters.
void BM_RawRecordWrite(benchmark::State &state) {
	zxSaveScene scene(static_cast<int>(state.range(0)));
	zxSoundWorldLocal &w = scene.world;
	zxFile_Memory f("sound.save");
	for (auto _ : state) {
		f.Clear(false);
		f.WriteVec3(w.listenerQU);
		f.WriteMat3(w.listenerAxis);
		f.WriteInt(w.listenerPrivateId);
		f.WriteInt(w.gameMsec);
		f.WriteInt(w.game44kHz);
		f.WriteInt(soundSystemLocal.GetCurrent44kHzTime());
		// Num() also counts slot 0, while the records below start at index 1, each led by its
		// index.
		f.WriteInt(w.emitters.Num());
		for (int i = 1; i < w.emitters.Num(); i++) {
			const zxSoundEmitterLocal *e = w.emitters[i];
			f.WriteInt(i);
			f.WriteVec3(e->origin);
			f.WriteInt(e->listenerId);
			WriteParms(f, e->parms);
			f.WriteFloat(e->amplitude);
			f.WriteInt(e->ampTime);
			// All channels are written, triggered or not, so this inner loop makes up most of the
			// record.
			for (const zxSoundChannel &c : e->channels) {
				f.WriteBool(c.triggerState);
				// Three zero bytes after the one-byte flag fill it up to four.
				for (int k = 0; k < 3; k++) {
					f.WriteUnsignedChar(0);
				}
				f.WriteInt(c.trigger44kHzTime);
				f.WriteInt(c.triggerGame44kHzTime);
				WriteParms(f, c.parms);
				// Here and below, constant zeros keep the record's size where no channel field is
				// read.
				f.WriteInt(0);
				f.WriteInt(c.triggerChannel);
				f.WriteInt(0);
				f.WriteInt(0);
				f.WriteFloat(c.diversity);
				f.WriteFloat(c.lastVolume);
				for (const float v : c.lastV) {
					f.WriteFloat(v);
				}
				f.WriteInt(c.channelFade.fadeStart44kHz);
				f.WriteInt(c.channelFade.fadeEnd44kHz);
				f.WriteFloat(c.channelFade.fadeStartVolume);
				f.WriteFloat(c.channelFade.fadeEndVolume);
			}
			f.WriteFloat(e->distance);
			f.WriteBool(e->hasShakes);
			f.WriteInt(e->lastValidPortalArea);
			f.WriteFloat(e->maxDistance);
			f.WriteBool(e->playing);
			f.WriteFloat(e->realDistance);
			f.WriteInt(e->removeStatus);
			f.WriteVec3(e->spatializedOrigin);
			// Names follow for channels 0 and 1, the two that zxSaveScene triggers. The bound must
			// match its constructor, since a channel without a shader or sample would be
			// dereferenced as null. Per emitter the sequence is 0, shader, sample, 1, shader,
			// sample, then -1 as the end mark.
			for (int j = 0; j < 2; j++) {
				f.WriteInt(j);
				f.WriteString(e->channels[j].soundShader->GetName());
				f.WriteString(e->channels[j].leadinSample->name.c_str());
			}
			f.WriteInt(-1);
		}
		f.WriteBool(w.slowmoActive);
		f.Write(&w.slowmoSpeed, sizeof(w.slowmoSpeed));
		f.WriteBool(w.enviroSuitActive);
		benchmark::DoNotOptimize(f.GetDataPtr());
	}
	state.SetBytesProcessed(state.iterations() * f.Length());
}
BENCHMARK(BM_RawRecordWrite)->Arg(256)->Unit(benchmark::kMicrosecond);

// A capturing world of emitters each looping the benchmarks' PCM on one channel, heard
// through the software mixer; its two capture files are memory files.
struct zxCaptureScene {
	zxSoundSample sample{ "sound/bench.wav" };
	zxSoundShader shader;
	zxSoundWorldLocal world;
	// The same objects as world.fpa, kept under their own type so that Clear and GetDataPtr can be
	// called. They are deleted through world.fpa, not through this array.
	zxFile_Memory *files[2];

	explicit zxCaptureScene(int count) {
		NamedShader();
		UseBenchPcm(sample);
		shader.parms.minDistance = 1.0f;
		shader.parms.maxDistance = 100.0f;
		shader.parms.soundShaderFlags = SSF_LOOPING;
		shader.entries[0] = &sample;
		shader.numEntries = 1;
		world.Init(nullptr);
		for (int i = 0; i < 2; i++) {
			files[i] = new zxFile_Memory("capture.raw");
			world.fpa[i] = files[i];
		}
		world.PlaceListener(zxVec3(0, 0, 0), mat3_identity, 1, 0, "");
		for (int i = 0; i < count; i++) {
			zxSoundEmitterLocal *e = static_cast<zxSoundEmitterLocal *>(world.AllocSoundEmitter());
			soundShaderParms_t none = {};
			// The emitter is placed before its sound starts. Emitters stand 10 units apart along
			// x: the last of 16 is at x = 150.
			e->UpdateEmitter(zxVec3(static_cast<float>(10 * i), 40.0f, 0.0f), 0, &none);
			e->StartSound(&shader, 1);
		}
	}
	~zxCaptureScene() {
		// Deleting through fpa also ends the objects in files[]. Nulling each entry leaves the
		// world no dangling pointer when it is destroyed after this body.
		for (zxFile *&f : world.fpa) {
			delete f;
			f = nullptr;
		}
		world.ClearAllSoundEmitters();
		// The sample plays the benchmarks' shared PCM, so it lets go of the pointer before its own
		// destructor runs.
		sample.nonCacheData = nullptr;
	}
	// One block at the same place of the sounds each time.
	void Block() {
		for (zxFile_Memory *f : files) {
			f->Clear(false);
		}
		// Set back to 8 * 4096 = 32768 before each update, so that progress made by one call does
		// not move the next one to other samples.
		world.lastAVI44kHz = 8 * MIXBUFFER_SAMPLES;
		world.AVIUpdate();
	}
};

// Two files of 4096 16-bit values per block.
const int64_t CAPTURE_BYTES = 2 * MIXBUFFER_SAMPLES * 2;

void BM_CaptureBlock(benchmark::State &state) {
	zxCaptureScene scene(static_cast<int>(state.range(0)));
	// An untimed block is checked first, so that a silent mix is reported as an error instead of
	// being measured. The check reads the first file alone.
	scene.Block();
	const short *values = reinterpret_cast<const short *>(scene.files[0]->GetDataPtr());
	if (std::all_of(values, values + MIXBUFFER_SAMPLES, [](short v) { return v == 0; })) {
		state.SkipWithError("the capture block is silent");
		return;
	}
	for (auto _ : state) {
		scene.Block();
		benchmark::DoNotOptimize(scene.files[0]->GetDataPtr());
	}
	state.SetBytesProcessed(state.iterations() * CAPTURE_BYTES);
}
BENCHMARK(BM_CaptureBlock)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_PlainMixConvert(benchmark::State &state) {
	NamedShader();
	const std::vector<short> &values = BenchPcm();
	std::vector<float> mix(2 * MIXBUFFER_SAMPLES);
	// Two gains per channel, left then right: channel 3 uses entries 6 and 7, which are 0.16 and
	// 0.17.
	std::vector<float> gains(2 * static_cast<size_t>(state.range(0)));
	for (size_t i = 0; i < gains.size(); i++) {
		gains[i] = 0.1f + 0.01f * static_cast<float>(i);
	}
	std::vector<short> out(MIXBUFFER_SAMPLES);
	zxFile_Memory files[2] = { zxFile_Memory("capture.raw"), zxFile_Memory("capture.raw") };
	for (auto _ : state) {
		std::fill(mix.begin(), mix.end(), 0.0f);
		for (int c = 0; c < state.range(0); c++) {
			// Each channel starts 997 values after the one before. The 16th starts at 14955, so
			// the PCM must hold at least 19051 values.
			const short *src = values.data() + c * 997;
			const float gl = gains[2 * static_cast<size_t>(c)];
			const float gr = gains[2 * static_cast<size_t>(c) + 1];
			for (int i = 0; i < MIXBUFFER_SAMPLES; i++) {
				const float v = static_cast<float>(src[i]);
				mix[2 * static_cast<size_t>(i)] += v * gl;
				mix[2 * static_cast<size_t>(i) + 1] += v * gr;
			}
		}
		// The mix is interleaved, so s = 0 picks the even entries for the first file and s = 1 the
		// odd ones for the second.
		for (int s = 0; s < 2; s++) {
			for (int i = 0; i < MIXBUFFER_SAMPLES; i++) {
				const float v = mix[2 * static_cast<size_t>(i) + static_cast<size_t>(s)];
				// Clamped before the cast, because converting a float outside the range of short
				// is undefined: a sum of 40000 becomes 32767.
				out[static_cast<size_t>(i)] =
					static_cast<short>(v < -32768.0f ? -32768.0f : (v > 32767.0f ? 32767.0f : v));
			}
			files[s].Clear(false);
			files[s].Write(out.data(), MIXBUFFER_SAMPLES * 2);
		}
		benchmark::DoNotOptimize(files[0].GetDataPtr());
	}
	state.SetBytesProcessed(state.iterations() * CAPTURE_BYTES);
}
BENCHMARK(BM_PlainMixConvert)->Arg(16)->Unit(benchmark::kMicrosecond);
} // namespace

// The suffixes are the Arg values registered above, so a changed Arg must be changed here too.
NORV_BENCH_RATIO(BM_WriteSoundWorld/256, BM_RawRecordWrite/256);
NORV_BENCH_RATIO(BM_CaptureBlock/16, BM_PlainMixConvert/16);
