// The sound world's spatial work against plain loops: one emitter's portal walk across a
// grid of rooms, corner to corner, against a shortest path over the doors' centres; 64
// channels through the software mixer against a plain gain-ramp loop over the same values;
// and one block of the slow-motion resampler against the same stepping and biquad written
// plainly.

#include <cmath>
#include <queue>
#include <vector>

#include "bench/SoundBench.h"
#include "sound/SoundShader.h"
#include "tests/support/PortalRenderWorld.h"
#include "zxlib/math/Simd_SSE3.h"

namespace {
// The rooms with each area's doors listed once, as a render world holds them, rather than
// searched for at every question.
class zxListedRooms : public zxPortalRenderWorld {
public:
	void List() {
		exits.assign(areas.size(), {});
		for (size_t p = 0; p < portals.size(); p++) {
			for (int side = 0; side < 2; side++) {
				exitPortal_t e = {};
				e.areas[0] = portals[p].areas[side];
				e.areas[1] = portals[p].areas[1 - side];
				e.w = portals[p].w.get();
				e.blockingBits = portals[p].blockingBits;
				e.portalHandle = static_cast<int>(p) + 1;
				exits[static_cast<size_t>(e.areas[0])].push_back(e);
			}
		}
	}
	int NumPortalsInArea(int areaNum) override {
		return areaNum >= 0 && areaNum < static_cast<int>(exits.size()) ? static_cast<int>(exits[areaNum].size())
																		 : 0;
	}
	exitPortal_t GetPortal(int areaNum, int portalNum, bool) override {
		if (portalNum < 0 || portalNum >= NumPortalsInArea(areaNum)) {
			return exitPortal_t{};
		}
		return exits[static_cast<size_t>(areaNum)][static_cast<size_t>(portalNum)];
	}

	std::vector<std::vector<exitPortal_t>> exits;
};

// A sound world of the sound system's, with a shader playing the PCM above from its memory.
struct zxSpatialScene {
	zxSoundSample sample{ "sound/bench.wav" };
	zxSoundShader shader;
	zxSoundWorldLocal world;
	zxListedRooms rooms;

