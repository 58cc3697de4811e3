// Building collision models from the brushes and patches of a map entity: brush records,
// polygons of the visible sides and of the patches, chopped against the other brushes of
// the same contents and, for the world, against the solid space of the map's render BSP;
// then the axial BSP tree over the brushes.

#include <cmath>
#include <cstring>

#include "cm/CollisionModel_local.h"
#include "framework/Common.h"
#include "zxlib/Heap.h"
#include "zxlib/Lexer.h"
#include "zxlib/MapFile.h"
#include "zxlib/ProcNodes.h"

// Turns a map entity into a collision model in a fixed sequence: brush records, the axial tree
// over them, then polygons, because a polygon is trimmed against brushes already filed in that
// tree. A brush side or patch cell becomes a winding, loses what lies inside other brushes and,
// for the world, is tested against the solid space of the render tree before its edges are
// registered and it is filed into nodes. The winding lists declared here are scratch space shared
// between calls, so one winding is handled at a time. While numModels is 0, the model being built
// is treated as the world.
extern zxHashIndex *cm_vertexHash;
extern zxHashIndex *cm_edgeHash;
extern cm_windingList_t *cm_windingList;
extern cm_windingList_t *cm_outList;
extern cm_windingList_t *cm_tmpList;

namespace {
const float DEGENERATE_DIST_EPSILON = 1e-4f;
const float CHOP_EPSILON = 0.1f;
const int MIN_ENTITY_BRUSHES_FOR_TREE = 4;
const float MIN_NODE_SIZE = 64.0f;
const float MIN_SPLIT_DISTANCE = 32.0f;
const int MAX_NODE_POLYGONS = 128;
// A material whose flags hold nothing outside this mask does not collide: its sides and patches
// give no polygons and add nothing to a brush's contents.
const int CONTENTS_NOT_SOLID_FOR_CM = CONTENTS_AREAPORTAL | CONTENTS_NOCSG;

// A list's box and sphere, from the bounds of its windings.
void SetListBoundsAndSphere(cm_windingList_t *list, const zxBounds &bounds) {
	list->bounds = bounds;
	// origin holds the half size until the last line, so its length gives the radius. Bounds
	// (10,0,0) to (18,6,0) have the half size (4,3,0), the radius 5 + 0.1 and the centre (14,3,0).
	list->origin = (bounds[1] - bounds[0]) * 0.5f;
	list->radius = list->origin.Length() + CHOP_EPSILON;
	list->origin = bounds[0] + list->origin;
}
} // namespace

// [SECTION] render BSP

void zxCollisionModelManagerLocal::FreeProcBSP() {
	if (procNodes) {
		Mem_Free(procNodes);
	}
	procNodes = nullptr;
	// ChoppedAwayByProcBSP reads a count of 0 as having no tree, so the pointer and the count are
	// reset together.
	numProcNodes = 0;
}

// Overwrites procNodes without releasing an older array, so a previous tree has to go through
// FreeProcBSP first. In the children, a number above 0 is a node index, 0 is solid space and a
// negative number is an area, which is how the winding walk reads them.
void zxCollisionModelManagerLocal::ParseProcNodes(zxLexer *src) {
	src->ExpectTokenString("{");
	const int count = src->ParseInt();
	// every node takes more than eight characters of the file
	if (count < 0 || count > parseFileLength / 8) {
		src->Error("ParseProcNodes: bad numProcNodes");
	}
	if (count == 0) {
		// an empty tree is written as a count of 0 and one node line: no tree
		if (src->CheckTokenString("(")) {
			src->SkipUntilString(")");
			src->ParseInt();
			src->ParseInt();
		}
		src->ExpectTokenString("}");
		return;
	}
	procNodes = static_cast<cm_procNode_t *>(Mem_ClearedAlloc(count * static_cast<int>(sizeof(cm_procNode_t))));
	numProcNodes = count;
	for (int i = 0; i < count; i++) {
		cm_procNode_t &node = procNodes[i];
		src->Parse1DMatrix(4, node.plane.ToVec4().ToFloatPtr());
		ParseProcNodeChildren(src, i, count, node.children, "ParseProcNodes");
	}
	src->ExpectTokenString("}");

	// the solid-space test recurses per level
	CheckProcNodeDepth(src, procNodes, count, "ParseProcNodes");
}

