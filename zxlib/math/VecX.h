#ifndef NORV_ZXLIB_MATH_VECX_H
#define NORV_ZXLIB_MATH_VECX_H

// Float vector whose length is chosen at run time.
//
// Storage is 16-byte aligned and zero-padded to whole groups of four floats so that the
// SIMD processor can work on groups of four. It is either owned heap storage, storage the
// caller supplied (alloced == -1, never released or reallocated), or a stretch of the
// class's temporary ring. Every value returned by value lives in the ring and stays valid
// until the ring wraps or the next zxVecX assignment, which rewinds the ring.

#include <cstdint>

#include "zxlib/math/Math.h"

class zxMatX;

class zxVecX {
	friend class zxMatX;

public:
	static constexpr int TEMP_FLOATS = 1024;

	zxVecX();
	explicit zxVecX(int length);
	zxVecX(const zxVecX &a);
	~zxVecX();

	float operator[](const int index) const { return p[index]; }
	float &operator[](const int index) { return p[index]; }

	zxVecX operator-() const;
	zxVecX &operator=(const zxVecX &a);
	zxVecX operator-(const zxVecX &a) const;
	float operator*(const zxVecX &a) const;
	zxVecX &operator*=(const float a);

	bool Compare(const zxVecX &a, const float epsilon) const;

	void SetSize(int length);
	void SetData(int length, float *data);
	void Zero();
	void Zero(int length);
	void Random(int length, int seed, float l = 0.0f, float u = 1.0f);
	void SwapElements(int e1, int e2);

	int GetSize() const { return size; }
	int GetDimension() const { return size; }
	// Floats of storage this vector may use, -1 for caller-supplied storage.
	int GetAlloced() const { return alloced; }

	const float *ToFloatPtr() const { return p; }
	float *ToFloatPtr() { return p; }
	const char *ToString(int precision = 2) const;

	// True when ptr lies inside the ring (inclusive end: a zero-length temporary taken on
	// a full ring points there).
	static bool IsTempStorage(const float *ptr) { return ptr >= tempPtr && ptr <= tempPtr + TEMP_FLOATS; }
	static int GetTempIndex() { return tempIndex; }
	static const float *GetTempBase() { return tempPtr; }

private:
	int size;
	int alloced;
	float *p;

	static float temp[TEMP_FLOATS + 4];
	static float *tempPtr;
	static int tempIndex;

	static int Rounded(int n) { return (n + 3) & ~3; }
	void ClearPadding();
	void SetTempSize(int length);
	void FreeStorage();
};

#endif
