// Cracks show where one triangle's corner lies on another's edge. Every corner is snapped to a
// 1/32 grid, neighbouring grid points merging, and every edge passing through a snapped corner
// is split there; no new positions are made.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "tools/compilers/dmap/Dmap.h"
#include "zxlib/Dict.h"
#include "zxlib/Heap.h"
#include "zxlib/Str.h"
#include "zxlib/math/Matrix.h"

namespace {

// One step is 0.03125 units. A power of two keeps snapped positions exact in a float at ordinary
// map sizes.
const int SNAP_FRACTIONS = 32;
const int HASH_BINS = 16;
// 1.8 grid steps
const float COLINEAR_EPSILON = 1.8f / SNAP_FRACTIONS;

// One set of vertexes at a time; the triangles' hashVert pointers live until it is freed.
hashVert_t *hashVerts[HASH_BINS][HASH_BINS][HASH_BINS];
// hashBounds and hashScale describe the bins in world units for HashBlocksForTri; hashIntMins and
// hashIntScale describe the same bins in grid steps for GetHashVert. The two must agree, or a
// triangle searches the wrong bins.
zxBounds hashBounds;
zxVec3 hashScale;
int hashIntMins[3];
int hashIntScale[3];
int numHashVerts;
int numTotalVerts;

// Discrete groups are passed over both when hashing and when fixing. The two must agree, because
// fixing reads the hashVert pointers that hashing sets.
bool GroupIsDiscrete(const optimizeGroup_t *group) {
	return group->material != nullptr && group->material->IsDiscrete();
}

int ClampBin(int b) {
	return b < 0 ? 0 : (b >= HASH_BINS ? HASH_BINS - 1 : b);
}

// Far and not-a-number values would overflow the conversion; they land at the range's ends.
int ToGridInt(float f) {
	const float limit = 1 << 30;
	// A not-a-number value fails this comparison and the next, so it comes out as 0.
	if (!(f > -limit)) {
		return f < 0.0f ? -(1 << 30) : 0;
	}
	return f < limit ? static_cast<int>(f) : (1 << 30);
}

void ClearHash() {
	for (int x = 0; x < HASH_BINS; x++) {
		for (int y = 0; y < HASH_BINS; y++) {
			for (int z = 0; z < HASH_BINS; z++) {
				hashVerts[x][y][z] = nullptr;
			}
		}
	}
	numHashVerts = 0;
	numTotalVerts = 0;
}

void AddGroupsToBounds(const optimizeGroup_t *groups, zxBounds &bounds) {
	for (const optimizeGroup_t *group = groups; group != nullptr; group = group->nextGroup) {
		for (const mapTri_t *tri = group->triList; tri != nullptr; tri = tri->next) {
			for (int i = 0; i < 3; i++) {
				bounds.AddPoint(tri->v[i].xyz);
			}
		}
	}
}

// Widened to whole units with a margin so a flat or empty set still has room.
void SetHashBounds(const zxBounds &bounds) {
	hashBounds = bounds;
	for (int i = 0; i < 3; i++) {
		// A set flat at 64 gets 63 to 65 on that axis, so hashScale is 2 / 16 = 0.125 and
		// hashIntScale is 4 grid steps.
		hashBounds[0][i] = std::floor(hashBounds[0][i] - 1.0f);
		hashBounds[1][i] = std::ceil(hashBounds[1][i] + 1.0f);
		if (!(hashBounds[0][i] <= hashBounds[1][i])) { // nothing bounded
			hashBounds[0][i] = -1.0f;
			hashBounds[1][i] = 1.0f;
		}
		hashIntMins[i] = ToGridInt(hashBounds[0][i] * SNAP_FRACTIONS);
		hashScale[i] = (hashBounds[1][i] - hashBounds[0][i]) / HASH_BINS;
		hashIntScale[i] = ToGridInt(hashScale[i] * SNAP_FRACTIONS);
		// GetHashVert divides by this value, so zero must not get through.
		if (hashIntScale[i] < 1) {
			hashIntScale[i] = 1;
		}
	}
}

void HashGroupVerts(optimizeGroup_t *groups) {
	for (optimizeGroup_t *group = groups; group != nullptr; group = group->nextGroup) {
		if (GroupIsDiscrete(group)) {
			continue;
		}
		for (mapTri_t *tri = group->triList; tri != nullptr; tri = tri->next) {
			for (int i = 0; i < 3; i++) {
				// Also moves the corner, since GetHashVert writes the snapped position back
				// through its argument.
				tri->hashVert[i] = GetHashVert(tri->v[i].xyz);
			}
		}
	}
}

// Gives the lowest and highest bin on each axis, both inclusive. The margin of one unit exceeds
// COLINEAR_EPSILON, so a vertex just outside the triangle's box is still looked at.
void HashBlocksForTri(const mapTri_t *tri, int blocks[2][3]) {
	zxBounds bounds;
	bounds.Clear();
	for (int i = 0; i < 3; i++) {
		bounds.AddPoint(tri->v[i].xyz);
	}
	for (int i = 0; i < 3; i++) {
		blocks[0][i] = ClampBin(ToGridInt((bounds[0][i] - 1.0f - hashBounds[0][i]) / hashScale[i]));
		blocks[1][i] = ClampBin(ToGridInt((bounds[1][i] + 1.0f - hashBounds[0][i]) / hashScale[i]));
	}
}

// The two halves, second then first, or none when the vertex lies on no edge or every split
// would fold the surface over.
mapTri_t *FixTriangleAgainstHashVert(const mapTri_t *tri, const hashVert_t *hv) {
	for (int i = 0; i < 3; i++) {
		// Comparing pointers is enough, since corners that snapped together share one record.
		if (tri->hashVert[i] == hv) {
			return nullptr;
		}
	}
	const zxVec3 &p = hv->v;
	for (int i = 0; i < 3; i++) {
		const int j = (i + 1) % 3;
		const zxDrawVert &v1 = tri->v[i];
		const zxDrawVert &v2 = tri->v[j];
		zxVec3 dir = v2.xyz - v1.xyz;
		const float len = dir.Normalize();
		const zxVec3 toVert = p - v1.xyz;
		const float d = toVert * dir;
		if (!(d > 0.0f && d < len)) {
			continue;
		}
		// For an edge from (0, 0, 0) to (8, 0, 0) and p at (2, 0.03125, 0), d is 2, the offset
		// 0.03125 is below the limit of 0.05625, and frac is 0.25.
		const zxVec3 off = toVert - dir * d;
		if (!(off.Length() < COLINEAR_EPSILON)) {
			continue;
		}
		const float frac = d / len;
		zxDrawVert split = {};
		// Takes the hashed position itself, not its projection on the edge, so the new corner
		// coincides with the one that caused the split.
		split.xyz = p;
		split.st = v1.st + (v2.st - v1.st) * frac;
		split.normal = v1.normal + (v2.normal - v1.normal) * frac;
		split.normal.Normalize();

		// Each half keeps the winding and the corner opposite the edge. Splitting edge 0 of (a, b,
		// c) at s gives (a, s, c) and (s, b, c).
		mapTri_t *first = CopyMapTri(tri);
		first->v[j] = split;
		first->hashVert[j] = hv;
		first->next = nullptr;
		mapTri_t *second = CopyMapTri(tri);
		second->v[i] = split;
		second->hashVert[i] = hv;
		second->next = first;

		zxPlane plane1;
		zxPlane plane2;
		plane1.FromPoints(first->hashVert[0]->v, first->hashVert[1]->v, first->hashVert[2]->v);
		plane2.FromPoints(second->hashVert[0]->v, second->hashVert[1]->v, second->hashVert[2]->v);
		if (plane1.Normal() * plane2.Normal() <= 0.0f) {
			FreeTri(first);
			FreeTri(second);
			continue;
		}
		return second;
	}
	return nullptr;
}

// The triangles that replace tri; none when the snap collapsed it.
mapTri_t *FixTriangleAgainstHash(const mapTri_t *tri) {
	if (tri->hashVert[0] == tri->hashVert[1] || tri->hashVert[0] == tri->hashVert[2] ||
	    tri->hashVert[1] == tri->hashVert[2]) {
		return nullptr;
	}
	// A copy, because the original stays in the group's list until FixGroupsAgainstHash frees it.
	mapTri_t *fixed = CopyMapTri(tri);
	fixed->next = nullptr;
	int blocks[2][3];
	HashBlocksForTri(tri, blocks);
	for (int x = blocks[0][0]; x <= blocks[1][0]; x++) {
		for (int y = blocks[0][1]; y <= blocks[1][1]; y++) {
			for (int z = blocks[0][2]; z <= blocks[1][2]; z++) {
				// Each vertex is tried on all the pieces made so far, so two vertexes on one edge
				// turn one triangle into two and then three.
				for (const hashVert_t *hv = hashVerts[x][y][z]; hv != nullptr; hv = hv->next) {
					mapTri_t *rebuilt = nullptr;
					mapTri_t *next = nullptr;
					for (mapTri_t *t = fixed; t != nullptr; t = next) {
						next = t->next;
						mapTri_t *halves = FixTriangleAgainstHashVert(t, hv);
						if (halves != nullptr) {
							FreeTri(t);
							halves->next->next = rebuilt;
							rebuilt = halves;
						} else {
							t->next = rebuilt;
							rebuilt = t;
						}
					}
					fixed = rebuilt;
				}
			}
		}
	}
	return fixed;
}

void FixGroupsAgainstHash(optimizeGroup_t *groups) {
	for (optimizeGroup_t *group = groups; group != nullptr; group = group->nextGroup) {
		if (GroupIsDiscrete(group)) {
			continue;
		}
		mapTri_t *head = nullptr;
		mapTri_t **tail = &head;
		for (const mapTri_t *tri = group->triList; tri != nullptr; tri = tri->next) {
			*tail = FixTriangleAgainstHash(tri);
			// Moves to the end of what was added, which may be no triangle, one or several; after
			// none, the next result takes the same slot.
			while (*tail != nullptr) {
				tail = &(*tail)->next;
			}
		}
		FreeTriList(group->triList);
		group->triList = head;
	}
}

// Every third vertex of each surface of the inlinable static models, placed in the world.
void HashStaticModelCorners() {
	for (int e = 1; e < dmapGlobals.num_entities; e++) {
		const zxMapEntity *mapEnt = dmapGlobals.uEntities[e].mapEntity;
		if (mapEnt == nullptr || zxStr::Icmp(mapEnt->epairs.GetString("classname"), "func_static") != 0) {
			continue;
		}
		const char *modelName = mapEnt->epairs.GetString("model");
		if (strstr(modelName, ".lwo") == nullptr && strstr(modelName, ".ase") == nullptr &&
		    strstr(modelName, ".ma") == nullptr) {
			continue;
		}
		const zxRenderModel *model = renderModelManager->FindModel(modelName);
		if (model == nullptr) {
			continue;
		}
		const zxMat3 axis = InlineAxis(mapEnt->epairs);
		const zxVec3 origin = mapEnt->epairs.GetVector("origin");
		for (int i = 0; i < model->NumSurfaces(); i++) {
			const srfTriangles_t *geo = model->Surface(i)->geometry;
			if (geo == nullptr) {
				continue;
			}
			for (int j = 0; j < geo->numVerts; j += 3) {
				zxVec3 v = geo->verts[j].xyz * axis + origin;
				// The returned record is not needed: being in the table is what makes map edges
				// split here. v is a local copy, so the model keeps its own vertexes.
				GetHashVert(v);
			}
		}
	}
}

bool GridNear(const int a[3], const int b[3]) {
	for (int i = 0; i < 3; i++) {
		// Two clamped coordinates may differ by 2^31, one more than an int holds.
		const int64_t d = static_cast<int64_t>(a[i]) - b[i];
		if (d < -1 || d > 1) {
			return false;
		}
	}
	return true;
}

} // namespace

