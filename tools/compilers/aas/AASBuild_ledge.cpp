// The ledge subdivision: floor edges with a drop of more than a step beyond them become
// ledges, and the floor leaves along each ledge are split so that the strip within a body's
// reach of the rim becomes a leaf of its own, flagged AREA_LEDGE. The tree walks keep their
// pending work on explicit stacks in the order a recursion would take: trees and floods of
// big maps run deep.

#include <vector>

#include "framework/Common.h"
#include "tools/compilers/aas/AASBuild.h"

static void SetPlane(zxPlane &plane, const zxVec3 &normal, const zxVec3 &point) {
	plane.SetNormal(normal);
	plane.Normalize();
	plane.FitThroughPoint(point);
}

zxLedge::zxLedge(const zxVec3 &v1, const zxVec3 &v2, const zxVec3 &gravityDir, zxBrushBSPNode *n)
	: start(v1), end(v2), node(n), numExpandedPlanes(0), numSplitPlanes(0), numPlanes(4) {
	SetPlane(planes[0], (start - end).Cross(gravityDir), start);
	SetPlane(planes[1], (start - end).Cross(planes[0].Normal()), start);
	SetPlane(planes[2], start - end, start);
	SetPlane(planes[3], end - start, end);
}

void zxLedge::AddPoint(const zxVec3 &v) {
	if (planes[2].Distance(v) > 0.0f) {
		start = v;
		planes[2].FitThroughPoint(start);
	}
	if (planes[3].Distance(v) > 0.0f) {
		end = v;
		planes[3].FitThroughPoint(end);
	}
}

void zxLedge::CreateBevels(const zxVec3 &gravityDir) {
	zxBounds bounds;
	bounds.Clear();
	bounds.AddPoint(start);
	bounds.AddPoint(end);
	const zxVec3 size = bounds[1] - bounds[0];

	SetPlane(planes[0], (start - end).Cross(gravityDir), start);
	// the axial bevels at both ends, the axis of larger extent first
	const int axis = size.y > size.x ? 1 : 0;
	numExpandedPlanes = 1;
	for (const int i : { axis, 1 - axis }) {
		if (i != axis && zxMath::Fabs(size[i]) <= 0.01f) {
			break;
		}
		zxVec3 normal = vec3_origin;
		normal[i] = 1.0f;
		const int j = end[i] > start[i];
		planes[numExpandedPlanes + j].SetNormal(normal);
		planes[numExpandedPlanes + 1 - j].SetNormal(-normal);
		planes[numExpandedPlanes].FitThroughPoint(start);
		planes[numExpandedPlanes + 1].FitThroughPoint(end);
		numExpandedPlanes += 2;
	}
	planes[numExpandedPlanes] = -planes[0];
	numSplitPlanes = numExpandedPlanes + 1;
	SetPlane(planes[numSplitPlanes], (start - end).Cross(planes[0].Normal()), start);
	planes[numSplitPlanes + 1] = -planes[numSplitPlanes];
	numPlanes = numSplitPlanes + 2;
}

void zxLedge::Expand(const zxBounds &bounds, float maxStepHeight) {
	for (int i = 0; i < numExpandedPlanes; i++) {
		zxVec3 v;
		for (int k = 0; k < 3; k++) {
			v[k] = planes[i].Normal()[k] > 0.0f ? bounds[0][k] : bounds[1][k];
		}
		planes[i].SetDist(planes[i].Dist() - planes[i].Normal() * v);
	}
	planes[numSplitPlanes].SetDist(planes[numSplitPlanes].Dist() + maxStepHeight);
	planes[numSplitPlanes + 1].SetDist(planes[numSplitPlanes + 1].Dist() + 1.0f);
}

zxWinding *zxLedge::ChopWinding(const zxWinding *winding) const {
	zxWinding *w = winding->Copy();
	for (int i = 0; i < numPlanes && w != nullptr; i++) {
		w = w->Clip(-planes[i], LEDGE_EPSILON, true);
	}
	return w;
}

bool zxLedge::PointBetweenBounds(const zxVec3 &v) const {
	return planes[2].Distance(v) < LEDGE_EPSILON && planes[3].Distance(v) < LEDGE_EPSILON;
}

