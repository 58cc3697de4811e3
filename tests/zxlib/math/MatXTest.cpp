// zxVecX / zxMatX: storage rules and rings, element operations and tests, and every
// factorization, update and solver against a double-precision reference written here
// (Gaussian elimination, Jacobi iteration) or closed-form results.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/TestHost.h"
#include "zxlib/math/MatX.h"
#include "zxlib/math/VecX.h"

// Checks the float matrix and vector classes by building inputs from fixed seeds, copying them
// into double-precision form before the float object is changed in place, and comparing the
// outcome through the Near overloads. The access class here forwards to matrix helpers that the
// determinant, rotation and complex division checks call directly. Update tests follow one
// pattern: factor or invert once, keep that result as a starting point, assign it to a working
// object before each update, then rebuild the product and compare it with a reference matrix that
// had the same change applied element by element. Temporaries come from shared rings that
// assignment rewinds, so the storage tests depend on the exact order of their statements.
class zxMatXTestAccess {
public:
	static float Pythag(const zxMatX &m, float a, float b) { return m.Pythag(a, b); }
	// The object is Q and the first argument is R, so one call rotates both factors together and
	// their product can stay the same.
	static void QR_Rotate(zxMatX &q, zxMatX &r, int i, float a, float b) { q.QR_Rotate(r, i, a, b); }
	static void ComplexDivision(zxMatX &m, float xr, float xi, float yr, float yi, float &cr, float &ci) {
		m.ComplexDivision(xr, xi, yr, yi, cr, ci);
	}
	static float DeterminantGeneric(const zxMatX &m) { return m.DeterminantGeneric(); }
};

namespace {

//---------------------------------------------------------------------------------------
// Double-precision reference
//---------------------------------------------------------------------------------------

struct DMat {
	// Elements are stored row by row in one array, so (i, j) lives at i * cols + j. Changing cols
	// without rebuilding the array would move every element after the first row.
	int rows = 0;
	int cols = 0;
	std::vector<double> a;

