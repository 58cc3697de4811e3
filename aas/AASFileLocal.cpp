// The navigation file's life cycle: construction, release of its reachabilities, the
// reversed links, the finished areas and the size and routing reports.

#include "aas/AASFileLocal.h"

#include "framework/Common.h"

zxAASFileLocal::zxAASFileLocal() {
	crc = 0;
	// Big maps hold many thousands of records: grow seldom.
	planeList.SetGranularity(4096);
	vertices.SetGranularity(4096);
	edges.SetGranularity(4096);
	edgeIndex.SetGranularity(4096);
	faces.SetGranularity(1024);
	faceIndex.SetGranularity(4096);
	areas.SetGranularity(1024);
	nodes.SetGranularity(1024);
	portals.SetGranularity(1024);
	portalIndex.SetGranularity(4096);
	clusters.SetGranularity(1024);
}

zxAASFileLocal::~zxAASFileLocal() {
	// Deletion has to come first: the records hang from the list heads in areas, and Clear drops
	// those heads without freeing what they point to.
	DeleteReachabilities();
	Clear();
}

void zxAASFileLocal::FreeReachability(zxReachability *reach) {
	// Records carry no virtual destructor: the travel type tells the kind.
	if (reach->travelType == TFL_SPECIAL) {
		// The dictionary is destroyed only when the record is deleted as its real type, so a
		// record's travelType must not change to or from TFL_SPECIAL once it exists.
		delete static_cast<zxReachability_Special *>(reach);
	} else {
		delete reach;
	}
}

void zxAASFileLocal::Clear() {
	planeList.Clear();
	vertices.Clear();
	edges.Clear();
	edgeIndex.Clear();
	faces.Clear();
	faceIndex.Clear();
	areas.Clear();
	nodes.Clear();
	portals.Clear();
	portalIndex.Clear();
	clusters.Clear();
}

void zxAASFileLocal::DeleteReachabilities() {
	for (int i = 0; i < areas.Num(); i++) {
		zxReachability *next;
		for (zxReachability *reach = areas[i].reach; reach != nullptr; reach = next) {
			// Read before the record is freed. The reversed lists thread the same records, so
			// their heads are only reset below.
			next = reach->next;
			FreeReachability(reach);
		}
		areas[i].reach = nullptr;
		areas[i].rev_reach = nullptr;
	}
}

void zxAASFileLocal::DeleteClusters() {
	portals.Clear();
	portalIndex.Clear();
	clusters.Clear();
	// The next real portal and cluster get number 1. portalIndex has no placeholder and stays
	// empty; the areas keep their old cluster and clusterAreaNum values.
	portals.Append(aasPortal_t());
	clusters.Append(aasCluster_t());
}

void zxAASFileLocal::LinkReversedReachability() {
	for (int i = 0; i < areas.Num(); i++) {
		for (zxReachability *reach = areas[i].reach; reach != nullptr; reach = reach->next) {
			aasArea_t &to = areas[reach->toAreaNum];
			// Pushes at the front. A second run over heads already set would close a loop: a lone
			// record would get itself as rev_next.
			reach->rev_next = to.rev_reach;
			to.rev_reach = reach;
		}
	}
}

void zxAASFileLocal::FinishAreas() {
	for (int i = 0; i < areas.Num(); i++) {
		// The centre is the goal point from AreaReachableGoal, not the result of AreaCenter.
		areas[i].center = AreaReachableGoal(i);
		areas[i].bounds = AreaBounds(i);
	}
}

int zxAASFileLocal::NumReachabilities() const {
	int num = 0;
	for (int i = 0; i < areas.Num(); i++) {
		for (const zxReachability *reach = areas[i].reach; reach != nullptr; reach = reach->next) {
			num++;
		}
	}
	return num;
}

int zxAASFileLocal::MemorySize() const {
	size_t size = planeList.Size() + vertices.Size() + edges.Size() + edgeIndex.Size() + faces.Size() +
				  faceIndex.Size() + areas.Size() + nodes.Size() + portals.Size() + portalIndex.Size() +
				  clusters.Size();
	size += static_cast<size_t>(NumReachabilities()) * sizeof(zxReachability);
	return static_cast<int>(size);
}

void zxAASFileLocal::ReportRoutingEfficiency() const {
	// The estimate wraps like 32-bit arithmetic on huge files; unsigned keeps that defined.
	uint32_t numReachableAreas = 0;
	uint32_t total = 0;
	for (int i = 0; i < clusters.Num(); i++) {
		const uint32_t n = static_cast<uint32_t>(clusters[i].numReachableAreas);
		numReachableAreas += n;
		total += n * n;
	}
	// With 100 and 200 reachable areas in two clusters and 5 portals (the placeholder counts too),
	// total is 10000 + 40000 + 300 * 5 = 51500; times 3 and shifted right by 10, this prints 150
	// KB.
	total += numReachableAreas * static_cast<uint32_t>(portals.Num());
	common->Printf("%6d reachable areas\n", static_cast<int>(numReachableAreas));
	common->Printf("%6d reachabilities\n", NumReachabilities());
	common->Printf("%6d KB max routing cache\n", static_cast<int>(total * 3u) >> 10);
}

void zxAASFileLocal::PrintInfo() const {
	common->Printf("%6d KB file size\n", MemorySize() >> 10);
	common->Printf("%6d areas\n", areas.Num());
	common->Printf("%6d max tree depth\n", MaxTreeDepth());
	ReportRoutingEfficiency();
}
