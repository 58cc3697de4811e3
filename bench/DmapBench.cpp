// The map compiler's load of the script's map of 324 sealed rooms (1944 brushes, a light
// each): the brushes' planes, windings and bounds and the lights derived through our game
// module, against the bare zxMapFile::Parse of the same text, which the load starts with.
// The world's stages from the face BSP to the areas on 100 and on 400 rooms, load excluded:
// the block grid keeps the splitter's scoring local, so four times the rooms take at most
// about five times as long; the same with the optimiser and the t-junction passes, whose
// groups stay room-sized. The optimiser on coplanar groups of 10, 100 and 1 000 triangles
// against the t-junction pass alone: it grows quadratically or worse with a group. The
// shadow volumes of 100 and 400 rooms' lights, each light's work staying local; and of 100 to
// 10 000 casters in one light at the optimising levels against the plain volume.
// The vertex welding of a 100 000-triangle area through the hash of position cells against
// the search of every kept vertex, after checking that both give the same surface.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/DeclManagerLocal.h"
#include "framework/FileSystem.h"
#include "framework/GameInterface.h"
#include "renderer/Model.h"
#include "renderer/RenderLocal.h"
#include "tests/support/LoadedGameModule.h"
#include "tests/support/ShadowsSwitch.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "tools/compilers/dmap/Dmap.h"
#include "zxlib/Heap.h"
#include "zxlib/MapFile.h"

