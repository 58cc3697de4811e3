// The reachabilities of a compiled file. The edge pass compares every floor edge of one area
// with the floor edges of another on the same vertical line and keeps the lowest (then the
// longest) meeting; the height between the two sides decides the way of travel.

#include "tools/compilers/aas/AASReach.h"

#include <cmath>

#include "aas/AASFileLocal.h"
#include "framework/Common.h"

static const float REACH_EDGE_PLANE_EPSILON = 0.2f;

unsigned short zxAASReach::TravelTime(float time) {
	if (!(time < 65535.0f)) {
		return 65535; // too long, infinite or not a number
	}
	if (!(time > 0.0f)) {
		return 0;
	}
	return static_cast<unsigned short>(time);
}

bool zxAASReach::AreaHasFloor(int areaNum) const { return (file->areas[areaNum].flags & AREA_FLOOR) != 0; }

bool zxAASReach::AreaCanSwim(int areaNum) const {
	return (file->areas[areaNum].contents & AREACONTENTS_WATER) != 0;
}

bool zxAASReach::AreaIsClusterPortal(int areaNum) const {
	return (file->areas[areaNum].contents & AREACONTENTS_CLUSTERPORTAL) != 0;
}

bool zxAASReach::ReachabilityExists(int fromAreaNum, int toAreaNum) const {
	for (const zxReachability *reach = file->areas[fromAreaNum].reach; reach != nullptr; reach = reach->next) {
		if (reach->toAreaNum == toAreaNum) {
			return true;
		}
	}
	return false;
}

void zxAASReach::AddReachabilityToArea(zxReachability *reach, int areaNum) {
	aasArea_t &area = file->areas[areaNum];
	reach->next = area.reach;
	area.reach = reach;
	numReachabilities++;
}

// A new zero-filled record of the kind with its route fields.
template <typename T>
static T *NewReach(int travelType, int from, int to, const zxVec3 &start, const zxVec3 &end, int edgeNum,
				   unsigned short travelTime) {
	T *reach = new T();
	reach->travelType = travelType;
	reach->fromAreaNum = static_cast<short>(from);
	reach->toAreaNum = static_cast<short>(to);
	reach->start = start;
	reach->end = end;
	reach->edgeNum = edgeNum < 0 ? -edgeNum : edgeNum;
	reach->travelTime = travelTime;
	return reach;
}

void zxAASReach::FlagReachableAreas(zxAASFileLocal *f) {
	file = f;
	int numReachableAreas = 0;
	for (int i = 1; i < file->areas.Num(); i++) {
		aasArea_t &area = file->areas[i];
		if ((area.flags & (AREA_FLOOR | AREA_FOOTHOLD)) || (area.contents & AREACONTENTS_WATER)) {
			area.flags |= AREA_REACHABLE_WALK;
		}
		if (file->settings.allowFlyReachabilities) {
			area.flags |= AREA_REACHABLE_FLY;
		}
		if (area.flags & (AREA_REACHABLE_WALK | AREA_REACHABLE_FLY)) {
			numReachableAreas++;
		}
	}
	common->Printf("%6d reachable areas\n", numReachableAreas);
}

int zxAASReach::OtherArea(int faceRef) const {
	const aasFace_t &face = file->faces[faceRef < 0 ? -faceRef : faceRef];
	return faceRef >= 0 ? face.areas[1] : face.areas[0];
}

zxVec3 zxAASReach::FaceNormalInto(int faceRef) const {
	const aasFace_t &face = file->faces[faceRef < 0 ? -faceRef : faceRef];
	const zxVec3 &normal = file->planeList[face.planeNum].Normal();
	return faceRef < 0 ? normal : -normal;
}

void zxAASReach::Reachability_FaceCrossing(int areaNum, bool swim) {
	if (swim && !AreaCanSwim(areaNum)) {
		return;
	}
	const aasArea_t &area = file->areas[areaNum];
	for (int i = 0; i < area.numFaces; i++) {
		const int faceNum = file->faceIndex[area.firstFace + i];
		const int other = OtherArea(faceNum);
		if (other == 0 || (swim && !AreaCanSwim(other)) || ReachabilityExists(areaNum, other)) {
			continue;
		}
		const zxVec3 start = file->FaceCenter(faceNum < 0 ? -faceNum : faceNum);
		const zxVec3 end = start + FaceNormalInto(faceNum) * 0.5f;
		zxReachability *reach =
			swim ? static_cast<zxReachability *>(NewReach<zxReachability_Swim>(TFL_SWIM, areaNum, other, start, end, 0, 1))
				 : NewReach<zxReachability_Fly>(TFL_FLY, areaNum, other, start, end, 0, 1);
		AddReachabilityToArea(reach, areaNum);
	}
}

