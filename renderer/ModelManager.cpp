// The model manager: every named render model, found by name or made by file type, the
// built-in default, beam and sprite models, the level-load bracket that purges what a level
// no longer uses, reloads of changed files, precache lines, the memory report and the four
// model commands.
//
// Index of this file
//   [SECTION] Commands
//   [SECTION] Start-up and shutdown
//   [SECTION] Finding and making models
//   [SECTION] Level loads and reloads
//   [SECTION] Reports

#include "renderer/ModelManagerLocal.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/FileSystem.h"
#include "framework/MemInfo.h"
#include "framework/Session.h"
#include "renderer/ModelMD3.h"
#include "renderer/ModelMD5.h"
#include "renderer/ModelProcedural.h"
#include "renderer/ModelStatic.h"
#include "renderer/RenderLocal.h"
#include "sys/Sys.h"
#include "zxlib/Str.h"

// Keeps every listed model in an array, with a hash from its caseless name to its array index, so
// the two must change together. Lookups go through GetModel, which returns the listed model,
// loading it again if it was purged, or makes one by file extension and hands it to AddModel. A
// lookup that returns a model also marks it as used. BeginLevelLoad clears those marks, and
// EndLevelLoad purges loaded, reloadable models that are still unmarked. Purging leaves a model
// listed, so pointers to it stay valid across levels.
zxRenderModelManagerLocal localModelManager;

// [SECTION] Commands

namespace {

void R_ListModels_f(const zxCmdArgs &args) {
	int totalMem = 0;
	int inUse = 0;
	common->Printf(" mem   srf verts tris\n");
	common->Printf(" ---   --- ----- ----\n");
	for (int i = 0; i < localModelManager.models.Num(); i++) {
		const zxRenderModel *model = localModelManager.models[i];
		// Purged models stay listed, so they are skipped here and count neither as loaded nor
		// towards the total.
		if (!model->IsLoaded()) {
			continue;
		}
		model->List();
		totalMem += model->Memory();
		inUse++;
	}
	common->Printf(" ---   --- ----- ----\n");
	common->Printf(" mem   srf verts tris\n");
	common->Printf("%i loaded models\n", inUse);
	// The total is in bytes: 5767168 / (1024 * 1024) prints as 5.5M.
	common->Printf("total memory: %4.1fM\n", static_cast<float>(totalMem) / (1024.0f * 1024.0f));
}

void R_PrintModel_f(const zxCmdArgs &args) {
	if (args.Argc() != 2) {
		common->Printf("usage: printModel <modelName>\n");
		return;
	}
	// CheckModel does more than look: a model that is not listed yet is read from its file, and if
	// that works it stays listed after the command.
	const zxRenderModel *model = localModelManager.CheckModel(args.Argv(1));
	if (!model) {
		common->Printf("model \"%s\" not found\n", args.Argv(1));
		return;
	}
	model->Print();
}

void R_ReloadModels_f(const zxCmdArgs &args) {
	// Only the argument "all", in any case, forces a full reload; anything else falls back to
	// comparing file times.
	localModelManager.ReloadModels(zxStr::Icmp(args.Argv(1), "all") == 0);
}

void R_TouchModel_f(const zxCmdArgs &args) {
	const char *name = args.Argv(1);
	if (!name[0]) {
		common->Printf("usage: touchModel <modelName>\n");
		return;
	}
	common->Printf("touchModel %s\n", name);
	// A long precache list keeps the loading screen drawn.
	if (session) {
		session->UpdateScreen(true);
	}
	// The lookup is the whole effect: it loads the model and marks it as used, so the lines from
	// WritePrecacheCommands load a level's models ahead of need.
	if (!localModelManager.CheckModel(name)) {
		common->Printf("...not found\n");
	}
}

} // namespace

// [SECTION] Start-up and shutdown

zxRenderModelManagerLocal::zxRenderModelManagerLocal()
	: hash(1024, 1024), defaultModel(nullptr), beamModel(nullptr), spriteModel(nullptr), insideLevelLoad(false) {
	models.SetGranularity(16);
}

