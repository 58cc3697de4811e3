// The clusters of a compiled file. Each attempt floods clusters from the reachable areas
// through the links, stopping at portal areas; a portal that ends up joining anything but
// two clusters loses its portal bit and the attempt is made again.

#include <vector>

#include "aas/AASFileLocal.h"
#include "framework/Common.h"
#include "tools/compilers/aas/AASReach.h"

// Groups areas into clusters joined at portal areas and numbers the areas within each cluster.
// Build repeats DeleteClusters, CreatePortals, FindClusters and TestPortals until an attempt costs
// no portal its bit. Those bits in the area contents are what one attempt hands to the next; a
// failed attempt clears at least one, so the loop ends. An area's cluster is 0 while unassigned, a
// cluster number when positive and a negated portal number when negative. BuildSingleCluster
// bypasses portals and floods.
bool zxAASCluster::AreaReachable(int areaNum) const {
	return (file->areas[areaNum].flags & (AREA_REACHABLE_WALK | AREA_REACHABLE_FLY)) != 0;
}

bool zxAASCluster::AreaIsPortal(int areaNum) const {
	return (file->areas[areaNum].contents & AREACONTENTS_CLUSTERPORTAL) != 0;
}

// Counts the different ordinary areas across the faces of each portal area; with fewer than two
// there is nothing to separate. Faces onto areas 5, 5 and 0 leave one neighbour, so the bit goes.
// Bits are cleared in place, so a portal dropped here is an ordinary neighbour to areas tested
// later.
void zxAASCluster::RemoveInvalidPortals() {
	int numInvalid = 0;
	std::vector<int> open;
	for (int i = 0; i < file->areas.Num(); i++) {
		aasArea_t &area = file->areas[i];
		if (!(area.contents & AREACONTENTS_CLUSTERPORTAL)) {
			continue;
		}
		open.clear();
		for (int j = 0; j < area.numFaces; j++) {
			const int faceNum = file->faceIndex[area.firstFace + j];
			const aasFace_t &face = file->faces[faceNum < 0 ? -faceNum : faceNum];
			const int other = faceNum > 0 ? face.areas[1] : face.areas[0];
			if (other == 0 || AreaIsPortal(other)) {
				continue;
			}
			bool seen = false;
			for (const int o : open) {
				seen |= o == other;
			}
			if (!seen) {
				open.push_back(other);
			}
		}
		if (open.size() <= 1) {
			area.contents &= ~AREACONTENTS_CLUSTERPORTAL;
			numInvalid++;
		}
	}
	common->Printf("\r%6d invalid portals removed\n", numInvalid);
}

// The zero portal must already be in place: UpdatePortal searches from 1 and stores the negated
// index, and 0 would read as unassigned.
void zxAASCluster::CreatePortals() {
	for (int i = 1; i < file->areas.Num(); i++) {
		if (AreaIsPortal(i)) {
			aasPortal_t portal = {};
			portal.areaNum = static_cast<short>(i);
			file->portals.Append(portal);
		}
	}
}

void zxAASCluster::RemoveAreaClusterNumbers() {
	for (int i = 1; i < file->areas.Num(); i++) {
		file->areas[i].cluster = 0;
	}
}

// Attaches the portal to at most two clusters. Portal 3 reached from clusters 1 and 2 keeps that
// pair and its area gets cluster -3; reached from cluster 4 as well, it fails the attempt. The
// early return for a known cluster keeps the portal from being listed twice there.
bool zxAASCluster::UpdatePortal(int areaNum, int clusterNum) {
	int portalNum = 1;
	for (; portalNum < file->portals.Num(); portalNum++) {
		if (file->portals[portalNum].areaNum == areaNum) {
			break;
		}
	}
	if (portalNum >= file->portals.Num()) {
		common->Error("no portal for area %d", areaNum);
	}
	aasPortal_t &portal = file->portals[portalNum];
	if (portal.clusters[0] == clusterNum || portal.clusters[1] == clusterNum) {
		return true;
	}
	if (portal.clusters[0] == 0) {
		portal.clusters[0] = static_cast<short>(clusterNum);
	} else if (portal.clusters[1] == 0) {
		portal.clusters[1] = static_cast<short>(clusterNum);
	} else {
		// a third cluster reaches it
		file->areas[areaNum].contents &= ~AREACONTENTS_CLUSTERPORTAL;
		return false;
	}
	file->areas[areaNum].cluster = static_cast<short>(-portalNum);
	file->portalIndex.Append(portalNum);
	file->clusters[clusterNum].numPortals++;
	return true;
}

