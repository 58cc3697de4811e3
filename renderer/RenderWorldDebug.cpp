// The render world's debug shapes: each is broken into lines that go through the world's own
// DebugLine (so a derived world sees every one of them) into the back end's debug queues,
// which BackEndDebug.cpp keeps and draws.

#include "framework/Common.h"
#include "renderer/RenderLocal.h"
#include "zxlib/bv/Box.h"
#include "zxlib/bv/Sphere.h"
#include "zxlib/geometry/Winding.h"
#include "zxlib/math/Math.h"

// [SECTION] Queue operations

void zxRenderWorldLocal::DebugClearLines(int time) {
	// Text is cleared together with the lines, while polygons have their own call; a caller that
	// wants all three gone must also use DebugClearPolygons.
	RB_ClearDebugLines(time, this);
	RB_ClearDebugText(time, this);
}

void zxRenderWorldLocal::DebugClearPolygons(int time) { RB_ClearDebugPolygons(time, this); }

void zxRenderWorldLocal::DebugLine(const zxVec4 &color, const zxVec3 &start, const zxVec3 &end, const int lifetime,
								   const bool depthTest) {
	RB_AddDebugLine(color, start, end, lifetime, depthTest, this);
}

void zxRenderWorldLocal::DebugPolygon(const zxVec4 &color, const zxWinding &winding, const int lifeTime,
									  const bool depthTest) {
	RB_AddDebugPolygon(color, winding, lifeTime, depthTest, this);
}

void zxRenderWorldLocal::DrawText(const char *text, const zxVec3 &origin, float scale, const zxVec4 &color,
								  const zxMat3 &viewAxis, const int align, const int lifetime, bool depthTest) {
	RB_AddDebugText(text, origin, scale, color, viewAxis, align, lifetime, depthTest, this);
}

float zxRenderWorldLocal::DrawTextLength(const char *text, float scale, int len) {
	return RB_DrawTextLength(text, scale, len);
}

// [SECTION] Shapes

namespace {

// The arrow heads' cosines and sines, followed by a copy of the first entry; rebuilt when the
// step setting changes. Steps below 11 draw no head, so at most 360 / 11 + 1 + 1 entries.
const int MAX_ARROW_ENTRIES = 40;
float arrowCos[MAX_ARROW_ENTRIES];
float arrowSin[MAX_ARROW_ENTRIES];
// Zero means no table has been built. DebugArrow gets as far as comparing steps only when they are
// above 10, so the first arrow with a head always builds one.
int arrowStep = 0;
int arrowEntries = 0;

// Fills the table for one step in degrees. The step must be positive, or the angle would never
// advance and the table would fill with useless entries; DebugArrow has already turned back small
// steps before calling.
void BuildArrowTable(int step) {
	arrowStep = step;
	arrowEntries = 0;
	// The bound keeps one slot free for the closing copy. A step of 30 stores 12 angles, 0 to 330,
	// and the copy makes 13. A step that does not divide 360 leaves a shorter last side: 100
	// stores 0, 100, 200 and 300, and the copy closes the remaining 60 degrees.
	for (int a = 0; a < 360 && arrowEntries < MAX_ARROW_ENTRIES - 1; a += step) {
		const float r = DEG2RAD(static_cast<float>(a));
		arrowCos[arrowEntries] = zxMath::Cos16(r);
		arrowSin[arrowEntries] = zxMath::Sin16(r);
		arrowEntries++;
	}
	arrowCos[arrowEntries] = arrowCos[0];
	arrowSin[arrowEntries] = arrowSin[0];
	arrowEntries++;
}

// Corner i of a box's 8 (x by bit 0 xor bit 1, y by bit 1, z by bit 2) and its 12 edges.
void BoxEdges(zxRenderWorldLocal *world, const zxVec4 &color, const zxVec3 corners[8], int lifetime) {
	// The corners must come as two rings of four, with corner 4 + i across from corner i. The mask
	// wraps the ring: i = 3 draws 3 to 0, 7 to 4 and 3 to 7.
	for (int i = 0; i < 4; i++) {
		world->DebugLine(color, corners[i], corners[(i + 1) & 3], lifetime);
		world->DebugLine(color, corners[4 + i], corners[4 + ((i + 1) & 3)], lifetime);
		world->DebugLine(color, corners[i], corners[4 + i], lifetime);
	}
}

} // namespace

void zxRenderWorldLocal::DebugArrow(const zxVec4 &color, const zxVec3 &start, const zxVec3 &end, int size,
									const int lifetime) {
	DebugLine(color, start, end, lifetime);
	const int step = r_debugArrowStep.GetInteger();
	// The shaft is already queued, so a small step gives a plain line and leaves the table as it
	// was.
	if (step <= 10) {
		return;
	}
	if (step != arrowStep) {
		BuildArrowTable(step);
	}
	zxVec3 forward = end - start;
	forward.Normalize();
	zxVec3 right, up;
	forward.NormalVectors(right, up);
	// The head is a cone with its tip at end and its ring size units back along the shaft. A size
	// of 2 gives a head 2 long with a ring of radius 1.
	const zxVec3 base = end - static_cast<float>(size) * forward;
	const float radius = static_cast<float>(size) * 0.5f;
	// Works on neighbouring pairs, so the copied last entry closes the ring without a wrap.
	// Thirteen entries give 12 sides, two lines for each.
	for (int i = 0; i + 1 < arrowEntries; i++) {
		const zxVec3 p = base + radius * (arrowCos[i] * right + arrowSin[i] * up);
		const zxVec3 q = base + radius * (arrowCos[i + 1] * right + arrowSin[i + 1] * up);
		DebugLine(color, p, end, lifetime);
		DebugLine(color, p, q, lifetime);
	}
}

