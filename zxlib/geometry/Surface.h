#ifndef NORV_ZXLIB_GEOMETRY_SURFACE_H
#define NORV_ZXLIB_GEOMETRY_SURFACE_H

// Indexed triangle mesh of draw vertices with a derived edge table: every undirected edge
// once, with its vertices (smaller number first) and the triangles on either side, and for
// every triangle side a signed edge number (+e walked from verts[0] to verts[1], -e the
// other way). Edge 0 is a dummy that is never referenced, which keeps the sign meaningful.
//
// Triangles are named by the position of their first index in indexes (a multiple of 3).

#include "zxlib/containers/List.h"
#include "zxlib/geometry/DrawVert.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Vector.h"

#ifndef ON_EPSILON
#define ON_EPSILON 0.1f
#endif

typedef struct surfaceEdge_s {
	int verts[2]; // smaller vertex number first
	int tris[2];  // tris[0] walks verts[0] -> verts[1], tris[1] the other way; -1 for none
} surfaceEdge_t;

struct zxSurfaceSplit;

class zxSurface {
public:
	zxSurface();
	zxSurface(const zxSurface &surf);
	zxSurface(const zxDrawVert *verts, const int numVerts, const int *indexes, const int numIndexes);
	virtual ~zxSurface();

	zxSurface &operator=(const zxSurface &surf);
	const zxDrawVert &operator[](const int index) const;
	zxDrawVert &operator[](const int index);
	// Appends the other surface's vertices and triangles and rebuilds the edges.
	zxSurface &operator+=(const zxSurface &surf);

	int GetNumIndexes() const { return indexes.Num(); }
	const int *GetIndexes() const { return indexes.Ptr(); }
	int GetNumVertices() const { return verts.Num(); }
	const zxDrawVert *GetVertices() const { return verts.Ptr(); }
	int GetNumEdges() const { return edges.Num(); }
	const surfaceEdge_t *GetEdges() const { return edges.Ptr(); }
	const int *GetEdgeIndexes() const { return edgeIndexes.Ptr(); }

	void Clear();
	void SwapTriangles(zxSurface &surf);
	void TranslateSelf(const zxVec3 &translation);
	void RotateSelf(const zxMat3 &rotation);

	// 0 when the vertices straddle the plane, otherwise the nearest signed distance.
	float PlaneDistance(const zxPlane &plane) const;
	int PlaneSide(const zxPlane &plane, const float epsilon = ON_EPSILON) const;

	bool IsConnected() const;
	bool IsClosed() const;
	// Closed and no vertex more than epsilon in front of any triangle's plane.
	bool IsPolytope(const float epsilon = 0.1f) const;

	// New surfaces in front and back; the on-plane edge lists (positions in the new index
	// lists of triangle sides lying in the plane, ended by -1) need room for four entries per
	// on-plane vertex and per split edge, plus one.
	int Split(const zxPlane &plane, const float epsilon, zxSurface **front, zxSurface **back,
			  int *frontOnPlaneEdges = nullptr, int *backOnPlaneEdges = nullptr) const;
	bool ClipInPlace(const zxPlane &plane, const float epsilon = ON_EPSILON, const bool keepOn = false);

	// scale receives the nearest hit parameter of start + scale * dir.
	bool RayIntersection(const zxVec3 &start, const zxVec3 &dir, float &scale, bool backFaceCull = false) const;
	bool LineIntersection(const zxVec3 &start, const zxVec3 &end, bool backFaceCull = false) const;

	void GenerateEdgeIndexes();
	// Signed edge number of the side v1 -> v2, 0 when there is none.
	int FindEdge(int v1, int v2) const;

protected:
	zxList<zxDrawVert> verts;
	zxList<int> indexes;
	zxList<surfaceEdge_t> edges;
	zxList<int> edgeIndexes;

private:
	void BuildSplit(const zxSurfaceSplit &st, const zxPlane &plane, zxSurface *out[2], zxList<int> *onPlane[2],
					const bool keepOn) const;
};

inline const zxDrawVert &zxSurface::operator[](const int index) const { return verts[index]; }
inline zxDrawVert &zxSurface::operator[](const int index) { return verts[index]; }

#endif
