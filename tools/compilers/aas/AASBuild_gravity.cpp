// Leaves that hold both floor and gaps (openings with open space below) are split along
// vertical planes through the gaps' edges until each has one or the other; later, leaves are
// merged again wherever the merged area keeps its floor, gap and ledge properties.

#include <vector>

#include "tools/compilers/aas/AASBuild.h"

// Sorts the open leaves of the brush BSP into floor areas and gap areas. SetPortalFlags_r has to
// run first, because GravSubdiv_r counts the floor marks it leaves on the portals. A leaf with
// only one kind gets AREA_FLOOR or AREA_GAP; one with both is split where a plane allows it, and
// its halves are examined again. The merge pass reads these node flags to decide which neighbours
// may be joined, so it belongs after the subdivision.
static bool IsSolid(const zxBrushBSPNode *node) {
	return (node->GetContents() & AREACONTENTS_SOLID) != 0;
}

static bool IsLeaf(const zxBrushBSPNode *node) {
	return node->GetChild(0) == nullptr && node->GetChild(1) == nullptr;
}

// Side of the portal the node is on (1 when it is the back node).
static int SideOf(const zxBrushBSPPortal *p, const zxBrushBSPNode *node) {
	return p->GetNode(1) == node ? 1 : 0;
}

void zxAASBuild::SetPortalFlags_r(zxBrushBSPNode *node) {
	if (node == nullptr || IsSolid(node)) {
		return;
	}
	if (!IsLeaf(node)) {
		SetPortalFlags_r(node->GetChild(0));
		SetPortalFlags_r(node->GetChild(1));
		return;
	}
	for (zxBrushBSPPortal *p = node->GetPortals(); p != nullptr; p = p->NextOf(node)) {
		const int s = SideOf(p, node);
		const zxBrushBSPNode *other = p->GetNode(!s);
		if (other == nullptr || !IsSolid(other)) {
			continue;
		}
		// The normal is turned to point into this node. With gravity straight down and a
		// minFloorCos of 0.7, a level floor gives 1 and is FACE_FLOOR, while a wall (0) or a
		// ceiling (-1) is FACE_SOLID.
		const zxVec3 normal = s ? -p->GetPlane().Normal() : p->GetPlane().Normal();
		if (normal * aasSettings->invGravityDir > aasSettings->minFloorCos) {
			p->SetFlag(FACE_FLOOR);
		} else {
			p->SetFlag(FACE_SOLID);
		}
	}
}

// Uses the same slope test as a floor, but for a portal with open space on its other side; a
// portal without a node there is no gap.
bool zxAASBuild::PortalIsGap(const zxBrushBSPPortal *portal, int side) const {
	const zxBrushBSPNode *other = portal->GetNode(!side);
	if (other == nullptr || IsSolid(other)) {
		return false;
	}
	const zxVec3 normal = side ? -portal->GetPlane().Normal() : portal->GetPlane().Normal();
	return normal * aasSettings->invGravityDir > aasSettings->minFloorCos;
}