namespace {

struct Setup {
	zxTestFileSystem fs;
	Setup() {
		fileSystem = &fs;
		zxLib::fileSystem = &fs;
		for (const char *m : { "default", "lights", "maps" }) {
			const std::string path = std::string("materials/") + m + ".mtr";
			fs.AddFile(path, ReadDisk(std::string(NORV_SOURCE_ROOT "base/") + path));
		}
		fs.AddFile("maps/rooms.map", ReadDisk(NORV_DMAP_BENCH_MAP));
		for (const char *n : { "100", "400" }) {
			fs.AddFile(std::string("maps/rooms") + n + ".map",
					   ReadDisk(std::string(NORV_DMAP_BENCH_MAPS_DIR "rooms") + n + ".map"));
		}
		declManagerLocal.Init();
		R_InitTriSurfData();
		zxGameEdit *edit = nullptr;
		LoadGameModule(NORV_GAME_MODULE, &edit);
		gameEdit = edit;
	}
};

Setup &TheSetup() {
	static Setup *setup = [] {
		Setup *made = new Setup;
		zxBench::AtShutdown([made] {
			R_ShutdownTriSurfData();
			delete made;
			declManagerLocal.Shutdown();
		});
		return made;
	}();
	return *setup;
}

void FreeRun() {
	FreeDMapFile();
	delete dmapGlobals.dmapFile;
	dmapGlobals.dmapFile = nullptr;
	dmapGlobals.mapPlanes.Clear();
	TestCommon().Reset();
}

void BM_LoadDMapFile(benchmark::State &state) {
	TheSetup();
	if (gameEdit == nullptr) {
		state.SkipWithError("the game module did not load");
		return;
	}
	for (auto _ : state) {
		if (!LoadDMapFile("maps/rooms")) {
			state.SkipWithError("the map did not load");
			break;
		}
		FreeRun();
	}
}

// Frees the run untimed; false, with the benchmark skipped, when the map leaked.
bool EndRun(benchmark::State &state, bool sealed) {
	state.PauseTiming();
	FreeRun();
	state.ResumeTiming();
	if (!sealed) {
		state.SkipWithError("the map leaked");
	}
	return sealed;
}

void CompileRooms(benchmark::State &state, bool optimize) {
	TheSetup();
	if (gameEdit == nullptr) {
		state.SkipWithError("the game module did not load");
		return;
	}
	const std::string name = "maps/rooms" + std::to_string(state.range(0));
	for (auto _ : state) {
		state.PauseTiming();
		const bool loaded = LoadDMapFile(name.c_str());
		dmapGlobals.noOptimize = !optimize;
		dmapGlobals.noTJunc = !optimize;
		state.ResumeTiming();
		if (!loaded) {
			state.SkipWithError("the map did not load");
			break;
		}
		const bool sealed = ProcessModel(&dmapGlobals.uEntities[0], true);
		if (!EndRun(state, sealed)) {
			break;
		}
	}
}

// The stages up to the area surfaces.
void BM_CompileRooms(benchmark::State &state) {
	CompileRooms(state, false);
}

// The same with the optimiser and the t-junction passes.
void BM_CompileRoomsOpt(benchmark::State &state) {
	CompileRooms(state, true);
}

// A coplanar group of n triangles: a grid of 8-unit squares, each cut in two, on the floor.
std::vector<std::array<zxVec3, 3>> GridTris(int n) {
	std::vector<std::array<zxVec3, 3>> tris;
	const int columns = std::max(1, static_cast<int>(std::sqrt(n / 2.0)));
	for (int q = 0; static_cast<int>(tris.size()) < n; q++) {
		const zxVec3 o(static_cast<float>(q % columns) * 8.0f, static_cast<float>(q / columns) * 8.0f, 0.0f);
		const zxVec3 a = o, b = o + zxVec3(8, 0, 0), c = o + zxVec3(8, 8, 0), d = o + zxVec3(0, 8, 0);
		// clockwise from above: the faces of the floor's plane
		tris.push_back({ a, c, b });
		if (static_cast<int>(tris.size()) < n) {
			tris.push_back({ a, d, c });
		}
	}
	return tris;
}

void BM_GroupPass(benchmark::State &state, void (*pass)(optimizeGroup_t *)) {
	TheSetup();
	dmapGlobals.noTJunc = false;
	const int up = FindFloatPlane(zxPlane(0, 0, 1, 0));
	const std::vector<std::array<zxVec3, 3>> corners = GridTris(static_cast<int>(state.range(0)));
	int out = 0;
	for (auto _ : state) {
		optimizeGroup_t *group = static_cast<optimizeGroup_t *>(Mem_ClearedAlloc(sizeof(optimizeGroup_t)));
		group->planeNum = up;
		for (const auto &c : corners) {
			mapTri_t *t = AllocTri();
			for (int k = 0; k < 3; k++) {
				t->v[k].xyz = c[k];
				t->v[k].normal = zxVec3(0, 0, 1);
			}
			t->next = group->triList;
			group->triList = t;
		}
		pass(group);
		out = CountTriList(group->triList);
		FreeTJunctionHash();
		FreeOptimizeGroupList(group);
	}
	state.counters["tris_out"] = out;
	dmapGlobals.mapPlanes.Clear();
}

void BM_OptimizeGroup(benchmark::State &state) {
	BM_GroupPass(state, &OptimizeGroupList);
}

void BM_FixTjunctionsGroup(benchmark::State &state) {
	BM_GroupPass(state, &FixAreaGroupsTjunctions);
}

// The shadow volumes of the world's lights (a light a room) at level 3: the stages before
// prelight untimed, then the carving of the light volumes off and the volumes built.
void BM_Prelight(benchmark::State &state) {
	TheSetup();
	if (gameEdit == nullptr) {
		state.SkipWithError("the game module did not load");
		return;
	}
	testsupport::EnableShadows();
	const std::string name = "maps/rooms" + std::to_string(state.range(0));
	for (auto _ : state) {
		state.PauseTiming();
		if (!LoadDMapFile(name.c_str())) {
			state.SkipWithError("the map did not load");
			break;
		}
		dmapGlobals.shadowOptLevel = SO_CLIP_OCCLUDERS;
		uEntity_t *e = &dmapGlobals.uEntities[0];
		e->tree = FaceBSP(MakeStructuralBspFaceList(e->primitives));
		MakeTreePortals(e->tree);
		FilterBrushesIntoTree(e);
		const bool sealed = FloodEntities(e->tree);
		if (sealed) {
			FillOutside(e);
			ClipSidesByTree(e);
			FloodAreas(e);
			PutPrimitivesInAreas(e);
		}
		state.ResumeTiming();
		if (sealed) {
			Prelight(e);
		}
		if (!EndRun(state, sealed)) {
			break;
		}
	}
}

// n casters in one light: small triangles facing away from it, scattered below it, each a
// little higher than the last (groups of one, as the optimiser fills a group's every pair of
// corners), through the light's volume at the state's level.
void BM_SuperOptimize(benchmark::State &state) {
	TheSetup();
	testsupport::EnableShadows();
	const int n = static_cast<int>(state.range(0));
	dmapGlobals.shadowOptLevel = static_cast<shadowOptLevel_t>(state.range(1));
	mapLight_t light;
	light.def.parms.origin = zxVec3(0, 0, 2048);
	light.def.parms.lightRadius = zxVec3(4096, 4096, 4096);
	light.def.parms.axis.Identity();
	light.def.parms.pointLight = true;
	light.def.parms.shaderParms[0] = light.def.parms.shaderParms[1] = light.def.parms.shaderParms[2] = 1.0f;
	R_DeriveLight(light.def);
	const int side = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(n))));
	std::vector<int> planes;
	for (int i = 0; i < n; i++) {
		planes.push_back(FindFloatPlane(zxPlane(0, 0, -1, static_cast<float>(i) * 0.05f)));
	}
	int triangles = 0;
	for (auto _ : state) {
		optimizeGroup_t *groups = nullptr;
		for (int i = 0; i < n; i++) {
			optimizeGroup_t *group = static_cast<optimizeGroup_t *>(Mem_ClearedAlloc(sizeof(optimizeGroup_t)));
			group->planeNum = planes[i];
			group->nextGroup = groups;
			groups = group;
			const zxVec3 o(static_cast<float>(i % side) * 12.0f - side * 6.0f, static_cast<float>(i / side) * 12.0f - side * 6.0f,
				static_cast<float>(i) * 0.05f);
			const zxVec3 c[3] = { o, o + zxVec3(8, 0, 0), o + zxVec3(0, 8, 0) };
			mapTri_t *t = AllocTri();
			for (int k = 0; k < 3; k++) {
				t->v[k].xyz = c[k];
			}
			group->triList = t;
		}
		srfTriangles_t *volume = nullptr;
		try {
			volume = CreateLightShadow(groups, &light);
		} catch (const zxException &) {
			FreeOptimizeGroupList(groups);
			const std::vector<std::string> &errors = TestCommon().errors;
			state.SkipWithError(errors.empty() ? "the volume was not built" : errors.back().c_str());
			break;
		}
		triangles = volume != nullptr ? volume->numIndexes / 3 : 0;
		R_FreeStaticTriSurf(volume);
		FreeOptimizeGroupList(groups);
	}
	state.counters["shadow_tris"] = triangles;
	R_FreeDerivedLight(light.def);
	dmapGlobals.mapPlanes.Clear();
	TestCommon().Reset();
}

