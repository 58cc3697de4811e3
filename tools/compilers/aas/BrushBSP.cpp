// Brush BSP construction: the grid, the splitter search per cell, pruning and the node
// operations the later steps use.

#include "tools/compilers/aas/BrushBSP.h"

#include <vector>

namespace {

// Grid planes lie at multiples of this: BuildGrid_r cuts at ..., -512, 0, 512, 1024 and so on,
// whatever the bounds of the level.
const float GRID_SIZE = 512.0f;
// A side counts as split only if its winding reaches more than this distance on both sides of the
// candidate plane; the test on the brush bounds takes the same tolerance.
const float SPLITTER_EPSILON = 0.1f;
const float SPLIT_WINDING_EPSILON = 0.1f;

// The plane a leaf's portal is seen by from inside the leaf.
zxPlane PlaneFacingInto(const zxBrushBSPPortal *p, const zxBrushBSPNode *node) {
	// A portal's plane faces its node 0, so node 1 needs the negated plane. Points inside either
	// leaf then have a positive distance.
	return p->GetNode(0) == node ? p->GetPlane() : -p->GetPlane();
}

} // namespace

zxBrushBSPNode::zxBrushBSPNode()
	: plane(0.0f, 0.0f, 0.0f, 0.0f), volume(nullptr), contents(0), parent(nullptr), portals(nullptr), flags(0),
	  areaNum(0), occupied(0) {
	children[0] = children[1] = nullptr;
}

zxBrushBSPNode::~zxBrushBSPNode() {
	brushList.Free();
	delete volume;
	volume = nullptr;
	while (portals) {
		// The loop rereads the chain head each time, because RemoveFromNode takes this portal out
		// of the chain. A portal still bounding a neighbour is left for that neighbour's
		// destructor, so two adjacent nodes can be deleted in either order.
		zxBrushBSPPortal *p = portals;
		p->RemoveFromNode(this);
		if (!p->nodes[0] && !p->nodes[1]) {
			delete p;
		}
	}
}

// A node without brushes ends up with contents 0. Call it before the brush list is freed, as
// BuildBrushBSP_r does.
void zxBrushBSPNode::SetContentsFromBrushes() {
	contents = 0;
	for (const zxBrush *b = brushList.Head(); b; b = b->Next()) {
		contents |= b->GetContents();
	}
}

zxBounds zxBrushBSPNode::GetPortalBounds() const {
	zxBounds bounds;
	bounds.Clear();
	for (const zxBrushBSPPortal *p = portals; p; p = p->NextOf(this)) {
		const zxWinding *w = p->GetWinding();
		for (int i = 0; w && i < w->GetNumPoints(); i++) {
			bounds.AddPoint((*w)[i].ToVec3());
		}
	}
	return bounds;
}

// One portal that crosses the plane or lies on it settles the answer for the whole node. Otherwise
// the node crosses as soon as one portal has been found in front and another behind.
int zxBrushBSPNode::PlaneSide(const zxPlane &p, float epsilon) const {
	bool front = false, back = false;
	for (const zxBrushBSPPortal *portal = portals; portal; portal = portal->NextOf(this)) {
		const int side = portal->GetWinding()->PlaneSide(p, epsilon);
		if (side == PLANESIDE_CROSS || side == PLANESIDE_ON) {
			return side;
		}
		if (side == PLANESIDE_FRONT) {
			if (back) {
				return PLANESIDE_CROSS;
			}
			front = true;
		} else if (side == PLANESIDE_BACK) {
			if (front) {
				return PLANESIDE_CROSS;
			}
			back = true;
		}
	}
	return front ? PLANESIDE_FRONT : PLANESIDE_BACK;
}

// Takes the unweighted mean of the winding centres, which lies inside a convex leaf. The early
// return for a leaf without portals also keeps count from being zero in the division.
bool zxBrushBSPNode::TestLeafNode() const {
	if (!portals) {
		return true;
	}
	zxVec3 center(0.0f, 0.0f, 0.0f);
	int count = 0;
	for (const zxBrushBSPPortal *p = portals; p; p = p->NextOf(this)) {
		center += p->GetWinding()->GetCenter();
		count++;
	}
	center *= 1.0f / static_cast<float>(count);
	for (const zxBrushBSPPortal *p = portals; p; p = p->NextOf(this)) {
		if (PlaneFacingInto(p, this).Distance(center) < 0.0f) {
			return false;
		}
	}
	return true;
}

