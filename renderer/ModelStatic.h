#ifndef NORV_RENDERER_MODELSTATIC_H
#define NORV_RENDERER_MODELSTATIC_H

// The static model, apart from the interface: code outside the renderer reaches models
// through zxRenderModel only, and links without this class.

#include "renderer/Model.h"

struct aseModel_t;
struct lwObject;

// Fixed geometry: a list of surfaces. The base of every other model type.
class zxRenderModelStatic : public zxRenderModel {
public:
	zxRenderModelStatic();
	~zxRenderModelStatic() override;

	void InitFromFile(const char *fileName) override;
	void PartialInitFromFile(const char *fileName) override;
	void InitEmpty(const char *fileName) override;
	void AddSurface(modelSurface_t surface) override;
	void FinishSurfaces() override;
	void PurgeModel() override;
	void Reset() override {}
	void LoadModel() override;
	void PurgePrecompressed() override {}
	bool IsLoaded() const override { return !purged; }
	void SetLevelLoadReferenced(bool referenced) override { levelLoadReferenced = referenced; }
	bool IsLevelLoadReferenced() override { return levelLoadReferenced; }
	void TouchData() override;
	void FreeVertexCache() override;
	const char *Name() const override { return name.c_str(); }
	void Print() const override;
	void List() const override;
	int Memory() const override;
	time_t Timestamp() const override { return timeStamp; }
	int NumSurfaces() const override { return surfaces.Num(); }
	int NumBaseSurfaces() const override { return surfaces.Num() - overlaysAdded; }
	const modelSurface_t *Surface(int surfaceNum) const override { return &surfaces[surfaceNum]; }
	srfTriangles_t *AllocSurfaceTriangles(int numVerts, int numIndexes) const override;
	void FreeSurfaceTriangles(srfTriangles_t *tris) const override;
	srfTriangles_t *ShadowHull() const override { return shadowHull; }
	bool IsStaticWorldModel() const override { return isStaticWorldModel; }
	bool IsReloadable() const override { return reloadable; }
	dynamicModel_t IsDynamicModel() const override { return DM_STATIC; }
	bool IsDefaultModel() const override { return defaulted; }
	// The entity does not change a fixed model's bounds.
	zxBounds Bounds(const renderEntity_t *entity = nullptr) const override { return bounds; }
	float DepthHack() const override { return 0.0f; }
	void IntersectBounds(const zxBounds &bounds, float displacement) override {}
	bool IsGameUpdatedModel() override { return gameUpdated; }
	void SetGameUpdatedModel(bool update) override { gameUpdated = update; }
	zxList<modelSurface_t> &GetSurfaces() override { return surfaces; }
	void SetBounds(const zxBounds &newBounds) override { bounds = newBounds; }
	zxRenderModel *InstantiateDynamicModel(const renderEntity_t *entity, const viewDef_t *view,
										   zxRenderModel *cachedModel) override;
	int NumJoints() const override { return 0; }
	const zxMD5Joint *GetJoints() const override { return nullptr; }
	jointHandle_t GetJointHandle(const char *name) const override { return -1; }
	const char *GetJointName(jointHandle_t handle) const override { return ""; }
	const zxJointQuat *GetDefaultPose() const override { return nullptr; }
	int NearestJoint(int surfaceNum, int a, int b, int c) const override { return -1; }
	void ReadFromDemoFile(zxDemoFile *f) override;
	void WriteToDemoFile(zxDemoFile *f) override;

	void MakeDefaultModel();
	bool DeleteSurfaceWithId(int id);
	void DeleteSurfacesWithNegativeId();
	bool FindSurfaceWithId(int id, int &surfaceNum) const;

	// The importers (ModelImport.cpp); a false result leaves the default cube to the caller.
	bool LoadASE(const char *fileName);
	bool LoadLWO(const char *fileName);
	bool LoadFLT(const char *fileName);
	bool ConvertASEToModelSurfaces(const aseModel_t *ase);
	// LightWave objects (ModelLWOConvert.cpp): the first layer becomes the model's surfaces;
	// ConvertLWOToASE makes ASE records of an object for the caller to free with ASE_Free.
	bool ConvertLWOToModelSurfaces(const lwObject *lwo);
	aseModel_t *ConvertLWOToASE(const lwObject *obj, const char *fileName);

	zxList<modelSurface_t> surfaces;
	zxBounds bounds;
	int overlaysAdded;
	int lastModifiedFrame;
	int lastArchivedFrame;
	zxStr name;
	srfTriangles_t *shadowHull;
	bool isStaticWorldModel;
	bool defaulted;
	bool purged;
	bool fastLoad;
	bool reloadable;
	bool levelLoadReferenced;
	time_t timeStamp;
	bool gameUpdated;
};

#endif