void BM_MapFileParse(benchmark::State &state) {
	TheSetup();
	for (auto _ : state) {
		zxMapFile *map = new zxMapFile;
		if (!map->Parse("maps/rooms", false, false)) {
			state.SkipWithError("the map did not read");
		}
		delete map;
	}
}

// A rolling height field of 100 000 triangles, listed quad by quad, with texture coordinates
// and normals that vary over it.
mapTri_t *WeldArea() {
	static mapTri_t *list = [] {
		const int side = 225; // 224 * 224 quads of two triangles, cut at 100 000
		auto vert = [](int i, int j) {
			zxDrawVert v;
			memset(&v, 0, sizeof(v));
			const float x = static_cast<float>(i) * 8.0f;
			const float y = static_cast<float>(j) * 8.0f;
			v.xyz = zxVec3(x, y, 16.0f * std::sin(x * 0.01f) * std::cos(y * 0.013f));
			v.st = zxVec2(x / 64.0f, y / 64.0f);
			v.normal = zxVec3(0.1f * std::cos(x * 0.01f), 0.0f, 1.0f);
			v.normal.Normalize();
			return v;
		};
		mapTri_t *made = nullptr;
		int count = 0;
		for (int i = 0; i + 1 < side && count < 100000; i++) {
			for (int j = 0; j + 1 < side && count < 100000; j++) {
				const zxDrawVert quad[4] = { vert(i, j), vert(i + 1, j), vert(i + 1, j + 1), vert(i, j + 1) };
				const int corners[2][3] = { { 0, 1, 2 }, { 0, 2, 3 } };
				for (const auto &c : corners) {
					mapTri_t *tri = AllocTri();
					for (int k = 0; k < 3; k++) {
						tri->v[k] = quad[c[k]];
					}
					tri->next = made;
					made = tri;
					count++;
				}
			}
		}
		zxBench::AtShutdown([made] { FreeTriList(made); });
		return made;
	}();
	return list;
}

