#ifndef NORV_RENDERER_RENDERLOCAL_H
#define NORV_RENDERER_RENDERLOCAL_H

// The renderer's own records and module functions, shared by its front end and back end.
//
// Index of this file
//   [SECTION] Triangle surfaces (TriSurf.cpp)
//   [SECTION] Frame memory and static memory (FrameData.cpp)
//   [SECTION] Screen rectangles and view records
//   [SECTION] Matrices, culling and views (ViewSetup.cpp)
//   [SECTION] Render commands
//   [SECTION] Back end (BackEnd.cpp, GLState.cpp, BackEndDraw.cpp, BackEndSurface.cpp)
//   [SECTION] ARB programs and the light loop (ARBPrograms.cpp)
//   [SECTION] Stencil shadows, fog and blend lights (BackEndShadowFog.cpp)
//   [SECTION] Stand-ins (RenderStandIns.cpp)
//   [SECTION] Subviews (Subview.cpp)
//   [SECTION] Shadow scissors (IntersectionScissor.cpp)
//   [SECTION] Interactions (Interaction.cpp)
//   [SECTION] View lights (ViewLights.cpp)
//   [SECTION] Stencil shadow volumes (ShadowVolume.cpp)
//   [SECTION] Render world (RenderWorld.cpp, RenderWorldAreas.cpp, LightDef.cpp)
//   [SECTION] View surfaces (ViewSurfaces.cpp, DrawSurf.cpp)
//   [SECTION] The render system object (RenderSystem.cpp)
//   [SECTION] Settings and start-up (RenderSystemInit.cpp)
//   [SECTION] OpenGL start-up (GLStartup.cpp)
//   [SECTION] Screenshots and cube maps (Screenshot.cpp)
//   [SECTION] Test and report commands (RenderTestCommands.cpp)
//   [SECTION] Traces and debug tools (RenderWorldTrace.cpp, RenderWorldDebug.cpp, BackEndDebug.cpp)

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "renderer/Image.h"
#include "renderer/MikkTSpace.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderSystem.h"
#include "renderer/RenderWorld.h"
#include "renderer/VertexCache.h"
#include "sys/GLimp.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Heap.h"
#include "zxlib/Str.h"
#include "zxlib/bv/Frustum.h"
#include "zxlib/containers/HashIndex.h"
#include "zxlib/containers/List.h"
#include "zxlib/geometry/DrawVert.h"
#include "zxlib/geometry/Winding.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Simd.h"

class zxImage;
class zxMaterial;
class zxRenderWorldLocal;
class zxRenderEntityLocal;
class zxRenderLightLocal;
class zxGuiModel;
class zxDemoFile;
class zxCinematic;
class zxLexer;
struct vertCache_t;

typedef unsigned int GLenum;
#ifndef GL_FRONT
const GLenum GL_FRONT = 0x0404;
const GLenum GL_BACK = 0x0405;
#endif

//-----------------------------------------------------------------------------
// [SECTION] Triangle surfaces (TriSurf.cpp)
//-----------------------------------------------------------------------------

// Topology shared by every instance of an animated mesh.
struct deformInfo_t {
	int numSourceVerts;
	int numOutputVerts;
	int numMirroredVerts;
	int *mirroredVerts;
	int numIndexes;
	glIndex_t *indexes;
	glIndex_t *silIndexes;
	int numDupVerts;
	int *dupVerts;
	int numSilEdges;
	silEdge_t *silEdges;
	dominantTri_t *dominantTris;
};

// A light-interaction surface whose lit triangles are not built yet.
#define LIGHT_TRIS_NOT_BUILT (reinterpret_cast<srfTriangles_t *>(~uintptr_t(0)))

const int MAX_SIL_EDGES = 0x10000;
const int SILEDGE_HASH_SIZE = 1024;

struct frameData_t;

void R_InitTriSurfData();
void R_ShutdownTriSurfData();
void R_PurgeTriSurfData(frameData_t *frame);
void R_ShowTriSurfMemory_f(const zxCmdArgs &args);

srfTriangles_t *R_AllocStaticTriSurf();
void R_AllocStaticTriSurfVerts(srfTriangles_t *tri, int numVerts);
void R_AllocStaticTriSurfIndexes(srfTriangles_t *tri, int numIndexes);
void R_AllocStaticTriSurfShadowVerts(srfTriangles_t *tri, int numVerts);
void R_AllocStaticTriSurfPlanes(srfTriangles_t *tri, int numIndexes);
void R_AllocStaticTriSurfSilIndexes(srfTriangles_t *tri, int numIndexes);
void R_AllocStaticTriSurfSilEdges(srfTriangles_t *tri, int numSilEdges);
void R_AllocStaticTriSurfDominantTris(srfTriangles_t *tri, int numVerts);
void R_AllocStaticTriSurfMirroredVerts(srfTriangles_t *tri, int numMirroredVerts);
void R_AllocStaticTriSurfDupVerts(srfTriangles_t *tri, int numDupVerts);
void R_ResizeStaticTriSurfVerts(srfTriangles_t *tri, int numVerts);
void R_ResizeStaticTriSurfIndexes(srfTriangles_t *tri, int numIndexes);
void R_ResizeStaticTriSurfShadowVerts(srfTriangles_t *tri, int numVerts);
void R_ReferenceStaticTriSurfVerts(srfTriangles_t *tri, const srfTriangles_t *reference);
void R_ReferenceStaticTriSurfIndexes(srfTriangles_t *tri, const srfTriangles_t *reference);
void R_FreeStaticTriSurfSilIndexes(srfTriangles_t *tri);
void R_FreeStaticTriSurfIndexes(srfTriangles_t *tri);
void R_FreeStaticTriSurfSilEdges(srfTriangles_t *tri);
void R_FreeStaticTriSurfVertexCaches(srfTriangles_t *tri);
void R_FreeStaticTriSurf(srfTriangles_t *tri);
void R_ReallyFreeStaticTriSurf(srfTriangles_t *tri);
void R_FreeDeferredTriSurfs(frameData_t *frame);
void R_FreeDeformInfo(deformInfo_t *deformInfo);
// Points a deformed surface at the topology its instances share, and counts it.
void R_UseDeformInfo(srfTriangles_t *tri, const deformInfo_t *deformInfo);

srfTriangles_t *R_CopyStaticTriSurf(const srfTriangles_t *tri);
srfTriangles_t *R_MergeSurfaceList(const srfTriangles_t **surfaces, int numSurfaces);
srfTriangles_t *R_MergeTriangles(const srfTriangles_t *tri1, const srfTriangles_t *tri2);
void R_BoundTriSurf(srfTriangles_t *tri);
void R_ReverseTriangles(srfTriangles_t *tri);
void R_RangeCheckIndexes(const srfTriangles_t *tri);
// Reorders whole triangles (windings kept) so that neighbours share edges, for the vertex
// cache. A count not a multiple of 3 or a negative index leaves the list as it is.
void R_OrderIndexes(int numIndexes, glIndex_t *indexes);

int R_TriSurfMemory(const srfTriangles_t *tri);
int R_DeformInfoMemoryUsed(const deformInfo_t *deformInfo);

// The silhouette-edge scratch of the surface preparation. It holds MAX_SIL_EDGES edges at
// start-up and grows to a surface's three edges a triangle, so no edge is ever dropped.
extern silEdge_t *silEdges;
extern int silEdgesSize;
extern int numSilEdges;
extern int numPlanes;
extern zxHashIndex silEdgeHash;
extern int c_duplicatedEdges, c_tripledEdges, c_totalSilEdges;

// Surface preparation (TriSurfCleanup.cpp): shadow indexes, silhouette edges, mirrored and
// duplicate vertices, dominant triangles and tangents.
void R_CleanupTriangles(srfTriangles_t *tri, bool createNormals, bool identifySilEdges, bool useUnsmoothedTangents);
deformInfo_t *R_BuildDeformInfo(int numVerts, const zxDrawVert *verts, int numIndexes, const glIndex_t *indexes,
								bool useUnsmoothedTangents);
void R_CreateSilIndexes(srfTriangles_t *tri);
void R_RemoveDegenerateTriangles(srfTriangles_t *tri);
void R_RemoveDuplicatedTriangles(srfTriangles_t *tri);
void R_RemoveUnusedVerts(srfTriangles_t *tri);
void R_IdentifySilEdges(srfTriangles_t *tri, bool omitCoplanarEdges);
void R_DuplicateMirroredVertexes(srfTriangles_t *tri);
void R_CreateDupVerts(srfTriangles_t *tri);
void R_BuildDominantTris(srfTriangles_t *tri);
void R_DeriveFacePlanes(srfTriangles_t *tri);
void R_CreateVertexNormals(srfTriangles_t *tri);
void R_DeriveTangents(srfTriangles_t *tri, bool allocFacePlanes);
void R_DeriveUnsmoothedTangents(srfTriangles_t *tri);
void R_DeriveTangentsWithoutNormals(srfTriangles_t *tri);
bool R_DeriveMikktspaceTangents(srfTriangles_t *tri);

// The tangent-space generator's view of a surface (the context's user data).
class zxMikkTSpaceInterface {
public:
	zxMikkTSpaceInterface();
	SMikkTSpaceInterface mkInterface;
};
extern zxMikkTSpaceInterface mikkTSpaceInterface;

void *mkAlloc(const SMikkTSpaceContext *ctx, int bytes);
void mkFree(const SMikkTSpaceContext *ctx, void *p);
int mkGetNumFaces(const SMikkTSpaceContext *ctx);
int mkGetNumVerticesOfFace(const SMikkTSpaceContext *ctx, int face);
void mkGetPosition(const SMikkTSpaceContext *ctx, float out[3], int face, int vert);
void mkGetNormal(const SMikkTSpaceContext *ctx, float out[3], int face, int vert);
void mkGetTexCoord(const SMikkTSpaceContext *ctx, float out[2], int face, int vert);
void mkSetTSpaceBasic(const SMikkTSpaceContext *ctx, const float tangent[3], float sign, int face, int vert);

//-----------------------------------------------------------------------------
// [SECTION] Frame memory and static memory (FrameData.cpp)
//-----------------------------------------------------------------------------

const int MEMORY_BLOCK_SIZE = 0x100000;

// The data starts on a 16-byte boundary, so that every allocation (a multiple of 16) is
// aligned for the records and SIMD arrays carved from it.
struct frameMemoryBlock_t {
	frameMemoryBlock_t *next;
	int size; // usable bytes: MEMORY_BLOCK_SIZE, or a larger request's own size
	int used;
	int pad;
	alignas(16) byte base[16];
};

struct emptyCommand_t;

struct frameData_t {
	frameMemoryBlock_t *memory; // first block of the chain
	frameMemoryBlock_t *alloc;  // block allocations come from
	srfTriangles_t *firstDeferredFreeTriSurf;
	srfTriangles_t *lastDeferredFreeTriSurf;
	int memoryHighwater;
	emptyCommand_t *cmdHead;
	emptyCommand_t *cmdTail;
};

extern frameData_t *frameData;

void R_InitFrameData();
void R_ShutdownFrameData();
void R_ToggleSmpFrame();
int R_CountFrameData();
void *R_FrameAlloc(int bytes);
void *R_ClearedFrameAlloc(int bytes);
void R_FrameFree(void *data);

void *R_StaticAlloc(int bytes);
void *R_ClearedStaticAlloc(int bytes);
void R_StaticFree(void *data);

