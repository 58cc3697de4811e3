// The visible geometry sorted into areas: brush sides' hulls, patch triangles and inlined
// static models cut by the tree into each area's optimise groups, the groups carved along
// the lights, and the triangle tools the later stages share.

#include <cmath>
#include <memory>
#include <utility>

#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "sys/Sys.h"
#include "tools/compilers/dmap/Dmap.h"
#include "zxlib/Heap.h"
#include "zxlib/Str.h"

namespace {

// PutPrimitivesInAreas allocates the entity's area array and pushes brush hulls and triangles down
// its tree; what reaches a usable leaf goes to AddTriListToArea, which keeps triangles with
// matching plane, material, merge group and texture vectors together. Prelight needs those groups,
// so it has to run afterwards: for the world entity it bounds them, builds light shadows from them
// and then carves them along the light frustums. Cutting is done on temporary windings that carry
// positions only, and the resulting triangles get their texture coordinates and normals back by
// interpolation from the triangle they came from. The stages share the planes, lights and options
// in dmapGlobals and the group lists hanging off the entity's areas.
const float CLIP_EPSILON = 0.1f;
const float TEXVEC_AXIS_EPSILON = 0.001f;
const float TEXVEC_OFFSET_EPSILON = 0.005f;

// [SECTION] Triangle tools

mapTri_t *NewTriFrom(const mapTri_t *original, const zxVec3 &a, const zxVec3 &b, const zxVec3 &c) {
	// Copying the original carries its material, plane number and merge group over to the
	// fragment; without an original the triangle has positions only.
	mapTri_t *tri = original != nullptr ? CopyMapTri(original) : AllocTri();
	tri->next = nullptr;
	tri->v[0].xyz = a;
	tri->v[1].xyz = b;
	tri->v[2].xyz = c;
	// The corners have to be in place first, because the interpolation weights are computed from
	// them.
	if (original != nullptr) {
		TriVertsFromOriginal(tri, original);
	}
	return tri;
}

} // namespace

zxWinding *WindingForTri(const mapTri_t *tri) {
	// The caller owns the winding. Its texture coordinates stay zero because fragments are
	// interpolated from the source triangle later.
	zxWinding *w = new zxWinding(3);
	w->SetNumPoints(3);
	for (int i = 0; i < 3; i++) {
		(*w)[i] = zxVec5(tri->v[i].xyz, zxVec2(0.0f, 0.0f));
	}
	return w;
}

// Each corner is weighted by the areas it spans with the original's edges, divided by the whole
// area. A corner halfway between o0 and o1 gets a = 0.5, b = 0.5 and c = 0, so its st is the mean
// of the first two. The corners are expected to lie within the original triangle, where the
// weights add up to 1.
void TriVertsFromOriginal(mapTri_t *tri, const mapTri_t *original) {
	const zxVec3 &o0 = original->v[0].xyz;
	const zxVec3 &o1 = original->v[1].xyz;
	const zxVec3 &o2 = original->v[2].xyz;
	const float denom = zxWinding::TriangleArea(o0, o1, o2);
	// A zero-area original gives no weights to divide by, so the triangle keeps the attributes it
	// already has.
	if (denom == 0.0f) {
		return;
	}
	for (int i = 0; i < 3; i++) {
		zxDrawVert &v = tri->v[i];
		const float a = zxWinding::TriangleArea(v.xyz, o1, o2) / denom;
		const float b = zxWinding::TriangleArea(v.xyz, o2, o0) / denom;
		const float c = zxWinding::TriangleArea(v.xyz, o0, o1) / denom;
		v.st = a * original->v[0].st + b * original->v[1].st + c * original->v[2].st;
		v.normal = a * original->v[0].normal + b * original->v[1].normal + c * original->v[2].normal;
		// A weighted mean of unit normals is shorter than one wherever they differ, as on curved
		// patches.
		v.normal.Normalize();
	}
}