	DMat() = default;
	// The cast comes before the multiplication so the product is formed in size_t. The elements
	// start at zero, which Incremented and the block matrices in the eigenvalue tests rely on for
	// entries they do not set.
	DMat(int r, int c) : rows(r), cols(c), a((size_t)r * c, 0.0) {}
	double &operator()(int i, int j) { return a[(size_t)i * cols + j]; }
	double operator()(int i, int j) const { return a[(size_t)i * cols + j]; }
	static DMat Identity(int n) {
		DMat m(n, n);
		for (int i = 0; i < n; i++) {
			m(i, i) = 1.0;
		}
		return m;
	}
};

// Takes a detached copy, so the reference keeps the original values after a factorization has
// overwritten the float matrix.
DMat FromMatX(const zxMatX &m) {
	DMat d(m.GetNumRows(), m.GetNumColumns());
	for (int i = 0; i < d.rows; i++) {
		for (int j = 0; j < d.cols; j++) {
			d(i, j) = m[i][j];
		}
	}
	return d;
}

std::vector<double> FromVecX(const zxVecX &v) {
	std::vector<double> d((size_t)v.GetSize());
	for (int i = 0; i < v.GetSize(); i++) {
		d[(size_t)i] = v[i];
	}
	return d;
}

// The inner sizes must agree, x.cols == y.rows; the loops do not test it. The result is x.rows by
// y.cols.
DMat Mul(const DMat &x, const DMat &y) {
	DMat r(x.rows, y.cols);
	for (int i = 0; i < x.rows; i++) {
		for (int j = 0; j < y.cols; j++) {
			double s = 0.0;
			for (int k = 0; k < x.cols; k++) {
				s += x(i, k) * y(k, j);
			}
			r(i, j) = s;
		}
	}
	return r;
}

DMat Transpose(const DMat &x) {
	DMat r(x.cols, x.rows);
	for (int i = 0; i < x.rows; i++) {
		for (int j = 0; j < x.cols; j++) {
			r(j, i) = x(i, j);
		}
	}
	return r;
}

// Gauss-Jordan elimination with partial pivoting; false when singular.
bool RefInverse(const DMat &m, DMat &inv) {
	// Works on a copy of m and applies the same row operations to inv, which starts as the
	// identity and has become the inverse once the copy is reduced to the identity. When false is
	// returned, inv holds a half-reduced matrix and must not be used.
	const int n = m.rows;
	DMat a = m;
	inv = DMat::Identity(n);
	for (int c = 0; c < n; c++) {
		int p = c;
		for (int r = c + 1; r < n; r++) {
			if (std::fabs(a(r, c)) > std::fabs(a(p, c))) {
				p = r;
			}
		}
		// The largest remaining element of the column is tested for exact zero, so only a column
		// that is entirely zero from the diagonal down counts as singular. Nearly singular input
		// goes through.
		if (a(p, c) == 0.0) {
			return false;
		}
		for (int j = 0; j < n; j++) {
			std::swap(a(c, j), a(p, j));
			std::swap(inv(c, j), inv(p, j));
		}
		// The reciprocal is taken before the loop because the loop overwrites a(c, c) with 1 when
		// j reaches c.
		const double s = 1.0 / a(c, c);
		for (int j = 0; j < n; j++) {
			a(c, j) *= s;
			inv(c, j) *= s;
		}
		for (int r = 0; r < n; r++) {
			if (r == c) {
				continue;
			}
			// The factor has to be copied first: at j == c the loop turns a(r, c) into zero, and
			// later columns still need the old value.
			const double f = a(r, c);
			for (int j = 0; j < n; j++) {
				a(r, j) -= f * a(c, j);
				inv(r, j) -= f * inv(c, j);
			}
		}
	}
	return true;
}

// Solves by multiplying with the full reference inverse. The return value of RefInverse is not
// consulted, so m has to be a non-singular square matrix.
std::vector<double> RefSolve(const DMat &m, const std::vector<double> &b) {
	DMat inv;
	RefInverse(m, inv);
	std::vector<double> x((size_t)m.rows, 0.0);
	for (int i = 0; i < m.rows; i++) {
		for (int j = 0; j < m.rows; j++) {
			x[(size_t)i] += inv(i, j) * b[(size_t)j];
		}
	}
	return x;
}

// Reduces a copy to upper triangular form and multiplies the pivots. For (0, 1; 1, 0) the first
// column forces a row exchange, so det becomes -1, and both pivots are then 1, giving -1.
double RefDeterminant(const DMat &m) {
	const int n = m.rows;
	DMat a = m;
	double det = 1.0;
	for (int c = 0; c < n; c++) {
		int p = c;
		for (int r = c + 1; r < n; r++) {
			if (std::fabs(a(r, c)) > std::fabs(a(p, c))) {
				p = r;
			}
		}
		if (a(p, c) == 0.0) {
			return 0.0;
		}
		if (p != c) {
			for (int j = 0; j < n; j++) {
				std::swap(a(c, j), a(p, j));
			}
			// Exchanging two rows changes the sign of a determinant; the p != c test keeps the
			// sign when no exchange took place.
			det = -det;
		}
		det *= a(c, c);
		for (int r = c + 1; r < n; r++) {
			const double f = a(r, c) / a(c, c);
			for (int j = c; j < n; j++) {
				a(r, j) -= f * a(c, j);
			}
		}
	}
	return det;
}

// Cyclic Jacobi rotations on a symmetric matrix; the eigenvalues in increasing order.
std::vector<double> RefSymmetricEigenValues(const DMat &m) {
	// Each rotation zeroes one off-diagonal element and keeps the eigenvalues, so repeated sweeps
	// drive the matrix to a diagonal that holds them. Only symmetric input is valid, since the
	// convergence test looks at the upper triangle alone.
	const int n = m.rows;
	DMat a = m;
	for (int sweep = 0; sweep < 100; sweep++) {
		double off = 0.0;
		for (int i = 0; i < n; i++) {
			for (int j = i + 1; j < n; j++) {
				off += a(i, j) * a(i, j);
			}
		}
		if (off < 1e-30) {
			break;
		}
		for (int p = 0; p < n; p++) {
			for (int q = p + 1; q < n; q++) {
				// An element that is already zero needs no rotation, and it would be a division by
				// zero in theta.
				if (a(p, q) == 0.0) {
					continue;
				}
				// t is the tangent of the rotation angle, taken as the smaller root of t * t + 2 *
				// theta * t - 1 = 0 so the angle stays within 45 degrees. For (2, 1; 1, 2) theta
				// is 0, t is 1 and c = s = 0.7071, which leaves 1 and 3 on the diagonal.
				const double theta = (a(q, q) - a(p, p)) / (2.0 * a(p, q));
				const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
				const double c = 1.0 / std::sqrt(t * t + 1.0);
				const double s = t * c;
				// The columns are rotated here and the rows in the next loop; together they form
				// the similarity transform. Doing just one of them would not keep the eigenvalues.
				// Both old values are saved first because each new value needs both.
				for (int k = 0; k < n; k++) {
					const double akp = a(k, p);
					const double akq = a(k, q);
					a(k, p) = c * akp - s * akq;
					a(k, q) = s * akp + c * akq;
				}
				for (int k = 0; k < n; k++) {
					const double apk = a(p, k);
					const double aqk = a(q, k);
					a(p, k) = c * apk - s * aqk;
					a(q, k) = s * apk + c * aqk;
				}
			}
		}
	}
	std::vector<double> ev((size_t)n);
	for (int i = 0; i < n; i++) {
		ev[(size_t)i] = a(i, i);
	}
	// The diagonal ends in no particular order, so callers sort their own values as well and
	// compare position by position.
	std::sort(ev.begin(), ev.end());
	return ev;
}

::testing::AssertionResult Near(const zxMatX &m, const DMat &ref, double tol) {
	// The size is tested first because the loops below run over the reference size and would
	// otherwise index past a smaller matrix.
	if (m.GetNumRows() != ref.rows || m.GetNumColumns() != ref.cols) {
		return ::testing::AssertionFailure() << "size " << m.GetNumRows() << "x" << m.GetNumColumns() << ", expected "
											 << ref.rows << "x" << ref.cols;
	}
	for (int i = 0; i < ref.rows; i++) {
		for (int j = 0; j < ref.cols; j++) {
			const double d = std::fabs(m[i][j] - ref(i, j));
			// The allowed error is absolute for small references and relative for large ones: with
			// tol 1e-4 a reference of 0 allows 1e-4 and one of 99 allows 0.01. A tol of 0 demands
			// exact equality. The comparison is written negated so that a NaN, for which <= is
			// false, fails the check.
			if (!(d <= tol * (1.0 + std::fabs(ref(i, j))))) {
				return ::testing::AssertionFailure() << "element (" << i << ", " << j << ") is " << m[i][j]
													 << ", expected " << ref(i, j);
			}
		}
	}
	return ::testing::AssertionSuccess();
}

::testing::AssertionResult Near(const DMat &m, const DMat &ref, double tol) {
	// Unlike the other two overloads this one does not compare sizes, so m must be at least as
	// large as ref.
	for (int i = 0; i < ref.rows; i++) {
		for (int j = 0; j < ref.cols; j++) {
			if (!(std::fabs(m(i, j) - ref(i, j)) <= tol * (1.0 + std::fabs(ref(i, j))))) {
				return ::testing::AssertionFailure() << "element (" << i << ", " << j << ") is " << m(i, j)
													 << ", expected " << ref(i, j);
			}
		}
	}
	return ::testing::AssertionSuccess();
}

::testing::AssertionResult Near(const zxVecX &v, const std::vector<double> &ref, double tol) {
	if (v.GetSize() != (int)ref.size()) {
		return ::testing::AssertionFailure() << "size " << v.GetSize() << ", expected " << ref.size();
	}
	for (int i = 0; i < v.GetSize(); i++) {
		const double d = std::fabs(v[i] - ref[(size_t)i]);
		if (!(d <= tol * (1.0 + std::fabs(ref[(size_t)i])))) {
			return ::testing::AssertionFailure() << "element " << i << " is " << v[i] << ", expected " << ref[(size_t)i];
		}
	}
	return ::testing::AssertionSuccess();
}

//---------------------------------------------------------------------------------------
// Test data: fixed seeds, well-conditioned by construction
//---------------------------------------------------------------------------------------

const double kTol = 1e-4;

// Diagonally dominant: no pivoting needed.
zxMatX Dominant(int n, int seed) {
	// Off-diagonal elements are at most 0.5 in size and the diagonal is at least n - 0.5, so a
	// row's other elements sum to at most (n - 1) / 2. For n = 3 that is 1 against 2.5. The matrix
	// is therefore non-singular, and so are its triangles and its leading blocks.
	zxMatX m;
	m.Random(n, n, seed, -0.5f, 0.5f);
	for (int i = 0; i < n; i++) {
		m[i][i] += (float)n;
	}
	return m;
}

// Rows of a dominant matrix rotated by one: partial pivoting must exchange rows.
zxMatX Permuted(int n, int seed) {
	zxMatX d = Dominant(n, seed);
	zxMatX m(n, n);
	for (int i = 0; i < n; i++) {
		for (int j = 0; j < n; j++) {
			// Row i takes row i + 1 of the dominant matrix and the last row takes row 0, which
			// puts the large elements just below the diagonal and in the top right corner. With n
			// = 1 there is nothing to rotate and the result equals Dominant.
			m[i][j] = d[(i + 1) % n][j];
		}
	}
	return m;
}

// Symmetric positive definite: B * B^T + n * I.
zxMatX SymmetricPD(int n, int seed) {
	zxMatX b;
	b.Random(n, n, seed, -1.0f, 1.0f);
	zxMatX m;
	m = b * b.Transpose();
	// B * B^T has no negative eigenvalue, and adding n to the diagonal raises them all by n, so
	// the smallest is at least n apart from rounding. That margin lets the tests apply small
	// updates and still have a positive definite matrix.
	for (int i = 0; i < n; i++) {
		m[i][i] += (float)n;
	}
	return m;
}

// The same arguments give the same vector, which a test uses to get back the values of a vector it
// has since changed.
zxVecX RandomVec(int n, int seed, float l = -0.5f, float u = 0.5f) {
	zxVecX v;
	v.Random(n, seed, l, u);
	return v;
}

// Adds v to column r and w to row r. Both loops cross the diagonal, so element (r, r) receives
// v[r] + w[r]; the library update has to do the same. Extra elements of longer vectors are
// ignored.
DMat RowColumnUpdated(const DMat &a, const zxVecX &v, const zxVecX &w, int r) {
	DMat m = a;
	for (int i = 0; i < m.rows; i++) {
		m(i, r) += v[i];
	}
	for (int j = 0; j < m.cols; j++) {
		m(r, j) += w[j];
	}
	return m;
}

DMat RankOneUpdated(const DMat &a, const zxVecX &v, const zxVecX &w, double alpha) {
	DMat m = a;
	for (int i = 0; i < m.rows; i++) {
		for (int j = 0; j < m.cols; j++) {
			m(i, j) += alpha * v[i] * w[j];
		}
	}
	return m;
}

// Grows the matrix by one row and column. v supplies the whole new column including the corner
// v[n], while w supplies only the first n elements of the new row; w[n] is never read.
DMat Incremented(const DMat &a, const zxVecX &v, const zxVecX &w) {
	const int n = a.rows;
	DMat m(n + 1, n + 1);
	for (int i = 0; i < n; i++) {
		for (int j = 0; j < n; j++) {
			m(i, j) = a(i, j);
		}
	}
	for (int i = 0; i <= n; i++) {
		m(i, n) = v[i];
	}
	for (int j = 0; j < n; j++) {
		m(n, j) = w[j];
	}
	return m;
}

DMat Decremented(const DMat &a, int r) {
	DMat m(a.rows - 1, a.cols - 1);
	for (int i = 0; i < m.rows; i++) {
		for (int j = 0; j < m.cols; j++) {
			// Indexes before r are taken as they are and later ones skip one. With r = 1 on a 3 x
			// 3 matrix, m(1, 0) is a(2, 0) and m(0, 1) is a(0, 2).
			m(i, j) = a(i < r ? i : i + 1, j < r ? j : j + 1);
		}
	}
	return m;
}

zxVecX Column(const zxMatX &m, int c) {
	zxVecX v(m.GetNumRows());
	for (int i = 0; i < m.GetNumRows(); i++) {
		v[i] = m[i][c];
	}
	return v;
}

zxVecX Row(const zxMatX &m, int r) {
	zxVecX v(m.GetNumColumns());
	for (int i = 0; i < m.GetNumColumns(); i++) {
		v[i] = m[r][i];
	}
	return v;
}

// Cholesky factors share their storage with the upper triangle of the input, so that part has to
// be cleared before the factor can be multiplied as a plain matrix.
DMat LowerTriangle(const zxMatX &m) {
	DMat d = FromMatX(m);
	for (int i = 0; i < d.rows; i++) {
		for (int j = i + 1; j < d.cols; j++) {
			d(i, j) = 0.0;
		}
	}
	return d;
}

bool IsPermutation(const int *index, int n) {
	std::vector<int> seen((size_t)n, 0);
	for (int i = 0; i < n; i++) {
		// The range tests come first because they guard the access to seen. The post-increment
		// yields the earlier count, so a repeated value fails; n values in range without a repeat
		// must be a permutation.
		if (index[i] < 0 || index[i] >= n || seen[(size_t)index[i]]++) {
			return false;
		}
	}
	return true;
}

class MatXTest : public ::testing::Test {
protected:
	// Runs before each test body. SelfTestRunsSilently later expects the warnings and printed text
	// recorded by this same object to be empty.
	void SetUp() override { TestCommon().Reset(); }
};

//---------------------------------------------------------------------------------------
// Storage and the temporary rings
//---------------------------------------------------------------------------------------

TEST_F(MatXTest, StorageIsAlignedAndZeroPadded) {
	zxVecX v;
	v.SetSize(5);
	// Five elements take storage for eight: the count is rounded up to a multiple of four, and
	// elements 5 to 7 are padding that has to read as zero.
	EXPECT_EQ(v.GetAlloced(), 8);
	EXPECT_EQ((uintptr_t)v.ToFloatPtr() & 15, 0u);
	// Fills the padding with a non-zero value first, so the zeros found afterwards can only come
	// from the second SetSize.
	for (int i = 0; i < 8; i++) {
		v.ToFloatPtr()[i] = 7.0f;
	}
	v.SetSize(5);
	for (int i = 5; i < 8; i++) {
		EXPECT_EQ(v.ToFloatPtr()[i], 0.0f) << "after SetSize, padding " << i;
	}

	zxVecX a;
	a.Random(5, 3);
	for (int i = 0; i < 8; i++) {
		v.ToFloatPtr()[i] = 7.0f;
	}
	v = a;
	for (int i = 5; i < 8; i++) {
		EXPECT_EQ(v.ToFloatPtr()[i], 0.0f) << "after assignment, padding " << i;
	}

	alignas(16) float buffer[8];
	for (float &f : buffer) {
		f = 99.0f;
	}
	zxVecX f;
	f.SetData(5, buffer);
	// A capacity of -1 marks storage that belongs to the caller. Adopting it still clears the
	// padding, so the buffer must have room for the rounded-up size, here 8 floats for 5 elements.
	EXPECT_EQ(f.GetAlloced(), -1);
	for (int i = 5; i < 8; i++) {
		EXPECT_EQ(buffer[i], 0.0f) << "after SetData, padding " << i;
	}

	zxMatX m;
	m.SetSize(3, 3);
	// 3 x 3 is 9 elements, rounded up to 12. Matrix rows are packed without gaps, so the padding
	// is at the end of the storage, at 9 to 11, and not at the end of each row.
	EXPECT_EQ(m.GetAlloced(), 12);
	EXPECT_EQ((uintptr_t)m.ToFloatPtr() & 15, 0u);
	EXPECT_EQ(m.ToFloatPtr()[9], 0.0f);
	EXPECT_EQ(m.ToFloatPtr()[11], 0.0f);
}

TEST_F(MatXTest, StorageOnlyGrowsAndForeignStorageIsKept) {
	zxVecX v(12);
	const float *p = v.ToFloatPtr();
	// Shrinking keeps both the block and its capacity, so a pointer obtained earlier stays valid
	// here.
	v.SetSize(3);
	EXPECT_EQ(v.ToFloatPtr(), p);
	EXPECT_EQ(v.GetAlloced(), 12);

	alignas(16) float buffer[16] = {};
	zxVecX f;
	f.SetData(4, buffer);
	// Growing an object on caller storage neither allocates nor moves. The object has no record of
	// the buffer's length, so the caller must provide enough: 16 floats here, though only 4 were
	// announced.
	f.SetSize(16);
	EXPECT_EQ(f.ToFloatPtr(), buffer);
	EXPECT_EQ(f.GetSize(), 16);
	EXPECT_EQ(f.GetAlloced(), -1);

	alignas(16) float mbuffer[16] = {};
	zxMatX m;
	m.SetData(2, 2, mbuffer);
	m.SetSize(4, 4);
	EXPECT_EQ(m.ToFloatPtr(), mbuffer);
	EXPECT_EQ(m.GetAlloced(), -1);
}

TEST_F(MatXTest, CopyOfAnOwningObjectHasItsOwnStorage) {
	zxMatX a;
	a.Random(3, 3, 5);
	// Equal contents at a different address show that the elements were copied and the block is
	// not shared.
	zxMatX b(a);
	EXPECT_NE(b.ToFloatPtr(), a.ToFloatPtr());
	EXPECT_TRUE(b.Compare(a, 0.0f));
	zxVecX v;
	v.Random(6, 5);
	zxVecX w(v);
	EXPECT_NE(w.ToFloatPtr(), v.ToFloatPtr());
	EXPECT_TRUE(w.Compare(v, 0.0f));
	// A copy of a temporary shares the ring storage.
	zxVecX t(-v);
	EXPECT_TRUE(zxVecX::IsTempStorage(t.ToFloatPtr()));
}

TEST_F(MatXTest, RingsWrapAndRewindOnAssignment) {
	zxVecX big(1000);
	zxVecX small(100);
	big.Zero();
	small.Zero();
	zxVecX sink;
	// The ring has to start at index 0, or the positions expected below would depend on what ran
	// earlier.
	sink = small; // rewinds the vector ring
	ASSERT_EQ(zxVecX::GetTempIndex(), 0);
	{
		zxVecX t1(-big);
		EXPECT_EQ(t1.ToFloatPtr(), zxVecX::GetTempBase());
		EXPECT_EQ(zxVecX::GetTempIndex(), 1000);
		// After 1000 floats, 100 more would end at 1100, past the 1024 the ring holds. The request
		// starts again at the base and therefore reuses the memory of t1, whose contents are no
		// longer valid from here on.
		zxVecX t2(-small);
		EXPECT_EQ(t2.ToFloatPtr(), zxVecX::GetTempBase()) << "1000 + 100 floats do not fit: wraps";
		EXPECT_EQ(zxVecX::GetTempIndex(), 100);
	}

	// The two rings are independent; a matrix assignment rewinds only the matrix ring.
	zxMatX a;
	a.Random(4, 4, 1);
	zxVecX t3(-small);
	// Recorded before the matrix assignment; t5 must later start exactly here, which shows that
	// neither the assignment nor the matrix temporary moved the vector ring.
	const int vectorIndex = zxVecX::GetTempIndex();
	zxMatX b;
	b = a;
	EXPECT_EQ(zxMatX::GetTempIndex(), 0);
	EXPECT_EQ(zxVecX::GetTempIndex(), vectorIndex);
	zxMatX t4(a.Transpose());
	EXPECT_EQ(t4.ToFloatPtr(), zxMatX::GetTempBase());
	zxVecX t5(-small);
	EXPECT_EQ(t5.ToFloatPtr(), zxVecX::GetTempBase() + vectorIndex);
}

// Destroying ring or caller storage must not release it (a release would fault under the
// sanitizer), including the zero-length temporary at the end of a full ring.
TEST_F(MatXTest, TemporariesAndForeignStorageAreNotReleased) {
	zxVecX full(1024);
	full.Zero();
	zxVecX empty;
	zxVecX sink;
	// Rewinds the ring so that the next temporary of 1024 floats fills it exactly.
	sink = empty;
	{
		zxVecX t1(-full);
		zxVecX t2(-empty);
		// A zero-length request still fits at the very end, so the pointer is one past the last
		// float. The ring test has to include that address, or the destructor would take the
		// pointer for a heap block.
		EXPECT_EQ(t2.ToFloatPtr(), zxVecX::GetTempBase() + 1024);
		EXPECT_TRUE(zxVecX::IsTempStorage(t2.ToFloatPtr()));
	}
	alignas(16) float buffer[4];
	{
		zxMatX f;
		f.SetData(2, 2, buffer);
	}
	{
		zxVecX g(8);
		g.SetData(2, buffer); // the heap block is released on adoption
	}
}

TEST_F(MatXTest, RandomFollowsTheLibraryGenerator) {
	zxVecX v;
	v.Random(4, 0, 0.0f, 1.0f);
	EXPECT_EQ(v[0], 1.0f / 32768.0f);
	EXPECT_EQ(v[1], 3534.0f / 32768.0f);
	zxMatX m;
	m.Random(2, 2, 0, 0.0f, 1.0f);
	// The matrix draws its elements in storage order from the same sequence as the vector, so
	// equal seeds and ranges give equal leading values.
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(m.ToFloatPtr()[i], v[i]);
	}
}

