// Convex brushes and their sides: windings, boxes, thin brushes, transform, volume, bevels,
// box expansion, split, merge and subtraction.

#include "tools/compilers/aas/Brush.h"

#include <memory>

#include "framework/Common.h"

namespace {

// Derives the polygons of a brush by clipping each side's plane against the others, and takes
// bounds, volume, splits and merges from those polygons. Code that moves planes must rebuild the
// windings afterwards, as Transform and ExpandForAxialBox do through CreateWindings; Split instead
// carries the windings over and caps the cut. A brush owns its sides and a side its winding, so
// pieces receive deep copies. Subtract is a chain of splits, and BoundBrush raises an error on
// results that are empty or too large.
const float BRUSH_EPSILON = 0.1f;        // plane tests of windings and bounds
const float SPLIT_NUDGE = 0.12f;         // how far a side that only touches the plane is clipped
const float SPLIT_NUDGE_EPSILON = 0.01f; // clip epsilon of that nudge
const float BEVEL_NORMAL_EPSILON = 0.001f;
const float VOLUME_THIRD = 0.33333334f;

// Unit vector of an axis times dir, without negative zeros (they would be written as "-0").
zxVec3 AxisVector(int axis, float dir) {
	zxVec3 v(0.0f, 0.0f, 0.0f);
	v[axis] = dir;
	return v;
}

bool OutsideMaxCoord(const zxBounds &b) {
	for (int i = 0; i < 3; i++) {
		if (b[0][i] < -BRUSH_MAX_COORD || b[1][i] > BRUSH_MAX_COORD) {
			return true;
		}
	}
	return false;
}

} // namespace

//
// zxBrushSide
//

zxBrushSide::zxBrushSide() : flags(0), planeNum(-1), winding(nullptr) {}

zxBrushSide::zxBrushSide(const zxPlane &plane, int planeNum)
	: flags(0), planeNum(planeNum), plane(plane), winding(nullptr) {}

zxBrushSide::~zxBrushSide() { delete winding; }

zxBrushSide *zxBrushSide::Copy() const {
	zxBrushSide *side = new zxBrushSide(plane, planeNum);
	side->flags = flags;
	side->winding = winding ? winding->Copy() : nullptr;
	return side;
}

int zxBrushSide::Split(const zxPlane &splitPlane, zxBrushSide **front, zxBrushSide **back) const {
	*front = *back = nullptr;
	zxWinding *frontWinding = nullptr;
	zxWinding *backWinding = nullptr;
	if (winding) {
		// Cuts exactly on the plane, with no tolerance; zxBrush::Split handles the sides that
		// merely touch it. A side without a winding yields no parts and reports back.
		winding->Split(splitPlane, 0.0f, &frontWinding, &backWinding);
	}
	if (frontWinding) {
		*front = new zxBrushSide(plane, planeNum);
		(*front)->flags = flags;
		(*front)->winding = frontWinding;
	}
	if (backWinding) {
		*back = new zxBrushSide(plane, planeNum);
		(*back)->flags = flags;
		(*back)->winding = backWinding;
	}
	if (frontWinding && backWinding) {
		return PLANESIDE_CROSS;
	}
	return frontWinding ? PLANESIDE_FRONT : PLANESIDE_BACK;
}

//
// zxBrush: construction
//

zxBrush::zxBrush()
	: next(nullptr), entityNum(0), primitiveNum(0), flags(0), windingsValid(false), contents(0), planeSide(0),
	  savedPlaneSide(0) {
	bounds.Clear();
	sides.SetGranularity(16);
}

zxBrush::~zxBrush() { FreeSides(); }

void zxBrush::FreeSides() {
	for (int i = 0; i < sides.Num(); i++) {
		delete sides[i];
	}
	sides.Clear();
}

// The sides belong to the brush even when the windings fail, so the caller must not free them.
bool zxBrush::FromSides(zxList<zxBrushSide *> &sideList) {
	for (int i = 0; i < sideList.Num(); i++) {
		sides.Append(sideList[i]);
	}
	sideList.Clear();
	return CreateWindings();
}

