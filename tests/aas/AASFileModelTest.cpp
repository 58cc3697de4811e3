// The navigation file's records and life cycle: flag values, placeholders, reversed links,
// reachability copies, the routing and size reports, and release of what the file owns.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/aas/support/AASTestFile.h"
#include "tests/support/TestHost.h"

namespace {

class AASFileModel : public ::testing::Test {
protected:
	// The log in TestCommon is shared between tests, so without the reset the exact text
	// comparisons would include output from an earlier one.
	void SetUp() override { TestCommon().Reset(); }
};

TEST_F(AASFileModel, FlagContentsAndTravelValues) {
	// The expected values are plain numbers, so renumbering a constant fails here even when all
	// code that uses it still agrees with itself.
	const struct {
		const char *name;
		int value;
		int expected;
	} values[] = {
		{ "AREA_FLOOR", AREA_FLOOR, 1 }, { "AREA_GAP", AREA_GAP, 2 }, { "AREA_LEDGE", AREA_LEDGE, 4 },
		{ "AREA_FOOTHOLD", AREA_FOOTHOLD, 8 }, { "AREA_LIQUID", AREA_LIQUID, 16 },
		{ "AREA_CROUCH", AREA_CROUCH, 32 }, { "AREA_REACHABLE_WALK", AREA_REACHABLE_WALK, 64 },
		{ "AREA_REACHABLE_FLY", AREA_REACHABLE_FLY, 128 }, { "FACE_SOLID", FACE_SOLID, 1 },
		{ "FACE_FOOTHOLD", FACE_FOOTHOLD, 2 }, { "FACE_FLOOR", FACE_FLOOR, 4 },
		{ "AREACONTENTS_SOLID", AREACONTENTS_SOLID, 1 }, { "AREACONTENTS_WATER", AREACONTENTS_WATER, 2 },
		{ "AREACONTENTS_CLUSTERPORTAL", AREACONTENTS_CLUSTERPORTAL, 4 },
		{ "AREACONTENTS_OBSTACLE", AREACONTENTS_OBSTACLE, 8 }, { "AREACONTENTS_BBOX_BIT", AREACONTENTS_BBOX_BIT, 24 },
		{ "TFL_WALK", TFL_WALK, 2 }, { "TFL_WALKOFFLEDGE", TFL_WALKOFFLEDGE, 8 },
		{ "TFL_BARRIERJUMP", TFL_BARRIERJUMP, 16 }, { "TFL_SWIM", TFL_SWIM, 128 },
		{ "TFL_WATERJUMP", TFL_WATERJUMP, 256 }, { "TFL_FLY", TFL_FLY, 2048 },
		{ "TFL_SPECIAL", TFL_SPECIAL, 4096 }, { "TFL_WATER", TFL_WATER, 2097152 }, { "TFL_AIR", TFL_AIR, 4194304 },
	};
	for (const auto &v : values) {
		// The name is streamed because one line checks the whole table and would not tell which
		// row failed.
		EXPECT_EQ(v.value, v.expected) << v.name;
	}
}

TEST_F(AASFileModel, FreshFileIsEmptyAndClustersRestartAtTheirPlaceholders) {
	zxAASFileLocal file;
	// Counts are not negative, so a sum of 0 means that each one is 0.
	EXPECT_EQ(file.GetNumPlanes() + file.GetNumVertices() + file.GetNumEdges() + file.GetNumEdgeIndexes() +
				  file.GetNumFaces() + file.GetNumFaceIndexes() + file.GetNumAreas() + file.GetNumNodes() +
				  file.GetNumPortals() + file.GetNumPortalIndexes() + file.GetNumClusters(),
			  0);
	file.DeleteReachabilities();
	file.DeleteClusters();
	ASSERT_EQ(file.GetNumPortals(), 1);
	ASSERT_EQ(file.GetNumClusters(), 1);
	EXPECT_EQ(file.GetNumPortalIndexes(), 0);
	const aasPortal_t &p = file.GetPortal(0);
	// The OR of the fields is 0 only if each field is 0, which covers the whole record in one
	// check.
	EXPECT_EQ(p.areaNum | p.clusters[0] | p.clusters[1] | p.clusterAreaNum[0] | p.clusterAreaNum[1] |
				  p.maxAreaTravelTime,
			  0);
	const aasCluster_t &c = file.GetCluster(0);
	EXPECT_EQ(c.numAreas | c.numReachableAreas | c.numPortals | c.firstPortal, 0);

	// Again on a file with clusters: exactly the placeholders remain.
	zxAASTestFile filled;
	filled.Clusters().Append(aasCluster_t{ 3, 2, 1, 0 });
	filled.Portals().Append(aasPortal_t{ 1, { 1, 2 }, { 1, 1 }, 5 });
	filled.DeleteClusters();
	// The second call shows that placeholders do not pile up: the counts must stay at 1 and not
	// grow to 2.
	filled.DeleteClusters();
	EXPECT_EQ(filled.GetNumPortals(), 1);
	EXPECT_EQ(filled.GetNumClusters(), 1);
	// The appended portal had area 1, so 0 shows that the placeholder is the one that remains.
	EXPECT_EQ(filled.GetPortal(0).areaNum, 0);
}

TEST_F(AASFileModel, ReversedLinksRunOppositeToTheVisit) {
	zxAASTestFile file;
	// Index 0 is already taken, so the three added areas are numbered 1 to 3.
	for (int i = 0; i < 3; i++) {
		file.AddArea(0, 0, {});
	}
	zxReachability *from1 = file.AddReach(1, 3);
	zxReachability *from2 = file.AddReach(2, 3);
	zxReachability *back = file.AddReach(3, 1);
	file.LinkReversedReachability();
	// Areas are visited in ascending order and each link goes to the head of its target's list.
	// The link from area 1 enters first and the one from area 2 is put before it, giving from2,
	// from1, null.
	EXPECT_EQ(file.GetArea(3).rev_reach, from2);
	EXPECT_EQ(from2->rev_next, from1);
	EXPECT_EQ(from1->rev_next, nullptr);
	EXPECT_EQ(file.GetArea(1).rev_reach, back);
	EXPECT_EQ(file.GetArea(2).rev_reach, nullptr);
	EXPECT_EQ(file.NumReachabilities(), 3);

	file.DeleteReachabilities();
	EXPECT_EQ(file.NumReachabilities(), 0);
	for (int i = 0; i < file.GetNumAreas(); i++) {
		EXPECT_EQ(file.GetArea(i).reach, nullptr);
		EXPECT_EQ(file.GetArea(i).rev_reach, nullptr);
	}
}

TEST_F(AASFileModel, CopyBaseCopiesOnlyTheMovement) {
	zxReachability from;
	from.travelType = TFL_BARRIERJUMP;
	from.toAreaNum = 7;
	from.fromAreaNum = 8;
	from.start = zxVec3(1, 2, 3);
	from.end = zxVec3(4, 5, 6);
	from.edgeNum = 9;
	from.travelTime = 10;
	from.number = 11;
	from.disableCount = 12;
	// Points to itself so that a wrongly copied link differs from the null expected in the target.
	from.next = &from;
	from.rev_next = &from;
	unsigned short times[1] = { 0 };
	from.areaTravelTimes = times;

	zxReachability to;
	// The fields that must survive the copy get values different from the source, so overwriting
	// any of them is noticed.
	to.fromAreaNum = 1;
	to.number = 2;
	to.disableCount = 3;
	to.next = nullptr;
	to.rev_next = nullptr;
	to.areaTravelTimes = nullptr;
	to.CopyBase(from);
	EXPECT_EQ(to.travelType, TFL_BARRIERJUMP);
	EXPECT_EQ(to.toAreaNum, 7);
	EXPECT_EQ(to.start, zxVec3(1, 2, 3));
	EXPECT_EQ(to.end, zxVec3(4, 5, 6));
	EXPECT_EQ(to.edgeNum, 9);
	EXPECT_EQ(to.travelTime, 10);
	EXPECT_EQ(to.fromAreaNum, 1);
	EXPECT_EQ(to.number, 2);
	EXPECT_EQ(to.disableCount, 3);
	EXPECT_EQ(to.next, nullptr);
	EXPECT_EQ(to.rev_next, nullptr);
	EXPECT_EQ(to.areaTravelTimes, nullptr);
}

TEST_F(AASFileModel, ReportsCountRoutingAndSize) {
	zxAASTestFile file;
	file.AddArea(0, 0, {});
	file.AddArea(0, 0, {});
	file.AddReach(1, 2);
	file.AddReach(2, 1);
	// Leaves one placeholder cluster and one portal. With the two of each appended below there are
	// three, and the reachable areas are 0 + 3 + 4 = 7. The cache is (9 + 16 + 7 * 3) * 3 = 138
	// bytes, which shifts down to 0 KB.
	file.DeleteClusters();
	file.Clusters()[0].numReachableAreas = 0;
	file.Clusters().Append(aasCluster_t{ 3, 3, 0, 0 });
	file.Clusters().Append(aasCluster_t{ 4, 4, 0, 0 });
	file.Portals().Append(aasPortal_t{});
	file.Portals().Append(aasPortal_t{});
	file.ReportRoutingEfficiency();
	EXPECT_EQ(TestCommon().printed, "     7 reachable areas\n"
									"     2 reachabilities\n"
									"     0 KB max routing cache\n");

	// 100 areas in each of 4 clusters and 10 portals: (4 * 10000 + 400 * 10) * 3 >> 10 = 128 KB.
	TestCommon().Reset();
	file.Clusters()[1].numReachableAreas = 100;
	file.Clusters()[2].numReachableAreas = 100;
	file.Clusters().Append(aasCluster_t{ 100, 100, 0, 0 });
	file.Clusters().Append(aasCluster_t{ 100, 100, 0, 0 });
	// Seven more portals join the three already there to make the ten used in the sum above.
	for (int i = 0; i < 7; i++) {
		file.Portals().Append(aasPortal_t{});
	}
	file.ReportRoutingEfficiency();
	EXPECT_NE(TestCommon().printed.find("   400 reachable areas\n"), std::string::npos);
	EXPECT_NE(TestCommon().printed.find("   128 KB max routing cache\n"), std::string::npos);

	// A two-node tree: the info starts with size, areas and depth, then the routing lines.
	file.AddBoxShell(zxBounds(zxVec3(0, 0, 0), zxVec3(8, 8, 8)), -1);
	TestCommon().Reset();
	file.PrintInfo();
	char head[128];
	// The size is taken from the file itself, so the test does not depend on record sizes. The 3
	// areas are the two added ones and area 0.
	snprintf(head, sizeof(head), "%6d KB file size\n%6d areas\n%6d max tree depth\n", file.MemorySize() >> 10, 3, 6);
	EXPECT_EQ(TestCommon().printed.substr(0, strlen(head)), head);
	// The search starts behind the head, so the routing lines must follow it.
	EXPECT_NE(TestCommon().printed.find("   400 reachable areas\n", strlen(head)), std::string::npos);
	EXPECT_GT(file.MemorySize(), 0);
}

TEST_F(AASFileModel, DestroyingAFileReleasesEveryReachability) {
	// Clean under the leak checker: the special records' dictionaries go with them.
	zxAASTestFile *file = new zxAASTestFile;
	file->AddArea(0, 0, {});
	file->AddArea(0, 0, {});
	// The cast relies on AddReach creating the derived record when the travel type is TFL_SPECIAL.
	zxReachability_Special *special = static_cast<zxReachability_Special *>(file->AddReach(1, 2, TFL_SPECIAL));
	// A value too long for in-place string storage needs its own heap block, which leaks if the
	// record is deleted without running the dictionary's destructor.
	special->dict.Set("action", "a long enough value to live on the heap rather than inside the string");
	special->dict.Set("target", "elevator_1");
	file->AddReach(2, 1, TFL_WALK);
	file->AddReach(2, 1, TFL_SPECIAL);
	// Each record now hangs in two lists, the forward one and the reversed one, yet must be freed
	// only once.
	file->LinkReversedReachability();
	// There is no expectation to check: a leak or a double release shows up only in the memory
	// checker.
	delete file;
}

} // namespace