TEST_F(MatXTest, ChangeSizeKeepsTheOverlappingBlock) {
	// New storage (2 x 3 to 3 x 5).
	zxMatX m;
	m.SetSize(2, 3);
	for (int i = 0; i < 6; i++) {
		m.ToFloatPtr()[i] = (float)(i + 1);
	}
	m.ChangeSize(3, 5, true);
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 5; j++) {
			// The old element (i, j) was stored at i * 3 + j and holds that index plus one, so (1,
			// 2) must still be 6 although it now lives at 1 * 5 + 2 = 7.
			const float expected = (i < 2 && j < 3) ? (float)(i * 3 + j + 1) : 0.0f;
			EXPECT_EQ(m[i][j], expected) << i << ", " << j;
		}
	}
	// The same in place: the storage is already large enough.
	zxMatX p;
	// Sizing to 4 x 4 first leaves room for 16 floats, enough for the 15 that a 3 x 5 matrix
	// needs, so the change below must not reallocate.
	p.SetSize(4, 4);
	p.SetSize(2, 3);
	for (int i = 0; i < 6; i++) {
		p.ToFloatPtr()[i] = (float)(i + 1);
	}
	// Stale values after the live elements; ChangeSize has to overwrite them with zeros. In place,
	// row 1 also moves from offset 3 to offset 5, which must not destroy elements that have yet to
	// be moved.
	for (int i = 6; i < 16; i++) {
		p.ToFloatPtr()[i] = 55.0f;
	}
	const float *storage = p.ToFloatPtr();
	p.ChangeSize(3, 5, true);
	EXPECT_EQ(p.ToFloatPtr(), storage);
	EXPECT_TRUE(p.Compare(m, 0.0f));

	// Fewer columns.
	zxMatX q;
	q.SetSize(3, 3);
	for (int i = 0; i < 9; i++) {
		q.ToFloatPtr()[i] = (float)i;
	}
	// With fewer columns the rows move towards the front: row 2 goes from offset 6 to offset 4.
	// The six remaining elements are padded to eight, so 6 and 7 must be cleared.
	q.ChangeSize(3, 2);
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(q[i][0], (float)(i * 3));
		EXPECT_EQ(q[i][1], (float)(i * 3 + 1));
	}
	EXPECT_EQ(q.ToFloatPtr()[6], 0.0f);
	EXPECT_EQ(q.ToFloatPtr()[7], 0.0f);
}

TEST_F(MatXTest, RemovalsCompactInPlace) {
	for (int n = 1; n <= 6; n++) {
		zxMatX base;
		base.Random(n, n, n);
		const DMat ref = FromMatX(base);
		for (int r = 0; r < n; r++) {
			zxMatX m;
			// Removal works in place, so each case starts from a new copy of base.
			m = base;
			m.RemoveRowColumn(r);
			EXPECT_TRUE(Near(m, Decremented(ref, r), 0.0)) << "n " << n << " r " << r;
			const int count = (n - 1) * (n - 1);
			// Rounds the element count up to a multiple of four: for n = 4 the remaining 9
			// elements are followed by padding at 9 to 11. With n = 1 nothing is left and the loop
			// does not run.
			for (int i = count; i < ((count + 3) & ~3); i++) {
				EXPECT_EQ(m.ToFloatPtr()[i], 0.0f) << "padding";
			}

			zxMatX row;
			row = base;
			row.RemoveRow(r);
			DMat rowRef(n - 1, n);
			for (int i = 0; i < n - 1; i++) {
				for (int j = 0; j < n; j++) {
					rowRef(i, j) = ref(i < r ? i : i + 1, j);
				}
			}
			EXPECT_TRUE(Near(row, rowRef, 0.0));

			zxMatX col;
			col = base;
			col.RemoveColumn(r);
			DMat colRef(n, n - 1);
			for (int i = 0; i < n; i++) {
				for (int j = 0; j < n - 1; j++) {
					colRef(i, j) = ref(i, j < r ? j : j + 1);
				}
			}
			EXPECT_TRUE(Near(col, colRef, 0.0));
		}
	}
}

TEST_F(MatXTest, ElementOperationsMatchTheReference) {
	zxMatX a, b;
	a.Random(3, 5, 1, -1.0f, 1.0f);
	b.Random(5, 4, 2, -1.0f, 1.0f);
	EXPECT_TRUE(Near(a * b, Mul(FromMatX(a), FromMatX(b)), 1e-5));
	EXPECT_TRUE(Near(a.Transpose(), Transpose(FromMatX(a)), 0.0));

	zxMatX c;
	zxMatX d;
	d.Random(3, 4, 3);
	c.SetSize(5, 4);
	// The 3 x 5 matrix is used transposed, so a 5 x 3 by 3 x 4 product fills the 5 x 4 result.
	a.TransposeMultiply(c, d);
	EXPECT_TRUE(Near(c, Mul(Transpose(FromMatX(a)), FromMatX(d)), 1e-5));

	zxVecX v = RandomVec(5, 4), x(3), y(5), z(3);
	a.Multiply(x, v);
	z.Random(3, 5);
	a.TransposeMultiply(y, z);
	for (int i = 0; i < 3; i++) {
		double s = 0.0;
		for (int j = 0; j < 5; j++) {
			s += a[i][j] * v[j];
		}
		EXPECT_NEAR(x[i], s, 1e-5);
	}
	for (int j = 0; j < 5; j++) {
		double s = 0.0;
		for (int i = 0; i < 3; i++) {
			s += a[i][j] * z[i];
		}
		EXPECT_NEAR(y[j], s, 1e-5);
	}

	zxMatX m;
	m.Random(4, 4, 7);
	const DMat ref = FromMatX(m);
	m.SwapRows(0, 3);
	m.SwapColumns(1, 2);
	// Row 0 is now the old row 3 and column 1 the old column 2, so (0, 1) must be the old (3, 2),
	// and (3, 2) the old (0, 1).
	EXPECT_EQ(m[0][1], (float)ref(3, 2));
	EXPECT_EQ(m[3][2], (float)ref(0, 1));
	// Clearing both triangles leaves only the diagonal, which must then equal a matrix built from
	// that diagonal.
	m.ClearUpperTriangle();
	m.ClearLowerTriangle();
	zxVecX diag(4);
	for (int i = 0; i < 4; i++) {
		diag[i] = m[i][i];
	}
	zxMatX dm;
	dm.Diag(diag);
	EXPECT_TRUE(m.Compare(dm, 0.0f));

	zxMatX s;
	s.SquareSubMatrix(a, 3);
	EXPECT_EQ(s[2][2], a[2][2]);
	zxMatX t;
	t = a;
	// The matrix is 3 x 5, so transposing in place changes its shape as well as the element order.
	t.TransposeSelf();
	EXPECT_TRUE(Near(t, Transpose(FromMatX(a)), 0.0));

	zxVecX p = RandomVec(4, 1), q = RandomVec(4, 2);
	zxVecX diff;
	diff = p - q;
	EXPECT_EQ(diff[2], p[2] - q[2]);
	diff = -p;
	EXPECT_EQ(diff[3], -p[3]);
	diff *= 2.0f;
	EXPECT_EQ(diff[3], -2.0f * p[3]);
	// Compared with a few units of rounding because the library may add the products in another
	// order than this expression.
	EXPECT_FLOAT_EQ(p * q, p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3] * q[3]);
	p.SwapElements(0, 1);
	EXPECT_EQ(p[1], RandomVec(4, 1)[0]);
}

TEST_F(MatXTest, DirectUpdates) {
	zxMatX m;
	m.Random(4, 4, 3);
	const DMat ref = FromMatX(m);
	// The vectors have one element more than the matrix has rows. The updates that keep the size
	// use the first four, and the increments also need the fifth for the new corner.
	const zxVecX v = RandomVec(5, 1), w = RandomVec(5, 2);

	zxMatX a;
	a = m;
	a.Update_RankOne(v, w, 0.5f);
	EXPECT_TRUE(Near(a, RankOneUpdated(ref, v, w, 0.5), 1e-6));
	a = m;
	a.Update_RankOneSymmetric(v, 0.5f);
	EXPECT_TRUE(Near(a, RankOneUpdated(ref, v, v, 0.5), 1e-6));
	a = m;
	a.Update_RowColumn(v, w, 2);
	EXPECT_TRUE(Near(a, RowColumnUpdated(ref, v, w, 2), 1e-6));
	a = m;
	a.Update_RowColumnSymmetric(v, 1);
	// The symmetric form adds v to row 1 and to column 1 but only once to the diagonal, so (1, 1)
	// grows by v[1]. RowColumnUpdated with v given twice would add it twice, hence the reference
	// is built by hand.
	DMat sym = ref;
	for (int i = 0; i < 4; i++) {
		if (i != 1) {
			sym(i, 1) += v[i];
			sym(1, i) += v[i];
		}
	}
	sym(1, 1) += v[1];
	EXPECT_TRUE(Near(a, sym, 1e-6));
	a = m;
	a.Update_Increment(v, w);
	EXPECT_TRUE(Near(a, Incremented(ref, v, w), 0.0));
	a = m;
	a.Update_IncrementSymmetric(v);
	EXPECT_TRUE(Near(a, Incremented(ref, v, v), 0.0));
	// Continues from the matrix that was just grown: removing the last row and column, index 4,
	// must give back the original exactly.
	a.Update_Decrement(4);
	EXPECT_TRUE(Near(a, ref, 0.0));
}

//---------------------------------------------------------------------------------------
// Property tests
//---------------------------------------------------------------------------------------

zxMatX Make2(float a, float b, float c, float d) {
	zxMatX m(2, 2);
	m[0][0] = a;
	m[0][1] = b;
	m[1][0] = c;
	m[1][1] = d;
	return m;
}