void zxAASBuild::GravSubdivLeafNode(zxBrushBSPNode *node) {
	if (node->GetFlags() & (AREA_FLOOR | AREA_GAP)) {
		return;
	}

	int numFloor = 0;
	for (const zxBrushBSPPortal *p = node->GetPortals(); p != nullptr; p = p->NextOf(node)) {
		if (p->GetFlags() & FACE_FLOOR) {
			numFloor++;
		}
	}

	int numGap = 0;
	zxPlaneSet planeList;
	for (zxBrushBSPPortal *p1 = node->GetPortals(); p1 != nullptr; p1 = p1->NextOf(node)) {
		const int s1 = SideOf(p1, node);
		if (!PortalIsGap(p1, s1)) {
			continue;
		}
		numGap++;
		if (numFloor == 0) {
			break;
		}

		const zxWinding *w1 = p1->GetWinding();
		int numTested = 0;
		for (int i = 0; i < w1->GetNumPoints(); i++) {
			const zxVec3 a = (*w1)[i].ToVec3();
			const zxVec3 b = (*w1)[(i + 1) % w1->GetNumPoints()].ToVec3();
			// The plane through the edge runs along gravity: edge (10 0 0) and up (0 0 1) give (0
			// -10 0). Edges that are very short or nearly parallel to gravity give a normal below
			// 0.2 and are left out.
			zxVec3 normal = (b - a).Cross(aasSettings->invGravityDir);
			if (normal.Length() < 0.2f) {
				continue;
			}
			normal.Normalize();
			zxPlane plane;
			plane.SetNormal(normal);
			plane.FitThroughPoint(a);

			const int side1 = w1->PlaneSide(plane, 0.1f);
			if (side1 == PLANESIDE_ON) {
				break;
			}

			for (zxBrushBSPPortal *p2 = node->GetPortals(); p2 != nullptr; p2 = p2->NextOf(node)) {
				if (!(p2->GetFlags() & FACE_FLOOR) || (p2->GetFlags() & FACE_TESTED)) {
					continue;
				}
				const zxWinding *w2 = p2->GetWinding();
				float min = 0.2f;
				float max = 0.1f;
				bool usable = true;
				for (int j = 0; j < w2->GetNumPoints(); j++) {
					const float d = plane.Distance((*w2)[j].ToVec3());
					// The floor has to lie across the plane from the gap, with 0.1 of tolerance.
					// For a gap in front, floor distances 0, 0, -64, -64 pass, touch the plane
					// (min 0) and reach away from it (max 64), so the plane is a candidate; -5,
					// -5, -64, -64 pass too, but add no plane.
					if (side1 == PLANESIDE_FRONT ? !(d < 0.1f) : !(d > -0.1f)) {
						usable = false;
						break;
					}
					const float ad = fabsf(d);
					if (ad < min) {
						min = ad;
					}
					if (ad > max) {
						max = ad;
					}
				}
				if (!usable) {
					continue;
				}
				if (min < 0.1f && max > 0.1f) {
					planeList.FindPlane(plane, 0.00001f, 0.1f);
				}
				p2->SetFlag(FACE_TESTED);
				numTested++;
			}
			if (numTested == numFloor) {
				break;
			}
		}
		// The marks hold for one gap only; left in place they would hide the floors from the next
		// gap.
		for (zxBrushBSPPortal *p2 = node->GetPortals(); p2 != nullptr; p2 = p2->NextOf(node)) {
			p2->RemoveFlag(FACE_TESTED);
		}
	}

	if (numGap == 0) {
		if (numFloor != 0) {
			node->SetFlag(AREA_FLOOR);
		}
		return;
	}
	if (numFloor == 0) {
		node->SetFlag(AREA_GAP);
		return;
	}
	if (planeList.Num() == 0) {
		return;
	}

	// Candidates face the positive direction of their axis when axial; fewest cut portals
	// first, ties in the order they were found.
	std::vector<int> order;
	std::vector<int> splits;
	for (int i = 0; i < planeList.Num(); i += 2) {
		int numSplits = 0;
		for (const zxBrushBSPPortal *p = node->GetPortals(); p != nullptr; p = p->NextOf(node)) {
			if (p->GetWinding()->PlaneSide(planeList[i], 0.1f) == PLANESIDE_CROSS) {
				numSplits++;
			}
		}
		size_t at = 0;
		// With 3, 1 and 3 cut portals, planes 0, 2 and 4 end up in the order 2, 0, 4.
		while (at < order.size() && splits[at] <= numSplits) {
			at++;
		}
		order.insert(order.begin() + static_cast<long>(at), i);
		splits.insert(splits.begin() + static_cast<long>(at), numSplits);
	}

	for (const int planeNum : order) {
		// When a plane does not split the node, the next one is tried. The halves collect their
		// own candidates, and nothing here sets FACE_FLOOR again, so they rely on portals keeping
		// their flags through a split.
		if (node->Split(planeList[planeNum], -1)) {
			numGravitationalSubdivisions++;
			DisplayRealTimeString("\r%6d", numGravitationalSubdivisions);
			GravSubdivLeafNode(node->GetChild(0));
			GravSubdivLeafNode(node->GetChild(1));
			return;
		}
	}
}

void zxAASBuild::GravSubdiv_r(zxBrushBSPNode *node) {
	if (node == nullptr || IsSolid(node)) {
		return;
	}
	if (IsLeaf(node)) {
		GravSubdivLeafNode(node);
		return;
	}
	GravSubdiv_r(node->GetChild(0));
	GravSubdiv_r(node->GetChild(1));
}

