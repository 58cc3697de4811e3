/*
 * Bakes the surface detail of a high-polygon model into normal and colour images laid out by a
 * low-polygon model's texture coordinates. RenderBump_f takes the low model's surfaces in turn,
 * parses the material's line, and finds or makes the image record for its output name.
 * InitRenderBump loads the high mesh, bins its triangles in a hash and clears the images;
 * RenderBumpTriangles then has RasterizeTriangle cast rays through SampleHighMesh for the texels
 * of each triangle. Surfaces that name one output share a record, so WriteRenderBump outlines,
 * shrinks and saves the images only after the last surface.
 */
#include "tools/compilers/renderbump/RenderBump.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/Common.h"
#include "framework/RenderBumpTools.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "sys/Events.h"
#include "sys/GLimp.h"
#include "sys/Sys.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Str.h"
#include "zxlib/geometry/Winding.h"

const char *const RENDERBUMP_USAGE = "usage: renderBump [-size width height] [-aa <1-2>] [globalMap] [colorMap] "
									 "[-trace <0.01 - 1.0>] normalMapImageFile highPolyAseFile";

// Counts rays over all traces. SampleHighMesh stamps it on the bins it visits; a fresh hash starts
// at -1, below the first ray's 1.
static int rayNumber;

//-----------------------------------------------------------------------------
// [SECTION] Options
//-----------------------------------------------------------------------------

void RenderBump_DefaultOptions(renderBumpOptions_t &opts) {
	memset(&opts, 0, sizeof(opts));
	opts.width = 512;
	opts.height = 512;
	opts.antiAlias = 1;
	opts.outline = 8;
	opts.traceFrac = 0.05f;
}

// Decimal, saturated to the int range so that huge numbers fail the size checks.
static int ParseInt(const char *s) {
	errno = 0;
	// Text without a leading number gives 0, which the size check refuses for a width or height.
	// Where long is as narrow as int, strtol itself does the saturating.
	const long v = strtol(s, nullptr, 10);
	if (v > INT_MAX) {
		return INT_MAX;
	}
	if (v < INT_MIN) {
		return INT_MIN;
	}
	return static_cast<int>(v);
}

// Reads options up to the last two tokens, which are the output and high model names. After
// RBP_OK, width and height are the enlarged working sizes; after RBP_USAGE, opts may hold some of
// the line's values.
renderBumpParse_t RenderBump_ParseOptions(const char *text, renderBumpOptions_t &opts) {
	RenderBump_DefaultOptions(opts);
	// Material text is never expanded with local settings.
	zxCmdArgs line(text, false);
	line.TokenizeString(text, false, false);
	const int count = line.Argc();
	if (count < 2) {
		return RBP_NO_ACTION;
	}
	int j;
	for (j = 0; j < count - 2; j++) {
		const char *s = line.Argv(j);
		// A token that starts with a dash is dropped and the next one taken as the option's name,
		// so this relies on the tokenizer splitting the dash from the word. A bare word works too.
		if (s[0] == '-') {
			j++;
			s = line.Argv(j);
			if (s[0] == '\0') {
				continue;
			}
		}
		if (zxStr::Icmp(s, "size") == 0) {
			if (j + 2 >= count) {
				j = count; // malformed
				break;
			}
			opts.width = ParseInt(line.Argv(j + 1));
			opts.height = ParseInt(line.Argv(j + 2));
			j += 2;
		} else if (zxStr::Icmp(s, "trace") == 0) {
			opts.traceFrac = static_cast<float>(atof(line.Argv(j + 1)));
			j += 1;
		} else if (zxStr::Icmp(s, "globalMap") == 0) {
			opts.saveGlobalMap = true;
		} else if (zxStr::Icmp(s, "colorMap") == 0) {
			opts.saveColorMap = true;
		} else if (zxStr::Icmp(s, "outline") == 0) {
			opts.outline = ParseInt(line.Argv(j + 1));
			j += 1;
		} else if (zxStr::Icmp(s, "aa") == 0) {
			opts.antiAlias = ParseInt(line.Argv(j + 1));
			j += 1;
		} else {
			common->Warning("Unknown option \"%s\"\n", s);
			break;
		}
	}
	// The options must end right at the two names. "aa 1 out high" stops at j = 2, which is 4 - 2;
	// in "aa out high" the option takes out as its value and j stops at 2 instead of 1.
	if (j != count - 2) {
		return RBP_USAGE;
	}
	// The working images are the sizes shifted by the anti-aliasing and allocated x 4 bytes:
	// anything beyond MAX_RENDERBUMP_SIZE a side is refused before any shift or allocation.
	if (opts.width < 1 || opts.height < 1 || opts.antiAlias < 0 || opts.antiAlias > 13 ||
		(static_cast<long long>(opts.width) << opts.antiAlias) > MAX_RENDERBUMP_SIZE ||
		(static_cast<long long>(opts.height) << opts.antiAlias) > MAX_RENDERBUMP_SIZE) {
		return RBP_USAGE;
	}
	// 512 with antiAlias 1 becomes 1024; WriteRenderBump halves the images as many times on the
	// way out.
	opts.width <<= opts.antiAlias;
	opts.height <<= opts.antiAlias;
	zxStr::Copynz(opts.outputName, line.Argv(count - 2), sizeof(opts.outputName));
	zxStr::Copynz(opts.highName, line.Argv(count - 1), sizeof(opts.highName));
	return RBP_OK;
}