// The default model must be added first, because ReloadModels skips index 0 on that ground. Each
// model gets its name from InitEmpty before AddModel, which hashes that name.
void zxRenderModelManagerLocal::Init() {
	cmdSystem->AddCommand("listModels", R_ListModels_f, CMD_FL_RENDERER, "lists all models");
	cmdSystem->AddCommand("printModel", R_PrintModel_f, CMD_FL_RENDERER, "prints model info",
						  zxCmdSystem::ArgCompletion_ModelName);
	cmdSystem->AddCommand("reloadModels", R_ReloadModels_f, CMD_FL_RENDERER | CMD_FL_CHEAT, "reloads models");
	cmdSystem->AddCommand("touchModel", R_TouchModel_f, CMD_FL_RENDERER, "touches a model",
						  zxCmdSystem::ArgCompletion_ModelName);
	insideLevelLoad = false;

	zxRenderModelStatic *model = new zxRenderModelStatic;
	model->InitEmpty("_DEFAULT");
	model->MakeDefaultModel();
	model->SetLevelLoadReferenced(true);
	defaultModel = model;
	AddModel(model);

	model = new zxRenderModelBeam;
	model->InitEmpty("_BEAM");
	model->SetLevelLoadReferenced(true);
	beamModel = model;
	AddModel(model);

	model = new zxRenderModelSprite;
	model->InitEmpty("_SPRITE");
	model->SetLevelLoadReferenced(true);
	spriteModel = model;
	AddModel(model);
}

// The list owns the models, so deleting its contents also ends the three built-in ones. Their
// pointers are cleared because they would otherwise point at deleted objects.
void zxRenderModelManagerLocal::Shutdown() {
	models.DeleteContents(true);
	hash.Free();
	defaultModel = nullptr;
	beamModel = nullptr;
	spriteModel = nullptr;
}

// [SECTION] Finding and making models

zxRenderModel *zxRenderModelManagerLocal::GetModel(const char *modelName, bool createIfNotFound) {
	if (!modelName || !modelName[0]) {
		return nullptr;
	}
	// The lower-case copy lets "Crate.LWO" match the extension tests below; a new model is still
	// given the name as the caller spelled it.
	zxStr canonical = modelName;
	canonical.ToLower();
	const int key = hash.GenerateKey(canonical.c_str(), false);
	for (int i = hash.First(key); i != -1; i = hash.Next(i)) {
		zxRenderModel *model = models[i];
		// Different names can share a hash key, so the name itself decides.
		if (canonical.Icmp(model->Name()) != 0) {
			continue;
		}
		// A listed model may have been purged at the end of an earlier level; it is loaded again
		// in the same object.
		if (!model->IsLoaded()) {
			model->LoadModel();
		} else if (insideLevelLoad && !model->IsLevelLoadReferenced()) {
			// Kept from the last level: its materials are this level's too.
			model->TouchData();
		}
		// Without this mark EndLevelLoad would purge the model although the new level uses it.
		model->SetLevelLoadReferenced(true);
		return model;
	}

	zxStr extension;
	canonical.ExtractFileExtension(extension);
	// Owned here until listed: a loader's error must not leak it.
	std::unique_ptr<zxRenderModel> model;
	if (extension == "ase" || extension == "lwo" || extension == "flt") {
		model.reset(new zxRenderModelStatic);
	} else if (extension == "md5mesh") {
		model.reset(new zxRenderModelMD5);
	} else if (extension == "md3") {
		model.reset(new zxRenderModelMD3);
	} else if (extension == "prt") {
		model.reset(new zxRenderModelPrt);
	} else if (extension == "liquid") {
		model.reset(new zxRenderModelLiquid);
	} else if (extension == "beam") {
		model.reset(new qvRenderModelBeam);
	}
	if (model) {
		model->InitFromFile(modelName);
	}
	if (!model) {
		// A name without an extension gives no warning: it goes straight to the cube, or to null
		// for CheckModel.
		if (extension.Length()) {
			common->Warning("unknown model type '%s'", canonical.c_str());
		}
		if (!createIfNotFound) {
			return nullptr;
		}
		zxRenderModelStatic *cube = new zxRenderModelStatic;
		model.reset(cube);
		cube->InitEmpty(modelName);
		cube->MakeDefaultModel();
	}
	model->SetLevelLoadReferenced(true);
	// A file that failed to load leaves a default model. CheckModel reports that as null, and the
	// unique_ptr deletes the object, so nothing is listed.
	if (!createIfNotFound && model->IsDefaultModel()) {
		return nullptr;
	}
	// The list becomes the owner here, so the unique_ptr must let go at once or the model would be
	// deleted on return.
	AddModel(model.get());
	return model.release();
}

