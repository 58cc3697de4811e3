// Questions asked of a navigation file: centres and bounds, the area holding a point, a
// reachable area near a point or inside bounds, and what a line meets in the area tree.

#include "aas/AASFileLocal.h"

#include <utility>
#include <vector>

#include "framework/Common.h"

namespace {
// Side tolerance of traces and bounds tests, and the distance a split keeps from its plane.
const float TRACEPLANE_EPSILON = 0.1f;
const float SPLIT_OFFSET = 0.125f;
} // namespace

// The sign of a reference gives its direction: 5 starts at vertexNum[0] of edge 5, -5 at its
// vertexNum[1]. The starts of a loop's references therefore give each corner once.
const zxVec3 &zxAASFileLocal::EdgeRefStart(int edgeRef) const {
	const aasEdge_t &edge = edges[edgeRef < 0 ? -edgeRef : edgeRef];
	return vertices[edge.vertexNum[edgeRef < 0 ? 1 : 0]];
}

// Each plane is stored next to its opposite, so flipping the lowest bit turns it round: a negative
// reference to a face on plane 6 gives plane 7. PushPointIntoAreaNum relies on the front side
// being the inside of the area.
zxPlane zxAASFileLocal::AreaFacePlane(int faceRef) const {
	const aasFace_t &face = faces[faceRef < 0 ? -faceRef : faceRef];
	return planeList[face.planeNum ^ (faceRef < 0 ? 1 : 0)];
}

// One bit shared with areaFlags is enough, while a single excluded travel flag rules the area out.
// With areaFlags 0 no area qualifies.
bool zxAASFileLocal::AreaQualifies(int areaNum, int areaFlags, int excludeTravelFlags) const {
	return (areas[areaNum].flags & areaFlags) != 0 && (areas[areaNum].travelFlags & excludeTravelFlags) == 0;
}

zxVec3 zxAASFileLocal::EdgeCenter(int edgeNum) const {
	const aasEdge_t &edge = edges[edgeNum];
	return (vertices[edge.vertexNum[0]] + vertices[edge.vertexNum[1]]) * 0.5f;
}

// Averages the corners, one per edge of the loop. A face without edges gives the origin, which is
// why AreaCenter leaves such faces out.
zxVec3 zxAASFileLocal::FaceCenter(int faceNum) const {
	const aasFace_t &face = faces[faceNum];
	zxVec3 center = vec3_origin;
	if (face.numEdges <= 0) {
		return center;
	}
	for (int i = 0; i < face.numEdges; i++) {
		center += EdgeRefStart(edgeIndex[face.firstEdge + i]);
	}
	return center * (1.0f / face.numEdges);
}

zxVec3 zxAASFileLocal::AreaCenter(int areaNum) const {
	const aasArea_t &area = areas[areaNum];
	zxVec3 center = vec3_origin;
	// Only faces with edges have a centre: an optimised file's walls have none, and counting
	// their origin would pull the centre towards the world's.
	int numCentres = 0;
	for (int i = 0; i < area.numFaces; i++) {
		const int ref = faceIndex[area.firstFace + i];
		const int faceNum = ref < 0 ? -ref : ref;
		if (faces[faceNum].numEdges > 0) {
			center += FaceCenter(faceNum);
			numCentres++;
		}
	}
	return numCentres > 0 ? center * (1.0f / numCentres) : center;
}

zxBounds zxAASFileLocal::EdgeBounds(int edgeNum) const {
	const aasEdge_t &edge = edges[edgeNum < 0 ? -edgeNum : edgeNum];
	zxBounds bounds;
	bounds.Clear();
	bounds.AddPoint(vertices[edge.vertexNum[0]]);
	bounds.AddPoint(vertices[edge.vertexNum[1]]);
	return bounds;
}

zxBounds zxAASFileLocal::FaceBounds(int faceNum) const {
	const aasFace_t &face = faces[faceNum];
	zxBounds bounds;
	bounds.Clear();
	for (int i = 0; i < face.numEdges; i++) {
		bounds.AddPoint(EdgeRefStart(edgeIndex[face.firstEdge + i]));
	}
	return bounds;
}

// After Optimize only floor and foothold faces have loops, so walls no longer add points here.
zxBounds zxAASFileLocal::AreaBounds(int areaNum) const {
	const aasArea_t &area = areas[areaNum];
	zxBounds bounds;
	bounds.Clear();
	for (int i = 0; i < area.numFaces; i++) {
		const int ref = faceIndex[area.firstFace + i];
		bounds.AddBounds(FaceBounds(ref < 0 ? -ref : ref));
	}
	return bounds;
}