//-----------------------------------------------------------------------------
// [SECTION] Triangle hash
//-----------------------------------------------------------------------------

void FreeTriHash(triHash_t *hash) {
	if (hash == nullptr) {
		return;
	}
	for (int i = 0; i < hash->numLinkBlocks; i++) {
		R_StaticFree(hash->linkBlocks[i]);
	}
	delete hash;
}

static int ClampBin(int b) {
	return b < 0 ? 0 : (b > HASH_AXIS_BINS - 1 ? HASH_AXIS_BINS - 1 : b);
}

// Links each triangle into the bins its bounding box touches. A link is known by one running
// number: dividing by HASH_LINK_BLOCK picks the block and the remainder the place in it, so blocks
// can be added without moving earlier links. The caller frees the result with FreeTriHash.
triHash_t *CreateTriHash(const srfTriangles_t *mesh, int maxLinkBlocks) {
	if (maxLinkBlocks > MAX_LINK_BLOCKS) {
		maxLinkBlocks = MAX_LINK_BLOCKS;
	}
	zxBounds bounds;
	bounds.Clear();
	for (int i = 0; i < mesh->numVerts; i++) {
		bounds.AddPoint(mesh->verts[i].xyz);
	}
	float binSize[3];
	for (int a = 0; a < 3; a++) {
		binSize[a] = (bounds[1][a] - bounds[0][a]) / HASH_AXIS_BINS;
		// The size is a divisor below and in SampleHighMesh, so a mesh that is flat along an axis
		// is refused.
		if (!(binSize[a] > 0.0f)) {
			common->Error("CreateTriHash: bad bounds: (%f %f %f) to (%f %f %f)", bounds[0][0], bounds[0][1],
						  bounds[0][2], bounds[1][0], bounds[1][1], bounds[1][2]);
		}
	}

	std::unique_ptr<triHash_t, void (*)(triHash_t *)> hash(new triHash_t, FreeTriHash);
	hash->bounds = bounds;
	for (int a = 0; a < 3; a++) {
		hash->binSize[a] = binSize[a];
	}
	for (int x = 0; x < HASH_AXIS_BINS; x++) {
		for (int y = 0; y < HASH_AXIS_BINS; y++) {
			for (int z = 0; z < HASH_AXIS_BINS; z++) {
				hash->binLinks[x][y][z].triLink = -1;
				hash->binLinks[x][y][z].rayNumber = -1;
			}
		}
	}
	// FreeTriHash loops up to this count, so it has to be set before anything below can fail.
	hash->numLinkBlocks = 0;
	hash->linkBlocks[hash->numLinkBlocks++] =
		static_cast<triLink_t *>(R_StaticAlloc(HASH_LINK_BLOCK * static_cast<int>(sizeof(triLink_t))));

	int numLinks = 0;
	const int numTris = mesh->numIndexes / 3;
	for (int faceNum = 0; faceNum < numTris; faceNum++) {
		zxBounds triBounds;
		triBounds.Clear();
		for (int k = 0; k < 3; k++) {
			triBounds.AddPoint(mesh->verts[mesh->indexes[faceNum * 3 + k]].xyz);
		}
		int lo[3], hi[3];
		for (int a = 0; a < 3; a++) {
			lo[a] = static_cast<int>((triBounds[0][a] - bounds[0][a]) / binSize[a]);
			// The low end reaches one bin further down, which leaves some slack at bin walls. With
			// bins of 2 units, a span from 5 to 7 above the minimum covers bins 1 to 3.
			if (lo[a] >= 1) {
				lo[a]--;
			}
			// A corner on the far side of the bounds divides to HASH_AXIS_BINS, one past the last
			// bin; ClampBin brings it back.
			hi[a] = static_cast<int>((triBounds[1][a] - bounds[0][a]) / binSize[a]);
			lo[a] = ClampBin(lo[a]);
			hi[a] = ClampBin(hi[a]);
		}
		for (int x = lo[0]; x <= hi[0]; x++) {
			for (int y = lo[1]; y <= hi[1]; y++) {
				for (int z = lo[2]; z <= hi[2]; z++) {
					if (numLinks == hash->numLinkBlocks * HASH_LINK_BLOCK) {
						if (hash->numLinkBlocks >= maxLinkBlocks) {
							// Freed before the call, and hash is null from here, so Error must not
							// return.
							hash.reset();
							common->Error("CreateTriHash: too many links");
						}
						hash->linkBlocks[hash->numLinkBlocks++] = static_cast<triLink_t *>(
							R_StaticAlloc(HASH_LINK_BLOCK * static_cast<int>(sizeof(triLink_t))));
					}
					triLink_t &link = hash->linkBlocks[numLinks / HASH_LINK_BLOCK][numLinks % HASH_LINK_BLOCK];
					link.faceNum = faceNum;
					link.nextLink = hash->binLinks[x][y][z].triLink;
					hash->binLinks[x][y][z].triLink = numLinks;
					numLinks++;
				}
			}
		}
	}
	common->Printf("%i triangles made %i links\n", numTris, numLinks);
	return hash.release();
}