bool zxAASBuild::IsLedgeSide_r(zxBrushBSPNode *node, zxFixedWinding *w, const zxPlane &plane,
							   const zxVec3 &normal, const zxVec3 &origin, const float radius) {
	// Back parts wait here while the front part goes on down.
	struct pending_t {
		zxBrushBSPNode *node;
		zxFixedWinding w;
	};
	std::vector<pending_t> pending;
	zxFixedWinding part = *w;
	zxFixedWinding back;
	for (;;) {
		bool reached = false;
		while (node != nullptr && node->GetChild(0) && node->GetChild(1)) {
			const zxPlane &nodePlane = node->GetPlane();
			const float d = nodePlane.Distance(origin);
			if (d > radius) {
				node = node->GetChild(0);
				continue;
			}
			if (d < -radius) {
				node = node->GetChild(1);
				continue;
			}
			back.Clear();
			const int side = part.Split(&back, nodePlane, LEDGE_EPSILON);
			if (side == PLANESIDE_FRONT && part.PlaneSide(nodePlane, LEDGE_EPSILON) == PLANESIDE_CROSS) {
				// the split overflowed the fixed winding (it warned): no ledge here
				return false;
			}
			switch (side) {
			case PLANESIDE_FRONT:
				node = node->GetChild(0);
				break;
			case PLANESIDE_BACK:
				node = node->GetChild(1);
				break;
			case PLANESIDE_ON:
				node = node->GetChild(nodePlane.Normal() * normal > 0.0f ? 0 : 1);
				break;
			default:
				// the back part first, as a recursion would
				pending.push_back({ node->GetChild(0), part });
				part = back;
				node = node->GetChild(1);
				break;
			}
		}
		if (node != nullptr && !(node->GetContents() & AREACONTENTS_SOLID)) {
			for (int i = 0; i < part.GetNumPoints(); i++) {
				if (plane.Distance(part[i].ToVec3()) > 0.0f) {
					reached = true;
					break;
				}
			}
		}
		if (reached) {
			return true;
		}
		if (pending.empty()) {
			return false;
		}
		node = pending.back().node;
		part = pending.back().w;
		pending.pop_back();
	}
}

void zxAASBuild::AddLedge(const zxVec3 &v1, const zxVec3 &v2, zxBrushBSPNode *node) {
	int merged = -1;
	for (int i = 0; i < ledgeList.Num(); i++) {
		zxLedge &ledge = ledgeList[i];
		bool collinear = true;
		for (int j = 0; j < 2 && collinear; j++) {
			collinear = zxMath::Fabs(ledge.planes[j].Distance(v1)) <= LEDGE_EPSILON &&
						zxMath::Fabs(ledge.planes[j].Distance(v2)) <= LEDGE_EPSILON;
		}
		if (!collinear) {
			continue;
		}
		if (!ledge.PointBetweenBounds(v1) && !ledge.PointBetweenBounds(v2)) {
			continue;
		}
		if (merged == -1) {
			ledge.AddPoint(v1);
			ledge.AddPoint(v2);
			merged = i;
			continue;
		}
		// this ledge bridges into the one already merged
		ledgeList[merged].AddPoint(ledge.start);
		ledgeList[merged].AddPoint(ledge.end);
		ledgeList.RemoveIndex(i);
		break;
	}
	if (merged == -1) {
		ledgeList.Append(zxLedge(v1, v2, aasSettings->gravityDir, node));
	}
}

void zxAASBuild::FindLeafNodeLedges(zxBrushBSPNode *root, zxBrushBSPNode *node) {
	const zxVec3 &gravityDir = aasSettings->gravityDir;
	const float maxStepHeight = aasSettings->maxStepHeight;
	for (zxBrushBSPPortal *p = node->GetPortals(); p != nullptr; p = p->NextOf(node)) {
		const int s = p->GetNode(1) == node;
		if (!(p->GetFlags() & FACE_FLOOR) || p->GetWinding() == nullptr) {
			continue;
		}
		zxWinding *reversed = nullptr;
		const zxWinding *w;
		zxPlane plane;
		if (s) {
			reversed = p->GetWinding()->Reverse();
			w = reversed;
			plane = p->GetPlane();
		} else {
			w = p->GetWinding();
			plane = -p->GetPlane();
		}
		for (int i = 0; i < w->GetNumPoints(); i++) {
			const zxVec3 &u1 = (*w)[i].ToVec3();
			const zxVec3 &u2 = (*w)[(i + 1) % w->GetNumPoints()].ToVec3();
			zxVec3 normal = (u2 - u1).Cross(gravityDir);
			if (normal.Normalize() < 0.5f) {
				continue;
			}
			// a strip hanging from the edge just outside it, one unit deeper than a step
			const zxVec3 offset = normal * (LEDGE_EPSILON * 0.5f);
			zxFixedWinding strip;
			strip += u1 + offset;
			strip += u2 + offset;
			strip += u2 + offset + gravityDir * (maxStepHeight + 1.0f);
			strip += u1 + offset + gravityDir * (maxStepHeight + 1.0f);
			zxBounds bounds;
			strip.GetBounds(bounds);
			const zxVec3 half = (bounds[1] - bounds[0]) * 0.5f;
			const zxVec3 origin = bounds[0] + half;
			const float radius = half.Length() + LEDGE_EPSILON;
			plane.FitThroughPoint(u1 + gravityDir * maxStepHeight);
			if (IsLedgeSide_r(root, &strip, plane, normal, origin, radius)) {
				AddLedge(u1, u2, node);
			}
		}
		delete reversed;
	}
}

