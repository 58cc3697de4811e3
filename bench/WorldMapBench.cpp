// Map render files and the view flood against the bare work under them: loading a generated
// grid of N rooms against tokenising the same file with the lexer alone, and flooding a view
// through the doors of a 10 x 10 grid against a plain breadth-first walk of its areas.

#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "framework/FileSystem.h"
#include "renderer/RenderLocal.h"
#include "tests/support/FloodView.h"
#include "zxlib/Lexer.h"
#include "zxlib/Lib.h"

namespace {

const float CELL = 256.0f;
const float HEIGHT = 128.0f;
// Each door leaves 16 units of wall on either side and 32 above.
const float DOOR_EDGE = 16.0f;
const float DOOR_TOP = 96.0f;

struct gridNode_t {
	int axis; // 0 splits columns, 1 rows
	float at;
	int children[2];
};

// The tree of the cells [c0, c1) x [r0, r1) in pre-order: columns are split first; a single
// cell is its area. Returns the child value of the subtree's root.
int BuildTree(std::vector<gridNode_t> &nodes, int columns, int c0, int c1, int r0, int r1) {
	if (c1 - c0 == 1 && r1 - r0 == 1) {
		return -1 - (r0 * columns + c0);
	}
	const int self = static_cast<int>(nodes.size());
	nodes.push_back(gridNode_t{});
	int front, back;
	if (c1 - c0 > 1) {
		const int mid = (c0 + c1) / 2;
		front = BuildTree(nodes, columns, c0, mid, r0, r1);
		back = BuildTree(nodes, columns, mid, c1, r0, r1);
		nodes[static_cast<size_t>(self)] = gridNode_t{ 0, mid * CELL, { front, back } };
	} else {
		const int mid = (r0 + r1) / 2;
		front = BuildTree(nodes, columns, c0, c1, r0, mid);
		back = BuildTree(nodes, columns, c0, c1, mid, r1);
		nodes[static_cast<size_t>(self)] = gridNode_t{ 1, mid * CELL, { front, back } };
	}
	return self;
}

// A grid of columns x rows rooms of CELL x CELL x HEIGHT, each room's area model one floor
// quad, with a door into each neighbour.
std::string GridMap(int columns, int rows) {
	const int numAreas = columns * rows;
	std::string text = "mapProcFile003\n";
	for (int r = 0; r < rows; r++) {
		for (int c = 0; c < columns; c++) {
			const float x0 = c * CELL, y0 = r * CELL, x1 = x0 + CELL, y1 = y0 + CELL;
			text += va("model { \"_area%i\" 1 { \"bench/floor\" 4 6 ( %g %g 0 0 0 0 0 1 ) ( %g %g 0 1 0 0 0 1 ) "
					   "( %g %g 0 1 1 0 0 1 ) ( %g %g 0 0 1 0 0 1 ) 0 2 1 0 3 2 } }\n",
					   r * columns + c, x0, y0, x1, y0, x1, y1, x0, y1);
		}
	}
	std::string portals;
	int numPortals = 0;
	for (int r = 0; r < rows; r++) {
		for (int c = 0; c < columns; c++) {
			const int area = r * columns + c;
			const float x0 = c * CELL + DOOR_EDGE, x1 = (c + 1) * CELL - DOOR_EDGE;
			const float y0 = r * CELL + DOOR_EDGE, y1 = (r + 1) * CELL - DOOR_EDGE;
			if (c + 1 < columns) {
				// facing the lower x
				const float x = (c + 1) * CELL;
				portals += va("4 %i %i ( %g %g 0 ) ( %g %g 0 ) ( %g %g %g ) ( %g %g %g )\n", area, area + 1, x, y0,
							  x, y1, x, y1, DOOR_TOP, x, y0, DOOR_TOP);
				numPortals++;
			}
			if (r + 1 < rows) {
				// facing the lower y
				const float y = (r + 1) * CELL;
				portals += va("4 %i %i ( %g %g 0 ) ( %g %g %g ) ( %g %g %g ) ( %g %g 0 )\n", area, area + columns, x0,
							  y, x0, y, DOOR_TOP, x1, y, DOOR_TOP, x1, y);
				numPortals++;
			}
		}
	}
	text += va("interAreaPortals { %i %i\n", numAreas, numPortals) + portals + "}\n";
	std::vector<gridNode_t> nodes;
	BuildTree(nodes, columns, 0, columns, 0, rows);
	text += va("nodes { %i\n", static_cast<int>(nodes.size()));
	for (const gridNode_t &n : nodes) {
		// the lower cells are in front
		text += va("( %i %i 0 %g ) %i %i\n", n.axis == 0 ? -1 : 0, n.axis == 1 ? -1 : 0, n.at, n.children[0],
				   n.children[1]);
	}
	text += "}\n";
	return text;
}

// The render system over a scratch base folder made once, and a world.
struct MapRun {
	MapRun() {
		zxBench::StartRendererOnce("worldmapbench", "_default { { map _default } }\nbench/floor { }\n");
		world = static_cast<zxRenderWorldLocal *>(tr.AllocRenderWorld());
	}
	~MapRun() {
		tr.viewDef = nullptr;
		tr.FreeRenderWorld(world);
		tr.Shutdown();
	}
	// Writes maps/NAME.proc under the save path.
	static void Write(const char *name, const std::string &text) {
		fileSystem->WriteFile(va("maps/%s.proc", name), text.data(), static_cast<int>(text.size()));
	}

