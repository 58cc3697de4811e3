// Triangle order for the post-transform vertex cache: a greedy walk that follows shared
// edges from the lowest unused triangle.
//
// Scratch lives on the heap: surfaces come from model files of any size.

#include <vector>

#include "framework/Common.h"
#include "renderer/RenderLocal.h"

namespace {

// One use of a vertex by a triangle; a vertex's uses are chained from the highest triangle
// number down.
struct vertRef_t {
	int next; // index into the use table, -1 ends the chain
	int tri;
};

bool TriUses(const glIndex_t *tri, glIndex_t vertex) {
	return tri[0] == vertex || tri[1] == vertex || tri[2] == vertex;
}

} // namespace

void R_OrderIndexes(int numIndexes, glIndex_t *indexes) {
	if (!r_orderIndexes.GetBool() || numIndexes <= 0) {
		return;
	}
	if (numIndexes % 3 != 0) {
		common->Warning("R_OrderIndexes: %i indexes is not a whole number of triangles", numIndexes);
		return;
	}
	glIndex_t highest = 0;
	for (int i = 0; i < numIndexes; i++) {
		if (indexes[i] < 0) {
			common->Warning("R_OrderIndexes: negative index %i at %i", indexes[i], i);
			return;
		}
		if (indexes[i] > highest) {
			highest = indexes[i];
		}
	}

	const std::vector<glIndex_t> oldIndexes(indexes, indexes + numIndexes);
	const int numTris = numIndexes / 3;
	std::vector<bool> triangleUsed(numTris, false);
	std::vector<int> vrefs(static_cast<size_t>(highest) + 1, -1);
	std::vector<vertRef_t> vrefTable(numIndexes);
	for (int i = 0; i < numIndexes; i++) {
		vrefTable[i].tri = i / 3;
		vrefTable[i].next = vrefs[oldIndexes[i]];
		vrefs[oldIndexes[i]] = i;
	}

	int numOldIndexes = 0;
	int firstUnused = 0;
	while (numOldIndexes < numIndexes) {
		while (firstUnused < numTris && triangleUsed[firstUnused]) {
			firstUnused++;
		}
		if (firstUnused == numTris) {
			common->Error("R_OrderIndexes: ran out of unused tris");
		}
		int tri = firstUnused;
		while (tri >= 0) {
			const glIndex_t *base = &oldIndexes[tri * 3];
			indexes[numOldIndexes + 0] = base[0];
			indexes[numOldIndexes + 1] = base[1];
			indexes[numOldIndexes + 2] = base[2];
			numOldIndexes += 3;
			triangleUsed[tri] = true;

			int next = -1;
			for (int edge = 0; edge < 3 && next < 0; edge++) {
				const glIndex_t a = base[edge];
				const glIndex_t b = base[(edge + 1) % 3];
				for (int ref = vrefs[a]; ref >= 0; ref = vrefTable[ref].next) {
					const int candidate = vrefTable[ref].tri;
					if (!triangleUsed[candidate] && TriUses(&oldIndexes[candidate * 3], b)) {
						next = candidate;
						break;
					}
				}
			}
			tri = next;
		}
	}
}
