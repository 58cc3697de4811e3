// The map compiler's build records: allocation, copies and freeing of brushes, tree nodes,
// portals, triangles and groups.

#include <cstddef>
#include <cstring>

#include "framework/Common.h"
#include "tools/compilers/dmap/Dmap.h"
#include "zxlib/Heap.h"

interAreaPortal_t interAreaPortals[MAX_INTER_AREA_PORTALS];
int numInterAreaPortals = 0;

int c_active_brushes = 0;
int c_active_portals = 0;
// Only ever raised, so it holds the largest number of portals alive at one time.
int c_peak_portals = 0;

// [SECTION] Brushes

size_t BrushSizeForSides(int numsides) {
	// The sides are a trailing array: the size is the bytes before it plus one side_t for each
	// side. A negative count is taken as zero.
	return offsetof(uBrush_t, sides) + sizeof(side_t) * static_cast<size_t>(numsides > 0 ? numsides : 0);
}

// The memory is zeroed, numsides included. The caller must set numsides, as FreeBrush and
// CopyBrush go by it and not by the size asked for here.
uBrush_t *AllocBrush(int numsides) {
	uBrush_t *bb = static_cast<uBrush_t *>(Mem_ClearedAlloc(static_cast<int>(BrushSizeForSides(numsides))));
	c_active_brushes++;
	return bb;
}

void FreeBrush(uBrush_t *brush) {
	for (int i = 0; i < brush->numsides; i++) {
		delete brush->sides[i].winding;
		delete brush->sides[i].visibleHull;
	}
	Mem_Free(brush);
	c_active_brushes--;
}

void FreeBrushList(uBrush_t *brushes) {
	while (brushes != nullptr) {
		uBrush_t *next = brushes->next;
		FreeBrush(brushes);
		brushes = next;
	}
}

uBrush_t *CopyBrush(const uBrush_t *brush) {
	const size_t size = BrushSizeForSides(brush->numsides);
	uBrush_t *newbrush = AllocBrush(brush->numsides);
	memcpy(static_cast<void *>(newbrush), brush, size);
	for (int i = 0; i < brush->numsides; i++) {
		if (brush->sides[i].winding != nullptr) {
			// The block copy has left both brushes pointing at one winding. FreeBrush deletes it
			// through its side, so the copy needs its own.
			newbrush->sides[i].winding = brush->sides[i].winding->Copy();
		}
	}
	return newbrush;
}

int CountBrushList(const uBrush_t *brushes) {
	int c = 0;
	for (; brushes != nullptr; brushes = brushes->next) {
		c++;
	}
	return c;
}

// [SECTION] Tree

node_t *AllocNode() {
	return static_cast<node_t *>(Mem_ClearedAlloc(sizeof(node_t)));
}

tree_t *AllocTree() {
	tree_t *tree = static_cast<tree_t *>(Mem_ClearedAlloc(sizeof(tree_t)));
	// Cleared so that points can be added from nothing; headnode stays null until the caller sets
	// it.
	tree->bounds.Clear();
	return tree;
}

namespace {

// The node's portals go from both of their nodes; the children's first.
void FreeTreePortals_r(node_t *node) {
	if (node->planenum != -1) {
		FreeTreePortals_r(node->children[0]);
		FreeTreePortals_r(node->children[1]);
	}
	uPortal_t *nextp = nullptr;
	for (uPortal_t *p = node->portals; p != nullptr; p = nextp) {
		// A portal is on two lists, so the link to follow depends on which of its ends this node
		// is. It is read before the portal is freed.
		const int s = p->nodes[1] == node ? 1 : 0;
		nextp = p->next[s];
		RemovePortalFromNode(p, p->nodes[s == 0 ? 1 : 0]);
		RemovePortalFromNode(p, p->nodes[s]);
		FreePortal(p);
	}
	node->portals = nullptr;
}

void FreeTree_r(node_t *node) {
	if (node->planenum != -1) {
		FreeTree_r(node->children[0]);
		FreeTree_r(node->children[1]);
	}
	FreeBrushList(node->brushlist);
	Mem_Free(node);
}

} // namespace

// Strips the node of its subtree but keeps the node and its brushlist. planenum is left alone, so
// the caller must turn the node into a leaf before anything walks down from it again.
void FreeTreeBelow(node_t *node) {
	FreeTreePortals_r(node);
	if (node->planenum != -1) {
		FreeTree_r(node->children[0]);
		FreeTree_r(node->children[1]);
		node->children[0] = node->children[1] = nullptr;
	}
}

void FreeTree(tree_t *tree) {
	if (tree == nullptr) {
		return;
	}
	if (tree->headnode != nullptr) {
		// Portals go in a pass of their own before any node does, because unlinking one walks the
		// lists of both its nodes, and the neighbour must still exist.
		FreeTreePortals_r(tree->headnode);
		FreeTree_r(tree->headnode);
	}
	Mem_Free(tree);
}