// Fans the polygon out from point 0, so n points give n - 2 triangles: five points give (0,1,2),
// (0,2,3) and (0,3,4), with the last one at the head of the list. A null winding gives a null
// list, which lets callers pass on an empty side of a split unchecked.
mapTri_t *WindingToTriList(const zxWinding *w, const mapTri_t *original) {
	mapTri_t *list = nullptr;
	if (w == nullptr) {
		return nullptr;
	}
	for (int i = 2; i < w->GetNumPoints(); i++) {
		mapTri_t *tri = NewTriFrom(original, (*w)[0].ToVec3(), (*w)[i - 1].ToVec3(), (*w)[i].ToVec3());
		tri->next = list;
		list = tri;
	}
	return list;
}

void PlaneForTri(const mapTri_t *tri, zxPlane &plane) {
	plane.FromPoints(tri->v[0].xyz, tri->v[1].xyz, tri->v[2].xyz);
}

float MapTriArea(const mapTri_t *tri) {
	return zxWinding::TriangleArea(tri->v[0].xyz, tri->v[1].xyz, tri->v[2].xyz);
}

// The source list is left alone and stays with the caller; both results are new triangles. The two
// outputs are overwritten at the start, so they must not hold the only pointer to a list.
void ClipTriList(const mapTri_t *list, const zxPlane &plane, float epsilon, mapTri_t **front, mapTri_t **back) {
	*front = nullptr;
	*back = nullptr;
	for (const mapTri_t *tri = list; tri != nullptr; tri = tri->next) {
		zxWinding *w = WindingForTri(tri);
		zxWinding *f = nullptr;
		zxWinding *b = nullptr;
		w->Split(plane, epsilon, &f, &b);
		*front = MergeTriLists(*front, WindingToTriList(f, tri));
		*back = MergeTriLists(*back, WindingToTriList(b, tri));
		delete f;
		delete b;
		delete w;
	}
}

// Returns copies in reverse order, and the input list still has to be freed by its owner.
mapTri_t *RemoveBadTris(const mapTri_t *list) {
	mapTri_t *kept = nullptr;
	for (const mapTri_t *tri = list; tri != nullptr; tri = tri->next) {
		if (MapTriArea(tri) > 0.0f) {
			mapTri_t *copy = CopyMapTri(tri);
			copy->next = kept;
			kept = copy;
		}
	}
	return kept;
}

void BoundTriList(const mapTri_t *list, zxBounds &bounds) {
	// An empty list leaves the bounds in this cleared state.
	bounds.Clear();
	for (const mapTri_t *tri = list; tri != nullptr; tri = tri->next) {
		for (int i = 0; i < 3; i++) {
			bounds.AddPoint(tri->v[i].xyz);
		}
	}
}

// Exchanging the first and last corner reverses the winding order in place. The hash and optimiser
// vertices run parallel to v and have to move with it; the vertex normals travel with their
// corners and are not negated.
void FlipTriList(mapTri_t *list) {
	for (mapTri_t *tri = list; tri != nullptr; tri = tri->next) {
		std::swap(tri->v[0], tri->v[2]);
		std::swap(tri->hashVert[0], tri->hashVert[2]);
		std::swap(tri->optVert[0], tri->optVert[2]);
	}
}

void TexVecForTri(textureVectors_t *texVec, const mapTri_t *tri) {
	const zxDrawVert &a = tri->v[0];
	const zxDrawVert &b = tri->v[1];
	const zxDrawVert &c = tri->v[2];
	const zxVec3 d0 = b.xyz - a.xyz;
	const zxVec3 d1 = c.xyz - a.xyz;
	const zxVec2 t0 = b.st - a.st;
	const zxVec2 t1 = c.st - a.st;
	// The inverse determinant of the two texture edges, which solves for the directions in space
	// along which s and t grow. With edges (64,0,0) and (0,64,0) and texture steps (1,0) and (0,1)
	// it is 1, and s comes out as (64,0,0).
	const float inv = 1.0f / (t0[0] * t1[1] - t0[1] * t1[0]);
	zxVec3 s = (d0 * t1[1] - d1 * t0[1]) * inv;
	// Normalising drops the texture scale, so (64,0,0) becomes (1,0,0). In this file the result
	// serves as a key for grouping, not for computing coordinates.
	s.Normalize();
	zxVec3 t = (d1 * t0[0] - d0 * t1[0]) * inv;
	t.Normalize();
	texVec->v[0] = zxVec4(s[0], s[1], s[2], a.xyz * s - a.st[0]);
	texVec->v[1] = zxVec4(t[0], t[1], t[2], a.xyz * t - a.st[1]);
}

