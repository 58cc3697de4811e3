#ifndef NORV_ZXLIB_MAPFILE_H
#define NORV_ZXLIB_MAPFILE_H

// Map source files: the editable text form of a level. A map is a list of entities, each a
// dictionary of spawn arguments plus geometry primitives: brushes (convex solids bounded by
// planes, each side with a material and a texture matrix) and patches (grids of curved
// surface control points). A region file (".reg", same format) saved by an editor is
// preferred over the map file (".map") when it exists.
//
// Ownership runs downward: the file owns its entities, an entity its primitives, a brush
// its sides.
//
// Keys, values and materials are written between double quotes; a text that holds a
// double quote is written between single quotes instead, which the reader takes as well.

#include <ctime>

#include "zxlib/Dict.h"
#include "zxlib/Str.h"
#include "zxlib/containers/List.h"
#include "zxlib/geometry/Surface_Patch.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Vector.h"

class zxFile;
class zxLexer;

const int OLD_MAP_VERSION = 1;
const int CURRENT_MAP_VERSION = 2;
// Largest patch width and height read from a file.
const int MAX_MAP_PATCH_SIZE = 1024;

class zxMapPrimitive {
public:
	enum { TYPE_INVALID = -1,
		   TYPE_BRUSH,
		   TYPE_PATCH };

	zxDict epairs;

	zxMapPrimitive() : type(TYPE_INVALID) {}
	virtual ~zxMapPrimitive() {}
	int GetType() const { return type; }

protected:
	int type;
};

class zxMapBrushSide {
	friend class zxMapBrush;

public:
	zxMapBrushSide();

	const char *GetMaterial() const { return material.c_str(); }
	void SetMaterial(const char *p) { material = p; }
	const zxPlane &GetPlane() const { return plane; }
	void SetPlane(const zxPlane &p) { plane = p; }
	void SetTextureMatrix(const zxVec3 mat[2]) {
		texMat[0] = mat[0];
		texMat[1] = mat[1];
	}
	void GetTextureMatrix(zxVec3 &mat1, zxVec3 &mat2) const {
		mat1 = texMat[0];
		mat2 = texMat[1];
	}
	// The two texture axes with their offsets, in world space of the owning entity.
	void GetTextureVectors(zxVec4 v[2]) const;

protected:
	zxStr material;
	zxPlane plane; // relative to the owning entity's origin
	zxVec3 texMat[2];
	zxVec3 origin; // the owning entity's origin when the side was read
};

class zxMapBrush : public zxMapPrimitive {
public:
	zxMapBrush();
	~zxMapBrush() override;

	// newFormat: sides with explicit planes (brushDef2, brushDef3), else three points.
	static zxMapBrush *Parse(zxLexer &src, const zxVec3 &origin, bool newFormat = true,
							 float version = CURRENT_MAP_VERSION);
	// The oldest form: sides of three points, a material and five numbers.
	static zxMapBrush *ParseW7(zxLexer &src, const zxVec3 &origin);
	bool Write(zxFile *fp, int primitiveNum, const zxVec3 &origin) const;

	int GetNumSides() const { return sides.Num(); }
	int AddSide(zxMapBrushSide *side) { return sides.Append(side); }
	zxMapBrushSide *GetSide(int i) const { return sides[i]; }
	unsigned int GetGeometryCRC() const;

protected:
	int numSides; // not maintained: the count is sides.Num()
	zxList<zxMapBrushSide *> sides;
};

class zxMapPatch : public zxMapPrimitive, public zxSurface_Patch {
public:
	zxMapPatch(int maxPatchWidth, int maxPatchHeight);
	~zxMapPatch() override {}

	// patchDef3: explicit subdivision counts in the info group.
	static zxMapPatch *Parse(zxLexer &src, const zxVec3 &origin, bool patchDef3 = true,
							 float version = CURRENT_MAP_VERSION);
	bool Write(zxFile *fp, int primitiveNum, const zxVec3 &origin) const;

	const char *GetMaterial() const { return material.c_str(); }
	void SetMaterial(const char *p) { material = p; }
	int GetHorzSubdivisions() const { return horzSubdivisions; }
	int GetVertSubdivisions() const { return vertSubdivisions; }
	bool GetExplicitlySubdivided() const { return explicitSubdivisions; }
	void SetHorzSubdivisions(int n) { horzSubdivisions = n; }
	void SetVertSubdivisions(int n) { vertSubdivisions = n; }
	void SetExplicitlySubdivided(bool b) { explicitSubdivisions = b; }
	unsigned int GetGeometryCRC() const;

protected:
	zxStr material;
	int horzSubdivisions;
	int vertSubdivisions;
	bool explicitSubdivisions;
};

class zxMapEntity {
	friend class zxMapFile;

public:
	zxDict epairs;

	zxMapEntity();
	~zxMapEntity();

	// Null at the end of the text or on a parse error.
	static zxMapEntity *Parse(zxLexer &src, bool worldSpawn = false, float version = CURRENT_MAP_VERSION);
	bool Write(zxFile *fp, int entityNum) const;

	int GetNumPrimitives() const { return primitives.Num(); }
	zxMapPrimitive *GetPrimitive(int i) const { return primitives[i]; }
	void AddPrimitive(zxMapPrimitive *p) { primitives.Append(p); }
	unsigned int GetGeometryCRC() const;
	void RemovePrimitiveData();

protected:
	zxList<zxMapPrimitive *> primitives;
};

class zxMapFile {
public:
	zxMapFile();
	~zxMapFile();

	// Reads filename (any extension is replaced): the region file unless ignoreRegion,
	// else or when there is none the map file. False when neither exists.
	bool Parse(const char *filename, bool ignoreRegion = false, bool osPath = false);
	// fromBasePath: below the development folder, else fileName is an OS path.
	bool Write(const char *fileName, const char *ext, bool fromBasePath = true);

	int GetNumEntities() const { return entities.Num(); }
	zxMapEntity *GetEntity(int i) const { return entities[i]; }
	const char *GetName() const { return name.c_str(); }
	time_t GetFileTime() const { return fileTime; }
	unsigned int GetGeometryCRC() const { return geometryCRC; }
	// True when the file read has changed since, or cannot be found.
	bool NeedsReload();

	int AddEntity(zxMapEntity *mapEntity);
	zxMapEntity *FindEntity(const char *name);
	void RemoveEntity(zxMapEntity *mapEnt);
	void RemoveEntities(const char *classname);
	void RemoveAllEntities();
	void RemovePrimitiveData();
	bool HasPrimitiveData() const { return hasPrimitiveData; }

protected:
	float version;
	time_t fileTime;
	unsigned int geometryCRC;
	zxList<zxMapEntity *> entities;
	zxStr name;
	bool hasPrimitiveData;

private:
	zxStr loadedFile; // the region or map file Parse read, for NeedsReload

	void SetGeometryCRC();
	// From list index start on; the directives spare the entity that holds them.
	void RemoveEntities(const char *classname, int start);
};

#endif
