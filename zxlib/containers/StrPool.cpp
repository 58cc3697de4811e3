#include "zxlib/containers/StrPool.h"

#include <cstdint>
#include <cstring>

namespace {

// The index doubles its buckets when the strings exceed half of them: most lookups of a
// text not yet pooled then find an empty bucket and touch no string.
const int BUCKETS_PER_STRING = 2;
// The list grows by its step of 16 up to this many strings, then by half its size.
const int LIST_STEP_LIMIT = 1024;

} // namespace

// Capital ASCII letters of eight bytes to small ones; other bytes, those above 127
// included, stay as they are.
static uint64_t FoldCapitals(const uint64_t w) {
	const uint64_t low7 = w & 0x7f7f7f7f7f7f7f7full;
	const uint64_t atLeastA = low7 + 0x3f3f3f3f3f3f3f3full; // top bit where the byte is >= 'A'
	const uint64_t aboveZ = low7 + 0x2525252525252525ull;   // top bit where the byte is > 'Z'
	const uint64_t capitals = atLeastA & ~aboveZ & ~w & 0x8080808080808080ull;
	return w | (capitals >> 2);
}

// Eight bytes at a time with a multiply per word and a final mix, over the letters the
// comparison sees. The library's sum hash gives texts of one length that differ in a few
// digits sums in a narrow range, many of them equal ("121" and "202"): the 120 000 names
// and numbers of a 40 000-entity map share about 21 000 sums.
int zxStrPool::Hash(const char *string) const {
	size_t length = strlen(string);
	const unsigned char *p = reinterpret_cast<const unsigned char *>(string);
	uint64_t h = 0x9e3779b97f4a7c15ull ^ length;
	while (length > 0) {
		uint64_t w = 0;
		if (length >= 8) {
			memcpy(&w, p, 8);
			p += 8;
			length -= 8;
		} else {
			for (size_t i = 0; i < length; i++) {
				w |= static_cast<uint64_t>(p[i]) << (i * 8);
			}
			length = 0;
		}
		if (!caseSensitive) {
			w = FoldCapitals(w);
		}
		h = (h ^ w) * 0xff51afd7ed558ccdull;
		h ^= h >> 32;
	}
	h ^= h >> 29;
	h *= 0xc4ceb9fe1a85ec53ull;
	h ^= h >> 32;
	return static_cast<int>(h);
}

// Every chain lists its indexes from the highest down (new strings go first, removals keep
// the order and renumber monotonically), so adding the slots in order rebuilds exactly the
// index that adding and removing them one by one leaves.
void zxStrPool::RebuildHash(const int hashSize) {
	const int indexSize = poolHash.GetIndexSize() > pool.Num() ? poolHash.GetIndexSize() : pool.Num();
	poolHash.Allocate(hashSize, indexSize);
	for (int i = 0; i < pool.Num(); i++) {
		poolHash.Add(Hash(pool[i]->c_str()), i);
	}
}

const zxPoolStr *zxStrPool::AllocString(const char *string) {
	if (!string) {
		string = "";
	}
	const int hash = Hash(string);
	for (int i = poolHash.First(hash); i != -1; i = poolHash.Next(i)) {
		if (Same(*pool[i], string)) {
			pool[i]->numUsers++;
			return pool[i];
		}
	}
	zxPoolStr *poolStr = new zxPoolStr;
	*static_cast<zxStr *>(poolStr) = string;
	poolStr->pool = this;
	poolStr->numUsers = 1;
	if (pool.Num() == pool.NumAllocated() && pool.Num() >= LIST_STEP_LIMIT) {
		// a fixed step would copy the list of a big map's texts every few new ones
		pool.Resize(pool.Num() + pool.Num() / 2);
	}
	const int index = pool.Append(poolStr);
	if (pool.Num() * BUCKETS_PER_STRING > poolHash.GetHashSize()) {
		RebuildHash(poolHash.GetHashSize() * 2);
	} else {
		poolHash.Add(hash, index);
	}
	return poolStr;
}

// A string of another pool, or one released more often than taken, is left alone: freeing
// it here would corrupt both pools.
void zxStrPool::FreeString(const zxPoolStr *poolStr) {
	if (!poolStr || poolStr->pool != this || poolStr->numUsers <= 0) {
		return;
	}
	poolStr->numUsers--;
	if (poolStr->numUsers > 0) {
		return;
	}
	const int hash = Hash(poolStr->c_str());
	for (int i = poolHash.First(hash); i != -1; i = poolHash.Next(i)) {
		if (pool[i] == poolStr) {
			delete pool[i];
			pool.RemoveIndex(i);
			poolHash.RemoveIndex(hash, i);
			return;
		}
	}
}

// The same checks as FreeString; the strings that reach no user are deleted in one pass
// that keeps the order of the rest.
void zxStrPool::FreeStrings(const zxPoolStr *const *strings, const int count) {
	int released = 0;
	for (int i = 0; i < count; i++) {
		const zxPoolStr *poolStr = strings[i];
		if (!poolStr || poolStr->pool != this || poolStr->numUsers <= 0) {
			continue;
		}
		if (--poolStr->numUsers == 0) {
			released++;
		}
	}
	if (released == 0) {
		return;
	}
	int kept = 0;
	for (int i = 0; i < pool.Num(); i++) {
		zxPoolStr *poolStr = pool[i];
		if (poolStr->numUsers > 0) {
			pool[kept++] = poolStr;
		} else {
			delete poolStr;
		}
	}
	pool.SetNum(kept, false);
	RebuildHash(poolHash.GetHashSize());
}

const zxPoolStr *zxStrPool::CopyString(const zxPoolStr *poolStr) {
	if (poolStr->pool == this) {
		poolStr->numUsers++;
		return poolStr;
	}
	return AllocString(poolStr->c_str());
}

void zxStrPool::Clear() {
	for (int i = 0; i < pool.Num(); i++) {
		pool[i]->numUsers = 0;
		delete pool[i];
	}
	pool.Clear();
	poolHash.Free();
}

size_t zxStrPool::Allocated() const {
	size_t size = pool.Allocated() + (size_t)(poolHash.GetHashSize() + poolHash.GetIndexSize()) * sizeof(int);
	for (int i = 0; i < pool.Num(); i++) {
		size += pool[i]->Allocated();
	}
	return size;
}

size_t zxStrPool::Size() const {
	size_t size = pool.Size() + sizeof(poolHash) +
				  (size_t)(poolHash.GetHashSize() + poolHash.GetIndexSize()) * sizeof(int);
	for (int i = 0; i < pool.Num(); i++) {
		size += pool[i]->Size();
	}
	return size;
}
