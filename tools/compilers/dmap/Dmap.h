#ifndef NORV_TOOLS_COMPILERS_DMAP_DMAP_H
#define NORV_TOOLS_COMPILERS_DMAP_DMAP_H

// The map compiler's shared state and records. One run of "dmap" fills dmapGlobals, turns the
// map's entities into build records (primitives, brushes with their sides, patch triangles,
// lights), hands them from stage to stage, and frees them at its end.
//
// Conventions every stage keeps:
// - planes are numbers into dmapGlobals.mapPlanes, stored in opposite pairs: n ^ 1 is n turned
//   around, and the even one of an axial pair faces along its positive axis;
// - a leaf node has plane number -1; areas count from 0, -1 meaning none;
// - lists are singly linked through next, new elements at the head;
// - records come zero-filled from Mem_ClearedAlloc and go back with Mem_Free; windings are
//   owned by the record that points to them.

#include <cstdint>

#include "renderer/RenderWorld.h"
#include "zxlib/MapFile.h"
#include "zxlib/bv/Bounds.h"
#include "zxlib/containers/List.h"
#include "zxlib/containers/PlaneSet.h"
#include "zxlib/geometry/DrawVert.h"
#include "zxlib/geometry/Winding.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Simd.h"
#include "zxlib/math/Vector.h"

class zxCmdArgs;
class zxDict;
class zxMat3;
class zxMaterial;
struct srfTriangles_t;
struct optimizedShadow_t;

// [SECTION] Build records

struct uBrush_t;
struct mapTri_t;
struct node_t;
struct uPortal_t;
struct uEntity_t;
struct mapLight_t;

// A point p gets s = p . v[0].xyz + v[0].w and t = p . v[1].xyz + v[1].w.
struct textureVectors_t {
	zxVec4 v[2];
};

struct primitive_t {
	primitive_t *next;
	uBrush_t *brush; // or
	mapTri_t *tris;  // the triangles of a curved patch
};

struct side_t {
	int planenum; // its normal points out of the brush
	const zxMaterial *material; // none for sides made by splitting
	textureVectors_t texVec;
	zxWinding *winding;     // the plane clipped by every other side
	zxWinding *visibleHull; // the hull of the parts that lie in open leaves
};

// A convex brush, allocated with room for exactly numsides sides after its header.
struct uBrush_t {
	uBrush_t *next;
	uBrush_t *original; // the brush as loaded; split fragments point to it
	int entitynum;
	int brushnum; // the primitive's index within its map entity
	const zxMaterial *contentShader; // the first side's
	int contents;                    // of every side's material
	bool opaque;                     // every side after the first is of opaque coverage
	int outputNumber;
	zxBounds bounds;
	int numsides;
	side_t sides[];
};

struct tree_t;

struct node_t {
	int planenum; // -1 for a leaf
	node_t *parent;
	zxBounds bounds;
	side_t *side;
	node_t *children[2]; // front (the plane's positive side), back
	int nodeNumber;
	bool opaque;
	uBrush_t *brushlist;
	int area; // -1 when none
	int occupied; // flood distance from an entity, from 1; 0 when not reached
	uEntity_t *occupant;
	uPortal_t *portals;
};

struct tree_t {
	node_t *headnode;
	node_t outside_node; // all space outside the world's bounds
	zxBounds bounds;
};

// A node walks its chain through next[1] where it is the portal's nodes[1], else next[0].
struct uPortal_t {
	zxPlane plane; // faces from nodes[1] into nodes[0]
	node_t *onnode; // none for the portals bounding the head node against the outside
	node_t *nodes[2];
	uPortal_t *next[2];
	zxWinding *winding;
};

struct bspface_t {
	bspface_t *next;
	int planenum; // the even member of its pair
	bool portal;
	bool checked;
	zxWinding *w;
};

struct optimizeGroup_t;

struct uArea_t {
	optimizeGroup_t *groups;
};