TEST_F(MatXTest, OrthogonalityTestsUseTheTranspose) {
	struct Case {
		zxMatX m;
		bool orthogonal;
		const char *what;
	};
	const float c = 0.6f, s = 0.8f;
	// The fourth case tells M * M^T apart from M * M: (1, 0; 1, -1) squared is the identity, but
	// times its transpose it is (1, 1; 1, 2). The 90 degree rotation is the reverse, with a square
	// of minus the identity.
	const Case cases[] = {
		{ Make2(0, 1, 1, 0), true, "exchange" },
		{ Make2(0, -1, 1, 0), true, "rotation by 90 degrees" },
		{ Make2(c, -s, s, c), true, "rotation" },
		{ Make2(1, 0, 1, -1), false, "involutory but not orthogonal (M * M = I)" },
		{ Make2(1, 1, 0, 1), false, "shear" },
		{ Make2(2, 0, 0, 2), false, "scale" },
	};
	for (const Case &k : cases) {
		EXPECT_EQ(k.m.IsOrthogonal(1e-5f), k.orthogonal) << k.what;
		EXPECT_EQ(k.m.IsOrthonormal(1e-5f), k.orthogonal) << k.what;
	}
	zxMatX rect(2, 3);
	EXPECT_FALSE(rect.IsOrthogonal(1e-5f));
	// A matrix without elements has nothing that could differ from the identity, so it passes,
	// while a non-square one is refused.
	zxMatX empty;
	EXPECT_TRUE(empty.IsOrthogonal(1e-5f));

	// Q of a QR factorization is orthogonal.
	zxMatX a = Permuted(6, 3);
	zxVecX cv(6), dv(6);
	a.QR_Factor(cv, dv);
	zxMatX q, r;
	a.QR_UnpackFactors(q, r, cv, dv);
	EXPECT_TRUE(q.IsOrthogonal(1e-4f));
	EXPECT_TRUE(q.IsOrthonormal(1e-4f));
}

TEST_F(MatXTest, DefinitenessTests) {
	zxMatX eps(1, 1);
	// The only element equals the tolerance exactly, so the test shows that a minor has to be
	// strictly larger than epsilon.
	eps[0][0] = 1e-3f;
	EXPECT_FALSE(eps.IsPMatrix(1e-3f));
	// A P-matrix has only positive principal minors. (2, 1; 1, 2) has 2, 2 and 3; (1, 2; 2, 1)
	// fails on its determinant of -3.
	EXPECT_TRUE(Make2(2, 1, 1, 2).IsPMatrix(1e-5f));
	EXPECT_FALSE(Make2(1, 2, 2, 1).IsPMatrix(1e-5f));
	EXPECT_TRUE(SymmetricPD(5, 1).IsPMatrix(1e-5f));

	// A Z-matrix may not have positive elements off the diagonal, so one element of 1 is enough to
	// fail.
	EXPECT_TRUE(Make2(2, -1, -1, 2).IsZMatrix(1e-5f));
	EXPECT_FALSE(Make2(2, 1, -1, 2).IsZMatrix(1e-5f));

	EXPECT_TRUE(SymmetricPD(6, 2).IsPositiveDefinite(1e-5f));
	// The symmetric part of (1, 3; -3, 1) is the identity, since 3 and -3 cancel.
	EXPECT_TRUE(Make2(1, 3, -3, 1).IsPositiveDefinite(1e-5f)) << "only the symmetric part counts";
	EXPECT_FALSE(Make2(1, 2, 2, 1).IsPositiveDefinite(1e-5f));

	// A zero row and column with a positive remaining block.
	zxMatX z(3, 3);
	z.Zero(3, 3);
	z[0][0] = 2.0f;
	z[2][2] = 3.0f;
	// Without row and column 1 the block is (2, 1; 1, 3) with determinant 5, so the matrix is
	// semi-definite; the zero on the diagonal is what rules out full definiteness.
	z[0][2] = z[2][0] = 1.0f;
	EXPECT_TRUE(z.IsPositiveSemiDefinite(1e-5f));
	EXPECT_TRUE(z.IsSymmetricPositiveSemiDefinite(1e-5f));
	EXPECT_FALSE(z.IsPositiveDefinite(1e-5f));
	// A non-zero element beside a zero diagonal makes the matrix indefinite: the symmetric part
	// contains (0, 0.25; 0.25, 3) with determinant -0.0625. It also breaks the symmetry that the
	// symmetric test requires.
	z[1][2] = 0.5f;
	EXPECT_FALSE(z.IsPositiveSemiDefinite(1e-5f));
	EXPECT_FALSE(z.IsSymmetricPositiveSemiDefinite(1e-5f));

	EXPECT_TRUE(SymmetricPD(4, 3).IsSymmetricPositiveDefinite(1e-5f));
	EXPECT_FALSE(Make2(1, 2, 2, 1).IsSymmetricPositiveDefinite(1e-5f));
	// The elimination pivots of this matrix are both 2, so it is the missing symmetry that has to
	// be noticed.
	EXPECT_FALSE(Make2(2, 1, 0, 2).IsSymmetricPositiveDefinite(1e-5f));
}

TEST_F(MatXTest, TriangularInverses) {
	for (int n = 1; n <= 9; n++) {
		zxMatX lower = Dominant(n, n);
		lower.ClearUpperTriangle();
		DMat ref;
		ASSERT_TRUE(RefInverse(FromMatX(lower), ref));
		zxMatX inv;
		inv = lower;
		EXPECT_TRUE(inv.LowerTriangularInverse());
		EXPECT_TRUE(Near(inv, ref, kTol)) << "lower, n " << n;

		zxMatX upper = Dominant(n, n + 10);
		upper.ClearLowerTriangle();
		ASSERT_TRUE(RefInverse(FromMatX(upper), ref));
		inv = upper;
		EXPECT_TRUE(inv.UpperTriangularInverse());
		EXPECT_TRUE(Near(inv, ref, kTol)) << "upper, n " << n;
	}
	zxMatX id;
	id.Identity(4, 4);
	EXPECT_TRUE(id.LowerTriangularInverse());
	EXPECT_TRUE(id.IsIdentity(0.0f));
	zxMatX zero = Dominant(3, 1);
	zero.ClearUpperTriangle();
	// The diagonal of a triangular matrix holds its pivots, so one zero there makes it singular.
	zero[1][1] = 0.0f;
	EXPECT_FALSE(zero.LowerTriangularInverse());
	zero.ClearLowerTriangle();
	EXPECT_FALSE(zero.UpperTriangularInverse());
}

//---------------------------------------------------------------------------------------
// Inverses and their updates
//---------------------------------------------------------------------------------------

TEST_F(MatXTest, InversesMatchTheReference) {
	for (int n = 1; n <= 9; n++) {
		// The list lives as long as the loop, so holding its elements by reference is valid. The
		// second matrix has its large elements off the diagonal and needs row exchanges from n = 2
		// on.
		for (const zxMatX &a : { Dominant(n, n), Permuted(n, n + 20) }) {
			DMat ref;
			ASSERT_TRUE(RefInverse(FromMatX(a), ref));
			zxMatX m;
			m = a;
			EXPECT_TRUE(m.InverseSelf());
			EXPECT_TRUE(Near(m, ref, kTol)) << "InverseSelf, n " << n;
			m = a;
			EXPECT_TRUE(m.Inverse_GaussJordan());
			EXPECT_TRUE(Near(m, ref, kTol)) << "Inverse_GaussJordan, n " << n;
			// The bound scales with the determinant, which grows quickly with n: the matrices with
			// n = 9 have a diagonal near 9, and 9 to the power 9 is about 3.9e8, far beyond what a
			// float resolves to 1e-4.
			EXPECT_NEAR(zxMatXTestAccess::DeterminantGeneric(a), RefDeterminant(FromMatX(a)),
						1e-4 * std::fabs(RefDeterminant(FromMatX(a))));

			zxVecX x(n);
			const zxVecX b = RandomVec(n, 5);
			// Relies on m still holding the inverse from the step above; the solve multiplies that
			// inverse by b.
			m.Inverse_Solve(x, b);
			EXPECT_TRUE(Near(x, RefSolve(FromMatX(a), FromVecX(b)), kTol));
		}
	}
}

TEST_F(MatXTest, SingularAndTinyInverses) {
	zxMatX one(1, 1);
	one[0][0] = 1e-15f;
	EXPECT_FALSE(one.InverseSelf());
	// A refused inverse must leave the element as it was, not scaled or replaced by infinity.
	EXPECT_EQ(one[0][0], 1e-15f);
	zxMatX two = Make2(1e-8f, 0.0f, 0.0f, 1e-8f);
	EXPECT_FALSE(two.InverseSelf()) << "determinant 1e-16 counts as singular";
	EXPECT_EQ(two[0][0], 1e-8f);

	zxMatX gj = Dominant(4, 2);
	for (int j = 0; j < 4; j++) {
		gj[2][j] = 0.0f;
	}
	EXPECT_FALSE(gj.Inverse_GaussJordan());

	zxMatX seven;
	seven.Identity(7, 7);
	EXPECT_FLOAT_EQ(zxMatXTestAccess::DeterminantGeneric(seven), 1.0f);
	// One row exchange flips the sign of the determinant, which shows that the pivoting keeps
	// count of its exchanges.
	seven.SwapRows(2, 5);
	EXPECT_FLOAT_EQ(zxMatXTestAccess::DeterminantGeneric(seven), -1.0f);
	// Column 4 lies in the middle, so elimination does several regular steps before it meets a
	// column without a pivot.
	zxMatX zeroColumn = Dominant(7, 3);
	for (int i = 0; i < 7; i++) {
		zeroColumn[i][4] = 0.0f;
	}
	EXPECT_EQ(zxMatXTestAccess::DeterminantGeneric(zeroColumn), 0.0f);
	zxMatX keep;
	keep = zeroColumn;
	EXPECT_FALSE(keep.InverseSelf());
	EXPECT_TRUE(keep.Compare(zeroColumn, 0.0f)) << "a failed inverse leaves the matrix unchanged";
}

TEST_F(MatXTest, InverseUpdatesMatchTheReference) {
	for (int n = 1; n <= 9; n++) {
		const zxMatX a = Dominant(n, n);
		const DMat ref = FromMatX(a);
		zxMatX inv;
		inv = a;
		ASSERT_TRUE(inv.InverseSelf());
		const zxVecX v = RandomVec(n, 1), w = RandomVec(n, 2);
		DMat expected;

		zxMatX m;
		m = inv;
		EXPECT_TRUE(m.Inverse_UpdateRankOne(v, w, 0.5f));
		RefInverse(RankOneUpdated(ref, v, w, 0.5), expected);
		EXPECT_TRUE(Near(m, expected, kTol)) << "RankOne, n " << n;

		for (int r = 0; r < n; r++) {
			m = inv;
			EXPECT_TRUE(m.Inverse_UpdateRowColumn(v, w, r));
			RefInverse(RowColumnUpdated(ref, v, w, r), expected);
			EXPECT_TRUE(Near(m, expected, kTol)) << "RowColumn, n " << n << " r " << r;

			m = inv;
			// Takes the column and row of the original matrix that are to be removed, not those of
			// the inverse. A caller therefore has to keep the original at hand.
			EXPECT_TRUE(m.Inverse_UpdateDecrement(Column(a, r), Row(a, r), r));
			// Removing the only row leaves an empty matrix, for which there is no reference to
			// compare.
			if (n > 1) {
				RefInverse(Decremented(ref, r), expected);
				EXPECT_TRUE(Near(m, expected, kTol)) << "Decrement, n " << n << " r " << r;
			} else {
				EXPECT_EQ(m.GetNumRows(), 0);
			}
		}

		zxVecX vi = RandomVec(n + 1, 3), wi = RandomVec(n + 1, 4);
		// A new corner larger than the other elements keeps the grown matrix dominant and so
		// invertible. The corner belongs to vi alone, so wi[n] is zero.
		vi[n] = (float)(n + 1);
		wi[n] = 0.0f;
		m = inv;
		EXPECT_TRUE(m.Inverse_UpdateIncrement(vi, wi));
		RefInverse(Incremented(ref, vi, wi), expected);
		EXPECT_TRUE(Near(m, expected, kTol)) << "Increment, n " << n;
		// ... and back.
		const zxMatX grown = [&] {
			zxMatX g;
			g = a;
			g.Update_Increment(vi, wi);
			return g;
		}();
		// Starts from the incremented inverse left in m, and needs the row and column of the grown
		// matrix, because those are what is being taken out.
		EXPECT_TRUE(m.Inverse_UpdateDecrement(Column(grown, n), Row(grown, n), n));
		EXPECT_TRUE(Near(m, FromMatX(inv), kTol)) << "Increment then Decrement, n " << n;
	}
}

