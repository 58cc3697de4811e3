#ifndef NORV_CM_SESSIONLINK_H
#define NORV_CM_SESSIONLINK_H

// What the collision model asks of the session: the two level-append queries and debug
// drawing into the session's render world. A null session or render world draws nothing
// and appends no level.

#include "zxlib/bv/Bounds.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Vector.h"

class zxWinding;

bool CM_ShouldAppendLevel();
const char *CM_SulwalkMapName();

// True when the session has a render world to draw into.
bool CM_HasRenderWorld();
void CM_DebugBounds(const zxVec4 &color, const zxBounds &bounds, const zxVec3 &org, int lifetime);
void CM_DebugArrow(const zxVec4 &color, const zxVec3 &start, const zxVec3 &end, int size, int lifetime);
void CM_DebugPolygon(const zxVec4 &color, const zxWinding &winding, int lifetime, bool depthTest);
void CM_DrawText(const char *text, const zxVec3 &origin, float scale, const zxVec4 &color, const zxMat3 &viewAxis,
				 int align, int lifetime, bool depthTest);

#endif
