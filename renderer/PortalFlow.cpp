// Portal states and area connectivity: per area and connection kind a stamp, equal for
// areas joined through portals open to that kind, so that asking is one comparison.

#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"
#include "zxlib/geometry/Winding.h"

// [SECTION] Connection stamps

void zxRenderWorldLocal::FloodConnectedAreas(portalArea_t *area, int portalAttributeIndex) {
	// An explicit stack: a hostile map's chain of areas must not exhaust the call stack.
	zxList<portalArea_t *> pending;
	// The caller must advance connectedAreaNum first: with the old number the start area could
	// carry the stamp already, and the flood would end at once.
	pending.Append(area);
	while (pending.Num() > 0) {
		portalArea_t *a = pending[pending.Num() - 1];
		pending.RemoveIndex(pending.Num() - 1);
		// An area can be waiting more than once when several portals lead to it. The stamp doubles
		// as the visit mark, so later copies are dropped here and loops end.
		if (a->connectedAreaNum[portalAttributeIndex] == connectedAreaNum) {
			continue;
		}
		a->connectedAreaNum[portalAttributeIndex] = connectedAreaNum;
		for (const portal_t *p = a->portals; p != nullptr; p = p->next) {
			if (!p->isGamePortal && !(p->doublePortal->blockingBits & (1 << portalAttributeIndex))) {
				pending.Append(&portalAreas[p->intoArea]);
			}
		}
	}
}

void zxRenderWorldLocal::ClearPortalStates() {
	for (int i = 0; i < numInterAreaPortals; i++) {
		// Set directly rather than through SetPortalState, which would flood again for each
		// portal.
		doublePortals[i].blockingBits = PS_BLOCK_NONE;
	}
	// With every portal open an area flooded from an earlier one already shares its stamp:
	// flooding once per group keeps a load linear in the areas.
	const int start = connectedAreaNum;
	for (int i = 0; i < numPortalAreas; i++) {
		for (int kind = 0; kind < NUM_PORTAL_ATTRIBUTES; kind++) {
			// A stamp above start was given during this call. With start 10 and areas 0 and 1
			// joined, the first flood from area 0 stamps both 11, so area 1 skips that kind.
			if (portalAreas[i].connectedAreaNum[kind] > start) {
				continue;
			}
			connectedAreaNum++;
			FloodConnectedAreas(&portalAreas[i], kind);
		}
	}
}

// [SECTION] Portal handles

qhandle_t zxRenderWorldLocal::FindPortal(const zxBounds &b) const {
	for (int i = 0; i < numInterAreaPortals; i++) {
		const portal_t *p = doublePortals[i].portals[0];
		if (p == nullptr || p->w == nullptr) {
			continue;
		}
		zxBounds wb;
		p->w->GetBounds(wb);
		// Compares bounding boxes, not the winding itself, and the first overlap wins. Handles are
		// the index plus one, which leaves 0 free to mean no portal.
		if (wb.IntersectsBounds(b)) {
			return i + 1;
		}
	}
	return 0;
}

int zxRenderWorldLocal::GetPortalState(qhandle_t portal) {
	// Handle 0, FindPortal's answer for no match, reads as a portal that blocks nothing.
	if (portal == 0) {
		return 0;
	}
	if (portal < 1 || portal > numInterAreaPortals) {
		// The array access below relies on Error not returning.
		common->Error("GetPortalState: bad portal number %i", portal);
	}
	return doublePortals[portal - 1].blockingBits;
}

void zxRenderWorldLocal::SetPortalState(qhandle_t portal, int blockingBits) {
	if (portal == 0) {
		return;
	}
	if (portal < 1 || portal > numInterAreaPortals) {
		common->Error("SetPortalState: bad portal number %i", portal);
	}
	doublePortal_t *dp = &doublePortals[portal - 1];
	const int old = dp->blockingBits;
	if (old == blockingBits) {
		return;
	}
	// The new bits must be in place before the floods below, which read them to decide where they
	// may pass.
	dp->blockingBits = blockingBits;
	WritePortalState(portal, blockingBits);
	if (dp->portals[1] != nullptr) {
		for (int kind = 0; kind < NUM_PORTAL_ATTRIBUTES; kind++) {
			// Only kinds whose bit changed are flooded: going from 1 to 3 differs in bit 1, so
			// kind 0 keeps its stamps.
			if ((old ^ blockingBits) & (1 << kind)) {
				connectedAreaNum++;
				// One side is enough. After opening, the flood runs through the portal and gives
				// both sides the new stamp. After closing, the far side keeps its old stamp and so
				// differs, unless another path joins the two and the flood gets there as well.
				FloodConnectedAreas(&portalAreas[dp->portals[1]->intoArea], kind);
			}
		}
	}
}

