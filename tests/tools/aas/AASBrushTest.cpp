// The navigation compiler's convex brushes: boxes, thin brushes, transform, volume, split,
// merge, subtraction, bevels and box expansion, and the errors that end a compile.

#include <cmath>
#include <memory>
#include <random>

#include "tests/tools/aas/AASBrushTestSupport.h"
#include "zxlib/MapFile.h"

namespace {

using AASBrush = AASBrushTest;

// Fraction of a regular grid over the bounds inside every side plane, times the bounds' volume.
float SampledVolume(const zxBrush &b, int n) {
	const zxBounds &bounds = b.GetBounds();
	const zxVec3 size = bounds[1] - bounds[0];
	int inside = 0;
	for (int i = 0; i < n; i++) {
		for (int j = 0; j < n; j++) {
			for (int k = 0; k < n; k++) {
				// Samples sit in the middle of the grid cells, so none falls on the faces of the
				// bounds, where rounding would decide.
				const zxVec3 p = bounds[0] + zxVec3(size[0] * (i + 0.5f) / n, size[1] * (j + 0.5f) / n,
													size[2] * (k + 0.5f) / n);
				int s = 0;
				for (; s < b.GetNumSides(); s++) {
					// Side planes face out of the brush, so a positive distance to one of them
					// already puts the point outside.
					if (b.GetSide(s)->GetPlane().Distance(p) > 0.0f) {
						break;
					}
				}
				// The index reaches the number of sides only if no side refused the point, and the
				// comparison then adds 1.
				inside += s == b.GetNumSides();
			}
		}
	}
	return bounds.GetVolume() * inside / (static_cast<float>(n) * n * n);
}

// Both opposite plane pairs of each side numbered through one plane set.
void Number(std::initializer_list<zxBrush *> brushes, zxPlaneSet &planes) {
	zxBrushList list;
	for (zxBrush *b : brushes) {
		list.AddToTail(b);
	}
	list.CreatePlaneList(planes);
	// Clear unlinks the brushes without deleting them. They belong to the caller, whose smart
	// pointers would otherwise delete them a second time.
	list.Clear();
}

TEST_F(AASBrush, BoxHasSixSidesInAxisOrderWithFourPointWindings) {
	std::unique_ptr<zxBrush> b(Box(Bounds(0, 0, 0, 64, 64, 64)));
	ASSERT_EQ(b->GetNumSides(), 6);
	// The last number is the negated distance: the face at x = 64 looking along +x is 1 0 0 -64.
	// The order -x, +x, -y, +y, -z, +z is what other tests index sides by.
	const zxPlane expected[6] = { zxPlane(-1, 0, 0, 0),  zxPlane(1, 0, 0, -64), zxPlane(0, -1, 0, 0),
								  zxPlane(0, 1, 0, -64), zxPlane(0, 0, -1, 0),  zxPlane(0, 0, 1, -64) };
	for (int i = 0; i < 6; i++) {
		const zxBrushSide *side = b->GetSide(i);
		EXPECT_TRUE(side->GetPlane().Compare(expected[i])) << "side " << i << ": " << side->GetPlane().ToString();
		EXPECT_EQ(side->GetFlags(), 0);
		// Sides have no plane number until a plane list is made for them.
		EXPECT_EQ(side->GetPlaneNum(), -1);
		ASSERT_NE(side->GetWinding(), nullptr);
		EXPECT_EQ(side->GetWinding()->GetNumPoints(), 4);
		EXPECT_EQ(side->GetWinding()->PlaneSide(side->GetPlane(), 0.01f), PLANESIDE_ON);
	}
	EXPECT_TRUE(b->WindingsValid());
	EXPECT_EQ(b->GetBounds(), Bounds(0, 0, 0, 64, 64, 64));
	EXPECT_FLOAT_EQ(b->GetVolume(), 262144.0f);
}

TEST_F(AASBrush, SplitOfTheBoxByPlanesOfX) {
	struct splitCase_t {
		float x;
		int side;              // result
		bool front, back;      // outputs made
		zxBounds frontBounds;  // when made
		zxBounds backBounds;
	};
	// A cut that would leave less than 0.1 on one side is not made: at 63.95 only 0.05 would
	// remain in front, so the result is a single whole copy behind. At 0.05 the same happens
	// towards the front.
	const splitCase_t cases[] = {
		{ 32.0f, PLANESIDE_CROSS, true, true, Bounds(32, 0, 0, 64, 64, 64), Bounds(0, 0, 0, 32, 64, 64) },
		// beyond the brush, and through it by less than 0.1: a whole copy behind
		{ 64.05f, PLANESIDE_BACK, false, true, zxBounds(), Bounds(0, 0, 0, 64, 64, 64) },
		{ 63.95f, PLANESIDE_BACK, false, true, zxBounds(), Bounds(0, 0, 0, 64, 64, 64) },
		{ 0.05f, PLANESIDE_FRONT, true, false, Bounds(0, 0, 0, 64, 64, 64), zxBounds() },
	};
	std::unique_ptr<zxBrush> b(Box(Bounds(0, 0, 0, 64, 64, 64), 5));
	// Unusual numbers are set so that a piece that did not inherit them from the brush would be
	// noticed.
	b->SetEntityNum(3);
	b->SetPrimitiveNum(7);
	for (const splitCase_t &c : cases) {
		SCOPED_TRACE(c.x);
		zxBrush *f = nullptr, *k = nullptr;
		const zxPlane plane(zxVec3(1, 0, 0), c.x);
		EXPECT_EQ(b->Split(plane, 10, &f, &k), c.side);
		std::unique_ptr<zxBrush> front(f), back(k);
		ASSERT_EQ(front != nullptr, c.front);
		ASSERT_EQ(back != nullptr, c.back);
		for (zxBrush *piece : { front.get(), back.get() }) {
			// One of the two outputs is missing unless the plane really crosses the brush.
			if (piece) {
				EXPECT_EQ(piece->GetContents(), 5);
				EXPECT_EQ(piece->GetEntityNum(), 3);
				EXPECT_EQ(piece->GetPrimitiveNum(), 7);
				EXPECT_EQ(piece->GetNumSides(), 6);
			}
		}
		if (front) {
			EXPECT_TRUE(front->GetBounds().Compare(c.frontBounds, 0.001f)) << BoundsText(front->GetBounds());
		}
		if (back) {
			EXPECT_TRUE(back->GetBounds().Compare(c.backBounds, 0.001f)) << BoundsText(back->GetBounds());
		}
		// Only a crossing split makes new sides, and both pieces exist only then.
		if (c.side != PLANESIDE_CROSS) {
			continue;
		}
		// the new sides: last on each piece, on the plane, facing out of the piece
		const zxBrushSide *fs = front->GetSide(5);
		// The back piece takes the given plane number 10, the front piece 10 ^ 1 = 11 for the
		// opposite plane, which keeps to the pairing of plane sets.
		const zxBrushSide *bs = back->GetSide(5);
		EXPECT_EQ(fs->GetFlags(), SFL_SPLIT);
		EXPECT_EQ(bs->GetFlags(), SFL_SPLIT);
		EXPECT_EQ(fs->GetPlaneNum(), 11);
		EXPECT_EQ(bs->GetPlaneNum(), 10);
		EXPECT_TRUE(fs->GetPlane().Compare(-plane));
		EXPECT_TRUE(bs->GetPlane().Compare(plane));
		EXPECT_EQ(fs->GetWinding()->GetNumPoints(), 4);
		EXPECT_EQ(fs->GetWinding()->PlaneSide(fs->GetPlane(), 0.01f), PLANESIDE_ON);
		EXPECT_FLOAT_EQ(front->GetVolume() + back->GetVolume(), b->GetVolume());
		// The first five sides come from the box. Each piece lost the one face that lies wholly
		// beyond the cut and got the split side in its place.
		for (int i = 0; i < 5; i++) {
			EXPECT_EQ(front->GetSide(i)->GetFlags() & SFL_SPLIT, 0);
		}
	}
	// without outputs only the side code
	EXPECT_EQ(b->Split(zxPlane(zxVec3(1, 0, 0), 32.0f), 10, nullptr, nullptr), PLANESIDE_CROSS);
	EXPECT_EQ(b->Split(zxPlane(zxVec3(1, 0, 0), 100.0f), 10, nullptr, nullptr), PLANESIDE_BACK);
}

TEST_F(AASBrush, SidesThatOnlyTouchTheSplittingPlaneStayOnBothPiecesAsSlivers) {
	// The diagonal x = y touches the -x and +y faces from behind and the -y and +x faces from
	// the front, each only along an edge of the box.
	std::unique_ptr<zxBrush> b(Box(Bounds(0, 0, 0, 64, 64, 64)));
	// 0.7071 on two axes gives the normal a length of 1, so the distances measured below are true
	// distances.
	const float h = sqrtf(0.5f);
	const zxPlane plane(h, -h, 0.0f, 0.0f);
	zxBrush *f = nullptr, *k = nullptr;
	ASSERT_EQ(b->Split(plane, 2, &f, &k), PLANESIDE_CROSS);
	std::unique_ptr<zxBrush> front(f), back(k);
	// The front piece has the +x and -y faces, top and bottom, the new diagonal side, and as
	// slivers the -x and +y faces that only touch the plane: 7 in all. The back piece mirrors
	// this.
	ASSERT_EQ(front->GetNumSides(), 7);
	ASSERT_EQ(back->GetNumSides(), 7);
	struct sliver_t {
		const zxBrush *piece;
		zxPlane side;
		float sign; // of the distances the sliver keeps
	};
	const sliver_t slivers[] = { { front.get(), zxPlane(-1, 0, 0, 0), 1.0f },
								 { front.get(), zxPlane(0, 1, 0, -64), 1.0f },
								 { back.get(), zxPlane(0, -1, 0, 0), -1.0f },
								 { back.get(), zxPlane(1, 0, 0, -64), -1.0f } };
	for (const sliver_t &s : slivers) {
		const zxWinding *w = nullptr;
		for (int i = 0; i < s.piece->GetNumSides(); i++) {
			if (s.piece->GetSide(i)->GetPlane().Compare(s.side)) {
				w = s.piece->GetSide(i)->GetWinding();
			}
		}
		ASSERT_NE(w, nullptr) << s.side.ToString();
		for (int i = 0; i < w->GetNumPoints(); i++) {
			// The sign turns the back piece's distances round, so one bound serves both. A sliver
			// may reach 0.12 across the plane, with a little added for rounding.
			EXPECT_GE(s.sign * plane.Distance((*w)[i].ToVec3()), -0.1201f) << s.side.ToString();
		}
		// On the face x = 0 the distance to the diagonal is h * y, so the 0.12 limit is met at y =
		// 0.12 / 0.7071, about 0.17. Over a height of 64 that is an area of about 10.9.
		EXPECT_NEAR(w->GetArea(), 64.0f * 0.12f / h, 0.5f) << s.side.ToString();
	}
	// The triangle in front has corners at 0 0, 64 0 and 64 64, so its bounds are still those of
	// the whole box.
	EXPECT_TRUE(front->GetBounds().Compare(Bounds(0, 0, 0, 64, 64, 64), 0.001f)) << BoundsText(front->GetBounds());
}

TEST_F(AASBrush, UnboundedAndEmptyBrushesEndTheCompileAfterTheDebugMap) {
	// beyond 131072 the windings are refused
	std::unique_ptr<zxBrush> huge(new zxBrush);
	EXPECT_FALSE(huge->FromBounds(Bounds(0, 0, 0, 140000, 64, 64)));
	// The numbers are set to be found again in the error text, which names the brush and its
	// entity.
	huge->SetEntityNum(2);
	huge->SetPrimitiveNum(9);
	std::unique_ptr<zxBrush> source(Box(Bounds(0, 0, 0, 64, 64, 64)));
	// The source brush is what gets written to the map; the unbounded brush itself is only named
	// in the message.
	EXPECT_EQ(ErrorOf([&] { huge->BoundBrush(source.get()); }),
			  "zxBrush::BoundBrush: brush 9 on entity 2 is unbounded");
	EXPECT_NE(Printed().find("writing error_brush_original.map...\n"), std::string::npos) << Printed();
	zxMapFile map;
	ASSERT_TRUE(map.Parse((DevPath() + "/base/error_brush_original.map").c_str(), true, true));
	ASSERT_EQ(map.GetNumEntities(), 1);
	EXPECT_EQ(map.GetEntity(0)->GetNumPrimitives(), 1);

	// without a source nothing is written
	std::filesystem::remove(DevPath() + "/base/error_brush_original.map");
	EXPECT_EQ(ErrorOf([&] { huge->BoundBrush(); }), "zxBrush::BoundBrush: brush 9 on entity 2 is unbounded");
	// The file was removed just before, so an empty result shows that the second call wrote none.
	EXPECT_EQ(DevFile("error_brush_original.map"), "");

	// two planes facing away from each other leave no winding at all
	bool built = true;
	// The first two planes ask for x <= 0 and x >= 10 at once. No point meets both, so every face
	// is clipped away.
	std::unique_ptr<zxBrush> empty(
		FromPlanes({ AxialPlane(0, 1, 0), AxialPlane(0, -1, -10), AxialPlane(1, -1, 0), AxialPlane(1, 1, 64),
					 AxialPlane(2, -1, 0), AxialPlane(2, 1, 64) },
				   &built));
	EXPECT_FALSE(built);
	EXPECT_EQ(ErrorOf([&] { empty->BoundBrush(source.get()); }),
			  "zxBrush::BoundBrush: brush 0 on entity 0 without windings");
	// The file had been removed, so its presence proves that this error wrote it anew.
	EXPECT_NE(DevFile("error_brush_original.map"), "");

	// Nearly parallel planes clip the other faces away: three windings close no solid (their
	// volume came out negative, and a split of it gave halves of thousands).
	std::unique_ptr<zxBrush> open(FromPlanes(
		{ zxPlane(0.57735f, 0.57735f, 0.57735f, -242.0f), zxPlane(0.0272626f, -0.999628f, 0.0f, 0.0f),
		  zxPlane(0.999966f, 0.0f, -0.00826418f, 2.0f), zxPlane(-0.00787377f, -0.999969f, 0.0f, 0.0f),
		  zxPlane(0.0f, 0.0f, -1.0f, 4.0f), zxPlane(-0.816497f, -0.408248f, -0.408248f, 2.0f),
		  zxPlane(-1.0f, 0.0f, 0.0f, 0.0f) },
		&built));
	EXPECT_FALSE(built);
}

TEST_F(AASBrush, TryMergeAbsorbsOnlyConvexUnionsAcrossOnePlanePair) {
	struct mergeCase_t {
		const char *name;
		zxBounds a, b;
		bool merged;
	};
	// At the edge the boxes share no face. The L would be concave, which one convex brush cannot
	// hold. With a gap of 1 the faces lie on x = 64 and x = 65, and in the overlap on x = 64 and x
	// = 32, so no two opposite sides share a plane.
	const mergeCase_t cases[] = {
		{ "along x", Bounds(0, 0, 0, 64, 64, 64), Bounds(64, 0, 0, 128, 64, 64), true },
		{ "edge only", Bounds(0, 0, 0, 64, 64, 64), Bounds(64, 64, 0, 128, 128, 64), false },
		{ "L shape", Bounds(0, 0, 0, 64, 64, 64), Bounds(64, 0, 0, 128, 32, 64), false },
		{ "apart", Bounds(0, 0, 0, 64, 64, 64), Bounds(65, 0, 0, 128, 64, 64), false },
		{ "overlapping", Bounds(0, 0, 0, 64, 64, 64), Bounds(32, 0, 0, 96, 64, 64), false },
	};
	for (const mergeCase_t &c : cases) {
		SCOPED_TRACE(c.name);
		std::unique_ptr<zxBrush> a(Box(c.a, 1)), b(Box(c.b, 4));
		zxPlaneSet planes;
		// Both brushes must be numbered through the same set first. Only then do the two faces on
		// x = 64 get numbers that differ in the lowest bit.
		Number({ a.get(), b.get() }, planes);
		EXPECT_EQ(a->TryMerge(b.get(), planes), c.merged);
		// A refused merge must leave the brush exactly as it was.
		if (!c.merged) {
			EXPECT_EQ(a->GetBounds(), c.a);
			EXPECT_EQ(a->GetNumSides(), 6);
			continue;
		}
		EXPECT_EQ(a->GetBounds(), Bounds(0, 0, 0, 128, 64, 64));
		// The contents are combined bit by bit: 1 | 4 is 5.
		EXPECT_EQ(a->GetContents(), 5);
		EXPECT_FLOAT_EQ(a->GetVolume(), 128.0f * 64 * 64);
		// the shared face is gone from both; the sides of one plane stand once
		ASSERT_EQ(a->GetNumSides(), 6);
		for (int i = 0; i < a->GetNumSides(); i++) {
			const zxPlane &p = a->GetSide(i)->GetPlane();
			EXPECT_FALSE(p.Compare(zxPlane(1, 0, 0, -64), 0.01f)) << i;
			EXPECT_FALSE(p.Compare(zxPlane(-1, 0, 0, 64), 0.01f)) << i;
		}
		// The side taken over from the other brush is added behind the brush's own.
		EXPECT_TRUE(a->GetSide(5)->GetPlane().Compare(zxPlane(1, 0, 0, -128), 0.01f));
		EXPECT_EQ(b->GetBounds(), c.b);
	}
}

TEST_F(AASBrush, SubtractGivesThePiecesOutside) {
	struct subtractCase_t {
		const char *name;
		zxBounds b;
		bool result;
		int pieces;
	};
	const zxBounds a = Bounds(0, 0, 0, 64, 64, 64);
	// The result tells whether the brushes overlap. A corner cut leaves three pieces and a box
	// inside leaves one for each of its faces. The slab reaches past the cube in x and z, so only
	// the parts below y = 16 and above y = 48 remain.
	const subtractCase_t cases[] = {
		{ "apart", Bounds(100, 0, 0, 164, 64, 64), false, 0 },
		{ "touching", Bounds(64, 0, 0, 128, 64, 64), false, 0 },
		{ "containing", Bounds(-8, -8, -8, 72, 72, 72), true, 0 },
		{ "the same", a, true, 0 },
		{ "corner", Bounds(32, 32, 32, 96, 96, 96), true, 3 },
		{ "inside", Bounds(16, 16, 16, 48, 48, 48), true, 6 },
		{ "slab", Bounds(-8, 16, -8, 72, 48, 72), true, 2 },
	};
	for (const subtractCase_t &c : cases) {
		SCOPED_TRACE(c.name);
		std::unique_ptr<zxBrush> brush(Box(a)), b(Box(c.b));
		zxBrushList list;
		// A leftover brush is put in on purpose: Subtract must begin with an empty output list,
		// even when it finds no overlap.
		list.AddToTail(Box(Bounds(0, 0, 0, 1, 1, 1)));
		// Emptying the list only unlinks the brush, so the pointer is kept here to delete it
		// afterwards.
		zxBrush *held = list.Head();
		EXPECT_EQ(brush->Subtract(b.get(), list), c.result);
		delete held; // the list was emptied, not freed
		EXPECT_EQ(list.Num(), c.pieces);
		const float outside = a.GetVolume() - a.Intersect(c.b).GetVolume();
		float sum = 0.0f;
		for (const zxBrush *p = list.Head(); p; p = p->Next()) {
			sum += p->GetVolume();
			EXPECT_EQ(p->GetBounds().Intersect(c.b).GetVolume(), 0.0f) << BoundsText(p->GetBounds());
		}
		// Without an overlap no pieces are made although the whole brush lies outside, so the sum
		// means something only when the result is true.
		if (c.result) {
			EXPECT_NEAR(sum, outside, 0.01f);
		}
		// The pieces are brushes of their own; the brush that was cut keeps its shape.
		EXPECT_EQ(brush->GetBounds(), a);
		list.Free();
	}
}

TEST_F(AASBrush, ExpansionByABoxIsTheMinkowskiSum) {
	// The box is uneven in z to show the direction of the sum: the brush grows by the mirrored
	// box. Its lower z becomes 0 - 72 = -72 and its upper z 64 - 0 = 64, while x and y run from 0
	// - 16 to 64 + 16.
	const zxBounds box = Bounds(-16, -16, 0, 16, 16, 72);
	std::unique_ptr<zxBrush> cube(Box(Bounds(0, 0, 0, 64, 64, 64)));
	cube->ExpandForAxialBox(box);
	EXPECT_EQ(cube->GetNumSides(), 6);
	EXPECT_TRUE(cube->GetBounds().Compare(Bounds(-16, -16, -72, 80, 80, 64), 0.001f))
		<< BoundsText(cube->GetBounds());

	// The corner x + y + z <= 64 needs the axial and the edge bevels for an exact sum:
	// vol(K) + a * three projected areas + a^2 * three widths + a^3 for a cube of side a.
	const float a = 32.0f;
	std::unique_ptr<zxBrush> corner(Corner(64));
	corner->ExpandForAxialBox(Bounds(-16, -16, -16, 16, 16, 16));
	EXPECT_TRUE(corner->GetBounds().Compare(Bounds(-16, -16, -16, 80, 80, 80), 0.01f))
		<< BoundsText(corner->GetBounds());
	// The terms are about 43691, 196608, 196608 and 32768, together about 469675. Without the
	// bevels the sloped parts would reach too far and the volume would be larger.
	const float expected = 64.0f * 64 * 64 / 6 + 3 * a * (64 * 64 / 2) + 3 * a * a * 64 + a * a * a;
	EXPECT_NEAR(corner->GetVolume(), expected, expected * 1e-4f);

	// an inverted box shrinks the brush until nothing is left
	std::unique_ptr<zxBrush> small(Box(Bounds(0, 0, 0, 8, 8, 8)));
	small->SetEntityNum(3);
	small->SetPrimitiveNum(7);
	// Every face moves in by 16, which would put the lower ones at 16 and the upper ones at -8, so
	// nothing is left.
	EXPECT_EQ(ErrorOf([&] { small->ExpandForAxialBox(Bounds(16, 16, 16, -16, -16, -16)); }),
			  "zxBrush::ExpandForAxialBox: brush 7 on entity 3 imploded");
}

TEST_F(AASBrush, BevelsOnlyWhereAnAxisOrASlopedEdgeLacksASide) {
	std::unique_ptr<zxBrush> box(Box(Bounds(0, 0, 0, 64, 32, 16)));
	box->AddBevelsForAxialBox();
	EXPECT_EQ(box->GetNumSides(), 6);

	// the wedge lacks +y and +z; its sloped edges lie in planes of x, whose bevels it has
	std::unique_ptr<zxBrush> wedge(Wedge(64, 64, 64));
	ASSERT_EQ(wedge->GetNumSides(), 5);
	wedge->AddBevelsForAxialBox();
	ASSERT_EQ(wedge->GetNumSides(), 7);
	// The missing axial sides are added behind the existing ones, y before z.
	EXPECT_TRUE(wedge->GetSide(5)->GetPlane().Compare(zxPlane(0, 1, 0, -64), 0.001f));
	EXPECT_TRUE(wedge->GetSide(6)->GetPlane().Compare(zxPlane(0, 0, 1, -64), 0.001f));

	// the corner gets +x, +y, +z and one bevel on each of its three sloped edges
	std::unique_ptr<zxBrush> corner(Corner(64));
	corner->AddBevelsForAxialBox();
	// 4 sides of its own, 3 axial bevels and 3 edge bevels.
	ASSERT_EQ(corner->GetNumSides(), 10);
	const float h = sqrtf(0.5f);
	// Each plane holds one sloped edge and runs along the third axis: the edge from 64 0 0 to 0 64
	// 0 gives x + y = 64, whose distance from the origin is 64 * h.
	const zxPlane edges[3] = { zxPlane(h, h, 0, -64 * h), zxPlane(h, 0, h, -64 * h), zxPlane(0, h, h, -64 * h) };
	for (const zxPlane &e : edges) {
		int found = 0;
		// The edge bevels may come in any order, so each expected plane is looked for in all three
		// places and must be there exactly once.
		for (int i = 7; i < 10; i++) {
			found += corner->GetSide(i)->GetPlane().Compare(e, 0.001f, 0.01f);
		}
		EXPECT_EQ(found, 1) << e.ToString();
	}
	for (int i = 4; i < 10; i++) {
		EXPECT_EQ(corner->GetSide(i)->GetFlags(), SFL_BEVEL);
		// A bevel touches the brush only at a corner or along an edge, so there is no face to give
		// it a winding.
		EXPECT_EQ(corner->GetSide(i)->GetWinding(), nullptr);
	}
}

TEST_F(AASBrush, FromWindingMakesAThinBrushAroundThePolygon) {
	struct windingCase_t {
		const char *name;
		std::vector<zxVec3> points; // counter-clockwise seen from +z
		bool built;
		int sides;
	};
	// A polygon with n edges gives n + 2 sides: 3 + 2 = 5 and 4 + 2 = 6. The last triangle has
	// edges of 0.3 and about 0.42, too short to count, so no brush is made and no sides stay
	// behind.
	const windingCase_t cases[] = {
		{ "triangle", { zxVec3(0, 0, 8), zxVec3(64, 0, 8), zxVec3(0, 64, 8) }, true, 5 },
		{ "quad", { zxVec3(0, 0, 8), zxVec3(64, 0, 8), zxVec3(64, 32, 8), zxVec3(0, 32, 8) }, true, 6 },
		{ "a point", { zxVec3(1, 1, 8), zxVec3(1, 1, 8), zxVec3(1, 1, 8) }, false, 0 },
		{ "short edges", { zxVec3(0, 0, 8), zxVec3(0.3f, 0, 8), zxVec3(0, 0.3f, 8) }, false, 0 },
	};
	const zxPlane plane(zxVec3(0, 0, 1), 8.0f);
	for (const windingCase_t &c : cases) {
		SCOPED_TRACE(c.name);
		zxWinding w(c.points.data(), static_cast<int>(c.points.size()));
		std::unique_ptr<zxBrush> b(new zxBrush);
		EXPECT_EQ(b->FromWinding(w, plane), c.built);
		ASSERT_EQ(b->GetNumSides(), c.sides);
		if (!c.built) {
			continue;
		}
		EXPECT_TRUE(b->GetSide(0)->GetPlane().Compare(plane));
		EXPECT_TRUE(b->GetSide(1)->GetPlane().Compare(-plane));
		ASSERT_NE(b->GetSide(0)->GetWinding(), nullptr);
		// Only the front side carries the polygon itself; the back and the edge sides have planes
		// but no winding.
		EXPECT_EQ(b->GetSide(0)->GetWinding()->GetNumPoints(), w.GetNumPoints());
		zxBounds wb;
		w.GetBounds(wb);
		EXPECT_EQ(b->GetBounds(), wb);
		// every edge side faces away from the polygon
		const zxVec3 centre = w.GetCenter();
		for (int i = 1; i < b->GetNumSides(); i++) {
			EXPECT_EQ(b->GetSide(i)->GetWinding(), nullptr);
			// The back side is left out because its plane holds the polygon, which puts the centre
			// at distance 0 from it.
			if (i > 1) {
				EXPECT_LT(b->GetSide(i)->GetPlane().Distance(centre), -1.0f) << i;
			}
		}
		// rebuilt as a solid, the slab has no thickness but keeps the polygon's outline
		b->Transform(zxVec3(0, 0, 1), mat3_identity);
		EXPECT_TRUE(b->GetBounds().Compare(wb + zxVec3(0, 0, 1), 0.01f)) << BoundsText(b->GetBounds());
	}
}

TEST_F(AASBrush, TransformTurnsAndMovesTheSidePlanes) {
	std::unique_ptr<zxBrush> b(Box(Bounds(0, 0, 0, 64, 32, 16)));
	// a yaw of 90 degrees: forward is +y, left is -x
	const zxMat3 yaw(0, 1, 0, -1, 0, 0, 0, 0, 1);
	// Each row of the matrix is where an axis goes, so x y z becomes -y x z, and the move is added
	// afterwards. With y from 0 to 32 the new x runs from 68 to 100, and with x from 0 to 64 the
	// new y from 0 to 64.
	b->Transform(zxVec3(100, 0, 8), yaw);
	EXPECT_TRUE(b->GetBounds().Compare(Bounds(68, 0, 8, 100, 64, 24), 0.001f)) << BoundsText(b->GetBounds());
	EXPECT_NEAR(b->GetVolume(), 64.0f * 32 * 16, 0.5f);
	EXPECT_TRUE(b->GetSide(1)->GetPlane().Compare(zxPlane(0, 1, 0, -64), 0.0001f)) << b->GetSide(1)->GetPlane().ToString();

	// nothing to do: the windings stay as they are
	const zxWinding *w = b->GetSide(0)->GetWinding();
	// Without a turn or a move the windings must not be rebuilt, which the unchanged pointer
	// shows.
	b->Transform(vec3_origin, mat3_identity);
	EXPECT_EQ(b->GetSide(0)->GetWinding(), w);
}

TEST_F(AASBrush, CopyIsDeepAndLeavesTheFlags) {
	std::unique_ptr<zxBrush> b(Box(Bounds(0, 0, 0, 64, 64, 64), 9));
	b->SetFlag(BFL_PATCH | BFL_NO_VALID_SPLITTERS);
	b->SetEntityNum(4);
	b->SetPrimitiveNum(5);
	b->GetSide(2)->SetFlag(SFL_NOT_SPLITTER);
	b->GetSide(2)->SetPlaneNum(12);
	std::unique_ptr<zxBrush> c(b->Copy());
	// The flags of the brush start afresh in a copy, while those of its sides go along with their
	// plane numbers.
	EXPECT_EQ(c->GetFlags(), 0);
	EXPECT_EQ(c->GetContents(), 9);
	EXPECT_EQ(c->GetEntityNum(), 4);
	EXPECT_EQ(c->GetPrimitiveNum(), 5);
	EXPECT_TRUE(c->WindingsValid());
	EXPECT_EQ(c->GetBounds(), b->GetBounds());
	ASSERT_EQ(c->GetNumSides(), 6);
	EXPECT_EQ(c->GetSide(2)->GetFlags(), SFL_NOT_SPLITTER);
	EXPECT_EQ(c->GetSide(2)->GetPlaneNum(), 12);
	for (int i = 0; i < 6; i++) {
		// Every side has a winding of its own, so either brush can be changed or deleted without
		// touching the other.
		EXPECT_NE(c->GetSide(i)->GetWinding(), b->GetSide(i)->GetWinding());
		EXPECT_EQ(c->GetSide(i)->GetWinding()->GetNumPoints(), 4);
	}
}

TEST_F(AASBrush, VolumeAgreesWithSamplingAndExactValues) {
	std::mt19937 rng(72);
	std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
	std::uniform_real_distribution<float> dist(8.0f, 40.0f);
	int built = 0;
	for (int n = 0; n < 200; n++) {
		std::vector<zxPlane> planes;
		// The six faces of a box from -32 to 32 close the brush, whatever planes are added.
		for (int axis = 0; axis < 3; axis++) {
			planes.push_back(AxialPlane(axis, -1, 32));
			planes.push_back(AxialPlane(axis, 1, 32));
		}
		const int extra = 1 + n % 8;
		for (int i = 0; i < extra; i++) {
			zxVec3 normal(unit(rng), unit(rng), unit(rng));
			// A very short vector has no dependable direction once it is normalized, so a fixed
			// one takes its place.
			if (normal.Length() < 0.1f) {
				normal.Set(1, 1, 1);
			}
			normal.Normalize();
			// The planes stay 8 to 40 away from the origin, which is therefore always inside. No
			// brush can come out empty, and one that was not built is a failure.
			planes.push_back(zxPlane(normal, dist(rng)));
		}
		bool ok = false;
		std::unique_ptr<zxBrush> b(FromPlanes(planes, &ok));
		ASSERT_TRUE(ok) << n;
		built++;
		// 40 samples on each axis make 64000 points; the 2 percent allowed covers the coarseness
		// of that grid.
		const float sampled = SampledVolume(*b, 40);
		EXPECT_NEAR(b->GetVolume(), sampled, sampled * 0.02f) << n;
	}
	EXPECT_EQ(built, 200);

	for (int n = 0; n < 20; n++) {
		// The sizes run from 1, 100 and 0.5 up to 134, 43 and 361.5, so flat and tall shapes both
		// occur. The tolerance is relative because the volumes differ so widely.
		const float a = 1.0f + n * 7.0f, bb = 100.0f - n * 3.0f, c = 0.5f + n * n;
		std::unique_ptr<zxBrush> box(Box(Bounds(-a, 0, 3, a, bb, 3 + c)));
		EXPECT_NEAR(box->GetVolume(), 2 * a * bb * c, 2 * a * bb * c * 1e-3f) << n;
		std::unique_ptr<zxBrush> wedge(Wedge(a, bb, c));
		EXPECT_NEAR(wedge->GetVolume(), a * bb * c / 2, a * bb * c / 2 * 1e-3f) << n;
	}
}

TEST_F(AASBrush, SidesWithoutWindingAreDropped) {
	// a plane beyond the box touches nothing
	std::unique_ptr<zxBrush> b(FromPlanes({ AxialPlane(0, -1, 0), AxialPlane(0, 1, 64), AxialPlane(1, -1, 0),
											AxialPlane(0, 1, 80), AxialPlane(1, 1, 64), AxialPlane(2, -1, 0),
											AxialPlane(2, 1, 64) }));
	// The plane at x = 80 stays in the brush as a side with no winding until it is removed.
	ASSERT_EQ(b->GetNumSides(), 7);
	EXPECT_EQ(b->GetSide(3)->GetWinding(), nullptr);
	EXPECT_TRUE(b->RemoveSidesWithoutWinding());
	ASSERT_EQ(b->GetNumSides(), 6);
	// The sides behind the dropped one move up, so the +y side goes from place 4 to place 3.
	EXPECT_TRUE(b->GetSide(3)->GetPlane().Compare(zxPlane(0, 1, 0, -64), 0.001f));
}

} // namespace