struct uEntity_t {
	zxMapEntity *mapEntity;
	zxVec3 origin; // zero for the world
	primitive_t *primitives;
	tree_t *tree;
	int numAreas;
	uArea_t *areas;
};

struct hashVert_t {
	hashVert_t *next;
	zxVec3 v;
	int iv[3]; // in steps of 1/32
};

struct optVertex_s;

struct mapTri_t {
	mapTri_t *next;
	const zxMaterial *material;
	// Triangles join a group or surface only with the same value: null for ordinary
	// surfaces, else the brush side, patch or model surface of a discrete material.
	const void *mergeGroup;
	int planeNum;
	zxDrawVert v[3];
	const hashVert_t *hashVert[3];
	optVertex_s *optVert[3];
};

const int MAX_GROUP_LIGHTS = 16;

struct optimizeGroup_t {
	optimizeGroup_t *nextGroup;
	zxBounds bounds;
	bool smoothed;
	int planeNum;
	int areaNum;
	const zxMaterial *material;
	int numGroupLights;
	mapLight_t *groupLights[MAX_GROUP_LIGHTS];
	const void *mergeGroup;
	textureVectors_t texVec;
	bool surfaceEmited;
	mapTri_t *triList;
	mapTri_t *regeneratedTris;
	zxVec3 axis[2];
};

// A light of the map as the compiler carves and shadows with it.
struct mapLight_t {
	derivedLight_t def = {};
	char name[256] = {};
	srfTriangles_t *shadowTris = nullptr;
};

struct interAreaPortal_t {
	int area0; // on the front of the side's plane
	int area1;
	side_t *side;
};

const int MAX_INTER_AREA_PORTALS = 1024;
extern interAreaPortal_t interAreaPortals[MAX_INTER_AREA_PORTALS];
extern int numInterAreaPortals;

// Live records, for statistics.
extern int c_active_brushes;
extern int c_active_portals;
extern int c_peak_portals;

uBrush_t *AllocBrush(int numsides);
void FreeBrush(uBrush_t *brush);
void FreeBrushList(uBrush_t *brushes);
// Each side gets its own copy of the winding; the visible hull pointer is copied as is.
uBrush_t *CopyBrush(const uBrush_t *brush);
int CountBrushList(const uBrush_t *brushes);
size_t BrushSizeForSides(int numsides);

node_t *AllocNode();
tree_t *AllocTree();
void FreeTree(tree_t *tree);
// The portals of the node and its subtree, and the nodes below it; the node itself stays.
void FreeTreeBelow(node_t *node);

// The side of the portal the node is on, the next portal in the node's chain, the node across.
inline int PortalSide(const uPortal_t *p, const node_t *node) {
	return p->nodes[1] == node ? 1 : 0;
}
inline uPortal_t *NextPortal(const uPortal_t *p, const node_t *node) {
	return p->next[PortalSide(p, node)];
}
inline node_t *OtherNode(const uPortal_t *p, const node_t *node) {
	return p->nodes[PortalSide(p, node) ^ 1];
}

uPortal_t *AllocPortal();
void FreePortal(uPortal_t *p);
void AddPortalToNodes(uPortal_t *p, node_t *front, node_t *back);
void RemovePortalFromNode(uPortal_t *portal, node_t *l);
void PrintPortal(const uPortal_t *p);

mapTri_t *AllocTri();
void FreeTri(mapTri_t *tri);
void FreeTriList(mapTri_t *a);
mapTri_t *CopyMapTri(const mapTri_t *tri);
// The copies come out in reverse order.
mapTri_t *CopyTriList(const mapTri_t *a);
mapTri_t *MergeTriLists(mapTri_t *a, mapTri_t *b);
int CountTriList(const mapTri_t *list);

void FreeOptimizeGroupList(optimizeGroup_t *groups);

// [SECTION] Brush toolkit

