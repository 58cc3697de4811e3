// Clusters of hand-made files: groups joined by links, portal areas that join two groups,
// portals that are dropped (one open side, one cluster on both sides, three clusters) and
// the numbering of the areas within each cluster.

#include <set>
#include <string>

#include "tests/aas/support/AASTestFile.h"
#include "tests/tools/aas/AASBuildTest.h"
#include "tools/compilers/aas/AASReach.h"

namespace {

using AASClusters = aastest::AASBuildTest;

const int WALK = AREA_FLOOR | AREA_REACHABLE_WALK;

// Areas joined by faces (for the open-neighbour count) and by links both ways.
class zxClusterFile : public zxAASTestFile {
public:
	int Area(int flags = WALK, int contents = 0) { return AddArea(flags, contents, {}); }
	// A face between two areas and links both ways; call before Finish.
	void Join(int a, int b, bool links = true) {
		joins.push_back({ a, b });
		if (links) {
			AddReach(a, b);
			AddReach(b, a);
		}
	}
	// Gives each area its faces and threads the reversed links.
	void Finish() {
		std::vector<std::vector<int>> refs(static_cast<size_t>(Areas().Num()));
		for (const auto &j : joins) {
			const int face = AddFace(0, 0, {}, j.first, j.second);
			refs[static_cast<size_t>(j.first)].push_back(face);
			refs[static_cast<size_t>(j.second)].push_back(-face);
		}
		for (int i = 0; i < Areas().Num(); i++) {
			aasArea_t &area = Areas()[i];
			area.firstFace = FaceIndexes().Num();
			area.numFaces = static_cast<int>(refs[static_cast<size_t>(i)].size());
			for (const int r : refs[static_cast<size_t>(i)]) {
				FaceIndexes().Append(r);
			}
		}
		LinkReversedReachability();
	}

private:
	std::vector<std::pair<int, int>> joins;
};

// Every cluster numbers its reachable areas and portals 0 .. numReachableAreas - 1, then the rest.
void ExpectNumbered(const zxAASFile &file) {
	for (int c = 1; c < file.GetNumClusters(); c++) {
		SCOPED_TRACE(c);
		const aasCluster_t &cluster = file.GetCluster(c);
		std::set<int> reachable, all;
		for (int i = 1; i < file.GetNumAreas(); i++) {
			const aasArea_t &a = file.GetArea(i);
			if (a.cluster == c) {
				all.insert(a.clusterAreaNum);
				if (a.flags & (AREA_REACHABLE_WALK | AREA_REACHABLE_FLY)) {
					reachable.insert(a.clusterAreaNum);
				}
			}
		}
		for (int i = 0; i < cluster.numPortals; i++) {
			const aasPortal_t &p = file.GetPortal(file.GetPortalIndex(cluster.firstPortal + i));
			const int num = p.clusterAreaNum[p.clusters[0] == c ? 0 : 1];
			all.insert(num);
			if (file.GetArea(p.areaNum).flags & (AREA_REACHABLE_WALK | AREA_REACHABLE_FLY)) {
				reachable.insert(num);
			}
		}
		EXPECT_EQ(static_cast<int>(reachable.size()), cluster.numReachableAreas);
		EXPECT_EQ(static_cast<int>(all.size()), cluster.numAreas);
		if (!reachable.empty()) {
			EXPECT_EQ(*reachable.begin(), 0);
			EXPECT_EQ(*reachable.rbegin(), cluster.numReachableAreas - 1);
		}
	}
}

// The error a cluster build raises, empty when none.
std::string BuildError(zxAASFileLocal &file) {
	try {
		zxAASCluster cluster;
		cluster.Build(&file);
	} catch (const zxException &e) {
		return e.error;
	}
	return "";
}

TEST_F(AASClusters, WithoutPortalsEachLinkedGroupIsACluster) {
	zxClusterFile file;
	const int a = file.Area(), b = file.Area(), c = file.Area(), d = file.Area();
	const int lone = file.Area(0); // no reachable flag
	file.Join(a, b);
	file.Join(c, d);
	file.Finish();
	zxAASCluster cluster;
	ASSERT_TRUE(cluster.Build(&file));
	EXPECT_NE(host.printed.find("[Clustering]\n\r     0 invalid portals removed\n\r     1"), std::string::npos)
		<< host.printed;
	EXPECT_NE(host.printed.find("\r     1 portals\n     3 clusters\n"), std::string::npos) << host.printed;
	EXPECT_EQ(file.GetNumClusters(), 3);
	EXPECT_EQ(file.GetArea(a).cluster, 1);
	EXPECT_EQ(file.GetArea(b).cluster, 1);
	EXPECT_EQ(file.GetArea(c).cluster, 2);
	EXPECT_EQ(file.GetArea(d).cluster, 2);
	EXPECT_EQ(file.GetArea(lone).cluster, 0);
	ExpectNumbered(file);
}

TEST_F(AASClusters, APortalBetweenTwoGroupsJoinsTheirClusters) {
	zxClusterFile file;
	const int a = file.Area(), a2 = file.Area(), p = file.Area(WALK, AREACONTENTS_CLUSTERPORTAL), b = file.Area();
	file.Join(a, a2);
	file.Join(a2, p);
	file.Join(p, b);
	file.Finish();
	zxAASCluster cluster;
	ASSERT_TRUE(cluster.Build(&file));
	ASSERT_EQ(file.GetNumPortals(), 2);
	ASSERT_EQ(file.GetNumClusters(), 3);
	const aasPortal_t &portal = file.GetPortal(1);
	EXPECT_EQ(portal.areaNum, p);
	EXPECT_EQ(portal.clusters[0], 1);
	EXPECT_EQ(portal.clusters[1], 2);
	EXPECT_EQ(file.GetArea(p).cluster, -1);
	EXPECT_EQ(file.GetArea(b).cluster, 2);
	// the portal counts in both clusters, after their own areas
	EXPECT_EQ(portal.clusterAreaNum[0], 2);
	EXPECT_EQ(portal.clusterAreaNum[1], 1);
	EXPECT_EQ(file.GetCluster(1).numReachableAreas, 3);
	EXPECT_EQ(file.GetCluster(2).numReachableAreas, 2);
	EXPECT_NE(host.printed.find("     3 reachable areas in cluster 1\n"), std::string::npos) << host.printed;
	ExpectNumbered(file);
}

TEST_F(AASClusters, PortalsThatJoinOtherThanTwoClustersLoseTheirBit) {
	const struct {
		const char *name;
		int sides;      // clusters around the portal
		bool bypass;    // a link past the portal between the first two sides
		int clusters;   // dummy included
	} cases[] = {
		{ "one open neighbour", 1, false, 2 },
		{ "both sides one cluster", 2, true, 2 },
		{ "three clusters", 3, false, 2 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		host.printed.clear();
		zxClusterFile file;
		const int p = file.Area(WALK, AREACONTENTS_CLUSTERPORTAL | AREACONTENTS_WATER);
		std::vector<int> sides;
		for (int i = 0; i < c.sides; i++) {
			sides.push_back(file.Area());
			file.Join(p, sides.back());
		}
		if (c.bypass) {
			file.Join(sides[0], sides[1]);
		}
		file.Finish();
		zxAASCluster cluster;
		ASSERT_TRUE(cluster.Build(&file));
		EXPECT_FALSE(file.GetArea(p).contents & AREACONTENTS_CLUSTERPORTAL);
		EXPECT_TRUE(file.GetArea(p).contents & AREACONTENTS_WATER) << "other contents stay";
		EXPECT_EQ(file.GetNumPortals(), 1);
		EXPECT_EQ(file.GetNumClusters(), c.clusters);
		EXPECT_EQ(file.GetArea(p).cluster, 1) << "taken into the cluster";
		EXPECT_NE(host.printed.find(c.sides == 1 ? "\r     1 invalid portals removed\n" : "\r     0 invalid portals removed\n"),
				  std::string::npos)
			<< host.printed;
		ExpectNumbered(file);
	}
}

TEST_F(AASClusters, ALinkIntoAnotherClusterWithoutItsReverseIsAnError) {
	zxClusterFile file;
	const int a = file.Area(), b = file.Area();
	file.AddReach(b, a); // the reversed lists are never threaded
	EXPECT_EQ(BuildError(file), "cluster 2 touched cluster 1 at area 1\r\n");
	(void)a;
}

TEST_F(AASClusters, APortalAreaWithoutAPortalRecordIsAnError) {
	// portal records are made from area 1 on: the dummy area, marked as a portal between
	// two areas of a loaded file, has none
	zxClusterFile file;
	const int a = file.Area(), b = file.Area();
	file.Join(0, a);
	file.Join(0, b);
	file.Finish();
	file.Areas()[0].contents |= AREACONTENTS_CLUSTERPORTAL;
	EXPECT_EQ(BuildError(file), "no portal for area 0");
}

TEST_F(AASClusters, ASingleClusterHoldsEveryAreaWithTheReachableOnesFirst) {
	zxClusterFile file;
	const int a = file.Area(0), b = file.Area(), c = file.Area(WALK, AREACONTENTS_CLUSTERPORTAL);
	file.Finish();
	zxAASCluster cluster;
	ASSERT_TRUE(cluster.BuildSingleCluster(&file));
	ASSERT_EQ(file.GetNumClusters(), 2);
	EXPECT_EQ(file.GetCluster(1).numAreas, 4);
	EXPECT_EQ(file.GetCluster(1).numReachableAreas, 2);
	EXPECT_EQ(file.GetNumPortals(), 1);
	for (int i = 0; i < file.GetNumAreas(); i++) {
		EXPECT_EQ(file.GetArea(i).cluster, 1);
	}
	EXPECT_EQ(file.GetArea(b).clusterAreaNum, 0);
	EXPECT_EQ(file.GetArea(c).clusterAreaNum, 1);
	EXPECT_EQ(file.GetArea(0).clusterAreaNum, 2);
	EXPECT_EQ(file.GetArea(a).clusterAreaNum, 3);
	EXPECT_NE(host.printed.find("     1 portals\n     2 clusters\n"), std::string::npos) << host.printed;
}

// The portal areas in the order a depth-first recursion through the links first reaches
// them from the area given, each cluster's flood stopping at portals.
void RecursiveOrder(const zxAASFile &file, int areaNum, std::set<int> &seen, std::vector<int> &portals) {
	if (seen.count(areaNum)) {
		return;
	}
	seen.insert(areaNum);
	if (file.GetArea(areaNum).contents & AREACONTENTS_CLUSTERPORTAL) {
		portals.push_back(areaNum);
		return;
	}
	for (const zxReachability *r = file.GetArea(areaNum).reach; r; r = r->next) {
		RecursiveOrder(file, r->toAreaNum, seen, portals);
	}
	for (const zxReachability *r = file.GetArea(areaNum).rev_reach; r; r = r->rev_next) {
		RecursiveOrder(file, r->fromAreaNum, seen, portals);
	}
}

TEST_F(AASClusters, TheFloodReachesPortalsInTheOrderOfARecursion) {
	// a1 leads on to a2 and to portal pB; a2 leads on to portal pA: depth first meets pA
	// first, breadth first would meet pB first
	zxClusterFile file;
	const int a1 = file.Area(), a2 = file.Area();
	const int pA = file.Area(WALK, AREACONTENTS_CLUSTERPORTAL), pB = file.Area(WALK, AREACONTENTS_CLUSTERPORTAL);
	const int b1 = file.Area(), b2 = file.Area();
	file.Join(pB, b2);
	file.Join(pA, b1);
	file.Join(a2, pA);
	file.Join(a1, pB);
	file.Join(a1, a2);
	file.Finish();
	std::set<int> seen;
	std::vector<int> expected;
	RecursiveOrder(file, a1, seen, expected);
	ASSERT_EQ(expected, (std::vector<int>{ pA, pB }));

	zxAASCluster cluster;
	ASSERT_TRUE(cluster.Build(&file));
	ASSERT_EQ(file.GetNumPortals(), 3);
	const aasCluster_t &first = file.GetCluster(1);
	ASSERT_EQ(first.numPortals, 2);
	std::vector<int> order;
	for (int i = 0; i < first.numPortals; i++) {
		order.push_back(file.GetPortal(file.GetPortalIndex(first.firstPortal + i)).areaNum);
	}
	EXPECT_EQ(order, expected);
	EXPECT_EQ(file.GetArea(b1).cluster, 2);
	EXPECT_EQ(file.GetArea(b2).cluster, 3);
	ExpectNumbered(file);
}

} // namespace
