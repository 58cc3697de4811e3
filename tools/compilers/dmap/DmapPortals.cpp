// Tree portals: a polygon between every two leaves that touch, and six between the tree's
// head node and the outside node around it.

#include <vector>

#include "framework/Common.h"
#include "tools/compilers/dmap/Dmap.h"

namespace {

// The coarser tolerance is for cuts against portal planes and the outer box's sides, the finer one
// for cuts by the tree's own planes.
const float PORTAL_CLIP_EPSILON = 0.1f;
const float PORTAL_SPLIT_EPSILON = 0.001f;
// the outer box around the tree's bounds
const float SIDESPACE = 8.0f;

int c_tinyportals = 0;

// The head node becomes nodes[0] and the outside node nodes[1] of six portals, one per side of the
// padded box. SplitNodePortals later hands their pieces down the tree. A tree that is a single
// leaf gets none.
void MakeHeadnodePortals(tree_t *tree) {
	node_t *node = tree->headnode;
	tree->outside_node.planenum = -1;
	tree->outside_node.brushlist = nullptr;
	tree->outside_node.portals = nullptr;
	tree->outside_node.opaque = false;
	if (node->planenum == -1) {
		return;
	}

	zxBounds bounds = tree->bounds;
	for (int i = 0; i < 3; i++) {
		bounds[0][i] -= SIDESPACE;
		bounds[1][i] += SIDESPACE;
		// The negated comparison also stops on bounds that are not a number.
		if (!(bounds[0][i] < bounds[1][i])) {
			common->Error("Backwards tree volume");
		}
	}

	uPortal_t *portals[6];
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 2; j++) {
			const int n = j * 3 + i;
			uPortal_t *p = AllocPortal();
			portals[n] = p;
			// every plane faces into the box
			p->plane = zxPlane(0.0f, 0.0f, 0.0f, 0.0f);
			// With bounds of -64 to 64 the padded sides lie at -72 and 72. The low plane gives x +
			// 72 and the high one -x + 72, so x = 0 is at 72, the positive side, for both.
			if (j == 0) {
				p->plane[i] = 1.0f;
				p->plane[3] = -bounds[0][i];
			} else {
				p->plane[i] = -1.0f;
				p->plane[3] = bounds[1][i];
			}
			p->winding = new zxWinding(p->plane);
			AddPortalToNodes(p, node, &tree->outside_node);
		}
	}
	// Each winding starts as a large polygon on its plane, and the other five planes cut it down
	// to one face of the box. A cut may leave null, so the loop tests before the next one.
	for (int i = 0; i < 6; i++) {
		for (int j = 0; j < 6 && portals[i]->winding != nullptr; j++) {
			if (j != i) {
				portals[i]->winding = portals[i]->winding->Clip(portals[j]->plane, PORTAL_CLIP_EPSILON);
			}
		}
	}
}

// The bounds come from the portals, so the parent must have been split before its child is
// measured.
void CalcNodeBounds(node_t *node) {
	node->bounds.Clear();
	for (const uPortal_t *p = node->portals; p != nullptr; p = NextPortal(p, node)) {
		for (int i = 0; p->winding != nullptr && i < p->winding->GetNumPoints(); i++) {
			node->bounds.AddPoint((*p->winding)[i].ToVec3());
		}
	}
}

// The node's plane cut down to the node's volume: behind or before every ancestor's plane.
zxWinding *BaseWindingForNode(const node_t *node) {
	zxWinding *w = new zxWinding(dmapGlobals.mapPlanes[node->planenum]);
	for (const node_t *n = node, *np = node->parent; np != nullptr && w != nullptr; n = np, np = np->parent) {
		const zxPlane &plane = dmapGlobals.mapPlanes[np->planenum];
		// children[0] lies in front of the parent's plane. Clip keeps the front part, so a node on
		// the back side needs the plane flipped.
		if (np->children[0] == n) {
			w = w->Clip(plane, PORTAL_SPLIT_EPSILON);
		} else {
			w = w->Clip(-plane, PORTAL_SPLIT_EPSILON);
		}
	}
	return w;
}