// The side windings, each plane clipped behind every other side; then BoundBrush.
bool CreateBrushWindings(uBrush_t *brush);
// False when the bounds leave the world or hold no volume (NaN points included).
bool BoundBrush(uBrush_t *brush);
// From the side windings; 0 when there are none.
float BrushVolume(const uBrush_t *brush);
// An axial box: sides +x, +y, +z through the maximum, then -x, -y, -z through the minimum.
uBrush_t *BrushFromBounds(const zxBounds &bounds);

const int PSIDE_FRONT = 1;
const int PSIDE_BACK = 2;
// The side of the winding point farthest from the plane; front when every point is on it.
int BrushMostlyOnSide(const uBrush_t *brush, const zxPlane &plane);
// Leaves the brush as it is; *front and *back get new brushes or none. A brush within 0.1 of
// one side goes there whole; fragments under one cubic unit are dropped.
void SplitBrush(const uBrush_t *brush, int planenum, uBrush_t **front, uBrush_t **back);
// Copies of every brush of the entity into the leaves of its tree; opaque brushes mark
// their leaves opaque.
void FilterBrushesIntoTree(uEntity_t *e);
// Debugging output.
void WriteBspBrushMap(const char *name, const uBrush_t *list);
void PrintBrush(const uBrush_t *brush);

// [SECTION] Face BSP

// The material's contents hold CONTENTS_AREAPORTAL.
bool MaterialIsAreaPortal(const zxMaterial *m);

const int BLOCK_SIZE = 1024;

bspface_t *AllocBspFace();
void FreeBspFace(bspface_t *f);
// The faces of the opaque brushes and the area-portal faces of area-portal brushes.
bspface_t *MakeStructuralBspFaceList(const primitive_t *list);
// The same from the visible hulls, every side of every opaque or area-portal brush.
bspface_t *MakeVisibleBspFaceList(const primitive_t *list);
// Consumes the faces. The tree is cut on the block grid first, then by the faces.
tree_t *FaceBSP(bspface_t *list);
// The plane number to cut the node by, -1 for a leaf.
int SelectSplitPlaneNum(const node_t *node, bspface_t *list);

// [SECTION] Portals, entity flood and areas

// The portals between every two touching leaves, and between the tree and its outside node.
void MakeTreePortals(tree_t *tree);
// False on a leak, or when no entity stands in open space.
bool FloodEntities(tree_t *tree);
// Every leaf no entity reached becomes opaque.
void FillOutside(uEntity_t *e);
// The path from the outside to the leaking entity, into "<map>.lin" below fs_devpath.
void LeakFile(tree_t *tree);
// Each side's part that lies in open leaves.
void ClipSidesByTree(uEntity_t *e);
// Numbers the areas; for the world also fills interAreaPortals.
void FloodAreas(uEntity_t *e);
// The area-portal side lying on the portal, or none. Another area-portal side of the same
// brush loses its visible hull.
side_t *FindSideForPortal(const uPortal_t *p);

// [SECTION] Triangle tools

zxWinding *WindingForTri(const mapTri_t *tri);
// A fan, each new triangle at the head; copies of original (when given) with the polygon's
// positions and texture coordinates and normals interpolated from it.
mapTri_t *WindingToTriList(const zxWinding *w, const mapTri_t *original);
void TriVertsFromOriginal(mapTri_t *tri, const mapTri_t *original);
void PlaneForTri(const mapTri_t *tri, zxPlane &plane);
float MapTriArea(const mapTri_t *tri);
void ClipTriList(const mapTri_t *list, const zxPlane &plane, float epsilon, mapTri_t **front, mapTri_t **back);
// Copies of the triangles with an area, in reverse order.
mapTri_t *RemoveBadTris(const mapTri_t *list);
void BoundTriList(const mapTri_t *list, zxBounds &bounds);
void FlipTriList(mapTri_t *list);
// The texture axes and offsets that give the triangle's texture coordinates.
void TexVecForTri(textureVectors_t *texVec, const mapTri_t *tri);

// [SECTION] Area surfaces and light carving