TEST_F(MatXTest, InverseRankOneUpdateOfASingularResultFails) {
	zxMatX m;
	m.Identity(3, 3);
	zxVecX e(3), minusE(3);
	e.Zero();
	minusE.Zero();
	e[0] = 1.0f;
	minusE[0] = -1.0f;
	// The identity plus e times -e has a zero at (0, 0). The update divides by 1 + w^T * inverse *
	// v, which here is 1 - 1 = 0, so it must refuse and leave the matrix as it was.
	EXPECT_FALSE(m.Inverse_UpdateRankOne(e, minusE, 1.0f));
	EXPECT_TRUE(m.IsIdentity(0.0f));
}

//---------------------------------------------------------------------------------------
// LU
//---------------------------------------------------------------------------------------

TEST_F(MatXTest, LUFactorSolveAndInverse) {
	for (int n = 1; n <= 9; n++) {
		for (bool pivot : { false, true }) {
			const zxMatX a = pivot ? Permuted(n, n) : Dominant(n, n);
			const DMat ref = FromMatX(a);
			int index[16];
			// A null index asks for factoring without row exchanges, and the same choice has to be
			// passed on to the multiply, solve, inverse and update calls.
			int *idx = pivot ? index : nullptr;
			zxMatX lu;
			lu = a;
			float det = 0.0f;
			ASSERT_TRUE(lu.LU_Factor(idx, &det)) << "n " << n;
			EXPECT_NEAR(det, RefDeterminant(ref), 1e-4 * std::fabs(RefDeterminant(ref)));
			if (pivot) {
				EXPECT_TRUE(IsPermutation(index, n));
			}

			zxMatX m;
			// Undoes the row exchanges recorded in the index, so the result is compared with the
			// original matrix in both cases.
			lu.LU_MultiplyFactors(m, idx);
			EXPECT_TRUE(Near(m, ref, kTol)) << "MultiplyFactors, n " << n << " pivot " << pivot;

			zxMatX L, U;
			lu.LU_UnpackFactors(L, U);
			for (int i = 0; i < n; i++) {
				// L has an implied diagonal of ones that the compact form does not store, since
				// the diagonal positions hold those of U.
				EXPECT_EQ(L[i][i], 1.0f);
				for (int j = i + 1; j < n; j++) {
					EXPECT_EQ(L[i][j], 0.0f);
					EXPECT_EQ(U[j][i], 0.0f);
				}
			}
			// With pivoting L * U is the matrix with its rows exchanged, so the direct comparison
			// holds only without it.
			if (!pivot) {
				EXPECT_TRUE(Near(L * U, ref, kTol));
			}

			const zxVecX b = RandomVec(n, 9);
			zxVecX x(n);
			lu.LU_Solve(x, b, idx);
			EXPECT_TRUE(Near(x, RefSolve(ref, FromVecX(b)), kTol)) << "Solve, n " << n;

			zxMatX inv;
			lu.LU_Inverse(inv, idx);
			DMat refInv;
			RefInverse(ref, refInv);
			EXPECT_TRUE(Near(inv, refInv, kTol)) << "Inverse, n " << n;
		}
	}
}

TEST_F(MatXTest, LUFactorEdgeCases) {
	zxMatX m = Make2(0, 1, 1, 0);
	int index[4];
	float det = 0.0f;
	EXPECT_TRUE(m.LU_Factor(index, &det));
	// The zero at (0, 0) forces the two rows to change places, which the index shows as (1, 0) and
	// the determinant as one change of sign. Without an index the same matrix has no usable first
	// pivot and must be refused.
	EXPECT_EQ(index[0], 1);
	EXPECT_EQ(index[1], 0);
	EXPECT_EQ(det, -1.0f);
	m = Make2(0, 1, 1, 0);
	EXPECT_FALSE(m.LU_Factor(nullptr));

	zxMatX empty;
	det = 0.0f;
	EXPECT_TRUE(empty.LU_Factor(index, &det));
	// The determinant of an empty matrix is the empty product, 1. It was set to 0 before the call,
	// so the function must have written it.
	EXPECT_EQ(det, 1.0f);

	zxMatX zeroColumn = Dominant(3, 1);
	for (int i = 0; i < 3; i++) {
		zeroColumn[i][1] = 0.0f;
	}
	EXPECT_EQ(zxMatXTestAccess::DeterminantGeneric(zeroColumn), 0.0f);
	EXPECT_FALSE(zeroColumn.LU_Factor(index));
}

TEST_F(MatXTest, LUUpdatesMatchTheUpdatedMatrix) {
	for (int n = 1; n <= 9; n++) {
		for (bool pivot : { false, true }) {
			const zxMatX a = pivot ? Permuted(n, n + 30) : Dominant(n, n + 30);
			const DMat ref = FromMatX(a);
			int index0[16];
			zxMatX lu0;
			lu0 = a;
			ASSERT_TRUE(lu0.LU_Factor(pivot ? index0 : nullptr));
			const zxVecX v = RandomVec(n, 1), w = RandomVec(n, 2);

			// Compares the product of the updated factors, since the factors themselves may differ
			// with the row order. The index is checked against the new size, which is n - 1, n or
			// n + 1 depending on the update.
			auto check = [&](zxMatX &lu, int *idx, const DMat &expected, const char *what, int r) {
				zxMatX m;
				lu.LU_MultiplyFactors(m, idx);
				EXPECT_TRUE(Near(m, expected, 1e-3)) << what << ", n " << n << " pivot " << pivot << " r " << r;
				if (idx != nullptr) {
					EXPECT_TRUE(IsPermutation(idx, m.GetNumRows())) << what;
				}
			};

			int index[16];
			zxMatX lu;
			lu = lu0;
			std::memcpy(index, index0, sizeof(index));
			EXPECT_TRUE(lu.LU_UpdateRankOne(v, w, 0.5f, pivot ? index : nullptr));
			check(lu, pivot ? index : nullptr, RankOneUpdated(ref, v, w, 0.5), "RankOne", -1);

			for (int r = 0; r < n; r++) {
				lu = lu0;
				// The updates can change the index as well as the factors, so both are restored
				// from the first factorization before each one.
				std::memcpy(index, index0, sizeof(index));
				EXPECT_TRUE(lu.LU_UpdateRowColumn(v, w, r, pivot ? index : nullptr));
				check(lu, pivot ? index : nullptr, RowColumnUpdated(ref, v, w, r), "RowColumn", r);

				if (n > 1) {
					lu = lu0;
					std::memcpy(index, index0, sizeof(index));
					// With pivoting, position r of the factors holds the row of a that index0[r]
					// names, and the decrement needs that row in addition to row r itself. Without
					// pivoting the two are the same row.
					const zxVecX u = Row(a, pivot ? index0[r] : r);
					EXPECT_TRUE(lu.LU_UpdateDecrement(Column(a, r), Row(a, r), u, r, pivot ? index : nullptr));
					check(lu, pivot ? index : nullptr, Decremented(ref, r), "Decrement", r);
				}
			}

			// wi has just n elements here because the corner of the grown matrix comes from vi[n].
			zxVecX vi = RandomVec(n + 1, 3), wi = RandomVec(n, 4);
			vi[n] = (float)(n + 1);
			lu = lu0;
			std::memcpy(index, index0, sizeof(index));
			EXPECT_TRUE(lu.LU_UpdateIncrement(vi, wi, pivot ? index : nullptr));
			check(lu, pivot ? index : nullptr, Incremented(ref, vi, wi), "Increment", -1);
		}
	}
}

//---------------------------------------------------------------------------------------
// QR
//---------------------------------------------------------------------------------------

TEST_F(MatXTest, QRFactorSolveAndInverse) {
	for (int n = 1; n <= 9; n++) {
		const zxMatX a = Permuted(n, n + 40);
		const DMat ref = FromMatX(a);
		zxMatX qr;
		// The compact form spreads the factors over qr, c and d, so later calls need all three
		// from the same factorization.
		qr = a;
		zxVecX c(n), d(n);
		ASSERT_TRUE(qr.QR_Factor(c, d));

		zxMatX m(n, n);
		qr.QR_MultiplyFactors(m, c, d);
		EXPECT_TRUE(Near(m, ref, kTol)) << "MultiplyFactors, n " << n;
		zxMatX Q, R;
		qr.QR_UnpackFactors(Q, R, c, d);
		EXPECT_TRUE(Near(Q * R, ref, kTol)) << "Q * R, n " << n;
		EXPECT_TRUE(Near(Q * Q.Transpose(), DMat::Identity(n), kTol));
		for (int i = 0; i < n; i++) {
			for (int j = 0; j < i; j++) {
				EXPECT_EQ(R[i][j], 0.0f);
			}
		}

		const zxVecX b = RandomVec(n, 11);
		const std::vector<double> x0 = RefSolve(ref, FromVecX(b));
		zxVecX x(n);
		qr.QR_Solve(x, b, c, d);
		EXPECT_TRUE(Near(x, x0, kTol)) << "compact Solve, n " << n;
		// The explicit form calls the solver on Q and passes R; it must give the same solution as
		// the compact form.
		Q.QR_Solve(x, b, R);
		EXPECT_TRUE(Near(x, x0, kTol)) << "explicit Solve, n " << n;

		zxMatX inv;
		qr.QR_Inverse(inv, c, d);
		DMat refInv;
		RefInverse(ref, refInv);
		EXPECT_TRUE(Near(inv, refInv, kTol)) << "Inverse, n " << n;
	}
}

TEST_F(MatXTest, QRFactorOfASingularMatrix) {
	zxMatX a = Dominant(4, 5);
	for (int i = 0; i < 4; i++) {
		a[i][0] = 0.0f;
	}
	zxVecX c(4), d(4);
	// The 5 is a marker: finding zeros afterwards shows that the factorization recorded the empty
	// column in both vectors.
	c[0] = d[0] = 5.0f;
	EXPECT_FALSE(a.QR_Factor(c, d));
	EXPECT_EQ(c[0], 0.0f);
	EXPECT_EQ(d[0], 0.0f);
}

TEST_F(MatXTest, QRRotateAndPythag) {
	zxMatX q, r;
	q.Identity(2, 2);
	r.Identity(2, 2);
	zxMatXTestAccess::QR_Rotate(q, r, 0, 0.0f, -2.0f);
	// c = 0, s = -1: R rows become (0, 1), (-1, 0); Q columns likewise.
	EXPECT_EQ(r[0][0], 0.0f);
	EXPECT_EQ(r[0][1], 1.0f);
	EXPECT_EQ(r[1][0], -1.0f);
	EXPECT_EQ(q[0][0], 0.0f);
	EXPECT_EQ(q[0][1], -1.0f);
	// The rotation applied to the rows of R is undone by the one applied to the columns of Q: (0,
	// -1; 1, 0) times (0, 1; -1, 0) is the identity.
	EXPECT_TRUE(Near(q * r, DMat::Identity(2), 0.0));

	zxMatX any;
	EXPECT_EQ(zxMatXTestAccess::Pythag(any, 0.0f, 0.0f), 0.0f);
	EXPECT_NEAR(zxMatXTestAccess::Pythag(any, 3.0f, 4.0f), 5.0f, 1e-6);
	EXPECT_NEAR(zxMatXTestAccess::Pythag(any, -4.0f, 3.0f), 5.0f, 1e-6);
	// The squares would be near 1e61, beyond the float range of about 3.4e38. Taking out the
	// larger value avoids them: 4e30 * sqrt(1 + 0.75 * 0.75) = 5e30.
	EXPECT_NEAR(zxMatXTestAccess::Pythag(any, 3e30f, 4e30f), 5e30f, 1e24) << "no intermediate overflow";
}

