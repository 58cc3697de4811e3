// The navigation compiler's commands and the build driver: options, types from
// def/aas.def, and the pipeline in its order.

#include "tools/compilers/aas/AASBuild.h"

#include <memory>

#include "framework/Common.h"
#include "framework/FileSystem.h"
#include "framework/GameInterface.h"
#include "sys/Sys.h"
#include "tools/compilers/aas/AASCompiler.h"
#include "tools/compilers/aas/AASReach.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Dict.h"
#include "zxlib/MapFile.h"

// Turns a console command into one build per navigation type. A command creates its settings and
// its build, places a guard over both, then walks the "type" keys of aas_types, refilling the same
// settings object for each type before the build gets a pointer to it. The build carries the map
// from brushes through a portalized BSP to a file on disk; for runReach it loads that file instead
// and redoes its links. Errors leave through the destructors, which is why the map, the brush
// lists and the build each have an owner.
static const char *const AAS_SEPARATOR = "=======================================================\n";
// The longest map name a command accepts; longer ones would be cut on the way to the disk.
static const int AAS_MAX_MAP_NAME = 1023;

// Ties a switch to the bool it sets through a member pointer, so a further switch needs just
// another row in the table below.
struct aasOption_t {
	const char *name;
	bool zxAASSettings::*field;
};

static const aasOption_t aasOptions[] = {
	{ "usePatches", &zxAASSettings::usePatches },
	{ "writeBrushMap", &zxAASSettings::writeBrushMap },
	{ "playerFlood", &zxAASSettings::playerFlood },
	{ "noOptimize", &zxAASSettings::noOptimize },
};

// Switches can only turn a setting on; one that is absent leaves the type's own value. For the
// arguments runAAS, -usePatches, e1m1, Argc is 3 and the result is 2, the index of e1m1. That last
// argument is compared with the switch names too.
int AAS_ParseOptions(const zxCmdArgs &args, zxAASSettings &settings) {
	for (int i = 1; i < args.Argc(); i++) {
		const char *s = args.Argv(i);
		while (*s == '-') {
			s++;
		}
		for (const aasOption_t &option : aasOptions) {
			if (zxStr::Icmp(s, option.name) == 0) {
				settings.*option.field = true;
				common->Printf("%s = true\n", option.name);
			}
		}
	}
	return args.Argc() - 1;
}

// Names come from the console and name files written below fs_devpath: nothing may climb
// out of the game folder.
static bool AAS_SafeMapName(const zxStr &name) {
	// Stays null while no rule is broken, so it serves as both the verdict and the text of the
	// warning.
	const char *why = nullptr;
	if (name.Length() > AAS_MAX_MAP_NAME) {
		why = "longer than 1023 characters";
	} else if (name[0] == '/' || name[0] == '\\') {
		why = "an absolute path";
	} else if (name.Find(':') >= 0) {
		why = "a drive";
	} else {
		// Works on a copy, so the caller's name keeps its backslashes while both kinds of
		// separator split it alike.
		zxStr path = name;
		path.BackSlashesToSlashes();
		for (int start = 0; start <= path.Length();) {
			int end = path.Find('/', start);
			if (end < 0) {
				end = path.Length();
			}
			// Only a whole component of exactly two dots is refused. In "a/../b" the second pass
			// has start 2 and end 4 and stops there; "a..b" passes, being one component of four
			// characters.
			if (end - start == 2 && path[start] == '.' && path[start + 1] == '.') {
				why = "a '..' folder";
				break;
			}
			start = end + 1;
		}
	}
	if (why != nullptr) {
		common->Warning("refusing map name '%s': %s", name.c_str(), why);
		return false;
	}
	return true;
}