// Takes the triangles into the first group of the area that matches them, or a new one.
void AddTriListToArea(uEntity_t *e, mapTri_t *tris, int planeNum, int areaNum, const textureVectors_t *texVec);
void PutPrimitivesInAreas(uEntity_t *e);
// The world's groups bounded, then split along each light unless noLightCarve is set.
void Prelight(uEntity_t *e);
// The parts inside the light's volume into *in, the others into *out; a triangle wholly on
// one side is copied there.
void ClipTriByLight(const mapLight_t *light, const mapTri_t *tri, mapTri_t **in, mapTri_t **out);
// An inlined model's axis: the "rotation" key, else a turn about the vertical by "angle".
zxMat3 InlineAxis(const zxDict &args);

// [SECTION] T-junction fixing

// Snaps the non-discrete groups' corners to a 1/32 grid (merging neighbours) and splits each
// triangle whose edge passes through another's snapped corner. Leaves the hash filled.
void FixAreaGroupsTjunctions(optimizeGroup_t *groups);
// FixAreaGroupsTjunctions on each area, emptying the hash after each.
void FixEntityTjunctions(uEntity_t *e);
// All areas against one hash; for the world the inlinable static models' corners split too.
void FixGlobalTjunctions(uEntity_t *e);
void FreeTJunctionHash();
int CountGroupListTris(const optimizeGroup_t *groups);
// The shared vertex for the position, which is moved onto it.
const hashVert_t *GetHashVert(zxVec3 &v);

// [SECTION] Triangle-group optimisation

const int MAX_OPT_VERTEXES = 0x10000;
const int MAX_OPT_EDGES = 0x40000;
// Filling a group tries every pair of its vertexes with edges; above this many the pairs alone
// would take gigabytes, and the compile ends instead.
const int MAX_INTERIOR_EDGE_VERTEXES = 8192;

// Each group of the chain rebuilt with fewer triangles over the same region, then the chain's
// t-junctions fixed and every triangle given its group's plane.
void OptimizeGroupList(optimizeGroup_t *groupList);
// OptimizeGroupList on every area's groups.
void OptimizeEntity(uEntity_t *e);
void SetGroupTriPlaneNums(optimizeGroup_t *groups);
// Steps of OptimizeGroupList for the group being optimised.
void SplitOriginalEdgesAtCrossings(optimizeGroup_t *opt);
void AddEdgeIfNotAlready(optVertex_s *v1, optVertex_s *v2);

// [SECTION] Shadow volumes

const int MAX_SHADOW_TRIS = 0x8000;
const int MAX_SHADOW_SIL_EDGES = 0x18000;
const int MAX_SHADOW_SIL_QUADS = 0x18000;

// The light's static volume from the casters, which it optimises first; none when there are
// no casters or they cast nothing.
srfTriangles_t *CreateLightShadow(optimizeGroup_t *shadowerGroups, const mapLight_t *light);
// The map compiler's side of the renderer's offline shadow path (framework/StandIns.h): the
// parts of the front caps hidden from the light go, then caps and silhouettes are built
// (welded vertexes 0 .. P - 1, their projections P + i, then points made cutting quads).
// Reads shadowOptLevel and adds planes, so only while a compile runs.
optimizedShadow_t DmapSuperOptimizeOccluders(const zxVec4 *verts, const glIndex_t *indexes, int numIndexes,
	const zxPlane &projectionPlane, const zxVec3 &projectionOrigin);
// Welds the joined volume's vertexes, drops silhouette quads matched by their opposite and
// triangles with a repeated corner.
void DmapCleanupOptimizedShadowTris(srfTriangles_t *tri);
// The sort key of a silhouette edge from one welded vertex to another: the larger index above
// the smaller, the lowest bit set when it runs from the smaller. The same edge both ways gives
// two keys one apart; below 32 768 the keys order as 32-bit ones of 16 and 15 bits.
uint64_t SilEdgeKey(int from, int to);

// [SECTION] Output file

class zxFile;