//-----------------------------------------------------------------------------
// [SECTION] Tracing
//-----------------------------------------------------------------------------

float TriTextureArea(const float a[2], const float b[2], const float c[2]) {
	const float d1[2] = { b[0] - a[0], b[1] - a[1] };
	const float d2[2] = { c[0] - a[0], c[1] - a[1] };
	// The area is signed: (0, 0), (4, 0), (0, 2) give 4, and -4 with two corners swapped.
	// RasterizeTriangle divides one such area by another, so the winding cancels out.
	const float cross = d1[0] * d2[1] - d1[1] * d2[0];
	return 0.5f * cross;
}

// Returns the distance along normal, negative for a face behind point, or -1e9 for no hit. The
// sampled values are written only on a hit. normal must have unit length for the distances to be
// in model units.
float TraceToMeshFace(const srfTriangles_t *highMesh, int faceNum, float minDist, float maxDist, const zxVec3 &point,
					  const zxVec3 &normal, zxVec3 &sampledNormal, byte sampledColor[4]) {
	const float NO_HIT = -1e9f;
	const zxPlane &plane = highMesh->facePlanes[faceNum];
	const float d = plane.Normal() * normal;
	// Only faces turned the same way as the ray count. The limit also keeps the divisor below away
	// from zero for faces nearly edge-on.
	if (d <= 0.0001f) {
		return NO_HIT;
	}
	// A point 3 units behind the plane, with the ray along the plane's normal, has Distance -3 and
	// d 1, so dist is 3.
	const float dist = -plane.Distance(point) / d;
	if (dist > maxDist || dist < minDist) {
		return NO_HIT;
	}
	const zxVec3 impact = point + normal * dist;

	const zxDrawVert *v[3];
	for (int i = 0; i < 3; i++) {
		v[i] = &highMesh->verts[highMesh->indexes[faceNum * 3 + i]];
	}
	const zxVec3 d0 = v[0]->xyz - point, d1 = v[1]->xyz - point, d2 = v[2]->xyz - point;
	// Each product tells on which side of one edge the ray passes. Zero is let through, so a ray
	// that meets a shared edge is not lost between the two faces.
	if (normal * d0.Cross(d1) > 0 || normal * d1.Cross(d2) > 0 || normal * d2.Cross(d0) > 0) {
		return NO_HIT;
	}

	const float area = zxWinding::TriangleArea(v[0]->xyz, v[1]->xyz, v[2]->xyz);
	if (area <= 0.0f) {
		return NO_HIT;
	}
	float bary[3];
	bary[0] = zxWinding::TriangleArea(impact, v[1]->xyz, v[2]->xyz) / area;
	bary[1] = zxWinding::TriangleArea(v[0]->xyz, impact, v[2]->xyz) / area;
	bary[2] = zxWinding::TriangleArea(v[0]->xyz, v[1]->xyz, impact) / area;
	// The parts add up to 1 for a point in the triangle and to more outside it; a tenth is allowed
	// for rounding.
	if (bary[0] + bary[1] + bary[2] > 1.1f) {
		return NO_HIT;
	}

	sampledNormal = v[0]->normal * bary[0] + v[1]->normal * bary[1] + v[2]->normal * bary[2];
	sampledNormal.Normalize();
	for (int c = 0; c < 4; c++) {
		const float f = v[0]->color[c] * bary[0] + v[1]->color[c] * bary[1] + v[2]->color[c] * bary[2];
		// The weights may add up to 1.1, so a channel of 255 can reach 280.5 before the clamp.
		sampledColor[c] = static_cast<byte>(f < 0.0f ? 0.0f : (f > 255.0f ? 255.0f : f));
	}
	return dist;
}