// A positive child is another node, a negative one an area and 0 is solid, so leaf -7 returns 7
// and solid returns 0. A point exactly on a plane goes to the front child.
int zxAASFileLocal::PointAreaNum(const zxVec3 &origin) const {
	// A file without an inner node is all solid.
	int nodeNum = nodes.Num() > 1 ? 1 : 0;
	while (nodeNum > 0) {
		const aasNode_t &node = nodes[nodeNum];
		const float d = planeList[node.planeNum].Distance(origin);
		nodeNum = d >= 0.0f ? node.children[0] : node.children[1];
	}
	return -nodeNum;
}

// Bounds crossing a plane try the back child by recursion, then the loop goes on with the front
// child. The first qualifying area in that order wins, which need not be the nearest; 0 means
// none.
int zxAASFileLocal::BoundsReachableAreaNum_r(int nodeNum, const zxBounds &bounds, const int areaFlags,
											 const int excludeTravelFlags) const {
	while (nodeNum > 0) {
		const aasNode_t &node = nodes[nodeNum];
		const int side = bounds.PlaneSide(planeList[node.planeNum], TRACEPLANE_EPSILON);
		if (side == PLANESIDE_BACK) {
			nodeNum = node.children[1];
		} else if (side == PLANESIDE_FRONT) {
			nodeNum = node.children[0];
		} else {
			const int areaNum = BoundsReachableAreaNum_r(node.children[1], bounds, areaFlags, excludeTravelFlags);
			if (areaNum != 0) {
				return areaNum;
			}
			nodeNum = node.children[0];
		}
	}
	if (nodeNum < 0 && AreaQualifies(-nodeNum, areaFlags, excludeTravelFlags)) {
		return -nodeNum;
	}
	return 0;
}

int zxAASFileLocal::BoundsReachableAreaNum(const zxBounds &bounds, const int areaFlags,
										   const int excludeTravelFlags) const {
	return BoundsReachableAreaNum_r(nodes.Num() > 1 ? 1 : 0, bounds, areaFlags, excludeTravelFlags);
}

// Tries the area at the point, then a probe up if the point is in solid, then a probe down, and
// last growing boxes. The first qualifying area ends the search; 0 means none did.
int zxAASFileLocal::PointReachableAreaNum(const zxVec3 &origin, const zxBounds &searchBounds, const int areaFlags,
										  const int excludeTravelFlags) const {
	const int MAX_PROBE_AREAS = 32;
	int areaList[MAX_PROBE_AREAS];
	zxVec3 pointList[MAX_PROBE_AREAS];
	aasTrace_t trace;
	trace.maxAreas = MAX_PROBE_AREAS;
	trace.areas = areaList;
	trace.points = pointList;
	// Lets a probe that starts in solid carry on to the first area instead of stopping at once.
	trace.getOutOfSolid = 1;

	zxVec3 start = origin;
	int areaNum = PointAreaNum(start);
	if (areaNum != 0) {
		if (AreaQualifies(areaNum, areaFlags, excludeTravelFlags)) {
			return areaNum;
		}
	} else {
		// In solid: an area just above, found by a short probe upwards.
		Trace(trace, start, start + zxVec3(0, 0, 32));
		if (trace.numAreas >= 1) {
			if (AreaQualifies(areaList[0], areaFlags, excludeTravelFlags)) {
				return areaList[0];
			}
			start = pointList[0] + zxVec3(0, 0, 1);
		}
	}
	// An area below.
	Trace(trace, start, start - zxVec3(0, 0, 32));
	if (trace.lastAreaNum != 0 && AreaQualifies(trace.lastAreaNum, areaFlags, excludeTravelFlags)) {
		return trace.lastAreaNum;
	}
	// Ever larger boxes around the point.
	const int STEPS = 12;
	for (int i = 1; i <= STEPS; i++) {
		// searchBounds is relative to origin: with searchBounds[1].x at 48 the boxes reach 4, 8
		// and so on up to 48 units.
		const float frac = i * (1.0f / STEPS);
		const zxBounds bounds(origin + searchBounds[0] * frac, origin + searchBounds[1] * frac);
		areaNum = BoundsReachableAreaNum(bounds, areaFlags, excludeTravelFlags);
		if (areaNum != 0 && AreaQualifies(areaNum, areaFlags, excludeTravelFlags)) {
			return areaNum;
		}
	}
	return 0;
}

