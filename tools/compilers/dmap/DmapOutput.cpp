// The render-world file of a compiled map: one model per area of the world and per other
// entity with surfaces, the world's inter-area portals and its tree cut down to what
// separates areas, with the vertex welding that turns triangle lists into indexed surfaces.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "framework/Common.h"
#include "framework/File.h"
#include "framework/FileSystem.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "tools/compilers/dmap/Dmap.h"
#include "zxlib/Str.h"

// [SECTION] Numbers and vertex welding

void Write1DMatrix(zxFile *f, int count, const float *values) {
	// Values within 0.001 of a whole number are written as that number: 63.9996 becomes 64, while
	// 0.25 is written in full. The 2e9 limit keeps the cast inside the range of an int, and a
	// not-a-number value fails the comparison and takes the other branch.
	f->WriteFloatString("( ");
	for (int i = 0; i < count; i++) {
		const float v = values[i];
		const double rounded = std::floor(static_cast<double>(v) + 0.5);
		if (std::fabs(v - rounded) < 0.001 && std::fabs(rounded) < 2e9) {
			f->WriteFloatString("%i ", static_cast<int>(rounded));
		} else {
			f->WriteFloatString("%f ", v);
		}
	}
	f->WriteFloatString(") ");
}

namespace {

const float WELD_XYZ_EPSILON = 0.01f;
const float WELD_ST_EPSILON = 0.001f;
const float WELD_NORMAL_DOT = 0.999f;
// Twice the position tolerance, so a match always lies in a neighbouring cell.
const double WELD_CELL_SCALE = 50.0;

// The tolerance is per axis, and the negated comparisons make a not-a-number coordinate a
// mismatch. Matching is not transitive: x of 0, 0.008 and 0.016 match in neighbouring pairs but
// not end to end, so the result depends on the order in which vertexes arrive.
bool MatchVert(const zxDrawVert &a, const zxDrawVert &b) {
	for (int i = 0; i < 3; i++) {
		if (!(std::fabs(a.xyz[i] - b.xyz[i]) <= WELD_XYZ_EPSILON)) {
			return false;
		}
	}
	for (int i = 0; i < 2; i++) {
		if (!(std::fabs(a.st[i] - b.st[i]) <= WELD_ST_EPSILON)) {
			return false;
		}
	}
	const zxVec3 zero(0.0f, 0.0f, 0.0f);
	// Two missing normals agree, but their product is 0 and would fail the test below. One missing
	// normal against a real one does fail it.
	if (a.normal == zero && b.normal == zero) {
		return true;
	}
	return a.normal * b.normal >= WELD_NORMAL_DOT;
}

srfTriangles_t *AllocForTris(const mapTri_t *tris) {
	// Room for the worst case, where no two corners are shared. The callers set the counts
	// actually used.
	const int count = CountTriList(tris);
	srfTriangles_t *uTri = R_AllocStaticTriSurf();
	R_AllocStaticTriSurfVerts(uTri, count * 3);
	R_AllocStaticTriSurfIndexes(uTri, count * 3);
	return uTri;
}

// Keeps only what the file holds.
zxDrawVert WeldedVert(const zxDrawVert &v) {
	zxDrawVert out;
	memset(&out, 0, sizeof(out));
	out.xyz = v.xyz;
	out.st = v.st;
	out.normal = v.normal;
	return out;
}

int64_t WeldCell(float x) {
	// Cells are 0.02 wide. 0.999 scales to 49.95 and falls in cell 49, 1.005 scales to 50.25 and
	// falls in cell 50: the two are 0.006 apart, may match, and sit in neighbouring cells.
	const double scaled = static_cast<double>(x) * WELD_CELL_SCALE;
	// far or not a number: one cell of its own (with room for its neighbours' numbers), where
	// nothing but itself can match
	if (!(std::fabs(scaled) < 1e15)) {
		return INT64_MIN / 4;
	}
	return static_cast<int64_t>(std::floor(scaled));
}

uint32_t CellHash(int64_t x, int64_t y, int64_t z) {
	// Unsigned arithmetic, so negative cells and overflow wrap in a defined way. Two cells with
	// the same hash do no harm, as ShareMapTriVerts compares the cell numbers too.
	uint64_t h = static_cast<uint64_t>(x) * 0x9E3779B97F4A7C15ull;
	h ^= static_cast<uint64_t>(y) * 0xC2B2AE3D27D4EB4Full + (h >> 29);
	h ^= static_cast<uint64_t>(z) * 0x165667B19E3779F9ull + (h >> 32);
	return static_cast<uint32_t>(h ^ (h >> 31));
}

} // namespace

