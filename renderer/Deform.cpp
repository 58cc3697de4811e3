// Surface deforms: a material's deform replaces a surface's geometry, for one view, by a
// copy built from the viewer's position (sprites, tubes, flares, eyeballs), from the
// surface's registers (expand, move, turbulent texture coordinates), or adds particle
// surfaces emitted from it. Everything lives in frame memory and the frame-temporary part of
// the vertex cache.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/Common.h"
#include "framework/DeclParticle.h"
#include "framework/DeclTable.h"
#include "renderer/GuiModel.h"
#include "renderer/Material.h"
#include "renderer/ModelProcedural.h"
#include "renderer/RenderLocal.h"
#include "renderer/VertexCache.h"
#include "zxlib/geometry/Winding.h"

namespace {

// Work arrays up to this many vertices stay on the stack; larger surfaces take the heap.
const int MAX_STACK_DEFORM_VERTS = 256;
// A huge surface must not spread so many particles that frame memory runs out.
const int MAX_DEFORM_PARTICLE_QUADS = 16384;
// Capacity of eyeIsland_t::tris. An eleventh connected triangle raises an error rather than
// writing past the array.
const int MAX_EYEBALL_TRIS = 10;
// The island search stops here, so the count printed for a rejected surface is at most 6; the
// deform itself needs exactly three.
const int MAX_EYEBALL_ISLANDS = 6;

// The temporary vertices of one deform, cleared.
class zxDeformVerts {
public:
	// A count of 256 still uses the local array and 257 goes to the heap. Clearing matters to
	// callers that write just some fields or some vertices: the rest stay zero.
	explicit zxDeformVerts(int count) {
		if (count > MAX_STACK_DEFORM_VERTS) {
			heap.reset(new zxDrawVert[count]);
			verts = heap.get();
		} else {
			verts = local;
		}
		// The clamp keeps a negative count from turning into a huge unsigned size.
		memset(static_cast<void *>(verts), 0, sizeof(zxDrawVert) * std::max(count, 0));
	}
	// Points into local or heap, so it is valid only while this object lives.
	zxDrawVert *verts;

private:
	alignas(16) zxDrawVert local[MAX_STACK_DEFORM_VERTS];
	std::unique_ptr<zxDrawVert[]> heap;
};

// The material holds a register number, not a value; the value evaluated for this surface is
// looked up in its registers.
float DeformParm(const drawSurf_t *surf, int k) {
	return surf->shaderRegisters[surf->material->GetDeformRegister(k)];
}

// Vertices are in model space, so the view origin is brought into that space before any distance
// or direction is taken.
zxVec3 LocalViewer(const drawSurf_t *surf) {
	zxVec3 local;
	R_GlobalPointToLocal(surf->space->modelMatrix, tr.viewDef->renderView.vieworg, local);
	return local;
}

// Allocates the header alone. It comes cleared, so verts and ambientCache are null until someone
// sets them, and the caller supplies the indexes.
srfTriangles_t *NewFrameTri(int numVerts, int numIndexes) {
	srfTriangles_t *tri = static_cast<srfTriangles_t *>(R_ClearedFrameAlloc(sizeof(srfTriangles_t)));
	tri->numVerts = numVerts;
	tri->numIndexes = numIndexes;
	return tri;
}

// Asks for at least one index, so an empty surface does not become a request for zero bytes. The
// caller must fill the array.
glIndex_t *FrameIndexes(int count) {
	return static_cast<glIndex_t *>(R_FrameAlloc(std::max(count, 1) * static_cast<int>(sizeof(glIndex_t))));
}

zxVec3 Normalized(zxVec3 v) {
	v.NormalizeFast();
	return v;
}

// Pairs of positions within a quad's six indexes: rows 0 to 2 are the edges of its first triangle,
// rows 3 to 5 those of the second. The shared diagonal therefore turns up twice.
const int edgeVerts[6][2] = { { 0, 1 }, { 1, 2 }, { 2, 0 }, { 3, 4 }, { 4, 5 }, { 5, 3 } };

// Flare topology: vertices 0 to 3 are the quad's corners, and corner c owns halo vertices 4+3c to
// 6+3c. For corner 0, triangles 0 4 5 and 0 5 6 fill the corner, while 0 6 7 and 0 7 1 bridge the
// side to corner 1. Four corners and four sides of two triangles each, plus two for the quad, make
// 18.
const glIndex_t triIndexes[18 * 3] = { 0,  4,  5,  0,  5,  6, 0, 6, 7,  0, 7, 1,  1,  7,  8,  1,  8, 9,
									   15, 4,  0,  15, 0,  3, 3, 0, 1,  3, 1, 2,  2,  1,  9,  2,  9, 10,
									   14, 15, 3,  14, 3,  13, 13, 3, 2, 13, 2, 12, 12, 2, 11, 11, 2, 10 };

// Triangles linked through shared vertex indexes. tris holds triangle numbers, to be multiplied by
// 3 for an index offset; mid is set only after the surface has proved to have three islands.
struct eyeIsland_t {
	int tris[MAX_EYEBALL_TRIS];
	int numTris;
	zxBounds bounds;
	zxVec3 mid;
};

} // namespace

