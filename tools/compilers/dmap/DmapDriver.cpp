// The "dmap" command: its options, the global state of one run, the stages in order with
// their timings, and the collision and navigation compilers chained after it.

#include <cstdlib>
#include <cstring>
#include <exception>

#include "cm/CollisionModel.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/FileSystem.h"
#include "framework/StandIns.h"
#include "sys/Sys.h"
#include "tools/compilers/aas/AASCompiler.h"
#include "tools/compilers/dmap/Dmap.h"
#include "tools/compilers/dmap/MapCompiler.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Str.h"

// Lives for the whole program, which lets the timings and noStats carry over from one command to
// the next, while ResetDmapGlobals clears the map data and flags at the start of a run.
dmapGlobals_t dmapGlobals;

void dmapTimingStats::Start() {
	start_ms = static_cast<int>(Sys_Milliseconds());
}

// Expects a Start before it. The first sample sets min whatever its size, because min rests at 0
// and no ordinary time would fall below that. Samples of 30 and 10 give sum 40, min 10, max 30 and
// an average of 20.
void dmapTimingStats::Stop() {
	const int elapsed = static_cast<int>(Sys_Milliseconds()) - start_ms;
	sum += elapsed;
	if (num == 0 || elapsed < min) {
		min = elapsed;
	}
	if (elapsed > max) {
		max = elapsed;
	}
	num++;
}

