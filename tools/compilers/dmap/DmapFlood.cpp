// The entity flood through the tree portals, the leak report and its line file, the fill of
// every leaf no entity reached, the sides' visible hulls, and the areas with the portals
// between them.

#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/Common.h"
#include "framework/DeclManager.h"
#include "framework/FileSystem.h"
#include "renderer/Material.h"
#include "tools/compilers/dmap/Dmap.h"

namespace {

const float HULL_EPSILON = 0.1f;

// Summed over all entities of one FloodEntities call, while c_areaFloods starts again for each
// area.
int c_floodedleafs = 0;
int c_areaFloods = 0;

// Every leaf below the node, front subtree first.
template <typename Visit> void ForEachLeaf(node_t *head, Visit visit) {
	std::vector<node_t *> stack;
	stack.push_back(head);
	while (!stack.empty()) {
		node_t *node = stack.back();
		stack.pop_back();
		if (node->planenum == -1) {
			visit(node);
			continue;
		}
		stack.push_back(node->children[1]);
		stack.push_back(node->children[0]);
	}
}

// Visits the node and then, depth first in chain order, every node across its portals that
// enter() lets in; enter() marks what it lets in. cross() may refuse a portal.
template <typename Enter, typename Cross> void FloodFrom(node_t *start, Enter enter, Cross cross) {
	// A frame remembers where to resume in a node's portal chain, which gives the visiting order a
	// recursive flood would have.
	struct frame_t {
		node_t *node;
		uPortal_t *portal; // the next to look across
	};
	if (!enter(start, nullptr)) {
		return;
	}
	std::vector<frame_t> stack;
	stack.push_back({ start, start->portals });
	while (!stack.empty()) {
		frame_t &top = stack.back();
		uPortal_t *p = top.portal;
		if (p == nullptr) {
			stack.pop_back();
			continue;
		}
		node_t *from = top.node;
		// Advanced before anything is pushed, since a push can move the vector's storage and leave
		// top dangling. For the same reason the node is held in a local.
		top.portal = NextPortal(p, from);
		if (!cross(p, from)) {
			continue;
		}
		node_t *other = OtherNode(p, from);
		// Because enter() marks the node and refuses marked ones, loops of leaves end and each
		// node is expanded once.
		if (enter(other, from)) {
			stack.push_back({ other, other->portals });
		}
	}
}

// Numbers the leaves by steps from the start: 1 for the entity's leaf, 2 for the next one along
// the path, and so on. The flood goes depth first and does not renumber, so a direct neighbour of
// the start can hold 5 if a detour reached it earlier. The outside node is numbered like a leaf,
// and a nonzero value there means a leak.
void FloodPortals(node_t *start, int dist) {
	FloodFrom(
		start,
		[dist](node_t *node, const node_t *from) {
			if (node->occupied != 0 || node->opaque) {
				return false;
			}
			c_floodedleafs++;
			node->occupied = from == nullptr ? dist : from->occupied + 1;
			return true;
		},
		[](const uPortal_t *, const node_t *) { return true; });
}

bool PlaceOccupant(node_t *headnode, const zxVec3 &origin, uEntity_t *occupant) {
	node_t *node = headnode;
	while (node->planenum != -1) {
		const float d = dmapGlobals.mapPlanes[node->planenum].Distance(origin);
		// A point exactly on the plane goes to the front.
		node = d >= 0.0f ? node->children[0] : node->children[1];
	}
	if (node->opaque) {
		return false;
	}
	// If several entities share a leaf, the last one placed is the occupant. When an earlier flood
	// already reached the leaf, the flood below stops at once and the old number stays, but the
	// entity still counts as being in the open.
	node->occupant = occupant;
	FloodPortals(node, 1);
	return true;
}

bool PortalPassable(const uPortal_t *p) {
	if (p->onnode == nullptr) {
		// to the outside node
		return false;
	}
	// Areas are a property of leaves, so a portal that still touches a split node means the tree
	// was not fully portalized.
	if (p->nodes[0]->planenum != -1 || p->nodes[1]->planenum != -1) {
		common->Error("Portal_EntityFlood: not a leaf");
	}
	return !p->nodes[0]->opaque && !p->nodes[1]->opaque;
}

// Depends on the visible hulls, because FindSideForPortal ignores a side without one.
// ClipSidesByTree therefore has to run before the areas are flooded.
void FloodAreasFrom(node_t *start, int area) {
	FloodFrom(
		start,
		[area](node_t *node, const node_t *) {
			if (node->area != -1 || node->opaque) {
				return false;
			}
			c_areaFloods++;
			node->area = area;
			return true;
		},
		// areas never flood through an area portal
		[](const uPortal_t *p, const node_t *) { return PortalPassable(p) && FindSideForPortal(p) == nullptr; });
}

void FindInterAreaPortals(node_t *headnode) {
	ForEachLeaf(headnode, [](node_t *node) {
		if (node->opaque) {
			return;
		}
		for (const uPortal_t *p = node->portals; p != nullptr; p = NextPortal(p, node)) {
			const node_t *other = OtherNode(p, node);
			// each pair once, from the lower area
			if (p->onnode == nullptr || other->opaque || other->area <= node->area) {
				continue;
			}
			side_t *side = FindSideForPortal(p);
			// The area flood would have joined these two leaves had it found no side here, so a
			// miss now means the result changed since. FindSideForPortal can cause that itself, as
			// it drops hulls.
			if (side == nullptr) {
				common->Warning("FindSideForPortal failed at %s", p->winding->GetCenter().ToString(2));
				continue;
			}
			if (side->visibleHull == nullptr) {
				continue;
			}
			const int a0 = p->nodes[0]->area;
			const int a1 = p->nodes[1]->area;
			bool known = false;
			for (int i = 0; i < numInterAreaPortals && !known; i++) {
				const interAreaPortal_t &iap = interAreaPortals[i];
				// The tree may cut one side into several portals, and these make a single entry
				// per side and pair of areas, whichever way round the areas come.
				known = iap.side == side && ((iap.area0 == a0 && iap.area1 == a1) || (iap.area0 == a1 && iap.area1 == a0));
			}
			if (known) {
				continue;
			}
			if (numInterAreaPortals == MAX_INTER_AREA_PORTALS) {
				common->Error("MAX_INTER_AREA_PORTALS");
			}
			interAreaPortal_t &iap = interAreaPortals[numInterAreaPortals++];
			// Keeps the order of the areas tied to the way the side faces. If node and side are
			// both on plane 6 the portal's order holds; if the side is on plane 7, the opposite
			// one, the areas are swapped.
			if (side->planenum == p->onnode->planenum) {
				iap.area0 = a0;
				iap.area1 = a1;
			} else {
				iap.area0 = a1;
				iap.area1 = a0;
			}
			iap.side = side;
		}
	});
}

} // namespace

