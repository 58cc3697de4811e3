#ifndef NORV_ZXLIB_MATH_MATX_H
#define NORV_ZXLIB_MATH_MATX_H

// Row-major float matrix whose size is chosen at run time, with its factorizations,
// solvers, update operations and eigen solvers.
//
// Storage follows the rules of zxVecX: 16-byte aligned, zero-padded to a multiple of four
// floats, owned heap storage, caller storage (alloced == -1) or a stretch of the class's
// own temporary ring of 1024 floats. Values returned by value live in that ring until it
// wraps or until the next zxMatX assignment rewinds it.
//
// Dimensions are never checked: callers pass compatible sizes and indexes. Factorizations
// and tests answer false; nothing here prints, except the self-test Test().
//
// Index:
//   [SECTION] storage and element operations
//   [SECTION] matrix tests, triangular inverses, direct updates
//   [SECTION] inverses and their updates
//   [SECTION] LU
//   [SECTION] QR
//   [SECTION] SVD
//   [SECTION] Cholesky
//   [SECTION] LDLT
//   [SECTION] tridiagonal and eigen solvers

#include "zxlib/math/VecX.h"

class zxMatX {
public:
	static constexpr int TEMP_FLOATS = 1024;

	zxMatX();
	zxMatX(int rows, int columns);
	zxMatX(const zxMatX &a);
	~zxMatX();

	// [SECTION] storage and element operations
	const float *operator[](const int index) const { return mat + index * numColumns; }
	float *operator[](const int index) { return mat + index * numColumns; }

	zxMatX &operator=(const zxMatX &a);
	zxMatX operator*(const zxMatX &a) const;
	zxMatX &operator*=(const zxMatX &a);

	bool Compare(const zxMatX &a, const float epsilon) const;

	void SetSize(int rows, int columns);
	void ChangeSize(int rows, int columns, bool makeZero = false);
	void SetData(int rows, int columns, float *data);
	void Zero(int rows, int columns);
	void Identity(int rows, int columns);
	void Diag(const zxVecX &v);
	void Random(int rows, int columns, int seed, float l = 0.0f, float u = 1.0f);

	int GetNumRows() const { return numRows; }
	int GetNumColumns() const { return numColumns; }
	int GetDimension() const { return numRows * numColumns; }
	// Floats of storage this matrix may use, -1 for caller-supplied storage.
	int GetAlloced() const { return alloced; }

	bool IsSquare() const { return numRows == numColumns; }
	bool IsIdentity(const float epsilon) const;
	bool IsSymmetric(const float epsilon) const;

	zxMatX Transpose() const;
	zxMatX &TransposeSelf();

	void Multiply(zxVecX &dst, const zxVecX &vec) const;
	void TransposeMultiply(zxVecX &dst, const zxVecX &vec) const;
	void TransposeMultiply(zxMatX &dst, const zxMatX &a) const;

	void SwapRows(int r1, int r2);
	void SwapColumns(int c1, int c2);
	void SquareSubMatrix(const zxMatX &m, int size);
	zxMatX &RemoveRow(int r);
	zxMatX &RemoveColumn(int r);
	zxMatX &RemoveRowColumn(int r);
	void ClearUpperTriangle();
	void ClearLowerTriangle();

	const float *ToFloatPtr() const { return mat; }
	float *ToFloatPtr() { return mat; }
	const char *ToString(int precision = 2) const;

	static bool IsTempStorage(const float *ptr) { return ptr >= tempPtr && ptr <= tempPtr + TEMP_FLOATS; }
	static int GetTempIndex() { return tempIndex; }
	static const float *GetTempBase() { return tempPtr; }

	// [SECTION] matrix tests, triangular inverses, direct updates
	bool IsOrthogonal(const float epsilon) const;
	bool IsOrthonormal(const float epsilon) const;
	// Every principal minor positive; the cost doubles with every row.
	bool IsPMatrix(const float epsilon) const;
	bool IsZMatrix(const float epsilon) const;
	bool IsPositiveDefinite(const float epsilon) const;
	bool IsPositiveSemiDefinite(const float epsilon) const;
	bool IsSymmetricPositiveSemiDefinite(const float epsilon) const;

	bool LowerTriangularInverse();
	bool UpperTriangularInverse();

	void Update_RankOne(const zxVecX &v, const zxVecX &w, float alpha);
	void Update_RankOneSymmetric(const zxVecX &v, float alpha);
	void Update_RowColumn(const zxVecX &v, const zxVecX &w, int r);
	void Update_RowColumnSymmetric(const zxVecX &v, int r);
	void Update_Increment(const zxVecX &v, const zxVecX &w);
	void Update_IncrementSymmetric(const zxVecX &v);
	void Update_Decrement(int r);

	// [SECTION] inverses and their updates
	bool InverseSelf();
	bool Inverse_GaussJordan();
	bool Inverse_UpdateRankOne(const zxVecX &v, const zxVecX &w, float alpha);
	bool Inverse_UpdateRowColumn(const zxVecX &v, const zxVecX &w, int r);
	bool Inverse_UpdateIncrement(const zxVecX &v, const zxVecX &w);
	bool Inverse_UpdateDecrement(const zxVecX &v, const zxVecX &w, int r);
	void Inverse_Solve(zxVecX &x, const zxVecX &b) const;