void zxAASBuild::GravitationalSubdivision(zxBrushBSP &bsp) {
	numGravitationalSubdivisions = 0;
	common->Printf("[Gravitational Subdivision]\n");
	SetPortalFlags_r(bsp.GetRootNode());
	GravSubdiv_r(bsp.GetRootNode());
	common->Printf("\r%6d subdivisions\n", numGravitationalSubdivisions);
}

// A merged area with floor loses AREA_GAP, so a gap area may join a floor area only if all its
// gaps open into that area. Without gaps the answer is true.
bool zxAASBuild::AllGapsLeadToOtherNode(const zxBrushBSPNode *nodeWithGaps, const zxBrushBSPNode *otherNode) const {
	for (const zxBrushBSPPortal *p = nodeWithGaps->GetPortals(); p != nullptr; p = p->NextOf(nodeWithGaps)) {
		const int s = SideOf(p, nodeWithGaps);
		if (PortalIsGap(p, s) && p->GetNode(!s) != otherNode) {
			return false;
		}
	}
	return true;
}

bool zxAASBuild::MergeWithAdjacentLeafNodes(zxBrushBSP &bsp, zxBrushBSPNode *node) {
	int numMerges = 0;
	bool merged;
	do {
		merged = false;
		for (zxBrushBSPPortal *p = node->GetPortals(); p != nullptr; p = p->NextOf(node)) {
			const int s = SideOf(p, node);
			zxBrushBSPNode *other = p->GetNode(!s);
			if (other == nullptr) {
				continue;
			}
			const int nodeFlags = node->GetFlags();
			const int otherFlags = other->GetFlags();
			if (other->GetContents() != node->GetContents()) {
				continue;
			}
			if (((nodeFlags ^ otherFlags) & AREA_LEDGE) != 0) {
				continue;
			}
			if ((nodeFlags & AREA_FLOOR) && (otherFlags & AREA_GAP) && !AllGapsLeadToOtherNode(other, node)) {
				continue;
			}
			if (!(nodeFlags & AREA_FLOOR) && (nodeFlags & AREA_GAP) && (otherFlags & AREA_FLOOR) &&
				!AllGapsLeadToOtherNode(node, other)) {
				continue;
			}
			if (!bsp.TryMergeLeafNodes(p, s)) {
				continue;
			}
			// otherFlags was read before the merge. Floor and gap together leave only AREA_FLOOR.
			int flags = node->GetFlags() | otherFlags;
			if (flags & AREA_FLOOR) {
				flags &= ~AREA_GAP;
			}
			node->RemoveFlag(~0);
			node->SetFlag(flags);
			numMergedLeafNodes++;
			numMerges++;
			DisplayRealTimeString("\r%6d", numMergedLeafNodes);
			merged = true;
			// A merge changes the node's portals, so the walk starts again from the first one
			// until no neighbour can be merged.
			break;
		}
	} while (merged);
	return numMerges > 0;
}

void zxAASBuild::MergeLeafNodes_r(zxBrushBSP &bsp, zxBrushBSPNode *node) {
	// A merged leaf can hang under several branches; NODE_DONE keeps it from being handled again.
	if (node == nullptr || IsSolid(node) || (node->GetFlags() & NODE_DONE)) {
		return;
	}
	if (IsLeaf(node)) {
		MergeWithAdjacentLeafNodes(bsp, node);
		node->SetFlag(NODE_DONE);
		return;
	}
	MergeLeafNodes_r(bsp, node->GetChild(0));
	MergeLeafNodes_r(bsp, node->GetChild(1));
}

void zxAASBuild::MergeLeafNodes(zxBrushBSP &bsp) {
	numMergedLeafNodes = 0;
	common->Printf("[Merge Leaf Nodes]\n");
	MergeLeafNodes_r(bsp, bsp.GetRootNode());
	// The marks have to go, or a second run would skip these leaves.
	bsp.GetRootNode()->RemoveFlagRecurse(NODE_DONE);
	bsp.PruneMergedTree_r(bsp.GetRootNode());
	common->Printf("\r%6d leaf nodes merged\n", numMergedLeafNodes);
}
