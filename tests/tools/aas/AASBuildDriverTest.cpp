// The navigation compiler's commands and build driver: usage, options, map names, the types
// of def/aas.def, the pipeline's order and its failures, and the state every way out leaves.

#include <cstring>
#include <string>
#include <vector>

#include "tests/tools/aas/AASBuildTest.h"

namespace aastest {
// Runs the navigation commands as console lines against one shared host, then checks what they
// printed, warned, raised and wrote. Run returns the printed text and hands a raised error out
// through its second argument; two tests skip it and call the option parser and the builder
// directly. SetTypes and AddMap prepare the input a command will read. The host, the file system
// and the game pointers are static, so they are shared between tests: cases remove an old output
// before expecting a new one, and clear recorded text before comparing or counting it.
zxTestFileSystem *AASBuildTest::fs = nullptr;
zxGame *AASBuildTest::module = nullptr;
zxGameEdit *AASBuildTest::edit = nullptr;
zxBuildCommon AASBuildTest::host;
} // namespace aastest

namespace {

using namespace aastest;
using AASBuildDriver = AASBuildTest;

// The shipped types with aas_types naming these instead; more types are copies of aas48
// under other names.
std::string Types(const std::vector<std::string> &names, const std::vector<std::string> &copies = {}) {
	std::string shipped = aastest::AASBuildTest::ShippedTypes();
	const size_t start = shipped.find("entityDef aas_types");
	// The block is taken to end at the first closing brace after its name, so aas_types must not
	// hold nested braces.
	const size_t end = shipped.find("}", start) + 1;
	std::string types = "entityDef aas_types {\n";
	for (size_t i = 0; i < names.size(); i++) {
		// Keys count from 1: the names aasmissing and aas48 become "type1" "aasmissing" and
		// "type2" "aas48".
		types += "\t\"type" + std::to_string(i + 1) + "\" \"" + names[i] + "\"\n";
	}
	types += "}";
	const std::string aas48 = shipped.substr(shipped.find("entityDef aas48"));
	std::string text = shipped.substr(0, start) + types + shipped.substr(end);
	for (const std::string &copy : copies) {
		// aas48 still runs to the end of the shipped text here; cutting at its first closing brace
		// leaves that one definition.
		std::string def = aas48.substr(0, aas48.find("}") + 1);
		def.replace(0, strlen("entityDef aas48"), "entityDef " + copy);
		// The 7 counts the two quotes with the five characters of the name. Just the first quoted
		// "aas48" in the definition is changed.
		def.replace(def.find("\"aas48\""), 7, "\"" + copy + "\"");
		const std::string flood = "\"playerFlood\"\t\t\t\t\"1\"";
		// Copies differ from aas48 in this value as well as in name. The tabs must match the
		// shipped text exactly, since a failed find gives npos and replace then throws
		// out_of_range.
		def.replace(def.find(flood), flood.size(), "\"playerFlood\"\t\t\t\t\"0\"");
		text += "\n" + def + "\n";
	}
	return text;
}

const char *const SEPARATOR = "=======================================================\n";

// Both marks of a running compile must be gone: the command flag and the AAS bit. Other bits of
// com_editors are not looked at.
void ExpectLeftClean(const std::string &what) {
	EXPECT_FALSE(com_editorCMDActive) << what;
	EXPECT_EQ(com_editors & EDITOR_AAS, 0) << what;
}

TEST_F(AASBuildDriver, WithoutArgumentsEachCommandPrintsItsUsageAndCompilesNothing) {
	const struct {
		const char *line;
		const char *usage;
	} cases[] = {
		{ "runAAS",
		  "runAAS [options] <mapfile>\noptions:\n"
		  "  -usePatches        = use bezier patches for collision detection.\n"
		  "  -writeBrushMap     = write a brush map with the AAS geometry.\n"
		  "  -playerFlood       = use player spawn points as valid AAS positions.\n" },
		{ "runAASDir", "runAASDir <folder>\n" },
		{ "runReach", "runReach [options] <mapfile>\n" },
	};
	for (const auto &c : cases) {
		// Equality rather than a search, so any output besides the usage text fails too.
		EXPECT_EQ(Run(c.line), c.usage);
		EXPECT_FALSE(host.refresh) << c.line;
		EXPECT_EQ(host.clearedFor, "") << c.line;
		ExpectLeftClean(c.line);
	}
}

TEST_F(AASBuildDriver, OptionsLoseTheirDashesAndCaseAndUnknownOnesPassUnseen) {
	const struct {
		const char *line;
		bool usePatches, writeBrushMap, playerFlood, noOptimize;
		const char *printed;
	} cases[] = {
		{ "runAAS --usepatches mymap", true, false, false, false, "usePatches = true\n" },
		{ "runAAS -WRITEBRUSHMAP -playerFlood x", false, true, true, false,
		  "writeBrushMap = true\nplayerFlood = true\n" },
		{ "dmap -noCurves noOptimize -bogus mymap", false, false, false, true, "noOptimize = true\n" },
		{ "runAAS - -- usePatchesX mymap", false, false, false, false, "" },
		// the map name is examined too
		{ "runAAS noOptimize", false, false, false, true, "noOptimize = true\n" },
	};
	for (const auto &c : cases) {
		zxAASSettings settings;
		// The host outlives the loop, so text printed for an earlier row would otherwise be
		// compared again.
		host.printed.clear();
		const zxCmdArgs args(c.line, false);
		// The result is the index of the last argument, where the map name stands. For "runAAS -
		// -- usePatchesX mymap" Argc is 5 and the result 4, though none of the words before it is
		// a known option.
		EXPECT_EQ(AAS_ParseOptions(args, settings), args.Argc() - 1) << c.line;
		EXPECT_EQ(settings.usePatches, c.usePatches) << c.line;
		EXPECT_EQ(settings.writeBrushMap, c.writeBrushMap) << c.line;
		EXPECT_EQ(settings.playerFlood, c.playerFlood) << c.line;
		EXPECT_EQ(settings.noOptimize, c.noOptimize) << c.line;
		EXPECT_EQ(host.printed, c.printed) << c.line;
	}
}

TEST_F(AASBuildDriver, MapNamesGetOneMapsPrefixWithSlashesAndReachAlwaysPrefixes) {
	const struct {
		const char *line;
		const char *loaded; // the map the build asked for
	} cases[] = {
		{ "runAAS mymap", "maps/mymap.map" },
		{ "runAAS maps\\mymap", "maps/mymap.map" },
		{ "runAAS MAPS/mymap.aas48", "MAPS/mymap.map" },
		{ "runAAS -noOptimize sub\\mymap", "maps/sub/mymap.map" },
		{ "runReach maps/mymap", "maps/maps/mymap.map" },
		{ "runReach mymap", "maps/mymap.map" },
	};
	for (const auto &c : cases) {
		std::string error;
		Run(c.line, &error);
		// None of these maps can be loaded, so the error spells out the path that was built from
		// the name. MAPS/mymap.aas48 shows that the prefix is recognised in any case and kept as
		// typed, while the extension gives way to .map.
		EXPECT_EQ(error, std::string("Couldn't load map file: '") + c.loaded + "'") << c.line;
		ExpectLeftClean(c.line);
		EXPECT_FALSE(host.refresh) << c.line;
	}
}

TEST_F(AASBuildDriver, TwoRoomsCompileThroughEveryStepInOrderAndWriteTheirFile) {
	Dmap("tworooms");
	const std::string printed = Run("runAAS tworooms");
	EXPECT_EQ(host.clearedFor, "compiling AAS");
	const char *steps[] = { "[Brush Load]\n",
							"    11 brushes\n",
							"brush sides clipped\n",
							"[Brush BSP]\n",
							"[Portalize BSP]\n",
							"[Remove Outside]\n",
							"[Gravitational Subdivision]\n",
							"[Merge Portals]\n",
							"[Melt Portals]\n",
							"[Merge Leaf Nodes]\n",
							"[Merge Portals]\n",
							"[Melt Portals]\n",
							"[Store AAS]\n",
							"areas\n",
							"[Write AAS]\nwriting maps/tworooms.aas48\n",
							"seconds to create AAS\n" };
	size_t at = 0;
	for (const char *step : steps) {
		// Each search starts where the previous step was found, which is what enforces the order.
		// The second "[Merge Portals]" has to be a later one, because the search for it starts at
		// "[Merge Leaf Nodes]".
		const size_t found = printed.find(step, at);
		ASSERT_NE(found, std::string::npos) << step << " after " << at << " in\n" << printed;
		at = found;
	}
	EXPECT_TRUE(Written("maps/tworooms.aas48"));
	EXPECT_FALSE(host.refresh);
	ExpectLeftClean("tworooms");

	// Reading the file back checks its contents as well as its existence. PointAreaNum gives 0 for
	// a point in no area, so the number must be above 0 before it is used as an index.
	zxAASFileLocal file;
	ASSERT_TRUE(file.Load("maps/tworooms.aas48", 0)) << host.printed;
	const int area = file.PointAreaNum(zxVec3(32, 128, 24));
	ASSERT_GT(area, 0);
	EXPECT_TRUE(file.GetArea(area).flags & AREA_FLOOR);
	EXPECT_EQ(file.PointAreaNum(zxVec3(32, 128, 100)), 0) << "too near the ceiling to stand";
	EXPECT_GT(file.PointAreaNum(zxVec3(400, 128, 24)), 0) << "the room beyond the door";
}

TEST_F(AASBuildDriver, AMissingTypeWarnsAndTheOtherIsCompiledAfterTheSeparator) {
	SetTypes(Types({ "aasmissing", "aas48" }));
	// A file left by an earlier test would satisfy the check at the end.
	Remove("maps/box.aas48");
	const std::string printed = Run("runAAS box");
	ASSERT_FALSE(Warnings().empty()) << printed;
	EXPECT_EQ(Warnings()[0], "Unable to find 'aasmissing' in def/aas.def");
	const std::string first = "WARNING: Unable to find 'aasmissing' in def/aas.def\n" + std::string(SEPARATOR) + "[Brush Load]\n";
	// Position 0 means the warning is the first thing printed, with the separator and the next
	// type's compile directly behind it.
	EXPECT_EQ(printed.find(first), 0u) << printed;
	EXPECT_TRUE(Written("maps/box.aas48"));
}

TEST_F(AASBuildDriver, AMapThatNoEntityOfATypeUsesWritesNothingForIt) {
	// the player's start counts only with playerFlood
	SetTypes(Types({ "aasnoflood", "aas48" }, { "aasnoflood" }));
	Remove("maps/box.aas48");
	const std::string printed = Run("runAAS box");
	// The copy has playerFlood 0, so the player's start does not count for it and the type is
	// passed over with a message. aas48 keeps its 1 and compiles the same map after the separator.
	EXPECT_EQ(printed.find("no entities in map that use aasnoflood\n" + std::string(SEPARATOR)), 0u) << printed;
	EXPECT_FALSE(Written("maps/box.aasnoflood"));
	EXPECT_TRUE(Written("maps/box.aas48"));
}

TEST_F(AASBuildDriver, FatalInputEndsTheCommandAndLeavesNothingSet) {
	const struct {
		const char *types; // null: the shipped ones
		const char *map;
		const char *error;
	} cases[] = {
		{ "entityDef notypes {\n}\n", "box", "Unable to find entityDef for 'aas_types'" },
		{ nullptr, "nothere", "Couldn't load map file: 'maps/nothere.map'" },
		{ nullptr, "empty", "maps/empty.map is empty" },
	};
	// A player start but no brushes: an entity alone still leaves the map counted as empty.
	AddMap("empty", MapText("", PlayerStart(0, 0, 0)));
	for (const auto &c : cases) {
		if (c.types != nullptr) {
			SetTypes(c.types);
		} else if (typesChanged) {
			// The first row replaces the type definitions, so rows with null need the shipped ones
			// back, or they would fail with that row's error instead of their own.
			SetTypes(ShippedTypes());
		}
		std::string error;
		Run(std::string("runAAS ") + c.map, &error);
		EXPECT_EQ(error, c.error);
		ExpectLeftClean(c.map);
		EXPECT_FALSE(host.refresh) << c.map;
	}
	// and the next run is a good one
	SetTypes(ShippedTypes());
	// With the old file gone, its presence afterwards proves that this run wrote it, in the same
	// process that has just seen three failures.
	Remove("maps/box.aas48");
	Run("runAAS box");
	EXPECT_TRUE(Written("maps/box.aas48")) << host.printed;
}

TEST_F(AASBuildDriver, ALeakingMapWritesItsLeakFileAndNoNavigationFile) {
	// Cutting the text at the last "{\nbrushDef3" drops the room's last brush, which opens the
	// closed box to the outside. The player start inside is entity 1, after the world, and is the
	// one named in the leak message.
	AddMap("hole", MapText(RoomBrushes(0, 0, 0, 256, 256, 128).substr(0, RoomBrushes(0, 0, 0, 256, 256, 128).rfind("{\nbrushDef3")),
						   PlayerStart(128, 128, 24)));
	Remove("maps/hole.aas48");
	const std::string printed = Run("runAAS hole");
	EXPECT_NE(printed.find("reached outside from entity 1 (info_player_start)"), std::string::npos) << printed;
	EXPECT_NE(printed.find("maps/hole has no outside"), std::string::npos) << printed;
	EXPECT_TRUE(Written("maps/hole.lin"));
	EXPECT_FALSE(Written("maps/hole.aas48"));
}

TEST_F(AASBuildDriver, ReachWithoutANavigationFileIsAnErrorAndWritesNothing) {
	// Reachability is calculated on an existing navigation file, so without one the command must
	// raise an error and not create it. The second half compiles the box first and then succeeds.
	Remove("maps/box.aas48");
	std::string error;
	Run("runReach box", &error);
	EXPECT_EQ(error, "Couldn't load AAS file: 'maps/box.aas48'");
	EXPECT_FALSE(Written("maps/box.aas48"));
	ExpectLeftClean("runReach");

	Run("runAAS box");
	ASSERT_TRUE(Written("maps/box.aas48"));
	const std::string printed = Run("runReach box");
	EXPECT_EQ(host.clearedFor, "calculating AAS reachability");
	EXPECT_NE(printed.find("seconds to calculate reachability\n"), std::string::npos) << printed;
}

TEST_F(AASBuildDriver, AFolderCompilesEachOfItsMaps) {
	const std::string room = MapText(RoomBrushes(0, 0, 0, 256, 256, 128), PlayerStart(128, 128, 24));
	AddMap("aasdir/one", room);
	AddMap("aasdir/two", room);
	const std::string printed = Run("runAASDir aasdir");
	EXPECT_TRUE(Written("maps/aasdir/one.aas48")) << printed;
	EXPECT_TRUE(Written("maps/aasdir/two.aas48"));
	const size_t separator = printed.find(SEPARATOR);
	ASSERT_NE(separator, std::string::npos);
	EXPECT_NE(printed.find("[Brush Load]", separator), std::string::npos);
	// Two maps give exactly one separator, between them. Searching from one character further
	// cannot match the same line again, as it then has one sign too few before its newline.
	EXPECT_EQ(printed.find(SEPARATOR, separator + 1), std::string::npos);
}

TEST_F(AASBuildDriver, NamesThatLeaveTheGameFolderAreRefusedUncompiled) {
	// Long enough to test the length of a name, apart from the rows that test where it leads.
	const std::string longName(1100, 'a');
	const char *names[] = { "../box", "maps/../../box", "/tmp/box", "c:/box", "maps\\..\\..\\box" };
	std::vector<std::string> lines;
	for (const char *n : names) {
		lines.push_back(std::string("runAAS ") + n);
	}
	lines.push_back("runAAS " + longName);
	lines.push_back("runReach ../box");
	lines.push_back("runAASDir ../maps");
	for (const std::string &line : lines) {
		// Cleared for each line so that the count of one below belongs to this command alone.
		host.warnings.clear();
		std::string error;
		const std::string printed = Run(line, &error);
		// A refusal is a warning and not a raised error, so the command returns normally.
		EXPECT_EQ(error, "") << line;
		EXPECT_EQ(printed.find("[Brush Load]"), std::string::npos) << line;
		ASSERT_EQ(Warnings().size(), 1u) << line << "\n" << printed;
		EXPECT_EQ(Warnings()[0].rfind("refusing map name '", 0), 0u) << Warnings()[0];
		ExpectLeftClean(line);
	}
}

TEST_F(AASBuildDriver, TwoBoxesExpandTheirOwnCopiesIntoOneTree) {
	AddMap("room", MapText(RoomBrushes(0, 0, 0, 256, 256, 128), PlayerStart(128, 128, 24)));
	zxAASSettings settings;
	settings.fileExtension = "aastwo";
	settings.playerFlood = true;
	settings.noOptimize = true;
	settings.numBoundingBoxes = 2;
	// Each box is the limit in a different direction. In the 256 by 256 by 128 room this one alone
	// would allow x from 16 to 240 and z up to 128 - 72 = 56; the wide one alone allows 48 to 208
	// and z up to 128 - 32 = 96.
	settings.boundingBoxes[0] = zxBounds(zxVec3(-16, -16, 0), zxVec3(16, 16, 72));
	settings.boundingBoxes[1] = zxBounds(zxVec3(-48, -48, 0), zxVec3(48, 48, 32));
	zxAASBuild build;
	ASSERT_TRUE(build.Build("maps/room", &settings)) << host.printed;
	const zxAASFileLocal *file = build.GetFile();
	ASSERT_NE(file, nullptr);
	zxBounds free;
	free.Clear();
	// Area 0 stands for no area, so the union starts at 1.
	for (int i = 1; i < file->GetNumAreas(); i++) {
		free.AddBounds(file->GetArea(i).bounds);
	}
	// the wider box keeps bodies 48 from the walls, the taller one 72 below the ceiling
	EXPECT_NEAR(free[0].x, 48, 0.01);
	// 256 - 48 = 208 comes from the wide box and 56 from the tall one. Were either left out of the
	// tree, the result would be 240 or 96 instead.
	EXPECT_NEAR(free[1].y, 208, 0.01);
	EXPECT_NEAR(free[1].z, 56, 0.01);
}

} // namespace
