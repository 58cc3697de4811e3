// Area references, the push of a volume down the area tree, and the area queries.

#include "framework/Common.h"
#include "renderer/RenderLocal.h"

// [SECTION] Area references

void zxRenderWorldLocal::AddEntityRefToArea(zxRenderEntityLocal *def, portalArea_t *area) {
	if (def == nullptr) {
		common->Error("zxRenderWorldLocal::AddEntityRefToArea: NULL def");
	}
	// Each reference sits in two lists at once: the owner's singly linked chain through ownerNext,
	// newest first, and the area's circular list through areaNext and areaPrev. Exactly one of
	// entity and light is set, so a reader can tell which kind of owner it has.
	areaReference_t *ref = areaReferenceAllocator.Alloc();
	tr.pc.c_entityReferences++;
	ref->entity = def;
	ref->light = nullptr;
	ref->area = area;
	ref->ownerNext = def->entityRefs;
	def->entityRefs = ref;
	// At the end: an area's entities stay in the order they came.
	ref->areaNext = &area->entityRefs;
	// The area's entityRefs is itself a node of the ring, so its areaPrev is the last reference,
	// or the head itself when the list is empty. That makes appending constant time with no empty
	// case, provided the head was linked to itself beforehand.
	ref->areaPrev = area->entityRefs.areaPrev;
	ref->areaNext->areaPrev = ref;
	ref->areaPrev->areaNext = ref;
}

void zxRenderWorldLocal::AddLightRefToArea(zxRenderLightLocal *light, portalArea_t *area) {
	areaReference_t *lref = areaReferenceAllocator.Alloc();
	lref->light = light;
	lref->entity = nullptr;
	lref->area = area;
	lref->ownerNext = light->references;
	light->references = lref;
	tr.pc.c_lightReferences++;
	// At the front: the newest light first.
	lref->areaNext = area->lightRefs.areaNext;
	lref->areaPrev = &area->lightRefs;
	lref->areaNext->areaPrev = lref;
	area->lightRefs.areaNext = lref;
}

// [SECTION] The area tree

void zxRenderWorldLocal::PushVolumeIntoTree_r(zxRenderEntityLocal *def, zxRenderLightLocal *light,
											  const zxVec3 &center, float radius, int numPoints, const zxVec3 *points,
											  int nodeNum) {
	// Positive numbers are nodes and negative ones areas. Node 0 is the root and never a child, so
	// a child of 0 can mean solid; that is why 0 is tested only after a step down.
	while (nodeNum >= 0) {
		const areaNode_t *node = &areaNodes[nodeNum];
		// A subtree of one area already reached holds nothing new.
		if (r_useNodeCommonChildren.GetBool() && node->commonChildrenArea >= 0 &&
			node->commonChildrenArea < numPortalAreas &&
			portalAreas[node->commonChildrenArea].viewCount == tr.viewCount) {
			return;
		}
		// The sphere settles most planes without touching the points. With radius 10, a distance
		// of 12 goes to child 0, -12 to child 1, and 4 needs the points.
		const float d = node->plane.Distance(center);
		if (d >= radius) {
			nodeNum = node->children[0];
		} else if (d <= -radius) {
			nodeNum = node->children[1];
		} else {
			if (numPoints == 0) {
				return;
			}
			// The sphere straddles the plane: the points decide.
			bool front = false, back = false;
			for (int i = 0; i < numPoints && !(front && back); i++) {
				if (node->plane.Distance(points[i]) >= 0.0f) {
					front = true;
				} else {
					back = true;
				}
			}
			// The test for 0 matters: recursing with it would start again at the root instead of
			// stopping at solid. Only the front side recurses; the back side carries on in this
			// loop.
			if (front && node->children[0] != 0) {
				PushVolumeIntoTree_r(def, light, center, radius, numPoints, points, node->children[0]);
			}
			if (!back) {
				return;
			}
			nodeNum = node->children[1];
		}
		if (nodeNum == 0) {
			return; // solid
		}
	}

	// Area numbers are stored as -1 - area, so that area 0 differs from solid: -1 is area 0 and -3
	// is area 2.
	const int areaNum = -1 - nodeNum;
	if (areaNum >= numPortalAreas) {
		return;
	}
	portalArea_t *area = &portalAreas[areaNum];
	// Several leaves can belong to one area, and this stamp keeps the owner from being linked
	// there twice. Nothing in the push advances tr.viewCount, so the caller must do so before each
	// new volume, or areas stamped by the previous one are skipped.
	if (area->viewCount == tr.viewCount) {
		return;
	}
	area->viewCount = tr.viewCount;
	if (def != nullptr) {
		AddEntityRefToArea(def, area);
	}
	if (light != nullptr) {
		AddLightRefToArea(light, area);
	}
}

