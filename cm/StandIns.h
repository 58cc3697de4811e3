#ifndef NORV_CM_STANDINS_H
#define NORV_CM_STANDINS_H

// The collision model's stand-ins for subsystems not built yet, in the smallest form the
// collision model calls them and under the names they will have:
// - materials and their lookup: replaced by the declaration manager (FindMaterial) and the
//   renderer's materials (zxMaterial and the contents, surface and material flags);
// - the render models: replaced by the renderer's model manager.
// The session is the framework's (reached through cm/SessionLink.h).
// They live in their own namespace so that they cannot clash with the framework's
// stand-ins of the same names; whichever owner lands last removes this file, and the using
// declarations below then name the real types.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zxlib/bv/Bounds.h"
#include "zxlib/geometry/DrawVert.h"

// The contents bits of materials.
enum contentsFlags_t {
	CONTENTS_SOLID = 1 << 0,
	CONTENTS_OPAQUE = 1 << 1,
	CONTENTS_WATER = 1 << 2,
	CONTENTS_PLAYERCLIP = 1 << 3,
	CONTENTS_MONSTERCLIP = 1 << 4,
	CONTENTS_MOVEABLECLIP = 1 << 5,
	CONTENTS_IKCLIP = 1 << 6,
	CONTENTS_BLOOD = 1 << 7,
	CONTENTS_BODY = 1 << 8,
	CONTENTS_PROJECTILE = 1 << 9,
	CONTENTS_CORPSE = 1 << 10,
	CONTENTS_RENDERMODEL = 1 << 11,
	CONTENTS_TRIGGER = 1 << 12,
	CONTENTS_AAS_SOLID = 1 << 13,
	CONTENTS_AAS_OBSTACLE = 1 << 14,
	CONTENTS_FLASHLIGHT_TRIGGER = 1 << 15,
	CONTENTS_FORCEFIELD = 1 << 16,
	CONTENTS_AELOBRIDGE = 1 << 17,
	CONTENTS_AREAPORTAL = 1 << 18,
	CONTENTS_NOCSG = 1 << 19,
	CONTENTS_BLOCK_RADIUSDAMAGE = 1 << 20,
	CONTENTS_SHOOTABLE = 1 << 21,
	CONTENTS_DEATHVOLUME = 1 << 22,
	CONTENTS_VEHICLECLIP = 1 << 23,
	CONTENTS_OWNER_TO_OWNER = 1 << 24,
	CONTENTS_GAME_PORTAL = 1 << 25,
	CONTENTS_SHOOTABLEBYARROW = 1 << 26,
	CONTENTS_HUNTERCLIP = 1 << 27
};

const int SURF_COLLISION = 64;
const int MF_DEFAULTED = 1;
const int MF_SKIPCLIP = 512;

enum cullType_t { CT_FRONT_SIDED,
				  CT_BACK_SIDED,
				  CT_TWO_SIDED };

namespace cmStandIns {

class zxMaterial {
public:
	zxMaterial(const char *name, int contentFlags, int surfaceFlags = 0, int materialFlags = 0,
			   cullType_t cullType = CT_FRONT_SIDED, bool backSides = false)
		: name(name), contentFlags(contentFlags), surfaceFlags(surfaceFlags), materialFlags(materialFlags),
		  cullType(cullType), backSides(backSides) {}
	const char *GetName() const { return name.c_str(); }
	int GetContentFlags() const { return contentFlags; }
	int GetSurfaceFlags() const { return surfaceFlags; }
	bool TestMaterialFlag(int flag) const { return (materialFlags & flag) != 0; }
	cullType_t GetCullType() const { return cullType; }
	bool ShouldCreateBackSides() const { return backSides; }

private:
	std::string name;
	int contentFlags;
	int surfaceFlags;
	int materialFlags;
	cullType_t cullType;
	bool backSides;
};

// The materials registered by name (case ignored); an unknown name gives null, or with
// makeDefault a default material: solid, flagged MF_DEFAULTED.
class zxDeclManager {
public:
	const zxMaterial *FindMaterial(const char *name, bool makeDefault = true);
	// Adds or replaces a material (tests).
	void RegisterMaterial(const zxMaterial &material);
	void Clear();

private:
	std::map<std::string, std::unique_ptr<zxMaterial>> materials;
};

extern zxDeclManager *declManager;

struct srfTriangles_t {
	int numVerts;
	zxDrawVert *verts;
	int numIndexes;
	int *indexes;
};

struct modelSurface_t {
	int id;
	const zxMaterial *shader;
	srfTriangles_t *geometry;
};

struct renderEntity_t;

// A triangle model made of surfaces given by the caller.
class zxRenderModel {
public:
	struct surface_t {
		const zxMaterial *material;
		std::vector<zxVec3> positions;
		std::vector<int> indexes;
	};
	explicit zxRenderModel(const std::vector<surface_t> &surfaces);
	zxBounds Bounds(const renderEntity_t *entity = nullptr) const { return bounds; }
	int NumSurfaces() const { return static_cast<int>(surfaces.size()); }
	const modelSurface_t *Surface(int surfaceNum) const { return &surfaces[surfaceNum]; }

private:
	std::vector<modelSurface_t> surfaces;
	std::vector<srfTriangles_t> triangles;
	std::vector<std::vector<zxDrawVert>> verts;
	std::vector<std::vector<int>> indexes;
	zxBounds bounds;
};

// The render models registered by file name (case ignored).
class zxRenderModelManager {
public:
	zxRenderModel *CheckModel(const char *modelName);
	// A model that cannot be loaded gives the default model (an empty one).
	zxRenderModel *FindModel(const char *modelName);
	void RegisterModel(const char *modelName, const std::vector<zxRenderModel::surface_t> &surfaces);
	void Clear();

private:
	std::map<std::string, std::unique_ptr<zxRenderModel>> models;
	std::unique_ptr<zxRenderModel> defaultModel;
};

extern zxRenderModelManager *renderModelManager;

} // namespace cmStandIns

using cmStandIns::declManager;
using cmStandIns::modelSurface_t;
using cmStandIns::renderModelManager;
using cmStandIns::srfTriangles_t;
using cmStandIns::zxMaterial;
using cmStandIns::zxRenderModel;

#endif
