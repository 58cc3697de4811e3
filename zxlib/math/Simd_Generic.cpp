/*
 * Implements the bulk math operations in plain scalar C++, the code that runs when the processor
 * has no MMX or generic code is forced. The methods keep no state: input and output pass through
 * the caller's arrays, and larger temporaries live in a per-call scratch buffer. The float dot
 * product, the triangular solves and the factorisation share one summation routine, so their
 * rounding follows one pattern. Some methods feed others: the factorisation leaves the unit lower
 * triangle that the solves read, joint matrices must be made absolute before vertices are skinned
 * with them, and summed tangents need a normalising pass.
 */
#include "zxlib/math/Simd_Generic.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zxlib/geometry/DrawVert.h"
#include "zxlib/geometry/JointTransform.h"
#include "zxlib/math/MatX.h"
#include "zxlib/math/Math.h"
#include "zxlib/math/Plane.h"
#include "zxlib/math/Quat.h"
#include "zxlib/math/VecX.h"
#include "zxlib/math/Vector.h"

// Every operation walks its arrays once in increasing index order. The element-wise
// families are plain loops: no element depends on another, so the result is that of any
// grouping.

namespace {

// Per-call scratch: on the stack up to a bound, on the heap above it. Counts come from
// model files and some callers run on threads with small stacks.
template<class type, int stackElements> class zxSIMDScratch {
public:
	// Any count up to stackElements, also zero or a negative one, uses the local array. With byte
	// elements and a bound of 4096, 4096 vertices stay on the stack and 4097 go to the heap.
	// Neither kind of storage is cleared, so callers must write an element before they read it.
	explicit zxSIMDScratch(const int count) {
		if (count <= stackElements) {
			ptr = local;
		} else {
			// malloc runs no constructors, which is enough for the byte and float elements used
			// here.
			ptr = static_cast<type *>(malloc(static_cast<size_t>(count) * sizeof(type)));
		}
	}
	~zxSIMDScratch() {
		if (ptr != local) {
			free(ptr);
		}
	}
	// A copied ptr would point into the other object's local array or lead to the same heap block
	// being freed twice.
	zxSIMDScratch(const zxSIMDScratch &) = delete;
	zxSIMDScratch &operator=(const zxSIMDScratch &) = delete;

	type *Ptr() { return ptr; }
	type &operator[](const int i) { return ptr[i]; }

private:
	type local[stackElements];
	type *ptr;
};

// MatX_LDLTFactor divides this by 8 to get 512 floats, 2048 bytes, for each of its two buffers, so
// both together stay within the bound.
const int SCRATCH_STACK_BYTES = 4096;

// Looks at the bit, not the value: -0.0 gives 1 although -0.0 < 0 is false, and a NaN gives
// whatever its sign bit holds. The cull methods rely on this to build masks without branches.
inline uint32_t FloatSignBit(const float f) {
	uint32_t u;
	memcpy(&u, &f, sizeof(u));
	return u >> 31;
}

// Toggles the top bit only, so 0.0 becomes -0.0 and the magnitude is untouched.
inline float FlipSign(const float f) {
	uint32_t u;
	memcpy(&u, &f, sizeof(u));
	u ^= 0x80000000u;
	float r;
	memcpy(&r, &u, sizeof(r));
	return r;
}

// The compares accept arrays without float alignment.
inline float LoadFloat(const float *p) {
	// A byte copy has no alignment requirement, unlike reading through *p.
	float f;
	memcpy(&f, p, sizeof(f));
	return f;
}

// Positive on the side the normal points to. It is a true distance only for a normal of unit
// length; otherwise it is scaled by that length.
inline float PlaneDistance(const zxPlane &p, const zxVec3 &v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }

inline float Dot3(const zxVec3 &a, const zxVec3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace

// Sum of count >= 4 single-precision products in four double accumulators: seeded with
// elements 0..3, eight more per step while eight remain, then the rest in a fixed pattern
// from the highest down. Shared with the matrix kernels.
static double DotAccumulate(const float *src1, const float *src2, const int count) {
// The product is formed in float and then widened, so only the additions gain precision.
#define P(k) static_cast<double>(src1[k] * src2[k])
	// These four reads are unconditional, which is why callers handle fewer than four terms
	// themselves.
	double s0 = P(0);
	double s1 = P(1);
	double s2 = P(2);
	double s3 = P(3);
	int i = 4;
	for (; i + 8 <= count; i += 8) {
		s0 += P(i + 0);
		s1 += P(i + 1);
		s2 += P(i + 2);
		s3 += P(i + 3);
		s0 += P(i + 4);
		s1 += P(i + 5);
		s2 += P(i + 6);
		s3 += P(i + 7);
	}
	// Between 0 and 7 elements remain. For a count of 15 the loop stops at i = 12, so r is 3:
	// element 14 goes to s0, 13 to s1 and 12 to s2.
	const int r = count - i;
	if (r >= 7) {
		s0 += P(i + 6);
	}
	if (r >= 6) {
		s1 += P(i + 5);
	}
	if (r >= 5) {
		s2 += P(i + 4);
	}
	if (r >= 4) {
		s3 += P(i + 3);
	}
	if (r >= 3) {
		s0 += P(i + 2);
	}
	if (r >= 2) {
		s1 += P(i + 1);
	}
	if (r >= 1) {
		s2 += P(i + 0);
	}
#undef P
	// Floating-point addition is not associative, so another grouping here could change the last
	// bits of the result.
	return s0 + (s1 + (s2 + s3));
}

const char *zxSIMD_Generic::GetName() const { return "generic code"; }

//
// arithmetic
//

void zxSIMD_Generic::Add(float *dst, const float constant, const float *src, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] = constant + src[i];
	}
}

void zxSIMD_Generic::Add(float *dst, const float *src0, const float *src1, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] = src0[i] + src1[i];
	}
}

// The constant is the left operand: a constant of 1 and an element of 3 give -2.
void zxSIMD_Generic::Sub(float *dst, const float constant, const float *src, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] = constant - src[i];
	}
}

void zxSIMD_Generic::Sub(float *dst, const float *src0, const float *src1, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] = src0[i] - src1[i];
	}
}

void zxSIMD_Generic::Mul(float *dst, const float constant, const float *src0, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] = constant * src0[i];
	}
}

void zxSIMD_Generic::Mul(float *dst, const float *src0, const float *src1, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] = src0[i] * src1[i];
	}
}

// The constant is the numerator, so a constant of 1 gives reciprocals. A zero divisor follows the
// IEEE rules: an infinity, or NaN for 0 / 0.
void zxSIMD_Generic::Div(float *dst, const float constant, const float *divisor, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] = constant / divisor[i];
	}
}

void zxSIMD_Generic::Div(float *dst, const float *src0, const float *src1, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] = src0[i] / src1[i];
	}
}

// The product of two floats fits a double exactly (24 + 24 bits against 53), so rounding comes
// only from the addition and the final narrowing.
void zxSIMD_Generic::MulAdd(float *dst, const float constant, const float *src, const int count) {
	const double c = constant;
	for (int i = 0; i < count; i++) {
		dst[i] = static_cast<float>(static_cast<double>(dst[i]) + c * static_cast<double>(src[i]));
	}
}

// Unlike the constant form this works in float, so filling src0 with one value can give other last
// bits than passing that value as the constant.
void zxSIMD_Generic::MulAdd(float *dst, const float *src0, const float *src1, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] += src0[i] * src1[i];
	}
}

// The product is taken away from dst, not dst from the product.
void zxSIMD_Generic::MulSub(float *dst, const float constant, const float *src, const int count) {
	const double c = constant;
	for (int i = 0; i < count; i++) {
		dst[i] = static_cast<float>(static_cast<double>(dst[i]) - c * static_cast<double>(src[i]));
	}
}