// Compares each corner with the vertexes kept so far and takes the first match, so the time grows
// with corners times vertexes. ShareMapTriVerts picks the same vertexes through a hash.
srfTriangles_t *ShareMapTriVertsLinear(const mapTri_t *tris) {
	srfTriangles_t *uTri = AllocForTris(tris);
	int numVerts = 0;
	int numIndexes = 0;
	for (const mapTri_t *tri = tris; tri != nullptr; tri = tri->next) {
		for (int i = 0; i < 3; i++) {
			const zxDrawVert &dv = tri->v[i];
			int j = 0;
			while (j < numVerts && !MatchVert(uTri->verts[j], dv)) {
				j++;
			}
			if (j == numVerts) {
				uTri->verts[numVerts++] = WeldedVert(dv);
			}
			uTri->indexes[numIndexes++] = j;
		}
	}
	uTri->numVerts = numVerts;
	uTri->numIndexes = numIndexes;
	return uTri;
}

srfTriangles_t *ShareMapTriVerts(const mapTri_t *tris) {
	srfTriangles_t *uTri = AllocForTris(tris);
	const int maxVerts = CountTriList(tris) * 3;
	// A power of two lets the mask stand in for a remainder: 6 corners give 8 buckets and a mask
	// of 7. An empty list still gets one bucket, with a mask of 0.
	uint32_t hashSize = 1;
	while (hashSize < static_cast<uint32_t>(maxVerts)) {
		hashSize <<= 1;
	}
	const uint32_t mask = hashSize - 1;
	std::vector<int> heads(hashSize, -1);
	std::vector<int> chain(static_cast<size_t>(maxVerts), -1);
	std::vector<int64_t> cells(static_cast<size_t>(maxVerts) * 3);
	int numVerts = 0;
	int numIndexes = 0;
	for (const mapTri_t *tri = tris; tri != nullptr; tri = tri->next) {
		for (int i = 0; i < 3; i++) {
			const zxDrawVert &dv = tri->v[i];
			int64_t c[3];
			for (int k = 0; k < 3; k++) {
				c[k] = WeldCell(dv.xyz[k]);
			}
			// the lowest-numbered match among the neighbouring cells is the linear search's
			int best = -1;
			for (int dx = -1; dx <= 1; dx++) {
				for (int dy = -1; dy <= 1; dy++) {
					for (int dz = -1; dz <= 1; dz++) {
						const int64_t n[3] = { c[0] + dx, c[1] + dy, c[2] + dz };
						for (int j = heads[CellHash(n[0], n[1], n[2]) & mask]; j >= 0; j = chain[j]) {
							const int64_t *cj = &cells[static_cast<size_t>(j) * 3];
							// A bucket can hold vertexes of other cells, so the cell is compared
							// first. Chains run from newest to oldest, so the first match found
							// need not be the lowest number and the search has to go on.
							if (cj[0] == n[0] && cj[1] == n[1] && cj[2] == n[2] && (best < 0 || j < best) &&
								MatchVert(uTri->verts[j], dv)) {
								best = j;
							}
						}
					}
				}
			}
			if (best < 0) {
				best = numVerts++;
				uTri->verts[best] = WeldedVert(dv);
				// The cell belongs to the corner whose position was stored. Corners welded to it
				// later leave both as they are, so the vertex stays findable where it was filed.
				memcpy(&cells[static_cast<size_t>(best) * 3], c, sizeof(c));
				const uint32_t h = CellHash(c[0], c[1], c[2]) & mask;
				chain[best] = heads[h];
				heads[h] = best;
			}
			uTri->indexes[numIndexes++] = best;
		}
	}
	uTri->numVerts = numVerts;
	uTri->numIndexes = numIndexes;
	return uTri;
}