void zxCollisionModelManagerLocal::LoadProcBSP(const char *name) {
	zxStr filename = name;
	filename.SetFileExtension("proc");
	zxCMFileText text;
	zxLexer src(LEXFL_NOSTRINGCONCAT | LEXFL_NODOLLARPRECOMPILE);
	if (!text.Load(filename.c_str(), src, parseFileLength)) {
		// Not fatal: with no nodes loaded, the world is converted without the solid-space test.
		common->Warning("zxCollisionModelManagerLocal::LoadProcBSP: couldn't load %s", filename.c_str());
		return;
	}
	zxToken token;
	if (!src.ReadToken(&token) || token != "mapProcFile003") {
		common->Warning("zxCollisionModelManagerLocal::LoadProcBSP: bad id '%s' instead of '%s'", token.c_str(),
						"mapProcFile003");
		return;
	}
	while (src.ReadToken(&token)) {
		if (token == "model" || token == "shadowModel" || token == "interAreaPortals") {
			src.SkipBracedSection();
			continue;
		}
		if (token == "nodes") {
			ParseProcNodes(&src);
			break;
		}
		src.Error("zxCollisionModelManagerLocal::LoadProcBSP: bad token \"%s\"", token.c_str());
	}
}

// Tells whether the winding lies wholly in solid space. The loop follows one child per node and
// recurses just for the back part of a winding that is cut. The splits overwrite w, so the caller
// passes a copy.
int zxCollisionModelManagerLocal::R_ChoppedAwayByProcBSP(int nodeNum, zxFixedWinding *w, const zxVec3 &normal,
														 const zxVec3 &origin, const float radius) {
	zxFixedWinding back;
	// The loop condition is tested at the end because the root is node 0, the same number that
	// marks solid space when it appears as a child.
	do {
		const cm_procNode_t *node = procNodes + nodeNum;
		// The sphere is that of the uncut winding and still encloses its pieces further down.
		// Where it clears the plane the side is known without a split.
		const float dist = node->plane.Normal() * origin + node->plane[3];
		int res;
		if (dist > radius) {
			res = PLANESIDE_FRONT;
		} else if (dist < -radius) {
			res = PLANESIDE_BACK;
		} else {
			res = w->Split(&back, node->plane, CHOP_EPSILON);
		}
		if (res == PLANESIDE_FRONT) {
			nodeNum = node->children[0];
		} else if (res == PLANESIDE_BACK) {
			nodeNum = node->children[1];
		} else if (res == PLANESIDE_ON) {
			// A winding in the node plane touches both sides. What counts is the space it faces,
			// so matching normals lead to the front child.
			nodeNum = node->plane.Normal() * normal > 0.0f ? node->children[0] : node->children[1];
		} else {
			// the winding reaches an area on either side
			if (node->children[0] < 0 || node->children[1] < 0) {
				return false;
			}
			// A back child of 0 is solid, so that part is covered without recursion. After the
			// split w holds the front part, which the loop goes on with.
			if (node->children[1] > 0 && !R_ChoppedAwayByProcBSP(node->children[1], &back, normal, origin, radius)) {
				return false;
			}
			nodeNum = node->children[0];
		}
	} while (nodeNum > 0);
	return nodeNum == 0;
}

int zxCollisionModelManagerLocal::ChoppedAwayByProcBSP(const zxFixedWinding &w, const zxPlane &plane, int contents) {
	if (!numProcNodes || !(contents & CONTENTS_SOLID)) {
		return false;
	}
	zxFixedWinding neww = w;
	zxBounds bounds;
	neww.GetBounds(bounds);
	const zxVec3 origin = (bounds[1] - bounds[0]) * 0.5f;
	const float radius = origin.Length() + CHOP_EPSILON;
	return R_ChoppedAwayByProcBSP(0, &neww, plane.Normal(), bounds[0] + origin, radius);
}

// [SECTION] chopping against brushes

