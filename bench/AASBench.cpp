// Navigation-file point lookups through the area tree against scanning every area's face
// planes, on a box split into 5000 leaf areas, for the same seeded points; traces of short
// lines through the same tree, reported against the lookups; and loading that file written
// as text against a bare pass of the lexer over it that converts every number. The
// compiler's brush lists follow at the end.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/Common.h"
#include "framework/FileSystem.h"
#include "tests/aas/support/AASTestFile.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "tools/compilers/aas/Brush.h"
#include "zxlib/Lexer.h"
#include "zxlib/math/Random.h"

namespace {

struct Setup {
	zxAASBoxSplit split{ 5000, 70 };
	std::vector<zxVec3> points;
	std::vector<zxVec3> ends;

	Setup() {
		zxRandom random(4321);
		for (int i = 0; i < 1024; i++) {
			const zxVec3 p(random.RandomFloat() * 4096.0f, random.RandomFloat() * 4096.0f,
						   random.RandomFloat() * 1024.0f);
			points.push_back(p);
			// Lines of up to 256 units: a few areas each.
			ends.push_back(p + zxVec3(random.CRandomFloat(), random.CRandomFloat(), random.CRandomFloat()) * 128.0f);
		}
	}
};

Setup &TheSetup() {
	static Setup *setup = [] {
		Setup *made = new Setup;
		zxBench::AtShutdown([made] { delete made; });
		return made;
	}();
	return *setup;
}

void BM_AASPointAreaNum(benchmark::State &state) {
	const Setup &s = TheSetup();
	for (auto _ : state) {
		int sum = 0;
		for (const zxVec3 &p : s.points) {
			sum += s.split.file.PointAreaNum(p);
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.points.size()));
}

void BM_AASPointAreaBrute(benchmark::State &state) {
	const Setup &s = TheSetup();
	for (auto _ : state) {
		int sum = 0;
		for (const zxVec3 &p : s.points) {
			sum += s.split.BruteForceAreaNum(p);
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.points.size()));
}

void BM_AASTrace(benchmark::State &state) {
	const Setup &s = TheSetup();
	int areas[32];
	for (auto _ : state) {
		int sum = 0;
		for (size_t i = 0; i < s.points.size(); i++) {
			aasTrace_t trace;
			trace.maxAreas = 32;
			trace.areas = areas;
			s.split.file.Trace(trace, s.points[i], s.ends[i]);
			sum += trace.lastAreaNum + trace.numAreas;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.points.size()));
}

const char *const BENCH_FILE = "maps/bench.aas48";

void WriteBenchFile() {
	static bool written = false;
	if (!written) {
		fileSystem = &TestFileSystem();
		zxLib::fileSystem = &TestFileSystem();
		TheSetup().split.file.Write(BENCH_FILE, 0);
		TestCommon().Reset();
		written = true;
	}
}

void BM_AASLoad(benchmark::State &state) {
	WriteBenchFile();
	for (auto _ : state) {
		zxAASFileLocal file;
		if (!file.Load(BENCH_FILE, 0) || file.GetNumAreas() != TheSetup().split.file.GetNumAreas()) {
			state.SkipWithError("the written file does not load whole");
			break;
		}
		TestCommon().Reset();
	}
}

void BM_AASTokenize(benchmark::State &state) {
	WriteBenchFile();
	for (auto _ : state) {
		zxLexer src(LEXFL_NOFATALERRORS | LEXFL_NOSTRINGESCAPECHARS | LEXFL_NOSTRINGCONCAT | LEXFL_ALLOWPATHNAMES);
		src.LoadFile(BENCH_FILE);
		zxToken token;
		double sum = 0.0;
		while (src.ReadToken(&token)) {
			if (token.type == TOKEN_NUMBER) {
				sum += strtod(token.c_str(), nullptr);
			}
		}
		benchmark::DoNotOptimize(sum);
	}
}

BENCHMARK(BM_AASPointAreaNum);
BENCHMARK(BM_AASPointAreaBrute);
BENCHMARK(BM_AASTrace);
NORV_BENCH_RATIO(BM_AASPointAreaNum, BM_AASPointAreaBrute);
NORV_BENCH_RATIO(BM_AASTrace, BM_AASPointAreaNum);
BENCHMARK(BM_AASLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AASTokenize)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATIO(BM_AASLoad, BM_AASTokenize);

} // namespace

//
// The navigation compiler's brush lists: merging a grid of touching boxes against one pass
// of the pairwise bounds test over the same list (the merge restarts its walk after every
// merge, yet should stay within ten such passes), and chopping overlapping boxes.
//

