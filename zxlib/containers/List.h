#ifndef NORV_ZXLIB_CONTAINERS_LIST_H
#define NORV_ZXLIB_CONTAINERS_LIST_H

// zxList: growable array. The element array comes from the global array new (every slot
// default-constructed) and goes back through the global array delete; elements are
// copied by their own assignment, trivially copyable ones as one block.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "zxlib/Lib.h"

class zxStr;
struct zxListLayout;

// Ascending order for numbers: the first element minus the second.
template<class type>
inline int zxListSortCompare(const type *a, const type *b) {
	return *a - *b;
}

// Strings compare case-insensitively; declared here so that no list of strings can pick
// up the numeric form above through the string's conversion to a character pointer.
template<>
int zxListSortCompare<zxStr>(const zxStr *a, const zxStr *b);

template<class type>
class zxList {
public:
	typedef int cmp_t(const type *, const type *);
	typedef type new_t();

	zxList(int newgranularity = 16);
	zxList(const zxList<type> &other);
	~zxList();

	void Clear();
	int Num() const { return num; }
	int NumAllocated() const { return size; }
	void SetGranularity(int newgranularity);
	int GetGranularity() const { return granularity; }

	size_t Allocated() const { return size * sizeof(type); }
	size_t Size() const { return sizeof(zxList<type>) + Allocated(); }
	size_t MemoryUsed() const { return num * sizeof(type); }

	zxList<type> &operator=(const zxList<type> &other);
	const type &operator[](int index) const {
		zxAssert(index >= 0 && index < num);
		return list[index];
	}
	type &operator[](int index) {
		zxAssert(index >= 0 && index < num);
		return list[index];
	}

	void Condense();
	void Resize(int newsize);
	void Resize(int newsize, int newgranularity);
	void SetNum(int newnum, bool resize = true);
	void AssureSize(int newSize);
	void AssureSize(int newSize, const type &initValue);
	void AssureSizeAlloc(int newSize, new_t *allocator);

	type *Ptr() { return list; }
	const type *Ptr() const { return list; }
	type *begin() { return list; }
	type *end() { return list + num; }
	const type *begin() const { return list; }
	const type *end() const { return list + num; }

	type &Alloc();
	int Append(const type &obj);
	int Append(const zxList<type> &other);
	int AddUnique(const type &obj);
	int Insert(const type &obj, int index = 0);
	int FindIndex(const type &obj) const;
	type *Find(const type &obj) const;
	int FindNull() const;
	int IndexOf(const type *obj) const;
	bool RemoveIndex(int index);
	bool Remove(const type &obj);
	void Sort(cmp_t *compare = &zxListSortCompare<type>);
	void SortSubSection(int startIndex, int endIndex, cmp_t *compare = &zxListSortCompare<type>);
	void Swap(zxList<type> &other);
	void DeleteContents(bool clear);

private:
	int num;
	int size;
	int granularity;
	type *list;

	friend struct zxListLayout;

	// Capacity for one more element: the next multiple of the granularity above num.
	void Grow();
	bool Contains(const type *p) const {
		uintptr_t a = reinterpret_cast<uintptr_t>(p);
		uintptr_t b = reinterpret_cast<uintptr_t>(list);
		return list != nullptr && a >= b && a < b + static_cast<uintptr_t>(size) * sizeof(type);
	}
	static int Compare(const void *a, const void *b, void *context) {
		return (*static_cast<cmp_t **>(context))(static_cast<const type *>(a), static_cast<const type *>(b));
	}
	static int ComparePtr(const void *a, const void *b, void *context) {
		return (*static_cast<cmp_t **>(context))(*static_cast<const type *const *>(a),
												 *static_cast<const type *const *>(b));
	}
	static int RoundUp(int value, int gran) {
		int mod = value % gran;
		return mod ? value + gran - mod : value;
	}
};

template<class type>
inline zxList<type>::zxList(int newgranularity)
	: num(0), size(0), granularity(newgranularity), list(nullptr) {
}

template<class type>
inline zxList<type>::zxList(const zxList<type> &other)
	: num(0), size(0), granularity(16), list(nullptr) {
	*this = other;
}

template<class type>
inline zxList<type>::~zxList() {
	Clear();
}

template<class type>
inline void zxList<type>::Clear() {
	delete[] list;
	list = nullptr;
	num = 0;
	size = 0;
}

// Pointer lists only: deletes every object the list points to.
template<class type>
inline void zxList<type>::DeleteContents(bool clear) {
	for (int i = 0; i < num; i++) {
		delete list[i];
		list[i] = nullptr;
	}
	if (clear) {
		Clear();
	} else {
		for (int i = 0; i < size; i++) {
			list[i] = nullptr;
		}
	}
}

// A new growth step also trims the storage to the count rounded up to that step.
template<class type>
inline void zxList<type>::SetGranularity(int newgranularity) {
	granularity = newgranularity;
	if (list && granularity > 0) {
		int newsize = RoundUp(num, granularity);
		if (newsize != size) {
			Resize(newsize);
		}
	}
}