// True when at least one entity stood in an open leaf and no flood reached the outside node.
// Filling makes sense only then, since FillOutside closes whatever was not reached.
bool FloodEntities(tree_t *tree) {
	common->Printf("--- FloodEntities ---\n");
	node_t *headnode = tree->headnode;
	bool inside = false;
	bool errorShown = false;
	// The leaves are not reset here, so they must arrive with occupied at 0; a leaf with an old
	// number would stop the flood.
	tree->outside_node.occupied = 0;
	c_floodedleafs = 0;
	// Entity 0 is the world, which fills the map and has no place in it.
	for (int i = 1; i < dmapGlobals.num_entities; i++) {
		uEntity_t *ent = &dmapGlobals.uEntities[i];
		const zxDict &epairs = ent->mapEntity->epairs;
		zxVec3 origin;
		if (!epairs.GetVector("origin", "", origin)) {
			continue;
		}
		if (epairs.FindKey("noFlood") != nullptr) {
			continue;
		}
		const char *classname = epairs.GetString("classname", "");
		if (strcmp(classname, "light") == 0) {
			// such lights may stand outside the world
			if (epairs.GetString("light_start", "")[0] != '\0') {
				continue;
			}
			const char *texture = epairs.GetString("texture", "");
			if (texture[0] != '\0') {
				const zxMaterial *mat = declManager->FindMaterial(texture);
				if (mat != nullptr && mat->IsFogLight()) {
					continue;
				}
			}
		}
		if (PlaceOccupant(headnode, origin, ent)) {
			inside = true;
		}
		// Tested after each placement, so the entity named is the one whose flood first got out.
		// The remaining entities are still placed.
		if (tree->outside_node.occupied != 0 && !errorShown) {
			errorShown = true;
			common->Printf("Leak on entity # %d\n", i);
			common->Printf("Entity classname was: %s\n", classname);
			common->Printf("Entity name was: %s\n", epairs.GetString("name", ""));
			common->Printf("Entity origin is: %f %f %f\n\n\n", origin.x, origin.y, origin.z);
		}
	}
	common->Printf("%5i flooded leafs\n", c_floodedleafs);
	if (!inside) {
		common->Printf("no entities in open -- no filling\n");
		return false;
	}
	if (tree->outside_node.occupied != 0) {
		common->Printf("entity reached from outside -- no filling\n");
		return false;
	}
	return true;
}