// [SECTION] Common tail

void R_FinishDeform(drawSurf_t *drawSurf, srfTriangles_t *newTri, zxDrawVert *verts) {
	if (newTri == nullptr) {
		return;
	}
	// Tangent derivation reads the vertices through newTri, so they are attached just for that
	// call. They belong to the caller's work array, which dies before the frame's triangles do,
	// hence the reset to null.
	if (drawSurf->material->ReceivesLighting()) {
		newTri->verts = verts;
		R_DeriveTangents(newTri, false);
		newTri->verts = nullptr;
	}
	newTri->ambientCache = vertexCache.AllocFrameTemp(verts, newTri->numVerts * static_cast<int>(sizeof(zxDrawVert)));
	// Out of vertex cache the surface draws undeformed.
	if (newTri->ambientCache != nullptr) {
		drawSurf->geo = newTri;
	}
}

// [SECTION] Sprites and tubes

static void R_AutospriteDeform(drawSurf_t *surf) {
	const srfTriangles_t *tri = surf->geo;
	// Each run of four vertices is taken as one quad, so the count must be a multiple of four,
	// with six indexes per quad: 8 vertices need 12 indexes.
	if (tri->numVerts & 3) {
		common->Warning("R_AutospriteDeform: shader had odd vertex count");
		return;
	}
	if (tri->numIndexes != (tri->numVerts >> 2) * 6) {
		common->Warning("R_AutospriteDeform: autosprite had odd index count");
		return;
	}
	zxVec3 leftDir, upDir;
	// With the view's left and up axes in model space, the quads can be built there and still lie
	// parallel to the view plane.
	R_GlobalVectorToLocal(surf->space->modelMatrix, tr.viewDef->renderView.viewaxis[1], leftDir);
	R_GlobalVectorToLocal(surf->space->modelMatrix, tr.viewDef->renderView.viewaxis[2], upDir);
	// A mirrored view swaps left and right, so the axis is turned round to match.
	if (tr.viewDef->isMirror) {
		leftDir = -leftDir;
	}
	srfTriangles_t *newTri = NewFrameTri(tri->numVerts, tri->numIndexes);
	newTri->bounds = tri->bounds;
	newTri->indexes = FrameIndexes(tri->numIndexes);
	zxDeformVerts work(tri->numVerts);
	zxDrawVert *out = work.verts;
	for (int i = 0, q = 0; i < tri->numVerts; i += 4, q++) {
		const zxDrawVert *v = tri->verts + i;
		const zxVec3 mid = (v[0].xyz + v[1].xyz + v[2].xyz + v[3].xyz) * 0.25f;
		// The distance from centre to corner times 0.707 is half the side of a square. Corners at
		// (1,1) and its mirror images are 1.414 from the centre, giving a radius of about 1 and
		// again a square of side 2.
		const float radius = (v[0].xyz - mid).LengthFast() * 0.707f;
		const zxVec3 left = leftDir * radius;
		const zxVec3 up = upDir * radius;
		out[i + 0].xyz = mid + left + up;
		out[i + 0].st.Set(0, 0);
		out[i + 1].xyz = mid - left + up;
		out[i + 1].st.Set(1, 0);
		out[i + 2].xyz = mid - left - up;
		out[i + 2].st.Set(1, 1);
		out[i + 3].xyz = mid + left - up;
		out[i + 3].st.Set(0, 1);
		// The source's indexes are not consulted: quad q is wound afresh from vertices 4q to 4q+3.
		glIndex_t *ix = newTri->indexes + 6 * q;
		ix[0] = i;
		ix[1] = i + 1;
		ix[2] = i + 2;
		ix[3] = i;
		ix[4] = i + 2;
		ix[5] = i + 3;
	}
	R_FinishDeform(surf, newTri, out);
}

