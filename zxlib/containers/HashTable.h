/*
 * Stores entries in a heap array of chain heads whose length is a power of two, so masking a key's
 * hash picks its bucket. Set, Get and Remove each walk that one chain and treat a null key as the
 * empty string. The table never grows with its entries: only assignment changes the bucket count,
 * so chains lengthen as entries are added. It owns its nodes, while objects behind pointer values
 * are freed only through DeleteContents.
 */
#ifndef NORV_ZXLIB_CONTAINERS_HASHTABLE_H
#define NORV_ZXLIB_CONTAINERS_HASHTABLE_H

// zxHashTable: values by case-sensitive text key, chained in buckets whose chains stay in
// ascending key order so a lookup can stop at the first larger key.

#include <cstddef>
#include <cstdlib>

#include "zxlib/Str.h"

template<class Type>
class zxHashTable {
public:
	zxHashTable(int newtablesize = 256);
	zxHashTable(const zxHashTable<Type> &map);
	zxHashTable<Type> &operator=(const zxHashTable<Type> &map);
	~zxHashTable();

	size_t Allocated() const;
	size_t Size() const { return sizeof(*this) + Allocated(); }

	void Set(const char *key, const Type &value);
	bool Get(const char *key, Type **value = nullptr) const;
	bool Remove(const char *key);

	void Clear();
	void DeleteContents();

	int Num() const { return numentries; }
	Type *GetIndex(int index, const zxStr **key = nullptr) const;
	int GetSpread() const;
	// The mask is never negative, so a negative hash still gives a valid bucket. With 256 buckets
	// the mask is 255 and hash 300 lands in bucket 44.
	int GetHash(const char *key) const { return zxStr::Hash(key ? key : "") & tablesizemask; }

private:
	struct hashnode_s {
		zxStr key;
		Type value;
		hashnode_s *next;

		hashnode_s(const zxStr &k, const Type &v, hashnode_s *n) : key(k), value(v), next(n) {}
		hashnode_s(const char *k, const Type &v, hashnode_s *n) : key(k), value(v), next(n) {}
	};

	hashnode_s **heads;
	int tablesize;
	int numentries;
	int tablesizemask;

	void Copy(const zxHashTable<Type> &map);
};

// The size must be a power of two for the mask; any other size is rounded up to one.
template<class Type>
inline zxHashTable<Type>::zxHashTable(int newtablesize) {
	// A request for 100 gives 128 buckets; zero or a negative request gives one bucket with mask
	// 0. The cap keeps the shift from overflowing an int.
	int size = 1;
	while (size < newtablesize && size < (1 << 30)) {
		size <<= 1;
	}
	tablesize = size;
	heads = new hashnode_s *[tablesize];
	for (int i = 0; i < tablesize; i++) {
		heads[i] = nullptr;
	}
	numentries = 0;
	tablesizemask = tablesize - 1;
}

template<class Type>
inline zxHashTable<Type>::zxHashTable(const zxHashTable<Type> &map) {
	tablesize = map.tablesize;
	// The heads are uninitialized here; Copy writes every one, with null for an empty chain.
	heads = new hashnode_s *[tablesize];
	numentries = 0;
	tablesizemask = map.tablesizemask;
	Copy(map);
}

template<class Type>
inline zxHashTable<Type> &zxHashTable<Type>::operator=(const zxHashTable<Type> &map) {
	if (this == &map) {
		return *this;
	}
	// Clear walks the old heads using the old tablesize, so it must run before either is replaced.
	Clear();
	delete[] heads;
	tablesize = map.tablesize;
	heads = new hashnode_s *[tablesize];
	tablesizemask = map.tablesizemask;
	Copy(map);
	return *this;
}

// Copies every chain in its order into the (unfilled) heads of this table.
template<class Type>
inline void zxHashTable<Type>::Copy(const zxHashTable<Type> &map) {
	for (int i = 0; i < tablesize; i++) {
		hashnode_s **prev = &heads[i];
		for (hashnode_s *node = map.heads[i]; node; node = node->next) {
			*prev = new hashnode_s(node->key, node->value, nullptr);
			prev = &(*prev)->next;
		}
		*prev = nullptr;
	}
	numentries = map.numentries;
}

template<class Type>
inline zxHashTable<Type>::~zxHashTable() {
	Clear();
	delete[] heads;
}

