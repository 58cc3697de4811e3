#ifndef NORV_RENDERER_RENDERWORLD_H
#define NORV_RENDERER_RENDERWORLD_H

// The records through which the game module, the editors, the GUIs and the session tell a
// render world what to draw: an entity, a light, a view. They cross the game-module
// boundary and are written field by field to render demos, so their layouts are fixed
// (checked below for x86-64).

#include <cstddef>

#include "zxlib/bv/Bounds.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Vector.h"

class zxRenderModel;
class zxMaterial;
class zxDeclSkin;
class zxSoundEmitter;
class zxUserInterface;
class zxJointMat;
class qvDeclBeam;
// The points of a beam chain, in the entity's model space, filled by the game.
struct qvBeamNodes_t {
	zxVec3 nodes[32];
};

const int MAX_RENDERENTITY_GUI = 3;
const int MAX_ENTITY_SHADER_PARMS = 13;
const int MAX_GLOBAL_SHADER_PARMS = 13;

// Entity shader parameters the procedural models and the particle stages read.
const int SHADERPARM_RED = 0;
const int SHADERPARM_GREEN = 1;
const int SHADERPARM_BLUE = 2;
const int SHADERPARM_ALPHA = 3;
const int SHADERPARM_TIMEOFFSET = 4;
const int SHADERPARM_DIVERSITY = 5;
const int SHADERPARM_PARTICLE_STOPTIME = 8;
const int SHADERPARM_BEAM_END_X = 8;
const int SHADERPARM_BEAM_END_Y = 9;
const int SHADERPARM_BEAM_END_Z = 10;
const int SHADERPARM_BEAM_WIDTH = 11;
const int SHADERPARM_SPRITE_WIDTH = 8;
const int SHADERPARM_SPRITE_HEIGHT = 9;

struct renderEntity_s;
struct renderView_s;

// Called when the entity is first needed in a view; returns true when it changed the
// record.
typedef bool (*deferredEntityCallback_t)(renderEntity_s *, const renderView_s *);

typedef struct renderEntity_s {
	zxRenderModel *hModel; // null only when callback builds the model
	int entityNum;
	int bodyId;
	zxBounds bounds; // local space; places a callback-built model in areas
	deferredEntityCallback_t callback;
	void *callbackData; // non-null disables the unchanged-record shortcut
	int suppressSurfaceInViewID;
	int suppressShadowInViewID;
	int suppressShadowInLightID;
	int allowSurfaceInViewID;
	zxVec3 origin;
	zxMat3 axis;
	const zxMaterial *customShader;
	const zxMaterial *referenceShader;
	const zxDeclSkin *customSkin;
	zxSoundEmitter *referenceSound;
	float shaderParms[MAX_ENTITY_SHADER_PARMS];
	zxUserInterface *gui[MAX_RENDERENTITY_GUI];
	struct renderView_s *remoteRenderView;
	int numJoints;
	zxJointMat *joints;
	float modelDepthHack;
	const qvDeclBeam *declBeam;
	qvBeamNodes_t *beamNodes;
	bool notInRenderDemos;
	bool noSelfShadow;
	bool noShadow;
	bool noDynamicInteractions;
	bool onlyVisibleInAelo;
	bool onlyInvisibleInAelo;
	bool lowSkippable;
	float eyeDistance;
	bool weaponDepthHack;
	bool forceUpdate;
	int timeGroup;
	int xrayIndex;
} renderEntity_t;

typedef struct renderLight_s {
	zxMat3 axis;
	zxVec3 origin;
	int suppressLightInViewID;
	int allowLightInViewID;
	bool noShadows;
	bool noSpecular;
	bool lowSkippable;
	bool pointLight; // else a projected light from target, right, up, start, end
	bool parallel;
	zxVec3 lightRadius;
	zxVec3 lightCenter;
	zxVec3 target;
	zxVec3 right;
	zxVec3 up;
	zxVec3 start;
	zxVec3 end;
	zxRenderModel *prelightModel;
	int lightId;
	const zxMaterial *shader;
	float shaderParms[MAX_ENTITY_SHADER_PARMS];
	zxSoundEmitter *referenceSound;
} renderLight_t;

typedef struct renderView_s {
	int viewID;
	int x, y, width, height; // in the virtual 640 x 480 screen
	float fov_x, fov_y;      // degrees, both above 0
	zxVec3 vieworg;
	zxMat3 viewaxis; // forward, left, up
	bool cramZNear;
	bool forceUpdate;
	bool viewAeloEntities;
	int time; // milliseconds
	float shaderParms[MAX_GLOBAL_SHADER_PARMS];
	const zxMaterial *globalMaterial;
} renderView_t;

static_assert(sizeof(zxBounds) == 24 && sizeof(zxMat3) == 36, "the records embed plain float math types");

