#ifndef NORV_RENDERER_MODELOVERLAY_H
#define NORV_RENDERER_MODELOVERLAY_H

// Overlays: marks on animated models. An overlay keeps which vertices of which base surface
// it covers and their texture coordinates; every instantiation of the entity's model gets
// the overlay surfaces rebuilt from the current positions and appended (negative ids).

#include "renderer/Model.h"

struct overlayVertex_t {
	int vertexNum; // of the base surface
	float st[2];
};

struct overlaySurface_t {
	int surfaceNum; // of the base surface when made, updated when it moves
	int surfaceId;	// that surface's id
	int numIndexes;
	glIndex_t *indexes; // into verts
	int numVerts;
	overlayVertex_t *verts;
};

struct overlayMaterial_t {
	const zxMaterial *material;
	zxList<overlaySurface_t *> surfaces; // oldest first
};

// The surfaces a material keeps; the oldest go first.
const int MAX_OVERLAY_SURFACES = 16;

class zxRenderModelOverlay {
public:
	zxRenderModelOverlay();
	~zxRenderModelOverlay();
	zxRenderModelOverlay(const zxRenderModelOverlay &) = delete;
	zxRenderModelOverlay &operator=(const zxRenderModelOverlay &) = delete;

	static zxRenderModelOverlay *Alloc();
	static void Free(zxRenderModelOverlay *overlay);

	// Projects onto the base surfaces of an instantiated model; the axes give s and t.
	void CreateOverlay(const zxRenderModel *model, const zxPlane localTextureAxis[2], const zxMaterial *material);
	// Rebuilds and appends the overlay surfaces to a freshly instantiated static model.
	void AddOverlaySurfacesToModel(zxRenderModel *baseModel);
	static void RemoveOverlaySurfacesFromModel(zxRenderModel *baseModel);

	const zxList<overlayMaterial_t *> &Materials() const { return materials; }

	void ReadFromDemoFile(zxDemoFile *f) {}
	void WriteToDemoFile(zxDemoFile *f) const {}

private:
	static void FreeSurface(overlaySurface_t *surface);

	zxList<overlayMaterial_t *> materials;
};

#endif