bool zxAASCluster::FloodClusterAreas(int startArea, int clusterNum) {
	// Depth first with the areas waiting their turn on a stack, in the order a recursion
	// would enter them: a cluster of a big map holds thousands of areas.
	std::vector<int> todo;
	todo.push_back(startArea);
	std::vector<int> next;
	while (!todo.empty()) {
		const int areaNum = todo.back();
		todo.pop_back();
		aasArea_t &area = file->areas[areaNum];
		// An area can wait on the stack several times; its later turns end here.
		if (area.cluster > 0) {
			if (area.cluster == clusterNum) {
				continue;
			}
			common->Error("cluster %d touched cluster %d at area %d\r\n", clusterNum, area.cluster, areaNum);
		}
		if (area.contents & AREACONTENTS_CLUSTERPORTAL) {
			if (!UpdatePortal(areaNum, clusterNum)) {
				return false;
			}
			continue;
		}
		area.cluster = static_cast<short>(clusterNum);
		next.clear();
		if (!noFaceFlood) {
			for (int i = 0; i < area.numFaces; i++) {
				const int faceNum = file->faceIndex[area.firstFace + i];
				const aasFace_t &face = file->faces[faceNum < 0 ? -faceNum : faceNum];
				const int other = face.areas[0] == areaNum ? face.areas[1] : face.areas[0];
				if (other != 0) {
					next.push_back(other);
				}
			}
		}
		for (const zxReachability *reach = area.reach; reach != nullptr; reach = reach->next) {
			next.push_back(reach->toAreaNum);
		}
		// Links are followed backwards too, so a one-way link puts both ends in one cluster.
		// Otherwise a flood starting at the far end would leave the near end out, and the near
		// end's own flood would then run into this cluster and raise the error above.
		for (const zxReachability *reach = area.rev_reach; reach != nullptr; reach = reach->rev_next) {
			next.push_back(reach->fromAreaNum);
		}
		for (auto it = next.rbegin(); it != next.rend(); ++it) {
			todo.push_back(*it);
		}
	}
	return true;
}

// Numbers reachable areas first, so they hold 0 to numReachableAreas - 1. With three reachable
// areas, one reachable portal and two unreachable areas, the areas get 0 to 2, the portal 3 and
// the rest 4 and 5. A portal's area has a negative cluster, so the first loop passes it by; it
// gets a separate number for each of its two clusters.
void zxAASCluster::NumberClusterAreas(int clusterNum) {
	aasCluster_t &cluster = file->clusters[clusterNum];
	cluster.numAreas = 0;
	cluster.numReachableAreas = 0;
	const int n = file->areas.Num();
	for (int pass = 0; pass < 2; pass++) {
		const bool reachable = pass == 0;
		for (int i = 1; i < n; i++) {
			if (file->areas[i].cluster == clusterNum && AreaReachable(i) == reachable) {
				file->areas[i].clusterAreaNum = static_cast<short>(cluster.numAreas++);
				cluster.numReachableAreas += reachable;
			}
		}
		for (int i = 0; i < cluster.numPortals; i++) {
			aasPortal_t &portal = file->portals[file->portalIndex[cluster.firstPortal + i]];
			if (AreaReachable(portal.areaNum) != reachable) {
				continue;
			}
			portal.clusterAreaNum[portal.clusters[0] == clusterNum ? 0 : 1] = static_cast<short>(cluster.numAreas++);
			cluster.numReachableAreas += reachable;
		}
	}
}

bool zxAASCluster::FindClusters() {
	RemoveAreaClusterNumbers();
	for (int i = 1; i < file->areas.Num(); i++) {
		const aasArea_t &area = file->areas[i];
		if (area.cluster != 0 || (noFaceFlood && !AreaReachable(i)) || AreaIsPortal(i)) {
			continue;
		}
		aasCluster_t cluster = {};
		// Taken before the flood: UpdatePortal appends to portalIndex for this cluster alone until
		// the flood ends, so its portals form one run from here.
		cluster.firstPortal = file->portalIndex.Num();
		const int clusterNum = file->clusters.Append(cluster);
		if (!FloodClusterAreas(i, clusterNum)) {
			return false;
		}
		NumberClusterAreas(clusterNum);
	}
	return true;
}

