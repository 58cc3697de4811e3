// Loading the collision models of a 2000-brush map: building them from the map (with the
// .cm file written, as a first load does) against reading the .cm file an earlier load left.

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench/BenchSupport.h"
#include "cm/CollisionModel_local.h"
#include "framework/FileSystem.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "zxlib/MapFile.h"

namespace {

struct Setup {
	zxTestFileSystem fs;
	std::unique_ptr<zxMapFile> map;

	Setup() {
		fileSystem = &fs;
		zxLib::fileSystem = &fs;
		for (const char *name : { "_tracemodel", "textures/cm/solid", "textures/cm/twosided" }) {
			declManager->RegisterMaterial(zxMaterial(name, CONTENTS_SOLID));
		}
		declManager->RegisterMaterial(zxMaterial("textures/cm/water", CONTENTS_WATER));
		declManager->RegisterMaterial(zxMaterial("textures/cm/playerclip", CONTENTS_PLAYERCLIP));
		std::ifstream in(NORV_CM_BENCH_MAP, std::ios::binary);
		std::stringstream text;
		text << in.rdbuf();
		fs.AddFile("maps/bench.map", text.str());
		map.reset(new zxMapFile);
		map->Parse("maps/bench.map");
	}
};

Setup &TheSetup() {
	static Setup setup;
	return setup;
}

void BM_BuildMap(benchmark::State &state) {
	Setup &s = TheSetup();
	for (auto _ : state) {
		s.fs.RemoveFile("maps/bench.cm");
		collisionModelManagerLocal.LoadMap(s.map.get());
		collisionModelManagerLocal.FreeMap();
		TestCommon().Reset();
	}
}

void BM_ReadMap(benchmark::State &state) {
	Setup &s = TheSetup();
	collisionModelManagerLocal.LoadMap(s.map.get());
	collisionModelManagerLocal.FreeMap();
	for (auto _ : state) {
		collisionModelManagerLocal.LoadMap(s.map.get());
		collisionModelManagerLocal.FreeMap();
		TestCommon().Reset();
	}
}

} // namespace

BENCHMARK(BM_ReadMap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildMap)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATIO(BM_ReadMap, BM_BuildMap);
