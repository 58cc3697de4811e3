#ifndef NORV_RENDERER_MODELDECAL_H
#define NORV_RENDERER_MODELDECAL_H

// Decals: marks clipped out of a static model's triangles by a projection volume. They keep
// their own vertices, fade over the material's decal times and are drawn as one extra
// surface per node of the entity's chain (a node holds one material).

#include "renderer/Model.h"
#include "zxlib/math/Plane.h"

class zxFixedWinding;
class zxVec5;
class zxMat3;
struct viewEntity_t;

const int NUM_DECAL_BOUNDING_PLANES = 6;

struct decalProjectionInfo_t {
	zxVec3 projectionOrigin;
	zxBounds projectionBounds;
	// The four sides, the winding plane moved through the origin, the winding plane reversed:
	// positive sides face out of the volume.
	zxPlane boundingPlanes[NUM_DECAL_BOUNDING_PLANES];
	zxPlane fadePlanes[2];
	zxPlane textureAxis[2]; // s and t as plane distances
	const zxMaterial *material;
	bool parallel;
	float fadeDepth;
	int startTime;
	bool force; // also onto surfaces whose material refuses overlays
};

class zxRenderModelDecal {
public:
	static constexpr int MAX_DECAL_VERTS = 40;
	static constexpr int MAX_DECAL_INDEXES = 60;

	zxRenderModelDecal();
	~zxRenderModelDecal() {}
	zxRenderModelDecal(const zxRenderModelDecal &) = delete;
	zxRenderModelDecal &operator=(const zxRenderModelDecal &) = delete;

	static zxRenderModelDecal *Alloc();
	static void Free(zxRenderModelDecal *decal);

	// False (with a message) unless the winding has four points.
	static bool CreateProjectionInfo(decalProjectionInfo_t &info, const zxFixedWinding &winding,
									 const zxVec3 &projectionOrigin, bool parallel, float fadeDepth,
									 const zxMaterial *material, int startTime);
	static void GlobalProjectionInfoToLocal(decalProjectionInfo_t &localInfo, const decalProjectionInfo_t &info,
											const zxVec3 &origin, const zxMat3 &axis);
	// Clips every qualifying surface of the model to the volume; the pieces join this chain.
	void CreateDecal(const zxRenderModel *model, const decalProjectionInfo_t &localInfo);
	// The new head: triangles faded by the time are dropped, and nodes left empty.
	static zxRenderModelDecal *RemoveFadedDecals(zxRenderModelDecal *decals, int time);
	void AddDecalDrawSurf(viewEntity_t *space);

	zxRenderModelDecal *Next() const { return nextDecal; }
	const zxMaterial *Material() const { return material; }
	const srfTriangles_t &Tri() const { return tri; }
	float VertDepthFade(int i) const { return vertDepthFade[i]; }
	int IndexStartTime(int i) const { return indexStartTime[i]; }

	void ReadFromDemoFile(zxDemoFile *f) {}
	void WriteToDemoFile(zxDemoFile *f) const {}

private:
	// What the clipping of one decal needs again for each piece.
	struct build_t;
	// first: the first node of the chain that may still take a piece of this decal; the
	// nodes before it are full or hold another material. The node that takes n more points,
	// fanned into triangles from base; null when no node could ever hold them.
	static zxRenderModelDecal *TakePiece(zxRenderModelDecal *&first, const build_t &b, int n, int &base);
	// dist0 and dist1 are the points' distances to the two fade planes.
	static void AddPiece(zxRenderModelDecal *&first, const build_t &b, const zxVec5 *points, const float *dist0,
						 const float *dist1, int n);
	static void AddDepthFadedPiece(zxRenderModelDecal *&first, const build_t &b, const zxVec5 *points, int n);
	bool TakesNothingOf(const zxMaterial *decalMaterial) const;

	const zxMaterial *material;
	srfTriangles_t tri;
	zxDrawVert verts[MAX_DECAL_VERTS];
	float vertDepthFade[MAX_DECAL_VERTS];
	glIndex_t indexes[MAX_DECAL_INDEXES];
	int indexStartTime[MAX_DECAL_INDEXES];
	zxRenderModelDecal *nextDecal;
};

#endif