template<class type>
inline void zxList<type>::Condense() {
	if (list) {
		if (num) {
			Resize(num);
		} else {
			Clear();
		}
	}
}

template<class type>
inline void zxList<type>::Resize(int newsize) {
	if (newsize <= 0) {
		Clear();
		return;
	}
	if (newsize == size) {
		return;
	}
	type *temp = list;
	size = newsize;
	if (size < num) {
		num = size;
	}
	list = new type[size];
	if constexpr (std::is_trivially_copyable<type>::value) {
		// the element loop is not turned into a block copy under -fno-strict-aliasing
		if (num > 0) {
			memcpy(static_cast<void *>(list), temp, static_cast<size_t>(num) * sizeof(type));
		}
	} else {
		// The old storage goes next: its elements are moved, not copied.
		for (int i = 0; i < num; i++) {
			list[i] = std::move(temp[i]);
		}
	}
	delete[] temp;
}

template<class type>
inline void zxList<type>::Resize(int newsize, int newgranularity) {
	granularity = newgranularity;
	Resize(newsize);
}

// The storage grows when the new count needs it and is kept otherwise; without resize
// nothing is reallocated and the count stays within the storage.
template<class type>
inline void zxList<type>::SetNum(int newnum, bool resize) {
	if (newnum < 0) {
		newnum = 0;
	}
	if (newnum > size) {
		if (resize) {
			Resize(newnum);
		} else {
			newnum = size;
		}
	}
	num = newnum;
}

template<class type>
inline void zxList<type>::AssureSize(int newSize) {
	if (newSize < 0) {
		newSize = 0;
	}
	if (newSize > size) {
		if (granularity <= 0) {
			granularity = 16;
		}
		num = size;
		Resize(RoundUp(newSize, granularity));
	}
	num = newSize;
}

template<class type>
inline void zxList<type>::AssureSize(int newSize, const type &initValue) {
	if (newSize < 0) {
		newSize = 0;
	}
	if (newSize > size) {
		const type value = initValue; // initValue may live in the array about to go
		if (granularity <= 0) {
			granularity = 16;
		}
		int oldSize = size;
		num = size;
		Resize(RoundUp(newSize, granularity));
		for (int i = oldSize; i < size; i++) {
			list[i] = value;
		}
	}
	num = newSize;
}

template<class type>
inline void zxList<type>::AssureSizeAlloc(int newSize, new_t *allocator) {
	if (newSize < 0) {
		newSize = 0;
	}
	if (newSize > size) {
		if (granularity <= 0) {
			granularity = 16;
		}
		int oldSize = size;
		num = size;
		Resize(RoundUp(newSize, granularity));
		for (int i = oldSize; i < size; i++) {
			list[i] = allocator();
		}
	}
	num = newSize;
}

template<class type>
inline zxList<type> &zxList<type>::operator=(const zxList<type> &other) {
	if (this == &other) {
		return *this;
	}
	Clear();
	num = other.num;
	size = other.size;
	granularity = other.granularity;
	if (size) {
		list = new type[size];
		for (int i = 0; i < num; i++) {
			list[i] = other.list[i];
		}
	}
	return *this;
}

template<class type>
inline void zxList<type>::Grow() {
	if (!list) {
		Resize(granularity);
	}
	if (num == size) {
		if (granularity <= 0) {
			granularity = 16;
		}
		Resize(num + granularity - num % granularity);
	}
}

template<class type>
inline type &zxList<type>::Alloc() {
	Grow();
	return list[num++];
}

template<class type>
inline int zxList<type>::Append(const type &obj) {
	if (!list || num == size) {
		if (Contains(&obj)) {
			// the element lives in the array that growth releases
			const type copy = obj;
			Grow();
			list[num] = copy;
			return num++;
		}
		Grow();
	}
	list[num] = obj;
	return num++;
}

template<class type>
inline int zxList<type>::Insert(const type &obj, int index) {
	if (!list || num == size) {
		if (Contains(&obj)) {
			const type copy = obj;
			return Insert(copy, index);
		}
		Grow();
	}
	if (index < 0) {
		index = 0;
	} else if (index > num) {
		index = num;
	}
	if (Contains(&obj) && &obj >= list + index && &obj < list + num) {
		// the element is about to be shifted up one place
		const type copy = obj;
		for (int i = num; i > index; i--) {
			list[i] = list[i - 1];
		}
		list[index] = copy;
	} else {
		for (int i = num; i > index; i--) {
			list[i] = list[i - 1];
		}
		list[index] = obj;
	}
	num++;
	return index;
}

template<class type>
inline int zxList<type>::Append(const zxList<type> &other) {
	if (!list) {
		if (granularity <= 0) {
			granularity = 16;
		}
		Resize(granularity);
	}
	int n = other.Num();
	for (int i = 0; i < n; i++) {
		Append(other.list[i]);
	}
	return Num();
}

template<class type>
inline int zxList<type>::AddUnique(const type &obj) {
	int index = FindIndex(obj);
	if (index < 0) {
		index = Append(obj);
	}
	return index;
}