static void R_TubeDeform(drawSurf_t *surf) {
	const srfTriangles_t *tri = surf->geo;
	// Unlike the sprite deform, which warns and leaves the surface as it is, a malformed tube is
	// raised as an error.
	if (tri->numVerts & 3) {
		common->Error("R_TubeDeform: shader had odd vertex count");
	}
	if (tri->numIndexes != (tri->numVerts >> 2) * 6) {
		common->Error("R_TubeDeform: autosprite had odd index count");
	}
	// The indexes are used below to write into the work array as well as to read the source, so
	// each is checked first.
	for (int i = 0; i < tri->numIndexes; i++) {
		if (tri->indexes[i] < 0 || tri->indexes[i] >= tri->numVerts) {
			common->Error("R_TubeDeform: index %i out of range", tri->indexes[i]);
		}
	}
	const zxVec3 localViewer = LocalViewer(surf);
	srfTriangles_t *newTri = NewFrameTri(tri->numVerts, tri->numIndexes);
	newTri->bounds = tri->bounds;
	newTri->indexes = FrameIndexes(tri->numIndexes);
	memcpy(newTri->indexes, tri->indexes, tri->numIndexes * sizeof(glIndex_t));
	zxDeformVerts work(tri->numVerts);
	zxDrawVert *out = work.verts;

	for (int q = 0; q < tri->numIndexes / 6; q++) {
		const glIndex_t *ix = tri->indexes + 6 * q;
		// Finds the quad's two shortest edges, taken as the ends of the tube. A 2 by 10 strip has
		// edges 2 and 10 plus a diagonal of about 10.2 seen twice; the two edges of length 2 win.
		// The second of them is not less than lengths[0], so it lands in slot 1 instead of
		// replacing the first.
		float lengths[2] = { 999999.0f, 999999.0f };
		int nums[2] = { 0, 0 };
		for (int j = 0; j < 6; j++) {
			const zxVec3 &v1 = tri->verts[ix[edgeVerts[j][0]]].xyz;
			const zxVec3 &v2 = tri->verts[ix[edgeVerts[j][1]]].xyz;
			const float l = (v1 - v2).LengthFast();
			if (l < lengths[0]) {
				nums[1] = nums[0];
				lengths[1] = lengths[0];
				nums[0] = j;
				lengths[0] = l;
			} else if (l < lengths[1]) {
				nums[1] = j;
				lengths[1] = l;
			}
		}
		zxVec3 mid[2];
		for (int j = 0; j < 2; j++) {
			mid[j] = (tri->verts[ix[edgeVerts[nums[j]][0]]].xyz + tri->verts[ix[edgeVerts[nums[j]][1]]].xyz) * 0.5f;
		}
		// The tube's long axis, from the middle of one short end to the middle of the other.
		const zxVec3 major = mid[1] - mid[0];
		for (int j = 0; j < 2; j++) {
			const int i1 = ix[edgeVerts[nums[j]][0]];
			const int i2 = ix[edgeVerts[nums[j]][1]];
			// The whole vertex is copied to keep its texture coordinates and colour; just the
			// position is replaced below.
			out[i1] = tri->verts[i1];
			out[i2] = tri->verts[i2];
			const float l = 0.5f * lengths[j];
			// Perpendicular to both the long axis and the line of sight, so the strip turns about
			// its own axis to face the viewer. Half the old edge length to each side keeps its
			// width.
			const zxVec3 minor = Normalized(major.Cross(mid[j] - localViewer));
			// With both triangles wound the same way, the two end edges run in opposite
			// directions. Flipping the second keeps the strip from crossing over itself.
			const float sign = j == 0 ? 1.0f : -1.0f;
			out[i1].xyz = mid[j] + minor * (sign * l);
			out[i2].xyz = mid[j] - minor * (sign * l);
		}
	}
	R_FinishDeform(surf, newTri, out);
}

// [SECTION] Flares