static_assert(offsetof(renderEntity_t, bounds) == 16 && offsetof(renderEntity_t, callback) == 40 &&
				  offsetof(renderEntity_t, origin) == 72 && offsetof(renderEntity_t, axis) == 84 &&
				  offsetof(renderEntity_t, customShader) == 120 && offsetof(renderEntity_t, shaderParms) == 152 &&
				  offsetof(renderEntity_t, gui) == 208 && offsetof(renderEntity_t, remoteRenderView) == 232 &&
				  offsetof(renderEntity_t, numJoints) == 240 && offsetof(renderEntity_t, joints) == 248 &&
				  offsetof(renderEntity_t, modelDepthHack) == 256 && offsetof(renderEntity_t, declBeam) == 264 &&
				  offsetof(renderEntity_t, notInRenderDemos) == 280 && offsetof(renderEntity_t, eyeDistance) == 288 &&
				  offsetof(renderEntity_t, weaponDepthHack) == 292 && offsetof(renderEntity_t, timeGroup) == 296 &&
				  offsetof(renderEntity_t, xrayIndex) == 300,
			  "renderEntity_t layout");
static_assert(sizeof(renderEntity_t) == 304, "renderEntity_t size");

static_assert(offsetof(renderLight_t, origin) == 36 && offsetof(renderLight_t, suppressLightInViewID) == 48 &&
				  offsetof(renderLight_t, noShadows) == 56 && offsetof(renderLight_t, parallel) == 60 &&
				  offsetof(renderLight_t, lightRadius) == 64 && offsetof(renderLight_t, end) == 136 &&
				  offsetof(renderLight_t, prelightModel) == 152 && offsetof(renderLight_t, lightId) == 160 &&
				  offsetof(renderLight_t, shader) == 168 && offsetof(renderLight_t, shaderParms) == 176 &&
				  offsetof(renderLight_t, referenceSound) == 232,
			  "renderLight_t layout");
static_assert(sizeof(renderLight_t) == 240, "renderLight_t size");

static_assert(offsetof(renderView_t, fov_x) == 20 && offsetof(renderView_t, vieworg) == 28 &&
				  offsetof(renderView_t, viewaxis) == 40 && offsetof(renderView_t, cramZNear) == 76 &&
				  offsetof(renderView_t, viewAeloEntities) == 78 && offsetof(renderView_t, time) == 80 &&
				  offsetof(renderView_t, shaderParms) == 84 && offsetof(renderView_t, globalMaterial) == 136,
			  "renderView_t layout");
static_assert(sizeof(renderView_t) == 144, "renderView_t size");

class zxVec4;
class zxWinding;
class zxFixedWinding;
class zxSphere;
class zxBox;
class zxFrustum;
class zxMapFile;
class zxDemoFile;
class zxDeclParticle;

// Entity and light definitions, and game portals, are named by these; definitions count
// from 0, portals from 1.
typedef int qhandle_t;

// Bit i of a portal's blocking bits closes it for attribute i of the area connection.
enum portalConnection_t {
	PS_BLOCK_NONE = 0,
	PS_BLOCK_VIEW = 1,
	PS_BLOCK_LOCATION = 2,
	PS_BLOCK_AIR = 4,
	PS_BLOCK_SOUND = 8,
	PS_BLOCK_ALL = 15
};

// One portal leaving an area, as GetPortal tells it.
struct exitPortal_t {
	int areas[2]; // the area asked about, the area beyond
	const zxWinding *w;
	int blockingBits;
	qhandle_t portalHandle;
};

// Where a trace met an entity's GUI surface.
struct guiPoint_t {
	float x, y; // along the surface's texture axes
	float frac;
	int guiId;
};

struct modelTrace_t {
	float fraction; // 1 when nothing was hit
	zxVec3 point;
	zxVec3 normal;
	const zxMaterial *material;
	const renderEntity_t *entity;
	int jointNumber;
};

// The definitions' own interfaces; the render world's operations do the work, so these do
// nothing but tell their handle.
class zxRenderEntity {
public:
	virtual ~zxRenderEntity() {}
	virtual void FreeRenderEntity() = 0;
	virtual void UpdateRenderEntity(const renderEntity_t *re, bool forceUpdate = false) = 0;
	virtual void GetRenderEntity(renderEntity_t *re) = 0;
	virtual void ForceUpdate() = 0;
	virtual int GetIndex() = 0;
	virtual void ProjectOverlay(const zxPlane localTextureAxis[2], const zxMaterial *material) = 0;
	virtual void RemoveDecals() = 0;
};

