// Brush lists: linking and counts, split, facing-side flags, plane numbers, chop and merge.

#include <algorithm>
#include <functional>
#include <random>

#include "tests/tools/aas/AASBrushTestSupport.h"

namespace {

using AASBrushList = AASBrushTest;

// The order counts as well as the boxes. The sizes are compared first so that the loop can index
// both vectors, and the tolerance absorbs the rounding of clipped windings.
bool SameBounds(const std::vector<zxBounds> &got, const std::vector<zxBounds> &expected) {
	if (got.size() != expected.size()) {
		return false;
	}
	for (size_t i = 0; i < got.size(); i++) {
		if (!got[i].Compare(expected[i], 0.001f)) {
			return false;
		}
	}
	return true;
}

// The list holds newly made brushes, and the tests release them with Free.
zxBrushList ListOf(const std::vector<zxBounds> &boxes) {
	zxBrushList list;
	for (const zxBounds &b : boxes) {
		list.AddToTail(Box(b));
	}
	return list;
}

// Cells of a grid of 8-unit cells inside any brush of the list (box corners on multiples of 8).
int CoveredCells(const zxBrushList &list) {
	// 16 cells of 8 units cover 0 to 128 on each axis; anything outside is not counted. The
	// centres lie at 4, 12, 20 and so on, which no multiple of 8 meets, so a point is never on a
	// face.
	int covered = 0;
	for (int i = 0; i < 16; i++) {
		for (int j = 0; j < 16; j++) {
			for (int k = 0; k < 16; k++) {
				const zxVec3 p(4.0f + 8 * i, 4.0f + 8 * j, 4.0f + 8 * k);
				for (const zxBrush *b = list.Head(); b; b = b->Next()) {
					// Bounds stand in for the brush itself, which is exact only for axial boxes.
					// Box pieces cut by box planes are such boxes again.
					if (b->GetBounds().ContainsPoint(p)) {
						covered++;
						// A cell is counted once however many brushes cover it. That makes the
						// result the volume of the union, which Chop must keep.
						break;
					}
				}
			}
		}
	}
	return covered;
}

TEST_F(AASBrushList, CountsFollowEveryAddRemoveAndDelete) {
	zxBrushList list;
	EXPECT_TRUE(list.IsEmpty());
	zxBrush *a = Box(Bounds(0, 0, 0, 8, 8, 8));
	zxBrush *b = Box(Bounds(16, 0, 0, 24, 8, 8));
	zxBrush *c = Box(Bounds(32, 0, 0, 40, 8, 8));
	zxBrush *stranger = Box(Bounds(0, 0, 0, 1, 1, 1));
	struct step_t {
		const char *name;
		std::function<void()> run;
		std::vector<zxBrush *> order;
	};
	// Each step works on the list the step before left, so their order matters. Deleting a frees
	// it, and no later step may use it. No step may leave the list empty either, because the
	// checks take the last entry of the expected order.
	const step_t steps[] = {
		{ "tail a", [&] { list.AddToTail(a); }, { a } },
		{ "tail b", [&] { list.AddToTail(b); }, { a, b } },
		{ "front c", [&] { list.AddToFront(c); }, { c, a, b } },
		{ "remove a stranger", [&] { list.Remove(stranger); }, { c, a, b } },
		{ "delete a stranger", [&] { list.Delete(stranger); }, { c, a, b } },
		{ "remove the tail", [&] { list.Remove(b); }, { c, a } },
		{ "tail b again", [&] { list.AddToTail(b); }, { c, a, b } },
		{ "delete the middle", [&] { list.Delete(a); }, { c, b } },
		{ "remove the head", [&] { list.Remove(c); }, { b } },
		{ "front c again", [&] { list.AddToFront(c); }, { c, b } },
	};
	for (const step_t &s : steps) {
		SCOPED_TRACE(s.name);
		s.run();
		std::vector<zxBrush *> got;
		for (zxBrush *x = list.Head(); x; x = x->Next()) {
			got.push_back(x);
		}
		EXPECT_EQ(got, s.order);
		EXPECT_EQ(list.Num(), static_cast<int>(s.order.size()));
		// Every brush here is a box with six sides, so the side count must move by six with each
		// link or unlink. A stranger must not change it.
		EXPECT_EQ(list.NumSides(), 6 * static_cast<int>(s.order.size()));
		EXPECT_EQ(list.Tail(), s.order.back());
		// A brush that was taken out and added again must not bring its old link along, or a walk
		// over the list would run on past the tail.
		EXPECT_EQ(list.Tail()->Next(), nullptr);
	}
	// What remains is c, 32 to 40, and b, 16 to 24, which together span 16 to 40 in x.
	EXPECT_EQ(list.GetBounds(), Bounds(16, 0, 0, 40, 8, 8));
	list.Free();
	EXPECT_TRUE(list.IsEmpty());
	EXPECT_EQ(list.Head(), nullptr);
	EXPECT_EQ(list.NumSides(), 0);
	EXPECT_TRUE(list.GetBounds().IsCleared());
	// The stranger was never linked, and Delete leaves such a brush alone, so it still belongs to
	// the test.
	delete stranger;
}

TEST_F(AASBrushList, WholeListsMoveInOrderToTheTailAndReversedToTheFront) {
	const std::vector<zxBounds> boxes = { Bounds(0, 0, 0, 8, 8, 8), Bounds(16, 0, 0, 24, 8, 8),
										  Bounds(32, 0, 0, 40, 8, 8) };
	zxBrushList list = ListOf({ Bounds(-16, 0, 0, -8, 8, 8) });
	zxBrushList more = ListOf(boxes);
	// The copy has to be taken before the move, since AddToFront leaves its argument empty.
	std::unique_ptr<zxBrushList> copy(more.Copy());
	// Each brush of the other list goes to the front in turn, so the one taken last stands first:
	// boxes 0, 1, 2 arrive as 2, 1, 0 ahead of the brush already there.
	list.AddToFront(more);
	EXPECT_TRUE(more.IsEmpty());
	EXPECT_TRUE(SameBounds(ListBounds(list), { boxes[2], boxes[1], boxes[0], Bounds(-16, 0, 0, -8, 8, 8) }))
		<< BoundsListText(ListBounds(list));
	EXPECT_EQ(list.Num(), 4);
	EXPECT_EQ(list.NumSides(), 24);
	// The brushes change owner and only the emptied list object is left to the pointer. 4 + 3
	// makes 7, with the last box of the copy as the new tail.
	list.AddToTail(*copy);
	EXPECT_TRUE(copy->IsEmpty());
	EXPECT_EQ(list.Num(), 7);
	EXPECT_TRUE(list.Tail()->GetBounds() == boxes[2]);
	list.Free();
}

TEST_F(AASBrushList, SplitSendsEveryBrushToItsSides) {
	zxBrushList list = ListOf({ Bounds(0, 0, 0, 32, 8, 8), Bounds(16, 0, 0, 48, 8, 8), Bounds(40, 0, 0, 64, 8, 8) });
	const zxPlane plane(zxVec3(1, 0, 0), 36.0f);
	zxBrushList front, back;
	// The plane x = 36 has the first box behind it and the third in front; it cuts the second, 16
	// to 48, into 16 to 36 and 36 to 48. The outputs hold brushes of their own and the source
	// keeps its three, so all of them need a Free.
	list.Split(plane, 4, front, back);
	EXPECT_TRUE(SameBounds(ListBounds(front), { Bounds(36, 0, 0, 48, 8, 8), Bounds(40, 0, 0, 64, 8, 8) }))
		<< BoundsListText(ListBounds(front));
	EXPECT_TRUE(SameBounds(ListBounds(back), { Bounds(0, 0, 0, 32, 8, 8), Bounds(16, 0, 0, 36, 8, 8) }))
		<< BoundsListText(ListBounds(back));
	EXPECT_EQ(list.Num(), 3);
	front.Free();
	back.Free();

	// with the saved plane sides, a brush saved as neither front nor back goes whole behind
	list.Head()->Next()->SetPlaneSide(BRUSH_PLANESIDE_FACING);
	list.Head()->Next()->SavePlaneSide();
	list.Head()->SetPlaneSide(BRUSH_PLANESIDE_BACK);
	list.Head()->SavePlaneSide();
	list.Tail()->SetPlaneSide(BRUSH_PLANESIDE_FRONT);
	list.Tail()->SavePlaneSide();
	// The last argument makes Split go by the sides stored with SavePlaneSide and not by the
	// geometry. The middle box still crosses x = 36, but saved as facing it is not cut and its
	// full 16 to 48 lands behind.
	list.Split(plane, 4, front, back, true);
	EXPECT_TRUE(SameBounds(ListBounds(front), { Bounds(40, 0, 0, 64, 8, 8) })) << BoundsListText(ListBounds(front));
	EXPECT_TRUE(SameBounds(ListBounds(back), { Bounds(0, 0, 0, 32, 8, 8), Bounds(16, 0, 0, 48, 8, 8) }))
		<< BoundsListText(ListBounds(back));
	// The split must leave the saved side of the source brush as it was.
	EXPECT_EQ(list.Head()->Next()->GetSavedPlaneSide(), BRUSH_PLANESIDE_FACING);
	front.Free();
	back.Free();
	list.Free();
}

TEST_F(AASBrushList, FacingSidesOfBothOrientationsGetTheFlag) {
	zxBrushList list = ListOf({ Bounds(0, 0, 0, 64, 64, 64), Bounds(64, 0, 0, 128, 64, 64),
								Bounds(200, 0, 0, 264, 64, 64) });
	// The plane lies 0.05 off the faces at x = 64 and still counts as theirs. The first box meets
	// it with side 1, which looks the same way, the second with side 0, which looks the opposite
	// way. The third has no face near it.
	list.SetFlagOnFacingBrushSides(zxPlane(zxVec3(1, 0, 0), 64.05f), SFL_NOT_SPLITTER);
	const int expected[3][6] = { { 0, SFL_NOT_SPLITTER, 0, 0, 0, 0 },
								 { SFL_NOT_SPLITTER, 0, 0, 0, 0, 0 },
								 { 0, 0, 0, 0, 0, 0 } };
	int n = 0;
	for (const zxBrush *b = list.Head(); b; b = b->Next(), n++) {
		for (int i = 0; i < 6; i++) {
			EXPECT_EQ(b->GetSide(i)->GetFlags(), expected[n][i]) << "brush " << n << " side " << i;
		}
	}
	list.Free();
}

TEST_F(AASBrushList, PlaneNumbersComeInOppositePairs) {
	zxBrushList list = ListOf({ Bounds(0, 0, 0, 64, 64, 64), Bounds(64, 0, 0, 128, 64, 64) });
	zxPlaneSet planes;
	list.CreatePlaneList(planes);
	const zxBrush *a = list.Head();
	const zxBrush *b = a->Next();
	// a's +x and b's -x lie on x = 64 facing each other; -y .. +z are shared planes
	EXPECT_EQ(a->GetSide(1)->GetPlaneNum(), b->GetSide(0)->GetPlaneNum() ^ 1);
	// The boxes sit side by side in x, so their y and z faces lie on the same planes facing the
	// same way and must get equal numbers, not just paired ones.
	for (int i = 2; i < 6; i++) {
		EXPECT_EQ(a->GetSide(i)->GetPlaneNum(), b->GetSide(i)->GetPlaneNum()) << i;
	}
	for (const zxBrush *x = a; x; x = x->Next()) {
		for (int i = 0; i < 6; i++) {
			const int num = x->GetSide(i)->GetPlaneNum();
			// A number below zero would mean a side that was not numbered, and it is used as an
			// index right after. Flipping its lowest bit gives the same plane facing the other
			// way.
			ASSERT_GE(num, 0);
			EXPECT_TRUE(planes[num].Compare(x->GetSide(i)->GetPlane(), 0.00001f, 0.01f));
			EXPECT_TRUE(planes[num ^ 1].Compare(-x->GetSide(i)->GetPlane(), 0.00001f, 0.01f));
		}
	}
	// The planes are x = 0, 64 and 128, y = 0 and 64, z = 0 and 64. x = 64 is entered once
	// although both boxes touch it.
	EXPECT_EQ(planes.Num(), 14); // seven planes of x, y and z, each with its opposite
	list.Free();
}

// Refuses each pair, so overlaps must come through Chop untouched.
bool NeverChop(const zxBrush *, const zxBrush *) { return false; }
// Only a brush of higher contents cuts another.
bool HigherCuts(const zxBrush *cutter, const zxBrush *cut) { return cutter->GetContents() > cut->GetContents(); }

TEST_F(AASBrushList, ChopRemovesOverlapsWithTheFewerPieces) {
	struct chopCase_t {
		const char *name;
		std::vector<zxBounds> boxes;
		std::vector<int> contents; // per box; empty for all 1
		// Asked whether the first brush may cut the second. A null test allows every pair.
		zxBrushList::pairTest_t allowed;
		std::vector<zxBounds> expected;
	};
	const zxBounds cube = Bounds(0, 0, 0, 64, 64, 64);
	const zxBounds inner = Bounds(16, 16, 16, 48, 48, 48);
	// The pieces go to the tail while the cutter keeps its place. In the second case the cube
	// would cut the larger box into five pieces, but the larger box cuts the cube into one, so the
	// cube is replaced. At a corner either cut gives three pieces, which is already too many, and
	// the overlap stays. A box inside another leaves no piece and disappears.
	const chopCase_t cases[] = {
		// each would cut the other in two; the tie replaces the second by its pieces
		{ "tie",
		  { cube, Bounds(32, 32, 0, 96, 96, 64) },
		  {},
		  nullptr,
		  { cube, Bounds(64, 32, 0, 96, 96, 64), Bounds(32, 64, 0, 64, 96, 64) } },
		{ "larger box stays whole",
		  { cube, Bounds(32, -32, -32, 96, 96, 96) },
		  {},
		  nullptr,
		  { Bounds(32, -32, -32, 96, 96, 96), Bounds(0, 0, 0, 32, 64, 64) } },
		{ "corner overlap", { cube, Bounds(32, 32, 32, 96, 96, 96) }, {}, nullptr, { cube, Bounds(32, 32, 32, 96, 96, 96) } },
		{ "inner box after", { cube, inner }, {}, nullptr, { cube } },
		{ "inner box first", { inner, cube }, {}, nullptr, { cube } },
		{ "touching faces",
		  { cube, Bounds(64, 0, 0, 128, 64, 64) },
		  {},
		  nullptr,
		  { cube, Bounds(64, 0, 0, 128, 64, 64) } },
		{ "nothing allowed", { cube, inner }, {}, NeverChop, { cube, inner } },
		{ "only the outer cuts", { cube, inner }, { 2, 1 }, HigherCuts, { cube } },
		// the outer would fall into six pieces: too many, so both stay
		{ "only the inner cuts", { cube, inner }, { 1, 2 }, HigherCuts, { cube, inner } },
	};
	for (const chopCase_t &c : cases) {
		SCOPED_TRACE(c.name);
		zxBrushList list = ListOf(c.boxes);
		int i = 0;
		for (zxBrush *b = list.Head(); b; b = b->Next(), i++) {
			b->SetContents(c.contents.empty() ? 1 : c.contents[i]);
		}
		list.Chop(c.allowed);
		EXPECT_TRUE(SameBounds(ListBounds(list), c.expected)) << BoundsListText(ListBounds(list));
		EXPECT_EQ(list.Num(), static_cast<int>(c.expected.size()));
		EXPECT_EQ(list.Tail() ? list.Tail()->Next() : nullptr, nullptr);
		list.Free();
	}
}

TEST_F(AASBrushList, ChopKeepsTheUnionAndLeavesNoOverlapOfSlabs) {
	std::mt19937 rng(72);
	std::uniform_int_distribution<int> coord(0, 15);
	std::uniform_int_distribution<int> count(2, 10);
	auto randomBox = [&](bool sharedZ) {
		float lo[3], hi[3];
		for (int k = 0; k < 3; k++) {
			int a = coord(rng), b = coord(rng);
			// Equal corners would make an empty box, so one of them moves up a cell. The largest
			// corner is then 16 * 8 = 128, the edge of the grid CoveredCells looks at.
			if (a == b) {
				b = a + 1;
			}
			lo[k] = 8.0f * std::min(a, b);
			hi[k] = 8.0f * std::max(a, b);
		}
		if (sharedZ) {
			lo[2] = 16.0f;
			hi[2] = 64.0f;
		}
		return Bounds(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
	};
	for (int n = 0; n < 200; n++) {
		// even lists share one z range: every overlapping pair then has a cut of at most
		// two pieces, so nothing may overlap afterwards; odd lists may keep corner overlaps
		const bool sharedZ = n % 2 == 0;
		std::vector<zxBounds> boxes;
		for (int i = count(rng); i > 0; i--) {
			boxes.push_back(randomBox(sharedZ));
		}
		zxBrushList list = ListOf(boxes);
		// Chop may change how many brushes there are and which cover a cell, but not which cells
		// are covered, so the count before it is the reference for both kinds of list.
		const int before = CoveredCells(list);
		list.Chop(nullptr);
		EXPECT_EQ(CoveredCells(list), before) << n;
		if (sharedZ) {
			float sum = 0.0f;
			for (const zxBrush *a = list.Head(); a; a = a->Next()) {
				sum += a->GetVolume();
				for (const zxBrush *b = a->Next(); b; b = b->Next()) {
					EXPECT_EQ(a->GetBounds().Intersect(b->GetBounds()).GetVolume(), 0.0f)
						<< n << ": " << BoundsText(a->GetBounds()) << " " << BoundsText(b->GetBounds());
				}
			}
			// A cell is 8 * 8 * 8 = 512 units. Once nothing overlaps, the volumes must add up to
			// the covered cells; a doubled or lost piece would show here.
			EXPECT_NEAR(sum, before * 512.0f, before * 512.0f * 1e-4f) << n;
		}
		list.Free();
	}
}

bool SameContents(const zxBrush *b1, const zxBrush *b2) { return b1->GetContents() == b2->GetContents(); }

TEST_F(AASBrushList, MergeJoinsNeighboursIntoConvexBrushes) {
	zxBrushList two = ListOf({ Bounds(0, 0, 0, 64, 64, 64), Bounds(64, 0, 0, 128, 64, 64) });
	// Without a test function any pair may merge, whatever its contents.
	two.Merge(nullptr);
	EXPECT_NE(Printed().find("[Brush Merge]\n     2 original brushes\n"), std::string::npos) << Printed();
	EXPECT_NE(Printed().find("\r     1 brushes merged\n"), std::string::npos) << Printed();
	EXPECT_TRUE(SameBounds(ListBounds(two), { Bounds(0, 0, 0, 128, 64, 64) })) << BoundsListText(ListBounds(two));
	two.Free();

	// a grid of 4 x 4 boxes becomes one; different contents keep an L from forming
	struct mergeCase_t {
		const char *name;
		int otherContents; // of the box at the grid's far corner
		int brushes;
	};
	// 16 boxes of one contents become one brush after 15 merges. With the corner box apart, the
	// other 15 form an L, which takes two convex brushes; with the corner that makes 3 brushes and
	// 13 merges.
	const mergeCase_t cases[] = { { "one contents", 1, 1 }, { "corner apart", 2, 3 } };
	for (const mergeCase_t &c : cases) {
		SCOPED_TRACE(c.name);
		zxBrushList grid;
		for (int i = 0; i < 4; i++) {
			for (int j = 0; j < 4; j++) {
				grid.AddToTail(Box(Bounds(i * 64.0f, j * 64.0f, 0, i * 64.0f + 64, j * 64.0f + 64, 64),
								   i == 3 && j == 3 ? c.otherContents : 1));
			}
		}
		// The text of the earlier merges is dropped so that the count found below belongs to this
		// grid.
		TestCommon().Reset();
		grid.Merge(SameContents);
		EXPECT_EQ(grid.Num(), c.brushes);
		EXPECT_NE(Printed().find(zxStr::Format("\r%6d brushes merged\n", 16 - c.brushes).c_str()), std::string::npos)
			<< Printed();
		float volume = 0.0f;
		for (const zxBrush *b = grid.Head(); b; b = b->Next()) {
			volume += b->GetVolume();
		}
		// Merging must keep the whole volume of 256 * 256 * 64, whatever number of brushes is
		// left.
		EXPECT_NEAR(volume, 256.0f * 256 * 64, 1.0f);
		grid.Free();
	}
}

TEST_F(AASBrushList, AnErrorEndsTheRunAndTheListIsStillFreed) {
	// an inverted box makes one brush implode half way through the list
	for (int run = 0; run < 2; run++) {
		zxBrushList list = ListOf({ Bounds(0, 0, 0, 64, 64, 64), Bounds(100, 0, 0, 108, 8, 8), Bounds(200, 0, 0, 264, 64, 64) });
		// Run 0 moves every face in by 8: the first box survives as 8 to 56, the second, only 8
		// wide, has nothing left. Run 1 moves the faces out by 8 and shows that the same steps
		// finish without an error.
		const zxBounds box = run == 0 ? Bounds(8, 8, 8, -8, -8, -8) : Bounds(-8, -8, -8, 8, 8, 8);
		// The error leaves the function at the second brush, so the third is not expanded and
		// neither Chop nor Merge runs.
		const std::string error = ErrorOf([&] {
			for (zxBrush *b = list.Head(); b; b = b->Next()) {
				b->ExpandForAxialBox(box);
			}
			list.Chop(nullptr);
			list.Merge(nullptr);
		});
		EXPECT_EQ(error, run == 0 ? "zxBrush::ExpandForAxialBox: brush 0 on entity 0 imploded" : "");
		// In run 0 the imploded brush is still linked. In run 1 the grown boxes end at 72, begin
		// at 92, end at 116 and begin at 192, so there is nothing to chop or merge.
		EXPECT_EQ(list.Num(), 3);
		list.Free();
	}
}

} // namespace