//-----------------------------------------------------------------------------
// [SECTION] Screen rectangles and view records
//-----------------------------------------------------------------------------

// Inclusive pixel bounds, relative to the view's viewport unless stated otherwise, and the
// window depths of the depth-bounds test.
class zxScreenRect {
public:
	short x1, y1, x2, y2;
	float zmin, zmax;

	void Clear();
	void AddPoint(float x, float y);
	void Expand();
	void Intersect(const zxScreenRect &rect);
	void Union(const zxScreenRect &rect);
	// Depths are not compared.
	bool Equals(const zxScreenRect &rect) const;
	bool IsEmpty() const;
};

zxScreenRect R_ScreenRectFromViewFrustumBounds(const zxBounds &bounds);
void R_ShowColoredScreenRect(const zxScreenRect &rect, int colorIndex);

struct drawSurf_t;

struct viewEntity_t {
	viewEntity_t *next;
	zxRenderEntityLocal *entityDef; // null for the world space
	zxScreenRect scissorRect;
	bool weaponDepthHack;
	float modelDepthHack;
	float modelMatrix[16];     // model to world
	float modelViewMatrix[16]; // model to OpenGL eye space
};

struct viewLight_t {
	viewLight_t *next;
	zxRenderLightLocal *lightDef;
	zxScreenRect scissorRect;
	bool viewInsideLight;
	bool viewSeesGlobalLightOrigin;
	int viewSeesShadowPlaneBits;
	zxVec3 globalLightOrigin;
	zxPlane lightProject[4];
	zxPlane fogPlane;
	const srfTriangles_t *frustumTris;
	const zxMaterial *lightShader;
	const float *shaderRegisters;
	zxImage *falloffImage;
	drawSurf_t *globalShadows;
	drawSurf_t *localInteractions;
	drawSurf_t *localShadows;
	drawSurf_t *globalInteractions;
	drawSurf_t *translucentInteractions;
};

const int DSF_VIEW_INSIDE_SHADOW = 1;

struct drawSurf_t {
	const srfTriangles_t *geo;
	const viewEntity_t *space;
	const zxMaterial *material;
	float sort;
	const float *shaderRegisters;
	drawSurf_t *nextOnLight;
	zxScreenRect scissorRect;
	int dsFlags;
	vertCache_t *dynamicTexCoords;
};

const int MAX_CLIP_PLANES = 1;

struct viewDef_t {
	renderView_t renderView;
	float projectionMatrix[16];
	viewEntity_t worldSpace;
	zxRenderWorldLocal *renderWorld;
	float floatTime;
	zxVec3 initialViewAreaOrigin;
	bool isSubview;
	bool isMirror;
	bool isXraySubview;
	bool isEditor;
	int numClipPlanes;
	zxPlane clipPlanes[MAX_CLIP_PLANES];
	zxScreenRect viewport; // window pixels, inside the crop in force
	zxScreenRect scissor;  // relative to viewport
	viewDef_t *superView;
	const drawSurf_t *subviewSurface;
	drawSurf_t **drawSurfs;
	int numDrawSurfs;
	int maxDrawSurfs;
	viewLight_t *viewLights;
	viewEntity_t *viewEntitys;
	zxPlane frustum[5]; // sides and the near plane through the eye, facing out
	zxFrustum viewFrustum;
	int areaNum;
	bool *connectedAreas;
};

//-----------------------------------------------------------------------------
// [SECTION] Matrices, culling and views (ViewSetup.cpp)
//-----------------------------------------------------------------------------

void R_AxisToModelMatrix(const zxMat3 &axis, const zxVec3 &origin, float modelMatrix[16]);
void R_LocalPointToGlobal(const float modelMatrix[16], const zxVec3 &in, zxVec3 &out);
void R_GlobalPointToLocal(const float modelMatrix[16], const zxVec3 &in, zxVec3 &out);
void R_LocalVectorToGlobal(const float modelMatrix[16], const zxVec3 &in, zxVec3 &out);
void R_GlobalVectorToLocal(const float modelMatrix[16], const zxVec3 &in, zxVec3 &out);
void R_GlobalPlaneToLocal(const float modelMatrix[16], const zxPlane &in, zxPlane &out);
void R_LocalPlaneToGlobal(const float modelMatrix[16], const zxPlane &in, zxPlane &out);
void R_PointTimesMatrix(const float modelMatrix[16], const zxVec4 &in, zxVec4 &out);
void R_TransformModelToClip(const zxVec3 &src, const float *modelMatrix, const float *projectionMatrix, zxPlane &eye,
							zxPlane &dst);
void R_TransformClipToDevice(const zxPlane &clip, const viewDef_t *view, zxVec3 &normalized);
void R_TransformEyeZToWin(float src_z, const float *projectionMatrix, float &dst_z);
void R_GlobalToNormalizedDeviceCoordinates(const zxVec3 &global, zxVec3 &ndc);
void myGlMultMatrix(const float a[16], const float b[16], float out[16]);
void R_TransposeGLMatrix(const float in[16], float out[16]);

bool R_RadiusCullLocalBox(const zxBounds &bounds, const float modelMatrix[16], int numPlanes, const zxPlane *planes);
bool R_CornerCullLocalBox(const zxBounds &bounds, const float modelMatrix[16], int numPlanes, const zxPlane *planes);
bool R_CullLocalBox(const zxBounds &bounds, const float modelMatrix[16], int numPlanes, const zxPlane *planes);

void R_SetViewMatrix(viewDef_t *viewDef);
void R_SetupProjection(viewDef_t *viewDef);
void R_SetupViewFrustum(viewDef_t *viewDef);
// The whole 640 x 480 screen in the crop in force, as viewport and scissor.
void R_SetVirtualScreenViewport(viewDef_t *viewDef);
void R_RenderView(viewDef_t *parms);
int R_QsortSurfaces(const void *a, const void *b);

//-----------------------------------------------------------------------------
// [SECTION] Render commands
//-----------------------------------------------------------------------------

enum renderCommand_t { RC_NOP,
					   RC_DRAW_VIEW,
					   RC_SET_BUFFER,
					   RC_COPY_RENDER,
					   RC_SWAP_BUFFERS };

// Every command begins with these two fields; next points at the next record's commandId.
struct emptyCommand_t {
	renderCommand_t commandId;
	renderCommand_t *next;
};

struct setBufferCommand_t {
	renderCommand_t commandId;
	renderCommand_t *next;
	GLenum buffer;
	int frameCount;
};

struct drawSurfsCommand_t {
	renderCommand_t commandId;
	renderCommand_t *next;
	viewDef_t *viewDef;
};

struct copyRenderCommand_t {
	renderCommand_t commandId;
	renderCommand_t *next;
	int x, y, imageWidth, imageHeight;
	zxImage *image;
	int cubeFace; // not used by RC_COPY_RENDER
};

void *R_GetCommandBuffer(int bytes);
void R_ClearCommandChain();
void R_AddDrawViewCmd(viewDef_t *parms);
void R_IssueRenderCommands();

// Render-demo records of the render system (after DS_RENDER of framework/DemoFile.h).
const int DC_BAD = 0;
const int DC_RENDERVIEW = 1;
const int DC_UPDATE_ENTITYDEF = 2;
const int DC_DELETE_ENTITYDEF = 3;
const int DC_UPDATE_LIGHTDEF = 4;
const int DC_DELETE_LIGHTDEF = 5;
const int DC_LOADMAP = 6;
const int DC_CROP_RENDER = 7;
const int DC_UNCROP_RENDER = 8;
const int DC_CAPTURE_RENDER = 9;
const int DC_END_FRAME = 10;
const int DC_DEFINE_MODEL = 11;
const int DC_SET_PORTAL_STATE = 12;
const int DC_UPDATE_SOUNDOCCLUSION = 13;
// The load-map record's version and the record sizes it states.
const int LOADMAP_RECORD_VERSION = 4;
const int LOADMAP_NAME_BYTES = 256;
const int DC_GUI_MODEL = 14;

//-----------------------------------------------------------------------------
// [SECTION] Back end (BackEnd.cpp, GLState.cpp, BackEndDraw.cpp, BackEndSurface.cpp)
//-----------------------------------------------------------------------------

// OpenGL state bits: blending, depth, masks, fill mode and alpha test in one int.
const int GLS_SRCBLEND_ONE = 0x0;
const int GLS_SRCBLEND_ZERO = 0x1;
const int GLS_SRCBLEND_DST_COLOR = 0x3;
const int GLS_SRCBLEND_ONE_MINUS_DST_COLOR = 0x4;
const int GLS_SRCBLEND_SRC_ALPHA = 0x5;
const int GLS_SRCBLEND_ONE_MINUS_SRC_ALPHA = 0x6;
const int GLS_SRCBLEND_DST_ALPHA = 0x7;
const int GLS_SRCBLEND_ONE_MINUS_DST_ALPHA = 0x8;
const int GLS_SRCBLEND_ALPHA_SATURATE = 0x9;
const int GLS_SRCBLEND_BITS = 0xf;
const int GLS_DSTBLEND_ZERO = 0x0;
const int GLS_DSTBLEND_ONE = 0x20;
const int GLS_DSTBLEND_SRC_COLOR = 0x30;
const int GLS_DSTBLEND_ONE_MINUS_SRC_COLOR = 0x40;
const int GLS_DSTBLEND_SRC_ALPHA = 0x50;
const int GLS_DSTBLEND_ONE_MINUS_SRC_ALPHA = 0x60;
const int GLS_DSTBLEND_DST_ALPHA = 0x70;
const int GLS_DSTBLEND_ONE_MINUS_DST_ALPHA = 0x80;
const int GLS_DSTBLEND_BITS = 0xf0;
const int GLS_DEPTHMASK = 0x100;
const int GLS_REDMASK = 0x200;
const int GLS_GREENMASK = 0x400;
const int GLS_BLUEMASK = 0x800;
const int GLS_ALPHAMASK = 0x1000;
const int GLS_COLORMASK = 0xe00;
const int GLS_POLYMODE_LINE = 0x2000;
const int GLS_DEPTHFUNC_LESS = 0x0;
const int GLS_DEPTHFUNC_ALWAYS = 0x10000;
const int GLS_DEPTHFUNC_EQUAL = 0x20000;
const int GLS_ATEST_EQ_255 = 0x10000000;
const int GLS_ATEST_LT_128 = 0x20000000;
const int GLS_ATEST_GE_128 = 0x40000000;
const int GLS_ATEST_BITS = 0x70000000;
const int GLS_DEFAULT = GLS_DEPTHFUNC_ALWAYS;

// The frame's counters, zeroed by every EndFrame.
struct backEndCounters_t {
	int c_surfaces;
	int c_shaders;
	int c_vertexes;
	int c_indexes;
	int c_totalIndexes;
	int c_drawElements;
	int c_drawIndexes;
	int c_drawVertexes;
	int c_drawRefIndexes;
	int c_drawRefVertexes;
	int c_shadowElements;
	int c_shadowIndexes;
	int c_shadowVertexes;
	int c_vboIndexes;
	float c_overDraw;
	float maxLightValue;
	int msec;
};

const int MAX_MULTITEXTURE_UNITS = 8;

// What is bound on one texture unit; a name of -1 forces the next bind.
struct tmu_t {
	int current2DMap;
	int current3DMap;
	int currentCubeMap;
	int texEnv;
	textureType_t textureType;
};