void zxCollisionModelManagerLocal::ChopWindingListWithBrush(cm_windingList_t *list, cm_brush_t *b) {
	// Replaces the list with the pieces of its windings that lie outside the brush. The brush
	// planes face outwards and are used negated, so front means inside: front keeps the inner
	// remainder while the outer pieces are collected. A brush with more planes than the limit cuts
	// nothing.
	if (b->numPlanes > CM_MAX_BRUSH_PLANES_TO_CHOP) {
		return;
	}
	int sidedness[CM_MAX_BRUSH_PLANES_TO_CHOP];
	for (int i = 0; i < b->numPlanes; i++) {
		const zxPlane plane = -b->planes[i];
		// Sorting the planes once against the whole list spares a split where no winding reaches
		// the plane. FRONT puts the list inside this plane, BACK puts it outside the brush, and
		// undecided planes are split per winding as CROSS.
		const float dist = plane.Distance(list->origin);
		if (dist > list->radius) {
			sidedness[i] = PLANESIDE_FRONT;
		} else if (dist < -list->radius) {
			sidedness[i] = PLANESIDE_BACK;
		} else {
			sidedness[i] = list->bounds.PlaneSide(plane, CHOP_EPSILON);
			if (sidedness[i] == PLANESIDE_ON) {
				sidedness[i] = PLANESIDE_CROSS;
			}
		}
	}

	cm_outList->numWindings = 0;
	for (int k = 0; k < list->numWindings; k++) {
		// A pass gives at most one piece per plane, so this start value makes the first pass count
		// as the best so far.
		int best = b->numPlanes + 1;
		bool chopped = false;
		int startPlane = 0;
		// The order of the cuts decides how many pieces come out, so a winding that is cut is
		// tried again with another plane first and the smallest set wins. For a brush of six
		// planes that is up to six passes.
		do {
			zxFixedWinding front = list->w[k];
			zxFixedWinding back;
			cm_tmpList->numWindings = 0;
			for (int planeLoop = 0; planeLoop < b->numPlanes; planeLoop++) {
				if (cm_tmpList->numWindings >= best) {
					break;
				}
				const int i = (startPlane + planeLoop) % b->numPlanes;
				int res = sidedness[i];
				if (res == PLANESIDE_CROSS) {
					res = front.Split(&back, -b->planes[i], CHOP_EPSILON);
				}
				if (res == PLANESIDE_ON) {
					// a brush side on the polygon facing the same way chops nothing
					if (list->primitiveNum >= 0 && list->normal * b->planes[i].Normal() > 0.0f) {
						// The windings of the list share one plane, so this holds for the others
						// too. The list is still untouched here, since the output is copied back
						// at the very end.
						return;
					}
					continue;
				}
				if (res == PLANESIDE_BACK) {
					if (cm_outList->numWindings >= CM_MAX_WINDINGS) {
						common->Warning("zxCollisionModelManagerLocal::ChopWindingWithBrush: primitive %d more than %d windings",
										list->primitiveNum, CM_MAX_WINDINGS);
						return;
					}
					// Being outside one plane is being outside the brush. The uncut winding is
					// stored, the pieces of this pass are dropped by clearing chopped, and no
					// further start plane is tried.
					cm_outList->w[cm_outList->numWindings] = list->w[k];
					cm_outList->numWindings++;
					chopped = false;
					break;
				}
				if (res == PLANESIDE_CROSS) {
					if (cm_tmpList->numWindings >= CM_MAX_WINDINGS) {
						common->Warning("zxCollisionModelManagerLocal::ChopWindingWithBrush: primitive %d more than %d windings",
										list->primitiveNum, CM_MAX_WINDINGS);
						return;
					}
					cm_tmpList->w[cm_tmpList->numWindings] = back;
					cm_tmpList->numWindings++;
					chopped = true;
				}
			}
			if (cm_tmpList->numWindings < best) {
				best = cm_tmpList->numWindings;
				if (cm_outList->numWindings + best > CM_MAX_WINDINGS) {
					common->Warning("zxCollisionModelManagerLocal::ChopWindingWithBrush: primitive %d more than %d windings",
									list->primitiveNum, CM_MAX_WINDINGS);
					return;
				}
				// The best set is parked behind the finished windings without being counted, so a
				// later pass with fewer pieces can overwrite it.
				for (int j = 0; j < best; j++) {
					cm_outList->w[cm_outList->numWindings + j] = cm_tmpList->w[j];
				}
				if (best == 1) {
					break;
				}
			}
			startPlane++;
		} while (chopped && startPlane < b->numPlanes);
		// A winding that was neither cut nor found outside a plane lies inside the brush. chopped
		// is false for it and nothing was stored, so it disappears.
		if (chopped) {
			cm_outList->numWindings += best;
		}
	}
	for (int k = 0; k < cm_outList->numWindings; k++) {
		list->w[k] = cm_outList->w[k];
	}
	list->numWindings = cm_outList->numWindings;
}

bool zxCollisionModelManagerLocal::R_ChopWindingListWithTreeBrushes(cm_windingList_t *list, cm_node_t *node) {
	auto chopAt = [this, list](cm_node_t *at) {
		for (cm_brushRef_t *bref = at->brushes; bref; bref = bref->next) {
			cm_brush_t *b = bref->b;
			// Several nodes can refer to the same brush. The stamp lets it cut a winding once, as
			// WindingOutsideBrushes raises checkCount for each new winding.
			if (b->checkcount == checkCount) {
				continue;
			}
			b->checkcount = checkCount;
			// A brush must not cut its own sides. Contents have to be equal: the list carries the
			// raw material flags, while ConvertBrush strips the bits of CONTENTS_NOT_SOLID_FOR_CM,
			// so a polygon with one of those bits is cut by no brush.
			if (b->primitiveNum == list->primitiveNum || b->contents != list->contents) {
				continue;
			}
			int i;
			for (i = 0; i < 3; i++) {
				if (b->bounds[0][i] > list->bounds[1][i] || b->bounds[1][i] < list->bounds[0][i]) {
					break;
				}
			}
			if (i < 3) {
				continue;
			}
			ChopWindingListWithBrush(list, b);
			// nothing left: the walk stops
			if (!list->numWindings) {
				return false;
			}
		}
		return true;
	};
	return CM_WalkAlongBounds(node, list->bounds, chopAt);
}