// [SECTION] Models

namespace {

// The file keeps names between double quotes with no escapes.
void CheckQuotable(const char *what, const char *name) {
	// Checked before the name is written, since a quote or a line break inside it would end the
	// string early for whoever reads the file.
	if (strchr(name, '"') != nullptr || strchr(name, '\n') != nullptr) {
		common->Error("%s '%s' cannot be written into %s.proc: it holds a quote or a line break", what, name,
					  dmapGlobals.mapFileBase);
	}
}

// 18 a line.
void WriteIndexes(zxFile *f, const srfTriangles_t *tri) {
	for (int i = 0; i < tri->numIndexes; i++) {
		f->WriteFloatString("%i ", static_cast<int>(tri->indexes[i]));
		if (i % 18 == 17) {
			f->WriteFloatString("\n");
		}
	}
	if (tri->numIndexes % 18 != 0) {
		f->WriteFloatString("\n");
	}
}

void WriteUTriangles(zxFile *f, const srfTriangles_t *uTris) {
	f->WriteFloatString("/* numVerts = */ %i /* numIndexes = */ %i\n", uTris->numVerts, uTris->numIndexes);
	for (int i = 0; i < uTris->numVerts; i++) {
		const zxDrawVert &dv = uTris->verts[i];
		// Eight numbers a vertex: position, texture coordinates, normal. Three vertexes go on a
		// line.
		const float vec[8] = { dv.xyz[0], dv.xyz[1], dv.xyz[2], dv.st[0], dv.st[1], dv.normal[0], dv.normal[1], dv.normal[2] };
		Write1DMatrix(f, 8, vec);
		if (i % 3 == 2) {
			f->WriteFloatString("\n");
		}
	}
	if (uTris->numVerts % 3 != 0) {
		f->WriteFloatString("\n");
	}
	WriteIndexes(f, uTris);
}

// The plane plays no part, so groups on different planes can end up in one surface.
bool GroupsAreSurfaceCompatible(const optimizeGroup_t *a, const optimizeGroup_t *b) {
	return a->material == b->material && a->mergeGroup == b->mergeGroup;
}

// The number goes into the model's header before the surfaces are written, so it has to follow the
// same rules as the loop in WriteOutputSurfaces: empty groups do not count, and compatible ones
// count once. Filled groups with materials A, B, A and one merge group give 2.
int CountUniqueShaders(const optimizeGroup_t *groups) {
	int count = 0;
	for (const optimizeGroup_t *a = groups; a != nullptr; a = a->nextGroup) {
		if (a->triList == nullptr) {
			continue;
		}
		bool seen = false;
		for (const optimizeGroup_t *b = groups; b != a && !seen; b = b->nextGroup) {
			seen = b->triList != nullptr && GroupsAreSurfaceCompatible(a, b);
		}
		count += seen ? 0 : 1;
	}
	return count;
}

void WriteOutputSurfaces(zxFile *f, int entityNum, int areaNum) {
	const uEntity_t *entity = &dmapGlobals.uEntities[entityNum];
	const uArea_t *area = &entity->areas[areaNum];
	const int numSurfaces = CountUniqueShaders(area->groups);
	if (entityNum == 0) {
		f->WriteFloatString("model { /* name = */ \"_area%i\" /* numSurfaces = */ %i\n\n", areaNum, numSurfaces);
	} else {
		const char *name = entity->mapEntity->epairs.GetString("name");
		// The world's models are named by area number; another entity's model can be referred to
		// by its name alone, so an empty name stops the compile.
		if (name[0] == '\0') {
			common->Error("Entity %i has surfaces, but no name key", entityNum);
		}
		CheckQuotable("entity name", name);
		f->WriteFloatString("model { /* name = */ \"%s\" /* numSurfaces = */ %i\n\n", name, numSurfaces);
	}
	for (optimizeGroup_t *group = area->groups; group != nullptr; group = group->nextGroup) {
		// The marks stay on the groups after a call, so old ones have to be cleared or their
		// surfaces would be skipped.
		group->surfaceEmited = false;
	}
	int surfaceNum = 0;
	for (optimizeGroup_t *group = area->groups; group != nullptr; group = group->nextGroup) {
		if (group->surfaceEmited) {
			continue;
		}
		mapTri_t *ambient = nullptr;
		for (optimizeGroup_t *groupStep = group; groupStep != nullptr; groupStep = groupStep->nextGroup) {
			if (groupStep->surfaceEmited || !GroupsAreSurfaceCompatible(group, groupStep)) {
				continue;
			}
			groupStep->surfaceEmited = true;
			// Merges a copy, so the groups keep their own triangles and the merged list can be
			// freed on its own.
			ambient = MergeTriLists(ambient, CopyTriList(groupStep->triList));
		}
		// All the groups of this kind were empty. CountUniqueShaders did not count them either.
		if (ambient == nullptr) {
			continue;
		}
		if (surfaceNum >= numSurfaces) {
			FreeTriList(ambient);
			common->Error("WriteOutputSurfaces: surfaceNum >= numSurfaces");
		}
		const char *materialName = ambient->material->GetName();
		if (strchr(materialName, '"') != nullptr || strchr(materialName, '\n') != nullptr) {
			// CheckQuotable will raise the error for this name and not come back, so the list is
			// freed first.
			FreeTriList(ambient);
			CheckQuotable("material", materialName);
		}
		f->WriteFloatString("/* surface %i */ { ", surfaceNum);
		surfaceNum++;
		f->WriteFloatString("\"%s\" ", materialName);
		srfTriangles_t *uTri = ShareMapTriVerts(ambient);
		FreeTriList(ambient);
		R_RangeCheckIndexes(uTri);
		// The silhouette indexes serve the steps in between and are freed before writing;
		// WriteUTriangles puts out just vertexes and ordinary indexes.
		R_CreateSilIndexes(uTri);
		R_RemoveDegenerateTriangles(uTri);
		R_FreeStaticTriSurfSilIndexes(uTri);
		WriteUTriangles(f, uTri);
		R_FreeStaticTriSurf(uTri);
		f->WriteFloatString("}\n\n");
	}
	f->WriteFloatString("}\n\n");
}

// [SECTION] Portals and nodes

void WriteOutputPortals(zxFile *f) {
	f->WriteFloatString("interAreaPortals { /* numAreas = */ %i /* numIAP = */ %i\n\n",
						dmapGlobals.uEntities[0].numAreas, numInterAreaPortals);
	f->WriteFloatString("/* interAreaPortal format is: numPoints positiveSideArea negativeSideArea ( point) ... */\n");
	for (int i = 0; i < numInterAreaPortals; i++) {
		const interAreaPortal_t &iap = interAreaPortals[i];
		const zxWinding *w = iap.side->winding;
		f->WriteFloatString("/* iap %i */ %i %i %i ", i, w->GetNumPoints(), iap.area0, iap.area1);
		for (int j = 0; j < w->GetNumPoints(); j++) {
			const zxVec3 p = (*w)[j].ToVec3();
			Write1DMatrix(f, 3, p.ToFloatPtr());
		}
		f->WriteFloatString("\n");
	}
	f->WriteFloatString("}\n\n");
}

// Returns the one area a subtree lies in, with -1 for solid, or -2 when it holds several. Children
// are done first, so a merge can travel upwards: two leaves of area 3 make their parent a leaf of
// area 3, which can then merge with its own sibling.
int PruneNodes_r(node_t *node) {
	if (node->planenum == -1) {
		return node->area;
	}
	const int a1 = PruneNodes_r(node->children[0]);
	const int a2 = PruneNodes_r(node->children[1]);
	// Two mixed children both return -2; without the second test they would look equal and the
	// node would be collapsed.
	if (a1 != a2 || a1 == -2) {
		return -2;
	}
	FreeTreeBelow(node);
	node->planenum = -1;
	node->area = a1;
	node->opaque = a1 == -1;
	return a1;
}

// Parent first, then the child 0 side, then the child 1 side, with the root at 0. Leaves get no
// number. The return value is the next free number, which for the root call is also the node
// count.
int NumberNodes_r(node_t *node, int nextNumber) {
	if (node->planenum == -1) {
		return nextNumber;
	}
	node->nodeNumber = nextNumber++;
	nextNumber = NumberNodes_r(node->children[0], nextNumber);
	return NumberNodes_r(node->children[1], nextNumber);
}

int ChildNumber(const node_t *child) {
	if (child->planenum != -1) {
		return child->nodeNumber;
	}
	// Solid can use 0 because the root holds that number and is nobody's child. Area 0 becomes -1
	// and area 2 becomes -3, so areas never collide with solid or with nodes.
	return child->area == -1 ? 0 : -1 - child->area;
}

void WriteNode_r(zxFile *f, const node_t *node) {
	const int child[2] = { ChildNumber(node->children[0]), ChildNumber(node->children[1]) };
	f->WriteFloatString("/* node %i */ ", node->nodeNumber);
	Write1DMatrix(f, 4, dmapGlobals.mapPlanes[node->planenum].ToFloatPtr());
	f->WriteFloatString("%i %i\n", child[0], child[1]);
	// Goes down in the order NumberNodes_r counted, so the lines come out as node 0, 1, 2 and so
	// on. Leaves are fully described by their number in the parent's line.
	for (int i = 0; i < 2; i++) {
		if (child[i] > 0) {
			WriteNode_r(f, node->children[i]);
		}
	}
}

void WriteOutputNodes(zxFile *f, node_t *node) {
	int numNodes = 0;
	if (node->planenum != -1) {
		// Changes the tree itself: nodes below a merged one are freed, and even the root can turn
		// into a leaf, which is why planenum is tested again below.
		PruneNodes_r(node);
		numNodes = NumberNodes_r(node, 0);
	}
	f->WriteFloatString("nodes { /* numNodes = */ %i\n\n", numNodes);
	f->WriteFloatString("/* node format is: ( planeVector ) positiveChild negativeChild */\n");
	f->WriteFloatString("/* a child number of 0 is an opaque, solid area */\n");
	f->WriteFloatString("/* negative child numbers are areas: (-1-child) */\n");
	if (node->planenum == -1) {
		f->WriteFloatString("/* node 0 */ ( 0 0 0 0 ) -1 -1\n");
	} else {
		WriteNode_r(f, node);
	}
	f->WriteFloatString("}\n\n");
}

// An entity other than the world keeps one model: the groups of its other areas go.
void KeepFirstArea(uEntity_t *entity) {
	for (int i = 1; i < entity->numAreas; i++) {
		FreeOptimizeGroupList(entity->areas[i].groups);
		// Cleared so that the freed groups cannot be reached through the area again.
		entity->areas[i].groups = nullptr;
	}
	entity->numAreas = 1;
}

void WriteOutputEntity(zxFile *f, int entityNum) {
	uEntity_t *entity = &dmapGlobals.uEntities[entityNum];
	if (entityNum != 0 && entity->numAreas > 1) {
		KeepFirstArea(entity);
	}
	for (int i = 0; entity->areas != nullptr && i < entity->numAreas; i++) {
		WriteOutputSurfaces(f, entityNum, i);
	}
	// With a single area there is nothing to separate, so neither section is written.
	if (entityNum == 0 && entity->numAreas > 1) {
		WriteOutputPortals(f);
		WriteOutputNodes(f, entity->tree->headnode);
	}
}

void WriteShadowTriangles(zxFile *f, const mapLight_t *light) {
	CheckQuotable("light name", light->name);
	const srfTriangles_t *tri = light->shadowTris;
	f->WriteFloatString("shadowModel { /* name = */ \"_prelight_%s\"\n\n", light->name);
	f->WriteFloatString("/* numVerts = */ %i /* noCaps = */ %i /* noFrontCaps = */ %i /* numIndexes = */ %i "
						"/* planeBits = */ %i\n",
						tri->numVerts, tri->numShadowIndexesNoCaps, tri->numShadowIndexesNoFrontCaps, tri->numIndexes,
						tri->shadowCapPlaneBits);
	for (int i = 0; i < tri->numVerts; i++) {
		// Three numbers a vertex, five vertexes a line.
		Write1DMatrix(f, 3, tri->shadowVertexes[i].xyz.ToFloatPtr());
		if (i % 5 == 4) {
			f->WriteFloatString("\n");
		}
	}
	if (tri->numVerts % 5 != 0) {
		f->WriteFloatString("\n");
	}
	WriteIndexes(f, tri);
	f->WriteFloatString("}\n\n");
}

// Closes the file on every way out; a file left incomplete is removed.
class procFileGuard {
public:
	// The number of exceptions in flight is remembered, so the destructor can tell unwinding that
	// began during its lifetime from one already under way when it was made.
	procFileGuard(zxFile *f, const zxStr &osPath) : file(f), path(osPath), exceptions(std::uncaught_exceptions()) {}
	~procFileGuard() {
		if (file != nullptr) {
			// Closing comes before removing, because some systems refuse to delete a file that is
			// still open.
			fileSystem->CloseFile(file);
		}
		if (std::uncaught_exceptions() > exceptions) {
			remove(path.c_str());
		}
	}
	void Close() {
		fileSystem->CloseFile(file);
		// Tells the destructor that the file is closed already.
		file = nullptr;
	}

private:
	zxFile *file;
	zxStr path;
	int exceptions;
};

} // namespace