void FillOutside(uEntity_t *e) {
	common->Printf("--- FillOutside ---\n");
	int solid = 0;
	int filled = 0;
	int inside = 0;
	ForEachLeaf(e->tree->headnode, [&](node_t *node) {
		// Must follow a successful FloodEntities on this tree: with no leaf occupied, the last
		// branch would turn every open leaf solid. Filled leaves then act like solid ones, so
		// ClipSidesByTree drops the side pieces that lie in them.
		if (node->occupied != 0) {
			inside++;
		} else if (node->opaque) {
			solid++;
		} else {
			node->opaque = true;
			filled++;
		}
	});
	common->Printf("%5i solid leafs\n", solid);
	common->Printf("%5i leafs filled\n", filled);
	common->Printf("%5i inside leafs\n", inside);
}

void LeakFile(tree_t *tree) {
	if (tree->outside_node.occupied == 0) {
		return;
	}
	common->Printf("--- LeakFile ---\n");
	const zxStr filename = zxStr::Format("%s.lin", dmapGlobals.mapFileBase);
	const zxStr ospath = fileSystem->RelativePathToOSPath(filename.c_str(), "fs_devpath");
	// a save folder that holds no maps yet still gets the file
	fileSystem->CreateOSPath(ospath.c_str());
	FILE *linefile = fopen(ospath.c_str(), "w");
	if (linefile == nullptr) {
		common->Error("Couldn't open %s\n", filename.c_str());
	}

	// down the flood distances, from the outside to the entity
	int count = 0;
	const node_t *node = &tree->outside_node;
	// Each step moves to the neighbour with the lowest number, so the number falls every time and
	// the walk ends. From an outside node at 5 with neighbours 4 and 2 it goes to 2, then to the
	// leaf numbered 1, where the entity stands.
	while (node->occupied > 1) {
		int next = node->occupied;
		const node_t *nextnode = nullptr;
		const uPortal_t *nextportal = nullptr;
		for (const uPortal_t *p = node->portals; p != nullptr; p = NextPortal(p, node)) {
			const node_t *other = OtherNode(p, node);
			if (other->occupied != 0 && other->occupied < next) {
				nextnode = other;
				nextportal = p;
				next = other->occupied;
			}
		}
		if (nextnode == nullptr) {
			break;
		}
		node = nextnode;
		// The centre of the portal keeps the line going through the openings between leaves.
		const zxVec3 mid = nextportal->winding->GetCenter();
		fprintf(linefile, "%f %f %f\n", mid[0], mid[1], mid[2]);
		count++;
	}
	zxVec3 origin(0.0f, 0.0f, 0.0f);
	// The line ends at the entity itself, or at 0 0 0 if the walk broke off in a leaf without an
	// occupant.
	if (node->occupant != nullptr) {
		node->occupant->mapEntity->epairs.GetVector("origin", "", origin);
	}
	fprintf(linefile, "%f %f %f\n", origin[0], origin[1], origin[2]);
	count++;
	common->Printf("%5i point linefile\n", count);
	fclose(linefile);
}