bool zxRenderWorldLocal::AreasAreConnected(int areaNum1, int areaNum2, portalConnection_t connection) {
	// -1 stands for a point in no area, which is connected to nothing, not even to another -1.
	if (areaNum1 == -1 || areaNum2 == -1) {
		return false;
	}
	if (areaNum1 < 0 || areaNum1 >= numPortalAreas || areaNum2 < 0 || areaNum2 >= numPortalAreas) {
		common->Error("zxRenderWorldLocal::AreAreasConnected: bad parms: %i, %i", areaNum1, areaNum2);
	}
	int kind = -1;
	for (int i = 0; i < NUM_PORTAL_ATTRIBUTES; i++) {
		// The connection must be exactly one bit, whose position is the kind: 2 selects kind 1. A
		// combination such as 3 matches no kind and ends in the error below.
		if (connection == (1 << i)) {
			kind = i;
		}
	}
	if (kind == -1) {
		common->Error("zxRenderWorldLocal::AreasAreConnected: bad connection number: %i\n",
					  static_cast<int>(connection));
	}
	return portalAreas[areaNum1].connectedAreaNum[kind] == portalAreas[areaNum2].connectedAreaNum[kind];
}

// [SECTION] View records

viewEntity_t *R_SetEntityDefViewEntity(zxRenderEntityLocal *def) {
	// One record per entity and view: later calls in the same view get the first one back, so
	// callers can widen its scissor for each path that reaches the entity.
	if (def->viewCount == tr.viewCount) {
		return def->viewEntity;
	}
	def->viewCount = tr.viewCount;
	// Frame memory does not outlast the frame, so def->viewEntity means something only while
	// def->viewCount matches the current view.
	viewEntity_t *vModel = static_cast<viewEntity_t *>(R_ClearedFrameAlloc(sizeof(*vModel)));
	vModel->entityDef = def;
	vModel->scissorRect.Clear();
	vModel->weaponDepthHack = def->parms.weaponDepthHack;
	vModel->modelDepthHack = def->parms.modelDepthHack;
	R_AxisToModelMatrix(def->parms.axis, def->parms.origin, vModel->modelMatrix);
	// Made at load time there is no view: neither linked nor given an eye-space matrix.
	if (tr.viewDef != nullptr) {
		myGlMultMatrix(vModel->modelMatrix, tr.viewDef->worldSpace.modelViewMatrix, vModel->modelViewMatrix);
		vModel->next = tr.viewDef->viewEntitys;
		tr.viewDef->viewEntitys = vModel;
	}
	def->viewEntity = vModel;
	return vModel;
}

viewLight_t *R_SetLightDefViewLight(zxRenderLightLocal *light) {
	// The same one-record rule as for entities, but this needs a current view, since it reads
	// tr.viewDef without a test.
	if (light->viewCount == tr.viewCount) {
		return light->viewLight;
	}
	light->viewCount = tr.viewCount;
	viewLight_t *vLight = static_cast<viewLight_t *>(R_ClearedFrameAlloc(sizeof(*vLight)));
	vLight->lightDef = light;
	vLight->scissorRect.Clear();
	const zxVec3 &vieworg = tr.viewDef->renderView.vieworg;
	vLight->viewInsideLight = true;
	for (int i = 0; i < 6; i++) {
		// Plane normals point out of the light, so a positive distance is outside. The 32 unit
		// margin counts an eye 20 units outside a plane as inside the light, and one 40 units out
		// as not.
		if (light->frustum[i].Distance(vieworg) > 32.0f) {
			vLight->viewInsideLight = false;
			break;
		}
	}
	if (vLight->viewInsideLight) {
		// 63 sets the six low bits, so bits 0 to 5 read as seen without testing any shadow
		// frustum.
		vLight->viewSeesShadowPlaneBits = 63;
	} else {
		for (int i = 0; i < light->numShadowFrustums; i++) {
			if (light->shadowFrustums[i].planes[5].Distance(vieworg) < 32.0f) {
				// The bits build up from zero because the record came from cleared memory.
				vLight->viewSeesShadowPlaneBits |= 1 << i;
			}
		}
	}
	vLight->viewSeesGlobalLightOrigin = true;
	for (int i = 0; i < 5; i++) {
		// One view plane with the light's origin on its outer side is enough to call the origin
		// unseen.
		if (tr.viewDef->frustum[i].Distance(light->globalLightOrigin) > 0.0f) {
			vLight->viewSeesGlobalLightOrigin = false;
			break;
		}
	}
	vLight->globalLightOrigin = light->globalLightOrigin;
	for (int i = 0; i < 4; i++) {
		vLight->lightProject[i] = light->lightProject[i];
	}
	vLight->fogPlane = light->frustum[5];
	vLight->frustumTris = light->frustumTris;
	vLight->falloffImage = light->falloffImage;
	vLight->lightShader = light->lightShader;
	vLight->shaderRegisters = nullptr;
	vLight->next = tr.viewDef->viewLights;
	tr.viewDef->viewLights = vLight;
	light->viewLight = vLight;
	return vLight;
}