namespace {

// Pairs a statistic with its label through a member pointer, so that Dmap_f can reset and print
// the stages by walking one table.
struct stageTiming_t {
	dmapTimingStats dmapGlobals_t::*stats;
	const char *label;
};

// The order here is the order of printing, and the labels are padded to one width to line up the
// columns.
const stageTiming_t stageTimings[] = {
	{ &dmapGlobals_t::timingMakeStructural, "Make Structural  " },
	{ &dmapGlobals_t::timingMakeTreePortals, "Make Tree Portals" },
	{ &dmapGlobals_t::timingFilterBrushesIntoTree, "Filter Brushes   " },
	{ &dmapGlobals_t::timingFloodAndFill, "Flood and Fill   " },
	{ &dmapGlobals_t::timingClipSidesByTree, "Clip Sides       " },
	{ &dmapGlobals_t::timingFloodAreas, "Flood Areas      " },
	{ &dmapGlobals_t::timingPutPrimitivesInAreas, "Put Primitives   " },
	{ &dmapGlobals_t::timingPreLight, "Prelight         " },
	{ &dmapGlobals_t::timingOptimize, "Optimize         " },
	{ &dmapGlobals_t::timingFixTJunctions, "Fix T Junctions  " },
};

// The columns are total, shortest, average and longest time in milliseconds, then the number of
// samples.
void printTimingsStats(const dmapTimingStats &t, const char *label) {
	common->Printf("%s: %i %i %f %i %i\n", label, t.Sum(), t.Min(), t.Avg(), t.Max(), t.Num());
}

// Options that only set a flag and say so.
struct dmapFlagOption_t {
	const char *name;
	bool dmapGlobals_t::*flag;
	// False for the options that switch a default off, such as lightCarve and noCarve.
	bool value;
	const char *message;
};

// Dmap matches arguments against this table and ResetDmapGlobals clears each flag named in it, so
// a flag added here is reset between runs as well.
const dmapFlagOption_t flagOptions[] = {
	{ "v", &dmapGlobals_t::verbose, true, "verbose = true\n" },
	{ "verbose", &dmapGlobals_t::verbose, true, "verbose = true\n" },
	{ "draw", &dmapGlobals_t::drawflag, true, "drawflag = true\n" },
	{ "noFlood", &dmapGlobals_t::noFlood, true, "noFlood = true\n" },
	{ "noLightCarve", &dmapGlobals_t::noLightCarve, true, "noLightCarve = true\n" },
	{ "lightCarve", &dmapGlobals_t::noLightCarve, false, "noLightCarve = false\n" },
	{ "noOpt", &dmapGlobals_t::noOptimize, true, "noOptimize = true\n" },
	{ "verboseentities", &dmapGlobals_t::verboseentities, true, "verboseentities = true\n" },
	{ "noCurves", &dmapGlobals_t::noCurves, true, "noCurves = true\n" },
	{ "noModels", &dmapGlobals_t::noModelBrushes, true, "noModels = true\n" },
	{ "noClipSides", &dmapGlobals_t::noClipSides, true, "noClipSides = true\n" },
	{ "noCarve", &dmapGlobals_t::fullCarve, false, "noCarve = true\n" },
	{ "noCM", &dmapGlobals_t::noCM, true, "noCM = true\n" },
	{ "noAAS", &dmapGlobals_t::noAAS, true, "noAAS = true\n" },
	{ "noStats", &dmapGlobals_t::noStats, true, "noStats = true\n" },
};

// The map name names files that are removed now and written later: it stays below the
// game's folders.
bool MapNameIsSafe(const zxStr &name) {
	// At most 1023 characters, so the name fits mapFileBase with its terminator and is not cut
	// when copied. Two dots are refused anywhere, even inside a file name such as "a..b".
	return name.Length() <= static_cast<int>(sizeof(dmapGlobals.mapFileBase)) - 1 && name.Find("..") < 0 &&
		   name.Find("::") < 0;
}

// Frees what a run holds on every way out of it; on the way out of an error it also ends
// the tool state the command began, which the command's own end no longer reaches.
class dmapRunGuard {
public:
	// Remembers how many exceptions were already in flight, so the destructor can tell an error
	// raised during the run from one that was under way before it.
	dmapRunGuard() : exceptions(std::uncaught_exceptions()) {}
	// After a complete run Dmap has already released all this, so FreeDMapFile must bear a second
	// call; the null pointer makes the second delete do nothing. The early returns of Dmap rely on
	// this cleanup.
	~dmapRunGuard() {
		FreeDMapFile();
		delete dmapGlobals.dmapFile;
		dmapGlobals.dmapFile = nullptr;
		dmapGlobals.mapPlanes.Clear();
		if (std::uncaught_exceptions() > exceptions) {
			common->SetRefreshOnPrint(false);
			com_editorCMDActive = false;
		}
	}

private:
	int exceptions;
};

// Lets other code reach the map compiler through the mapCompiler interface; it holds no state and
// passes each call on.
class zxMapCompilerLocal : public zxMapCompiler {
public:
	// The leading :: is needed: without it the name would find this member, which would call
	// itself without end.
	void Dmap_f(const zxCmdArgs &args) override { ::Dmap_f(args); }
	bool Verbose() const override { return dmapGlobals.verbose; }
	optimizedShadow_t SuperOptimizeOccluders(const zxVec4 *verts, const glIndex_t *indexes, int numIndexes,
		const zxPlane &projectionPlane, const zxVec3 &projectionOrigin) override {
		return DmapSuperOptimizeOccluders(verts, indexes, numIndexes, projectionPlane, projectionOrigin);
	}
	void CleanupOptimizedShadowTris(srfTriangles_t *tri) override { DmapCleanupOptimizedShadowTris(tri); }
};

zxMapCompilerLocal mapCompilerLocal;

} // namespace

void Dmap_InstallServices() {
	mapCompiler = &mapCompilerLocal;
}

// Pointers are dropped, not freed, so the last run's records must be gone already; dmapRunGuard
// sees to that.
void ResetDmapGlobals() {
	dmapGlobals.mapFileBase[0] = '\0';
	dmapGlobals.dmapFile = nullptr;
	dmapGlobals.mapPlanes.Clear();
	dmapGlobals.num_entities = 0;
	dmapGlobals.uEntities = nullptr;
	dmapGlobals.entityNum = 0;
	dmapGlobals.mapLights.Clear();
	// Clears to false whatever value the option would set. Defaults that differ are set by Dmap
	// after this call.
	for (const dmapFlagOption_t &o : flagOptions) {
		dmapGlobals.*o.flag = false;
	}
	// set by its own option, not in the table
	dmapGlobals.noTJunc = false;
	dmapGlobals.shadowOptLevel = SO_NONE;
	dmapGlobals.totalShadowTriangles = 0;
	dmapGlobals.totalShadowVerts = 0;
}