void zxSIMD_Generic::MulSub(float *dst, const float *src0, const float *src1, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] -= src0[i] * src1[i];
	}
}

//
// dot products
//

void zxSIMD_Generic::Dot(float *dst, const zxVec3 &constant, const zxVec3 *src, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] = constant.x * src[i].x + constant.y * src[i].y + constant.z * src[i].z;
	}
}

// The constant is a point here, so each plane's d is added whole and the result is the point's
// distance from that plane.
void zxSIMD_Generic::Dot(float *dst, const zxVec3 &constant, const zxPlane *src, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] = constant.x * src[i].a + constant.y * src[i].b + constant.z * src[i].c + src[i].d;
	}
}

void zxSIMD_Generic::Dot(float *dst, const zxVec3 &constant, const zxDrawVert *src, const int count) {
	for (int i = 0; i < count; i++) {
		const zxVec3 &p = src[i].xyz;
		dst[i] = constant.x * p.x + constant.y * p.y + constant.z * p.z;
	}
}

void zxSIMD_Generic::Dot(float *dst, const zxPlane &constant, const zxVec3 *src, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] = constant.a * src[i].x + constant.b * src[i].y + constant.c * src[i].z + constant.d;
	}
}

// A full four-component product: d is multiplied by d, whereas the point forms add it unscaled.
void zxSIMD_Generic::Dot(float *dst, const zxPlane &constant, const zxPlane *src, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] = constant.a * src[i].a + constant.b * src[i].b + constant.c * src[i].c + constant.d * src[i].d;
	}
}

void zxSIMD_Generic::Dot(float *dst, const zxPlane &constant, const zxDrawVert *src, const int count) {
	for (int i = 0; i < count; i++) {
		const zxVec3 &p = src[i].xyz;
		dst[i] = constant.a * p.x + constant.b * p.y + constant.c * p.z + constant.d;
	}
}

void zxSIMD_Generic::Dot(float *dst, const zxVec3 *src0, const zxVec3 *src1, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] = src0[i].x * src1[i].x + src0[i].y * src1[i].y + src0[i].z * src1[i].z;
	}
}

void zxSIMD_Generic::Dot(float &dot, const float *src1, const float *src2, const int count) {
	// Up to three products are added directly in float, because DotAccumulate needs at least four.
	// From four on the double total is rounded once.
	switch (count) {
	case 0:
		dot = 0.0f;
		return;
	case 1:
		dot = src1[0] * src2[0];
		return;
	case 2:
		dot = src1[0] * src2[0] + src1[1] * src2[1];
		return;
	case 3:
		dot = src1[0] * src2[0] + src1[1] * src2[1] + src1[2] * src2[2];
		return;
	default:
		// A negative count matches no case and ends up here; it gives 0 like an empty array.
		if (count < 0) {
			dot = 0.0f;
			return;
		}
		dot = static_cast<float>(DotAccumulate(src1, src2, count));
		return;
	}
}

//
// compares
//

#define ZX_SIMD_COMPARE(NAME, OP)                                                                    \
	void zxSIMD_Generic::NAME(byte *dst, const float *src0, const float constant, const int count) { \
		for (int i = 0; i < count; i++) {                                                            \
			dst[i] = (LoadFloat(src0 + i) OP constant) ? 1 : 0;                                      \
		}                                                                                            \
	}                                                                                                \
	void zxSIMD_Generic::NAME(byte *dst, const byte bitNum, const float *src0, const float constant, \
							  const int count) {                                                     \
		const int shift = bitNum & 7;                                                                \
		for (int i = 0; i < count; i++) {                                                            \
			dst[i] = static_cast<byte>(dst[i] | ((LoadFloat(src0 + i) OP constant) << shift));       \
		}                                                                                            \
	}

// Each use defines both overloads of one compare. The bitNum form only ORs, so several tests can
// share a byte, but the caller must clear it first: with bitNum 3 a true result turns 0x01 into
// 0x09, and a false one leaves 0x01. A NaN fails all four relations and counts as false.
ZX_SIMD_COMPARE(CmpGT, >)
ZX_SIMD_COMPARE(CmpGE, >=)
ZX_SIMD_COMPARE(CmpLT, <)
ZX_SIMD_COMPARE(CmpLE, <=)

#undef ZX_SIMD_COMPARE

//
// bounds
//
// A value below the minimum replaces it, one above the maximum replaces it; written as
// selects so that no element costs a branch.

void zxSIMD_Generic::MinMax(float &min, float &max, const float *src, const int count) {
	// The bounds are built in locals and stored at the end, so min or max may even refer to an
	// element of src. A NaN element fails both tests and is passed over. An empty array leaves min
	// above max, which a caller can test for.
	float lo = zxMath::INFINITY;
	float hi = -zxMath::INFINITY;
	for (int i = 0; i < count; i++) {
		lo = src[i] < lo ? src[i] : lo;
		hi = src[i] > hi ? src[i] : hi;
	}
	min = lo;
	max = hi;
}

void zxSIMD_Generic::MinMax(zxVec2 &min, zxVec2 &max, const zxVec2 *src, const int count) {
	// Each component is bounded on its own, so a corner need not be an input point: (0, 5) and (3,
	// 1) give a minimum of (0, 1) and a maximum of (3, 5).
	float lo[2] = { zxMath::INFINITY, zxMath::INFINITY };
	float hi[2] = { -zxMath::INFINITY, -zxMath::INFINITY };
	for (int i = 0; i < count; i++) {
		const float v[2] = { src[i].x, src[i].y };
		for (int k = 0; k < 2; k++) {
			lo[k] = v[k] < lo[k] ? v[k] : lo[k];
			hi[k] = v[k] > hi[k] ? v[k] : hi[k];
		}
	}
	min.x = lo[0];
	min.y = lo[1];
	max.x = hi[0];
	max.y = hi[1];
}

namespace {

// Running box shared by the three zxVec3 overloads. It starts inverted, so that the first point
// replaces both ends without a special case.
struct zxSIMDBounds3 {
	float minX = zxMath::INFINITY, minY = zxMath::INFINITY, minZ = zxMath::INFINITY;
	float maxX = -zxMath::INFINITY, maxY = -zxMath::INFINITY, maxZ = -zxMath::INFINITY;

	// Both tests run for each axis; an else between them would leave the maximum unset after the
	// first point.
	void Add(const zxVec3 &p) {
		minX = p.x < minX ? p.x : minX;
		maxX = p.x > maxX ? p.x : maxX;
		minY = p.y < minY ? p.y : minY;
		maxY = p.y > maxY ? p.y : maxY;
		minZ = p.z < minZ ? p.z : minZ;
		maxZ = p.z > maxZ ? p.z : maxZ;
	}
	// Without a preceding Add this stores the inverted start values, which marks an empty set.
	void Store(zxVec3 &min, zxVec3 &max) const {
		min.Set(minX, minY, minZ);
		max.Set(maxX, maxY, maxZ);
	}
};

} // namespace

void zxSIMD_Generic::MinMax(zxVec3 &min, zxVec3 &max, const zxVec3 *src, const int count) {
	zxSIMDBounds3 b;
	for (int i = 0; i < count; i++) {
		b.Add(src[i]);
	}
	b.Store(min, max);
}

void zxSIMD_Generic::MinMax(zxVec3 &min, zxVec3 &max, const zxDrawVert *src, const int count) {
	zxSIMDBounds3 b;
	for (int i = 0; i < count; i++) {
		b.Add(src[i].xyz);
	}
	b.Store(min, max);
}

// count is the number of indexes, not of vertices. Vertices that no index names are left out, and
// repeated indexes change nothing.
void zxSIMD_Generic::MinMax(zxVec3 &min, zxVec3 &max, const zxDrawVert *src, const int *indexes, const int count) {
	zxSIMDBounds3 b;
	for (int i = 0; i < count; i++) {
		b.Add(src[indexes[i]].xyz);
	}
	b.Store(min, max);
}

