/*
 * Supplies a complex number and a real polynomial that owns a growable coefficient array, and
 * finds the polynomial's roots. Arithmetic on polynomials works on that array, which is resized
 * when an operand or result needs a higher degree. Real root requests go by degree to the static
 * closed forms; higher degrees run the complex solver and keep the roots whose imaginary part is
 * exactly zero. The complex solver repeats Laguer on a shrinking copy of the coefficients, then on
 * the full set, and leans on the division, Abs and Sqrt of the complex type. An empty polynomial
 * has degree -1 and no roots.
 */
#ifndef NORV_ZXLIB_MATH_POLYNOMIAL_H
#define NORV_ZXLIB_MATH_POLYNOMIAL_H

// Real polynomials of any degree with their roots: closed forms up to degree four and
// Laguerre's method with deflation and polishing above that. Coefficient k multiplies x^k.

#include "zxlib/math/Math.h"

//
// zxComplex
//

class zxComplex {
public:
	float r; // real part
	float i; // imaginary part

	zxComplex() = default;
	constexpr zxComplex(const float r, const float i) : r(r), i(i) {}

	void Set(const float r, const float i) {
		this->r = r;
		this->i = i;
	}
	void Zero() { r = i = 0.0f; }

	// Index 0 is the real part and 1 the imaginary part; this relies on the two floats lying next
	// to each other, and the index is not checked.
	float operator[](int index) const { return (&r)[index]; }
	float &operator[](int index) { return (&r)[index]; }

	zxComplex operator-() const { return zxComplex(-r, -i); }

	zxComplex operator*(const zxComplex &a) const { return zxComplex(r * a.r - i * a.i, i * a.r + r * a.i); }
	zxComplex operator/(const zxComplex &a) const;
	zxComplex operator+(const zxComplex &a) const { return zxComplex(r + a.r, i + a.i); }
	zxComplex operator-(const zxComplex &a) const { return zxComplex(r - a.r, i - a.i); }

	// The product is complete before it is assigned, so z *= z is fine; writing r first would
	// spoil the value of i.
	zxComplex &operator*=(const zxComplex &a) { return *this = *this * a; }
	zxComplex &operator/=(const zxComplex &a) { return *this = *this / a; }
	zxComplex &operator+=(const zxComplex &a) {
		r += a.r;
		i += a.i;
		return *this;
	}
	zxComplex &operator-=(const zxComplex &a) {
		r -= a.r;
		i -= a.i;
		return *this;
	}

	zxComplex operator*(const float a) const { return zxComplex(r * a, i * a); }
	zxComplex operator/(const float a) const {
		const float s = 1.0f / a;
		return zxComplex(r * s, i * s);
	}
	// A float operand counts as a real number, so sums and differences leave the imaginary part
	// alone.
	zxComplex operator+(const float a) const { return zxComplex(r + a, i); }
	zxComplex operator-(const float a) const { return zxComplex(r - a, i); }

	zxComplex &operator*=(const float a) {
		r *= a;
		i *= a;
		return *this;
	}
	zxComplex &operator/=(const float a) {
		const float s = 1.0f / a;
		r *= s;
		i *= s;
		return *this;
	}
	zxComplex &operator+=(const float a) {
		r += a;
		return *this;
	}
	zxComplex &operator-=(const float a) {
		r -= a;
		return *this;
	}

	friend zxComplex operator*(const float a, const zxComplex &b) { return zxComplex(a * b.r, a * b.i); }
	friend zxComplex operator/(const float a, const zxComplex &b) { return zxComplex(a, 0.0f) / b; }
	friend zxComplex operator+(const float a, const zxComplex &b) { return zxComplex(a + b.r, b.i); }
	friend zxComplex operator-(const float a, const zxComplex &b) { return zxComplex(a - b.r, -b.i); }

	bool Compare(const zxComplex &a) const { return r == a.r && i == a.i; }
	// Tests the two parts separately, so the accepted region is a square and not a circle.
	bool Compare(const zxComplex &a, const float epsilon) const {
		return zxMath::Fabs(r - a.r) <= epsilon && zxMath::Fabs(i - a.i) <= epsilon;
	}
	bool operator==(const zxComplex &a) const { return Compare(a); }
	bool operator!=(const zxComplex &a) const { return !Compare(a); }