// [SECTION] Portals

uPortal_t *AllocPortal() {
	c_active_portals++;
	if (c_active_portals > c_peak_portals) {
		c_peak_portals = c_active_portals;
	}
	return static_cast<uPortal_t *>(Mem_ClearedAlloc(sizeof(uPortal_t)));
}

// The portal must already be off both lists; nothing is unlinked here.
void FreePortal(uPortal_t *p) {
	delete p->winding;
	c_active_portals--;
	Mem_Free(p);
}

// Threads the portal onto two singly linked lists, next[0] continuing the front node's and next[1]
// the back node's. Whoever walks a list must pick the index whose nodes[] entry is the node being
// walked.
void AddPortalToNodes(uPortal_t *p, node_t *front, node_t *back) {
	if (p->nodes[0] != nullptr || p->nodes[1] != nullptr) {
		common->Error("AddPortalToNode: already included");
	}
	p->nodes[0] = front;
	p->next[0] = front->portals;
	front->portals = p;

	p->nodes[1] = back;
	p->next[1] = back->portals;
	back->portals = p;
}

// Costs a walk along the node's list. Only this node's end is cleared: the portal stays on its
// other node's list until a second call.
void RemovePortalFromNode(uPortal_t *portal, node_t *l) {
	// find the link that points at the portal
	uPortal_t **pp = &l->portals;
	for (;;) {
		uPortal_t *t = *pp;
		if (t == nullptr) {
			common->Error("RemovePortalFromNode: portal not in leaf");
		}
		if (t == portal) {
			break;
		}
		// Neighbouring portals may hold this node at different ends, so the link is chosen afresh
		// at each step.
		if (t->nodes[0] == l) {
			pp = &t->next[0];
		} else if (t->nodes[1] == l) {
			pp = &t->next[1];
		} else {
			common->Error("RemovePortalFromNode: portal not bounding leaf");
		}
	}

	if (portal->nodes[0] == l) {
		*pp = portal->next[0];
		portal->nodes[0] = nullptr;
	} else if (portal->nodes[1] == l) {
		*pp = portal->next[1];
		portal->nodes[1] = nullptr;
	} else {
		common->Error("RemovePortalFromNode: mislinked");
	}
}

void PrintPortal(const uPortal_t *p) {
	const zxWinding *w = p->winding;
	if (w == nullptr) {
		return;
	}
	for (int i = 0; i < w->GetNumPoints(); i++) {
		common->Printf("(%5.0f,%5.0f,%5.0f)\n", (*w)[i][0], (*w)[i][1], (*w)[i][2]);
	}
}

// [SECTION] Triangles

mapTri_t *AllocTri() {
	return static_cast<mapTri_t *>(Mem_ClearedAlloc(sizeof(mapTri_t)));
}

void FreeTri(mapTri_t *tri) {
	Mem_Free(tri);
}

void FreeTriList(mapTri_t *a) {
	while (a != nullptr) {
		mapTri_t *next = a->next;
		FreeTri(a);
		a = next;
	}
}

mapTri_t *CopyMapTri(const mapTri_t *tri) {
	mapTri_t *t = static_cast<mapTri_t *>(Mem_Alloc(sizeof(mapTri_t)));
	// This overwrites the whole block, so it need not be cleared. next still points into the
	// source's list until the caller changes it.
	memcpy(static_cast<void *>(t), tri, sizeof(mapTri_t));
	return t;
}

// Each copy is put at the head, so the order is reversed: a, b, c comes back as c, b, a.
mapTri_t *CopyTriList(const mapTri_t *a) {
	mapTri_t *testList = nullptr;
	for (; a != nullptr; a = a->next) {
		mapTri_t *copy = CopyMapTri(a);
		copy->next = testList;
		testList = copy;
	}
	return testList;
}

// Links b behind the last triangle of a without copying, so both lists live on in the result and
// must not be freed separately. The walk to the end runs over a, and either list may be null.
mapTri_t *MergeTriLists(mapTri_t *a, mapTri_t *b) {
	if (a == nullptr) {
		return b;
	}
	mapTri_t **prev = &a;
	while (*prev != nullptr) {
		prev = &(*prev)->next;
	}
	*prev = b;
	return a;
}

int CountTriList(const mapTri_t *list) {
	int c = 0;
	for (; list != nullptr; list = list->next) {
		c++;
	}
	return c;
}

// [SECTION] Groups

void FreeOptimizeGroupList(optimizeGroup_t *groups) {
	// Triangles and group blocks both go, so neither may be used afterwards.
	while (groups != nullptr) {
		optimizeGroup_t *next = groups->nextGroup;
		FreeTriList(groups->triList);
		Mem_Free(groups);
		groups = next;
	}
}