void zxAASReach::Reachability_EqualFloorHeight(int areaNum) {
	if (!AreaHasFloor(areaNum)) {
		return;
	}
	const aasArea_t &area = file->areas[areaNum];
	for (int i = 0; i < area.numFaces; i++) {
		const int faceNum = file->faceIndex[area.firstFace + i];
		const int otherNum = OtherArea(faceNum);
		if (otherNum == 0 || !AreaHasFloor(otherNum)) {
			continue;
		}
		const aasArea_t &other = file->areas[otherNum];
		int sharedEdge = 0;
		for (int k = 0; k < area.numFaces && !sharedEdge; k++) {
			const int fk = file->faceIndex[area.firstFace + k];
			const aasFace_t &faceK = file->faces[fk < 0 ? -fk : fk];
			if (!(faceK.flags & FACE_FLOOR)) {
				continue;
			}
			for (int l = 0; l < other.numFaces && !sharedEdge; l++) {
				const int fl = file->faceIndex[other.firstFace + l];
				const aasFace_t &faceL = file->faces[fl < 0 ? -fl : fl];
				if (!(faceL.flags & FACE_FLOOR)) {
					continue;
				}
				for (int m = 0; m < faceK.numEdges && !sharedEdge; m++) {
					const int e = abs(file->edgeIndex[faceK.firstEdge + m]);
					for (int n = 0; n < faceL.numEdges; n++) {
						if (abs(file->edgeIndex[faceL.firstEdge + n]) == e) {
							sharedEdge = e;
							break;
						}
					}
				}
			}
		}
		if (!sharedEdge) {
			continue;
		}
		const zxVec3 start = file->EdgeCenter(sharedEdge);
		const zxVec3 end = start + FaceNormalInto(faceNum) * 0.5f;
		AddReachabilityToArea(NewReach<zxReachability_Walk>(TFL_WALK, areaNum, otherNum, start, end, sharedEdge, 1),
							  areaNum);
	}
}

bool zxAASReach::AreasApart(int area1num, int area2num) const {
	const zxBounds &b1 = file->areas[area1num].bounds;
	const zxBounds &b2 = file->areas[area2num].bounds;
	for (int i = 0; i < 2; i++) {
		if (b1[0][i] > b2[1][i] + 2.0f || b1[1][i] < b2[0][i] - 2.0f) {
			return true;
		}
	}
	return false;
}

// The best meeting of one kind (floor or water) found so far.
struct reachCandidate_t {
	bool found = false;
	float dist = 99999.0f;
	float length = 0.0f;
	zxVec3 start = vec3_origin;
	zxVec3 end = vec3_origin;
	zxVec3 normal = vec3_origin;
	int edgeNum = 0;

	void Offer(float d, float l, const zxVec3 &s, const zxVec3 &e, const zxVec3 &n, int edge) {
		if (d < dist || (d < dist + 1.0f && l > length)) {
			found = true;
			dist = d;
			length = l;
			start = s;
			end = e;
			normal = n;
			edgeNum = edge;
		}
	}
};

// The height of the line from a (at position xa) to b (at xb) at position x.
static float HeightAt(const zxVec3 &a, float xa, const zxVec3 &b, float xb, float x) {
	if (xb == xa) {
		return a.z;
	}
	return a.z + (b.z - a.z) * (x - xa) / (xb - xa);
}

