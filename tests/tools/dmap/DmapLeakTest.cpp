// The entity flood and the outside fill: a sealed room, the hole in a wall with its report and
// its line file, an entity inside a brush, the entities that take no part, and a line file
// that cannot be written.

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "tests/tools/dmap/DmapTest.h"

namespace dmaptest {
namespace {

class DmapLeak : public DmapTest {
protected:
	void SetUp() override {
		DmapTest::SetUp();
		// the compiler writes below the folder the file system gives it
		mkdir((fs->Folder() + "/maps").c_str(), 0755);
		remove((fs->Folder() + "/maps/hole.lin/in the way").c_str());
		remove((fs->Folder() + "/maps/hole.lin").c_str());
	}
	static bool Has(const std::string &printed, const std::string &text) {
		return printed.find(text) != std::string::npos;
	}
	bool Leaked() const {
		for (const std::string &w : host.warnings) {
			if (w == "**** L E A K E D *****") {
				return true;
			}
		}
		return false;
	}
	// The box with one more entity.
	void BoxWith(const std::string &name, const std::string &keys) {
		AddMap(name, Fixture("box") + "{\n" + keys + "}\n");
	}
};

TEST_F(DmapLeak, ASealedRoomIsFilledOutsideItsWalls) {
	std::string printed;
	ASSERT_TRUE(Compile("box", &printed));
	const size_t flood = printed.find("--- FloodEntities ---\n");
	const size_t fill = printed.find("--- FillOutside ---\n");
	ASSERT_NE(flood, std::string::npos) << printed;
	ASSERT_NE(fill, std::string::npos) << printed;
	EXPECT_LT(flood, fill);
	const std::vector<node_t *> leaves = Leaves(WorldTree()->headnode);
	const int inside = Count(printed, "inside leafs");
	EXPECT_GT(inside, 0);
	EXPECT_EQ(Count(printed, "flooded leafs"), inside) << printed;
	EXPECT_GT(Count(printed, "leafs filled"), 0) << printed;
	EXPECT_EQ(Count(printed, "solid leafs") + Count(printed, "leafs filled") + inside, static_cast<int>(leaves.size()));
	int open = 0;
	for (const node_t *leaf : leaves) {
		open += !leaf->opaque;
		// the flood's distances grow by one a portal
		EXPECT_TRUE(leaf->opaque == (leaf->occupied == 0));
	}
	EXPECT_EQ(open, inside);
	EXPECT_FALSE(LeafAt(zxVec3(128, 128, 24))->opaque);
	EXPECT_NE(LeafAt(zxVec3(128, 128, 24))->occupant, nullptr);
	EXPECT_TRUE(LeafAt(zxVec3(-100, 128, 24))->opaque);
	EXPECT_FALSE(Leaked());
	ReleaseRun();

	Run("dmap noCM noAAS box");
	EXPECT_TRUE(fs->DiskFile("maps/box.lin").empty());
}

TEST_F(DmapLeak, AHoleInAWallIsReportedWithTheWayOut) {
	AddFixture("hole");
	// with the collision and navigation steps asked for: a leak skips both
	const std::string printed = Run("dmap hole");
	const char *const report = "Leak on entity # 1\n"
							   "Entity classname was: info_player_start\n"
							   "Entity name was: player_1\n"
							   "Entity origin is: 128.000000 128.000000 24.000000\n\n\n";
	EXPECT_TRUE(Has(printed, report)) << printed;
	EXPECT_TRUE(Has(printed, " flooded leafs\n"
								 "entity reached from outside -- no filling\n"
								 "**********************\n**********************\n"
								 "WARNING: **** L E A K E D *****\n"
								 "**********************\n**********************\n"
								 "--- LeakFile ---\n"))
		<< printed;
	EXPECT_TRUE(Leaked());
	EXPECT_EQ(StandInCalls().Num(), 0);
	EXPECT_FALSE(Has(printed, "seconds to create collision map"));
	EXPECT_TRUE(fs->DiskFile("maps/hole.cm").empty());
	EXPECT_TRUE(Has(printed, " seconds for dmap\n"));
	EXPECT_TRUE(Has(printed, "--- LeakFile ---\n"));
	EXPECT_FALSE(Has(printed, "--- FillOutside ---\n"));
	EXPECT_FALSE(Has(printed, "--- FloodAreas ---\n"));
	// the stages after the leak never ran
	EXPECT_TRUE(Has(printed, "Clip Sides       : 0 0 0.000000 0 0\n")) << printed;
	const int points = Count(printed, "point linefile");
	EXPECT_GE(points, 3) << printed;

	std::istringstream lin(fs->DiskFile("maps/hole.lin"));
	std::vector<zxVec3> path;
	std::string line;
	while (std::getline(lin, line)) {
		zxVec3 p;
		char rest = 0;
		ASSERT_EQ(sscanf(line.c_str(), "%f %f %f%c", &p.x, &p.y, &p.z, &rest), 3) << line;
		path.push_back(p);
	}
	ASSERT_EQ(static_cast<int>(path.size()), points);
	EXPECT_EQ(path.back(), zxVec3(128, 128, 24));
	EXPECT_TRUE(fs->DiskFile("maps/hole.proc").empty());
	EXPECT_EQ(c_active_brushes, 0);
}

TEST_F(DmapLeak, EntitiesInsideBrushesOrKeptOutOfTheFlood) {
	AddFixture("inbrush");
	std::string printed = Run("dmap noCM noAAS inbrush");
	EXPECT_TRUE(Has(printed, "    0 flooded leafs\nno entities in open -- no filling\n")) << printed;
	EXPECT_TRUE(Leaked());
	EXPECT_FALSE(Has(printed, "--- LeakFile ---"));
	EXPECT_TRUE(fs->DiskFile("maps/inbrush.lin").empty());

	const struct {
		const char *keys;
		bool leaks;
	} cases[] = {
		{ "\"classname\" \"info_null\"\n\"origin\" \"-100 128 64\"\n", true },
		{ "\"classname\" \"info_null\"\n\"origin\" \"-100 128 64\"\n\"noFlood\" \"0\"\n", false },
		{ "\"classname\" \"light\"\n\"name\" \"light_2\"\n\"origin\" \"-100 128 64\"\n\"light_start\" \"a\"\n", false },
		{ "\"classname\" \"light\"\n\"name\" \"light_2\"\n\"origin\" \"-100 128 64\"\n", true },
		// without an origin an entity stands nowhere
		{ "\"classname\" \"info_null\"\n", false },
	};
	for (const auto &c : cases) {
		host.warnings.clear();
		BoxWith("outsider", c.keys);
		printed = Run("dmap noCM noAAS outsider");
		EXPECT_EQ(Leaked(), c.leaks) << c.keys << printed;
		EXPECT_EQ(Has(printed, "Leak on entity # 3\n"), c.leaks) << c.keys;
		EXPECT_EQ(!fs->DiskFile("maps/outsider.lin").empty(), c.leaks) << c.keys;
		remove((fs->Folder() + "/maps/outsider.lin").c_str());
	}

	// the option leaves the world unfilled, and nothing leaks
	host.warnings.clear();
	BoxWith("outsider", cases[0].keys);
	printed = Run("dmap noCM noAAS noFlood outsider");
	EXPECT_FALSE(Leaked());
	EXPECT_FALSE(Has(printed, "--- FloodEntities ---"));
}

TEST_F(DmapLeak, ALineFileThatCannotBeWrittenIsAnError) {
	AddFixture("hole");
	// a folder the run cannot remove in the file's place
	fs->AddDiskFile("maps/hole.lin/in the way", "x");
	EXPECT_THROW(Run("dmap noCM noAAS hole"), zxException);
	ASSERT_EQ(host.errors.size(), 1u);
	EXPECT_EQ(host.errors[0], "Couldn't open maps/hole.lin\n");
	EXPECT_EQ(c_active_brushes, 0);
	EXPECT_FALSE(com_editorCMDActive);
}

} // namespace
} // namespace dmaptest