// Walks the bins from traceDist behind point to nearly traceDist ahead and tests the triangles
// linked there. The sampled values are meant for use only when it returns true. direction must be
// a unit vector.
bool SampleHighMesh(renderBump_t *rb, const zxVec3 &point, const zxVec3 &direction, zxVec3 &sampledNormal,
					byte sampledColor[4]) {
	triHash_t *hash = rb->hash;
	// A new number makes the marks of earlier rays stale without a pass over the bins.
	rayNumber++;
	float bestDist = -rb->traceDist;
	const float maxDist = rb->traceDist;
	zxVec3 normal;
	byte color[4];
	for (int i = 0; i < HASH_AXIS_BINS; i++) {
		// Offsets start at -traceDist and grow by 2 * traceDist / HASH_AXIS_BINS, passing 0
		// halfway through the loop. p is relative to the low corner of the bounds, as the bins
		// are.
		const zxVec3 p = point - hash->bounds[0] + direction * (-1.0f + 2.0f * i / HASH_AXIS_BINS) * rb->traceDist;
		int bin[3];
		bool outside = false;
		for (int a = 0; a < 3; a++) {
			const float f = std::floor(p[a] / hash->binSize[a]);
			// Compared as floats: a far point must not overflow the conversion.
			if (!(f >= 0.0f && f < HASH_AXIS_BINS)) {
				outside = true;
				break;
			}
			bin[a] = static_cast<int>(f);
		}
		// Goes on rather than stopping, as a ray that starts outside the bounds can enter them
		// later.
		if (outside) {
			continue;
		}
		binLink_t &bl = hash->binLinks[bin[0]][bin[1]][bin[2]];
		if (bl.rayNumber == rayNumber) {
			continue;
		}
		bl.rayNumber = rayNumber;
		for (int link = bl.triLink; link != -1;) {
			const triLink_t &tl = hash->linkBlocks[link / HASH_LINK_BLOCK][link % HASH_LINK_BLOCK];
			const float dist = TraceToMeshFace(rb->mesh, tl.faceNum, bestDist, maxDist, point, direction, normal, color);
			// The exact comparison works because a miss returns this very constant; it must stay
			// equal to NO_HIT in TraceToMeshFace.
			if (dist != -1e9f) {
				// Later hits must lie at least as far along: the farthest surface wins.
				bestDist = dist;
				sampledNormal = normal;
				memcpy(sampledColor, color, 4);
			}
			link = tl.nextLink;
		}
	}
	return bestDist > -rb->traceDist;
}

//-----------------------------------------------------------------------------
// [SECTION] Outlines
//-----------------------------------------------------------------------------

static bool IsEmptyTexel(const byte *t) {
	// The value InitRenderBump fills the images with. Texels filled by OutlineNormalMap keep alpha
	// 0 and differ by colour alone, so alpha would not be enough to tell them apart.
	return t[0] == 128 && t[1] == 128 && t[2] == 128 && t[3] == 0;
}

// Calls fill(texel, neighbours, count) for every empty texel with the traced texels of its
// 3 x 3 neighbourhood (wrapping), as they were before the pass; true when any fill did.
template <typename fill_t>
static bool OutlinePass(byte *data, int width, int height, fill_t fill) {
	// Reading from a copy limits a pass to one ring of texels; reading data itself would let a
	// fill spread along the scan.
	std::vector<byte> orig(data, data + static_cast<size_t>(width) * height * 4);
	bool changed = false;
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			byte *out = data + (static_cast<size_t>(y) * width + x) * 4;
			if (!IsEmptyTexel(out)) {
				continue;
			}
			const byte *neighbours[9];
			int count = 0;
			for (int dy = -1; dy <= 1; dy++) {
				for (int dx = -1; dx <= 1; dx++) {
					// Adding the size first keeps the remainder from going negative: y 0 with dy
					// -1 at height 512 gives row 511.
					const byte *in =
						&orig[(static_cast<size_t>((y + dy + height) % height) * width + (x + dx + width) % width) * 4];
					if (!IsEmptyTexel(in)) {
						neighbours[count++] = in;
					}
				}
			}
			changed |= fill(out, neighbours, count);
		}
	}
	return changed;
}

bool OutlineNormalMap(byte *data, int width, int height) {
	return OutlinePass(data, width, height, [](byte *out, const byte *const *neighbours, int count) {
		zxVec3 sum(0, 0, 0);
		for (int i = 0; i < count; i++) {
			for (int c = 0; c < 3; c++) {
				sum[c] += neighbours[i][c] - 128;
			}
		}
		// The components are whole numbers, so this holds only for a zero sum: no traced
		// neighbours, or ones that cancel out.
		if (sum.Length() < 0.5f) {
			return false;
		}
		sum.Normalize();
		for (int c = 0; c < 3; c++) {
			// (0, 0, 1) gives 128, 128, 255. A unit vector moves at least one channel off 128, so
			// the texel no longer counts as empty.
			out[c] = static_cast<byte>(128 + 127 * sum[c]);
		}
		return true;
	});
}

bool OutlineColorMap(byte *data, int width, int height) {
	return OutlinePass(data, width, height, [](byte *out, const byte *const *neighbours, int count) {
		if (count == 0) {
			return false;
		}
		for (int c = 0; c < 4; c++) {
			int sum = 0;
			for (int i = 0; i < count; i++) {
				sum += neighbours[i][c];
			}
			// Rounds down: 10 and 13 average to 11. Alpha is averaged too.
			out[c] = static_cast<byte>(sum / count);
		}
		return true;
	});
}

//-----------------------------------------------------------------------------
// [SECTION] Models and images
//-----------------------------------------------------------------------------