bool zxAASReach::Reachability_Step_Barrier_WaterJump_WalkOffLedge(int area1num, int area2num) {
	const zxAASSettings &settings = file->settings;
	if (!(AreaHasFloor(area1num) || AreaCanSwim(area1num)) || !(AreaHasFloor(area2num) || AreaCanSwim(area2num))) {
		return false;
	}
	if (AreasApart(area1num, area2num)) {
		return false;
	}
	const aasArea_t &area1 = file->areas[area1num];
	const aasArea_t &area2 = file->areas[area2num];
	if (area1.numFaces == 0) {
		return false;
	}
	const zxVec3 &up = settings.invGravityDir;
	reachCandidate_t floorBest;
	reachCandidate_t waterBest;
	for (int i = 0; i < area1.numFaces; i++) {
		const int floorFace1Num = file->faceIndex[area1.firstFace + i];
		const aasFace_t &face1 = file->faces[floorFace1Num < 0 ? -floorFace1Num : floorFace1Num];
		bool water = false;
		if (!(face1.flags & FACE_FLOOR)) {
			if (!AreaCanSwim(area1num)) {
				continue;
			}
			const int planeNum = face1.planeNum ^ (floorFace1Num >= 0 ? 1 : 0);
			if (planeNum >= file->planeList.Num() || file->planeList[planeNum].Normal() * up < settings.minFloorCos) {
				continue;
			}
			water = true;
		}
		for (int j = 0; j < face1.numEdges; j++) {
			const int edge1Num = file->edgeIndex[face1.firstEdge + j];
			const bool side1 = water ? ((edge1Num < 0) == (floorFace1Num < 0)) : (edge1Num < 0);
			const aasEdge_t &edge1 = file->edges[abs(edge1Num)];
			zxVec3 u1 = file->vertices[edge1.vertexNum[side1 ? 0 : 1]];
			zxVec3 u2 = file->vertices[edge1.vertexNum[side1 ? 1 : 0]];
			zxVec3 normal = (u2 - u1).Cross(up);
			normal.Normalize();
			const float dist = normal * u1;
			const zxVec3 orthogonal = up.Cross(normal);
			const float orthoLengthSqr = orthogonal * orthogonal;
			if (orthoLengthSqr == 0.0f) {
				continue; // an edge along gravity has no span
			}
			for (int k = 0; k < area2.numFaces; k++) {
				const int face2Num = file->faceIndex[area2.firstFace + k];
				const aasFace_t &face2 = file->faces[face2Num < 0 ? -face2Num : face2Num];
				if (!(face2.flags & FACE_FLOOR)) {
					continue;
				}
				for (int l = 0; l < face2.numEdges; l++) {
					const aasEdge_t &edge2 = file->edges[abs(file->edgeIndex[face2.firstEdge + l])];
					zxVec3 u3 = file->vertices[edge2.vertexNum[0]];
					zxVec3 u4 = file->vertices[edge2.vertexNum[1]];
					if (zxMath::Fabs(normal * u3 - dist) > REACH_EDGE_PLANE_EPSILON ||
						zxMath::Fabs(normal * u4 - dist) > REACH_EDGE_PLANE_EPSILON) {
						continue;
					}
					zxVec3 a1 = u1;
					zxVec3 a2 = u2;
					float x1 = (a1 * orthogonal) / orthoLengthSqr;
					float x2 = (a2 * orthogonal) / orthoLengthSqr;
					float x3 = (u3 * orthogonal) / orthoLengthSqr;
					float x4 = (u4 * orthogonal) / orthoLengthSqr;
					if (x2 < x1) {
						std::swap(a1, a2);
						std::swap(x1, x2);
					}
					if (x3 > x4) {
						std::swap(u3, u4);
						std::swap(x3, x4);
					}
					if (x2 <= x3 || x4 <= x1) {
						continue;
					}
					zxVec3 p1area1, p1area2, p2area1, p2area2;
					if (zxMath::Fabs(x1 - x3) < 0.5f && zxMath::Fabs(x2 - x4) < 0.5f) {
						p1area1 = a1;
						p1area2 = u3;
						p2area1 = a2;
						p2area2 = u4;
					} else {
						if (zxMath::Fabs(x1 - x3) < 0.1f) {
							p1area1 = a1;
							p1area2 = u3;
						} else if (x3 <= x1) {
							p1area1 = a1;
							p1area2 = zxVec3(a1.x, a1.y, HeightAt(u3, x3, u4, x4, x1));
						} else {
							p1area1 = zxVec3(u3.x, u3.y, HeightAt(a1, x1, a2, x2, x3));
							p1area2 = u3;
						}
						if (zxMath::Fabs(x2 - x4) < 0.1f) {
							p2area1 = a2;
							p2area2 = u4;
						} else if (x4 <= x2) {
							p2area1 = zxVec3(u4.x, u4.y, HeightAt(a1, x1, a2, x2, x4));
							p2area2 = u4;
						} else {
							p2area1 = a2;
							p2area2 = zxVec3(a2.x, a2.y, HeightAt(u3, x3, u4, x4, x2));
						}
					}
					const float dist1 = p1area2.z - p1area1.z;
					const float dist2 = p2area2.z - p2area1.z;
					zxVec3 start, end;
					float d;
					if (zxMath::Fabs(dist1 - dist2) < 1.0f) {
						start = (p1area1 + p2area1) * 0.5f;
						end = (p1area2 + p2area2) * 0.5f;
						d = dist1;
					} else if (dist1 < dist2) {
						start = p1area1;
						end = p1area2;
						d = dist1;
					} else {
						start = p2area1;
						end = p2area2;
						d = dist2;
					}
					const float length = (p2area2 - p1area2).Length();
					(water ? waterBest : floorBest).Offer(d, length, start, end, normal, edge1Num);
				}
			}
		}
	}

	const bool crouch = ((area1.flags | area2.flags) & AREA_CROUCH) != 0;
	const int edgeNum = floorBest.edgeNum;
	const zxVec3 &n = floorBest.normal;
	zxReachability *reach = nullptr;
	if (floorBest.found && floorBest.dist >= 0.0f && floorBest.dist < settings.maxStepHeight) {
		const unsigned short time = (area2.flags & AREA_CROUCH) ? TravelTime(static_cast<float>(settings.tt_startCrouching)) : 0;
		reach = NewReach<zxReachability_Walk>(TFL_WALK, area1num, area2num, floorBest.start + n * 0.1f,
											  floorBest.end + n * 0.5f, edgeNum, time);
	} else if (waterBest.found && (area1.flags & AREA_LIQUID) &&
			   waterBest.dist < settings.maxWaterJumpHeight + 24.0f && !crouch) {
		reach = NewReach<zxReachability_WaterJump>(TFL_WATERJUMP, area1num, area2num, waterBest.start,
												   waterBest.end + waterBest.normal * 15.0f, edgeNum,
												   TravelTime(static_cast<float>(settings.tt_waterJump)));
	} else if (floorBest.found && floorBest.dist > 0.0f && floorBest.dist < settings.maxBarrierHeight &&
			   (!waterBest.found || floorBest.dist - waterBest.dist < 16.0f) && !crouch) {
		reach = NewReach<zxReachability_BarrierJump>(TFL_BARRIERJUMP, area1num, area2num, floorBest.start + n * 0.1f,
													 floorBest.end + n * 0.5f, edgeNum,
													 TravelTime(static_cast<float>(settings.tt_barrierJump)));
	} else if (floorBest.found && floorBest.dist > -settings.maxStepHeight && floorBest.dist < 0.0f) {
		reach = NewReach<zxReachability_Walk>(TFL_WALK, area1num, area2num, floorBest.start + n * 0.1f,
											  floorBest.end + n * 0.5f, edgeNum, 1);
	} else if (floorBest.found && floorBest.dist < 0.0f &&
			   (settings.maxFallHeight == 0.0f || zxMath::Fabs(floorBest.dist) < settings.maxFallHeight)) {
		const zxVec3 landing = floorBest.end + n * 2.0f;
		int traceAreas[10];
		aasTrace_t trace;
		trace.maxAreas = 10;
		trace.areas = traceAreas;
		file->Trace(trace, zxVec3(landing.x, landing.y, floorBest.start.z), zxVec3(landing.x, landing.y, landing.z + 4.0f));
		bool throughPortal = false;
		for (int i = 0; i < trace.numAreas && i < 10; i++) {
			throughPortal |= AreaIsClusterPortal(traceAreas[i]);
		}
		if (trace.lastAreaNum != 0 && trace.fraction >= 1.0f && trace.lastAreaNum == area2num && !throughPortal) {
			const float time = static_cast<float>(settings.tt_startWalkOffLedge) +
							   zxMath::Fabs(floorBest.dist) * 50.0f / settings.gravityValue;
			reach = NewReach<zxReachability_WalkOffLedge>(TFL_WALKOFFLEDGE, area1num, area2num, floorBest.start,
														  landing, edgeNum, TravelTime(time));
		}
	}
	if (reach == nullptr) {
		return false;
	}
	AddReachabilityToArea(reach, area1num);
	return true;
}