// The cache of OpenGL state the drawing code sets through.
struct glstate_t {
	tmu_t tmu[MAX_MULTITEXTURE_UNITS];
	int currenttmu;
	int faceCulling; // a cullType_t, -1 unknown
	int glStateBits;
	bool forceGlState; // the next GL_State applies every group
};

struct backEndState_t {
	int frameCount; // of the last set-buffer command
	const viewDef_t *viewDef = nullptr; // the view being drawn; null outside drawing
	backEndCounters_t pc;
	const viewEntity_t *currentSpace; // whose model-view matrix is loaded
	zxScreenRect currentScissor;      // relative to the viewport
	viewLight_t *vLight;
	int depthFunc;
	float lightTextureMatrix[16];
	float lightColor[4];
	float lightScale;
	float overBright;
	bool currentRenderCopied;
	glstate_t glState;
	int c_copyFrameBuffer;
	bool scopeView;
	bool shuttleView;
};

extern backEndState_t backEnd;
extern int backEndStartTime, backEndFinishTime;
// The window is open (the OpenGL start-up opened it).
extern bool backEndWindowOpen;

// The state cache (GLState.cpp).
void GL_SelectTexture(int unit);
void GL_Cull(int cullType);
void GL_TexEnv(int env);
void GL_ClearStateDelta();
void GL_State(int stateBits);
void RB_SetDefaultGLState();

// Command execution (BackEnd.cpp).
void RB_SetGL2D();
void RB_ShowImages();
void RB_SwapBuffers(const void *data);
void RB_CopyRender(const void *data);
void RB_ExecuteBackEndCommands(const emptyCommand_t *cmds);
// Reads a rectangle of the back buffer as tightly packed RGB.
void RB_ReadCropPixels(int x, int y, int width, int height, byte *rgb);

// Drawing a view (BackEndDraw.cpp).
struct shaderStage_t;
struct textureStage_t;
void RB_DrawView(const void *data);
void RB_STD_DrawView();
void RB_BeginDrawingView();
void RB_DetermineLightScale();
void RB_SetProgramEnvironment(bool isPostProcess);
void RB_SetProgramEnvironmentSpace();
void RB_PrepareStageTexturing(const shaderStage_t *pStage, const drawSurf_t *surf, zxDrawVert *ac);
void RB_FinishStageTexturing(const shaderStage_t *pStage, const drawSurf_t *surf, zxDrawVert *ac);
int RB_STD_DrawShaderPasses(drawSurf_t **drawSurfs, int numDrawSurfs);
void RB_STD_T_RenderShaderPasses(const drawSurf_t *surf);
void RB_STD_FillDepthBuffer(drawSurf_t **drawSurfs, int numDrawSurfs);
void RB_T_FillDepthBuffer(const drawSurf_t *surf);
void RB_STD_LightScale();
// Applies backEnd.lightTextureMatrix to the s and t planes of a light projection.
void RB_BakeTextureMatrixIntoTexgen(zxPlane *lightProject, const float *textureMatrix);

// Identifiers of the built-in ARB programs; the OpenGL program names are these numbers.
enum program_t {
	PROG_INVALID,
	VPROG_INTERACTION,
	VPROG_ENVIRONMENT,
	VPROG_BUMPY_ENVIRONMENT,
	VPROG_STENCIL_SHADOW,
	FPROG_INTERACTION,
	FPROG_ENVIRONMENT,
	FPROG_BUMPY_ENVIRONMENT,
	VPROG_GLASSWARP,
	FPROG_GLASSWARP,
	PROG_USER
};
static_assert(FPROG_GLASSWARP == 9 && PROG_USER == 10, "program identifiers are fixed numbers");

// Environment parameter numbers the programs read.
enum programParameter_t {
	PP_LIGHT_ORIGIN = 4,
	PP_VIEW_ORIGIN = 5,
	PP_LIGHT_PROJECT_S = 6,
	PP_LIGHT_PROJECT_T = 7,
	PP_LIGHT_PROJECT_Q = 8,
	PP_LIGHT_FALLOFF_S = 9,
	PP_BUMP_MATRIX_S = 10,
	PP_BUMP_MATRIX_T = 11,
	PP_DIFFUSE_MATRIX_S = 12,
	PP_DIFFUSE_MATRIX_T = 13,
	PP_SPECULAR_MATRIX_S = 14,
	PP_SPECULAR_MATRIX_T = 15,
	PP_COLOR_MODULATE = 16,
	PP_COLOR_ADD = 17,
	PP_GAMMA_BRIGHTNESS = 21
};

// A field of the cached vertices: the cache hands out offsets inside a buffer object, so
// the address is never dereferenced.
inline const void *VertOffset(const void *base, int offset) {
	return reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(base) + static_cast<uintptr_t>(offset));
}

// Surface drawing helpers (BackEndSurface.cpp).
void RB_DrawElementsImmediate(const srfTriangles_t *tri);
void RB_DrawElementsWithCounters(const srfTriangles_t *tri);
void RB_DrawShadowElementsWithCounters(const srfTriangles_t *tri, int numIndexes);
void RB_RenderTriangleSurface(const srfTriangles_t *tri);
void RB_T_RenderTriangleSurface(const drawSurf_t *surf);
void RB_EnterWeaponDepthHack();
void RB_EnterModelDepthHack(float depth);
void RB_LeaveDepthHack();
// Enters the depth hacks of a space; true when one was entered, to be left after drawing.
bool RB_EnterSurfaceDepthHack(const viewEntity_t *space);
// The surface's scissor, when scissoring is on and it differs from the one in force.
void RB_SetSurfaceScissor(const drawSurf_t *surf);
// Makes a rectangle relative to the viewport the scissor in force.
void RB_SetScissor(const zxScreenRect &rect);
void RB_RenderDrawSurfListWithFunction(drawSurf_t **drawSurfs, int numDrawSurfs,
									   void (*triFunc_)(const drawSurf_t *));
void RB_RenderDrawSurfChainWithFunction(const drawSurf_t *drawSurfs, void (*triFunc_)(const drawSurf_t *));
void RB_GetShaderTextureMatrix(const float *shaderRegisters, const textureStage_t *texture, float matrix[16]);
void RB_LoadShaderTextureMatrix(const float *shaderRegisters, const textureStage_t *texture);
// Loads a texture matrix, the identity for null; the matrix mode returns to model-view.
void RB_LoadTextureMatrix(const float *matrix);
// The diffuse-cube, sky-box and wobble-sky texgens read their coordinates from another
// array: pointed at it, and back at the texture coordinates; other texgens are left alone.
void RB_PointGeneratedCoordinates(const textureStage_t *texture, const drawSurf_t *surf, const zxDrawVert *ac);
void RB_RestoreGeneratedCoordinates(const textureStage_t *texture, const zxDrawVert *ac);
void RB_BindVariableStageImage(const textureStage_t *texture, const float *shaderRegisters);
void RB_BindStageTexture(const float *shaderRegisters, const textureStage_t *texture, const drawSurf_t *surf);
void RB_FinishStageTexture(const textureStage_t *texture, const drawSurf_t *surf);

enum stageVertexColor_t : int;

// One combination of a surface's bump, diffuse and specular stages with one light stage.
struct drawInteraction_t {
	const drawSurf_t *surf;
	zxImage *lightImage;
	zxImage *lightFalloffImage;
	zxImage *bumpImage;
	zxImage *diffuseImage;
	zxImage *specularImage;
	zxVec4 diffuseColor;  // stage colour times light colour
	zxVec4 specularColor;
	stageVertexColor_t vertexColor; // of the last diffuse or specular stage
	int ambientLight;               // the light's material is an ambient light
	zxVec4 localLightOrigin;        // in the surface's model space, w 0
	zxVec4 localViewOrigin;         // in the surface's model space, w 1
	zxVec4 lightProjection[4];      // s, t, q and falloff planes after the light stage's matrix
	zxVec4 bumpMatrix[2];           // s and t rows of a stage's texture matrix
	zxVec4 diffuseMatrix[2];
	zxVec4 specularMatrix[2];
};

void R_SetDrawInteraction(const shaderStage_t *surfaceStage, const float *surfaceRegs, zxImage **image,
						  zxVec4 matrix[2], float color[4]);
void RB_SubmittInteraction(drawInteraction_t *din, void (*DrawInteraction)(const drawInteraction_t *));
void RB_CreateSingleDrawInteractions(const drawSurf_t *surf, void (*DrawInteraction)(const drawInteraction_t *));

//-----------------------------------------------------------------------------
// [SECTION] ARB programs and the light loop (ARBPrograms.cpp)
//-----------------------------------------------------------------------------

// One program file under "glprogs/"; the table ends at the first row without a name.
struct progDef_t {
	unsigned int target; // GL_VERTEX_PROGRAM_ARB or GL_FRAGMENT_PROGRAM_ARB
	unsigned int ident;  // the OpenGL program name, 0 until given
	char name[64];
	bool loaded; // the driver took the text at the last load
};
const int MAX_GLPROGS = 200;
extern progDef_t progs[MAX_GLPROGS];

// Prints "ARB2 renderer: " and whether both program kinds are available.
void R_ARB2_Init();
// Loads one row while OpenGL runs; a row that fails is marked unloaded with a warning.
void R_LoadARBProgram(int progIndex);
void R_ReloadARBPrograms_f(const zxCmdArgs &args);
// The table back to its built-in rows, none loaded.
void R_ResetARBPrograms();
// A material's program by file name (the extension ignored) and target, given a row and
// loaded when new; its identifier, 0 when no row is free or it is not loaded yet.
int R_FindARBProgram(int target, const char *program);
// True when a row with this identifier loaded.
bool R_ARBProgramLoaded(unsigned int ident);
// A fragment program (from its start marker to "END") that writes its colour through a
// temporary and ends by applying brightness and gamma from fragment environment 21. The
// result is at most length + 375 characters.
std::string R_GammaRewriteFragmentProgram(const char *text, int length);

void RB_ARB2_DrawInteractions();
void RB_ARB2_CreateDrawInteractions(const drawSurf_t *surf);
void RB_ARB2_DrawInteraction(const drawInteraction_t *din);

//-----------------------------------------------------------------------------
// [SECTION] Stencil shadows, fog and blend lights (BackEndShadowFog.cpp)
//-----------------------------------------------------------------------------

// The shadow volumes of a chain into the stencil buffer for backEnd.vLight; afterwards lit
// surfaces draw only where the stencil holds 128 or less.
void RB_StencilShadowPass(const drawSurf_t *drawSurfs);
void RB_T_Shadow(const drawSurf_t *surf);
// The fog and blend lights of the view, after the material passes.
void RB_STD_FogAllLights();
void RB_T_BasicFog(const drawSurf_t *surf);
void RB_T_BlendLight(const drawSurf_t *surf);
// The fog planes of the light being drawn: density, the unused second density axis, the
// entering plane and the constant entering coordinate.
extern zxPlane fogPlanes[4];
const float DEFAULT_FOG_DISTANCE = 500.0f;
const float FOG_ENTER = 0.5f + 1.0f / 128.0f;

//-----------------------------------------------------------------------------
// [SECTION] Surface deforms (Deform.cpp)
//-----------------------------------------------------------------------------

// Replaces a deform material's surface by its view-dependent copy, or adds the particle
// surfaces it emits; called by R_AddDrawSurf after the registers are evaluated.
void R_DeformDrawSurf(drawSurf_t *drawSurf);
// The deformed vertices into the frame-temporary vertex cache; only then does the surface
// take newTri.
void R_FinishDeform(drawSurf_t *drawSurf, srfTriangles_t *newTri, zxDrawVert *verts);
// The outline of a set of triangles as corner indexes (room for 16); returns their count.
int R_WindingFromTriangles(const srfTriangles_t *tri, glIndex_t indexes[16]);

