// Brush BSP portal merging and melting, and the leaf merge with its tree repair.

#include <vector>

#include "tools/compilers/aas/BrushBSP.h"

namespace {

const float MERGE_EPSILON = 0.1f;
const float MELT_GROW = 6.4f;
const float MELT_EPSILON = 0.1f;
// Being negative, this allows slack: a point 0.05 behind a plane still passes the convexity test,
// one 0.2 behind fails it.
const float LEAF_MERGE_EPSILON = -0.1f;
const float TREE_UPDATE_EPSILON = 2.0f;

bool InOnePlane(const zxBrushBSPPortal *p1, const zxBrushBSPPortal *p2) {
	// Opposite planes are numbered as a pair that differs in the lowest bit, so 6 and 7 both mask
	// to 6 and count as one plane.
	return (p1->GetPlaneNum() & ~1) == (p2->GetPlaneNum() & ~1);
}

} // namespace

void zxBrushBSP::MergePortals(int skipContents) {
	numMergedPortals = 0;
	common->Printf("[Merge Portals]\n");
	// The planes must be numbered first. Portals still at -1 would all mask to -2 and look
	// coplanar to InOnePlane.
	SetPortalPlanes();
	MergePortals_r(root, skipContents);
	common->Printf("%6d portals merged\n", numMergedPortals);
}

void zxBrushBSP::MergePortals_r(zxBrushBSPNode *node, int skipContents) {
	// Skipped leaves are not entered, but a portal between an open leaf and a skipped one is still
	// handled from the open side.
	if (!node || (node->contents & skipContents)) {
		return;
	}
	if (!node->children[0] && !node->children[1]) {
		MergeLeafNodePortals(node, skipContents);
		return;
	}
	MergePortals_r(node->children[0], skipContents);
	MergePortals_r(node->children[1], skipContents);
}

// Runs three passes, from the broadest merge to the narrowest. Each merge unlinks and deletes a
// portal, so the pass starts again from the head of the chain. It ends because every restart
// leaves the leaf with fewer portals.
void zxBrushBSP::MergeLeafNodePortals(zxBrushBSPNode *node, int skipContents) {
	// A portal is threaded through the chains of both its nodes, so it has to leave both before it
	// is deleted. The first removal clears just its own slot, which leaves nodes[1] valid for the
	// second.
	auto absorb = [this](zxBrushBSPPortal *p) {
		p->RemoveFromNode(p->nodes[0]);
		p->RemoveFromNode(p->nodes[1]);
		delete p;
		numMergedPortals++;
	};

	// portals to one neighbour become their hull
restartSameNeighbour:
	for (zxBrushBSPPortal *p1 = node->portals; p1; p1 = p1->NextOf(node)) {
		zxBrushBSPNode *other1 = p1->OtherOf(node);
		for (zxBrushBSPPortal *p2 = p1->NextOf(node); p2; p2 = p2->NextOf(node)) {
			if (p2->OtherOf(node) == other1) {
				// No plane test is needed here, because two convex leaves can share area in one
				// plane only.
				p1->winding->AddToConvexHull(p2->winding, p1->plane.Normal(), MERGE_EPSILON);
				absorb(p2);
				goto restartSameNeighbour;
			}
		}
	}

	// a whole plane of portals into skipped space becomes one
restartWholePlane:
	for (zxBrushBSPPortal *p1 = node->portals; p1; p1 = p1->NextOf(node)) {
		if (!(p1->OtherOf(node)->contents & skipContents)) {
			continue;
		}
		std::vector<zxBrushBSPPortal *> samePlane;
		bool allSkipped = true;
		// The scan starts at the head of the chain rather than after p1, so that an open portal
		// earlier in the chain also blocks the merge. The hull could otherwise cover that opening.
		for (zxBrushBSPPortal *p2 = node->portals; p2; p2 = p2->NextOf(node)) {
			if (p2 == p1 || !InOnePlane(p1, p2)) {
				continue;
			}
			if (!(p2->OtherOf(node)->contents & skipContents)) {
				allSkipped = false;
				break;
			}
			samePlane.push_back(p2);
		}
		if (!allSkipped || samePlane.empty()) {
			continue;
		}
		for (zxBrushBSPPortal *p2 : samePlane) {
			p1->winding->AddToConvexHull(p2->winding, p1->plane.Normal(), MERGE_EPSILON);
			// The absorbed portal may have led to a different skipped leaf. That leaf loses its
			// link here, while p1 stays linked to its own neighbour, so adjacency to skipped space
			// is no longer exact after this pass.
			absorb(p2);
		}
		goto restartWholePlane;
	}

	// convex pairs into skipped space
restartPairs:
	for (zxBrushBSPPortal *p1 = node->portals; p1; p1 = p1->NextOf(node)) {
		if (!(p1->OtherOf(node)->contents & skipContents)) {
			continue;
		}
		for (zxBrushBSPPortal *p2 = p1->NextOf(node); p2; p2 = p2->NextOf(node)) {
			if (!(p2->OtherOf(node)->contents & skipContents) || !InOnePlane(p1, p2)) {
				continue;
			}
			zxWinding *merged;
			// This pass still helps in planes that also hold an open portal, since it joins two
			// windings only when TryMerge yields a result. Portals numbered 6 and 7 wind in
			// opposite directions, so one is reversed first.
			if (p1->planeNum == p2->planeNum) {
				merged = p1->winding->TryMerge(*p2->winding, p1->plane.Normal(), 0);
			} else {
				zxWinding *reversed = p2->winding->Reverse();
				merged = p1->winding->TryMerge(*reversed, p1->plane.Normal(), 0);
				delete reversed;
			}
			if (merged) {
				delete p1->winding;
				p1->winding = merged;
				absorb(p2);
				goto restartPairs;
			}
		}
	}
}

