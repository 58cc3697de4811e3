#ifndef NORV_GUI_GUIARENA_H
#define NORV_GUI_GUIARENA_H

// Memory for what a GUI's parse makes (windows, their variables, registers, names and
// lists): taken from blocks the GUI owns while it loads, given back all at once when its
// tree goes. Freeing one of them on its own only marks it dead; objects made outside a
// load come from the heap as usual. Each allocation carries a small header that says
// which, so one delete serves both.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "zxlib/Lib.h"

class zxGuiArena {
public:
	zxGuiArena() = default;
	~zxGuiArena() { Reset(); }
	zxGuiArena(const zxGuiArena &) = delete;
	zxGuiArena &operator=(const zxGuiArena &) = delete;

	// 16-byte aligned. Inline: a parse makes some twenty allocations per window.
	void *Alloc(size_t size) {
#if !defined(__SANITIZE_ADDRESS__)
		const size_t need = (size + 15) & ~static_cast<size_t>(15);
		if (static_cast<size_t>(limit - cursor) >= need && cursor != nullptr) {
			char *p = cursor;
			cursor += need;
			return p;
		}
#endif
		return AllocFromNewBlock(size);
	}
	// Every block goes; nothing allocated from them may be used after.
	void Reset();
	size_t Allocated() const { return allocated; }
	// One allocation of this arena whose object is gone, handed out again to the next
	// request of at most its size: its lines are still in the cache, fresh ones are not.
	void KeepForReuse(void *p, size_t size) {
		reusable = p;
		reusableSize = size;
	}
	void *TakeForReuse(size_t size) {
		if (reusable == nullptr || size > reusableSize) {
			return nullptr;
		}
		void *p = reusable;
		reusable = nullptr;
		return p;
	}

private:
	// Also every allocation of the sanitizer builds, which poison around each.
	void *AllocFromNewBlock(size_t size);
	struct block_t {
		block_t *next;
		size_t size;
	};
	static const size_t BLOCK_SIZE = 64 * 1024;
	block_t *blocks = nullptr;
	char *cursor = nullptr;
	char *limit = nullptr;
	size_t allocated = 0;
	void *reusable = nullptr;
	size_t reusableSize = 0;
};

// The arena that allocations go to while a GUI loads (main thread only); null otherwise.
class zxGuiArenaScope {
public:
	explicit zxGuiArenaScope(zxGuiArena *arena);
	~zxGuiArenaScope();
	zxGuiArenaScope(const zxGuiArenaScope &) = delete;
	zxGuiArenaScope &operator=(const zxGuiArenaScope &) = delete;

private:
	zxGuiArena *previous;
};

// The arena that allocations go to now (main thread only); null outside a load.
extern zxGuiArena *guiLoadingArena;

// Right before every payload of GUI_Alloc; 16 bytes, so a 16-aligned source gives a
// 16-aligned payload.
struct alignas(16) guiAllocHeader_t {
	void *raw;
	uint32_t size;
	bool fromArena;
};
static_assert(sizeof(guiAllocHeader_t) == 16, "the allocation header");

// The heap's part of GUI_Alloc, and the check of a size too large for the header.
void *GUI_AllocFromHeap(size_t size, size_t align);

// The payload of raw (16-byte aligned, align - 16 bytes more than header and size) on an
// align boundary, its header filled in.
inline void *GUI_PlaceAllocation(void *raw, size_t size, size_t align, bool fromArena) {
	const uintptr_t at = (reinterpret_cast<uintptr_t>(raw) + sizeof(guiAllocHeader_t) + align - 1) & ~(align - 1);
	guiAllocHeader_t *h = reinterpret_cast<guiAllocHeader_t *>(at) - 1;
	h->raw = raw;
	h->size = static_cast<uint32_t>(size);
	h->fromArena = fromArena;
	return h + 1;
}

