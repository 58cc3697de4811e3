// Brush BSP portals, the flood from entities that fills the outside, and the leak file.

#include <vector>

#include "framework/FileSystem.h"
#include "tools/compilers/aas/BrushBSP.h"
#include "zxlib/MapFile.h"

namespace {

const float OUTSIDE_GROW = 32.0f;
const float BASE_WINDING_EPSILON = 0.001f;
const float SPLIT_WINDING_EPSILON = 0.001f;
const float PORTAL_EPSILON = 0.1f;
const float MAX_PORTAL_COORD = 131072.0f;

// 0 when node is the portal's front node, 1 when its back node; else the error.
int SideOf(const zxBrushBSPPortal *p, const zxBrushBSPNode *node, const char *error) {
	// The returned index also selects the matching next pointer, so callers can use it to step
	// along the node's chain.
	if (p->GetNode(0) == node) {
		return 0;
	}
	if (p->GetNode(1) != node) {
		common->Error("%s", error);
	}
	return 1;
}

} // namespace

zxBrushBSPPortal::zxBrushBSPPortal()
	: plane(0.0f, 0.0f, 0.0f, 0.0f), planeNum(-1), winding(nullptr), flags(0), faceNum(0) {
	nodes[0] = nodes[1] = nullptr;
	next[0] = next[1] = nullptr;
}

// The portal owns its winding, so code that replaces the winding must delete the old one or hand
// it over first.
zxBrushBSPPortal::~zxBrushBSPPortal() { delete winding; }

// Puts the portal at the head of two chains at once: next[0] continues the front node's chain and
// next[1] the back node's. The plane is expected to face the front node.
void zxBrushBSPPortal::AddToNodes(zxBrushBSPNode *front, zxBrushBSPNode *back) {
	if (nodes[0] || nodes[1]) {
		common->Error("AddToNode: already included");
	}
	nodes[0] = front;
	next[0] = front->portals;
	front->portals = this;
	nodes[1] = back;
	next[1] = back->portals;
	back->portals = this;
}

// Unlinks from one node only, so a full detach takes two calls. The walk keeps a pointer to the
// link itself, which lets the head and a middle entry be removed the same way.
void zxBrushBSPPortal::RemoveFromNode(zxBrushBSPNode *node) {
	zxBrushBSPPortal **link = &node->portals;
	for (;;) {
		zxBrushBSPPortal *t = *link;
		if (!t) {
			common->Error("zxBrushBSPPortal::RemoveFromNode: portal not in node");
		}
		if (t == this) {
			break;
		}
		// A portal along the chain may have this node on either side, so the link to follow is
		// chosen anew at each step.
		if (t->nodes[0] == node) {
			link = &t->next[0];
		} else if (t->nodes[1] == node) {
			link = &t->next[1];
		} else {
			common->Error("zxBrushBSPPortal::RemoveFromNode: portal not bounding node");
		}
	}
	if (nodes[0] == node) {
		*link = next[0];
		nodes[0] = nullptr;
	} else if (nodes[1] == node) {
		*link = next[1];
		nodes[1] = nullptr;
	} else {
		common->Error("zxBrushBSPPortal::RemoveFromNode: mislinked portal");
	}
}

void zxBrushBSPPortal::Flip() {
	zxBrushBSPNode *front = nodes[0];
	zxBrushBSPNode *back = nodes[1];
	if (front) {
		RemoveFromNode(front);
	}
	if (back) {
		RemoveFromNode(back);
	}
	if (front && back) {
		AddToNodes(front, back);
	}
	plane = -plane;
	planeNum ^= 1;
	if (winding) {
		winding->ReverseSelf();
	}
}