//-----------------------------------------------------------------------------
// [SECTION] Stand-ins (RenderStandIns.cpp)
//-----------------------------------------------------------------------------
// The smallest forms of the renderer's parts not built yet, each under the name it will
// have; each says what replaces it.

// The seams of the view pipeline that later parts fill; a test may hook them.
extern std::vector<const char *> renderSeamTrace;
extern void (*renderSeamHook)(const char *seam);
void R_SeamReached(const char *name);

//-----------------------------------------------------------------------------
// [SECTION] Subviews (Subview.cpp)
//-----------------------------------------------------------------------------

// True when the surface cannot be seen from the current view; otherwise ndcBounds holds the
// normalized device bounds of its visible part.
bool R_PreciseCullSurface(const drawSurf_t *drawSurf, zxBounds &ndcBounds);
// A frame-memory view mirrored in the surface's plane; null when its first triangle has no
// area.
viewDef_t *R_MirrorViewBySurface(const drawSurf_t *drawSurf);
// Renders the subviews of the current view's surfaces; true when it rendered any.
bool R_GenerateSubViews();

//-----------------------------------------------------------------------------
// [SECTION] Shadow scissors (IntersectionScissor.cpp)
//-----------------------------------------------------------------------------

// The screen rectangle where the light's box meets the shadow the entity's box casts from
// the light; the light's scissor when part of it lies behind the eye, empty when none.
zxScreenRect R_CalcIntersectionScissor(const zxRenderLightLocal *lightDef, const zxRenderEntityLocal *entityDef,
									   const viewDef_t *viewDef);

//-----------------------------------------------------------------------------
// [SECTION] Interactions (Interaction.cpp)
//-----------------------------------------------------------------------------

struct areaNumRef_t;

// The cull bits of a surface whose bounds lie well inside all six light planes.
#define CULL_ALL_INSIDE (reinterpret_cast<byte *>(~uintptr_t(0)))

// What a surface knows of one light until its lit triangles are built.
struct srfCullInfo_t {
	byte *facing;   // a byte per triangle, 1 when it faces the light, and a last 1
	byte *cullBits; // a byte per vertex, bit i set when inside by less than the epsilon
	zxPlane localClipPlanes[6]; // the light's planes facing in, in model space
};

struct surfaceInteraction_t {
	srfTriangles_t *lightTris; // null when none, LIGHT_TRIS_NOT_BUILT until seen
	srfTriangles_t *shadowTris;
	srfTriangles_t *ambientTris; // the model's own, not owned
	const zxMaterial *shader;
	srfCullInfo_t cullInfo;
};

enum frustumState_t { FRUSTUM_UNINITIALIZED, FRUSTUM_INVALID, FRUSTUM_VALID, FRUSTUM_VALIDAREAS };

// One entity lit by one light: on the light's chain and the entity's, and in the world's
// table. Deferred (-1 surfaces) until a view needs it, empty (0) when it touches nothing;
// empty ones stand at the ends of both chains.
class zxInteraction {
public:
	int numSurfaces;
	surfaceInteraction_t *surfaces;
	zxRenderEntityLocal *entityDef;
	zxRenderLightLocal *lightDef;
	zxInteraction *lightNext, *lightPrev;
	zxInteraction *entityNext, *entityPrev;
	frustumState_t frustumState;
	zxFrustum frustum; // from the light origin around the entity, cut to the light
	areaNumRef_t *frustumAreas;
	int dynamicModelFrameCount;

	zxInteraction();
	static zxInteraction *AllocAndLink(zxRenderEntityLocal *edef, zxRenderLightLocal *ldef);
	// Frees what every surface built; the interaction becomes deferred.
	void FreeSurfaces();
	void Unlink();
	// Clears its table entry, leaves both chains and goes back to the world's pool.
	void UnlinkAndFree();
	void MakeEmpty();
	bool IsDeferred() const { return numSurfaces == -1; }
	bool IsEmpty() const { return numSurfaces == 0; }
	bool HasShadows() const;
	int MemoryUsed() const;
	void CreateInteraction(const zxRenderModel *model);
	// Adds the lit and shadow surfaces the current view sees to the light's chains.
	void AddActiveInteraction();
	// True when the view cannot see anything of it.
	bool CullInteractionByViewFrustum(const zxFrustum &viewFrustum);
	zxScreenRect CalcInteractionScissorRectangle(const zxFrustum &viewFrustum);
};

void R_CalcInteractionFacing(const zxRenderEntityLocal *ent, const srfTriangles_t *tri,
							 const zxRenderLightLocal *light, srfCullInfo_t &cullInfo);
void R_CalcInteractionCullBits(const zxRenderEntityLocal *ent, const srfTriangles_t *tri,
							   const zxRenderLightLocal *light, srfCullInfo_t &cullInfo);
// Null when the light reaches none of the triangles.
srfTriangles_t *R_CreateLightTris(const zxRenderEntityLocal *ent, const srfTriangles_t *tri,
								  const zxRenderLightLocal *light, const zxMaterial *shader, srfCullInfo_t &cullInfo);
void R_FreeInteractionCullInfo(srfCullInfo_t &cullInfo);
// True when some of the triangle survives clipping by the planes whose bits are set.
bool R_ClipTriangleToLight(const zxVec3 &a, const zxVec3 &b, const zxVec3 &c, int planeBits,
						   const zxPlane frustum[6]);
// Whether a view may stand inside the shadow the surface casts from the light (model space).
bool R_PotentiallyInsideInfiniteShadow(const srfTriangles_t *occluder, const zxVec3 &localView,
									   const zxVec3 &localLight);
void R_ShowInteractionMemory_f(const zxCmdArgs &args);

//-----------------------------------------------------------------------------
// [SECTION] View lights (ViewLights.cpp)
//-----------------------------------------------------------------------------

// How many projected lights' scissors came out near-clipped and whole this run.
extern int c_clippedLight, c_unclippedLight;

void R_AddLightSurfaces();
void R_RemoveUnecessaryViewLights();
zxScreenRect R_CalcLightScissorRectangle(viewLight_t *vLight);
zxScreenRect R_ClippedLightScissorRectangle(viewLight_t *vLight);
// Pushes a surface on a light's chain; a null space is the view's world space.
void R_LinkLightSurf(drawSurf_t **link, const srfTriangles_t *tri, const viewEntity_t *space,
					 const zxRenderLightLocal *light, const zxMaterial *shader, const zxScreenRect &scissor,
					 bool viewInsideShadow);
void R_CreatePrivateShadowCache(srfTriangles_t *tri);
void R_CreateVertexProgramShadowCache(srfTriangles_t *tri);

//-----------------------------------------------------------------------------
// [SECTION] Stencil shadow volumes (ShadowVolume.cpp)
//-----------------------------------------------------------------------------

// Planes face into the frustum; plane 5 is the far plane exact volumes are projected onto
// (plane 4 repeats it for point lights).
struct shadowFrustum_t {
	int numPlanes;
	bool makeClippedPlanes; // clipped triangles get silhouette quads along the clip edges
	zxPlane planes[6];
};

enum shadowGen_t {
	SG_DYNAMIC, // turbo when r_useTurboShadow, else exact
	SG_STATIC,  // exact: clipped to each shadow frustum, projected onto its far plane
	SG_OFFLINE  // exact, through the map compiler's shadow optimiser
};

// The exact builder's tables: a volume needing more is not built.
const int MAX_SHADOW_VERTS = 0x18000;
const int MAX_SHADOW_INDEXES = 0x18000;
const int MAX_CLIP_SIL_EDGES = 2048;

void R_MakeShadowFrustums(zxRenderLightLocal *light);
// R_LightProjectionMatrix: renderer/RenderWorld.h.
// A new static shadow surface, or null when the surface casts no shadow from this light.
srfTriangles_t *R_CreateShadowVolume(const zxRenderEntityLocal *ent, const srfTriangles_t *tri,
									 const zxRenderLightLocal *light, shadowGen_t optimize,
									 srfCullInfo_t &cullInfo);
srfTriangles_t *R_CreateTurboShadowVolume(const zxRenderEntityLocal *ent, const srfTriangles_t *tri,
										  const zxRenderLightLocal *light, srfCullInfo_t &cullInfo);
srfTriangles_t *R_CreateVertexProgramTurboShadowVolume(const zxRenderEntityLocal *ent, const srfTriangles_t *tri,
													   const zxRenderLightLocal *light, srfCullInfo_t &cullInfo);

// The builders' statistics since start-up.
struct shadowCounters_t {
	int c_caps;
	int c_sils;
	int c_turboUsedVerts;
	int c_turboUnusedVerts;
};
extern shadowCounters_t shadowCounters;

//-----------------------------------------------------------------------------
// [SECTION] Render world (RenderWorld.cpp, RenderWorldAreas.cpp, LightDef.cpp)
//-----------------------------------------------------------------------------

const int LUDICROUS_INDEX = 10000; // the largest definition handle taken
const int NUM_PORTAL_ATTRIBUTES = 4;
const int AREANUM_SOLID = -1;
const int CHILDREN_HAVE_MULTIPLE_AREAS = -2;
// Light volumes are closed polytopes of at most six planes; their area push takes at most
// this many corners.
const int MAX_POLYTOPE_PLANES = 6;
const int MAX_LIGHT_FRUSTUM_POINTS = 40;

struct portalArea_t;
struct doublePortal_t;

// One definition in one area: on the area's list and on the owner's chain.
struct areaReference_t {
	areaReference_t *areaNext;
	areaReference_t *areaPrev;
	areaReference_t *ownerNext;
	zxRenderEntityLocal *entity; // exactly one of the two, neither in a list head
	zxRenderLightLocal *light;
	portalArea_t *area;
};

struct portal_t {
	int intoArea;
	zxWinding *w; // its front faces the owning area
	zxPlane plane;
	portal_t *next; // of the same area
	doublePortal_t *doublePortal;
	bool isGamePortal;
};

struct doublePortal_t {
	portal_t *portals[2];
	int blockingBits;
	zxRenderLightLocal *fogLight; // whose volume holds the portal
	doublePortal_t *nextFoggedPortal;
};

struct portalArea_t {
	int areaNum;
	int connectedAreaNum[NUM_PORTAL_ATTRIBUTES];
	int viewCount; // the last push or flood that reached it
	portal_t *portals;
	areaReference_t entityRefs; // heads of circular lists; empty heads point at themselves
	areaReference_t lightRefs;
};

// Children: above 0 a node, 0 solid, v below 0 the area -1 - v. Child 0 is the front.
struct areaNode_t {
	zxPlane plane;
	int children[2];
	int commonChildrenArea; // the one area below, AREANUM_SOLID or CHILDREN_HAVE_MULTIPLE_AREAS
};

struct areaNumRef_t {
	areaNumRef_t *next;
	int areaNum;
};

const int MAX_PORTAL_PLANES = 20;

// One portal passed by a flood, on the call stack: the planes and the rectangle still open
// through every portal so far. A point is inside when its distance to every plane is 0 or less.
struct portalStack_t {
	portal_t *p; // null at the bottom
	const portalStack_t *next;
	zxScreenRect rect;
	int numPortalPlanes;
	zxPlane portalPlanes[MAX_PORTAL_PLANES + 1];
};

