#ifndef NORV_RENDERER_MODELMANAGER_H
#define NORV_RENDERER_MODELMANAGER_H

// The model manager as the framework, the subsystems and the game module see it, reached
// through renderModelManager, which is null in a program without the renderer. The game
// module calls it through this table: the destructor, then these 15 operations in this
// slot order; add nothing in between.

#include "renderer/Model.h"

class zxFile;
struct MemInfo_t;

class zxRenderModelManager {
public:
	virtual ~zxRenderModelManager() {}
	// Registers the model commands and makes the built-in models.
	virtual void Init() = 0;
	// Deletes every listed model.
	virtual void Shutdown() = 0;
	// Between the two, the models asked for are the level's; the end purges the others
	// and loads the level's.
	virtual void BeginLevelLoad() = 0;
	virtual void EndLevelLoad() = 0;
	// An empty static model that is not listed, for callers that build their own geometry.
	virtual zxRenderModel *AllocModel() = 0;
	// Deletes a model from AllocModel; null is ignored.
	virtual void FreeModel(zxRenderModel *model) = 0;
	// The listed model of that name (case ignored), else one made from the file; a file
	// that does not load lists the default cube under the name.
	virtual zxRenderModel *FindModel(const char *modelName) = 0;
	// As FindModel, but null where FindModel would give a default cube, and nothing is
	// listed then.
	virtual zxRenderModel *CheckModel(const char *modelName) = 0;
	virtual zxRenderModel *DefaultModel() = 0;
	// Lists a model under its name; the manager owns it from then on.
	virtual void AddModel(zxRenderModel *model) = 0;
	// Takes a model off the list; the caller owns it again.
	virtual void RemoveModel(zxRenderModel *model) = 0;
	// Reloads the models whose files changed since they were read, or all of them.
	virtual void ReloadModels(bool forceAll = false) = 0;
	// A "touchModel" line for every model read from a file.
	virtual void WritePrecacheCommands(zxFile *f) = 0;
	virtual void FreeModelVertexCaches() = 0;
	// Writes "<filebase>_models.txt" below the save path and fills modelAssetsTotal.
	virtual void PrintMemInfo(MemInfo_t *mi) = 0;
};

extern zxRenderModelManager *renderModelManager;

#endif