//
// clamps
//

void zxSIMD_Generic::Clamp(float *dst, const float *src, const float min, const float max, const int count) {
	for (int i = 0; i < count; i++) {
		const float v = src[i];
		// A NaN fails both compares and passes through unchanged. The minimum is tested first, so
		// it wins for low values should min exceed max.
		dst[i] = v < min ? min : (v > max ? max : v);
	}
}

void zxSIMD_Generic::ClampMin(float *dst, const float *src, const float min, const int count) {
	for (int i = 0; i < count; i++) {
		const float v = src[i];
		// Written with >= so that a NaN, which fails the compare, becomes min; Clamp would let it
		// through.
		dst[i] = v >= min ? v : min;
	}
}

void zxSIMD_Generic::ClampMax(float *dst, const float *src, const float max, const int count) {
	for (int i = 0; i < count; i++) {
		const float v = src[i];
		// As in ClampMin, a NaN fails the compare and is replaced, here by max.
		dst[i] = v <= max ? v : max;
	}
}

//
// memory and the "16" family
//

void zxSIMD_Generic::Memcpy(void *dst, const void *src, const int count) {
	// The test also keeps a negative count from turning into a huge size_t.
	if (count > 0) {
		memcpy(dst, src, static_cast<size_t>(count));
	}
}

void zxSIMD_Generic::Memset(void *dst, const int val, const int count) {
	if (count > 0) {
		// memset uses only the low byte of val: 0x1234 fills the region with 0x34.
		memset(dst, val, static_cast<size_t>(count));
	}
}

void zxSIMD_Generic::Zero16(float *dst, const int count) {
	// all bits zero, so +0.0
	if (count > 0) {
		memset(dst, 0, static_cast<size_t>(count) * sizeof(float));
	}
}

void zxSIMD_Generic::Negate16(float *dst, const int count) {
	// the sign bit itself, so that +0.0 and NaNs flip too
	uint32_t *bits = reinterpret_cast<uint32_t *>(dst);
	for (int i = 0; i < count; i++) {
		bits[i] ^= 0x80000000u;
	}
}

void zxSIMD_Generic::Copy16(float *dst, const float *src, const int count) {
	// the same array is allowed and copies nothing
	if (count > 0 && dst != src) {
		memcpy(dst, src, static_cast<size_t>(count) * sizeof(float));
	}
}

// No alignment is relied on here, and dst may be either source, because each element is read
// before it is overwritten.
void zxSIMD_Generic::Add16(float *dst, const float *src1, const float *src2, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] = src1[i] + src2[i];
	}
}

void zxSIMD_Generic::Sub16(float *dst, const float *src1, const float *src2, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] = src1[i] - src2[i];
	}
}

void zxSIMD_Generic::Mul16(float *dst, const float *src1, const float constant, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] = src1[i] * constant;
	}
}

void zxSIMD_Generic::AddAssign16(float *dst, const float *src, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] += src[i];
	}
}

void zxSIMD_Generic::SubAssign16(float *dst, const float *src, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] -= src[i];
	}
}

void zxSIMD_Generic::MulAssign16(float *dst, const float constant, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] *= constant;
	}
}

//
// variable-size matrices
//
// Every product of two elements is a float; sums run in increasing index order, in float,
// except the matrix-matrix products with an inner dimension above 6, which accumulate in
// double and round once.

static const int MATX_FLOAT_SUM_MAX = 6;

// Sum over k < n of a[k * aStep] * b[k * bStep], in float from the first product on.
static inline float MatX_Sum(const float *a, const int aStep, const float *b, const int bStep, const int n) {
	// Without this test an empty sum would still read a[0] and b[0].
	if (n <= 0) {
		return 0.0f;
	}
	// Starting from the first product instead of 0.0f keeps a result of -0.0, since 0.0 + -0.0 is
	// +0.0.
	float sum = a[0] * b[0];
	for (int k = 1; k < n; k++) {
		sum += a[k * aStep] * b[k * bStep];
	}
	return sum;
}

// How a finished sum goes into the destination: replace the old value, add to it or subtract from
// it.
enum zxMatXVecOp { MATX_SET,
				   MATX_ADD,
				   MATX_SUB };

// Common body of the six matrix-vector methods. Output o is the product of vec with row o or, when
// transposed, with column o, which is read in strides of one row. For a 2 x 3 matrix the
// transposed form gives three outputs, and output 1 reads m[1] and m[4]. dst must not be vec,
// which is still read after the first output is written.
static void MatX_VecProduct(zxVecX &dst, const zxMatX &mat, const zxVecX &vec, const bool transpose,
							const zxMatXVecOp op) {
	const int rows = mat.GetNumRows();
	const int columns = mat.GetNumColumns();
	const float *m = mat.ToFloatPtr();
	const float *v = vec.ToFloatPtr();
	float *d = dst.ToFloatPtr();
	const int outCount = transpose ? columns : rows;
	for (int o = 0; o < outCount; o++) {
		const float sum =
			transpose ? MatX_Sum(m + o, columns, v, 1, rows) : MatX_Sum(m + o * columns, 1, v, 1, columns);
		// The sum is complete before dst is touched, so the old value enters with a single
		// rounding instead of one per term.
		switch (op) {
		case MATX_SET:
			d[o] = sum;
			break;
		case MATX_ADD:
			d[o] += sum;
			break;
		case MATX_SUB:
			d[o] -= sum;
			break;
		}
	}
}

void zxSIMD_Generic::MatX_MultiplyVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) {
	MatX_VecProduct(dst, mat, vec, false, MATX_SET);
}

void zxSIMD_Generic::MatX_MultiplyAddVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) {
	MatX_VecProduct(dst, mat, vec, false, MATX_ADD);
}

void zxSIMD_Generic::MatX_MultiplySubVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) {
	MatX_VecProduct(dst, mat, vec, false, MATX_SUB);
}

// The sizes are the reverse of the plain product: vec has one element per row of mat and dst one
// per column.
void zxSIMD_Generic::MatX_TransposeMultiplyVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) {
	MatX_VecProduct(dst, mat, vec, true, MATX_SET);
}

void zxSIMD_Generic::MatX_TransposeMultiplyAddVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) {
	MatX_VecProduct(dst, mat, vec, true, MATX_ADD);
}

void zxSIMD_Generic::MatX_TransposeMultiplySubVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) {
	MatX_VecProduct(dst, mat, vec, true, MATX_SUB);
}

// dst(i, j) = sum over k of a[i * aStep + k * aInner] * b[k * bInner + j]
static void MatX_Product(float *dst, const float *a, int aStep, int aInner, const float *b, int bInner, int rows,
						 int columns, int inner) {
	// dst is packed row by row with a stride of columns, and it is written while a and b are still
	// being read.
	for (int i = 0; i < rows; i++) {
		for (int j = 0; j < columns; j++) {
			float result;
			// The inner dimension picks the precision, not the size of the result. An inner
			// dimension of 0 takes this path too and gives 0.
			if (inner <= MATX_FLOAT_SUM_MAX) {
				result = MatX_Sum(a + i * aStep, aInner, b + j, bInner, inner);
			} else {
				double sum = a[i * aStep] * b[j];
				for (int k = 1; k < inner; k++) {
					const float product = a[i * aStep + k * aInner] * b[k * bInner + j];
					sum += product;
				}
				result = static_cast<float>(sum);
			}
			dst[i * columns + j] = result;
		}
	}
}

void zxSIMD_Generic::MatX_MultiplyMatX(zxMatX &dst, const zxMatX &m1, const zxMatX &m2) {
	// The column count of m1 is both its row stride and the number of terms. A 2 x 3 by 3 x 4
	// product passes aStep 3, aInner 1 and bInner 4 and fills a 2 x 4 result.
	const int inner = m1.GetNumColumns();
	MatX_Product(dst.ToFloatPtr(), m1.ToFloatPtr(), inner, 1, m2.ToFloatPtr(), m2.GetNumColumns(), m1.GetNumRows(),
				 m2.GetNumColumns(), inner);
}