// On success the leaf at nodes[side] survives, the other leaf is deleted, and so is the portal
// passed in, so the caller must not touch either again. On failure nothing has been changed.
bool zxBrushBSP::TryMergeLeafNodes(zxBrushBSPPortal *portal, int side) {
	zxBrushBSPNode *node1 = portal->nodes[side];
	zxBrushBSPNode *node2 = portal->nodes[!side];

	// convex only when every point of each leaf lies inside the other's outer planes
	zxBrushBSPNode *pair[2] = { node1, node2 };
	for (int i = 0; i < 2; i++) {
		zxBrushBSPNode *a = pair[i];
		zxBrushBSPNode *b = pair[!i];
		for (zxBrushBSPPortal *p1 = a->portals; p1; p1 = p1->NextOf(a)) {
			// Portals between the two leaves are left out of the test because they vanish in the
			// merge.
			if (p1->OtherOf(a) == b) {
				continue;
			}
			// A portal's plane faces its front node, so it is negated when a is the back node.
			// Positive distances then lie on a's side.
			const zxPlane plane = p1->nodes[0] == a ? p1->plane : -p1->plane;
			for (zxBrushBSPPortal *p2 = b->portals; p2; p2 = p2->NextOf(b)) {
				if (p2->OtherOf(b) == a) {
					continue;
				}
				const zxWinding &w = *p2->winding;
				for (int j = 0; j < w.GetNumPoints(); j++) {
					if (plane.Distance(w[j].ToVec3()) < LEAF_MERGE_EPSILON) {
						return false;
					}
				}
			}
		}
	}

	zxBrushBSPPortal *next;
	for (zxBrushBSPPortal *p = node1->portals; p; p = next) {
		next = p->NextOf(node1);
		if (p->OtherOf(node1) == node2) {
			p->RemoveFromNode(p->nodes[0]);
			p->RemoveFromNode(p->nodes[1]);
			delete p;
		}
	}
	// ReplaceNode takes the portal out of node2's chain, so the head moves on with each call until
	// the chain is empty.
	while (node2->portals) {
		node2->portals->ReplaceNode(node2, node1);
	}

	// Taken after the portals have moved, so the bounds span both former leaves and lead the tree
	// walk to each place that may refer to node2.
	const zxBounds bounds = node1->GetPortalBounds();
	// All tree references to node2 must be redirected before it is deleted.
	UpdateTreeAfterMerge_r(root, bounds, node2, node1);
	delete node2;
	return true;
}

// Descends only where the bounds reach, looping down one side and recursing when they straddle a
// plane. Afterwards a node can hold newNode in both slots, which PruneMergedTree_r collapses.
void zxBrushBSP::UpdateTreeAfterMerge_r(zxBrushBSPNode *node, const zxBounds &bounds, zxBrushBSPNode *oldNode,
										zxBrushBSPNode *newNode) {
	while (node && (node->children[0] || node->children[1])) {
		for (zxBrushBSPNode *&child : node->children) {
			if (child == oldNode) {
				child = newNode;
			}
		}
		const int side = bounds.PlaneSide(node->plane, TREE_UPDATE_EPSILON);
		if (side == PLANESIDE_FRONT) {
			node = node->children[0];
		} else if (side == PLANESIDE_BACK) {
			node = node->children[1];
		} else {
			UpdateTreeAfterMerge_r(node->children[0], bounds, oldNode, newNode);
			node = node->children[1];
		}
	}
}

void zxBrushBSP::PruneMergedTree_r(zxBrushBSPNode *node) {
	if (!node) {
		return;
	}
	// Children go first, so a collapse below can make this node's child collapsible in turn. The
	// node passed in is itself never removed, as nodes are replaced through their parent's slot.
	PruneMergedTree_r(node->children[0]);
	PruneMergedTree_r(node->children[1]);
	for (zxBrushBSPNode *&c : node->children) {
		if (!c || !c->children[0] || c->children[0] != c->children[1]) {
			continue;
		}
		zxBrushBSPNode *leaf = c->children[0];
		// A merged leaf may hang in several slots but has one parent pointer, which is changed
		// only if it names the node about to go.
		if (leaf->parent == c) {
			leaf->parent = node;
		}
		// The links are cleared before the delete so that the dying node no longer refers to the
		// leaf, which lives on in the slot.
		c->children[0] = c->children[1] = nullptr;
		delete c;
		c = leaf;
	}
}

