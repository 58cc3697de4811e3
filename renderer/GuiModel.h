#ifndef NORV_RENDERER_GUIMODEL_H
#define NORV_RENDERER_GUIMODEL_H

// The 2D drawing of a frame, batched: triangles on the 640 x 480 virtual screen that share
// a material and a colour form one batch, and each batch becomes one draw surface, of a
// full-screen orthographic view or of the current 3D view (GUIs on world surfaces).

#include "renderer/RenderLocal.h"
#include "zxlib/containers/List.h"
#include "zxlib/geometry/DrawVert.h"

class zxDemoFile;
class zxMaterial;

struct guiModelSurface_t {
	const zxMaterial *material;
	float color[4]; // reaches the material as shader parameters 0 to 3
	int firstVert;
	int numVerts;
	int firstIndex;
	int numIndexes; // relative to firstVert
};

class zxGuiModel {
public:
	zxGuiModel();

	// Empties the lists, keeping their storage, and starts one empty batch.
	void Clear();

	void WriteToDemo(zxDemoFile *demo);
	// A malformed record is an Error (it ends the playback) before anything is allocated;
	// the model is then empty.
	void ReadFromDemo(zxDemoFile *demo);

	void EmitToCurrentView(float modelMatrix[16], bool depthHack);
	void EmitFullScreen();

	void SetColor(float r, float g, float b, float a);
	void DrawStretchPic(const zxDrawVert *verts, const glIndex_t *indexes, int vertCount, int indexCount,
						const zxMaterial *material, bool clip = true, float min_x = 0.0f, float min_y = 0.0f,
						float max_x = 640.0f, float max_y = 480.0f);
	void DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
						const zxMaterial *material);
	void DrawStretchTri(const zxVec2 &p1, const zxVec2 &p2, const zxVec2 &p3, const zxVec2 &t1, const zxVec2 &t2,
						const zxVec2 &t3, const zxMaterial *material);

	const zxList<guiModelSurface_t> &Surfaces() const { return surfaces; }
	const zxList<glIndex_t> &Indexes() const { return indexes; }
	const zxList<zxDrawVert> &Verts() const { return verts; }

private:
	void ReadRecord(zxDemoFile *demo);
	void AdvanceSurf();
	void SetMaterial(const zxMaterial *material);
	void EmitSurface(guiModelSurface_t *surf, float modelMatrix[16], float modelViewMatrix[16], bool depthHack);

	guiModelSurface_t *surf;
	zxList<guiModelSurface_t> surfaces;
	zxList<glIndex_t> indexes;
	zxList<zxDrawVert> verts;
};

// The largest counts a demo record may hold; a record above them is refused before
// anything is allocated.
const int GUI_DEMO_MAX_VERTS = 1 << 18;
const int GUI_DEMO_MAX_INDEXES = 3 << 18;
const int GUI_DEMO_MAX_SURFACES = 1 << 14;

// Appends a surface to the current view's draw list.
void R_AddDrawSurf(const srfTriangles_t *tri, const viewEntity_t *space, const renderEntity_t *renderEntity,
				   const zxMaterial *shader, const zxScreenRect &scissor);
// The distance from the view origin in its fast form: d2 times the reciprocal square root
// of d2 from its bit pattern and one Newton step.
float R_FastDistance(float d2);

const int INITIAL_DRAWSURFS = 0x4000;

#endif