// [SECTION] The view flood

namespace {
// A hostile map's chain of portals must not exhaust the call stack: past this many
// portals deep the flood stops, once warned.
const int MAX_PORTAL_DEPTH = 256;

// The bottom entry, which has no portal, counts too: the start area measures 1. An area entered
// through 256 portals measures 257, so its references are still added but the flood goes no
// further.
int StackDepth(const portalStack_t *ps) {
	int depth = 0;
	for (const portalStack_t *check = ps; check != nullptr; check = check->next) {
		depth++;
	}
	return depth;
}

bool PortalInStack(const portal_t *p, const portalStack_t *ps) {
	for (const portalStack_t *check = ps; check != nullptr; check = check->next) {
		// Compares the portal seen from one side, so only passing the same portal in the same
		// direction again is refused.
		if (check->p == p) {
			return true;
		}
	}
	return false;
}

// what: the flood's own words for the areas it leaves out; each flood warns once.
bool DepthExceeded(int depth, bool &warned, const char *what) {
	if (depth <= MAX_PORTAL_DEPTH) {
		return false;
	}
	if (!warned) {
		warned = true;
		common->Warning("portal flow deeper than %i portals: the areas beyond are not %s", MAX_PORTAL_DEPTH, what);
	}
	return true;
}

// Nothing sets these flags back to false, so each warning is printed once in a run and not again
// for later views or lights.
bool viewDepthWarned = false;
bool lightDepthWarned = false;
bool frustumDepthWarned = false;

// The view and light floods enter an area again along every other path to it, so doubled
// portals in a hostile map make the paths grow exponentially: past this many areas entered
// in one flood it stops, once warned.
const int MAX_FLOOD_VISITS = 1 << 16;
// Shared by the view and light floods. Each sets it to zero at its start, which works because
// neither runs inside the other.
int floodVisits = 0;
bool viewVisitsWarned = false;
bool lightVisitsWarned = false;

bool VisitsExceeded(bool &warned, const char *what) {
	if (++floodVisits <= MAX_FLOOD_VISITS) {
		return false;
	}
	if (!warned) {
		warned = true;
		common->Warning("portal flow entered more than %i areas in one flood: the rest are not %s", MAX_FLOOD_VISITS,
						what);
	}
	return true;
}
// How deep the frustum flood is; its steps keep no stack entries to count.
int frustumFloodDepth = 0;

// Edge planes through origin and the winding's edges, at most MAX_PORTAL_PLANES, appended
// to the entry's planes.
void AddEdgePlanes(portalStack_t *entry, const zxVec3 &origin, const zxWinding &w) {
	// The count starts over, so the entry does not inherit the planes of the one below. None are
	// lost by that in the floods: w has been clipped to them already, so its own edges lie within.
	entry->numPortalPlanes = 0;
	// A winding with more points gets planes for its first edges only. That leaves the volume too
	// wide rather than too narrow, so nothing visible is cut off. The view flood adds one more
	// plane after these, so the array needs a slot beyond MAX_PORTAL_PLANES.
	const int numPoints = w.GetNumPoints() < MAX_PORTAL_PLANES ? w.GetNumPoints() : MAX_PORTAL_PLANES;
	if (numPoints == 0) {
		return;
	}
	// Each point's offset from the origin serves the two edges it ends.
	zxVec3 toStart = origin - w[0].ToVec3();
	for (int i = 0; i < numPoints; i++) {
		// Wraps to the first point only after the winding's true last one. When the cap cuts the
		// winding short, the last edge runs to the next point as usual.
		const int j = i + 1 == w.GetNumPoints() ? 0 : i + 1;
		const zxVec3 toEnd = origin - w[j].ToVec3();
		zxVec3 normal = toEnd.Cross(toStart);
		toStart = toEnd;
		const float length = normal.Normalize();
		normal.FixDegenerateNormal();
		// A tiny cross product means that the two points nearly coincide or lie in line with the
		// origin, and then they define no usable plane.
		if (length < 0.01f) {
			continue;
		}
		zxPlane &plane = entry->portalPlanes[entry->numPortalPlanes++];
		plane.SetNormal(normal);
		plane.FitThroughPoint(origin);
	}
}
// The entry of a portal passed without clipping: the planes and rectangle of ps.
portalStack_t PassedUnclipped(const portalStack_t *ps, portal_t *p) {
	// Copying keeps the clipping as it was, while the new p and next still let PortalInStack and
	// StackDepth see the portal.
	portalStack_t entry = *ps;
	entry.p = p;
	entry.next = ps;
	return entry;
}

// Clips w in place to the inside of every plane of ps; false when nothing is left.
bool ClipByStack(zxFixedWinding &w, const portalStack_t *ps) {
	for (int j = 0; j < ps->numPortalPlanes && w.GetNumPoints() > 0; j++) {
		// Portal planes face out of the visible volume and the clip keeps the front side, hence
		// the minus sign.
		w.ClipInPlace(-ps->portalPlanes[j], 0.0f);
	}
	return w.GetNumPoints() > 0;
}
} // namespace

