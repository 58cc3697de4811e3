// The convex-brush toolkit: side windings, bounds, volume and splitting, and the filter that
// puts brush fragments into the leaves of a tree.

#include <cstddef>
#include <cstring>
#include <vector>

#include "framework/Common.h"
#include "framework/FileSystem.h"
#include "tools/compilers/dmap/Dmap.h"

namespace {

// a fragment thinner than this on one side stays whole on the other
const float SPLIT_KEEP_EPSILON = 0.1f;

// dist is the coordinate where the plane crosses the axis, not a distance along the normal, so the
// sign goes into the fourth component too. Axis 0, sign -1 and dist 64 give (-1, 0, 0, 64), which
// is zero at x = 64.
zxPlane AxialPlane(int axis, float sign, float dist) {
	zxPlane plane(0.0f, 0.0f, 0.0f, 0.0f);
	plane[axis] = sign;
	plane[3] = -sign * dist;
	return plane;
}

} // namespace

// Rebuilds the bounds from the side windings alone, so they must be current. The bounds are
// overwritten even when the result is false.
bool BoundBrush(uBrush_t *brush) {
	brush->bounds.Clear();
	for (int i = 0; i < brush->numsides; i++) {
		const zxWinding *w = brush->sides[i].winding;
		if (w == nullptr) {
			continue;
		}
		for (int j = 0; j < w->GetNumPoints(); j++) {
			brush->bounds.AddPoint((*w)[j].ToVec3());
		}
	}
	for (int i = 0; i < 3; i++) {
		// written so that a NaN corner fails too
		if (!(brush->bounds[0][i] >= MIN_WORLD_COORD) || !(brush->bounds[1][i] <= MAX_WORLD_COORD) ||
			!(brush->bounds[0][i] < brush->bounds[1][i])) {
			return false;
		}
	}
	return true;
}

bool CreateBrushWindings(uBrush_t *brush) {
	for (int i = 0; i < brush->numsides; i++) {
		side_t *side = &brush->sides[i];
		const zxPlane &plane = dmapGlobals.mapPlanes[side->planenum];
		zxWinding *w = new zxWinding(plane);
		for (int j = 0; j < brush->numsides && w != nullptr; j++) {
			// A side with the opposite number lies in this very plane, so clipping by it would
			// only test points at distance zero.
			if (i == j || brush->sides[j].planenum == (side->planenum ^ 1)) {
				continue;
			}
			// Side normals point out of the brush; the opposite plane faces inwards, so the clip
			// keeps the part inside. Clip may leave nothing, which ends the loop and leaves the
			// side without a winding.
			const zxPlane &clip = dmapGlobals.mapPlanes[brush->sides[j].planenum ^ 1];
			w = w->Clip(clip, 0.0f);
		}
		delete side->winding;
		side->winding = w;
	}
	return BoundBrush(brush);
}

// Adds up pyramids with a common tip at one corner of the brush, each a third of height times
// base. For a cube of edge 2 the three sides through the corner add 0 and the other three 2 * 4
// each, so 24 / 3 gives 8. The sum is a volume only while the windings close the brush.
float BrushVolume(const uBrush_t *brush) {
	int first = 0;
	while (first < brush->numsides && brush->sides[first].winding == nullptr) {
		first++;
	}
	if (first == brush->numsides) {
		return 0.0f;
	}
	const zxVec3 corner = (*brush->sides[first].winding)[0].ToVec3();
	// a pyramid from the corner over every side
	float volume = 0.0f;
	for (int i = first; i < brush->numsides; i++) {
		const zxWinding *w = brush->sides[i].winding;
		if (w == nullptr) {
			continue;
		}
		// Outward normals make the distance of a point inside negative, hence the minus.
		const float d = -dmapGlobals.mapPlanes[brush->sides[i].planenum].Distance(corner);
		volume += d * w->GetArea();
	}
	return volume / 3.0f;
}

uBrush_t *BrushFromBounds(const zxBounds &bounds) {
	uBrush_t *b = AllocBrush(6);
	b->numsides = 6;
	for (int i = 0; i < 3; i++) {
		b->sides[i].planenum = FindFloatPlane(AxialPlane(i, 1.0f, bounds[1][i]));
		b->sides[i + 3].planenum = FindFloatPlane(AxialPlane(i, -1.0f, bounds[0][i]));
	}
	CreateBrushWindings(b);
	return b;
}

