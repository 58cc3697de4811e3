// Map loading: the map file's entities become build entities with brushes (planes, materials,
// side windings), patch triangles and the lights of shadow precomputation and carving.

#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/GameInterface.h"
#include "renderer/Material.h"
#include "tools/compilers/dmap/Dmap.h"
#include "zxlib/Heap.h"
#include "zxlib/Str.h"

namespace {

const int CONTENTS_AREAPORTAL_FLAG = 0x40000;

// State of one load.
uBrush_t *buildBrush = nullptr;
// The entity being filled; AddPrimitive links to it, so ProcessMapEntity has to set it before any
// primitive is parsed.
uEntity_t *uEntity = nullptr;
int c_numMapPatches = 0;
int c_areaportals = 0;

bool PlaneIsFinite(const zxPlane &p) {
	return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && std::isfinite(p[3]);
}

void AddPrimitive(primitive_t *prim) {
	// Linking at the head makes the list run opposite to the order in the map.
	prim->next = uEntity->primitives;
	uEntity->primitives = prim;
}

// False when the brush goes: a mirrored pair of sides gives it no volume.
bool RemoveDuplicateBrushPlanes(uBrush_t *b) {
	side_t *sides = b->sides;
	for (int i = 1; i < b->numsides; i++) {
		for (int j = 0; j < i; j++) {
			if (sides[i].planenum == sides[j].planenum) {
				common->Printf("Entity %i, Brush %i: duplicate plane\n", b->entitynum, b->brushnum);
				// the later side goes
				for (int k = i + 1; k < b->numsides; k++) {
					// Closing the gap puts an untested side at index i, so i steps back to test it
					// too. With planes 4, 8, 4, 10 the third side goes, 10 moves to index 2 and is
					// compared next.
					sides[k - 1] = sides[k];
				}
				b->numsides--;
				i--;
				break;
			}
			// Numbers that differ in the lowest bit alone, such as 6 and 7, are the two facings of
			// one plane.
			if (sides[i].planenum == (sides[j].planenum ^ 1)) {
				common->Printf("Entity %i, Brush %i: mirrored plane\n", b->entitynum, b->brushnum);
				return false;
			}
		}
	}
	return true;
}

void SetBrushContents(uBrush_t *b) {
	b->opaque = true;
	b->contents = 0;
	b->contentShader = nullptr;
	if (b->numsides < 1) {
		return;
	}
	const zxMaterial *first = b->sides[0].material;
	b->contentShader = first;
	b->contents = first != nullptr ? first->GetContentFlags() : 0;
	for (int i = 1; i < b->numsides; i++) {
		const zxMaterial *m = b->sides[i].material;
		if (m == nullptr) {
			continue;
		}
		// Flags from all sides add up, so a single area-portal side makes the whole brush an
		// area-portal brush. Sides without a material add nothing.
		b->contents |= m->GetContentFlags();
		if (m->Coverage() != MC_OPAQUE) {
			b->opaque = false;
		}
	}
	if (b->contents & CONTENTS_AREAPORTAL_FLAG) {
		c_areaportals++;
	}
}

void FreeBuildBrushWindings() {
	for (int i = 0; i < buildBrush->numsides; i++) {
		delete buildBrush->sides[i].winding;
		// The build brush is used again for the next map brush, so no pointer to a freed winding
		// may stay in it.
		buildBrush->sides[i].winding = nullptr;
	}
}

// True when the build brush was kept.
bool FinishBrush() {
	if (!CreateBrushWindings(buildBrush)) {
		// outside the world, or no volume
		FreeBuildBrushWindings();
		return false;
	}
	// The entity count is raised before its primitives are parsed, so 1 means that the world is
	// being read.
	if ((buildBrush->contents & CONTENTS_AREAPORTAL_FLAG) && dmapGlobals.num_entities != 1) {
		common->Printf("Entity %i, Brush %i: areaportals only allowed in world\n", dmapGlobals.num_entities - 1,
					   buildBrush->brushnum);
		FreeBuildBrushWindings();
		return false;
	}
	uBrush_t *b = CopyBrush(buildBrush);
	FreeBuildBrushWindings();
	b->entitynum = dmapGlobals.num_entities - 1;
	b->brushnum = buildBrush->brushnum;
	// The loaded brush is its own original, so pieces later cut from it can lead back to these
	// sides, as FindSideForPortal needs.
	b->original = b;

	primitive_t *prim = static_cast<primitive_t *>(Mem_ClearedAlloc(sizeof(primitive_t)));
	prim->brush = b;
	AddPrimitive(prim);
	return true;
}

void ParseBrush(const zxMapBrush *mapBrush, int primitiveNum) {
	bool fixedDegeneracies = false;
	buildBrush->entitynum = dmapGlobals.num_entities - 1;
	buildBrush->brushnum = primitiveNum;
	// Has to come before the sides are written, because the build brush was allocated with room
	// for MAX_BUILD_SIDES and no more.
	if (mapBrush->GetNumSides() > MAX_BUILD_SIDES) {
		common->Printf("Entity %i, Brush %i: too many sides\n", buildBrush->entitynum, primitiveNum);
		return;
	}
	buildBrush->numsides = mapBrush->GetNumSides();
	for (int i = 0; i < mapBrush->GetNumSides(); i++) {
		const zxMapBrushSide *ms = mapBrush->GetSide(i);
		side_t *s = &buildBrush->sides[i];
		// Clears what the previous brush left, including its winding pointer, which was already
		// freed and set to null.
		memset(static_cast<void *>(s), 0, sizeof(*s));
		if (!PlaneIsFinite(ms->GetPlane())) {
			// no plane at all: the brush has no volume
			buildBrush->numsides = 0;
			return;
		}
		// The flag gathers over all sides of the brush, as FindFloatPlane sets it and does not
		// clear it.
		s->planenum = FindFloatPlane(ms->GetPlane(), &fixedDegeneracies);
		s->material = declManager->FindMaterial(ms->GetMaterial());
		ms->GetTextureVectors(s->texVec.v);
		// only the fraction of the offsets matters, and small offsets group better
		s->texVec.v[0][3] -= floorf(s->texVec.v[0][3]);
		// Taking away the floor leaves a value from 0 up to 1: 3.25 becomes 0.25 and -0.25 becomes
		// 0.75.
		s->texVec.v[1][3] -= floorf(s->texVec.v[1][3]);
	}
	if (!RemoveDuplicateBrushPlanes(buildBrush)) {
		return;
	}
	// Comes after duplicates are removed, so a dropped side adds no flags, and before FinishBrush,
	// which reads the contents to refuse area portals outside the world.
	SetBrushContents(buildBrush);
	if (!FinishBrush()) {
		return;
	}
	if (fixedDegeneracies && dmapGlobals.verboseentities) {
		common->Warning("brush %d has degenerate plane equations", primitiveNum);
	}
}

void ParsePatch(const zxMapPatch *patch, int primitiveNum) {
	c_numMapPatches++;
	const zxMaterial *mat = declManager->FindMaterial(patch->GetMaterial());

	// Subdivision works on a copy, so the patch in the map file stays as it was parsed.
	zxSurface_Patch *cp = new zxSurface_Patch(*patch);
	if (patch->GetExplicitlySubdivided()) {
		cp->SubdivideExplicit(patch->GetHorzSubdivisions(), patch->GetVertSubdivisions(), true, false);
	} else {
		cp->Subdivide(4.0f, 4.0f, -1.0f, true);
	}

	// A patch primitive has triangles and a null brush, which is how later code tells it from a
	// brush.
	primitive_t *prim = static_cast<primitive_t *>(Mem_ClearedAlloc(sizeof(primitive_t)));
	AddPrimitive(prim);
	// discrete surfaces keep to themselves
	const void *mergeGroup = mat != nullptr && mat->IsDiscrete() ? static_cast<const void *>(patch) : nullptr;
	const int *indexes = cp->GetIndexes();
	for (int i = 0; i + 2 < cp->GetNumIndexes(); i += 3) {
		mapTri_t *tri = AllocTri();
		// the patch's winding turned around
		tri->v[2] = (*cp)[indexes[i + 0]];
		// Indexes a, b, c are stored as b, c, a.
		tri->v[1] = (*cp)[indexes[i + 2]];
		tri->v[0] = (*cp)[indexes[i + 1]];
		tri->material = mat;
		// The address of the patch acts as a key unique to it, so triangles of two discrete
		// patches have different groups; ordinary patches share the null group.
		tri->mergeGroup = mergeGroup;
		tri->next = prim->tris;
		prim->tris = tri;
	}
	delete cp;
}

void ProcessMapEntity(zxMapEntity *mapEnt) {
	uEntity = &dmapGlobals.uEntities[dmapGlobals.num_entities];
	memset(static_cast<void *>(uEntity), 0, sizeof(*uEntity));
	uEntity->mapEntity = mapEnt;
	// Raised before the primitives are read, since they take their entity number as this count
	// minus one.
	dmapGlobals.num_entities++;

	for (int entityPrimitive = 0; entityPrimitive < mapEnt->GetNumPrimitives(); entityPrimitive++) {
		zxMapPrimitive *prim = mapEnt->GetPrimitive(entityPrimitive);
		if (prim->GetType() == zxMapPrimitive::TYPE_BRUSH) {
			ParseBrush(static_cast<zxMapBrush *>(prim), entityPrimitive);
		} else if (prim->GetType() == zxMapPrimitive::TYPE_PATCH && !dmapGlobals.noCurves) {
			ParsePatch(static_cast<zxMapPatch *>(prim), entityPrimitive);
		}
	}
	// The world keeps the zero origin from the clearing above.
	if (dmapGlobals.num_entities != 1) {
		uEntity->origin = mapEnt->epairs.GetVector("origin", "0 0 0");
	}
}

void CreateMapLights(const zxMapFile *dmapFile) {
	for (int i = 0; i < dmapFile->GetNumEntities(); i++) {
		const zxMapEntity *mapEnt = dmapFile->GetEntity(i);
		if (zxStr::Icmp(mapEnt->epairs.GetString("classname", ""), "light") != 0) {
			continue;
		}
		// such lights move at run time
		if (mapEnt->epairs.GetBool("noPrelight", "0")) {
			continue;
		}
		// Tested inside the loop, so a map without prelit lights loads with no game module
		// present.
		if (gameEdit == nullptr) {
			common->Error("%s has lights, and no game module is loaded to read them", dmapFile->GetName());
		}
		mapLight_t *light = new mapLight_t;
		// the light exactly as the game will make it
		gameEdit->ParseSpawnArgsToRenderLight(&mapEnt->epairs, &light->def.parms);
		// Needs the parameters parsed just above; FreeDMapFile releases what is derived here
		// before it deletes the light.
		R_DeriveLight(light->def);
		zxStr::Copynz(light->name, mapEnt->epairs.GetString("name", ""), sizeof(light->name));
		// in the list before any error, so that the run's end frees it
		dmapGlobals.mapLights.Append(light);
		if (light->name[0] == '\0') {
			common->Error("Light at (%f,%f,%f) didn't have a name", light->def.parms.origin[0],
						  light->def.parms.origin[1], light->def.parms.origin[2]);
		}
	}
}

} // namespace

