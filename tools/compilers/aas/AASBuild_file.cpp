// The first step of a build: the world's and the obstacles' map primitives become the
// compiler's brushes, with area contents from their materials.

#include <memory>

#include "framework/DeclManager.h"
#include "renderer/Material.h"
#include "tools/compilers/aas/AASBuild.h"
#include "zxlib/MapFile.h"
#include "zxlib/geometry/Surface_Patch.h"
#include "zxlib/math/Angles.h"

// material content flags that matter here
static const int MAT_CONTENTS_SOLID = 1;
// The flags are single bits, so the contents of several materials can be OR-ed into one number and
// tested bit by bit.
static const int MAT_CONTENTS_WATER = 4;
static const int MAT_CONTENTS_MONSTERCLIP = 16;
static const int MAT_CONTENTS_AAS_SOLID = 8192;
static const int MAT_CONTENTS_AAS_OBSTACLE = 16384;
static const int MAT_CONTENTS_AREAPORTAL = 262144;

// Solid wins over everything else: 5 (solid and water) gives AREACONTENTS_SOLID alone, while
// 262148 (water and area portal) gives both matching area bits. A result of 0 makes the callers
// add no brush for the primitive.
int zxAASBuild::ContentsForAAS(int contents) {
	if (contents & (MAT_CONTENTS_SOLID | MAT_CONTENTS_MONSTERCLIP | MAT_CONTENTS_AAS_SOLID)) {
		return AREACONTENTS_SOLID;
	}
	int c = 0;
	if (contents & MAT_CONTENTS_WATER) {
		c |= AREACONTENTS_WATER;
	}
	if (contents & MAT_CONTENTS_AREAPORTAL) {
		c |= AREACONTENTS_CLUSTERPORTAL;
	}
	if (contents & MAT_CONTENTS_AAS_OBSTACLE) {
		c |= AREACONTENTS_OBSTACLE;
	}
	return c;
}

static int MaterialContents(const char *name) {
	const zxMaterial *material = declManager->FindMaterial(name, true);
	return material != nullptr ? material->GetContentFlags() : 0;
}

zxBrushList zxAASBuild::AddBrushesForMapBrush(const zxMapBrush *mapBrush, const zxVec3 &origin, const zxMat3 &axis,
											  int entityNum, int primitiveNum, zxBrushList brushList) {
	int contents = 0;
	zxList<zxBrushSide *> sideList;
	for (int i = 0; i < mapBrush->GetNumSides(); i++) {
		const zxMapBrushSide *mapSide = mapBrush->GetSide(i);
		// The contents of all sides are OR-ed, so one solid side makes the whole brush solid.
		contents |= MaterialContents(mapSide->GetMaterial());
		zxPlane plane = mapSide->GetPlane();
		plane.FixDegeneracies(0.0001f);
		sideList.Append(new zxBrushSide(plane, -1));
	}

	contents = ContentsForAAS(contents);
	if (contents == 0) {
		// No brush will take over the sides allocated above, so they are freed here.
		sideList.DeleteContents(true);
		return brushList;
	}

	// Owned here until it is in the list: building it may raise an error.
	std::unique_ptr<zxBrush> brush(new zxBrush);
	brush->SetContents(contents);
	if (brush->FromSides(sideList)) {
		brush->SetEntityNum(entityNum);
		brush->SetPrimitiveNum(primitiveNum);
		// The brush is built in the entity's own space first and only then turned and moved into
		// the world.
		brush->Transform(origin, axis);
		// release() passes ownership to the list; a brush that FromSides refuses is deleted by the
		// unique_ptr instead.
		brushList.AddToTail(brush.release());
	} else {
		common->Warning("brush primitive %d on entity %d is degenerate", primitiveNum, entityNum);
	}
	return brushList;
}