zxScreenRect zxRenderWorldLocal::ScreenRectFromWinding(const zxWinding *w, viewEntity_t *space) {
	zxScreenRect r;
	r.Clear();
	const viewDef_t *view = tr.viewDef;
	for (int i = 0; i < w->GetNumPoints(); i++) {
		zxVec3 v, ndc;
		R_LocalPointToGlobal(space->modelMatrix, (*w)[i].ToVec3(), v);
		R_GlobalToNormalizedDeviceCoordinates(v, ndc);
		// Maps -1..1 to pixels counted from the viewport's corner: with x1 = 0 and x2 = 639, ndc.x
		// = 0 gives 319.5.
		const float x = (view->viewport.x2 - view->viewport.x1) * (1.0f + ndc.x) * 0.5f;
		const float y = (view->viewport.y2 - view->viewport.y1) * (1.0f + ndc.y) * 0.5f;
		r.AddPoint(x, y);
	}
	r.Expand();
	return r;
}

bool zxRenderWorldLocal::PortalIsFoggedOut(const portal_t *p) {
	const zxRenderLightLocal *ldef = p->doublePortal->fogLight;
	if (ldef == nullptr) {
		return false;
	}
	const zxMaterial *lightShader = ldef->lightShader;
	if (lightShader == nullptr || lightShader->GetNumStages() == 0) {
		return false;
	}
	float *regs = static_cast<float *>(R_FrameAlloc(lightShader->GetNumRegisters() * sizeof(float)));
	lightShader->EvaluateRegisters(regs, ldef->parms.shaderParms, tr.viewDef, ldef->parms.referenceSound);
	const float d = regs[lightShader->GetStage(0)->color.registers[3]];
	// The factor makes v reach 0.5 at distance d. With d = 500 it is -0.001, so a point 600 units
	// ahead (eye-space z of -600) gives 0.6 and one at 300 gives 0.3.
	const float a = d <= 1.0f ? -0.001f : -0.5f / d;
	const float *m = tr.viewDef->worldSpace.modelViewMatrix;
	for (int i = 0; i < p->w->GetNumPoints(); i++) {
		const zxVec3 &pt = (*p->w)[i].ToVec3();
		const float v = a * (m[2] * pt.x + m[6] * pt.y + m[10] * pt.z + m[14]);
		// A single corner nearer than the fog's distance keeps the whole portal open.
		if (v < 0.5f) {
			return false;
		}
	}
	return true;
}

bool zxRenderWorldLocal::CullEntityByPortals(const zxRenderEntityLocal *def, const portalStack_t *ps) {
	return r_useEntityCulling.GetBool() &&
		   R_CullLocalBox(def->referenceBounds, def->modelMatrix, ps->numPortalPlanes, ps->portalPlanes);
}

