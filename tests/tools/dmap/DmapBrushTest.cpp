// The brush toolkit: side windings and bounds, volume, boxes from bounds, the side a brush
// mostly lies on, and splitting with its thresholds and its messages.

#include <algorithm>
#include <cmath>

#include "tests/tools/dmap/DmapTest.h"

namespace dmaptest {
namespace {

// Tests brush construction, measuring and splitting on small hand-made brushes. Box and Brush
// create them, and Keep records them in made, which owns them until TearDown frees them. Results
// of SplitBrush go through Keep too, as they are brushes separate from the input. Planes are
// shared through FindFloatPlane, so tests can compare plane numbers instead of coordinates.
// TearDown ends by checking that no brush is still active, so a brush that is not kept fails its
// test.
class DmapBrush : public DmapTest {
protected:
	// Null entries come from splits that gave no part on one side. The active count is read last,
	// after both the kept brushes and the base fixture are gone.
	void TearDown() override {
		for (uBrush_t *b : made) {
			if (b != nullptr) {
				FreeBrush(b);
			}
		}
		made.clear();
		DmapTest::TearDown();
		EXPECT_EQ(c_active_brushes, 0);
	}
	// A brush of the planes a x + b y + c z = dist, normals out; windings made.
	uBrush_t *Brush(std::initializer_list<zxVec4> planes) {
		uBrush_t *b = AllocBrush(static_cast<int>(planes.size()));
		for (const zxVec4 &p : planes) {
			zxVec3 n(p.x, p.y, p.z);
			n.Normalize();
			// The distance is divided by the length of the unnormalized normal, so the plane stays
			// the same. For 1 1 0 64 the length is about 1.414 and the distance becomes about
			// 45.25.
			b->sides[b->numsides++].planenum = FindFloatPlane(zxPlane(n, p.w / zxVec3(p.x, p.y, p.z).Length()));
		}
		// Brush returns the brush itself, so the result of the latest CreateBrushWindings is left
		// in this member for the test to read.
		windingsMade = CreateBrushWindings(b);
		return Keep(b);
	}
	uBrush_t *Box(const zxVec3 &mins, const zxVec3 &maxs) { return Keep(BrushFromBounds(zxBounds(mins, maxs))); }
	uBrush_t *Keep(uBrush_t *b) {
		made.push_back(b);
		return b;
	}
	static int PlaneX(float x) { return FindFloatPlane(zxPlane(zxVec3(1, 0, 0), x)); }
	// Keeps the sides and their planes and removes just the windings, to bring about splits that a
	// whole box would not give. The pointer is cleared so that nothing later uses the deleted
	// winding.
	static void DropWindingsBut(uBrush_t *b, std::initializer_list<int> keep) {
		for (int i = 0; i < b->numsides; i++) {
			if (std::find(keep.begin(), keep.end(), i) == keep.end()) {
				delete b->sides[i].winding;
				b->sides[i].winding = nullptr;
			}
		}
	}