	explicit zxSpatialScene(bool withRooms, int columns = 0, int rows = 0) {
		StartBenchSound("norv-sound-spatial-bench");
		UseBenchPcm(sample);
		shader.parms.minDistance = 1.0f;
		shader.parms.maxDistance = 100.0f;
		shader.entries[0] = &sample;
		shader.numEntries = 1;
		if (withRooms) {
			rooms.Grid(columns, rows);
			rooms.List();
		}
		world.Init(withRooms ? &rooms : nullptr);
		world.PlaceListener(zxVec3(128, 0, 0), mat3_identity, 1, 0, "");
		soundSystemLocal.SetPlayingSoundWorld(&world);
	}
	~zxSpatialScene() {
		soundSystemLocal.SetPlayingSoundWorld(nullptr);
		world.ClearAllSoundEmitters();
		sample.nonCacheData = nullptr;
	}
	zxSoundEmitterLocal *Emitter(const zxVec3 &at) {
		zxSoundEmitterLocal *e = world.AllocLocalSoundEmitter();
		soundShaderParms_t none = {};
		e->UpdateEmitter(at, 0, &none);
		e->StartSound(&shader, 1);
		return e;
	}
};

// The grid's far corner room, as seen from the listener in room 0.
zxVec3 FarCorner(int columns, int rows) {
	return zxVec3(256.0f * columns - 128.0f, 256.0f * (rows - 1), 0.0f);
}
const int GRID_COLUMNS = 10, GRID_ROWS = 5;

void BM_SpatializeGrid(benchmark::State &state) {
	zxSpatialScene scene(true, GRID_COLUMNS, static_cast<int>(state.range(0)) / GRID_COLUMNS);
	zxSoundEmitterLocal *e = scene.Emitter(FarCorner(GRID_COLUMNS, GRID_ROWS));
	for (auto _ : state) {
		e->Spatialize(scene.world.listenerPos, scene.world.listenerArea, &scene.rooms);
		benchmark::DoNotOptimize(e->distance);
	}
}
BENCHMARK(BM_SpatializeGrid)->Arg(GRID_COLUMNS * GRID_ROWS)->Unit(benchmark::kMicrosecond);

// Dijkstra over the doors' centres: from the emitter to each door of its room, door to door
// within a room, and from the doors of the listener's room to the listener.
void BM_GridDijkstra(benchmark::State &state) {
	zxListedRooms rooms;
	rooms.Grid(GRID_COLUMNS, static_cast<int>(state.range(0)) / GRID_COLUMNS);
	rooms.List();
	const int doors = static_cast<int>(rooms.portals.size());
	std::vector<zxVec3> centre(static_cast<size_t>(doors));
	for (int p = 0; p < doors; p++) {
		centre[static_cast<size_t>(p)] = rooms.portals[static_cast<size_t>(p)].w->GetCenter();
	}
	const zxVec3 from = FarCorner(GRID_COLUMNS, GRID_ROWS), to(128, 0, 0);
	const int fromArea = rooms.PointInArea(from), toArea = rooms.PointInArea(to);
	typedef std::pair<float, int> entry_t;
	std::vector<float> best(static_cast<size_t>(doors));
	for (auto _ : state) {
		std::fill(best.begin(), best.end(), 1e30f);
		std::priority_queue<entry_t, std::vector<entry_t>, std::greater<entry_t>> open;
		for (const exitPortal_t &e : rooms.exits[static_cast<size_t>(fromArea)]) {
			const int p = e.portalHandle - 1;
			best[static_cast<size_t>(p)] = (centre[static_cast<size_t>(p)] - from).Length();
			open.push({ best[static_cast<size_t>(p)], p });
		}
		float shortest = 1e30f;
		while (!open.empty()) {
			const entry_t top = open.top();
			open.pop();
			const int p = top.second;
			if (top.first > best[static_cast<size_t>(p)]) {
				continue;
			}
			for (const int area : rooms.portals[static_cast<size_t>(p)].areas) {
				if (area == toArea) {
					shortest = std::min(shortest, top.first + (to - centre[static_cast<size_t>(p)]).Length());
				}
				for (const exitPortal_t &e : rooms.exits[static_cast<size_t>(area)]) {
					const int q = e.portalHandle - 1;
					const float d = top.first + (centre[static_cast<size_t>(q)] - centre[static_cast<size_t>(p)]).Length();
					if (d < best[static_cast<size_t>(q)]) {
						best[static_cast<size_t>(q)] = d;
						open.push({ d, q });
					}
				}
			}
		}
		benchmark::DoNotOptimize(shortest);
	}
}
BENCHMARK(BM_GridDijkstra)->Arg(GRID_COLUMNS * GRID_ROWS)->Unit(benchmark::kMicrosecond);

// Channels of emitters that are being removed go the software way, one block each. The
// engine mixes with the SIMD code it chose for the processor, the SSE3 class on any x86-64
// this runs on; the benchmark main leaves the portable code in place, so it is switched here.
void BM_SoftwareMix(benchmark::State &state) {
	zxSIMD_SSE3 vector;
	zxSIMDProcessor *const portable = SIMDProcessor;
	SIMDProcessor = &vector;
	cvarSystem->SetCVarString("com_asyncSound", "2");
	zxSpatialScene scene(false);
	std::vector<zxSoundEmitterLocal *> emitters;
	for (int i = 0; i < state.range(0); i++) {
		emitters.push_back(scene.Emitter(zxVec3(128.0f + 10.0f * static_cast<float>(i), 40.0f, 0.0f)));
		emitters.back()->removeStatus = REMOVE_STATUS_SAMPLEFINISHED;
	}
	std::vector<float> mix(2 * MIXBUFFER_SAMPLES);
	int block = 1;
	for (auto _ : state) {
		std::fill(mix.begin(), mix.end(), 0.0f);
		for (zxSoundEmitterLocal *e : emitters) {
			zxSoundChannel &chan = e->channels[0];
			scene.world.AddChannelContribution(e, &chan, chan.trigger44kHzTime + block * MIXBUFFER_SAMPLES, 2,
											   mix.data());
		}
		block = block % 100 + 1;
		benchmark::DoNotOptimize(mix.data());
	}
	cvarSystem->SetCVarString("com_asyncSound", "1");
	SIMDProcessor = portable;
}
BENCHMARK(BM_SoftwareMix)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_PlainMixLoop(benchmark::State &state) {
	const std::vector<short> &values = BenchPcm();
	std::vector<float> mix(2 * MIXBUFFER_SAMPLES);
	int block = 1;
	for (auto _ : state) {
		std::fill(mix.begin(), mix.end(), 0.0f);
		for (int c = 0; c < state.range(0); c++) {
			const short *src = values.data() + block * MIXBUFFER_SAMPLES + c * 997;
			const float last[2] = { 0.2f, 0.1f }, now[2] = { 0.25f, 0.05f };
			for (int j = 0; j < MIXBUFFER_SAMPLES; j++) {
				const float t = static_cast<float>(j) / MIXBUFFER_SAMPLES;
				const float v = static_cast<float>(src[j]);
				mix[2 * static_cast<size_t>(j)] += v * (last[0] + (now[0] - last[0]) * t);
				mix[2 * static_cast<size_t>(j) + 1] += v * (last[1] + (now[1] - last[1]) * t);
			}
		}
		block = block % 100 + 1;
		benchmark::DoNotOptimize(mix.data());
	}
}
BENCHMARK(BM_PlainMixLoop)->Arg(64)->Unit(benchmark::kMicrosecond);

const float SLOW_SPEED = 0.5f;

void BM_SlowChannel(benchmark::State &state) {
	zxSpatialScene scene(false);
	scene.world.SetSlowmo(true);
	scene.world.SetSlowmoSpeed(SLOW_SPEED);
	zxSoundEmitterLocal *e = scene.Emitter(zxVec3(160, 0, 0));
	zxSlowChannel slow;
	slow.Reset();
	slow.AttachSoundChannel(&e->channels[0]);
	std::vector<float> out(MIXBUFFER_SAMPLES);
	int block = 0;
	for (auto _ : state) {
		slow.GatherChannelSamples(block * MIXBUFFER_SAMPLES, MIXBUFFER_SAMPLES, out.data());
		block = (block + 1) % 100;
		benchmark::DoNotOptimize(out.data());
	}
}
BENCHMARK(BM_SlowChannel)->Unit(benchmark::kMicrosecond);

void BM_PlainResampleLoop(benchmark::State &state) {
	zxSpatialScene scene(false);
	zxSoundEmitterLocal *e = scene.Emitter(zxVec3(160, 0, 0));
	const zxSoundChannel &chan = e->channels[0];
	const float c = 1.0f / tanf(zxMath::PI * 15000.0f * SLOW_SPEED / 44100.0f), r = 1.2f;
	const float a = 1.0f / (1.0f + r * c + c * c), b1 = 2.0f * (1.0f - c * c) * a, b2 = (1.0f - r * c + c * c) * a;
	std::vector<float> src(static_cast<size_t>(MIXBUFFER_SAMPLES * SLOW_SPEED) + 4), out(MIXBUFFER_SAMPLES);
	float x1 = 0, x2 = 0, y1 = 0, y2 = 0, frac = 0;
	int position = 0;
	for (auto _ : state) {
		chan.GatherChannelSamples(position * 2, static_cast<int>(src.size()), src.data());
		int time = 0;
		for (int k = 0; k < MIXBUFFER_SAMPLES / 2; k++) {
			const float x = src[2 * static_cast<size_t>(time)];
			const float y = a * (x + 2 * x1 + x2) - b1 * y1 - b2 * y2;
			x2 = x1;
			x1 = x;
			y2 = y1;
			y1 = y;
			out[2 * static_cast<size_t>(k)] = out[2 * static_cast<size_t>(k) + 1] = y;
			frac += SLOW_SPEED;
			while (frac >= 1.0f) {
				frac -= 1.0f;
				time++;
			}
		}
		position = (position + time) % (50 * MIXBUFFER_SAMPLES);
		benchmark::DoNotOptimize(out.data());
	}
}
BENCHMARK(BM_PlainResampleLoop)->Unit(benchmark::kMicrosecond);
} // namespace

NORV_BENCH_RATIO(BM_SpatializeGrid/50, BM_GridDijkstra/50);
NORV_BENCH_RATIO(BM_SoftwareMix/64, BM_PlainMixLoop/64);
NORV_BENCH_RATIO(BM_SlowChannel, BM_PlainResampleLoop);