void zxRenderWorldLocal::AddAreaEntityRefs(int areaNum, const portalStack_t *ps) {
	portalArea_t *area = &portalAreas[areaNum];
	// The list is a ring whose head sits in the area itself, so the walk ends on coming back to
	// the head, not at null.
	for (areaReference_t *ref = area->entityRefs.areaNext; ref != &area->entityRefs; ref = ref->areaNext) {
		zxRenderEntityLocal *def = ref->entity;
		if (r_singleEntity.GetInteger() >= 0 && r_singleEntity.GetInteger() != def->index) {
			continue;
		}
		R_FreeEntityDefFadedDecals(def, tr.viewDef->renderView.time);
		const bool aelo = tr.viewDef->renderView.viewAeloEntities;
		if ((aelo && def->parms.onlyInvisibleInAelo) || (!aelo && def->parms.onlyVisibleInAelo)) {
			continue;
		}
		if (!r_skipSuppress.GetBool()) {
			const int viewID = tr.viewDef->renderView.viewID;
			// 0 means no restriction in both fields. The first hides the entity in one view, the
			// second shows it in one view only.
			if ((def->parms.suppressSurfaceInViewID != 0 && def->parms.suppressSurfaceInViewID == viewID) ||
				(def->parms.allowSurfaceInViewID != 0 && def->parms.allowSurfaceInViewID != viewID)) {
				continue;
			}
		}
		if (!CullEntityByPortals(def, ps)) {
			viewEntity_t *vEnt = R_SetEntityDefViewEntity(def);
			// An entity in several areas, or in an area reached along several paths, gathers the
			// union of the rectangles through which it can be seen.
			vEnt->scissorRect.Union(ps->rect);
		}
	}
}

bool zxRenderWorldLocal::CullLightByPortals(const zxRenderLightLocal *light, const portalStack_t *ps) {
	const int mode = r_useLightCulling.GetInteger();
	if (mode == 0) {
		return false;
	}
	if (mode == 1) {
		if (ps->numPortalPlanes <= 1) {
			return false;
		}
		const srfTriangles_t *tri = light->frustumTris;
		// The last plane is left out here and in the clipping below. In an entry made by clipping
		// to a portal, that is the portal's own plane, added after the edge planes.
		for (int i = 0; i < ps->numPortalPlanes - 1; i++) {
			int j;
			for (j = 0; j < tri->numVerts; j++) {
				if (ps->portalPlanes[i].Distance(tri->verts[j].xyz) < 0.0f) {
					break;
				}
			}
			// Every vertex lies on the outer side of this one plane, so the light's volume cannot
			// reach into the portal's view.
			if (j == tri->numVerts) {
				tr.pc.c_box_cull_out++;
				return true;
			}
		}
		return false;
	}
	for (int i = 0; i < 6; i++) {
		// Only faces with the eye on their inner side are tested. A line of sight that crosses the
		// light's volume leaves it through such a face, so the faces turned toward the eye add
		// nothing.
		if (light->frustum[i].Distance(tr.viewDef->renderView.vieworg) >= 0.0f || light->frustumWindings[i] == nullptr) {
			continue;
		}
		zxFixedWinding w;
		w = *light->frustumWindings[i];
		for (int j = 0; j < ps->numPortalPlanes - 1 && w.GetNumPoints() > 0; j++) {
			w.ClipInPlace(-ps->portalPlanes[j], 0.1f);
		}
		if (w.GetNumPoints() > 0) {
			// One scrap of one face left inside the planes is enough to keep the light.
			return false;
		}
	}
	return true;
}

void zxRenderWorldLocal::AddAreaLightRefs(int areaNum, const portalStack_t *ps) {
	portalArea_t *area = &portalAreas[areaNum];
	const viewDef_t *view = tr.viewDef;
	for (areaReference_t *lref = area->lightRefs.areaNext; lref != &area->lightRefs; lref = lref->areaNext) {
		zxRenderLightLocal *light = lref->light;
		if (r_singleLight.GetInteger() >= 0 && r_singleLight.GetInteger() != light->index) {
			continue;
		}
		// A shadow-casting light in an area cut off from the view casts no shadow seen here.
		if (r_useLightCulling.GetInteger() > 2 && !light->parms.noShadows && light->lightShader != nullptr &&
			light->lightShader->LightCastsShadows() && light->areaNum != -1 &&
			!view->connectedAreas[light->areaNum]) {
			// The test for areaNum -1 comes before the lookup in connectedAreas, so -1 is never
			// used as an index.
			continue;
		}
		if (!CullLightByPortals(light, ps)) {
			viewLight_t *vLight = R_SetLightDefViewLight(light);
			vLight->scissorRect.Union(ps->rect);
		}
	}
}