// The entity's and the light's records of the current view, made on the first call in it.
viewEntity_t *R_SetEntityDefViewEntity(zxRenderEntityLocal *def);
viewLight_t *R_SetLightDefViewLight(zxRenderLightLocal *light);

struct gamePortalInfo_t {
	qhandle_t handle;
	zxStr name;
	int srcArea; // of the portal entity's origin
	int dstArea; // of its camera target's
	zxVec3 src;
	zxVec3 dst;
};

class zxRenderModelDecal;
class zxRenderModelOverlay;

class zxRenderEntityLocal : public zxRenderEntity {
public:
	zxRenderEntityLocal();

	void FreeRenderEntity() override {}
	void UpdateRenderEntity(const renderEntity_t *re, bool forceUpdate = false) override {}
	void GetRenderEntity(renderEntity_t *re) override {}
	void ForceUpdate() override {}
	int GetIndex() override { return index; }
	void ProjectOverlay(const zxPlane localTextureAxis[2], const zxMaterial *material) override {}
	void RemoveDecals() override {}

	renderEntity_t parms;
	float modelMatrix[16];
	zxRenderWorldLocal *world;
	int index;
	int lastModifiedFrameNum;
	bool archived;
	zxRenderModel *dynamicModel;
	int dynamicModelFrameCount;
	zxRenderModel *cachedDynamicModel;
	zxBounds referenceBounds;
	int viewCount;
	viewEntity_t *viewEntity;
	int visibleCount;
	zxRenderModelDecal *decals;
	zxRenderModelOverlay *overlay;
	areaReference_t *entityRefs;
	zxInteraction *firstInteraction;
	zxInteraction *lastInteraction;
	bool needsPortalSky;
};

class zxRenderLightLocal : public zxRenderLight {
public:
	zxRenderLightLocal();

	void FreeRenderLight() override {}
	void UpdateRenderLight(const renderLight_t *re, bool forceUpdate = false) override {}
	void GetRenderLight(renderLight_t *re) override {}
	void ForceUpdate() override {}
	int GetIndex() override { return index; }

	renderLight_t parms;
	bool lightHasMoved;
	float modelMatrix[16];
	zxRenderWorldLocal *world;
	int index;
	int areaNum; // holding the light origin, -1 when none
	int lastModifiedFrameNum;
	bool archived;
	zxPlane lightProject[4]; // s, t, q and the falloff coordinate
	const zxMaterial *lightShader;
	zxImage *falloffImage;
	zxVec3 globalLightOrigin; // shadows are cast from here
	zxPlane frustum[6];       // facing out
	zxWinding *frustumWindings[6];
	srfTriangles_t *frustumTris;
	int numShadowFrustums;
	shadowFrustum_t shadowFrustums[6];
	int viewCount;
	viewLight_t *viewLight;
	areaReference_t *references;
	zxInteraction *firstInteraction;
	zxInteraction *lastInteraction;
	doublePortal_t *foggedPortals;
};

class zxRenderWorldLocal : public zxRenderWorld {
public:
	zxRenderWorldLocal();
	~zxRenderWorldLocal() override;

	bool InitFromMap(const char *mapName) override;
	qhandle_t AddEntityDef(const renderEntity_t *re) override;
	void UpdateEntityDef(qhandle_t entityHandle, const renderEntity_t *re) override;
	void FreeEntityDef(qhandle_t entityHandle) override;
	const renderEntity_t *GetRenderEntity(qhandle_t entityHandle) const override;
	qhandle_t AddLightDef(const renderLight_t *rlight) override;
	void UpdateLightDef(qhandle_t lightHandle, const renderLight_t *rlight) override;
	void FreeLightDef(qhandle_t lightHandle) override;
	const renderLight_t *GetRenderLight(qhandle_t lightHandle) const override;
	void GenerateAllInteractions() override;
	bool CheckAreaForPortalSky(int areaNum) override;
	void ProjectDecalOntoWorld(const zxFixedWinding &winding, const zxVec3 &projectionOrigin, const bool parallel,
							   const float fadeDepth, const zxMaterial *material, const int startTime) override;
	void ProjectDecal(qhandle_t entityHandle, const zxFixedWinding &winding, const zxVec3 &projectionOrigin,
					  const bool parallel, const float fadeDepth, const zxMaterial *material,
					  const int startTime) override;
	void ProjectOverlay(qhandle_t entityHandle, const zxPlane localTextureAxis[2], const zxMaterial *material) override;
	void RemoveDecals(qhandle_t entityHandle) override;
	void SetRenderView(const renderView_t *renderView) override;
	void RenderScene(const renderView_t *renderView) override;
	qhandle_t FindGamePortal(const char *name) override;
	void RegisterGamePortals(zxMapFile *mapFile) override;
	void DrawGamePortals(int mode, const zxMat3 &viewAxis) override;
	bool IsGamePortal(qhandle_t handle) override;
	zxVec3 GetGamePortalSrc(qhandle_t handle) override;
	zxVec3 GetGamePortalDst(qhandle_t handle) override;
	void ClearGamePortalInfos();
	int NumSoundPortalsInArea(int areaNum) override { return 0; }
	int NumGamePortalsInArea(int areaNum) override { return 0; }
	exitPortal_t GetSoundPortal(int areaNum, int portalNum) override { return exitPortal_t{}; }
	void LevelInitSoundAreas() override {}
	void LevelShutdownSoundAreas() override {}
	void PrecalculateValidSoundAreas(const zxVec3 listenerPosition, const int listenerArea) override {}
	bool ValidSoundArea(int area) override { return false; }
	float DistanceToSoundArea(int area) override { return 0.0f; }
	float MaxSoundAreaExtents(int area) override { return 0.0f; }
	void DrawValidSoundAreas(const zxVec3 &source, const zxMat3 &axis) override {}
	int NumPortals() const override;
	qhandle_t FindPortal(const zxBounds &b) const override;
	void SetPortalState(qhandle_t portal, int blockingBits) override;
	int GetPortalState(qhandle_t portal) override;
	bool AreasAreConnected(int areaNum1, int areaNum2, portalConnection_t connection) override;
	int NumAreas() const override;
	int PointInArea(const zxVec3 &point) const override;
	int BoundsInAreas(const zxBounds &bounds, int *areas, int maxAreas) const override;
	int NumPortalsInArea(int areaNum) override;
	exitPortal_t GetPortal(int areaNum, int portalNum, bool fromAsync = false) override;
	guiPoint_t GuiTrace(qhandle_t entityHandle, const zxVec3 start, const zxVec3 end,
						int interactiveMask) const override;
	bool ModelTrace(modelTrace_t &trace, qhandle_t entityHandle, const zxVec3 &start, const zxVec3 &end,
					const float radius) const override;
	bool Trace(modelTrace_t &trace, const zxVec3 &start, const zxVec3 &end, const float radius,
			   bool skipDynamic = true, bool skipPlayer = false) const override;
	bool FastWorldTrace(modelTrace_t &trace, const zxVec3 &start, const zxVec3 &end) const override;
	void StartWritingDemo(zxDemoFile *demo) override;
	void StopWritingDemo() override;
	bool ProcessDemoCommand(zxDemoFile *readDemo, renderView_t *demoRenderView, int *demoTimeOffset) override;
	void RegenerateWorld() override;
	void DebugClearLines(int time) override;
	void DebugLine(const zxVec4 &color, const zxVec3 &start, const zxVec3 &end, const int lifetime = 0,
				   const bool depthTest = false) override;
	void DebugArrow(const zxVec4 &color, const zxVec3 &start, const zxVec3 &end, int size,
					const int lifetime = 0) override;
	void DebugWinding(const zxVec4 &color, const zxWinding &w, const zxVec3 &origin, const zxMat3 &axis,
					  const int lifetime = 0, const bool depthTest = false) override;
	void DebugCircle(const zxVec4 &color, const zxVec3 &origin, const zxVec3 &dir, const float radius,
					 const int numSteps, const int lifetime = 0, const bool depthTest = false) override;
	void DebugSphere(const zxVec4 &color, const zxSphere &sphere, const int lifetime = 0,
					 bool depthTest = false) override;
	void DebugBounds(const zxVec4 &color, const zxBounds &bounds, const zxVec3 &org = vec3_origin,
					 const int lifetime = 0) override;
	void DebugBox(const zxVec4 &color, const zxBox &box, const int lifetime = 0) override;
	void DebugFrustum(const zxVec4 &color, const zxFrustum &frustum, const bool showFromOrigin = false,
					  const int lifetime = 0) override;
	void DebugCone(const zxVec4 &color, const zxVec3 &apex, const zxVec3 &dir, float radius1, float radius2,
				   const int lifetime = 0) override;
	void DebugAxis(const zxVec3 &origin, const zxMat3 &axis) override;
	void DebugClearPolygons(int time) override;
	void DebugPolygon(const zxVec4 &color, const zxWinding &winding, const int lifeTime = 0,
					  const bool depthTest = false) override;
	void DrawText(const char *text, const zxVec3 &origin, float scale, const zxVec4 &color, const zxMat3 &viewAxis,
				  const int align = 1, const int lifetime = 0, bool depthTest = false) override;
	void DemoSmokeEvent(const zxDeclParticle *smoke, const int systemTimeOffset, const float diversity,
						const zxVec3 &origin, const zxMat3 &axis) override {}

	// The two operations the world adds to its table.
	virtual guiPoint_t GuiTrace(qhandle_t entityHandle, const zxVec3 start, const zxVec3 end) const;
	virtual void DebugScreenRect(const zxVec4 &color, const zxScreenRect &rect, const viewDef_t *viewDef,
								 int lifetime = 0);
	// The width of a debug text.
	float DrawTextLength(const char *text, float scale, int len = 0);
	// The first solid space the segment p1 (at p1f) to p2 (at p2f) reaches below nodeNum.
	void RecurseProcBSP_r(modelTrace_t *results, int parentNodeNum, int nodeNum, float p1f, float p2f,
						  const zxVec3 &p1, const zxVec3 &p2) const;

	// Reading the map's render file (WorldMapLoad.cpp). Broken data is a lexer error.
	zxRenderModel *ParseModel(zxLexer *src);
	zxRenderModel *ParseShadowModel(zxLexer *src);
	void ParseInterAreaPortals(zxLexer *src);
	void ParseNodes(zxLexer *src);
	void AddWorldModelEntities();
	void TouchWorldModels();

	// Connection stamps of the areas and the view flood (PortalFlow.cpp).
	void ClearPortalStates();
	void FloodConnectedAreas(portalArea_t *area, int portalAttributeIndex);
	void BuildConnectedAreas();
	void FlowViewThroughPortals(const zxVec3 &origin, int numPlanes, const zxPlane *planes);
	void FloodViewThroughArea_r(const zxVec3 &origin, int areaNum, const portalStack_t *ps);
	zxScreenRect ScreenRectFromWinding(const zxWinding *w, viewEntity_t *space);
	bool PortalIsFoggedOut(const portal_t *p);
	void AddAreaRefs(int areaNum, const portalStack_t *ps);
	void AddAreaEntityRefs(int areaNum, const portalStack_t *ps);
	void AddAreaLightRefs(int areaNum, const portalStack_t *ps);
	// True: culled.
	bool CullEntityByPortals(const zxRenderEntityLocal *def, const portalStack_t *ps);
	bool CullLightByPortals(const zxRenderLightLocal *light, const portalStack_t *ps);
	// The portals of the areas the current view reached, outlined in immediate mode.
	void ShowPortals();