namespace {

// A square grid of n boxes of 64 units, spaced by step (64 touches, less overlaps).
zxBrushList BrushGrid(int n, float step) {
	const int side = static_cast<int>(sqrtf(static_cast<float>(n)));
	zxBrushList list;
	for (int i = 0; i < side; i++) {
		for (int j = 0; j < side; j++) {
			zxBrush *b = new zxBrush;
			b->FromBounds(zxBounds(zxVec3(i * step, j * step, 0), zxVec3(i * step + 64, j * step + 64, 64)));
			b->SetContents(1);
			list.AddToTail(b);
		}
	}
	return list;
}

// The compiler prints its counts; they go to the recording host.
void QuietCompiler() {
	common = &TestCommon();
	zxLib::common = &TestCommon();
}

void BM_BrushListMerge(benchmark::State &state) {
	QuietCompiler();
	zxBrushList grid = BrushGrid(static_cast<int>(state.range(0)), 64.0f);
	for (auto _ : state) {
		state.PauseTiming();
		std::unique_ptr<zxBrushList> list(grid.Copy());
		TestCommon().Reset();
		state.ResumeTiming();
		list->Merge(nullptr);
		state.PauseTiming();
		if (list->Num() != 1) {
			state.SkipWithError("the grid did not merge into one box");
		}
		list->Free();
		state.ResumeTiming();
	}
	grid.Free();
}

void BM_BrushBoundsPairs(benchmark::State &state) {
	zxBrushList grid = BrushGrid(static_cast<int>(state.range(0)), 64.0f);
	for (auto _ : state) {
		int touching = 0;
		for (const zxBrush *b1 = grid.Head(); b1; b1 = b1->Next()) {
			for (const zxBrush *b2 = b1->Next(); b2; b2 = b2->Next()) {
				touching += b1->GetBounds().IntersectsBounds(b2->GetBounds());
			}
		}
		benchmark::DoNotOptimize(touching);
	}
	grid.Free();
}

void BM_BrushListChop(benchmark::State &state) {
	QuietCompiler();
	zxBrushList grid = BrushGrid(static_cast<int>(state.range(0)), 48.0f);
	int pieces = 0;
	for (auto _ : state) {
		state.PauseTiming();
		std::unique_ptr<zxBrushList> list(grid.Copy());
		state.ResumeTiming();
		list->Chop(nullptr);
		state.PauseTiming();
		pieces = list->Num();
		list->Free();
		state.ResumeTiming();
	}
	state.counters["brushes"] = pieces;
	grid.Free();
}

BENCHMARK(BM_BrushListMerge)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrushBoundsPairs)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BrushListChop)->Arg(1024)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATIO(BM_BrushListMerge/1024, BM_BrushBoundsPairs/1024);

} // namespace

//
// The navigation compiler's brush BSP: build, portals, outside fill, merge and melt of grids
// of sealed rooms, one entity each; four times the rooms should take at most five times as
// long, the grid keeping the splitter search per cell.
//

#include "tests/tools/aas/AASRooms.h"
#include "tools/compilers/aas/BrushBSP.h"

namespace {

bool SameBrushContents(const zxBrush *b1, const zxBrush *b2) { return b1->GetContents() == b2->GetContents(); }

void BM_BrushBSP(benchmark::State &state) {
	QuietCompiler();
	const int rooms = static_cast<int>(state.range(0));
	const std::vector<zxBounds> boxes = RoomGridBoxes(rooms);
	std::vector<zxVec3> origins;
	for (int i = 0; i < rooms; i++) {
		origins.push_back(RoomOrigin(rooms, i) + zxVec3(128, 128, 24));
	}
	zxMapFile map;
	AddEntities(map, "info_player_start", origins);
	zxStrList classes;
	classes.Append("info_player_start");
	int leaves = 0;
	for (auto _ : state) {
		state.PauseTiming();
		TestCommon().Reset();
		zxBrushList list = BrushListOf(boxes);
		state.ResumeTiming();
		zxBrushBSP bsp;
		bsp.Build(list, 1, SameBrushContents, SameBrushContents);
		bsp.Portalize();
		if (!bsp.RemoveOutside(&map, 1, classes)) {
			state.SkipWithError("the rooms leak");
			break;
		}
		bsp.MergePortals(1);
		bsp.MeltPortals(1);
		leaves = bsp.GetInsideLeafNodes();
	}
	state.counters["inside"] = leaves;
}

BENCHMARK(BM_BrushBSP)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATIO(BM_BrushBSP/400, BM_BrushBSP/100);

} // namespace

