#include "zxlib/math/Simd_Generic.h"

#include <cstring>

#include "zxlib/math/MatX.h"
#include "zxlib/math/VecX.h"

// The "16" operations get 16-byte aligned storage padded to four floats, but touch exactly
// count elements; the padding belongs to the caller. A count of 0 or less does nothing.

const char *zxSIMD_Generic::GetName() const {
	return "generic code";
}

void zxSIMD_Generic::Memset(void *dst, const int val, const int count) {
	if (count > 0) {
		memset(dst, val, static_cast<size_t>(count));
	}
}

void zxSIMD_Generic::Zero16(float *dst, const int count) {
	// All bits zero, so +0.0.
	if (count > 0) {
		memset(dst, 0, static_cast<size_t>(count) * sizeof(float));
	}
}

void zxSIMD_Generic::Copy16(float *dst, const float *src, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] = src[i];
	}
}

void zxSIMD_Generic::Sub16(float *dst, const float *src1, const float *src2, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] = src1[i] - src2[i];
	}
}

void zxSIMD_Generic::MulAssign16(float *dst, const float constant, const int count) {
	for (int i = 0; i < count; i++) {
		dst[i] *= constant;
	}
}

// Matrix kernels: every product of two elements is a float; sums run in increasing index
// order, in float, except the matrix-matrix products with an inner dimension above 6,
// which accumulate in double and round once.
static const int MATX_FLOAT_SUM_MAX = 6;

void zxSIMD_Generic::MatX_MultiplyVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) {
	const int rows = mat.GetNumRows();
	const int columns = mat.GetNumColumns();
	const float *m = mat.ToFloatPtr();
	const float *v = vec.ToFloatPtr();
	float *d = dst.ToFloatPtr();
	for (int r = 0; r < rows; r++) {
		const float *row = m + r * columns;
		float sum = (columns > 0) ? row[0] * v[0] : 0.0f;
		for (int c = 1; c < columns; c++) {
			sum += row[c] * v[c];
		}
		d[r] = sum;
	}
}

void zxSIMD_Generic::MatX_TransposeMultiplyVecX(zxVecX &dst, const zxMatX &mat, const zxVecX &vec) {
	const int rows = mat.GetNumRows();
	const int columns = mat.GetNumColumns();
	const float *m = mat.ToFloatPtr();
	const float *v = vec.ToFloatPtr();
	float *d = dst.ToFloatPtr();
	for (int c = 0; c < columns; c++) {
		float sum = (rows > 0) ? m[c] * v[0] : 0.0f;
		for (int r = 1; r < rows; r++) {
			sum += m[r * columns + c] * v[r];
		}
		d[c] = sum;
	}
}

// dst(i, j) = sum over k of a[i * aStep + k * aInner] * b[k * bInner + j]
static void MatX_Product(float *dst, const float *a, int aStep, int aInner, const float *b, int bInner, int rows,
						 int columns, int inner) {
	for (int i = 0; i < rows; i++) {
		for (int j = 0; j < columns; j++) {
			float result;
			if (inner <= 0) {
				result = 0.0f;
			} else if (inner <= MATX_FLOAT_SUM_MAX) {
				float sum = a[i * aStep] * b[j];
				for (int k = 1; k < inner; k++) {
					sum += a[i * aStep + k * aInner] * b[k * bInner + j];
				}
				result = sum;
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
	const int inner = m1.GetNumColumns();
	MatX_Product(dst.ToFloatPtr(), m1.ToFloatPtr(), inner, 1, m2.ToFloatPtr(), m2.GetNumColumns(), m1.GetNumRows(),
				 m2.GetNumColumns(), inner);
}

void zxSIMD_Generic::MatX_TransposeMultiplyMatX(zxMatX &dst, const zxMatX &m1, const zxMatX &m2) {
	// row i of m1 transposed is column i of m1
	MatX_Product(dst.ToFloatPtr(), m1.ToFloatPtr(), 1, m1.GetNumColumns(), m2.ToFloatPtr(), m2.GetNumColumns(),
				 m1.GetNumColumns(), m2.GetNumColumns(), m1.GetNumRows());
}