template<class type>
inline int zxList<type>::FindIndex(const type &obj) const {
	for (int i = 0; i < num; i++) {
		if (list[i] == obj) {
			return i;
		}
	}
	return -1;
}

template<class type>
inline type *zxList<type>::Find(const type &obj) const {
	int i = FindIndex(obj);
	return i >= 0 ? &list[i] : nullptr;
}

template<class type>
inline int zxList<type>::FindNull() const {
	for (int i = 0; i < num; i++) {
		if (list[i] == nullptr) {
			return i;
		}
	}
	return -1;
}

template<class type>
inline int zxList<type>::IndexOf(const type *obj) const {
	uintptr_t a = reinterpret_cast<uintptr_t>(obj);
	uintptr_t b = reinterpret_cast<uintptr_t>(list);
	if (!list || a < b || (a - b) % sizeof(type) != 0) {
		return -1;
	}
	uintptr_t index = (a - b) / sizeof(type);
	return index < static_cast<uintptr_t>(num) ? static_cast<int>(index) : -1;
}

template<class type>
inline bool zxList<type>::RemoveIndex(int index) {
	if (index < 0 || index >= num) {
		return false;
	}
	num--;
	if constexpr (std::is_trivially_copyable<type>::value) {
		memmove(static_cast<void *>(list + index), list + index + 1, static_cast<size_t>(num - index) * sizeof(type));
	} else {
		for (int i = index; i < num; i++) {
			list[i] = list[i + 1];
		}
	}
	return true;
}

template<class type>
inline bool zxList<type>::Remove(const type &obj) {
	return RemoveIndex(FindIndex(obj));
}

// Plain values are sorted in place. Anything with its own copy semantics (strings may
// point into their own inline buffer) is never moved byte-wise: pointers to the elements
// are sorted and the elements copied in that order into a fresh array.
template<class type>
inline void zxList<type>::Sort(cmp_t *compare) {
	if (!list || num <= 0) {
		return;
	}
	if constexpr (std::is_trivially_copyable<type>::value) {
		qsort_r(list, num, sizeof(type), &Compare, &compare);
	} else {
		const type **ptrs = new const type *[num];
		for (int i = 0; i < num; i++) {
			ptrs[i] = &list[i];
		}
		qsort_r(ptrs, num, sizeof(const type *), &ComparePtr, &compare);
		zxList<type> sorted(granularity);
		sorted.Resize(granularity > 0 ? RoundUp(num, granularity) : num);
		for (int i = 0; i < num; i++) {
			sorted.list[i] = *ptrs[i];
		}
		sorted.num = num;
		delete[] ptrs;
		Swap(sorted);
	}
}

// Sorts the elements from startIndex to endIndex, both included.
template<class type>
inline void zxList<type>::SortSubSection(int startIndex, int endIndex, cmp_t *compare) {
	if (!list) {
		return;
	}
	if (startIndex < 0) {
		startIndex = 0;
	}
	if (endIndex >= num) {
		endIndex = num - 1;
	}
	if (startIndex >= endIndex) {
		return;
	}
	const int count = endIndex - startIndex + 1;
	if constexpr (std::is_trivially_copyable<type>::value) {
		qsort_r(&list[startIndex], count, sizeof(type), &Compare, &compare);
	} else {
		const type **ptrs = new const type *[count];
		for (int i = 0; i < count; i++) {
			ptrs[i] = &list[startIndex + i];
		}
		qsort_r(ptrs, count, sizeof(const type *), &ComparePtr, &compare);
		type *sorted = new type[count];
		for (int i = 0; i < count; i++) {
			sorted[i] = *ptrs[i];
		}
		for (int i = 0; i < count; i++) {
			list[startIndex + i] = sorted[i];
		}
		delete[] sorted;
		delete[] ptrs;
	}
}

template<class type>
inline void zxList<type>::Swap(zxList<type> &other) {
	std::swap(num, other.num);
	std::swap(size, other.size);
	std::swap(granularity, other.granularity);
	std::swap(list, other.list);
}

// The game module receives lists from the engine: the layout is fixed.
struct zxListLayout {
	static_assert(sizeof(zxList<int>) == 24, "zxList layout");
	static_assert(offsetof(zxList<int>, num) == 0, "zxList layout");
	static_assert(offsetof(zxList<int>, size) == 4, "zxList layout");
	static_assert(offsetof(zxList<int>, granularity) == 8, "zxList layout");
	static_assert(offsetof(zxList<int>, list) == 16, "zxList layout");
	static_assert(sizeof(zxList<char *>) == 24, "zxList layout");
	static_assert(sizeof(zxList<zxStr>) == 24, "zxStrList layout");
	static_assert(offsetof(zxList<zxStr>, num) == 0, "zxStrList layout");
	static_assert(offsetof(zxList<zxStr>, size) == 4, "zxStrList layout");
	static_assert(offsetof(zxList<zxStr>, granularity) == 8, "zxStrList layout");
	static_assert(offsetof(zxList<zxStr>, list) == 16, "zxStrList layout");
};

#endif