bool zxBrush::FromWinding(const zxWinding &w, const zxPlane &windingPlane) {
	sides.Append(new zxBrushSide(windingPlane, -1));
	sides.Append(new zxBrushSide(-windingPlane, -1));

	const zxVec3 &n = windingPlane.Normal();
	// Picks the largest component of the normal: (0.6, 0, 0.8) gives z. The edge planes run
	// parallel to that axis, not to the normal. Seen from +z, a counter-clockwise edge along +x
	// crossed with (0, 0, 1) gives (0, -1, 0), which points out of the polygon.
	int axis = zxMath::Fabs(n[1]) > zxMath::Fabs(n[0]) ? 1 : 0;
	if (zxMath::Fabs(n[2]) > zxMath::Fabs(n[axis])) {
		axis = 2;
	}
	const zxVec3 axialNormal = AxisVector(axis, n[axis] > 0.0f ? 1.0f : -1.0f);

	const int numPoints = w.GetNumPoints();
	for (int i = 0; i < numPoints; i++) {
		const zxVec3 &p1 = w[i].ToVec3();
		const zxVec3 &p2 = w[(i + 1) % numPoints].ToVec3();
		zxVec3 normal = (p2 - p1).Cross(axialNormal);
		const float length = normal.Length();
		// Edges too short across the axis give no dependable direction; written this way, the test
		// also drops a NaN length.
		if (!(length >= 0.5f)) {
			continue;
		}
		normal /= length;
		sides.Append(new zxBrushSide(zxPlane(normal, normal * p2), -1));
	}

	if (sides.Num() > 3) {
		// Both faces lie on one plane, so the brush has no thickness and this one winding is
		// enough for its bounds.
		sides[0]->winding = w.Copy();
		windingsValid = true;
		BoundBrush();
		return true;
	}
	FreeSides();
	return false;
}

bool zxBrush::FromBounds(const zxBounds &b) {
	for (int axis = 0; axis < 3; axis++) {
		sides.Append(new zxBrushSide(zxPlane(AxisVector(axis, -1.0f), -b[0][axis]), -1));
		sides.Append(new zxBrushSide(zxPlane(AxisVector(axis, 1.0f), b[1][axis]), -1));
	}
	return CreateWindings();
}

// Rotation is about the origin and comes first, because the shift is measured along the turned
// normals. plane[3] is the negated distance: the plane x = 10 holds -10, and moving it by (5, 0,
// 0) gives -15, which is x = 15.
void zxBrush::Transform(const zxVec3 &origin, const zxMat3 &axis) {
	bool transformed = false;
	if (!axis.Compare(mat3_identity)) {
		for (int i = 0; i < sides.Num(); i++) {
			sides[i]->plane.SetNormal(sides[i]->plane.Normal() * axis);
		}
		transformed = true;
	}
	if (origin[0] != 0.0f || origin[1] != 0.0f || origin[2] != 0.0f) {
		for (int i = 0; i < sides.Num(); i++) {
			zxPlane &plane = sides[i]->plane;
			plane[3] -= origin * plane.Normal();
		}
		transformed = true;
	}
	if (transformed) {
		CreateWindings();
	}
}

float zxBrush::GetVolume() const {
	const zxWinding *w = nullptr;
	int first = 0;
	for (; first < sides.Num(); first++) {
		w = sides[first]->winding;
		if (w) {
			break;
		}
	}
	if (!w) {
		return 0.0f;
	}
	// Adds up pyramids from one corner to every face. The corner lies behind the planes, hence the
	// minus, and faces through it add nothing. For a cube of edge 2, three faces give 2 * 4 each,
	// and 24 / 3 is 8.
	const zxVec3 apex = (*w)[0].ToVec3();
	float volume = 0.0f;
	for (int i = first; i < sides.Num(); i++) {
		w = sides[i]->winding;
		if (!w) {
			continue;
		}
		volume += -sides[i]->plane.Distance(apex) * w->GetArea();
	}
	return volume * VOLUME_THIRD;
}

zxBrush *zxBrush::Copy() const {
	std::unique_ptr<zxBrush> b(new zxBrush);
	b->entityNum = entityNum;
	b->primitiveNum = primitiveNum;
	b->contents = contents;
	b->windingsValid = windingsValid;
	b->bounds = bounds;
	for (int i = 0; i < sides.Num(); i++) {
		b->sides.Append(sides[i]->Copy());
	}
	return b.release();
}

//
// zxBrush: windings and bounds
//