zxRenderModel *CombineModelSurfaces(zxRenderModel *model) {
	int totalVerts = 0, totalIndexes = 0;
	for (int i = 0; i < model->NumSurfaces(); i++) {
		const srfTriangles_t *tri = model->Surface(i)->geometry;
		if (tri != nullptr) {
			totalVerts += tri->numVerts;
			totalIndexes += tri->numIndexes;
		}
	}
	srfTriangles_t *newTri = R_AllocStaticTriSurf();
	R_AllocStaticTriSurfVerts(newTri, totalVerts);
	R_AllocStaticTriSurfIndexes(newTri, totalIndexes);
	newTri->numVerts = totalVerts;
	newTri->numIndexes = totalIndexes;
	newTri->bounds.Clear();
	int numVerts = 0, numIndexes = 0;
	for (int i = 0; i < model->NumSurfaces(); i++) {
		const srfTriangles_t *tri = model->Surface(i)->geometry;
		if (tri == nullptr) {
			continue;
		}
		memcpy(newTri->verts + numVerts, tri->verts, tri->numVerts * sizeof(tri->verts[0]));
		for (int j = 0; j < tri->numIndexes; j++) {
			// Indexes count from their own surface's first vertex: after 100 earlier vertexes,
			// index 3 becomes 103.
			newTri->indexes[numIndexes + j] = static_cast<glIndex_t>(numVerts + tri->indexes[j]);
		}
		newTri->bounds.AddBounds(tri->bounds);
		numVerts += tri->numVerts;
		numIndexes += tri->numIndexes;
	}
	zxRenderModel *combined = renderModelManager->AllocModel();
	combined->InitEmpty(model->Name());
	modelSurface_t surf;
	surf.id = 0;
	surf.shader = tr.defaultMaterial;
	surf.geometry = newTri;
	combined->AddSurface(surf);
	// The source model is given up here, so the caller must go on with the returned one.
	renderModelManager->FreeModel(model);
	return combined;
}

namespace {

// The high model and its hash are needed only while sampling.
void FreeHighModel(renderBump_t *rb) {
	// mesh points into highModel, so both are cleared together. Clearing lets WriteRenderBump call
	// this early and FreeRenderBump call it again.
	if (rb->highModel != nullptr) {
		renderModelManager->FreeModel(rb->highModel);
		rb->highModel = nullptr;
		rb->mesh = nullptr;
	}
	FreeTriHash(rb->hash);
	rb->hash = nullptr;
}

} // namespace

// Works on a record that InitRenderBump left half filled and on one already freed, since null
// pointers are passed over and freed ones set to null. The record must have started out zeroed.
void FreeRenderBump(renderBump_t *rb) {
	FreeHighModel(rb);
	for (byte **pic : { &rb->localPic, &rb->globalPic, &rb->colorPic }) {
		if (*pic != nullptr) {
			R_StaticFree(*pic);
			*pic = nullptr;
		}
	}
	if (rb->edgeDistances != nullptr) {
		R_StaticFree(rb->edgeDistances);
		rb->edgeDistances = nullptr;
	}
}

void InitRenderBump(renderBump_t *rb) {
	common->Printf("loading %s...\n", rb->highName);
	rb->highModel = renderModelManager->AllocModel();
	if (rb->highModel == nullptr) {
		common->Error("failed to load %s", rb->highName);
	}
	rb->highModel->PartialInitFromFile(rb->highName);
	if (rb->highModel->NumSurfaces() > 1) {
		rb->highModel = CombineModelSurfaces(rb->highModel);
	}
	if (rb->highModel->NumSurfaces() < 1 || rb->highModel->Surface(0)->geometry == nullptr) {
		common->Error("failed to load %s", rb->highName);
	}
	rb->mesh = rb->highModel->Surface(0)->geometry;
	R_DeriveFacePlanes(rb->mesh);

	rb->hash = CreateTriHash(rb->mesh);

	R_BoundTriSurf(rb->mesh);
	const zxBounds &b = rb->mesh->bounds;
	float extent = 0.0f;
	for (int a = 0; a < 3; a++) {
		const float e = b[1][a] - b[0][a];
		if (e > extent) {
			extent = e;
		}
	}
	// The reach follows the longest side: 0.05 of a model 64 units long is 3.2 units either way.
	rb->traceDist = rb->traceFrac * extent;
	common->Printf("trace fraction %4.2f = %6.2f model units\n", rb->traceFrac, rb->traceDist);

	const int c = rb->width * rb->height;
	rb->localPic = static_cast<byte *>(R_StaticAlloc(c * 4));
	rb->globalPic = static_cast<byte *>(R_StaticAlloc(c * 4));
	rb->colorPic = static_cast<byte *>(R_StaticAlloc(c * 4));
	rb->edgeDistances = static_cast<float *>(R_StaticAlloc(c * static_cast<int>(sizeof(float))));
	for (int i = 0; i < c; i++) {
		for (byte *pic : { rb->localPic, rb->globalPic, rb->colorPic }) {
			pic[i * 4 + 0] = pic[i * 4 + 1] = pic[i * 4 + 2] = 128;
			pic[i * 4 + 3] = 0;
		}
		// -1 is untouched, 1 is filled from just outside a triangle, 0 from its inside.
		// RasterizeTriangle rewrites a filled texel only when an interior sample replaces an edge
		// one.
		rb->edgeDistances[i] = -1.0f;
	}
}

static byte ToByte(float f) {
	// -1, 0 and 1 become 1, 128 and 255.
	const float v = 128.0f + 127.0f * f;
	return static_cast<byte>(v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v));
}

