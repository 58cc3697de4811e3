#ifndef NORV_ZXLIB_CONTAINERS_VECTORSET_H
#define NORV_ZXLIB_CONTAINERS_VECTORSET_H

// Welding of near-equal vectors: a uniform grid over a box hashes each vector into a cell;
// a lookup probes the 2^D cells around the vector shifted by half a cell, so two vectors
// within epsilon of each other meet even when a cell border lies between them.

#include <cmath>

#include "zxlib/containers/HashIndex.h"
#include "zxlib/containers/List.h"
#include "zxlib/math/Vector.h"

// zxVectorSubset: the set is the vectors of an outside array that were registered.
template<class type, int dimension>
class zxVectorSubset {
public:
	zxVectorSubset();
	zxVectorSubset(const type &mins, const type &maxs, const int boxHashSize, const int initialSize);

	size_t Allocated() const { return hash.Allocated(); }
	size_t Size() const { return sizeof(*this) + Allocated(); }

	void Init(const type &mins, const type &maxs, const int boxHashSize, const int initialSize);
	void Clear();

	// Index of an earlier vector of vectorList within epsilon on every axis of entry
	// vectorNum; otherwise vectorNum is registered and returned.
	int FindVector(const type *vectorList, const int vectorNum, const float epsilon);

private:
	zxHashIndex hash;
	type mins;
	type maxs;
	int boxHashSize;
	float boxInvSize[dimension];
	float boxHalfSize[dimension];

	// Cell number along an axis; far-off, infinite or undefined coordinates (a box of no
	// extent) are held to a range whose key arithmetic cannot overflow.
	static int Cell(float f) {
		if (!(f == f)) {
			return 0;
		}
		if (f > 65536.0f) {
			return 65536;
		}
		if (f < -65536.0f) {
			return -65536;
		}
		return static_cast<int>(f);
	}
};

template<class type, int dimension>
inline zxVectorSubset<type, dimension>::zxVectorSubset() : mins(), maxs(), boxHashSize(0) {
	for (int i = 0; i < dimension; i++) {
		boxInvSize[i] = 0.0f;
		boxHalfSize[i] = 0.0f;
	}
}

template<class type, int dimension>
inline zxVectorSubset<type, dimension>::zxVectorSubset(const type &mins, const type &maxs, const int boxHashSize,
													   const int initialSize) {
	Init(mins, maxs, boxHashSize, initialSize);
}

template<class type, int dimension>
inline void zxVectorSubset<type, dimension>::Init(const type &mins, const type &maxs, const int boxHashSize,
												  const int initialSize) {
	const int cells = boxHashSize > 0 ? boxHashSize : 1;
	int hashSize = 1;
	for (int i = 0; i < dimension && hashSize <= (1 << 24); i++) {
		hashSize *= cells;
	}
	hash.Clear(hashSize, initialSize);
	this->mins = mins;
	this->maxs = maxs;
	this->boxHashSize = cells;
	for (int i = 0; i < dimension; i++) {
		const float boxSize = (maxs[i] - mins[i]) / static_cast<float>(cells);
		boxInvSize[i] = boxSize != 0.0f ? 1.0f / boxSize : 0.0f;
		boxHalfSize[i] = boxSize * 0.5f;
	}
}

template<class type, int dimension>
inline void zxVectorSubset<type, dimension>::Clear() {
	hash.Clear();
}

template<class type, int dimension>
inline int zxVectorSubset<type, dimension>::FindVector(const type *vectorList, const int vectorNum,
													   const float epsilon) {
	const type &v = vectorList[vectorNum];
	int partialHashKey[dimension];
	for (int i = 0; i < dimension; i++) {
		partialHashKey[i] = Cell((v[i] - mins[i] - boxHalfSize[i]) * boxInvSize[i]);
	}

	for (int c = 0; c < (1 << dimension); c++) {
		unsigned hashKey = 0;
		for (int k = 0; k < dimension; k++) {
			hashKey *= static_cast<unsigned>(boxHashSize);
			hashKey += static_cast<unsigned>(partialHashKey[k] + ((c >> k) & 1));
		}
		for (int j = hash.First(static_cast<int>(hashKey)); j >= 0; j = hash.Next(j)) {
			const type &lv = vectorList[j];
			int k;
			for (k = 0; k < dimension; k++) {
				if (fabsf(lv[k] - v[k]) > epsilon) {
					break;
				}
			}
			if (k >= dimension) {
				return j;
			}
		}
	}

	unsigned hashKey = 0;
	for (int k = 0; k < dimension; k++) {
		hashKey *= static_cast<unsigned>(boxHashSize);
		hashKey += static_cast<unsigned>(Cell((v[k] - mins[k]) * boxInvSize[k]));
	}
	hash.Add(static_cast<int>(hashKey), vectorNum);
	return vectorNum;
}

// zxVectorSet: a list of vectors without near-duplicates, hashed the same way.
template<class type, int dimension>
class zxVectorSet : public zxList<type> {
public:
	zxVectorSet() {}
	zxVectorSet(const type &mins, const type &maxs, const int boxHashSize, const int initialSize) {
		Init(mins, maxs, boxHashSize, initialSize);
	}

	size_t Allocated() const { return zxList<type>::Allocated() + subset.Allocated(); }
	size_t Size() const { return sizeof(*this) + Allocated(); }

	void Init(const type &mins, const type &maxs, const int boxHashSize, const int initialSize) {
		zxList<type>::Clear();
		zxList<type>::Resize(initialSize);
		subset.Init(mins, maxs, boxHashSize, initialSize);
	}
	void Clear() {
		zxList<type>::Clear();
		subset.Clear();
	}

	// Index of a stored vector within epsilon of v on every axis, else of v appended.
	int FindVector(const type &v, const float epsilon) {
		const int index = zxList<type>::Append(v);
		const int found = subset.FindVector(zxList<type>::Ptr(), index, epsilon);
		if (found != index) {
			zxList<type>::RemoveIndex(index);
		}
		return found;
	}

private:
	zxVectorSubset<type, dimension> subset;
};

#endif