// What a command turns on, turned off again on every way out, an error included.
class zxAASCommandGuard {
public:
	// Declare the guard after the build it refers to: locals are destroyed in reverse order, so
	// the build still exists when the guard shuts it down.
	explicit zxAASCommandGuard(zxAASBuild &build) : build(build) { com_editorCMDActive = true; }
	~zxAASCommandGuard() {
		// Still true only when Begin ran and Finish did not, as when an error cuts the command
		// short.
		if (refresh) {
			common->SetRefreshOnPrint(false);
		}
		com_editorCMDActive = false;
		// CheckForEntities clears this bit itself, but an error raised inside it would skip that
		// line.
		com_editors &= ~EDITOR_AAS;
		build.Shutdown();
	}
	zxAASCommandGuard(const zxAASCommandGuard &) = delete;
	zxAASCommandGuard &operator=(const zxAASCommandGuard &) = delete;

	void Begin(const char *title) {
		common->ClearWarnings(title);
		common->SetRefreshOnPrint(true);
		refresh = true;
	}
	// Clears the flag so the destructor does not switch refresh off again. The collected warnings
	// are printed only on this path, not after an error.
	void Finish() {
		common->SetRefreshOnPrint(false);
		refresh = false;
		common->PrintWarnings();
	}

private:
	zxAASBuild &build;
	bool refresh = false;
};

// Callers use the result without a null check, relying on Error not to return.
static const zxDict *AAS_FindTypes() {
	const zxDict *types = gameEdit != nullptr ? gameEdit->FindEntityDefDict("aas_types", false) : nullptr;
	if (types == nullptr) {
		common->Error("Unable to find entityDef for 'aas_types'");
	}
	return types;
}

// Runs build for every type of aas_types, with the separator line between two types.
template <typename F>
static void AAS_ForEachType(const zxDict *types, zxAASSettings &settings, F &&build) {
	for (const zxKeyValue *kv = types->MatchPrefix("type"); kv != nullptr;) {
		// Looked up ahead because it also decides whether a separator follows; the last type gets
		// none.
		const zxKeyValue *next = types->MatchPrefix("type", kv);
		const zxDict *dict = gameEdit->FindEntityDefDict(kv->GetValue().c_str(), false);
		if (dict == nullptr) {
			common->Warning("Unable to find '%s' in def/aas.def", kv->GetValue().c_str());
		} else {
			// Must come before build(), which reads this same settings object and may lay
			// command-line switches over it.
			settings.FromDict(kv->GetValue().c_str(), dict);
			build();
		}
		if (next != nullptr) {
			common->Printf("%s", AAS_SEPARATOR);
		}
		kv = next;
	}
}

// Shared by runAAS and runReach, with reach choosing between them. Without arguments it prints the
// usage and leaves before Begin, so earlier warnings are not cleared.
static void AAS_RunCommand(const zxCmdArgs &args, const char *usage, const char *title, bool reach) {
	zxAASSettings settings;
	zxAASBuild build;
	zxAASCommandGuard guard(build);
	if (args.Argc() <= 1) {
		common->Printf("%s", usage);
		return;
	}
	guard.Begin(title);
	const zxDict *types = AAS_FindTypes();
	AAS_ForEachType(types, settings, [&]() {
		// Parsed again for each type, after FromDict, so that the switches win over the type's
		// definition.
		const int i = AAS_ParseOptions(args, settings);
		zxStr mapName = (i >= 0 && i < args.Argc()) ? args.Argv(i) : "";
		if (!AAS_SafeMapName(mapName)) {
			// Leaves only the lambda: the loop goes on to the next type, and a refused name is
			// warned about once per type found.
			return;
		}
		if (reach) {
			mapName = zxStr("maps/") + mapName;
		} else {
			mapName.BackSlashesToSlashes();
			// The prefix is compared without case once the slashes are unified, so "e1m1" and
			// "maps\e1m1" both end as "maps/e1m1".
			if (mapName.IcmpPrefix("maps/") != 0) {
				mapName = zxStr("maps/") + mapName;
			}
		}
		if (reach) {
			build.BuildReachability(mapName, &settings);
		} else {
			build.Build(mapName, &settings);
		}
	});
	guard.Finish();
}