// Makes the portal between the node's two children. It has to run before SplitNodePortals, which
// takes away the portals that trim the winding here.
void MakeNodePortal(node_t *node) {
	zxWinding *w = BaseWindingForNode(node);
	for (const uPortal_t *p = node->portals; p != nullptr && w != nullptr; p = NextPortal(p, node)) {
		zxPlane plane(0.0f, 0.0f, 0.0f, 0.0f);
		if (p->nodes[0] == node) {
			plane = p->plane;
		} else if (p->nodes[1] == node) {
			// A portal's plane points towards nodes[0]; seen from nodes[1] it must be turned round
			// to face into the node.
			plane = -p->plane;
		} else {
			common->Error("CutNodePortals_r: mislinked portal");
		}
		w = w->Clip(plane, PORTAL_CLIP_EPSILON);
	}
	if (w == nullptr) {
		return;
	}
	// Too small an opening is only counted, and the two children stay unconnected at this spot.
	if (w->IsTiny()) {
		c_tinyportals++;
		delete w;
		return;
	}
	uPortal_t *newPortal = AllocPortal();
	newPortal->plane = dmapGlobals.mapPlanes[node->planenum];
	// The six outer portals leave this null, while pieces cut from a portal inherit it.
	newPortal->onnode = node;
	newPortal->winding = w;
	AddPortalToNodes(newPortal, node->children[0], node->children[1]);
}

// Relinks the portal between the child and the node it led to, keeping its orientation.
void LinkToChild(uPortal_t *p, int side, node_t *child, node_t *other) {
	if (side == 0) {
		AddPortalToNodes(p, child, other);
	} else {
		AddPortalToNodes(p, other, child);
	}
}

void SplitNodePortals(node_t *node) {
	const zxPlane &plane = dmapGlobals.mapPlanes[node->planenum];
	node_t *f = node->children[0];
	node_t *b = node->children[1];
	uPortal_t *next = nullptr;
	for (uPortal_t *p = node->portals; p != nullptr; p = next) {
		int side = 0;
		if (p->nodes[0] == node) {
			side = 0;
		} else if (p->nodes[1] == node) {
			side = 1;
		} else {
			common->Error("SplitNodePortals: mislinked portal");
		}
		// Read before relinking, because LinkToChild overwrites next[] with the links of the
		// child's list.
		next = p->next[side];
		node_t *other = p->nodes[side ^ 1];
		// Both ends must be unlinked first: AddPortalToNodes raises an error for a portal that
		// still has a node.
		RemovePortalFromNode(p, p->nodes[0]);
		RemovePortalFromNode(p, p->nodes[1]);

		zxWinding *frontwinding = nullptr;
		zxWinding *backwinding = nullptr;
		p->winding->Split(plane, PORTAL_SPLIT_EPSILON, &frontwinding, &backwinding);
		if (frontwinding != nullptr && frontwinding->IsTiny()) {
			delete frontwinding;
			frontwinding = nullptr;
			c_tinyportals++;
		}
		if (backwinding != nullptr && backwinding->IsTiny()) {
			delete backwinding;
			backwinding = nullptr;
			c_tinyportals++;
		}
		if (frontwinding == nullptr && backwinding == nullptr) {
			FreePortal(p);
			continue;
		}
		delete p->winding;
		if (frontwinding == nullptr) {
			p->winding = backwinding;
			LinkToChild(p, side, b, other);
			continue;
		}
		if (backwinding == nullptr) {
			p->winding = frontwinding;
			LinkToChild(p, side, f, other);
			continue;
		}
		// The copy takes over the plane, the onnode and the already cleared nodes. Its winding is
		// replaced at once, so each half owns its own polygon.
		uPortal_t *newPortal = AllocPortal();
		*newPortal = *p;
		newPortal->winding = backwinding;
		p->winding = frontwinding;
		LinkToChild(p, side, f, other);
		LinkToChild(newPortal, side, b, other);
	}
	node->portals = nullptr;
}

} // namespace

// Walks the tree from the top, since a node's portals come from its parent's split. Each inner
// node first gets a portal on its own plane, then passes its surrounding portals to its children;
// leaves keep theirs.
void MakeTreePortals(tree_t *tree) {
	common->VerbosePrintf("----- MakeTreePortals -----\n");
	MakeHeadnodePortals(tree);
	// each node before its front subtree, that before the back one
	std::vector<node_t *> stack;
	stack.push_back(tree->headnode);
	while (!stack.empty()) {
		node_t *node = stack.back();
		stack.pop_back();
		CalcNodeBounds(node);
		if (!(node->bounds[0][0] < node->bounds[1][0])) {
			common->VerboseWarning("node without a volume");
		}
		for (int i = 0; i < 3; i++) {
			if (node->bounds[0][i] < MIN_WORLD_COORD || node->bounds[1][i] > MAX_WORLD_COORD) {
				common->Warning("node with unbounded volume");
				break;
			}
		}
		if (node->planenum == -1) {
			continue;
		}
		MakeNodePortal(node);
		SplitNodePortals(node);
		// The back child is pushed first so that the front one is popped first.
		stack.push_back(node->children[1]);
		stack.push_back(node->children[0]);
	}
}