	// The empty world and its freeing.
	void FreeWorld();
	// The info of a game portal handle; an error names the asking operation otherwise.
	const gamePortalInfo_t *GamePortalInfo(qhandle_t handle, const char *what);
	void ClearWorld();
	void FreeDefs();
	void SetupAreaRefs();
	void FreeInteractions();

	// Area references and the area tree (RenderWorldAreas.cpp).
	void AddEntityRefToArea(zxRenderEntityLocal *def, portalArea_t *area);
	void AddLightRefToArea(zxRenderLightLocal *light, portalArea_t *area);
	void PushVolumeIntoTree(zxRenderEntityLocal *def, zxRenderLightLocal *light, int numPoints, const zxVec3 *points);
	int CommonChildrenArea_r(areaNode_t *node);

	// The areas a shadowing light with a prelight model reaches, through the portals from its
	// own area inside its volume; portal states are not consulted (PortalFlow.cpp).
	void FlowLightThroughPortals(zxRenderLightLocal *light);
	void FloodLightThroughArea_r(zxRenderLightLocal *light, int areaNum, const portalStack_t *ps);
	// Adds to the list, at its front, the areas the frustum reaches through portals from the
	// areas already in it; the list's records come from areaNumRefAllocator.
	areaNumRef_t *FloodFrustumAreas(const zxFrustum &frustum, areaNumRef_t *areas);
	areaNumRef_t *FloodFrustumAreas_r(const zxFrustum &frustum, int areaNum, const zxBounds &bounds,
									  areaNumRef_t *areas);
	// The areas, entities and lights the view reaches, through the portals.
	void FindViewLightsAndEntities();
	// Render-demo records (RenderWorldDemo.cpp). Map loads, views and definitions are
	// written only by the session's render world; portal states by any world.
	void WriteLoadMap();
	void WriteRenderView(const renderView_t *renderView);
	// The view's entity and light definitions not written since they last changed.
	void WriteVisibleDefs(const viewDef_t *viewDef);
	void WriteRenderEntity(qhandle_t handle, const renderEntity_t *re);
	void WriteRenderLight(qhandle_t handle, const renderLight_t *light);
	void WriteFreeEntity(qhandle_t handle);
	void WriteFreeLight(qhandle_t handle);
	void WritePortalState(qhandle_t portal, int blockingBits);
	void ReadRenderEntity(zxDemoFile *demo);
	void ReadRenderLight(zxDemoFile *demo);
	// Joint matrices read from a demo, by entity handle; the world owns them.
	void FreeDemoJoints(qhandle_t handle);
	zxList<zxJointMat *> demoJoints;
	// Makes the light's missing interactions with the entities in its areas (ViewLights.cpp).
	void CreateLightDefInteractions(zxRenderLightLocal *light);

	zxStr mapName;
	time_t mapTimeStamp;
	areaNode_t *areaNodes;
	int numAreaNodes;
	portalArea_t *portalAreas;
	int numPortalAreas;
	int connectedAreaNum;
	zxScreenRect *areaScreenRect;
	doublePortal_t *doublePortals;
	int numInterAreaPortals;
	zxList<zxRenderModel *> localModels;
	zxList<zxRenderEntityLocal *> entityDefs;
	zxList<zxRenderLightLocal *> lightDefs;
	zxBlockAlloc<areaReference_t, 1024> areaReferenceAllocator;
	zxBlockAlloc<zxInteraction, 256> interactionAllocator;
	zxBlockAlloc<areaNumRef_t, 1024> areaNumRefAllocator;
	zxInteraction **interactionTable;
	int interactionTableWidth;  // entities
	int interactionTableHeight; // lights
	bool generateAllInteractionsCalled;
	zxList<gamePortalInfo_t> gamePortalInfos;
	int numMapInterAreaPortals;
	int numAppendPortalAreas;
	int numFilePortalAreas; // the areas the map's own file has, before any appended one

private:
	// Leaf areas of the tree below the area count; a tree wherever there are areas.
	void CheckAreaTree(zxLexer *src);
	void AppendSulwalkMap(const char *sulwalkName);
	void PushVolumeIntoTree_r(zxRenderEntityLocal *def, zxRenderLightLocal *light, const zxVec3 &center,
							  float radius, int numPoints, const zxVec3 *points, int nodeNum);
	void BoundsInAreas_r(int nodeNum, const zxBounds &bounds, int *areas, int *numAreas, int maxAreas) const;
	// Drops the interaction table when the definitions have outgrown it.
	void ResizeInteractionTable();
};

// Light definitions and definition references (LightDef.cpp).
void R_DeriveLightData(zxRenderLightLocal *light);
void R_SetLightProject(zxPlane lightProject[4], const zxVec3 origin, const zxVec3 target, const zxVec3 rightVector,
					   const zxVec3 upVector, const zxVec3 start, const zxVec3 stop);
void R_SetLightFrustum(const zxPlane lightProject[4], zxPlane frustum[6]);
// A new static surface of the closed volume; a volume it cannot close gives null.
srfTriangles_t *R_PolytopeSurface(int numPlanes, const zxPlane *planes, zxWinding **windings);
void R_FreeLightDefFrustum(zxRenderLightLocal *light);
void R_CreateLightRefs(zxRenderLightLocal *light);
void R_CreateLightDefFogPortals(zxRenderLightLocal *light);
void R_FreeLightDefDerivedData(zxRenderLightLocal *light);
void R_RenderLightFrustum(const renderLight_t &renderLight, zxPlane lightFrustum[6]);
void R_CreateEntityRefs(zxRenderEntityLocal *def);
void R_FreeEntityDefDerivedData(zxRenderEntityLocal *def, bool keepDecals, bool keepCachedDynamicModel);
void R_ClearEntityDefDynamicModel(zxRenderEntityLocal *def);
void R_FreeEntityDefDecals(zxRenderEntityLocal *def);
void R_FreeEntityDefFadedDecals(zxRenderEntityLocal *def, int time);
void R_FreeEntityDefOverlay(zxRenderEntityLocal *def);
void R_FreeDerivedData();
void R_CheckForEntityDefsUsingModel(zxRenderModel *model);
void R_ReCreateWorldReferences();
void R_RegenerateWorld_f(const zxCmdArgs &args);
void R_ModulateLights_f(const zxCmdArgs &args);

// Materials and the world's commands (RenderWorld.cpp).
bool R_GlobalShaderOverride(const zxMaterial **shader);
const zxMaterial *R_RemapShaderBySkin(const zxMaterial *shader, const zxDeclSkin *skin,
									  const zxMaterial *customShader);
void R_ListRenderEntityDefs_f(const zxCmdArgs &args);
void R_ListRenderLightDefs_f(const zxCmdArgs &args);

//-----------------------------------------------------------------------------
// [SECTION] View surfaces (ViewSurfaces.cpp, DrawSurf.cpp)
//-----------------------------------------------------------------------------

// The callback's answer: the model changed. Fatal when the callback leaves no model.
bool R_IssueEntityDefCallback(zxRenderEntityLocal *def);
// The model to draw in this view: the static model, this view's snapshot of a dynamic one,
// or null when the snapshot came out empty.
zxRenderModel *R_EntityDefDynamicModel(zxRenderEntityLocal *def);
zxScreenRect R_CalcEntityScissorRectangle(viewEntity_t *vEntity);
// The view's ambient surfaces of every view entity and the interactions' surfaces.
void R_AddModelSurfaces();
// False when the vertex cache holds no room for the vertices.
bool R_CreateAmbientCache(srfTriangles_t *tri, bool needsLighting);
void R_SkyboxTexGen(drawSurf_t *drawSurf, const zxVec3 &viewOrg);
void R_WobbleskyTexGen(drawSurf_t *drawSurf, const zxVec3 &viewOrg);

// GUIs on world surfaces (GuiSurf.cpp).
class zxUserInterface;
// Lays the GUI's 640 x 480 screen onto the surface's texture space in the current view.
void R_RenderGuiSurf(zxUserInterface *gui, drawSurf_t *drawSurf);
// The world position of the texture origin and the texture axes (s, t, normal); all zero
// when the first triangle has no texture area.
void R_SurfaceToTextureAxis(const srfTriangles_t *tri, zxVec3 &origin, zxVec3 axis[3]);
// "reloadGuis [all]" and "listGuis".
void R_ReloadGuis_f(const zxCmdArgs &args);
void R_ListGuis_f(const zxCmdArgs &args);

// For its lifetime the view's time is the game's time of the group; group 0, and any group
// while no game module is loaded, keep the view's own time.
class zxViewTimeGroup {
public:
	zxViewTimeGroup(viewDef_t *view, int timeGroup);
	~zxViewTimeGroup();
	zxViewTimeGroup(const zxViewTimeGroup &) = delete;
	zxViewTimeGroup &operator=(const zxViewTimeGroup &) = delete;

private:
	viewDef_t *view;
	bool switched;
	float oldFloatTime;
	int oldTime;
};

//-----------------------------------------------------------------------------
// [SECTION] The render system object (RenderSystem.cpp)
//-----------------------------------------------------------------------------

struct renderCrop_t {
	int x, y, width, height; // window pixels, origin at the bottom left
};

const int MAX_RENDER_CROPS = 8;

struct performanceCounters_t {
	int c_sphere_cull_in, c_sphere_cull_clip, c_sphere_cull_out;
	int c_box_cull_in, c_box_cull_out;
	int c_createInteractions;
	int c_createLightTris;
	int c_createShadowVolumes;
	int c_generateMd5;
	int c_entityDefCallbacks;
	int c_alloc, c_free;
	int c_visibleViewEntities;
	int c_shadowViewEntities;
	int c_viewLights;
	int c_numViews;
	int c_deformedSurfaces;
	int c_deformedVerts;
	int c_deformedIndexes;
	int c_tangentIndexes;
	int c_entityUpdates, c_lightUpdates, c_entityReferences, c_lightReferences;
	int c_guiSurfs;
	int frontEndMsec;
};
static_assert(sizeof(performanceCounters_t) == 26 * sizeof(int), "26 front-end counters");

struct fontInfoEx_t;
struct MemInfo_t;

class zxRenderSystemLocal : public zxRenderSystem {
public:
	zxRenderSystemLocal();
	~zxRenderSystemLocal() override;

	void Clear();

