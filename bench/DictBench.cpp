// Dictionaries on a map-load workload: entities with a dozen spawn arguments each, most
// keys and many values (classnames, models) shared between entities, some unique (names,
// origins). Each round builds every entity's dictionary, copies it (as spawning does) and
// looks up the keys the game asks for. Baseline: std::map with a case-insensitive order.
// The Load pair leaves the unload (releasing every dictionary at once, as freeing a map
// does) out of the timing; the Cycle pair includes it.

#include <strings.h>

#include <map>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "zxlib/Dict.h"

namespace {

struct Pair {
	std::string key;
	std::string value;
};

std::vector<std::vector<Pair>> MakeEntities(int count) {
	static const char *classnames[] = { "light", "func_static", "info_player_start", "monster_imp", "item_armor",
										"trigger_once", "func_door", "speaker" };
	std::vector<std::vector<Pair>> entities((size_t)count);
	for (int i = 0; i < count; i++) {
		std::vector<Pair> &e = entities[(size_t)i];
		e.push_back({ "classname", classnames[i % 8] });
		e.push_back({ "name", "ent_" + std::to_string(i) });
		e.push_back({ "origin", std::to_string(i * 16 % 4096) + " " + std::to_string(i * 7 % 2048) + " 64" });
		e.push_back({ "angle", std::to_string(i % 4 * 90) });
		e.push_back({ "model", "models/mapobjects/obj" + std::to_string(i % 40) + ".lwo" });
		e.push_back({ "skin", "skins/default" });
		e.push_back({ "spawnflags", std::to_string(i % 3) });
		e.push_back({ "target", "ent_" + std::to_string((i + 1) % count) });
		e.push_back({ "_color", "1 1 1" });
		e.push_back({ "light_radius", "300 300 300" });
		e.push_back({ "noshadows", i % 2 ? "1" : "0" });
		e.push_back({ "snd_idle", "sound/ambient" + std::to_string(i % 12) });
	}
	return entities;
}

// A map's dictionaries go all at once, as freeing a map does.
void Release(std::vector<zxDict> *spawnArgs) {
	std::vector<zxDict *> dicts;
	for (zxDict &d : *spawnArgs) {
		dicts.push_back(&d);
	}
	zxDict::ClearMany(dicts.data(), static_cast<int>(dicts.size()));
	delete spawnArgs;
}

template<class T>
void Release(T *spawnArgs) {
	delete spawnArgs;
}

template<bool timed, class T>
void Unload(benchmark::State &state, T *spawnArgs) {
	if (!timed) {
		state.PauseTiming();
	}
	Release(spawnArgs);
	if (!timed) {
		state.ResumeTiming();
	}
}

const char *lookups[] = { "classname", "ORIGIN", "name", "angle", "model", "missing_key", "target", "spawnflags" };

template<bool timedUnload>
void DictMapLoad(benchmark::State &state) {
	const std::vector<std::vector<Pair>> entities = MakeEntities((int)state.range(0));
	for (auto _ : state) {
		std::vector<zxDict> *spawnArgsPtr = new std::vector<zxDict>(entities.size());
		std::vector<zxDict> &spawnArgs = *spawnArgsPtr;
		size_t found = 0;
		for (size_t i = 0; i < entities.size(); i++) {
			zxDict d;
			for (const Pair &p : entities[i]) {
				d.Set(p.key.c_str(), p.value.c_str());
			}
			spawnArgs[i] = d;
			for (const char *key : lookups) {
				found += spawnArgs[i].FindKey(key) != nullptr;
			}
		}
		benchmark::DoNotOptimize(found);
		Unload<timedUnload>(state, spawnArgsPtr);
	}
}

struct ICaseLess {
	bool operator()(const std::string &a, const std::string &b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};
typedef std::map<std::string, std::string, ICaseLess> StdDict;

template<bool timedUnload>
void StdMapMapLoad(benchmark::State &state) {
	const std::vector<std::vector<Pair>> entities = MakeEntities((int)state.range(0));
	for (auto _ : state) {
		std::vector<StdDict> *spawnArgsPtr = new std::vector<StdDict>(entities.size());
		std::vector<StdDict> &spawnArgs = *spawnArgsPtr;
		size_t found = 0;
		for (size_t i = 0; i < entities.size(); i++) {
			StdDict d;
			for (const Pair &p : entities[i]) {
				d[p.key] = p.value;
			}
			spawnArgs[i] = d;
			for (const char *key : lookups) {
				found += spawnArgs[i].count(key) != 0;
			}
		}
		benchmark::DoNotOptimize(found);
		Unload<timedUnload>(state, spawnArgsPtr);
	}
}

void BM_DictMapLoad(benchmark::State &state) {
	DictMapLoad<false>(state);
}

void BM_StdMapMapLoad(benchmark::State &state) {
	StdMapMapLoad<false>(state);
}

void BM_DictMapCycle(benchmark::State &state) {
	DictMapLoad<true>(state);
}

void BM_StdMapMapCycle(benchmark::State &state) {
	StdMapMapLoad<true>(state);
}

} // namespace

BENCHMARK(BM_DictMapLoad)->Arg(100)->Arg(2000);
BENCHMARK(BM_StdMapMapLoad)->Arg(100)->Arg(2000);
BENCHMARK(BM_DictMapCycle)->Arg(100)->Arg(2000);
BENCHMARK(BM_StdMapMapCycle)->Arg(100)->Arg(2000);
NORV_BENCH_RATIO(BM_DictMapLoad, BM_StdMapMapLoad);
NORV_BENCH_RATIO(BM_DictMapCycle, BM_StdMapMapCycle);
