/*
 * Speeds up searches in an array that the caller owns by grouping its element numbers under masked
 * integer keys. A caller makes a key, reads First, then follows Next until -1, comparing the
 * elements itself because different keys can share a bucket. Construction only records sizes; the
 * first Add allocates both arrays, and later Adds grow the chain array when an index doesn't fit.
 */
#ifndef NORV_ZXLIB_CONTAINERS_HASHINDEX_H
#define NORV_ZXLIB_CONTAINERS_HASHINDEX_H

// zxHashIndex: buckets of integer indexes into an array kept elsewhere. Each bucket is a
// chain threaded through indexChain, newest first. An index that owns no arrays points
// both at INVALID_INDEX with lookupMask 0, so every probe reads the single -1.

#include <cstddef>
#include <cstring>
#include <utility>

#include "zxlib/Str.h"

class zxVec3;
struct zxHashIndexLayout;

class zxHashIndex {
public:
	zxHashIndex();
	zxHashIndex(const int initialHashSize, const int initialIndexSize);
	zxHashIndex(const zxHashIndex &other);
	~zxHashIndex();

	size_t Allocated() const;
	size_t Size() const { return sizeof(*this) + Allocated(); }

	zxHashIndex &operator=(const zxHashIndex &other);
	void Swap(zxHashIndex &other);

	void Add(const int key, const int index);
	void Remove(const int key, const int index);
	// With arrays allocated lookupMask is -1 and changes nothing; without them it is 0 and forces
	// slot 0, so lookups need no branch.
	int First(const int key) const { return hash[key & hashMask & lookupMask]; }
	// Once arrays exist, index must be a non-negative value obtained from First or Next; passing
	// the terminating -1 would read before the array.
	int Next(const int index) const { return indexChain[index & lookupMask]; }
	void InsertIndex(const int key, const int index);
	void RemoveIndex(const int key, const int index);
	void Clear();
	void Clear(const int newHashSize, const int newIndexSize);
	void Free();
	void Allocate(const int newHashSize, const int newIndexSize);
	int GetHashSize() const { return hashSize; }
	int GetIndexSize() const { return indexSize; }
	void SetGranularity(const int newGranularity);
	void ResizeIndex(const int newIndexSize);
	int GetSpread() const;

	int GenerateKey(const char *string, bool caseSensitive = true) const {
		if (!string) {
			string = "";
		}
		if (caseSensitive) {
			return zxStr::Hash(string) & hashMask;
		}
		return zxStr::IHash(string) & hashMask;
	}
	int GenerateKey(const zxVec3 &v) const;
	// Unsigned addition wraps where signed overflow would be undefined. The sum ignores order, so
	// (3, 5) and (5, 3) give the same key.
	int GenerateKey(const int n1, const int n2) const {
		return static_cast<int>(static_cast<unsigned>(n1) + static_cast<unsigned>(n2)) & hashMask;
	}

	// Shared by every index without arrays, hence never written or deleted; comparing a pointer
	// with it tells whether storage is owned.
	static int INVALID_INDEX[1];

private:
	int hashSize;
	int *hash;
	int indexSize;
	int *indexChain;
	int granularity;
	int hashMask;
	int lookupMask;

	friend struct zxHashIndexLayout;

	void Init(const int initialHashSize, const int initialIndexSize);
};

inline zxHashIndex::zxHashIndex() {
	Init(1024, 1024);
}

inline zxHashIndex::zxHashIndex(const int initialHashSize, const int initialIndexSize) {
	Init(initialHashSize, initialIndexSize);
}

inline zxHashIndex::zxHashIndex(const zxHashIndex &other) {
	// Init must come first: the assignment calls Free, which would otherwise delete uninitialised
	// pointers.
	Init(other.hashSize, other.indexSize);
	*this = other;
}

inline zxHashIndex::~zxHashIndex() {
	Free();
}

// The index must not already be chained: adding 5 again while it heads the bucket would set
// indexChain[5] to 5, an endless loop.
inline void zxHashIndex::Add(const int key, const int index) {
	if (index < 0) {
		return;
	}
	if (hash == INVALID_INDEX) {
		// The first allocation is exact, while ResizeIndex rounds up: with granularity 1024, index
		// 1500 gets 1501 entries here but 2048 there.
		Allocate(hashSize, index >= indexSize ? index + 1 : indexSize);
	} else if (index >= indexSize) {
		ResizeIndex(index + 1);
	}
	const int h = key & hashMask;
	indexChain[index] = hash[h];
	hash[h] = index;
}

// Pass the key used in Add, since only that bucket is searched, yet the index's link is reset even
// when it isn't found there.
inline void zxHashIndex::Remove(const int key, const int index) {
	if (hash == INVALID_INDEX || index < 0 || index >= indexSize) {
		return;
	}
	const int k = key & hashMask;
	if (hash[k] == index) {
		hash[k] = indexChain[index];
	} else {
		for (int i = hash[k]; i != -1; i = indexChain[i]) {
			if (indexChain[i] == index) {
				indexChain[i] = indexChain[index];
				break;
			}
		}
	}
	indexChain[index] = -1;
}

inline void zxHashIndex::Clear() {
	if (hash != INVALID_INDEX) {
		// Resetting the heads is enough to empty the buckets; Add overwrites an old link before
		// making it reachable.
		memset(hash, 0xff, hashSize * sizeof(hash[0]));
	}
}

inline void zxHashIndex::Clear(const int newHashSize, const int newIndexSize) {
	Free();
	hashSize = newHashSize > 0 ? newHashSize : 1;
	indexSize = newIndexSize > 0 ? newIndexSize : 0;
	hashMask = hashSize - 1;
}

inline void zxHashIndex::SetGranularity(const int newGranularity) {
	// ResizeIndex takes a remainder by this value, so zero must be kept out.
	granularity = newGranularity > 0 ? newGranularity : 1;
}

inline size_t zxHashIndex::Allocated() const {
	size_t bytes = 0;
	if (hash != INVALID_INDEX) {
		bytes += hashSize * sizeof(int);
	}
	if (indexChain != INVALID_INDEX) {
		bytes += indexSize * sizeof(int);
	}
	return bytes;
}

// The game module receives hash indexes from the engine: the layout is fixed.
struct zxHashIndexLayout {
	// The seven members end at byte 44; alignment to 8-byte pointers pads the size to 48.
	static_assert(sizeof(zxHashIndex) == 48, "zxHashIndex layout");
	static_assert(offsetof(zxHashIndex, hashSize) == 0, "zxHashIndex layout");
	static_assert(offsetof(zxHashIndex, hash) == 8, "zxHashIndex layout");
	static_assert(offsetof(zxHashIndex, indexSize) == 16, "zxHashIndex layout");
	static_assert(offsetof(zxHashIndex, indexChain) == 24, "zxHashIndex layout");
	static_assert(offsetof(zxHashIndex, granularity) == 32, "zxHashIndex layout");
	static_assert(offsetof(zxHashIndex, hashMask) == 36, "zxHashIndex layout");
	static_assert(offsetof(zxHashIndex, lookupMask) == 40, "zxHashIndex layout");
};

inline void zxHashIndex::Swap(zxHashIndex &other) {
	std::swap(hashSize, other.hashSize);
	std::swap(hash, other.hash);
	std::swap(indexSize, other.indexSize);
	std::swap(indexChain, other.indexChain);
	std::swap(granularity, other.granularity);
	std::swap(hashMask, other.hashMask);
	// The mask must travel with the pointers, or an index with arrays would read only slot 0.
	std::swap(lookupMask, other.lookupMask);
}

#endif
