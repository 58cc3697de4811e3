// The "dmap" command: options, map names, the timing report, the chained compilers, the
// refused names, and what a failed run leaves behind.

#include <cstdio>
#include <functional>

#include "tests/tools/dmap/DmapTest.h"
#include "zxlib/Lib.h"

namespace dmaptest {
namespace {

// Runs whole "dmap" command lines through the fixture's Run and compares what they leave with what
// is expected. The evidence is the returned text, the errors and warnings collected in host, the
// names in fs->removed, the files on the test disk, the calls recorded by StandInCalls and the
// compiler's own globals. These records build up over the runs of one test, so loops that count
// them clear them between cases. When a run throws, Run returns nothing, and the text is read from
// host.printed instead. Most command lines carry noCM and noAAS to keep the chained compilers out
// of the way.
class DmapDriver : public DmapTest {};

// Compared whole, together with the timing lines, so a changed blank or letter in the real usage
// text fails the test.
const char *const USAGE = "Usage: dmap [options] mapfile\nOptions:\n"
						  "noCurves          = don't process curves\n"
						  "noCM              = don't create collision map\n"
						  "noAAS             = don't create AAS files\n";

// Padded to 17 characters, the length of "Make Tree Portals", so that the colons line up. Both
// helpers below depend on the order: it is the order in which the report prints the stages.
const char *const LABELS[10] = { "Make Structural  ", "Make Tree Portals", "Filter Brushes   ", "Flood and Fill   ",
								 "Clip Sides       ", "Flood Areas      ", "Put Primitives   ", "Prelight         ",
								 "Optimize         ", "Fix T Junctions  " };

// The ten timing lines as printed for stages that never ran.
std::string TimingLines() {
	// The five numbers are sum, min, average, max and the number of measurements, with the average
	// as the only float.
	std::string text;
	for (const char *label : LABELS) {
		text += std::string(label) + ": 0 0 0.000000 0 0\n";
	}
	return text;
}

// Whether the text ends in the ten timing lines of stages measured n times (whatever the
// milliseconds).
::testing::AssertionResult EndsInTimings(const std::string &printed, int n) {
	// Walks backwards from the end of the text. A line is cut out together with its closing
	// newline, so the search for the previous one starts at end - 2, before that newline. With
	// "a\nb\n" the first pass finds the newline at 1 and takes "b\n"; the second finds none and
	// takes "a\n" from 0.
	std::vector<std::string> lines;
	size_t end = printed.size();
	while (lines.size() < 10 && end > 0) {
		const size_t start = printed.rfind('\n', end - 2);
		const size_t from = start == std::string::npos ? 0 : start + 1;
		// Inserting at the front restores the printed order, so that lines[i] belongs to
		// LABELS[i].
		lines.insert(lines.begin(), printed.substr(from, end - from));
		end = from;
	}
	for (int i = 0; i < 10; i++) {
		int sum, min, max, num;
		float avg;
		const std::string prefix = std::string(LABELS[i]) + ": ";
		// The index is tested first because a short text yields fewer than ten lines. The four
		// timings must parse but may hold any value; only the last number is compared.
		if (i >= static_cast<int>(lines.size()) || lines[i].compare(0, prefix.size(), prefix) != 0 ||
			sscanf(lines[i].c_str() + prefix.size(), "%d %d %f %d %d", &sum, &min, &avg, &max, &num) != 5 ||
			num != n) {
			return ::testing::AssertionFailure() << "no timing line " << i << " measured " << n << " times in\n"
												 << printed;
		}
	}
	return ::testing::AssertionSuccess();
}

TEST_F(DmapDriver, NoArgumentPrintsTheUsageAndRemovesNothing) {
	// Set beforehand so that the check below shows the run resetting the options even when it
	// stops at the usage.
	dmapGlobals.verbose = true;
	// The whole text is compared: no "---- dmap ----" heading appears, yet the timing report still
	// does, with zeros.
	EXPECT_EQ(Run("dmap"), USAGE + TimingLines());
	EXPECT_TRUE(fs->removed.empty());
	EXPECT_FALSE(dmapGlobals.verbose);
	EXPECT_FALSE(com_editorCMDActive);
}

TEST_F(DmapDriver, OptionsPrintAndSetTheirFlags) {
	const dmapGlobals_t &g = dmapGlobals;
	// The rows run in order in one process state, so a flag left over from an earlier row can show
	// up in a later one. The lambdas read the globals through g after the run of their row.
	const struct {
		const char *options;
		const char *printed; // what follows "---- dmap ----\n"
		std::function<bool()> set;
	} cases[] = {
		{ "", "", [&] { return g.fullCarve && g.shadowOptLevel == SO_MERGE_SURFACES && g.noLightCarve && !g.verbose &&
							   !g.noOptimize && !g.noCurves && !g.noTJunc && !g.noFlood && !g.noClipSides; } },
		{ "v", "verbose = true\n", [&] { return g.verbose; } },
		{ "\"-VERBOSE\"", "verbose = true\n", [&] { return g.verbose; } },
		{ "- noCurves", "noCurves = true\n", [&] { return g.noCurves; } },
		{ "draw", "drawflag = true\n", [&] { return g.drawflag; } },
		{ "noFlood", "noFlood = true\n", [&] { return g.noFlood; } },
		{ "noLightCarve", "noLightCarve = true\n", [&] { return g.noLightCarve; } },
		{ "lightCarve", "noLightCarve = false\n", [&] { return !g.noLightCarve; } },
		{ "noOpt", "noOptimize = true\n", [&] { return g.noOptimize && !g.noTJunc; } },
		{ "verboseentities", "verboseentities = true\n", [&] { return g.verboseentities; } },
		{ "noModels", "noModels = true\n", [&] { return g.noModelBrushes; } },
		{ "noClipSides", "noClipSides = true\n", [&] { return g.noClipSides; } },
		{ "noCarve", "noCarve = true\n", [&] { return !g.fullCarve; } },
		{ "shadowOpt 3", "shadowOpt = 3\n", [&] { return g.shadowOptLevel == SO_CLIP_OCCLUDERS; } },
		{ "shadowopt 0", "shadowOpt = 0\n", [&] { return g.shadowOptLevel == SO_NONE; } },
		{ "noTjunc", "noTJunc = true\nforcing noOptimize = true\n", [&] { return g.noTJunc && g.noOptimize; } },
		// the run after it fixes t-junctions again
		{ "", "", [&] { return !g.noTJunc && !g.noOptimize; } },
		{ "editorOutput", "", [&] { return true; } },
	};
	for (const auto &c : cases) {
		const std::string line = std::string("dmap ") + c.options + " noCM noAAS box";
		const std::string printed = Run(line);
		// rfind with position 0 can only match at the very start, so this is a "starts with" test.
		// The expected text reaches into the loader's heading, which means that a stray line
		// between the options and the load fails too.
		EXPECT_EQ(printed.rfind(std::string("---- dmap ----\n") + c.printed + "noCM = true\nnoAAS = true\n"
																			   "--- LoadDMapFile ---\n",
								0),
				  0u)
			<< line << "\n"
			<< printed;
		EXPECT_TRUE(c.set()) << line;
		EXPECT_TRUE(host.errors.empty()) << line;
	}
}

TEST_F(DmapDriver, ShadowOptEatsTheMapNameAndTheRunHasNone) {
	// shadowOpt takes the next word as its value. "box" reads as the number 0, hence "shadowOpt =
	// 0", and no word is left to be the map name.
	EXPECT_THROW(Run("dmap shadowOpt box"), zxException);
	EXPECT_NE(host.printed.find("shadowOpt = 0\n"), std::string::npos);
	ASSERT_EQ(host.errors.size(), 1u);
	EXPECT_EQ(host.errors[0], "usage: dmap [options] mapfile");
	// The error leaves by an exception, so these two show that the tool state is put back on that
	// way out as well.
	EXPECT_FALSE(com_editorCMDActive);
	EXPECT_FALSE(host.refresh);
}

TEST_F(DmapDriver, MapNamesAreNormalisedAndNameTheFilesRemoved) {
	// What the rows pin down: backslashes become slashes, the extension goes, and "maps/" is put
	// in front unless the name already begins with those four letters. That test ignores case and
	// needs no slash, so "mapsbox" and "MAPS/box" stay as typed and find no map. A dash in the
	// last word belongs to the name, giving "maps/-box".
	const struct {
		const char *name;
		const char *base;
		std::vector<std::string> removed;
		bool loads;
	} cases[] = {
		{ "box", "maps/box", { "maps/box.reg", "maps/box.lin" }, true },
		{ "maps\\box.map", "maps/box", { "maps/box.reg", "maps/box.lin" }, true },
		{ "\"-box\"", "maps/-box", { "maps/-box.reg", "maps/-box.lin" }, false },
		{ "mapsbox", "mapsbox", { "mapsbox.reg", "mapsbox.lin" }, false },
		{ "MAPS/box", "MAPS/box", { "MAPS/box.reg", "MAPS/box.lin" }, false },
	};
	for (const auto &c : cases) {
		const std::string printed = Run(std::string("dmap noCM noAAS ") + c.name);
		EXPECT_STREQ(dmapGlobals.mapFileBase, c.base) << c.name;
		// No region or leak file was put on the disk, yet both names are expected here.
		EXPECT_EQ(fs->removed, c.removed) << c.name;
		EXPECT_EQ(printed.find("Couldn't load map file") == std::string::npos, c.loads) << c.name << "\n" << printed;
		fs->removed.clear();
	}
}

TEST_F(DmapDriver, ARegionRunKeepsItsFileAndSkipsTheNavigationCompiler) {
	// The ordinary box serves as the region file, so the six brushes counted below prove that the
	// .reg file was read.
	fs->AddDiskFile("maps/box.reg", ReadDisk(NORV_SOURCE_ROOT "base/maps/box.map"));
	fs->AddDiskFile("maps/box.lin", "leak\n");
	const std::string printed = Run("dmap noCM box.reg");
	EXPECT_NE(printed.find("    6 total world brushes\n"), std::string::npos) << printed;
	EXPECT_EQ(fs->removed, std::vector<std::string>{ "maps/box.lin" });
	EXPECT_FALSE(fs->DiskFile("maps/box.reg").empty());
	EXPECT_TRUE(fs->DiskFile("maps/box.lin").empty());
	// The streamed index is evaluated only when the check fails, that is, when there is a first
	// call to show.
	EXPECT_TRUE(StandInCalls().Num() == 0) << StandInCalls()[0].c_str();

	// the same letters in capitals are no region: the region file goes first
	Run("dmap noCM box.REG");
	EXPECT_TRUE(fs->DiskFile("maps/box.reg").empty());
	// The region run recorded no call, so the single one here belongs to the second run.
	ASSERT_EQ(StandInCalls().Num(), 1);
	EXPECT_STREQ(StandInCalls()[0].c_str(), "RunAAS_f noCM box.REG");
}

TEST_F(DmapDriver, AGoodRunChainsTheCollisionAndNavigationCompilersWithItsArguments) {
	// The quotes keep "-noCurves" one word. The navigation compiler must receive it with its dash,
	// as typed.
	const std::string printed = Run("dmap \"-noCurves\" box");
	EXPECT_NE(printed.find("0 total shadow triangles\n0 total shadow verts\n-----------------------\n"),
			  std::string::npos)
		<< printed;
	EXPECT_NE(printed.find(" seconds for dmap\n"), std::string::npos);
	EXPECT_NE(printed.find("-------------------------------------\n"), std::string::npos);
	EXPECT_NE(printed.find(" seconds to create collision map\n"), std::string::npos);
	EXPECT_FALSE(fs->DiskFile("maps/box.cm").empty());
	ASSERT_EQ(StandInCalls().Num(), 1);
	EXPECT_STREQ(StandInCalls()[0].c_str(), "RunAAS_f -noCurves box");
	// The build data is released at the end of a good run, not just after a failed one.
	EXPECT_EQ(dmapGlobals.dmapFile, nullptr);
	EXPECT_EQ(dmapGlobals.mapPlanes.Num(), 0);
}

TEST_F(DmapDriver, AMissingMapChainsNothing) {
	const std::string printed = Run("dmap nosuch");
	// A missing map is a warning and not an error: Run returns normally, and the chain simply
	// stops.
	ASSERT_EQ(host.warnings.size(), 1u);
	EXPECT_EQ(host.warnings[0], "Couldn't load map file: 'maps/nosuch'");
	EXPECT_EQ(printed.find("seconds for dmap"), std::string::npos);
	EXPECT_EQ(StandInCalls().Num(), 0);
	EXPECT_TRUE(fs->DiskFile("maps/nosuch.cm").empty());
}

TEST_F(DmapDriver, TheTimingReport) {
	// A stage never run averages 0.
	AddMap("empty", "Version 2\n{\n\"classname\" \"worldspawn\"\n}\n");
	// A world without brushes gives the stages nothing to do, so the report is the all-zero one.
	std::string printed = Run("dmap noCM noAAS empty");
	EXPECT_EQ(printed.substr(printed.size() - TimingLines().size()), TimingLines()) << printed;

	// Each stage of the world once; "noStats" prints none and lets the next run add up.
	EXPECT_TRUE(EndsInTimings(Run("dmap noCM noAAS box"), 1));
	printed = Run("dmap noStats noCM noAAS box");
	EXPECT_EQ(printed.find("Make Structural"), std::string::npos) << printed;
	// One measurement comes from the noStats run and one from this run. Printing the report starts
	// the count again, which is why the next run shows 1.
	EXPECT_TRUE(EndsInTimings(Run("dmap noCM noAAS box"), 2));
	EXPECT_TRUE(EndsInTimings(Run("dmap noCM noAAS box"), 1));
}

TEST_F(DmapDriver, NamesLeavingTheGameFolderAreRefusedBeforeAnythingIsRemoved) {
	// Refused are parent steps, at the front or in the middle, a double colon, a leading slash of
	// either kind, and a name too long for the limit tested below.
	for (const std::string &name : { std::string("../box"), std::string("maps/../../box"), std::string("a::b"),
									 std::string("/etc/box"), std::string("\\etc\\box"), std::string(1100, 'a') }) {
		const std::string printed = Run("dmap noCM noAAS " + name);
		EXPECT_TRUE(fs->removed.empty()) << name;
		ASSERT_EQ(host.warnings.size(), 1u) << name;
		EXPECT_NE(host.warnings[0].find("refusing the map name"), std::string::npos) << host.warnings[0];
		EXPECT_EQ(printed.find("LoadDMapFile"), std::string::npos) << name;
		host.warnings.clear();
	}
	// A name of 1023 characters with "maps/" is still a name.
	Run("dmap noCM noAAS " + std::string(1018, 'b'));
	// The two are the .reg and .lin names. The loop found the list empty after its runs, so both
	// come from this one.
	EXPECT_EQ(fs->removed.size(), 2u);
}

TEST_F(DmapDriver, AFailedRunLeavesNoToolStateAndNoBuildData) {
	// The light is rejected after brushes have been read, so there is build data to give back when
	// the exception passes through.
	AddFixture("unnamedlight");
	EXPECT_THROW(Run("dmap noCM noAAS unnamedlight"), zxException);
	ASSERT_EQ(host.errors.size(), 1u);
	EXPECT_EQ(host.errors[0], "Light at (64.000000,64.000000,64.000000) didn't have a name");
	EXPECT_FALSE(com_editorCMDActive);
	EXPECT_FALSE(host.refresh);
	EXPECT_EQ(dmapGlobals.dmapFile, nullptr);
	EXPECT_EQ(dmapGlobals.uEntities, nullptr);
	EXPECT_EQ(dmapGlobals.mapLights.Num(), 0);
	EXPECT_EQ(c_active_brushes, 0);

	// and the next run is whole
	const std::string printed = Run("dmap noCM noAAS tworooms");
	EXPECT_NE(printed.find("   11 total world brushes\n"), std::string::npos) << printed;
	EXPECT_FALSE(com_editorCMDActive);
}

TEST_F(DmapDriver, TheWorldIsReportedVerboselyTheOtherEntitiesOnlyWithVerboseEntities) {
	// The box already holds three entities, 0 to 2, so the crate appended here is entity 3, the
	// number looked for below.
	std::string map = Fixture("box");
	map += "{\n\"classname\" \"func_static\"\n\"name\" \"crate\"\n{\nbrushDef3\n{\n";
	// The fourth number is the negated distance: "1 0 0 -64" is the side at x = 64 and "-1 0 0 32"
	// the one at x = 32. The crate spans 32 to 64 in x and y and 0 to 32 in z.
	for (const char *side : { "1 0 0 -64", "-1 0 0 32", "0 1 0 -64", "0 -1 0 32", "0 0 1 -32", "0 0 -1 0" }) {
		map += std::string(" ( ") + side + " ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) ) \"textures/base/wall\" 0 0 0\n";
	}
	AddMap("crate", map + "}\n}\n}\n");
	const struct {
		const char *options;
		bool world, crate;
	} cases[] = { { "", false, false }, { "v", true, false }, { "v verboseentities", true, true } };
	for (const auto &c : cases) {
		const std::string printed = Run(std::string("dmap noCM noAAS ") + c.options + " crate");
		EXPECT_NE(printed.find("Current entity : crate\n"), std::string::npos) << printed;
		EXPECT_EQ(printed.find("############### entity 0 ###############\n") != std::string::npos, c.world) << c.options;
		EXPECT_EQ(printed.find("############### entity 3 ###############\n") != std::string::npos, c.crate) << c.options;
		// what the run began with, for the next
		EXPECT_EQ(dmapGlobals.verbose, c.world) << c.options;
	}
}

TEST_F(DmapDriver, LightsWithoutAGameModuleAreAnErrorNotACall) {
	// The box contains a light, and loading one goes through this pointer.
	gameEdit = nullptr;
	EXPECT_THROW(Run("dmap noCM noAAS box"), zxException);
	ASSERT_EQ(host.errors.size(), 1u);
	EXPECT_NE(host.errors[0].find("no game module"), std::string::npos) << host.errors[0];
	// a map without lights needs none
	AddMap("dark", "Version 2\n{\n\"classname\" \"worldspawn\"\n}\n");
	// The first run's error must go, or the last check would see it.
	host.errors.clear();
	Run("dmap noCM noAAS dark");
	EXPECT_TRUE(host.errors.empty());
}

} // namespace
} // namespace dmaptest
