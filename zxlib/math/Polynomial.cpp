// Polynomials: storage, arithmetic, closed-form roots up to degree four and Laguerre's
// method with deflation and polishing above that.

#include "zxlib/math/Polynomial.h"

#include <alloca.h>
#include <cstdint>
#include <cstring>

#include "zxlib/Heap.h"
#include "zxlib/Str.h"

namespace {

// Work array of complex numbers: stack memory while small, heap memory above
// zxPolynomial::MAX_STACK_COMPLEX so that a huge degree cannot overflow the stack.
class zxComplexScratch {
public:
	// Borrows the given stack block, or with a null one allocates count entries itself. The
	// private heap pointer stays null for a borrowed block, and that is how the destructor tells
	// whether there is anything to free.
	zxComplexScratch(void *stack, int count) : ptr(nullptr), heap(nullptr) {
		if (stack != nullptr) {
			ptr = (zxComplex *)stack;
		} else {
			heap = Mem_Alloc16(count * (int)sizeof(zxComplex));
			ptr = (zxComplex *)heap;
		}
	}
	~zxComplexScratch() {
		if (heap != nullptr) {
			Mem_Free16(heap);
		}
	}
	// A copy would hold the same heap pointer and free it a second time, so copying is ruled out.
	zxComplexScratch(const zxComplexScratch &) = delete;
	zxComplexScratch &operator=(const zxComplexScratch &) = delete;

	zxComplex *ptr;

private:
	void *heap;
};

} // namespace