zxRenderModel *zxRenderModelManagerLocal::AllocModel() {
	return new zxRenderModelStatic;
}

// The model must not be listed any more: this does not touch the list or the hash, so a listed
// model needs RemoveModel first.
void zxRenderModelManagerLocal::FreeModel(zxRenderModel *model) {
	if (!model) {
		return;
	}
	if (!dynamic_cast<zxRenderModelStatic *>(model)) {
		common->FatalError("zxRenderModelManager::FreeModel: model '%s' is not a static model", model->Name());
	}
	// The beam and sprite models derive from the static model and pass the cast above, so the
	// built-in models are told apart by pointer.
	if (model == defaultModel) {
		common->FatalError("zxRenderModelManager::FreeModel: can't free the default model");
	}
	if (model == beamModel) {
		common->FatalError("zxRenderModelManager::FreeModel: can't free the beam model");
	}
	if (model == spriteModel) {
		common->FatalError("zxRenderModelManager::FreeModel: can't free the sprite model");
	}
	// Has to come before the delete, while the model still exists.
	R_CheckForEntityDefsUsingModel(model);
	delete model;
}

void zxRenderModelManagerLocal::AddModel(zxRenderModel *model) {
	// Append gives the index of the new entry, and that index is what the hash stores. The name
	// must be set before this call and stay the same while the model is listed, since RemoveModel
	// computes the key from it again.
	hash.Add(hash.GenerateKey(model->Name(), false), models.Append(model));
}

void zxRenderModelManagerLocal::RemoveModel(zxRenderModel *model) {
	// From the end: a world frees its models newest first, each then the last one.
	int index = models.Num() - 1;
	while (index >= 0 && models[index] != model) {
		index--;
	}
	// The search ran off the front: the model is not listed, and nothing changes.
	if (index == -1) {
		return;
	}
	const int key = hash.GenerateKey(model->Name(), false);
	if (index == models.Num() - 1) {
		// No later index to move down.
		hash.Remove(key, index);
	} else {
		// Closing the gap moves later models down by one, so their hash entries must move too.
		// With A, B, C, D at 0 to 3, removing B puts C at 1 and D at 2 in both.
		hash.RemoveIndex(key, index);
	}
	models.RemoveIndex(index);
}

// [SECTION] Level loads and reloads

void zxRenderModelManagerLocal::BeginLevelLoad() {
	insideLevelLoad = true;
	// With com_purgeAll set, reloadable models are dropped before the level asks for anything, so
	// even those shared by both levels are read again.
	const bool purgeAll = cvarSystem->GetCVarBool("com_purgeAll");
	for (int i = 0; i < models.Num(); i++) {
		zxRenderModel *model = models[i];
		if (purgeAll && model->IsReloadable()) {
			R_CheckForEntityDefsUsingModel(model);
			model->PurgeModel();
		}
		// The built-in models lose their mark as well, so at the end of the load it takes
		// IsReloadable being false to keep them, unless something asked for them by name.
		model->SetLevelLoadReferenced(false);
	}
	// The purged surfaces' memory goes back now, not at the next frame.
	R_PurgeTriSurfData(frameData);
}

void zxRenderModelManagerLocal::EndLevelLoad() {
	common->Printf("----- zxRenderModelManagerLocal::EndLevelLoad -----\n");
	const int start = static_cast<int>(Sys_Milliseconds());
	insideLevelLoad = false;
	int purgeCount = 0;
	int keepCount = 0;
	// Purging runs as a pass of its own before any loading, so the old level's memory is released
	// before the new models need theirs.
	for (int i = 0; i < models.Num(); i++) {
		zxRenderModel *model = models[i];
		if (!model->IsLevelLoadReferenced() && model->IsLoaded() && model->IsReloadable()) {
			purgeCount++;
			R_CheckForEntityDefsUsingModel(model);
			model->PurgeModel();
		} else {
			// Counts every model not purged, including built-in ones and those that were not
			// loaded anyway.
			keepCount++;
		}
	}
	R_PurgeTriSurfData(frameData);

	int loadCount = 0;
	for (int i = 0; i < models.Num(); i++) {
		zxRenderModel *model = models[i];
		// GetModel loads what it returns, so this pass only picks up models that are marked but
		// still have no data.
		if (model->IsLevelLoadReferenced() && !model->IsLoaded() && model->IsReloadable()) {
			loadCount++;
			model->LoadModel();
			// True at every sixteenth load (16, 32, 48), which keeps the progress display moving
			// without a redraw per model.
			if ((loadCount & 15) == 0 && session) {
				session->PacifierUpdate();
			}
		}
	}
	const int end = static_cast<int>(Sys_Milliseconds());
	common->Printf("%5i models purged from previous level, ", purgeCount);
	common->Printf("%5i models kept.\n", keepCount);
	if (loadCount) {
		// Milliseconds to seconds: 2500 prints as 2.5. The clock started before the purge, so that
		// time is included.
		common->Printf("%5i new models loaded in %5.1f seconds\n", loadCount, (end - start) * 0.001);
	}
}

