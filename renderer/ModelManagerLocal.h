#ifndef NORV_RENDERER_MODELMANAGERLOCAL_H
#define NORV_RENDERER_MODELMANAGERLOCAL_H

// The one model manager, behind renderModelManager (R_InstallServices points it here).

#include "renderer/ModelManager.h"
#include "zxlib/containers/HashIndex.h"
#include "zxlib/containers/List.h"

class zxRenderModelManagerLocal : public zxRenderModelManager {
public:
	zxRenderModelManagerLocal();

	void Init() override;
	void Shutdown() override;
	void BeginLevelLoad() override;
	void EndLevelLoad() override;
	zxRenderModel *AllocModel() override;
	void FreeModel(zxRenderModel *model) override;
	zxRenderModel *FindModel(const char *modelName) override { return GetModel(modelName, true); }
	zxRenderModel *CheckModel(const char *modelName) override { return GetModel(modelName, false); }
	zxRenderModel *DefaultModel() override { return defaultModel; }
	void AddModel(zxRenderModel *model) override;
	void RemoveModel(zxRenderModel *model) override;
	void ReloadModels(bool forceAll = false) override;
	void WritePrecacheCommands(zxFile *f) override;
	void FreeModelVertexCaches() override;
	void PrintMemInfo(MemInfo_t *mi) override;

	// A model's place in the list is its index in the hash, keyed by the name without case.
	zxList<zxRenderModel *> models;
	zxHashIndex hash;
	zxRenderModel *defaultModel;
	zxRenderModel *beamModel;
	zxRenderModel *spriteModel;
	bool insideLevelLoad;

private:
	zxRenderModel *GetModel(const char *modelName, bool createIfNotFound);
};

extern zxRenderModelManagerLocal localModelManager;

#endif