// Returns what is left of w outside the other brushes, or null when nothing is. The result may be
// w itself or point into the shared cm_windingList, so it has to be used before the next call.
zxFixedWinding *zxCollisionModelManagerLocal::WindingOutsideBrushes(zxFixedWinding *w, const zxPlane &plane,
																	int contents, int primitiveNum,
																	cm_node_t *headNode) {
	cm_windingList_t *list = cm_windingList;
	zxBounds bounds;
	w->GetBounds(bounds);
	SetListBoundsAndSphere(list, bounds);
	for (int i = 0; i < 3; i++) {
		list->bounds[0][i] -= CHOP_EPSILON;
		list->bounds[1][i] += CHOP_EPSILON;
	}
	list->w[0] = *w;
	list->numWindings = 1;
	list->normal = plane.Normal();
	list->contents = contents;
	list->primitiveNum = primitiveNum;
	checkCount++;
	R_ChopWindingListWithTreeBrushes(list, headNode);
	if (!list->numWindings) {
		return nullptr;
	}
	if (list->numWindings == 1) {
		return &list->w[0];
	}
	// a polygon cut into several pieces is kept whole
	if (numModels != 0) {
		return w;
	}
	// In the world some pieces may lie in solid space. Of three pieces with two chopped away, the
	// third alone becomes the polygon. With two or more left, the uncut w is used.
	int numPieces = 0, piece = -1;
	for (int i = 0; i < list->numWindings; i++) {
		if (!ChoppedAwayByProcBSP(list->w[i], plane, contents)) {
			numPieces++;
			piece = i;
		}
	}
	if (!numPieces) {
		return nullptr;
	}
	if (numPieces == 1) {
		return &list->w[piece];
	}
	return w;
}

// [SECTION] polygons

void zxCollisionModelManagerLocal::CreatePolygon(cm_model_t *model, zxFixedWinding *w, const zxPlane &plane,
												 const zxMaterial *material, int primitiveNum) {
	const int numPoints = w->GetNumPoints();
	if (numPoints > CM_MAX_POLYGON_EDGES) {
		// the queries cache at most 63 edges of a polygon: two convex halves instead
		zxFixedWinding first, second;
		// The halves share the diagonal between point 0 and point half. With 64 points, half is
		// 32: the first takes points 0 to 32, the second 32 to 63 and then 0, which makes 33 each.
		const int half = numPoints / 2;
		for (int i = 0; i <= half; i++) {
			first.AddPoint((*w)[i]);
		}
		for (int i = half; i < numPoints; i++) {
			second.AddPoint((*w)[i]);
		}
		second.AddPoint((*w)[0]);
		CreatePolygon(model, &first, plane, material, primitiveNum);
		CreatePolygon(model, &second, plane, material, primitiveNum);
		return;
	}

	int polyEdges[MAX_POINTS_ON_WINDING];
	int numPolyEdges = 0;
	int v1num = -1;
	for (int i = 0; i < numPoints; i++) {
		const zxVec3 v1 = (*w)[i].ToVec3();
		const zxVec3 v2 = (*w)[(i + 1) % numPoints].ToVec3();
		int edgeNum;
		GetEdge(model, v1, v2, &edgeNum, v1num);
		// 0 stands for no edge: it is skipped and v1num stays at the last vertex reached. The sign
		// is the direction, so a positive edge ends in vertexNum[1], while a negative one is
		// walked backwards and ends in vertexNum[0].
		if (edgeNum) {
			polyEdges[numPolyEdges++] = edgeNum;
			v1num = edgeNum > 0 ? model->edges[edgeNum].vertexNum[1] : model->edges[-edgeNum].vertexNum[0];
		}
	}
	// Skipped edges can leave fewer than three, and an edge used twice, in either direction, means
	// that the outline folds back on itself.
	bool refused = numPolyEdges < 3;
	for (int i = 0; i < numPolyEdges && !refused; i++) {
		for (int j = i + 1; j < numPolyEdges; j++) {
			if (abs(polyEdges[i]) == abs(polyEdges[j])) {
				refused = true;
				break;
			}
		}
	}
	if (refused) {
		// give back the uses the refused polygon took: no edge may count a polygon that
		// does not exist
		for (int i = 0; i < numPolyEdges; i++) {
			model->edges[abs(polyEdges[i])].numUsers--;
		}
		return;
	}

	cm_polygon_t *p = AllocPolygon(model, numPolyEdges);
	p->numEdges = numPolyEdges;
	memcpy(p->edges, polyEdges, numPolyEdges * sizeof(int));
	p->plane = plane;
	p->contents = material->GetContentFlags();
	p->material = material;
	p->checkcount = 0;
	w->GetBounds(p->bounds);
	R_FilterPolygonIntoTree(model, model->node, nullptr, p);
}