void zxBrushBSPNode::RemoveFlagFlood(int flag) {
	// an explicit stack: a flood may cross every leaf of a large map
	std::vector<zxBrushBSPNode *> stack;
	// The flag is cleared before a node is pushed, here and in the loop, so no node gets onto the
	// stack twice even where portals form a cycle. The flood spreads only through neighbours that
	// still carry the flag.
	flags &= ~flag;
	stack.push_back(this);
	while (!stack.empty()) {
		zxBrushBSPNode *node = stack.back();
		stack.pop_back();
		for (zxBrushBSPPortal *p = node->portals; p; p = p->NextOf(node)) {
			zxBrushBSPNode *other = p->OtherOf(node);
			if (other && (other->flags & flag)) {
				other->flags &= ~flag;
				stack.push_back(other);
			}
		}
	}
}

// Follows tree links, not portals, so it clears inner nodes as well as leaves. A merged leaf
// reached through several parents is merely cleared again.
void zxBrushBSPNode::RemoveFlagRecurse(int flag) {
	flags &= ~flag;
	for (zxBrushBSPNode *child : children) {
		if (child) {
			child->RemoveFlagRecurse(flag);
		}
	}
}

void zxBrushBSPNode::RemoveFlagRecurseFlood(int flag) {
	flags &= ~flag;
	if (!children[0] && !children[1]) {
		// The flood from a leaf follows portals, so it can also clear flagged leaves that lie
		// outside the subtree this call started from.
		RemoveFlagFlood(flag);
		return;
	}
	for (zxBrushBSPNode *child : children) {
		if (child) {
			child->RemoveFlagRecurseFlood(flag);
		}
	}
}

bool zxBrushBSPNode::Split(const zxPlane &splitPlane, int splitPlaneNum) {
	// Starts with a winding on the whole split plane and cuts it down by each portal plane facing
	// into the leaf. What remains is the cross-section of the leaf; if nothing remains, the plane
	// misses the leaf and the method returns before changing the node.
	zxWinding *mid = new zxWinding(splitPlane);
	for (zxBrushBSPPortal *p = portals; p && mid; p = p->NextOf(this)) {
		mid = mid->Clip(PlaneFacingInto(p, this), SPLIT_WINDING_EPSILON, false);
	}
	if (!mid) {
		return false;
	}

	zxBrushBSPNode *newNodes[2];
	for (zxBrushBSPNode *&n : newNodes) {
		n = new zxBrushBSPNode;
		n->flags = flags;
		n->contents = contents;
		n->parent = this;
	}
	while (portals) {
		zxBrushBSPPortal *p = portals;
		// Both the role of this node and the neighbour must be read before the unlinking below,
		// which clears them in the portal.
		const int side = p->nodes[1] == this;
		zxBrushBSPNode *other = p->nodes[!side];
		zxBrushBSPPortal *pieces[2];
		p->Split(splitPlane, &pieces[0], &pieces[1]);
		p->RemoveFromNode(p->nodes[0]);
		p->RemoveFromNode(p->nodes[1]);
		for (int i = 0; i < 2; i++) {
			if (!pieces[i]) {
				continue;
			}
			// Piece 0 lies in front of the split plane and goes to child 0, piece 1 to child 1.
			// Each child takes over the role this node had, so the portal's plane keeps facing the
			// same way.
			if (side == 0) {
				pieces[i]->AddToNodes(newNodes[i], other);
			} else {
				pieces[i]->AddToNodes(other, newNodes[i]);
			}
		}
		delete p;
	}
	zxBrushBSPPortal *midPortal = new zxBrushBSPPortal;
	midPortal->plane = splitPlane;
	midPortal->planeNum = splitPlaneNum;
	midPortal->winding = mid;
	// Child 0 is the front node, which agrees with the rule that a portal's plane faces its node
	// 0. By now the old leaf has no portals of its own; they bound the children instead.
	midPortal->AddToNodes(newNodes[0], newNodes[1]);

	children[0] = newNodes[0];
	children[1] = newNodes[1];
	plane = splitPlane;
	return true;
}