// Works in texture space. For texels in and near the triangle it interpolates a point and a
// direction on the low mesh, samples the high mesh from there, and stores the normal in model
// space and in tangent space, along with the colour.
void RasterizeTriangle(const srfTriangles_t *lowMesh, const zxVec3 *lowMeshNormals, int lowFaceNum, renderBump_t *rb) {
	const zxDrawVert *tri[3];
	float pts[3][2];
	for (int i = 0; i < 3; i++) {
		tri[i] = &lowMesh->verts[lowMesh->indexes[lowFaceNum * 3 + i]];
		// Texel centres.
		pts[i][0] = tri[i]->st[0] * rb->width - 0.5f;
		pts[i][1] = tri[i]->st[1] * rb->height - 0.5f;
	}
	const float area = TriTextureArea(pts[0], pts[1], pts[2]);
	// The area divides the weights below, so a triangle without extent in the texture is left out.
	if (area == 0.0f || !std::isfinite(area)) {
		return;
	}
	float bmin[2] = { 99999, 99999 }, bmax[2] = { -99999, -99999 };
	for (int i = 0; i < 3; i++) {
		for (int a = 0; a < 2; a++) {
			bmin[a] = pts[i][a] < bmin[a] ? pts[i][a] : bmin[a];
			bmax[a] = pts[i][a] > bmax[a] ? pts[i][a] : bmax[a];
		}
	}
	const int x0 = static_cast<int>(std::floor(bmin[0] - 4)), x1 = static_cast<int>(std::ceil(bmax[0] + 4));
	const int y0 = static_cast<int>(std::floor(bmin[1] - 4)), y1 = static_cast<int>(std::ceil(bmax[1] + 4));

	float lines[3][3];
	for (int i = 0; i < 3; i++) {
		const float *p1 = pts[i], *p2 = pts[(i + 1) % 3];
		// The normal is brought to unit length, so d below is a distance in texels. Its sign
		// depends on the winding, which is why interior accepts three distances of either sign.
		float nx = p2[1] - p1[1], ny = p1[0] - p2[0];
		const float len = std::sqrt(nx * nx + ny * ny);
		if (len > 0.0f) {
			nx /= len;
			ny /= len;
		}
		lines[i][0] = nx;
		lines[i][1] = ny;
		lines[i][2] = -(nx * p1[0] + ny * p1[1]);
	}

	for (int y = y0; y < y1; y++) {
		for (int x = x0; x < x1; x++) {
			// Coordinates past the border wrap round, as in a tiled texture: at width 512, x -1
			// becomes 511. The mask does this for power-of-two sizes.
			const int k = (y & (rb->height - 1)) * rb->width + (x & (rb->width - 1));
			if (rb->edgeDistances[k] == 0.0f) {
				continue; // interior texels are final
			}
			float d[3];
			for (int i = 0; i < 3; i++) {
				d[i] = lines[i][0] * x + lines[i][1] * y + lines[i][2];
			}
			bool farIn = false, farOut = false;
			for (int i = 0; i < 3; i++) {
				farIn |= d[i] < -4;
				farOut |= d[i] > 4;
			}
			// Distances of 6, -5 and 1 skip the texel; 6, -3 and 1 keep it as an edge texel.
			if (farIn && farOut) {
				continue;
			}
			const bool interior = (d[0] >= 0 && d[1] >= 0 && d[2] >= 0) || (d[0] <= 0 && d[1] <= 0 && d[2] <= 0);
			if (!interior && rb->edgeDistances[k] == 1.0f) {
				continue;
			}
			const float texel[2] = { static_cast<float>(x), static_cast<float>(y) };
			const float bary[3] = { TriTextureArea(texel, pts[1], pts[2]) / area,
									TriTextureArea(pts[0], texel, pts[2]) / area,
									TriTextureArea(pts[0], pts[1], texel) / area };
			const float sum = bary[0] + bary[1] + bary[2];
			// The weights add up to 1 by construction, even outside the triangle, so a larger
			// difference shows lost precision.
			if (sum < 0.99f || sum > 1.01f) {
				continue;
			}
			zxVec3 point(0, 0, 0), normal(0, 0, 0), vertNormal(0, 0, 0), tangent[2] = { { 0, 0, 0 }, { 0, 0, 0 } };
			for (int i = 0; i < 3; i++) {
				point += tri[i]->xyz * bary[i];
				// The smoothed normal steers the ray; the vertexes' own normals and tangents serve
				// the tangent space below.
				normal += lowMeshNormals[lowMesh->indexes[lowFaceNum * 3 + i]] * bary[i];
				vertNormal += tri[i]->normal * bary[i];
				tangent[0] += tri[i]->tangents[0] * bary[i];
				tangent[1] += tri[i]->tangents[1] * bary[i];
			}
			normal.Normalize();

			zxVec3 sampledNormal;
			byte sampledColor[4];
			// A miss leaves the texel as it was, so another triangle or the outline passes can
			// still fill it.
			if (!SampleHighMesh(rb, point, normal, sampledNormal, sampledColor)) {
				continue;
			}
			rb->edgeDistances[k] = interior ? 0.0f : 1.0f;

			byte *g = rb->globalPic + k * 4;
			for (int c = 0; c < 3; c++) {
				g[c] = ToByte(sampledNormal[c]);
			}
			g[3] = 255;

			// Interpolated tangents need not be at right angles, so a true inverse is used instead
			// of the transpose. Where there is none, the normal stays in model space.
			zxMat3 axis(tangent[0], tangent[1], vertNormal);
			zxVec3 local = sampledNormal;
			if (axis.InverseSelf()) {
				local = axis[0] * sampledNormal[0] + axis[1] * sampledNormal[1] + axis[2] * sampledNormal[2];
			}
			local.Normalize();
			byte *l = rb->localPic + k * 4;
			for (int c = 0; c < 3; c++) {
				l[c] = ToByte(local[c]);
			}
			l[3] = 255;
			memcpy(rb->colorPic + k * 4, sampledColor, 4);
		}
	}
}