void zxCollisionModelManagerLocal::PolygonFromWinding(cm_model_t *model, zxFixedWinding *w, const zxPlane &plane,
													  const zxMaterial *material, int primitiveNum) {
	const int contents = material->GetContentFlags();
	// outside the world as the render BSP sees it
	if (numModels == 0 && ChoppedAwayByProcBSP(*w, plane, contents)) {
		model->numRemovedPolys++;
		return;
	}
	zxFixedWinding *neww = WindingOutsideBrushes(w, plane, contents, primitiveNum, model->node);
	if (!neww) {
		model->numRemovedPolys++;
		return;
	}
	if (neww->IsHuge()) {
		common->Warning("zxCollisionModelManagerLocal::PolygonFromWinding: model %s primitive %d is degenerate",
						model->name.c_str(), abs(primitiveNum));
		return;
	}
	CreatePolygon(model, neww, plane, material, primitiveNum);
	if (material->GetCullType() == CT_TWO_SIDED || material->ShouldCreateBackSides()) {
		// The back side runs through the same points in opposite order. This can reverse the
		// caller's own winding, since neww may be w, so callers refill w before they use it again.
		neww->ReverseSelf();
		CreatePolygon(model, neww, -plane, material, primitiveNum);
	}
}

// Makes a quad of a grid cell whose fourth corner lies within CHOP_EPSILON of the plane through
// the other three, and otherwise two triangles that share the diagonal from p1 to p3.
void zxCollisionModelManagerLocal::CreatePatchPolygons(cm_model_t *model, zxSurface_Patch &mesh,
													   const zxMaterial *material, int primitiveNum) {
	const int width = mesh.GetWidth();
	for (int i = 0; i < width - 1; i++) {
		for (int j = 0; j < mesh.GetHeight() - 1; j++) {
			const zxVec3 &p1 = mesh[j * width + i].xyz;
			const zxVec3 &p2 = mesh[j * width + i + 1].xyz;
			const zxVec3 &p3 = mesh[(j + 1) * width + i + 1].xyz;
			const zxVec3 &p4 = mesh[(j + 1) * width + i].xyz;

			zxPlane plane;
			zxFixedWinding w;
			plane.SetNormal((p2 - p1).Cross(p3 - p1));
			// A length of 0 means that the three corners coincide or lie on one line. This
			// triangle is left out and the other one is still tried.
			if (plane.Normalize(false) != 0.0f) {
				plane.FixDegenerateNormal();
				plane.FitThroughPoint(p1);
				if (fabsf(plane.Distance(p4)) < CHOP_EPSILON) {
					w.Clear();
					w.AddPoint(p1);
					w.AddPoint(p2);
					w.AddPoint(p3);
					w.AddPoint(p4);
					PolygonFromWinding(model, &w, plane, material, -primitiveNum);
					continue;
				}
				w.Clear();
				w.AddPoint(p1);
				w.AddPoint(p2);
				w.AddPoint(p3);
				PolygonFromWinding(model, &w, plane, material, -primitiveNum);
			}
			plane.SetNormal((p3 - p1).Cross(p4 - p1));
			if (plane.Normalize(false) != 0.0f) {
				plane.FixDegenerateNormal();
				plane.FitThroughPoint(p1);
				w.Clear();
				w.AddPoint(p1);
				w.AddPoint(p3);
				w.AddPoint(p4);
				PolygonFromWinding(model, &w, plane, material, -primitiveNum);
			}
		}
	}
}

