#ifndef NORV_ZXLIB_GEOMETRY_SURFACE_PATCH_H
#define NORV_ZXLIB_GEOMETRY_SURFACE_PATCH_H

// A grid of control points of biquadratic Bezier patches (width x height, both odd: a row
// of 3 x 3 patches sharing their border rows and columns), tessellated into a triangle
// surface adaptively (Subdivide) or with fixed steps (SubdivideExplicit).
//
// The point at column i, row j is verts[j * stride + i]; the stride is maxWidth while the
// patch is expanded and width while it is packed. Expand and Collapse must alternate.
//
// Sizes from files go through CheckSize first: SetSize treats a bad size as fatal. The
// tessellation grows no dimension past MAX_PATCH_SUBDIVIDED_SIZE points and the grid past
// MAX_PATCH_SUBDIVIDED_VERTS points, so bad error limits or step counts from a map cannot
// exhaust memory or time; a patch that reaches a cap stays coarser than asked.

#include "zxlib/geometry/Surface.h"

// Largest number of columns or rows, and of points, that a tessellation produces.
#define MAX_PATCH_SUBDIVIDED_SIZE 1024
#define MAX_PATCH_SUBDIVIDED_VERTS 65536

class zxSurface_Patch : public zxSurface {
public:
	zxSurface_Patch();
	zxSurface_Patch(int maxPatchWidth, int maxPatchHeight);
	zxSurface_Patch(const zxSurface_Patch &patch);
	~zxSurface_Patch() override;

	zxSurface_Patch &operator=(const zxSurface_Patch &patch);

	// Null when SetSize may be called with these sizes on a patch made for the given
	// maximum sizes; otherwise why not (out of range, or even and so not made of 3 x 3
	// patches). For the map reader, which reports the error with the map's name.
	static const char *CheckSize(int patchWidth, int patchHeight, int maxPatchWidth, int maxPatchHeight);
	const char *CheckSize(int patchWidth, int patchHeight) const;

	// A size outside 1 .. the maximum is fatal.
	void SetSize(int patchWidth, int patchHeight);
	int GetWidth() const;
	int GetHeight() const;

	// Squared distances against squared limits; maxLength 0 means no length limit.
	void Subdivide(float maxHorizontalError, float maxVerticalError, float maxLength, bool genNormals = false);
	// Step counts below 1 count as 1; counts that would pass the caps are lowered.
	void SubdivideExplicit(int horzSubdivisions, int vertSubdivisions, bool genNormals, bool removeLinear = false);

protected:
	int width;
	int height;
	int maxWidth;
	int maxHeight;
	bool expanded;

private:
	void PutOnCurve();
	void RemoveLinearColumnsRows();
	void ResizeExpanded(int newHeight, int newWidth);
	void Expand();
	void Collapse();
	void GenerateNormals();
	void GenerateIndexes();
	void LerpVert(const zxDrawVert &a, const zxDrawVert &b, zxDrawVert &out) const;
	void SampleSinglePatch(const zxDrawVert ctrl[3][3], int baseCol, int baseRow, int width, int horzSub,
						   int vertSub, zxDrawVert *outVerts) const;
	void SampleSinglePatchPoint(const zxDrawVert ctrl[3][3], float u, float v, zxDrawVert *out) const;
	void ProjectPointOntoVector(const zxVec3 &point, const zxVec3 &vStart, const zxVec3 &vEnd,
								zxVec3 &vProj) const;

	friend class zxPatchInspector;
};

inline int zxSurface_Patch::GetWidth() const { return width; }
inline int zxSurface_Patch::GetHeight() const { return height; }

#endif