int R_WindingFromTriangles(const srfTriangles_t *tri, glIndex_t indexes[16]) {
	// Must match the size of the caller's indexes array.
	const int MAX_WINDING = 16;
	indexes[0] = tri->indexes[0];
	int numIndexes = 1;
	const int numTris = tri->numIndexes / 3;
	// Walks the outline: each pass looks for a directed edge that leaves the last vertex and lies
	// on the border, then appends its end. Triangles 0 1 2 and 0 2 3 give 0, 1, 2; edge 2 to 0 is
	// passed over because the other triangle runs 0 to 2, and 2 to 3 completes the four.
	bool added = true;
	while (added && numIndexes < tri->numVerts && numIndexes < MAX_WINDING) {
		added = false;
		const glIndex_t last = indexes[numIndexes - 1];
		for (int i = 0; i < numTris && !added; i++) {
			for (int j = 0; j < 3 && !added; j++) {
				if (tri->indexes[i * 3 + j] != last) {
					continue;
				}
				const glIndex_t next = tri->indexes[i * 3 + (j + 1) % 3];
				bool seen = false;
				if (numIndexes == 1) {
					seen = next == indexes[0];
				} else {
					for (int k = 1; k < numIndexes; k++) {
						seen = seen || indexes[k] == next;
					}
				}
				if (seen) {
					continue;
				}
				// An edge another triangle runs the other way is inside the set.
				bool interior = false;
				for (int k = 0; k < numTris && !interior; k++) {
					if (k == i) {
						continue;
					}
					for (int l = 0; l < 3; l++) {
						if (tri->indexes[k * 3 + l] == next && tri->indexes[k * 3 + (l + 1) % 3] == last) {
							interior = true;
							break;
						}
					}
				}
				if (interior) {
					continue;
				}
				indexes[numIndexes++] = next;
				added = true;
			}
		}
	}
	return numIndexes;
}

static void R_FlareDeform(drawSurf_t *surf) {
	const srfTriangles_t *tri = surf->geo;
	if (tri->numVerts != 4 || tri->numIndexes != 6) {
		common->DPrintf("R_FlareDeform: not a single quad\n");
		return;
	}
	const zxVec3 localViewer = LocalViewer(surf);
	srfTriangles_t *newTri = NewFrameTri(16, 18 * 3);
	newTri->bounds = tri->bounds;
	newTri->indexes = FrameIndexes(18 * 3);
	zxDeformVerts work(16);
	zxDrawVert *out = work.verts;

	zxPlane plane;
	// Fails when the three points do not span a plane; the surface then stays undeformed.
	if (!plane.FromPoints(tri->verts[tri->indexes[0]].xyz, tri->verts[tri->indexes[1]].xyz,
						  tri->verts[tri->indexes[2]].xyz)) {
		common->Warning("R_FlareDeform: plane.FromPoints failed");
		return;
	}
	const zxVec3 normal = plane.Normal();
	// Signed distance of the viewer from the wall, positive on the side the normal points to.
	const float distFromPlane = normal * localViewer + plane[3];
	if (distFromPlane <= 0.0f) {
		// Seen from behind the wall: nothing is drawn.
		newTri->numIndexes = 0;
		R_FinishDeform(surf, newTri, out);
		return;
	}

	zxVec3 center = tri->verts[0].xyz;
	for (int i = 1; i < 4; i++) {
		center += tri->verts[i].xyz;
	}
	center *= 0.25f;
	// Cosine of the angle between the wall's normal and the direction to the viewer. Scaled by
	// 2048 it reaches 255 at about 0.125, so the flare is at full brightness except at grazing
	// angles; 0.0625 gives 128.
	const float dot = Normalized(localViewer - center) * normal;
	// Only a bent quad can give a negative brightness; it is stored as black.
	const int brightness = std::max(0, std::min(255, static_cast<int>(dot * 8.0f * 256.0f)));
	for (int i = 0; i < 16; i++) {
		out[i].color[0] = out[i].color[1] = out[i].color[2] = static_cast<byte>(brightness);
		out[i].color[3] = 255;
	}
	const float spread = DeformParm(surf, 0) * r_flareSize.GetFloat();

	glIndex_t corners[16];
	// The corners must come in outline order, since the halo takes i+1 and i+3 modulo 4 as a
	// corner's neighbours. A quad whose outline does not yield four corners is left undeformed.
	if (R_WindingFromTriangles(tri, corners) != 4) {
		return;
	}
	// Per corner: [0] is perpendicular to the plane through the eye and the side to the previous
	// corner, [1] likewise for the side to the next, and [2] lies midway between. The halo thus
	// spreads sideways as seen from the eye.
	zxVec3 edgeDir[4][3];
	for (int i = 0; i < 4; i++) {
		const zxVec3 &c = tri->verts[corners[i]].xyz;
		out[i].xyz = c;
		out[i].st.Set(0.5f, 0.5f);
		const zxVec3 toEye = Normalized(c - localViewer);
		const zxVec3 d1 = Normalized(tri->verts[corners[(i + 1) % 4]].xyz - localViewer);
		const zxVec3 d2 = Normalized(tri->verts[corners[(i + 3) % 4]].xyz - localViewer);
		edgeDir[i][1] = -Normalized(toEye.Cross(d1));
		edgeDir[i][0] = Normalized(toEye.Cross(d2));
		edgeDir[i][2] = Normalized(edgeDir[i][0] + edgeDir[i][1]);
	}
	// The order previous side, diagonal, next side is what triIndexes relies on: corner 0 fills
	// vertices 4, 5 and 6.
	for (int c = 0; c < 4; c++) {
		const zxVec3 &p = tri->verts[corners[c]].xyz;
		out[4 + 3 * c].xyz = p + edgeDir[c][0] * spread;
		out[5 + 3 * c].xyz = p + edgeDir[c][2] * spread;
		out[6 + 3 * c].xyz = p + edgeDir[c][1] * spread;
	}
	for (int i = 4; i < 16; i++) {
		// A halo vertex beyond the wall is pulled back onto it.
		const zxVec3 dir = out[i].xyz - localViewer;
		const float len = dir.LengthFast();
		// The ray from the viewer along n meets the wall at distance -t. With the viewer 10 units
		// in front and n pointing straight at the wall, t is -10, so a vertex 12 units away is
		// brought back to 10. A ray that does not head for the wall has t positive and is left
		// alone.
		const zxVec3 n = dir * (1.0f / len);
		const float t = distFromPlane / (normal * n);
		if (t < 0.0f && len > -t) {
			out[i].xyz = localViewer + n * -t;
		}
		out[i].st.Set(0.0f, 0.5f);
	}
	memcpy(newTri->indexes, triIndexes, sizeof(triIndexes));
	R_FinishDeform(surf, newTri, out);
}