void zxAASBuild::FindLedges_r(zxBrushBSPNode *root, zxBrushBSPNode *node) {
	// The leaves in order, child 0 first; merged leaves hang under several parents.
	zxList<zxBrushBSPNode *> todo;
	todo.Append(node);
	while (todo.Num()) {
		zxBrushBSPNode *n = todo[todo.Num() - 1];
		todo.RemoveIndex(todo.Num() - 1);
		if (n == nullptr || (n->GetContents() & AREACONTENTS_SOLID)) {
			continue;
		}
		if (!n->GetChild(0) && !n->GetChild(1)) {
			if (!(n->GetFlags() & NODE_VISITED)) {
				FindLeafNodeLedges(root, n);
				n->SetFlag(NODE_VISITED);
			}
			continue;
		}
		todo.Append(n->GetChild(1));
		todo.Append(n->GetChild(0));
	}
}

void zxAASBuild::LedgeSubdivFlood(zxBrushBSPNode *node, const zxLedge &ledge, zxList<zxBrushBSPNode *> &todo) {
	if (node->GetFlags() & NODE_VISITED) {
		return;
	}
	if (!(node->GetFlags() & AREA_LEDGE)) {
		for (zxBrushBSPPortal *p = node->GetPortals(); p != nullptr; p = p->NextOf(node)) {
			if (!(p->GetFlags() & FACE_FLOOR)) {
				continue;
			}
			zxWinding *chopped = ledge.ChopWinding(p->GetWinding());
			if (chopped == nullptr) {
				continue;
			}
			delete chopped;
			for (int i = 0; i < ledge.numSplitPlanes; i++) {
				if (node->PlaneSide(ledge.planes[i], LEDGE_EPSILON) != PLANESIDE_CROSS) {
					continue;
				}
				if (!node->Split(ledge.planes[i], -1)) {
					continue;
				}
				numLedgeSubdivisions++;
				DisplayRealTimeString("\r%6d", numLedgeSubdivisions);
				// child 0 lies outside the volume; child 1 is split on
				node->GetChild(0)->SetFlag(NODE_VISITED);
				todo.Append(node->GetChild(1));
				return;
			}
			node->SetFlag(AREA_LEDGE);
			break;
		}
	}
	node->SetFlag(NODE_VISITED);
	zxList<zxBrushBSPNode *> next;
	for (zxBrushBSPPortal *p = node->GetPortals(); p != nullptr; p = p->NextOf(node)) {
		zxBrushBSPNode *other = p->OtherOf(node);
		if (other->GetContents() & AREACONTENTS_SOLID) {
			continue;
		}
		zxWinding *chopped = ledge.ChopWinding(p->GetWinding());
		if (chopped == nullptr) {
			continue;
		}
		delete chopped;
		next.Append(other);
	}
	// last first: the first neighbour is taken next
	for (int i = next.Num() - 1; i >= 0; i--) {
		todo.Append(next[i]);
	}
}

void zxAASBuild::LedgeSubdivLeafNodes_r(zxBrushBSPNode *node, const zxLedge &ledge) {
	// Each entry is a subtree whose leaves are flooded in order, child 0 first.
	zxList<zxBrushBSPNode *> todo;
	todo.Append(node);
	while (todo.Num()) {
		zxBrushBSPNode *n = todo[todo.Num() - 1];
		todo.RemoveIndex(todo.Num() - 1);
		if (n == nullptr) {
			continue;
		}
		if (!n->GetChild(0) && !n->GetChild(1)) {
			LedgeSubdivFlood(n, ledge, todo);
			continue;
		}
		todo.Append(n->GetChild(1));
		todo.Append(n->GetChild(0));
	}
}

void zxAASBuild::LedgeSubdiv(zxBrushBSPNode *) {
	for (int i = 0; i < ledgeList.Num(); i++) {
		zxLedge &ledge = ledgeList[i];
		ledge.CreateBevels(aasSettings->gravityDir);
		ledge.Expand(aasSettings->boundingBoxes[0], aasSettings->maxStepHeight);
		if (ledgeMap != nullptr) {
			zxList<zxBrushSide *> sides;
			for (int j = 0; j < ledge.numPlanes; j++) {
				sides.Append(new zxBrushSide(ledge.planes[j], -1));
			}
			zxBrush *brush = new zxBrush;
			brush->FromSides(sides);
			ledgeMap->WriteBrush(brush);
			delete brush;
		}
		LedgeSubdivLeafNodes_r(ledge.node, ledge);
		ledge.node->RemoveFlagRecurseFlood(NODE_VISITED);
	}
}

void zxAASBuild::LedgeSubdivision(zxBrushBSP &bsp) {
	numLedgeSubdivisions = 0;
	ledgeList.Clear();
	common->Printf("[Ledge Subdivision]\n");
	bsp.GetRootNode()->RemoveFlagRecurse(NODE_VISITED);
	FindLedges_r(bsp.GetRootNode(), bsp.GetRootNode());
	bsp.GetRootNode()->RemoveFlagRecurse(NODE_VISITED);
	common->Printf("\r%6d ledges\n", ledgeList.Num());
	LedgeSubdiv(bsp.GetRootNode());
	common->Printf("\r%6d subdivisions\n", numLedgeSubdivisions);
}

void zxAASBuild::WriteLedgeMap(const zxStr &fileName, const zxStr &ext) {
	delete ledgeMap;
	ledgeMap = new zxBrushMap(fileName, ext);
	ledgeMap->SetTexture("textures/base_trim/bluetex4q_ed");
}