	void Init() override;
	void Shutdown() override;
	void InitOpenGL() override;
	void ShutdownOpenGL() override;
	bool IsOpenGLRunning() const override;
	bool IsFullScreen() const override;
	int GetScreenWidth() const override;
	int GetScreenHeight() const override;
	int GetWindowsWidth() const override;
	int GetWindowsHeight() const override;
	zxRenderWorld *AllocRenderWorld() override;
	void FreeRenderWorld(zxRenderWorld *rw) override;
	void BeginLevelLoad() override;
	void EndLevelLoad() override;
	bool RegisterFont(const char *fontName, fontInfoEx_t &font) override;
	void SetColor(const zxVec4 &rgba) override;
	void SetColor4(float r, float g, float b, float a) override;
	void DrawStretchPic(float x, float y, float w, float h, float s1, float t1, float s2, float t2,
						const zxMaterial *material) override;
	void DrawStretchPic(const zxDrawVert *verts, const glIndex_t *indexes, int vertCount, int indexCount,
						const zxMaterial *material, bool clip = true, float min_x = 0.0f, float min_y = 0.0f,
						float max_x = 640.0f, float max_y = 0.0f) override;
	void DrawStretchTri(const zxVec2 &p1, const zxVec2 &p2, const zxVec2 &p3, const zxVec2 &t1, const zxVec2 &t2,
						const zxVec2 &t3, const zxMaterial *material) override;
	void GlobalToNormalizedDeviceCoordinates(const zxVec3 &global, zxVec3 &ndc) override;
	void GetGLSettings(int &width, int &height) override;
	// The images' and the models' reports.
	void PrintMemInfo(MemInfo_t *mi) override;
	void DrawSmallChar(int x, int y, int ch, const zxMaterial *material) override;
	void DrawSmallStringExt(int x, int y, const char *string, const zxVec4 &setColor, bool forceColor, bool shadow,
							int maxChars, const zxMaterial *material) override;
	void DrawBigChar(int x, int y, int ch, const zxMaterial *material) override;
	void DrawBigStringExt(int x, int y, const char *string, const zxVec4 &setColor, bool forceColor, bool shadow,
						  int maxChars, const zxMaterial *material) override;
	void SetEntireSceneMaterial(zxMaterial *material) override {}
	bool IsScopeView() override { return scopeView; }
	void SetScopeView(bool view) override { scopeView = view; }
	bool IsShuttleView() override { return shuttleView; }
	void SetShuttleView(bool view) override { shuttleView = view; }
	bool SupportsFragmentPrograms() override { return false; }
	int VideoCardNumber() override { return 0; }
	void WriteDemoPics() override;
	void DrawDemoPics() override;
	void BeginFrame(int windowWidth, int windowHeight) override;
	void EndFrame(int *frontEndMsec, int *backEndMsec) override;
	// Renders width x height pixels (in tiles of the window's size) and writes them to
	// fileName; blends of 2 or more average that many jittered renderings (at most 256).
	void TakeScreenshot(int width, int height, const char *fileName, int blends, renderView_t *ref,
						SShotFormat_t format = FORMAT_NONE) override;
	void CropRenderSize(int width, int height, bool makePowerOfTwo = false, bool forceDimensions = false) override;
	void CaptureRenderToImage(const char *imageName) override;
	void CaptureRenderToFile(const char *fileName, bool fixAlpha = false) override;
	void UnCrop() override;
	bool UploadImage(const char *imageName, const byte *data, int width, int height) override;
	void LogViewRender(const renderView_t *view) override {}

	void RenderViewToViewport(const renderView_t *renderView, zxScreenRect *viewport);

	bool SkyboxRenderedInFrame() const { return lastRenderSkybox == frameCount; }
	void RenderSkyboxInFrame() { lastRenderSkybox = frameCount; }

	bool scopeView;
	bool shuttleView;
	int lastRenderSkybox;
	bool registered;
	bool takingScreenshot;
	int frameCount;
	int viewCount;
	int staticAllocCount;
	float frameShaderTime;
	int viewportOffset[2];
	int tiledViewport[2];
	const float backEndRendererMaxLight;
	zxVec4 ambientLightVector;
	float sortOffset;
	zxList<zxRenderWorldLocal *> worlds;
	zxRenderWorldLocal *primaryWorld;
	renderView_t primaryRenderView;
	viewDef_t *primaryView;
	const zxMaterial *defaultMaterial;
	zxImage *testImage;
	zxCinematic *testVideo; // owned; shown through testImage
	float testVideoStartTime;
	zxImage *ambientCubeImage;
	viewDef_t *viewDef;
	performanceCounters_t pc;
	drawSurfsCommand_t lockSurfacesCmd;
	viewDef_t lockSurfacesViewDef;
	viewDef_t lockSurfacesRealViewDef;
	viewEntity_t identitySpace;
	int stencilIncr, stencilDecr;
	renderCrop_t renderCrops[MAX_RENDER_CROPS];
	int currentRenderCrop;
	int guiRecursionLevel;
	zxGuiModel *guiModel;
	zxGuiModel *demoGuiModel;
	int origWidth, origHeight;

private:
	void EmitAndClearGui();
};

extern zxRenderSystemLocal tr;

// Makes the declaration manager build materials with zxMaterial rather than its
// text-keeping fallback (Material.cpp; part of R_InstallServices).
void R_InstallMaterialType();

//-----------------------------------------------------------------------------
// [SECTION] Settings and start-up (RenderSystemInit.cpp)
//-----------------------------------------------------------------------------

// The 157 settings of the render system, in their declaration order.
extern zxCVar r_inhibitFragmentProgram;
extern zxCVar r_singleTriangle;
extern zxCVar r_checkBounds;
extern zxCVar r_finish;
extern zxCVar r_jitter;
extern zxCVar r_skipSuppress;
extern zxCVar r_skipPostProcess;
extern zxCVar r_skipLightScale;
extern zxCVar r_skipInteractions;
extern zxCVar r_skipDynamicTextures;
extern zxCVar r_skipCopyTexture;
extern zxCVar r_skipBackEnd;
extern zxCVar r_skipRender;
extern zxCVar r_skipRenderContext;
extern zxCVar r_skipTranslucent;
extern zxCVar r_skipAmbient;
extern zxCVar r_skipBlendLights;
extern zxCVar r_skipFogLights;
extern zxCVar r_skipDeforms;
extern zxCVar r_skipFrontEnd;
extern zxCVar r_skipUpdates;
extern zxCVar r_skipOverlays;
extern zxCVar r_skipDiffuse;
extern zxCVar r_skipROQ;
extern zxCVar r_usePreciseTriangleInteractions;
extern zxCVar r_useEntityScissors;
extern zxCVar r_frontBuffer;
extern zxCVar r_subviewOnly;
extern zxCVar r_singleArea;
extern zxCVar r_lightAllBackFaces;
extern zxCVar r_showPortals;
extern zxCVar r_showUnsmoothedTangents;
extern zxCVar r_showSilhouette;
extern zxCVar r_showVertexColor;
extern zxCVar r_showUpdates;
extern zxCVar r_showDemo;
extern zxCVar r_showDynamic;
extern zxCVar r_showLightScale;
extern zxCVar r_showDefs;
extern zxCVar r_showIntensity;
extern zxCVar r_showSmp;
extern zxCVar r_showLightScissors;
extern zxCVar r_showEntityScissors;
extern zxCVar r_showSurfaceInfo;
extern zxCVar r_showMemory;
extern zxCVar r_showCull;
extern zxCVar r_showInteractions;
extern zxCVar r_showDepth;
extern zxCVar r_showSurfaces;
extern zxCVar r_showEdges;
extern zxCVar r_showTexturePolarity;
extern zxCVar r_showDominantTri;
extern zxCVar r_showAlloc;
extern zxCVar r_lockSurfaces;
extern zxCVar r_useLightPortalFlow;
extern zxCVar r_useConstantMaterials;
extern zxCVar r_useSilRemap;
extern zxCVar r_useNodeCommonChildren;
extern zxCVar r_useShadowProjectedCull;
extern zxCVar r_useShadowVertexProgram;
extern zxCVar r_useShadowSurfaceScissor;
extern zxCVar r_useInteractionTable;
extern zxCVar r_useTurboShadow;
extern zxCVar r_useTwoSidedStencil;
extern zxCVar r_useDeferredTangents;
extern zxCVar r_useCachedDynamicModels;
extern zxCVar r_useStateCaching;
extern zxCVar r_useInfiniteFarZ;
extern zxCVar r_ignoreGLErrors;
extern zxCVar r_useLightScissors;
extern zxCVar r_useEntityCulling;
extern zxCVar r_useInteractionCulling;
extern zxCVar r_useShadowCulling;
extern zxCVar r_useOptimizedShadows;
extern zxCVar r_useScissor;
extern zxCVar r_useDepthBoundsTest;
extern zxCVar r_usePortals;
extern zxCVar r_orderIndexes;
extern zxCVar r_useEntityCallbacks;
extern zxCVar r_debugPolygonFilled;
extern zxCVar r_multiSamples;
extern zxCVar r_mode;
extern zxCVar r_displayRefresh;
extern zxCVar r_fullscreen;
extern zxCVar r_fullscreenDesktop;
extern zxCVar r_customWidth;
extern zxCVar r_customHeight;
extern zxCVar r_useIndexBuffers;
extern zxCVar r_znear;
extern zxCVar r_swapInterval;
extern zxCVar r_gamma;
extern zxCVar r_brightness;
extern zxCVar r_gammaInShader;
extern zxCVar r_skipNewAmbient;
extern zxCVar r_skipSpecular;
extern zxCVar r_skipBump;
extern zxCVar r_ignore;
extern zxCVar r_ignore2;
extern zxCVar r_useCulling;
extern zxCVar r_useLightCulling;
extern zxCVar r_useClippedLightScissors;
extern zxCVar r_useInteractionScissors;
extern zxCVar r_useFrustumFarDistance;
extern zxCVar r_clear;
extern zxCVar r_offsetfactor;
extern zxCVar r_offsetunits;
extern zxCVar r_shadowPolygonOffset;
extern zxCVar r_shadowPolygonFactor;
extern zxCVar r_skipSubviews;
extern zxCVar r_skipGuiShaders;
extern zxCVar r_skipParticles;
extern zxCVar r_shadows;
extern zxCVar r_testGamma;
extern zxCVar r_testGammaBias;
extern zxCVar r_testStepGamma;
extern zxCVar r_lightScale;
extern zxCVar r_lightSourceRadius;
extern zxCVar r_flareSize;
extern zxCVar r_useExternalShadows;
extern zxCVar r_useCombinerDisplayLists;
extern zxCVar r_screenFraction;
extern zxCVar r_singleLight;
extern zxCVar r_singleEntity;
extern zxCVar r_singleSurface;
extern zxCVar r_forceLoadImages;
extern zxCVar r_showTrace;
extern zxCVar r_showImages;
extern zxCVar r_showLights;
extern zxCVar r_showShadows;
extern zxCVar r_showShadowCount;
extern zxCVar r_showInteractionFrustums;
extern zxCVar r_showInteractionScissors;
extern zxCVar r_showLightCount;
extern zxCVar r_showViewEntitys;
extern zxCVar r_showTris;
extern zxCVar r_showNormals;
extern zxCVar r_showPrimitives;
extern zxCVar r_showTangentSpace;
extern zxCVar r_showTextureVectors;
extern zxCVar r_showOverDraw;
extern zxCVar r_showSkel;
extern zxCVar r_jointNameScale;
extern zxCVar r_jointNameOffset;
extern zxCVar r_debugLineDepthTest;
extern zxCVar r_debugLineWidth;
extern zxCVar r_debugArrowStep;
extern zxCVar r_materialOverride;
extern zxCVar r_debugRenderToTexture;
extern zxCVar r_scaleMenusTo43;
extern zxCVar r_useVelmarsReverse;
extern zxCVar r_useStencilOpSeparate;
extern zxCVar r_screenshotFormat;
extern zxCVar r_screenshotJpgQuality;
extern zxCVar r_screenshotPngCompression;
extern zxCVar r_windowResizable;
extern zxCVar r_useIndexBuffers;
extern zxCVar r_useStateCaching;
extern zxCVar r_showImages;
extern zxCVar r_finish;
extern zxCVar r_skipCopyTexture;
extern zxCVar r_clear;
extern zxCVar r_singleArea;
extern zxCVar r_showOverDraw;
extern zxCVar r_debugRenderToTexture;
extern zxCVar r_fillWindowAlphaChan;
extern zxCVar r_skipRender;
extern zxCVar r_skipRenderContext;
extern zxCVar r_lightScale;
extern zxCVar r_skipAmbient;
extern zxCVar r_skipPostProcess;
extern zxCVar r_skipNewAmbient;
extern zxCVar r_offsetfactor;
extern zxCVar r_offsetunits;
extern zxCVar r_singleTriangle;
extern zxCVar r_skipDynamicTextures;
extern zxCVar r_showVertexCache;
extern zxCVar r_vidRestartAlwaysFull;
extern zxCVar r_glDebugContext;

