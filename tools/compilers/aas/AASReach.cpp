// STAND-IN: see AASReach.h.

#include "tools/compilers/aas/AASReach.h"

#include "aas/AASFileEdit.h"

// Both builders delete what the file held and succeed without building anything in its place.
bool zxAASReach::Build(const zxMapFile *, zxAASFileLocal *file) {
	file->DeleteReachabilities();
	return true;
}

bool zxAASCluster::Build(zxAASFileLocal *file) {
	file->DeleteClusters();
	return true;
}