	zxRenderWorldLocal *world;
};

void BM_InitFromMap(benchmark::State &state) {
	MapRun run;
	const int numAreas = static_cast<int>(state.range(0));
	const std::string text = GridMap(10, numAreas / 10);
	MapRun::Write("grid", text);
	for (auto _ : state) {
		// a name it does not hold, so that the file is read again
		run.world->mapName.Clear();
		if (!run.world->InitFromMap("maps/grid") || run.world->NumAreas() != numAreas) {
			state.SkipWithError("the generated map did not load");
			break;
		}
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_LexOnly(benchmark::State &state) {
	MapRun run;
	const std::string text = GridMap(10, static_cast<int>(state.range(0)) / 10);
	for (auto _ : state) {
		zxLexer src(LEXFL_NOSTRINGCONCAT | LEXFL_NODOLLARPRECOMPILE);
		src.LoadMemory(text.data(), static_cast<int>(text.size()), "maps/grid.proc");
		zxToken token;
		int count = 0;
		while (src.ReadToken(&token)) {
			count++;
		}
		benchmark::DoNotOptimize(count);
	}
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// The 10 x 10 grid loaded, and a view from the middle of the first room looking across the
// grid's diagonal.
struct GridRun : MapRun {
	GridRun() {
		Write("grid100", GridMap(10, 10));
		world->InitFromMap("maps/grid100");
		view = FloodTestView(world, zxVec3(CELL / 2, CELL / 2, 48), zxAngles(0, 45, 0).ToMat3());
	}
	viewDef_t *view;
};

void BM_FlowViewThroughPortals(benchmark::State &state) {
	GridRun run;
	for (auto _ : state) {
		// The same view again: its entity records are made once and reused.
		run.world->FlowViewThroughPortals(run.view->renderView.vieworg, 5, run.view->frustum);
	}
	int reached = 0;
	for (int i = 0; i < run.world->NumAreas(); i++) {
		reached += run.world->portalAreas[i].viewCount == tr.viewCount;
	}
	state.counters["areas"] = reached;
}

void BM_AreaGraphBFS(benchmark::State &state) {
	GridRun run;
	const int numAreas = run.world->NumAreas();
	std::vector<int> queue(static_cast<size_t>(numAreas));
	std::vector<int> mark(static_cast<size_t>(numAreas), 0);
	int stamp = 0;
	int reached = 0;
	for (auto _ : state) {
		stamp++;
		int head = 0, tail = 0;
		queue[tail++] = run.view->areaNum;
		mark[static_cast<size_t>(run.view->areaNum)] = stamp;
		while (head < tail) {
			const int area = queue[static_cast<size_t>(head++)];
			for (const portal_t *p = run.world->portalAreas[area].portals; p != nullptr; p = p->next) {
				if (mark[static_cast<size_t>(p->intoArea)] != stamp) {
					mark[static_cast<size_t>(p->intoArea)] = stamp;
					queue[static_cast<size_t>(tail++)] = p->intoArea;
				}
			}
		}
		reached = tail;
		benchmark::DoNotOptimize(reached);
	}
	state.counters["areas"] = reached;
}

} // namespace

BENCHMARK(BM_InitFromMap)->Arg(100)->Arg(1000);
BENCHMARK(BM_LexOnly)->Arg(100)->Arg(1000);
BENCHMARK(BM_FlowViewThroughPortals);
BENCHMARK(BM_AreaGraphBFS);
NORV_BENCH_RATIO(BM_InitFromMap, BM_LexOnly);
NORV_BENCH_RATIO(BM_FlowViewThroughPortals, BM_AreaGraphBFS);