// [SECTION] Optimise groups

namespace {

// Compares each component by itself: axes may differ by 0.001 and offsets by 0.005, so vectors
// computed from different triangles of one flat surface can still match despite rounding.
bool TexVecsMatch(const textureVectors_t &a, const textureVectors_t &b) {
	for (int i = 0; i < 2; i++) {
		for (int j = 0; j < 3; j++) {
			if (std::fabs(a.v[i][j] - b.v[i][j]) > TEXVEC_AXIS_EPSILON) {
				return false;
			}
		}
		if (std::fabs(a.v[i][3] - b.v[i][3]) > TEXVEC_OFFSET_EPSILON) {
			return false;
		}
	}
	return true;
}

} // namespace

// Takes over the triangles. The first one speaks for the whole list, so the caller must pass
// triangles sharing one material and merge group. The entity's areas must be allocated and areaNum
// must be a valid index, as neither is checked.
void AddTriListToArea(uEntity_t *e, mapTri_t *tris, int planeNum, int areaNum, const textureVectors_t *texVec) {
	if (tris == nullptr) {
		return;
	}
	uArea_t *area = &e->areas[areaNum];
	optimizeGroup_t *group = area->groups;
	for (; group != nullptr; group = group->nextGroup) {
		if (group->material == tris->material && group->planeNum == planeNum &&
			group->mergeGroup == tris->mergeGroup && TexVecsMatch(group->texVec, *texVec)) {
			break;
		}
	}
	if (group == nullptr) {
		// Cleared memory gives the new group an empty triangle list and a light count of zero,
		// which the carving later relies on.
		group = static_cast<optimizeGroup_t *>(Mem_ClearedAlloc(sizeof(*group)));
		group->planeNum = planeNum;
		group->mergeGroup = tris->mergeGroup;
		group->material = tris->material;
		group->texVec = *texVec;
		group->nextGroup = area->groups;
		area->groups = group;
	}
	group->triList = MergeTriLists(group->triList, tris);
}

// [SECTION] Putting primitives into areas