void RenderBumpTriangles(srfTriangles_t *lowMesh, renderBump_t *rb) {
	// The drawing set up here only shows progress; the images themselves are computed in
	// RasterizeTriangle.
	RB_SetGL2D();
	qglDisable(GL_CULL_FACE);
	qglColor3f(1, 1, 1);
	qglMatrixMode(GL_PROJECTION);
	qglLoadIdentity();
	qglOrtho(0, 1, 1, 0, -1, 1);
	qglDisable(GL_BLEND);
	qglMatrixMode(GL_MODELVIEW);
	qglLoadIdentity();
	qglDisable(GL_DEPTH_TEST);
	qglClearColor(1, 0, 0, 1);
	qglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	qglColor3f(1, 1, 1);

	// Smoothed normals across vertexes at one position, so rays do not part at seams.
	R_DeriveFacePlanes(lowMesh);
	R_CreateSilIndexes(lowMesh);
	std::vector<zxVec3> normals(static_cast<size_t>(lowMesh->numVerts), zxVec3(0, 0, 0));
	const int numTris = lowMesh->numIndexes / 3;
	for (int i = 0; i < numTris; i++) {
		const zxVec3 &faceNormal = lowMesh->facePlanes[i].Normal();
		for (int j = 0; j < 3; j++) {
			// Vertexes at one position have a common silhouette index, so the face normals gather
			// there, each with equal weight.
			normals[lowMesh->silIndexes[i * 3 + j]] += faceNormal;
		}
	}
	for (int i = 0; i < lowMesh->numIndexes; i++) {
		// A shared entry may already be normalized when another vertex copies it, which leaves its
		// direction unchanged.
		normals[lowMesh->indexes[i]] = normals[lowMesh->silIndexes[i]];
		normals[lowMesh->indexes[i]].Normalize();
	}

	for (int i = 0; i < numTris; i++) {
		Sys_GenerateEvents();
		RasterizeTriangle(lowMesh, normals.data(), i, rb);

		// Show the local map filling in.
		qglClearColor(1, 0, 0, 1);
		qglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		qglRasterPos2f(0, 1);
		// Stretches the image over the window. The zoom is lasting GL state, so it goes back to 1
		// after the draw.
		qglPixelZoom(static_cast<float>(glConfig.vidWidth) / rb->width, static_cast<float>(glConfig.vidHeight) / rb->height);
		qglDrawPixels(rb->width, rb->height, GL_RGBA, GL_UNSIGNED_BYTE, rb->localPic);
		qglPixelZoom(1, 1);
		qglFlush();
		GLimp_SwapBuffers();
	}
}

static void WriteMap(const zxStr &name, const byte *pic, int width, int height) {
	common->Printf("writing %s (%i,%i)\n", name.c_str(), width, height);
	R_WriteTGA(name.c_str(), pic, width, height, false, "fs_savepath");
}

void WriteRenderBump(renderBump_t *rb, int outLinePixels) {
	FreeHighModel(rb);

	// A pass that fills nothing leaves the next one nothing to fill either.
	for (int i = 0; i < outLinePixels; i++) {
		const bool a = OutlineNormalMap(rb->localPic, rb->width, rb->height);
		const bool b = OutlineNormalMap(rb->globalPic, rb->width, rb->height);
		const bool c = OutlineColorMap(rb->colorPic, rb->width, rb->height);
		if (!a && !b && !c) {
			break;
		}
	}

	// The outline is grown at working size first, so halving blends border texels with filled
	// neighbours rather than with the empty value.
	int width = rb->width, height = rb->height;
	for (int i = 0; i < rb->antiAlias; i++) {
		for (byte **pic : { &rb->localPic, &rb->globalPic, &rb->colorPic }) {
			// The halved image is a new allocation, so the old one is freed. One round takes 1024
			// back to 512.
			byte *half = R_MipMap(*pic, width, height, false);
			R_StaticFree(*pic);
			*pic = half;
		}
		width >>= 1;
		height >>= 1;
		if (width < 1) {
			width = 1;
		}
		if (height < 1) {
			height = 1;
		}
	}

	zxStr name = rb->outputName;
	name.SetFileExtension(".tga");
	WriteMap(name, rb->localPic, width, height);
	if (rb->saveGlobalMap) {
		// Set afresh, as the extension calls change name in place. An output of out gives out.tga,
		// out_global.tga and out_color.tga.
		name = rb->outputName;
		WriteMap(name.StripFileExtension() + "_global.tga", rb->globalPic, width, height);
	}
	if (rb->saveColorMap) {
		name = rb->outputName;
		WriteMap(name.StripFileExtension() + "_color.tga", rb->colorPic, width, height);
	}
	FreeRenderBump(rb);
}

