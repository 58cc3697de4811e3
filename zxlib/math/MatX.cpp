// Variable-size matrix: storage, element operations, tests, inverses, factorizations,
// their updates, tridiagonal and eigen solvers, and the self-test.
//
// Precision: products of two elements are formed in float, sums of products and the work
// scalars of the factorizations are double, results are rounded to float when stored,
// except where a routine notes float arithmetic (Gauss-Jordan, the rank-one inverse
// update, the LU increment, the Givens rotations of QR and everything of the tridiagonal
// and eigen solvers).
//
// Index:
//   [SECTION] working storage
//   [SECTION] storage and element operations
//   [SECTION] matrix tests, triangular inverses, direct updates
//   [SECTION] inverses and their updates
//   [SECTION] LU
//   [SECTION] QR
//   [SECTION] SVD
//   [SECTION] Cholesky
//   [SECTION] LDLT
//   [SECTION] tridiagonal and eigen solvers
//   [SECTION] self-test

#include "zxlib/math/MatX.h"

#include <alloca.h>
#include <cstring>

#include "framework/Common.h"
#include "zxlib/Heap.h"
#include "zxlib/Lib.h"
#include "zxlib/Str.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Simd.h"

//=======================================================================================
// [SECTION] working storage
//=======================================================================================

namespace {

// Working storage of the algorithms: stack memory taken with alloca in the caller's
// frame while small, heap memory above zxMatX::MAX_STACK_FLOATS so that a large matrix
// cannot overflow the stack. Either way it is adopted as caller storage (alloced -1).
class zxMatXScratch {
public:
	zxMatXScratch(void *stack, int bytes) : ptr(nullptr), heap(nullptr) {
		if (stack != nullptr) {
			ptr = (void *)(((uintptr_t)stack + 15) & ~(uintptr_t)15);
		} else {
			heap = Mem_Alloc16(bytes);
			ptr = heap;
		}
	}
	~zxMatXScratch() {
		if (heap != nullptr) {
			Mem_Free16(heap);
		}
	}
	zxMatXScratch(const zxMatXScratch &) = delete;
	zxMatXScratch &operator=(const zxMatXScratch &) = delete;

	void *ptr;

private:
	void *heap;
};

// Bytes for count 4-byte elements, rounded to whole groups of four.
inline int ScratchBytes(int count) { return ((count + 3) & ~3) * 4; }

} // namespace

// Never use these inside a loop: the stack memory lives until the function returns.
#define MATX_SCRATCH(name, count)                                                                                   \
	const int name##Count = (count);                                                                                \
	void *name##Stack = name##Count <= zxMatX::MAX_STACK_FLOATS ? alloca(ScratchBytes(name##Count) + 15) : nullptr; \
	zxMatXScratch name##Scratch(name##Stack, ScratchBytes(name##Count));                                            \
	float *name = (float *)name##Scratch.ptr