void zxRenderWorldLocal::AddAreaRefs(int areaNum, const portalStack_t *ps) {
	// Marks the area as entered in this view, which ShowPortals reads to choose its colours.
	portalAreas[areaNum].viewCount = tr.viewCount;
	AddAreaEntityRefs(areaNum, ps);
	AddAreaLightRefs(areaNum, ps);
}

void zxRenderWorldLocal::FloodViewThroughArea_r(const zxVec3 &origin, int areaNum, const portalStack_t *ps) {
	portalArea_t *area = &portalAreas[areaNum];
	AddAreaRefs(areaNum, ps);
	// An empty rectangle means the first arrival in this flood. Later paths into the area widen
	// it.
	if (areaScreenRect[areaNum].IsEmpty()) {
		areaScreenRect[areaNum] = ps->rect;
	} else {
		areaScreenRect[areaNum].Union(ps->rect);
	}
	if (DepthExceeded(StackDepth(ps), viewDepthWarned, "drawn") || VisitsExceeded(viewVisitsWarned, "drawn")) {
		return;
	}
	for (portal_t *p = area->portals; p != nullptr; p = p->next) {
		if (p->isGamePortal || (p->doublePortal->blockingBits & PS_BLOCK_VIEW)) {
			continue;
		}
		const float d = p->plane.Distance(origin);
		// A negative distance means the portal is seen from its far side. The 0.1 tolerance keeps
		// rounding from closing a portal that the eye is just touching.
		if (d < -0.1f || PortalInStack(p, ps)) {
			continue;
		}
		if (d < 1.0f) {
			// Almost on the portal: it clips nothing.
			const portalStack_t newStack = PassedUnclipped(ps, p);
			FloodViewThroughArea_r(origin, p->intoArea, &newStack);
			continue;
		}
		zxFixedWinding w;
		w = *p->w;
		// Clipping comes first, so the fog shader is evaluated just for portals that are still in
		// sight.
		if (!ClipByStack(w, ps) || PortalIsFoggedOut(p)) {
			continue;
		}
		portalStack_t newStack;
		newStack.p = p;
		newStack.next = ps;
		newStack.rect = ScreenRectFromWinding(&w, &tr.identitySpace);
		// Cutting with the rectangle below means that it can only shrink along a path, however the
		// projection rounds.
		newStack.rect.Intersect(ps->rect);
		AddEdgePlanes(&newStack, origin, w);
		// The portal's plane faces the eye, so by the outward rule it shuts out what lies on the
		// near side. It must come last, because the light tests skip the last plane.
		newStack.portalPlanes[newStack.numPortalPlanes++] = p->plane;
		FloodViewThroughArea_r(origin, p->intoArea, &newStack);
	}
}

void zxRenderWorldLocal::FlowViewThroughPortals(const zxVec3 &origin, int numPlanes, const zxPlane *planes) {
	portalStack_t ps;
	ps.p = nullptr;
	ps.next = nullptr;
	ps.numPortalPlanes = numPlanes;
	for (int i = 0; i < numPlanes; i++) {
		ps.portalPlanes[i] = planes[i];
	}
	ps.rect = tr.viewDef->scissor;
	// With no area to start from, because the eye is outside the areas or portals are off, each
	// area is taken with the full scissor and only the view's own planes cull.
	if (tr.viewDef->areaNum < 0) {
		for (int i = 0; i < numPortalAreas; i++) {
			areaScreenRect[i] = tr.viewDef->scissor;
		}
		for (int i = 0; i < numPortalAreas; i++) {
			AddAreaRefs(i, &ps);
		}
		return;
	}
	for (int i = 0; i < numPortalAreas; i++) {
		areaScreenRect[i].Clear();
	}
	floodVisits = 0;
	FloodViewThroughArea_r(origin, tr.viewDef->areaNum, &ps);
}