bool zxBrush::CreateWindings() {
	bounds.Clear();
	int faces = 0;
	for (int i = 0; i < sides.Num(); i++) {
		zxBrushSide *side = sides[i];
		delete side->winding;
		// Starts as a huge polygon on the side's plane and is cut by every other plane. Those
		// planes are negated because Clip keeps what is in front, while the brush lies behind its
		// sides. A redundant side ends with a null winding but stays in the list.
		zxWinding *w = new zxWinding(side->plane.Normal(), -side->plane[3]);
		for (int j = 0; j < sides.Num() && w; j++) {
			if (j != i) {
				w = w->Clip(-sides[j]->plane, BRUSH_EPSILON, true);
			}
		}
		side->winding = w;
		if (w) {
			faces++;
			for (int k = 0; k < w->GetNumPoints(); k++) {
				bounds.AddPoint((*w)[k].ToVec3());
			}
		}
	}
	// A closed solid has at least four faces: with fewer the windings, clipped away where
	// nearly parallel planes meet, bound no volume.
	if (faces < 4 || bounds[0][0] > bounds[1][0] || OutsideMaxCoord(bounds)) {
		return false;
	}
	windingsValid = true;
	return true;
}

void zxBrush::BoundBrush(const zxBrush *source) {
	bounds.Clear();
	for (int i = 0; i < sides.Num(); i++) {
		const zxWinding *w = sides[i]->winding;
		if (w) {
			for (int k = 0; k < w->GetNumPoints(); k++) {
				bounds.AddPoint((*w)[k].ToVec3());
			}
		}
	}
	const bool empty = bounds[0][0] > bounds[1][0];
	if (!empty && !OutsideMaxCoord(bounds)) {
		return;
	}
	// The map object dies with this block, so the file is closed before the error is raised.
	if (source) {
		zxBrushMap map("error_brush", "_original");
		map.WriteBrush(source);
	}
	if (empty) {
		common->Error("zxBrush::BoundBrush: brush %d on entity %d without windings", primitiveNum, entityNum);
	}
	common->Error("zxBrush::BoundBrush: brush %d on entity %d is unbounded", primitiveNum, entityNum);
}

bool zxBrush::RemoveSidesWithoutWinding() {
	int kept = 0;
	for (int i = 0; i < sides.Num(); i++) {
		if (sides[i]->winding) {
			sides[kept++] = sides[i];
		} else {
			delete sides[i];
		}
	}
	sides.SetNum(kept, false);
	return sides.Num() > 3;
}

//
// zxBrush: bevels and expansion
//

void zxBrush::AddBevelsForAxialBox() {
	// the axial planes first
	for (int axis = 0; axis < 3; axis++) {
		for (int dir = -1; dir <= 1; dir += 2) {
			int i = 0;
			for (; i < sides.Num(); i++) {
				const float c = sides[i]->plane.Normal()[axis];
				if ((dir < 0 && c <= -0.9999f) || (dir > 0 && c >= 0.9999f)) {
					break;
				}
			}
			if (i < sides.Num()) {
				continue;
			}
			// Places the plane against the bounds, which must be current: x from -8 to 24 gives
			// distance 8 for -x and 24 for +x.
			const float dist = dir < 0 ? -bounds[0][axis] : bounds[1][axis];
			zxBrushSide *side = new zxBrushSide(zxPlane(AxisVector(axis, static_cast<float>(dir)), dist), -1);
			side->flags = SFL_BEVEL;
			sides.Append(side);
		}
	}
	// All six axial planes are present by now, so six sides mean a plain box.
	if (sides.Num() == 6) {
		return;
	}

	// then planes through the non-axial edges that touch the brush without cutting it
	for (int i = 0; i < sides.Num(); i++) {
		// Bevels appended during this loop have no winding, so they are skipped here and breed no
		// further bevels.
		const zxWinding *w = sides[i]->winding;
		if (!w) {
			continue;
		}
		for (int j = 0; j < w->GetNumPoints(); j++) {
			const zxVec3 &point = (*w)[j].ToVec3();
			zxVec3 edge = point - (*w)[(j + 1) % w->GetNumPoints()].ToVec3();
			const float edgeLength = edge.Length();
			if (!(edgeLength >= 0.5f)) {
				continue;
			}
			edge /= edgeLength;
			bool axial = false;
			for (int k = 0; k < 3; k++) {
				if (edge[k] == 1.0f || edge[k] == -1.0f || (edge[k] == 0.0f && edge[(k + 1) % 3] == 0.0f)) {
					axial = true;
				}
			}
			// Crossing an axial edge with an axis gives only axial normals, and those planes are
			// already there.
			if (axial) {
				continue;
			}
			for (int axis = 0; axis < 3; axis++) {
				for (int dir = -1; dir <= 1; dir += 2) {
					// An expanded brush also has faces swept by one of its edges along an edge of
					// the box. This plane holds both directions; without it the expansion would
					// reach too far at sloped edges.
					zxVec3 normal = edge.Cross(AxisVector(axis, static_cast<float>(dir)));
					const float length = normal.Length();
					// The length is the sine of the angle between edge and axis, so angles below
					// 30 degrees are skipped.
					if (!(length >= 0.5f)) {
						continue;
					}
					normal /= length;
					const zxPlane plane(normal, normal * point);

					int k = 0;
					for (; k < sides.Num(); k++) {
						if (sides[k]->plane.Compare(plane, BEVEL_NORMAL_EPSILON, BRUSH_EPSILON)) {
							break;
						}
					}
					if (k < sides.Num()) {
						continue;
					}
					for (k = 0; k < sides.Num(); k++) {
						const zxWinding *sw = sides[k]->winding;
						if (!sw) {
							continue;
						}
						bool behind = false;
						int l = 0;
						for (; l < sw->GetNumPoints(); l++) {
							const float d = plane.Distance((*sw)[l].ToVec3());
							if (d > BRUSH_EPSILON) {
								break;
							}
							if (d < -BRUSH_EPSILON) {
								behind = true;
							}
						}
						// Rejects the plane if a point lies in front of it, since it would cut the
						// brush, or if a whole winding lies on it, since that face already covers
						// it.
						if (l < sw->GetNumPoints() || !behind) {
							break;
						}
					}
					if (k < sides.Num()) {
						continue;
					}
					zxBrushSide *side = new zxBrushSide(plane, -1);
					side->flags = SFL_BEVEL;
					sides.Append(side);
				}
			}
		}
	}
}

