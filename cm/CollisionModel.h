#ifndef NORV_CM_COLLISIONMODEL_H
#define NORV_CM_COLLISIONMODEL_H

// The collision model manager: the collision models of the loaded map and of the models
// asked for by name, and the collision queries against them. The game module reaches it
// through collisionModelManager (its virtual table is part of the game interface: keep the
// order of the operations).

#include "zxlib/bv/Bounds.h"
#include "zxlib/geometry/TraceModel.h"
#include "zxlib/geometry/Winding.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Rotation.h"
#include "zxlib/math/Vector.h"

#include <cstddef>

class zxMapFile;
class zxMaterial;
class zxMapEntity;

// The results of the queries. The game module reads them field by field: their layout is
// part of its interface.
enum contactType_t {
	CONTACT_NONE,        // no contact
	CONTACT_EDGE,        // a trace-model edge met a model edge
	CONTACT_MODELVERTEX, // a model vertex met a trace-model polygon
	CONTACT_TRMVERTEX    // a trace-model vertex (or the traced point) met a model polygon
};

struct contactInfo_t {
	contactType_t type;
	zxVec3 point;  // world space
	zxVec3 normal; // of the contact plane, facing the moving shape
	float dist;    // normal * x = dist on the contact plane
	int contents;  // of the polygon or brush hit
	const zxMaterial *material;
	int modelFeature; // edge number, vertex index, or an identity of the polygon hit
	int trmFeature;   // edge number, polygon or vertex index of the trace model
	int entityNum;    // left 0: the caller fills it
	int id;
};

struct trace_t {
	float fraction; // of the movement done before the first contact; 1 when none
	zxVec3 endpos;
	zxMat3 endAxis;
	contactInfo_t c; // without a contact only type, contents, material, entityNum and id hold
};

static_assert(sizeof(contactType_t) == 4, "contactType_t is an int across the module boundary");
static_assert(sizeof(contactInfo_t) == 64 && offsetof(contactInfo_t, point) == 4 &&
				  offsetof(contactInfo_t, normal) == 16 && offsetof(contactInfo_t, dist) == 28 &&
				  offsetof(contactInfo_t, contents) == 32 && offsetof(contactInfo_t, material) == 40 &&
				  offsetof(contactInfo_t, modelFeature) == 48 && offsetof(contactInfo_t, trmFeature) == 52 &&
				  offsetof(contactInfo_t, entityNum) == 56 && offsetof(contactInfo_t, id) == 60,
			  "contactInfo_t layout the game module shares");
static_assert(sizeof(trace_t) == 120 && offsetof(trace_t, endpos) == 4 && offsetof(trace_t, endAxis) == 16 &&
				  offsetof(trace_t, c) == 56,
			  "trace_t layout the game module shares");

// 0 to 2047: the map's models (0 its world) and the named ones; 2048: the trace-model model.
typedef int cmHandle_t;

class zxCollisionModelManager {
public:
	virtual ~zxCollisionModelManager() {}

	virtual void LoadMap(const zxMapFile *mapFile) = 0;
	// The names of the set bits, joined by commas; valid until the next call.
	virtual const char *ContentsName(const int contents) const = 0;
	virtual void AppendMap(const zxMapFile *mapFile) = 0;
	virtual bool WillUseAlreadyLoadedCollisionMap(const zxMapFile *mapFile) = 0;
	virtual void FreeMap() = 0;

	// 0 when the model cannot be made (0 is never a named model) or when only precaching.
	virtual cmHandle_t LoadModel(const char *modelName, const bool precache) = 0;
	virtual cmHandle_t SetupTrmModel(const zxTraceModel &trm, const zxMaterial *material) = 0;
	virtual bool TrmFromModel(const char *modelName, zxTraceModel &trm) = 0;

	virtual const char *GetModelName(cmHandle_t model) const = 0;
	virtual bool GetModelBounds(cmHandle_t model, zxBounds &bounds) const = 0;
	virtual bool GetModelContents(cmHandle_t model, int &contents) const = 0;
	virtual bool GetModelVertex(cmHandle_t model, int vertexNum, zxVec3 &vertex) const = 0;
	virtual bool GetModelEdge(cmHandle_t model, int edgeNum, zxVec3 &start, zxVec3 &end) const = 0;
	virtual bool GetModelPolygon(cmHandle_t model, int polygonNum, zxFixedWinding &winding) const = 0;

	virtual void Translation(trace_t *results, const zxVec3 &start, const zxVec3 &end, const zxTraceModel *trm,
							 const zxMat3 &trmAxis, int contentMask, cmHandle_t model, const zxVec3 &modelOrigin,
							 const zxMat3 &modelAxis) = 0;
	virtual void Rotation(trace_t *results, const zxVec3 &start, const zxRotation &rotation, const zxTraceModel *trm,
						  const zxMat3 &trmAxis, int contentMask, cmHandle_t model, const zxVec3 &modelOrigin,
						  const zxMat3 &modelAxis) = 0;
	virtual int Contents(const zxVec3 &start, const zxTraceModel *trm, const zxMat3 &trmAxis, int contentMask,
						 cmHandle_t model, const zxVec3 &modelOrigin, const zxMat3 &modelAxis) = 0;
	virtual int Contacts(contactInfo_t *contacts, const int maxContacts, const zxVec3 &start, const zxVec6 &dir,
						 const float depth, const zxTraceModel *trm, const zxMat3 &trmAxis, int contentMask,
						 cmHandle_t model, const zxVec3 &origin, const zxMat3 &modelAxis) = 0;

	virtual void DebugOutput(const zxVec3 &origin) = 0;
	virtual void DrawModel(cmHandle_t model, const zxVec3 &modelOrigin, const zxMat3 &modelAxis,
						   const zxVec3 &viewOrigin, const float radius) = 0;
	virtual void ModelInfo(cmHandle_t model) = 0;
	virtual void ListModels() = 0;
	virtual bool WriteCollisionModelForMapEntity(const zxMapEntity *mapEnt, const char *filename,
												 const bool testTraceModel = true) = 0;
};

extern zxCollisionModelManager *collisionModelManager;

// Points collisionModelManager at the collision model's manager; called by the composition
// root of each program that links the collision model (see framework/Services.h).
void CM_InstallServices();

#endif