void zxRenderWorldLocal::DebugWinding(const zxVec4 &color, const zxWinding &w, const zxVec3 &origin,
									  const zxMat3 &axis, const int lifetime, const bool depthTest) {
	const int n = w.GetNumPoints();
	if (n < 2) {
		return;
	}
	// Starting from the last point makes the first line the closing edge. With two points the same
	// segment is drawn twice, once in each direction.
	zxVec3 last = origin + w[n - 1].ToVec3() * axis;
	for (int i = 0; i < n; i++) {
		const zxVec3 point = origin + w[i].ToVec3() * axis;
		DebugLine(color, last, point, lifetime, depthTest);
		last = point;
	}
}

void zxRenderWorldLocal::DebugCircle(const zxVec4 &color, const zxVec3 &origin, const zxVec3 &dir, const float radius,
									 const int numSteps, const int lifetime, const bool depthTest) {
	// Also keeps the division by numSteps below from seeing zero.
	if (numSteps <= 0) {
		return;
	}
	zxVec3 left, up;
	dir.OrthogonalBasis(left, up);
	left *= radius;
	up *= radius;
	zxVec3 last = origin + up;
	// Runs up to and including numSteps, so the final angle is a full turn and meets the starting
	// point. Four steps go from up to left, down, right and back to up.
	for (int i = 1; i <= numSteps; i++) {
		const float a = zxMath::TWO_PI * static_cast<float>(i) / static_cast<float>(numSteps);
		const zxVec3 point = origin + zxMath::Sin16(a) * left + zxMath::Cos16(a) * up;
		DebugLine(color, last, point, lifetime, depthTest);
		last = point;
	}
}

void zxRenderWorldLocal::DebugSphere(const zxVec4 &color, const zxSphere &sphere, const int lifetime,
									 bool depthTest) {
	const int STEPS = 24;
	const zxVec3 &centre = sphere.GetOrigin();
	const float radius = sphere.GetRadius();
	// Holds the previous ring's point for each longitude, so the next ring can be joined to it.
	// All start at the top pole, which makes the first ring's joining lines fan out from there.
	zxVec3 remembered[STEPS];
	for (zxVec3 &p : remembered) {
		p = centre + zxVec3(0.0f, 0.0f, radius);
	}
	// Twenty-four steps of 15 degrees are a full turn, not half of one: ring 12 collapses onto the
	// bottom pole, and rings 13 to 24 climb back up with a negative sine. One sphere therefore
	// queues 24 * 24 * 2 = 1152 lines.
	for (int i = 1; i <= STEPS; i++) {
		const float lat = DEG2RAD(15.0f * static_cast<float>(i));
		const float s = zxMath::Sin16(lat), c = zxMath::Cos16(lat);
		zxVec3 lastp(centre.x, centre.y + radius * s, centre.z + radius * c);
		for (int n = 0; n < STEPS; n++) {
			const float lon = DEG2RAD(15.0f * static_cast<float>(n + 1));
			const zxVec3 p(centre.x + radius * s * zxMath::Sin16(lon), centre.y + radius * s * zxMath::Cos16(lon),
						   lastp.z);
			DebugLine(color, lastp, p, lifetime, depthTest);
			DebugLine(color, lastp, remembered[n], lifetime, depthTest);
			// Stored after the joining line is drawn, since that line needs the previous ring's
			// point. At this moment lastp is the point at longitude n * 15 degrees, the same
			// longitude the slot held before.
			remembered[n] = lastp;
			lastp = p;
		}
	}
}

void zxRenderWorldLocal::DebugBounds(const zxVec4 &color, const zxBounds &bounds, const zxVec3 &org,
									 const int lifetime) {
	if (bounds.IsCleared()) {
		return;
	}
	zxVec3 corners[8];
	for (int i = 0; i < 8; i++) {
		// For i = 0 to 3 this picks x as 0, 1, 1, 0 while y goes 0, 0, 1, 1, so neighbouring
		// corners differ along one axis. Plain bit order would make BoxEdges draw diagonals across
		// the faces.
		corners[i].x = org.x + bounds[((i ^ (i >> 1)) & 1)].x;
		corners[i].y = org.y + bounds[(i >> 1) & 1].y;
		corners[i].z = org.z + bounds[(i >> 2) & 1].z;
	}
	BoxEdges(this, color, corners, lifetime);
}

