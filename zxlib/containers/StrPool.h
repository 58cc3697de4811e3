#ifndef NORV_ZXLIB_CONTAINERS_STRPOOL_H
#define NORV_ZXLIB_CONTAINERS_STRPOOL_H

// zxStrPool: a set of unique, reference-counted strings. Dictionaries keep every key and
// value in one of two such pools. The engine and the game module each have their own
// pools; a string is shared by reference only inside the pool that made it, a string of
// another pool is pooled again by its text.
//
// Both layouts are seen by the game module: do not reorder or resize the data members.

#include <cstddef>

#include "zxlib/Str.h"
#include "zxlib/containers/HashIndex.h"
#include "zxlib/containers/List.h"

class zxStrPool;
struct zxStrPoolLayout;

class zxPoolStr : public zxStr {
	friend class zxStrPool;
	friend struct zxStrPoolLayout;

public:
	zxPoolStr() : pool(nullptr), numUsers(0) {}
	~zxPoolStr() {}

	// Heap bytes of the text; 0 while it fits the inline buffer.
	size_t Allocated() const { return zxStr::Allocated(); }
	size_t Size() const { return sizeof(*this) + Allocated(); }
	const zxStrPool *GetPool() const { return pool; }

private:
	zxStrPool *pool;
	mutable int numUsers;
};

class zxStrPool {
	friend struct zxStrPoolLayout;

public:
	zxStrPool() : caseSensitive(true), pool(16), poolHash(1024, 1024) {}
	// Frees the list and hash storage only: the strings belong to whoever calls Clear.
	~zxStrPool() {}

	zxStrPool(const zxStrPool &) = delete;
	zxStrPool &operator=(const zxStrPool &) = delete;

	// Changes hashing and comparison; nothing is rehashed, so set it while the pool is empty.
	void SetCaseSensitive(bool caseSensitive) { this->caseSensitive = caseSensitive; }

	int Num() const { return pool.Num(); }
	size_t Allocated() const;
	size_t Size() const;

	const zxPoolStr *operator[](int index) const { return pool[index]; }

	const zxPoolStr *AllocString(const char *string);
	void FreeString(const zxPoolStr *poolStr);
	// One user less for each string given, as many FreeString calls would do, but the list
	// and the index are compacted once for all the strings that lose their last user.
	void FreeStrings(const zxPoolStr *const *strings, int count);
	const zxPoolStr *CopyString(const zxPoolStr *poolStr);
	void Clear();

private:
	bool caseSensitive;
	zxList<zxPoolStr *> pool;
	zxHashIndex poolHash;

	// The index is keyed by a hash that spreads the near-identical texts of big maps (names
	// and numbers differing in a digit or two), and gets more buckets as the pool grows.
	int Hash(const char *string) const;
	bool Same(const zxStr &a, const char *b) const {
		return (caseSensitive ? zxStr::Cmp(a.c_str(), b) : zxStr::Icmp(a.c_str(), b)) == 0;
	}
	void RebuildHash(int hashSize);
};

// offsetof on a derived class is conditionally supported; both compilers give the
// Itanium layout the game module is built with.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
#endif
struct zxStrPoolLayout {
	static_assert(sizeof(zxPoolStr) == 56, "zxPoolStr layout");
	static_assert(offsetof(zxPoolStr, pool) == 40, "zxPoolStr layout");
	static_assert(offsetof(zxPoolStr, numUsers) == 48, "zxPoolStr layout");
	static_assert(sizeof(zxStrPool) == 80, "zxStrPool layout");
	static_assert(offsetof(zxStrPool, caseSensitive) == 0, "zxStrPool layout");
	static_assert(offsetof(zxStrPool, pool) == 8, "zxStrPool layout");
	static_assert(offsetof(zxStrPool, poolHash) == 32, "zxStrPool layout");
};
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#endif
