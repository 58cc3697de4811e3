// The render world's per-frame paths against the bare work under them: updating 1000
// entities with the records they already hold (the nothing-changed test) against a memcmp
// of the same 1000 records, and PointInArea on a tree of 1023 nodes over 1024 areas against
// a bare loop over the same node array.

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "renderer/ModelStatic.h"
#include "renderer/RenderLocal.h"

namespace {

// The render system over a scratch base folder made once, and an emptied world.
struct WorldRun {
	WorldRun() {
		zxBench::StartRendererOnce("renderworldbench", "_default { { map _default } }\n");
		world = static_cast<zxRenderWorldLocal *>(tr.AllocRenderWorld());
		world->InitFromMap("");
		box.InitEmpty("bench_box");
		box.SetBounds(zxBounds(zxVec3(-16, -16, -16), zxVec3(16, 16, 16)));
	}
	~WorldRun() {
		tr.FreeRenderWorld(world);
		tr.Shutdown();
	}

	// Entity i stands at (32 i, 0, 0).
	std::vector<renderEntity_t> Records(int count) {
		std::vector<renderEntity_t> records(static_cast<size_t>(count));
		for (int i = 0; i < count; i++) {
			renderEntity_t &re = records[static_cast<size_t>(i)];
			memset(&re, 0, sizeof(re));
			re.hModel = &box;
			re.origin.Set(32.0f * static_cast<float>(i), 0, 0);
			re.axis.Identity();
			re.shaderParms[0] = 1.0f;
		}
		return records;
	}

	zxRenderWorldLocal *world;
	zxRenderModelStatic box;
};

void BM_UpdateEntityDefUnchanged(benchmark::State &state) {
	WorldRun run;
	const int count = static_cast<int>(state.range(0));
	const std::vector<renderEntity_t> records = run.Records(count);
	for (int i = 0; i < count; i++) {
		run.world->AddEntityDef(&records[static_cast<size_t>(i)]);
	}
	for (auto _ : state) {
		for (int i = 0; i < count; i++) {
			run.world->UpdateEntityDef(i, &records[static_cast<size_t>(i)]);
		}
	}
	state.SetItemsProcessed(state.iterations() * count);
}

void BM_RecordMemcmp(benchmark::State &state) {
	WorldRun run;
	const int count = static_cast<int>(state.range(0));
	const std::vector<renderEntity_t> records = run.Records(count);
	const std::vector<renderEntity_t> stored = records;
	for (auto _ : state) {
		int same = 0;
		for (int i = 0; i < count; i++) {
			same += memcmp(&records[static_cast<size_t>(i)], &stored[static_cast<size_t>(i)], sizeof(renderEntity_t)) == 0;
		}
		benchmark::DoNotOptimize(same);
	}
	state.SetItemsProcessed(state.iterations() * count);
}

// A tree of 10 levels splitting x, y and z in turn at the middle of its cell of the
// 8192-unit cube; node i has children 2i + 1 and 2i + 2 and the leaves are the 1024 areas.
const int LEVELS = 10;
const int NODES = (1 << LEVELS) - 1;

void MakeTree(zxRenderWorldLocal *world) {
	world->FreeWorld();
	world->numPortalAreas = NODES + 1;
	world->portalAreas = static_cast<portalArea_t *>(
		R_ClearedStaticAlloc(world->numPortalAreas * static_cast<int>(sizeof(portalArea_t))));
	world->areaScreenRect = static_cast<zxScreenRect *>(
		R_ClearedStaticAlloc(world->numPortalAreas * static_cast<int>(sizeof(zxScreenRect))));
	world->SetupAreaRefs();
	world->numAreaNodes = NODES;
	world->areaNodes = static_cast<areaNode_t *>(R_ClearedStaticAlloc(NODES * static_cast<int>(sizeof(areaNode_t))));
	std::vector<zxBounds> cells(NODES);
	cells[0] = zxBounds(zxVec3(-4096, -4096, -4096), zxVec3(4096, 4096, 4096));
	for (int i = 0; i < NODES; i++) {
		int depth = 0;
		for (int n = i + 1; n > 1; n >>= 1) {
			depth++;
		}
		const int axis = depth % 3;
		const float mid = 0.5f * (cells[i][0][axis] + cells[i][1][axis]);
		areaNode_t &node = world->areaNodes[i];
		node.plane.Zero();
		node.plane[axis] = 1.0f;
		node.plane[3] = -mid;
		for (int side = 0; side < 2; side++) {
			const int child = 2 * i + 1 + side;
			if (child < NODES) {
				node.children[side] = child;
				cells[child] = cells[i];
				cells[child][side == 0 ? 0 : 1][axis] = mid;
			} else {
				node.children[side] = -1 - (child - NODES);
			}
		}
	}
	world->CommonChildrenArea_r(&world->areaNodes[0]);
}

std::vector<zxVec3> Points() {
	std::mt19937 rng(39);
	std::uniform_real_distribution<float> u(-4000.0f, 4000.0f);
	std::vector<zxVec3> points(4096);
	for (zxVec3 &p : points) {
		p.Set(u(rng), u(rng), u(rng));
	}
	return points;
}

void BM_PointInArea(benchmark::State &state) {
	WorldRun run;
	MakeTree(run.world);
	const std::vector<zxVec3> points = Points();
	for (auto _ : state) {
		int sum = 0;
		for (const zxVec3 &p : points) {
			sum += run.world->PointInArea(p);
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}

void BM_PlainTreeWalk(benchmark::State &state) {
	WorldRun run;
	MakeTree(run.world);
	const areaNode_t *nodes = run.world->areaNodes;
	const std::vector<zxVec3> points = Points();
	for (auto _ : state) {
		int sum = 0;
		for (const zxVec3 &p : points) {
			int n = 0;
			while (n >= 0) {
				const zxPlane &plane = nodes[n].plane;
				n = nodes[n].children[plane[0] * p.x + plane[1] * p.y + plane[2] * p.z + plane[3] > 0.0f ? 0 : 1];
			}
			sum += -1 - n;
		}
		benchmark::DoNotOptimize(sum);
	}
	state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}

} // namespace

BENCHMARK(BM_UpdateEntityDefUnchanged)->Arg(1000);
BENCHMARK(BM_RecordMemcmp)->Arg(1000);
BENCHMARK(BM_PointInArea);
BENCHMARK(BM_PlainTreeWalk);
NORV_BENCH_RATIO(BM_UpdateEntityDefUnchanged, BM_RecordMemcmp);
NORV_BENCH_RATIO(BM_PointInArea, BM_PlainTreeWalk);