TEST_F(MatXTest, QRUpdatesMatchTheUpdatedMatrix) {
	for (int n = 1; n <= 9; n++) {
		const zxMatX a = Permuted(n, n + 50);
		const DMat ref = FromMatX(a);
		zxVecX c(n + 1), d(n + 1);
		zxMatX qr;
		qr = a;
		qr.QR_Factor(c, d);
		zxMatX Q0, R0;
		qr.QR_UnpackFactors(Q0, R0, c, d);
		const zxVecX v = RandomVec(n, 1), w = RandomVec(n, 2);

		// Three conditions together make a valid result: the product is the updated matrix, Q is
		// still orthogonal, and R is still upper triangular. R is held to a tolerance, not to
		// exact zeros.
		auto check = [&](const zxMatX &Q, const zxMatX &R, const DMat &expected, const char *what, int r) {
			EXPECT_TRUE(Near(Q * R, expected, 1e-3)) << what << ", n " << n << " r " << r;
			EXPECT_TRUE(Near(Q * Q.Transpose(), DMat::Identity(Q.GetNumRows()), 1e-3)) << what << " Q orthogonal";
			for (int i = 0; i < R.GetNumRows(); i++) {
				for (int j = 0; j < i; j++) {
					EXPECT_NEAR(R[i][j], 0.0f, 1e-4) << what << " R triangular";
				}
			}
		};

		zxMatX Q, R;
		// Both factors are restored together; an update changes the two of them, and a mixed pair
		// would no longer multiply to the original.
		Q = Q0;
		R = R0;
		EXPECT_TRUE(Q.QR_UpdateRankOne(R, v, w, 0.5f));
		check(Q, R, RankOneUpdated(ref, v, w, 0.5), "RankOne", -1);

		for (int r = 0; r < n; r++) {
			Q = Q0;
			R = R0;
			EXPECT_TRUE(Q.QR_UpdateRowColumn(R, v, w, r));
			check(Q, R, RowColumnUpdated(ref, v, w, r), "RowColumn", r);
			if (n > 1) {
				Q = Q0;
				R = R0;
				EXPECT_TRUE(Q.QR_UpdateDecrement(R, Column(a, r), Row(a, r), r));
				check(Q, R, Decremented(ref, r), "Decrement", r);
			}
		}

		zxVecX vi = RandomVec(n + 1, 3), wi = RandomVec(n + 1, 4);
		vi[n] = (float)(n + 1);
		wi[n] = 0.0f;
		Q = Q0;
		R = R0;
		EXPECT_TRUE(Q.QR_UpdateIncrement(R, vi, wi));
		check(Q, R, Incremented(ref, vi, wi), "Increment", -1);
	}
}

TEST_F(MatXTest, QRRankOneUpdateToASingularMatrixStillSucceeds) {
	zxMatX Q, R;
	Q.Identity(3, 3);
	R.Identity(3, 3);
	zxVecX e(3), minusE(3);
	e.Zero();
	minusE.Zero();
	e[1] = 1.0f;
	minusE[1] = -1.0f;
	// The result has a zero at (1, 1) and no inverse, but a QR factorization exists for singular
	// matrices too, so this succeeds where the same kind of update of an inverse has to fail.
	EXPECT_TRUE(Q.QR_UpdateRankOne(R, e, minusE, 1.0f));
	DMat expected = DMat::Identity(3);
	expected(1, 1) = 0.0;
	EXPECT_TRUE(Near(Q * R, expected, 1e-6));
}

//---------------------------------------------------------------------------------------
// SVD
//---------------------------------------------------------------------------------------

TEST_F(MatXTest, SVDFactorMatchesTheReference) {
	struct Shape {
		int rows;
		int cols;
	};
	std::vector<Shape> shapes;
	for (int n = 1; n <= 9; n++) {
		shapes.push_back({ n, n });
	}
	shapes.push_back({ 7, 4 });
	shapes.push_back({ 9, 2 });
	for (const Shape &s : shapes) {
		zxMatX a;
		a.Random(s.rows, s.cols, s.rows * 10 + s.cols, -1.0f, 1.0f);
		const DMat ref = FromMatX(a);
		zxMatX U;
		// The factorization replaces its object with U, so it runs on a copy and a stays
		// available.
		U = a;
		zxVecX w;
		zxMatX V;
		ASSERT_TRUE(U.SVD_Factor(w, V)) << s.rows << "x" << s.cols;
		ASSERT_EQ(w.GetSize(), s.cols);
		for (int i = 0; i < s.cols; i++) {
			EXPECT_GE(w[i], 0.0f);
		}
		zxMatX W;
		W.Diag(w);
		EXPECT_TRUE(Near(U * W * V.Transpose(), ref, kTol)) << s.rows << "x" << s.cols;
		// For a tall matrix U has only s.cols columns, so its columns are orthonormal but U * U^T
		// is not the identity; the product has to be taken this way round.
		EXPECT_TRUE(Near(U.Transpose() * U, DMat::Identity(s.cols), kTol));
		EXPECT_TRUE(Near(V.Transpose() * V, DMat::Identity(s.cols), kTol));
		zxMatX m;
		U.SVD_MultiplyFactors(m, w, V);
		EXPECT_TRUE(Near(m, ref, kTol));

		// Singular values are the square roots of the eigenvalues of A^T A.
		const std::vector<double> ev = RefSymmetricEigenValues(Mul(Transpose(ref), ref));
		std::vector<double> sv = FromVecX(w);
		// Sorted like the reference, because the order of the singular values is not part of what
		// is tested.
		std::sort(sv.begin(), sv.end());
		for (int i = 0; i < s.cols; i++) {
			// Rounding can make an eigenvalue of A^T * A that should be zero slightly negative;
			// the clamp keeps the square root from giving a NaN.
			EXPECT_NEAR(sv[(size_t)i], std::sqrt(std::max(ev[(size_t)i], 0.0)), 1e-4);
		}

		// The reference solver handles square matrices only. The bound is wider than elsewhere
		// because these matrices are plain random ones without a dominant diagonal.
		if (s.rows == s.cols) {
			const zxVecX b = RandomVec(s.rows, 12);
			zxVecX x(s.cols);
			U.SVD_Solve(x, b, w, V);
			EXPECT_TRUE(Near(x, RefSolve(ref, FromVecX(b)), 1e-3));
			zxMatX inv(s.cols, s.cols);
			U.SVD_Inverse(inv, w, V);
			DMat refInv;
			RefInverse(ref, refInv);
			EXPECT_TRUE(Near(inv, refInv, 1e-3));
		}
	}
}

TEST_F(MatXTest, SVDOfWideSingularAndIllConditionedMatrices) {
	// More columns than rows: refused, nothing touched.
	zxMatX wide;
	wide.Random(3, 4, 1);
	const zxMatX wideCopy(wide);
	zxVecX w(2);
	// Sentinel values and a size of 2 that a real factorization of this matrix would replace, so
	// any write to w or V shows.
	w[0] = 7.0f;
	zxMatX V(2, 2);
	V[0][0] = 7.0f;
	EXPECT_FALSE(wide.SVD_Factor(w, V));
	EXPECT_TRUE(wide.Compare(wideCopy, 0.0f));
	EXPECT_EQ(w.GetSize(), 2);
	EXPECT_EQ(w[0], 7.0f);
	EXPECT_EQ(V[0][0], 7.0f);

	// Two equal rows: the zero singular value is left out of solve and inverse.
	zxMatX a;
	a.Random(4, 4, 2, -1.0f, 1.0f);
	for (int j = 0; j < 4; j++) {
		a[3][j] = a[1][j];
	}
	const DMat ref = FromMatX(a);
	zxMatX U;
	U = a;
	ASSERT_TRUE(U.SVD_Factor(w, V));
	int small = 0;
	for (int i = 0; i < 4; i++) {
		// The comparison adds 1 when true. Four rows with two of them equal have rank 3, so
		// exactly one singular value is expected near zero.
		small += w[i] < 1e-5f;
	}
	EXPECT_EQ(small, 1);
	zxMatX W;
	W.Diag(w);
	EXPECT_TRUE(Near(U * W * V.Transpose(), ref, kTol));
	zxMatX pinv(4, 4);
	U.SVD_Inverse(pinv, w, V);
	for (int i = 0; i < 16; i++) {
		ASSERT_TRUE(std::isfinite(pinv.ToFloatPtr()[i]));
	}
	// A * A+ * A = A for the pseudo-inverse when the tiny value was a true zero.
	if (small == 1 && *std::min_element(w.ToFloatPtr(), w.ToFloatPtr() + 4) < zxMath::FLT_EPSILON) {
		// This identity holds only if the tiny singular value was dropped. Had it stayed in, its
		// large reciprocal would enter the inverse, so the check is made only when the value is
		// below the float epsilon.
		EXPECT_TRUE(Near(a * pinv * a, ref, 1e-3));
	}
	zxVecX x(4);
	U.SVD_Solve(x, Column(a, 0), w, V);
	for (int i = 0; i < 4; i++) {
		EXPECT_TRUE(std::isfinite(x[i]));
	}

	// Hilbert matrix (condition about 1.5e7): the factors still rebuild it.
	zxMatX h(6, 6);
	for (int i = 0; i < 6; i++) {
		for (int j = 0; j < 6; j++) {
			h[i][j] = 1.0f / (float)(i + j + 1);
		}
	}
	// Only the product is checked. With such a condition number an inverse would lose nearly all
	// float digits, while the factors still reproduce the matrix.
	U = h;
	ASSERT_TRUE(U.SVD_Factor(w, V));
	W.Diag(w);
	EXPECT_TRUE(Near(U * W * V.Transpose(), FromMatX(h), kTol));
}

//---------------------------------------------------------------------------------------
// Cholesky and LDLT
//---------------------------------------------------------------------------------------

TEST_F(MatXTest, CholeskyAndLDLTFactorSolveAndInverse) {
	for (int n = 1; n <= 9; n++) {
		const zxMatX a = SymmetricPD(n, n);
		const DMat ref = FromMatX(a);
		DMat refInv;
		RefInverse(ref, refInv);
		const zxVecX b = RandomVec(n, 13);
		const std::vector<double> x0 = RefSolve(ref, FromVecX(b));
		zxVecX x(n);
		zxMatX m, inv;

		zxMatX ch;
		ch = a;
		ASSERT_TRUE(ch.Cholesky_Factor());
		for (int i = 0; i < n; i++) {
			EXPECT_GT(ch[i][i], 0.0f);
			for (int j = i + 1; j < n; j++) {
				// The factor is written to the lower triangle and the diagonal; what is above
				// still holds the input and is not part of the factor.
				EXPECT_EQ(ch[i][j], a[i][j]) << "upper triangle untouched";
			}
		}
		ch.Cholesky_MultiplyFactors(m);
		EXPECT_TRUE(Near(m, ref, kTol)) << "Cholesky, n " << n;
		// Rebuilds the matrix from the lower triangle in double precision, independent of the
		// library's own multiply.
		EXPECT_TRUE(Near(Mul(LowerTriangle(ch), Transpose(LowerTriangle(ch))), ref, kTol));
		ch.Cholesky_Solve(x, b);
		EXPECT_TRUE(Near(x, x0, kTol));
		ch.Cholesky_Inverse(inv);
		EXPECT_TRUE(Near(inv, refInv, kTol));

		zxMatX ld;
		ld = a;
		ASSERT_TRUE(ld.LDLT_Factor());
		ld.LDLT_MultiplyFactors(m);
		EXPECT_TRUE(Near(m, ref, kTol)) << "LDLT, n " << n;
		zxMatX L, D;
		ld.LDLT_UnpackFactors(L, D);
		EXPECT_TRUE(Near(L * D * L.Transpose(), ref, kTol));
		ld.LDLT_Solve(x, b);
		EXPECT_TRUE(Near(x, x0, kTol));
		ld.LDLT_Inverse(inv);
		EXPECT_TRUE(Near(inv, refInv, kTol));
	}
}