void WriteOutputEntities(zxFile *f) {
	f->WriteFloatString("%s\n\n", "mapProcFile003");
	// Counts down, so the world, entity 0, comes after the other entities.
	for (int i = dmapGlobals.num_entities - 1; i >= 0; i--) {
		if (dmapGlobals.uEntities[i].primitives != nullptr) {
			WriteOutputEntity(f, i);
		}
	}
	for (int i = 0; i < dmapGlobals.mapLights.Num(); i++) {
		mapLight_t *light = dmapGlobals.mapLights[i];
		if (light->shadowTris == nullptr) {
			continue;
		}
		WriteShadowTriangles(f, light);
		// The shadow triangles are used up by writing, so a second call would find none.
		R_FreeStaticTriSurf(light->shadowTris);
		light->shadowTris = nullptr;
	}
}

void WriteOutputFile() {
	common->Printf("----- WriteOutputFile -----\n");
	const zxStr name = va("%s.proc", dmapGlobals.mapFileBase);
	// The text goes to a side file that takes the final name at the very end, so a compile that
	// fails halfway leaves an existing .proc file as it was.
	const zxStr partName = va("%s.proc.part", dmapGlobals.mapFileBase);
	common->Printf("writing %s\n", name.c_str());
	zxFile *f = fileSystem->OpenFileWrite(partName.c_str(), "fs_devpath");
	if (f == nullptr) {
		common->Error("Error opening %s", name.c_str());
	}
	const zxStr partPath = fileSystem->RelativePathToOSPath(partName.c_str(), "fs_devpath");
	const zxStr path = fileSystem->RelativePathToOSPath(name.c_str(), "fs_devpath");
	procFileGuard guard(f, partPath);
	WriteOutputEntities(f);
	// Closed explicitly so that the contents are written out before the rename; the guard's
	// destructor would run too late for that.
	guard.Close();
	if (rename(partPath.c_str(), path.c_str()) != 0) {
		remove(partPath.c_str());
		common->Error("Error opening %s", name.c_str());
	}
}
