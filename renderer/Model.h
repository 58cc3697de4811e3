#ifndef NORV_RENDERER_MODEL_H
#define NORV_RENDERER_MODEL_H

// The triangle surface, the geometry record every model, the collision model and the
// render-model stand-in share.

#include "zxlib/bv/Bounds.h"
#include "zxlib/geometry/DrawVert.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Simd.h"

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

#endif