void R_InitCommands();
void R_InitCvars();
// Stops with a fatal error when "_default" is not a material.
void R_InitMaterials();
// Entries 0..255 for the gamma and brightness given, in single precision.
void R_BuildGammaRamp(float gamma, float brightness, unsigned short ramp[256]);
// The hardware ramp from r_gamma and r_brightness, unless r_gammaInShader.
void R_SetColorMappings();

//-----------------------------------------------------------------------------
// [SECTION] OpenGL start-up (GLStartup.cpp)
//-----------------------------------------------------------------------------

// What the start-up calls of the window layer and the input; tests put fakes here.
struct glimpLayer_t {
	bool (*init)(glimpParms_t parms);
	void (*shutdown)();
	bool (*setScreenParms)(glimpParms_t parms, bool fromInit);
	void (*setGamma)(unsigned short *red, unsigned short *green, unsigned short *blue);
	GLExtension_t (*extensionPointer)(const char *name);
	void (*initInput)();
	void (*shutdownInput)();
};
extern glimpLayer_t R_GLimp;

struct vidmode_t {
	const char *description;
	int width, height;
};
struct vidModePtr {
	const vidmode_t *vidMode;
	int modeIndex;
};
const int NUM_VIDEO_MODES = 33;
extern const vidmode_t r_vidModes[NUM_VIDEO_MODES];
// By width, then height; empty until the first OpenGL start.
extern vidModePtr sortedVidModes[NUM_VIDEO_MODES];

// Opens the window and starts everything that needs OpenGL; fatal errors end the process.
void R_InitOpenGL();
void R_CheckPortableExtensions();
// name is one of the blank-separated names of list; a name without "GL_" also matches
// the name with it.
bool R_HasExtensionName(const char *list, const char *name);
// R_HasExtensionName on the implementation's extensions, with its line printed.
bool R_CheckExtension(const char *name);
bool R_GetModeInfo(int *width, int *height, int mode);
void GL_CheckErrors();
// The debug-output callback, with OpenGL's argument types spelled out.
void DebugCallback(GLenum source, GLenum type, unsigned int id, GLenum severity, int length, const char *message,
				   const void *userParam);
void R_VidRestart_f(const zxCmdArgs &args);
void R_ListModes_f(const zxCmdArgs &args);
void GfxInfo_f(const zxCmdArgs &args);

//-----------------------------------------------------------------------------
// [SECTION] Screenshots and cube maps (Screenshot.cpp)
//-----------------------------------------------------------------------------

// A cube face: its file suffix and its axes (forward, left, up).
struct cubeFace_t {
	const char *suffix;
	zxMat3 axis;
};
// +x, -x, +y, -y, +z, -z: the environment shots' faces and the cube-map sampler's.
extern const cubeFace_t cubeFaces[6];

// Fills buffer (width x height RGB, bottom row first) by rendering the view ref, or the
// whole screen when ref is null, in tiles of the window's size.
void R_ReadTiledPixels(int width, int height, byte *buffer, renderView_t *ref);
// The next base + five digits + extension (by r_screenshotFormat) that does not exist yet,
// counting on from lastNumber; 99999 is reused once reached.
void R_ScreenshotFilename(int &lastNumber, const char *base, zxStr &fileName);
// The image writer's output: context is the open zxFile.
void WriteScreenshotForSTBIW(void *context, void *data, int size);
// The RGBA texel of six size x size faces seen in direction dir; ties go to the earlier face.
// Inline: it is called once a sample in loops over thousands of them.
inline void R_SampleCubeMap(const zxVec3 &dir, int size, byte *buffers[6], byte result[4]) {
	// Ties go to +x, then -x, +y, -y, +z: a component of the largest size wins in that
	// order. A NaN in x or y fails its comparisons and falls through to the z faces.
	const float ax = fabsf(dir.x), ay = fabsf(dir.y), az = fabsf(dir.z);
	int axis;
	float forward, left, up;
	// left, up and forward are the direction's components along cubeFaces' axes; forward
	// is not the absolute value: a -0 keeps its sign, and with a NaN elsewhere that picks
	// the edge.
	if (ax >= ay && ax >= az) {
		axis = dir.x >= 0 ? 0 : 1;
		forward = dir.x >= 0 ? dir.x : -dir.x;
		left = dir.x >= 0 ? dir.z : -dir.z;
		up = dir.y;
	} else if (ay >= ax && ay >= az) {
		axis = dir.y >= 0 ? 2 : 3;
		forward = dir.y >= 0 ? dir.y : -dir.y;
		left = -dir.x;
		up = dir.y >= 0 ? -dir.z : dir.z;
	} else {
		axis = dir.z >= 0 ? 4 : 5;
		forward = dir.z >= 0 ? dir.z : -dir.z;
		left = dir.z >= 0 ? -dir.x : dir.x;
		up = dir.y;
	}
	const float fsize = static_cast<float>(size);
	const float fxs = fsize * 0.5f * (1.0f - left / forward);
	const float fys = fsize * 0.5f * (1.0f - up / forward);
	// Clamped to the face without branches (random directions mispredict them); a NaN
	// lands on the first texel.
	const float last = fsize - 1.0f;
	const float cx = fxs > 0.0f ? fxs : 0.0f;
	const float cy = fys > 0.0f ? fys : 0.0f;
	const int x = static_cast<int>(cx < last ? cx : last);
	const int y = static_cast<int>(cy < last ? cy : last);
	memcpy(result, buffers[axis] + (y * size + x) * 4, 4);
}
// The stencil buffer of the window as a grey Targa picture, screenshots/stencilShot.tga.
void R_StencilShot();

void R_ScreenShot_f(const zxCmdArgs &args);
void R_EnvShot_f(const zxCmdArgs &args);
void R_MakeAmbientMap_f(const zxCmdArgs &args);

//-----------------------------------------------------------------------------
// [SECTION] Test and report commands (RenderTestCommands.cpp)
//-----------------------------------------------------------------------------

// Frames per second of rendering the view in the primary world, over a little more than
// a second.
float R_RenderingFPS(const renderView_t *renderView);

void R_SizeUp_f(const zxCmdArgs &args);
void R_SizeDown_f(const zxCmdArgs &args);
void R_TouchGui_f(const zxCmdArgs &args);
void R_Benchmark_f(const zxCmdArgs &args);
void R_TestImage_f(const zxCmdArgs &args);
void R_TestVideo_f(const zxCmdArgs &args);
void R_ReportSurfaceAreas_f(const zxCmdArgs &args);
void R_ReportImageDuplication_f(const zxCmdArgs &args);
void R_ReloadSurface_f(const zxCmdArgs &args);

//-----------------------------------------------------------------------------
// [SECTION] Traces and debug tools (RenderWorldTrace.cpp, RenderWorldDebug.cpp, BackEndDebug.cpp)
//-----------------------------------------------------------------------------

// A hit on one triangle surface, in the surface's space.
struct localTrace_t {
	float fraction; // 1 when nothing was hit
	zxVec3 point;
	zxVec3 normal; // the triangle's face normal
	int indexes[3];
};

// The first front face the segment from start to end enters, the segment thickened by radius
// at the triangles' edges.
localTrace_t R_LocalTrace(const zxVec3 &start, const zxVec3 &end, const float radius, const srfTriangles_t *tri);

// What r_showTrace shows: the surfaces the view's forward line crosses and where it hits them.
void RB_ShowTrace(drawSurf_t **drawSurfs, int numDrawSurfs);
// An outline of each triangle facing vieworg, pushed out by radius with rounded corners.
void RB_DrawExpandedTriangles(const srfTriangles_t *tri, const float radius, const zxVec3 &vieworg);

// The debug queues: drawn on the 3D views of the world that queued them (every 3D view for an
// entry without one) until their lifetime (game milliseconds, relative to the queue's last
// clear) passes; full queues drop new entries.
const int MAX_DEBUG_LINES = 16384;
const int MAX_DEBUG_POLYGONS = 8192;
const int MAX_DEBUG_TEXT = 512;

struct debugLine_t {
	zxVec4 rgb;
	zxVec3 start;
	zxVec3 end;
	bool depthTest;
	int lifeTime;
	const void *world; // the queuing world; null: every world
};

struct debugPolygon_t {
	zxVec4 rgb;
	zxWinding winding;
	bool depthTest;
	int lifeTime;
	const void *world; // the queuing world; null: every world
};

struct debugText_t {
	zxStr text;
	zxVec3 origin;
	float scale;
	zxVec4 color;
	zxMat3 viewAxis;
	int align; // 0 left, 1 centre, 2 right
	int lifeTime;
	bool depthTest;
	const void *world; // the queuing world; null: every world
};

extern debugLine_t rb_debugLines[MAX_DEBUG_LINES];
extern int rb_numDebugLines;
extern int rb_debugLineTime;
extern debugPolygon_t rb_debugPolygons[MAX_DEBUG_POLYGONS];
extern int rb_numDebugPolygons;
extern int rb_debugPolygonTime;
extern debugText_t rb_debugText[MAX_DEBUG_TEXT];
extern int rb_numDebugText;
extern int rb_debugTextTime;

void RB_AddDebugLine(const zxVec4 &color, const zxVec3 &start, const zxVec3 &end, const int lifeTime,
					 const bool depthTest, const void *world = nullptr);
void RB_AddDebugPolygon(const zxVec4 &color, const zxWinding &winding, const int lifeTime, const bool depthTest,
						const void *world = nullptr);
void RB_AddDebugText(const char *text, const zxVec3 &origin, float scale, const zxVec4 &color,
					 const zxMat3 &viewAxis, const int align, const int lifeTime, const bool depthTest,
					 const void *world = nullptr);
// Time 0 empties the queue; otherwise the entries living past time are kept, in order. Given a
// world, only that world's entries and those of none are cleared.
void RB_ClearDebugLines(int time, const void *world = nullptr);
void RB_ClearDebugPolygons(int time, const void *world = nullptr);
void RB_ClearDebugText(int time, const void *world = nullptr);
// Releases the polygons' point storage.
void RB_ShutdownDebugTools();

// Stroke text in the world, written along viewAxis[1] (leftwards as the viewer sees it) with
// viewAxis[2] up; the width of the first len characters (all for 0).
void RB_DrawText(const char *text, const zxVec3 &origin, float scale, const zxVec4 &color, const zxMat3 &viewAxis,
				 const int align);
float RB_DrawTextLength(const char *text, float scale, int len);

// Called by the view drawing: the overlays after the view's surfaces, and the overdraw
// material put on the view's surfaces before.
void RB_RenderDebugTools(drawSurf_t **drawSurfs, int numDrawSurfs);
void RB_ShowOverdraw();
// The surface's model-view matrix and scissor, and the view's world space and scissor.
void RB_SimpleSurfaceSetup(const drawSurf_t *drawSurf);
void RB_SimpleWorldSetup();
void RB_DrawBounds(const zxBounds &bounds);
// Covers the screen with one quad, all GL attributes kept.
void RB_PolygonClear();

#endif