void zxBrushBSPPortal::ReplaceNode(zxBrushBSPNode *oldNode, zxBrushBSPNode *newNode) {
	zxBrushBSPNode *front = nodes[0];
	zxBrushBSPNode *back = nodes[1];
	// Both ends are unlinked because AddToNodes refuses a portal with either slot still set. The
	// new node takes the old one's side, so the plane keeps its meaning.
	RemoveFromNode(front);
	RemoveFromNode(back);
	if (front == oldNode) {
		AddToNodes(newNode, back);
	} else {
		AddToNodes(front, newNode);
	}
}

// Leaves this portal untouched and returns new ones that belong to the caller and are not linked
// to any node. An output stays null when the winding has no part on that side.
int zxBrushBSPPortal::Split(const zxPlane &splitPlane, zxBrushBSPPortal **front, zxBrushBSPPortal **back) const {
	*front = *back = nullptr;
	zxWinding *pieces[2] = { nullptr, nullptr };
	winding->Split(splitPlane, 0.1f, &pieces[0], &pieces[1]);
	for (int i = 0; i < 2; i++) {
		if (!pieces[i]) {
			continue;
		}
		zxBrushBSPPortal *p = new zxBrushBSPPortal;
		p->plane = plane;
		p->planeNum = planeNum;
		p->flags = flags;
		p->winding = pieces[i];
		(i == 0 ? *front : *back) = p;
	}
	if (*front && *back) {
		return PLANESIDE_CROSS;
	}
	return *front ? PLANESIDE_FRONT : PLANESIDE_BACK;
}

void zxBrushBSP::Portalize() {
	common->Printf("[Portalize BSP]\n");
	// A binary tree with n splits has 2n + 1 nodes, so 3 remaining splits give 7.
	common->Printf("%6d nodes\n", (numSplits - numPrunedSplits) * 2 + 1);
	numPortals = 0;
	MakeOutsidePortals();
	// The outside portals must exist first, as they close the root's volume and are then cut down
	// through the tree.
	MakeTreePortals_r(root);
	common->Printf("\r%6d nodes portalized\n", numPortals);
}

void zxBrushBSP::MakeOutsidePortals() {
	zxBounds bounds = treeBounds;
	bounds.ExpandSelf(OUTSIDE_GROW);
	for (int i = 0; i < 3; i++) {
		// Bounds to which nothing was added are inverted, and growing them by 32 units does not
		// put that right.
		if (bounds[0][i] > bounds[1][i]) {
			common->Error("empty BSP tree");
		}
	}

	delete outside;
	outside = new zxBrushBSPNode;

	zxBrushBSPPortal *portals[6];
	for (int axis = 0; axis < 3; axis++) {
		for (int j = 0; j < 2; j++) {
			zxVec3 normal(0.0f, 0.0f, 0.0f);
			normal[axis] = j == 0 ? 1.0f : -1.0f;
			zxBrushBSPPortal *p = new zxBrushBSPPortal;
			// The normals point inward, towards root as the front node. With tree bounds of -100
			// to 200 in x, the grown box runs from -132 to 232 and gives planes x = -132 facing +x
			// and x = 232 facing -x.
			p->plane = zxPlane(normal, j == 0 ? bounds[0][axis] : -bounds[1][axis]);
			p->winding = new zxWinding(p->plane);
			p->AddToNodes(root, outside);
			portals[axis + 3 * j] = p;
		}
	}
	// Every winding starts as a huge polygon on its plane, and clipping by the other five planes
	// trims it to one face of the box.
	for (int i = 0; i < 6; i++) {
		for (int j = 0; j < 6 && portals[i]->winding; j++) {
			if (j != i) {
				portals[i]->winding = portals[i]->winding->Clip(portals[j]->plane, PORTAL_EPSILON, false);
			}
		}
	}
}

// Starts with a huge polygon on the node's plane and cuts it by each ancestor's plane on the way
// to the root, keeping the side this node is on. The result can be null, otherwise the caller owns
// it.
zxWinding *zxBrushBSP::BaseWindingForNode(zxBrushBSPNode *node) {
	zxWinding *w = new zxWinding(node->plane);
	for (zxBrushBSPNode *n = node; n->parent && w; n = n->parent) {
		const zxBrushBSPNode *p = n->parent;
		w = w->Clip(p->children[0] == n ? p->plane : -p->plane, BASE_WINDING_EPSILON, false);
	}
	return w;
}

