#ifndef NORV_RENDERER_MODELPROCEDURAL_H
#define NORV_RENDERER_MODELPROCEDURAL_H

// The models whose geometry is made per view from the entity, a declaration or a small
// simulation: beams, sprites, beam chains, liquids and particle systems. All of them are
// instantiated for every view.

#include "renderer/ModelStatic.h"
#include "zxlib/math/Random.h"

#include <functional>

class qvDeclBeam;
class zxDeclParticle;
class zxParticleStage;
struct deformInfo_t;
struct particleGen_t;

// A ribbon from the entity's origin to the end point in its shader parameters, turned about
// its axis to face the viewer.
class zxRenderModelBeam : public zxRenderModelStatic {
public:
	dynamicModel_t IsDynamicModel() const override { return DM_CONTINUOUS; }
	bool IsLoaded() const override { return true; }
	zxRenderModel *InstantiateDynamicModel(const renderEntity_t *entity, const viewDef_t *view,
										   zxRenderModel *cachedModel) override;
	zxBounds Bounds(const renderEntity_t *entity = nullptr) const override;
};

// One rectangle in the entity's y-z plane, sized by its shader parameters.
class zxRenderModelSprite : public zxRenderModelStatic {
public:
	dynamicModel_t IsDynamicModel() const override { return DM_CONTINUOUS; }
	bool IsLoaded() const override { return true; }
	zxRenderModel *InstantiateDynamicModel(const renderEntity_t *entity, const viewDef_t *view,
										   zxRenderModel *cachedModel) override;
	zxBounds Bounds(const renderEntity_t *entity = nullptr) const override;
};

// Ribbons through the entity's beam nodes, as many as the beam declaration of the model's
// name gives, with optional camera-facing quads at the ends.
class qvRenderModelBeam : public zxRenderModelStatic {
public:
	void InitFromFile(const char *fileName) override;
	void LoadModel() override { zxRenderModelStatic::LoadModel(); }
	dynamicModel_t IsDynamicModel() const override { return DM_CONTINUOUS; }
	zxRenderModel *InstantiateDynamicModel(const renderEntity_t *entity, const viewDef_t *view,
										   zxRenderModel *cachedModel) override;
	zxBounds Bounds(const renderEntity_t *entity = nullptr) const override;

	const qvDeclBeam *declBeam = nullptr;

private:
	void UpdateSurface(const renderEntity_t *entity, int numNodes, int beam, srfTriangles_t *surf) const;
	void UpdateQuadSurface(const renderEntity_t *entity, int quadIndex, int beam, srfTriangles_t *surf) const;
	// Nodes and beams the arrays can hold.
	int NumNodes() const;
	int NumBeams() const;

	zxVec3 up, right; // the view's up and left axes in model space, for the updates
};

// A water surface on a grid of heights: random drops, a damping filter at a fixed step, and
// per view the heights interpolated between the last two steps.
class zxRenderModelLiquid : public zxRenderModelStatic {
public:
	// Grids beyond this many vertices are refused: the pages and vertices are allocated
	// from the file's numbers.
	static const int MAX_LIQUID_VERTS = 256 * 256;

	zxRenderModelLiquid();
	~zxRenderModelLiquid() override;

	void InitFromFile(const char *fileName) override;
	dynamicModel_t IsDynamicModel() const override { return DM_CONTINUOUS; }
	zxRenderModel *InstantiateDynamicModel(const renderEntity_t *entity, const viewDef_t *view,
										   zxRenderModel *cachedModel) override;
	zxBounds Bounds(const renderEntity_t *entity = nullptr) const override { return bounds; }
	void Reset() override;
	void IntersectBounds(const zxBounds &bounds, float displacement) override;

	// The current and the previous height field, row-major.
	const float *Page1() const { return page1; }
	const float *Page2() const { return page2; }
	int Time() const { return time; }
	int UpdateTics() const { return update_tics; }
	int LiquidType() const { return liquid_type; }

	// One simulation step; instantiation runs as many as the view's time asks.
	void Update();

private:
	// False after a warning: the caller makes the default model.
	bool ParseFile(const char *fileName);
	void WaterDrop(int x, int y, float *page);
	modelSurface_t GenerateSurface(float lerp);

	int verts_x, verts_y;
	float scale_x, scale_y;
	int time;
	int liquid_type;
	int update_tics;
	int seed;
	zxRandom random;
	const zxMaterial *shader;
	deformInfo_t *deformInfo;
	float density;
	float drop_height;
	int drop_radius;
	float drop_delay;
	zxList<float> pages;
	float *page1;
	float *page2;
	zxList<zxDrawVert> verts;
	int nextDropTime;
};

// A particle declaration drawn as a model: every particle a pure function of the view's
// time, the entity's shader parameters and its own random stream.
class zxRenderModelPrt : public zxRenderModelStatic {
public:
	void InitFromFile(const char *fileName) override;
	void TouchData() override;
	dynamicModel_t IsDynamicModel() const override { return DM_CONTINUOUS; }
	zxRenderModel *InstantiateDynamicModel(const renderEntity_t *entity, const viewDef_t *view,
										   zxRenderModel *cachedModel) override;
	zxBounds Bounds(const renderEntity_t *entity = nullptr) const override;
	float DepthHack() const override;
	int Memory() const override;

	const zxDeclParticle *particleSystem = nullptr;
};

// The emission loop every particle stage runs, for models and for surfaces alike: stage
// timing, the two random streams of this and the last cycle, bunching, cycle limits and the
// stop time. For each live particle `place` (when given) sets its origin and axis from
// g->random before the stage writes its quads at the next free vertex of verts (room for
// count particles). Returns the number of vertices written.
int R_EmitStageParticles(const zxParticleStage *stage, particleGen_t *g, int count, int viewTime,
						 zxDrawVert *verts, const std::function<void(particleGen_t *)> &place = nullptr);

// The two triangles of every particle quad of numVerts vertices; returns the index count.
int R_ParticleQuadIndexes(glIndex_t *indexes, int numVerts);

#endif
