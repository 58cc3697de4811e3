#ifndef NORV_RENDERER_RENDERWORLD_H
#define NORV_RENDERER_RENDERWORLD_H

// The records through which the game module, the editors, the GUIs and the session tell a
// render world what to draw: an entity, a light, a view. They cross the game-module
// boundary and are written field by field to render demos, so their layouts are fixed
// (checked below for x86-64).

#include <cstddef>

#include "zxlib/bv/Bounds.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Vector.h"

class zxRenderModel;
class zxMaterial;
class zxDeclSkin;
class zxSoundEmitter;
class zxUserInterface;
class zxJointMat;
class qvDeclBeam;
struct qvBeamNodes_t;

const int MAX_RENDERENTITY_GUI = 3;
const int MAX_ENTITY_SHADER_PARMS = 13;
const int MAX_GLOBAL_SHADER_PARMS = 13;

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

// A render world as its users see it; the render world itself fills in the operations.
class zxRenderWorld {
public:
	virtual ~zxRenderWorld() {}

	// Loads the compiled map file "<mapName>.proc"; false when it cannot be read. The base
	// answers false (framework/StandIns.cpp); the renderer's world reads the file.
	virtual bool InitFromMap(const char *mapName);
	// Creates every light's interactions up front, so a level starts without hitches.
	virtual void GenerateAllInteractions();
	// Draws the view of this world into the current frame.
	virtual void RenderScene(const renderView_t *renderView);

	// Debug drawing for the views rendered within lifetime milliseconds (0: the next one).
	// Until the render world draws them they are dropped (framework/StandIns.cpp).
	virtual void DebugBounds(const zxVec4 &color, const zxBounds &bounds, const zxVec3 &org = vec3_origin,
							 const int lifetime = 0);
	virtual void DebugArrow(const zxVec4 &color, const zxVec3 &start, const zxVec3 &end, int size,
							const int lifetime = 0);
	// A filled polygon.
	virtual void DebugPolygon(const zxVec4 &color, const zxWinding &winding, const int lifeTime = 0,
							  const bool depthTest = false);
	virtual void DrawText(const char *text, const zxVec3 &origin, float scale, const zxVec4 &color,
						  const zxMat3 &viewAxis, const int align = 1, const int lifetime = 0,
						  bool depthTest = false);
};

#endif
