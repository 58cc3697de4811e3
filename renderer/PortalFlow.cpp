// Portal states and area connectivity: per area and connection kind a stamp, equal for
// areas joined through portals open to that kind, so that asking is one comparison.

#include "framework/Common.h"
#include "renderer/RenderLocal.h"
#include "zxlib/geometry/Winding.h"

// [SECTION] Connection stamps

void zxRenderWorldLocal::FloodConnectedAreas(portalArea_t *area, int portalAttributeIndex) {
	// An explicit stack: a hostile map's chain of areas must not exhaust the call stack.
	zxList<portalArea_t *> pending;
	pending.Append(area);
	while (pending.Num() > 0) {
		portalArea_t *a = pending[pending.Num() - 1];
		pending.RemoveIndex(pending.Num() - 1);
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
		doublePortals[i].blockingBits = PS_BLOCK_NONE;
	}
	for (int i = 0; i < numPortalAreas; i++) {
		for (int kind = 0; kind < NUM_PORTAL_ATTRIBUTES; kind++) {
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
		if (wb.IntersectsBounds(b)) {
			return i + 1;
		}
	}
	return 0;
}

int zxRenderWorldLocal::GetPortalState(qhandle_t portal) {
	if (portal == 0) {
		return 0;
	}
	if (portal < 1 || portal > numInterAreaPortals) {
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
	dp->blockingBits = blockingBits;
	if (dp->portals[1] != nullptr) {
		for (int kind = 0; kind < NUM_PORTAL_ATTRIBUTES; kind++) {
			if ((old ^ blockingBits) & (1 << kind)) {
				connectedAreaNum++;
				FloodConnectedAreas(&portalAreas[dp->portals[1]->intoArea], kind);
			}
		}
	}
}

bool zxRenderWorldLocal::AreasAreConnected(int areaNum1, int areaNum2, portalConnection_t connection) {
	if (areaNum1 == -1 || areaNum2 == -1) {
		return false;
	}
	if (areaNum1 < 0 || areaNum1 >= numPortalAreas || areaNum2 < 0 || areaNum2 >= numPortalAreas) {
		common->Error("zxRenderWorldLocal::AreAreasConnected: bad parms: %i, %i", areaNum1, areaNum2);
	}
	int kind = -1;
	for (int i = 0; i < NUM_PORTAL_ATTRIBUTES; i++) {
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