//-----------------------------------------------------------------------------
// [SECTION] The command
//-----------------------------------------------------------------------------

namespace {

// Frees every image record and ends the refresh on print however the command ends.
struct renderBumpRun_t {
	// Held by pointer, so that rb in RenderBump_f stays valid while the vector grows.
	std::vector<std::unique_ptr<renderBump_t>> images;
	~renderBumpRun_t() {
		for (auto &rb : images) {
			FreeRenderBump(rb.get());
		}
		common->SetRefreshOnPrint(false);
	}
};

class zxRenderBumpToolLocal : public zxRenderBumpTool {
public:
	void RenderBump_f(const zxCmdArgs &args) override;
};

void zxRenderBumpToolLocal::RenderBump_f(const zxCmdArgs &args) {
	if (args.Argc() != 2) {
		common->Error("Usage: renderbump <lowPolyModel>");
	}
	renderBumpRun_t run;
	common->SetRefreshOnPrint(true);
	const char *modelName = args.Argv(1);
	common->Printf("----- Renderbump %s -----\n", modelName);
	const unsigned int startTime = Sys_Milliseconds();

	zxRenderModel *lowPoly = renderModelManager->CheckModel(modelName);
	if (lowPoly == nullptr) {
		common->Error("Can't load model %s", modelName);
	}

	renderBumpOptions_t opts;
	for (int i = 0; i < lowPoly->NumSurfaces(); i++) {
		const modelSurface_t *ms = lowPoly->Surface(i);
		RenderBump_DefaultOptions(opts);
		const char *line = ms->shader != nullptr ? ms->shader->GetRenderBump() : "";
		common->Printf("surface %i, shader %s\nrenderBump = %s ", i, ms->shader != nullptr ? ms->shader->GetName() : "",
					   line);
		if (ms->geometry == nullptr) {
			common->Printf("(no geometry)\n");
			continue;
		}
		zxCmdArgs tokens;
		tokens.TokenizeString(line, false, false);
		// Tested before parsing, because RenderBump_ParseOptions answers such a line with
		// RBP_NO_ACTION, which the check below would treat as an error.
		if (tokens.Argc() < 2) {
			common->Printf("(no action)\n");
			continue;
		}
		common->Printf("(rendering)\n");
		if (RenderBump_ParseOptions(line, opts) != RBP_OK) {
			common->Error("%s", RENDERBUMP_USAGE);
		}

		renderBump_t *rb = nullptr;
		for (auto &earlier : run.images) {
			if (zxStr::Icmp(earlier->outputName, opts.outputName) != 0) {
				continue;
			}
			// The record's images and high mesh were made from these values, so a later surface
			// must ask for the same.
			if (zxStr::Icmp(earlier->highName, opts.highName) != 0 || earlier->width != opts.width ||
				earlier->height != opts.height || earlier->antiAlias != opts.antiAlias ||
				earlier->traceFrac != opts.traceFrac) {
				common->Error("mismatched renderbump parameters on image %s", earlier->outputName);
			}
			if (opts.saveGlobalMap) {
				earlier->saveGlobalMap = true;
			}
			rb = earlier.get();
			break;
		}
		if (rb == nullptr) {
			// Stored in run before InitRenderBump can fail, so that the destructor still frees
			// what was loaded.
			run.images.emplace_back(new renderBump_t());
			rb = run.images.back().get();
			memcpy(rb->outputName, opts.outputName, sizeof(rb->outputName));
			memcpy(rb->highName, opts.highName, sizeof(rb->highName));
			rb->width = opts.width;
			rb->height = opts.height;
			rb->antiAlias = opts.antiAlias;
			rb->outline = opts.outline;
			rb->traceFrac = opts.traceFrac;
			rb->saveGlobalMap = opts.saveGlobalMap;
			rb->saveColorMap = opts.saveColorMap;
			InitRenderBump(rb);
		}
		RenderBumpTriangles(ms->geometry, rb);
	}

	// The outline count of the last surface examined serves every image; widened so that a
	// large count cannot overflow the shift.
	long long outline = static_cast<long long>(opts.outline) * (1LL << (opts.antiAlias > 0 ? opts.antiAlias : 0));
	// outline now counts working texels: 8 at antiAlias 1 is 16 passes over the doubled image, or
	// 8 texels after halving.
	if (outline > INT_MAX) {
		outline = INT_MAX;
	}
	for (auto &rb : run.images) {
		WriteRenderBump(rb.get(), static_cast<int>(outline));
	}

	// Unsigned, so the difference stays right if the millisecond count wraps.
	const unsigned int elapsed = Sys_Milliseconds() - startTime;
	common->Printf("%5.2f seconds for renderBump\n", elapsed / 1000.0);
	common->Printf("---------- RenderBump Completed ----------\n");
}

zxRenderBumpToolLocal renderBumpToolLocal;

} // namespace

void RenderBump_InstallServices() {
	renderBumpTool = &renderBumpToolLocal;
}
