// The convex-brush toolkit the loader uses: side windings and bounds.

#include "tools/compilers/dmap/Dmap.h"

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
			if (i == j || brush->sides[j].planenum == (side->planenum ^ 1)) {
				continue;
			}
			const zxPlane &clip = dmapGlobals.mapPlanes[brush->sides[j].planenum ^ 1];
			w = w->Clip(clip, 0.0f);
		}
		delete side->winding;
		side->winding = w;
	}
	return BoundBrush(brush);
}