void zxRenderWorldLocal::BuildConnectedAreas() {
	viewDef_t *view = tr.viewDef;
	// Frame memory is not cleared here, so both branches below write a value for each area.
	view->connectedAreas = static_cast<bool *>(R_FrameAlloc(numPortalAreas * sizeof(bool)));
	if (view->areaNum == -1) {
		for (int i = 0; i < numPortalAreas; i++) {
			view->connectedAreas[i] = true;
		}
		return;
	}
	for (int i = 0; i < numPortalAreas; i++) {
		view->connectedAreas[i] = false;
	}
	// An explicit stack, as for the connection stamps.
	zxList<int> pending;
	pending.Append(view->areaNum);
	while (pending.Num() > 0) {
		const int areaNum = pending[pending.Num() - 1];
		pending.RemoveIndex(pending.Num() - 1);
		if (view->connectedAreas[areaNum]) {
			continue;
		}
		view->connectedAreas[areaNum] = true;
		for (const portal_t *p = portalAreas[areaNum].portals; p != nullptr; p = p->next) {
			// Looks only at the view bit. A door that blocks some other connection kind still
			// counts as open here.
			if (!p->isGamePortal && !(p->doublePortal->blockingBits & PS_BLOCK_VIEW)) {
				pending.Append(p->intoArea);
			}
		}
	}
}

void zxRenderWorldLocal::FindViewLightsAndEntities() {
	viewDef_t *view = tr.viewDef;
	view->viewLights = nullptr;
	view->viewEntitys = nullptr;
	view->areaNum = r_usePortals.GetBool() ? PointInArea(view->initialViewAreaOrigin) : -1;
	// Must come before the flow, since AddAreaLightRefs reads connectedAreas.
	BuildConnectedAreas();
	// R_RenderView has advanced the view counter for this view already.
	if (r_singleArea.GetInteger() == 0) {
		FlowViewThroughPortals(view->renderView.vieworg, 5, view->frustum);
		return;
	}
	// In single-area mode an eye outside the areas leaves both lists empty.
	if (view->areaNum < 0) {
		return;
	}
	// Static so that the message appears when the area changes and not on each frame.
	static int lastPrintedAreaNum = 0;
	if (view->areaNum != lastPrintedAreaNum) {
		lastPrintedAreaNum = view->areaNum;
		common->Printf("entering portal area %i\n", view->areaNum);
	}
	portalStack_t ps;
	ps.p = nullptr;
	ps.next = nullptr;
	ps.numPortalPlanes = 5;
	for (int i = 0; i < 5; i++) {
		ps.portalPlanes[i] = view->frustum[i];
	}
	ps.rect = view->scissor;
	AddAreaRefs(view->areaNum, &ps);
}

// [SECTION] The light flood

void zxRenderWorldLocal::FloodLightThroughArea_r(zxRenderLightLocal *light, int areaNum, const portalStack_t *ps) {
	portalArea_t *area = &portalAreas[areaNum];
	// No visit mark: an area reached along two paths holds the light twice, and only the
	// stack and the clipping end the flood.
	AddLightRefToArea(light, area);
	if (DepthExceeded(StackDepth(ps), lightDepthWarned, "lit") || VisitsExceeded(lightVisitsWarned, "lit")) {
		return;
	}
	// The bottom entry holds the light's six frustum planes. Entries above it may hold edge planes
	// alone, so the flood keeps going back to it.
	const portalStack_t *bottom = ps;
	while (bottom->next != nullptr) {
		bottom = bottom->next;
	}
	for (portal_t *p = area->portals; p != nullptr; p = p->next) {
		// The light goes where the map lets it, whatever the game has closed.
		if (p->isGamePortal) {
			continue;
		}
		const float d = p->plane.Distance(light->globalLightOrigin);
		if (d < -0.1f || PortalInStack(p, ps)) {
			continue;
		}
		if (d < 1.0f) {
			const portalStack_t newStack = PassedUnclipped(ps, p);
			FloodLightThroughArea_r(light, p->intoArea, &newStack);
			continue;
		}
		zxFixedWinding w;
		w = *p->w;
		// The edge planes reach to infinity; the light's volume does not.
		if (!ClipByStack(w, ps) || !ClipByStack(w, bottom)) {
			continue;
		}
		portalStack_t newStack;
		newStack.p = p;
		newStack.next = ps;
		// Light floods have no use for a screen rectangle. It is cleared so that copies of the
		// entry carry a defined value.
		newStack.rect.Clear();
		AddEdgePlanes(&newStack, light->globalLightOrigin, w);
		FloodLightThroughArea_r(light, p->intoArea, &newStack);
	}
}