	// [SECTION] LU
	bool LU_Factor(int *index, float *det = nullptr);
	bool LU_UpdateRankOne(const zxVecX &v, const zxVecX &w, float alpha, int *index);
	bool LU_UpdateRowColumn(const zxVecX &v, const zxVecX &w, int r, int *index);
	bool LU_UpdateIncrement(const zxVecX &v, const zxVecX &w, int *index);
	bool LU_UpdateDecrement(const zxVecX &v, const zxVecX &w, const zxVecX &u, int r, int *index);
	void LU_Solve(zxVecX &x, const zxVecX &b, const int *index) const;
	void LU_Inverse(zxMatX &inv, const int *index) const;
	void LU_UnpackFactors(zxMatX &L, zxMatX &U) const;
	void LU_MultiplyFactors(zxMatX &m, const int *index) const;

	// [SECTION] QR
	bool QR_Factor(zxVecX &c, zxVecX &d);
	bool QR_UpdateRankOne(zxMatX &R, const zxVecX &v, const zxVecX &w, float alpha);
	bool QR_UpdateRowColumn(zxMatX &R, const zxVecX &v, const zxVecX &w, int r);
	bool QR_UpdateIncrement(zxMatX &R, const zxVecX &v, const zxVecX &w);
	bool QR_UpdateDecrement(zxMatX &R, const zxVecX &v, const zxVecX &w, int r);
	void QR_Solve(zxVecX &x, const zxVecX &b, const zxVecX &c, const zxVecX &d) const;
	void QR_Solve(zxVecX &x, const zxVecX &b, const zxMatX &R) const;
	void QR_Inverse(zxMatX &inv, const zxVecX &c, const zxVecX &d) const;
	void QR_UnpackFactors(zxMatX &Q, zxMatX &R, const zxVecX &c, const zxVecX &d) const;
	void QR_MultiplyFactors(zxMatX &m, const zxVecX &c, const zxVecX &d) const;

	// [SECTION] SVD
	bool SVD_Factor(zxVecX &w, zxMatX &V);
	void SVD_Solve(zxVecX &x, const zxVecX &b, const zxVecX &w, const zxMatX &V) const;
	void SVD_Inverse(zxMatX &inv, const zxVecX &w, const zxMatX &V) const;
	void SVD_MultiplyFactors(zxMatX &m, const zxVecX &w, const zxMatX &V) const;

	// [SECTION] Cholesky
	bool Cholesky_Factor();
	bool IsSymmetricPositiveDefinite(const float epsilon) const;
	bool Cholesky_UpdateRankOne(const zxVecX &v, float alpha, int offset = 0);
	bool Cholesky_UpdateRowColumn(const zxVecX &v, int r);
	bool Cholesky_UpdateIncrement(const zxVecX &v);
	bool Cholesky_UpdateDecrement(const zxVecX &v, int r);
	void Cholesky_Solve(zxVecX &x, const zxVecX &b) const;
	void Cholesky_Inverse(zxMatX &inv) const;
	void Cholesky_MultiplyFactors(zxMatX &m) const;

	// [SECTION] LDLT
	bool LDLT_Factor();
	bool LDLT_UpdateRankOne(const zxVecX &v, float alpha, int offset = 0);
	bool LDLT_UpdateRowColumn(const zxVecX &v, int r);
	bool LDLT_UpdateIncrement(const zxVecX &v);
	bool LDLT_UpdateDecrement(const zxVecX &v, int r);
	void LDLT_Solve(zxVecX &x, const zxVecX &b) const;
	void LDLT_Inverse(zxMatX &inv) const;
	void LDLT_UnpackFactors(zxMatX &L, zxMatX &D) const;
	void LDLT_MultiplyFactors(zxMatX &m) const;

	// [SECTION] tridiagonal and eigen solvers
	void TriDiagonal_ClearTriangles();
	bool TriDiagonal_Solve(zxVecX &x, const zxVecX &b) const;
	void TriDiagonal_Inverse(zxMatX &inv) const;
	bool Eigen_SolveSymmetricTriDiagonal(zxVecX &eigenValues);
	bool Eigen_SolveSymmetric(zxVecX &eigenValues);
	bool Eigen_Solve(zxVecX &realEigenValues, zxVecX &imaginaryEigenValues);
	void Eigen_SortIncreasing(zxVecX &eigenValues);
	void Eigen_SortDecreasing(zxVecX &eigenValues);

	// Checks every factorization, update and solver against a direct computation and
	// warns once per routine whose result is off.
	static void Test();

	// Element counts above which working storage is taken from the heap instead of the
	// stack, so that large matrices cannot overflow the stack.
	static constexpr int MAX_STACK_FLOATS = 4096;

private:
	int numRows;
	int numColumns;
	int alloced;
	float *mat;

	static float temp[TEMP_FLOATS + 4];
	static float *tempPtr;
	static int tempIndex;

	static int Rounded(int n) { return (n + 3) & ~3; }
	void ClearPadding();
	void SetTempSize(int rows, int columns);
	void FreeStorage();
	void SetIdentityStorage();

	bool InverseSelfGeneric();
	float DeterminantGeneric() const;

	void QR_Rotate(zxMatX &R, int i, float a, float b);

	float Pythag(float a, float b) const;
	void SVD_BiDiag(zxVecX &w, zxVecX &rv1, float &anorm);
	void SVD_InitialWV(zxVecX &w, zxMatX &V, zxVecX &rv1);

	void HouseholderReduction(zxVecX &diag, zxVecX &subd);
	bool QL(zxVecX &diag, zxVecX &subd);
	void HessenbergReduction(zxMatX &H);
	void ComplexDivision(float xr, float xi, float yr, float yi, float &cdivr, float &cdivi);
	bool HessenbergToRealSchur(zxMatX &H, zxVecX &realEigenValues, zxVecX &imaginaryEigenValues);

	void QR_FormQ(zxMatX &Q, const zxVecX &c) const;

	// Unit tests reach the private helpers through this class.
	friend class zxMatXTestAccess;
};

#endif
