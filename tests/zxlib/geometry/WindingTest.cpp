// Windings: storage rules, the base winding of a plane, clipping and splitting (with the
// shared-edge guarantee), fixed windings at their capacity, measures and tests, merging,
// hull growth, point insertion and validation.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "tests/support/TestHost.h"
#include "zxlib/geometry/Winding.h"

namespace {

// Exposes the storage fields and EnsureAlloced.
class ProbeWinding : public zxWinding {
public:
	using zxWinding::zxWinding;
	// These accessors read the allocated count and the storage pointer directly, so the tests can
	// tell reserved storage from the number of points in use.
	int Alloced() const { return allocedSize; }
	const zxVec5 *Storage() const { return p; }
	bool Ensure(int n, bool keep) { return EnsureAlloced(n, keep); }
};

// The host object returned by TestCommon is shared by the tests and records warnings, errors and
// printed text. Resetting it on both sides of a test keeps counts such as warnings.size() free of
// another test's output.
class WindingTest : public ::testing::Test {
protected:
	void SetUp() override { TestCommon().Reset(); }
	void TearDown() override { TestCommon().Reset(); }
};

// Stricter than operator==, because the bytes of the whole point are compared, texture coordinates
// included: 0.0f and -0.0f differ here although they compare equal as floats.
bool BitEqual(const zxVec5 &a, const zxVec5 &b) { return memcmp(&a, &b, sizeof(zxVec5)) == 0; }

// Square from (x0, y0) to (x1, y1) at height z, clockwise seen from +z.
zxWinding Square(float x0, float y0, float x1, float y1, float z = 0.0f) {
	// Later tests depend on this order. Index 2 is the (x1, y1) corner, and edge 2 runs from it
	// down to (x1, y0).
	const zxVec3 v[4] = { zxVec3(x0, y0, z), zxVec3(x0, y1, z), zxVec3(x1, y1, z), zxVec3(x1, y0, z) };
	return zxWinding(v, 4);
}

// Builds the polygon point by point, so the storage grows on the way. Point 0 is at (radius, 0,
// 0), and a larger n gives corners closer together: n = 64 puts them 5.625 degrees apart.
zxWinding Circle(int n, float radius) {
	zxWinding w;
	for (int i = 0; i < n; i++) {
		// clockwise seen from +z
		const float a = -zxMath::TWO_PI * i / n;
		w.AddPoint(zxVec3(radius * cosf(a), radius * sinf(a), 0.0f));
	}
	return w;
}

// The trailing newline is part of the recorded text, and the comparisons are exact.
const char *const OVERFLOW_WARNING = "zxFixedWinding -> MAX_POINTS_ON_WINDING overflowed\n";

//
// storage and construction
//

TEST_F(WindingTest, StorageRoundsUpToFourPoints) {
	// Each request is rounded up to the next multiple of four: 5 becomes 8 and 9 becomes 12, while
	// 4 is already a multiple and stays.
	const struct {
		int request;
		int alloced;
	} cases[] = { { 1, 4 }, { 4, 4 }, { 5, 8 }, { 9, 12 } };
	for (const auto &c : cases) {
		ProbeWinding w;
		EXPECT_TRUE(w.Ensure(c.request, false));
		EXPECT_EQ(w.Alloced(), c.alloced) << c.request;
	}

	// The integer constructor reserves room without adding points, so the count stays 0 while 8
	// places are allocated. A request of 0 allocates nothing at all.
	ProbeWinding w(5);
	EXPECT_EQ(w.Alloced(), 8);
	EXPECT_EQ(w.GetNumPoints(), 0);
	ProbeWinding none(0);
	EXPECT_EQ(none.Alloced(), 0);
	EXPECT_EQ(none.Storage(), nullptr);

	// Clear frees; the next point allocates anew
	w.Clear();
	EXPECT_EQ(w.Alloced(), 0);
	EXPECT_EQ(w.Storage(), nullptr);
	w.AddPoint(zxVec3(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(w.Alloced(), 4);
	ASSERT_EQ(w.GetNumPoints(), 1);
	EXPECT_EQ(w[0].ToVec3(), zxVec3(1.0f, 2.0f, 3.0f));
	EXPECT_EQ(w[0].s, 0.0f);
	EXPECT_EQ(w[0].t, 0.0f);

	// growing with keep keeps the points
	w += zxVec5(4.0f, 5.0f, 6.0f, 0.5f, 0.25f);
	// 13 rounds up to 16, which is more than the 4 places held so far, so the points must be
	// carried over into new storage.
	EXPECT_TRUE(w.Ensure(13, true));
	EXPECT_EQ(w.Alloced(), 16);
	ASSERT_EQ(w.GetNumPoints(), 2);
	EXPECT_EQ(w[1].s, 0.5f);
	EXPECT_EQ(w[1].t, 0.25f);
	// Only the count is raised, within the 16 allocated places. The third point is given no value
	// here and is not read.
	w.SetNumPoints(3);
	EXPECT_EQ(w.GetNumPoints(), 3);

	// appending or inserting one of its own points while the storage grows
	zxWinding full = Square(0.0f, 0.0f, 1.0f, 1.0f);
	// The arguments can refer into the storage that the call is about to move or replace, so the
	// value has to survive that. With corners A, B, C, D the steps give A B C D C, then B A B C D
	// C, then B A B C D C B, which puts C at index 5 and B at 0 and 6.
	full.AddPoint(full[2]);
	full.InsertPoint(full[1].ToVec3(), 0);
	full.AddPoint(full[0].ToVec3());
	ASSERT_EQ(full.GetNumPoints(), 7);
	EXPECT_EQ(full[5].ToVec3(), zxVec3(1.0f, 1.0f, 0.0f));
	EXPECT_EQ(full[0].ToVec3(), zxVec3(0.0f, 1.0f, 0.0f));
	EXPECT_EQ(full[6].ToVec3(), zxVec3(0.0f, 1.0f, 0.0f));
}

TEST_F(WindingTest, BaseForPlane) {
	const zxWinding w(zxVec3(0.0f, 0.0f, 1.0f), 0.0f);
	ASSERT_EQ(w.GetNumPoints(), 4);
	// The corners run clockwise seen from +z, which is what makes GetPlane return +z below. Each
	// lies 262144 units out along both axes, twice the 131072 at which IsHuge starts to hold.
	const zxVec3 expected[4] = { zxVec3(262144.0f, 262144.0f, 0.0f), zxVec3(262144.0f, -262144.0f, 0.0f),
								 zxVec3(-262144.0f, -262144.0f, 0.0f), zxVec3(-262144.0f, 262144.0f, 0.0f) };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(w[i].ToVec3(), expected[i]) << i;
		EXPECT_EQ(w[i].s, 0.0f);
		EXPECT_EQ(w[i].t, 0.0f);
	}
	zxVec3 normal;
	float dist;
	w.GetPlane(normal, dist);
	EXPECT_EQ(normal, zxVec3(0.0f, 0.0f, 1.0f));
	EXPECT_EQ(dist, 0.0f);
	zxPlane plane;
	w.GetPlane(plane);
	EXPECT_TRUE(plane.Compare(zxPlane(0.0f, 0.0f, 1.0f, 0.0f)));

	// any plane: the square lies in it and faces its way
	std::mt19937 rng(7);
	std::uniform_real_distribution<float> u(-1.0f, 1.0f);
	for (int k = 0; k < 200; k++) {
		zxVec3 n(u(rng), u(rng), u(rng));
		// Normalize returns the former length. Very short vectors, the zero vector among them, are
		// skipped because they give no dependable direction.
		if (n.Normalize() < 0.1f) {
			continue;
		}
		const float d = 1000.0f * u(rng);
		const zxWinding b(zxPlane(n, d));
		ASSERT_EQ(b.GetNumPoints(), 4);
		b.GetPlane(normal, dist);
		// Both normals have unit length, so the product is near 1 when they agree. A square wound
		// the wrong way would give about -1.
		EXPECT_GT(normal * n, 0.999f);
		for (int i = 0; i < 4; i++) {
			// The corners are hundreds of thousands of units out, where floats are coarse:
			// neighbouring values at 262144 are 0.03125 apart. The tolerance has to leave room for
			// that rounding.
			EXPECT_NEAR(b[i].ToVec3() * n, d, 0.1f);
		}
	}
}

TEST_F(WindingTest, CopiesAndReversal) {
	const zxWinding sq = Square(0.0f, 0.0f, 2.0f, 3.0f);
	// Copy and Reverse both return new heap windings that the caller owns, hence the two deletes
	// below.
	zxWinding *copy = sq.Copy();
	zxWinding *rev = sq.Reverse();
	ASSERT_EQ(copy->GetNumPoints(), 4);
	ASSERT_EQ(rev->GetNumPoints(), 4);
	for (int i = 0; i < 4; i++) {
		EXPECT_TRUE(BitEqual((*copy)[i], sq[i]));
		EXPECT_TRUE(BitEqual((*rev)[i], sq[3 - i]));
	}
	// Reversing the reversed winding must restore the first order bit for bit, texture coordinates
	// included.
	rev->ReverseSelf();
	for (int i = 0; i < 4; i++) {
		EXPECT_TRUE(BitEqual((*rev)[i], sq[i]));
	}
	delete copy;
	delete rev;

	zxWinding assigned;
	assigned = sq;
	// Going through a reference makes this a real self-assignment, which must not lose the points.
	const zxWinding &self = assigned;
	assigned = self;
	EXPECT_EQ(assigned.GetNumPoints(), 4);
	const zxWinding constructed(sq);
	EXPECT_EQ(constructed.GetNumPoints(), 4);
}

//
// clipping and splitting
//

TEST_F(WindingTest, ClipEmptyWinding) {
	// Clip takes over a heap winding, and nullptr means that nothing is left of it, so there is
	// nothing to delete here. An empty winding gives nullptr even when points on the plane are to
	// be kept, whereas ClipInPlace below returns true in that case.
	EXPECT_EQ((new zxWinding())->Clip(zxPlane(0.0f, 0.0f, 1.0f, 0.0f), 0.1f, true), nullptr);
	EXPECT_EQ((new zxWinding())->Clip(zxPlane(0.0f, 0.0f, 1.0f, 0.0f), 0.1f, false), nullptr);
	zxWinding w;
	EXPECT_TRUE(w.ClipInPlace(zxPlane(0.0f, 0.0f, 1.0f, 0.0f), 0.1f, true));
	EXPECT_FALSE(w.ClipInPlace(zxPlane(0.0f, 0.0f, 1.0f, 0.0f), 0.1f, false));
	// Starting from a non-null value shows that Split writes both outputs even when it has no
	// piece to hand back. The pointers are never followed.
	zxWinding *front = reinterpret_cast<zxWinding *>(1);
	zxWinding *back = reinterpret_cast<zxWinding *>(1);
	EXPECT_EQ(w.Split(zxPlane(0.0f, 0.0f, 1.0f, 0.0f), 0.1f, &front, &back), PLANESIDE_FRONT);
	EXPECT_EQ(front, nullptr);
	EXPECT_EQ(back, nullptr);
}

TEST_F(WindingTest, WindingInThePlane) {
	// Clockwise seen from +z, so the triangle's own normal is +z. All three points have distance 0
	// from the plane, and the keep flag alone decides the outcome of a clip.
	const zxVec3 tri[3] = { zxVec3(0.0f, 0.0f, 0.0f), zxVec3(0.0f, 1.0f, 0.0f), zxVec3(1.0f, 0.0f, 0.0f) };
	const zxPlane up(0.0f, 0.0f, 1.0f, 0.0f);

	zxWinding *w = new zxWinding(tri, 3);
	// An untouched winding comes back as the same object, which is why w can be passed to the next
	// Clip.
	EXPECT_EQ(w->Clip(up, 0.1f, true), w);
	EXPECT_EQ(w->GetNumPoints(), 3);
	EXPECT_EQ(w->Clip(up, 0.1f, false), nullptr); // deleted

	zxWinding in(tri, 3);
	EXPECT_TRUE(in.ClipInPlace(up, 0.1f, true));
	EXPECT_EQ(in.GetNumPoints(), 3);
	// A winding clipped in place is not deleted, so an empty result shows as false together with a
	// count of 0.
	EXPECT_FALSE(in.ClipInPlace(up, 0.1f, false));
	EXPECT_EQ(in.GetNumPoints(), 0);

	// a copy goes to the side the winding's own normal faces; a zero dot product to back
	const zxWinding t(tri, 3);
	zxWinding *front, *back;
	EXPECT_EQ(t.Split(up, 0.1f, &front, &back), PLANESIDE_FRONT);
	ASSERT_NE(front, nullptr);
	EXPECT_EQ(back, nullptr);
	EXPECT_EQ(front->GetNumPoints(), 3);
	delete front;
	// Negating the plane turns its normal to -z, against the triangle's +z, so the same triangle
	// now goes to the back.
	EXPECT_EQ(t.Split(-up, 0.1f, &front, &back), PLANESIDE_BACK);
	EXPECT_EQ(front, nullptr);
	ASSERT_NE(back, nullptr);
	delete back;
	// This triangle stands in the plane x = 0 and reaches only z = 0.05, so with an epsilon of 0.1
	// all its points count as on. Its normal is at right angles to up, which gives the zero
	// product.
	const zxVec3 upright[3] = { zxVec3(0.0f, 0.0f, 0.0f), zxVec3(0.0f, 0.0f, 0.05f), zxVec3(0.0f, 1.0f, 0.0f) };
	const zxWinding side(upright, 3);
	EXPECT_EQ(side.Split(up, 0.1f, &front, &back), PLANESIDE_BACK);
	EXPECT_EQ(front, nullptr);
	ASSERT_NE(back, nullptr);
	delete back;
}

TEST_F(WindingTest, PointAtEpsilonIsOn) {
	// one vertex exactly epsilon in front: nothing is in front, so the clip removes all
	const float eps = 0.5f;
	// The distances are 0.5, -1 and -1. A point counts as in front only when its distance is
	// greater than epsilon, so 0.5 against 0.5 is on.
	const zxVec3 tri[3] = { zxVec3(0.0f, 0.0f, 0.5f), zxVec3(0.0f, 1.0f, -1.0f), zxVec3(1.0f, 0.0f, -1.0f) };
	zxWinding w(tri, 3);
	EXPECT_EQ(w.PlaneSide(zxPlane(0.0f, 0.0f, 1.0f, 0.0f), eps), PLANESIDE_BACK);
	EXPECT_FALSE(w.ClipInPlace(zxPlane(0.0f, 0.0f, 1.0f, 0.0f), eps, false));
}

TEST_F(WindingTest, AxialClipPutsPointsExactlyOnThePlane) {
	const zxVec3 quad[4] = { zxVec3(0.1f, 0.3f, 0.7f), zxVec3(0.13f, 9.1f, 1.3f), zxVec3(7.31f, 8.9f, 2.9f),
							 zxVec3(7.7f, 0.2f, -3.1f) };
	// The two signs keep opposite halves: x above 3.3 first, then x below it.
	for (const float sign : { 1.0f, -1.0f }) {
		// x = 3.3 from either side
		const zxPlane plane(sign, 0.0f, 0.0f, -sign * 3.3f);
		zxWinding w(quad, 4);
		ASSERT_TRUE(w.ClipInPlace(plane, 0.0f, false));
		int onPlane = 0;
		for (int i = 0; i < w.GetNumPoints(); i++) {
			// The comparison is exact on purpose. An x found by interpolation could end a rounding
			// step away from 3.3, so this holds only if the clip takes the coordinate from an
			// axial plane itself.
			if (w[i].x == 3.3f) {
				onPlane++;
			}
		}
		// Two corners lie on each side (x of 0.1 and 0.13 against 7.31 and 7.7), so exactly two
		// edges cross the plane.
		EXPECT_EQ(onPlane, 2) << sign;
		zxWinding *heap = new zxWinding(quad, 4);
		heap = heap->Clip(plane, 0.0f, false);
		ASSERT_NE(heap, nullptr);
		ASSERT_EQ(heap->GetNumPoints(), w.GetNumPoints());
		for (int i = 0; i < w.GetNumPoints(); i++) {
			// Clip and ClipInPlace must agree to the last bit, not merely closely.
			EXPECT_TRUE(BitEqual((*heap)[i], w[i]));
		}
		delete heap;
	}
}

TEST_F(WindingTest, ClipAndSplitGiveTheExpectedPieces) {
	const zxWinding sq = Square(0.0f, 0.0f, 4.0f, 4.0f);
	zxVec3 n(1.0f, 1.0f, 0.0f);
	n.Normalize();
	const zxPlane diag(n, 4.0f * n.x); // through (2, 2), (4, 0) and (0, 4)

	zxWinding *front, *back;
	ASSERT_EQ(sq.Split(diag, 0.01f, &front, &back), PLANESIDE_CROSS);
	// The corners (4, 0) and (0, 4) lie on the plane and go into both pieces. With the one corner
	// left on each side that makes 3 points, and the area of 16 is halved.
	EXPECT_EQ(front->GetNumPoints(), 3);
	EXPECT_EQ(back->GetNumPoints(), 3);
	EXPECT_NEAR(front->GetArea(), 8.0f, 1e-3f);
	EXPECT_NEAR(back->GetArea(), 8.0f, 1e-3f);
	EXPECT_EQ(front->PlaneSide(diag, 0.01f), PLANESIDE_FRONT);
	EXPECT_EQ(back->PlaneSide(diag, 0.01f), PLANESIDE_BACK);
	delete front;
	delete back;

	// texture coordinates are interpolated with the positions
	zxWinding st;
	// The corners are chosen so that s = x / 2 and t = y / 2 hold everywhere on the square. Any
	// point the clip creates can then be checked from its position alone.
	st.AddPoint(zxVec5(0.0f, 0.0f, 0.0f, 0.0f, 0.0f));
	st.AddPoint(zxVec5(0.0f, 2.0f, 0.0f, 0.0f, 1.0f));
	st.AddPoint(zxVec5(2.0f, 2.0f, 0.0f, 1.0f, 1.0f));
	st.AddPoint(zxVec5(2.0f, 0.0f, 0.0f, 1.0f, 0.0f));
	// Keeps the part with y of at least 1. The two new points at y = 1 must get t = 0.5.
	ASSERT_TRUE(st.ClipInPlace(zxPlane(0.0f, 1.0f, 0.0f, -1.0f), 0.0f, false));
	ASSERT_EQ(st.GetNumPoints(), 4);
	for (int i = 0; i < 4; i++) {
		EXPECT_FLOAT_EQ(st[i].t, st[i].y * 0.5f) << i;
		EXPECT_FLOAT_EQ(st[i].s, st[i].x * 0.5f) << i;
	}
}

// Two neighbouring triangles cut by one plane must get the same new point on their common edge.
// Interpolating from a to b and from b to a can round differently, and any difference would open a
// crack between the pieces.
TEST_F(WindingTest, SharedEdgeSplitsBitIdentically) {
	std::mt19937 rng(12345);
	std::uniform_real_distribution<float> u(-100.0f, 100.0f);
	int crossings = 0;
	for (int k = 0; k < 2000; k++) {
		const zxVec3 a(u(rng), u(rng), u(rng)), b(u(rng), u(rng), u(rng));
		const zxVec3 c(u(rng), u(rng), u(rng)), d(u(rng), u(rng), u(rng));
		// a -> b in the first triangle, b -> a in the second
		const zxVec3 t1[3] = { a, b, c };
		const zxVec3 t2[3] = { b, a, d };
		zxVec3 n(u(rng), u(rng), u(rng));
		n.Normalize();
		// The plane passes within about one unit of the middle of a-b, so in most rounds the two
		// ends fall on opposite sides.
		const zxPlane plane(n, n * ((a + b) * 0.5f) + 0.01f * u(rng));
		const float da = plane.Distance(a), db = plane.Distance(b);
		// Rounds where the edge is not cut are dropped, as are those with an end almost on the
		// plane, so that the split point is clearly apart from both corners.
		if ((da > 0.0f) == (db > 0.0f) || zxMath::Fabs(da) < 0.01f || zxMath::Fabs(db) < 0.01f) {
			continue;
		}
		const zxWinding w1(t1, 3), w2(t2, 3);
		zxWinding *f1, *b1, *f2, *b2;
		ASSERT_EQ(w1.Split(plane, 0.0f, &f1, &b1), PLANESIDE_CROSS);
		ASSERT_EQ(w2.Split(plane, 0.0f, &f2, &b2), PLANESIDE_CROSS);
		// the split points on the shared edge are the ones not equal to any input corner and
		// lying on a-b; find them by their near-zero distance on the a-b line
		auto onEdge = [&](const zxWinding *w, zxVec5 &out) {
			for (int i = 0; i < w->GetNumPoints(); i++) {
				const zxVec3 v = (*w)[i].ToVec3();
				const zxVec3 ab = b - a;
				// t is the position of v along the line: 0 at a and 1 at b. The strict bounds
				// therefore leave out the shared corners, and the squared distance test leaves out
				// points off the line.
				const float t = (v - a) * ab / ab.LengthSqr();
				if (t > 0.0f && t < 1.0f && (a + ab * t - v).LengthSqr() < 1e-3f) {
					out = (*w)[i];
					return true;
				}
			}
			return false;
		};
		zxVec5 s1, s2, s3, s4;
		ASSERT_TRUE(onEdge(f1, s1));
		ASSERT_TRUE(onEdge(f2, s2));
		ASSERT_TRUE(onEdge(b1, s3));
		ASSERT_TRUE(onEdge(b2, s4));
		EXPECT_TRUE(BitEqual(s1, s2)) << k;
		// Front and back of one winding must share the point too, so all four pieces meet in the
		// same bits.
		EXPECT_TRUE(BitEqual(s1, s3)) << k;
		EXPECT_TRUE(BitEqual(s1, s4)) << k;
		crossings++;
		delete f1;
		delete b1;
		delete f2;
		delete b2;
	}
	// Guards against the skip above emptying the loop, which would let the test pass without
	// comparing anything.
	EXPECT_GT(crossings, 500);
}

TEST_F(WindingTest, LargeWindingsClipWithoutOverrun) {
	// more points than the on-stack scratch holds
	const zxWinding circle = Circle(300, 100.0f);
	zxWinding w = circle;
	ASSERT_TRUE(w.ClipInPlace(zxPlane(1.0f, 0.0f, 0.0f, 0.0f), 0.0f, false));
	// The area is about 31414 for 300 points at radius 100, so half is about 15707 and a tolerance
	// of 1 is tight.
	EXPECT_NEAR(w.GetArea(), circle.GetArea() * 0.5f, 1.0f);
	EXPECT_EQ(w.PlaneSide(zxPlane(1.0f, 0.0f, 0.0f, 0.0f), 0.001f), PLANESIDE_FRONT);

	zxWinding *front, *back;
	ASSERT_EQ(circle.Split(zxPlane(0.0f, 1.0f, 0.0f, -10.0f), 0.0f, &front, &back), PLANESIDE_CROSS);
	EXPECT_NEAR(front->GetArea() + back->GetArea(), circle.GetArea(), 1.0f);
	delete front;
	delete back;

	// circle is const and on the stack, so Clip is given a heap copy that it may delete. The plane
	// keeps the part with x up to 49.3.
	zxWinding *heap = circle.Copy()->Clip(zxPlane(-1.0f, 0.0f, 0.0f, 49.3f), 0.0f);
	ASSERT_NE(heap, nullptr);
	EXPECT_TRUE(heap->Check(false));
	delete heap;
}

//
// fixed windings
//

TEST_F(WindingTest, FixedWindingAtCapacity) {
	zxFixedWinding fw;
	for (int i = 0; i < MAX_POINTS_ON_WINDING; i++) {
		fw.AddPoint(zxVec3((float)i, 0.0f, 0.0f));
	}
	EXPECT_EQ(fw.GetNumPoints(), MAX_POINTS_ON_WINDING);
	EXPECT_TRUE(TestCommon().warnings.empty());
	// One point too many is dropped with a single warning, and the count stays at the capacity.
	fw.AddPoint(zxVec3(99.0f, 0.0f, 0.0f));
	EXPECT_EQ(fw.GetNumPoints(), MAX_POINTS_ON_WINDING);
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	EXPECT_EQ(TestCommon().warnings[0], OVERFLOW_WARNING);

	fw.SetNumPoints(MAX_POINTS_ON_WINDING + 1);
	EXPECT_EQ(fw.GetNumPoints(), MAX_POINTS_ON_WINDING);
	fw.InsertPoint(zxVec3(0.0f, 1.0f, 0.0f), 3);
	EXPECT_EQ(fw.GetNumPoints(), MAX_POINTS_ON_WINDING);

	// copying too many points leaves the fixed winding empty
	const zxWinding big = Circle(MAX_POINTS_ON_WINDING + 1, 10.0f);
	TestCommon().Reset();
	zxFixedWinding copied(big);
	EXPECT_EQ(copied.GetNumPoints(), 0);
	EXPECT_EQ(TestCommon().warnings.size(), 1u);
	zxFixedWinding assigned = zxFixedWinding(Square(0.0f, 0.0f, 1.0f, 1.0f));
	EXPECT_EQ(assigned.GetNumPoints(), 4);
	// The assignment also gives up the four points held before, so a failed copy never leaves old
	// contents behind.
	assigned = big;
	EXPECT_EQ(assigned.GetNumPoints(), 0);

	// Clear keeps the inline storage
	zxFixedWinding sq(Square(0.0f, 0.0f, 1.0f, 1.0f));
	sq.Clear();
	EXPECT_EQ(sq.GetNumPoints(), 0);
	sq.AddPoint(zxVec3(1.0f, 1.0f, 1.0f));
	EXPECT_EQ(sq.GetNumPoints(), 1);

	// a clip that would pass the capacity keeps the winding as it was
	zxFixedWinding full(Circle(MAX_POINTS_ON_WINDING, 10.0f));
	zxFixedWinding copy(full);
	TestCommon().Reset();
	// a plane cutting one corner gives 65 points
	const zxVec3 corner = full[0].ToVec3();
	zxVec3 dir = corner;
	dir.Normalize();
	// The plane faces the centre and lies 0.001 inside the corner, so only that corner is behind
	// it. The neighbours project to about 9.952 on dir and stay in front. One corner goes and two
	// split points come: 64 - 1 + 2 = 65. The result is still true because the winding has points
	// left.
	EXPECT_TRUE(full.ClipInPlace(zxPlane(-dir, -(corner * dir - 0.001f)), 0.0f, false));
	EXPECT_EQ(full.GetNumPoints(), MAX_POINTS_ON_WINDING);
	EXPECT_EQ(TestCommon().warnings.size(), 1u);
	for (int i = 0; i < full.GetNumPoints(); i++) {
		EXPECT_TRUE(BitEqual(full[i], copy[i]));
	}
}

TEST_F(WindingTest, FixedWindingSplit) {
	const zxPlane plane(1.0f, 0.0f, 0.0f, -1.0f); // x = 1
	zxFixedWinding back;

	zxFixedWinding empty;
	// This Split keeps the front part in the winding itself and writes the back part to its
	// argument. An empty winding counts as on, unlike the allocating Split, which reports front.
	EXPECT_EQ(empty.Split(&back, plane, 0.1f), PLANESIDE_ON);
	zxFixedWinding sq(Square(2.0f, 0.0f, 3.0f, 1.0f));
	EXPECT_EQ(sq.Split(&back, plane, 0.1f), PLANESIDE_FRONT);
	zxFixedWinding left(Square(-3.0f, 0.0f, -2.0f, 1.0f));
	EXPECT_EQ(left.Split(&back, plane, 0.1f), PLANESIDE_BACK);
	// None of the three uncut cases puts anything in back. After PLANESIDE_BACK the caller must
	// not look there for the winding.
	EXPECT_EQ(back.GetNumPoints(), 0);

	zxFixedWinding cross(Square(0.0f, 0.0f, 4.0f, 2.0f));
	EXPECT_EQ(cross.Split(&back, plane, 0.1f), PLANESIDE_CROSS);
	EXPECT_EQ(cross.GetNumPoints(), 4);
	EXPECT_EQ(back.GetNumPoints(), 4);
	// The cut at x = 1 leaves 3 by 2 in front and 1 by 2 behind.
	EXPECT_NEAR(cross.GetArea(), 6.0f, 1e-4f);
	EXPECT_NEAR(back.GetArea(), 2.0f, 1e-4f);

	// a full winding whose front part would need a 65th point: front, with the winding
	// unchanged and back holding what was built so far
	zxFixedWinding full(Circle(MAX_POINTS_ON_WINDING, 10.0f));
	const zxFixedWinding before(full);
	// Cutting the last corner puts the overflow at the very end: 63 kept corners and the first
	// split point fill the 64 places, and the second split point is the one too many.
	const zxVec3 corner = full[MAX_POINTS_ON_WINDING - 1].ToVec3();
	zxVec3 dir = corner;
	dir.Normalize();
	TestCommon().Reset();
	EXPECT_EQ(full.Split(&back, zxPlane(-dir, -(corner * dir - 0.001f)), 0.0f), PLANESIDE_FRONT);
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	EXPECT_EQ(TestCommon().warnings[0], OVERFLOW_WARNING);
	EXPECT_EQ(full.GetNumPoints(), MAX_POINTS_ON_WINDING);
	for (int i = 0; i < full.GetNumPoints(); i++) {
		EXPECT_TRUE(BitEqual(full[i], before[i]));
	}
	EXPECT_GT(back.GetNumPoints(), 0);
	// A finished back piece would have three points, the cut corner and two split points, so fewer
	// than 3 shows that it was left incomplete.
	EXPECT_LT(back.GetNumPoints(), 3);
}

//
// measures and tests
//

TEST_F(WindingTest, Measures) {
	// A 3 by 4 rectangle: its diagonal is 5, so the radius about the centre is 2.5.
	const zxWinding sq = Square(1.0f, 2.0f, 4.0f, 6.0f, 5.0f);
	EXPECT_FLOAT_EQ(sq.GetArea(), 12.0f);
	EXPECT_EQ(sq.GetCenter(), zxVec3(2.5f, 4.0f, 5.0f));
	EXPECT_FLOAT_EQ(sq.GetRadius(sq.GetCenter()), 2.5f);
	zxBounds bounds;
	sq.GetBounds(bounds);
	EXPECT_EQ(bounds[0], zxVec3(1.0f, 2.0f, 5.0f));
	EXPECT_EQ(bounds[1], zxVec3(4.0f, 6.0f, 5.0f));

	const zxWinding empty;
	EXPECT_EQ(empty.GetArea(), 0.0f);
	// The sum of no points is divided by a count of 0, which gives NaN. Callers have to check the
	// count first.
	EXPECT_TRUE(std::isnan(empty.GetCenter().x));
	EXPECT_EQ(empty.GetRadius(vec3_origin), 0.0f);
	empty.GetBounds(bounds);
	// The bounds of nothing are inverted, with the minimum above the maximum.
	EXPECT_EQ(bounds[0], zxVec3(1e30f, 1e30f, 1e30f));
	EXPECT_EQ(bounds[1], zxVec3(-1e30f, -1e30f, -1e30f));

	// fewer than three points have a zero plane; a collinear one normal (0, 0, -1)
	zxPlane plane(1.0f, 1.0f, 1.0f, 1.0f);
	const zxVec3 two[2] = { zxVec3(0.0f, 0.0f, 0.0f), zxVec3(1.0f, 0.0f, 0.0f) };
	zxWinding(two, 2).GetPlane(plane);
	EXPECT_TRUE(plane.Compare(zxPlane(0.0f, 0.0f, 0.0f, 0.0f)));
	const zxVec3 line[3] = { zxVec3(0.0f, 0.0f, 0.0f), zxVec3(1.0f, 0.0f, 0.0f), zxVec3(2.0f, 0.0f, 0.0f) };
	zxWinding(line, 3).GetPlane(plane);
	EXPECT_EQ(plane.Normal(), zxVec3(0.0f, 0.0f, -1.0f));
	sq.GetPlane(plane);
	// In the four-number form the last value is the negated distance, so z = 5 is stored with -5.
	EXPECT_TRUE(plane.Compare(zxPlane(0.0f, 0.0f, 1.0f, -5.0f)));

	EXPECT_FLOAT_EQ(zxWinding::TriangleArea(zxVec3(0, 0, 0), zxVec3(1, 0, 0), zxVec3(0, 1, 0)), 0.5f);
}

TEST_F(WindingTest, PlaneDistanceAndSide) {
	const zxWinding sq = Square(0.0f, 0.0f, 1.0f, 1.0f, 3.0f);
	EXPECT_EQ(zxWinding().PlaneDistance(zxPlane(0.0f, 0.0f, 1.0f, 0.0f)), 1e30f);
	EXPECT_EQ(sq.PlaneDistance(zxPlane(0.0f, 0.0f, 1.0f, -1.0f)), 2.0f);
	EXPECT_EQ(sq.PlaneDistance(zxPlane(0.0f, 0.0f, -1.0f, 1.0f)), -2.0f);
	EXPECT_EQ(sq.PlaneDistance(zxPlane(1.0f, 0.0f, 0.0f, -0.5f)), 0.0f);
	// tilted: the nearest corner counts
	EXPECT_FLOAT_EQ(sq.PlaneDistance(zxPlane(0.6f, 0.0f, 0.8f, 0.0f)), 2.4f);

	EXPECT_EQ(zxWinding().PlaneSide(zxPlane(0.0f, 0.0f, 1.0f, 0.0f), 0.1f), PLANESIDE_ON);
	EXPECT_EQ(sq.PlaneSide(zxPlane(0.0f, 0.0f, 1.0f, -3.0f), 0.1f), PLANESIDE_ON);
	EXPECT_EQ(sq.PlaneSide(zxPlane(0.0f, 0.0f, 1.0f, 0.0f), 0.1f), PLANESIDE_FRONT);
	EXPECT_EQ(sq.PlaneSide(zxPlane(0.0f, 0.0f, -1.0f, 0.0f), 0.1f), PLANESIDE_BACK);
	EXPECT_EQ(sq.PlaneSide(zxPlane(1.0f, 0.0f, 0.0f, -0.5f), 0.1f), PLANESIDE_CROSS);
}

TEST_F(WindingTest, PointRemoval) {
	zxWinding sq = Square(0.0f, 0.0f, 1.0f, 1.0f);
	sq.RemoveEqualPoints(0.0f);
	EXPECT_EQ(sq.GetNumPoints(), 4);

	const zxVec3 same[3] = { zxVec3(1.0f, 1.0f, 1.0f), zxVec3(1.0f, 1.0f, 1.0f), zxVec3(1.0f, 1.0f, 1.0f) };
	zxWinding coincident(same, 3);
	coincident.RemoveEqualPoints(0.0f);
	// With an epsilon of 0 even identical points stay, because a distance of 0 is not below 0.
	// With 0.1 all of them go, and the result is empty rather than a single point.
	EXPECT_EQ(coincident.GetNumPoints(), 3);
	coincident.RemoveEqualPoints(0.1f);
	EXPECT_EQ(coincident.GetNumPoints(), 0);

	// Two pairs are closer than 0.1: points 1 and 2, 0.05 apart, and points 4 and 0, 0.01 apart.
	// The second pair shows that the last point is compared with the first. One point of each pair
	// goes, leaving 3.
	const zxVec3 dup[5] = { zxVec3(0.0f, 0.0f, 0.0f), zxVec3(0.0f, 1.0f, 0.0f), zxVec3(0.0f, 1.05f, 0.0f),
							zxVec3(1.0f, 1.0f, 0.0f), zxVec3(0.01f, 0.0f, 0.0f) };
	zxWinding d(dup, 5);
	d.RemoveEqualPoints(0.1f);
	EXPECT_EQ(d.GetNumPoints(), 3);

	const zxVec3 degenerate[3] = { zxVec3(0.0f, 0.0f, 0.0f), zxVec3(1.0f, 0.0f, 0.0f), zxVec3(2.0f, 0.0f, 0.0f) };
	zxWinding deg(degenerate, 3);
	deg.RemoveColinearPoints(zxVec3(0.0f, 0.0f, 1.0f), 0.1f);
	// All three points are on one line, yet they stay: removal does not go below a triangle here.
	EXPECT_EQ(deg.GetNumPoints(), 3);

	const zxVec3 mid[5] = { zxVec3(0.0f, 0.0f, 0.0f), zxVec3(0.0f, 1.0f, 0.0f), zxVec3(0.0f, 2.0f, 0.0f),
							zxVec3(2.0f, 2.0f, 0.0f), zxVec3(2.0f, 0.0f, 0.0f) };
	zxWinding m(mid, 5);
	m.RemoveColinearPoints(zxVec3(0.0f, 0.0f, 1.0f), 0.1f);
	ASSERT_EQ(m.GetNumPoints(), 4);
	for (int i = 0; i < 4; i++) {
		EXPECT_NE(m[i].ToVec3(), zxVec3(0.0f, 1.0f, 0.0f));
	}
}

TEST_F(WindingTest, SizeTests) {
	EXPECT_TRUE(zxWinding().IsTiny());
	EXPECT_TRUE(Square(0.0f, 0.0f, 0.2f, 0.2f).IsTiny());
	EXPECT_FALSE(Square(0.0f, 0.0f, 0.3f, 0.3f).IsTiny());

	EXPECT_TRUE(Square(0.0f, 0.0f, 131072.0f, 1.0f).IsHuge());
	// Just under the limit. Floats in this range are about 0.008 apart, so 131071.9 really is a
	// different value from 131072.
	EXPECT_FALSE(Square(0.0f, 0.0f, 131071.9f, 1.0f).IsHuge());
	EXPECT_TRUE(Square(-131072.0f, 0.0f, 0.0f, 1.0f).IsHuge());
	EXPECT_FALSE(zxWinding(zxPlane(0.0f, 0.0f, 1.0f, 0.0f)).IsTiny());
	EXPECT_TRUE(zxWinding(zxPlane(0.0f, 0.0f, 1.0f, 0.0f)).IsHuge());
}

TEST_F(WindingTest, PointLineAndRayTests) {
	const zxWinding sq = Square(0.0f, 0.0f, 2.0f, 2.0f);
	const zxVec3 up(0.0f, 0.0f, 1.0f);
	EXPECT_TRUE(sq.PointInside(up, zxVec3(1.0f, 1.0f, 0.0f), 0.0f));
	EXPECT_TRUE(sq.PointInside(up, zxVec3(2.0f, 1.0f, 0.0f), 0.0f));
	EXPECT_FALSE(sq.PointInside(up, zxVec3(2.1f, 1.0f, 0.0f), 0.0f));
	// An empty winding has no edge that could reject the point, so any point counts as inside.
	EXPECT_TRUE(zxWinding().PointInside(up, zxVec3(100.0f, 0.0f, 0.0f), 0.0f));

	zxPlane plane;
	sq.GetPlane(plane);
	EXPECT_TRUE(sq.LineIntersection(plane, zxVec3(1.0f, 1.0f, 1.0f), zxVec3(1.0f, 1.0f, -1.0f)));
	EXPECT_FALSE(sq.LineIntersection(plane, zxVec3(3.0f, 1.0f, 1.0f), zxVec3(3.0f, 1.0f, -1.0f)));
	// The segment stops at z = 0.5 and never reaches the plane, although the line through it would
	// hit the square.
	EXPECT_FALSE(sq.LineIntersection(plane, zxVec3(1.0f, 1.0f, 1.0f), zxVec3(1.0f, 1.0f, 0.5f)));
	// back-face culling refuses a segment that starts behind
	EXPECT_TRUE(sq.LineIntersection(plane, zxVec3(1.0f, 1.0f, -1.0f), zxVec3(1.0f, 1.0f, 1.0f), false));
	EXPECT_FALSE(sq.LineIntersection(plane, zxVec3(1.0f, 1.0f, -1.0f), zxVec3(1.0f, 1.0f, 1.0f), true));
	// both ends in the plane: the end point is what is tested
	EXPECT_TRUE(sq.LineIntersection(plane, zxVec3(5.0f, 5.0f, 0.0f), zxVec3(1.0f, 1.0f, 0.0f)));
	EXPECT_FALSE(sq.LineIntersection(plane, zxVec3(1.0f, 1.0f, 0.0f), zxVec3(5.0f, 5.0f, 0.0f)));

	float scale = -1.0f;
	EXPECT_TRUE(sq.RayIntersection(plane, zxVec3(1.0f, 1.0f, 4.0f), zxVec3(0.0f, 0.0f, -2.0f), scale));
	// scale counts multiples of the direction, not units of length: 4 units down at 2 per step is
	// 2.
	EXPECT_FLOAT_EQ(scale, 2.0f);
	EXPECT_FALSE(sq.RayIntersection(plane, zxVec3(3.0f, 1.0f, 4.0f), zxVec3(0.0f, 0.0f, -2.0f), scale));
	// from behind: only without back-face culling
	EXPECT_TRUE(sq.RayIntersection(plane, zxVec3(1.0f, 1.0f, -4.0f), zxVec3(0.0f, 0.0f, 2.0f), scale, false));
	EXPECT_FLOAT_EQ(scale, 2.0f);
	// with culling a ray hits only when it passes the edges with a positive permuted product,
	// which for a clockwise winding is travelling along its normal
	EXPECT_FALSE(sq.RayIntersection(plane, zxVec3(1.0f, 1.0f, 4.0f), zxVec3(0.0f, 0.0f, -2.0f), scale, true));
	EXPECT_TRUE(sq.RayIntersection(plane, zxVec3(1.0f, 1.0f, -4.0f), zxVec3(0.0f, 0.0f, 2.0f), scale, true));
	// parallel through the winding: a hit at scale 0
	scale = 5.0f;
	EXPECT_TRUE(sq.RayIntersection(plane, zxVec3(1.0f, -1.0f, 0.0f), zxVec3(0.0f, 1.0f, 0.0f), scale, false));
	EXPECT_EQ(scale, 0.0f);
	EXPECT_TRUE(zxWinding().RayIntersection(plane, vec3_origin, up, scale, false));
}

TEST_F(WindingTest, PrintsOneLinePerPoint) {
	const zxVec3 v[2] = { zxVec3(1.0f, -2.25f, 300.0f), zxVec3(0.0f, 0.0f, 0.0f) };
	zxWinding(v, 2).Print();
	// Each coordinate takes five places with one decimal. -2.25 lies exactly halfway and rounds to
	// the even digit, -2.2.
	EXPECT_EQ(TestCommon().printed, "(  1.0,  -2.2, 300.0)\n(  0.0,   0.0,   0.0)\n");
}

//
// merging, hulls and point insertion
//

TEST_F(WindingTest, TryMerge) {
	const zxVec3 up(0.0f, 0.0f, 1.0f);
	const zxWinding a = Square(0.0f, 0.0f, 1.0f, 1.0f);
	const zxWinding b = Square(1.0f, 0.0f, 2.0f, 1.0f);
	// The shared edge runs from (1, 1) to (1, 0) in a and the other way in b. Joining 4 and 4
	// points over it leaves 6, and the two at x = 1 now lie on straight sides, so they go too and
	// 4 remain. A last argument of 1 keeps them.
	zxWinding *merged = a.TryMerge(b, up, 0);
	ASSERT_NE(merged, nullptr);
	EXPECT_EQ(merged->GetNumPoints(), 4);
	EXPECT_FLOAT_EQ(merged->GetArea(), 2.0f);
	EXPECT_TRUE(merged->Check(false));
	delete merged;
	merged = a.TryMerge(b, up, 1);
	ASSERT_NE(merged, nullptr);
	EXPECT_EQ(merged->GetNumPoints(), 6);
	delete merged;

	// only a corner in common
	EXPECT_EQ(a.TryMerge(Square(1.0f, 1.0f, 2.0f, 2.0f), up, 0), nullptr);
	// the union would bend inwards at (1, 1)
	const zxVec3 flare[4] = { zxVec3(1.0f, 0.0f, 0.0f), zxVec3(1.0f, 1.0f, 0.0f), zxVec3(2.0f, 2.0f, 0.0f),
							  zxVec3(2.0f, -1.0f, 0.0f) };
	EXPECT_EQ(a.TryMerge(zxWinding(flare, 4), up, 0), nullptr);
	// a triangle on the edge keeps the square's corners that now bend
	const zxVec3 tri[3] = { zxVec3(1.0f, 0.0f, 0.0f), zxVec3(1.0f, 1.0f, 0.0f), zxVec3(1.5f, 0.5f, 0.0f) };
	merged = a.TryMerge(zxWinding(tri, 3), up, 0);
	ASSERT_NE(merged, nullptr);
	EXPECT_EQ(merged->GetNumPoints(), 5);
	delete merged;
}

TEST_F(WindingTest, ConvexHullOfWindings) {
	const zxVec3 up(0.0f, 0.0f, 1.0f);
	zxWinding hull = Square(0.0f, 0.0f, 2.0f, 2.0f);
	hull.AddToConvexHull(nullptr, up, 0.1f);
	EXPECT_EQ(hull.GetNumPoints(), 4);

	zxWinding empty;
	const zxWinding other = Square(1.0f, 1.0f, 3.0f, 3.0f);
	// A winding without points is not started from another one, so callers need an initial hull.
	empty.AddToConvexHull(&other, up, 0.1f);
	EXPECT_EQ(empty.GetNumPoints(), 0);

	hull.AddToConvexHull(&other, up, 0.1f);
	// The hull runs (0,0), (0,2), (1,3), (3,3), (3,1), (2,0). The squares cover 4 + 4 - 1 = 7, and
	// the two triangles that bridge the notches add 0.5 each.
	EXPECT_EQ(hull.GetNumPoints(), 6);
	EXPECT_FLOAT_EQ(hull.GetArea(), 4.0f + 4.0f - 1.0f + 1.0f);
	EXPECT_TRUE(hull.Check(false));

	// random point clouds: every point ends inside, and the hull stays convex
	std::mt19937 rng(99);
	std::uniform_real_distribution<float> u(-50.0f, 50.0f);
	for (int k = 0; k < 100; k++) {
		zxWinding h = Square(-1.0f, -1.0f, 1.0f, 1.0f);
		std::vector<zxVec3> pts;
		// The winding serves only as a bag of points here. They are in random order and form no
		// proper polygon.
		zxWinding cloud;
		for (int i = 0; i < 40; i++) {
			pts.push_back(zxVec3(u(rng), u(rng), 0.0f));
			cloud.AddPoint(pts.back());
		}
		h.AddToConvexHull(&cloud, up, 0.01f);
		EXPECT_TRUE(h.Check(false)) << k;
		for (const zxVec3 &pt : pts) {
			// The tolerance is wider than the 0.01 used for building, since a point may be left
			// out of the hull while lying up to that epsilon outside.
			EXPECT_TRUE(h.PointInside(up, pt, 0.05f)) << k;
		}
		zxWinding byPoint = Square(-1.0f, -1.0f, 1.0f, 1.0f);
		for (const zxVec3 &pt : pts) {
			byPoint.AddToConvexHull(pt, up, 0.01f);
		}
		EXPECT_TRUE(byPoint.Check(false)) << k;
		// Adding all points at once or one by one may drop different points near the hull's edge,
		// so the areas agree closely but not exactly.
		EXPECT_NEAR(byPoint.GetArea(), h.GetArea(), 0.05f) << k;
	}
}

TEST_F(WindingTest, ConvexHullOfPoints) {
	const zxVec3 up(0.0f, 0.0f, 1.0f);
	// the first points go into storage the winding may not have yet
	zxWinding h;
	h.AddToConvexHull(zxVec3(0.0f, 0.0f, 0.0f), up, 0.1f);
	EXPECT_EQ(h.GetNumPoints(), 1);
	// Only 0.05 from the first point, which is below the epsilon of 0.1, so it is taken as the
	// same point.
	h.AddToConvexHull(zxVec3(0.05f, 0.0f, 0.0f), up, 0.1f);
	EXPECT_EQ(h.GetNumPoints(), 1);
	h.AddToConvexHull(zxVec3(1.0f, 0.0f, 0.0f), up, 0.1f);
	EXPECT_EQ(h.GetNumPoints(), 2);
	h.AddToConvexHull(zxVec3(2.0f, 0.0f, 0.0f), up, 0.1f); // collinear
	// The point lies beyond the end of the line, but it neither adds a corner nor moves the end to
	// (2, 0).
	EXPECT_EQ(h.GetNumPoints(), 2);
	h.AddToConvexHull(zxVec3(0.0f, 1.0f, 0.0f), up, 0.1f);
	ASSERT_EQ(h.GetNumPoints(), 3);
	// clockwise seen from +z
	zxVec3 normal;
	float dist;
	h.GetPlane(normal, dist);
	EXPECT_EQ(normal, up);

	// The same triangle with its last two points in the other order. Whichever way they arrive,
	// the third must be placed so that the winding faces up.
	zxWinding h2;
	h2.AddToConvexHull(zxVec3(0.0f, 0.0f, 0.0f), up, 0.1f);
	h2.AddToConvexHull(zxVec3(0.0f, 1.0f, 0.0f), up, 0.1f);
	h2.AddToConvexHull(zxVec3(1.0f, 0.0f, 0.0f), up, 0.1f);
	h2.GetPlane(normal, dist);
	EXPECT_EQ(normal, up);

	// inside changes nothing, outside grows
	zxWinding sq = Square(0.0f, 0.0f, 2.0f, 2.0f);
	sq.AddToConvexHull(zxVec3(1.0f, 1.0f, 0.0f), up, 0.1f);
	EXPECT_EQ(sq.GetNumPoints(), 4);
	sq.AddToConvexHull(zxVec3(1.0f, 3.0f, 0.0f), up, 0.1f);
	ASSERT_EQ(sq.GetNumPoints(), 5);
	// The new corner stands 1 above the edge of length 2 at y = 2, adding a triangle of area 1 to
	// the 4 of the square. It is stored at index 0, so older indices do not survive.
	EXPECT_FLOAT_EQ(sq.GetArea(), 5.0f);
	EXPECT_EQ(sq[0].ToVec3(), zxVec3(1.0f, 3.0f, 0.0f));
	EXPECT_TRUE(sq.Check(false));

	// a full fixed winding refuses a point that would need room
	zxFixedWinding full(Circle(MAX_POINTS_ON_WINDING, 10.0f));
	full.AddToConvexHull(zxVec3(20.0f, 0.5f, 0.0f), up, 0.01f);
	// Corners that fall inside the new hull drop out, so the count may also shrink. Only the upper
	// bound is checked.
	EXPECT_LE(full.GetNumPoints(), MAX_POINTS_ON_WINDING);
}

TEST_F(WindingTest, PointInsertion) {
	zxWinding sq = Square(0.0f, 0.0f, 2.0f, 2.0f); // (0,0) (0,2) (2,2) (2,0)
	// An index equal to the count is allowed and appends.
	sq.InsertPoint(zxVec3(1.0f, -1.0f, 0.0f), 4);
	ASSERT_EQ(sq.GetNumPoints(), 5);
	EXPECT_EQ(sq[4].ToVec3(), zxVec3(1.0f, -1.0f, 0.0f));
	sq.RemovePoint(4);
	EXPECT_EQ(sq.GetNumPoints(), 4);
	sq.RemovePoint(0);
	ASSERT_EQ(sq.GetNumPoints(), 3);
	EXPECT_EQ(sq[0].ToVec3(), zxVec3(0.0f, 2.0f, 0.0f));

	// The winding has 3 points now, so 4 is the first index refused for insertion, while removal
	// already refuses 3. The host turns a fatal error into an exception, and the count must be
	// unchanged after all four.
	EXPECT_THROW(sq.InsertPoint(vec3_origin, 4), zxTestFatalError);
	EXPECT_THROW(sq.InsertPoint(vec3_origin, -1), zxTestFatalError);
	EXPECT_THROW(sq.RemovePoint(3), zxTestFatalError);
	EXPECT_THROW(sq.RemovePoint(-1), zxTestFatalError);
	ASSERT_EQ(TestCommon().errors.size(), 4u);
	EXPECT_EQ(TestCommon().errors[0], "zxWinding::insertPoint: spot > numPoints");
	EXPECT_EQ(TestCommon().errors[1], "zxWinding::insertPoint: spot < 0");
	EXPECT_EQ(TestCommon().errors[2], "zxWinding::removePoint: point out of range");
	EXPECT_EQ(sq.GetNumPoints(), 3);

	zxWinding w = Square(0.0f, 0.0f, 2.0f, 2.0f);
	const zxPlane plane(0.0f, 0.0f, 1.0f, 0.0f);
	EXPECT_FALSE(w.InsertPointIfOnEdge(zxVec3(2.0f, 2.0f, 0.0f), plane, 0.1f)); // a corner
	EXPECT_FALSE(w.InsertPointIfOnEdge(zxVec3(1.0f, 1.0f, 0.0f), plane, 0.1f)); // inside
	EXPECT_FALSE(w.InsertPointIfOnEdge(zxVec3(2.0f, 1.0f, 1.0f), plane, 0.1f)); // off the plane
	EXPECT_EQ(w.GetNumPoints(), 4);
	EXPECT_TRUE(w.InsertPointIfOnEdge(zxVec3(2.0f, 1.0f, 0.0f), plane, 0.1f)); // middle of edge 2
	ASSERT_EQ(w.GetNumPoints(), 5);
	// Edge 2 runs from (2, 2) to (2, 0), so the point goes in behind index 2 and the old point 3
	// moves to 4.
	EXPECT_EQ(w[3].ToVec3(), zxVec3(2.0f, 1.0f, 0.0f));
}

TEST_F(WindingTest, Check) {
	EXPECT_TRUE(Square(0.0f, 0.0f, 10.0f, 10.0f).Check(true));
	EXPECT_TRUE(TestCommon().printed.empty());

	const struct {
		zxWinding w;
		const char *printed;
	} cases[] = {
		{ Square(0.0f, 0.0f, 0.5f, 0.5f), "zxWinding::Check: tiny area: 0.250000" },
		{ Square(0.0f, 0.0f, 131072.0f, 10.0f), "zxWinding::Check: point 2 outside world X-axis: 131072.000000" },
		{ zxWinding(), "zxWinding::Check: only 0 points." },
	};
	for (const auto &c : cases) {
		// Cleared for each case because the text is compared as a whole. The silent call comes
		// first, so that the check for no output is not spoilt by the printing one.
		TestCommon().Reset();
		EXPECT_FALSE(c.w.Check(false));
		EXPECT_TRUE(TestCommon().printed.empty());
		EXPECT_FALSE(c.w.Check(true));
		EXPECT_EQ(TestCommon().printed, c.printed);
	}

	// Three corners lie in z = 0 and the third is raised by 1, so no single plane holds all four.
	const zxVec3 off[4] = { zxVec3(0, 0, 0), zxVec3(0, 10, 0), zxVec3(10, 10, 1), zxVec3(10, 0, 0) };
	TestCommon().Reset();
	EXPECT_FALSE(zxWinding(off, 4).Check(true));
	EXPECT_NE(TestCommon().printed.find("off plane."), std::string::npos);

	// Edge 2 goes from (10, 10) to (10, 10.05), only 0.05 long.
	const zxVec3 degenerate[4] = { zxVec3(0, 0, 0), zxVec3(0, 10, 0), zxVec3(10, 10, 0), zxVec3(10, 10.05f, 0) };
	TestCommon().Reset();
	EXPECT_FALSE(zxWinding(degenerate, 4).Check(true));
	EXPECT_EQ(TestCommon().printed, "zxWinding::Check: edge 2 is degenerate.");

	// The point (5, 2) dips in between two corners at y = 10. All points lie in one plane and the
	// edges are long, so only the convexity test can fail.
	const zxVec3 concave[5] = { zxVec3(0, 0, 0), zxVec3(0, 10, 0), zxVec3(5, 2, 0), zxVec3(10, 10, 0),
								zxVec3(10, 0, 0) };
	TestCommon().Reset();
	EXPECT_FALSE(zxWinding(concave, 5).Check(true));
	EXPECT_EQ(TestCommon().printed, "zxWinding::Check: non-convex.");
}

TEST_F(WindingTest, PlanesConcave) {
	// a floor at z = 0 over x >= 0 meeting a wall along x = 0
	const zxVec3 floorPts[4] = { zxVec3(0, 0, 0), zxVec3(0, 4, 0), zxVec3(4, 4, 0), zxVec3(4, 0, 0) };
	// Ledge and wall both use the floor's edge along x = 0 but run it in the opposite direction,
	// as neighbouring windings do.
	const zxVec3 ledgePts[4] = { zxVec3(0, 4, 0), zxVec3(0, 0, 0), zxVec3(0, 0, -4), zxVec3(0, 4, -4) };
	const zxVec3 wallPts[4] = { zxVec3(0, 0, 0), zxVec3(0, 0, 4), zxVec3(0, 4, 4), zxVec3(0, 4, 0) };
	const zxWinding floorW(floorPts, 4), ledge(ledgePts, 4), wall(wallPts, 4);
	// convex corner: the top of a block and its side going down, facing -x
	EXPECT_FALSE(floorW.PlanesConcave(ledge, zxVec3(0, 0, 1), zxVec3(-1, 0, 0), 0.0f, 0.0f));
	// concave corner: a room's floor and a wall going up, facing +x towards the floor
	EXPECT_TRUE(floorW.PlanesConcave(wall, zxVec3(0, 0, 1), zxVec3(1, 0, 0), 0.0f, 0.0f));
}

} // namespace