// Finds or makes the record for a position and moves v onto it. SetHashBounds must have run, since
// the bins come from its values. The first near record in the bin wins, so the order of insertion
// matters: with 1.0 already stored, 1.02 falls on grid point 33, one step from 32, and becomes
// 1.0.
const hashVert_t *GetHashVert(zxVec3 &v) {
	numTotalVerts++;
	int iv[3];
	int block[3];
	for (int i = 0; i < 3; i++) {
		// Adding half a step before the floor rounds to the nearest point: 1.02 gives 33.14 and so
		// 33.
		iv[i] = ToGridInt(std::floor((v[i] + 0.5f / SNAP_FRACTIONS) * SNAP_FRACTIONS));
		// Positions outside the box, such as corners of a static model beyond the areas, go to the
		// outermost bins.
		block[i] = ClampBin(static_cast<int>((static_cast<int64_t>(iv[i]) - hashIntMins[i]) / hashIntScale[i]));
	}
	hashVert_t *&bin = hashVerts[block[0]][block[1]][block[2]];
	for (hashVert_t *hv = bin; hv != nullptr; hv = hv->next) {
		if (GridNear(hv->iv, iv)) {
			v = hv->v;
			return hv;
		}
	}
	hashVert_t *hv = static_cast<hashVert_t *>(Mem_ClearedAlloc(sizeof(hashVert_t)));
	for (int i = 0; i < 3; i++) {
		hv->iv[i] = iv[i];
		hv->v[i] = static_cast<float>(iv[i]) / SNAP_FRACTIONS;
	}
	hv->next = bin;
	bin = hv;
	numHashVerts++;
	v = hv->v;
	return hv;
}