// Makes the portal between the node's two children. It needs the portals that still bound the
// node, so it must run before SplitNodePortals empties that chain.
void zxBrushBSP::MakeNodePortal(zxBrushBSPNode *node) {
	zxWinding *w = BaseWindingForNode(node);
	for (zxBrushBSPPortal *p = node->portals; p && w;) {
		if (p->nodes[0] != node && p->nodes[1] != node) {
			delete w;
		}
		const int side = SideOf(p, node, "MakeNodePortal: mislinked portal");
		// The plane is turned so that its front is the node's side, which keeps the part of the
		// winding inside the node.
		w = w->Clip(side == 0 ? p->plane : -p->plane, PORTAL_EPSILON, false);
		p = p->next[side];
	}
	if (!w) {
		return;
	}
	if (w->IsTiny()) {
		delete w;
		return;
	}
	zxBrushBSPPortal *portal = new zxBrushBSPPortal;
	portal->plane = node->plane;
	portal->winding = w;
	// The portal takes the node's plane, whose front side belongs to children[0], so that child
	// becomes the front node.
	portal->AddToNodes(node->children[0], node->children[1]);
}

// Hands each portal bounding the node down to the child it touches, or cuts it in two when it
// touches both. The portal keeps its orientation towards the node beyond.
void zxBrushBSP::SplitNodePortals(zxBrushBSPNode *node) {
	zxBrushBSPNode *f = node->children[0];
	zxBrushBSPNode *b = node->children[1];
	zxBrushBSPPortal *next;
	for (zxBrushBSPPortal *p = node->portals; p; p = next) {
		const int side = SideOf(p, node, "zxBrushBSP::SplitNodePortals: mislinked portal");
		// Both values are read before the portal is unlinked, since RemoveFromNode clears the node
		// slots and relinking overwrites next.
		next = p->next[side];
		zxBrushBSPNode *other = p->nodes[!side];
		p->RemoveFromNode(p->nodes[0]);
		p->RemoveFromNode(p->nodes[1]);

		zxWinding *frontWinding = nullptr, *backWinding = nullptr;
		p->winding->Split(node->plane, SPLIT_WINDING_EPSILON, &frontWinding, &backWinding);
		if (frontWinding && frontWinding->IsTiny()) {
			delete frontWinding;
			frontWinding = nullptr;
		}
		if (backWinding && backWinding->IsTiny()) {
			delete backWinding;
			backWinding = nullptr;
		}
		auto link = [side, other](zxBrushBSPPortal *portal, zxBrushBSPNode *child) {
			if (side == 0) {
				portal->AddToNodes(child, other);
			} else {
				portal->AddToNodes(other, child);
			}
		};
		// Both parts were missing or tiny, so the portal is dropped and links nothing any more.
		if (!frontWinding && !backWinding) {
			delete p;
			continue;
		}
		// With no usable back part the portal moves over whole. It keeps its uncut winding, so a
		// sliver trimmed off as tiny leaves no gap.
		if (!backWinding) {
			delete frontWinding;
			link(p, f);
			continue;
		}
		if (!frontWinding) {
			delete backWinding;
			link(p, b);
			continue;
		}
		// When both parts count, the existing portal becomes the front part and a copy with the
		// same plane, number, flags and face takes the back part.
		zxBrushBSPPortal *copy = new zxBrushBSPPortal;
		copy->plane = p->plane;
		copy->planeNum = p->planeNum;
		copy->flags = p->flags;
		copy->faceNum = p->faceNum;
		copy->winding = backWinding;
		delete p->winding;
		p->winding = frontWinding;
		link(p, f);
		link(copy, b);
	}
	node->portals = nullptr;
}