void zxCollisionModelManagerLocal::ConvertPatch(cm_model_t *model, const zxMapPatch *patch, int primitiveNum) {
	const zxMaterial *material = declManager->FindMaterial(patch->GetMaterial());
	if (!(material->GetContentFlags() & ~CONTENTS_NOT_SOLID_FOR_CM) || material->TestMaterialFlag(MF_SKIPCLIP)) {
		return;
	}
	// Subdividing changes the mesh, so it is done on a copy and the map's patch stays as it was.
	zxSurface_Patch cp(*patch);
	if (patch->GetExplicitlySubdivided()) {
		cp.SubdivideExplicit(patch->GetHorzSubdivisions(), patch->GetVertSubdivisions(), false, true);
	} else {
		cp.Subdivide(24.0f, 24.0f, -1.0f, false);
	}
	CreatePatchPolygons(model, cp, material, primitiveNum);
}

// [SECTION] brushes

namespace {
// The side planes with the degeneracy fix, and the winding of side i: the opposite of its
// plane clipped by the opposites of all the others.
void BrushPlanes(const zxMapBrush *mapBrush, zxList<zxPlane> &planes) {
	planes.SetNum(mapBrush->GetNumSides());
	for (int i = 0; i < mapBrush->GetNumSides(); i++) {
		planes[i] = mapBrush->GetSide(i)->GetPlane();
		planes[i].FixDegeneracies(DEGENERATE_DIST_EPSILON);
	}
}

void BrushSideWinding(const zxList<zxPlane> &planes, int side, zxFixedWinding &w) {
	// The brush planes face outwards, so clipping by their opposites keeps the inner part. The
	// winding can end up empty when the other planes cut the side away, which the callers have to
	// expect.
	w.BaseForPlane(-planes[side]);
	for (int j = 0; j < planes.Num() && w.GetNumPoints(); j++) {
		if (j == side) {
			continue;
		}
		w.ClipInPlace(-planes[j], 0.0f);
	}
}
} // namespace

void zxCollisionModelManagerLocal::ConvertBrushSides(cm_model_t *model, const zxMapBrush *mapBrush, int primitiveNum) {
	zxList<zxPlane> planes;
	BrushPlanes(mapBrush, planes);
	for (int i = 0; i < mapBrush->GetNumSides(); i++) {
		const zxMaterial *material = declManager->FindMaterial(mapBrush->GetSide(i)->GetMaterial());
		if (!(material->GetContentFlags() & ~CONTENTS_NOT_SOLID_FOR_CM)) {
			continue;
		}
		zxFixedWinding w;
		BrushSideWinding(planes, i, w);
		if (!w.GetNumPoints()) {
			continue;
		}
		PolygonFromWinding(model, &w, planes[i], material, primitiveNum);
	}
}

void zxCollisionModelManagerLocal::ConvertBrush(cm_model_t *model, const zxMapBrush *mapBrush, int primitiveNum) {
	const int numSides = mapBrush->GetNumSides();
	if (numSides < 2) {
		return;
	}
	zxList<zxPlane> planes;
	BrushPlanes(mapBrush, planes);
	int contents = 0;
	const zxMaterial *material = nullptr;
	zxBounds bounds;
	bounds.Clear();
	// the last side gives neither contents nor bounds
	for (int i = 0; i < numSides - 1; i++) {
		material = declManager->FindMaterial(mapBrush->GetSide(i)->GetMaterial());
		// The visited sides are merged: one colliding side is enough for a record, and a brush
		// without one gets none and so chops nothing.
		contents |= material->GetContentFlags() & ~CONTENTS_NOT_SOLID_FOR_CM;
		zxFixedWinding w;
		BrushSideWinding(planes, i, w);
		for (int j = 0; j < w.GetNumPoints(); j++) {
			bounds.AddPoint(w[j].ToVec3());
		}
	}
	if (!contents) {
		return;
	}
	cm_brush_t *brush = AllocBrush(model, numSides);
	brush->checkcount = 0;
	brush->contents = contents;
	brush->material = material;
	brush->primitiveNum = primitiveNum;
	brush->bounds = bounds;
	brush->numPlanes = numSides;
	for (int i = 0; i < numSides; i++) {
		brush->planes[i] = planes[i];
	}
	AddBrushToNode(model, model->node, brush);
}

// [SECTION] axial tree

cm_node_t *zxCollisionModelManagerLocal::CreateAxialBSPTree(cm_model_t *model, cm_node_t *node) {
	zxBounds bounds;
	bounds.Clear();
	for (cm_polygonRef_t *pref = node->polygons; pref; pref = pref->next) {
		bounds.AddBounds(pref->p->bounds);
	}
	for (cm_brushRef_t *bref = node->brushes; bref; bref = bref->next) {
		bounds.AddBounds(bref->b->bounds);
	}
	return R_CreateAxialBSPTree(model, node, bounds);
}