void DmapHelp() {
	common->Printf("Usage: dmap [options] mapfile\nOptions:\n"
				   "noCurves          = don't process curves\n"
				   "noCM              = don't create collision map\n"
				   "noAAS             = don't create AAS files\n");
}

// Each stage builds on the ones before it, so the order is fixed: the tree gives the leaves, the
// portals join them, the flood walks the portals, and the areas found later sort the primitives.
// It returns false only for a leak, and then the later stages have not run.
bool ProcessModel(uEntity_t *e, bool floodFill) {
	dmapGlobals.timingMakeStructural.Start();
	e->tree = FaceBSP(MakeStructuralBspFaceList(e->primitives));
	dmapGlobals.timingMakeStructural.Stop();

	dmapGlobals.timingMakeTreePortals.Start();
	MakeTreePortals(e->tree);
	dmapGlobals.timingMakeTreePortals.Stop();

	dmapGlobals.timingFilterBrushesIntoTree.Start();
	// Must come before the flood, since it is what marks leaves opaque.
	FilterBrushesIntoTree(e);
	dmapGlobals.timingFilterBrushesIntoTree.Stop();

	dmapGlobals.timingFloodAndFill.Start();
	if (floodFill && !dmapGlobals.noFlood) {
		if (!FloodEntities(e->tree)) {
			common->Printf("**********************\n");
			common->Printf("**********************\n");
			common->Warning("**** L E A K E D *****");
			common->Printf("**********************\n");
			common->Printf("**********************\n");
			LeakFile(e->tree);
			return false;
		}
		// Only after a flood without a leak: the unreached leaves are then the outside, and
		// closing them lets ClipSidesByTree drop the parts of sides that face it.
		FillOutside(e);
	}
	dmapGlobals.timingFloodAndFill.Stop();

	dmapGlobals.timingClipSidesByTree.Start();
	ClipSidesByTree(e);
	dmapGlobals.timingClipSidesByTree.Stop();

	dmapGlobals.timingFloodAreas.Start();
	FloodAreas(e);
	dmapGlobals.timingFloodAreas.Stop();

	dmapGlobals.timingPutPrimitivesInAreas.Start();
	PutPrimitivesInAreas(e);
	dmapGlobals.timingPutPrimitivesInAreas.Stop();

	dmapGlobals.timingPreLight.Start();
	Prelight(e);
	dmapGlobals.timingPreLight.Stop();

	// the optimiser fixes its own groups' t-junctions; without it each area is fixed alone
	dmapGlobals.timingOptimize.Start();
	if (!dmapGlobals.noOptimize) {
		OptimizeEntity(e);
	} else if (!dmapGlobals.noTJunc) {
		FixEntityTjunctions(e);
	}
	dmapGlobals.timingOptimize.Stop();

	dmapGlobals.timingFixTJunctions.Start();
	// Takes all areas together, so it also catches a corner lying on an edge of a neighbouring
	// area, which the passes area by area cannot see.
	FixGlobalTjunctions(e);
	dmapGlobals.timingFixTJunctions.Stop();
	return true;
}

