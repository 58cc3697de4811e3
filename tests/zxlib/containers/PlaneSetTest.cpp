/*
 * Checks that zxPlaneSet finds a plane again within small tolerances and adds an unknown one
 * together with its opposite. Planes therefore sit in pairs, and the returned index tells which
 * side was asked for. The two numbers after the plane are the tolerances for the normal and the
 * distance.
 */
#include <gtest/gtest.h>

#include "tests/support/TestHost.h"
#include "zxlib/containers/PlaneSet.h"

namespace {

void ExpectPlane(const zxPlane &p, float a, float b, float c, float d) {
	// The comparison is exact, but -0.0f equals 0, so the sign of a zero does not matter.
	EXPECT_EQ(p[0], a);
	EXPECT_EQ(p[1], b);
	EXPECT_EQ(p[2], c);
	EXPECT_EQ(p[3], d);
}

} // namespace

// Negative axial planes follow their positive opposite, so the positive one is even.
TEST(zxPlaneSet, StoresOppositePairs) {
	zxPlaneSet set;
	EXPECT_EQ(set.FindPlane(zxPlane(0, 0, -1, 5), 0.00001f, 0.01f), 1);
	ASSERT_EQ(set.Num(), 2);
	ExpectPlane(set[0], 0, 0, 1, -5);
	ExpectPlane(set[1], 0, 0, -1, 5);
	EXPECT_EQ(set.FindPlane(zxPlane(0, 0, -1, 5), 0.00001f, 0.01f), 1);
	EXPECT_EQ(set.FindPlane(zxPlane(0, 0, 1, -5), 0.00001f, 0.01f), 0);
	EXPECT_EQ(set.Num(), 2);

	// This normal is not axial, so the plane keeps the first place of its pair and its opposite
	// follows at 3.
	EXPECT_EQ(set.FindPlane(zxPlane(0.6f, 0.8f, 0, -10), 0.00001f, 0.01f), 2);
	ExpectPlane(set[2], 0.6f, 0.8f, 0, -10);
	ExpectPlane(set[3], -0.6f, -0.8f, -0.0f, 10);
	EXPECT_EQ(set.FindPlane(zxPlane(-0.6f, -0.8f, 0, 10), 0.00001f, 0.01f), 3);
	EXPECT_EQ(set.FindPlane(zxPlane(1, 0, 0, 0), 0.00001f, 0.01f), 4);
	EXPECT_EQ(set.FindPlane(zxPlane(-1, 0, 0, 0), 0.00001f, 0.01f), 5);
	EXPECT_EQ(set.FindPlane(zxPlane(0, -1, 0, 3), 0.00001f, 0.01f), 7);
	ExpectPlane(set[6], 0, 1, 0, -3);
	EXPECT_EQ(set.Num(), 8);
}

TEST(zxPlaneSet, MatchesWithinTheEpsilonsAcrossBuckets) {
	zxPlaneSet set;
	EXPECT_EQ(set.FindPlane(zxPlane(0.6f, 0.8f, 0, -7.999f), 0.00001f, 0.01f), 0);
	EXPECT_EQ(set.FindPlane(zxPlane(0.600005f, 0.8f, 0, -8.004f), 0.00001f, 0.01f), 0); // next bucket
	// The distance is 0.021 away from the first plane, more than 0.01, so a new pair starts at 2.
	EXPECT_EQ(set.FindPlane(zxPlane(0.6f, 0.8f, 0, -8.02f), 0.00001f, 0.01f), 2);
	EXPECT_EQ(set.FindPlane(zxPlane(0.6001f, 0.8f, 0, -7.999f), 0.00001f, 0.01f), 4);
	EXPECT_EQ(set.FindPlane(zxPlane(0, 0, 1, -1e30f), 0.00001f, 0.01f), 6);
	EXPECT_EQ(set.FindPlane(zxPlane(0, 0, 1, -1e30f), 0.00001f, 0.01f), 6);

	// Clear must empty the lookup as well as the planes, or the next search could meet old
	// indices.
	set.Clear();
	EXPECT_EQ(set.Num(), 0);
	EXPECT_EQ(set.FindPlane(zxPlane(0.6f, 0.8f, 0, -7.999f), 0.00001f, 0.01f), 0);
	EXPECT_EQ(set.FindPlane(zxPlane(-0.6f, -0.8f, 0, 7.999f), 0.00001f, 0.01f), 1);
}