namespace {

mapTri_t *TriListForSide(const side_t *side, const zxWinding *w) {
	const zxMaterial *mat = side->material;
	// A side that is neither drawn nor casts a shadow yields no triangles, and AddTriListToArea
	// ignores the null list.
	if (mat == nullptr || (!mat->SurfaceCastsShadow() && !mat->IsDrawn())) {
		return nullptr;
	}
	const zxVec3 &normal = dmapGlobals.mapPlanes[side->planenum].Normal();
	const float length = normal.Length();
	if (length < 0.9f || length > 1.1f) {
		common->Error("Bad normal in TriListForSide");
	}
	mapTri_t *list = nullptr;
	for (int i = 2; i < w->GetNumPoints(); i++) {
		mapTri_t *tri = AllocTri();
		tri->material = mat;
		// Using the side's address as merge group keeps a discrete surface out of the groups of
		// its neighbours, even if plane, material and texture agree.
		if (mat->IsDiscrete()) {
			tri->mergeGroup = side;
		}
		const int corners[3] = { 0, i - 1, i };
		for (int j = 0; j < 3; j++) {
			zxDrawVert &dv = tri->v[j];
			dv.xyz = (*w)[corners[j]].ToVec3();
			for (int k = 0; k < 2; k++) {
				const zxVec4 &tv = side->texVec.v[k];
				// The coordinate depends on the position alone, so pieces cut from one side still
				// line up. With axis (0.0625,0,0) and offset 0.5, a point at x = 32 gets 2.5.
				dv.st[k] = dv.xyz * tv.ToVec3() + tv[3];
			}
			dv.normal = normal;
		}
		tri->next = list;
		list = tri;
	}
	return list;
}

// An area number, -1 when the polygon meets no area, -2 when it meets more than one.
int CheckWindingInAreas_r(const zxWinding *w, const node_t *node) {
	if (w == nullptr) {
		return -1;
	}
	// A plane number of -1 marks a leaf.
	if (node->planenum == -1) {
		return node->area;
	}
	zxWinding *front = nullptr;
	zxWinding *back = nullptr;
	// The winding passed in stays with the caller; only the two halves made here are freed.
	w->Split(dmapGlobals.mapPlanes[node->planenum], CLIP_EPSILON, &front, &back);
	const int a = CheckWindingInAreas_r(front, node->children[0]);
	delete front;
	const int b = CheckWindingInAreas_r(back, node->children[1]);
	delete back;
	// More than one area outweighs everything, and no area yields to the other side: -1 and 3 give
	// 3, 3 and 3 give 3, 3 and 4 give -2.
	if (a == -2 || b == -2) {
		return -2;
	}
	if (a == -1) {
		return b;
	}
	if (b == -1) {
		return a;
	}
	return a == b ? a : -2;
}

// Consumes w: its parts before and behind the node's plane.
void SplitByNode(zxWinding *w, const node_t *node, zxWinding *parts[2]) {
	parts[0] = parts[1] = nullptr;
	w->Split(dmapGlobals.mapPlanes[node->planenum], CLIP_EPSILON, &parts[0], &parts[1]);
	delete w;
}

void FileSideTris(uEntity_t *e, const side_t *side, const zxWinding *w, int area) {
	AddTriListToArea(e, TriListForSide(side, w), side->planenum, area, &side->texVec);
}

// Owned pieces, so an error raised while filing one frees the others.
void PutWindingIntoAreas_r(uEntity_t *e, std::unique_ptr<zxWinding> w, const side_t *side, const node_t *node) {
	if (w == nullptr) {
		return;
	}
	if (node->planenum == -1) {
		if (node->area >= 0 && !node->opaque) {
			FileSideTris(e, side, w.get(), node->area);
		}
		return;
	}
	// A polygon lying in the node's plane is not split but sent to the side it faces. Opposite
	// planes are stored as pairs differing in the lowest bit, so a side on plane 7 at a node on
	// plane 6 matches the second test and goes to the back child.
	if (side->planenum == node->planenum) {
		PutWindingIntoAreas_r(e, std::move(w), side, node->children[0]);
		return;
	}
	if (side->planenum == (node->planenum ^ 1)) {
		PutWindingIntoAreas_r(e, std::move(w), side, node->children[1]);
		return;
	}
	// Unless full carving is on, a polygon that touches just one area is filed whole, which avoids
	// fragments at nodes that separate nothing. The test is repeated at each node on the way down,
	// so pieces of a polygon spanning several areas also stop being cut as early as possible.
	// Materials marked NoFragment get this even under full carving.
	if (!dmapGlobals.fullCarve || (side->material != nullptr && side->material->NoFragment())) {
		const int area = CheckWindingInAreas_r(w.get(), node);
		if (area >= 0) {
			FileSideTris(e, side, w.get(), area);
			return;
		}
	}
	zxWinding *parts[2];
	// SplitByNode deletes the winding, so ownership is released to it here.
	SplitByNode(w.release(), node, parts);
	// The back half needs an owner before the front half is filed, since the recursion may raise
	// an error.
	std::unique_ptr<zxWinding> back(parts[1]);
	PutWindingIntoAreas_r(e, std::unique_ptr<zxWinding>(parts[0]), side, node->children[0]);
	PutWindingIntoAreas_r(e, std::move(back), side, node->children[1]);
}

// Consumes w; the pieces take their attributes from the whole triangle.
void ClipTriIntoTree_r(zxWinding *w, const mapTri_t *originalTri, uEntity_t *e, const node_t *node) {
	if (w == nullptr) {
		return;
	}
	if (node->planenum != -1) {
		zxWinding *parts[2];
		SplitByNode(w, node, parts);
		ClipTriIntoTree_r(parts[0], originalTri, e, node->children[0]);
		ClipTriIntoTree_r(parts[1], originalTri, e, node->children[1]);
		return;
	}
	if (!node->opaque && node->area >= 0) {
		mapTri_t *list = WindingToTriList(w, originalTri);
		textureVectors_t texVec;
		// The vectors come from the whole triangle rather than the fragment, so the pieces share
		// one key and small slivers add no rounding error of their own.
		TexVecForTri(&texVec, originalTri);
		AddTriListToArea(e, list, originalTri->planeNum, node->area, &texVec);
	}
	delete w;
}

// The caller keeps its triangle, which is not modified; the areas receive copies or fragments.
void AddMapTriToAreas(mapTri_t *tri, uEntity_t *e) {
	// Without area there is no usable plane, so the triangle is dropped before the plane is looked
	// up.
	if (MapTriArea(tri) <= 0.0f) {
		return;
	}
	zxPlane plane;
	PlaneForTri(tri, plane);
	const int planeNum = FindFloatPlane(plane);
	if (!dmapGlobals.fullCarve) {
		zxWinding *w = WindingForTri(tri);
		// The same shortcut as for brush sides: one area takes the triangle whole, none drops it,
		// and -2 falls through to the clipping below.
		const int area = CheckWindingInAreas_r(w, e->tree->headnode);
		delete w;
		if (area == -1) {
			return;
		}
		if (area >= 0) {
			mapTri_t *copy = CopyMapTri(tri);
			copy->next = nullptr;
			copy->planeNum = planeNum;
			textureVectors_t texVec;
			TexVecForTri(&texVec, copy);
			AddTriListToArea(e, copy, planeNum, area, &texVec);
			return;
		}
	}
	// A local copy carries the plane number into the fragments, which are copied from it.
	mapTri_t whole = *tri;
	whole.next = nullptr;
	whole.planeNum = planeNum;
	ClipTriIntoTree_r(WindingForTri(&whole), &whole, e, e->tree->headnode);
}

} // namespace

