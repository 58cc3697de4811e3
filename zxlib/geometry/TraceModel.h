#ifndef NORV_ZXLIB_GEOMETRY_TRACEMODEL_H
#define NORV_ZXLIB_GEOMETRY_TRACEMODEL_H

// The small convex polyhedron, or single two-sided polygon, that the collision model moves
// through the world. The game module builds these against the same declaration: member
// order, array sizes and the numbering conventions are fixed.
//
// Polygons list signed edge numbers: +e walks edge e from v[0] to v[1], -e backwards.
// Edge 0 is never used, so that every edge number has a sign. The directed edges of a
// polygon form a loop running counter-clockwise seen from outside; in a closed shape each
// edge is used once forwards and once backwards. Polygon planes satisfy normal * p = dist.
//
// Index:
//   [SECTION] shapes and transforms (TraceModel.cpp)
//   [SECTION] silhouettes, extrusion and mass properties (TraceModel.cpp)

#include <cstddef>
#include <type_traits>

#include "zxlib/bv/Bounds.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Vector.h"

class zxWinding;

enum traceModel_t {
	TRM_INVALID,       // not set up
	TRM_BOX,           // box
	TRM_OCTAHEDRON,    // octahedron
	TRM_DODECAHEDRON,  // dodecahedron
	TRM_CYLINDER,      // prism over an ellipse
	TRM_CONE,          // pyramid over an ellipse
	TRM_BONE,          // two tetrahedrons sharing a triangle
	TRM_POLYGON,       // single two-sided polygon
	TRM_POLYGONVOLUME, // polygon extruded into a thin volume
	TRM_CUSTOM         // vertices, edges and polygons filled in directly
};

static constexpr int MAX_TRACEMODEL_VERTS = 32;
static constexpr int MAX_TRACEMODEL_EDGES = 32;
static constexpr int MAX_TRACEMODEL_POLYS = 16;
static constexpr int MAX_TRACEMODEL_POLYEDGES = 16;

typedef zxVec3 traceModelVert_t;

struct traceModelEdge_t {
	int v[2];
	zxVec3 normal;
};

struct traceModelPoly_t {
	zxVec3 normal;
	float dist;
	zxBounds bounds;
	int numEdges;
	int edges[MAX_TRACEMODEL_POLYEDGES];
};

class zxTraceModel {
public:
	traceModel_t type;
	int numVerts;
	traceModelVert_t verts[MAX_TRACEMODEL_VERTS];
	int numEdges;
	traceModelEdge_t edges[MAX_TRACEMODEL_EDGES + 1];
	int numPolys;
	traceModelPoly_t polys[MAX_TRACEMODEL_POLYS];
	zxVec3 offset; // centre of the bounds the shape was built from
	zxBounds bounds;
	bool isConvex;

	zxTraceModel();
	explicit zxTraceModel(const zxBounds &boxBounds);
	zxTraceModel(const zxBounds &cylBounds, const int numSides);
	zxTraceModel(const float length, const float width);

	// [SECTION] shapes and transforms
	void InitBox();
	void SetupBox(const zxBounds &boxBounds);
	void SetupBox(const float size);
	void InitOctahedron();
	void SetupOctahedron(const zxBounds &octBounds);
	void SetupOctahedron(const float size);
	void InitDodecahedron();
	void SetupDodecahedron(const zxBounds &dodBounds);
	void SetupDodecahedron(const float size);
	// Side counts out of range are warned about and give the largest shape that fits.
	void SetupCylinder(const zxBounds &cylBounds, const int numSides);
	void SetupCylinder(const float height, const float width, const int numSides);
	void SetupCone(const zxBounds &coneBounds, const int numSides);
	void SetupCone(const float height, const float width, const int numSides);
	void InitBone();
	void SetupBone(const float length, const float width);
	// Points counter-clockwise seen from the front; at most 10 are used (room for the
	// extrusion of the mass properties). Fewer than three give a TRM_INVALID model.
	void SetupPolygon(const zxVec3 *v, const int count);
	void SetupPolygon(const zxWinding &w);

	// Returns the number of sharp edges.
	int GenerateEdgeNormals();
	void Translate(const zxVec3 &translation);
	void Rotate(const zxMat3 &rotation);
	void Shrink(const float m);

	bool Compare(const zxTraceModel &trm) const;
	bool operator==(const zxTraceModel &trm) const;
	bool operator!=(const zxTraceModel &trm) const;