// Builds each map of a folder for each type. Switches are not parsed here, so the settings come
// from the type definitions alone.
static void AAS_RunDirCommand(const zxCmdArgs &args) {
	zxAASSettings settings;
	zxAASBuild build;
	zxAASCommandGuard guard(build);
	if (args.Argc() <= 1) {
		common->Printf("runAASDir <folder>\n");
		return;
	}
	guard.Begin("compiling AAS");
	const zxDict *types = AAS_FindTypes();
	const zxStr folder = zxStr("maps/") + args.Argv(1);
	// Checks the raw argument before the folder is listed.
	if (!AAS_SafeMapName(args.Argv(1))) {
		guard.Finish();
		return;
	}
	// Freed on every way out.
	std::unique_ptr<zxFileList, void (*)(zxFileList *)> mapFiles(
		fileSystem->ListFiles(folder.c_str(), ".map"), [](zxFileList *list) { fileSystem->FreeFileList(list); });
	for (int i = 0; i < mapFiles->GetNumFiles(); i++) {
		if (i > 0) {
			common->Printf("%s", AAS_SEPARATOR);
		}
		const zxStr mapName = folder + "/" + mapFiles->GetFile(i);
		// Build's result is dropped, so a map that leaks does not stop the run, whereas a raised
		// error ends the whole command.
		AAS_ForEachType(types, settings, [&]() { build.Build(mapName, &settings); });
	}
	mapFiles.reset();
	guard.Finish();
}

class zxAASCompilerLocal : public zxAASCompiler {
public:
	void RunAAS_f(const zxCmdArgs &args) override {
		AAS_RunCommand(args,
					   "runAAS [options] <mapfile>\n"
					   "options:\n"
					   "  -usePatches        = use bezier patches for collision detection.\n"
					   "  -writeBrushMap     = write a brush map with the AAS geometry.\n"
					   "  -playerFlood       = use player spawn points as valid AAS positions.\n",
					   "compiling AAS", false);
	}
	void RunAASDir_f(const zxCmdArgs &args) override { AAS_RunDirCommand(args); }
	void RunReach_f(const zxCmdArgs &args) override {
		AAS_RunCommand(args, "runReach [options] <mapfile>\n", "calculating AAS reachability", true);
	}
};

static zxAASCompilerLocal aasCompilerLocal;

// Points the global interface at the static instance above, so the pointer needs no freeing.
void AASCompiler_InstallServices() {
	aasCompiler = &aasCompilerLocal;
}

zxAASBuild::zxAASBuild()
	: aasSettings(nullptr), file(nullptr), procNodes(nullptr), numProcNodes(0), numGravitationalSubdivisions(0),
	  numMergedLeafNodes(0), numLedgeSubdivisions(0), ledgeMap(nullptr) {
	ledgeList.SetGranularity(16);
}

zxAASBuild::~zxAASBuild() {
	Shutdown();
	ledgeList.Clear();
}

// Can be called repeatedly, since each pointer is nulled after its delete. Build calls it first,
// and the command guard and the destructor call it again.
void zxAASBuild::Shutdown() {
	aasSettings = nullptr;
	delete file;
	file = nullptr;
	DeleteProcBSP();
	numGravitationalSubdivisions = 0;
	numMergedLeafNodes = 0;
	numLedgeSubdivisions = 0;
	ledgeList.Clear();
	delete ledgeMap;
	ledgeMap = nullptr;
}

// Clearing the member passes ownership on: a later Shutdown finds null and leaves the file alone.
zxAASFileLocal *zxAASBuild::TakeFile() {
	zxAASFileLocal *f = file;
	file = nullptr;
	return f;
}

// Needs aasSettings to be set. Each matching class name is collected once, however many entities
// share it, and Build later passes the list to RemoveOutside.
bool zxAASBuild::CheckForEntities(const zxMapFile *mapFile, zxStrList &entityClassNames) const {
	com_editors |= EDITOR_AAS;
	for (int i = 0; i < mapFile->GetNumEntities(); i++) {
		zxStr className;
		if (!mapFile->GetEntity(i)->epairs.GetString("classname", "", className)) {
			continue;
		}
		if (aasSettings->ValidEntity(className.c_str()) && entityClassNames.FindIndex(className) < 0) {
			entityClassNames.Append(className);
		}
	}
	com_editors &= ~EDITOR_AAS;
	return entityClassNames.Num() != 0;
}