void zxRenderWorldLocal::FlowLightThroughPortals(zxRenderLightLocal *light) {
	// A light whose origin is in no area has no place to start, so this adds no references for it.
	if (light->areaNum == -1) {
		return;
	}
	portalStack_t ps;
	ps.p = nullptr;
	ps.next = nullptr;
	ps.rect.Clear();
	ps.numPortalPlanes = 6;
	for (int i = 0; i < 6; i++) {
		ps.portalPlanes[i] = light->frustum[i];
	}
	// The visit budget is per light, so one costly light does not use up the next one's.
	floodVisits = 0;
	FloodLightThroughArea_r(light, light->areaNum, &ps);
}

// [SECTION] The frustum flood

namespace {
bool AreaInList(int areaNum, const areaNumRef_t *areas) {
	for (const areaNumRef_t *a = areas; a != nullptr; a = a->next) {
		if (a->areaNum == areaNum) {
			return true;
		}
	}
	return false;
}
} // namespace

areaNumRef_t *zxRenderWorldLocal::FloodFrustumAreas_r(const zxFrustum &frustum, int areaNum, const zxBounds &bounds,
													  areaNumRef_t *areas) {
	// Returns before the counter goes up, so the decrement at the end stays paired with its
	// increment.
	if (DepthExceeded(frustumFloodDepth, frustumDepthWarned, "reached")) {
		return areas;
	}
	frustumFloodDepth++;
	for (const portal_t *p = portalAreas[areaNum].portals; p != nullptr; p = p->next) {
		// The list is both the result and the visit mark, so unlike in the other floods an area is
		// entered once.
		if (p->isGamePortal || AreaInList(p->intoArea, areas)) {
			continue;
		}
		// The portal must face the frustum's origin and its plane must cut the frustum. A plane
		// wholly to one side cannot be passed through.
		if (p->plane.Distance(frustum.GetOrigin()) < -0.1f || frustum.PlaneSide(p->plane, 0.0f) != PLANESIDE_CROSS) {
			continue;
		}
		zxBounds newBounds;
		frustum.ProjectionBounds(*p->w, newBounds);
		newBounds.IntersectSelf(bounds);
		// The intersection is empty when a minimum exceeds its maximum: y from 0.4 to 0.2 means
		// that the portal lies beside the opening it would be seen through.
		if (newBounds[0][0] > newBounds[1][0] || newBounds[0][1] > newBounds[1][1] ||
			newBounds[0][2] > newBounds[1][2]) {
			continue;
		}
		// The portal limits the sides and the near end, but what lies behind it can reach as far
		// as the frustum does.
		newBounds[1][0] = frustum.GetFarDistance();
		areaNumRef_t *a = areaNumRefAllocator.Alloc();
		a->areaNum = p->intoArea;
		// Linked in before the recursion, so that deeper levels find the area listed and do not
		// enter it again.
		a->next = areas;
		areas = FloodFrustumAreas_r(frustum, p->intoArea, newBounds, a);
	}
	frustumFloodDepth--;
	return areas;
}

areaNumRef_t *zxRenderWorldLocal::FloodFrustumAreas(const zxFrustum &frustum, areaNumRef_t *areas) {
	// Frustum space: x runs from the near to the far distance, y and z from -1 to 1 across the
	// opening. The flood starts with the whole of it.
	const zxBounds bounds(zxVec3(frustum.GetNearDistance(), -1.0f, -1.0f), zxVec3(frustum.GetFarDistance(), 1.0f, 1.0f));
	// Areas this adds go at the front and are flooded from already.
	for (const areaNumRef_t *a = areas; a != nullptr; a = a->next) {
		areas = FloodFrustumAreas_r(frustum, a->areaNum, bounds, areas);
	}
	return areas;
}

// [SECTION] Portal outlines

void zxRenderWorldLocal::ShowPortals() {
	// Green where the view passed on into the far area, red where it stopped.
	for (int i = 0; i < numPortalAreas; i++) {
		if (portalAreas[i].viewCount != tr.viewCount) {
			continue;
		}
		for (const portal_t *p = portalAreas[i].portals; p != nullptr; p = p->next) {
			if (p->w == nullptr) {
				continue;
			}
			// The mark tells that the far area was entered along some path, so green does not
			// prove that the view went through this very portal.
			if (portalAreas[p->intoArea].viewCount != tr.viewCount) {
				qglColor3f(1, 0, 0);
			} else {
				qglColor3f(0, 1, 0);
			}
			qglBegin(GL_LINE_LOOP);
			for (int j = 0; j < p->w->GetNumPoints(); j++) {
				qglVertex3fv((*p->w)[j].ToFloatPtr());
			}
			qglEnd();
		}
	}
}