	zxComplex Reciprocal() const { return zxComplex(1.0f, 0.0f) / *this; }
	zxComplex Sqrt() const;
	float Abs() const;

	int GetDimension() const { return 2; }

	const float *ToFloatPtr() const { return &r; }
	float *ToFloatPtr() { return &r; }
	const char *ToString(int precision = 2) const;
};

// Scaled division: the larger part of the divisor is divided out first.
inline zxComplex zxComplex::operator/(const zxComplex &a) const {
	// Dividing by the larger part keeps the ratio s within -1 and 1, so no squares are formed that
	// could overflow. The divisor must not be 0 + 0i, for which s is NaN; Laguer returns before
	// dividing by a zero value.
	if (zxMath::Fabs(a.r) >= zxMath::Fabs(a.i)) {
		const float s = a.i / a.r;
		const float den = 1.0f / (a.r + a.i * s);
		return zxComplex((r + i * s) * den, (i - r * s) * den);
	}
	// For (1 + 2i) / (3 + 4i): s = 0.75 and den = 0.16, giving 0.44 + 0.08i.
	const float s = a.r / a.i;
	const float den = 1.0f / (a.i + a.r * s);
	return zxComplex((r * s + i) * den, (i * s - r) * den);
}

inline float zxComplex::Abs() const {
	// The two early returns are exact and also keep 0 / 0 out of the ratios below.
	if (i == 0.0f) {
		return zxMath::Fabs(r);
	}
	if (r == 0.0f) {
		return zxMath::Fabs(i);
	}
	// Factors out the larger part so that squaring cannot overflow: 3 + 4i has t = 0.75 and gives
	// 4 * 1.25 = 5.
	const float x = zxMath::Fabs(r);
	const float y = zxMath::Fabs(i);
	if (x > y) {
		const float t = y / x;
		return x * zxMath::Sqrt(1.0f + t * t);
	}
	const float t = x / y;
	return y * zxMath::Sqrt(1.0f + t * t);
}

inline zxComplex zxComplex::Sqrt() const {
	// Zero must leave here, since w would be 0 and is divided by below.
	if (r == 0.0f && i == 0.0f) {
		return zxComplex(0.0f, 0.0f);
	}
	const float x = zxMath::Fabs(r);
	const float y = zxMath::Fabs(i);
	float w;
	// w is the larger part of the root in magnitude, again formed from a ratio of at most 1.
	if (x >= y) {
		const float t = y / x;
		w = zxMath::Sqrt(x) * zxMath::Sqrt(0.5f * (1.0f + zxMath::Sqrt(1.0f + t * t)));
	} else {
		const float t = x / y;
		w = zxMath::Sqrt(y) * zxMath::Sqrt(0.5f * (t + zxMath::Sqrt(1.0f + t * t)));
	}
	// Returns the root whose real part is not negative. The smaller part comes from dividing by
	// 2w, which avoids subtracting nearly equal numbers. With w = 2, 3 + 4i gives 2 + i and -3 +
	// 4i gives 1 + 2i.
	if (r >= 0.0f) {
		return zxComplex(w, i / (2.0f * w));
	}
	return zxComplex(zxMath::Fabs(i) / (2.0f * w), (i >= 0.0f) ? w : -w);
}

//
// zxPolynomial
//

class zxPolynomial {
public:
	zxPolynomial();
	// A single int is a degree, not a value: zxPolynomial(2) is a zero polynomial with three
	// coefficients.
	explicit zxPolynomial(int d);
	explicit zxPolynomial(float a, float b);
	explicit zxPolynomial(float a, float b, float c);
	explicit zxPolynomial(float a, float b, float c, float d);
	explicit zxPolynomial(float a, float b, float c, float d, float e);
	zxPolynomial(const zxPolynomial &p);
	~zxPolynomial();

	// index is the power of x and must lie in 0 to degree. Writing 0 to the top coefficient does
	// not lower the degree.
	float operator[](int index) const { return coefficient[index]; }
	float &operator[](int index) { return coefficient[index]; }