TEST_F(MatXTest, CholeskyAndLDLTEdgeCases) {
	zxMatX four(1, 1);
	four[0][0] = 4.0f;
	EXPECT_TRUE(four.Cholesky_Factor());
	EXPECT_NEAR(four[0][0], 2.0f, 1e-6);

	EXPECT_FALSE(Make2(0, 1, 1, 2).Cholesky_Factor());
	EXPECT_FALSE(Make2(-1, 0, 0, 2).Cholesky_Factor());
	// The first column gives L(1, 0) = 2, which leaves 1 - 2 * 2 = -3 under the square root of the
	// second diagonal element.
	EXPECT_FALSE(Make2(1, 2, 2, 1).Cholesky_Factor());

	zxMatX indefinite = Make2(1, 2, 2, 1);
	EXPECT_TRUE(indefinite.LDLT_Factor());
	EXPECT_FLOAT_EQ(indefinite[0][0], 1.0f);
	// The same matrix works without square roots: D is 1 and -3 and L(1, 0) is 2, since 1 - 2 * 2
	// * 1 = -3. Only a zero pivot, as in the exchange matrix below, stops the factorization.
	EXPECT_FLOAT_EQ(indefinite[1][1], -3.0f);
	EXPECT_FLOAT_EQ(indefinite[1][0], 2.0f);
	EXPECT_FALSE(Make2(0, 1, 1, 0).LDLT_Factor());

	zxMatX one(1, 1);
	one[0][0] = 2.0f;
	zxVecX v(1);
	v[0] = -2.0f;
	EXPECT_TRUE(one.LDLT_UpdateRowColumn(v, 0));
	// The update adds -2 to the single element 2. A zero in the last position of D divides
	// nothing, so the update still reports success.
	EXPECT_EQ(one[0][0], 0.0f);
}

// Every update leaves L * L^T (or L * D * L^T) equal to the updated matrix, whatever the
// strictly upper triangle of the factor holds.
TEST_F(MatXTest, CholeskyAndLDLTUpdatesMatchTheUpdatedMatrix) {
	for (int n = 1; n <= 9; n++) {
		const zxMatX a = SymmetricPD(n, n + 60);
		const DMat ref = FromMatX(a);
		for (bool ldlt : { false, true }) {
			zxMatX f0;
			f0 = a;
			ASSERT_TRUE(ldlt ? f0.LDLT_Factor() : f0.Cholesky_Factor());
			for (int i = 0; i < n; i++) {
				for (int j = i + 1; j < n; j++) {
					// An update that read above the diagonal would pull this large value into its
					// result and miss the reference by far.
					f0[i][j] = 1234.0f; // garbage above the diagonal
				}
			}
			auto product = [&](const zxMatX &f) {
				zxMatX m;
				if (ldlt) {
					f.LDLT_MultiplyFactors(m);
				} else {
					f.Cholesky_MultiplyFactors(m);
				}
				return m;
			};
			const char *name = ldlt ? "LDLT" : "Cholesky";

			zxMatX f;
			const zxVecX v = RandomVec(n, 1);
			f = f0;
			EXPECT_TRUE(ldlt ? f.LDLT_UpdateRankOne(v, 0.5f, 0) : f.Cholesky_UpdateRankOne(v, 0.5f, 0));
			EXPECT_TRUE(Near(product(f), RankOneUpdated(ref, v, v, 0.5), kTol)) << name << " RankOne, n " << n;

			for (int r = 0; r < n; r++) {
				// The small range keeps the changed matrix positive definite. The update shifts an
				// eigenvalue by at most 2 * 0.2 * sqrt(n), which is below n, the lower bound that
				// SymmetricPD gives.
				zxVecX u = RandomVec(n, r + 7, -0.2f, 0.2f);
				f = f0;
				EXPECT_TRUE(ldlt ? f.LDLT_UpdateRowColumn(u, r) : f.Cholesky_UpdateRowColumn(u, r));
				DMat expected = ref;
				for (int i = 0; i < n; i++) {
					if (i != r) {
						expected(i, r) += u[i];
						expected(r, i) += u[i];
					}
				}
				expected(r, r) += u[r];
				EXPECT_TRUE(Near(product(f), expected, 1e-3)) << name << " RowColumn, n " << n << " r " << r;

				if (n > 1) {
					f = f0;
					EXPECT_TRUE(ldlt ? f.LDLT_UpdateDecrement(Row(a, r), r) : f.Cholesky_UpdateDecrement(Row(a, r), r));
					EXPECT_TRUE(Near(product(f), Decremented(ref, r), 1e-3)) << name << " Decrement, n " << n << " r " << r;
				}
			}

			// Grow with the last row of a larger positive definite matrix.
			const zxMatX big = SymmetricPD(n + 1, n + 70);
			zxMatX sub;
			sub.SquareSubMatrix(big, n);
			f = sub;
			ASSERT_TRUE(ldlt ? f.LDLT_Factor() : f.Cholesky_Factor());
			EXPECT_TRUE(ldlt ? f.LDLT_UpdateIncrement(Row(big, n)) : f.Cholesky_UpdateIncrement(Row(big, n)));
			EXPECT_TRUE(Near(product(f), FromMatX(big), kTol)) << name << " Increment, n " << n;
		}
	}
}

TEST_F(MatXTest, FailedCholeskyDecrementKeepsTheSize) {
	const zxMatX a = SymmetricPD(4, 3);
	zxMatX f;
	f = a;
	ASSERT_TRUE(f.Cholesky_Factor());
	// Twice row 1 turns the diagonal element into 1 - a(1, 1) < 0.
	zxVecX wrong = Row(a, 1);
	wrong *= 2.0f;
	// With the right row the diagonal element would become a - a + 1 = 1. Doubling the row gives 1
	// - a, so the failure depends on a being greater than 1, which is asserted here.
	ASSERT_GT(a[1][1], 1.0f);
	EXPECT_FALSE(f.Cholesky_UpdateDecrement(wrong, 1));
	EXPECT_EQ(f.GetNumRows(), 4);
}

//---------------------------------------------------------------------------------------
// Tridiagonal and eigen solvers
//---------------------------------------------------------------------------------------

TEST_F(MatXTest, TriDiagonalSolveAndInverse) {
	zxMatX two = Make2(5, 6, 7, 8);
	two.TriDiagonal_ClearTriangles();
	// In a 2 x 2 matrix all elements lie within the three diagonals, so nothing may be cleared.
	EXPECT_TRUE(two.Compare(Make2(5, 6, 7, 8), 0.0f));
	zxMatX six;
	// Values drawn from 1 to 2 cannot be zero, so a zero found below can only come from the
	// clearing.
	six.Random(6, 6, 4, 1.0f, 2.0f);
	six.TriDiagonal_ClearTriangles();
	for (int i = 0; i < 6; i++) {
		for (int j = 0; j < 6; j++) {
			EXPECT_EQ(six[i][j] != 0.0f, std::abs(i - j) <= 1) << i << ", " << j;
		}
	}

	zxVecX x(2), b(2);
	b[0] = b[1] = 3.0f;
	// The matrix is invertible, but the solver does not exchange rows, so a zero first pivot has
	// to be reported. For (2, 1; 1, 2) with right side (3, 3) the solution is (1, 1).
	EXPECT_FALSE(Make2(0, 1, 1, 0).TriDiagonal_Solve(x, b));
	EXPECT_TRUE(Make2(2, 1, 1, 2).TriDiagonal_Solve(x, b));
	EXPECT_NEAR(x[0], 1.0f, 1e-6);
	EXPECT_NEAR(x[1], 1.0f, 1e-6);

	for (int n = 1; n <= 9; n++) {
		zxMatX t = Dominant(n, n + 80);
		t.TriDiagonal_ClearTriangles();
		const DMat ref = FromMatX(t);
		const zxVecX rhs = RandomVec(n, 14);
		zxVecX y(n);
		EXPECT_TRUE(t.TriDiagonal_Solve(y, rhs));
		EXPECT_TRUE(Near(y, RefSolve(ref, FromVecX(rhs)), kTol)) << "n " << n;
		zxMatX inv;
		t.TriDiagonal_Inverse(inv);
		DMat refInv;
		RefInverse(ref, refInv);
		EXPECT_TRUE(Near(inv, refInv, kTol)) << "n " << n;
	}
}

// A * V = V * diag(lambda), V orthogonal, eigenvalues as the Jacobi reference.
void CheckSymmetricEigen(const zxMatX &a, const zxMatX &V, const zxVecX &lambda, const char *what, int n) {
	const DMat ref = FromMatX(a);
	DMat vd = FromMatX(V);
	for (int i = 0; i < n; i++) {
		for (int j = 0; j < n; j++) {
			// Scales column j by its eigenvalue, which is V * diag(lambda) without building the
			// diagonal matrix.
			vd(i, j) *= lambda[j];
		}
	}
	EXPECT_TRUE(Near(a * V, vd, kTol)) << what << ", n " << n;
	EXPECT_TRUE(Near(V.Transpose() * V, DMat::Identity(n), kTol)) << what << ", n " << n;
	// Only a copy is sorted. lambda itself must keep its order, because each value belongs to the
	// column of V with the same index.
	std::vector<double> got = FromVecX(lambda);
	std::sort(got.begin(), got.end());
	const std::vector<double> expected = RefSymmetricEigenValues(ref);
	for (int i = 0; i < n; i++) {
		EXPECT_NEAR(got[(size_t)i], expected[(size_t)i], kTol * (1.0 + std::fabs(expected[(size_t)i]))) << what;
	}
}

TEST_F(MatXTest, SymmetricEigenSolversMatchJacobi) {
	for (int n = 1; n <= 9; n++) {
		zxMatX a;
		a.Random(n, n, n + 90, -1.0f, 1.0f);
		zxMatX sym(n, n);
		for (int i = 0; i < n; i++) {
			for (int j = 0; j < n; j++) {
				// Averaging with the transpose gives a symmetric matrix with real eigenvalues,
				// exactly symmetric since both elements are computed from the same sum.
				sym[i][j] = 0.5f * (a[i][j] + a[j][i]);
			}
		}
		zxMatX V;
		zxVecX lambda;
		V = sym;
		EXPECT_TRUE(V.Eigen_SolveSymmetric(lambda));
		CheckSymmetricEigen(sym, V, lambda, "Eigen_SolveSymmetric", n);

		zxMatX tri;
		tri = sym;
		tri.TriDiagonal_ClearTriangles();
		V = tri;
		EXPECT_TRUE(V.Eigen_SolveSymmetricTriDiagonal(lambda));
		CheckSymmetricEigen(tri, V, lambda, "Eigen_SolveSymmetricTriDiagonal", n);

		zxVecX im;
		V = sym;
		EXPECT_TRUE(V.Eigen_Solve(lambda, im));
		for (int i = 0; i < n; i++) {
			// Symmetric input has real eigenvalues, and the general solver must report the
			// imaginary parts as exact zeros.
			EXPECT_EQ(im[i], 0.0f);
		}
		zxMatX Vn;
		Vn = V;
		for (int j = 0; j < n; j++) {
			// The general solver does not promise unit vectors, while the check expects an
			// orthonormal V, so each column is divided by its length in a separate copy.
			double len = 0.0;
			for (int i = 0; i < n; i++) {
				len += (double)V[i][j] * V[i][j];
			}
			for (int i = 0; i < n; i++) {
				Vn[i][j] = (float)(V[i][j] / std::sqrt(len));
			}
		}
		CheckSymmetricEigen(sym, Vn, lambda, "Eigen_Solve", n);

		// Sorts the values and moves the columns of V along with them. The unit vectors are then
		// computed again, since the earlier copy has the old column order, and the full check
		// shows that values and vectors still match.
		V.Eigen_SortIncreasing(lambda);
		for (int i = 1; i < n; i++) {
			EXPECT_LE(lambda[i - 1], lambda[i]);
		}
		for (int j = 0; j < n; j++) {
			double len = 0.0;
			for (int i = 0; i < n; i++) {
				len += (double)V[i][j] * V[i][j];
			}
			for (int i = 0; i < n; i++) {
				Vn[i][j] = (float)(V[i][j] / std::sqrt(len));
			}
		}
		CheckSymmetricEigen(sym, Vn, lambda, "Eigen_SortIncreasing", n);
		V.Eigen_SortDecreasing(lambda);
		for (int i = 1; i < n; i++) {
			EXPECT_GE(lambda[i - 1], lambda[i]);
		}
	}
}