// [SECTION] Vertex offsets and turbulence

// Expand, move and turbulence keep the topology: the source's indexes are shared.
static void R_OffsetDeform(drawSurf_t *surf, deform_t kind) {
	const srfTriangles_t *tri = surf->geo;
	srfTriangles_t *newTri = NewFrameTri(tri->numVerts, tri->numIndexes);
	newTri->bounds = tri->bounds;
	newTri->indexes = tri->indexes;
	zxDeformVerts work(tri->numVerts);
	zxDrawVert *out = work.verts;
	// The same register serves as the distance along the normal, the shift in x or the strength of
	// the turbulence, depending on kind.
	const float parm0 = DeformParm(surf, 0);
	if (kind == DFRM_TURB) {
		// A deform declaration that is not a table gives null here, and the surface stays
		// undeformed.
		const zxDeclTable *table = dynamic_cast<const zxDeclTable *>(surf->material->GetDeformDecl());
		if (table == nullptr) {
			return;
		}
		const float timeOfs = DeformParm(surf, 1);
		const float domain = DeformParm(surf, 2);
		for (int i = 0; i < tri->numVerts; i++) {
			out[i] = tri->verts[i];
			const zxVec3 &p = tri->verts[i].xyz;
			// The phase depends on position with a different weight per axis, so neighbouring
			// vertices waver out of step.
			float f = static_cast<float>(p.x * 0.003 + p.y * 0.007 + p.z * 0.011);
			f = f * domain + timeOfs + timeOfs;
			out[i].st[0] += parm0 * table->TableLookup(f);
			// The second coordinate reads the table half a unit further on, so the two do not
			// follow the same motion.
			out[i].st[1] += parm0 * table->TableLookup(f + 0.5f);
		}
	} else {
		for (int i = 0; i < tri->numVerts; i++) {
			out[i] = tri->verts[i];
			if (kind == DFRM_EXPAND) {
				out[i].xyz += tri->verts[i].normal * parm0;
			} else {
				out[i].xyz.x += parm0;
			}
		}
	}
	R_FinishDeform(surf, newTri, out);
}

// [SECTION] Eyeballs