zxBrushList zxAASBuild::AddBrushesForMapPatch(const zxMapPatch *mapPatch, const zxVec3 &origin, const zxMat3 &axis,
											  int entityNum, int primitiveNum, zxBrushList brushList) {
	const int contents = ContentsForAAS(MaterialContents(mapPatch->GetMaterial()));
	if (contents == 0) {
		return brushList;
	}

	zxSurface_Patch mesh(*mapPatch);
	if (mapPatch->GetExplicitlySubdivided()) {
		mesh.SubdivideExplicit(mapPatch->GetHorzSubdivisions(), mapPatch->GetVertSubdivisions(), false, true);
	} else {
		// no length limit
		mesh.Subdivide(24.0f, 24.0f, 0.0f, false);
	}

	// The brushes of this patch; an error frees them.
	zxBrushList added;
	int validBrushes = 0;
	// A winding that gives no brush is skipped silently; validBrushes counts the rest, so the
	// warning at the end comes only when the whole patch gave nothing.
	auto addBrush = [&](const zxWinding &w, const zxPlane &plane) {
		std::unique_ptr<zxBrush> brush(new zxBrush);
		brush->SetContents(contents);
		if (brush->FromWinding(w, plane)) {
			brush->SetEntityNum(entityNum);
			brush->SetPrimitiveNum(primitiveNum);
			brush->SetFlag(BFL_PATCH);
			brush->Transform(origin, axis);
			added.AddToTail(brush.release());
			validBrushes++;
		}
	};

	try {
		const int width = mesh.GetWidth();
		const int height = mesh.GetHeight();
		for (int i = 0; i < width - 1; i++) {
			for (int j = 0; j < height - 1; j++) {
				// The corners run round one cell of the mesh. With width 3, i = 1 and j = 1 they
				// are v1 = 4, v2 = 5, v3 = 8 and v4 = 7.
				const int v1 = j * width + i;
				const int v2 = v1 + 1;
				const int v3 = v1 + width + 1;
				const int v4 = v1 + width;
				const zxVec3 &a = mesh[v1].xyz;
				const zxVec3 &b = mesh[v2].xyz;
				const zxVec3 &c = mesh[v3].xyz;
				const zxVec3 &d = mesh[v4].xyz;

				zxPlane plane;
				plane.SetNormal((b - a).Cross(c - a));
				// A length of 0 means a, b and c lie on one line or coincide and have no plane;
				// the triangle a, c, d is still tried below.
				if (plane.Normalize() > 0.0f) {
					plane.FitThroughPoint(a);
					// A cell whose fourth corner is within 0.1 of the plane becomes one four-sided
					// brush; a more twisted one is cut along a-c into two triangles.
					if (fabsf(plane.Distance(d)) < 0.1f) {
						zxWinding w;
						w.AddPoint(a);
						w.AddPoint(b);
						w.AddPoint(c);
						w.AddPoint(d);
						addBrush(w, plane);
						continue;
					}
					zxWinding w;
					w.AddPoint(a);
					w.AddPoint(b);
					w.AddPoint(c);
					addBrush(w, plane);
				}

				plane.SetNormal((c - a).Cross(d - a));
				if (plane.Normalize() > 0.0f) {
					plane.FitThroughPoint(a);
					zxWinding w;
					w.AddPoint(a);
					w.AddPoint(c);
					w.AddPoint(d);
					addBrush(w, plane);
				}
			}
		}
	} catch (...) {
		added.Free();
		throw;
	}
	// The caller's list grows only after the whole patch has succeeded, because the caller frees
	// its own list when an error passes through.
	brushList.AddToTail(added);

	if (validBrushes == 0) {
		common->Warning("patch primitive %d on entity %d is completely degenerate", primitiveNum, entityNum);
	}
	return brushList;
}

zxBrushList zxAASBuild::AddBrushesForMapEntity(const zxMapEntity *mapEnt, int entityNum, zxBrushList brushList) {
	if (mapEnt->GetNumPrimitives() < 1) {
		return brushList;
	}

	const zxVec3 origin = mapEnt->epairs.GetVector("origin", "0 0 0");
	zxMat3 axis;
	// A rotation key wins. Without it a non-zero angle, say 90, turns the entity by yaw alone, and
	// with neither the axes stay unrotated.
	if (!mapEnt->epairs.GetMatrix("rotation", "1 0 0 0 1 0 0 0 1", axis)) {
		const float angle = mapEnt->epairs.GetFloat("angle");
		if (angle != 0.0f) {
			axis = zxAngles(0.0f, angle, 0.0f).ToMat3();
		} else {
			axis.Identity();
		}
	}

	// The brushes of this entity; an error frees them.
	zxBrushList added;
	try {
		// i also counts primitives that are passed over, such as patches while usePatches is off,
		// so the stored primitive number stays the index in the map entity.
		for (int i = 0; i < mapEnt->GetNumPrimitives(); i++) {
			const zxMapPrimitive *mapPrim = mapEnt->GetPrimitive(i);
			if (mapPrim->GetType() == zxMapPrimitive::TYPE_BRUSH) {
				added = AddBrushesForMapBrush(static_cast<const zxMapBrush *>(mapPrim), origin, axis, entityNum, i,
											  added);
			} else if (mapPrim->GetType() == zxMapPrimitive::TYPE_PATCH && aasSettings->usePatches) {
				added = AddBrushesForMapPatch(static_cast<const zxMapPatch *>(mapPrim), origin, axis, entityNum, i,
											  added);
			}
		}
	} catch (...) {
		added.Free();
		throw;
	}
	brushList.AddToTail(added);
	return brushList;
}

zxBrushList zxAASBuild::AddBrushesForMapFile(const zxMapFile *mapFile, zxBrushList brushList) {
	common->Printf("[Brush Load]\n");
	// The brushes of the map; an error frees them.
	zxBrushList added;
	try {
		for (int i = 0; i < mapFile->GetNumEntities(); i++) {
			const zxMapEntity *mapEnt = mapFile->GetEntity(i);
			// Entity 0 is the world. Other entities count only as func_aas_obstacle, compared
			// without regard to case, and keep their index in the map file as entity number.
			if (i == 0 || zxStr::Icmp(mapEnt->epairs.GetString("classname"), "func_aas_obstacle") == 0) {
				added = AddBrushesForMapEntity(mapEnt, i, added);
			}
		}
	} catch (...) {
		added.Free();
		throw;
	}
	brushList.AddToTail(added);
	common->Printf("%6d brushes\n", brushList.Num());
	return brushList;
}