void zxBrushBSP::MakeTreePortals_r(zxBrushBSPNode *node) {
	numPortals++;
	DisplayRealTimeString("\r%6d", numPortals);

	// The node's own portals define its volume, so this has to be read before they are passed on
	// to the children.
	const zxBounds bounds = node->GetPortalBounds();
	for (int i = 0; i < 3; i++) {
		if (bounds[0][i] < -MAX_PORTAL_COORD || bounds[1][i] > MAX_PORTAL_COORD) {
			common->Warning("node with unbounded volume");
			break;
		}
	}
	if (!node->children[0] || !node->children[1]) {
		return;
	}
	MakeNodePortal(node);
	SplitNodePortals(node);
	MakeTreePortals_r(node->children[0]);
	MakeTreePortals_r(node->children[1]);
}

// Writes into occupied how many steps a leaf is from the start: 1 for the entity's leaf, 2 for a
// leaf entered from it, and so on. Zero means not reached, so depth must not be zero. LeakFile
// follows these numbers back.
void zxBrushBSP::FloodThroughPortals(zxBrushBSPNode *node, int contents, int depth) {
	if (!node) {
		common->Error("FloodThroughPortals_r: NULL node\n");
	}
	if (node->occupied) {
		common->Error("FloodThroughPortals_r: node already occupied\n");
	}
	// an explicit stack: the flood crosses every leaf of a large map
	node->occupied = depth;
	BrushBSP_FloodPortals(
		node,
		[contents](const zxBrushBSPPortal *, const zxBrushBSPNode *other) {
			return !other->occupied && !(other->contents & contents);
		},
		[](const zxBrushBSPNode *from, zxBrushBSPNode *other) { other->occupied = from->occupied + 1; });
}

bool zxBrushBSP::FloodFromOrigin(const zxVec3 &origin, int contents) {
	zxBrushBSPNode *node = root;
	while (node && node->children[0] && node->children[1]) {
		// A point exactly on a plane has distance 0 and goes to the front child.
		node = node->children[node->plane.Distance(origin) >= 0.0f ? 0 : 1];
	}
	// False also covers a leaf that an earlier entity's flood has already reached, so it does not
	// by itself mean the entity is in solid.
	if (!node || (node->contents & contents) || node->occupied) {
		return false;
	}
	FloodThroughPortals(node, contents, 1);
	return true;
}

bool zxBrushBSP::FloodFromEntities(const zxMapFile *mapFile, int contents, const zxStrList &classNames) {
	outside->occupied = 0;
	bool inside = false;
	int leakEntity = -1;
	zxStr leakClass;
	// Entity 0 is the world itself, so the search starts at 1.
	for (int i = 1; i < mapFile->GetNumEntities(); i++) {
		const zxMapEntity *entity = mapFile->GetEntity(i);
		zxVec3 origin;
		if (!entity->epairs.GetVector("origin", "", origin)) {
			continue;
		}
		const char *className;
		if (!entity->epairs.GetString("classname", "", &className)) {
			continue;
		}
		int j;
		for (j = 0; j < classNames.Num(); j++) {
			if (classNames[j].Icmp(className) == 0) {
				break;
			}
		}
		if (j >= classNames.Num()) {
			continue;
		}
		// Lifted by one unit so that an origin lying exactly on a floor is looked up in the space
		// above it.
		origin.z += 1.0f;
		if (FloodFromOrigin(origin, contents)) {
			inside = true;
		}
		// Stops at the first entity whose flood gets outside and keeps its raised origin, which
		// ends the line written by LeakFile.
		if (outside->occupied) {
			leakOrigin = origin;
			leakEntity = i;
			leakClass = className;
			break;
		}
	}
	if (!inside) {
		common->Warning("no entities inside");
		return false;
	}
	if (outside->occupied) {
		common->Warning("reached outside from entity %d (%s)", leakEntity, leakClass.c_str());
		return false;
	}
	return true;
}