void zxRenderWorldLocal::DebugBox(const zxVec4 &color, const zxBox &box, const int lifetime) {
	zxVec3 corners[8];
	box.ToPoints(corners);
	BoxEdges(this, color, corners, lifetime);
}

void zxRenderWorldLocal::DebugFrustum(const zxVec4 &color, const zxFrustum &frustum, const bool showFromOrigin,
									  const int lifetime) {
	zxVec3 v[8];
	frustum.ToPoints(v);
	// At a near distance of zero the near face has no size, so neither it nor the lines from the
	// origin are drawn, and showFromOrigin has no effect. The side edges below still are.
	if (frustum.GetNearDistance() > 0.0f) {
		for (int i = 0; i < 4; i++) {
			DebugLine(color, v[i], v[(i + 1) & 3], lifetime);
		}
		if (showFromOrigin) {
			for (int i = 0; i < 4; i++) {
				DebugLine(color, frustum.GetOrigin(), v[i], lifetime);
			}
		}
	}
	for (int i = 0; i < 4; i++) {
		DebugLine(color, v[4 + i], v[4 + ((i + 1) & 3)], lifetime);
		DebugLine(color, v[i], v[4 + i], lifetime);
	}
}

void zxRenderWorldLocal::DebugCone(const zxVec4 &color, const zxVec3 &apex, const zxVec3 &dir, float radius1,
								   float radius2, const int lifetime) {
	zxVec3 axis = dir;
	axis.Normalize();
	zxVec3 left, up;
	axis.NormalVectors(left, up);
	// Uses dir at its full length, not the normalized axis: dir gives both the cone's direction
	// and its height.
	const zxVec3 top = apex + dir;
	zxVec3 lastp2 = top + radius2 * up;
	zxVec3 lastp1 = apex + radius1 * up;
	// Eighteen steps of 20 degrees, ending at 360 to meet the starting points, which lie at angle
	// 0 along up.
	for (int i = 20; i <= 360; i += 20) {
		const float a = DEG2RAD(static_cast<float>(i));
		const zxVec3 d = zxMath::Sin16(a) * left + zxMath::Cos16(a) * up;
		const zxVec3 p2 = top + d * radius2;
		// A zero radius1 makes a pointed cone, whose sides all run to the apex. lastp1 is not read
		// on this path, so it is left alone.
		if (radius1 == 0.0f) {
			DebugLine(color, lastp2, p2, lifetime);
			DebugLine(color, p2, apex, lifetime);
		} else {
			const zxVec3 p1 = apex + d * radius1;
			DebugLine(color, lastp1, p1, lifetime);
			DebugLine(color, lastp2, p2, lifetime);
			DebugLine(color, p1, p2, lifetime);
			lastp1 = p1;
		}
		lastp2 = p2;
	}
}

void zxRenderWorldLocal::DebugAxis(const zxVec3 &origin, const zxMat3 &axis) {
	const zxVec4 *colors[3] = { &colorWhite, &colorGreen, &colorBlue };
	for (int k = 0; k < 3; k++) {
		// Both arrows of an axis point away from the origin in the same colour, so the picture
		// does not tell the positive end from the negative one.
		DebugArrow(*colors[k], origin, origin + axis[k] * 20.0f, 2);
		DebugArrow(*colors[k], origin, origin - axis[k] * 20.0f, 2);
	}
}

void zxRenderWorldLocal::DebugScreenRect(const zxVec4 &color, const zxScreenRect &rect, const viewDef_t *viewDef,
										 int lifetime) {
	// One unit beyond the near plane setting, so that the rectangle is not cut away by that plane.
	const float d = r_znear.GetFloat() + 1.0f;
	const float hx = static_cast<float>(viewDef->viewport.x2 - viewDef->viewport.x1) * 0.5f;
	const float hy = static_cast<float>(viewDef->viewport.y2 - viewDef->viewport.y1) * 0.5f;
	if (hx <= 0.0f || hy <= 0.0f) {
		return;
	}
	const float tanX = zxMath::Tan(DEG2RAD(viewDef->renderView.fov_x) * 0.5f);
	const float tanY = zxMath::Tan(DEG2RAD(viewDef->renderView.fov_y) * 0.5f);
	const zxMat3 &axis = viewDef->renderView.viewaxis;
	const zxVec3 centre = viewDef->renderView.vieworg + d * axis[0];
	// Maps viewport pixels, counted from the viewport's own corner, onto a plane d in front of the
	// eye. In a viewport 640 wide hx is 320, so x = 480 lands at -0.5 * tanX * d along axis[1],
	// and x = 320 at the centre. The sign is flipped because axis[1] points left while x grows to
	// the right.
	auto place = [&](float x, float y) {
		return centre + (-(x - hx) / hx * tanX * d) * axis[1] + ((y - hy) / hy * tanY * d) * axis[2];
	};
	const float x1 = rect.x1, y1 = rect.y1, x2 = rect.x2, y2 = rect.y2;
	const zxVec3 corners[4] = { place(x1, y1), place(x2, y1), place(x2, y2), place(x1, y2) };
	for (int i = 0; i < 4; i++) {
		DebugLine(color, corners[i], corners[(i + 1) & 3], 0, false);
	}
}