// Used for the merge before expansion, where patch brushes are kept out even if their contents
// agree.
static bool MergeAllowed(const zxBrush *b1, const zxBrush *b2) {
	return b1->GetContents() == b2->GetContents() && !(b1->GetFlags() & BFL_PATCH) && !(b2->GetFlags() & BFL_PATCH);
}

// Used on the expanded brushes. The contents now include the bounding box bit, so that bit takes
// part in the comparison, while the patch flag no longer matters.
static bool ExpandedContentsMatch(const zxBrush *b1, const zxBrush *b2) {
	return b1->GetContents() == b2->GetContents();
}

// Frees the brushes of the lists it watches unless they were handed on.
class zxBrushListsGuard {
public:
	~zxBrushListsGuard() {
		for (zxBrushList *list : lists) {
			list->Free();
			delete list;
		}
	}
	zxBrushList *Add(zxBrushList *list) {
		lists.Append(list);
		return list;
	}
	// The lists are someone else's now (they are left alone).
	void Release() {
		// Deletes the list objects but not their brushes, unlike the destructor, which frees both.
		for (zxBrushList *list : lists) {
			delete list;
		}
		lists.Clear();
	}

private:
	zxList<zxBrushList *> lists;
};

// Loads the map source of fileName (any extension replaced by .map) or raises the error.
static std::unique_ptr<zxMapFile> AAS_LoadMap(const zxStr &fileName, zxStr &mapName) {
	mapName = fileName;
	// The caller gets this name back too, "maps/e1m1" becoming "maps/e1m1.map", and derives its
	// output name from it.
	mapName.SetFileExtension("map");
	std::unique_ptr<zxMapFile> mapFile(new zxMapFile);
	if (!mapFile->Parse(mapName.c_str(), false, false)) {
		mapFile.reset();
		common->Error("Couldn't load map file: '%s'", mapName.c_str());
	}
	return mapFile;
}