//
// The navigation compiler's store of the 400 rooms' tree into a file: vertices found through
// the grid over x and y and edges through the sum of their vertices, against plain searches of
// the vertex and edge lists; both make the same file, which is checked first.
//

#include "tools/compilers/aas/AASBuild.h"

namespace {

struct StoreSetup {
	zxBrushBSP bsp;
	bool sealed = false;

	StoreSetup() {
		QuietCompiler();
		const int rooms = 400;
		std::vector<zxVec3> origins;
		for (int i = 0; i < rooms; i++) {
			origins.push_back(RoomOrigin(rooms, i) + zxVec3(128, 128, 24));
		}
		zxMapFile map;
		AddEntities(map, "info_player_start", origins);
		zxStrList classes;
		classes.Append("info_player_start");
		bsp.Build(BrushListOf(RoomGridBoxes(rooms)), 1, SameBrushContents, SameBrushContents);
		bsp.Portalize();
		sealed = bsp.RemoveOutside(&map, 1, classes);
		bsp.MergePortals(1);
		bsp.MeltPortals(1);
	}

	// A store marks the tree's portals and leaves with the file's numbers: cleared for the next.
	void Unmark() { Unmark_r(bsp.GetRootNode()); }
	static void Unmark_r(zxBrushBSPNode *node) {
		if (node == nullptr) {
			return;
		}
		node->SetAreaNum(0);
		for (zxBrushBSPPortal *p = node->GetPortals(); p != nullptr; p = p->NextOf(node)) {
			p->SetFaceNum(0);
		}
		Unmark_r(node->GetChild(0));
		Unmark_r(node->GetChild(1));
	}

	std::unique_ptr<zxAASFileLocal> Store(bool linear) {
		Unmark();
		zxAASBuild::SetStoreLinearSearch(linear);
		zxAASBuild build;
		build.StoreFile(bsp);
		zxAASBuild::SetStoreLinearSearch(false);
		return std::unique_ptr<zxAASFileLocal>(build.TakeFile());
	}
};

StoreSetup &TheStoreSetup() {
	static StoreSetup *setup = [] {
		StoreSetup *made = new StoreSetup;
		zxBench::AtShutdown([made] { delete made; });
		return made;
	}();
	return *setup;
}

bool SameFiles(const zxAASFileLocal &a, const zxAASFileLocal &b) {
	if (a.GetNumVertices() != b.GetNumVertices() || a.GetNumEdges() != b.GetNumEdges() ||
		a.GetNumEdgeIndexes() != b.GetNumEdgeIndexes() || a.GetNumFaces() != b.GetNumFaces() ||
		a.GetNumAreas() != b.GetNumAreas() || a.GetNumNodes() != b.GetNumNodes()) {
		return false;
	}
	for (int i = 0; i < a.GetNumVertices(); i++) {
		if (a.GetVertex(i) != b.GetVertex(i)) {
			return false;
		}
	}
	for (int i = 0; i < a.GetNumEdges(); i++) {
		if (a.GetEdge(i).vertexNum[0] != b.GetEdge(i).vertexNum[0] || a.GetEdge(i).vertexNum[1] != b.GetEdge(i).vertexNum[1]) {
			return false;
		}
	}
	for (int i = 0; i < a.GetNumEdgeIndexes(); i++) {
		if (a.GetEdgeIndex(i) != b.GetEdgeIndex(i)) {
			return false;
		}
	}
	return true;
}

void StoreBench(benchmark::State &state, bool linear) {
	StoreSetup &setup = TheStoreSetup();
	if (!setup.sealed) {
		state.SkipWithError("the rooms leak");
		return;
	}
	static const bool same = SameFiles(*setup.Store(false), *setup.Store(true));
	if (!same) {
		state.SkipWithError("the two stores make different files");
		return;
	}
	int areas = 0;
	for (auto _ : state) {
		state.PauseTiming();
		TestCommon().Reset();
		setup.Unmark();
		zxAASBuild::SetStoreLinearSearch(linear);
		state.ResumeTiming();
		zxAASBuild build;
		build.StoreFile(setup.bsp);
		areas = build.GetFile()->GetNumAreas();
	}
	zxAASBuild::SetStoreLinearSearch(false);
	state.counters["areas"] = areas;
}

void BM_AASStoreHashed(benchmark::State &state) {
	StoreBench(state, false);
}

void BM_AASStoreLinear(benchmark::State &state) {
	StoreBench(state, true);
}

BENCHMARK(BM_AASStoreHashed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AASStoreLinear)->Unit(benchmark::kMillisecond);
NORV_BENCH_RATIO(BM_AASStoreHashed, BM_AASStoreLinear);

} // namespace