namespace {
// A candidate split closer to the middle than the best so far; a later one wins only when
// strictly closer.
void TrySplitCandidate(float d, int axis, const zxBounds &bounds, float &bestValue, float &bestDist, bool &found) {
	// A split on the border would leave one half as large as the node itself.
	if (d <= bounds[0][axis] || d >= bounds[1][axis]) {
		return;
	}
	// The difference between the two parts, 0 for an exact halving. For bounds 0 to 100, d = 40
	// gives |60 - 40| = 20 and beats d = 30, which gives 40.
	const float value = fabsf((bounds[1][axis] - d) - (d - bounds[0][axis]));
	if (value < bestValue) {
		bestValue = value;
		bestDist = d;
		found = true;
	}
}
} // namespace

namespace {
// Unlinks from a node's list every record that the node's splits now cut and hands its
// reference to filter, which files it further down.
template<typename Ref, typename Filter>
void FilterDownCut(cm_node_t *node, Ref *&head, Filter filter) {
	Ref **link = &head;
	while (*link) {
		Ref *ref = *link;
		if (CM_R_InsideAllChildren(node, CM_Record(ref)->bounds)) {
			link = &ref->next;
			continue;
		}
		*link = ref->next;
		// ref is already out of the list and link leads to its successor, so filter is free to
		// link ref elsewhere.
		filter(ref);
	}
}
} // namespace

cm_node_t *zxCollisionModelManagerLocal::R_CreateAxialBSPTree(cm_model_t *model, cm_node_t *node,
															  const zxBounds &bounds) {
	const zxVec3 size = bounds[1] - bounds[0];
	int order[3] = { 0, 1, 2 };
	for (int i = 0; i < 3; i++) {
		for (int j = i + 1; j < 3; j++) {
			if (size[order[j]] > size[order[i]]) {
				const int t = order[i];
				order[i] = order[j];
				order[j] = t;
			}
		}
	}
	// stable for equal sizes: the loop above only swaps on strictly larger
	int numPolygons = 0;
	for (cm_polygonRef_t *pref = node->polygons; pref; pref = pref->next) {
		numPolygons++;
	}
	// Splitting normally ends below 64 units. A smaller node with more than 128 polygons of its
	// own is split all the same, and the minimum distance to the borders is then waived too.
	const bool forceSplit = size[order[0]] < MIN_NODE_SIZE && numPolygons > MAX_NODE_POLYGONS;

	int planeType = -1;
	float planeDist = 0.0f;
	for (int a = 0; a < 3; a++) {
		const int axis = order[a];
		if (!forceSplit && size[axis] < MIN_NODE_SIZE) {
			break;
		}
		float bestValue = size[axis];
		float bestDist = 0.0f;
		bool found = false;
		// Records that earlier splits left at the parents can reach into this node, so their faces
		// are candidates as well.
		for (cm_node_t *n = node; n; n = n->parent) {
			for (cm_brushRef_t *bref = n->brushes; bref; bref = bref->next) {
				TrySplitCandidate(bref->b->bounds[0][axis], axis, bounds, bestValue, bestDist, found);
				TrySplitCandidate(bref->b->bounds[1][axis], axis, bounds, bestValue, bestDist, found);
			}
		}
		for (cm_node_t *n = node; n; n = n->parent) {
			for (cm_polygonRef_t *pref = n->polygons; pref; pref = pref->next) {
				TrySplitCandidate(pref->p->bounds[0][axis], axis, bounds, bestValue, bestDist, found);
				TrySplitCandidate(pref->p->bounds[1][axis], axis, bounds, bestValue, bestDist, found);
			}
		}
		if (!found) {
			continue;
		}
		// Both parts must be deeper than 32 units. On an axis from 0 to 100 a plane at 40 passes.
		// If the plane nearest the middle is at 30, the axis is given up and the next one tried.
		if (forceSplit || (bestDist - bounds[0][axis] > MIN_SPLIT_DISTANCE && bounds[1][axis] - bestDist > MIN_SPLIT_DISTANCE)) {
			planeType = axis;
			planeDist = bestDist;
			break;
		}
	}
	if (planeType == -1) {
		node->planeType = -1;
		return node;
	}

	cm_node_t *frontNode = AllocNode(model, 256);
	frontNode->planeType = -1;
	frontNode->parent = node;
	cm_node_t *backNode = AllocNode(model, 256);
	backNode->planeType = -1;
	backNode->parent = node;
	model->numNodes += 2;
	// The split and both children have to be complete before the filtering below, which files
	// records down through them.
	node->planeType = planeType;
	node->planeDist = planeDist;
	node->children[0] = frontNode;
	node->children[1] = backNode;
	zxBounds frontBounds = bounds, backBounds = bounds;
	frontBounds[0][planeType] = planeDist;
	backBounds[1][planeType] = planeDist;

	// what the new split would cut no longer stays above it
	for (cm_node_t *n = node; n; n = n->parent) {
		FilterDownCut(n, n->polygons, [this, model, n](cm_polygonRef_t *pref) { R_FilterPolygonIntoTree(model, n, pref, pref->p); });
		FilterDownCut(n, n->brushes, [this, model, n](cm_brushRef_t *bref) { R_FilterBrushIntoTree(model, n, bref, bref->b); });
	}
	// The recursion comes after the filtering, so a child already holds its records when its own
	// split is chosen.
	R_CreateAxialBSPTree(model, frontNode, frontBounds);
	R_CreateAxialBSPTree(model, backNode, backBounds);
	return node;
}