// Avoids building the transpose by swapping the two strides of m1. With m1 of 3 x 2 and m2 of 3 x
// 4 each entry of the 2 x 4 result sums three terms.
void zxSIMD_Generic::MatX_TransposeMultiplyMatX(zxMatX &dst, const zxMatX &m1, const zxMatX &m2) {
	// row i of m1 transposed is column i of m1
	MatX_Product(dst.ToFloatPtr(), m1.ToFloatPtr(), 1, m1.GetNumColumns(), m2.ToFloatPtr(), m2.GetNumColumns(),
				 m1.GetNumColumns(), m2.GetNumColumns(), m1.GetNumRows());
}

// Systems up to this size are solved in float only.
static const int MATX_SOLVE_FLOAT_MAX = 7;

// Forward substitution for L * x = b. With L(1, 0) = 2 and b = (3, 10), x[0] is 3 and x[1] is 10 -
// 2 * 3 = 4. The unit diagonal saves the division. Elements below skip are not computed but are
// still read by later rows, so x must already hold them. x may be the same array as b, since b[i]
// is read before x[i] is written.
void zxSIMD_Generic::MatX_LowerTriangularSolve(const zxMatX &L, float *x, const float *b, const int n, int skip) {
	if (skip < 0) {
		skip = 0;
	}
	// Nothing is left to solve and x stays as it is. As skip is at least 0 by now, this also
	// catches an n of 0 or less.
	if (skip >= n) {
		return;
	}
	const float *lm = L.ToFloatPtr();
	const int stride = L.GetNumColumns();
	for (int i = skip; i < n; i++) {
		const float *row = lm + i * stride;
		// The first four rows have fewer than four terms, too few for DotAccumulate, so they take
		// the float loop in large systems as well.
		if (n <= MATX_SOLVE_FLOAT_MAX || i < 4) {
			float s = b[i];
			for (int j = 0; j < i; j++) {
				s -= row[j] * x[j];
			}
			x[i] = s;
		} else {
			// Row elements 0 .. i - 1 pair up with the entries of x solved so far; the diagonal is
			// left out. The difference is taken in double and rounded once.
			x[i] = static_cast<float>(static_cast<double>(b[i]) - DotAccumulate(row, x, i));
		}
	}
}

// Back substitution for the transpose of L. Row i of the transpose is column i of L, so x[i]
// depends on the entries after it and the work runs from the last row up. With L(1, 0) = 2 and b =
// (10, 3), x[1] is 3 and x[0] is 10 - 2 * 3 = 4. x may be the same array as b.
void zxSIMD_Generic::MatX_LowerTriangularSolveTranspose(const zxMatX &L, float *x, const float *b, const int n) {
	if (n <= 0) {
		return;
	}
	const float *lm = L.ToFloatPtr();
	const int stride = L.GetNumColumns();
#define LM(r, c) lm[(r)*stride + (c)]

	if (n <= MATX_SOLVE_FLOAT_MAX) {
		// The last row of the transpose holds nothing but its unit diagonal, so b is already the
		// solution.
		x[n - 1] = b[n - 1];
		for (int i = n - 2; i >= 0; i--) {
			float s = b[i];
			for (int j = n - 1; j > i; j--) {
				s -= LM(j, i) * x[j];
			}
			x[i] = s;
		}
		return;
	}

	// blocks of four rows from the bottom; solved rows are m .. n - 1
	int m = n;
	// For n = 10 the blocks solve rows 6 to 9 and then 2 to 5, and rows 1 and 0 are left for the
	// last loop.
	while (m >= 4) {
		const int r0 = m - 4;
		double s[4];
		for (int k = 0; k < 4; k++) {
			s[k] = b[r0 + k];
		}
		// Rows are solved in whole blocks, so n - m is a multiple of four and jj stays below n.
		for (int j = m; j < n; j += 4) {
			for (int jj = j; jj < j + 4; jj++) {
				const float xj = x[jj];
				for (int k = 0; k < 4; k++) {
					s[k] -= static_cast<double>(LM(jj, r0 + k) * xj);
				}
			}
		}
		// the block itself, bottom up
		double xs[4];
		// Inside a block the later solutions are used as unrounded doubles; the blocks above see
		// them only after rounding to float. Storing each one first would change the results.
		for (int k = 3; k >= 0; k--) {
			double v = s[k];
			for (int kk = 3; kk > k; kk--) {
				v -= static_cast<double>(LM(r0 + kk, r0 + k)) * xs[kk];
			}
			xs[k] = v;
		}
		for (int k = 0; k < 4; k++) {
			x[r0 + k] = static_cast<float>(xs[k]);
		}
		m = r0;
	}
	// At most three rows remain. Each one uses all entries after it, including those solved by
	// this loop.
	for (int i = m - 1; i >= 0; i--) {
		double s = b[i];
		for (int j = i + 1; j < n; j++) {
			s -= static_cast<double>(LM(j, i) * x[j]);
		}
		x[i] = static_cast<float>(s);
	}
#undef LM
}

// Factors a symmetric matrix in place into L * D * transpose(L), one column at a time, reading
// only the diagonal and below. On success the diagonal holds D, the part below it L with an
// implied unit diagonal, and invDiag 1 / D; the upper triangle keeps its old values. For the rows
// (4, 2) and (2, 5), D0 is 4, L(1, 0) is 2 / 4 = 0.5 and D1 is 5 - 2 * 0.5 = 4.
bool zxSIMD_Generic::MatX_LDLTFactor(zxMatX &mat, zxVecX &invDiag, const int n) {
	if (n <= 0) {
		return true;
	}
	float *m = mat.ToFloatPtr();
	const int stride = mat.GetNumColumns();
	float *inv = invDiag.ToFloatPtr();
	// v is row i of L scaled by D, needed for the pivot and again for each row below it; diag is a
	// packed copy of the pivots found so far.
	zxSIMDScratch<float, SCRATCH_STACK_BYTES / 8> v(n);
	zxSIMDScratch<float, SCRATCH_STACK_BYTES / 8> diag(n);

	for (int i = 0; i < n; i++) {
		float *rowI = m + i * stride;
		// Columns before i are finished, so these elements of row i are already final values of L.
		for (int k = 0; k < i; k++) {
			v[k] = diag[k] * rowI[k];
		}

		double sum = rowI[i];
		if (i < 4) {
			for (int k = 0; k < i; k++) {
				sum -= static_cast<double>(v[k] * rowI[k]);
			}
		} else {
#define P(k) static_cast<double>(v[k] * rowI[k])
			// Resembles DotAccumulate but advances by four, so the products meet different
			// accumulators: for i = 8 product 4 goes to s0 here and to s2 there. Swapping one for
			// the other could change the last bits of the pivot.
			double s0 = P(0);
			double s1 = P(1);
			double s2 = P(2);
			double s3 = P(3);
			int k = 4;
			for (; k + 4 <= i; k += 4) {
				s0 += P(k + 0);
				s1 += P(k + 1);
				s2 += P(k + 2);
				s3 += P(k + 3);
			}
			switch (i - k) {
			case 3:
				s0 += P(k + 2);
				s1 += P(k + 1);
				s2 += P(k + 0);
				break;
			case 2:
				s1 += P(k + 1);
				s2 += P(k + 0);
				break;
			case 1:
				s2 += P(k + 0);
				break;
			default:
				break;
			}
#undef P
			sum -= s0 + (s1 + (s2 + s3));
		}

		// Only an exact zero stops the factorisation; a negative pivot is accepted, so the matrix
		// need not be positive definite. At this point columns 0 .. i - 1 of mat and the same
		// entries of invDiag have been overwritten.
		if (sum == 0.0) {
			return false;
		}

		rowI[i] = static_cast<float>(sum);
		diag[i] = static_cast<float>(sum);
		// The column below is scaled with the double reciprocal; invDiag receives it rounded.
		const double d = 1.0 / sum;
		inv[i] = static_cast<float>(d);

		for (int j = i + 1; j < n; j++) {
			float *rowJ = m + j * stride;
			// Takes the share of the finished columns out of element (j, i), then scales by the
			// inverse pivot. Row j's elements before i are already final, which is why the columns
			// must go from left to right.
			double s = rowJ[i];
			if (i < 4) {
				for (int k = 0; k < i; k++) {
					s -= static_cast<double>(v[k] * rowJ[k]);
				}
			} else {
				s -= DotAccumulate(v.Ptr(), rowJ, i);
			}
			rowJ[i] = static_cast<float>(s * d);
		}
	}
	return true;
}