// Finds the part of each side that borders open space: a copy of its winding is pushed down the
// tree, pieces in opaque leaves are dropped, and the rest are joined into one convex hull. A side
// buried wholly in solid ends with no hull. The stack owns its windings, and each one popped is
// passed on, kept as the hull or deleted.
void ClipSidesByTree(uEntity_t *e) {
	common->VerbosePrintf("----- ClipSidesByTree -----\n");
	struct pending_t {
		zxWinding *w;
		node_t *node;
	};
	std::vector<pending_t> stack;
	for (const primitive_t *prim = e->primitives; prim != nullptr; prim = prim->next) {
		uBrush_t *b = prim->brush;
		for (int i = 0; b != nullptr && i < b->numsides; i++) {
			side_t *side = &b->sides[i];
			if (side->winding == nullptr) {
				continue;
			}
			// A hull from an earlier pass over another tree must go, or new pieces would be merged
			// into it.
			delete side->visibleHull;
			side->visibleHull = nullptr;
			const zxVec3 &normal = dmapGlobals.mapPlanes[side->planenum].Normal();
			stack.push_back({ side->winding->Copy(), e->tree->headnode });
			while (!stack.empty()) {
				const pending_t top = stack.back();
				stack.pop_back();
				node_t *node = top.node;
				if (node->planenum == -1) {
					if (node->opaque) {
						delete top.w;
					} else if (side->visibleHull == nullptr) {
						side->visibleHull = top.w;
					} else {
						// The hull also covers gaps between pieces: parts spanning 0 to 10 and 30
						// to 40 along a side give one hull from 0 to 40.
						side->visibleHull->AddToConvexHull(top.w, normal, HULL_EPSILON);
						delete top.w;
					}
					continue;
				}
				// a side on the node's plane lies on its front, on the opposite plane on its back
				if (side->planenum == node->planenum) {
					stack.push_back({ top.w, node->children[0] });
					continue;
				}
				if (side->planenum == (node->planenum ^ 1)) {
					stack.push_back({ top.w, node->children[1] });
					continue;
				}
				zxWinding *front = nullptr;
				zxWinding *back = nullptr;
				top.w->Split(dmapGlobals.mapPlanes[node->planenum], HULL_EPSILON, &front, &back);
				delete top.w;
				if (back != nullptr) {
					stack.push_back({ back, node->children[1] });
				}
				if (front != nullptr) {
					stack.push_back({ front, node->children[0] });
				}
			}
			// Even without clipping, a side that no open leaf touched stays without a hull; the
			// others get their full winding back.
			if (side->visibleHull != nullptr && dmapGlobals.noClipSides) {
				delete side->visibleHull;
				side->visibleHull = side->winding->Copy();
			}
		}
	}
}

// Looks through the brushes of both leaves for a visible area-portal side on the portal's plane,
// facing either way. It also changes the brush: its other area-portal sides lose their hulls, so
// later calls no longer find them and the order of calls can matter.
side_t *FindSideForPortal(const uPortal_t *p) {
	if (p->onnode == nullptr) {
		return nullptr;
	}
	for (int j = 0; j < 2; j++) {
		for (const uBrush_t *b = p->nodes[j]->brushlist; b != nullptr; b = b->next) {
			if ((b->contents & CONTENTS_AREAPORTAL) == 0) {
				continue;
			}
			// The leaf lists hold pieces of brushes, while the visible hulls belong to the sides
			// of the brush as it was loaded.
			uBrush_t *orig = b->original;
			for (int i = 0; i < orig->numsides; i++) {
				side_t *s = &orig->sides[i];
				if (s->visibleHull == nullptr || !MaterialIsAreaPortal(s->material) ||
					(s->planenum & ~1) != (p->onnode->planenum & ~1)) {
					continue;
				}
				// a brush keeps one area-portal side
				for (int k = 0; k < orig->numsides; k++) {
					side_t *s2 = &orig->sides[k];
					if (k == i || s2->visibleHull == nullptr || !MaterialIsAreaPortal(s2->material)) {
						continue;
					}
					common->Warning("brush has multiple area portal sides at %s", s2->visibleHull->GetCenter().ToString(2));
					delete s2->visibleHull;
					s2->visibleHull = nullptr;
				}
				return s;
			}
		}
	}
	return nullptr;
}

void FloodAreas(uEntity_t *e) {
	const bool world = e == &dmapGlobals.uEntities[0];
	if (world) {
		common->Printf("--- FloodAreas ---\n");
	}
	node_t *headnode = e->tree->headnode;
	// All marks must be cleared before the first flood, since -1 is how a leaf shows it has no
	// area yet.
	ForEachLeaf(headnode, [](node_t *node) { node->area = -1; });

	int c_areas = 0;
	ForEachLeaf(headnode, [&c_areas](node_t *node) {
		// Each open leaf not yet in an area seeds the next one, so areas are numbered from 0 in
		// leaf order. Opaque leaves keep -1.
		if (node->opaque || node->area != -1) {
			return;
		}
		c_areaFloods = 0;
		FloodAreasFrom(node, c_areas);
		common->VerbosePrintf("area %i has %i leafs\n", c_areas, c_areaFloods);
		c_areas++;
	});
	if (world) {
		common->Printf("%5i areas\n", c_areas);
	}
	e->numAreas = c_areas;

	ForEachLeaf(headnode, [](node_t *node) {
		if (!node->opaque && node->area < 0) {
			common->Error("CheckAreas_r: area = %i", node->area);
		}
	});

	if (world) {
		// The table of portals between areas describes the world alone; other entities only get
		// their areas counted.
		numInterAreaPortals = 0;
		FindInterAreaPortals(headnode);
	}
}