// [SECTION] entities

cm_model_t *zxCollisionModelManagerLocal::CollisionModelForMapEntity(const zxMapEntity *mapEnt) {
	if (!mapEnt->GetNumPrimitives()) {
		return nullptr;
	}
	cm_model_t *model = AllocModel();
	model->node = AllocNode(model, 8);
	model->node->planeType = -1;

	zxStr name;
	if (!mapEnt->epairs.GetString("model", "", name) || name.Length() == 0) {
		if (!mapEnt->epairs.GetString("name", "", name) || name.Length() == 0) {
			name = numModels == 0 ? "worldMap" : "unnamed inline model";
		}
	}

	int maxVertices = 0, maxEdges = 0;
	bool haveBrush = false;
	for (int i = 0; i < mapEnt->GetNumPrimitives(); i++) {
		const zxMapPrimitive *prim = mapEnt->GetPrimitive(i);
		if (prim->GetType() == zxMapPrimitive::TYPE_BRUSH) {
			haveBrush = true;
			const int n = static_cast<const zxMapBrush *>(prim)->GetNumSides();
			if (n > 2) {
				// Euler's formula for a closed brush with three sides meeting at each corner: six
				// sides give 8 vertices and 12 edges.
				maxVertices += 2 * n - 4;
				maxEdges += 3 * n - 6;
			}
		} else if (prim->GetType() == zxMapPrimitive::TYPE_PATCH) {
			const zxMapPatch *patch = static_cast<const zxMapPatch *>(prim);
			const int w = patch->GetWidth(), h = patch->GetHeight();
			maxVertices += w * h;
			// One diagonal per cell, then the edges along rows and columns: a 3 by 3 patch gives 4
			// + 6 + 6 = 16.
			maxEdges += (w - 1) * (h - 1) + (w - 1) * h + w * (h - 1);
		}
	}
	model->maxVertices = maxVertices;
	model->vertices = CM_ResizeArray<cm_vertex_t>(nullptr, 0, maxVertices);
	model->maxEdges = maxEdges;
	model->edges = CM_ResizeArray<cm_edge_t>(nullptr, 0, maxEdges);
	cm_vertexHash->ResizeIndex(maxVertices);
	cm_edgeHash->ResizeIndex(maxEdges);

	model->name = name;
	model->isConvex = false;

	// Brushes have a pass of their own, so that the polygons made later are chopped against the
	// whole set and not just against those earlier in the map.
	for (int i = 0; i < mapEnt->GetNumPrimitives(); i++) {
		const zxMapPrimitive *prim = mapEnt->GetPrimitive(i);
		if (prim->GetType() == zxMapPrimitive::TYPE_BRUSH) {
			ConvertBrush(model, static_cast<const zxMapBrush *>(prim), i);
		}
	}
	if (model->numBrushes > MIN_ENTITY_BRUSHES_FOR_TREE) {
		model->node = CreateAxialBSPTree(model, model->node);
	}
	zxBounds bounds;
	if (haveBrush) {
		CM_GetNodeBounds(&bounds, model->node);
	} else {
		bounds[0].Set(-256, -256, -256);
		bounds[1].Set(256, 256, 256);
	}
	// This has to come before the first polygon registers its edges. An entity made of patches
	// alone has no brush bounds to offer and gets the fixed box.
	ClearHash(bounds);

	for (int i = 0; i < mapEnt->GetNumPrimitives(); i++) {
		const zxMapPrimitive *prim = mapEnt->GetPrimitive(i);
		if (prim->GetType() == zxMapPrimitive::TYPE_PATCH) {
			ConvertPatch(model, static_cast<const zxMapPatch *>(prim), i);
		} else if (prim->GetType() == zxMapPrimitive::TYPE_BRUSH) {
			ConvertBrushSides(model, static_cast<const zxMapBrush *>(prim), i);
		}
	}
	FinishModel(model);
	return model;
}
