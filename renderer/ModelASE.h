#ifndef NORV_RENDERER_MODELASE_H
#define NORV_RENDERER_MODELASE_H

// The ASCII scene export of a modelling package, read into materials and objects, each
// object one mesh with optional animation frames. The static model turns the record into
// surfaces (ConvertASEToModelSurfaces); other formats' converters may build the same record.

#include <ctime>

#include "zxlib/containers/List.h"
#include "zxlib/math/Simd.h"
#include "zxlib/math/Vector.h"

struct aseFace_t {
	int vertexNum[3];
	int tVertexNum[3];
	zxVec3 faceNormal;
	zxVec3 vertexNormals[3];
	byte vertexColors[3][4];
};

// The arrays hold exactly their counts: a count announced again resizes its array, and
// entries past a count are refused.
struct aseMesh_t {
	int timeValue;
	int numVertexes;
	int numTVertexes;
	int numCVertexes;
	int numFaces;
	int numTVFaces;
	int numCVFaces;
	zxVec3 transform[4]; // the node's rows; only the object's own mesh has them
	bool colorsParsed;
	bool normalsParsed;
	zxVec3 *vertexes;
	zxVec2 *tvertexes;
	zxVec3 *cvertexes; // colours 0..1
	aseFace_t *faces;
};

struct aseMaterial_t {
	char name[128]; // the diffuse bitmap, relative to the game folders
	float uOffset, vOffset;
	float uTiling, vTiling;
	float angle;
};

struct aseObject_t {
	char name[128];
	int materialRef; // not checked against the material list
	aseMesh_t mesh;
	zxList<aseMesh_t *> frames;
};

struct aseModel_t {
	time_t timeStamp;
	zxList<aseMaterial_t *> materials;
	zxList<aseObject_t *> objects;
};

// The largest count a mesh may announce; past it the file is refused before anything is
// allocated for it.
const int ASE_MAX_COUNT = 1 << 20;

// Null when the file cannot be read. A malformed file raises Error (nothing is kept).
aseModel_t *ASE_Load(const char *fileName);
// Never null; the text ends at its zero byte.
aseModel_t *ASE_Parse(const char *buffer, bool verbose);
void ASE_Free(aseModel_t *ase);

// Records for another format's converter: zero-filled, lists sized as the reader sizes them.
aseModel_t *ASE_NewModel();
aseMaterial_t *ASE_NewMaterial();
aseObject_t *ASE_NewObject();

#endif