void zxAASFileLocal::PushPointIntoAreaNum(int areaNum, zxVec3 &point) const {
	const aasArea_t &area = areas[areaNum];
	for (int i = 0; i < area.numFaces; i++) {
		const zxPlane plane = AreaFacePlane(faceIndex[area.firstFace + i]);
		const float d = plane.Distance(point);
		if (d < 0.0f) {
			// A point 3 units behind the plane has d = -3 and moves 3 units along the normal onto
			// it. The next face measures the moved point.
			point -= d * plane.Normal();
		}
	}
}

// Splits the line at node planes and returns true when a solid leaf, or an area with one of the
// trace's flags, stops it. The stack holds the parts still to visit with the nearest on top, so
// leaves come up in travel order. It grows by at most one entry per tree level.
bool zxAASFileLocal::Trace(aasTrace_t &trace, const zxVec3 &start, const zxVec3 &end) const {
	struct traceStack_t {
		zxVec3 start;
		zxVec3 end;
		int planeNum;
		int nodeNum;
	};
	traceStack_t stack[MAX_TRACE_STACK];

	trace.numAreas = 0;
	trace.lastAreaNum = 0;
	trace.blockingAreaNum = 0;

	int top = 0;
	stack[top].start = start;
	stack[top].end = end;
	stack[top].planeNum = 0;
	stack[top].nodeNum = nodes.Num() > 1 ? 1 : 0;
	top++;

	// Where a stopped trace ends: the start of the segment that reached the stopping leaf,
	// with the plane it came through turned to face the line.
	auto stopAt = [&](const traceStack_t &e) {
		trace.endpos = e.start;
		trace.planeNum = e.planeNum;
		if (trace.lastAreaNum == 0) {
			// Stopped before entering any area: no way travelled, no direction to face.
			trace.fraction = 0.0f;
			return;
		}
		// A stop after an area means the line was split at least once, so start and end differ and
		// the length is not zero.
		const zxVec3 dir = end - start;
		trace.fraction = (e.start - start).Length() / dir.Length();
		if (planeList[e.planeNum].Normal() * dir > 0.0f) {
			trace.planeNum ^= 1;
		}
	};

	while (top > 0) {
		traceStack_t &e = stack[top - 1];
		const int nodeNum = e.nodeNum;
		if (nodeNum < 0) {
			const int areaNum = -nodeNum;
			const aasArea_t &area = areas[areaNum];
			// Tested before the area is recorded, so a blocking area shows in blockingAreaNum but
			// not in lastAreaNum or the list.
			if ((area.flags & trace.flags) != 0 || (area.travelFlags & trace.travelFlags) != 0) {
				stopAt(e);
				trace.blockingAreaNum = areaNum;
				return true;
			}
			trace.lastAreaNum = areaNum;
			// A full list only ends the recording; lastAreaNum goes on following the line.
			if (trace.numAreas < trace.maxAreas) {
				if (trace.areas != nullptr) {
					trace.areas[trace.numAreas] = areaNum;
				}
				if (trace.points != nullptr) {
					trace.points[trace.numAreas] = e.start;
				}
				trace.numAreas++;
			}
			top--;
			continue;
		}
		if (nodeNum == 0) {
			stopAt(e);
			// With getOutOfSolid set, solid is skipped until a first area has been entered; after
			// that it stops the line.
			if (trace.lastAreaNum != 0 || trace.getOutOfSolid == 0) {
				return true;
			}
			top--;
			continue;
		}
		const aasNode_t &node = nodes[nodeNum];
		const zxPlane &plane = planeList[node.planeNum];
		const float front = plane.Distance(e.start);
		const float back = plane.Distance(e.end);
		if (front >= -TRACEPLANE_EPSILON && back >= -TRACEPLANE_EPSILON) {
			e.nodeNum = node.children[0];
			continue;
		}
		if (front < TRACEPLANE_EPSILON && back < TRACEPLANE_EPSILON) {
			e.nodeNum = node.children[1];
			continue;
		}
		double frac;
		// The split lies SPLIT_OFFSET on the near side of the plane: front 10 and back -10 give
		// 9.875 / 20 = 0.49375, a point 0.125 in front. Front -10 and back 10 give the same
		// fraction and a point 0.125 behind.
		if (front < 0.0f) {
			frac = (static_cast<double>(front) + SPLIT_OFFSET) / (static_cast<double>(front) - back);
		} else {
			frac = (static_cast<double>(front) - SPLIT_OFFSET) / (static_cast<double>(front) - back);
		}
		// A start closer than the offset gives a negative fraction: front 0.11 and back -0.5 give
		// -0.015 / 0.61. The split then goes just past the start instead of behind it.
		if (frac < 0.0) {
			frac = 0.001;
		} else if (frac > 1.0) {
			frac = 0.999;
		}
		const zxVec3 mid = e.start + (e.end - e.start) * static_cast<float>(frac);
		const int side = front < 0.0f ? 1 : 0;
		const zxVec3 nearStart = e.start;
		const int nearPlane = e.planeNum;
		// This entry becomes the far part, and the near part goes on top to be walked first. Its
		// start and plane were saved because e is overwritten here.
		e.start = mid;
		e.planeNum = node.planeNum;
		e.nodeNum = node.children[side ^ 1];
		if (top >= MAX_TRACE_STACK - 1) {
			common->Error("zxAASFileLocal::Trace: stack overflow\n");
		}
		traceStack_t &nearPart = stack[top++];
		nearPart.start = nearStart;
		nearPart.end = mid;
		nearPart.planeNum = nearPlane;
		nearPart.nodeNum = node.children[side];
	}

	// The stack ran empty without a stop. If no area was entered the whole line was in solid,
	// which gives fraction 0 but still returns false.
	if (trace.lastAreaNum != 0) {
		trace.fraction = 1.0f;
		trace.endpos = end;
	} else {
		trace.fraction = 0.0f;
		trace.endpos = start;
	}
	trace.planeNum = 0;
	return false;
}