//
// joints
//

void zxSIMD_Generic::BlendJoints(zxJointQuat *joints, const zxJointQuat *blendJoints, const float lerp,
								 const int *index, const int numJoints) {
	// index picks the same joint in both arrays, and joints that it does not name keep their pose.
	// The result replaces the input, so a joint named twice is blended twice, the second time from
	// its blended pose.
	for (int k = 0; k < numJoints; k++) {
		const int j = index[k];
		joints[j].q.Slerp(joints[j].q, blendJoints[j].q, lerp);
		joints[j].t.Lerp(joints[j].t, blendJoints[j].t, lerp);
	}
}

void zxSIMD_Generic::ConvertJointQuatsToJointMats(zxJointMat *jointMats, const zxJointQuat *jointQuats,
												  const int numJoints) {
	for (int i = 0; i < numJoints; i++) {
		const zxMat3 m = jointQuats[i].q.ToMat3();
		float *d = jointMats[i].mat;
		for (int r = 0; r < 3; r++) {
			for (int c = 0; c < 3; c++) {
				// The indices are swapped on purpose: TransformVerts multiplies the rows of a
				// joint matrix with the vertex, so the rotation is stored transposed.
				d[r * 4 + c] = m[c][r];
			}
		}
		// The fourth element of each row is the translation.
		d[3] = jointQuats[i].t.x;
		d[7] = jointQuats[i].t.y;
		d[11] = jointQuats[i].t.z;
	}
}

void zxSIMD_Generic::ConvertJointMatsToJointQuats(zxJointQuat *jointQuats, const zxJointMat *jointMats,
												  const int numJoints) {
	for (int i = 0; i < numJoints; i++) {
		jointQuats[i] = jointMats[i].ToJointQuat();
	}
}

void zxSIMD_Generic::TransformJoints(zxJointMat *jointMats, const int *parents, const int firstJoint,
									 const int lastJoint) {
	// Replaces each parent-relative matrix by parent * own. Going upwards means that a parent in
	// the range is already absolute when its children read it. lastJoint is included, and each
	// joint in the range needs a valid parent index, so a root has to lie outside it.
	for (int i = firstJoint; i <= lastJoint; i++) {
		const float *p = jointMats[parents[i]].mat;
		float *m = jointMats[i].mat;
		// The joint's own matrix is read until the last row is done, so the product is collected
		// here first.
		float r[12];
		for (int row = 0; row < 3; row++) {
			const float *pr = p + row * 4;
			for (int c = 0; c < 3; c++) {
				r[row * 4 + c] = pr[0] * m[0 * 4 + c] + pr[1] * m[1 * 4 + c] + pr[2] * m[2 * 4 + c];
			}
			// The implied last row (0, 0, 0, 1) adds the parent's own offset once: an unrotated
			// parent at x = 1 and a child offset of x = 2 give x = 3.
			r[row * 4 + 3] = pr[0] * m[3] + pr[1] * m[7] + pr[2] * m[11] + pr[3];
		}
		memcpy(m, r, sizeof(r));
	}
}

void zxSIMD_Generic::UntransformJoints(zxJointMat *jointMats, const int *parents, const int firstJoint,
									   const int lastJoint) {
	// Undoes TransformJoints. It runs downwards because a child needs its parent's matrix while
	// that is still absolute.
	for (int i = lastJoint; i >= firstJoint; i--) {
		const float *p = jointMats[parents[i]].mat;
		float *m = jointMats[i].mat;
		// The parent's offset comes off before the rotation is undone. The inverse rotation is
		// taken as the transpose, which holds only for parents without scale or shear.
		const float t[3] = { m[3] - p[3], m[7] - p[7], m[11] - p[11] };
		float r[12];
		for (int row = 0; row < 3; row++) {
			// row of the transposed parent rotation: its column
			for (int c = 0; c < 3; c++) {
				r[row * 4 + c] =
					p[0 * 4 + row] * m[0 * 4 + c] + p[1 * 4 + row] * m[1 * 4 + c] + p[2 * 4 + row] * m[2 * 4 + c];
			}
			r[row * 4 + 3] = p[0 * 4 + row] * t[0] + p[1 * 4 + row] * t[1] + p[2 * 4 + row] * t[2];
		}
		memcpy(m, r, sizeof(r));
	}
}

//
// skinning
//

void zxSIMD_Generic::TransformVerts(zxDrawVert *verts, const int numVerts, const zxJointMat *joints,
									const zxVec4 *weights, const int *index, int numWeights) {
	// index stores byte offsets, not joint numbers, so the addition has to be done on a byte
	// pointer.
	const byte *jointsPtr = reinterpret_cast<const byte *>(joints);
	// Runs on through the weights of all vertices and is not reset per vertex, so the weights must
	// be sorted by vertex.
	int w = 0;
	for (int i = 0; i < numVerts; i++) {
		zxVec3 v;
		bool first = true;
		// The end flag is tested after a weight has been added, so each vertex needs at least one.
		for (;;) {
			const float *m = reinterpret_cast<const zxJointMat *>(jointsPtr + index[w * 2 + 0])->mat;
			const zxVec4 &wt = weights[w];
			// The translation is multiplied by wt.w, so wt.x, wt.y and wt.z must already contain
			// the weight: the point (2, 0, 0) with weight 0.5 is stored as (1, 0, 0, 0.5).
			const float x = m[0] * wt.x + m[1] * wt.y + m[2] * wt.z + m[3] * wt.w;
			const float y = m[4] * wt.x + m[5] * wt.y + m[6] * wt.z + m[7] * wt.w;
			const float z = m[8] * wt.x + m[9] * wt.y + m[10] * wt.z + m[11] * wt.w;
			// The first share is stored instead of added, so v needs no clearing.
			if (first) {
				v.Set(x, y, z);
				first = false;
			} else {
				v.x += x;
				v.y += y;
				v.z += z;
			}
			const bool last = index[w * 2 + 1] != 0;
			w++;
			if (last) {
				break;
			}
		}
		// Only the position changes; normal and tangents keep their values and have to be derived
		// anew if they are to match.
		verts[i].xyz = v;
	}
}

//
// point classification
//

void zxSIMD_Generic::TracePointCull(byte *cullBits, byte &totalOr, const float radius, const zxPlane *planes,
									const zxDrawVert *verts, const int numVerts) {
	unsigned int tOr = 0;
	for (int i = 0; i < numVerts; i++) {
		const zxVec3 &p = verts[i].xyz;
		unsigned int bits = 0;
		// Bit k is set unless the vertex lies more than radius behind plane k, and bit 4 + k if it
		// is less than radius in front. With radius 1 a distance of 0.5 sets both, 3 only the
		// first and -3 only the second.
		for (int k = 0; k < 4; k++) {
			const float d = PlaneDistance(planes[k], p);
			bits |= (FloatSignBit(d + radius) ^ 1u) << k;
			bits |= FloatSignBit(d - radius) << (4 + k);
		}
		cullBits[i] = static_cast<byte>(bits);
		tOr |= bits;
	}
	// A bit that is clear here is clear for each vertex, so one test can reject the whole surface.
	// Without vertices the result is 0.
	totalOr = static_cast<byte>(tOr);
}