// A macro because alloca memory lives until the calling function returns; taken inside a helper it
// would be gone before use. With 8 bytes an entry the stack share ends at 8192 bytes: degree 1023
// needs 1024 coefficients and stays on the stack, degree 1024 goes to the heap.
#define POLY_SCRATCH(name, count)                                                                     \
	const int name##Count = (count);                                                                  \
	void *name##Stack = name##Count <= zxPolynomial::MAX_STACK_COMPLEX                                \
							? alloca((size_t)(name##Count > 0 ? name##Count : 1) * sizeof(zxComplex)) \
							: nullptr;                                                                \
	zxComplexScratch name##Scratch(name##Stack, name##Count);                                         \
	zxComplex *name = name##Scratch.ptr

const char *zxComplex::ToString(int precision) const { return zxStr::FloatArrayToString(ToFloatPtr(), 2, precision); }

//
// storage and arithmetic
//

zxPolynomial::zxPolynomial() : degree(-1), allocated(0), coefficient(nullptr) {}

zxPolynomial::zxPolynomial(int d) : degree(-1), allocated(0), coefficient(nullptr) {
	Resize(d, false);
	Zero();
}

// The arguments run from the highest power down while storage runs from the lowest up, hence the
// reversed assignments here and in the longer constructors.
zxPolynomial::zxPolynomial(float a, float b) : degree(-1), allocated(0), coefficient(nullptr) {
	Resize(1, false);
	coefficient[0] = b;
	coefficient[1] = a;
}

zxPolynomial::zxPolynomial(float a, float b, float c) : degree(-1), allocated(0), coefficient(nullptr) {
	Resize(2, false);
	coefficient[0] = c;
	coefficient[1] = b;
	coefficient[2] = a;
}

zxPolynomial::zxPolynomial(float a, float b, float c, float d) : degree(-1), allocated(0), coefficient(nullptr) {
	Resize(3, false);
	coefficient[0] = d;
	coefficient[1] = c;
	coefficient[2] = b;
	coefficient[3] = a;
}

zxPolynomial::zxPolynomial(float a, float b, float c, float d, float e)
	: degree(-1), allocated(0), coefficient(nullptr) {
	Resize(4, false);
	coefficient[0] = e;
	coefficient[1] = d;
	coefficient[2] = c;
	coefficient[3] = b;
	coefficient[4] = a;
}

// The members must be set to the empty state first, since the assignment goes through Resize,
// which reads allocated and coefficient.
zxPolynomial::zxPolynomial(const zxPolynomial &p) : degree(-1), allocated(0), coefficient(nullptr) { *this = p; }

zxPolynomial::~zxPolynomial() {
	if (coefficient != nullptr) {
		Mem_Free16(coefficient);
	}
}

// Storage holds degree + 1 floats rounded up to a multiple of four and only grows; new
// coefficients read 0.
void zxPolynomial::Resize(int d, bool keep) {
	// Rounds d + 1 up to a multiple of four: d = 3 gives 4, d = 4 gives 8, and d = -1 gives 0, so
	// an empty polynomial needs no storage.
	const int alloc = (d + 1 + 3) & ~3;
	if (alloc > allocated) {
		float *ptr = (float *)Mem_Alloc16(alloc * (int)sizeof(float));
		memset(ptr, 0, (size_t)alloc * sizeof(float));
		if (coefficient != nullptr) {
			if (keep && degree >= 0) {
				memcpy(ptr, coefficient, (size_t)(degree + 1) * sizeof(float));
			}
			Mem_Free16(coefficient);
		}
		allocated = alloc;
		coefficient = ptr;
	} else if (keep) {
		// Storage that once served a higher degree still holds the old values there, and += and -=
		// would add to them. With keep false nothing is cleared on this path, so the caller has to
		// write coefficients 0 to d itself.
		for (int i = degree + 1; i <= d; i++) {
			coefficient[i] = 0.0f;
		}
	}
	degree = d;
}

zxPolynomial zxPolynomial::operator-() const {
	zxPolynomial n(*this);
	for (int i = 0; i <= degree; i++) {
		n.coefficient[i] = -n.coefficient[i];
	}
	return n;
}

zxPolynomial &zxPolynomial::operator=(const zxPolynomial &p) {
	if (this == &p) {
		return *this;
	}
	// Existing storage is reused when large enough. Assigning an empty polynomial sets the degree
	// to -1 but keeps the block.
	Resize(p.degree, false);
	for (int i = 0; i <= degree; i++) {
		coefficient[i] = p.coefficient[i];
	}
	return *this;
}

zxPolynomial zxPolynomial::operator+(const zxPolynomial &p) const {
	zxPolynomial n(*this);
	n += p;
	return n;
}

zxPolynomial zxPolynomial::operator-(const zxPolynomial &p) const {
	zxPolynomial n(*this);
	n -= p;
	return n;
}

zxPolynomial zxPolynomial::operator*(const float s) const {
	zxPolynomial n(*this);
	n *= s;
	return n;
}

zxPolynomial zxPolynomial::operator/(const float s) const {
	zxPolynomial n(*this);
	n /= s;
	return n;
}

// Widens this polynomial first if p is longer, so the loop stays inside both arrays. The degree is
// not lowered when leading terms cancel: x^2 + x plus -x^2 keeps degree 2 with a zero on top, and
// Compare then tells it from a plain x.
zxPolynomial &zxPolynomial::operator+=(const zxPolynomial &p) {
	if (p.degree > degree) {
		Resize(p.degree, true);
	}
	for (int i = 0; i <= p.degree; i++) {
		coefficient[i] += p.coefficient[i];
	}
	return *this;
}

zxPolynomial &zxPolynomial::operator-=(const zxPolynomial &p) {
	if (p.degree > degree) {
		Resize(p.degree, true);
	}
	for (int i = 0; i <= p.degree; i++) {
		coefficient[i] -= p.coefficient[i];
	}
	return *this;
}

zxPolynomial &zxPolynomial::operator*=(const float s) {
	for (int i = 0; i <= degree; i++) {
		coefficient[i] *= s;
	}
	return *this;
}

zxPolynomial &zxPolynomial::operator/=(const float s) {
	// One division and then products, so a result may differ in the last bit from dividing each
	// coefficient.
	const float inv = 1.0f / s;
	for (int i = 0; i <= degree; i++) {
		coefficient[i] *= inv;
	}
	return *this;
}

bool zxPolynomial::Compare(const zxPolynomial &p) const {
	if (degree != p.degree) {
		return false;
	}
	for (int i = 0; i <= degree; i++) {
		if (coefficient[i] != p.coefficient[i]) {
			return false;
		}
	}
	return true;
}

// The tolerance applies to coefficients one by one and is inclusive; polynomials of different
// degree never match, even if the extra coefficients are tiny.
bool zxPolynomial::Compare(const zxPolynomial &p, const float epsilon) const {
	if (degree != p.degree) {
		return false;
	}
	for (int i = 0; i <= degree; i++) {
		if (zxMath::Fabs(coefficient[i] - p.coefficient[i]) > epsilon) {
			return false;
		}
	}
	return true;
}

void zxPolynomial::Zero() {
	for (int i = 0; i <= degree; i++) {
		coefficient[i] = 0.0f;
	}
}

void zxPolynomial::Zero(int d) {
	Resize(d, false);
	Zero();
}

float zxPolynomial::GetValue(const float x) const {
	if (degree < 0) {
		return 0.0f;
	}
	// Horner's scheme, one product and one sum per degree. For x^3 + 4x^2 + 3x - 2 at x = 2, y
	// runs 1, 6, 15, 28.
	float y = coefficient[degree];
	for (int i = degree - 1; i >= 0; i--) {
		y = y * x + coefficient[i];
	}
	return y;
}

zxComplex zxPolynomial::GetValue(const zxComplex &x) const {
	if (degree < 0) {
		return zxComplex(0.0f, 0.0f);
	}
	zxComplex y(coefficient[degree], 0.0f);
	for (int i = degree - 1; i >= 0; i--) {
		// Adding a float changes just the real part, which is right for real coefficients.
		y = y * x + coefficient[i];
	}
	return y;
}

zxPolynomial zxPolynomial::GetDerivative() const {
	zxPolynomial n;
	// A constant or empty polynomial yields the constant 0 of degree 0, not an empty one.
	// Otherwise coefficients -2, 3, 4, 1 become 3, 8, 3.
	if (degree <= 0) {
		n.Zero(0);
		return n;
	}
	n.Resize(degree - 1, false);
	for (int i = 1; i <= degree; i++) {
		n.coefficient[i - 1] = (float)i * coefficient[i];
	}
	return n;
}

zxPolynomial zxPolynomial::GetAntiDerivative() const {
	zxPolynomial n;
	if (degree < 0) {
		n.Zero(0);
		return n;
	}
	n.Resize(degree + 1, false);
	// The constant of integration is taken as 0, so 3, 8, 3 becomes 0, 3, 4, 1.
	n.coefficient[0] = 0.0f;
	for (int i = 0; i <= degree; i++) {
		n.coefficient[i + 1] = coefficient[i] / (float)(i + 1);
	}
	return n;
}

// All degree + 1 coefficients, lowest power first.
const char *zxPolynomial::ToString(int precision) const {
	return zxStr::FloatArrayToString(coefficient, degree + 1, precision);
}

//
// roots
//

int zxPolynomial::Laguer(const zxComplex *coef, const int degree, zxComplex &x) const {
	const int MT = 10;
	const int MAX_ITERATIONS = MT * 8;
	// Fractional steps every tenth iteration break limit cycles.
	static const float frac[] = { 0.0f, 0.5f, 0.25f, 0.75f, 0.13f, 0.38f, 0.62f, 0.88f, 1.0f };
	const float EPSILON = 1e-6f;

	// Each pass evaluates the polynomial and two derivatives at x, then takes Laguerre's step. For
	// x^2 - 4 from x = 0: b = -4, d = 0, f = 2 once doubled, so g = 0, h = 0.5, sq = 1 and dx = 2.
	// That moves x to -2, and the second pass finds b = 0 and returns 2.
	for (int it = 1; it <= MAX_ITERATIONS; it++) {
		zxComplex b = coef[degree];
		float err = b.Abs();
		zxComplex d(0.0f, 0.0f);
		zxComplex f(0.0f, 0.0f);
		const float abx = x.Abs();
		for (int j = degree - 1; j >= 0; j--) {
			// Horner for three values at once: b becomes the value, d the first derivative and f
			// half the second. The order f, d, b matters, because each line needs the next one's
			// value from before its update. err grows alongside as a measure of the rounding error
			// in b.
			f = x * f + d;
			d = x * d + b;
			b = x * b + coef[j];
			err = b.Abs() + abx * err;
		}
		f = f * 2.0f;
		// Also accepts a value that is exactly zero (err 0), which would otherwise divide
		// by zero below.
		if (b.Abs() <= err * EPSILON) {
			return it;
		}
		const zxComplex g = d / b;
		const zxComplex g2 = g * g;
		const zxComplex h = g2 - f / b;
		const zxComplex sq = (((float)degree * h - g2) * (float)(degree - 1)).Sqrt();
		const zxComplex gp = g + sq;
		const zxComplex gm = g - sq;
		const float abp = gp.Abs();
		const float abm = gm.Abs();
		// The larger of the two denominators gives the smaller step and avoids the one weakened by
		// cancellation.
		const zxComplex chosen = (abp < abm) ? gm : gp;
		const float largest = (abp < abm) ? abm : abp;
		zxComplex dx;
		if (largest > 0.0f) {
			dx = zxComplex((float)degree, 0.0f) / chosen;
		} else {
			// Both denominators vanished, so there is no direction to follow. Step by 1 + |x| at
			// an angle of it radians, which differs from pass to pass.
			const float s = expf(logf(1.0f + abx));
			dx = zxComplex(cosf((float)it), sinf((float)it)) * s;
		}
		const zxComplex x1 = x - dx;
		// The step is too small to change x in float precision, so further passes would repeat
		// this one.
		if (x.r == x1.r && x.i == x1.i) {
			return it;
		}
		if (it % MT) {
			x = x1;
		} else {
			// it is a multiple of ten here, so the index runs from 1 (it = 10, half a step) to 8
			// (it = 80, a full step); entry 0 is not reached.
			x -= dx * frac[it / MT];
		}
	}
	return MAX_ITERATIONS + 1;
}

// Finds one root at a time and divides it out, so the working polynomial loses a degree per pass.
// roots needs room for degree entries; at degree 0 or below nothing is written.
int zxPolynomial::GetRoots(zxComplex *roots) const {
	if (degree <= 0) {
		return 0;
	}
	POLY_SCRATCH(coef, degree + 1);
	for (int i = 0; i <= degree; i++) {
		coef[i].Set(coefficient[i], 0.0f);
	}
	for (int i = degree - 1; i >= 0; i--) {
		zxComplex x(0.0f, 0.0f);
		Laguer(coef, i + 1, x);
		// A relatively tiny imaginary part is taken for rounding noise: 1 + 0.000001i becomes 1.
		// This comes before the deflation so that a real root leaves the remaining coefficients
		// free of that noise.
		if (zxMath::Fabs(x.i) < 2e-6f * zxMath::Fabs(x.r)) {
			x.i = 0.0f;
		}
		roots[i] = x;
		// Deflate by synthetic division.
		zxComplex b = coef[i + 1];
		// coef[0 .. i] becomes the quotient, and what is left in b at the end is the remainder,
		// which is dropped. Dividing x^2 - 4 by its root -2 turns -4, 0, 1 into -2, 1, that is x -
		// 2, with remainder 0.
		for (int j = i; j >= 0; j--) {
			const zxComplex c = coef[j];
			coef[j] = b;
			b = x * b + c;
		}
	}
	// Polish against the undeflated polynomial.
	for (int i = 0; i <= degree; i++) {
		coef[i].Set(coefficient[i], 0.0f);
	}
	// Deflation carries the error of earlier roots into later ones. Restarting from each estimate
	// on the full coefficients, reloaded above because deflation overwrote them, removes that
	// build-up.
	for (int i = 0; i < degree; i++) {
		Laguer(coef, degree, roots[i]);
	}
	// Stable insertion sort by real part.
	for (int i = 1; i < degree; i++) {
		const zxComplex x = roots[i];
		int j;
		for (j = i - 1; j >= 0; j--) {
			if (roots[j].r <= x.r) {
				break;
			}
			roots[j + 1] = roots[j];
		}
		roots[j + 1] = x;
	}
	return degree;
}

// Up to degree four the closed forms fill roots in their own order, which for cubics and quartics
// need not be ascending. Above that the roots come out ascending, as the complex version sorts
// them. Give roots room for degree floats.
int zxPolynomial::GetRoots(float *roots) const {
	switch (degree) {
	case 1:
		return GetRoots1(coefficient[1], coefficient[0], roots);
	case 2:
		return GetRoots2(coefficient[2], coefficient[1], coefficient[0], roots);
	case 3:
		return GetRoots3(coefficient[3], coefficient[2], coefficient[1], coefficient[0], roots);
	case 4:
		return GetRoots4(coefficient[4], coefficient[3], coefficient[2], coefficient[1], coefficient[0], roots);
	default:
		break;
	}
	if (degree <= 0) {
		return 0;
	}
	POLY_SCRATCH(complexRoots, degree);
	GetRoots(complexRoots);
	int num = 0;
	for (int i = 0; i < degree; i++) {
		// An exact test on the polished root, so any imaginary part left over excludes it.
		if (complexRoots[i].i == 0.0f) {
			roots[num++] = complexRoots[i].r;
		}
	}
	return num;
}

namespace {
// A value that rounding has pushed just below zero, measured against the size of the
// terms it was formed from, counts as zero: it marks a double root.
inline float ClampRounding(float value, float scale) {
	if (value < 0.0f && value > -zxPolynomial::ROOT_ROUNDING * scale) {
		return 0.0f;
	}
	return value;
}

// Real cube root, the sign carried over.
inline float SignedCubeRoot(float v) {
	// powf returns NaN for a negative base with a fractional exponent, so the root is taken of the
	// magnitude.
	const float c = powf(fabsf(v), 0.33333334f);
	return v < 0.0f ? -c : c;
}
} // namespace

// Cardano on the depressed cubic t^3 + p t + q with x = t - b / 3.
int zxPolynomial::GetRoots3(float a, float b, float c, float d, float *roots) {
	// Scales the leading coefficient to 1, which the formulas below assume; a must not be 0.
	if (a != 1.0f) {
		const float inva = 1.0f / a;
		b *= inva;
		c *= inva;
		d *= inva;
	}
	const float s = b * 0.33333334f;
	const float p = (3.0f * c - b * b) * 0.33333334f;
	float q = (2.0f * b * b * b - 9.0f * b * c + 27.0f * d) * 0.037037037f;
	float D = 0.037037037f * p * p * p + 0.25f * q * q;
	// Within rounding of zero: a double root, not one real root or a tiny complex pair.
	if (zxMath::Fabs(D) <= ROOT_ROUNDING * (0.037037037f * zxMath::Fabs(p * p * p) + 0.25f * q * q)) {
		D = 0.0f;
	}
	// From here on q is half the depressed coefficient. It must be halved after D, whose 0.25f
	// factor already accounts for the full q.
	q *= 0.5f;

	if (D < 0.0f) {
		// Three real roots.
		// true divisions by 3 here, unlike the rounded third of the coefficients above
		const float r = zxMath::Sqrt(-p / 3.0f);
		// D below zero implies p below zero, so the root taken for r is real. phi lies between 0
		// and a third of pi, which puts the largest root in roots[0], the smallest in roots[1] and
		// the middle one in roots[2]: x^3 - x gives 1, -1, 0.
		const float phi = atan2f(zxMath::Sqrt(-D), -q) / 3.0f;
		const float cs = cosf(phi);
		const float t = 1.7320508f * sinf(phi);
		roots[0] = 2.0f * r * cs - s;
		roots[1] = -r * (cs + t) - s;
		roots[2] = -r * (cs - t) - s;
		return 3;
	}
	if (D > 0.0f) {
		// One real root.
		const float e = zxMath::Sqrt(D);
		// For x^3 + 3x - 4, p = 3 and D = 5, and q is -2 after halving. Then u is about 1.618 and
		// v about -0.618, and the root is 1.
		const float u = SignedCubeRoot(e - q);
		const float v = SignedCubeRoot(-q - e);
		roots[0] = u + v - s;
		return 1;
	}
	// A double root.
	const float h = SignedCubeRoot(q);
	// The repeated root is written twice and counted twice, whereas GetRoots2 reports it once. x^3
	// - 3x + 2 has h = 1 and gives -2, 1, 1. A triple root has h = 0 and gives -s three times.
	roots[0] = -2.0f * h - s;
	roots[1] = h - s;
	roots[2] = h - s;
	return 3;
}

// Ferrari, through the first root of the resolvent cubic.
int zxPolynomial::GetRoots4(float a, float b, float c, float d, float e, float *roots) {
	if (a != 1.0f) {
		const float inva = 1.0f / a;
		b *= inva;
		c *= inva;
		d *= inva;
		e *= inva;
	}
	int count = 0;
	float resolvent[3];
	// The resolvent has at least one real root, so resolvent[0] is written on every path through
	// GetRoots3.
	GetRoots3(1.0f, -c, b * d - 4.0f * e, 4.0f * c * e - b * b * e - d * d, resolvent);
	const float y = resolvent[0];
	float R2 = 0.25f * b * b - c + y;
	const float scaleR2 = 0.25f * b * b + zxMath::Fabs(c) + zxMath::Fabs(y);
	// R2 is judged against the size of its own terms because E below divides by R; a rounding
	// residue there would blow up. Zero takes the separate path at the end.
	if (zxMath::Fabs(R2) <= zxPolynomial::ROOT_ROUNDING * scaleR2) {
		R2 = 0.0f;
	}
	if (R2 < 0.0f) {
		return 0;
	}
	if (R2 > 0.0f) {
		const float R = zxMath::Sqrt(R2);
		const float D0 = 0.75f * b * b - R2 - 2.0f * c;
		// The quartic is now two quadratics, one per sign of R, with discriminants D0 + E and D0 -
		// E. For x^4 - 5x^2 + 4: y = 4, R = 3, D0 = 1 and E = 0, so t = 1 both times and the roots
		// are 2, 1, -1, -2.
		const float E = (4.0f * b * c - 8.0f * d - b * b * b) / (4.0f * R);
		const float scale = 0.75f * b * b + R2 + 2.0f * zxMath::Fabs(c) + zxMath::Fabs(E);
		const float plus = ClampRounding(D0 + E, scale);
		const float minus = ClampRounding(D0 - E, scale);
		if (plus >= 0.0f) {
			const float t = zxMath::Sqrt(plus);
			roots[count++] = -0.25f * b + 0.5f * (R + t);
			roots[count++] = -0.25f * b + 0.5f * (R - t);
		}
		if (minus >= 0.0f) {
			const float t = zxMath::Sqrt(minus);
			roots[count++] = -0.25f * b + 0.5f * (t - R);
			roots[count++] = -0.25f * b - 0.5f * (t + R);
		}
		return count;
	}
	// With R at zero, T stands in for E. For x^4 - 1: y = 0, T becomes 4 and D0 is 0, so plus = 4
	// gives the roots 1 and -1, while minus = -4 gives none.
	float T = ClampRounding(y * y - 4.0f * e, y * y + 4.0f * zxMath::Fabs(e));
	if (T < 0.0f) {
		return 0;
	}
	T = 2.0f * zxMath::Sqrt(T);
	const float D0 = 0.75f * b * b - 2.0f * c;
	const float scale = 0.75f * b * b + 2.0f * zxMath::Fabs(c) + T;
	const float plus = ClampRounding(D0 + T, scale);
	const float minus = ClampRounding(D0 - T, scale);
	if (plus >= 0.0f) {
		const float t = zxMath::Sqrt(plus);
		roots[count++] = -0.25f * b + 0.5f * t;
		roots[count++] = -0.25f * b - 0.5f * t;
	}
	if (minus >= 0.0f) {
		const float t = zxMath::Sqrt(minus);
		roots[count++] = -0.25f * b + 0.5f * t;
		roots[count++] = -0.25f * b - 0.5f * t;
	}
	return count;
}

// The arrays hold four entries, enough for the highest degree tried here.
void zxPolynomial::Test() {
	float roots[4];
	zxComplex complexRoots[4];

	zxPolynomial p(-5.0f, 4.0f);
	p.GetRoots(roots);

	p = zxPolynomial(-5.0f, 4.0f, 3.0f);
	p.GetRoots(roots);

	// Takes the branch with three real roots: D is about -0.074, and one of the roots is -2.
	p = zxPolynomial(1.0f, 4.0f, 3.0f, -2.0f);
	p.GetRoots(roots);

	// Takes the branch with one real root, as p is about 0.387 and so D is positive.
	p = zxPolynomial(5.0f, 4.0f, 3.0f, -2.0f);
	p.GetRoots(roots);

	p = zxPolynomial(-5.0f, 4.0f, 3.0f, 2.0f, 1.0f);
	p.GetRoots(roots);

	// The same two cubics through the iterative solver; the type of the array argument picks the
	// overload.
	p = zxPolynomial(1.0f, 4.0f, 3.0f, -2.0f);
	p.GetRoots(complexRoots);

	p = zxPolynomial(5.0f, 4.0f, 3.0f, -2.0f);
	p.GetRoots(complexRoots);
}