// General matrices built as S * B * S^-1 with a known block-diagonal B: real values and
// complex pairs, with A * V = V * D for the returned quasi-diagonal D.
TEST_F(MatXTest, GeneralEigenSolverFindsKnownEigenValues) {
	struct Case {
		// One entry per eigenvalue. A complex pair takes two neighbouring entries with the same
		// real part, the positive imaginary part first.
		std::vector<float> real;
		std::vector<float> imag; // > 0 marks the first of a pair
	};
	const Case cases[] = {
		{ { 2.0f }, { 0.0f } },
		{ { 1.0f, -3.0f }, { 0.0f, 0.0f } },
		{ { 0.5f, 0.5f }, { 2.0f, -2.0f } },
		{ { 1.0f, 2.0f, 2.0f, -1.5f }, { 0.0f, 1.0f, -1.0f, 0.0f } },
		{ { 3.0f, -1.0f, -1.0f, 0.25f, 0.25f, 4.0f }, { 0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 0.0f } },
		{ { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, -2.0f, -2.0f }, { 0, 0, 0, 0, 0, 0, 0, 3.0f, -3.0f } },
	};
	for (const Case &k : cases) {
		const int n = (int)k.real.size();
		DMat B(n, n);
		for (int i = 0; i < n; i++) {
			B(i, i) = k.real[(size_t)i];
			// Only the first of a pair writes the block, which is why i + 1 stays in range. The
			// block (re, im; -im, re) has the eigenvalues re + im * i and re - im * i, so 0.5 and
			// 2 give 0.5 + 2i and 0.5 - 2i.
			if (k.imag[(size_t)i] > 0.0f) {
				B(i, i + 1) = k.imag[(size_t)i];
				B(i + 1, i) = -k.imag[(size_t)i];
			}
		}
		zxMatX s = Dominant(n, n + 100);
		DMat S = FromMatX(s), Sinv;
		ASSERT_TRUE(RefInverse(S, Sinv));
		// A similarity transform keeps the eigenvalues of B while filling the whole matrix. It is
		// formed in double precision and rounded to float only at the end.
		const DMat A = Mul(Mul(S, B), Sinv);
		zxMatX a(n, n);
		for (int i = 0; i < n; i++) {
			for (int j = 0; j < n; j++) {
				a[i][j] = (float)A(i, j);
			}
		}
		zxMatX V;
		V = a;
		zxVecX re, im;
		ASSERT_TRUE(V.Eigen_Solve(re, im));

		// Every expected value is found once.
		std::vector<bool> used((size_t)n, false);
		for (int i = 0; i < n; i++) {
			int found = -1;
			for (int j = 0; j < n; j++) {
				// The solver may return the values in any order. Marking matches as used stops one
				// result from serving two equal expectations, and the sign of the imaginary part
				// is left to the pair check below.
				if (!used[(size_t)j] && std::fabs(re[j] - k.real[(size_t)i]) < 1e-3 &&
					std::fabs(std::fabs(im[j]) - std::fabs(k.imag[(size_t)i])) < 1e-3 &&
					(k.imag[(size_t)i] == 0.0f) == (im[j] == 0.0f)) {
					found = j;
					break;
				}
			}
			EXPECT_GE(found, 0) << "eigenvalue " << k.real[(size_t)i] << " + " << k.imag[(size_t)i] << "i, n " << n;
			if (found >= 0) {
				used[(size_t)found] = true;
			}
		}
		// Pairs: +y then -y at consecutive indexes.
		for (int j = 0; j < n; j++) {
			if (im[j] > 0.0f) {
				ASSERT_LT(j + 1, n);
				EXPECT_EQ(re[j], re[j + 1]);
				EXPECT_EQ(im[j], -im[j + 1]);
			}
		}
		DMat D(n, n);
		for (int j = 0; j < n; j++) {
			// For a pair, columns j and j + 1 of V hold the real part x and the imaginary part y
			// of one vector. A * x = re * x - im * y and A * y = im * x + re * y, which is exactly
			// V times this block.
			D(j, j) = re[j];
			if (im[j] > 0.0f) {
				D(j, j + 1) = im[j];
				D(j + 1, j) = -im[j];
			}
		}
		const DMat v = FromMatX(V);
		const DMat av = Mul(A, v), vd = Mul(v, D);
		// The vectors are not normalized, so the allowed error grows with the largest element of
		// V.
		double scale = 0.0;
		for (double e : v.a) {
			scale = std::max(scale, std::fabs(e));
		}
		for (size_t i = 0; i < av.a.size(); i++) {
			EXPECT_NEAR(av.a[i], vd.a[i], 1e-3 * (1.0 + scale)) << "A * V = V * D, n " << n;
		}
	}
}

TEST_F(MatXTest, EigenSolverEdgeCases) {
	zxMatX rot = Make2(0, -1, 1, 0);
	zxVecX re, im;
	EXPECT_TRUE(rot.Eigen_Solve(re, im));
	EXPECT_NEAR(re[0], 0.0f, 1e-6);
	EXPECT_NEAR(re[1], 0.0f, 1e-6);
	EXPECT_NEAR(im[0], 1.0f, 1e-6);
	EXPECT_NEAR(im[1], -1.0f, 1e-6);

	zxMatX zero;
	zero.Zero(3, 3);
	// The zero matrix is reported as a failure, but the outputs are still defined: identity
	// vectors and zero eigenvalues.
	EXPECT_FALSE(zero.Eigen_Solve(re, im));
	EXPECT_TRUE(zero.IsIdentity(0.0f));
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(re[i], 0.0f);
		EXPECT_EQ(im[i], 0.0f);
	}

	zxMatX empty;
	EXPECT_FALSE(empty.Eigen_Solve(re, im));

	// Not-a-number input ends instead of iterating for ever.
	zxMatX nan = Make2(1, 2, 3, 4);
	nan[0][1] = std::nanf("");
	// No result is checked here or for the huge values below; getting past the call is the test.
	nan.Eigen_Solve(re, im);
	zxMatX inf = Make2(1, 2, 3, 4);
	inf[1][0] = 1e38f;
	inf[0][1] = -1e38f;
	// Adding 1e38 to 3e38 already exceeds the float maximum of about 3.4e38, so intermediate sums
	// can become infinite although the input is finite.
	inf[0][0] = 3e38f;
	inf[1][1] = 3e38f;
	inf.Eigen_Solve(re, im);

	zxMatX any;
	float cr, ci;
	zxMatXTestAccess::ComplexDivision(any, 1.0f, 0.0f, 1.0f, 1.0f, cr, ci);
	// 1 / (1 + i) is (1 - i) / 2.
	EXPECT_FLOAT_EQ(cr, 0.5f);
	EXPECT_FLOAT_EQ(ci, -0.5f);
	zxMatXTestAccess::ComplexDivision(any, 1.0f, 2.0f, 3.0f, -1.0f, cr, ci);
	EXPECT_FLOAT_EQ(cr, 0.1f); // (1 + 2i) / (3 - i) = 0.1 + 0.7i
	EXPECT_FLOAT_EQ(ci, 0.7f);
}

TEST_F(MatXTest, EigenOnCallerStorageAndSorting) {
	// Room for 3 x 3 elements rounded up to a multiple of four, and likewise four floats for the
	// three eigenvalues.
	alignas(16) float matrix[12];
	alignas(16) float values[4];
	zxMatX m;
	m.SetData(3, 3, matrix);
	m.Zero(3, 3);
	m[0][0] = 3.0f;
	m[1][1] = 1.0f;
	m[2][2] = 2.0f;
	zxVecX lambda;
	lambda.SetData(3, values);
	m.Eigen_SolveSymmetric(lambda);
	m.Eigen_SortIncreasing(lambda);
	EXPECT_EQ(m.ToFloatPtr(), matrix);
	EXPECT_EQ(lambda.ToFloatPtr(), values);
	EXPECT_EQ(m.GetAlloced(), -1);
	EXPECT_EQ(lambda.GetAlloced(), -1);
	// The diagonal 3, 1, 2 sorts to 1, 2, 3, so the columns must be the axes 1, 2 and 0.
	const int axis[3] = { 1, 2, 0 };
	for (int j = 0; j < 3; j++) {
		EXPECT_FLOAT_EQ(values[j], (float)(j + 1));
		for (int i = 0; i < 3; i++) {
			// An eigenvector may come out with either sign, so only the size of the element is
			// compared.
			EXPECT_FLOAT_EQ(std::fabs(m[i][j]), i == axis[j] ? 1.0f : 0.0f);
		}
	}

	// A selection sort with exchanges: [2, 2, 1] moves the first 2 to the end.
	zxMatX cols(1, 3);
	cols[0][0] = 10.0f;
	cols[0][1] = 20.0f;
	cols[0][2] = 30.0f;
	zxMatX sq;
	sq.Identity(3, 3);
	for (int j = 0; j < 3; j++) {
		// The top row labels the columns, so the labels show where each column went.
		sq[0][j] = cols[0][j];
	}
	zxVecX ev(3);
	ev[0] = 2.0f;
	ev[1] = 2.0f;
	ev[2] = 1.0f;
	// The first pass finds 1 at index 2 and exchanges it with index 0, which gives [1, 2, 2] and
	// the labels 30, 20, 10. The remaining values are equal, so no further exchange follows and
	// the two equal values end in reversed order.
	sq.Eigen_SortIncreasing(ev);
	EXPECT_EQ(ev[0], 1.0f);
	EXPECT_EQ(sq[0][0], 30.0f);
	EXPECT_EQ(sq[0][1], 20.0f);
	EXPECT_EQ(sq[0][2], 10.0f);
}

//---------------------------------------------------------------------------------------
// Large working storage and the self-test
//---------------------------------------------------------------------------------------

// Working storage beyond the stack bound comes from the heap: a row swap of 2.5 million
// columns needs a 10 MB buffer, more than the whole stack.
TEST_F(MatXTest, LargeWorkingStorageDoesNotUseTheStack) {
	zxMatX wide(2, 2500000);
	wide[0][0] = 1.0f;
	wide[1][0] = 2.0f;
	// A value in the last column shows that the whole row was exchanged and not just its
	// beginning.
	wide[0][2499999] = 3.0f;
	wide.SwapRows(0, 1);
	EXPECT_EQ(wide[0][0], 2.0f);
	EXPECT_EQ(wide[1][0], 1.0f);
	EXPECT_EQ(wide[1][2499999], 3.0f);

	const int n = 70; // 4900 floats, above the stack bound
	const zxMatX a = Permuted(n, 3);
	zxMatX inv;
	inv = a;
	ASSERT_TRUE(inv.InverseSelf());
	EXPECT_TRUE(Near(a * inv, DMat::Identity(n), 1e-4));
	inv = a;
	ASSERT_TRUE(inv.Inverse_GaussJordan());
	EXPECT_TRUE(Near(a * inv, DMat::Identity(n), 1e-4));
	const zxMatX spd = SymmetricPD(n, 4);
	EXPECT_TRUE(spd.IsPositiveDefinite(1e-5f));
	EXPECT_TRUE(spd.IsSymmetricPositiveDefinite(1e-3f));
	zxMatX V;
	V = spd;
	zxVecX lambda;
	EXPECT_TRUE(V.Eigen_SolveSymmetric(lambda));
}

TEST_F(MatXTest, SelfTestRunsSilently) {
	zxMatX::Test();
	// Joins the recorded warnings so that a failure shows their text and not only that the list
	// was not empty.
	std::string all;
	for (const std::string &w : TestCommon().warnings) {
		all += w + "\n";
	}
	EXPECT_TRUE(TestCommon().warnings.empty()) << all;
	EXPECT_TRUE(TestCommon().printed.empty());
}

TEST_F(MatXTest, ToStringFormatsEveryElement) {
	zxMatX m = Make2(1.0f, 0.5f, 2.25f, -3.0f);
	// Elements are listed row by row. The argument limits the decimals, and trailing zeros are
	// dropped, so 0.5 is not written as 0.50.
	EXPECT_STREQ(m.ToString(2), "1 0.5 2.25 -3");
	zxVecX v(3);
	v[0] = 1.0f;
	v[1] = 2.0f;
	v[2] = 3.5f;
	EXPECT_STREQ(v.ToString(1), "1 2 3.5");
}

} // namespace
