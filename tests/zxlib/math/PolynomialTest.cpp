// zxPolynomial and zxComplex: closed-form roots against known roots up to degree four,
// Laguerre's method against known roots and a double-precision Durand-Kerner reference
// above that, repeated and complex roots, storage and formatting.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "tests/support/TestHost.h"
#include "zxlib/math/Polynomial.h"

namespace {

using cd = std::complex<double>;

// Coefficients (lowest power first) of the monic polynomial with the given roots.
std::vector<cd> FromRoots(const std::vector<cd> &roots) {
	// Starts from the constant 1 and multiplies by (x - r) for each root. Roots 2 and 3 take it
	// from {1} to {-2, 1} and then {6, -5, 1}, which is x^2 - 5x + 6.
	std::vector<cd> c(1, cd(1.0, 0.0));
	for (const cd &r : roots) {
		// A separate vector is needed because each old coefficient feeds two new ones.
		std::vector<cd> n(c.size() + 1, cd(0.0, 0.0));
		for (size_t i = 0; i < c.size(); i++) {
			n[i + 1] += c[i];
			n[i] -= r * c[i];
		}
		c = n;
	}
	return c;
}

// Only the real parts are kept, so complex roots have to come in conjugate pairs for the result to
// have the given roots. The scale changes every coefficient but no root. coef must not be empty,
// as its size less one is the degree.
zxPolynomial MakePolynomial(const std::vector<cd> &coef, float scale = 1.0f) {
	zxPolynomial p((int)coef.size() - 1);
	for (size_t i = 0; i < coef.size(); i++) {
		p[(int)i] = (float)(coef[i].real() * scale);
	}
	return p;
}

// Durand-Kerner in double precision: all roots of a real polynomial.
std::vector<cd> ReferenceRoots(const zxPolynomial &p) {
	const int n = p.GetDegree();
	std::vector<cd> z((size_t)n);
	for (int i = 0; i < n; i++) {
		// The starting points must differ from each other because the update divides by their
		// differences. Powers of a number that is not real also avoid a start that is symmetric
		// about the real axis, from which conjugate pairs might not separate.
		z[(size_t)i] = std::pow(cd(0.4, 0.9), i);
	}
	auto eval = [&](cd x) {
		// Horner's scheme from the highest power down. The division by the leading coefficient,
		// which must not be 0, supplies the monic value the iteration expects.
		cd y = p[n];
		for (int i = n - 1; i >= 0; i--) {
			y = y * x + (double)p[i];
		}
		return y / (double)p[n];
	};
	// The number of passes is fixed, with no convergence test; repeated roots converge slowly and
	// need many.
	for (int it = 0; it < 2000; it++) {
		for (int i = 0; i < n; i++) {
			cd d = 1.0;
			for (int j = 0; j < n; j++) {
				if (j != i) {
					d *= z[(size_t)i] - z[(size_t)j];
				}
			}
			// The new value is stored at once, so the later roots of the same pass already use it.
			z[(size_t)i] -= eval(z[(size_t)i]) / d;
		}
	}
	return z;
}

// Every expected root is matched by a distinct found root within tol.
::testing::AssertionResult SameRoots(std::vector<cd> found, std::vector<cd> expected, double tol) {
	// Equal sizes also guarantee that found is never empty in the loop, which removes one entry
	// for each expected root, so best can be dereferenced.
	if (found.size() != expected.size()) {
		return ::testing::AssertionFailure() << found.size() << " roots, expected " << expected.size();
	}
	for (const cd &e : expected) {
		auto best = std::min_element(found.begin(), found.end(),
									 [&](const cd &a, const cd &b) { return std::abs(a - e) < std::abs(b - e); });
		if (std::abs(*best - e) > tol) {
			return ::testing::AssertionFailure() << "no root near (" << e.real() << ", " << e.imag() << "), nearest ("
												 << best->real() << ", " << best->imag() << ")";
		}
		// A used root is removed so that a double root needs two found roots near it. The vector
		// is the function's own copy.
		found.erase(best);
	}
	return ::testing::AssertionSuccess();
}

// n is the count returned by the solver; entries beyond it in the buffer are not read.
std::vector<cd> RealRoots(const float *r, int n) {
	std::vector<cd> v;
	for (int i = 0; i < n; i++) {
		v.push_back(cd(r[i], 0.0));
	}
	return v;
}

std::vector<cd> ComplexRoots(const zxComplex *r, int n) {
	std::vector<cd> v;
	for (int i = 0; i < n; i++) {
		v.push_back(cd(r[i].r, r[i].i));
	}
	return v;
}

std::vector<cd> Real(const std::vector<cd> &roots) {
	std::vector<cd> v;
	for (const cd &r : roots) {
		// An exact comparison is enough because the tables write real roots as plain real
		// literals. Repeated roots are kept as often as they are listed.
		if (r.imag() == 0.0) {
			v.push_back(r);
		}
	}
	return v;
}

class PolynomialTest : public ::testing::Test {
protected:
	// Each test starts by resetting the shared host, whose printed and warnings lists the last
	// test inspects.
	void SetUp() override { TestCommon().Reset(); }
};

TEST_F(PolynomialTest, ClosedFormEdgeCases) {
	float roots[4];
	// The constructor takes the highest power first, so this is -5x + 4, while the index operator
	// counts from the lowest power.
	EXPECT_EQ(zxPolynomial(-5.0f, 4.0f).GetRoots(roots), 1);
	EXPECT_FLOAT_EQ(roots[0], 0.8f);

	// The discriminant is 16 + 60 = 76, so the roots are (-4 +- 8.7178) / -10, returned in
	// ascending order.
	ASSERT_EQ(zxPolynomial(-5.0f, 4.0f, 3.0f).GetRoots(roots), 2);
	EXPECT_NEAR(roots[0], -0.4718, 1e-4);
	EXPECT_NEAR(roots[1], 1.2718, 1e-4);

	ASSERT_EQ(zxPolynomial(1.0f, -2.0f, 1.0f).GetRoots(roots), 1);
	EXPECT_EQ(roots[0], 1.0f);
	EXPECT_EQ(zxPolynomial(1.0f, 0.0f, 1.0f).GetRoots(roots), 0);
	// (x - 0.1)^2 in float coefficients: the discriminant rounds to either side of zero,
	// but never loses the root.
	const int n = zxPolynomial(1.0f, -0.2f, 0.01f).GetRoots(roots);
	// One or two roots are acceptable. An error e in the discriminant shifts them by about sqrt(e)
	// / 2, hence the wider tolerance.
	EXPECT_GE(n, 1);
	for (int i = 0; i < n; i++) {
		EXPECT_NEAR(roots[i], 0.1f, 1e-3);
	}

	ASSERT_EQ(zxPolynomial::GetRoots3(1, -6, 11, -6, roots), 3);
	EXPECT_TRUE(SameRoots(RealRoots(roots, 3), {1.0, 2.0, 3.0}, 1e-4));
	ASSERT_EQ(zxPolynomial::GetRoots3(1, 0, 0, -8, roots), 1);
	EXPECT_NEAR(roots[0], 2.0f, 1e-5);
	// (x - 1)^3: the cubic lists a triple root three times, whereas the quadratic above reports
	// its double root once.
	ASSERT_EQ(zxPolynomial::GetRoots3(1, -3, 3, -1, roots), 3);
	for (int i = 0; i < 3; i++) {
		EXPECT_NEAR(roots[i], 1.0f, 1e-6);
	}

	// x^4 - 5x^2 + 4 factors into (x^2 - 1)(x^2 - 4).
	ASSERT_EQ(zxPolynomial::GetRoots4(1, 0, -5, 0, 4, roots), 4);
	EXPECT_TRUE(SameRoots(RealRoots(roots, 4), {-2.0, -1.0, 1.0, 2.0}, 1e-4));
	EXPECT_EQ(zxPolynomial::GetRoots4(1, 0, 0, 0, 1, roots), 0);

	EXPECT_EQ(zxPolynomial(0).GetRoots(roots), 0);
}

// Three real roots come from the trigonometric form, whose radius and angle divide by 3
// exactly (not by the rounded third used for the coefficients): bit for bit, on cubics
// where the two differ in the last place.
TEST_F(PolynomialTest, CubicWithThreeRealRootsIsBitExact) {
	const float cases[][4] = {{2, -3, -11, 6}, {1, 0, -7, 6}, {3, 1, -4, -1}, {5, -4, -3, 2}};
	for (const auto &k : cases) {
		float b = k[1], c = k[2], d = k[3];
		// The expected values repeat the solver's arithmetic step by step. Regrouping any of these
		// float operations, or dividing instead of multiplying by the reciprocal, can change the
		// last bit and fail the exact comparison.
		const float inva = 1.0f / k[0];
		b *= inva;
		c *= inva;
		d *= inva;
		// Substituting x = y - s removes the square term and leaves y^3 + p y + q, so s is
		// subtracted from each root at the end.
		const float s = b * 0.33333334f;
		const float p = (3.0f * c - b * b) * 0.33333334f;
		float q = (2.0f * b * b * b - 9.0f * b * c + 27.0f * d) * 0.037037037f;
		// This is (p/3)^3 + (q/2)^2; below zero means three distinct real roots. It also forces p
		// to be negative, so the square root for r is defined.
		const float D = 0.037037037f * p * p * p + 0.25f * q * q;
		q *= 0.5f;
		ASSERT_LT(D, 0.0f);
		const float r = zxMath::Sqrt(-p / 3.0f);
		const float phi = atan2f(zxMath::Sqrt(-D), -q) / 3.0f;
		const float cs = cosf(phi), t = 1.7320508f * sinf(phi);
		// The order is part of the check, since roots are compared by index. For x^3 - 7x + 6, p =
		// -7 and q = 6 give r = 1.5275 and an angle of about 49.1 degrees, and so the roots 2, -3,
		// 1 in that order.
		const float expected[3] = {2.0f * r * cs - s, -r * (cs + t) - s, -r * (cs - t) - s};

		float roots[3];
		ASSERT_EQ(zxPolynomial::GetRoots3(k[0], k[1], k[2], k[3], roots), 3);
		for (int i = 0; i < 3; i++) {
			EXPECT_EQ(roots[i], expected[i]) << k[0] << " " << k[1] << " " << k[2] << " " << k[3] << " root " << i;
		}
	}
}

// Polynomials built from known roots, scaled so that the leading coefficient is not 1.
TEST_F(PolynomialTest, ClosedFormsAgreeWithKnownRoots) {
	struct Case {
		std::vector<cd> roots;
		std::vector<cd> reported; // the real roots returned, when not all real roots once
		double tol;
	};
	const cd i(0.0, 1.0);
	// An empty second list means that the real roots of the first are expected as they stand. The
	// tolerance is 0 where there are no real roots, because nothing is compared then.
	const Case cases[] = {
		{{0.5}, {}, 1e-6},
		{{-3.0}, {}, 1e-6},
		{{-1.5, 2.25}, {}, 1e-5},
		{{0.75, 0.75}, {0.75}, 1e-6}, // a zero discriminant gives the double root once
		{{1.0 + i, 1.0 - i}, {}, 0},
		{{-2.0, 0.5, 3.0}, {}, 1e-4},
		{{-0.25, 1.5, 4.0}, {}, 1e-4},
		{{2.0, 2.0, -1.0}, {}, 1e-4}, // the double root is listed twice
		{{1.5, -0.5 + 2.0 * i, -0.5 - 2.0 * i}, {}, 1e-4},
		{{-3.0, 0.25 + i, 0.25 - i}, {}, 1e-4},
		{{-2.0, -0.5, 1.0, 3.0}, {}, 1e-3},
		{{0.1, 0.7, 1.3, 2.9}, {}, 1e-3},
		{{-1.0, 2.0, 0.5 + i, 0.5 - i}, {}, 1e-3},
		{{-1.0, -1.0, 0.5 + i, 0.5 - i}, {}, 3e-3}, // double roots, whose discriminants round
		{{1.0, 1.0, i, -i}, {}, 3e-3},              // to just below zero
		{{0.0, 0.0, 1.0, 1.0}, {}, 3e-3},
		{{1.0, 1.0, 2.0, 2.0}, {}, 3e-3},
		{{1.0, 1.0, 1.0, 1.0}, {}, 3e-3},
		{{1.0 + i, 1.0 - i, -2.0 + 0.5 * i, -2.0 - 0.5 * i}, {}, 0},
	};
	for (const Case &k : cases) {
		const zxPolynomial p = MakePolynomial(FromRoots(k.roots), 2.0f);
		float roots[4];
		const int n = p.GetRoots(roots);
		// For 0.75 twice, Real would demand two roots, so that row names the single one the
		// quadratic returns.
		EXPECT_TRUE(SameRoots(RealRoots(roots, n), k.reported.empty() ? Real(k.roots) : k.reported, k.tol))
			<< "degree " << p.GetDegree();
	}
}

TEST_F(PolynomialTest, ComplexRootsOfLowDegreesAreSorted) {
	const zxPolynomial p(1.0f, 0.0f, 0.0f, -1.0f); // x^3 - 1
	zxComplex roots[3];
	ASSERT_EQ(p.GetRoots(roots), 3);
	EXPECT_NEAR(roots[0].r, -0.5f, 1e-5);
	EXPECT_NEAR(roots[1].r, -0.5f, 1e-5);
	// The conjugate pair shares its real part, so sorting by real part does not settle which comes
	// first. Only the size and the opposite signs are checked.
	EXPECT_NEAR(std::fabs(roots[0].i), 0.8660254f, 1e-5);
	EXPECT_NEAR(roots[0].i, -roots[1].i, 1e-5);
	EXPECT_NEAR(roots[2].r, 1.0f, 1e-6);
	EXPECT_EQ(roots[2].i, 0.0f);
}

// Above degree four: Laguerre with deflation and polishing.
TEST_F(PolynomialTest, LaguerreAgreesWithKnownAndReferenceRoots) {
	struct Case {
		std::vector<cd> roots;
		double tol;
		// -1 skips the count for the triple root: rounding can split it into nearby roots, some
		// with a small imaginary part, so the number of exactly real ones is not fixed.
		int real; // real roots the float form reports
	};
	const cd i(0.0, 1.0);
	const Case cases[] = {
		{{-2.0, -1.0, 0.5, 1.5, 3.0}, 1e-4, 5},
		{{1.0, 2.0, 3.0, 4.0, 5.0, 6.0}, 1e-3, 6},
		{{-1.0, 0.5 + i, 0.5 - i, 2.0 + 0.5 * i, 2.0 - 0.5 * i}, 1e-4, 1},
		{{i, -i, 2.0 * i, -2.0 * i, 1.0, -3.0}, 1e-4, 2},
		{{1.0, 1.0, -2.0, 0.5 + i, 0.5 - i}, 3e-3, 3},           // double root
		{{-1.0, -1.0, -1.0, 2.0, 3.0}, 2e-2, -1},                 // triple root
		{{0.0, 1.0, -1.0, i, -i}, 1e-5, 3},                       // x^5 - x: a zero root
		{{0.3, -0.7, 1.1, -1.9, 2.3, -2.9, 0.1, 3.7}, 2e-3, 8},
	};
	for (const Case &k : cases) {
		const zxPolynomial p = MakePolynomial(FromRoots(k.roots), -1.5f);
		const int degree = p.GetDegree();
		// The complex form returns as many roots as the degree, so the buffer must have room for
		// all of them.
		std::vector<zxComplex> roots((size_t)degree);
		ASSERT_EQ(p.GetRoots(roots.data()), degree);
		const std::vector<cd> found = ComplexRoots(roots.data(), degree);
		EXPECT_TRUE(SameRoots(found, k.roots, k.tol)) << "degree " << degree;
		// The reference solves the coefficients after their rounding to float, so it checks the
		// polynomial actually passed in, not the ideal one.
		EXPECT_TRUE(SameRoots(found, ReferenceRoots(p), std::max(k.tol, 1e-4))) << "degree " << degree;
		for (int j = 1; j < degree; j++) {
			// Equal real parts are allowed, as conjugate pairs have them.
			EXPECT_LE(roots[(size_t)j - 1].r, roots[(size_t)j].r) << "sorted by real part";
		}
		for (const zxComplex &r : roots) {
			EXPECT_TRUE(std::isfinite(r.r) && std::isfinite(r.i));
		}

		std::vector<float> real((size_t)degree);
		const int n = p.GetRoots(real.data());
		int exact = 0;
		for (const zxComplex &r : roots) {
			// Counts imaginary parts that are exactly 0; the float form has to agree with this
			// without a tolerance.
			exact += r.i == 0.0f;
		}
		EXPECT_EQ(n, exact) << "the float form keeps the roots with a zero imaginary part";
		if (k.real >= 0) {
			EXPECT_EQ(n, k.real) << "degree " << degree;
		}
	}
}

TEST_F(PolynomialTest, LaguerreOnAnExactRootDoesNotMove) {
	const zxPolynomial p(1.0f, 0.0f, 0.0f, -1.0f);
	zxComplex coef[4];
	for (int i = 0; i < 4; i++) {
		// The array is indexed like the polynomial, lowest power first, so coef holds -1, 0, 0, 1.
		coef[i].Set(p[i], 0.0f);
	}
	zxComplex x(1.0f, 0.0f);
	// x is both the starting guess and the result. The polynomial is exactly 0 at 1, so x must
	// come back unchanged.
	EXPECT_EQ(p.Laguer(coef, 3, x), 1);
	EXPECT_EQ(x.r, 1.0f);
	EXPECT_EQ(x.i, 0.0f);
}

// (x - 0.5) * x^1499: work arrays beyond the stack bound come from the heap.
TEST_F(PolynomialTest, LargeDegreeUsesHeapWorkArrays) {
	const int degree = 1500;
	zxPolynomial p(degree);
	// Only two coefficients are set; the rest rely on the constructor with a degree filling them
	// with zeros.
	p[degree] = 1.0f;
	p[degree - 1] = -0.5f;
	std::vector<zxComplex> roots((size_t)degree);
	ASSERT_EQ(p.GetRoots(roots.data()), degree);
	for (int i = 0; i < degree - 1; i++) {
		// The 1499 zero roots must be exact. They come before 0.5 because the roots are sorted by
		// real part.
		EXPECT_EQ(roots[(size_t)i].r, 0.0f);
		EXPECT_EQ(roots[(size_t)i].i, 0.0f);
	}
	EXPECT_NEAR(roots[(size_t)degree - 1].r, 0.5f, 1e-6);
}

TEST_F(PolynomialTest, StorageArithmeticAndFormatting) {
	zxPolynomial p3(3), p4(4), p7(7), p8(8);
	// Storage for degree + 1 coefficients is rounded up to a multiple of four: degree 4 needs 5
	// and gets 8, degree 8 needs 9 and gets 12.
	EXPECT_EQ(p3.GetAllocated(), 4);
	EXPECT_EQ(p4.GetAllocated(), 8);
	EXPECT_EQ(p7.GetAllocated(), 8);
	EXPECT_EQ(p8.GetAllocated(), 12);
	// The low four address bits must be clear, which means 16-byte alignment.
	EXPECT_EQ((uintptr_t)p7.ToFloatPtr() & 15, 0u);
	EXPECT_EQ(p7[5], 0.0f);

	const zxPolynomial a(3.0f, 2.0f, 1.0f); // 1 + 2x + 3x^2
	const zxPolynomial b(1.0f, -1.0f);      // -1 + x
	EXPECT_FLOAT_EQ(a.GetValue(2.0f), 17.0f);
	const zxComplex ai = a.GetValue(zxComplex(0.0f, 1.0f)); // 1 + 2i - 3
	EXPECT_FLOAT_EQ(ai.r, -2.0f);
	EXPECT_FLOAT_EQ(ai.i, 2.0f);

	const zxPolynomial sum = a + b;
	// The result has the larger of the two degrees, and the coefficient missing in the shorter
	// operand counts as 0.
	EXPECT_EQ(sum.GetDegree(), 2);
	EXPECT_EQ(sum[0], 0.0f);
	EXPECT_EQ(sum[1], 3.0f);
	EXPECT_EQ(sum[2], 3.0f);
	const zxPolynomial diff = b - a;
	EXPECT_EQ(diff[0], -2.0f);
	// b has no x^2 term, so this is 0 - 3.
	EXPECT_EQ(diff[2], -3.0f);
	EXPECT_EQ((a * 2.0f)[2], 6.0f);
	EXPECT_EQ((a / 2.0f)[1], 1.0f);
	EXPECT_EQ((-a)[0], -1.0f);
	EXPECT_TRUE(a == zxPolynomial(3.0f, 2.0f, 1.0f));
	EXPECT_TRUE(a != b);
	EXPECT_TRUE(a.Compare(zxPolynomial(3.001f, 2.0f, 1.0f), 0.01f));

	const zxPolynomial d = a.GetDerivative();
	EXPECT_EQ(d.GetDegree(), 1);
	EXPECT_EQ(d[0], 2.0f);
	EXPECT_EQ(d[1], 6.0f);
	const zxPolynomial ad = a.GetAntiDerivative();
	EXPECT_EQ(ad.GetDegree(), 3);
	// The constant of integration is 0; integrating 1 + 2x + 3x^2 gives x + x^2 + x^3.
	EXPECT_EQ(ad[0], 0.0f);
	EXPECT_EQ(ad[3], 1.0f);

	zxPolynomial z(2.0f, 1.0f);
	// The argument is the new degree, larger than the old one here. Leading zeros do not reduce
	// the reported degree.
	z.Zero(6);
	EXPECT_EQ(z.GetDegree(), 6);
	EXPECT_EQ(z[6], 0.0f);

	// All degree + 1 coefficients, lowest power first.
	EXPECT_STREQ(zxPolynomial(2.0f, 1.0f).ToString(2), "1 2");
	EXPECT_STREQ(a.ToString(1), "1 2 3");
}

TEST_F(PolynomialTest, ComplexArithmetic) {
	const zxComplex a(3.0f, 4.0f), b(1.0f, -2.0f);
	const zxComplex q = a / b; // (3 + 4i) / (1 - 2i) = -1 + 2i
	EXPECT_FLOAT_EQ(q.r, -1.0f);
	EXPECT_FLOAT_EQ(q.i, 2.0f);
	// Multiplying by the conjugate gives (3 + 4i)(1 - i) / 2 = (7 + i) / 2.
	const zxComplex q2 = a / zxComplex(1.0f, 1.0f); // |b.r| == |b.i|: (3.5, 0.5)
	EXPECT_FLOAT_EQ(q2.r, 3.5f);
	EXPECT_FLOAT_EQ(q2.i, 0.5f);
	const zxComplex m = a * b;
	EXPECT_EQ(m.r, 11.0f);
	EXPECT_EQ(m.i, -2.0f);
	EXPECT_FLOAT_EQ(a.Abs(), 5.0f);
	EXPECT_EQ(zxComplex(-3.0f, 0.0f).Abs(), 3.0f);
	EXPECT_EQ(zxComplex(0.0f, -2.0f).Abs(), 2.0f);
	// The reciprocal is the conjugate over the squared length: (3 - 4i) / 25.
	const zxComplex r = a.Reciprocal();
	EXPECT_FLOAT_EQ(r.r, 0.12f);
	EXPECT_FLOAT_EQ(r.i, -0.16f);

	struct SqrtCase {
		zxComplex in, out;
	};
	// Of the two square roots, the one without a negative real part is expected, and its imaginary
	// part takes the sign of the input's. So -3 - 4i gives 1 - 2i, whose square is 1 - 4 - 4i.
	const SqrtCase roots[] = {
		{{0.0f, 0.0f}, {0.0f, 0.0f}},  {{4.0f, 0.0f}, {2.0f, 0.0f}},  {{-4.0f, 0.0f}, {0.0f, 2.0f}},
		{{3.0f, 4.0f}, {2.0f, 1.0f}},  {{-3.0f, 4.0f}, {1.0f, 2.0f}}, {{-3.0f, -4.0f}, {1.0f, -2.0f}},
		{{0.0f, 2.0f}, {1.0f, 1.0f}},  {{0.0f, -2.0f}, {1.0f, -1.0f}},
	};
	for (const SqrtCase &k : roots) {
		const zxComplex s = k.in.Sqrt();
		EXPECT_NEAR(s.r, k.out.r, 1e-6) << k.in.r << " " << k.in.i;
		EXPECT_NEAR(s.i, k.out.i, 1e-6) << k.in.r << " " << k.in.i;
	}
	EXPECT_STREQ(zxComplex(1.5f, -2.0f).ToString(1), "1.5 -2");
	EXPECT_EQ(zxComplex(1.0f, 2.0f).GetDimension(), 2);
}

TEST_F(PolynomialTest, StartUpExerciseIsSilent) {
	// The call returns nothing that is checked, so the host's two lists are what would show a
	// complaint.
	zxPolynomial::Test();
	EXPECT_TRUE(TestCommon().printed.empty());
	EXPECT_TRUE(TestCommon().warnings.empty());
}

} // namespace