static void AddTriangleToIsland_r(const srfTriangles_t *tri, int triangleNum, bool *usedList, eyeIsland_t *island) {
	// Marked before the recursion, so that neighbours do not come back to this triangle.
	usedList[triangleNum] = true;
	if (island->numTris == MAX_EYEBALL_TRIS) {
		common->Error("MAX_EYEBALL_TRIS");
	}
	island->tris[island->numTris++] = triangleNum;
	const glIndex_t *t = tri->indexes + triangleNum * 3;
	for (int k = 0; k < 3; k++) {
		island->bounds.AddPoint(tri->verts[t[k]].xyz);
	}
	// Connection goes by index, not position: triangles that meet at equal coordinates but use
	// separate vertices fall into different islands.
	for (int i = 0; i < tri->numIndexes / 3; i++) {
		if (usedList[i]) {
			continue;
		}
		const glIndex_t *o = tri->indexes + i * 3;
		bool shares = false;
		for (int a = 0; a < 3; a++) {
			for (int b = 0; b < 3; b++) {
				shares = shares || o[a] == t[b];
			}
		}
		if (shares) {
			AddTriangleToIsland_r(tri, i, usedList, island);
		}
	}
}

static void R_EyeballDeform(drawSurf_t *surf) {
	const srfTriangles_t *tri = surf->geo;
	// At most 182 indexes pass, which is 60 whole triangles and exactly what triUsed can hold.
	if (tri->numIndexes >= 61 * 3) {
		common->Printf("R_EyeballDeform: too many triangles in surface");
		return;
	}
	for (int i = 0; i < tri->numIndexes; i++) {
		if (tri->indexes[i] < 0 || tri->indexes[i] >= tri->numVerts) {
			common->Error("R_EyeballDeform: index %i out of range", tri->indexes[i]);
		}
	}
	const int numTris = tri->numIndexes / 3;
	bool triUsed[60] = {};
	eyeIsland_t islands[MAX_EYEBALL_ISLANDS];
	int numIslands = 0;
	for (; numIslands < MAX_EYEBALL_ISLANDS; numIslands++) {
		eyeIsland_t &island = islands[numIslands];
		island.numTris = 0;
		island.bounds.Clear();
		// The first unused triangle seeds the island and the recursion collects everything joined
		// to it. Once no triangle is left the island stays empty, which ends the search without
		// counting it.
		for (int i = 0; i < numTris; i++) {
			if (!triUsed[i]) {
				AddTriangleToIsland_r(tri, i, triUsed, &island);
				break;
			}
		}
		if (island.numTris == 0) {
			break;
		}
	}
	if (numIslands != 3) {
		common->Printf("R_EyeballDeform: %i triangle islands\n", numIslands);
		return;
	}

	// Starts with no indexes and grows as eye triangles are added; the source's index count is the
	// upper limit allocated for them.
	srfTriangles_t *newTri = NewFrameTri(tri->numVerts, 0);
	newTri->bounds = tri->bounds;
	newTri->indexes = FrameIndexes(tri->numIndexes);
	zxDeformVerts work(tri->numVerts);
	zxDrawVert *out = work.verts;
	for (int i = 0; i < numIslands; i++) {
		islands[i].mid = islands[i].bounds.GetCenter();
	}
	for (int i = 0; i < numIslands; i++) {
		const eyeIsland_t &island = islands[i];
		// A single triangle is a marker giving an origin or a focus. It is not emitted, so markers
		// vanish from the deformed surface.
		if (island.numTris == 1) {
			continue;
		}
		// The nearest other island is the eye's origin, the farthest its focus.
		float dist[3];
		int sortOrder[3];
		for (int j = 0; j < 3; j++) {
			dist[j] = (islands[j].mid - island.mid).LengthFast();
			sortOrder[j] = j;
		}
		// Insertion sort by distance. The island itself, at distance 0, comes first, which is why
		// the origin is taken from slot 1 and the focus from slot 2.
		for (int j = 1; j < 3; j++) {
			for (int k = j; k > 0 && dist[k - 1] > dist[k]; k--) {
				std::swap(dist[k - 1], dist[k]);
				std::swap(sortOrder[k - 1], sortOrder[k]);
			}
		}
		const eyeIsland_t &originIsland = islands[sortOrder[1]];
		const zxVec3 origin = originIsland.mid;
		const zxVec3 focus = islands[sortOrder[2]].mid;
		const zxVec3 dir = Normalized(focus - origin);

		const glIndex_t *t = tri->indexes + originIsland.tris[0] * 3;
		const zxVec3 &p1 = tri->verts[t[0]].xyz;
		const zxVec3 &p2 = tri->verts[t[1]].xyz;
		const zxVec3 &p3 = tri->verts[t[2]].xyz;
		zxVec3 texVec[2];
		// The origin triangle's normal sets the roll of the texture about the gaze, so the way
		// that marker is turned matters as well as its place.
		texVec[0] = Normalized(p2 - p1).Cross(Normalized(p3 - p1));
		texVec[1] = texVec[0].Cross(dir);
		// Removing the part along the gaze leaves both texture axes perpendicular to it, so moving
		// along the gaze does not change the texture coordinates.
		for (int j = 0; j < 2; j++) {
			texVec[j] -= dir * (texVec[j] * dir);
			texVec[j].NormalizeFast();
		}
		for (int j = 0; j < island.numTris; j++) {
			const glIndex_t *eye = tri->indexes + island.tris[j] * 3;
			for (int k = 0; k < 3; k++) {
				const int index = eye[k];
				newTri->indexes[newTri->numIndexes++] = index;
				out[index].xyz = tri->verts[index].xyz;
				const zxVec3 local = tri->verts[index].xyz - origin;
				// A vertex on the gaze line gets (0.5, 0.5), the middle of the texture; one 0.25
				// units off along texVec[0] gets 0.75 in the first coordinate.
				out[index].st.Set(0.5f + local * texVec[0], 0.5f + local * texVec[1]);
			}
		}
	}
	R_FinishDeform(surf, newTri, out);
}

