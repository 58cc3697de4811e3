// The face BSP: an entity's structural faces cut space into convex leaves, on the block grid
// first so that a large map splits into blocks, then by the planes many faces share, that cut
// few faces and that are axial.

#include <cmath>
#include <vector>

#include "framework/Common.h"
#include "renderer/Material.h"
#include "sys/Sys.h"
#include "tools/compilers/dmap/Dmap.h"
#include "zxlib/Heap.h"

namespace {

// classifying faces against a splitter; cutting them
const float FACE_SIDE_EPSILON = 0.1f;
// It is wider than the classifying tolerance, so a face that reaches 0.15 units past a plane
// counts as crossing and yet lies within the cutting tolerance. BuildFaceTree therefore tests both
// parts of a cut for null.
const float FACE_SPLIT_EPSILON = 0.2f;

int c_faceLeafs = 0;

bspface_t *FaceOf(const side_t &s, zxWinding *w, bspface_t *next) {
	bspface_t *f = AllocBspFace();
	// Planes are numbered in opposite pairs that differ in the lowest bit. Clearing it gives faces
	// on planes 6 and 7 the number 6, so both count as one candidate and one node consumes them
	// both.
	f->planenum = s.planenum & ~1;
	f->w = w;
	f->portal = MaterialIsAreaPortal(s.material);
	f->next = next;
	return f;
}

// Consumes the list: each face is freed or moves on to a child's list, and a cut face is replaced
// by its parts. An explicit stack stands in for recursion, so the depth of the tree does not
// burden the call stack.
void BuildFaceTree(node_t *headnode, bspface_t *faces) {
	struct pending_t {
		node_t *node;
		bspface_t *list;
	};
	std::vector<pending_t> stack;
	stack.push_back({ headnode, faces });
	while (!stack.empty()) {
		const pending_t top = stack.back();
		stack.pop_back();
		node_t *node = top.node;
		const int splitPlaneNum = SelectSplitPlaneNum(node, top.list);
		if (splitPlaneNum == -1) {
			// The number -1 is what marks a leaf for the tree walks elsewhere. By now the face
			// list has run out, so nothing is left to free.
			node->planenum = -1;
			c_faceLeafs++;
			continue;
		}
		node->planenum = splitPlaneNum;
		// Taken after the selection, because that call can add a grid plane to the set and a
		// reference held across it might no longer be valid.
		const zxPlane &plane = dmapGlobals.mapPlanes[splitPlaneNum];
		bspface_t *childLists[2] = { nullptr, nullptr };
		bspface_t *next = nullptr;
		for (bspface_t *split = top.list; split != nullptr; split = next) {
			// Saved first, since the face is freed or relinked below.
			next = split->next;
			if (split->planenum == node->planenum) {
				// consumed by this node
				FreeBspFace(split);
				continue;
			}
			const int side = split->w->PlaneSide(plane, FACE_SIDE_EPSILON);
			if (side == PLANESIDE_CROSS) {
				zxWinding *parts[2] = { nullptr, nullptr };
				split->w->Split(plane, FACE_SPLIT_EPSILON, &parts[0], &parts[1]);
				for (int i = 0; i < 2; i++) {
					if (parts[i] != nullptr) {
						bspface_t *part = AllocBspFace();
						part->w = parts[i];
						part->planenum = split->planenum;
						part->portal = split->portal;
						part->next = childLists[i];
						childLists[i] = part;
					}
				}
				FreeBspFace(split);
			} else if (side == PLANESIDE_FRONT || side == PLANESIDE_BACK) {
				// The side value serves as the index: front faces go to child 0 and back faces to
				// child 1.
				split->next = childLists[side];
				childLists[side] = split;
			} else {
				// on the plane without sharing it
				FreeBspFace(split);
			}
		}

		for (int i = 0; i < 2; i++) {
			node->children[i] = AllocNode();
			node->children[i]->parent = node;
			node->children[i]->bounds = node->bounds;
		}
		for (int i = 0; i < 3; i++) {
			// Only a plane whose normal points along a positive axis narrows the bounds; others
			// leave both children with the parent's box. Grid splitting depends on this: with x =
			// 512 the front child starts at 512 and the back child ends there, so the same plane
			// is not picked again.
			if (fabsf(plane[i] - 1.0f) < 0.001f) {
				node->children[0]->bounds[0][i] = plane.Dist();
				node->children[1]->bounds[1][i] = plane.Dist();
				break;
			}
		}
		// the front subtree first
		stack.push_back({ node->children[1], childLists[1] });
		stack.push_back({ node->children[0], childLists[0] });
	}
}

} // namespace

bool MaterialIsAreaPortal(const zxMaterial *m) {
	return m != nullptr && (m->GetContentFlags() & CONTENTS_AREAPORTAL) != 0;
}

bspface_t *AllocBspFace() {
	return static_cast<bspface_t *>(Mem_ClearedAlloc(sizeof(bspface_t)));
}

void FreeBspFace(bspface_t *f) {
	delete f->w;
	Mem_Free(f);
}