int FindFloatPlane(const zxPlane &plane, bool *fixedDegeneracies) {
	// Degenerate values are repaired on a copy, so the caller's plane is not altered.
	zxPlane p = plane;
	const bool fixed = p.FixDegeneracies(0.01f);
	if (fixed && fixedDegeneracies != nullptr) {
		*fixedDegeneracies = true;
	}
	// Planes that agree within these tolerances share one number. This is what lets the rest of
	// the compiler compare planes by number, with the opposite facing found by flipping the lowest
	// bit.
	return dmapGlobals.mapPlanes.FindPlane(p, 0.00001f, 0.01f);
}

bool LoadDMapFile(const char *filename) {
	common->Printf("--- LoadDMapFile ---\n");
	common->Printf("loading %s\n", filename);

	// a map an earlier load left (a caller without the driver's end) goes first
	delete dmapGlobals.dmapFile;
	dmapGlobals.dmapFile = new zxMapFile;
	if (!dmapGlobals.dmapFile->Parse(filename, false, false)) {
		delete dmapGlobals.dmapFile;
		// Cleared so that the next load does not delete the same map twice.
		dmapGlobals.dmapFile = nullptr;
		common->Warning("Couldn't load map file: '%s'", filename);
		return false;
	}

	// Plane numbers handed out by an earlier load mean nothing from here on.
	dmapGlobals.mapPlanes.Clear();
	dmapGlobals.mapPlanes.SetGranularity(1024);

	dmapGlobals.num_entities = 0;
	c_numMapPatches = 0;
	c_areaportals = 0;
	const int numEntities = dmapGlobals.dmapFile->GetNumEntities();
	// Room for at least one entity keeps the size above zero for an empty map. The earlier array
	// is not released here, nor is the earlier build brush below, so FreeDMapFile has to run
	// between two loads.
	dmapGlobals.uEntities = static_cast<uEntity_t *>(
		Mem_ClearedAlloc(static_cast<int>(sizeof(uEntity_t)) * (numEntities > 0 ? numEntities : 1)));
	buildBrush = AllocBrush(MAX_BUILD_SIDES);

	for (int i = 0; i < numEntities; i++) {
		ProcessMapEntity(dmapGlobals.dmapFile->GetEntity(i));
	}

	// Runs after the entities are built, but reads the map file directly, so the lights do not
	// depend on the build entities.
	CreateMapLights(dmapGlobals.dmapFile);

	zxBounds mapBounds;
	mapBounds.Clear();
	int brushes = 0;
	int triSurfs = 0;
	if (dmapGlobals.num_entities > 0) {
		// Only the world's primitives are totalled; brushes of other entities affect neither the
		// counts nor the printed size.
		for (const primitive_t *prim = dmapGlobals.uEntities[0].primitives; prim != nullptr; prim = prim->next) {
			if (prim->brush != nullptr) {
				brushes++;
				mapBounds.AddBounds(prim->brush->bounds);
			} else if (prim->tris != nullptr) {
				triSurfs++;
			}
		}
	}

	common->Printf("%5i total world brushes\n", brushes);
	common->Printf("%5i total world triSurfs\n", triSurfs);
	common->Printf("%5i patches\n", c_numMapPatches);
	common->Printf("%5i entities\n", dmapGlobals.num_entities);
	common->Printf("%5i planes\n", dmapGlobals.mapPlanes.Num());
	common->Printf("%5i areaportals\n", c_areaportals);
	common->Printf("size: %5.0f,%5.0f,%5.0f to %5.0f,%5.0f,%5.0f\n", mapBounds[0][0], mapBounds[0][1], mapBounds[0][2],
				   mapBounds[1][0], mapBounds[1][1], mapBounds[1][2]);
	return true;
}