void zxBrush::ExpandForAxialBox(const zxBounds &box) {
	AddBevelsForAxialBox();
	for (int i = 0; i < sides.Num(); i++) {
		zxPlane &plane = sides[i]->plane;
		zxVec3 v;
		for (int k = 0; k < 3; k++) {
			// Picks the box corner furthest against the normal, so the plane moves outward. With a
			// box from -16 to 16, the plane x = 10 takes -16: plane[3] goes from -10 to -26, which
			// is x = 26.
			v[k] = plane.Normal()[k] > 0.0f ? box[0][k] : box[1][k];
		}
		plane[3] += plane.Normal() * v;
	}
	if (!CreateWindings()) {
		common->Error("zxBrush::ExpandForAxialBox: brush %d on entity %d imploded", primitiveNum, entityNum);
	}
}

//
// zxBrush: split, merge, subtract
//

int zxBrush::Split(const zxPlane &plane, int planeNum, zxBrush **front, zxBrush **back) const {
	if (front) {
		*front = nullptr;
	}
	if (back) {
		*back = nullptr;
	}
	// a copy for each output asked for, the side code either way
	auto whole = [&](int side) {
		zxBrush **out = side == PLANESIDE_FRONT ? front : back;
		if (out) {
			*out = Copy();
		}
		return side;
	};

	const int boundsSide = bounds.PlaneSide(plane, -BRUSH_EPSILON);
	if (boundsSide == PLANESIDE_FRONT || boundsSide == PLANESIDE_BACK) {
		return whole(boundsSide);
	}

	zxList<float> minDist, maxDist;
	// The starting values need only lie beyond the 0.1 tolerance. A side whose points are all 50
	// in front keeps a minimum of 10 and still counts as front.
	minDist.AssureSize(sides.Num(), 10.0f);
	maxDist.AssureSize(sides.Num(), -10.0f);
	float maxFront = 0.0f;
	float maxBack = 0.0f;
	for (int i = 0; i < sides.Num(); i++) {
		const zxWinding *w = sides[i]->winding;
		if (!w) {
			continue;
		}
		for (int j = 0; j < w->GetNumPoints(); j++) {
			const float d = plane.Distance((*w)[j].ToVec3());
			if (d < minDist[i]) {
				minDist[i] = d;
			}
			if (d > maxDist[i]) {
				maxDist[i] = d;
			}
		}
		if (maxDist[i] > maxFront) {
			maxFront = maxDist[i];
		}
		if (minDist[i] < maxBack) {
			maxBack = minDist[i];
		}
	}
	if (maxFront < BRUSH_EPSILON) {
		return whole(PLANESIDE_BACK);
	}
	if (maxBack > -BRUSH_EPSILON) {
		return whole(PLANESIDE_FRONT);
	}

	std::unique_ptr<zxWinding> mid;
	{
		// The splitting plane clipped by all sides leaves the cross-section, which later closes
		// both pieces.
		zxWinding *w = new zxWinding(plane.Normal(), -plane[3]);
		for (int i = 0; i < sides.Num() && w; i++) {
			w = w->Clip(-sides[i]->plane, BRUSH_EPSILON, false);
		}
		mid.reset(w);
	}
	if (mid && !mid->IsTiny() && mid->IsHuge()) {
		const zxVec3 size = bounds[1] - bounds[0];
		common->Warning("brush %d on entity %d is unbounded"
						"( %1.2f %1.2f %1.2f )-( %1.2f %1.2f %1.2f )-( %1.2f %1.2f %1.2f )",
						primitiveNum, entityNum, bounds[0][0], bounds[0][1], bounds[0][2], bounds[1][0], bounds[1][1],
						bounds[1][2], size[0], size[1], size[2]);
		mid.reset();
	}
	// Without a usable cross-section the brush stays whole on the side it reaches further into:
	// 0.3 in front and 4 behind gives back.
	if (!mid || mid->IsTiny()) {
		return whole(maxFront > -maxBack ? PLANESIDE_FRONT : PLANESIDE_BACK);
	}
	if (!front && !back) {
		return PLANESIDE_CROSS;
	}

	std::unique_ptr<zxBrush> pieces[2] = { std::unique_ptr<zxBrush>(new zxBrush),
										   std::unique_ptr<zxBrush>(new zxBrush) };
	for (std::unique_ptr<zxBrush> &piece : pieces) {
		piece->contents = contents;
		piece->entityNum = entityNum;
		piece->primitiveNum = primitiveNum;
	}
	// Each nudged plane lets a piece keep 0.12 beyond the cut, more than the 0.1 that counts as
	// touching. A side ending 0.05 behind the plane has no front part in the exact split, but
	// clipping it at -0.12 leaves a strip, so the front piece keeps that side.
	const zxPlane frontNudge(plane[0], plane[1], plane[2], plane[3] + SPLIT_NUDGE);
	const zxPlane backNudge(-plane[0], -plane[1], -plane[2], -plane[3] + SPLIT_NUDGE);
	for (int i = 0; i < sides.Num(); i++) {
		const zxBrushSide *side = sides[i];
		if (!side->winding) {
			continue;
		}
		if (minDist[i] >= BRUSH_EPSILON) {
			pieces[0]->sides.Append(side->Copy());
			continue;
		}
		if (maxDist[i] <= -BRUSH_EPSILON) {
			pieces[1]->sides.Append(side->Copy());
			continue;
		}
		zxBrushSide *frontSide, *backSide;
		side->Split(plane, &frontSide, &backSide);
		// a side that only touches the plane is kept on that side, trimmed to a sliver
		if (!frontSide && maxDist[i] > -BRUSH_EPSILON) {
			frontSide = side->Copy();
			frontSide->winding = frontSide->winding->Clip(frontNudge, SPLIT_NUDGE_EPSILON, true);
		}
		if (!backSide && minDist[i] < BRUSH_EPSILON) {
			backSide = side->Copy();
			backSide->winding = backSide->winding->Clip(backNudge, SPLIT_NUDGE_EPSILON, true);
		}
		if (frontSide) {
			pieces[0]->sides.Append(frontSide);
		}
		if (backSide) {
			pieces[1]->sides.Append(backSide);
		}
	}

	// Normals point out of each piece, so the front piece is closed by the reversed plane and the
	// back piece by the plane itself.
	zxBrushSide *frontSplit = new zxBrushSide(-plane, planeNum ^ 1);
	pieces[0]->sides.Append(frontSplit);
	frontSplit->flags = SFL_SPLIT;
	frontSplit->winding = mid->Reverse();
	zxBrushSide *backSplit = new zxBrushSide(plane, planeNum);
	pieces[1]->sides.Append(backSplit);
	backSplit->flags = SFL_SPLIT;
	backSplit->winding = mid.release();

	for (std::unique_ptr<zxBrush> &piece : pieces) {
		piece->windingsValid = true;
		piece->BoundBrush(this);
	}
	if (front) {
		*front = pieces[0].release();
	}
	if (back) {
		*back = pieces[1].release();
	}
	return PLANESIDE_CROSS;
}