bool zxAASCluster::TestPortals() {
	bool ok = true;
	for (int i = 1; i < file->portals.Num(); i++) {
		aasPortal_t &portal = file->portals[i];
		aasArea_t &area = file->areas[portal.areaNum];
		if (!(area.contents & AREACONTENTS_CLUSTERPORTAL)) {
			continue;
		}
		// next to an area that was a portal in this attempt and lost its bit
		bool nextToLostPortal = false;
		for (const zxReachability *r = area.reach; r != nullptr && !nextToLostPortal; r = r->next) {
			nextToLostPortal = !AreaIsPortal(r->toAreaNum) && file->areas[r->toAreaNum].cluster < 0;
		}
		for (const zxReachability *r = area.rev_reach; r != nullptr && !nextToLostPortal; r = r->rev_next) {
			nextToLostPortal = !AreaIsPortal(r->fromAreaNum) && file->areas[r->fromAreaNum].cluster < 0;
		}
		// Judgement waits, since the next attempt floods through the lost neighbour and may bring
		// this portal its second cluster. That loss has already made the result false, so skipping
		// cannot end the loop early.
		if (nextToLostPortal) {
			continue;
		}
		if (portal.clusters[0] == 0 || portal.clusters[1] == 0) {
			area.contents &= ~AREACONTENTS_CLUSTERPORTAL;
			ok = false;
			continue;
		}
		for (const zxReachability *r = area.reach; r != nullptr; r = r->next) {
			aasArea_t &to = file->areas[r->toAreaNum];
			if (!(to.contents & AREACONTENTS_CLUSTERPORTAL)) {
				continue;
			}
			if (to.cluster > 0) {
				to.contents &= ~AREACONTENTS_CLUSTERPORTAL;
				ok = false;
				continue;
			}
			const int otherNum = -to.cluster;
			const aasPortal_t &other = file->portals[otherNum < file->portals.Num() ? otherNum : 0];
			const auto joins = [&](int c) { return c == portal.clusters[0] || c == portal.clusters[1]; };
			// A link between portals must stay within the clusters both touch. If this portal
			// joins 1 and 2 and the linked one joins 2 and 3, cluster 3 is foreign here and the
			// linked one loses its bit.
			if (!joins(other.clusters[0]) || !joins(other.clusters[1])) {
				to.contents &= ~AREACONTENTS_CLUSTERPORTAL;
				ok = false;
			}
		}
	}
	return ok;
}

void zxAASCluster::PrintClusters() const {
	common->Printf("%6d clusters\n", file->clusters.Num());
	for (int i = 0; i < file->clusters.Num(); i++) {
		common->Printf("%6d reachable areas in cluster %d\n", file->clusters[i].numReachableAreas, i);
	}
	file->ReportRoutingEfficiency();
}

bool zxAASCluster::Build(zxAASFileLocal *f) {
	common->Printf("[Clustering]\n");
	file = f;
	noFaceFlood = true;
	RemoveInvalidPortals();
	for (;;) {
		file->DeleteClusters();
		CreatePortals();
		common->Printf("\r%6d", file->portals.Num());
		if (FindClusters() && TestPortals()) {
			break;
		}
	}
	common->Printf("\r%6d portals\n", file->portals.Num());
	PrintClusters();
	return true;
}

bool zxAASCluster::BuildSingleCluster(zxAASFileLocal *f) {
	common->Printf("[Clustering]\n");
	file = f;
	file->DeleteClusters();
	aasCluster_t cluster = {};
	const int clusterNum = file->clusters.Num();
	// Reachable areas are numbered first, as in NumberClusterAreas, but area 0 is counted as well.
	// The cluster is appended after the counting, at the index already given to the areas.
	for (const bool reachable : { true, false }) {
		for (int i = 0; i < file->areas.Num(); i++) {
			aasArea_t &area = file->areas[i];
			area.cluster = static_cast<short>(clusterNum);
			if (AreaReachable(i) == reachable) {
				area.clusterAreaNum = static_cast<short>(cluster.numAreas++);
				cluster.numReachableAreas += reachable;
			}
		}
	}
	file->clusters.Append(cluster);
	common->Printf("%6d portals\n", file->portals.Num());
	PrintClusters();
	return true;
}
