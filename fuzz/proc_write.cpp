// The render-world file as the map compiler writes it: the input is read as a world of one
// to four areas, a few dozen triangles in their groups and a small tree over the areas; the
// triangles are welded both ways (the hash of position cells must give what the search of
// every vertex gives), the file is written into memory, and the collision model's reader of
// its node block must build a small map against it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "cm/CollisionModel_local.h"
#include "framework/DeclManager.h"
#include "framework/File.h"
#include "fuzz/support/FuzzCollision.h"
#include "fuzz/support/FuzzHost.h"
#include "renderer/Model.h"
#include "renderer/RenderLocal.h"
#include "tests/support/TestFileSystem.h"
#include "tools/compilers/dmap/Dmap.h"
#include "zxlib/Heap.h"
#include "zxlib/MapFile.h"

namespace {

class zxByteReader {
public:
	zxByteReader(const uint8_t *d, size_t n) : data(d), size(n) {}
	int Next() { return pos < size ? data[pos++] : -1; }
	bool Empty() const { return pos >= size; }

private:
	const uint8_t *data;
	size_t size;
	size_t pos = 0;
};

const int MAX_TRIS = 64;
const int MAX_DEPTH = 6;

// A byte as a coordinate: a coarse grid, so vertices meet and weld.
float Coord(int b) {
	return static_cast<float>(static_cast<int8_t>(b)) * 4.0f + static_cast<float>(b & 3) * 0.004f;
}

node_t *MakeTree(zxByteReader &in, int numAreas, int depth) {
	node_t *node = AllocNode();
	const int b = in.Next();
	if (b < 0 || depth == MAX_DEPTH || (b & 1) == 0) {
		node->planenum = -1;
		node->area = b < 0 ? 0 : (b >> 1) % (numAreas + 1) - 1;
		node->opaque = node->area == -1;
		return node;
	}
	zxVec3 normal(0, 0, 0);
	normal[(b >> 1) % 3] = (b & 8) != 0 ? 1.0f : -1.0f;
	if ((b & 16) != 0) {
		normal[((b >> 1) + 1) % 3] = 0.5f;
		normal.Normalize();
	}
	const int d = in.Next();
	node->planenum = FindFloatPlane(zxPlane(normal[0], normal[1], normal[2], Coord(d < 0 ? 0 : d)));
	node->children[0] = MakeTree(in, numAreas, depth + 1);
	node->children[1] = MakeTree(in, numAreas, depth + 1);
	return node;
}

void MakeWorld(zxByteReader &in, const zxMaterial *materials[2]) {
	ResetDmapGlobals();
	zxStr::Copynz(dmapGlobals.mapFileBase, "maps/fuzz", sizeof(dmapGlobals.mapFileBase));
	const int numAreas = 1 + (in.Next() & 3);
	dmapGlobals.num_entities = 1;
	dmapGlobals.uEntities = static_cast<uEntity_t *>(Mem_ClearedAlloc(sizeof(uEntity_t)));
	uEntity_t &world = dmapGlobals.uEntities[0];
	world.numAreas = numAreas;
	world.areas = static_cast<uArea_t *>(Mem_ClearedAlloc(sizeof(uArea_t) * numAreas));
	world.primitives = static_cast<primitive_t *>(Mem_ClearedAlloc(sizeof(primitive_t)));
	const int numTris = in.Next() % (MAX_TRIS + 1);
	for (int t = 0; t < numTris && !in.Empty(); t++) {
		const int kind = in.Next() & 0xff;
		mapTri_t *tri = AllocTri();
		tri->material = materials[kind & 1];
		// a merge group of its own token, or none
		tri->mergeGroup = (kind & 2) != 0 ? &materials[kind & 1] : nullptr;
		for (int k = 0; k < 3; k++) {
			zxDrawVert &v = tri->v[k];
			v.xyz = zxVec3(Coord(in.Next()), Coord(in.Next()), Coord(in.Next()));
			v.st = zxVec2(static_cast<float>(kind >> 5) * 0.25f, static_cast<float>(k));
			v.normal = (kind & 4) != 0 ? zxVec3(0, 0, 1) : zxVec3(0, 0, -1);
		}
		textureVectors_t texVec = {};
		texVec.v[0][3] = static_cast<float>((kind >> 3) & 3) * 0.003f;
		AddTriListToArea(&world, tri, (kind >> 2) & 3, (kind >> 4) % numAreas, &texVec);
	}
	world.tree = AllocTree();
	world.tree->headnode = numAreas > 1 ? MakeTree(in, numAreas, 0) : AllocNode();
	if (numAreas == 1) {
		world.tree->headnode->planenum = -1;
	}
	numInterAreaPortals = 0;
}

bool SameSurface(const srfTriangles_t *a, const srfTriangles_t *b) {
	if (a->numVerts != b->numVerts || a->numIndexes != b->numIndexes) {
		return false;
	}
	for (int i = 0; i < a->numIndexes; i++) {
		if (a->indexes[i] != b->indexes[i] || a->indexes[i] >= static_cast<glIndex_t>(a->numVerts)) {
			return false;
		}
	}
	for (int i = 0; i < a->numVerts; i++) {
		if (!(a->verts[i].xyz == b->verts[i].xyz)) {
			return false;
		}
	}
	return true;
}


} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 4096) {
		return 0;
	}
	zxTestFileSystem &fs = FuzzInputAsFile("maps/input.bin", data, size);
	fileSystem = &fs;
	static std::unique_ptr<zxMapFile> map;
	static const zxMaterial *materials[2];
	if (!map) {
		FuzzStartCollisionMaterials(fs);
		R_InitTriSurfData();
		atexit([] { R_ShutdownTriSurfData(); });
		map = FuzzBoxesMap(fs);
		materials[0] = declManager->FindMaterial("textures/solid");
		materials[1] = declManager->FindMaterial("textures/cm/water");
	}

	zxByteReader in(data, size);
	MakeWorld(in, materials);
	// both welds of every group's list give one surface
	for (int a = 0; a < dmapGlobals.uEntities[0].numAreas; a++) {
		for (const optimizeGroup_t *g = dmapGlobals.uEntities[0].areas[a].groups; g != nullptr; g = g->nextGroup) {
			srfTriangles_t *hashed = ShareMapTriVerts(g->triList);
			srfTriangles_t *linear = ShareMapTriVertsLinear(g->triList);
			FuzzCheck(SameSurface(hashed, linear));
			R_FreeStaticTriSurf(hashed);
			R_FreeStaticTriSurf(linear);
		}
	}
	zxFile_Memory out("maps/room.proc");
	WriteOutputEntities(&out);
	const std::string text(out.GetDataPtr(), static_cast<size_t>(out.Length()));
	FreeDMapFile();
	dmapGlobals.mapPlanes.Clear();
	FuzzCheck(text.compare(0, 16, "mapProcFile003\n\n") == 0);

	fs.AddFile("maps/room.proc", text);
	zxCollisionModelManagerLocal &cm = collisionModelManagerLocal;
	cm.FreeMap();
	fs.RemoveFile("maps/room.cm");
	try {
		cm.LoadMap(map.get());
	} catch (const zxException &) {
		FuzzCheck(false);
	}
	FuzzCheck(cm.IsLoaded() && cm.GetNumModels() == 1);
	cm.FreeMap();
	return 0;
}
