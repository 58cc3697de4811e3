// A compiled map routes: the two rooms of tworooms, loaded as the game module would load
// them, lie in two clusters joined by the door, and the shortest way along the links from
// one room to the other goes through the door and is not much longer than the straight line.

#include <map>
#include <memory>
#include <queue>
#include <set>

#include "aas/AASFileManager.h"
#include "tests/tools/aas/AASCompiled.h"

namespace {

using namespace aastest;

using AASRoute = AASBuildTest;

// The shortest way from start in startArea to goal in goalArea along the links, each leg
// from the last point to a link's start, then to its end; the areas it passes.
float ShortestRoute(const zxAASFile &file, const zxVec3 &start, int startArea, const zxVec3 &goal, int goalArea,
					std::vector<int> &areas) {
	// states are links (by pointer) plus the start; the cost to reach a link's end
	using state_t = std::pair<float, const zxReachability *>;
	std::priority_queue<state_t, std::vector<state_t>, std::greater<state_t>> open;
	std::map<const zxReachability *, float> cost;
	std::map<const zxReachability *, const zxReachability *> previous;
	for (const zxReachability *r = file.GetArea(startArea).reach; r; r = r->next) {
		const float c = (r->start - start).Length() + (r->end - r->start).Length();
		cost[r] = c;
		previous[r] = nullptr;
		open.push({ c, r });
	}
	float best = startArea == goalArea ? (goal - start).Length() : 1e30f;
	const zxReachability *bestLast = nullptr;
	std::set<const zxReachability *> done;
	while (!open.empty()) {
		const state_t top = open.top();
		open.pop();
		if (done.count(top.second)) {
			continue;
		}
		done.insert(top.second);
		const zxReachability *r = top.second;
		if (r->toAreaNum == goalArea) {
			const float total = top.first + (goal - r->end).Length();
			if (total < best) {
				best = total;
				bestLast = r;
			}
		}
		for (const zxReachability *n = file.GetArea(r->toAreaNum).reach; n; n = n->next) {
			const float c = top.first + (n->start - r->end).Length() + (n->end - n->start).Length();
			if (!cost.count(n) || c < cost[n]) {
				cost[n] = c;
				previous[n] = r;
				open.push({ c, n });
			}
		}
	}
	areas.clear();
	for (const zxReachability *r = bestLast; r; r = previous[r]) {
		areas.push_back(r->toAreaNum);
	}
	areas.push_back(startArea);
	return best;
}

TEST_F(AASRoute, TheTwoRoomsAreTwoClustersAndTheWayBetweenPassesTheDoor) {
	Dmap("tworooms");
	zxAASBuild build;
	zxAASSettings settings = PlayerSettings();
	settings.noOptimize = false;
	ASSERT_TRUE(build.Build("maps/tworooms", &settings)) << host.printed;
	zxMapFile map;
	ASSERT_TRUE(map.Parse("maps/tworooms.map", false, false));

	AAS_InstallServices(); // the manager the game module is handed
	std::unique_ptr<zxAASFile> file(AASFileManager->LoadAAS("maps/tworooms.aas48", map.GetGeometryCRC()));
	ASSERT_TRUE(file) << host.printed;
	ASSERT_EQ(file->GetNumPortals(), 2) << "the door and the dummy";
	ASSERT_EQ(file->GetNumClusters(), 3);
	const aasPortal_t &door = file->GetPortal(1);
	EXPECT_TRUE(file->GetArea(door.areaNum).contents & AREACONTENTS_CLUSTERPORTAL);
	EXPECT_EQ(door.clusters[0], 1);
	EXPECT_EQ(door.clusters[1], 2);

	const zxVec3 a(32, 128, 24), b(480, 128, 24);
	const int areaA = file->PointAreaNum(a), areaB = file->PointAreaNum(b);
	ASSERT_GT(areaA, 0);
	ASSERT_GT(areaB, 0);
	const std::set<int> clusters = { file->GetArea(areaA).cluster, file->GetArea(areaB).cluster };
	EXPECT_EQ(clusters, (std::set<int>{ 1, 2 }));

	std::vector<int> passed;
	const float route = ShortestRoute(*file, a, areaA, b, areaB, passed);
	const float straight = (b - a).Length();
	EXPECT_GE(route, straight - 0.01f);
	EXPECT_LE(route, straight * 1.5f);
	EXPECT_NE(std::find(passed.begin(), passed.end(), door.areaNum), passed.end()) << "through the door";
}

} // namespace