// The start node is not passed to enter. For the flood to end, enter must mark a node so that
// canEnter refuses it next time. Neither callback may unlink or delete portals of nodes still on
// the stack, since each frame holds a pointer to the next portal to try.
void BrushBSP_FloodPortals(zxBrushBSPNode *start,
						   const std::function<bool(const zxBrushBSPPortal *, const zxBrushBSPNode *)> &canEnter,
						   const std::function<void(const zxBrushBSPNode *, zxBrushBSPNode *)> &enter) {
	struct frame_t {
		zxBrushBSPNode *node;
		zxBrushBSPPortal *portal;
	};
	std::vector<frame_t> stack;
	stack.push_back({ start, start->GetPortals() });
	while (!stack.empty()) {
		frame_t &top = stack.back();
		zxBrushBSPPortal *p = top.portal;
		if (!p) {
			stack.pop_back();
			continue;
		}
		zxBrushBSPNode *current = top.node;
		// The frame is advanced before the push, so the walk resumes at the next portal. The push
		// can reallocate the vector and invalidate top, which is why the node and portal were
		// copied out and top is not used afterwards.
		top.portal = p->NextOf(current);
		zxBrushBSPNode *other = p->OtherOf(current);
		if (other && canEnter(p, other)) {
			enter(current, other);
			stack.push_back({ other, other->GetPortals() });
		}
	}
}

zxBrushBSP::zxBrushBSP()
	: root(nullptr), outside(nullptr), numGridCells(0), numSplits(0), numGridCellSplits(0), numPrunedSplits(0),
	  numPortals(0), solidLeafNodes(0), outsideLeafNodes(0), insideLeafNodes(0), numMergedPortals(0),
	  numInsertedPoints(0), leakOrigin(0.0f, 0.0f, 0.0f), brushMapContents(0), brushMap(nullptr),
	  BrushChopAllowed(nullptr), BrushMergeAllowed(nullptr) {
	treeBounds.Clear();
}

zxBrushBSP::~zxBrushBSP() {
	// Extra links to merged leaves must go first, or Free_r would delete such a leaf once for each
	// parent.
	RemoveMultipleLeafNodeReferences_r(root);
	Free_r(root);
	root = nullptr;
	delete outside;
	outside = nullptr;
	delete brushMap;
	brushMap = nullptr;
	portalPlanes.Clear();
}

void zxBrushBSP::RemoveMultipleLeafNodeReferences_r(zxBrushBSPNode *node) {
	// merged leaves hang under several parents: only the real parent keeps its link
	std::vector<zxBrushBSPNode *> stack;
	if (node) {
		stack.push_back(node);
	}
	while (!stack.empty()) {
		zxBrushBSPNode *n = stack.back();
		stack.pop_back();
		// a leaf merged with its sibling and not yet pruned is linked twice by its parent
		if (n->children[0] && n->children[0] == n->children[1]) {
			// Both links would pass the parent test below, so the leaf would be freed twice.
			n->children[1] = nullptr;
		}
		for (zxBrushBSPNode *&child : n->children) {
			if (!child) {
				continue;
			}
			// Works from the top down: a parent judges a child before that child's own links are
			// cut, so an inner node that later loses both links is not mistaken for a leaf.
			if (!child->children[0] && !child->children[1]) {
				if (child->parent != n) {
					child = nullptr;
				}
			} else {
				stack.push_back(child);
			}
		}
	}
}

void zxBrushBSP::Free_r(zxBrushBSPNode *node) {
	if (!node) {
		return;
	}
	// Children go first because the node destructor does not delete them.
	Free_r(node->children[0]);
	Free_r(node->children[1]);
	delete node;
}

void zxBrushBSP::WriteBrushMap(const zxStr &fileName, const zxStr &ext, int contents) {
	// The debug map serves one build: Build deletes it at the end, so a later build writes none
	// unless this is called again.
	delete brushMap;
	brushMap = new zxBrushMap(fileName, ext);
	brushMapContents = contents;
}

