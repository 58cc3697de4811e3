#include "zxlib/containers/StrPool.h"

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
	poolHash.Add(hash, pool.Append(poolStr));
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
		if (Same(*pool[i], poolStr->c_str())) {
			delete pool[i];
			pool.RemoveIndex(i);
			poolHash.RemoveIndex(hash, i);
			return;
		}
	}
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