// Runs ProcessModel on each entity that has primitives and stops at the first failure. The index
// is kept in dmapGlobals.entityNum, not in a local. Only entity 0, the world, is flooded, so only
// the world can leak.
bool ProcessModels() {
	const bool oldVerbose = dmapGlobals.verbose;
	for (dmapGlobals.entityNum = 0; dmapGlobals.entityNum < dmapGlobals.num_entities; dmapGlobals.entityNum++) {
		uEntity_t *entity = &dmapGlobals.uEntities[dmapGlobals.entityNum];
		if (entity->primitives == nullptr) {
			continue;
		}
		if (dmapGlobals.entityNum == 0) {
			common->Printf("Current entity : worldspawn\n");
		} else {
			common->Printf("Current entity : %s\n", entity->mapEntity->epairs.GetString("name", ""));
		}
		common->VerbosePrintf("############### entity %i ###############\n", dmapGlobals.entityNum);
		if (!ProcessModel(entity, dmapGlobals.entityNum == 0)) {
			return false;
		}
		// the world verbosely, the other entities not
		if (!dmapGlobals.verboseentities) {
			dmapGlobals.verbose = false;
		}
	}
	// Puts the option back as given for the stages that follow, such as writing the output.
	dmapGlobals.verbose = oldVerbose;
	return true;
}