void zxBrushBSP::Build(zxBrushList brushList, int skipContents, zxBrushList::pairTest_t ChopAllowed,
					   zxBrushList::pairTest_t MergeAllowed) {
	common->Printf("[Brush BSP]\n");
	common->Printf("%6d brushes\n", brushList.Num());

	BrushChopAllowed = ChopAllowed;
	BrushMergeAllowed = MergeAllowed;
	numGridCells = 0;
	treeBounds = brushList.GetBounds();

	// a second build replaces the tree of the first
	RemoveMultipleLeafNodeReferences_r(root);
	Free_r(root);
	root = new zxBrushBSPNode;
	root->brushList = brushList;
	root->volume = new zxBrush;
	root->volume->FromBounds(treeBounds);
	root->parent = nullptr;

	// The grid is finished before the first cell is processed, so the number of cells is known for
	// the progress display: cell 3 of 8 shows 37.
	zxList<zxBrushBSPNode *> gridCells;
	BuildGrid_r(gridCells, root);
	numGridCells = gridCells.Num();

	common->Printf("\r%6d grid cells\n", gridCells.Num());
	common->Printf("\r%6d %%", 0);
	for (int i = 0; i < gridCells.Num(); i++) {
		DisplayRealTimeString("\r%6d", i * 100 / gridCells.Num());
		ProcessGridCell(gridCells[i], skipContents);
	}
	common->Printf("\r%6d %%\n", 100);
	common->Printf("\r%6d splits\n", numSplits);

	delete brushMap;
	brushMap = nullptr;
}

void zxBrushBSP::BuildGrid_r(zxList<zxBrushBSPNode *> &gridCells, zxBrushBSPNode *node) {
	// Space without brushes becomes a leaf with contents 0 and is not queued as a grid cell.
	if (node->brushList.IsEmpty()) {
		delete node->volume;
		node->volume = nullptr;
		return;
	}

	const zxBounds &bounds = node->volume->GetBounds();
	int axis;
	float dist = 0.0f;
	for (axis = 0; axis < 3; axis++) {
		const float half = (bounds[1][axis] - bounds[0][axis]) * 0.5f;
		// An extent of more than two cells is cut near its middle, a smaller one at the first grid
		// line above its minimum. From 0 to 2048, half is 1024 and the cut falls at 1536; from 0
		// to 1024, half is 512, not above the grid size, so the cut falls at 512.
		const float start = half > GRID_SIZE ? bounds[0][axis] + half : bounds[0][axis];
		dist = GRID_SIZE * (zxMath::Floor(start / GRID_SIZE) + 1.0f);
		// The cut must stay more than one unit inside the bounds, which avoids sliver cells. A box
		// from 0 to 512 gets dist 512, fails this test and is not cut on that axis.
		if (dist > bounds[0][axis] + 1.0f && dist < bounds[1][axis] - 1.0f) {
			break;
		}
	}
	if (axis >= 3) {
		gridCells.Append(node);
		return;
	}

	zxVec3 normal(0.0f, 0.0f, 0.0f);
	normal[axis] = 1.0f;
	node->plane = zxPlane(normal, static_cast<float>(static_cast<int>(dist)));
	numSplits++;

	for (int i = 0; i < 2; i++) {
		node->children[i] = new zxBrushBSPNode;
		node->children[i]->parent = node;
	}
	node->volume->Split(node->plane, -1, &node->children[0]->volume, &node->children[1]->volume);
	node->brushList.Split(node->plane, -1, node->children[0]->brushList, node->children[1]->brushList);
	for (zxBrushBSPNode *child : node->children) {
		// Sides lying on the grid plane already bound the cell, so the flag makes IsValidSplitter
		// reject them in the search.
		child->brushList.SetFlagOnFacingBrushSides(node->plane, SFL_NOT_SPLITTER);
	}
	node->brushList.Free();
	delete node->volume;
	node->volume = nullptr;

	BuildGrid_r(gridCells, node->children[0]);
	BuildGrid_r(gridCells, node->children[1]);
}