// One maximum serves both directions, so a later point must be strictly farther to change the
// answer: distances 3, -5, 5 in that order give PSIDE_BACK.
int BrushMostlyOnSide(const uBrush_t *brush, const zxPlane &plane) {
	float max = 0.0f;
	int side = PSIDE_FRONT;
	for (int i = 0; i < brush->numsides; i++) {
		const zxWinding *w = brush->sides[i].winding;
		for (int j = 0; w != nullptr && j < w->GetNumPoints(); j++) {
			const float d = plane.Distance((*w)[j].ToVec3());
			if (d > max) {
				max = d;
				side = PSIDE_FRONT;
			}
			if (-d > max) {
				max = -d;
				side = PSIDE_BACK;
			}
		}
	}
	return side;
}

void SplitBrush(const uBrush_t *brush, int planenum, uBrush_t **front, uBrush_t **back) {
	*front = nullptr;
	*back = nullptr;
	const zxPlane &plane = dmapGlobals.mapPlanes[planenum];

	// Both extremes start at zero, so a brush wholly on one side leaves the other at zero and is
	// caught by the tests below.
	float d_front = 0.0f;
	float d_back = 0.0f;
	for (int i = 0; i < brush->numsides; i++) {
		const zxWinding *w = brush->sides[i].winding;
		for (int j = 0; w != nullptr && j < w->GetNumPoints(); j++) {
			const float d = plane.Distance((*w)[j].ToVec3());
			if (d > d_front) {
				d_front = d;
			}
			if (d < d_back) {
				d_back = d;
			}
		}
	}
	// Tested before the front case, so a brush within the epsilon on both sides goes to the back.
	// One reaching 0.05 in front and 40 behind also goes there uncut.
	if (d_front < SPLIT_KEEP_EPSILON) {
		*back = CopyBrush(brush);
		return;
	}
	if (d_back > -SPLIT_KEEP_EPSILON) {
		*front = CopyBrush(brush);
		return;
	}

	// the new face both fragments share
	zxWinding *midwinding = new zxWinding(plane);
	for (int i = 0; i < brush->numsides && midwinding != nullptr; i++) {
		midwinding = midwinding->Clip(dmapGlobals.mapPlanes[brush->sides[i].planenum ^ 1], 0.0f);
	}
	// The plane passes the brush by or barely grazes it, so there is no usable face to close two
	// fragments with. The brush goes whole to the side it reaches farthest into.
	if (midwinding == nullptr || midwinding->IsTiny()) {
		delete midwinding;
		if (BrushMostlyOnSide(brush, plane) == PSIDE_FRONT) {
			*front = CopyBrush(brush);
		} else {
			*back = CopyBrush(brush);
		}
		return;
	}
	if (midwinding->IsHuge()) {
		common->Warning("huge winding");
	}

	uBrush_t *b[2];
	for (int i = 0; i < 2; i++) {
		// Room for every old side plus the new face.
		b[i] = AllocBrush(brush->numsides + 1);
		// Copies the header up to the sides, so that original, contents and opaque carry over to
		// the fragments. The link and the side count belong to the source and are reset; numsides
		// then serves as the fill position.
		memcpy(static_cast<void *>(b[i]), brush, offsetof(uBrush_t, sides));
		b[i]->next = nullptr;
		b[i]->numsides = 0;
	}
	for (int i = 0; i < brush->numsides; i++) {
		const side_t *s = &brush->sides[i];
		if (s->winding == nullptr) {
			continue;
		}
		zxWinding *cw[2] = { nullptr, nullptr };
		// A side wholly on one side of the plane yields a single winding, so the other fragment
		// does not take on that side at all.
		s->winding->Split(plane, 0.0f, &cw[0], &cw[1]);
		for (int j = 0; j < 2; j++) {
			if (cw[j] == nullptr) {
				continue;
			}
			side_t *cs = &b[j]->sides[b[j]->numsides++];
			*cs = *s;
			cs->winding = cw[j];
			// The hull was made for the whole side, so a fragment starts without one.
			cs->visibleHull = nullptr;
		}
	}

	for (int i = 0; i < 2; i++) {
		if (!BoundBrush(b[i])) {
			break;
		}
		if (b[i]->numsides < 3) {
			FreeBrush(b[i]);
			b[i] = nullptr;
		}
	}

	if (b[0] == nullptr || b[1] == nullptr) {
		if (b[0] == nullptr && b[1] == nullptr) {
			common->Printf("split removed brush\n");
		} else {
			common->Printf("split not on both sides\n");
		}
		// When one fragment is lost, the other side gets a copy of the uncut brush in place of its
		// fragment, so the lost part's space stays covered.
		if (b[0] != nullptr) {
			FreeBrush(b[0]);
			*front = CopyBrush(brush);
		}
		if (b[1] != nullptr) {
			FreeBrush(b[1]);
			*back = CopyBrush(brush);
		}
		// No side owns this winding yet, so it has to be freed here.
		delete midwinding;
		return;
	}

	for (int i = 0; i < 2; i++) {
		side_t *cs = &b[i]->sides[b[i]->numsides++];
		memset(static_cast<void *>(cs), 0, sizeof(*cs));
		// Each fragment's new side must face out of it: with planenum 6 the front fragment gets 7
		// and the back one 6.
		cs->planenum = planenum ^ i ^ 1;
		// Each side owns its winding, so one fragment takes a copy and the other the winding
		// itself.
		cs->winding = i == 0 ? midwinding->Copy() : midwinding;
	}

	// Has to wait for the new face, since BrushVolume needs a closed brush. A dropped sliver is
	// not given back to the other fragment.
	for (int i = 0; i < 2; i++) {
		if (BrushVolume(b[i]) < 1.0f) {
			FreeBrush(b[i]);
			b[i] = nullptr;
		}
	}
	*front = b[0];
	*back = b[1];
}

