#ifndef NORV_TOOLS_COMPILERS_RENDERBUMP_RENDERBUMP_H
#define NORV_TOOLS_COMPILERS_RENDERBUMP_RENDERBUMP_H

// The bump-map baker: for each low-polygon surface whose material has a renderBump line, rays
// from every texel of its texture layout into a high-polygon mesh give the normal (in the
// surface's tangent space and in model space) and the colour written into TGA images.

#include "zxlib/bv/Bounds.h"
#include "zxlib/math/Vector.h"

typedef unsigned char byte;
struct srfTriangles_t;
class zxRenderModel;

// The options of one renderBump line.
struct renderBumpOptions_t {
	int width, height; // already multiplied by 2^antiAlias once parsed
	int antiAlias;
	int outline;
	float traceFrac;
	bool saveGlobalMap, saveColorMap;
	char outputName[256];
	char highName[256];
};

enum renderBumpParse_t {
	RBP_NO_ACTION, // fewer than two tokens
	RBP_OK,
	RBP_USAGE // malformed, or sizes the images cannot have
};

// The largest working image side: pictures are width x height x 4 bytes, three of them.
const int MAX_RENDERBUMP_SIZE = 8192;

extern const char *const RENDERBUMP_USAGE;

void RenderBump_DefaultOptions(renderBumpOptions_t &opts);
// Parses the line into opts (defaults first); unknown options warn and stop the parse.
renderBumpParse_t RenderBump_ParseOptions(const char *text, renderBumpOptions_t &opts);

// The spatial hash of a mesh's triangles: 100 bins per axis, each a chain of links.
const int HASH_AXIS_BINS = 100;
const int HASH_LINK_BLOCK = 0x100000;
const int MAX_LINK_BLOCKS = 256;

struct triLink_t {
	int faceNum;
	int nextLink; // -1 ends
};

struct binLink_t {
	int triLink;   // -1 for none
	int rayNumber; // the last ray that tested the bin
};

struct triHash_t {
	zxBounds bounds;
	float binSize[3];
	int numLinkBlocks;
	triLink_t *linkBlocks[MAX_LINK_BLOCKS];
	binLink_t binLinks[HASH_AXIS_BINS][HASH_AXIS_BINS][HASH_AXIS_BINS];
};

// Errors (ending the command) for a mesh flat on an axis and for more links than
// maxLinkBlocks blocks hold; nothing is left allocated then.
triHash_t *CreateTriHash(const srfTriangles_t *mesh, int maxLinkBlocks = MAX_LINK_BLOCKS);
void FreeTriHash(triHash_t *hash);

// One image being baked.
struct renderBump_t {
	char outputName[256];
	char highName[256];
	byte *localPic;
	byte *globalPic;
	byte *colorPic;
	float *edgeDistances; // -1 untraced, 0 interior, 1 filled from outside a triangle's edges
	int width, height;
	int antiAlias;
	int outline;
	bool saveGlobalMap, saveColorMap;
	float traceFrac;
	float traceDist;
	srfTriangles_t *mesh;
	zxRenderModel *highModel;
	triHash_t *hash;
};

// Loads the high model, hashes it and makes the empty pictures.
void InitRenderBump(renderBump_t *rb);
// Frees whatever the record still holds (model, hash, pictures); safe on a partial record.
void FreeRenderBump(renderBump_t *rb);
void RenderBumpTriangles(srfTriangles_t *lowMesh, renderBump_t *rb);
void RasterizeTriangle(const srfTriangles_t *lowMesh, const zxVec3 *lowMeshNormals, int lowFaceNum, renderBump_t *rb);
// Outlines, halves and writes the images.
void WriteRenderBump(renderBump_t *rb, int outLinePixels);

// The farthest hit along the normal within traceDist, through the hash.
bool SampleHighMesh(renderBump_t *rb, const zxVec3 &point, const zxVec3 &direction, zxVec3 &sampledNormal,
					byte sampledColor[4]);
// The distance along normal at which the ray from point meets the face, -1e9 for no hit.
float TraceToMeshFace(const srfTriangles_t *highMesh, int faceNum, float minDist, float maxDist, const zxVec3 &point,
					  const zxVec3 &normal, zxVec3 &sampledNormal, byte sampledColor[4]);

// One surface holding all of them; the old model is freed.
zxRenderModel *CombineModelSurfaces(zxRenderModel *model);
// Signed: negative for a clockwise corner order.
float TriTextureArea(const float a[2], const float b[2], const float c[2]);
// One pass growing traced texels into empty neighbours; false when nothing changed.
bool OutlineNormalMap(byte *data, int width, int height);
bool OutlineColorMap(byte *data, int width, int height);

#endif
