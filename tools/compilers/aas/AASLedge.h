#ifndef NORV_TOOLS_COMPILERS_AAS_AASLEDGE_H
#define NORV_TOOLS_COMPILERS_AAS_AASLEDGE_H

// A ledge: a floor edge beyond which the ground falls away by more than a step. While ledges
// are collected its four planes hold the line (0, 1) and its two end caps (2, 3); CreateBevels
// and Expand turn them into an outward-facing volume of 6 or 8 planes along the floor side of
// the line, widened by a bounding box.

#include "zxlib/bv/Bounds.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Vector.h"

class zxBrushBSPNode;
class zxWinding;

const float LEDGE_EPSILON = 0.1f;

class zxLedge {
public:
	zxLedge() {}
	zxLedge(const zxVec3 &v1, const zxVec3 &v2, const zxVec3 &gravityDir, zxBrushBSPNode *n);

	// Lengthens the line to take in v.
	void AddPoint(const zxVec3 &v);
	void CreateBevels(const zxVec3 &gravityDir);
	void Expand(const zxBounds &bounds, float maxStepHeight);
	// The part of w inside the volume, new (the caller frees it), or null.
	zxWinding *ChopWinding(const zxWinding *w) const;
	bool PointBetweenBounds(const zxVec3 &v) const;

	zxVec3 start;
	zxVec3 end;
	zxBrushBSPNode *node;
	int numExpandedPlanes;
	int numSplitPlanes;
	int numPlanes;
	zxPlane planes[8];
};

#endif
