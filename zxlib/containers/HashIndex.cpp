#include "zxlib/containers/HashIndex.h"

#include <cmath>
#include <cstdlib>

#include "zxlib/math/Vector.h"

int zxHashIndex::INVALID_INDEX[1] = { -1 };

// A bucket count below one would make the mask select beyond the bucket array.
void zxHashIndex::Init(const int initialHashSize, const int initialIndexSize) {
	hashSize = initialHashSize > 0 ? initialHashSize : 1;
	hash = INVALID_INDEX;
	indexSize = initialIndexSize > 0 ? initialIndexSize : 0;
	indexChain = INVALID_INDEX;
	granularity = 1024;
	hashMask = hashSize - 1;
	lookupMask = 0;
}

void zxHashIndex::Allocate(const int newHashSize, const int newIndexSize) {
	Free();
	hashSize = newHashSize > 0 ? newHashSize : 1;
	hash = new int[hashSize];
	memset(hash, 0xff, hashSize * sizeof(hash[0]));
	indexSize = newIndexSize > 0 ? newIndexSize : 0;
	indexChain = new int[indexSize];
	memset(indexChain, 0xff, indexSize * sizeof(indexChain[0]));
	hashMask = hashSize - 1;
	lookupMask = -1;
}

void zxHashIndex::Free() {
	if (hash != INVALID_INDEX) {
		delete[] hash;
		hash = INVALID_INDEX;
	}
	if (indexChain != INVALID_INDEX) {
		delete[] indexChain;
		indexChain = INVALID_INDEX;
	}
	lookupMask = 0;
}

zxHashIndex &zxHashIndex::operator=(const zxHashIndex &other) {
	if (this == &other) {
		return *this;
	}
	Free();
	hashSize = other.hashSize;
	indexSize = other.indexSize;
	granularity = other.granularity;
	hashMask = other.hashMask;
	// Whether other owns its arrays is read from its mask (they are made together), never from
	// its pointers: the index may come from a game module's copy of this library, whose
	// INVALID_INDEX is another array.
	if (other.lookupMask != 0) {
		hash = new int[hashSize];
		memcpy(hash, other.hash, hashSize * sizeof(hash[0]));
		indexChain = new int[indexSize];
		memcpy(indexChain, other.indexChain, indexSize * sizeof(indexChain[0]));
		lookupMask = -1;
	}
	return *this;
}

void zxHashIndex::ResizeIndex(const int newIndexSize) {
	if (newIndexSize <= indexSize) {
		return;
	}
	const int mod = newIndexSize % granularity;
	const int newSize = mod ? newIndexSize + granularity - mod : newIndexSize;
	if (indexChain == INVALID_INDEX) {
		indexSize = newSize;
		return;
	}
	int *oldIndexChain = indexChain;
	indexChain = new int[newSize];
	memcpy(indexChain, oldIndexChain, indexSize * sizeof(indexChain[0]));
	memset(indexChain + indexSize, 0xff, (newSize - indexSize) * sizeof(indexChain[0]));
	delete[] oldIndexChain;
	indexSize = newSize;
}

// Every stored index at or above the insertion point moves up one, then the new index is
// added: the index follows an array into which one element was inserted.
void zxHashIndex::InsertIndex(const int key, const int index) {
	if (index < 0) {
		return;
	}
	if (hash != INVALID_INDEX) {
		int max = index;
		for (int i = 0; i < hashSize; i++) {
			if (hash[i] >= index) {
				hash[i]++;
				if (hash[i] > max) {
					max = hash[i];
				}
			}
		}
		for (int i = 0; i < indexSize; i++) {
			if (indexChain[i] >= index) {
				indexChain[i]++;
				if (indexChain[i] > max) {
					max = indexChain[i];
				}
			}
		}
		if (max >= indexSize) {
			ResizeIndex(max + 1);
		}
		for (int i = max; i > index; i--) {
			indexChain[i] = indexChain[i - 1];
		}
		indexChain[index] = -1;
	}
	Add(key, index);
}

// The mirror of InsertIndex for an array from which the element at index was removed.
void zxHashIndex::RemoveIndex(const int key, const int index) {
	Remove(key, index);
	if (hash == INVALID_INDEX || index < 0) {
		return;
	}
	int max = index;
	for (int i = 0; i < hashSize; i++) {
		if (hash[i] >= index) {
			if (hash[i] > max) {
				max = hash[i];
			}
			hash[i]--;
		}
	}
	for (int i = 0; i < indexSize; i++) {
		if (indexChain[i] >= index) {
			if (indexChain[i] > max) {
				max = indexChain[i];
			}
			indexChain[i]--;
		}
	}
	if (max >= indexSize) {
		return;
	}
	for (int i = index; i < max; i++) {
		indexChain[i] = indexChain[i + 1];
	}
	indexChain[max] = -1;
}

int zxHashIndex::GetSpread() const {
	if (hash == INVALID_INDEX) {
		return 100;
	}
	int totalItems = 0;
	int *numHashItems = new int[hashSize];
	for (int i = 0; i < hashSize; i++) {
		numHashItems[i] = 0;
		for (int index = hash[i]; index >= 0; index = indexChain[index]) {
			numHashItems[i]++;
		}
		totalItems += numHashItems[i];
	}
	if (totalItems <= 1) {
		delete[] numHashItems;
		return 100;
	}
	const int average = totalItems / hashSize;
	int error = 0;
	for (int i = 0; i < hashSize; i++) {
		const int e = abs(numHashItems[i] - average);
		if (e > 1) {
			error += e - 1;
		}
	}
	delete[] numHashItems;
	return 100 - (error * 100 / totalItems);
}

namespace {

// Coordinates are truncated to whole units, so equal vectors share a bucket; values out of
// integer range are clamped rather than converted.
unsigned TruncateToInt(float f) {
	if (!(f == f)) {
		return 0;
	}
	if (f >= 2147483648.0f) {
		return 0x7fffffffu;
	}
	if (f <= -2147483648.0f) {
		return 0x80000000u;
	}
	return static_cast<unsigned>(static_cast<int>(f));
}

} // namespace

int zxHashIndex::GenerateKey(const zxVec3 &v) const {
	const unsigned sum = TruncateToInt(v.x) + TruncateToInt(v.y) + TruncateToInt(v.z);
	return static_cast<int>(sum) & hashMask;
}