void zxSIMD_Generic::DecalPointCull(byte *cullBits, const zxPlane *planes, const zxDrawVert *verts,
									const int numVerts) {
	for (int i = 0; i < numVerts; i++) {
		const zxVec3 &p = verts[i].xyz;
		unsigned int bits = 0;
		// A set bit means on or in front of the plane, so 0x3F marks a vertex inside all six; bits
		// 6 and 7 stay clear.
		for (int k = 0; k < 6; k++) {
			bits |= (FloatSignBit(PlaneDistance(planes[k], p)) ^ 1u) << k;
		}
		cullBits[i] = static_cast<byte>(bits);
	}
}

void zxSIMD_Generic::OverlayPointCull(byte *cullBits, zxVec2 *texCoords, const zxPlane *planes, const zxDrawVert *verts,
									  const int numVerts) {
	for (int i = 0; i < numVerts; i++) {
		const zxVec3 &p = verts[i].xyz;
		const float s = PlaneDistance(planes[0], p);
		const float t = PlaneDistance(planes[1], p);
		texCoords[i].Set(s, t);
		// Here a set bit means outside, the reverse of DecalPointCull: bits 0 and 1 for s and t
		// below 0, bits 2 and 3 for above 1. For s = 1.25 and t = 0.5 only 1 - s is negative, so
		// the byte is 4. A value of exactly 1 still counts as inside.
		unsigned int bits = FloatSignBit(s);
		bits |= FloatSignBit(t) << 1;
		bits |= FloatSignBit(1.0f - s) << 2;
		bits |= FloatSignBit(1.0f - t) << 3;
		cullBits[i] = static_cast<byte>(bits);
	}
}

//
// triangle planes and tangents
//

void zxSIMD_Generic::DeriveTriPlanes(zxPlane *planes, const zxDrawVert *verts, const int numVerts, const int *indexes,
									 const int numIndexes) {
	// An incomplete triangle at the end is ignored: 8 indexes give two planes.
	for (int i = 0; i + 3 <= numIndexes; i += 3) {
		const zxVec3 &a = verts[indexes[i + 0]].xyz;
		const zxVec3 &b = verts[indexes[i + 1]].xyz;
		const zxVec3 &c = verts[indexes[i + 2]].xyz;
		const zxVec3 u(c.x - a.x, c.y - a.y, c.z - a.z);
		const zxVec3 w(b.x - a.x, b.y - a.y, b.z - a.z);
		// The cross product (c - a) x (b - a), in this order. Corners (0, 0, 0), (1, 0, 0) and (0,
		// 1, 0) give (0, 0, -1); swapping the edges would turn the plane round.
		zxVec3 n(u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x);
		const float scale = zxMath::RSqrt(Dot3(n, n));
		n.Set(n.x * scale, n.y * scale, n.z * scale);
		zxPlane &plane = planes[i / 3];
		plane.a = n.x;
		plane.b = n.y;
		plane.c = n.z;
		// Chosen so that corner a has distance 0 from the plane.
		plane.d = -Dot3(n, a);
	}
}

void zxSIMD_Generic::DeriveTangents(zxPlane *planes, zxDrawVert *verts, const int numVerts, const int *indexes,
									const int numIndexes) {
	// Remembers which vertices have been reached. The first triangle at a vertex overwrites the
	// old normal and tangents and later ones add to them, so no clearing pass is needed and
	// vertices outside the indexes keep their values.
	zxSIMDScratch<byte, SCRATCH_STACK_BYTES> used(numVerts);
	if (numVerts > 0) {
		memset(used.Ptr(), 0, static_cast<size_t>(numVerts));
	}

	for (int i = 0; i + 3 <= numIndexes; i += 3) {
		const int corner[3] = { indexes[i + 0], indexes[i + 1], indexes[i + 2] };
		const zxDrawVert &a = verts[corner[0]];
		const zxDrawVert &b = verts[corner[1]];
		const zxDrawVert &c = verts[corner[2]];

		// Edges from corner a, each as x, y, z followed by the two texture coordinate differences.
		const float d0[5] = { b.xyz.x - a.xyz.x, b.xyz.y - a.xyz.y, b.xyz.z - a.xyz.z, b.st.x - a.st.x, b.st.y - a.st.y };
		const float d1[5] = { c.xyz.x - a.xyz.x, c.xyz.y - a.xyz.y, c.xyz.z - a.xyz.z, c.st.x - a.st.x, c.st.y - a.st.y };

		// Same orientation as in DeriveTriPlanes.
		zxVec3 n(d0[2] * d1[1] - d1[2] * d0[1], d0[0] * d1[2] - d0[2] * d1[0], d0[1] * d1[0] - d0[0] * d1[1]);
		const float nScale = zxMath::RSqrt(Dot3(n, n));
		n.Set(n.x * nScale, n.y * nScale, n.z * nScale);

		zxPlane &plane = planes[i / 3];
		plane.a = n.x;
		plane.b = n.y;
		plane.c = n.z;
		plane.d = -Dot3(n, a.xyz);

		// Twice the signed area of the triangle in texture space; its sign tells whether the
		// texture is mirrored.
		const float area = d0[3] * d1[4] - d0[4] * d1[3];
		const bool mirrored = FloatSignBit(area) != 0;

		// Combines the edges so that the change in st.y cancels, which leaves the direction along
		// which st.x varies. Dividing by area would be exact, but the length is normalised anyway,
		// so only the sign of area is applied.
		zxVec3 t0(d0[0] * d1[4] - d1[0] * d0[4], d0[1] * d1[4] - d1[1] * d0[4], d0[2] * d1[4] - d1[2] * d0[4]);
		float t0Scale = zxMath::RSqrt(Dot3(t0, t0));
		if (mirrored) {
			t0Scale = FlipSign(t0Scale);
		}
		t0.Set(t0.x * t0Scale, t0.y * t0Scale, t0.z * t0Scale);

		// The counterpart for st.y: here the change in st.x cancels.
		zxVec3 t1(d0[3] * d1[0] - d0[0] * d1[3], d0[3] * d1[1] - d0[1] * d1[3], d0[3] * d1[2] - d0[2] * d1[3]);
		float t1Scale = zxMath::RSqrt(Dot3(t1, t1));
		if (mirrored) {
			t1Scale = FlipSign(t1Scale);
		}
		t1.Set(t1.x * t1Scale, t1.y * t1Scale, t1.z * t1Scale);

		// Each triangle adds vectors scaled to unit length, so a large triangle counts no more
		// than a small one. The sums stay unnormalised until NormalizeTangents.
		for (int k = 0; k < 3; k++) {
			zxDrawVert &v = verts[corner[k]];
			if (used[corner[k]] == 0) {
				v.normal = n;
				v.tangents[0] = t0;
				v.tangents[1] = t1;
				used[corner[k]] = 1;
			} else {
				v.normal += n;
				v.tangents[0] += t0;
				v.tangents[1] += t1;
			}
		}
	}
}