// From the loading GUI's arena, or from the heap; either goes back through GUI_Free.
// align: a power of two from 16 up.
inline void *GUI_Alloc(size_t size, size_t align = 16) {
	zxGuiArena *const arena = guiLoadingArena;
	if (arena == nullptr || size > 0xffffffffu - 128) {
		return GUI_AllocFromHeap(size, align);
	}
	// The source gives 16-byte alignment: a larger one costs at most align - 16 more.
	return GUI_PlaceAllocation(arena->Alloc(sizeof(guiAllocHeader_t) + size + (align - 16)), size, align, true);
}
void GUI_Free(void *p);
// Whether GUI_Alloc takes from an arena now.
inline bool GUI_Loading() {
	return guiLoadingArena != nullptr;
}
// Freeing arena memory only matters to the sanitizer's checks: elsewhere an owner that
// knows its memory came from an arena skips the call (and the read of a cold header).
#if defined(__SANITIZE_ADDRESS__)
const bool GUI_FREE_ARENA_MEMORY = true;
#else
const bool GUI_FREE_ARENA_MEMORY = false;
#endif
// A copy of text that lives as long as the GUI loading now (or on the heap); null stays null.
char *GUI_CopyText(const char *text);

// Class-level new and delete through the two above.
#define NORV_GUI_ARENA_OBJECT                                                                                          \
	static void *operator new(size_t size) { return GUI_Alloc(size); }                                                \
	static void operator delete(void *p) { GUI_Free(p); }

// A growable array of plain values (pointers, numbers, small records) whose storage comes
// through GUI_Alloc: the lists every parsed window fills cost no heap allocation during a
// load. The subset of zxList's interface that windows use.
template<class type>
class zxGuiList {
	static_assert(std::is_trivially_copyable<type>::value, "plain values only");

public:
	zxGuiList() = default;
	~zxGuiList() { Release(); }
	zxGuiList(const zxGuiList &) = delete;
	zxGuiList &operator=(const zxGuiList &) = delete;

	int Num() const { return num; }
	// Starts fetching the first line of the storage (a cold list about to be read).
	void PrefetchStorage() const { __builtin_prefetch(list); }
	// The first storage's size; later growth doubles.
	void SetGranularity(int g) { granularity = g > 0 ? g : 1; }
	size_t Allocated() const { return static_cast<size_t>(size) * sizeof(type); }
	const type &operator[](int index) const { return list[Checked(index)]; }
	type &operator[](int index) { return list[Checked(index)]; }

	int Append(const type &obj) {
		if (num == size) {
			// obj may live in the storage that goes.
			const type copy = obj;
			Grow();
			list[num] = copy;
		} else {
			list[num] = obj;
		}
		return num++;
	}
	int FindIndex(const type &obj) const {
		for (int i = 0; i < num; i++) {
			if (list[i] == obj) {
				return i;
			}
		}
		return -1;
	}
	int AddUnique(const type &obj) {
		const int at = FindIndex(obj);
		return at >= 0 ? at : Append(obj);
	}
	bool RemoveIndex(int index) {
		if (index < 0 || index >= num) {
			return false;
		}
		num--;
		memmove(static_cast<void *>(list + index), list + index + 1, static_cast<size_t>(num - index) * sizeof(type));
		return true;
	}
	bool Remove(const type &obj) { return RemoveIndex(FindIndex(obj)); }
	void Clear() {
		Release();
		list = nullptr;
		num = size = 0;
	}
	// Pointer lists only: deletes every object the list points to.
	void DeleteContents(bool clear) {
		for (int i = 0; i < num; i++) {
			delete list[i];
			list[i] = nullptr;
		}
		if (clear) {
			Clear();
		}
	}

private:
	int Checked(int index) const {
		zxAssert(index >= 0 && index < num);
		return index;
	}
	void Grow() {
		const int newSize = size == 0 ? granularity : size * 2;
		const bool loading = GUI_Loading();
		type *fresh = static_cast<type *>(GUI_Alloc(static_cast<size_t>(newSize) * sizeof(type)));
		if (num > 0) {
			memcpy(static_cast<void *>(fresh), list, static_cast<size_t>(num) * sizeof(type));
		}
		Release();
		list = fresh;
		fromArena = loading;
		size = newSize;
	}
	void Release() {
		if (!fromArena || GUI_FREE_ARENA_MEMORY) {
			GUI_Free(list);
		}
	}

	type *list = nullptr;
	int num = 0;
	int size = 0;
	int granularity = 4;
	bool fromArena = false;
};

#endif