zxVec3 zxAASFileLocal::AreaReachableGoal(int areaNum) const {
	const aasArea_t &area = areas[areaNum];
	if ((area.flags & (AREA_REACHABLE_WALK | AREA_REACHABLE_FLY)) == 0 || (area.flags & AREA_LIQUID) != 0) {
		return AreaCenter(areaNum);
	}
	zxVec3 center = vec3_origin;
	int numFloors = 0;
	for (int i = 0; i < area.numFaces; i++) {
		const int ref = faceIndex[area.firstFace + i];
		const int faceNum = ref < 0 ? -ref : ref;
		if ((faces[faceNum].flags & FACE_FLOOR) != 0) {
			center += FaceCenter(faceNum);
			numFloors++;
		}
	}
	if (numFloors > 0) {
		center *= 1.0f / numFloors;
	}
	// Starts the trace above the floor plane rather than in it. Over a level floor with solid
	// beneath, the trace ends 0.125 above the floor, the split offset.
	center.z += 1.0f;
	aasTrace_t trace;
	Trace(trace, center, center - zxVec3(0, 0, 1024));
	return trace.endpos;
}

int zxAASFileLocal::AreaContentsTravelFlags(int areaNum) const {
	return (areas[areaNum].contents & AREACONTENTS_WATER) != 0 ? TFL_WATER : TFL_AIR;
}

// Counts inner nodes only: a root with two leaves has depth 1. depth is the level above nodeNum
// and is only read here; maxDepth is only ever raised.
void zxAASFileLocal::MaxTreeDepth_r(int nodeNum, int &depth, int &maxDepth) const {
	// With an explicit stack: a loaded tree may be as deep as it has nodes.
	std::vector<std::pair<int, int>> pending; // node, its depth below nodeNum
	pending.emplace_back(nodeNum, 1);
	while (!pending.empty()) {
		const std::pair<int, int> top = pending.back();
		pending.pop_back();
		if (top.first <= 0) {
			continue;
		}
		if (depth + top.second > maxDepth) {
			maxDepth = depth + top.second;
		}
		pending.emplace_back(nodes[top.first].children[1], top.second + 1);
		pending.emplace_back(nodes[top.first].children[0], top.second + 1);
	}
}

int zxAASFileLocal::MaxTreeDepth() const {
	int depth = 0;
	int maxDepth = 0;
	MaxTreeDepth_r(nodes.Num() > 1 ? 1 : 0, depth, maxDepth);
	return maxDepth;
}
