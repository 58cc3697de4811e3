#ifndef NORV_RENDERER_MODEL_H
#define NORV_RENDERER_MODEL_H

// The triangle surface and the render model interface every model type, the collision model,
// the game module and the framework share.

#include "zxlib/bv/Bounds.h"
#include "zxlib/geometry/DrawVert.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Simd.h"
#include "zxlib/containers/List.h"
#include "zxlib/Str.h"

#include <ctime>

struct vertCache_t;

// An edge between two triangles (planes p1, p2; p2 is the triangle count for an edge with
// one triangle) through the vertices v1, v2 in silhouette-index space.
struct silEdge_t {
	glIndex_t p1, p2;
	glIndex_t v1, v2;
};

typedef dominantTri_s dominantTri_t;

struct shadowCache_t {
	zxVec4 xyz;
};

const int SHADOW_CAP_INFINITE = 64;

// The one geometry record of the renderer. Always from R_AllocStaticTriSurf (zero-filled).
// A surface with an ambientSurface may share its verts and indexes; a deformedSurface
// borrows its index-derived arrays from a deformInfo_t. Freeing skips what is borrowed.
struct srfTriangles_t {
	zxBounds bounds;
	int ambientViewCount;
	bool generateNormals;
	bool tangentsCalculated;
	bool facePlanesCalculated;
	bool perfectHull;
	bool deformedSurface;
	int numVerts;
	zxDrawVert *verts;
	int numIndexes;
	glIndex_t *indexes;
	glIndex_t *silIndexes;
	int numMirroredVerts;
	int *mirroredVerts;
	int numDupVerts;
	int *dupVerts; // pairs
	int numSilEdges;
	silEdge_t *silEdges;
	zxPlane *facePlanes;
	dominantTri_t *dominantTris;
	int numShadowIndexesNoFrontCaps;
	int numShadowIndexesNoCaps;
	int shadowCapPlaneBits;
	shadowCache_t *shadowVertexes;
	srfTriangles_t *ambientSurface;
	srfTriangles_t *nextDeferredFree;
	vertCache_t *indexCache;
	vertCache_t *ambientCache;
	vertCache_t *lightingCache;
	vertCache_t *shadowCache;
};

// The triangle-surface allocators and cleanups that offline compilers use as well.
srfTriangles_t *R_AllocStaticTriSurf();
void R_AllocStaticTriSurfVerts(srfTriangles_t *tri, int numVerts);
void R_AllocStaticTriSurfIndexes(srfTriangles_t *tri, int numIndexes);
void R_FreeStaticTriSurf(srfTriangles_t *tri);
void R_FreeStaticTriSurfSilIndexes(srfTriangles_t *tri);
void R_RangeCheckIndexes(const srfTriangles_t *tri);
void R_CreateSilIndexes(srfTriangles_t *tri);
void R_RemoveDegenerateTriangles(srfTriangles_t *tri);
// Sets bounds from the vertex positions.
void R_BoundTriSurf(srfTriangles_t *tri);

class zxMaterial;
class zxDemoFile;
class zxMD5Joint;
typedef struct renderEntity_s renderEntity_t;
struct viewDef_t;
typedef int jointHandle_t;

// A surface of a model: its material and its triangles, which the model owns. The id is
// chosen by whoever adds the surface, to find, replace and delete it.
struct modelSurface_t {
	int id;
	const zxMaterial *shader;
	srfTriangles_t *geometry;
};

enum dynamicModel_t {
	DM_STATIC,	   // never instantiated
	DM_CACHED,	   // instantiated when the entity changes
	DM_CONTINUOUS  // instantiated every frame
};

// The game module calls models through this table: keep the slot order.
class zxRenderModel {
public:
	virtual ~zxRenderModel() {}
	virtual void InitFromFile(const char *fileName) = 0;
	virtual void PartialInitFromFile(const char *fileName) = 0;
	virtual void InitEmpty(const char *fileName) = 0;
	virtual void AddSurface(modelSurface_t surface) = 0;
	virtual void FinishSurfaces() = 0;
	virtual void PurgeModel() = 0;
	virtual void Reset() = 0;
	virtual void LoadModel() = 0;
	virtual void PurgePrecompressed() = 0;
	virtual bool IsLoaded() const = 0;
	virtual void SetLevelLoadReferenced(bool referenced) = 0;
	virtual bool IsLevelLoadReferenced() = 0;
	virtual void TouchData() = 0;
	virtual void FreeVertexCache() = 0;
	virtual const char *Name() const = 0;
	virtual void Print() const = 0;
	virtual void List() const = 0;
	virtual int Memory() const = 0;
	virtual time_t Timestamp() const = 0;
	virtual int NumSurfaces() const = 0;
	virtual int NumBaseSurfaces() const = 0;
	virtual const modelSurface_t *Surface(int surfaceNum) const = 0;
	virtual srfTriangles_t *AllocSurfaceTriangles(int numVerts, int numIndexes) const = 0;
	virtual void FreeSurfaceTriangles(srfTriangles_t *tris) const = 0;
	virtual srfTriangles_t *ShadowHull() const = 0;
	virtual bool IsStaticWorldModel() const = 0;
	virtual bool IsReloadable() const = 0;
	virtual dynamicModel_t IsDynamicModel() const = 0;
	virtual bool IsDefaultModel() const = 0;
	virtual zxBounds Bounds(const renderEntity_t *entity = nullptr) const = 0;
	virtual float DepthHack() const = 0;
	virtual void IntersectBounds(const zxBounds &bounds, float displacement) = 0;
	virtual bool IsGameUpdatedModel() = 0;
	virtual void SetGameUpdatedModel(bool update) = 0;
	virtual zxList<modelSurface_t> &GetSurfaces() = 0;
	virtual void SetBounds(const zxBounds &bounds) = 0;
	virtual zxRenderModel *InstantiateDynamicModel(const renderEntity_t *entity, const viewDef_t *view,
												   zxRenderModel *cachedModel) = 0;
	virtual int NumJoints() const = 0;
	virtual const zxMD5Joint *GetJoints() const = 0;
	virtual jointHandle_t GetJointHandle(const char *name) const = 0;
	virtual const char *GetJointName(jointHandle_t handle) const = 0;
	virtual const zxJointQuat *GetDefaultPose() const = 0;
	virtual int NearestJoint(int surfaceNum, int a, int b, int c) const = 0;
	virtual void ReadFromDemoFile(zxDemoFile *f) = 0;
	virtual void WriteToDemoFile(zxDemoFile *f) = 0;
};

#endif