// Keeps the settings pointer rather than a copy, so the settings must outlive the build's use of
// them.
bool zxAASBuild::Build(const zxStr &fileName, const zxAASSettings *settings) {
	const unsigned int startTime = Sys_Milliseconds();
	// Has to precede the assignment below, because Shutdown nulls aasSettings.
	Shutdown();
	aasSettings = settings;

	zxStr name;
	std::unique_ptr<zxMapFile> mapFile = AAS_LoadMap(fileName, name);

	zxStrList entityClassNames;
	// Counts as success although nothing is written; GetFile then returns null.
	if (!CheckForEntities(mapFile.get(), entityClassNames)) {
		common->Printf("no entities in map that use %s\n", settings->fileExtension.c_str());
		return true;
	}

	zxBrushListsGuard guard;
	zxBrushList *brushList = guard.Add(new zxBrushList);
	*brushList = AddBrushesForMapFile(mapFile.get(), *brushList);
	if (brushList->Num() == 0) {
		common->Error("%s is empty", name.c_str());
	}

	brushList->Merge(MergeAllowed);

	// Clipping is optional: when no render tree loads, the build continues with unclipped sides.
	// The tree is dropped at once, as no later step here uses it.
	if (LoadProcBSP(fileName.c_str(), mapFile->GetFileTime())) {
		ClipBrushSidesWithProcBSP(*brushList);
		DeleteProcBSP();
	}

	// One copy per further box, all taken before any expansion.
	zxList<zxBrushList *> expanded;
	expanded.Append(brushList);
	for (int i = 1; i < settings->numBoundingBoxes; i++) {
		// Box 0 uses brushList itself, so three boxes need two copies. A copy taken after the
		// expansion below would already be grown by box 0.
		expanded.Append(guard.Add(brushList->Copy()));
	}
	for (int i = 0; i < expanded.Num(); i++) {
		for (zxBrush *b = expanded[i]->Head(); b != nullptr; b = b->Next()) {
			b->ExpandForAxialBox(settings->boundingBoxes[i]);
			// Marks which box a brush was grown for: box 1 sets bit AREACONTENTS_BBOX_BIT + 1 and
			// keeps the other contents.
			b->SetContents(b->GetContents() | (1 << (AREACONTENTS_BBOX_BIT + i)));
		}
	}
	for (int i = 1; i < expanded.Num(); i++) {
		brushList->AddToTail(*expanded[i]);
	}

	zxBrushBSP bsp;
	if (settings->writeBrushMap) {
		bsp.WriteBrushMap(fileName, zxStr("_") + settings->fileExtension, AREACONTENTS_SOLID);
	}
	// Taken before Release deletes the list object. The guard has to let go before the BSP takes
	// the brushes, or an error there could free them twice.
	const zxBrushList all = *brushList;
	guard.Release();
	bsp.Build(all, AREACONTENTS_SOLID, ExpandedContentsMatch, ExpandedContentsMatch);
	bsp.Portalize();
	// On a leak the build stops before StoreFile, so no navigation file is written and GetFile
	// stays null.
	if (!bsp.RemoveOutside(mapFile.get(), AREACONTENTS_SOLID, entityClassNames)) {
		bsp.LeakFile(name);
		zxStr mapName = name;
		mapName.StripFileExtension();
		common->Printf("%s has no outside", mapName.c_str());
		return false;
	}

	GravitationalSubdivision(bsp);
	bsp.MergePortals(AREACONTENTS_SOLID);
	bsp.MeltPortals(AREACONTENTS_SOLID);
	if (settings->writeBrushMap) {
		WriteLedgeMap(fileName, zxStr("_") + settings->fileExtension + "_ledge");
	}
	LedgeSubdivision(bsp);
	MergeLeafNodes(bsp);
	// Repeated because the leaf merges since the first pass can change which portals belong
	// together.
	bsp.MergePortals(AREACONTENTS_SOLID);
	bsp.MeltPortals(AREACONTENTS_SOLID);

	StoreFile(bsp);
	// A copy by value, so the stored file does not depend on the caller's settings object.
	file->settings = *settings;

	zxAASReach reach;
	reach.Build(mapFile.get(), file);
	zxAASCluster cluster;
	cluster.Build(file);

	if (!settings->noOptimize) {
		file->Optimize();
	}

	// Replaces ".map" with the type's extension, which keeps the files of different types apart
	// beside one map.
	name.SetFileExtension(settings->fileExtension.c_str());
	file->Write(name, mapFile->GetGeometryCRC());

	mapFile.reset();
	// The unsigned difference stays right if the millisecond counter wraps once. The division
	// drops the remainder, so 2999 ms prints as 2.
	common->Printf("%6d seconds to create AAS\n", static_cast<int>((Sys_Milliseconds() - startTime) / 1000));
	return true;
}

// Needs both the map source and a navigation file already on disk; failing to load either raises
// an error. Entities are not checked here and Optimize is not run.
bool zxAASBuild::BuildReachability(const zxStr &fileName, const zxAASSettings *settings) {
	const unsigned int startTime = Sys_Milliseconds();
	delete file;
	file = nullptr;
	aasSettings = settings;

	zxStr name;
	std::unique_ptr<zxMapFile> mapFile = AAS_LoadMap(fileName, name);

	name.SetFileExtension(settings->fileExtension.c_str());
	// Held by the member before loading, so if Load fails, Shutdown still frees it.
	file = new zxAASFileLocal;
	if (!file->Load(name, 0)) {
		mapFile.reset();
		common->Error("Couldn't load AAS file: '%s'", name.c_str());
	}
	// The type's current settings replace those in the loaded file before the links are computed.
	file->settings = *settings;

	zxAASReach reach;
	reach.Build(mapFile.get(), file);
	zxAASCluster cluster;
	cluster.Build(file);
	// Writes over the file it was loaded from, since name has not changed since Load.
	file->Write(name, mapFile->GetGeometryCRC());

	mapFile.reset();
	common->Printf("%6d seconds to calculate reachability\n", static_cast<int>((Sys_Milliseconds() - startTime) / 1000));
	return true;
}