// Needs the finished tree. It works on copies, so the primitives keep their brushes whole; each
// copy taken off the stack is either linked into a leaf, which then owns it, or split and freed.
void FilterBrushesIntoTree(uEntity_t *e) {
	common->VerbosePrintf("----- FilterBrushesIntoTree -----\n");
	int numUnique = 0;
	int numClusters = 0;
	struct pending_t {
		uBrush_t *brush;
		node_t *node;
	};
	std::vector<pending_t> stack;
	for (const primitive_t *prim = e->primitives; prim != nullptr; prim = prim->next) {
		if (prim->brush == nullptr) {
			continue;
		}
		numUnique++;
		// front subtree before back, as a recursion would go
		stack.push_back({ CopyBrush(prim->brush), e->tree->headnode });
		while (!stack.empty()) {
			const pending_t top = stack.back();
			stack.pop_back();
			node_t *node = top.node;
			if (node->planenum == -1) {
				top.brush->next = node->brushlist;
				node->brushlist = top.brush;
				if (top.brush->opaque) {
					node->opaque = true;
				}
				// Counts fragments, not brushes: one brush ending up in three leaves adds 3 here
				// and 1 to numUnique.
				numClusters++;
				continue;
			}
			uBrush_t *front = nullptr;
			uBrush_t *back = nullptr;
			SplitBrush(top.brush, node->planenum, &front, &back);
			FreeBrush(top.brush);
			if (back != nullptr) {
				stack.push_back({ back, node->children[1] });
			}
			if (front != nullptr) {
				stack.push_back({ front, node->children[0] });
			}
		}
	}
	common->VerbosePrintf("%5i total brushes\n", numUnique);
	common->VerbosePrintf("%5i cluster references\n", numClusters);
}

void WriteBspBrushMap(const char *name, const uBrush_t *list) {
	common->Printf("writing %s\n", name);
	zxFile *f = fileSystem->OpenFileWrite(name, "fs_savepath");
	if (f == nullptr) {
		common->Error("Can't write %s\b", name);
	}
	f->Printf("{\n\"classname\" \"worldspawn\"\n");
	for (; list != nullptr; list = list->next) {
		f->Printf("{\n");
		for (int i = 0; i < list->numsides; i++) {
			// Takes three points from a fresh winding of the plane, not from the side's clipped
			// one, so sides without a winding are written too. The casts cut the coordinates to
			// whole numbers, so slanted planes come out approximate.
			const zxWinding w(dmapGlobals.mapPlanes[list->sides[i].planenum]);
			f->Printf("( %i %i %i ) ", static_cast<int>(w[0][0]), static_cast<int>(w[0][1]), static_cast<int>(w[0][2]));
			f->Printf("( %i %i %i ) ", static_cast<int>(w[1][0]), static_cast<int>(w[1][1]), static_cast<int>(w[1][2]));
			f->Printf("( %i %i %i ) ", static_cast<int>(w[2][0]), static_cast<int>(w[2][1]), static_cast<int>(w[2][2]));
			f->Printf("notexture 0 0 0 1 1\n");
		}
		f->Printf("}\n");
	}
	f->Printf("}\n");
	fileSystem->CloseFile(f);
}

void PrintBrush(const uBrush_t *brush) {
	common->Printf("brush: %p\n", static_cast<const void *>(brush));
	for (int i = 0; i < brush->numsides; i++) {
		if (brush->sides[i].winding != nullptr) {
			brush->sides[i].winding->Print();
		}
		common->Printf("\n");
	}
}