void zxBrushBSP::ProcessGridCell(zxBrushBSPNode *node, int skipContents) {
	numGridCellSplits = 0;
	node->brushList.Chop(BrushChopAllowed);

	zxPlaneSet planeList;
	// Made after the chop so that it covers the brushes as they now stand. Plane numbers of sides
	// index this list, with a plane and its opposite at n and n ^ 1.
	node->brushList.CreatePlaneList(planeList);

	// The extra element keeps planeNum ^ 1 in range if the count is odd: with 7 planes, plane 6
	// pairs with index 7. The elements are char because std::vector<bool> packs its bits and
	// cannot supply a bool array. The whole recursion shares this buffer, which FindSplitter
	// resets at the start of each search.
	std::vector<char> tested(static_cast<size_t>(planeList.Num()) + 1, 0);
	BuildBrushBSP_r(node, planeList, reinterpret_cast<bool *>(tested.data()), skipContents);
}

zxBrushBSPNode *zxBrushBSP::BuildBrushBSP_r(zxBrushBSPNode *node, const zxPlaneSet &planeList, bool *testedPlanes,
											int skipContents) {
	splitterStats_s stats;
	const int planeNum = FindSplitter(node, planeList, testedPlanes, stats);

	// No splitter is left, so this is a leaf. Contents are gathered and the debug brush written
	// before the brushes and volume they come from are freed.
	if (planeNum == -1) {
		node->SetContentsFromBrushes();
		if (brushMap && !node->brushList.IsEmpty() && (node->contents & brushMapContents)) {
			brushMap->WriteBrush(node->volume);
		}
		node->brushList.Free();
		delete node->volume;
		node->volume = nullptr;
		node->children[0] = node->children[1] = nullptr;
		return node;
	}

	IncreaseNumSplits();
	// Relies on the plane sides FindSplitter saved on this node's brushes, so it must run before
	// the list is split and freed.
	SetSplitterUsed(node, planeNum);
	node->plane = planeList[planeNum];

	for (int i = 0; i < 2; i++) {
		node->children[i] = new zxBrushBSPNode;
		node->children[i]->parent = node;
	}
	node->volume->Split(node->plane, -1, &node->children[0]->volume, &node->children[1]->volume);
	node->brushList.Split(node->plane, -1, node->children[0]->brushList, node->children[1]->brushList, true);
	node->brushList.Free();
	delete node->volume;
	node->volume = nullptr;

	BuildBrushBSP_r(node->children[0], planeList, testedPlanes, skipContents);
	BuildBrushBSP_r(node->children[1], planeList, testedPlanes, skipContents);

	// a split between two filled leaves tells nothing
	if ((node->children[0]->contents & skipContents) && (node->children[1]->contents & skipContents)) {
		node->contents = node->children[0]->contents | node->children[1]->contents;
		delete node->children[0];
		delete node->children[1];
		node->children[0] = node->children[1] = nullptr;
		numSplits--;
		numGridCellSplits--;
	}
	return node;
}