	zxPolynomial operator-() const;
	zxPolynomial &operator=(const zxPolynomial &p);

	zxPolynomial operator+(const zxPolynomial &p) const;
	zxPolynomial operator-(const zxPolynomial &p) const;
	zxPolynomial operator*(const float s) const;
	zxPolynomial operator/(const float s) const;

	zxPolynomial &operator+=(const zxPolynomial &p);
	zxPolynomial &operator-=(const zxPolynomial &p);
	zxPolynomial &operator*=(const float s);
	zxPolynomial &operator/=(const float s);

	bool Compare(const zxPolynomial &p) const;
	bool Compare(const zxPolynomial &p, const float epsilon) const;
	bool operator==(const zxPolynomial &p) const { return Compare(p); }
	bool operator!=(const zxPolynomial &p) const { return !Compare(p); }

	void Zero();
	void Zero(int d);

	// This is the degree, one less than the number of coefficients.
	int GetDimension() const { return degree; }
	int GetDegree() const { return degree; }
	int GetAllocated() const { return allocated; }

	float GetValue(const float x) const;
	zxComplex GetValue(const zxComplex &x) const;
	zxPolynomial GetDerivative() const;
	zxPolynomial GetAntiDerivative() const;

	// All degree complex roots sorted by real part; returns degree.
	int GetRoots(zxComplex *roots) const;
	// The real roots; returns their number.
	int GetRoots(float *roots) const;

	// These take coefficients from the highest power down and need a nonzero a. The caller
	// provides room for as many roots as the degree, and the return value tells how many were
	// written.
	static int GetRoots1(float a, float b, float *roots);
	static int GetRoots2(float a, float b, float c, float *roots);
	static int GetRoots3(float a, float b, float c, float d, float *roots);
	static int GetRoots4(float a, float b, float c, float d, float e, float *roots);

	// Null until storage is first allocated. A pointer obtained here goes stale when a later
	// operation has to grow the storage.
	const float *ToFloatPtr() const { return coefficient; }
	float *ToFloatPtr() { return coefficient; }
	const char *ToString(int precision = 2) const;

	// Improves x towards a root of the complex polynomial coef[0 .. degree]; returns the
	// iterations used, 81 when it gave up.
	int Laguer(const zxComplex *coef, const int degree, zxComplex &x) const;

	// Root finding on fixed polynomials at library start; prints and keeps nothing.
	static void Test();

	// Root-finder work arrays above this many entries come from the heap, not the stack.
	static constexpr int MAX_STACK_COMPLEX = 1024;
	// Relative size below which the closed forms take a discriminant for zero.
	static constexpr float ROOT_ROUNDING = 1e-5f;

private:
	// Highest power held, -1 when empty.
	int degree;
	// Capacity in floats, a multiple of four and at least degree + 1.
	int allocated;
	// Owned by this object: taken from Mem_Alloc16 and released with Mem_Free16.
	float *coefficient;

	void Resize(int d, bool keep);
};

inline int zxPolynomial::GetRoots1(float a, float b, float *roots) {
	roots[0] = -b / a;
	return 1;
}

inline int zxPolynomial::GetRoots2(float a, float b, float c, float *roots) {
	if (a != 1.0f) {
		const float inva = 1.0f / a;
		b *= inva;
		c *= inva;
	}
	// b and c are already divided by a here, so the usual factor a is absent. x^2 - 4 has ds = 16
	// and gives -2 and 2.
	float ds = b * b - 4.0f * c;
	// A discriminant within rounding of zero belongs to a double root.
	if (ds < 0.0f && ds > -ROOT_ROUNDING * (b * b + 4.0f * zxMath::Fabs(c))) {
		ds = 0.0f;
	}
	if (ds < 0.0f) {
		return 0;
	}
	// A double root is written and counted once; roots[1] is left untouched.
	if (ds == 0.0f) {
		roots[0] = -0.5f * b;
		return 1;
	}
	const float s = zxMath::Sqrt(ds);
	// Because the leading coefficient is now 1, the smaller root comes first whatever the sign of
	// the original a.
	roots[0] = 0.5f * (-b - s);
	roots[1] = 0.5f * (-b + s);
	return 2;
}

#endif