// Encloses the points in a sphere about their average, then walks from the root. For (0,0,0) and
// (8,0,0) the center is (4,0,0) and the radius 4.
void zxRenderWorldLocal::PushVolumeIntoTree(zxRenderEntityLocal *def, zxRenderLightLocal *light, int numPoints,
											const zxVec3 *points) {
	if (areaNodes == nullptr) {
		return;
	}
	zxVec3 center(0.0f, 0.0f, 0.0f);
	for (int i = 0; i < numPoints; i++) {
		center += points[i];
	}
	if (numPoints > 0) {
		center *= 1.0f / static_cast<float>(numPoints);
	}
	float radiusSqr = 0.0f;
	for (int i = 0; i < numPoints; i++) {
		const float dSqr = (points[i] - center).LengthSqr();
		if (dSqr > radiusSqr) {
			radiusSqr = dSqr;
		}
	}
	PushVolumeIntoTree_r(def, light, center, zxMath::Sqrt(radiusSqr), numPoints, points, 0);
}

// Works from the leaves up, storing in each node the one area its subtree reaches. Solid is
// ignored: children 0 and -3 give area 2, while -2 and -3 give the multiple-areas mark, which then
// passes up through every ancestor.
int zxRenderWorldLocal::CommonChildrenArea_r(areaNode_t *node) {
	int nums[2];
	for (int i = 0; i < 2; i++) {
		if (node->children[i] <= 0) {
			nums[i] = -1 - node->children[i];
		} else {
			nums[i] = CommonChildrenArea_r(&areaNodes[node->children[i]]);
		}
	}
	if (nums[0] == AREANUM_SOLID) {
		node->commonChildrenArea = nums[1];
	} else if (nums[1] == AREANUM_SOLID || nums[0] == nums[1]) {
		node->commonChildrenArea = nums[0];
	} else {
		node->commonChildrenArea = CHILDREN_HAVE_MULTIPLE_AREAS;
	}
	return node->commonChildrenArea;
}

// [SECTION] Area queries

int zxRenderWorldLocal::NumAreas() const {
	return numPortalAreas;
}

int zxRenderWorldLocal::PointInArea(const zxVec3 &point) const {
	if (areaNodes == nullptr) {
		return -1;
	}
	const areaNode_t *node = areaNodes;
	while (true) {
		// An indexed load rather than a choice of two: random points would mispredict a branch.
		const int nodeNum = node->children[node->plane.Distance(point) > 0.0f ? 0 : 1];
		if (nodeNum == 0) {
			return -1; // solid
		}
		if (nodeNum < 0) {
			const int areaNum = -1 - nodeNum;
			if (areaNum >= numPortalAreas) {
				common->Error("zxRenderWorld::PointInArea: area out of range");
			}
			return areaNum;
		}
		node = areaNodes + nodeNum;
	}
}

void zxRenderWorldLocal::BoundsInAreas_r(int nodeNum, const zxBounds &bounds, int *areas, int *numAreas,
										 int maxAreas) const {
	do {
		if (nodeNum < 0) {
			const int areaNum = -1 - nodeNum;
			int i;
			for (i = 0; i < *numAreas; i++) {
				if (areas[i] == areaNum) {
					break;
				}
			}
			// The search ends below *numAreas when the area is already listed, so duplicates are
			// dropped. Once the array is full, further areas are dropped silently.
			if (i >= *numAreas && *numAreas < maxAreas) {
				areas[(*numAreas)++] = areaNum;
			}
			return;
		}
		const areaNode_t *node = areaNodes + nodeNum;
		const int side = bounds.PlaneSide(node->plane, 0.1f);
		if (side == PLANESIDE_FRONT) {
			nodeNum = node->children[0];
		} else if (side == PLANESIDE_BACK) {
			nodeNum = node->children[1];
		} else {
			// Child 0 must not be passed down, as it would be read as the root and the recursion
			// would not end.
			if (node->children[1] != 0) {
				BoundsInAreas_r(node->children[1], bounds, areas, numAreas, maxAreas);
				// The back side is collected first, so a small maxAreas loses areas on the front
				// side. A result equal to maxAreas may therefore be incomplete.
				if (*numAreas >= maxAreas) {
					return;
				}
			}
			nodeNum = node->children[0];
		}
	} while (nodeNum != 0);
}