void zxRenderModelManagerLocal::ReloadModels(bool forceAll) {
	common->Printf(forceAll ? "Reloading all model files...\n" : "Checking for changed model files...\n");
	// Derived data is freed before any model changes and the world references are made again after
	// the last one, so the loop must stay between the two calls.
	R_FreeDerivedData();
	// The first is the default model, made here rather than read.
	for (int i = 1; i < models.Num(); i++) {
		zxRenderModel *model = models[i];
		if (!model->IsReloadable()) {
			continue;
		}
		if (!forceAll) {
			time_t current = 0;
			// The null buffer asks for the file's time without its contents. A file with the same
			// time as the loaded model is skipped; only a later one reloads.
			fileSystem->ReadFile(model->Name(), nullptr, &current);
			if (current <= model->Timestamp()) {
				continue;
			}
		}
		common->DPrintf("reloading %s.\n", model->Name());
		// Loads into the same object, so pointers held elsewhere stay valid.
		model->LoadModel();
	}
	R_ReCreateWorldReferences();
}

void zxRenderModelManagerLocal::FreeModelVertexCaches() {
	for (int i = 0; i < models.Num(); i++) {
		models[i]->FreeVertexCache();
	}
}

// [SECTION] Reports

void zxRenderModelManagerLocal::WritePrecacheCommands(zxFile *f) {
	for (int i = 0; i < models.Num(); i++) {
		const zxRenderModel *model = models[i];
		// Tests for reloadable, not loaded, so a purged model that is still listed is written too.
		if (!model->IsReloadable()) {
			continue;
		}
		// At most 1024 characters, and every command on a line of its own.
		zxStr line = "touchModel ";
		line += model->Name();
		// "touchModel " takes 11 characters, so names of up to 1012 fit whole. The cap comes
		// before the newline, which therefore always survives.
		line.CapLength(1023);
		line += "\n";
		common->Printf("%s", line.c_str());
		f->Printf("%s", line.c_str());
	}
}

void zxRenderModelManagerLocal::PrintMemInfo(MemInfo_t *mi) {
	zxFile *f = fileSystem->OpenFileWrite(va("%s_models.txt", mi->filebase.c_str()), "fs_savepath");
	if (!f) {
		return;
	}
	// Each size once; largest first, equal sizes in list order.
	std::vector<int> sizes(static_cast<size_t>(models.Num()));
	std::vector<int> order(sizes.size());
	for (int i = 0; i < models.Num(); i++) {
		sizes[i] = models[i]->Memory();
		order[i] = i;
	}
	// Sorts indexes instead of models, as the list order must keep matching the hash. Sizes 300,
	// 900, 300 give the order 1, 0, 2.
	std::stable_sort(order.begin(), order.end(), [&sizes](int a, int b) { return sizes[a] > sizes[b]; });
	int totalMem = 0;
	for (int i : order) {
		// Models that are not loaded are left out of both the report and the total.
		if (!models[i]->IsLoaded()) {
			continue;
		}
		totalMem += sizes[i];
		f->Printf("%s %s\n", zxStr::FormatNumber(sizes[i]).c_str(), models[i]->Name());
	}
	mi->modelAssetsTotal = totalMem;
	f->Printf("\nTotal model bytes allocated: %s\n", zxStr::FormatNumber(totalMem).c_str());
	fileSystem->CloseFile(f);
}