void zxSIMD_Generic::DeriveUnsmoothedTangents(zxDrawVert *verts, const dominantTri_s *dominantTris,
											  const int numVerts) {
	// Each vertex takes its vectors from one triangle alone. Of the other corners only position
	// and texture coordinates are read, which this loop does not write, so the order of the
	// vertices does not matter.
	for (int i = 0; i < numVerts; i++) {
		const dominantTri_s &dt = dominantTris[i];
		zxDrawVert &a = verts[i];
		const zxDrawVert &b = verts[dt.v2];
		const zxDrawVert &c = verts[dt.v3];

		const zxVec3 e1(b.xyz.x - a.xyz.x, b.xyz.y - a.xyz.y, b.xyz.z - a.xyz.z);
		const zxVec3 e2(c.xyz.x - a.xyz.x, c.xyz.y - a.xyz.y, c.xyz.z - a.xyz.z);
		// Both differences are taken from st.y; st.x plays no part in this method.
		const float du1 = b.st.y - a.st.y;
		const float du2 = c.st.y - a.st.y;

		// The stored scales replace the square roots, so the results have unit length only while
		// the scales match the current positions and texture coordinates.
		const float ns = dt.normalizationScale[2];
		const zxVec3 n(ns * (e2.y * e1.z - e2.z * e1.y), ns * (e2.z * e1.x - e2.x * e1.z),
					   ns * (e2.x * e1.y - e2.y * e1.x));
		const float ts = dt.normalizationScale[0];
		const zxVec3 t(ts * (e1.x * du2 - e2.x * du1), ts * (e1.y * du2 - e2.y * du1), ts * (e1.z * du2 - e2.z * du1));
		const float bs = dt.normalizationScale[1];
		// Built from the finished t and n as their cross product, so it is perpendicular to both;
		// a negative scale reverses it.
		const zxVec3 bt(bs * (t.y * n.z - t.z * n.y), bs * (t.z * n.x - t.x * n.z), bs * (t.x * n.y - t.y * n.x));

		a.normal = n;
		a.tangents[0] = t;
		a.tangents[1] = bt;
	}
}

void zxSIMD_Generic::NormalizeTangents(zxDrawVert *verts, const int numVerts) {
	for (int i = 0; i < numVerts; i++) {
		zxVec3 &n = verts[i].normal;
		// The normal comes first, because the projection below is correct only against a unit
		// normal.
		const float nScale = zxMath::RSqrt(Dot3(n, n));
		n.Set(n.x * nScale, n.y * nScale, n.z * nScale);
		for (int k = 0; k < 2; k++) {
			zxVec3 &t = verts[i].tangents[k];
			// Removes the part of the tangent that lies along the normal: with n = (0, 0, 1) the
			// tangent (3, 0, 4) becomes (3, 0, 0) and then (1, 0, 0). The two tangents are not
			// made perpendicular to each other.
			const float d = Dot3(t, n);
			t.Set(t.x - d * n.x, t.y - d * n.y, t.z - d * n.z);
			const float tScale = zxMath::RSqrt(Dot3(t, t));
			t.Set(t.x * tScale, t.y * tScale, t.z * tScale);
		}
	}
}

//
// light vectors
//

// Marks every vertex named by the indexes.
static void MarkUsedVerts(byte *used, const int numVerts, const int *indexes, const int numIndexes) {
	// The buffer arrives uninitialised, so leftover bytes would count as marks. The indexes must
	// lie within 0 .. numVerts - 1.
	if (numVerts > 0) {
		memset(used, 0, static_cast<size_t>(numVerts));
	}
	for (int i = 0; i < numIndexes; i++) {
		used[indexes[i]] = 1;
	}
}

void zxSIMD_Generic::CreateTextureSpaceLightVectors(zxVec3 *lightVectors, const zxVec3 &lightOrigin,
													const zxDrawVert *verts, const int numVerts, const int *indexes,
													const int numIndexes) {
	zxSIMDScratch<byte, SCRATCH_STACK_BYTES> used(numVerts);
	MarkUsedVerts(used.Ptr(), numVerts, indexes, numIndexes);
	for (int i = 0; i < numVerts; i++) {
		// Skipped vertices leave their output element unwritten, so the caller must not read it.
		if (used[i] == 0) {
			continue;
		}
		const zxDrawVert &v = verts[i];
		const zxVec3 l(lightOrigin.x - v.xyz.x, lightOrigin.y - v.xyz.y, lightOrigin.z - v.xyz.z);
		// Projects the vector to the light onto the vertex's own axes. It is not normalised, so
		// its length still reflects the distance to the light.
		lightVectors[i].Set(Dot3(v.tangents[0], l), Dot3(v.tangents[1], l), Dot3(v.normal, l));
	}
}

void zxSIMD_Generic::CreateSpecularTextureCoords(zxVec4 *texCoords, const zxVec3 &lightOrigin, const zxVec3 &viewOrigin,
												 const zxDrawVert *verts, const int numVerts, const int *indexes,
												 const int numIndexes) {
	zxSIMDScratch<byte, SCRATCH_STACK_BYTES> used(numVerts);
	MarkUsedVerts(used.Ptr(), numVerts, indexes, numIndexes);
	for (int i = 0; i < numVerts; i++) {
		if (used[i] == 0) {
			continue;
		}
		const zxDrawVert &v = verts[i];
		zxVec3 l(lightOrigin.x - v.xyz.x, lightOrigin.y - v.xyz.y, lightOrigin.z - v.xyz.z);
		zxVec3 e(viewOrigin.x - v.xyz.x, viewOrigin.y - v.xyz.y, viewOrigin.z - v.xyz.z);
		// Both directions get unit length before they are added; otherwise the farther of light
		// and viewer would dominate the sum.
		const float lScale = zxMath::RSqrt(Dot3(l, l));
		const float eScale = zxMath::RSqrt(Dot3(e, e));
		l.Set(l.x * lScale, l.y * lScale, l.z * lScale);
		e.Set(e.x * eScale, e.y * eScale, e.z * eScale);
		// The half-angle direction, left unnormalised: its length is about 2 when light and viewer
		// lie the same way and near 0 when they are opposite.
		const zxVec3 h(l.x + e.x, l.y + e.y, l.z + e.z);
		texCoords[i].Set(Dot3(v.tangents[0], h), Dot3(v.tangents[1], h), Dot3(v.normal, h), 1.0f);
	}
}

//
// shadow-volume vertexes
//

int zxSIMD_Generic::CreateShadowCache(zxVec4 *vertexCache, int *vertRemap, const zxVec3 &lightOrigin,
									  const zxDrawVert *verts, const int numVerts) {
	int out = 0;
	for (int i = 0; i < numVerts; i++) {
		// Zero asks for output, and the entry then receives the position of the first of its two
		// vectors. Entries (0, 1, 0) write four vectors and become (0, 1, 2). The first vertex
		// written gets position 0 again, so the array must be prepared anew before another call.
		if (vertRemap[i] != 0) {
			continue;
		}
		const zxVec3 &p = verts[i].xyz;
		vertexCache[out + 0].Set(p.x, p.y, p.z, 1.0f);
		// With w = 0 this is a direction away from the light, in homogeneous coordinates the
		// vertex pushed out to infinity.
		vertexCache[out + 1].Set(p.x - lightOrigin.x, p.y - lightOrigin.y, p.z - lightOrigin.z, 0.0f);
		vertRemap[i] = out;
		out += 2;
	}
	return out;
}

int zxSIMD_Generic::CreateVertexProgramShadowCache(zxVec4 *vertexCache, const zxDrawVert *verts, const int numVerts) {
	for (int i = 0; i < numVerts; i++) {
		const zxVec3 &p = verts[i].xyz;
		vertexCache[i * 2 + 0].Set(p.x, p.y, p.z, 1.0f);
		// Same position as the first copy; only w tells the two apart, so the result does not
		// depend on a light. Vertex i is found at i * 2 without a remap table.
		vertexCache[i * 2 + 1].Set(p.x, p.y, p.z, 0.0f);
	}
	return numVerts > 0 ? numVerts * 2 : 0;
}

//
// sound
//

// Times each source frame is written at 44.1 kHz; 0 for a rate that is not handled.
static int UpSampleFactor(const int kHz) {
	switch (kHz) {
	case 11025:
		return 4;
	case 22050:
		return 2;
	case 44100:
		return 1;
	default:
		return 0;
	}
}

