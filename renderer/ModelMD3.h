#ifndef NORV_RENDERER_MODELMD3_H
#define NORV_RENDERER_MODELMD3_H

// The vertex-animated model: every surface holds its positions once a frame as 16-bit
// integers; a snapshot blends two frames chosen by the entity's shader parameters.

#include "renderer/ModelStatic.h"

const int MD3_VERSION = 15;
const int MD3_MAX_VERTS = 1000;
const int MD3_MAX_TRIANGLES = 2000;
const float MD3_XYZ_SCALE = 1.0f / 64.0f;

const int SHADERPARM_MD3_FRAME = 8;
const int SHADERPARM_MD3_LASTFRAME = 9;
const int SHADERPARM_MD3_BACKLERP = 10;

// The file's records, little-endian, in the order they are written.
struct md3Frame_t {
	zxVec3 bounds[2];
	zxVec3 localOrigin;
	float radius;
	char name[16];
};

struct md3Tag_t {
	char name[64];
	zxVec3 origin;
	zxVec3 axis[3];
};

struct md3Shader_t {
	char name[64];
	int shaderIndex; // into the model's shaders, -1 for none
};

struct md3Triangle_t {
	int indexes[3];
};

struct md3St_t {
	float st[2];
};

struct md3XyzNormal_t {
	short xyz[3];
	short normal;
};

// Offsets count from the start of the surface; the next surface starts at ofsEnd.
struct md3Surface_t {
	int ident;
	char name[64];
	int flags;
	int numFrames;
	int numShaders;
	int numVerts;
	int numTriangles;
	int ofsTriangles;
	int ofsShaders;
	int ofsSt;
	int ofsXyzNormals;
	int ofsEnd;
};

// Offsets count from the start of the file; ofsEnd is the size of the data.
struct md3Header_t {
	int ident;
	int version;
	char name[64];
	int flags;
	int numFrames;
	int numTags;
	int numSurfaces;
	int numSkins;
	int ofsFrames;
	int ofsTags;
	int ofsSurfaces;
	int ofsEnd;
};

static_assert(sizeof(md3Header_t) == 108, "MD3 header layout");
static_assert(sizeof(md3Surface_t) == 108, "MD3 surface layout");
static_assert(sizeof(md3Frame_t) == 56, "MD3 frame layout");
static_assert(sizeof(md3Tag_t) == 112, "MD3 tag layout");
static_assert(sizeof(md3Shader_t) == 68, "MD3 shader layout");

// The silhouette data of one surface, made once at load and lent to every snapshot.
struct silInfo_t {
	int numIndexes;
	int numSilEdges;
	glIndex_t *indexes; // inside the file copy
	glIndex_t *silIndexes;
	silEdge_t *silEdges;
};

class zxRenderModelMD3 : public zxRenderModelStatic {
public:
	zxRenderModelMD3();
	~zxRenderModelMD3() override;

	void InitFromFile(const char *fileName) override;
	// A file that did not load is the default cube, drawn as it is.
	dynamicModel_t IsDynamicModel() const override { return Loaded() ? DM_CACHED : DM_STATIC; }
	zxBounds Bounds(const renderEntity_t *entity = nullptr) const override;
	int Memory() const override { return zxRenderModelStatic::Memory() + dataSize; }
	zxRenderModel *InstantiateDynamicModel(const renderEntity_t *entity, const viewDef_t *view,
										   zxRenderModel *cachedModel) override;

	// The distinct materials of the file, in order of first use.
	const zxList<const zxMaterial *> &Shaders() const { return shaders; }
	const zxList<silInfo_t> &SilInfos() const { return silInfos; }
	// Surface i of the file copy, for each surface that loaded.
	const md3Surface_t *MD3Surface(int i) const {
		return reinterpret_cast<const md3Surface_t *>(reinterpret_cast<const byte *>(md3) + surfaceOffsets[i]);
	}

private:
	int dataSize;
	md3Header_t *md3;
	zxList<const zxMaterial *> shaders;
	zxList<silInfo_t> silInfos;
	zxList<int> surfaceOffsets; // of the surfaces with silhouette data, in the file copy

	bool Loaded() const { return md3 != nullptr && !defaulted; }
	bool LoadSurfaces(const char *fileName);
	void FreeFileData();
	void LerpMeshVertexes(srfTriangles_t *tri, const md3Surface_t *surface, float backlerp, int frame,
						  int oldframe) const;
	silInfo_t BuildSilInfo(const md3Surface_t *surface) const;
};

#endif