// "( ", each component as a whole number when within 0.001 of one, else as a float, ") ".
void Write1DMatrix(zxFile *f, int count, const float *values);
// An indexed surface; equal vertices (position within 0.01, texture coordinates within 0.001,
// normals both zero or within a dot of 0.999) become the first of them.
srfTriangles_t *ShareMapTriVerts(const mapTri_t *tris);
// The same by searching every kept vertex, for comparison.
srfTriangles_t *ShareMapTriVertsLinear(const mapTri_t *tris);
// The model, portal and node blocks of every entity into f.
void WriteOutputEntities(zxFile *f);
// "<map>.proc" below fs_devpath, written under a temporary name and renamed when complete.
void WriteOutputFile();

// [SECTION] Global state of a run

enum shadowOptLevel_t {
	SO_NONE,
	SO_MERGE_SURFACES,
	SO_CULL_OCCLUDED,
	SO_CLIP_OCCLUDERS,
	SO_CLIP_SILS,
	SO_SIL_OPTIMIZE
};

// Milliseconds of one stage over the runs since the last reset.
class dmapTimingStats {
public:
	void Start();
	void Stop();
	void Reset() { sum = min = max = num = 0; }
	float Avg() const { return num < 1 ? 0.0f : static_cast<float>(sum) / static_cast<float>(num); }
	int Min() const { return min; }
	int Max() const { return max; }
	int Num() const { return num; }
	int Sum() const { return sum; }

private:
	int start_ms = 0;
	int sum = 0;
	int min = 0;
	int max = 0;
	int num = 0;
};

struct dmapGlobals_t {
	char mapFileBase[1024] = {}; // the normalised map path without extension
	zxMapFile *dmapFile = nullptr; // owned by the run
	zxPlaneSet mapPlanes;
	int num_entities = 0;
	uEntity_t *uEntities = nullptr; // index 0 is the world
	int entityNum = 0;
	zxList<mapLight_t *> mapLights;
	bool verbose = false;
	bool noOptimize = false;
	bool verboseentities = false;
	bool noCurves = false;
	bool fullCarve = false;
	bool noModelBrushes = false;
	bool noTJunc = false;
	bool noFlood = false;
	bool noClipSides = false;
	bool noLightCarve = false;
	shadowOptLevel_t shadowOptLevel = SO_NONE;
	bool noStats = false;
	bool noCM = false;
	bool noAAS = false;
	bool drawflag = false;
	int totalShadowTriangles = 0;
	int totalShadowVerts = 0;
	dmapTimingStats timingMakeStructural;
	dmapTimingStats timingMakeTreePortals;
	dmapTimingStats timingFilterBrushesIntoTree;
	dmapTimingStats timingFloodAndFill;
	dmapTimingStats timingClipSidesByTree;
	dmapTimingStats timingFloodAreas;
	dmapTimingStats timingPutPrimitivesInAreas;
	dmapTimingStats timingPreLight;
	dmapTimingStats timingOptimize;
	dmapTimingStats timingFixTJunctions;
};

extern dmapGlobals_t dmapGlobals;

// [SECTION] Driver

void Dmap_f(const zxCmdArgs &args);
// The run; args[0] is the command name.
void Dmap(const zxCmdArgs &args);
// Forgets the map file (without deleting it) and every flag; keeps the timing statistics.
void ResetDmapGlobals();
void DmapHelp();
// False when the world leaked.
bool ProcessModels();
bool ProcessModel(uEntity_t *e, bool floodFill);

// [SECTION] Map loading

const int MAX_BUILD_SIDES = 300;

// name without extension; false, after a warning, when it does not read.
bool LoadDMapFile(const char *filename);
// The plane number, adding the plane and its opposite when none matches; *fixedDegeneracies
// (when given) is set when the normal had to be made axial.
int FindFloatPlane(const zxPlane &plane, bool *fixedDegeneracies = nullptr);
// The build brush, every entity's tree, primitives and groups, the entities and the lights.
void FreeDMapFile();

#endif
