// Pluecker coordinates: the coordinates of lines and rays, and the side test of their
// permuted inner product.

#include <gtest/gtest.h>

#include "zxlib/math/Pluecker.h"

namespace {

TEST(Pluecker, Coordinates) {
	const zxVec3 a(1.0f, 2.0f, 3.0f), b(4.0f, -5.0f, 7.0f);
	const zxPluecker line = zxPluecker::Line(a, b);
	const float expected[6] = { 1 * -5 - 4 * 2, 1 * 7 - 4 * 3, 1 - 4, 2 * 7 - -5 * 3, 3 - 7, -5 - 2 };
	for (int i = 0; i < 6; i++) {
		EXPECT_FLOAT_EQ(line[i], expected[i]) << i;
	}
	// the ray from a along b - a is the same line with the same direction
	const zxPluecker ray = zxPluecker::Ray(a, b - a);
	for (int i = 0; i < 6; i++) {
		EXPECT_FLOAT_EQ(ray[i], line[i]) << i;
	}
}

TEST(Pluecker, PermutedInnerProductSides) {
	// the x axis, and lines along y passing it above, below and through it
	const zxPluecker axis = zxPluecker::Line(zxVec3(-10, 0, 0), zxVec3(10, 0, 0));
	struct Case {
		float height;
		int sign;
	};
	const Case cases[] = { { 2.0f, 1 }, { -2.0f, -1 }, { 0.0f, 0 } };
	for (const Case &c : cases) {
		const zxPluecker across = zxPluecker::Ray(zxVec3(3, -5, c.height), zxVec3(0, 1, 0));
		const float d = axis.PermutedInnerProduct(across);
		EXPECT_EQ((d > 0) - (d < 0), c.sign) << c.height;
		// the product is symmetric, and reversing one line flips its sign
		EXPECT_FLOAT_EQ(across.PermutedInnerProduct(axis), d);
		const zxPluecker back = zxPluecker::Ray(zxVec3(3, -5, c.height), zxVec3(0, -1, 0));
		EXPECT_FLOAT_EQ(axis.PermutedInnerProduct(back), -d);
	}
	// parallel lines give zero
	EXPECT_EQ(axis.PermutedInnerProduct(zxPluecker::Ray(zxVec3(0, 3, 4), zxVec3(2, 0, 0))), 0.0f);
}

} // namespace
