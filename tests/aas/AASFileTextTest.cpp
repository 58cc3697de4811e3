// Navigation files as text: the exact text of a small file, write and load giving the same
// lists back, and damaged files refused with their warning.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/aas/support/AASFileTest.h"
#include "tests/aas/support/AASTestFile.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"

namespace {

// Checks the text form of navigation files by writing hand-built lists, loading the text back and
// comparing both sides. A small two-area file serves as the common subject, built in memory by one
// helper and read from a fixture on disk by another, so either side can expose a change in the
// other. Written files land in the test file system under a map name, and a later Load of that
// name picks them up. Messages collect in the shared test host, so a test that looks at one step's
// output resets the host before that step. Damaged and unusual inputs are made by replacing pieces
// of the fixture's text, which ties those tests to its exact rows.
const unsigned int CRC = 1234567890u;

// Two areas on either side of the plane x = 8, sharing one floor face of one edge run both
// ways; area 1 holds water and a special reachability, area 2 is a cluster portal.
void MakeSmallFile(zxAASTestFile &f) {
	// The plane gets number 0 and its reversed twin number 1, which is why the text says "planes
	// 2" after a single call.
	const int plane = f.AddPlane(zxVec3(1, 0, 0), 8);
	// Negative zero is there for the text, which must read "-0 0.5 2". A comparison of values
	// could not notice a lost sign, since -0 equals 0.
	const int v0 = f.AddVertex(zxVec3(-0.0f, 0.5f, 2));
	const int v1 = f.AddVertex(zxVec3(8, 0.5f, -1066));
	// Edge 0 is the reserved zero edge, so this one gets number 1. Listing it as edge and -edge
	// gives the edge index the two entries 1 and -1.
	const int edge = f.EdgeRef(v0, v1);
	const int face = f.AddFace(plane, FACE_FLOOR, { edge, -edge }, 1, 2);
	f.AddArea(AREA_FLOOR | AREA_REACHABLE_WALK, AREACONTENTS_WATER, { face });
	f.AddArea(AREA_FLOOR, 0, { -face });
	// Set directly on the area rows. A positive cluster is the one the area lies in; -1 marks area
	// 2 as portal 1, with its number kept in clusterAreaNum.
	f.Areas()[1].cluster = 1;
	f.Areas()[2].cluster = -1;
	f.Areas()[2].clusterAreaNum = 1;
	// Negative children are areas: the front side, x >= 8, leads to area 2 and the back side to
	// area 1.
	f.AddNode(plane, -2, -1);
	// AddReach puts each new entry at the head of the area's list, so area 1 ends up with the
	// special one first and the walk second. The different travel times, 5 and 7, tell them apart
	// in the text.
	for (int type : { TFL_WALK, TFL_SPECIAL }) {
		zxReachability *reach = f.AddReach(1, 2, type);
		reach->start = zxVec3(1, 2, 3);
		reach->end = zxVec3(9, 2, 3);
		reach->edgeNum = edge;
		reach->travelTime = type == TFL_WALK ? 5 : 7;
		if (type == TFL_SPECIAL) {
			zxReachability_Special *special = static_cast<zxReachability_Special *>(reach);
			special->dict.Set("name", "door");
			special->dict.Set("path", "a\\b");
		}
	}
	f.AddReach(2, 1);
	// Leaves one zero portal and one zero cluster, so the entries appended next become number 1,
	// the number the areas above refer to. It has to run before the appends.
	f.DeleteClusters();
	aasPortal_t portal = { 2, { 1, 1 }, { 0, 1 }, 0 };
	f.Portals().Append(portal);
	f.PortalIndexes().Append(1);
	// The struct holds the portal count before the first portal, while the text has them the other
	// way round: this entry is written as "1 ( 2 2 0 1 )".
	f.Clusters().Append(aasCluster_t{ 2, 2, 1, 0 });
}

// That file's exact text (the fuzz seeds and the text tool start from it too).
const std::string &SmallText() {
	// Read once, on the first call. The path is relative to the working directory, and a file that
	// cannot be opened yields an empty string rather than an error, so callers have to notice that
	// themselves. Binary mode keeps line ends as they are on disk.
	static const std::string text = [] {
		std::ifstream in("aas/fixtures/small.aas48", std::ios::binary);
		std::stringstream ss;
		ss << in.rdbuf();
		return ss.str();
	}();
	return text;
}

// Follows the next links from the head of the area's leaving list, so the result keeps list order.
// The pointers belong to the file and must not outlive it.
std::vector<const zxReachability *> Reaches(const zxAASFile &f, int area) {
	std::vector<const zxReachability *> list;
	for (const zxReachability *r = f.GetArea(area).reach; r != nullptr; r = r->next) {
		list.push_back(r);
	}
	return list;
}

// Each count is asserted before its rows are read, so a shorter list in b is never indexed past
// its end. Such an assertion leaves only this helper; the calling test goes on. Reachabilities,
// centres, bounds and travel flags are left to the caller, because loading reverses the first and
// the area row does not hold the others.
void ExpectSameLists(const zxAASFile &a, const zxAASFile &b) {
	ASSERT_EQ(a.GetNumPlanes(), b.GetNumPlanes());
	for (int i = 0; i < a.GetNumPlanes(); i++) {
		for (int k = 0; k < 4; k++) {
			EXPECT_EQ(a.GetPlane(i)[k], b.GetPlane(i)[k]) << "plane " << i;
		}
	}
	ASSERT_EQ(a.GetNumVertices(), b.GetNumVertices());
	for (int i = 0; i < a.GetNumVertices(); i++) {
		EXPECT_EQ(a.GetVertex(i), b.GetVertex(i)) << "vertex " << i;
	}
	ASSERT_EQ(a.GetNumEdges(), b.GetNumEdges());
	for (int i = 0; i < a.GetNumEdges(); i++) {
		EXPECT_EQ(a.GetEdge(i).vertexNum[0], b.GetEdge(i).vertexNum[0]);
		EXPECT_EQ(a.GetEdge(i).vertexNum[1], b.GetEdge(i).vertexNum[1]);
	}
	ASSERT_EQ(a.GetNumEdgeIndexes(), b.GetNumEdgeIndexes());
	for (int i = 0; i < a.GetNumEdgeIndexes(); i++) {
		EXPECT_EQ(a.GetEdgeIndex(i), b.GetEdgeIndex(i));
	}
	ASSERT_EQ(a.GetNumFaces(), b.GetNumFaces());
	for (int i = 0; i < a.GetNumFaces(); i++) {
		const aasFace_t &x = a.GetFace(i);
		const aasFace_t &y = b.GetFace(i);
		// Comparing the whole row as one vector makes a failure print both rows in full.
		EXPECT_EQ(std::vector<int>({ x.planeNum, x.flags, x.areas[0], x.areas[1], x.firstEdge, x.numEdges }),
				  std::vector<int>({ y.planeNum, y.flags, y.areas[0], y.areas[1], y.firstEdge, y.numEdges }));
	}
	ASSERT_EQ(a.GetNumFaceIndexes(), b.GetNumFaceIndexes());
	for (int i = 0; i < a.GetNumFaceIndexes(); i++) {
		EXPECT_EQ(a.GetFaceIndex(i), b.GetFaceIndex(i));
	}
	ASSERT_EQ(a.GetNumAreas(), b.GetNumAreas());
	for (int i = 0; i < a.GetNumAreas(); i++) {
		const aasArea_t &x = a.GetArea(i);
		const aasArea_t &y = b.GetArea(i);
		EXPECT_EQ(std::vector<int>({ x.flags, x.contents, x.firstFace, x.numFaces, x.cluster, x.clusterAreaNum }),
				  std::vector<int>({ y.flags, y.contents, y.firstFace, y.numFaces, y.cluster, y.clusterAreaNum }));
	}
	ASSERT_EQ(a.GetNumNodes(), b.GetNumNodes());
	for (int i = 0; i < a.GetNumNodes(); i++) {
		EXPECT_EQ(std::vector<int>({ a.GetNode(i).planeNum, a.GetNode(i).children[0], a.GetNode(i).children[1] }),
				  std::vector<int>({ b.GetNode(i).planeNum, b.GetNode(i).children[0], b.GetNode(i).children[1] }));
	}
	ASSERT_EQ(a.GetNumPortals(), b.GetNumPortals());
	for (int i = 0; i < a.GetNumPortals(); i++) {
		const aasPortal_t &x = a.GetPortal(i);
		const aasPortal_t &y = b.GetPortal(i);
		EXPECT_EQ(std::vector<int>({ x.areaNum, x.clusters[0], x.clusters[1], x.clusterAreaNum[0], x.clusterAreaNum[1] }),
				  std::vector<int>({ y.areaNum, y.clusters[0], y.clusters[1], y.clusterAreaNum[0], y.clusterAreaNum[1] }));
	}
	ASSERT_EQ(a.GetNumPortalIndexes(), b.GetNumPortalIndexes());
	for (int i = 0; i < a.GetNumPortalIndexes(); i++) {
		EXPECT_EQ(a.GetPortalIndex(i), b.GetPortalIndex(i));
	}
	ASSERT_EQ(a.GetNumClusters(), b.GetNumClusters());
	for (int i = 0; i < a.GetNumClusters(); i++) {
		const aasCluster_t &x = a.GetCluster(i);
		const aasCluster_t &y = b.GetCluster(i);
		EXPECT_EQ(std::vector<int>({ x.numAreas, x.numReachableAreas, x.numPortals, x.firstPortal }),
				  std::vector<int>({ y.numAreas, y.numReachableAreas, y.numPortals, y.firstPortal }));
	}
}

class AASFileText : public zxAASFileTest {
protected:
	// The text Write produces for the file. With NORV_AAS_KEEP set, each written file is also
	// copied into that folder, for the text tool to read on its own.
	std::string Written(zxAASFileLocal &f, const char *name = "maps/t.aas48", unsigned int crc = CRC) {
		// EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
		// returns a value.
		EXPECT_TRUE(f.Write(name, crc));
		const std::string text = TestFileSystem().DiskFile(name);
		if (const char *keep = getenv("NORV_AAS_KEEP")) {
			// The counter runs on through the whole process, so several writes in one test get
			// different file names. Run in order, the first test keeps number 0 and the next one,
			// which writes three times, keeps 1 to 3.
			static int kept = 0;
			const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
			std::ofstream(std::filesystem::path(keep) / (std::string(test->name()) + "_" + std::to_string(kept++) + ".aas48"),
						  std::ios::binary)
				<< text;
		}
		return text;
	}
	// The name is fixed because the expected warnings quote it. Each call replaces the text stored
	// under it, so one test can load many variants in turn.
	bool LoadText(zxAASFileLocal &f, const std::string &text, unsigned int crc = CRC) {
		TestFileSystem().AddFile("maps/bad.aas48", text);
		return f.Load("maps/bad.aas48", crc);
	}
	// Joined into one string so that a test can search for part of a warning and print the whole
	// lot when the search fails.
	std::string Warnings() const {
		std::string all;
		for (const std::string &w : TestCommon().warnings) {
			all += w + "\n";
		}
		return all;
	}
};

TEST_F(AASFileText, ASmallFileIsWrittenExactly) {
	zxAASTestFile f;
	MakeSmallFile(f);
	// Stops here when the fixture was not found, instead of comparing against an empty text.
	ASSERT_FALSE(SmallText().empty());
	EXPECT_EQ(Written(f, "maps/small.aas48"), SmallText());
	EXPECT_EQ(TestCommon().printed, "[Write AAS]\nwriting maps/small.aas48\ndone.\n");
	EXPECT_STREQ(f.GetName(), "maps/small.aas48");
	EXPECT_EQ(f.GetCRC(), CRC);

	// A file that cannot be opened ends the command.
	EXPECT_THROW(f.Write("../outside.aas48", CRC), zxException);
	ASSERT_EQ(TestCommon().errors.size(), 1u);
	EXPECT_EQ(TestCommon().errors[0], "Error opening ../outside.aas48");
}

TEST_F(AASFileText, LoadingGivesTheListsBackWithReachabilitiesReversedAndAreasFinished) {
	zxAASTestFile original;
	MakeSmallFile(original);
	// Taken before FinishAreas: the loader works out centres and bounds itself, so the built file
	// needs the same call before the two can be compared.
	const std::string first = Written(original);
	original.FinishAreas();

	zxAASFileLocal loaded;
	// Drops the messages of the write, so that the printed text checked below is the load's alone.
	TestCommon().Reset();
	ASSERT_TRUE(loaded.Load("maps/t.aas48", CRC)) << Warnings();
	EXPECT_EQ(TestCommon().printed, "[Load AAS]\nloading maps/t.aas48\ndone.\n");
	EXPECT_TRUE(TestCommon().warnings.empty()) << Warnings();
	ExpectSameLists(original, loaded);

	for (int a = 0; a < original.GetNumAreas(); a++) {
		SCOPED_TRACE(a);
		EXPECT_EQ(loaded.GetArea(a).center, original.GetArea(a).center);
		EXPECT_EQ(loaded.GetArea(a).bounds[0], original.GetArea(a).bounds[0]);
		EXPECT_EQ(loaded.GetArea(a).bounds[1], original.GetArea(a).bounds[1]);
		// From the contents, the empty block of area 0 included.
		EXPECT_EQ(loaded.GetArea(a).travelFlags, a == 1 ? TFL_WATER : TFL_AIR);
		std::vector<const zxReachability *> before = Reaches(original, a);
		const std::vector<const zxReachability *> after = Reaches(loaded, a);
		ASSERT_EQ(before.size(), after.size());
		for (size_t i = 0; i < after.size(); i++) {
			// Reading adds each entry at the head of the list, just as building did, so the order
			// flips: special then walk in the built file comes back as walk then special. With two
			// entries, after[0] pairs with before[1].
			const zxReachability *x = before[before.size() - 1 - i];
			const zxReachability *y = after[i];
			EXPECT_EQ(y->travelType, x->travelType);
			EXPECT_EQ(y->toAreaNum, x->toAreaNum);
			EXPECT_EQ(y->fromAreaNum, a);
			EXPECT_EQ(y->start, x->start);
			EXPECT_EQ(y->end, x->end);
			EXPECT_EQ(y->edgeNum, x->edgeNum);
			EXPECT_EQ(y->travelTime, x->travelTime);
		}
	}
	const std::vector<const zxReachability *> reaches = Reaches(loaded, 1);
	ASSERT_EQ(reaches.size(), 2u);
	// Fatal because the cast below is valid only for a special reachability.
	ASSERT_EQ(reaches[1]->travelType, TFL_SPECIAL);
	const zxDict &dict = static_cast<const zxReachability_Special *>(reaches[1])->dict;
	EXPECT_STREQ(dict.GetString("name"), "door");
	// The value is three characters, a, backslash and b. It must come back without being read as
	// an escape.
	EXPECT_STREQ(dict.GetString("path"), "a\\b");
	// Both entering lists are linked.
	ASSERT_NE(loaded.GetArea(2).rev_reach, nullptr);
	EXPECT_EQ(loaded.GetArea(2).rev_reach->fromAreaNum, 1);
	EXPECT_EQ(loaded.GetArea(1).rev_reach->fromAreaNum, 2);

	// Written again the order turns back: a second round gives the first text.
	const std::string second = Written(loaded);
	// The texts differ because area 1 has two reachabilities and their order is now swapped.
	EXPECT_NE(second, first);
	zxAASFileLocal again;
	// Loads the second text, which replaced the first under the same name. The second reversal
	// restores the built order, and the CRC in the header is the one handed to Write, so loading
	// with 0 does not change the final text.
	ASSERT_TRUE(again.Load("maps/t.aas48", 0));
	EXPECT_EQ(Written(again), first);
}

TEST_F(AASFileText, DamagedFilesAreRefusedWithTheirWarning) {
	const std::string small = SmallText();
	// Edits are applied in order to a fresh copy, warning is a piece that must appear among the
	// messages, and crc is what Load is asked for. Some rows aim at a single check: a face with
	// first edge 2 and count -2 sums to 0, so testing only the sum against the 2 edge indexes
	// would let it through, and a first edge of 1 with count 2 ends at 3, one too far. Child 1 of
	// node 1 would send a lookup round in a circle.
	const struct {
		const char *what;
		std::vector<std::pair<std::string, std::string>> edits;
		const char *warning;
		unsigned int crc;
	} cases[] = {
		{ "magic", { { "VeskAAS", "VeskAAX" } }, "Not an AAS file: 'maps/bad.aas48'", CRC },
		{ "empty file", { { small, "" } }, "Not an AAS file: 'maps/bad.aas48'", CRC },
		{ "version", { { "\"1.07\"", "\"1.06\"" } }, "AAS file 'maps/bad.aas48' has version 1.06 instead of 1.07", CRC },
		{ "no version", { { small, "VeskAAS" } }, "AAS file 'maps/bad.aas48' has version  instead of 1.07", CRC },
		{ "no crc", { { "1234567890\n", "" } }, "AAS file 'maps/bad.aas48' has no map file CRC", CRC },
		{ "another crc", {}, "AAS file 'maps/bad.aas48' is out of date", 42 },
		{ "unknown section", { { "nodes 2", "nodez 2" } }, "zxAASFileLocal::Load: bad token \"nodez\"", CRC },
		{ "repeated section", { { "nodes 2", "edges 0 {\n}\nnodes 2" } }, "section \"edges\" given twice", CRC },
		{ "missing brace", { { "\t1 ( 2 2 0 1 )\n}\n", "\t1 ( 2 2 0 1 )\n" } }, "couldn't find expected '}'", CRC },
		{ "missing opening brace", { { "planes 2 {", "planes 2" } }, "expected '{'", CRC },
		{ "count of 10^9", { { "areas 3 {", "areas 1000000000 {" } }, "areas: 1000000000 elements cannot fit", CRC },
		{ "count beyond the text", { { "clusters 2 {", "clusters 9 {" } }, "clusters: 9 elements cannot fit", CRC },
		{ "reachability count beyond the text", { { "2 ( 1 0 1 1 -1 1 ) 1 {", "2 ( 1 0 1 1 -1 1 ) 99 {" } },
		  "reachabilities: 99 elements cannot fit", CRC },
		{ "edge vertex", { { "\t1 ( 0 1 )\n}\nedgeIndex", "\t1 ( 0 2 )\n}\nedgeIndex" } },
		  "edges 1: vertex number out of range", CRC },
		{ "negative edge vertex", { { "\t1 ( 0 1 )\n}\nedgeIndex", "\t1 ( -1 1 )\n}\nedgeIndex" } },
		  "edges 1: vertex number out of range", CRC },
		{ "edge index 0", { { "edgeIndex 2 {\n\t0 ( 1 )", "edgeIndex 2 {\n\t0 ( 0 )" } }, "edgeIndex 0: edge 0 out of range", CRC },
		{ "edge index beyond", { { "\t1 ( -1 )\n}\nfaces", "\t1 ( -2 )\n}\nfaces" } }, "edgeIndex 1: edge -2 out of range", CRC },
		{ "face plane", { { "1 ( 0 4 1 2 0 2 )", "1 ( 2 4 1 2 0 2 )" } }, "faces 1: plane, area or edge range", CRC },
		{ "face plane wider than its field", { { "1 ( 0 4 1 2 0 2 )", "1 ( 65536 4 1 2 0 2 )" } }, "faces 1: plane or area", CRC },
		{ "face area", { { "1 ( 0 4 1 2 0 2 )", "1 ( 0 4 1 3 0 2 )" } }, "faces 1: plane, area or edge range", CRC },
		{ "face edge range", { { "1 ( 0 4 1 2 0 2 )", "1 ( 0 4 1 2 1 2 )" } }, "faces 1: plane, area or edge range", CRC },
		{ "face negative edge count", { { "1 ( 0 4 1 2 0 2 )", "1 ( 0 4 1 2 2 -2 )" } }, "faces 1: plane, area or edge range", CRC },
		{ "face index 0", { { "faceIndex 2 {\n\t0 ( 1 )", "faceIndex 2 {\n\t0 ( 0 )" } }, "faceIndex 0: face 0", CRC },
		{ "face index beyond", { { "\t1 ( -1 )\n}\nareas", "\t1 ( 2 )\n}\nareas" } }, "faceIndex 1: face 2", CRC },
		{ "area face range", { { "1 ( 65 2 0 1 1 0 )", "1 ( 65 2 1 2 1 0 )" } }, "areas 1: face range", CRC },
		{ "reachability area", { { "4096 2 (1 2 3)", "4096 3 (1 2 3)" } }, "areas 1: reachability to area 3", CRC },
		{ "negative reachability area", { { "\t\t2 1 (0 0 0)", "\t\t2 -1 (0 0 0)" } }, "areas 2: reachability to area -1", CRC },
		{ "reachability edge", { { "(9 2 3) 1 5", "(9 2 3) 2 5" } }, "areas 1: reachability edge 2", CRC },
		{ "node plane", { { "1 ( 0 -2 -1 )", "1 ( 2 -2 -1 )" } }, "nodes 1: plane number 2 out of range", CRC },
		{ "node area", { { "1 ( 0 -2 -1 )", "1 ( 0 -3 -1 )" } }, "nodes 1: child -3 out of range", CRC },
		{ "node cycle", { { "1 ( 0 -2 -1 )", "1 ( 0 1 -1 )" } }, "nodes 1: child 1 out of range", CRC },
		{ "node beyond", { { "1 ( 0 -2 -1 )", "1 ( 0 -2 2 )" } }, "nodes 1: child 2 out of range", CRC },
		{ "portal area", { { "1 ( 2 1 1 0 1 )", "1 ( 3 1 1 0 1 )" } }, "portals 1: area or cluster", CRC },
		{ "portal cluster", { { "1 ( 2 1 1 0 1 )", "1 ( 2 1 2 0 1 )" } }, "portals 1: area or cluster", CRC },
		{ "portal index 0", { { "portalIndex 1 {\n\t0 ( 1 )", "portalIndex 1 {\n\t0 ( 0 )" } }, "portalIndex 0: portal 0", CRC },
		{ "portal index beyond", { { "portalIndex 1 {\n\t0 ( 1 )", "portalIndex 1 {\n\t0 ( 2 )" } }, "portalIndex 0: portal 2", CRC },
		{ "cluster portal range", { { "1 ( 2 2 0 1 )", "1 ( 2 2 0 2 )" } }, "clusters 1: portal range", CRC },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		std::string text = small;
		for (const auto &edit : c.edits) {
			// The searched text must occur exactly once, or the edit could damage another section
			// and still seem to work. That is why some strings run into the next section's name:
			// the row "1 ( -1 )" stands in both edgeIndex and faceIndex.
			const size_t at = text.find(edit.first);
			ASSERT_NE(at, std::string::npos) << edit.first;
			ASSERT_EQ(text.find(edit.first, at + 1), std::string::npos) << "not unique: " << edit.first;
			text.replace(at, edit.first.size(), edit.second);
		}
		// Without this, a warning left by an earlier case could satisfy the search below.
		TestCommon().Reset();
		zxAASFileLocal f;
		EXPECT_FALSE(LoadText(f, text, c.crc));
		EXPECT_NE(Warnings().find(c.warning), std::string::npos) << Warnings();
	}
}

TEST_F(AASFileText, AcceptedVariants) {
	// Replaces the first match. A string that is not found makes replace throw std::out_of_range,
	// so a stale edit fails the test.
	const auto edited = [](const std::vector<std::pair<std::string, std::string>> &edits) {
		std::string text = SmallText();
		for (const auto &edit : edits) {
			text.replace(text.find(edit.first), edit.first.size(), edit.second);
		}
		return text;
	};
	// One object takes all the loads, so each of them must also clear what the last one left.
	zxAASFileLocal f;
	// The version as a number reads as the same text.
	EXPECT_TRUE(LoadText(f, edited({ { "\"1.07\"", "1.07" } })));
	// A CRC of 0 takes a file of any map.
	EXPECT_TRUE(LoadText(f, SmallText(), 0));
	// The file keeps the CRC it was asked for, not the one in its header.
	EXPECT_EQ(f.GetCRC(), 0u);
	// Counts of 0 and below empty their list.
	EXPECT_TRUE(LoadText(f, edited({ { "portalIndex 1 {\n\t0 ( 1 )\n}", "portalIndex -1 {\n}" },
									 { "1 ( 2 2 0 1 )", "1 ( 2 2 0 0 )" } })));
	// The count of -1 reads as 0. The cluster's portal count had to become 0 in the same edit,
	// since a range into an empty index is refused.
	EXPECT_EQ(f.GetNumPortalIndexes(), 0);
	EXPECT_EQ(f.GetNumClusters(), 2);
	// No vertices at all: the zero edge stands alone.
	EXPECT_TRUE(LoadText(f, edited({ { "vertices 2 {\n\t0 ( -0 0.5 2 )\n\t1 ( 8 0.5 -1066 )\n}", "vertices 0 {\n}" },
									 { "edges 2 {\n\t0 ( 0 0 )\n\t1 ( 0 1 )\n}", "edges 1 {\n\t0 ( 0 0 )\n}" },
									 { "edgeIndex 2 {\n\t0 ( 1 )\n\t1 ( -1 )\n}", "edgeIndex 0 {\n}" },
									 { "1 ( 0 4 1 2 0 2 )", "1 ( 0 4 1 2 0 0 )" },
									 { "(9 2 3) 1 7", "(9 2 3) 0 7" },
									 { "(9 2 3) 1 5", "(9 2 3) 0 5" } })));
	// Edge 0 names vertex 0 twice and is accepted although no vertex exists. The other edits take
	// away each use of edge 1: the index entries, the face's edge count and both reachabilities.
	EXPECT_EQ(f.GetNumVertices(), 0);
	EXPECT_EQ(f.GetNumEdges(), 1);
	EXPECT_TRUE(TestCommon().warnings.empty()) << Warnings();
}

TEST_F(AASFileText, AMissingFileIsRefusedWithoutAWord) {
	zxAASFileLocal f;
	EXPECT_FALSE(f.Load("maps/missing.aas48", 0));
	// No "done." follows, and the false result is the only sign of failure.
	EXPECT_EQ(TestCommon().printed, "[Load AAS]\nloading maps/missing.aas48\n");
	EXPECT_TRUE(TestCommon().warnings.empty()) << Warnings();
}

TEST_F(AASFileText, ADeepChainLoadsWithAWarning) {
	zxAASTestFile f;
	const int plane = f.AddPlane(zxVec3(0, 0, 1), 0);
	f.AddArea(0, 0, {});
	for (int i = 1; i <= 130; i++) {
		// Each node's front child is the next node and its back child area 1; node 130 has area 1
		// on both sides, so the depth is 130.
		f.AddNode(plane, i < 130 ? i + 1 : -1, -1);
	}
	Written(f);
	TestCommon().Reset();
	zxAASFileLocal loaded;
	EXPECT_TRUE(loaded.Load("maps/t.aas48", CRC));
	EXPECT_NE(Warnings().find("zxAASFileLocal::Load: tree depth = 130"), std::string::npos) << Warnings();
	EXPECT_EQ(loaded.MaxTreeDepth(), 130);
	// The point lies in front of the shared plane z = 0, so the lookup goes through all 130 nodes
	// before it reaches area 1.
	EXPECT_EQ(loaded.PointAreaNum(zxVec3(0, 0, 5)), 1);
}

TEST_F(AASFileText, TooManyPlanesForTheirNumbers) {
	// Plane numbers run up to 65537, past the 65535 that 16 bits can hold. The text ends after
	// this section, hence the 0 areas in the expected warning.
	std::string text = "VeskAAS \"1.07\"\n1234567890\nplanes 65538 {\n";
	for (int i = 0; i < 65538; i++) {
		text += "0 ( 1 0 0 " + std::to_string(i) + " )\n";
	}
	text += "}\n";
	zxAASFileLocal f;
	EXPECT_FALSE(LoadText(f, text));
	EXPECT_NE(Warnings().find("65538 planes and 0 areas"), std::string::npos) << Warnings();
}

TEST_F(AASFileText, AQuoteInASpecialReachabilityLeavesOnlyThatPairOut) {
	zxAASTestFile f;
	MakeSmallFile(f);
	// The special reachability was added last to area 1, so it is the head of the list.
	zxReachability_Special *special = static_cast<zxReachability_Special *>(f.GetArea(1).reach);
	ASSERT_EQ(special->travelType, TFL_SPECIAL);
	// One pair has the quote in its key, the other in its value. Both warnings name the key.
	special->dict.Set("say \"hi\"", "x");
	special->dict.Set("quoted", "a \"b\"");
	Written(f);
	EXPECT_NE(Warnings().find("reachability key 'say \"hi\"' holds a double quote"), std::string::npos) << Warnings();
	EXPECT_NE(Warnings().find("reachability key 'quoted' holds a double quote"), std::string::npos) << Warnings();

	zxAASFileLocal loaded;
	ASSERT_TRUE(loaded.Load("maps/t.aas48", CRC)) << Warnings();
	const std::vector<const zxReachability *> reaches = Reaches(loaded, 1);
	ASSERT_EQ(reaches.size(), 2u);
	const zxDict &dict = static_cast<const zxReachability_Special *>(reaches[1])->dict;
	// Of the four pairs only "name" and "path" are left; the write itself still succeeds.
	EXPECT_EQ(dict.GetNumKeyVals(), 2);
	EXPECT_STREQ(dict.GetString("name"), "door");
}

} // namespace