class zxRenderLight {
public:
	virtual ~zxRenderLight() {}
	virtual void FreeRenderLight() = 0;
	virtual void UpdateRenderLight(const renderLight_t *re, bool forceUpdate = false) = 0;
	virtual void GetRenderLight(renderLight_t *re) = 0;
	virtual void ForceUpdate() = 0;
	virtual int GetIndex() = 0;
};

// A render world as its users see it. The game module and the editors call it through this
// table, so the slot order is fixed. Every operation is pure, so the class has no key
// function and each side (the game module too) has its type information.
class zxRenderWorld {
public:
	virtual ~zxRenderWorld() {}

	// Loads the compiled map file "<mapName>.proc"; false when it cannot be read. An empty
	// name gives the empty world.
	virtual bool InitFromMap(const char *mapName) = 0;

	// Definitions by handle. A freed handle is the next add's, lowest first.
	virtual qhandle_t AddEntityDef(const renderEntity_t *re) = 0;
	virtual void UpdateEntityDef(qhandle_t entityHandle, const renderEntity_t *re) = 0;
	virtual void FreeEntityDef(qhandle_t entityHandle) = 0;
	virtual const renderEntity_t *GetRenderEntity(qhandle_t entityHandle) const = 0;
	virtual qhandle_t AddLightDef(const renderLight_t *rlight) = 0;
	virtual void UpdateLightDef(qhandle_t lightHandle, const renderLight_t *rlight) = 0;
	virtual void FreeLightDef(qhandle_t lightHandle) = 0;
	virtual const renderLight_t *GetRenderLight(qhandle_t lightHandle) const = 0;

	// Creates every light's interactions up front, so a level starts without hitches.
	virtual void GenerateAllInteractions() = 0;
	virtual bool CheckAreaForPortalSky(int areaNum) = 0;

	virtual void ProjectDecalOntoWorld(const zxFixedWinding &winding, const zxVec3 &projectionOrigin, const bool parallel,
									   const float fadeDepth, const zxMaterial *material, const int startTime) = 0;
	virtual void ProjectDecal(qhandle_t entityHandle, const zxFixedWinding &winding, const zxVec3 &projectionOrigin,
							  const bool parallel, const float fadeDepth, const zxMaterial *material,
							  const int startTime) = 0;
	virtual void ProjectOverlay(qhandle_t entityHandle, const zxPlane localTextureAxis[2], const zxMaterial *material) = 0;
	virtual void RemoveDecals(qhandle_t entityHandle) = 0;

	virtual void SetRenderView(const renderView_t *renderView) = 0;
	// Draws the view of this world into the current frame.
	virtual void RenderScene(const renderView_t *renderView) = 0;

	virtual qhandle_t FindGamePortal(const char *name) = 0;
	virtual void RegisterGamePortals(zxMapFile *mapFile) = 0;
	virtual void DrawGamePortals(int mode, const zxMat3 &viewAxis) = 0;
	virtual bool IsGamePortal(qhandle_t handle) = 0;
	virtual zxVec3 GetGamePortalSrc(qhandle_t handle) = 0;
	virtual zxVec3 GetGamePortalDst(qhandle_t handle) = 0;

	// The sound areas of the sound system's own portals; no world keeps any.
	virtual int NumSoundPortalsInArea(int areaNum) = 0;
	virtual int NumGamePortalsInArea(int areaNum) = 0;
	virtual exitPortal_t GetSoundPortal(int areaNum, int portalNum) = 0;
	virtual void LevelInitSoundAreas() = 0;
	virtual void LevelShutdownSoundAreas() = 0;
	virtual void PrecalculateValidSoundAreas(const zxVec3 listenerPosition, const int listenerArea) = 0;
	virtual bool ValidSoundArea(int area) = 0;
	virtual float DistanceToSoundArea(int area) = 0;
	virtual float MaxSoundAreaExtents(int area) = 0;
	virtual void DrawValidSoundAreas(const zxVec3 &source, const zxMat3 &axis) = 0;

	virtual int NumPortals() const = 0;
	virtual qhandle_t FindPortal(const zxBounds &b) const = 0;
	virtual void SetPortalState(qhandle_t portal, int blockingBits) = 0;
	virtual int GetPortalState(qhandle_t portal) = 0;
	virtual bool AreasAreConnected(int areaNum1, int areaNum2, portalConnection_t connection) = 0;

	virtual int NumAreas() const = 0;
	// -1 in solid space.
	virtual int PointInArea(const zxVec3 &point) const = 0;
	virtual int BoundsInAreas(const zxBounds &bounds, int *areas, int maxAreas) const = 0;
	virtual int NumPortalsInArea(int areaNum) = 0;
	virtual exitPortal_t GetPortal(int areaNum, int portalNum, bool fromAsync = false) = 0;