bool SameSurface(const srfTriangles_t *a, const srfTriangles_t *b) {
	return a->numVerts == b->numVerts && a->numIndexes == b->numIndexes &&
		   memcmp(a->verts, b->verts, sizeof(zxDrawVert) * static_cast<size_t>(a->numVerts)) == 0 &&
		   memcmp(a->indexes, b->indexes, sizeof(glIndex_t) * static_cast<size_t>(a->numIndexes)) == 0;
}

// Once, before either is timed.
bool WeldsAgree() {
	static const bool agree = [] {
		TheSetup();
		srfTriangles_t *hashed = ShareMapTriVerts(WeldArea());
		srfTriangles_t *linear = ShareMapTriVertsLinear(WeldArea());
		const bool same = SameSurface(hashed, linear);
		printf("welded %i triangles into %i vertices: %s\n", CountTriList(WeldArea()), hashed->numVerts,
			   same ? "the same surface both ways" : "THE SURFACES DIFFER");
		R_FreeStaticTriSurf(hashed);
		R_FreeStaticTriSurf(linear);
		return same;
	}();
	return agree;
}

void BM_ShareMapTriVerts(benchmark::State &state, srfTriangles_t *(*weld)(const mapTri_t *)) {
	if (!WeldsAgree()) {
		state.SkipWithError("the hashed and the linear weld differ");
		return;
	}
	for (auto _ : state) {
		srfTriangles_t *s = weld(WeldArea());
		benchmark::DoNotOptimize(s->numVerts);
		R_FreeStaticTriSurf(s);
	}
}

void BM_ShareMapTriVertsHashed(benchmark::State &state) {
	BM_ShareMapTriVerts(state, &ShareMapTriVerts);
}

void BM_ShareMapTriVertsLinear(benchmark::State &state) {
	BM_ShareMapTriVerts(state, &ShareMapTriVertsLinear);
}

} // namespace

BENCHMARK(BM_ShareMapTriVertsHashed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShareMapTriVertsLinear)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATIO(BM_ShareMapTriVertsHashed, BM_ShareMapTriVertsLinear);
BENCHMARK(BM_LoadDMapFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapFileParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileRooms)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileRoomsOpt)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptimizeGroup)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixTjunctionsGroup)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATIO(BM_LoadDMapFile, BM_MapFileParse);
NORV_BENCH_RATIO(BM_CompileRooms/400, BM_CompileRooms/100);
NORV_BENCH_RATIO(BM_CompileRoomsOpt/400, BM_CompileRoomsOpt/100);
NORV_BENCH_RATIO(BM_OptimizeGroup/10, BM_FixTjunctionsGroup/10);
NORV_BENCH_RATIO(BM_OptimizeGroup/100, BM_FixTjunctionsGroup/100);
NORV_BENCH_RATIO(BM_OptimizeGroup/1000, BM_FixTjunctionsGroup/1000);
BENCHMARK(BM_Prelight)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATIO(BM_Prelight/400, BM_Prelight/100);
BENCHMARK(BM_SuperOptimize)->ArgsProduct({ { 100, 1000, 10000 }, { 1, 2, 3, 4, 5 } })->Unit(benchmark::kMillisecond);
NORV_BENCH_RATIO(BM_SuperOptimize/100/3, BM_SuperOptimize/100/1);
NORV_BENCH_RATIO(BM_SuperOptimize/1000/3, BM_SuperOptimize/1000/1);
NORV_BENCH_RATIO(BM_SuperOptimize/10000/3, BM_SuperOptimize/10000/1);
NORV_BENCH_RATIO(BM_SuperOptimize/1000/2, BM_SuperOptimize/1000/1);
NORV_BENCH_RATIO(BM_SuperOptimize/1000/4, BM_SuperOptimize/1000/1);
NORV_BENCH_RATIO(BM_SuperOptimize/1000/5, BM_SuperOptimize/1000/1);