// The hashVert pointers in the triangles dangle after this, so fixing must be finished.
void FreeTJunctionHash() {
	for (int x = 0; x < HASH_BINS; x++) {
		for (int y = 0; y < HASH_BINS; y++) {
			for (int z = 0; z < HASH_BINS; z++) {
				hashVert_t *next = nullptr;
				for (hashVert_t *hv = hashVerts[x][y][z]; hv != nullptr; hv = next) {
					next = hv->next;
					Mem_Free(hv);
				}
			}
		}
	}
	ClearHash();
}

int CountGroupListTris(const optimizeGroup_t *groups) {
	int count = 0;
	for (const optimizeGroup_t *group = groups; group != nullptr; group = group->nextGroup) {
		count += CountTriList(group->triList);
	}
	return count;
}

// The table is still filled on return, and the caller frees it, as FixEntityTjunctions does after
// each area.
void FixAreaGroupsTjunctions(optimizeGroup_t *groups) {
	if (dmapGlobals.noTJunc || groups == nullptr) {
		return;
	}
	common->VerbosePrintf("----- FixAreaGroupsTjunctions -----\n");
	common->VerbosePrintf("%6i triangles in\n", CountGroupListTris(groups));
	FreeTJunctionHash();
	zxBounds bounds;
	bounds.Clear();
	AddGroupsToBounds(groups, bounds);
	SetHashBounds(bounds);
	HashGroupVerts(groups);
	FixGroupsAgainstHash(groups);
	common->VerbosePrintf("%6i triangles out\n", CountGroupListTris(groups));
}

void FixEntityTjunctions(uEntity_t *e) {
	for (int a = 0; a < e->numAreas; a++) {
		FixAreaGroupsTjunctions(e->areas[a].groups);
		FreeTJunctionHash();
	}
}

void FixGlobalTjunctions(uEntity_t *e) {
	common->VerbosePrintf("----- FixGlobalTjunctions -----\n");
	FreeTJunctionHash();
	zxBounds bounds;
	bounds.Clear();
	for (int a = 0; a < e->numAreas; a++) {
		AddGroupsToBounds(e->areas[a].groups, bounds);
	}
	SetHashBounds(bounds);
	// All areas are hashed before the first is fixed, so a corner in one area can split an edge in
	// another.
	for (int a = 0; a < e->numAreas; a++) {
		HashGroupVerts(e->areas[a].groups);
	}
	// Done for the first entity alone. Model corners go in after the map's own, so a near map
	// corner keeps its position and the model's corner joins it.
	if (e == dmapGlobals.uEntities) {
		HashStaticModelCorners();
	}
	for (int a = 0; a < e->numAreas; a++) {
		FixGroupsAgainstHash(e->areas[a].groups);
	}
	FreeTJunctionHash();
}