	std::vector<uBrush_t *> made;
	bool windingsMade = false;
};

// The limit of 131072 is inclusive: a box reaching exactly that far is bounded, one reaching
// 131080 or -131073 is not.
TEST_F(DmapBrush, WindingsAndBoundsStayInsideTheWorld) {
	const struct {
		zxVec3 mins, maxs;
		bool bounded;
	} cases[] = {
		{ zxVec3(0, 0, 0), zxVec3(64, 32, 16), true },
		{ zxVec3(-131072, -16, -16), zxVec3(131072, 16, 16), true },
		{ zxVec3(0, 0, 0), zxVec3(131080, 16, 16), false },
		{ zxVec3(-16, -131073, 0), zxVec3(16, 0, 16), false },
		// no thickness on z
		{ zxVec3(0, 0, 8), zxVec3(64, 64, 8), false },
	};
	for (const auto &c : cases) {
		uBrush_t *b = Box(c.mins, c.maxs);
		EXPECT_EQ(BoundBrush(b), c.bounded) << c.maxs.ToString();
		if (!c.bounded) {
			continue;
		}
		EXPECT_TRUE(b->bounds.Compare(zxBounds(c.mins, c.maxs), 0.01f)) << c.maxs.ToString();
		// sides +x, +y, +z through the maximum, then -x, -y, -z through the minimum
		for (int i = 0; i < 6; i++) {
			const zxPlane &plane = dmapGlobals.mapPlanes[b->sides[i].planenum];
			EXPECT_EQ(plane.Normal()[i % 3], i < 3 ? 1.0f : -1.0f);
			// A side facing down an axis has the negated minimum as its distance: a minimum x of
			// -131072 gives 131072.
			EXPECT_FLOAT_EQ(plane.Dist(), i < 3 ? c.maxs[i] : -c.mins[i - 3]);
			ASSERT_NE(b->sides[i].winding, nullptr);
			EXPECT_EQ(b->sides[i].winding->GetNumPoints(), 4);
			for (int j = 0; j < 4; j++) {
				EXPECT_NEAR(plane.Distance((*b->sides[i].winding)[j].ToVec3()), 0.0f, 0.01f);
			}
		}
	}
	// a side that every other side cuts away keeps no winding
	uBrush_t *b = Brush({ zxVec4(1, 0, 0, 64), zxVec4(-1, 0, 0, 0), zxVec4(0, 1, 0, 64), zxVec4(0, -1, 0, 0),
						  zxVec4(0, 0, 1, 64), zxVec4(0, 0, -1, 0), zxVec4(1, 0, 0, 128) });
	EXPECT_TRUE(windingsMade);
	// The seventh plane, x 128, lies beyond the +x side at 64, so clipping leaves nothing of it.
	// The brush as a whole still counts as made.
	EXPECT_EQ(b->sides[6].winding, nullptr);
}

// The ramp's plane -x + 2z = 0 rises to z 64 at x 128, giving 128 * 64 / 2 * 32 = 131072. The cut
// corner loses a triangle with legs of 32, so 262144 - 32768 = 229376 is left. The tolerance grows
// with the volume, about 13 for the ramp.
TEST_F(DmapBrush, VolumeOfBoxesAndWedges) {
	const struct {
		const char *what;
		uBrush_t *brush;
		float volume;
	} cases[] = {
		{ "box", Box(zxVec3(0, 0, 0), zxVec3(64, 32, 16)), 64.0f * 32 * 16 },
		{ "far box", Box(zxVec3(1000, -2000, 40), zxVec3(1008, -1000, 48)), 8.0f * 1000 * 8 },
		{ "wedge", Brush({ zxVec4(-1, 0, 0, 0), zxVec4(0, -1, 0, 0), zxVec4(0, 0, -1, 0), zxVec4(0, 0, 1, 64),
						   zxVec4(1, 1, 0, 64) }),
		  64.0f * 64 / 2 * 64 },
		{ "ramp", Brush({ zxVec4(-1, 0, 0, 0), zxVec4(1, 0, 0, 128), zxVec4(0, -1, 0, 0), zxVec4(0, 1, 0, 32),
						  zxVec4(0, 0, -1, 0), zxVec4(-1, 0, 2, 0) }),
		  128.0f * 64 / 2 * 32 },
		{ "cut corner", Brush({ zxVec4(-1, 0, 0, 0), zxVec4(1, 0, 0, 64), zxVec4(0, -1, 0, 0), zxVec4(0, 1, 0, 64),
								zxVec4(0, 0, -1, 0), zxVec4(0, 0, 1, 64), zxVec4(1, 1, 0, 96) }),
		  64.0f * 64 * 64 - 32.0f * 32 / 2 * 64 },
	};
	for (const auto &c : cases) {
		EXPECT_NEAR(BrushVolume(c.brush), c.volume, c.volume * 1e-4f) << c.what;
	}
	uBrush_t *none = Keep(AllocBrush(0));
	EXPECT_EQ(BrushVolume(none), 0.0f);
}

// With the plane at x 20 the box reaches 44 in front and 20 behind, so it is in front; at x 40 it
// reaches 24 and 40, so it is behind. Turning the normal round swaps the answer.
TEST_F(DmapBrush, TheSideABrushMostlyLiesOn) {
	uBrush_t *b = Box(zxVec3(0, 0, 0), zxVec3(64, 64, 64));
	const struct {
		zxPlane plane;
		int side;
	} cases[] = {
		{ zxPlane(zxVec3(1, 0, 0), 100), PSIDE_BACK },
		{ zxPlane(zxVec3(1, 0, 0), -10), PSIDE_FRONT },
		// the farthest point decides, not the larger part
		{ zxPlane(zxVec3(1, 0, 0), 20), PSIDE_FRONT },
		{ zxPlane(zxVec3(1, 0, 0), 40), PSIDE_BACK },
		{ zxPlane(zxVec3(-1, 0, 0), -40), PSIDE_FRONT },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(BrushMostlyOnSide(b, c.plane), c.side) << c.plane.Dist();
	}
	// Without sides there is no point to measure, and the answer is the front.
	EXPECT_EQ(BrushMostlyOnSide(Keep(AllocBrush(0)), zxPlane(zxVec3(1, 0, 0), 5)), PSIDE_FRONT);
}

// Two rules differ here. A plane within 0.1 of a side hands the whole brush over, with its full
// volume. A part of volume under 1 is dropped and the other stays cut: the 64 x 1 x 1 box split at
// 0.2 loses 0.2 and keeps 63.8, not 64.
TEST_F(DmapBrush, SplittingKeepsThinBrushesWholeAndDropsSlivers) {
	const struct {
		const char *what;
		zxVec3 mins, maxs;
		float x;
		float front, back; // volumes, 0 for none
	} cases[] = {
		{ "through the middle", zxVec3(0, 0, 0), zxVec3(64, 64, 64), 32, 32.0f * 64 * 64, 32.0f * 64 * 64 },
		{ "within 0.1 of the +x side", zxVec3(0, 0, 0), zxVec3(64, 64, 64), 63.95f, 0, 64.0f * 64 * 64 },
		{ "within 0.1 of the -x side", zxVec3(0, 0, 0), zxVec3(64, 64, 64), 0.05f, 64.0f * 64 * 64, 0 },
		{ "beyond the brush", zxVec3(0, 0, 0), zxVec3(64, 64, 64), -20, 64.0f * 64 * 64, 0 },
		{ "a sliver under 1 behind", zxVec3(0, 0, 0), zxVec3(64, 1, 1), 0.2f, 63.8f, 0 },
		{ "a sliver under 1 in front", zxVec3(0, 0, 0), zxVec3(64, 1, 1), 63.5f, 0, 63.5f },
	};
	for (const auto &c : cases) {
		uBrush_t *b = Box(c.mins, c.maxs);
		// Marks the brush so that the loop below can see these fields carried over to the parts.
		b->opaque = true;
		b->contents = 7;
		b->original = b;
		uBrush_t *front = nullptr;
		uBrush_t *back = nullptr;
		SplitBrush(b, PlaneX(c.x), &front, &back);
		// Kept before the ASSERTs, which leave the test at once; the parts would otherwise not be
		// freed.
		Keep(front);
		Keep(back);
		ASSERT_EQ(front != nullptr, c.front > 0) << c.what;
		ASSERT_EQ(back != nullptr, c.back > 0) << c.what;
		for (uBrush_t *part : { front, back }) {
			if (part == nullptr) {
				continue;
			}
			EXPECT_NEAR(BrushVolume(part), part == front ? c.front : c.back, 0.01f) << c.what;
			EXPECT_TRUE(part->opaque);
			EXPECT_EQ(part->contents, 7);
			EXPECT_EQ(part->original, b->original);
		}
		// the new side closes each part on the plane, facing out of it
		if (front != nullptr && back != nullptr) {
			// +x or -x whole, the four others cut, and the new side
			ASSERT_EQ(front->numsides, 6) << c.what;
			ASSERT_EQ(back->numsides, 6) << c.what;
			// Plane numbers come in opposite pairs that differ in the lowest bit. The front part
			// lies at larger x, so its closing side faces -x and takes the flipped number, while
			// the back part's faces +x.
			EXPECT_EQ(front->sides[5].planenum, PlaneX(c.x) ^ 1);
			EXPECT_EQ(back->sides[5].planenum, PlaneX(c.x));
			EXPECT_EQ(front->sides[5].material, nullptr);
			EXPECT_NEAR(front->bounds[0][0], c.x, 0.01f);
			EXPECT_NEAR(back->bounds[1][0], c.x, 0.01f);
		}
		EXPECT_EQ(b->numsides, 6) << "the brush split is left as it was";
	}
}

// The planes of the box are whole in both cases, so the outcome depends on which windings remain.
// The plane x 32 crosses the +y and +z windings, while the +x winding lies entirely in front.
TEST_F(DmapBrush, SplitsThatLeaveNothingValidOnOneSideKeepTheBrushWhole) {
	// side windings dropped by hand: +x 0, +y 1, +z 2, -x 3, -y 4, -z 5
	const struct {
		std::initializer_list<int> kept;
		const char *message;
		bool front, back;
	} cases[] = {
		{ { 0, 1 }, "split not on both sides\n", false, true },
		{ { 1, 2 }, "split removed brush\n", false, false },
	};
	for (const auto &c : cases) {
		uBrush_t *b = Box(zxVec3(0, 0, 0), zxVec3(64, 64, 64));
		DropWindingsBut(b, c.kept);
		host.printed.clear();
		uBrush_t *front = nullptr;
		uBrush_t *back = nullptr;
		SplitBrush(b, PlaneX(32), &front, &back);
		Keep(front);
		Keep(back);
		EXPECT_EQ(host.printed, c.message);
		EXPECT_EQ(front != nullptr, c.front) << c.message;
		ASSERT_EQ(back != nullptr, c.back) << c.message;
		if (back != nullptr) {
			// Six sides, though two windings were left: the result stands for the input brush, not
			// for a part cut from it.
			EXPECT_EQ(back->numsides, 6) << "the whole brush";
		}
	}

	// a split face reaching the world's edge is reported and still made
	uBrush_t *big = Box(zxVec3(0, 0, 0), zxVec3(64, 131072, 64));
	uBrush_t *front = nullptr;
	uBrush_t *back = nullptr;
	SplitBrush(big, PlaneX(32), &front, &back);
	Keep(front);
	Keep(back);
	// This message goes to the warnings, not to the printed text, and a count of one also shows
	// that the splits above raised none.
	ASSERT_EQ(host.warnings.size(), 1u);
	EXPECT_EQ(host.warnings[0], "huge winding");
	EXPECT_NE(front, nullptr);
	EXPECT_NE(back, nullptr);
}

} // namespace
} // namespace dmaptest