	virtual guiPoint_t GuiTrace(qhandle_t entityHandle, const zxVec3 start, const zxVec3 end,
								int interactiveMask) const = 0;
	virtual bool ModelTrace(modelTrace_t &trace, qhandle_t entityHandle, const zxVec3 &start, const zxVec3 &end,
							const float radius) const = 0;
	virtual bool Trace(modelTrace_t &trace, const zxVec3 &start, const zxVec3 &end, const float radius,
					   bool skipDynamic = true, bool skipPlayer = false) const = 0;
	virtual bool FastWorldTrace(modelTrace_t &trace, const zxVec3 &start, const zxVec3 &end) const = 0;

	virtual void StartWritingDemo(zxDemoFile *demo) = 0;
	virtual void StopWritingDemo() = 0;
	virtual bool ProcessDemoCommand(zxDemoFile *readDemo, renderView_t *demoRenderView, int *demoTimeOffset) = 0;

	// Frees and re-derives every definition's data.
	virtual void RegenerateWorld() = 0;

	// Debug drawing for the views rendered within lifetime milliseconds (0: the next one).
	virtual void DebugClearLines(int time) = 0;
	virtual void DebugLine(const zxVec4 &color, const zxVec3 &start, const zxVec3 &end, const int lifetime = 0,
						   const bool depthTest = false) = 0;
	virtual void DebugArrow(const zxVec4 &color, const zxVec3 &start, const zxVec3 &end, int size,
							const int lifetime = 0) = 0;
	virtual void DebugWinding(const zxVec4 &color, const zxWinding &w, const zxVec3 &origin, const zxMat3 &axis,
							  const int lifetime = 0, const bool depthTest = false) = 0;
	virtual void DebugCircle(const zxVec4 &color, const zxVec3 &origin, const zxVec3 &dir, const float radius,
							 const int numSteps, const int lifetime = 0, const bool depthTest = false) = 0;
	virtual void DebugSphere(const zxVec4 &color, const zxSphere &sphere, const int lifetime = 0,
							 bool depthTest = false) = 0;
	virtual void DebugBounds(const zxVec4 &color, const zxBounds &bounds, const zxVec3 &org = vec3_origin,
							 const int lifetime = 0) = 0;
	virtual void DebugBox(const zxVec4 &color, const zxBox &box, const int lifetime = 0) = 0;
	virtual void DebugFrustum(const zxVec4 &color, const zxFrustum &frustum, const bool showFromOrigin = false,
							  const int lifetime = 0) = 0;
	virtual void DebugCone(const zxVec4 &color, const zxVec3 &apex, const zxVec3 &dir, float radius1, float radius2,
						   const int lifetime = 0) = 0;
	virtual void DebugAxis(const zxVec3 &origin, const zxMat3 &axis) = 0;
	virtual void DebugClearPolygons(int time) = 0;
	// A filled polygon.
	virtual void DebugPolygon(const zxVec4 &color, const zxWinding &winding, const int lifeTime = 0,
							  const bool depthTest = false) = 0;
	virtual void DrawText(const char *text, const zxVec3 &origin, float scale, const zxVec4 &color,
						  const zxMat3 &viewAxis, const int align = 1, const int lifetime = 0,
						  bool depthTest = false) = 0;

	virtual void DemoSmokeEvent(const zxDeclParticle *smoke, const int systemTimeOffset, const float diversity,
								const zxVec3 &origin, const zxMat3 &axis) = 0;
};


// [SECTION] Lights derived without a world
// Tools that work on lights offline (the map compiler) see a light exactly as a render world
// would derive it: its material, its volume's six planes facing out, that volume as
// triangles with their bounds, and the origin its shadows are cast from.

class zxRenderLightLocal;
struct srfTriangles_t;

struct derivedLight_t {
	renderLight_t parms;
	const zxMaterial *lightShader;
	zxVec3 globalLightOrigin;
	zxPlane frustum[6];
	const srfTriangles_t *frustumTris; // the renderer's; valid until R_FreeDerivedLight
	zxRenderLightLocal *light;         // the renderer's record behind it, for its offline calls
};

// Derives everything from light.parms (the other fields are overwritten).
void R_DeriveLight(derivedLight_t &light);
// Frees what R_DeriveLight made; nothing when it made nothing.
void R_FreeDerivedLight(derivedLight_t &light);
// The light's static shadow volume of the occluders as they are placed, null when they cast
// none. The occluders get their silhouette edges first; offline, the volume goes through the
// map compiler's optimiser.
srfTriangles_t *R_CreateDerivedLightShadow(const derivedLight_t &light, srfTriangles_t *occluders, bool offline);
// Rows of the matrix that takes (p, 1) to the point where the ray from origin through p
// meets the plane (in homogeneous form).
void R_LightProjectionMatrix(const zxVec3 &origin, const zxPlane &rearPlane, zxVec4 mat[4]);

#endif