void zxAASReach::Reachability_WalkOffLedge(int areaNum) {
	const zxAASSettings &settings = file->settings;
	if (!AreaHasFloor(areaNum) || AreaCanSwim(areaNum)) {
		return;
	}
	const aasArea_t &area = file->areas[areaNum];
	for (int i = 0; i < area.numFaces; i++) {
		const int faceNum = file->faceIndex[area.firstFace + i];
		const aasFace_t &face = file->faces[faceNum < 0 ? -faceNum : faceNum];
		if (!(face.flags & FACE_FLOOR)) {
			continue;
		}
		const int planeNum = face.planeNum ^ (faceNum < 0 ? 1 : 0);
		if (planeNum >= file->planeList.Num()) {
			continue;
		}
		for (int j = 0; j < face.numEdges; j++) {
			const int edgeNum = file->edgeIndex[face.firstEdge + j];
			const aasEdge_t &edge = file->edges[abs(edgeNum)];
			const int side = edgeNum < 0;
			const zxVec3 &u1 = file->vertices[edge.vertexNum[side]];
			const zxVec3 &u2 = file->vertices[edge.vertexNum[1 - side]];
			zxVec3 dir = file->planeList[planeNum].Normal().Cross(u2 - u1);
			dir.Normalize();
			const zxVec3 mid = (u1 + u2) * 0.5f;
			const zxVec3 end = mid + dir * 0.5f - settings.invGravityDir * (settings.maxFallHeight + 1.0f);
			int traceAreas[10];
			aasTrace_t trace;
			trace.maxAreas = 10;
			trace.areas = traceAreas;
			file->Trace(trace, mid, end);
			const int other = trace.lastAreaNum;
			if (other == 0 || other == areaNum || zxMath::Fabs(mid.z - trace.endpos.z) > settings.maxFallHeight ||
				(!AreaHasFloor(other) && !AreaCanSwim(other)) || ReachabilityExists(areaNum, other)) {
				continue;
			}
			bool throughPortal = false;
			for (int k = 0; k < trace.numAreas && k < 10; k++) {
				throughPortal |= AreaIsClusterPortal(traceAreas[k]);
			}
			if (throughPortal) {
				continue;
			}
			const float time = static_cast<float>(settings.tt_startWalkOffLedge) +
							   zxMath::Fabs(mid.z - trace.endpos.z) * 50.0f / settings.gravityValue;
			AddReachabilityToArea(NewReach<zxReachability_WalkOffLedge>(TFL_WALKOFFLEDGE, areaNum, other, mid,
																		trace.endpos, edgeNum, TravelTime(time)),
								  areaNum);
		}
	}
}