// Scores each plane that still has a usable side in this node and returns the best plane number,
// or -1 if none cuts the volume. The winner's plane sides stay saved on the brushes for the steps
// that follow.
int zxBrushBSP::FindSplitter(zxBrushBSPNode *node, const zxPlaneSet &planeList, bool *testedPlanes,
							 splitterStats_s &bestStats) {
	for (int i = 0; i < planeList.Num(); i++) {
		testedPlanes[i] = false;
	}
	int bestValue = -99999999;
	int bestPlaneNum = -1;

	for (zxBrush *brush = node->brushList.Head(); brush; brush = brush->Next()) {
		if (brush->GetFlags() & BFL_NO_VALID_SPLITTERS) {
			continue;
		}
		for (int i = 0; i < brush->GetNumSides(); i++) {
			const zxBrushSide *side = brush->GetSide(i);
			const int planeNum = side->GetPlaneNum();
			if (!IsValidSplitter(side) || planeNum < 0 || planeNum >= planeList.Num()) {
				continue;
			}
			if (testedPlanes[planeNum] || testedPlanes[planeNum ^ 1]) {
				continue;
			}
			// Marking both orientations avoids scoring the same plane twice. BrushSplitterStats
			// reads these marks too: sides on planes already tried add no splits to a later
			// candidate.
			testedPlanes[planeNum] = testedPlanes[planeNum ^ 1] = true;

			// With null outputs this only classifies the volume. A plane that does not cross it
			// would leave one child without space.
			if (node->volume->Split(planeList[planeNum], -1, nullptr, nullptr) != PLANESIDE_CROSS) {
				continue;
			}

			splitterStats_s stats = {};
			const int facingWeight = planeList[planeNum].Type() < 6 ? 20 : 15;
			int sidesLeft = node->brushList.NumSides();
			bool abandoned = false;
			for (zxBrush *b = node->brushList.Head(); b; b = b->Next()) {
				const int planeSide = (b->GetFlags() & BFL_NO_VALID_SPLITTERS)
										  ? BRUSH_PLANESIDE_BOTH
										  : BrushSplitterStats(b, planeNum, planeList, testedPlanes, stats);
				b->SetPlaneSide(planeSide);
				sidesLeft -= b->GetNumSides();
				// This is the best score still possible, as if each remaining side were facing.
				// Splits and epsilon brushes can only grow, and the balance penalty is left out
				// because it only lowers the score, so a candidate that could still win is not
				// dropped.
				if (facingWeight * (stats.numFacing + sidesLeft) - 10 * stats.numSplits -
						1000 * stats.epsilonBrushes <
					bestValue) {
					abandoned = true;
					break;
				}
			}
			if (abandoned) {
				continue;
			}
			// Facing brushes raise the score; splits, thin pieces and imbalance lower it. With
			// weight 20, 3 facing, 2 splits, no epsilon brushes, 5 in front and 3 behind, the
			// value is 60 - 20 - 0 - 2 = 38.
			const int value = facingWeight * stats.numFacing - 10 * stats.numSplits - 1000 * stats.epsilonBrushes -
							  zxMath::Abs(stats.numFront - stats.numBack);
			if (value > bestValue) {
				bestValue = value;
				bestStats = stats;
				for (zxBrush *b = node->brushList.Head(); b; b = b->Next()) {
					// The next candidate overwrites the current plane sides, so the winner's are
					// copied aside. On a tie the earlier candidate stays.
					b->SavePlaneSide();
				}
				bestPlaneNum = planeNum;
			}
		}
	}
	return bestPlaneNum;
}

// Classifies one brush and adds it to the running totals. The cheap bounds test comes first, then
// a search for a side on the plane itself, and only then are windings measured.
int zxBrushBSP::BrushSplitterStats(const zxBrush *brush, int planeNum, const zxPlaneSet &planeList,
								   bool *testedPlanes, splitterStats_s &stats) {
	const zxPlane &plane = planeList[planeNum];
	const int boundsSide = brush->GetBounds().PlaneSide(plane, SPLITTER_EPSILON);
	if (boundsSide == PLANESIDE_FRONT) {
		stats.numFront++;
		return BRUSH_PLANESIDE_FRONT;
	}
	if (boundsSide == PLANESIDE_BACK) {
		stats.numBack++;
		return BRUSH_PLANESIDE_BACK;
	}

	for (int i = 0; i < brush->GetNumSides(); i++) {
		const int sideNum = brush->GetSide(i)->GetPlaneNum();
		// Brush planes face outwards, so a brush with a side on this very plane lies behind it,
		// and one with a side on the opposite plane lies in front.
		if (sideNum == planeNum) {
			stats.numBack++;
			stats.numFacing++;
			return BRUSH_PLANESIDE_BACK | BRUSH_PLANESIDE_FACING;
		}
		if (sideNum == (planeNum ^ 1)) {
			stats.numFront++;
			stats.numFacing++;
			return BRUSH_PLANESIDE_FRONT | BRUSH_PLANESIDE_FACING;
		}
	}

	float brushFront = 0.0f, brushBack = 0.0f;
	const int splitsBefore = stats.numSplits;
	for (int i = 0; i < brush->GetNumSides(); i++) {
		const zxBrushSide *side = brush->GetSide(i);
		const int sideNum = side->GetPlaneNum();
		if (!IsValidSplitter(side) || !side->GetWinding() || sideNum < 0 || sideNum >= planeList.Num()) {
			continue;
		}
		if (testedPlanes[sideNum] || testedPlanes[sideNum ^ 1]) {
			continue;
		}
		const zxWinding &w = *side->GetWinding();
		float dFront = 0.0f, dBack = 0.0f;
		for (int j = 0; j < w.GetNumPoints(); j++) {
			const float d = plane.Distance(w[j].ToVec3());
			if (d > dFront) {
				dFront = d;
			}
			if (d < dBack) {
				dBack = d;
			}
		}
		if (dFront > SPLITTER_EPSILON && dBack < -SPLITTER_EPSILON) {
			// Counts split sides, not split brushes, so one brush can add several.
			stats.numSplits++;
		}
		if (dFront > brushFront) {
			brushFront = dFront;
		} else if (dBack < brushBack) {
			brushBack = dBack;
		}
	}
	// If this brush had a split side and the depth recorded on either side is under one unit, it
	// counts as an epsilon brush. That costs the candidate 1000 points, as much as 100 split
	// sides.
	if (stats.numSplits > splitsBefore && (brushFront < 1.0f || brushBack > -1.0f)) {
		stats.epsilonBrushes++;
	}
	return BRUSH_PLANESIDE_BOTH;
}

