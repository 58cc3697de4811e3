#ifndef NORV_TESTS_TOOLS_AAS_AASBSPCHECKS_H
#define NORV_TESTS_TOOLS_AAS_AASBSPCHECKS_H

// Walks and checks of a brush BSP shared by its tests and fuzz target.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "aas/AASFile.h"
#include "tools/compilers/aas/BrushBSP.h"
#include "zxlib/MapFile.h"

inline bool IsLeaf(const zxBrushBSPNode *n) { return !n->GetChild(0) && !n->GetChild(1); }

// Settings with up along +z and the usual floor slope.
inline zxAASSettings UpSettings() {
	zxAASSettings settings;
	settings.invGravityDir = zxVec3(0, 0, 1);
	settings.minFloorCos = 0.7f;
	return settings;
}

// The tree of the brushes (contents compared whole), portalised and without its outside, the
// flood starting from a player at origin; false on a leak.
inline bool BuildFloodedTree(zxBrushBSP &bsp, zxBrushList brushes, const zxVec3 &origin) {
	const auto same = [](const zxBrush *b1, const zxBrush *b2) { return b1->GetContents() == b2->GetContents(); };
	bsp.Build(brushes, AREACONTENTS_SOLID, same, same);
	bsp.Portalize();
	zxMapFile map;
	map.AddEntity(new zxMapEntity);
	map.GetEntity(0)->epairs.Set("classname", "worldspawn");
	zxMapEntity *player = new zxMapEntity;
	player->epairs.Set("classname", "info_player_start");
	player->epairs.SetVector("origin", origin);
	map.AddEntity(player);
	zxStrList classes;
	classes.Append("info_player_start");
	return bsp.RemoveOutside(&map, AREACONTENTS_SOLID, classes);
}

// Leaves in tree order, each once.
inline std::vector<zxBrushBSPNode *> TreeLeaves(const zxBrushBSP &bsp) {
	std::vector<zxBrushBSPNode *> leaves, stack;
	if (bsp.GetRootNode()) {
		stack.push_back(bsp.GetRootNode());
	}
	while (!stack.empty()) {
		zxBrushBSPNode *n = stack.back();
		stack.pop_back();
		if (IsLeaf(n)) {
			if (std::find(leaves.begin(), leaves.end(), n) == leaves.end()) {
				leaves.push_back(n);
			}
			continue;
		}
		for (int i = 1; i >= 0; i--) {
			if (n->GetChild(i)) {
				stack.push_back(n->GetChild(i));
			}
		}
	}
	return leaves;
}

inline std::vector<zxBrushBSPPortal *> PortalsOf(const zxBrushBSPNode *n) {
	std::vector<zxBrushBSPPortal *> portals;
	for (zxBrushBSPPortal *p = n->GetPortals(); p && portals.size() < 1000000; p = p->NextOf(n)) {
		portals.push_back(p);
	}
	return portals;
}

inline zxBrushBSPNode *LeafAt(const zxBrushBSP &bsp, const zxVec3 &point) {
	zxBrushBSPNode *n = bsp.GetRootNode();
	while (n && !IsLeaf(n)) {
		n = n->GetChild(n->GetPlane().Distance(point) >= 0.0f ? 0 : 1);
	}
	return n;
}

// "" when every portal of the leaves and the outside node is in exactly its two nodes'
// chains, once each; else what is wrong.
inline std::string PortalLinkFault(const zxBrushBSP &bsp) {
	std::vector<zxBrushBSPNode *> nodes = TreeLeaves(bsp);
	if (bsp.GetOutsideNode()) {
		nodes.push_back(bsp.GetOutsideNode());
	}
	std::map<const zxBrushBSPPortal *, int> seen;
	for (const zxBrushBSPNode *n : nodes) {
		for (const zxBrushBSPPortal *p : PortalsOf(n)) {
			if (p->GetNode(0) != n && p->GetNode(1) != n) {
				return "a portal in the chain of a node it does not bound";
			}
			seen[p]++;
		}
	}
	for (const auto &s : seen) {
		const zxBrushBSPNode *a = s.first->GetNode(0);
		const zxBrushBSPNode *b = s.first->GetNode(1);
		if (!a || !b || a == b) {
			return "a portal without two nodes";
		}
		if (s.second != 2 || std::find(nodes.begin(), nodes.end(), a) == nodes.end() ||
			std::find(nodes.begin(), nodes.end(), b) == nodes.end()) {
			return "a portal not in exactly its two nodes' chains";
		}
	}
	return "";
}

#endif