// Each source frame written factor times; the factor fixed at compile time, so that the
// compiler unrolls the copies.
template<int factor>
static void UpSamplePCM(float *dest, const short *src, const int numSamples, const int numChannels) {
	// numSamples counts single values over all channels, so for mono it equals the frames.
	if (numChannels == 1) {
		for (int i = 0; i < numSamples; i++) {
			const float s = static_cast<float>(src[i]);
			for (int k = 0; k < factor; k++) {
				dest[i * factor + k] = s;
			}
		}
		return;
	}
	// whole frames only: an odd trailing sample has no partner
	const int frames = numSamples / 2;
	// Copies are made per frame to keep left and right interleaved: with factor 2, frame 3 fills
	// elements 12 to 15.
	for (int i = 0; i < frames; i++) {
		const float l = static_cast<float>(src[i * 2 + 0]);
		const float r = static_cast<float>(src[i * 2 + 1]);
		for (int k = 0; k < factor; k++) {
			dest[(i * factor + k) * 2 + 0] = l;
			dest[(i * factor + k) * 2 + 1] = r;
		}
	}
}

void zxSIMD_Generic::UpSamplePCMTo44kHz(float *dest, const short *src, const int numSamples, const int kHz,
										const int numChannels) {
	if (numSamples <= 0) {
		return;
	}
	switch (UpSampleFactor(kHz)) {
	case 1:
		// Without repetition mono and stereo are the same element-wise copy, so the channel count
		// does not matter.
		for (int i = 0; i < numSamples; i++) {
			dest[i] = static_cast<float>(src[i]);
		}
		break;
	case 2:
		UpSamplePCM<2>(dest, src, numSamples, numChannels);
		break;
	case 4:
		UpSamplePCM<4>(dest, src, numSamples, numChannels);
		break;
	default:
		break;
	}
}

void zxSIMD_Generic::UpSampleOGGTo44kHz(float *dest, const float *const *ogg, const int numSamples, const int kHz,
										const int numChannels) {
	const int factor = UpSampleFactor(kHz);
	if (factor == 0 || numSamples <= 0) {
		return;
	}
	// Brings decoded samples of about -1 to 1 to the range of 16-bit PCM, so both sources mix
	// alike: 0.5 becomes 16384.
	const float scale = 32768.0f;
	if (numChannels == 1) {
		const float *mono = ogg[0];
		for (int i = 0; i < numSamples; i++) {
			const float s = mono[i] * scale;
			for (int k = 0; k < factor; k++) {
				dest[i * factor + k] = s;
			}
		}
	} else {
		// The input has one array per channel and the output is interleaved. numSamples counts
		// both channels, hence the half.
		const int frames = numSamples / 2;
		const float *left = ogg[0];
		const float *right = ogg[1];
		for (int i = 0; i < frames; i++) {
			const float l = left[i] * scale;
			const float r = right[i] * scale;
			for (int k = 0; k < factor; k++) {
				dest[(i * factor + k) * 2 + 0] = l;
				dest[(i * factor + k) * 2 + 1] = r;
			}
		}
	}
}

void zxSIMD_Generic::MixSoundTwoSpeakerMono(float *mixBuffer, const float *samples, const int numSamples,
											const float *lastV, const float *currentV) {
	// Frame 0 plays at lastV and the last frame one step short of currentV: from 0 to 1 it reaches
	// 4095 / 4096. A following call that starts at currentV continues the ramp without a jump.
	const float inc0 = (currentV[0] - lastV[0]) / MIXBUFFER_SAMPLES;
	const float inc1 = (currentV[1] - lastV[1]) / MIXBUFFER_SAMPLES;
	const float v0 = lastV[0];
	const float v1 = lastV[1];
	// Each frame's volume from its own position, not a running sum, so frames do not wait
	// on one another and the loop vectorises.
	for (int j = 0; j < MIXBUFFER_SAMPLES; j++) {
		const float step = static_cast<float>(j);
		mixBuffer[j * 2 + 0] += samples[j] * (v0 + inc0 * step);
		mixBuffer[j * 2 + 1] += samples[j] * (v1 + inc1 * step);
	}
}

void zxSIMD_Generic::MixSoundTwoSpeakerStereo(float *mixBuffer, const float *samples, const int numSamples,
											  const float *lastV, const float *currentV) {
	const float inc0 = (currentV[0] - lastV[0]) / MIXBUFFER_SAMPLES;
	const float inc1 = (currentV[1] - lastV[1]) / MIXBUFFER_SAMPLES;
	const float v0 = lastV[0];
	const float v1 = lastV[1];
	// Each frame's volume from its own position, not a running sum, so frames do not wait
	// on one another and the loop vectorises.
	for (int j = 0; j < MIXBUFFER_SAMPLES; j++) {
		const float step = static_cast<float>(j);
		// samples holds interleaved pairs, so 2 * MIXBUFFER_SAMPLES floats are read. The output is
		// added to the buffer, which lets several sounds be mixed in turn.
		mixBuffer[j * 2 + 0] += samples[j * 2 + 0] * (v0 + inc0 * step);
		mixBuffer[j * 2 + 1] += samples[j * 2 + 1] * (v1 + inc1 * step);
	}
}

void zxSIMD_Generic::MixSoundSixSpeakerMono(float *mixBuffer, const float *samples, const int numSamples,
											const float *lastV, const float *currentV) {
	float inc[6];
	float v[6];
	for (int k = 0; k < 6; k++) {
		inc[k] = (currentV[k] - lastV[k]) / MIXBUFFER_SAMPLES;
		v[k] = lastV[k];
	}
	for (int j = 0; j < MIXBUFFER_SAMPLES; j++) {
		const float s = samples[j];
		for (int k = 0; k < 6; k++) {
			mixBuffer[j * 6 + k] += s * v[k];
		}
		// The volumes advance only after the frame is mixed, so frame 0 uses lastV. Unlike the
		// two-speaker methods this is a running sum.
		for (int k = 0; k < 6; k++) {
			v[k] += inc[k];
		}
	}
}

void zxSIMD_Generic::MixSoundSixSpeakerStereo(float *mixBuffer, const float *samples, const int numSamples,
											  const float *lastV, const float *currentV) {
	// speakers 0, 2, 3 and 4 take the left value, 1 and 5 the right one
	static const int channelOf[6] = { 0, 1, 0, 0, 0, 1 };
	float inc[6];
	float v[6];
	for (int k = 0; k < 6; k++) {
		inc[k] = (currentV[k] - lastV[k]) / MIXBUFFER_SAMPLES;
		v[k] = lastV[k];
	}
	for (int j = 0; j < MIXBUFFER_SAMPLES; j++) {
		// One left and right pair feeds all six speakers of the frame.
		const float *frame = samples + j * 2;
		for (int k = 0; k < 6; k++) {
			mixBuffer[j * 6 + k] += frame[channelOf[k]] * v[k];
		}
		for (int k = 0; k < 6; k++) {
			v[k] += inc[k];
		}
	}
}

void zxSIMD_Generic::MixedSoundToSamples(short *samples, const float *mixBuffer, const int numSamples) {
	for (int i = 0; i < numSamples; i++) {
		// The NaN test must come first, as a NaN would fail both range tests and reach the cast.
		const float v = mixBuffer[i];
		if (v != v) {
			// a NaN has no integer value
			samples[i] = 0;
		} else if (v <= -32768.0f) {
			samples[i] = -32768;
		} else if (v >= 32767.0f) {
			samples[i] = 32767;
		} else {
			// The cast drops the fraction towards zero: 1.9 gives 1 and -1.9 gives -1. The range
			// tests before it matter because 40000 would otherwise wrap to -25536, a loud click.
			samples[i] = static_cast<short>(static_cast<int>(v));
		}
	}
}