zxMat3 InlineAxis(const zxDict &args) {
	zxMat3 axis;
	// A "rotation" matrix takes precedence, and "angle" is then not read.
	if (args.FindKey("rotation") != nullptr) {
		return args.GetMatrix("rotation", "1 0 0 0 1 0 0 0 1");
	}
	const float angle = args.GetFloat("angle");
	axis.Identity();
	if (angle != 0.0f) {
		// The angle is in degrees about the z axis. At 90 the rows become (0,1,0), (-1,0,0) and
		// (0,0,1), so a model point (1,0,0) multiplied by the axis lands on (0,1,0).
		const float rad = angle * static_cast<float>(M_PI / 180.0);
		const float c = std::cos(rad);
		const float s = std::sin(rad);
		axis[0] = zxVec3(c, s, 0.0f);
		axis[1] = zxVec3(-s, c, 0.0f);
		axis[2] = zxVec3(0.0f, 0.0f, 1.0f);
	}
	return axis;
}

namespace {

void InlineEntity(const zxMapEntity *mapEnt, uEntity_t *world) {
	const zxDict &args = mapEnt->epairs;
	zxRenderModel *model = renderModelManager->FindModel(args.GetString("model"));
	common->Printf("inlining %s.\n", args.GetString("name"));
	const zxMat3 axis = InlineAxis(args);
	const zxVec3 origin = args.GetVector("origin");
	for (int i = 0; i < model->NumSurfaces(); i++) {
		const modelSurface_t *surface = model->Surface(i);
		const srfTriangles_t *geo = surface->geometry;
		if (geo == nullptr) {
			continue;
		}
		// Stops before an incomplete last triple, so seven indexes give two triangles.
		for (int j = 0; j + 2 < geo->numIndexes; j += 3) {
			// One triangle on the stack is enough, because AddMapTriToAreas files copies. Clearing
			// it leaves the merge group null for surfaces that may be merged.
			mapTri_t tri = {};
			tri.material = surface->shader;
			if (tri.material != nullptr && tri.material->IsDiscrete()) {
				tri.mergeGroup = surface;
			}
			for (int k = 0; k < 3; k++) {
				const zxDrawVert &mv = geo->verts[geo->indexes[j + k]];
				zxDrawVert &dv = tri.v[k];
				// Positions are rotated and then moved into world space; normals are directions,
				// so they are only rotated.
				dv.xyz = mv.xyz * axis + origin;
				dv.st = mv.st;
				dv.normal = mv.normal * axis;
			}
			AddMapTriToAreas(&tri, world);
		}
	}
}

} // namespace