// Retires the chosen plane on the brushes facing it, so the searches below this node do not pick
// it again from those sides.
void zxBrushBSP::SetSplitterUsed(zxBrushBSPNode *node, int planeNum) {
	for (zxBrush *brush = node->brushList.Head(); brush; brush = brush->Next()) {
		if (!(brush->GetSavedPlaneSide() & BRUSH_PLANESIDE_FACING)) {
			continue;
		}
		bool anyValid = false;
		for (int i = 0; i < brush->GetNumSides(); i++) {
			zxBrushSide *side = brush->GetSide(i);
			// Masking the low bit matches both orientations: planes 6 and 7 both compare as 6.
			if ((side->GetPlaneNum() & ~1) == (planeNum & ~1)) {
				side->SetFlag(SFL_NOT_SPLITTER);
			}
			anyValid |= IsValidSplitter(side);
		}
		if (!anyValid) {
			// FindSplitter then takes no candidates from this brush and leaves it out of the
			// scores.
			brush->SetFlag(BFL_NO_VALID_SPLITTERS);
		}
	}
}

void zxBrushBSP::PruneTree(int contents) {
	numPrunedSplits = 0;
	common->Printf("[Prune BSP]\n");
	PruneTree_r(root, contents);
	common->Printf("%6d splits pruned\n", numPrunedSplits);
}

void zxBrushBSP::PruneTree_r(zxBrushBSPNode *node, int contents) {
	if (!node || !node->children[0] || !node->children[1]) {
		return;
	}
	// Children are pruned first, so a pair that collapses can let its parent collapse in turn.
	PruneTree_r(node->children[0], contents);
	PruneTree_r(node->children[1], contents);
	zxBrushBSPNode *c0 = node->children[0];
	zxBrushBSPNode *c1 = node->children[1];
	if (!((c0->contents & contents) && (c1->contents & contents))) {
		return;
	}
	node->contents = c0->contents | c1->contents;
	for (zxBrushBSPNode *child : node->children) {
		while (child->portals) {
			zxBrushBSPPortal *p = child->portals;
			// A portal between the two children would lie inside the merged leaf and is deleted.
			// The others still bound it and are handed to the parent; either way the portal leaves
			// the child's chain, which ends the loop.
			if (p->OtherOf(child) == (child == c0 ? c1 : c0)) {
				p->RemoveFromNode(p->nodes[0]);
				p->RemoveFromNode(p->nodes[1]);
				delete p;
			} else {
				p->ReplaceNode(child, node);
			}
		}
	}
	// Both portal chains are empty by now, so these destructors do not take away portals the
	// parent has just received.
	delete c0;
	delete c1;
	node->children[0] = node->children[1] = nullptr;
	numPrunedSplits++;
}