// Meant to run under the guard of Dmap_f, because its early returns leave the cleanup to it.
void Dmap(const zxCmdArgs &args) {
	ResetDmapGlobals();
	if (args.Argc() < 2) {
		DmapHelp();
		return;
	}
	common->Printf("---- dmap ----\n");

	// These defaults go between the reset and the options, so that noCarve, shadowOpt and
	// lightCarve can still override them.
	dmapGlobals.fullCarve = true;
	dmapGlobals.shadowOptLevel = SO_MERGE_SURFACES;
	dmapGlobals.noLightCarve = true;

	zxStr mapName;
	bool haveName = false;
	// The first argument that is no known option is taken as the map name and ends the search, so
	// options must come before it. A map called draw has to be given as maps/draw.
	for (int i = 1; i < args.Argc() && !haveName; i++) {
		const char *s = args.Argv(i);
		// The dash is optional, so "-v" and "v" mean the same; a dash alone is skipped.
		if (s[0] == '-') {
			s++;
			if (s[0] == '\0') {
				continue;
			}
		}
		bool known = false;
		for (const dmapFlagOption_t &o : flagOptions) {
			if (zxStr::Icmp(s, o.name) == 0) {
				dmapGlobals.*o.flag = o.value;
				common->Printf("%s", o.message);
				known = true;
				break;
			}
		}
		if (known) {
			continue;
		}
		if (zxStr::Icmp(s, "shadowOpt") == 0) {
			// Takes the next argument as the level and steps over it, so that it is not read as
			// the map name. "shadowOpt 2" selects SO_CULL_OCCLUDED; with no argument left, or one
			// that is no number, the level is 0.
			dmapGlobals.shadowOptLevel = static_cast<shadowOptLevel_t>(i + 1 < args.Argc() ? atoi(args.Argv(i + 1)) : 0);
			common->Printf("shadowOpt = %i\n", static_cast<int>(dmapGlobals.shadowOptLevel));
			i++;
		} else if (zxStr::Icmp(s, "noTjunc") == 0) {
			dmapGlobals.noTJunc = true;
			// The optimiser fixes t-junctions itself, so it has to be off as well.
			dmapGlobals.noOptimize = true;
			common->Printf("noTJunc = true\n");
			common->Printf("forcing noOptimize = true\n");
		} else if (zxStr::Icmp(s, "editorOutput") == 0) {
			// accepted for the editors that pass it
		} else {
			mapName = args.Argv(i);
			haveName = true;
		}
	}
	if (!haveName) {
		common->Error("usage: dmap [options] mapfile");
	}

	mapName.BackSlashesToSlashes();
	// Read before the prefix is added, which would hide a leading slash.
	const bool absolute = mapName[0] == '/';
	// "town.map" becomes "maps/town.map"; a name that already starts with maps, in any case, stays
	// as it is.
	if (mapName.Icmpn("maps", 4) != 0) {
		zxStr prefixed = "maps/";
		prefixed += mapName;
		mapName = prefixed;
	}
	zxStr stripped = mapName;
	stripped.StripFileExtension();
	if (absolute || !MapNameIsSafe(stripped)) {
		common->Warning("dmap: refusing the map name '%s': it must name a file below the game folder",
						mapName.c_str());
		return;
	}
	zxStr::Copynz(dmapGlobals.mapFileBase, stripped.c_str(), sizeof(dmapGlobals.mapFileBase));

	bool region = false;
	// The extension is looked up in mapName, since stripped has lost it. A region compile keeps
	// its .reg file and skips navigation below; any other compile removes a leftover one. The
	// length test keeps the pointer from starting before the string.
	if (mapName.Length() < 4 || strcmp(mapName.c_str() + mapName.Length() - 4, ".reg") != 0) {
		fileSystem->RemoveFile(va("%s.reg", dmapGlobals.mapFileBase));
	} else {
		region = true;
	}
	// Removes the trace of an earlier leak, so that a .lin file found afterwards comes from this
	// run.
	fileSystem->RemoveFile(va("%s.lin", dmapGlobals.mapFileBase));

	const int start = static_cast<int>(Sys_Milliseconds());
	if (!LoadDMapFile(stripped.c_str())) {
		return;
	}

	const bool leaked = !ProcessModels();
	if (!leaked) {
		WriteOutputFile();
	}

	// The build records are no longer needed, but the map file stays loaded because the collision
	// stage reads it.
	FreeDMapFile();

	common->Printf("%i total shadow triangles\n", dmapGlobals.totalShadowTriangles);
	common->Printf("%i total shadow verts\n", dmapGlobals.totalShadowVerts);
	const int end = static_cast<int>(Sys_Milliseconds());
	common->Printf("-----------------------\n");
	common->Printf("%5.0f seconds for dmap\n", (end - start) * 0.001f);

	if (!leaked) {
		if (!dmapGlobals.noCM) {
			// no running game may hold the collision model it replaces
			cmdSystem->BufferCommandText(CMD_EXEC_NOW, "disconnect");
			const int cmStart = static_cast<int>(Sys_Milliseconds());
			collisionModelManager->LoadMap(dmapGlobals.dmapFile);
			collisionModelManager->FreeMap();
			const int cmEnd = static_cast<int>(Sys_Milliseconds());
			common->Printf("-------------------------------------\n");
			common->Printf("%5.0f seconds to create collision map\n", (cmEnd - cmStart) * 0.001f);
		}
		// Runs only where a navigation compiler is installed, and gets the command's full
		// arguments.
		if (!dmapGlobals.noAAS && !region && aasCompiler != nullptr) {
			aasCompiler->RunAAS_f(args);
		}
	}

	// Could not go earlier, as LoadMap used it. Clearing the pointer keeps the guard from deleting
	// it again.
	delete dmapGlobals.dmapFile;
	dmapGlobals.dmapFile = nullptr;
	dmapGlobals.mapPlanes.Clear();
}

void Dmap_f(const zxCmdArgs &args) {
	com_editorCMDActive = true;
	// the previous run's flag: a run with "noStats" lets the next one add up
	if (!dmapGlobals.noStats) {
		for (const stageTiming_t &t : stageTimings) {
			(dmapGlobals.*t.stats).Reset();
		}
	}
	common->ClearWarnings("running dmap");
	common->SetRefreshOnPrint(true);
	{
		// The inner block ends the guard's life here, so the run's memory is released before
		// warnings and timings are printed.
		dmapRunGuard guard;
		Dmap(args);
	}
	common->SetRefreshOnPrint(false);
	common->PrintWarnings();
	// By now the flag is this run's own. A run with noStats followed by one without prints the
	// times of both together, since the second did not reset them.
	if (!dmapGlobals.noStats) {
		for (const stageTiming_t &t : stageTimings) {
			printTimingsStats(dmapGlobals.*t.stats, t.label);
		}
	}
	com_editorCMDActive = false;
}