void PutPrimitivesInAreas(uEntity_t *e) {
	common->VerbosePrintf("----- PutPrimitivesInAreas -----\n");
	// At least one element is allocated, even for an entity without areas, and clearing makes each
	// group list start empty.
	e->areas = static_cast<uArea_t *>(Mem_ClearedAlloc(sizeof(uArea_t) * static_cast<size_t>(std::max(e->numAreas, 1))));
	for (const primitive_t *prim = e->primitives; prim != nullptr; prim = prim->next) {
		if (prim->brush != nullptr) {
			const uBrush_t *b = prim->brush;
			for (int i = 0; i < b->numsides; i++) {
				const side_t *side = &b->sides[i];
				if (side->visibleHull != nullptr) {
					// The filing consumes its winding, so it works on a copy and the side keeps
					// its hull.
					PutWindingIntoAreas_r(e, std::unique_ptr<zxWinding>(side->visibleHull->Copy()), side, e->tree->headnode);
				}
			}
		}
		for (mapTri_t *tri = prim->tris; tri != nullptr; tri = tri->next) {
			AddMapTriToAreas(tri, e);
		}
	}
	// Static models are inlined into the world alone, which is entity 0; the loop below therefore
	// starts at 1.
	if (e != &dmapGlobals.uEntities[0]) {
		return;
	}
	const int inlineAll = e->mapEntity->epairs.GetInt("inlineAllStatics");
	for (int i = 1; i < dmapGlobals.num_entities; i++) {
		const zxMapEntity *mapEnt = dmapGlobals.uEntities[i].mapEntity;
		if (mapEnt == nullptr || zxStr::Icmp(mapEnt->epairs.GetString("classname"), "func_static") != 0) {
			continue;
		}
		// Either the entity's own key or the world's "inlineAllStatics" is enough.
		if (mapEnt->epairs.GetInt("inline") == 0 && inlineAll == 0) {
			continue;
		}
		InlineEntity(mapEnt, e);
	}
}

// [SECTION] Light carving

void ClipTriByLight(const mapLight_t *light, const mapTri_t *tri, mapTri_t **in, mapTri_t **out) {
	*in = nullptr;
	*out = nullptr;
	zxWinding *inside = WindingForTri(tri);
	zxWinding *outside[6] = {};
	// Each frustum plane peels off the part in front of it and passes the rest to the next plane,
	// so the outside pieces do not overlap. What lies behind all six planes is inside; the loop
	// ends early once nothing is left.
	for (int i = 0; i < 6 && inside != nullptr; i++) {
		zxWinding *back = nullptr;
		inside->Split(light->def.frustum[i], 0.0f, &outside[i], &back);
		delete inside;
		inside = back;
	}
	bool anyOutside = false;
	for (const zxWinding *w : outside) {
		anyOutside = anyOutside || w != nullptr;
	}
	// A triangle entirely on one side is copied whole instead of rebuilt from pieces. If plane 0
	// cuts it and the remainder lies in front of plane 3, there are two outside pieces but no
	// inside, and *out still gets a single triangle.
	if (inside == nullptr || !anyOutside) {
		mapTri_t *copy = CopyMapTri(tri);
		copy->next = nullptr;
		(inside == nullptr ? *out : *in) = copy;
	} else {
		*in = WindingToTriList(inside, tri);
		for (const zxWinding *w : outside) {
			*out = MergeTriLists(*out, WindingToTriList(w, tri));
		}
	}
	delete inside;
	for (zxWinding *w : outside) {
		delete w;
	}
}