#define MATX_SCRATCH_VECX(name, count) \
	MATX_SCRATCH(name##Data, count);   \
	zxVecX name;                       \
	name.SetData(name##Data##Count, name##Data)

#define MATX_SCRATCH_MATX(name, rows, columns)    \
	MATX_SCRATCH(name##Data, (rows) * (columns)); \
	zxMatX name;                                  \
	name.SetData(rows, columns, name##Data)

#define MATX_SCRATCH_INTS(name, count) \
	MATX_SCRATCH(name##Data, count);   \
	int *name = (int *)name##Data

//=======================================================================================
// [SECTION] storage and element operations
//=======================================================================================

float zxMatX::temp[zxMatX::TEMP_FLOATS + 4];
float *zxMatX::tempPtr = (float *)(((uintptr_t)zxMatX::temp + 15) & ~(uintptr_t)15);
int zxMatX::tempIndex = 0;

zxMatX::zxMatX() : numRows(0), numColumns(0), alloced(0), mat(nullptr) {}

zxMatX::zxMatX(int rows, int columns) : numRows(0), numColumns(0), alloced(0), mat(nullptr) {
	SetSize(rows, columns);
}

// Ring and caller storage are shared by reference; owned heap storage is copied so that
// two destructors never free one block.
zxMatX::zxMatX(const zxMatX &a) : numRows(a.numRows), numColumns(a.numColumns), alloced(a.alloced), mat(a.mat) {
	if (mat != nullptr && alloced != -1 && !IsTempStorage(mat)) {
		numRows = numColumns = alloced = 0;
		mat = nullptr;
		SetSize(a.numRows, a.numColumns);
		SIMDProcessor->Copy16(mat, a.mat, a.numRows * a.numColumns);
	}
}

zxMatX::~zxMatX() { FreeStorage(); }

void zxMatX::FreeStorage() {
	if (mat != nullptr && alloced != -1 && !IsTempStorage(mat)) {
		Mem_Free16(mat);
	}
}

void zxMatX::ClearPadding() {
	const int n = numRows * numColumns;
	const int r = Rounded(n);
	for (int i = n; i < r; i++) {
		mat[i] = 0.0f;
	}
}

void zxMatX::SetSize(int rows, int columns) {
	const int n = Rounded(rows * columns);
	if (n > alloced && alloced != -1) {
		FreeStorage();
		mat = (float *)Mem_Alloc16(n * (int)sizeof(float));
		alloced = n;
	}
	numRows = rows;
	numColumns = columns;
	ClearPadding();
}

void zxMatX::ChangeSize(int rows, int columns, bool makeZero) {
	const int n = Rounded(rows * columns);
	if (n > alloced && alloced != -1) {
		float *oldMat = mat;
		mat = (float *)Mem_Alloc16(n * (int)sizeof(float));
		if (makeZero) {
			SIMDProcessor->Zero16(mat, n);
		}
		alloced = n;
		if (oldMat != nullptr) {
			const int minRow = numRows < rows ? numRows : rows;
			const int minColumn = numColumns < columns ? numColumns : columns;
			for (int i = 0; i < minRow; i++) {
				for (int j = 0; j < minColumn; j++) {
					mat[i * columns + j] = oldMat[i * numColumns + j];
				}
			}
			if (!IsTempStorage(oldMat)) {
				Mem_Free16(oldMat);
			}
		}
	} else {
		const int minRow = numRows < rows ? numRows : rows;
		if (columns < numColumns) {
			for (int i = 0; i < minRow; i++) {
				for (int j = 0; j < columns; j++) {
					mat[i * columns + j] = mat[i * numColumns + j];
				}
			}
		} else if (columns > numColumns) {
			// Backwards, so that no element is overwritten before it has moved.
			for (int i = minRow - 1; i >= 0; i--) {
				if (makeZero) {
					for (int j = columns - 1; j >= numColumns; j--) {
						mat[i * columns + j] = 0.0f;
					}
				}
				for (int j = numColumns - 1; j >= 0; j--) {
					mat[i * columns + j] = mat[i * numColumns + j];
				}
			}
		}
		if (makeZero && rows > numRows) {
			memset(mat + numRows * columns, 0, (size_t)(rows - numRows) * columns * sizeof(float));
		}
	}
	numRows = rows;
	numColumns = columns;
	ClearPadding();
}

void zxMatX::SetData(int rows, int columns, float *data) {
	FreeStorage();
	mat = data;
	numRows = rows;
	numColumns = columns;
	alloced = -1;
	ClearPadding();
}

void zxMatX::SetTempSize(int rows, int columns) {
	const int n = Rounded(rows * columns);
	FreeStorage();
	if (n > TEMP_FLOATS) {
		// More than the whole ring: owned heap storage instead of an overrun.
		mat = (float *)Mem_Alloc16(n * (int)sizeof(float));
	} else {
		if (tempIndex + n > TEMP_FLOATS) {
			tempIndex = 0;
		}
		mat = tempPtr + tempIndex;
		tempIndex += n;
	}
	alloced = n;
	numRows = rows;
	numColumns = columns;
	ClearPadding();
}

zxMatX &zxMatX::operator=(const zxMatX &a) {
	SetSize(a.numRows, a.numColumns);
	SIMDProcessor->Copy16(mat, a.mat, a.numRows * a.numColumns);
	tempIndex = 0;
	return *this;
}

zxMatX zxMatX::operator*(const zxMatX &a) const {
	zxMatX dst;
	dst.SetTempSize(numRows, a.numColumns);
	SIMDProcessor->MatX_MultiplyMatX(dst, *this, a);
	return dst;
}

zxMatX &zxMatX::operator*=(const zxMatX &a) {
	*this = *this * a;
	tempIndex = 0;
	return *this;
}

bool zxMatX::Compare(const zxMatX &a, const float epsilon) const {
	const int n = numRows * numColumns;
	for (int i = 0; i < n; i++) {
		if (zxMath::Fabs(mat[i] - a.mat[i]) > epsilon) {
			return false;
		}
	}
	return true;
}

void zxMatX::Zero(int rows, int columns) {
	SetSize(rows, columns);
	SIMDProcessor->Zero16(mat, rows * columns);
}

void zxMatX::Identity(int rows, int columns) {
	Zero(rows, columns);
	for (int i = 0; i < rows && i < columns; i++) {
		mat[i * columns + i] = 1.0f;
	}
}

void zxMatX::SetIdentityStorage() {
	SIMDProcessor->Zero16(mat, numRows * numColumns);
	for (int i = 0; i < numRows && i < numColumns; i++) {
		mat[i * numColumns + i] = 1.0f;
	}
}

void zxMatX::Diag(const zxVecX &v) {
	Zero(v.GetSize(), v.GetSize());
	for (int i = 0; i < v.GetSize(); i++) {
		mat[i * numColumns + i] = v[i];
	}
}

// The core library's linear congruential generator, elements in storage order.
void zxMatX::Random(int rows, int columns, int seed, float l, float u) {
	uint32_t s = (uint32_t)seed;
	const float c = u - l;
	SetSize(rows, columns);
	const int n = rows * columns;
	for (int i = 0; i < n; i++) {
		s = s * 69069u + 1u;
		const float r = (float)(s & 0x7FFF) / 32768.0f;
		mat[i] = r * c + l;
	}
}

bool zxMatX::IsIdentity(const float epsilon) const {
	for (int i = 0; i < numRows; i++) {
		for (int j = 0; j < numColumns; j++) {
			const float target = (i == j) ? 1.0f : 0.0f;
			if (zxMath::Fabs(mat[i * numColumns + j] - target) > epsilon) {
				return false;
			}
		}
	}
	return true;
}

bool zxMatX::IsSymmetric(const float epsilon) const {
	if (numRows != numColumns) {
		return false;
	}
	for (int i = 0; i < numRows; i++) {
		for (int j = 0; j < numColumns; j++) {
			if (zxMath::Fabs(mat[i * numColumns + j] - mat[j * numColumns + i]) > epsilon) {
				return false;
			}
		}
	}
	return true;
}

zxMatX zxMatX::Transpose() const {
	zxMatX t;
	t.SetTempSize(numColumns, numRows);
	for (int i = 0; i < numRows; i++) {
		for (int j = 0; j < numColumns; j++) {
			t.mat[j * numRows + i] = mat[i * numColumns + j];
		}
	}
	return t;
}

zxMatX &zxMatX::TransposeSelf() {
	*this = Transpose();
	return *this;
}

void zxMatX::Multiply(zxVecX &dst, const zxVecX &vec) const { SIMDProcessor->MatX_MultiplyVecX(dst, *this, vec); }

void zxMatX::TransposeMultiply(zxVecX &dst, const zxVecX &vec) const {
	SIMDProcessor->MatX_TransposeMultiplyVecX(dst, *this, vec);
}

void zxMatX::TransposeMultiply(zxMatX &dst, const zxMatX &a) const {
	SIMDProcessor->MatX_TransposeMultiplyMatX(dst, *this, a);
}

void zxMatX::SwapRows(int r1, int r2) {
	MATX_SCRATCH(buffer, numColumns);
	const size_t bytes = (size_t)numColumns * sizeof(float);
	memcpy(buffer, mat + r1 * numColumns, bytes);
	memcpy(mat + r1 * numColumns, mat + r2 * numColumns, bytes);
	memcpy(mat + r2 * numColumns, buffer, bytes);
}

void zxMatX::SwapColumns(int c1, int c2) {
	for (int i = 0; i < numRows; i++) {
		float *row = mat + i * numColumns;
		const float t = row[c1];
		row[c1] = row[c2];
		row[c2] = t;
	}
}

void zxMatX::SquareSubMatrix(const zxMatX &m, int size) {
	SetSize(size, size);
	for (int i = 0; i < size; i++) {
		memcpy(mat + i * numColumns, m.mat + i * m.numColumns, (size_t)size * sizeof(float));
	}
}

// The removals compact the storage in place. Every element moves to a lower or equal
// index, so walking the new indexes upwards never overwrites an element still to move.
// The padding of the new element count is cleared so the storage stays zero-padded.
zxMatX &zxMatX::RemoveRow(int r) {
	numRows--;
	for (int i = r; i < numRows; i++) {
		memmove(mat + i * numColumns, mat + (i + 1) * numColumns, (size_t)numColumns * sizeof(float));
	}
	ClearPadding();
	return *this;
}

zxMatX &zxMatX::RemoveColumn(int r) {
	const int c = --numColumns;
	if (numRows > 0) {
		for (int i = 0; i < numRows - 1; i++) {
			memmove(mat + i * c + r, mat + i * (c + 1) + r + 1, (size_t)c * sizeof(float));
		}
		const int i = numRows - 1;
		memmove(mat + i * c + r, mat + i * (c + 1) + r + 1, (size_t)(c - r) * sizeof(float));
	}
	ClearPadding();
	return *this;
}

zxMatX &zxMatX::RemoveRowColumn(int r) {
	const int oldColumns = numColumns;
	numRows--;
	numColumns--;
	for (int i = 0; i < numRows; i++) {
		const int oi = i < r ? i : i + 1;
		for (int j = 0; j < numColumns; j++) {
			const int oj = j < r ? j : j + 1;
			mat[i * numColumns + j] = mat[oi * oldColumns + oj];
		}
	}
	ClearPadding();
	return *this;
}

void zxMatX::ClearUpperTriangle() {
	for (int i = 0; i < numRows && i < numColumns; i++) {
		float *row = mat + i * numColumns;
		for (int j = i + 1; j < numColumns; j++) {
			row[j] = 0.0f;
		}
	}
}

void zxMatX::ClearLowerTriangle() {
	for (int i = 1; i < numRows; i++) {
		float *row = mat + i * numColumns;
		for (int j = 0; j < i && j < numColumns; j++) {
			row[j] = 0.0f;
		}
	}
}

const char *zxMatX::ToString(int precision) const {
	return zxStr::FloatArrayToString(mat, numRows * numColumns, precision);
}

//=======================================================================================
// [SECTION] matrix tests, triangular inverses, direct updates
//=======================================================================================

// Orthogonal: M * M^T is the identity.
bool zxMatX::IsOrthogonal(const float epsilon) const {
	if (!IsSquare()) {
		return false;
	}
	for (int i = 0; i < numRows; i++) {
		const float *rowI = mat + i * numColumns;
		for (int j = 0; j < numColumns; j++) {
			const float *rowJ = mat + j * numColumns;
			float s = 0.0f;
			for (int k = 0; k < numColumns; k++) {
				s += rowI[k] * rowJ[k];
			}
			if (i == j) {
				s -= 1.0f;
			}
			if (zxMath::Fabs(s) > epsilon) {
				return false;
			}
		}
	}
	return true;
}

// As IsOrthogonal, and every column has unit length.
bool zxMatX::IsOrthonormal(const float epsilon) const {
	if (!IsSquare()) {
		return false;
	}
	for (int i = 0; i < numRows; i++) {
		const float *rowI = mat + i * numColumns;
		for (int j = 0; j < numColumns; j++) {
			const float *rowJ = mat + j * numColumns;
			float s = 0.0f;
			for (int k = 0; k < numColumns; k++) {
				s += rowI[k] * rowJ[k];
			}
			if (i == j) {
				s -= 1.0f;
			}
			if (zxMath::Fabs(s) > epsilon) {
				return false;
			}
		}
		float length = 0.0f;
		for (int j = 0; j < numRows; j++) {
			const float e = mat[j * numColumns + i];
			length += e * e;
		}
		if (zxMath::Fabs(length - 1.0f) > epsilon) {
			return false;
		}
	}
	return true;
}

// All principal minors positive: the leading element, the lower-right block and the
// Schur complement of the leading element, recursively.
bool zxMatX::IsPMatrix(const float epsilon) const {
	if (!IsSquare()) {
		return false;
	}
	if (numRows <= 0) {
		return true;
	}
	if (mat[0] <= epsilon) {
		return false;
	}
	if (numRows <= 1) {
		return true;
	}
	const int n = numRows - 1;
	MATX_SCRATCH_MATX(m, n, n);
	for (int i = 1; i <= n; i++) {
		for (int j = 1; j <= n; j++) {
			m[i - 1][j - 1] = (*this)[i][j];
		}
	}
	if (!m.IsPMatrix(epsilon)) {
		return false;
	}
	for (int i = 1; i <= n; i++) {
		const float d = (*this)[i][0] / (*this)[0][0];
		for (int j = 1; j <= n; j++) {
			m[i - 1][j - 1] = (*this)[i][j] - (*this)[0][j] * d;
		}
	}
	return m.IsPMatrix(epsilon);
}

bool zxMatX::IsZMatrix(const float epsilon) const {
	if (!IsSquare()) {
		return false;
	}
	for (int i = 0; i < numRows; i++) {
		for (int j = 0; j < numColumns; j++) {
			if (i != j && (*this)[i][j] > epsilon) {
				return false;
			}
		}
	}
	return true;
}

// Positive definiteness of the symmetric part M + M^T by Gaussian pivot steps.
bool zxMatX::IsPositiveDefinite(const float epsilon) const {
	if (!IsSquare()) {
		return false;
	}
	MATX_SCRATCH_MATX(m, numRows, numColumns);
	m = *this;
	for (int i = 0; i < numRows; i++) {
		for (int j = 0; j < numColumns; j++) {
			m[i][j] += (*this)[j][i];
		}
	}
	for (int i = 0; i < numRows; i++) {
		for (int j = i; j < numColumns; j++) {
			if (m[j][j] <= epsilon) {
				return false;
			}
		}
		const float s = 1.0f / m[i][i];
		for (int j = i + 1; j < numRows; j++) {
			const float f = m[j][i] * s;
			m[j][i] = 0.0f;
			for (int k = i + 1; k < numColumns; k++) {
				m[j][k] -= m[i][k] * f;
			}
		}
	}
	return true;
}

bool zxMatX::IsPositiveSemiDefinite(const float epsilon) const {
	if (!IsSquare()) {
		return false;
	}
	MATX_SCRATCH_MATX(m, numRows, numColumns);
	m = *this;
	for (int i = 0; i < numRows; i++) {
		for (int j = 0; j < numColumns; j++) {
			m[i][j] += (*this)[j][i];
		}
	}
	for (int i = 0; i < numRows; i++) {
		for (int j = i; j < numColumns; j++) {
			if (m[j][j] < -epsilon) {
				return false;
			}
			// A diagonal element that counts as zero needs a zero row and column.
			if (m[j][j] <= epsilon) {
				for (int k = 0; k < numRows; k++) {
					if (zxMath::Fabs(m[k][j]) > epsilon) {
						return false;
					}
					if (zxMath::Fabs(m[j][k]) > epsilon) {
						return false;
					}
				}
			}
		}
		if (m[i][i] <= epsilon) {
			continue;
		}
		const float s = 1.0f / m[i][i];
		for (int j = i + 1; j < numRows; j++) {
			const float f = m[j][i] * s;
			m[j][i] = 0.0f;
			for (int k = i + 1; k < numColumns; k++) {
				m[j][k] -= m[i][k] * f;
			}
		}
	}
	return true;
}

bool zxMatX::IsSymmetricPositiveSemiDefinite(const float epsilon) const {
	if (!IsSquare()) {
		return false;
	}
	for (int i = 0; i < numRows; i++) {
		for (int j = 0; j < numColumns; j++) {
			if (zxMath::Fabs((*this)[i][j] - (*this)[j][i]) > epsilon) {
				return false;
			}
		}
	}
	return IsPositiveSemiDefinite(epsilon);
}

// Row i of the inverse from the rows above, which already hold the inverse; row i still
// holds the input at the columns not yet replaced.
bool zxMatX::LowerTriangularInverse() {
	for (int i = 0; i < numRows; i++) {
		float *rowI = mat + i * numColumns;
		const float d = rowI[i];
		if (d == 0.0f) {
			return false;
		}
		const double invD = 1.0 / d;
		rowI[i] = (float)invD;
		for (int j = 0; j < i; j++) {
			double sum = 0.0;
			for (int k = j; k < i; k++) {
				sum -= rowI[k] * (*this)[k][j];
			}
			rowI[j] = (float)(sum * invD);
		}
	}
	return true;
}

bool zxMatX::UpperTriangularInverse() {
	for (int i = numRows - 1; i >= 0; i--) {
		float *rowI = mat + i * numColumns;
		const float d = rowI[i];
		if (d == 0.0f) {
			return false;
		}
		const double invD = 1.0 / d;
		rowI[i] = (float)invD;
		for (int j = numColumns - 1; j > i; j--) {
			double sum = 0.0;
			for (int k = j; k > i; k--) {
				sum -= rowI[k] * (*this)[k][j];
			}
			rowI[j] = (float)(sum * invD);
		}
	}
	return true;
}

void zxMatX::Update_RankOne(const zxVecX &v, const zxVecX &w, float alpha) {
	for (int i = 0; i < numRows; i++) {
		const float s = v[i] * alpha;
		float *row = mat + i * numColumns;
		for (int j = 0; j < numColumns; j++) {
			row[j] += s * w[j];
		}
	}
}

void zxMatX::Update_RankOneSymmetric(const zxVecX &v, float alpha) {
	for (int i = 0; i < numRows; i++) {
		const float s = alpha * v[i];
		float *row = mat + i * numColumns;
		for (int j = 0; j < numColumns; j++) {
			row[j] += s * v[j];
		}
	}
}

void zxMatX::Update_RowColumn(const zxVecX &v, const zxVecX &w, int r) {
	for (int i = 0; i < numRows; i++) {
		mat[i * numColumns + r] += v[i];
	}
	for (int i = 0; i < numColumns; i++) {
		mat[r * numColumns + i] += w[i];
	}
}

void zxMatX::Update_RowColumnSymmetric(const zxVecX &v, int r) {
	for (int i = 0; i < r; i++) {
		mat[i * numColumns + r] += v[i];
		mat[r * numColumns + i] += v[i];
	}
	mat[r * numColumns + r] += v[r];
	for (int i = r + 1; i < numRows; i++) {
		mat[i * numColumns + r] += v[i];
		mat[r * numColumns + i] += v[i];
	}
}

void zxMatX::Update_Increment(const zxVecX &v, const zxVecX &w) {
	ChangeSize(numRows + 1, numColumns + 1, false);
	for (int i = 0; i < numRows; i++) {
		mat[i * numColumns + numColumns - 1] = v[i];
	}
	for (int i = 0; i < numColumns - 1; i++) {
		mat[(numRows - 1) * numColumns + i] = w[i];
	}
}

void zxMatX::Update_IncrementSymmetric(const zxVecX &v) {
	ChangeSize(numRows + 1, numColumns + 1, false);
	for (int i = 0; i < numRows - 1; i++) {
		mat[i * numColumns + numColumns - 1] = v[i];
	}
	for (int i = 0; i < numColumns; i++) {
		mat[(numRows - 1) * numColumns + i] = v[i];
	}
}

void zxMatX::Update_Decrement(int r) { RemoveRowColumn(r); }

//=======================================================================================
// [SECTION] inverses and their updates
//=======================================================================================

bool zxMatX::InverseSelf() {
	switch (numRows) {
	case 1:
		if (fabs((double)mat[0]) < 1e-14) {
			return false;
		}
		mat[0] = 1.0f / mat[0];
		return true;
	case 2: {
		const float det = mat[0] * mat[3] - mat[1] * mat[2];
		if (fabs((double)det) < 1e-14) {
			return false;
		}
		const double q = 1.0 / det;
		const float m00 = mat[0];
		mat[0] = (float)(mat[3] * q);
		mat[1] = (float)(-mat[1] * q);
		mat[2] = (float)(-mat[2] * q);
		mat[3] = (float)(m00 * q);
		return true;
	}
	case 3:
		return reinterpret_cast<zxMat3 *>(mat)->InverseSelf();
	case 4:
		return reinterpret_cast<zxMat4 *>(mat)->InverseSelf();
	case 5:
		return reinterpret_cast<zxMat5 *>(mat)->InverseSelf();
	case 6:
		return reinterpret_cast<zxMat6 *>(mat)->InverseSelf();
	default:
		return InverseSelfGeneric();
	}
}

bool zxMatX::InverseSelfGeneric() {
	MATX_SCRATCH_MATX(work, numRows, numColumns);
	work = *this;
	MATX_SCRATCH_INTS(index, numRows);
	if (!work.LU_Factor(index, nullptr)) {
		return false;
	}
	MATX_SCRATCH_VECX(x, numRows);
	MATX_SCRATCH_VECX(b, numRows);
	b.Zero();
	for (int i = 0; i < numRows; i++) {
		b[i] = 1.0f;
		work.LU_Solve(x, b, index);
		for (int j = 0; j < numRows; j++) {
			mat[j * numColumns + i] = x[j];
		}
		b[i] = 0.0f;
	}
	return true;
}

float zxMatX::DeterminantGeneric() const {
	MATX_SCRATCH_MATX(work, numRows, numColumns);
	work = *this;
	MATX_SCRATCH_INTS(index, numRows);
	float det;
	if (!work.LU_Factor(index, &det)) {
		return 0.0f;
	}
	return det;
}

// Full pivoting; the flag of an index marks both its row and its column as used.
bool zxMatX::Inverse_GaussJordan() {
	const int n = numRows;
	MATX_SCRATCH_INTS(columnIndex, n);
	MATX_SCRATCH_INTS(rowIndex, n);
	MATX_SCRATCH(pivotData, (n + 3) / 4);
	unsigned char *pivot = (unsigned char *)pivotData;
	memset(pivot, 0, (size_t)n);

	for (int i = 0; i < n; i++) {
		float largest = 0.0f;
		int r = 0;
		int c = 0;
		for (int j = 0; j < n; j++) {
			if (pivot[j]) {
				continue;
			}
			for (int k = 0; k < n; k++) {
				if (pivot[k]) {
					continue;
				}
				const float a = zxMath::Fabs((*this)[j][k]);
				if (a > largest) {
					largest = a;
					r = j;
					c = k;
				}
			}
		}
		if (largest == 0.0f) {
			return false;
		}
		pivot[c] = 1;
		if (r != c) {
			SwapRows(r, c);
		}
		rowIndex[i] = r;
		columnIndex[i] = c;

		float *rowC = mat + c * numColumns;
		const float s = 1.0f / rowC[c];
		rowC[c] = 1.0f;
		for (int k = 0; k < n; k++) {
			rowC[k] *= s;
		}
		for (int l = 0; l < n; l++) {
			if (l == c) {
				continue;
			}
			float *rowL = mat + l * numColumns;
			const float f = rowL[c];
			rowL[c] = 0.0f;
			for (int k = 0; k < n; k++) {
				rowL[k] -= rowC[k] * f;
			}
		}
	}
	for (int i = n - 1; i >= 0; i--) {
		if (rowIndex[i] != columnIndex[i]) {
			SwapColumns(rowIndex[i], columnIndex[i]);
		}
	}
	return true;
}

// Sherman-Morrison, in float.
bool zxMatX::Inverse_UpdateRankOne(const zxVecX &v, const zxVecX &w, float alpha) {
	MATX_SCRATCH_VECX(y, numRows);
	MATX_SCRATCH_VECX(z, numRows);
	Multiply(y, v);
	TransposeMultiply(z, w);
	const float beta = 1.0f + alpha * (w * y);
	if (beta == 0.0f) {
		return false;
	}
	const float s = alpha / beta;
	for (int i = 0; i < numRows; i++) {
		const float f = s * y[i];
		float *row = mat + i * numColumns;
		for (int j = 0; j < numColumns; j++) {
			row[j] -= f * z[j];
		}
	}
	return true;
}

bool zxMatX::Inverse_UpdateRowColumn(const zxVecX &v, const zxVecX &w, int r) {
	MATX_SCRATCH_VECX(s, numRows > numColumns ? numRows : numColumns);
	s.Zero();
	s[r] = 1.0f;
	if (!Inverse_UpdateRankOne(v, s, 1.0f)) {
		return false;
	}
	return Inverse_UpdateRankOne(s, w, 1.0f);
}

// Border the inverse with a unit row and column, then turn the border into v and w.
bool zxMatX::Inverse_UpdateIncrement(const zxVecX &v, const zxVecX &w) {
	const int n = numRows;
	ChangeSize(n + 1, n + 1, true);
	mat[n * numColumns + n] = 1.0f;
	MATX_SCRATCH_VECX(v2, n + 1);
	v2 = v;
	v2[n] -= 1.0f;
	return Inverse_UpdateRowColumn(v2, w, n);
}

// Make row and column r of the represented matrix those of the identity, then drop them.
bool zxMatX::Inverse_UpdateDecrement(const zxVecX &v, const zxVecX &w, int r) {
	MATX_SCRATCH_VECX(y, numRows);
	MATX_SCRATCH_VECX(z, numRows);
	y = -v;
	z = -w;
	y[r] += 1.0f;
	z[r] = 0.0f;
	if (!Inverse_UpdateRowColumn(y, z, r)) {
		return false;
	}
	RemoveRowColumn(r);
	return true;
}

void zxMatX::Inverse_Solve(zxVecX &x, const zxVecX &b) const { Multiply(x, b); }

//=======================================================================================
// [SECTION] LU
//=======================================================================================

// Doolittle elimination, with partial pivoting when an index array is given.
bool zxMatX::LU_Factor(int *index, float *det) {
	if (index != nullptr) {
		for (int i = 0; i < numRows; i++) {
			index[i] = i;
		}
	}
	if (numRows <= 0) {
		if (det != nullptr) {
			*det = 1.0f;
		}
		return true;
	}
	double sign = 1.0;
	const int steps = numRows < numColumns ? numRows : numColumns;
	for (int i = 0; i < steps; i++) {
		if (index != nullptr) {
			float largest = zxMath::Fabs((*this)[i][i]);
			int p = i;
			for (int k = i + 1; k < numRows; k++) {
				const float a = zxMath::Fabs((*this)[k][i]);
				if (a > largest) {
					largest = a;
					p = k;
				}
			}
			if (largest == 0.0f) {
				return false;
			}
			if (p != i) {
				const int t = index[i];
				index[i] = index[p];
				index[p] = t;
				float *rowI = mat + i * numColumns;
				float *rowP = mat + p * numColumns;
				for (int j = 0; j < numColumns; j++) {
					const float e = rowI[j];
					rowI[j] = rowP[j];
					rowP[j] = e;
				}
				sign = -sign;
			}
		} else if ((*this)[i][i] == 0.0f) {
			return false;
		}
		const float f = 1.0f / (*this)[i][i];
		for (int k = i + 1; k < numRows; k++) {
			(*this)[k][i] *= f;
		}
		if (i == steps - 1) {
			continue;
		}
		const float *rowI = mat + i * numColumns;
		for (int k = i + 1; k < numRows; k++) {
			float *rowK = mat + k * numColumns;
			const float l = rowK[i];
			for (int j = i + 1; j < numColumns; j++) {
				rowK[j] = (float)((double)rowK[j] - (double)(rowI[j] * l));
			}
		}
	}
	if (det != nullptr) {
		double d = sign;
		for (int i = 0; i < numRows; i++) {
			d *= (*this)[i][i];
		}
		*det = (float)d;
	}
	return true;
}

// One sweep turning L * U into the factors of L * U + y * z^T.
bool zxMatX::LU_UpdateRankOne(const zxVecX &v, const zxVecX &w, float alpha, int *index) {
	MATX_SCRATCH_VECX(y, numRows);
	MATX_SCRATCH_VECX(z, w.GetSize());
	if (index != nullptr) {
		for (int i = 0; i < numRows; i++) {
			y[i] = alpha * v[index[i]];
		}
	} else {
		for (int i = 0; i < numRows; i++) {
			y[i] = alpha * v[i];
		}
	}
	z = w;
	const int steps = numRows < numColumns ? numRows : numColumns;
	for (int i = 0; i < steps; i++) {
		const double p = y[i];
		const double q = z[i];
		const double delta = p * q + (*this)[i][i];
		if (delta == 0.0) {
			return false;
		}
		(*this)[i][i] = (float)delta;
		const double beta = q / delta;
		float *rowI = mat + i * numColumns;
		for (int j = i + 1; j < numColumns; j++) {
			const double g = z[j] * p + rowI[j];
			z[j] = (float)(z[j] - beta * g);
			rowI[j] = (float)g;
		}
		for (int k = i + 1; k < numRows; k++) {
			y[k] = (float)(y[k] - p * (*this)[k][i]);
			(*this)[k][i] = (float)(beta * y[k] + (*this)[k][i]);
		}
	}
	return true;
}

// The two rank-one terms y * e_r^T (column) and e_p * w^T (row) fused into one sweep.
bool zxMatX::LU_UpdateRowColumn(const zxVecX &v, const zxVecX &w, int r, int *index) {
	MATX_SCRATCH_VECX(y, numRows);
	MATX_SCRATCH_VECX(z, w.GetSize());
	MATX_SCRATCH_VECX(a, w.GetSize());
	MATX_SCRATCH_VECX(b, v.GetSize());

	int p = r;
	if (index != nullptr) {
		for (int i = 0; i < numRows; i++) {
			y[i] = v[index[i]];
		}
		for (int i = 0; i < numRows; i++) {
			if (index[i] == r) {
				p = i;
				break;
			}
		}
	} else {
		for (int i = 0; i < numRows; i++) {
			y[i] = v[i];
		}
	}
	const int t = p < r ? p : r;
	a.Zero();
	a[r] = 1.0f;
	b.Zero();
	b[p] = 1.0f;
	z = w;

	// Before both unit positions the two sweeps reduce to these simple forms.
	for (int i = 0; i < t; i++) {
		float *rowI = mat + i * numColumns;
		const float f = z[i] / rowI[i];
		rowI[r] += y[i];
		for (int j = i + 1; j < numColumns; j++) {
			z[j] -= rowI[j] * f;
		}
		for (int k = i + 1; k < numRows; k++) {
			y[k] -= (*this)[k][i] * y[i];
		}
		(*this)[p][i] += f;
	}

	const int steps = numRows < numColumns ? numRows : numColumns;
	for (int i = t; i < steps; i++) {
		float *rowI = mat + i * numColumns;
		const double delta1 = (double)y[i] * a[i] + rowI[i];
		if (delta1 == 0.0) {
			return false;
		}
		const double delta2 = (double)b[i] * z[i] + delta1;
		if (delta2 == 0.0) {
			return false;
		}
		rowI[i] = (float)delta2;
		const double beta1 = a[i] / delta1;
		const double beta2 = z[i] / delta2;
		for (int j = i + 1; j < numColumns; j++) {
			const double d = (double)a[j] * y[i] + rowI[j];
			a[j] = (float)(a[j] - beta1 * d);
			const double f = z[j];
			const double g = f * b[i] + d;
			z[j] = (float)(f - beta2 * g);
			rowI[j] = (float)g;
		}
		for (int k = i + 1; k < numRows; k++) {
			float *rowK = mat + k * numColumns;
			const double c = rowK[i];
			const double d = y[k] - y[i] * c;
			y[k] = (float)d;
			const double e = d * beta1 + c;
			b[k] = (float)(b[k] - b[i] * e);
			rowK[i] = (float)(e + b[k] * beta2);
		}
	}
	return true;
}

// Grows the factors by one row of L and one column of U, in float.
bool zxMatX::LU_UpdateIncrement(const zxVecX &v, const zxVecX &w, int *index) {
	const int n = numRows;
	ChangeSize(n + 1, n + 1, true);
	float *rowN = mat + n * numColumns;
	for (int i = 0; i < n; i++) {
		float sum = w[i];
		for (int k = 0; k < i; k++) {
			sum -= rowN[k] * (*this)[k][i];
		}
		rowN[i] = sum / (*this)[i][i];
	}
	if (index != nullptr) {
		index[n] = n;
	}
	for (int i = 0; i <= n; i++) {
		float sum = index != nullptr ? v[index[i]] : v[i];
		for (int k = 0; k < i; k++) {
			sum -= (*this)[i][k] * (*this)[k][n];
		}
		(*this)[i][n] = sum;
	}
	return true;
}

bool zxMatX::LU_UpdateDecrement(const zxVecX &v, const zxVecX &w, const zxVecX &u, int r, int *index) {
	const int n = numRows;
	MATX_SCRATCH_VECX(y, n);
	MATX_SCRATCH_VECX(z, n);
	y = -v;
	if (index == nullptr) {
		z = -w;
		y[r] += 1.0f;
		z[r] = 0.0f;
		if (!LU_UpdateRowColumn(y, z, r, nullptr)) {
			return false;
		}
	} else {
		z = -u;
		int p = 0;
		for (int i = 0; i < n; i++) {
			if (index[i] == r) {
				p = i;
				break;
			}
		}
		if (p == r) {
			y[r] += 1.0f;
			z[r] = 0.0f;
			if (!LU_UpdateRowColumn(y, z, r, index)) {
				return false;
			}
		} else {
			y.SwapElements(index[r], index[p]);
			const int t = index[r];
			index[r] = index[p];
			index[p] = t;
			y[r] += 1.0f;
			z[r] = 0.0f;
			if (!LU_UpdateRowColumn(y, z, r, index)) {
				return false;
			}
			y.Zero();
			y[index[p]] = 1.0f;
			z = u - w;
			if (!LU_UpdateRankOne(y, z, 1.0f, index)) {
				return false;
			}
		}
		// Position r leaves the permutation.
		for (int i = r; i < n - 1; i++) {
			index[i] = index[i + 1];
		}
		for (int i = 0; i < n - 1; i++) {
			if (index[i] > r) {
				index[i]--;
			}
		}
	}
	RemoveRowColumn(r);
	return true;
}

void zxMatX::LU_Solve(zxVecX &x, const zxVecX &b, const int *index) const {
	const int n = numRows;
	for (int i = 0; i < n; i++) {
		double sum = index != nullptr ? b[index[i]] : b[i];
		const float *row = mat + i * numColumns;
		for (int j = 0; j < i; j++) {
			sum -= row[j] * x[j];
		}
		x[i] = (float)sum;
	}
	for (int i = n - 1; i >= 0; i--) {
		double sum = x[i];
		const float *row = mat + i * numColumns;
		for (int j = i + 1; j < n; j++) {
			sum -= row[j] * x[j];
		}
		x[i] = (float)(sum / row[i]);
	}
}

void zxMatX::LU_Inverse(zxMatX &inv, const int *index) const {
	const int n = numRows;
	inv.SetSize(n, n);
	MATX_SCRATCH_VECX(x, n);
	MATX_SCRATCH_VECX(b, n);
	b.Zero();
	for (int i = 0; i < n; i++) {
		b[i] = 1.0f;
		LU_Solve(x, b, index);
		for (int j = 0; j < n; j++) {
			inv[j][i] = x[j];
		}
		b[i] = 0.0f;
	}
}

void zxMatX::LU_UnpackFactors(zxMatX &L, zxMatX &U) const {
	L.Zero(numRows, numColumns);
	U.Zero(numRows, numColumns);
	for (int i = 0; i < numRows; i++) {
		for (int j = 0; j < i && j < numColumns; j++) {
			L[i][j] = (*this)[i][j];
		}
		if (i < numColumns) {
			L[i][i] = 1.0f;
		}
		for (int j = i; j < numColumns; j++) {
			U[i][j] = (*this)[i][j];
		}
	}
}

void zxMatX::LU_MultiplyFactors(zxMatX &m, const int *index) const {
	m.SetSize(numRows, numColumns);
	for (int r = 0; r < numRows; r++) {
		float *dst = index != nullptr ? m[index[r]] : m[r];
		const float *rowR = mat + r * numColumns;
		for (int j = 0; j < numColumns; j++) {
			double sum = j >= r ? rowR[j] : 0.0;
			const int last = (r - 1) < j ? (r - 1) : j;
			for (int k = 0; k <= last; k++) {
				sum += rowR[k] * (*this)[k][j];
			}
			dst[j] = (float)sum;
		}
	}
}

//=======================================================================================
// [SECTION] QR
//=======================================================================================

// Householder reflections H_k = I - u_k * u_k^T / c(k) stored in the columns below the
// diagonal; d holds the diagonal of R.
bool zxMatX::QR_Factor(zxVecX &c, zxVecX &d) {
	const int n = numRows;
	if (n <= 0) {
		return true;
	}
	bool singular = false;
	for (int k = 0; k < n - 1; k++) {
		float scale = 0.0f;
		for (int i = k; i < n; i++) {
			const float a = zxMath::Fabs((*this)[i][k]);
			if (a > scale) {
				scale = a;
			}
		}
		if (scale == 0.0f) {
			c[k] = d[k] = 0.0f;
			singular = true;
			continue;
		}
		const float invScale = 1.0f / scale;
		for (int i = k; i < n; i++) {
			(*this)[i][k] *= invScale;
		}
		double sum = 0.0;
		for (int i = k; i < n; i++) {
			const float e = (*this)[i][k];
			sum += e * e;
		}
		float sigma = zxMath::Sqrt((float)sum);
		if ((*this)[k][k] < 0.0f) {
			sigma = -sigma;
		}
		(*this)[k][k] += sigma;
		c[k] = sigma * (*this)[k][k];
		d[k] = -scale * sigma;
		for (int j = k + 1; j < n; j++) {
			double s = 0.0;
			for (int i = k; i < n; i++) {
				s += (*this)[i][k] * (*this)[i][j];
			}
			const double tau = s / c[k];
			for (int i = k; i < n; i++) {
				(*this)[i][j] = (float)((*this)[i][j] - tau * (*this)[i][k]);
			}
		}
	}
	d[n - 1] = (*this)[n - 1][n - 1];
	if (singular || d[n - 1] == 0.0f) {
		return false;
	}
	return true;
}

// Givens rotation of rows i, i + 1 of R and columns i, i + 1 of this Q, so that Q * R is
// unchanged; float arithmetic.
void zxMatX::QR_Rotate(zxMatX &R, int i, float a, float b) {
	float c, s;
	if (a == 0.0f) {
		c = 0.0f;
		s = (b >= 0.0f) ? 1.0f : -1.0f;
	} else if (zxMath::Fabs(a) > zxMath::Fabs(b)) {
		const float f = b / a;
		c = zxMath::Fabs(1.0f / zxMath::Sqrt(1.0f + f * f));
		if (a < 0.0f) {
			c = -c;
		}
		s = f * c;
	} else {
		const float f = a / b;
		s = zxMath::Fabs(1.0f / zxMath::Sqrt(1.0f + f * f));
		if (b < 0.0f) {
			s = -s;
		}
		c = f * s;
	}
	const int n = numRows;
	for (int j = i; j < n; j++) {
		const float y = R[i][j];
		const float z = R[i + 1][j];
		R[i][j] = c * y - s * z;
		R[i + 1][j] = s * y + c * z;
	}
	for (int j = 0; j < n; j++) {
		const float y = (*this)[j][i];
		const float z = (*this)[j][i + 1];
		(*this)[j][i] = c * y - s * z;
		(*this)[j][i + 1] = s * y + c * z;
	}
}

// Q * R + alpha * v * w^T: rotate Q^T * v onto e_0, add the rank-one term to the first row
// of the upper Hessenberg R, and rotate R back to triangular form. Float arithmetic.
bool zxMatX::QR_UpdateRankOne(zxMatX &R, const zxVecX &v, const zxVecX &w, float alpha) {
	MATX_SCRATCH_VECX(u, v.GetSize());
	TransposeMultiply(u, v);
	SIMDProcessor->MulAssign16(u.ToFloatPtr(), alpha, u.GetSize());

	int k;
	for (k = v.GetSize() - 1; k > 0; k--) {
		if (u[k] != 0.0f) {
			break;
		}
	}
	for (int i = k - 1; i >= 0; i--) {
		QR_Rotate(R, i, u[i], -u[i + 1]);
		if (u[i] == 0.0f) {
			u[i] = zxMath::Fabs(u[i + 1]);
		} else if (zxMath::Fabs(u[i]) > zxMath::Fabs(u[i + 1])) {
			const float f = u[i + 1] / u[i];
			u[i] = zxMath::Fabs(u[i]) * zxMath::Sqrt(1.0f + f * f);
		} else {
			const float f = u[i] / u[i + 1];
			u[i] = zxMath::Fabs(u[i + 1]) * zxMath::Sqrt(1.0f + f * f);
		}
	}
	for (int j = 0; j < v.GetSize(); j++) {
		R[0][j] += u[0] * w[j];
	}
	for (int i = 0; i < k; i++) {
		QR_Rotate(R, i, R[i][i], -R[i + 1][i]);
	}
	return true;
}

bool zxMatX::QR_UpdateRowColumn(zxMatX &R, const zxVecX &v, const zxVecX &w, int r) {
	MATX_SCRATCH_VECX(s, numRows > numColumns ? numRows : numColumns);
	s.Zero();
	s[r] = 1.0f;
	QR_UpdateRankOne(R, v, s, 1.0f);
	QR_UpdateRankOne(R, s, w, 1.0f);
	return true;
}

bool zxMatX::QR_UpdateIncrement(zxMatX &R, const zxVecX &v, const zxVecX &w) {
	const int n = numRows;
	ChangeSize(n + 1, n + 1, true);
	(*this)[n][n] = 1.0f;
	R.ChangeSize(R.numRows + 1, R.numColumns + 1, true);
	R[n][n] = 1.0f;
	MATX_SCRATCH_VECX(v2, n + 1);
	v2 = v;
	v2[n] -= 1.0f;
	return QR_UpdateRowColumn(R, v2, w, n);
}

bool zxMatX::QR_UpdateDecrement(zxMatX &R, const zxVecX &v, const zxVecX &w, int r) {
	MATX_SCRATCH_VECX(y, numRows);
	MATX_SCRATCH_VECX(z, numRows);
	y = -v;
	z = -w;
	y[r] += 1.0f;
	z[r] = 0.0f;
	if (!QR_UpdateRowColumn(R, y, z, r)) {
		return false;
	}
	RemoveRowColumn(r);
	R.RemoveRowColumn(r);
	return true;
}

void zxMatX::QR_Solve(zxVecX &x, const zxVecX &b, const zxVecX &c, const zxVecX &d) const {
	const int n = numRows;
	for (int i = 0; i < n; i++) {
		x[i] = b[i];
	}
	// x = Q^T * b
	for (int j = 0; j < n - 1; j++) {
		double sum = 0.0;
		for (int i = j; i < n; i++) {
			sum += (*this)[i][j] * x[i];
		}
		const double tau = sum / c[j];
		for (int i = j; i < n; i++) {
			x[i] = (float)(x[i] - tau * (*this)[i][j]);
		}
	}
	// R * x = Q^T * b
	for (int i = n - 1; i >= 0; i--) {
		double sum = x[i];
		for (int j = i + 1; j < n; j++) {
			sum -= (*this)[i][j] * x[j];
		}
		x[i] = (float)(sum / d[i]);
	}
}

void zxMatX::QR_Solve(zxVecX &x, const zxVecX &b, const zxMatX &R) const {
	const int n = numRows;
	TransposeMultiply(x, b);
	for (int i = n - 1; i >= 0; i--) {
		double sum = x[i];
		for (int j = i + 1; j < n; j++) {
			sum -= R[i][j] * x[j];
		}
		x[i] = (float)(sum / R[i][i]);
	}
}

void zxMatX::QR_Inverse(zxMatX &inv, const zxVecX &c, const zxVecX &d) const {
	const int n = numRows;
	inv.SetSize(n, n);
	MATX_SCRATCH_VECX(x, n);
	MATX_SCRATCH_VECX(b, n);
	b.Zero();
	for (int i = 0; i < n; i++) {
		b[i] = 1.0f;
		QR_Solve(x, b, c, d);
		for (int j = 0; j < n; j++) {
			inv[j][i] = x[j];
		}
		b[i] = 0.0f;
	}
}

// Q = H_0 * H_1 * ... * H_(n-2), applied to the identity column block by column block.
void zxMatX::QR_FormQ(zxMatX &Q, const zxVecX &c) const {
	const int n = numRows;
	Q.SetSize(n, n);
	Q.SetIdentityStorage();
	for (int i = 0; i < n - 1; i++) {
		if (c[i] == 0.0f) {
			continue;
		}
		for (int j = 0; j < n; j++) {
			double sum = 0.0;
			for (int l = i; l < n; l++) {
				sum += Q[j][l] * (*this)[l][i];
			}
			const double s = sum / c[i];
			for (int l = i; l < n; l++) {
				Q[j][l] = (float)(Q[j][l] - (*this)[l][i] * s);
			}
		}
	}
}

void zxMatX::QR_UnpackFactors(zxMatX &Q, zxMatX &R, const zxVecX &c, const zxVecX &d) const {
	QR_FormQ(Q, c);
	R.Zero(numRows, numColumns);
	for (int i = 0; i < numRows; i++) {
		R[i][i] = d[i];
		for (int j = i + 1; j < numColumns; j++) {
			R[i][j] = (*this)[i][j];
		}
	}
}

void zxMatX::QR_MultiplyFactors(zxMatX &m, const zxVecX &c, const zxVecX &d) const {
	zxMatX Q;
	QR_FormQ(Q, c);
	const int n = numRows;
	for (int i = 0; i < n; i++) {
		for (int j = 0; j < numColumns; j++) {
			double sum = Q[i][j] * d[j];
			for (int k = 0; k < j; k++) {
				sum += Q[i][k] * (*this)[k][j];
			}
			m[i][j] = (float)sum;
		}
	}
}

//=======================================================================================
// [SECTION] SVD
//=======================================================================================

// sqrt(a^2 + b^2) without intermediate overflow.
float zxMatX::Pythag(float a, float b) const {
	const float at = zxMath::Fabs(a);
	const float bt = zxMath::Fabs(b);
	if (at > bt) {
		const double ct = (double)bt / at;
		return at * zxMath::Sqrt((float)(1.0 + ct * ct));
	}
	if (bt != 0.0f) {
		const double ct = (double)at / bt;
		return bt * zxMath::Sqrt((float)(1.0 + ct * ct));
	}
	return 0.0f;
}

// Householder reduction to bidiagonal form: w the diagonal, rv1 the superdiagonal.
void zxMatX::SVD_BiDiag(zxVecX &w, zxVecX &rv1, float &anorm) {
	const int m = numRows;
	const int n = numColumns;
	double g = 0.0;
	double scale = 0.0;
	double s, f, h;
	anorm = 0.0f;
	for (int i = 0; i < n; i++) {
		const int l = i + 1;
		rv1[i] = (float)(scale * g);
		g = s = scale = 0.0;

		for (int k = i; k < m; k++) {
			scale += zxMath::Fabs((*this)[k][i]);
		}
		if (scale != 0.0) {
			for (int k = i; k < m; k++) {
				(*this)[k][i] = (float)((*this)[k][i] / scale);
				s += (*this)[k][i] * (*this)[k][i];
			}
			f = (*this)[i][i];
			g = zxMath::Sqrt((float)s);
			if (f >= 0.0) {
				g = -g;
			}
			h = f * g - s;
			(*this)[i][i] = (float)(f - g);
			for (int j = l; j < n; j++) {
				double t = 0.0;
				for (int k = i; k < m; k++) {
					t += (*this)[k][i] * (*this)[k][j];
				}
				f = t / h;
				for (int k = i; k < m; k++) {
					(*this)[k][j] = (float)((*this)[k][j] + f * (*this)[k][i]);
				}
			}
			for (int k = i; k < m; k++) {
				(*this)[k][i] = (float)((*this)[k][i] * scale);
			}
		}
		w[i] = (float)(scale * g);
		g = s = scale = 0.0;

		if (i < n - 1) {
			for (int k = l; k < n; k++) {
				scale += zxMath::Fabs((*this)[i][k]);
			}
			if (scale != 0.0) {
				for (int k = l; k < n; k++) {
					(*this)[i][k] = (float)((*this)[i][k] / scale);
					s += (*this)[i][k] * (*this)[i][k];
				}
				f = (*this)[i][l];
				g = zxMath::Sqrt((float)s);
				if (f >= 0.0) {
					g = -g;
				}
				h = f * g - s;
				(*this)[i][l] = (float)(f - g);
				const double invH = 1.0 / h;
				for (int k = l; k < n; k++) {
					rv1[k] = (float)((*this)[i][k] * invH);
				}
				for (int j = l; j < m; j++) {
					double t = 0.0;
					for (int k = l; k < n; k++) {
						t += (*this)[j][k] * (*this)[i][k];
					}
					for (int k = l; k < n; k++) {
						(*this)[j][k] = (float)((*this)[j][k] + t * rv1[k]);
					}
				}
				for (int k = l; k < n; k++) {
					(*this)[i][k] = (float)((*this)[i][k] * scale);
				}
			}
		}
		const float a = zxMath::Fabs(w[i]) + zxMath::Fabs(rv1[i]);
		if (a > anorm) {
			anorm = a;
		}
	}
}

// Accumulates the right-hand transformations into V and the left-hand ones into this
// matrix, which becomes U.
void zxMatX::SVD_InitialWV(zxVecX &w, zxMatX &V, zxVecX &rv1) {
	const int m = numRows;
	const int n = numColumns;
	double g = 0.0;
	int l = n;
	for (int i = n - 1; i >= 0; i--) {
		if (i < n - 1) {
			if (g != 0.0) {
				for (int j = l; j < n; j++) {
					V[j][i] = (float)(((double)(*this)[i][j] / (*this)[i][l]) / g);
				}
				for (int j = l; j < n; j++) {
					double t = 0.0;
					for (int k = l; k < n; k++) {
						t += (*this)[i][k] * V[k][j];
					}
					for (int k = l; k < n; k++) {
						V[k][j] = (float)(V[k][j] + t * V[k][i]);
					}
				}
			}
			for (int j = l; j < n; j++) {
				V[i][j] = V[j][i] = 0.0f;
			}
		}
		V[i][i] = 1.0f;
		g = rv1[i];
		l = i;
	}
	for (int i = n - 1; i >= 0; i--) {
		l = i + 1;
		g = w[i];
		for (int j = l; j < n; j++) {
			(*this)[i][j] = 0.0f;
		}
		if (g != 0.0) {
			g = 1.0 / g;
			for (int j = l; j < n; j++) {
				double t = 0.0;
				for (int k = l; k < m; k++) {
					t += (*this)[k][i] * (*this)[k][j];
				}
				const double f = (t / (*this)[i][i]) * g;
				for (int k = i; k < m; k++) {
					(*this)[k][j] = (float)((*this)[k][j] + f * (*this)[k][i]);
				}
			}
			for (int j = i; j < m; j++) {
				(*this)[j][i] = (float)((*this)[j][i] * g);
			}
		} else {
			for (int j = i; j < m; j++) {
				(*this)[j][i] = 0.0f;
			}
		}
		(*this)[i][i] += 1.0f;
	}
}

// Golub-Reinsch: bidiagonalize, accumulate, then implicitly shifted QR sweeps.
bool zxMatX::SVD_Factor(zxVecX &w, zxMatX &V) {
	const int m = numRows;
	const int n = numColumns;
	if (m < n) {
		return false;
	}
	w.SetSize(n);
	w.Zero();
	V.SetSize(n, n);
	SIMDProcessor->Zero16(V.mat, n * n);
	MATX_SCRATCH_VECX(rv1, n);
	rv1.Zero();

	float anorm = 0.0f;
	SVD_BiDiag(w, rv1, anorm);
	SVD_InitialWV(w, V, rv1);

	for (int k = n - 1; k >= 0; k--) {
		for (int its = 1; its <= 30; its++) {
			bool flag = true;
			int l, nm = 0;
			for (l = k; l >= 0; l--) {
				nm = l - 1;
				if (l == 0 || zxMath::Fabs(rv1[l]) + anorm == anorm) {
					flag = false;
					break;
				}
				if (zxMath::Fabs(w[nm]) + anorm == anorm) {
					break;
				}
			}
			if (flag) {
				// w(nm) is negligible: cancel rv1(l).
				double c = 0.0;
				double s = 1.0;
				for (int i = l; i <= k; i++) {
					const double f = s * rv1[i];
					rv1[i] = (float)(c * rv1[i]);
					if ((float)(zxMath::Fabs((float)f) + anorm) == anorm) {
						break;
					}
					const double g = w[i];
					double h = Pythag((float)f, (float)g);
					w[i] = (float)h;
					h = 1.0 / h;
					c = g * h;
					s = -f * h;
					for (int j = 0; j < m; j++) {
						const double y = (*this)[j][nm];
						const double z = (*this)[j][i];
						(*this)[j][nm] = (float)(y * c + z * s);
						(*this)[j][i] = (float)(z * c - y * s);
					}
				}
			}
			double z = w[k];
			if (l == k) {
				if (z < 0.0) {
					w[k] = (float)-z;
					for (int j = 0; j < n; j++) {
						V[j][k] = -V[j][k];
					}
				}
				break;
			}
			if (its == 30) {
				return false;
			}
			// Shift from the trailing 2 x 2 block.
			double x = w[l];
			nm = k - 1;
			double y = w[nm];
			double g = rv1[nm];
			double h = rv1[k];
			double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
			if (fabs(f) > 1.0) {
				g = fabs(f) * zxMath::Sqrt((float)(1.0 + 1.0 / (f * f)));
			} else {
				g = zxMath::Sqrt((float)(1.0 + f * f));
			}
			f = ((x - z) * (x + z) + h * ((y / (f + (f >= 0.0 ? fabs(g) : -fabs(g)))) - h)) / x;
			// Chase the bulge.
			double c = 1.0;
			double s = 1.0;
			for (int j = l; j <= nm; j++) {
				const int i = j + 1;
				g = rv1[i];
				y = w[i];
				h = s * g;
				g = c * g;
				z = Pythag((float)f, (float)h);
				rv1[j] = (float)z;
				c = f / z;
				s = h / z;
				f = x * c + g * s;
				g = g * c - x * s;
				h = y * s;
				y = y * c;
				for (int jj = 0; jj < n; jj++) {
					const double p = V[jj][j];
					const double q = V[jj][i];
					V[jj][j] = (float)(p * c + q * s);
					V[jj][i] = (float)(q * c - p * s);
				}
				z = Pythag((float)f, (float)h);
				w[j] = (float)z;
				if (z != 0.0) {
					z = 1.0 / z;
					c = f * z;
					s = h * z;
				}
				f = c * g + s * y;
				x = c * y - s * g;
				for (int jj = 0; jj < m; jj++) {
					const double p = (*this)[jj][j];
					const double q = (*this)[jj][i];
					(*this)[jj][j] = (float)(p * c + q * s);
					(*this)[jj][i] = (float)(q * c - p * s);
				}
			}
			rv1[l] = 0.0f;
			rv1[k] = (float)f;
			w[k] = (float)x;
		}
	}
	return true;
}

// Least-squares solution; singular values below FLT_EPSILON count as zero.
void zxMatX::SVD_Solve(zxVecX &x, const zxVecX &b, const zxVecX &w, const zxMatX &V) const {
	const int m = numRows;
	const int n = numColumns;
	MATX_SCRATCH_VECX(tmp, n);
	for (int i = 0; i < n; i++) {
		double sum = 0.0;
		if (w[i] >= zxMath::FLT_EPSILON) {
			for (int k = 0; k < m; k++) {
				sum += (*this)[k][i] * b[k];
			}
			sum /= w[i];
		}
		tmp[i] = (float)sum;
	}
	for (int j = 0; j < n; j++) {
		double sum = 0.0;
		for (int i = 0; i < n; i++) {
			sum += V[j][i] * tmp[i];
		}
		x[j] = (float)sum;
	}
}

void zxMatX::SVD_Inverse(zxMatX &inv, const zxVecX &w, const zxMatX &V) const {
	const int n = numColumns;
	zxMatX V2;
	V2 = V;
	for (int i = 0; i < n; i++) {
		const float s = w[i] < zxMath::FLT_EPSILON ? 0.0f : (float)(1.0 / w[i]);
		for (int j = 0; j < n; j++) {
			V2[j][i] *= s;
		}
	}
	for (int i = 0; i < n; i++) {
		for (int j = 0; j < n; j++) {
			double sum = 0.0;
			for (int k = 0; k < n; k++) {
				sum += V2[i][k] * (*this)[j][k];
			}
			inv[i][j] = (float)sum;
		}
	}
}

void zxMatX::SVD_MultiplyFactors(zxMatX &m, const zxVecX &w, const zxMatX &V) const {
	m.SetSize(numRows, V.GetNumRows());
	for (int r = 0; r < numRows; r++) {
		for (int i = 0; i < V.GetNumRows(); i++) {
			double sum = 0.0;
			for (int k = 0; k < numColumns; k++) {
				if (w[k] >= zxMath::FLT_EPSILON) {
					sum += (*this)[r][k] * w[k] * V[i][k];
				}
			}
			m[r][i] = (float)sum;
		}
	}
}

//=======================================================================================
// [SECTION] Cholesky
//=======================================================================================

// The lower triangle becomes L with A = L * L^T; the strictly upper triangle is neither
// read nor written.
bool zxMatX::Cholesky_Factor() {
	const int n = numRows;
	MATX_SCRATCH(invSqrt, n);
	for (int i = 0; i < n; i++) {
		float *rowI = mat + i * numColumns;
		for (int j = 0; j < i; j++) {
			const float *rowJ = mat + j * numColumns;
			double sum = rowI[j];
			for (int k = 0; k < j; k++) {
				sum -= rowI[k] * rowJ[k];
			}
			rowI[j] = (float)(invSqrt[j] * sum);
		}
		double sum = rowI[i];
		for (int k = 0; k < i; k++) {
			sum -= rowI[k] * rowI[k];
		}
		if (sum <= 0.0) {
			return false;
		}
		invSqrt[i] = zxMath::InvSqrt((float)sum);
		rowI[i] = (float)(invSqrt[i] * sum);
	}
	return true;
}

bool zxMatX::IsSymmetricPositiveDefinite(const float epsilon) const {
	if (!IsSymmetric(epsilon)) {
		return false;
	}
	MATX_SCRATCH_MATX(m, numRows, numColumns);
	m = *this;
	return m.Cholesky_Factor();
}

bool zxMatX::Cholesky_UpdateRankOne(const zxVecX &v, float alpha, int offset) {
	const int n = numRows;
	MATX_SCRATCH_VECX(y, v.GetSize());
	y = v;
	double alp = alpha;
	for (int i = offset; i < n; i++) {
		const double d = y[i];
		const double diag = (*this)[i][i];
		const double diagSqr = diag * diag;
		const double newDiagSqr = alp * d * d + diagSqr;
		const double invDiag = 1.0 / diag;
		if (newDiagSqr <= 0.0) {
			return false;
		}
		const double newDiag = zxMath::Sqrt((float)newDiagSqr);
		(*this)[i][i] = (float)newDiag;
		double beta = (float)(alp / newDiagSqr);
		alp = beta * diagSqr;
		beta = beta * d;
		for (int j = i + 1; j < numRows; j++) {
			const double p = (*this)[j][i] * invDiag;
			y[j] = (float)(y[j] - d * p);
			(*this)[j][i] = (float)((y[j] * beta + p) * newDiag);
		}
	}
	return true;
}

// Row and column r change by v. The part left of the diagonal of row r is solved
// directly; the change of the trailing block is the difference of two rank-one terms.
bool zxMatX::Cholesky_UpdateRowColumn(const zxVecX &v, int r) {
	const int n = numRows;
	if (r == 0 && n == 1) {
		const double s = (double)mat[0] * mat[0] + v[0];
		if (s <= 0.0) {
			return false;
		}
		mat[0] = zxMath::Sqrt((float)s);
		return true;
	}
	MATX_SCRATCH_VECX(u, n);
	MATX_SCRATCH_VECX(old, n);
	MATX_SCRATCH_VECX(p1, n);
	MATX_SCRATCH_VECX(p2, n);

	if (r == 0) {
		for (int k = 0; k < n; k++) {
			u[k] = v[k];
		}
	} else {
		const float *rowR = mat + r * numColumns;
		// Row r of the old matrix.
		for (int k = 0; k < n; k++) {
			const int last = r < k ? r : k;
			double sum = 0.0;
			for (int q = 0; q <= last; q++) {
				sum += rowR[q] * (*this)[k][q];
			}
			old[k] = (float)sum;
		}
		for (int k = 0; k < r; k++) {
			double sum = (double)v[k] + old[k];
			for (int q = 0; q < k; q++) {
				sum -= rowR[q] * (*this)[k][q];
			}
			(*this)[r][k] = (float)(sum / (*this)[k][k]);
		}
		if (r == n - 1) {
			double sum = (double)v[r] + old[r];
			for (int q = 0; q < r; q++) {
				sum -= rowR[q] * rowR[q];
			}
			if (sum <= 0.0) {
				return false;
			}
			(*this)[r][r] = zxMath::Sqrt((float)sum);
			return true;
		}
		for (int k = r; k < n; k++) {
			double sum = 0.0;
			for (int q = 0; q <= r; q++) {
				sum += rowR[q] * (*this)[k][q];
			}
			u[k] = (float)(v[k] - (sum - old[k]));
		}
	}

	const float c = 0.70710677f;
	p1[r] = (0.5f * u[r] + 1.0f) * c;
	p2[r] = (0.5f * u[r] - 1.0f) * c;
	for (int k = r + 1; k < n; k++) {
		p1[k] = p2[k] = u[k] * c;
	}

	double alpha1 = 1.0;
	double alpha2 = -1.0;
	for (int i = r; i < n; i++) {
		const double diag = (*this)[i][i];
		const double diagSqr = diag * diag;
		const double s1 = alpha1 * p1[i] * p1[i] + diagSqr;
		if (s1 <= 0.0) {
			return false;
		}
		const double s2 = alpha2 * p2[i] * p2[i] + s1;
		if (s2 <= 0.0) {
			return false;
		}
		const double newDiag = zxMath::Sqrt((float)s2);
		(*this)[i][i] = (float)newDiag;
		const double beta1 = p1[i] * alpha1 / s1;
		const double beta2 = p2[i] * alpha2 / s2;
		alpha1 = alpha1 / s1 * diagSqr;
		alpha2 = alpha2 / s2 * s1;
		for (int j = i + 1; j < numRows; j++) {
			const double d = (*this)[j][i] / diag;
			p1[j] = (float)(p1[j] - p1[i] * d);
			const double t = p1[j] * beta1 + d;
			p2[j] = (float)(p2[j] - p2[i] * t);
			(*this)[j][i] = (float)((p2[j] * beta2 + t) * newDiag);
		}
	}
	return true;
}

bool zxMatX::Cholesky_UpdateIncrement(const zxVecX &v) {
	ChangeSize(numRows + 1, numColumns + 1, false);
	const int N = numRows;
	MATX_SCRATCH_VECX(x, N);
	for (int i = 0; i < N - 1; i++) {
		double sum = v[i];
		for (int k = 0; k < i; k++) {
			sum -= (*this)[i][k] * x[k];
		}
		x[i] = (float)(sum / (*this)[i][i]);
	}
	double sum = v[N - 1];
	for (int i = 0; i < N - 1; i++) {
		(*this)[N - 1][i] = x[i];
		sum -= x[i] * x[i];
	}
	if (sum <= 0.0) {
		return false;
	}
	(*this)[N - 1][N - 1] = zxMath::Sqrt((float)sum);
	return true;
}

// v is row r of the unfactored matrix: turn row and column r into those of the identity,
// then drop them.
bool zxMatX::Cholesky_UpdateDecrement(const zxVecX &v, int r) {
	MATX_SCRATCH_VECX(u, numRows);
	u = -v;
	u[r] += 1.0f;
	if (!Cholesky_UpdateRowColumn(u, r)) {
		return false;
	}
	RemoveRowColumn(r);
	return true;
}

void zxMatX::Cholesky_Solve(zxVecX &x, const zxVecX &b) const {
	const int n = numRows;
	for (int i = 0; i < n; i++) {
		double sum = b[i];
		const float *row = mat + i * numColumns;
		for (int k = 0; k < i; k++) {
			sum -= row[k] * x[k];
		}
		x[i] = (float)(sum / row[i]);
	}
	for (int i = n - 1; i >= 0; i--) {
		double sum = x[i];
		for (int k = i + 1; k < n; k++) {
			sum -= (*this)[k][i] * x[k];
		}
		x[i] = (float)(sum / (*this)[i][i]);
	}
}

void zxMatX::Cholesky_Inverse(zxMatX &inv) const {
	const int n = numRows;
	inv.SetSize(numRows, numColumns);
	MATX_SCRATCH_VECX(x, n);
	MATX_SCRATCH_VECX(b, n);
	b.Zero();
	for (int i = 0; i < n; i++) {
		b[i] = 1.0f;
		Cholesky_Solve(x, b);
		for (int j = 0; j < n; j++) {
			inv[j][i] = x[j];
		}
		b[i] = 0.0f;
	}
}

void zxMatX::Cholesky_MultiplyFactors(zxMatX &m) const {
	m.SetSize(numRows, numColumns);
	for (int j = 0; j < numRows; j++) {
		for (int i = 0; i < numColumns; i++) {
			const int last = i < j ? i : j;
			double sum = 0.0;
			for (int q = 0; q <= last; q++) {
				sum += (*this)[j][q] * (*this)[i][q];
			}
			m[j][i] = (float)sum;
		}
	}
}

//=======================================================================================
// [SECTION] LDLT
//=======================================================================================

// The diagonal becomes D and the strictly lower triangle L (unit diagonal not stored).
bool zxMatX::LDLT_Factor() {
	const int n = numRows;
	MATX_SCRATCH(o, n);
	for (int i = 0; i < n; i++) {
		float *rowI = mat + i * numColumns;
		double sum = rowI[i];
		for (int j = 0; j < i; j++) {
			o[j] = (*this)[j][j] * rowI[j];
			sum -= rowI[j] * o[j];
		}
		if (sum == 0.0 || sum != sum) {
			return false;
		}
		rowI[i] = (float)sum;
		const double invS = 1.0 / sum;
		for (int j = i + 1; j < n; j++) {
			float *rowJ = mat + j * numColumns;
			double t = rowJ[i];
			for (int k = 0; k < i; k++) {
				t -= rowJ[k] * o[k];
			}
			rowJ[i] = (float)(t * invS);
		}
	}
	return true;
}

bool zxMatX::LDLT_UpdateRankOne(const zxVecX &v, float alpha, int offset) {
	const int n = numRows;
	MATX_SCRATCH_VECX(y, v.GetSize());
	y = v;
	double alp = alpha;
	for (int i = offset; i < n; i++) {
		const double d = y[i];
		const double diag = (*this)[i][i];
		const double newDiag = alp * d * d + diag;
		(*this)[i][i] = (float)newDiag;
		double beta = (float)(alp / newDiag);
		alp = beta * diag;
		beta = beta * d;
		if (newDiag == 0.0) {
			return false;
		}
		for (int j = i + 1; j < numRows; j++) {
			const double p = (*this)[j][i];
			y[j] = (float)(y[j] - d * p);
			(*this)[j][i] = (float)(y[j] * beta + p);
		}
	}
	return true;
}

bool zxMatX::LDLT_UpdateRowColumn(const zxVecX &v, int r) {
	const int n = numRows;
	if (r == 0 && n == 1) {
		mat[0] += v[0];
		return true;
	}
	MATX_SCRATCH_VECX(u, n);
	MATX_SCRATCH_VECX(old, n);
	MATX_SCRATCH_VECX(p1, n);
	MATX_SCRATCH_VECX(p2, n);
	MATX_SCRATCH_VECX(o, n);

	if (r == 0) {
		for (int k = 0; k < n; k++) {
			u[k] = v[k];
		}
	} else {
		const float *rowR = mat + r * numColumns;
		// Row r of L times D, then row r of the old matrix.
		for (int k = 0; k < r; k++) {
			o[k] = rowR[k] * (*this)[k][k];
		}
		for (int i = 0; i < n; i++) {
			double sum;
			if (i < r) {
				sum = (*this)[i][i] * rowR[i];
			} else if (i == r) {
				sum = rowR[r];
			} else {
				sum = rowR[r] * (*this)[i][r];
			}
			const int last = i < r ? i : r;
			for (int k = 0; k < last; k++) {
				sum += (*this)[i][k] * o[k];
			}
			old[i] = (float)sum;
		}
		for (int k = 0; k < r; k++) {
			double sum = (double)v[k] + old[k];
			for (int q = 0; q < k; q++) {
				sum -= (*this)[k][q] * o[q];
			}
			o[k] = (float)sum;
		}
		for (int k = 0; k < r; k++) {
			(*this)[r][k] = (float)((double)o[k] / (*this)[k][k]);
		}
		if (r == n - 1) {
			double sum = (double)v[r] + old[r];
			for (int k = 0; k < r; k++) {
				sum -= rowR[k] * o[k];
			}
			if (sum == 0.0) {
				return false;
			}
			(*this)[r][r] = (float)sum;
			return true;
		}
		for (int k = 0; k < r; k++) {
			o[k] = rowR[k] * (*this)[k][k];
		}
		for (int k = r; k < n; k++) {
			double sum = (k == r) ? (double)rowR[r] : (double)(rowR[r] * (*this)[k][r]);
			for (int l = 0; l < r; l++) {
				sum += (*this)[k][l] * o[l];
			}
			u[k] = (float)(v[k] - (sum - old[k]));
		}
	}

	const float c = 0.70710677f;
	p1[r] = (0.5f * u[r] + 1.0f) * c;
	p2[r] = (0.5f * u[r] - 1.0f) * c;
	for (int k = r + 1; k < n; k++) {
		p1[k] = p2[k] = u[k] * c;
	}

	double alpha1 = 1.0;
	double alpha2 = -1.0;
	for (int i = r; i < n; i++) {
		const double diag = (*this)[i][i];
		const double s1 = alpha1 * p1[i] * p1[i] + diag;
		if (s1 == 0.0) {
			return false;
		}
		const double s2 = alpha2 * p2[i] * p2[i] + s1;
		const double beta2 = p2[i] * alpha2 / s2;
		alpha2 = alpha2 / s2 * s1;
		if (s2 == 0.0) {
			return false;
		}
		(*this)[i][i] = (float)s2;
		for (int j = i + 1; j < numRows; j++) {
			double w = (*this)[j][i];
			p1[j] = (float)(p1[j] - p1[i] * w);
			w = p1[i] * (alpha1 / s1) * p1[j] + w;
			p2[j] = (float)(p2[j] - p2[i] * w);
			(*this)[j][i] = (float)(p2[j] * beta2 + w);
		}
		alpha1 = alpha1 / s1 * diag;
	}
	return true;
}

bool zxMatX::LDLT_UpdateIncrement(const zxVecX &v) {
	ChangeSize(numRows + 1, numColumns + 1, false);
	const int N = numRows;
	MATX_SCRATCH_VECX(x, N);
	for (int i = 0; i < N - 1; i++) {
		double sum = v[i];
		for (int k = 0; k < i; k++) {
			sum -= (*this)[i][k] * x[k];
		}
		x[i] = (float)sum;
	}
	double sum = v[N - 1];
	for (int i = 0; i < N - 1; i++) {
		(*this)[N - 1][i] = (float)((double)x[i] / (*this)[i][i]);
		sum -= (*this)[N - 1][i] * x[i];
	}
	if (sum == 0.0) {
		return false;
	}
	(*this)[N - 1][N - 1] = (float)sum;
	return true;
}

bool zxMatX::LDLT_UpdateDecrement(const zxVecX &v, int r) {
	MATX_SCRATCH_VECX(u, numRows);
	u = -v;
	u[r] += 1.0f;
	if (!LDLT_UpdateRowColumn(u, r)) {
		return false;
	}
	RemoveRowColumn(r);
	return true;
}

void zxMatX::LDLT_Solve(zxVecX &x, const zxVecX &b) const {
	const int n = numRows;
	for (int i = 0; i < n; i++) {
		double sum = b[i];
		const float *row = mat + i * numColumns;
		for (int k = 0; k < i; k++) {
			sum -= row[k] * x[k];
		}
		x[i] = (float)sum;
	}
	for (int i = 0; i < n; i++) {
		x[i] = (float)((double)x[i] / (*this)[i][i]);
	}
	for (int i = n - 2; i >= 0; i--) {
		double sum = x[i];
		for (int k = i + 1; k < n; k++) {
			sum -= (*this)[k][i] * x[k];
		}
		x[i] = (float)sum;
	}
}

void zxMatX::LDLT_Inverse(zxMatX &inv) const {
	const int n = numRows;
	inv.SetSize(numRows, numColumns);
	MATX_SCRATCH_VECX(x, n);
	MATX_SCRATCH_VECX(b, n);
	b.Zero();
	for (int i = 0; i < n; i++) {
		b[i] = 1.0f;
		LDLT_Solve(x, b);
		for (int j = 0; j < n; j++) {
			inv[j][i] = x[j];
		}
		b[i] = 0.0f;
	}
}

void zxMatX::LDLT_UnpackFactors(zxMatX &L, zxMatX &D) const {
	L.SetSize(numRows, numColumns);
	SIMDProcessor->Zero16(L.mat, numRows * numColumns);
	D.SetSize(numRows, numColumns);
	SIMDProcessor->Zero16(D.mat, numRows * numColumns);
	for (int i = 0; i < numRows; i++) {
		for (int j = 0; j < i; j++) {
			L[i][j] = (*this)[i][j];
		}
		L[i][i] = 1.0f;
		D[i][i] = (*this)[i][i];
	}
}

void zxMatX::LDLT_MultiplyFactors(zxMatX &m) const {
	const int n = numRows;
	m.SetSize(numRows, numColumns);
	MATX_SCRATCH(o, n);
	for (int r = 0; r < n; r++) {
		const float *rowR = mat + r * numColumns;
		for (int i = 0; i < r; i++) {
			o[i] = rowR[i] * (*this)[i][i];
		}
		for (int i = 0; i < numColumns; i++) {
			double sum;
			if (i < r) {
				sum = (*this)[i][i] * rowR[i];
			} else if (i == r) {
				sum = rowR[r];
			} else {
				sum = rowR[r] * (*this)[i][r];
			}
			const int last = i < r ? i : r;
			for (int k = 0; k < last; k++) {
				sum += (*this)[i][k] * o[k];
			}
			m[r][i] = (float)sum;
		}
	}
}

//=======================================================================================
// [SECTION] tridiagonal and eigen solvers
//=======================================================================================
// Single precision throughout.

void zxMatX::TriDiagonal_ClearTriangles() {
	for (int i = 0; i < numRows - 2; i++) {
		for (int j = i + 2; j < numColumns; j++) {
			(*this)[i][j] = 0.0f;
			(*this)[j][i] = 0.0f;
		}
	}
}

// Thomas algorithm over the three central diagonals.
bool zxMatX::TriDiagonal_Solve(zxVecX &x, const zxVecX &b) const {
	const int n = numRows;
	if (n <= 0) {
		return true;
	}
	MATX_SCRATCH_VECX(tmp, n);
	float p = (*this)[0][0];
	if (p == 0.0f) {
		return false;
	}
	float d = 1.0f / p;
	x[0] = b[0] * d;
	for (int i = 1; i < n; i++) {
		tmp[i] = d * (*this)[i - 1][i];
		p = (*this)[i][i] - tmp[i] * (*this)[i][i - 1];
		if (p == 0.0f) {
			return false;
		}
		d = 1.0f / p;
		x[i] = (b[i] - (*this)[i][i - 1] * x[i - 1]) * d;
	}
	for (int i = n - 2; i >= 0; i--) {
		x[i] -= tmp[i + 1] * x[i + 1];
	}
	return true;
}

void zxMatX::TriDiagonal_Inverse(zxMatX &inv) const {
	const int n = numRows;
	inv.SetSize(n, n);
	MATX_SCRATCH_VECX(x, n);
	MATX_SCRATCH_VECX(b, n);
	b.Zero();
	for (int i = 0; i < n; i++) {
		b[i] = 1.0f;
		TriDiagonal_Solve(x, b);
		for (int j = 0; j < n; j++) {
			inv[j][i] = x[j];
		}
		b[i] = 0.0f;
	}
}

// Householder tridiagonalization of a symmetric matrix with the transformations
// accumulated in place. Only the lower triangle and the diagonal are read.
void zxMatX::HouseholderReduction(zxVecX &diag, zxVecX &subd) {
	const int n = numRows;
	diag.SetSize(n);
	subd.SetSize(n);
	for (int i0 = n - 1; i0 >= 1; i0--) {
		const int i3 = i0 - 1;
		float h = 0.0f;
		float scale = 0.0f;
		if (i3 > 0) {
			for (int i2 = 0; i2 <= i3; i2++) {
				scale += zxMath::Fabs((*this)[i0][i2]);
			}
		}
		if (i3 > 0 && scale != 0.0f) {
			const float invScale = 1.0f / scale;
			for (int i2 = 0; i2 <= i3; i2++) {
				(*this)[i0][i2] *= invScale;
				h += (*this)[i0][i2] * (*this)[i0][i2];
			}
			float f = (*this)[i0][i3];
			float g = zxMath::Sqrt(h);
			if (f > 0.0f) {
				g = -g;
			}
			subd[i0] = scale * g;
			h -= f * g;
			(*this)[i0][i3] = f - g;
			const float invH = 1.0f / h;
			f = 0.0f;
			for (int i1 = 0; i1 <= i3; i1++) {
				(*this)[i1][i0] = (*this)[i0][i1] * invH;
				g = 0.0f;
				for (int i2 = 0; i2 <= i1; i2++) {
					g += (*this)[i1][i2] * (*this)[i0][i2];
				}
				for (int i2 = i1 + 1; i2 <= i3; i2++) {
					g += (*this)[i2][i1] * (*this)[i0][i2];
				}
				subd[i1] = g * invH;
				f += subd[i1] * (*this)[i0][i1];
			}
			const float halfFdivH = 0.5f * f * invH;
			for (int i1 = 0; i1 <= i3; i1++) {
				f = (*this)[i0][i1];
				g = subd[i1] - halfFdivH * f;
				subd[i1] = g;
				for (int i2 = 0; i2 <= i1; i2++) {
					(*this)[i1][i2] -= f * subd[i2] + g * (*this)[i0][i2];
				}
			}
		} else {
			subd[i0] = (*this)[i0][i3];
		}
		diag[i0] = h;
	}
	if (n <= 0) {
		return;
	}
	diag[0] = 0.0f;
	subd[0] = 0.0f;
	for (int i0 = 0; i0 < n; i0++) {
		const int i3 = i0 - 1;
		if (diag[i0] != 0.0f) {
			for (int i1 = 0; i1 <= i3; i1++) {
				float sum = 0.0f;
				for (int i2 = 0; i2 <= i3; i2++) {
					sum += (*this)[i0][i2] * (*this)[i2][i1];
				}
				for (int i2 = 0; i2 <= i3; i2++) {
					(*this)[i2][i1] -= sum * (*this)[i2][i0];
				}
			}
		}
		diag[i0] = (*this)[i0][i0];
		(*this)[i0][i0] = 1.0f;
		for (int i1 = 0; i1 <= i3; i1++) {
			(*this)[i1][i0] = 0.0f;
			(*this)[i0][i1] = 0.0f;
		}
	}
	// subd(i) becomes the element between rows i and i + 1.
	for (int i = 1; i < n; i++) {
		subd[i - 1] = subd[i];
	}
	subd[n - 1] = 0.0f;
}

// Implicit QL with Wilkinson shifts; the rotations accumulate into the columns.
bool zxMatX::QL(zxVecX &diag, zxVecX &subd) {
	const int maxIter = 32;
	const int n = numRows;
	for (int l = 0; l < n; l++) {
		int iter;
		for (iter = 0; iter < maxIter; iter++) {
			int m;
			for (m = l; m < n - 1; m++) {
				const float dd = zxMath::Fabs(diag[m]) + zxMath::Fabs(diag[m + 1]);
				if (zxMath::Fabs(subd[m]) + dd == dd) {
					break;
				}
			}
			if (m == l) {
				break;
			}
			float g = (diag[l + 1] - diag[l]) / (2.0f * subd[l]);
			float r = zxMath::Sqrt(g * g + 1.0f);
			if (g < 0.0f) {
				g = diag[m] - diag[l] + subd[l] / (g - r);
			} else {
				g = diag[m] - diag[l] + subd[l] / (g + r);
			}
			float s = 1.0f, c = 1.0f, p = 0.0f;
			for (int i = m - 1; i >= l; i--) {
				float f = s * subd[i];
				const float b = c * subd[i];
				if (zxMath::Fabs(f) >= zxMath::Fabs(g)) {
					c = g / f;
					r = zxMath::Sqrt(c * c + 1.0f);
					subd[i + 1] = f * r;
					s = 1.0f / r;
					c *= s;
				} else {
					s = f / g;
					r = zxMath::Sqrt(s * s + 1.0f);
					subd[i + 1] = g * r;
					c = 1.0f / r;
					s *= c;
				}
				g = diag[i + 1] - p;
				r = (diag[i] - g) * s + 2.0f * c * b;
				p = s * r;
				diag[i + 1] = g + p;
				g = c * r - b;
				for (int k = 0; k < numRows; k++) {
					f = (*this)[k][i + 1];
					(*this)[k][i + 1] = s * (*this)[k][i] + c * f;
					(*this)[k][i] = c * (*this)[k][i] - s * f;
				}
			}
			diag[l] -= p;
			subd[l] = g;
			subd[m] = 0.0f;
		}
		if (iter == maxIter) {
			return false;
		}
	}
	return true;
}

bool zxMatX::Eigen_SolveSymmetricTriDiagonal(zxVecX &eigenValues) {
	const int n = numRows;
	eigenValues.SetSize(n);
	MATX_SCRATCH_VECX(subd, n);
	for (int i = 0; i < n - 1; i++) {
		eigenValues[i] = (*this)[i][i];
		subd[i] = (*this)[i + 1][i];
	}
	if (n > 0) {
		eigenValues[n - 1] = (*this)[n - 1][n - 1];
		subd[n - 1] = 0.0f;
	}
	SetIdentityStorage();
	return QL(eigenValues, subd);
}

bool zxMatX::Eigen_SolveSymmetric(zxVecX &eigenValues) {
	const int n = numRows;
	eigenValues.SetSize(n);
	MATX_SCRATCH_VECX(subd, n);
	HouseholderReduction(eigenValues, subd);
	return QL(eigenValues, subd);
}

// Orthogonal reduction of H to upper Hessenberg form; this matrix becomes the
// accumulated transformation.
void zxMatX::HessenbergReduction(zxMatX &H) {
	const int n = numRows;
	const int low = 0;
	const int high = n - 1;
	MATX_SCRATCH_VECX(ort, n);
	ort.Zero();

	for (int m = low + 1; m <= high - 1; m++) {
		float scale = 0.0f;
		for (int i = m; i <= high; i++) {
			scale += zxMath::Fabs(H[i][m - 1]);
		}
		if (scale == 0.0f) {
			continue;
		}
		float h = 0.0f;
		for (int i = high; i >= m; i--) {
			ort[i] = H[i][m - 1] / scale;
			h += ort[i] * ort[i];
		}
		float g = zxMath::Sqrt(h);
		if (ort[m] > 0.0f) {
			g = -g;
		}
		h = h - ort[m] * g;
		ort[m] = ort[m] - g;
		for (int j = m; j < n; j++) {
			float f = 0.0f;
			for (int i = high; i >= m; i--) {
				f += ort[i] * H[i][j];
			}
			f = f / h;
			for (int i = m; i <= high; i++) {
				H[i][j] -= f * ort[i];
			}
		}
		for (int i = 0; i <= high; i++) {
			float f = 0.0f;
			for (int j = high; j >= m; j--) {
				f += ort[j] * H[i][j];
			}
			f = f / h;
			for (int j = m; j <= high; j++) {
				H[i][j] -= f * ort[j];
			}
		}
		ort[m] = scale * ort[m];
		H[m][m - 1] = scale * g;
	}

	SetIdentityStorage();
	for (int m = high - 1; m >= low + 1; m--) {
		if (H[m][m - 1] == 0.0f) {
			continue;
		}
		for (int i = m + 1; i <= high; i++) {
			ort[i] = H[i][m - 1];
		}
		for (int j = m; j <= high; j++) {
			float g = 0.0f;
			for (int i = m; i <= high; i++) {
				g += ort[i] * (*this)[i][j];
			}
			// Two divisions, which avoids a possible underflow.
			g = (g / ort[m]) / H[m][m - 1];
			for (int i = m; i <= high; i++) {
				(*this)[i][j] += g * ort[i];
			}
		}
	}
}

// Smith's method for (xr + i xi) / (yr + i yi).
void zxMatX::ComplexDivision(float xr, float xi, float yr, float yi, float &cdivr, float &cdivi) {
	if (zxMath::Fabs(yr) > zxMath::Fabs(yi)) {
		const float r = yi / yr;
		const float d = yr + r * yi;
		cdivr = (xr + r * xi) / d;
		cdivi = (xi - r * xr) / d;
	} else {
		const float r = yr / yi;
		const float d = yi + r * yr;
		cdivr = (r * xr + xi) / d;
		cdivi = (r * xi - xr) / d;
	}
}

// Francis double-shift QR on the Hessenberg matrix with the transformations accumulated
// into this matrix, then back substitution and back transformation for the vectors.
bool zxMatX::HessenbergToRealSchur(zxMatX &H, zxVecX &realEigenValues, zxVecX &imaginaryEigenValues) {
	const int nn = numRows;
	const int low = 0;
	const int high = nn - 1;
	// Far below the float resolution: a subdiagonal element is negligible only when it
	// has all but vanished.
	const float eps = 2.0e-16f;
	// Not a stop of the method itself: it only keeps non-finite input from iterating
	// for ever.
	const int maxIterations = 1000;

	if (nn < 1) {
		return false;
	}
	float norm = 0.0f;
	for (int i = 0; i < nn; i++) {
		for (int j = (i - 1 > 0 ? i - 1 : 0); j < nn; j++) {
			norm += zxMath::Fabs(H[i][j]);
		}
	}
	if (norm == 0.0f || !(norm <= 3.4e38f)) {
		for (int i = 0; i < nn; i++) {
			realEigenValues[i] = 0.0f;
			imaginaryEigenValues[i] = 0.0f;
		}
		return false;
	}

	float exshift = 0.0f;
	float p = 0.0f, q = 0.0f, r = 0.0f, s = 0.0f, z = 0.0f, t = 0.0f, w = 0.0f, x = 0.0f, y = 0.0f;
	int iter = 0;
	int n = nn - 1;
	while (n >= low) {
		// Single small subdiagonal element.
		int l = n;
		while (l > low) {
			s = zxMath::Fabs(H[l - 1][l - 1]) + zxMath::Fabs(H[l][l]);
			if (s == 0.0f) {
				s = norm;
			}
			if (zxMath::Fabs(H[l][l - 1]) < eps * s) {
				break;
			}
			l--;
		}

		if (l == n) {
			// One root.
			H[n][n] = H[n][n] + exshift;
			realEigenValues[n] = H[n][n];
			imaginaryEigenValues[n] = 0.0f;
			n--;
			iter = 0;
		} else if (l == n - 1) {
			// Two roots.
			w = H[n][n - 1] * H[n - 1][n];
			p = (H[n - 1][n - 1] - H[n][n]) / 2.0f;
			q = p * p + w;
			z = zxMath::Sqrt(zxMath::Fabs(q));
			H[n][n] = H[n][n] + exshift;
			H[n - 1][n - 1] = H[n - 1][n - 1] + exshift;
			x = H[n][n];
			if (q >= 0.0f) {
				// Real pair.
				if (p >= 0.0f) {
					z = p + z;
				} else {
					z = p - z;
				}
				realEigenValues[n - 1] = x + z;
				realEigenValues[n] = realEigenValues[n - 1];
				if (z != 0.0f) {
					realEigenValues[n] = x - w / z;
				}
				imaginaryEigenValues[n - 1] = 0.0f;
				imaginaryEigenValues[n] = 0.0f;
				x = H[n][n - 1];
				s = zxMath::Fabs(x) + zxMath::Fabs(z);
				p = x / s;
				q = z / s;
				r = zxMath::Sqrt(p * p + q * q);
				p = p / r;
				q = q / r;
				for (int j = n - 1; j < nn; j++) {
					z = H[n - 1][j];
					H[n - 1][j] = q * z + p * H[n][j];
					H[n][j] = q * H[n][j] - p * z;
				}
				for (int i = 0; i <= n; i++) {
					z = H[i][n - 1];
					H[i][n - 1] = q * z + p * H[i][n];
					H[i][n] = q * H[i][n] - p * z;
				}
				for (int i = low; i <= high; i++) {
					z = (*this)[i][n - 1];
					(*this)[i][n - 1] = q * z + p * (*this)[i][n];
					(*this)[i][n] = q * (*this)[i][n] - p * z;
				}
			} else {
				// Complex pair.
				realEigenValues[n - 1] = x + p;
				realEigenValues[n] = x + p;
				imaginaryEigenValues[n - 1] = z;
				imaginaryEigenValues[n] = -z;
			}
			n = n - 2;
			iter = 0;
		} else {
			// Form the shift.
			x = H[n][n];
			y = 0.0f;
			w = 0.0f;
			if (l < n) {
				y = H[n - 1][n - 1];
				w = H[n][n - 1] * H[n - 1][n];
			}
			if (iter == 10) {
				exshift += x;
				for (int i = low; i <= n; i++) {
					H[i][i] -= x;
				}
				s = zxMath::Fabs(H[n][n - 1]) + zxMath::Fabs(H[n - 1][n - 2]);
				x = y = 0.75f * s;
				w = -0.4375f * s * s;
			}
			if (iter == 30) {
				s = (y - x) / 2.0f;
				s = s * s + w;
				if (s > 0) {
					s = zxMath::Sqrt(s);
					if (y < x) {
						s = -s;
					}
					s = x - w / ((y - x) / 2.0f + s);
					for (int i = low; i <= n; i++) {
						H[i][i] -= s;
					}
					exshift += s;
					x = y = w = 0.964f;
				}
			}
			iter = iter + 1;
			if (iter > maxIterations) {
				return false;
			}

			// Two consecutive small subdiagonal elements.
			int m = n - 2;
			while (m >= l) {
				z = H[m][m];
				r = x - z;
				s = y - z;
				p = (r * s - w) / H[m + 1][m] + H[m][m + 1];
				q = H[m + 1][m + 1] - z - r - s;
				r = H[m + 2][m + 1];
				s = zxMath::Fabs(p) + zxMath::Fabs(q) + zxMath::Fabs(r);
				p = p / s;
				q = q / s;
				r = r / s;
				if (m == l) {
					break;
				}
				if (zxMath::Fabs(H[m][m - 1]) * (zxMath::Fabs(q) + zxMath::Fabs(r)) <
					eps * (zxMath::Fabs(p) * (zxMath::Fabs(H[m - 1][m - 1]) + zxMath::Fabs(z) + zxMath::Fabs(H[m + 1][m + 1])))) {
					break;
				}
				m--;
			}
			for (int i = m + 2; i <= n; i++) {
				H[i][i - 2] = 0.0f;
				if (i > m + 2) {
					H[i][i - 3] = 0.0f;
				}
			}

			// Double QR step over rows l to n and columns m to n.
			for (int k = m; k <= n - 1; k++) {
				const bool notlast = (k != n - 1);
				if (k != m) {
					p = H[k][k - 1];
					q = H[k + 1][k - 1];
					r = notlast ? H[k + 2][k - 1] : 0.0f;
					x = zxMath::Fabs(p) + zxMath::Fabs(q) + zxMath::Fabs(r);
					if (x != 0.0f) {
						p = p / x;
						q = q / x;
						r = r / x;
					}
				}
				if (x == 0.0f) {
					break;
				}
				s = zxMath::Sqrt(p * p + q * q + r * r);
				if (p < 0.0f) {
					s = -s;
				}
				if (s != 0.0f) {
					if (k != m) {
						H[k][k - 1] = -s * x;
					} else if (l != m) {
						H[k][k - 1] = -H[k][k - 1];
					}
					p = p + s;
					x = p / s;
					y = q / s;
					z = r / s;
					q = q / p;
					r = r / p;
					for (int j = k; j < nn; j++) {
						p = H[k][j] + q * H[k + 1][j];
						if (notlast) {
							p = p + r * H[k + 2][j];
							H[k + 2][j] = H[k + 2][j] - p * z;
						}
						H[k][j] = H[k][j] - p * x;
						H[k + 1][j] = H[k + 1][j] - p * y;
					}
					const int last = n < k + 3 ? n : k + 3;
					for (int i = 0; i <= last; i++) {
						p = x * H[i][k] + y * H[i][k + 1];
						if (notlast) {
							p = p + z * H[i][k + 2];
							H[i][k + 2] = H[i][k + 2] - p * r;
						}
						H[i][k] = H[i][k] - p;
						H[i][k + 1] = H[i][k + 1] - p * q;
					}
					for (int i = low; i <= high; i++) {
						p = x * (*this)[i][k] + y * (*this)[i][k + 1];
						if (notlast) {
							p = p + z * (*this)[i][k + 2];
							(*this)[i][k + 2] = (*this)[i][k + 2] - p * r;
						}
						(*this)[i][k] = (*this)[i][k] - p;
						(*this)[i][k + 1] = (*this)[i][k + 1] - p * q;
					}
				}
			}
		}
	}

	// Back substitution for the vectors of the quasi-triangular form.
	for (n = nn - 1; n >= 0; n--) {
		p = realEigenValues[n];
		q = imaginaryEigenValues[n];
		if (q == 0.0f) {
			// Real vector.
			int l = n;
			H[n][n] = 1.0f;
			for (int i = n - 1; i >= 0; i--) {
				w = H[i][i] - p;
				r = 0.0f;
				for (int j = l; j <= n; j++) {
					r = r + H[i][j] * H[j][n];
				}
				if (imaginaryEigenValues[i] < 0.0f) {
					z = w;
					s = r;
				} else {
					l = i;
					if (imaginaryEigenValues[i] == 0.0f) {
						if (w != 0.0f) {
							H[i][n] = -r / w;
						} else {
							H[i][n] = -r / (eps * norm);
						}
					} else {
						x = H[i][i + 1];
						y = H[i + 1][i];
						q = (realEigenValues[i] - p) * (realEigenValues[i] - p) +
							imaginaryEigenValues[i] * imaginaryEigenValues[i];
						t = (x * s - z * r) / q;
						H[i][n] = t;
						if (zxMath::Fabs(x) > zxMath::Fabs(z)) {
							H[i + 1][n] = (-r - w * t) / x;
						} else {
							H[i + 1][n] = (-s - y * t) / z;
						}
					}
					// Overflow control.
					t = zxMath::Fabs(H[i][n]);
					if ((eps * t) * t > 1.0f) {
						for (int j = i; j <= n; j++) {
							H[j][n] = H[j][n] / t;
						}
					}
				}
			}
		} else if (q < 0.0f) {
			// Complex vector; the last component is imaginary, so the matrix is triangular.
			int l = n - 1;
			if (zxMath::Fabs(H[n][n - 1]) > zxMath::Fabs(H[n - 1][n])) {
				H[n - 1][n - 1] = q / H[n][n - 1];
				H[n - 1][n] = -(H[n][n] - p) / H[n][n - 1];
			} else {
				float cr, ci;
				ComplexDivision(0.0f, -H[n - 1][n], H[n - 1][n - 1] - p, q, cr, ci);
				H[n - 1][n - 1] = cr;
				H[n - 1][n] = ci;
			}
			H[n][n - 1] = 0.0f;
			H[n][n] = 1.0f;
			for (int i = n - 2; i >= 0; i--) {
				float ra = 0.0f, sa = 0.0f, vr, vi;
				for (int j = l; j <= n; j++) {
					ra = ra + H[i][j] * H[j][n - 1];
					sa = sa + H[i][j] * H[j][n];
				}
				w = H[i][i] - p;
				if (imaginaryEigenValues[i] < 0.0f) {
					z = w;
					r = ra;
					s = sa;
				} else {
					l = i;
					if (imaginaryEigenValues[i] == 0.0f) {
						float cr, ci;
						ComplexDivision(-ra, -sa, w, q, cr, ci);
						H[i][n - 1] = cr;
						H[i][n] = ci;
					} else {
						x = H[i][i + 1];
						y = H[i + 1][i];
						vr = (realEigenValues[i] - p) * (realEigenValues[i] - p) +
							 imaginaryEigenValues[i] * imaginaryEigenValues[i] - q * q;
						vi = (realEigenValues[i] - p) * 2.0f * q;
						if (vr == 0.0f && vi == 0.0f) {
							vr = eps * norm *
								 (zxMath::Fabs(w) + zxMath::Fabs(q) + zxMath::Fabs(x) + zxMath::Fabs(y) + zxMath::Fabs(z));
						}
						float cr, ci;
						ComplexDivision(x * r - z * ra + q * sa, x * s - z * sa - q * ra, vr, vi, cr, ci);
						H[i][n - 1] = cr;
						H[i][n] = ci;
						if (zxMath::Fabs(x) > (zxMath::Fabs(z) + zxMath::Fabs(q))) {
							H[i + 1][n - 1] = (-ra - w * H[i][n - 1] + q * H[i][n]) / x;
							H[i + 1][n] = (-sa - w * H[i][n] - q * H[i][n - 1]) / x;
						} else {
							ComplexDivision(-r - y * H[i][n - 1], -s - y * H[i][n], z, q, cr, ci);
							H[i + 1][n - 1] = cr;
							H[i + 1][n] = ci;
						}
					}
					// Overflow control.
					t = zxMath::Fabs(H[i][n - 1]);
					if (zxMath::Fabs(H[i][n]) > t) {
						t = zxMath::Fabs(H[i][n]);
					}
					if ((eps * t) * t > 1.0f) {
						for (int j = i; j <= n; j++) {
							H[j][n - 1] = H[j][n - 1] / t;
							H[j][n] = H[j][n] / t;
						}
					}
				}
			}
		}
	}

	// Back transformation to the vectors of the original matrix.
	for (int j = nn - 1; j >= low; j--) {
		for (int i = low; i <= high; i++) {
			z = 0.0f;
			const int last = j < high ? j : high;
			for (int k = low; k <= last; k++) {
				z = z + (*this)[i][k] * H[k][j];
			}
			(*this)[i][j] = z;
		}
	}
	return true;
}

bool zxMatX::Eigen_Solve(zxVecX &realEigenValues, zxVecX &imaginaryEigenValues) {
	const int n = numRows;
	realEigenValues.SetSize(n);
	imaginaryEigenValues.SetSize(n);
	zxMatX H;
	H = *this;
	HessenbergReduction(H);
	return HessenbergToRealSchur(H, realEigenValues, imaginaryEigenValues);
}

// Selection sort with exchanges; the eigenvector columns move with their values.
void zxMatX::Eigen_SortIncreasing(zxVecX &eigenValues) {
	for (int i = 0; i < numRows - 1; i++) {
		int k = i;
		float min = eigenValues[i];
		for (int j = i + 1; j < numRows; j++) {
			if (eigenValues[j] < min) {
				k = j;
				min = eigenValues[j];
			}
		}
		if (k != i) {
			eigenValues.SwapElements(i, k);
			SwapColumns(i, k);
		}
	}
}

void zxMatX::Eigen_SortDecreasing(zxVecX &eigenValues) {
	for (int i = 0; i < numRows - 1; i++) {
		int k = i;
		float max = eigenValues[i];
		for (int j = i + 1; j < numRows; j++) {
			if (eigenValues[j] > max) {
				k = j;
				max = eigenValues[j];
			}
		}
		if (k != i) {
			eigenValues.SwapElements(i, k);
			SwapColumns(i, k);
		}
	}
}

//=======================================================================================
// [SECTION] self-test
//=======================================================================================

namespace {

void MatXTestWarn(const char *message) { zxLib::common->Warning("%s", message); }

void MatXTestCompare(const zxMatX &a, const zxMatX &b, float epsilon, const char *message) {
	if (!a.Compare(b, epsilon)) {
		MatXTestWarn(message);
	}
}

void MatXTestIdentity(const zxMatX &a, float epsilon, const char *message) {
	if (!a.IsIdentity(epsilon)) {
		MatXTestWarn(message);
	}
}

void MatXTestColumn(zxVecX &v, const zxMatX &m, int c) {
	v.SetSize(m.GetNumRows());
	for (int i = 0; i < m.GetNumRows(); i++) {
		v[i] = m[i][c];
	}
}

void MatXTestRow(zxVecX &v, const zxMatX &m, int r) {
	v.SetSize(m.GetNumColumns());
	for (int i = 0; i < m.GetNumColumns(); i++) {
		v[i] = m[r][i];
	}
}

// m1 holds the eigenvectors of m3 and v the eigenvalues: m3^T * V = V * diag(v).
void MatXTestEigen(zxMatX &m1, zxMatX &m2, const zxMatX &m3, const zxVecX &v, const char *message) {
	m2.SetSize(m3.GetNumColumns(), m1.GetNumColumns());
	m3.TransposeMultiply(m2, m1);
	for (int j = 0; j < m1.GetNumColumns(); j++) {
		for (int i = 0; i < m1.GetNumRows(); i++) {
			m1[i][j] *= v[j];
		}
	}
	MatXTestCompare(m1, m2, 1e-4f, message);
}

} // namespace

void zxMatX::Test() {
	zxMatX base, m1, m2, m3, q1, q2, r1, r2;
	zxVecX v, w, u, c, d;
	int offset;
	int index1[8], index2[8];
	static const int choleskySeeds[6] = { 1, 0, 1, 0, 0, 0 };

	base.Random(6, 6, 0);
	base = base * base.Transpose();
	// B * B^T alone has a condition number of about 2.5e3, at which float round-off of
	// correct routines (the cofactor inverses of zxMat5 and zxMat6, QR) already exceeds
	// the tolerances below. The unit diagonal brings it to about 9.
	for (int i = 0; i < 6; i++) {
		base[i][i] += 1.0f;
	}

	// Triangular and Gauss-Jordan inverses.
	m1 = base;
	m1.ClearUpperTriangle();
	m2 = m1;
	m2.InverseSelf();
	m1.LowerTriangularInverse();
	MatXTestCompare(m1, m2, 1e-4f, "zxMatX::LowerTriangularInverse failed");

	m1 = base;
	m1.ClearLowerTriangle();
	m2 = m1;
	m2.InverseSelf();
	m1.UpperTriangularInverse();
	MatXTestCompare(m1, m2, 1e-4f, "zxMatX::UpperTriangularInverse failed");

	m1 = base;
	m1.Inverse_GaussJordan();
	m1 *= base;
	MatXTestIdentity(m1, 1e-4f, "zxMatX::Inverse_GaussJordan failed");

	// Inverse updates.
	w.Random(6, 1);
	v.Random(6, 2);
	m1 = base;
	m1.InverseSelf();
	m2 = base;
	m2.Update_RankOne(v, w, 1.0f);
	m2.InverseSelf();
	m1.Inverse_UpdateRankOne(v, w, 1.0f);
	MatXTestCompare(m1, m2, 1e-4f, "zxMatX::Inverse_UpdateRankOne failed");

	for (offset = 0; offset < 6; offset++) {
		v.Random(6, 1);
		w.Random(6, 2);
		w[offset] = 0.0f;
		m1 = base;
		m1.InverseSelf();
		m2 = base;
		m2.Update_RowColumn(v, w, offset);
		m2.InverseSelf();
		m1.Inverse_UpdateRowColumn(v, w, offset);
		MatXTestCompare(m1, m2, 1e-3f, "zxMatX::Inverse_UpdateRowColumn failed");
	}

	v.Random(7, 1);
	w.Random(7, 2);
	w[6] = 0.0f;
	m1 = base;
	m1.InverseSelf();
	m2 = base;
	m2.Update_Increment(v, w);
	m2.InverseSelf();
	m1.Inverse_UpdateIncrement(v, w);
	MatXTestCompare(m1, m2, 1e-4f, "zxMatX::Inverse_UpdateIncrement failed");

	for (offset = 0; offset < 6; offset++) {
		MatXTestColumn(v, base, offset);
		MatXTestRow(w, base, offset);
		m1 = base;
		m1.InverseSelf();
		m2 = base;
		m2.RemoveRowColumn(offset);
		m2.InverseSelf();
		m1.Inverse_UpdateDecrement(v, w, offset);
		MatXTestCompare(m1, m2, 1e-3f, "zxMatX::Inverse_UpdateDecrement failed");
	}

	// LU and its updates; the factors are compared as the matrices they rebuild.
	m1 = base;
	m1.LU_Factor(nullptr);
	m1.LU_UnpackFactors(m2, m3);
	m1 = m2 * m3;
	MatXTestCompare(m1, base, 1e-4f, "zxMatX::LU_Factor failed");

	w.Random(6, 1);
	v.Random(6, 2);
	m1 = base;
	m1.LU_Factor(index1);
	m2 = base;
	m2.Update_RankOne(v, w, 1.0f);
	m2.LU_Factor(index2);
	m2.LU_MultiplyFactors(m3, index2);
	m2 = m3;
	m1.LU_UpdateRankOne(v, w, 1.0f, index1);
	m1.LU_MultiplyFactors(m3, index1);
	m1 = m3;
	MatXTestCompare(m1, m2, 1e-4f, "zxMatX::LU_UpdateRankOne failed");

	for (offset = 0; offset < 6; offset++) {
		v.Random(6, 1);
		w.Random(6, 2);
		w[offset] = 0.0f;
		m1 = base;
		m1.LU_Factor(index1);
		m2 = base;
		m2.Update_RowColumn(v, w, offset);
		m2.LU_Factor(index2);
		m2.LU_MultiplyFactors(m3, index2);
		m2 = m3;
		m1.LU_UpdateRowColumn(v, w, offset, index1);
		m1.LU_MultiplyFactors(m3, index1);
		m1 = m3;
		MatXTestCompare(m1, m2, 1e-3f, "zxMatX::LU_UpdateRowColumn failed");
	}

	v.Random(7, 1);
	w.Random(7, 2);
	w[6] = 0.0f;
	m1 = base;
	m1.LU_Factor(index1);
	m2 = base;
	m2.Update_Increment(v, w);
	m2.LU_Factor(index2);
	m2.LU_MultiplyFactors(m3, index2);
	m2 = m3;
	m1.LU_UpdateIncrement(v, w, index1);
	m1.LU_MultiplyFactors(m3, index1);
	m1 = m3;
	MatXTestCompare(m1, m2, 1e-4f, "zxMatX::LU_UpdateIncrement failed");

	for (offset = 0; offset < 6; offset++) {
		MatXTestColumn(v, base, offset);
		MatXTestRow(w, base, offset);
		m1 = base;
		m1.LU_Factor(index1);
		MatXTestRow(u, base, index1[offset]);
		m2 = base;
		m2.RemoveRowColumn(offset);
		m2.LU_Factor(index2);
		m2.LU_MultiplyFactors(m3, index2);
		m2 = m3;
		m1.LU_UpdateDecrement(v, w, u, offset, index1);
		m1.LU_MultiplyFactors(m3, index1);
		m1 = m3;
		MatXTestCompare(m1, m2, 1e-3f, "zxMatX::LU_UpdateDecrement failed");
	}

	m2 = base;
	m2.LU_Factor(nullptr);
	m2.LU_Inverse(m1, nullptr);
	m1 *= base;
	MatXTestIdentity(m1, 1e-4f, "zxMatX::LU_Inverse failed");

	// QR and its updates, compared as the products Q * R.
	c.SetSize(6);
	d.SetSize(6);
	m1 = base;
	m1.QR_Factor(c, d);
	m1.QR_UnpackFactors(q1, r1, c, d);
	m1 = q1 * r1;
	MatXTestCompare(m1, base, 1e-4f, "zxMatX::QR_Factor failed");

	c.SetSize(6);
	d.SetSize(6);
	w.Random(6, 0);
	v = w;
	m1 = base;
	m1.QR_Factor(c, d);
	m1.QR_UnpackFactors(q1, r1, c, d);
	m2 = base;
	m2.Update_RankOne(v, w, 1.0f);
	m2.QR_Factor(c, d);
	m2.QR_UnpackFactors(q2, r2, c, d);
	m2 = q2 * r2;
	q1.QR_UpdateRankOne(r1, v, w, 1.0f);
	m1 = q1 * r1;
	MatXTestCompare(m1, m2, 1e-4f, "zxMatX::QR_UpdateRankOne failed");

	for (offset = 0; offset < 6; offset++) {
		c.SetSize(6);
		d.SetSize(6);
		v.Random(6, 1);
		w.Random(6, 2);
		w[offset] = 0.0f;
		m1 = base;
		m1.QR_Factor(c, d);
		m1.QR_UnpackFactors(q1, r1, c, d);
		m2 = base;
		m2.Update_RowColumn(v, w, offset);
		m2.QR_Factor(c, d);
		m2.QR_UnpackFactors(q2, r2, c, d);
		m2 = q2 * r2;
		q1.QR_UpdateRowColumn(r1, v, w, offset);
		m1 = q1 * r1;
		MatXTestCompare(m1, m2, 1e-3f, "zxMatX::QR_UpdateRowColumn failed");
	}

	c.SetSize(7);
	d.SetSize(7);
	v.Random(7, 1);
	w.Random(7, 2);
	w[6] = 0.0f;
	m1 = base;
	m1.QR_Factor(c, d);
	m1.QR_UnpackFactors(q1, r1, c, d);
	m2 = base;
	m2.Update_Increment(v, w);
	m2.QR_Factor(c, d);
	m2.QR_UnpackFactors(q2, r2, c, d);
	m2 = q2 * r2;
	q1.QR_UpdateIncrement(r1, v, w);
	m1 = q1 * r1;
	MatXTestCompare(m1, m2, 1e-4f, "zxMatX::QR_UpdateIncrement failed");

	for (offset = 0; offset < 6; offset++) {
		c.SetSize(7);
		d.SetSize(7);
		MatXTestColumn(v, base, offset);
		MatXTestRow(w, base, offset);
		m1 = base;
		m1.QR_Factor(c, d);
		m1.QR_UnpackFactors(q1, r1, c, d);
		m2 = base;
		m2.RemoveRowColumn(offset);
		m2.QR_Factor(c, d);
		m2.QR_UnpackFactors(q2, r2, c, d);
		m2 = q2 * r2;
		q1.QR_UpdateDecrement(r1, v, w, offset);
		m1 = q1 * r1;
		MatXTestCompare(m1, m2, 1e-3f, "zxMatX::QR_UpdateDecrement failed");
	}

	m2 = base;
	m2.QR_Factor(c, d);
	m2.QR_Inverse(m1, c, d);
	m1 *= base;
	MatXTestIdentity(m1, 1e-4f, "zxMatX::QR_Inverse failed");

	// SVD.
	m1 = base;
	m3.Zero(6, 6);
	w.Zero(6);
	m1.SVD_Factor(w, m3);
	m2.Diag(w);
	m3.TransposeSelf();
	m1 = m1 * m2 * m3;
	MatXTestCompare(m1, base, 1e-4f, "zxMatX::SVD_Factor failed");

	m2 = base;
	m2.SVD_Factor(w, m3);
	m2.SVD_Inverse(m1, w, m3);
	m1 *= base;
	MatXTestIdentity(m1, 1e-4f, "zxMatX::SVD_Inverse failed");

	// Cholesky and its updates.
	m1 = base;
	m1.Cholesky_Factor();
	m1.Cholesky_MultiplyFactors(m2);
	MatXTestCompare(m2, base, 1e-4f, "zxMatX::Cholesky_Factor failed");

	w.Random(6, 0);
	m1 = base;
	m1.Cholesky_Factor();
	m1.ClearUpperTriangle();
	m2 = base;
	m2.Update_RankOneSymmetric(w, 1.0f);
	m2.Cholesky_Factor();
	m2.ClearUpperTriangle();
	m1.Cholesky_UpdateRankOne(w, 1.0f, 0);
	MatXTestCompare(m1, m2, 1e-4f, "zxMatX::Cholesky_UpdateRankOne failed");

	for (offset = 0; offset < 6; offset++) {
		m1 = base;
		m1.Cholesky_Factor();
		m1.ClearUpperTriangle();
		w.Random(6, choleskySeeds[offset]);
		w *= 0.1f;
		m2 = base;
		m2.Update_RowColumnSymmetric(w, offset);
		m2.Cholesky_Factor();
		m2.ClearUpperTriangle();
		m1.Cholesky_UpdateRowColumn(w, offset);
		MatXTestCompare(m1, m2, 1e-3f, "zxMatX::Cholesky_UpdateRowColumn failed");
	}

	m1.Random(7, 7, 0);
	m3 = m1 * m1.Transpose();
	m1.SquareSubMatrix(m3, 6);
	m2 = m1;
	MatXTestRow(w, m3, 6);
	m1.Cholesky_Factor();
	m2.Update_IncrementSymmetric(w);
	m2.Cholesky_Factor();
	m1.Cholesky_UpdateIncrement(w);
	m1.ClearUpperTriangle();
	m2.ClearUpperTriangle();
	MatXTestCompare(m1, m2, 1e-4f, "zxMatX::Cholesky_UpdateIncrement failed");

	for (offset = 0; offset < 6; offset += 5) {
		MatXTestColumn(v, base, offset);
		m1 = base;
		m1.Cholesky_Factor();
		m2 = base;
		m2.RemoveRowColumn(offset);
		m2.Cholesky_Factor();
		m1.Cholesky_UpdateDecrement(v, offset);
		MatXTestCompare(m1, m2, 1e-3f, "zxMatX::Cholesky_UpdateDecrement failed");
	}

	m2 = base;
	m2.Cholesky_Factor();
	m2.Cholesky_Inverse(m1);
	m1 *= base;
	MatXTestIdentity(m1, 1e-4f, "zxMatX::Cholesky_Inverse failed");

	// LDLT and its updates.
	m1 = base;
	m1.LDLT_Factor();
	m1.LDLT_MultiplyFactors(m2);
	MatXTestCompare(m2, base, 1e-4f, "zxMatX::LDLT_Factor failed");

	m1.LDLT_UnpackFactors(m2, m3);
	m2 = m2 * m3 * m2.Transpose();
	MatXTestCompare(m2, base, 1e-4f, "zxMatX::LDLT_Factor failed");

	w.Random(6, 0);
	m1 = base;
	m1.LDLT_Factor();
	m1.ClearUpperTriangle();
	m2 = base;
	m2.Update_RankOneSymmetric(w, 1.0f);
	m2.LDLT_Factor();
	m2.ClearUpperTriangle();
	m1.LDLT_UpdateRankOne(w, 1.0f, 0);
	MatXTestCompare(m1, m2, 1e-4f, "zxMatX::LDLT_UpdateRankOne failed");

	for (offset = 0; offset < 6; offset++) {
		m1 = base;
		m1.LDLT_Factor();
		m1.ClearUpperTriangle();
		w.Random(6, 0);
		m2 = base;
		m2.Update_RowColumnSymmetric(w, offset);
		m2.LDLT_Factor();
		m2.ClearUpperTriangle();
		m1.LDLT_UpdateRowColumn(w, offset);
		MatXTestCompare(m1, m2, 1e-3f, "zxMatX::LDLT_UpdateRowColumn failed");
	}

	m1.Random(7, 7, 0);
	m3 = m1 * m1.Transpose();
	m1.SquareSubMatrix(m3, 6);
	m2 = m1;
	MatXTestRow(w, m3, 6);
	m1.LDLT_Factor();
	m2.Update_IncrementSymmetric(w);
	m2.LDLT_Factor();
	m1.LDLT_UpdateIncrement(w);
	m1.ClearUpperTriangle();
	m2.ClearUpperTriangle();
	MatXTestCompare(m1, m2, 1e-4f, "zxMatX::LDLT_UpdateIncrement failed");

	for (offset = 0; offset < 6; offset++) {
		MatXTestColumn(v, base, offset);
		m1 = base;
		m1.LDLT_Factor();
		m2 = base;
		m2.RemoveRowColumn(offset);
		m2.LDLT_Factor();
		m1.LDLT_UpdateDecrement(v, offset);
		MatXTestCompare(m1, m2, 1e-3f, "zxMatX::LDLT_UpdateDecrement failed");
	}

	m2 = base;
	m2.LDLT_Factor();
	m2.LDLT_Inverse(m1);
	m1 *= base;
	MatXTestIdentity(m1, 1e-4f, "zxMatX::LDLT_Inverse failed");

	// Eigen solvers.
	m3 = base;
	m3.TriDiagonal_ClearTriangles();
	m1 = m3;
	v.SetSize(6);
	m1.Eigen_SolveSymmetricTriDiagonal(v);
	MatXTestEigen(m1, m2, m3, v, "zxMatX::Eigen_SolveSymmetricTriDiagonal failed");

	m3 = base;
	m1 = m3;
	v.SetSize(6);
	m1.Eigen_SolveSymmetric(v);
	MatXTestEigen(m1, m2, m3, v, "zxMatX::Eigen_SolveSymmetric failed");

	m3 = base;
	m1 = m3;
	v.SetSize(6);
	w.SetSize(6);
	m1.Eigen_Solve(v, w);
	MatXTestEigen(m1, m2, m3, v, "zxMatX::Eigen_Solve failed");
}