bool zxBrush::TryMerge(const zxBrush *brush, const zxPlaneSet &) {
	// Nothing in this brush changes until all tests have passed, so a refused merge leaves it as
	// it was.
	for (int i = 0; i < 3; i++) {
		if (brush->bounds[1][i] + BRUSH_EPSILON < bounds[0][i] || brush->bounds[0][i] - BRUSH_EPSILON > bounds[1][i]) {
			return false;
		}
	}

	// exactly one pair of opposite sides: the plane the two brushes meet on
	int separatingPlaneNum = -1;
	for (int i = 0; i < sides.Num(); i++) {
		for (int j = 0; j < brush->sides.Num(); j++) {
			// Needs assigned plane numbers. Sides 6 and 7 are opposite, and both give 3 when
			// shifted right by one, which is how the pair is recognised below. A second opposite
			// pair refuses the merge.
			if (sides[i]->planeNum == (brush->sides[j]->planeNum ^ 1)) {
				if (separatingPlaneNum != -1) {
					return false;
				}
				separatingPlaneNum = sides[i]->planeNum;
				break;
			}
		}
	}
	if (separatingPlaneNum == -1) {
		return false;
	}
	const int separatingPair = separatingPlaneNum >> 1;

	// convex: no corner of one brush in front of a side plane of the other
	const zxBrush *pair[2] = { this, brush };
	for (int b = 0; b < 2; b++) {
		const zxBrush *b1 = pair[b];
		const zxBrush *b2 = pair[b ^ 1];
		for (int i = 0; i < b1->sides.Num(); i++) {
			const zxBrushSide *s1 = b1->sides[i];
			if ((s1->planeNum >> 1) == separatingPair) {
				continue;
			}
			for (int j = 0; j < b2->sides.Num(); j++) {
				const zxBrushSide *s2 = b2->sides[j];
				if ((s2->planeNum >> 1) == separatingPair || !s2->winding) {
					continue;
				}
				for (int k = 0; k < s2->winding->GetNumPoints(); k++) {
					if (s1->plane.Distance((*s2->winding)[k].ToVec3()) > BRUSH_EPSILON) {
						return false;
					}
				}
			}
		}
	}

	for (int j = 0; j < brush->sides.Num(); j++) {
		const zxBrushSide *s2 = brush->sides[j];
		int i = 0;
		for (; i < sides.Num(); i++) {
			if ((sides[i]->planeNum >> 1) == (s2->planeNum >> 1)) {
				break;
			}
		}
		if (i < sides.Num()) {
			// On a shared plane a flag survives only if both sides carried it.
			sides[i]->flags &= s2->flags;
		} else {
			sides.Append(s2->Copy());
		}
	}
	// Drops this brush's separating side; the other brush's was never copied, as it matched the
	// same number pair.
	int kept = 0;
	for (int i = 0; i < sides.Num(); i++) {
		bool opposite = false;
		for (int j = 0; j < brush->sides.Num() && !opposite; j++) {
			opposite = sides[i]->planeNum == (brush->sides[j]->planeNum ^ 1);
		}
		if (opposite) {
			delete sides[i];
		} else {
			sides[kept++] = sides[i];
		}
	}
	sides.SetNum(kept, false);

	contents |= brush->contents;
	CreateWindings();
	BoundBrush();
	return true;
}

// Cuts off what lies in front of each side of b and passes the rest on, so the pieces never
// overlap; a cube strictly inside a larger one leaves six. What remains at the end is the common
// part and is deleted. If nothing remains, the brushes did not intersect, and the pieces cut so
// far are freed because this brush still stands whole.
bool zxBrush::Subtract(const zxBrush *b, zxBrushList &list) const {
	// Forgets old entries without deleting them, so the caller must have freed them.
	list.Clear();
	const zxBrush *in = this;
	try {
		for (int i = 0; i < b->sides.Num() && in; i++) {
			zxBrush *front, *back;
			in->Split(b->sides[i]->plane, b->sides[i]->planeNum, &front, &back);
			if (in != this) {
				delete in;
			}
			in = back;
			if (front) {
				list.AddToTail(front);
			}
		}
	} catch (...) {
		// Split can raise an error midway; the remainder and the finished pieces are freed before
		// it travels on.
		if (in != this) {
			delete in;
		}
		list.Free();
		throw;
	}
	if (!in) {
		list.Free();
		return false;
	}
	if (in != this) {
		delete in;
	}
	return true;
}