	float GetPolygonArea(int polyNum) const;

	// [SECTION] silhouettes, extrusion and mass properties
	// Ordered loops of signed edge numbers; return their length.
	int GetProjectionSilhouetteEdges(const zxVec3 &projectionOrigin, int silEdges[MAX_TRACEMODEL_EDGES]) const;
	int GetParallelProjectionSilhouetteEdges(const zxVec3 &projectionDir, int silEdges[MAX_TRACEMODEL_EDGES]) const;

	// A polygon model is measured as a slab one unit thick behind its front face.
	void GetMassProperties(const float density, float &mass, zxVec3 &centerOfMass, zxMat3 &inertiaTensor) const;

private:
	struct projectionIntegrals_s {
		float P1;
		float Pa, Pb;
		float Paa, Pab, Pbb;
		float Paaa, Paab, Pabb, Pbbb;
	};

	struct polygonIntegrals_s {
		float Fa, Fb, Fc;
		float Faa, Fbb, Fcc;
		float Faaa, Fbbb, Fccc;
		float Faab, Fbbc, Fcca;
	};

	struct volumeIntegrals_s {
		float T0;
		zxVec3 T1;
		zxVec3 T2;
		zxVec3 TP;
	};

	int GetOrderedSilhouetteEdges(const int edgeIsSilEdge[MAX_TRACEMODEL_EDGES + 1],
								  int silEdges[MAX_TRACEMODEL_EDGES]) const;
	void VolumeFromPolygon(zxTraceModel &trm, float thickness) const;
	void ProjectionIntegrals(int polyNum, int a, int b, projectionIntegrals_s &integrals) const;
	void PolygonIntegrals(int polyNum, int a, int b, int c, polygonIntegrals_s &integrals) const;
	void VolumeIntegrals(volumeIntegrals_s &integrals) const;
};

static_assert(sizeof(traceModel_t) == 4, "traceModel_t is a 32-bit enumeration");
static_assert(sizeof(traceModelEdge_t) == 20, "traceModelEdge_t layout shared with the game module");
static_assert(offsetof(traceModelEdge_t, normal) == 8, "traceModelEdge_t layout shared with the game module");
static_assert(sizeof(traceModelPoly_t) == 108, "traceModelPoly_t layout shared with the game module");
static_assert(offsetof(traceModelPoly_t, dist) == 12 && offsetof(traceModelPoly_t, bounds) == 16 &&
				  offsetof(traceModelPoly_t, numEdges) == 40 && offsetof(traceModelPoly_t, edges) == 44,
			  "traceModelPoly_t layout shared with the game module");
static_assert(std::is_standard_layout<zxTraceModel>::value, "zxTraceModel layout shared with the game module");
static_assert(std::is_trivially_copyable<zxTraceModel>::value, "zxTraceModel is copied member for member");
static_assert(offsetof(zxTraceModel, type) == 0 && offsetof(zxTraceModel, numVerts) == 4 &&
				  offsetof(zxTraceModel, verts) == 8 && offsetof(zxTraceModel, numEdges) == 392 &&
				  offsetof(zxTraceModel, edges) == 396 && offsetof(zxTraceModel, numPolys) == 1056 &&
				  offsetof(zxTraceModel, polys) == 1060 && offsetof(zxTraceModel, offset) == 2788 &&
				  offsetof(zxTraceModel, bounds) == 2800 && offsetof(zxTraceModel, isConvex) == 2824,
			  "zxTraceModel member layout shared with the game module");
static_assert(sizeof(zxTraceModel) == 2828, "zxTraceModel size shared with the game module");

inline zxTraceModel::zxTraceModel() {
	type = TRM_INVALID;
	numVerts = numEdges = numPolys = 0;
	bounds.Zero();
}

inline zxTraceModel::zxTraceModel(const zxBounds &boxBounds) {
	InitBox();
	SetupBox(boxBounds);
}

inline zxTraceModel::zxTraceModel(const zxBounds &cylBounds, const int numSides) {
	type = TRM_INVALID;
	SetupCylinder(cylBounds, numSides);
}

inline zxTraceModel::zxTraceModel(const float length, const float width) {
	type = TRM_INVALID;
	SetupBone(length, width);
}

inline bool zxTraceModel::operator==(const zxTraceModel &trm) const { return Compare(trm); }
inline bool zxTraceModel::operator!=(const zxTraceModel &trm) const { return !Compare(trm); }

#endif