void zxBrushBSP::RemoveOutside_r(zxBrushBSPNode *node, int contents) {
	if (!node) {
		return;
	}
	if (node->children[0] || node->children[1]) {
		RemoveOutside_r(node->children[0], contents);
		RemoveOutside_r(node->children[1], contents);
		return;
	}
	// Reached leaves are tested first. A leaf that is neither reached nor blocking gets the
	// blocking contents added, so passes that skip those contents leave it out.
	if (node->occupied) {
		insideLeafNodes++;
	} else if (node->contents & contents) {
		solidLeafNodes++;
	} else {
		outsideLeafNodes++;
		node->contents |= contents;
	}
}

bool zxBrushBSP::RemoveOutside(const zxMapFile *mapFile, int contents, const zxStrList &classNames) {
	common->Printf("[Remove Outside]\n");
	solidLeafNodes = outsideLeafNodes = insideLeafNodes = 0;
	if (!outside) {
		common->Error("RemoveOutside: tree without portals");
	}
	// On a leak or with no entity inside, no leaf is filled and the three counts stay zero.
	if (!FloodFromEntities(mapFile, contents, classNames)) {
		return false;
	}
	RemoveOutside_r(root, contents);
	common->Printf("%6d solid leaf nodes\n", solidLeafNodes);
	common->Printf("%6d outside leaf nodes\n", outsideLeafNodes);
	common->Printf("%6d inside leaf nodes\n", insideLeafNodes);
	return true;
}

// Writes the trail from the outside back to the leaking entity, one point per line, and does
// nothing unless the flood reached the outside.
void zxBrushBSP::LeakFile(const zxStr &fileName) {
	if (!outside || !outside->occupied) {
		return;
	}
	zxStr name = fileName;
	name.SetFileExtension("lin");
	common->Printf("writing %s...\n", name.c_str());
	zxFile *file = fileSystem->OpenFileWrite(name.c_str(), "fs_devpath");
	if (!file) {
		common->Error("Couldn't open %s\n", name.c_str());
	}
	const zxBrushBSPNode *node = outside;
	while (node->occupied > 1) {
		const zxBrushBSPPortal *best = nullptr;
		const zxBrushBSPNode *bestNode = nullptr;
		int bestDepth = node->occupied;
		for (const zxBrushBSPPortal *p = node->portals; p; p = p->NextOf(node)) {
			const zxBrushBSPNode *other = p->OtherOf(node);
			// Goes to the neighbour with the lowest number, not just the next lower one. From 9
			// with neighbours at 8 and 3 it goes to 3, which shortens the trail. The number falls
			// at every step, so the walk must end.
			if (other && other->occupied && other->occupied < bestDepth) {
				best = p;
				bestNode = other;
				bestDepth = other->occupied;
			}
		}
		if (!best) {
			break;
		}
		const zxVec3 center = best->winding->GetCenter();
		file->Printf("%f %f %f\n", center.x, center.y, center.z);
		node = bestNode;
	}
	file->Printf("%f %f %f\n", leakOrigin.x, leakOrigin.y, leakOrigin.z);
	fileSystem->CloseFile(file);
}

void zxBrushBSP::SetPortalPlanes_r(zxBrushBSPNode *node) {
	if (!node) {
		return;
	}
	for (zxBrushBSPPortal *p = node->portals; p; p = p->NextOf(node)) {
		// A portal is met from both of its nodes but numbered once, and numbers from an earlier
		// call are kept.
		if (p->planeNum == -1) {
			p->planeNum = portalPlanes.FindPlane(p->plane, 0.00001f, 0.01f);
		}
	}
	SetPortalPlanes_r(node->children[0]);
	SetPortalPlanes_r(node->children[1]);
}

void zxBrushBSP::SetPortalPlanes() { SetPortalPlanes_r(root); }