void zxBrushBSP::MeltPortals(int skipContents) {
	numInsertedPoints = 0;
	common->Printf("[Melt Portals]\n");
	// This has to finish for the whole tree before any melting. Inserted points lie on existing
	// edges, so a later removal pass would strip them again.
	RemoveColinearPoints_r(root, skipContents);
	zxVectorSet<zxVec3, 3> vectorSet;
	MeltPortals_r(root, skipContents, vectorSet);
	if (root) {
		// Clearing the flag lets a later melt process these leaves again.
		root->RemoveFlagRecurse(NODE_DONE);
	}
	common->Printf("\r%6d points inserted\n", numInsertedPoints);
}

void zxBrushBSP::RemoveColinearPoints_r(zxBrushBSPNode *node, int skipContents) {
	if (!node || (node->contents & skipContents)) {
		return;
	}
	if (!node->children[0] && !node->children[1]) {
		for (zxBrushBSPPortal *p = node->portals; p; p = p->NextOf(node)) {
			p->winding->RemoveColinearPoints(p->plane.Normal(), MELT_EPSILON);
		}
		return;
	}
	RemoveColinearPoints_r(node->children[0], skipContents);
	RemoveColinearPoints_r(node->children[1], skipContents);
}

void zxBrushBSP::MeltPortals_r(zxBrushBSPNode *node, int skipContents, zxVectorSet<zxVec3, 3> &vectorSet) {
	if (!node || (node->contents & skipContents)) {
		return;
	}
	if (!node->children[0] && !node->children[1]) {
		MeltLeafNodePortals(node, skipContents, vectorSet);
		return;
	}
	MeltPortals_r(node->children[0], skipContents, vectorSet);
	MeltPortals_r(node->children[1], skipContents, vectorSet);
}

// Adds to each portal winding the nearby portal corners that lie on its edges, so that
// neighbouring windings share vertices.
void zxBrushBSP::MeltLeafNodePortals(zxBrushBSPNode *node, int skipContents, zxVectorSet<zxVec3, 3> &vectorSet) {
	if (node->flags & NODE_DONE) {
		return;
	}
	node->flags |= NODE_DONE;
	for (zxBrushBSPPortal *p1 = node->portals; p1; p1 = p1->NextOf(node)) {
		// Each portal between two open leaves is handled once, from whichever leaf comes first.
		// Skipped leaves never get the flag here, so portals into them are handled from the open
		// side.
		if (p1->OtherOf(node)->flags & NODE_DONE) {
			continue;
		}
		zxBounds bounds;
		p1->winding->GetBounds(bounds);
		bounds.ExpandSelf(MELT_GROW);
		// The set is started afresh for each portal and covers its bounds grown by 6.4 units on
		// every side.
		vectorSet.Init(bounds[0], bounds[1], 32, 128);
		MeltFlood(node, skipContents, bounds, vectorSet);
		// Without this the flood for the next portal would find its neighbours already visited and
		// gather too little.
		node->RemoveFlagFlood(NODE_VISITED);
		for (int i = 0; i < vectorSet.Num(); i++) {
			if (p1->winding->InsertPointIfOnEdge(vectorSet[i], p1->plane, MELT_EPSILON)) {
				numInsertedPoints++;
			}
		}
	}
	DisplayRealTimeString("\r%6d", numInsertedPoints);
}

void zxBrushBSP::MeltFlood(zxBrushBSPNode *node, int skipContents, const zxBounds &bounds,
						   zxVectorSet<zxVec3, 3> &vectorSet) {
	// an explicit stack in the recursion's order: a node's points are gathered as it is
	// entered, its neighbours visited in chain order as their turn comes
	auto gather = [&](zxBrushBSPNode *n) {
		n->flags |= NODE_VISITED;
		for (zxBrushBSPPortal *p = n->portals; p; p = p->NextOf(n)) {
			// The portal's points were already gathered when the node on its other side was
			// entered.
			if (p->OtherOf(n)->flags & NODE_VISITED) {
				continue;
			}
			const zxWinding &w = *p->winding;
			for (int i = 0; i < w.GetNumPoints(); i++) {
				const zxVec3 &v = w[i].ToVec3();
				if (bounds.ContainsPoint(v)) {
					vectorSet.FindVector(v, MELT_EPSILON);
				}
			}
		}
	};
	gather(node);
	BrushBSP_FloodPortals(
		node,
		[&](const zxBrushBSPPortal *p, const zxBrushBSPNode *other) {
			// A skipped leaf is not entered, though the corners of the portal leading to it have
			// been gathered from this side.
			if ((other->flags & NODE_VISITED) || (other->contents & skipContents)) {
				return false;
			}
			zxBounds portalBounds;
			p->GetWinding()->GetBounds(portalBounds);
			return portalBounds.IntersectsBounds(bounds);
		},
		[&](const zxBrushBSPNode *, zxBrushBSPNode *other) { gather(other); });
}