bool zxAASReach::Build(const zxMapFile *map, zxAASFileLocal *f) {
	mapFile = map;
	file = f;
	numReachabilities = 0;
	common->Printf("[Reachability]\n");
	file->DeleteReachabilities();
	FlagReachableAreas(file);

	const int n = file->areas.Num();
	for (int i = 1; i < n; i++) {
		if (!(file->areas[i].flags & AREA_REACHABLE_WALK)) {
			continue;
		}
		if (file->settings.allowSwimReachabilities) {
			Reachability_Swim(i);
		}
		Reachability_EqualFloorHeight(i);
	}
	if (n > 1) {
		int lastPercent = -1;
		for (int i = 1; i < n; i++) {
			if (file->areas[i].flags & AREA_REACHABLE_WALK) {
				for (int j = 0; j < n; j++) {
					// the bounds test first: it rejects most pairs without walking a list
					if (j == i || !(file->areas[j].flags & AREA_REACHABLE_WALK) || AreasApart(i, j) ||
						ReachabilityExists(i, j)) {
						continue;
					}
					Reachability_Step_Barrier_WaterJump_WalkOffLedge(i, j);
				}
			}
			const int percent = static_cast<int>(static_cast<int64_t>(i) * 100 / n);
			if (percent > lastPercent) {
				common->Printf("\r%6d%%", percent);
				lastPercent = percent;
			}
		}
		if (file->settings.allowFlyReachabilities) {
			for (int i = 1; i < n; i++) {
				Reachability_Fly(i);
			}
		}
	}
	file->LinkReversedReachability();
	common->Printf("\r%6d reachabilities\n", numReachabilities);
	return true;
}