// Returns the number of distinct areas written. A box inverted on some axis, or 30000 or more long
// on one, gives a warning and 0 with the array untouched; a flat box is accepted.
int zxRenderWorldLocal::BoundsInAreas(const zxBounds &bounds, int *areas, int maxAreas) const {
	for (int i = 0; i < 3; i++) {
		if (bounds[0][i] > bounds[1][i]) {
			common->Warning("zxRenderWorld::BoundsInAreas() called with invalid bounds: { { %f %f %f }, { %f %f %f } } !",
							bounds[0][0], bounds[0][1], bounds[0][2], bounds[1][0], bounds[1][1], bounds[1][2]);
			return 0;
		}
		if (bounds[1][i] - bounds[0][i] >= 30000.0f) {
			common->Warning(
				"zxRenderWorld::BoundsInAreas() called with excessively large bounds: { { %f %f %f }, { %f %f %f } } !",
				bounds[0][0], bounds[0][1], bounds[0][2], bounds[1][0], bounds[1][1], bounds[1][2]);
			return 0;
		}
	}
	if (areaNodes == nullptr || maxAreas <= 0) {
		return 0;
	}
	int numAreas = 0;
	BoundsInAreas_r(0, bounds, areas, &numAreas, maxAreas);
	return numAreas;
}

int zxRenderWorldLocal::NumPortalsInArea(int areaNum) {
	if (areaNum < 0 || areaNum >= numPortalAreas) {
		common->Error("zxRenderWorld::NumPortalsInArea: bad areanum %i", areaNum);
	}
	int count = 0;
	for (const portal_t *portal = portalAreas[areaNum].portals; portal != nullptr; portal = portal->next) {
		count++;
	}
	return count;
}

exitPortal_t zxRenderWorldLocal::GetPortal(int areaNum, int portalNum, bool fromAsync) {
	if (areaNum < 0 || areaNum >= numPortalAreas) {
		common->Error("zxRenderWorld::GetPortal: areaNum > numAreas");
	}
	const portal_t *portal = portalAreas[areaNum].portals;
	for (int i = 0; i < portalNum && portal != nullptr; i++) {
		portal = portal->next;
	}
	// portalNum counts from 0 in list order, so a value equal to NumPortalsInArea runs off the
	// list and ends here.
	if (portalNum < 0 || portal == nullptr) {
		common->Error("zxRenderWorld::GetPortal: portalNum > numPortals");
	}
	exitPortal_t ret = {};
	ret.areas[0] = areaNum;
	ret.areas[1] = portal->intoArea;
	// The winding is lent, not copied; it still belongs to the world's portal.
	ret.w = portal->w;
	ret.blockingBits = portal->doublePortal->blockingBits;
	// The handle is the record's index plus 1, so the third record gives 3. Subtract 1 to get back
	// to the array.
	ret.portalHandle = static_cast<qhandle_t>(portal->doublePortal - doublePortals) + 1;
	return ret;
}

bool zxRenderWorldLocal::CheckAreaForPortalSky(int areaNum) {
	// A bad number is answered with false rather than an error, so the -1 that PointInArea gives
	// for solid can be passed straight in.
	if (areaNum < 0 || areaNum >= numPortalAreas) {
		return false;
	}
	const portalArea_t *area = &portalAreas[areaNum];
	// The list is a ring, so the walk ends on meeting the head again, not on null.
	for (const areaReference_t *ref = area->entityRefs.areaNext; ref != &area->entityRefs; ref = ref->areaNext) {
		if (ref->entity != nullptr && ref->entity->needsPortalSky) {
			return true;
		}
	}
	return false;
}