// [SECTION] Particles

static void R_ParticleDeform(drawSurf_t *surf, bool useArea) {
	// A stage whose own material throws particles must not recurse.
	static int depth = 0;
	// Static, so the cap is reported once per run and not for every surface in every frame.
	static bool warnedCap = false;
	if (r_skipParticles.GetBool() || depth > 0) {
		return;
	}
	const zxDeclParticle *particleSystem = dynamic_cast<const zxDeclParticle *>(surf->material->GetDeformDecl());
	if (particleSystem == nullptr) {
		return;
	}
	const srfTriangles_t *tri = surf->geo;
	const int numSourceTris = tri->numIndexes / 3;
	std::vector<float> sourceTriAreas;
	float totalArea = 0.0f;
	if (useArea) {
		sourceTriAreas.resize(numSourceTris);
		for (int k = 0; k < numSourceTris; k++) {
			// Stores the area before triangle k, making a running sum to search: areas 2, 3 and 5
			// give 0, 2 and 5, with a total of 10.
			sourceTriAreas[k] = totalArea;
			const glIndex_t *t = tri->indexes + k * 3;
			totalArea += zxWinding::TriangleArea(tri->verts[t[0]].xyz, tri->verts[t[1]].xyz, tri->verts[t[2]].xyz);
		}
		if (numSourceTris == 0) {
			return;
		}
	}

	const renderEntity_t *renderEntity;
	if (surf->space->entityDef != nullptr) {
		renderEntity = &surf->space->entityDef->parms;
	} else {
		// World surfaces have no entity: every parameter is 0.
		renderEntity = static_cast<renderEntity_t *>(R_ClearedFrameAlloc(sizeof(renderEntity_t)));
	}
	particleGen_t g;
	g.index = 0;
	g.frac = 0.0f;
	g.age = 0.0f;
	g.animationFrameFrac = 0.0f;
	g.renderEnt = renderEntity;
	g.renderView = &tr.viewDef->renderView;
	g.origin.Zero();
	g.axis.Identity();

	int currentTri = 0;
	// Called by the particle emitter to place one particle on the surface. It captures by
	// reference, so in per-triangle mode it sees currentTri as the loop below advances it.
	auto place = [&](particleGen_t *p) {
		int pointTri = currentTri;
		if (useArea) {
			const float r = p->random.RandomFloat() * totalArea;
			// Picks a triangle in proportion to its area. With starts 0, 2 and 5, r = 4 finds the
			// entry 5 at position 2, and one less is triangle 1, which covers 2 to 5.
			pointTri = static_cast<int>(std::upper_bound(sourceTriAreas.begin(), sourceTriAreas.end(), r) -
										sourceTriAreas.begin()) -
					   1;
			pointTri = std::max(pointTri, 0);
		}
		const float f1 = p->random.RandomFloat();
		const float f2 = p->random.RandomFloat();
		const float f3 = p->random.RandomFloat();
		// Scales the three random numbers into weights that add up to almost 1; the small constant
		// prevents a division by zero when all three are 0.
		const float ft = 1.0f / (f1 + f2 + f3 + 0.0001f);
		const float w[3] = { f1 * ft, f2 * ft, f3 * ft };
		const glIndex_t *t = tri->indexes + pointTri * 3;
		p->origin.Zero();
		p->axis.Zero();
		for (int k = 0; k < 3; k++) {
			const zxDrawVert &v = tri->verts[t[k]];
			p->origin += v.xyz * w[k];
			p->axis[0] += v.tangents[0] * w[k];
			p->axis[1] += v.tangents[1] * w[k];
			p->axis[2] += v.normal * w[k];
		}
	};

	depth++;
	// Area mode scatters one set of particles over the whole surface; the other mode emits a full
	// set from each triangle in turn.
	const int passes = useArea ? 1 : numSourceTris;
	for (currentTri = 0; currentTri < passes; currentTri++) {
		for (int stageNum = 0; stageNum < particleSystem->stages.Num(); stageNum++) {
			const zxParticleStage *stage = particleSystem->stages[stageNum];
			if (stage->material == nullptr || stage->cycleMsec == 0 || stage->hidden) {
				continue;
			}
			// At least 1, because the cap below divides by it.
			const int quadsPer = std::max(stage->NumQuadsPerParticle(), 1);
			float wanted = static_cast<float>(stage->totalParticles);
			if (useArea) {
				// In area mode totalParticles is a density per 4096 square units: 10 particles on
				// an area of 8192 become 20.
				wanted = (stage->totalParticles * totalArea) * (1.0f / 4096.0f);
			}
			int count;
			// Compared as a float, before the conversion, so an enormous area cannot overflow the
			// integer count.
			if (wanted * quadsPer > MAX_DEFORM_PARTICLE_QUADS) {
				if (!warnedCap) {
					warnedCap = true;
					common->Warning("R_ParticleDeform: '%s' limited to %i quads per stage", particleSystem->GetName(),
									MAX_DEFORM_PARTICLE_QUADS);
				}
				count = MAX_DEFORM_PARTICLE_QUADS / quadsPer;
			} else {
				// Fractions are dropped, so a surface too small to earn one whole particle emits
				// none for this stage.
				count = static_cast<int>(wanted);
			}
			if (count <= 0) {
				continue;
			}
			const int quads = count * quadsPer;
			srfTriangles_t *out = NewFrameTri(0, 0);
			out->verts = static_cast<zxDrawVert *>(R_ClearedFrameAlloc(quads * 4 * static_cast<int>(sizeof(zxDrawVert))));
			out->indexes = FrameIndexes(quads * 6);
			out->bounds = stage->bounds;

			// The vertex count comes from what was actually emitted, and the indexes are built
			// from that count, not from the quads allocated.
			out->numVerts = R_EmitStageParticles(stage, &g, count, tr.viewDef->renderView.time, out->verts, place);
			if (out->numVerts == 0) {
				continue;
			}
			out->numIndexes = R_ParticleQuadIndexes(out->indexes, out->numVerts);
			out->ambientCache =
				vertexCache.AllocFrameTemp(out->verts, out->numVerts * static_cast<int>(sizeof(zxDrawVert)));
			// Without cache space this stage is left out for the frame; the source surface is
			// unaffected.
			if (out->ambientCache != nullptr) {
				R_AddDrawSurf(out, surf->space, renderEntity, stage->material, surf->scissorRect);
			}
		}
	}
	// Must be reached on every path after the increment, which is why the loops skip with
	// continue. A return in between would leave depth raised and stop particle deforms from then
	// on.
	depth--;
}

// [SECTION] Dispatch

void R_DeformDrawSurf(drawSurf_t *drawSurf) {
	const zxMaterial *material = drawSurf->material;
	// The deforms read the source vertices on the CPU, so a surface without them is left as it is.
	if (material == nullptr || r_skipDeforms.GetInteger() != 0 || drawSurf->geo == nullptr ||
		drawSurf->geo->verts == nullptr) {
		return;
	}
	switch (material->Deform()) {
	case DFRM_SPRITE:
		R_AutospriteDeform(drawSurf);
		break;
	case DFRM_TUBE:
		R_TubeDeform(drawSurf);
		break;
	case DFRM_FLARE:
		R_FlareDeform(drawSurf);
		break;
	case DFRM_EXPAND:
	case DFRM_MOVE:
	case DFRM_TURB:
		R_OffsetDeform(drawSurf, material->Deform());
		break;
	case DFRM_EYEBALL:
		R_EyeballDeform(drawSurf);
		break;
	case DFRM_PARTICLE:
		// Particles spread by area here; the next case emits them per triangle.
		R_ParticleDeform(drawSurf, true);
		break;
	case DFRM_PARTICLE2:
		R_ParticleDeform(drawSurf, false);
		break;
	default:
		break;
	}
}