template<class Type>
inline size_t zxHashTable<Type>::Allocated() const {
	// Counts the head array and the nodes, not memory that keys or values hold elsewhere.
	return sizeof(heads[0]) * tablesize + sizeof(hashnode_s) * numentries;
}

template<class Type>
inline void zxHashTable<Type>::Set(const char *key, const Type &value) {
	if (!key) {
		key = "";
	}
	hashnode_s **nextPtr = &heads[GetHash(key)];
	// nextPtr trails as the address of the link that leads to node. Adding "b" to a chain of "a"
	// and "c" stops at "c" with nextPtr at the link in "a", where the new node goes in.
	for (hashnode_s *node = *nextPtr; node; nextPtr = &node->next, node = *nextPtr) {
		const int s = node->key.Cmp(key);
		if (s == 0) {
			// The node stays in place, so pointers obtained from Get remain valid and see the new
			// value.
			node->value = value;
			return;
		}
		if (s > 0) {
			break;
		}
	}
	numentries++;
	*nextPtr = new hashnode_s(key, value, *nextPtr);
}

template<class Type>
inline bool zxHashTable<Type>::Get(const char *key, Type **value) const {
	if (!key) {
		key = "";
	}
	for (hashnode_s *node = heads[GetHash(key)]; node; node = node->next) {
		const int s = node->key.Cmp(key);
		if (s == 0) {
			if (value) {
				*value = &node->value;
			}
			return true;
		}
		if (s > 0) {
			break;
		}
	}
	if (value) {
		*value = nullptr;
	}
	return false;
}

// Walks the buckets in order; index runs over every entry of the table.
template<class Type>
inline Type *zxHashTable<Type>::GetIndex(int index, const zxStr **key) const {
	// Every call counts from the first bucket, so visiting all entries by index takes quadratic
	// time. The order follows buckets, not keys, and adding or removing an entry can shift later
	// indexes.
	if (index >= 0 && index < numentries) {
		int count = 0;
		for (int i = 0; i < tablesize; i++) {
			for (hashnode_s *node = heads[i]; node; node = node->next) {
				if (count == index) {
					if (key) {
						*key = &node->key;
					}
					return &node->value;
				}
				count++;
			}
		}
	}
	if (key) {
		*key = nullptr;
	}
	return nullptr;
}

template<class Type>
inline bool zxHashTable<Type>::Remove(const char *key) {
	if (!key) {
		key = "";
	}
	hashnode_s **head = &heads[GetHash(key)];
	hashnode_s *prev = nullptr;
	for (hashnode_s *node = *head; node; prev = node, node = node->next) {
		const int s = node->key.Cmp(key);
		if (s == 0) {
			if (prev) {
				prev->next = node->next;
			} else {
				*head = node->next;
			}
			delete node;
			numentries--;
			return true;
		}
		if (s > 0) {
			break;
		}
	}
	return false;
}

template<class Type>
inline void zxHashTable<Type>::Clear() {
	for (int i = 0; i < tablesize; i++) {
		hashnode_s *next = heads[i];
		while (next) {
			hashnode_s *node = next;
			// The link must be read before its node is deleted.
			next = next->next;
			delete node;
		}
		heads[i] = nullptr;
	}
	numentries = 0;
}

// Tables of pointers only: deletes every pointed-to object, then every node.
template<class Type>
inline void zxHashTable<Type>::DeleteContents() {
	for (int i = 0; i < tablesize; i++) {
		hashnode_s *next = heads[i];
		while (next) {
			hashnode_s *node = next;
			next = next->next;
			// Each object must be stored under one key only, or it would be deleted twice; null
			// values are harmless.
			delete node->value;
			delete node;
		}
		heads[i] = nullptr;
	}
	numentries = 0;
}

// 0 to 100, how evenly the entries are spread over the buckets.
template<class Type>
inline int zxHashTable<Type>::GetSpread() const {
	if (numentries <= 1) {
		return 100;
	}
	const int average = numentries / tablesize;
	int error = 0;
	for (int i = 0; i < tablesize; i++) {
		int numItems = 0;
		for (hashnode_s *node = heads[i]; node; node = node->next) {
			numItems++;
		}
		const int e = abs(numItems - average);
		// A difference of one from the average is free. Four entries in one of four buckets: the
		// average is 1, the full bucket adds 2, the empty ones nothing, and the result is 50.
		if (e > 1) {
			error += e - 1;
		}
	}
	return 100 - (error * 100 / numentries);
}

#endif