// Releases what a load and the later stages hung on the build entities, along with the lights. The
// parsed map file is not freed here; the entities merely point into it.
void FreeDMapFile() {
	if (buildBrush != nullptr) {
		// holds no winding unless a load ended half way
		FreeBrush(buildBrush);
		buildBrush = nullptr;
	}

	for (int i = 0; i < dmapGlobals.num_entities; i++) {
		uEntity_t *ent = &dmapGlobals.uEntities[i];
		FreeTree(ent->tree);
		primitive_t *nextPrim = nullptr;
		for (primitive_t *prim = ent->primitives; prim != nullptr; prim = nextPrim) {
			// Read before the primitive is freed below.
			nextPrim = prim->next;
			if (prim->brush != nullptr) {
				FreeBrush(prim->brush);
			}
			if (prim->tris != nullptr) {
				FreeTriList(prim->tris);
			}
			Mem_Free(prim);
		}
		if (ent->areas != nullptr) {
			// The areas are walked by the count FloodAreas stored, so that count must match the
			// array.
			for (int j = 0; j < ent->numAreas; j++) {
				FreeOptimizeGroupList(ent->areas[j].groups);
			}
			Mem_Free(ent->areas);
		}
	}
	Mem_Free(dmapGlobals.uEntities);
	dmapGlobals.uEntities = nullptr;
	// With the count at zero a repeated call finds no entities to walk.
	dmapGlobals.num_entities = 0;

	for (int i = 0; i < dmapGlobals.mapLights.Num(); i++) {
		mapLight_t *light = dmapGlobals.mapLights[i];
		R_FreeDerivedLight(light->def);
		delete light;
	}
	dmapGlobals.mapLights.Clear();
}
