// The ledge subdivision and its debug map.
// STAND-IN until the ledge subdivision: neither splits nor writes anything.

#include "tools/compilers/aas/AASBuild.h"

void zxAASBuild::LedgeSubdivision(zxBrushBSP &) {
	numLedgeSubdivisions = 0;
	ledgeList.Clear();
}

void zxAASBuild::WriteLedgeMap(const zxStr &, const zxStr &) {}