namespace {

void BoundOptimizeGroup(optimizeGroup_t *group) {
	BoundTriList(group->triList, group->bounds);
}

bool LightReachesGroup(const mapLight_t *light, const optimizeGroup_t *group, const zxBounds &lightBounds) {
	const zxMaterial *mat = group->material;
	// Fog lights and ordinary lights are matched against different material flags; a light without
	// a shader counts as ordinary.
	const bool fog = light->def.lightShader != nullptr && light->def.lightShader->IsFogLight();
	if (fog ? !mat->ReceivesFog() : !mat->ReceivesLighting()) {
		return false;
	}
	return group->bounds.IntersectsBounds(lightBounds);
}

// The copy keeps plane, material, texture vectors, lights and bounds, but not the triangle lists,
// since the source group is freed on its own. After carving, the inherited bounds may be larger
// than the triangles, which costs at most a needless clip.
optimizeGroup_t *CopyGroupWithout(const optimizeGroup_t *group, mapTri_t *tris) {
	optimizeGroup_t *copy = static_cast<optimizeGroup_t *>(Mem_Alloc(sizeof(*copy)));
	*copy = *group;
	copy->triList = tris;
	copy->regeneratedTris = nullptr;
	copy->nextGroup = nullptr;
	return copy;
}

// Rebuilds each area's list for one light. A group the light reaches is replaced by up to two, the
// lit part with the light appended and the unlit part without it; later lights then carve both
// further.
void CarveGroupsByLight(uEntity_t *e, const mapLight_t *light) {
	zxBounds lightBounds;
	lightBounds.Clear();
	const srfTriangles_t *frustum = light->def.frustumTris;
	if (frustum != nullptr) {
		lightBounds = frustum->bounds;
	}
	const zxVec3 origin = light->def.parms.origin;
	for (int a = 0; a < e->numAreas; a++) {
		optimizeGroup_t *carved = nullptr;
		optimizeGroup_t *next = nullptr;
		for (optimizeGroup_t *group = e->areas[a].groups; group != nullptr; group = next) {
			// Read ahead, because the group is relinked or freed before the loop moves on.
			next = group->nextGroup;
			const zxMaterial *mat = group->material;
			bool keep = !LightReachesGroup(light, group, lightBounds);
			// The limit matters only if this light would be added, so a full group out of its
			// reach passes. The check also keeps the append further down within the array.
			if (!keep && group->numGroupLights == MAX_GROUP_LIGHTS) {
				const zxVec3 p = group->triList->v[0].xyz;
				// the area keeps what is not carved yet, so the run's end frees it
				FreeOptimizeGroupList(carved);
				e->areas[a].groups = group;
				common->Error("MAX_GROUP_LIGHTS around %f %f %f", p[0], p[1], p[2]);
			}
			// A light on or behind the surface's plane does not light its front, so the group
			// stays whole unless the light's shader or the material works on back sides. For an
			// upward plane at z = 64 and a light at z = 10 the distance is -54, and the group is
			// kept.
			if (!keep && dmapGlobals.mapPlanes[group->planeNum].Distance(origin) <= 0.0f &&
				(light->def.lightShader == nullptr || !light->def.lightShader->LightEffectsBackSides()) &&
				!mat->ReceivesLightingOnBackSides()) {
				keep = true;
			}
			if (keep) {
				group->nextGroup = carved;
				carved = group;
				continue;
			}
			mapTri_t *inside = nullptr;
			mapTri_t *outside = nullptr;
			for (const mapTri_t *tri = group->triList; tri != nullptr; tri = tri->next) {
				mapTri_t *in = nullptr;
				mapTri_t *out = nullptr;
				ClipTriByLight(light, tri, &in, &out);
				inside = MergeTriLists(inside, in);
				outside = MergeTriLists(outside, out);
			}
			if (inside != nullptr) {
				optimizeGroup_t *lit = CopyGroupWithout(group, inside);
				lit->groupLights[lit->numGroupLights++] = const_cast<mapLight_t *>(light);
				lit->nextGroup = carved;
				carved = lit;
			}
			if (outside != nullptr) {
				optimizeGroup_t *unlit = CopyGroupWithout(group, outside);
				unlit->nextGroup = carved;
				carved = unlit;
			}
			// Unlinked first, since freeing works on the whole list and would otherwise take the
			// groups not yet carved with it.
			group->nextGroup = nullptr;
			FreeOptimizeGroupList(group);
		}
		e->areas[a].groups = carved;
	}
}

// The parts of the world's surfaces that cast this light's shadow, one group per plane; *seeThrough
// tells whether any of them is not opaque.
optimizeGroup_t *ShadowingGroups(uEntity_t *e, const mapLight_t *light, bool *seeThrough) {
	*seeThrough = false;
	const zxMaterial *lightShader = light->def.lightShader;
	if (light->def.parms.noShadows || (lightShader != nullptr && !lightShader->LightCastsShadows())) {
		return nullptr;
	}
	zxBounds lightBounds;
	lightBounds.Clear();
	if (light->def.frustumTris != nullptr) {
		lightBounds = light->def.frustumTris->bounds;
	}
	optimizeGroup_t *shadowers = nullptr;
	for (int a = 0; a < e->numAreas; a++) {
		for (const optimizeGroup_t *group = e->areas[a].groups; group != nullptr; group = group->nextGroup) {
			// Surfaces facing the light's global origin are skipped; those facing away, or edge-on
			// at distance 0, cast the shadow.
			if (!group->material->SurfaceCastsShadow() ||
				dmapGlobals.mapPlanes[group->planeNum].Distance(light->def.globalLightOrigin) > 0.0f ||
				!group->bounds.IntersectsBounds(lightBounds)) {
				continue;
			}
			mapTri_t *inside = nullptr;
			for (const mapTri_t *tri = group->triList; tri != nullptr; tri = tri->next) {
				mapTri_t *in = nullptr;
				mapTri_t *out = nullptr;
				ClipTriByLight(light, tri, &in, &out);
				// The world's groups are only read here, so the part outside the light is a spare
				// copy.
				FreeTriList(out);
				inside = MergeTriLists(inside, in);
			}
			if (inside == nullptr) {
				continue;
			}
			// Groups on the same plane are joined across areas and materials; the first one found
			// supplies the remaining fields of the joined group.
			optimizeGroup_t *check = shadowers;
			while (check != nullptr && check->planeNum != group->planeNum) {
				check = check->nextGroup;
			}
			if (check == nullptr) {
				check = CopyGroupWithout(group, nullptr);
				check->nextGroup = shadowers;
				shadowers = check;
			}
			check->triList = MergeTriLists(check->triList, inside);
			// Tested only for groups with a part inside the light, so a translucent surface
			// elsewhere does not set the flag.
			if (group->material->Coverage() != MC_OPAQUE) {
				*seeThrough = true;
			}
		}
	}
	return shadowers;
}

void BuildLightShadows(uEntity_t *e) {
	for (int i = 0; i < dmapGlobals.mapLights.Num(); i++) {
		mapLight_t *light = dmapGlobals.mapLights[i];
		bool seeThrough = false;
		optimizeGroup_t *shadowers = ShadowingGroups(e, light, &seeThrough);
		struct groupsGuard { // freed on every way out
			// Holding a reference, the guard frees the groups at the end of each pass and also
			// when CreateLightShadow raises an error.
			optimizeGroup_t *&groups;
			~groupsGuard() { FreeOptimizeGroupList(groups); }
		} guard{ shadowers };
		light->shadowTris = CreateLightShadow(shadowers, light);
		// faces seen through must not be culled
		if (light->shadowTris != nullptr && seeThrough) {
			// With both reduced counts equal to the full one, the caps are included whichever
			// count is used for drawing.
			light->shadowTris->numShadowIndexesNoCaps = light->shadowTris->numIndexes;
			light->shadowTris->numShadowIndexesNoFrontCaps = light->shadowTris->numIndexes;
		}
	}
}

} // namespace