namespace {

// The faces of the opaque and the area-portal brushes: from the side windings, where an
// area-portal brush gives only its portal faces, or from the visible hulls, every one.
bspface_t *MakeBspFaceList(const primitive_t *list, bool visible) {
	// Faces are added at the head, so the list runs opposite to the primitives and sides.
	bspface_t *faces = nullptr;
	for (; list != nullptr; list = list->next) {
		const uBrush_t *b = list->brush;
		if (b == nullptr) {
			continue;
		}
		const bool portalBrush = (b->contents & CONTENTS_AREAPORTAL) != 0;
		if (!b->opaque && !portalBrush) {
			continue;
		}
		for (int i = 0; i < b->numsides; i++) {
			const side_t &s = b->sides[i];
			const zxWinding *w = visible ? s.visibleHull : s.winding;
			if (w == nullptr) {
				continue;
			}
			if (!visible && portalBrush && !MaterialIsAreaPortal(s.material)) {
				continue;
			}
			// The copy belongs to the face, and FreeBspFace deletes it while the side keeps its
			// own winding.
			faces = FaceOf(s, w->Copy(), faces);
		}
	}
	return faces;
}

} // namespace

bspface_t *MakeStructuralBspFaceList(const primitive_t *list) {
	return MakeBspFaceList(list, false);
}

// Needs ClipSidesByTree to have run, as that is what fills the visible hulls; a side without one
// gives no face.
bspface_t *MakeVisibleBspFaceList(const primitive_t *list) {
	return MakeBspFaceList(list, true);
}

int SelectSplitPlaneNum(const node_t *node, bspface_t *list) {
	// the block grid, before any face and without one
	for (int axis = 0; axis < 3; axis++) {
		const float halfSize = (node->bounds[1][axis] - node->bounds[0][axis]) * 0.5f;
		float dist;
		if (halfSize > BLOCK_SIZE) {
			// With B for the block size, a node from 0 to 4B has a half size of 2B and is cut at
			// 3B. A node from 0 to B takes the other branch and gets B, which the margin test
			// below rejects.
			dist = BLOCK_SIZE * (floorf((node->bounds[0][axis] + halfSize) / BLOCK_SIZE) + 1.0f);
		} else {
			dist = BLOCK_SIZE * (floorf(node->bounds[0][axis] / BLOCK_SIZE) + 1.0f);
		}
		if (dist > node->bounds[0][axis] + 1.0f && dist < node->bounds[1][axis] - 1.0f) {
			zxPlane plane(0.0f, 0.0f, 0.0f, -dist);
			plane[axis] = 1.0f;
			return FindFloatPlane(plane);
		}
	}

	if (list == nullptr) {
		return -1;
	}
	// area portals split first
	bool havePortals = false;
	for (bspface_t *split = list; split != nullptr; split = split->next) {
		// The marks left by the selection at an earlier node would hide candidates here.
		split->checked = false;
		if (split->portal) {
			havePortals = true;
		}
	}

	int bestValue = -999999;
	const bspface_t *bestSplit = nullptr;
	for (bspface_t *split = list; split != nullptr; split = split->next) {
		// While any portal face remains, only portal faces are candidates, but the scoring below
		// still counts the whole list.
		if (split->checked || split->portal != havePortals) {
			continue;
		}
		const zxPlane &mapPlane = dmapGlobals.mapPlanes[split->planenum];
		int splits = 0;
		int facing = 0;
		for (bspface_t *check = list; check != nullptr; check = check->next) {
			if (check->planenum == split->planenum) {
				facing++;
				// the plane is scored once
				check->checked = true;
				continue;
			}
			if (check->w->PlaneSide(mapPlane, FACE_SIDE_EPSILON) == PLANESIDE_CROSS) {
				splits++;
			}
		}
		// An axial plane shared by three faces that cuts one scores 15 - 5 + 5 = 15. The candidate
		// counts itself, so facing is at least 1.
		int value = 5 * facing - 5 * splits;
		if (mapPlane.Type() < PLANETYPE_TRUEAXIAL) {
			value += 5;
		}
		// On equal scores the earlier face wins, so the order of the list shapes the tree.
		if (value > bestValue) {
			bestValue = value;
			bestSplit = split;
		}
	}
	return bestSplit != nullptr ? bestSplit->planenum : -1;
}

// Takes over the list and its windings; the caller must not use the faces afterwards. The bounds
// come from the face points alone and start the grid splitting at the head node.
tree_t *FaceBSP(bspface_t *list) {
	const int start = static_cast<int>(Sys_Milliseconds());
	common->VerbosePrintf("--- FaceBSP ---\n");

	tree_t *tree = AllocTree();
	int count = 0;
	tree->bounds.Clear();
	for (const bspface_t *face = list; face != nullptr; face = face->next) {
		count++;
		for (int i = 0; i < face->w->GetNumPoints(); i++) {
			tree->bounds.AddPoint((*face->w)[i].ToVec3());
		}
	}
	common->VerbosePrintf("%5i faces\n", count);

	tree->headnode = AllocNode();
	tree->headnode->bounds = tree->bounds;
	c_faceLeafs = 0;
	BuildFaceTree(tree->headnode, list);
	common->VerbosePrintf("%5i leafs\n", c_faceLeafs);

	const int end = static_cast<int>(Sys_Milliseconds());
	common->VerbosePrintf("%5.1f seconds faceBsp\n", (end - start) / 1000.0f);
	return tree;
}