void Prelight(uEntity_t *e) {
	if (e != &dmapGlobals.uEntities[0]) {
		return;
	}
	for (int a = 0; a < e->numAreas; a++) {
		for (optimizeGroup_t *group = e->areas[a].groups; group != nullptr; group = group->nextGroup) {
			// Both stages below reject groups by their bounds, so these have to be filled in
			// first.
			BoundOptimizeGroup(group);
		}
	}
	// Shadows are built before carving, while the surfaces are not yet cut up along the lights.
	if (dmapGlobals.shadowOptLevel != SO_NONE) {
		common->VerbosePrintf("----- BuildLightShadows -----\n");
		const int start = static_cast<int>(Sys_Milliseconds());
		BuildLightShadows(e);
		const int end = static_cast<int>(Sys_Milliseconds());
		common->VerbosePrintf("%5.1f seconds for BuildLightShadows\n", (end - start) * 0.001f);
	}
	if (!dmapGlobals.noLightCarve) {
		common->VerbosePrintf("----- CarveGroupsByLight -----\n");
		const int start = static_cast<int>(Sys_Milliseconds());
		for (int i = 0; i < dmapGlobals.mapLights.Num(); i++) {
			CarveGroupsByLight(e, dmapGlobals.mapLights[i]);
		}
		const int end = static_cast<int>(Sys_Milliseconds());
		common->VerbosePrintf("%5.1f seconds for CarveGroupsByLight\n", (end - start) * 0.001f);
	}
}
