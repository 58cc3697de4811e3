// Memory entry points, allocation statistics and the heap object.
//
// Index of this file
//   [SECTION] Module state and statistics
//   [SECTION] Entry points
//   [SECTION] Heap object: C-heap paths and the reserve block
//   [SECTION] Page sub-allocator: pages
//   [SECTION] Page sub-allocator: small, medium and large blocks
//   [SECTION] Page listing

#include "zxlib/Heap.h"

#include <cstdlib>

#include "framework/Common.h"
#include "sys/Sys.h"
#include "zxlib/math/Simd.h"

//-----------------------------------------------------------------------------
// [SECTION] Module state and statistics
//-----------------------------------------------------------------------------

// Reset value of a statistics record: the minimum starts at 0x0FFFFFFF.
static const memoryStats_t MEM_STATS_RESET = { 0, 0x0fffffff, -1, 0 };

static zxHeap *mem_heap = nullptr;
static memoryStats_t mem_total_allocs = MEM_STATS_RESET; // never reset after load
static memoryStats_t mem_frame_allocs;
static memoryStats_t mem_frame_frees;

void Mem_UpdateStats(memoryStats_t &stats, int size) {
	stats.num++;
	if (size < stats.minSize) {
		stats.minSize = size;
	}
	if (size > stats.maxSize) {
		stats.maxSize = size;
	}
	stats.totalSize += size;
}

void Mem_UpdateAllocStats(int size) {
	Mem_UpdateStats(mem_frame_allocs, size);
	Mem_UpdateStats(mem_total_allocs, size);
}

void Mem_UpdateFreeStats(int size) {
	Mem_UpdateStats(mem_frame_frees, size);
	// the running totals keep their minimum and maximum
	mem_total_allocs.num--;
	mem_total_allocs.totalSize -= size;
}

void Mem_GetStats(memoryStats_t &stats) {
	stats = mem_total_allocs;
}

void Mem_GetFrameStats(memoryStats_t &allocs, memoryStats_t &frees) {
	allocs = mem_frame_allocs;
	frees = mem_frame_frees;
}

void Mem_ClearFrameStats() {
	mem_frame_allocs = MEM_STATS_RESET;
	mem_frame_frees = MEM_STATS_RESET;
}

void Mem_EnableLeakTest(const char *name) {
}

void Mem_Dump_f(const zxCmdArgs &args) {
}

void Mem_DumpCompressed_f(const zxCmdArgs &args) {
}

//-----------------------------------------------------------------------------
// [SECTION] Entry points
//-----------------------------------------------------------------------------

// A negative int size would reach the C heap as an enormous unsigned request. Before the
// host pointers exist there is nobody to tell, and the caller just gets null.
static void Mem_RefuseSize(const char *operation, int size) {
	if (zxLib::common != nullptr) {
		zxLib::common->Error("%s: invalid size %d", operation, size);
	}
}

void Mem_SetLocked(void *ptr, int bytes, bool locked) {
	if (locked) {
		zxLib::sys->LockMemory(ptr, bytes);
	} else {
		zxLib::sys->UnlockMemory(ptr, bytes);
	}
}

void Mem_RefuseCount(const char *operation, int num, int elementSize) {
	if (zxLib::common != nullptr) {
		zxLib::common->Error("%s: %d elements of %d bytes are too many", operation, num, elementSize);
	}
}

void Mem_Init() {
	mem_heap = new zxHeap;
	Mem_ClearFrameStats();
}

void Mem_Shutdown() {
	// Cleared first so that frees made while the heap is torn down go to the C heap.
	zxHeap *heap = mem_heap;
	mem_heap = nullptr;
	delete heap;
}

void *Mem_Alloc(const int size) {
	if (size == 0) {
		return nullptr;
	}
	if (size < 0) {
		Mem_RefuseSize("Mem_Alloc", size);
		return nullptr;
	}
	if (mem_heap == nullptr) {
		return malloc(static_cast<size_t>(size));
	}
	void *mem = mem_heap->Allocate(static_cast<unsigned int>(size));
	// A refused request is no live block and is not counted.
	if (mem != nullptr) {
		Mem_UpdateAllocStats(static_cast<int>(mem_heap->Msize(mem)));
	}
	return mem;
}

void Mem_Free(void *ptr) {
	if (ptr == nullptr) {
		return;
	}
	if (mem_heap == nullptr) {
		free(ptr);
		return;
	}
	Mem_UpdateFreeStats(static_cast<int>(mem_heap->Msize(ptr)));
	mem_heap->Free(ptr);
}

void *Mem_ClearedAlloc(const int size) {
	void *mem = Mem_Alloc(size);
	if (mem != nullptr) {
		SIMDProcessor->Memset(mem, 0, size);
	}
	return mem;
}

char *Mem_CopyString(const char *in) {
	const size_t length = strlen(in);
	if (length >= static_cast<size_t>(INT_MAX)) {
		if (zxLib::common != nullptr) {
			zxLib::common->Error("Mem_CopyString: string of %zu characters is too long", length);
		}
		return nullptr;
	}
	char *out = static_cast<char *>(Mem_Alloc(static_cast<int>(length) + 1));
	if (out != nullptr) {
		memcpy(out, in, length + 1);
	}
	return out;
}

void *Mem_Alloc16(const int size) {
	if (size == 0) {
		return nullptr;
	}
	if (size < 0) {
		Mem_RefuseSize("Mem_Alloc16", size);
		return nullptr;
	}
	if (mem_heap == nullptr) {
		return malloc(static_cast<size_t>(size));
	}
	return mem_heap->Allocate16(static_cast<unsigned int>(size));
}

// Decides by the heap object's presence now, so a block must come back in the state in
// which it was made.
void Mem_Free16(void *ptr) {
	if (ptr == nullptr) {
		return;
	}
	if (mem_heap == nullptr) {
		free(ptr);
		return;
	}
	mem_heap->Free16(ptr);
}

void Mem_AllocDefragBlock() {
	if (mem_heap != nullptr) {
		mem_heap->AllocDefragBlock();
	}
}

//-----------------------------------------------------------------------------
// [SECTION] Heap object: C-heap paths and the reserve block
//-----------------------------------------------------------------------------

static const uint32_t HEAP_PAGE_SIZE = 65488;
static const uint32_t MEDIUM_HEADER_SIZE = 64;     // entry, with the block mark as its last byte
static const uint32_t MEDIUM_SMALLEST_SIZE = 320;  // smallest free entry worth keeping apart
static const uint32_t SMALL_HEADER_SIZE = 2;       // class byte, then mark
static const uint32_t SMALL_PAGE_FIRST_OFFSET = 6; // puts the first user pointer on 8
static const uint32_t LARGE_HEADER_SIZE = 16;      // owning page pointer ... mark
static const uint32_t MAX_SMALL_CLASS = 32;
static const int DEFRAG_BLOCK_START = 0x40000000; // 1 GiB

// Overflowing header arithmetic would hand out a block smaller than asked for.
static void Heap_RefuseSize(const char *operation, uint32_t bytes) {
	if (zxLib::common != nullptr) {
		zxLib::common->Error("%s: %u bytes is too large", operation, bytes);
	}
}

static void StorePointer(void *at, void *value) {
	memcpy(at, &value, sizeof(value));
}

static void *LoadPointer(const void *at) {
	void *value;
	memcpy(&value, at, sizeof(value));
	return value;
}

zxHeap::zxHeap() {
	Init();
}

void zxHeap::Init() {
	for (int i = 0; i <= static_cast<int>(MAX_SMALL_CLASS); i++) {
		smallFirstFree[i] = nullptr;
	}
	smallCurPage = nullptr;
	smallCurPageOffset = SMALL_PAGE_FIRST_OFFSET;
	smallFirstUsedPage = nullptr;
	mediumFirstFreePage = nullptr;
	mediumLastFreePage = nullptr;
	mediumFirstUsedPage = nullptr;
	largeFirstUsedPage = nullptr;
	swapPage = nullptr;
	pagesAllocated = 0;
	pageSize = HEAP_PAGE_SIZE;
	pageRequests = 0;
	OSAllocs = 0;
	c_heapAllocRunningCount = 0;
	defragBlock = nullptr;

	smallCurPage = AllocatePage(pageSize);
	smallCurPageOffset = SMALL_PAGE_FIRST_OFFSET;
}

zxHeap::~zxHeap() {
	// The first standard-size page freed becomes the swap page; it goes last.
	if (smallCurPage != nullptr) {
		FreePage(smallCurPage);
	}
	page_s *next;
	for (page_s *p = smallFirstUsedPage; p != nullptr; p = next) {
		next = p->next;
		FreePage(p);
	}
	for (page_s *p = largeFirstUsedPage; p != nullptr; p = next) {
		next = p->next;
		FreePage(p);
	}
	for (page_s *p = mediumFirstFreePage; p != nullptr; p = next) {
		next = p->next;
		FreePage(p);
	}
	for (page_s *p = mediumFirstUsedPage; p != nullptr; p = next) {
		next = p->next;
		FreePage(p);
	}
	ReleaseSwappedPages();
	if (defragBlock != nullptr) {
		free(defragBlock);
	}
}

void *zxHeap::Allocate(const unsigned int bytes) {
	if (bytes == 0) {
		return nullptr;
	}
	void *p = malloc(bytes);
	if (p != nullptr) {
		c_heapAllocRunningCount++;
	}
	return p;
}

void zxHeap::Free(void *p) {
	if (p == nullptr) {
		return;
	}
	c_heapAllocRunningCount--;
	free(p);
}

// Asks the C heap; when refused, gives up the reserve block (if held) for one more try and
// takes a new reserve. A final refusal is fatal.
void *zxHeap::CHeapAllocOrReserve(size_t request, uint32_t reportBytes, size_t printBytes) {
	void *p = malloc(request);
	if (p == nullptr) {
		if (defragBlock != nullptr) {
			zxLib::common->Printf("Freeing defragBlock on alloc of %i.\n", static_cast<int>(printBytes));
			free(defragBlock);
			defragBlock = nullptr;
			p = malloc(request);
			AllocDefragBlock();
		}
		if (p == nullptr) {
			zxLib::common->FatalError("malloc failure for %i", static_cast<int>(reportBytes));
		}
	}
	return p;
}

void *zxHeap::Allocate16(const unsigned int bytes) {
	// The padding is added in 32 bits.
	if (bytes > UINT32_MAX - 16) {
		Heap_RefuseSize("zxHeap::Allocate16", bytes);
		return nullptr;
	}
	const size_t request = static_cast<size_t>(static_cast<uint32_t>(bytes + 16)) + 8;
	unsigned char *base = static_cast<unsigned char *>(CHeapAllocOrReserve(request, bytes, bytes));
	unsigned char *aligned = reinterpret_cast<unsigned char *>((reinterpret_cast<uintptr_t>(base) + 15) & ~uintptr_t(15));
	// The C-heap pointer always sits in the 8 bytes before the result.
	if (aligned - base <= 7) {
		StorePointer(aligned + 8, base);
		return aligned + 16;
	}
	StorePointer(aligned - 8, base);
	return aligned;
}

void zxHeap::Free16(void *p) {
	free(LoadPointer(static_cast<unsigned char *>(p) - 8));
}

unsigned int zxHeap::Msize(void *p) {
	return 0;
}

void zxHeap::AllocDefragBlock() {
	if (defragBlock != nullptr) {
		return;
	}
	int size = DEFRAG_BLOCK_START;
	while (size > 0) {
		defragBlock = malloc(static_cast<size_t>(size));
		if (defragBlock != nullptr) {
			break;
		}
		size >>= 1;
	}
	if (defragBlock != nullptr) {
		zxLib::common->Printf("Allocated a %i mb defrag block\n", size / (1024 * 1024));
	}
}

//-----------------------------------------------------------------------------
// [SECTION] Page sub-allocator: pages
//-----------------------------------------------------------------------------

zxHeap::page_s *zxHeap::AllocatePage(uint32_t bytes) {
	pageRequests++;
	page_s *p;
	if (swapPage != nullptr && swapPage->dataSize == bytes) {
		// data, largestFree and firstFree stay as the page left them
		p = swapPage;
		swapPage = nullptr;
	} else {
		const size_t request = static_cast<size_t>(bytes) + sizeof(page_s) + ALIGN - 1;
		p = static_cast<page_s *>(CHeapAllocOrReserve(request, bytes, request));
		OSAllocs++;
		p->data = reinterpret_cast<void *>((reinterpret_cast<uintptr_t>(p) + sizeof(page_s) + ALIGN - 1) &
										   ~uintptr_t(ALIGN - 1));
		p->dataSize = bytes;
		p->firstFree = nullptr;
		p->largestFree = 0;
	}
	p->next = nullptr;
	p->prev = nullptr;
	pagesAllocated++;
	return p;
}

void zxHeap::FreePage(page_s *p) {
	pagesAllocated--;
	if (p->dataSize == pageSize && swapPage == nullptr) {
		swapPage = p;
		return;
	}
	FreePageReal(p);
}

void zxHeap::FreePageReal(page_s *p) {
	free(p);
}

void zxHeap::ReleaseSwappedPages() {
	if (swapPage != nullptr) {
		FreePageReal(swapPage);
	}
	swapPage = nullptr;
}

//-----------------------------------------------------------------------------
// [SECTION] Page sub-allocator: small, medium and large blocks
//-----------------------------------------------------------------------------

void *zxHeap::SmallAllocate(uint32_t bytes) {
	if (bytes > 8 * MAX_SMALL_CLASS + 6) {
		Heap_RefuseSize("zxHeap::SmallAllocate", bytes);
		return nullptr;
	}
	if (bytes < 8) {
		bytes = 8;
	}
	// user bytes; block is S + 2, a multiple of 8
	const uint32_t S = ((bytes + 9) & ~uint32_t(7)) - SMALL_HEADER_SIZE;
	const uint32_t sizeClass = S / 8;

	unsigned char *head = static_cast<unsigned char *>(smallFirstFree[sizeClass]);
	if (head != nullptr) {
		head[1] = SMALL_ALLOC;
		smallFirstFree[sizeClass] = LoadPointer(head + SMALL_HEADER_SIZE);
		return head + SMALL_HEADER_SIZE;
	}

	if (S >= pageSize - smallCurPageOffset) {
		smallCurPage->next = smallFirstUsedPage;
		smallFirstUsedPage = smallCurPage;
		smallCurPage = AllocatePage(pageSize);
		smallCurPageOffset = SMALL_PAGE_FIRST_OFFSET;
	}
	unsigned char *block = static_cast<unsigned char *>(smallCurPage->data) + smallCurPageOffset;
	block[0] = static_cast<unsigned char>(sizeClass);
	block[1] = SMALL_ALLOC;
	smallCurPageOffset += S + SMALL_HEADER_SIZE;
	return block + SMALL_HEADER_SIZE;
}

void zxHeap::SmallFree(void *ptr) {
	unsigned char *p = static_cast<unsigned char *>(ptr);
	const uint32_t sizeClass = p[-2];
	p[-1] = INVALID_ALLOC;
	if (sizeClass > MAX_SMALL_CLASS) {
		zxLib::common->FatalError("SmallFree: invalid memory block");
	}
	// last in, first out within the class
	StorePointer(p, smallFirstFree[sizeClass]);
	smallFirstFree[sizeClass] = p - SMALL_HEADER_SIZE;
}

void *zxHeap::MediumAllocateFromPage(page_s *p, uint32_t sizeNeeded) {
	mediumHeapEntry_s *best = static_cast<mediumHeapEntry_s *>(p->firstFree);
	mediumHeapEntry_s *entry;

	if (best->size >= sizeNeeded + MEDIUM_SMALLEST_SIZE) {
		// the new block takes the end of the free entry
		entry = reinterpret_cast<mediumHeapEntry_s *>(reinterpret_cast<unsigned char *>(best) + best->size - sizeNeeded);
		entry->page = p;
		entry->size = sizeNeeded;
		entry->prev = best;
		entry->next = best->next;
		entry->prevFree = nullptr;
		entry->nextFree = nullptr;
		entry->freeBlock = 0;
		if (best->next != nullptr) {
			best->next->prev = entry;
		}
		best->next = entry;
		best->size -= sizeNeeded;
		p->largestFree = best->size;
	} else {
		if (best->prevFree != nullptr) {
			best->prevFree->nextFree = best->nextFree;
		} else {
			p->firstFree = best->nextFree;
		}
		if (best->nextFree != nullptr) {
			best->nextFree->prevFree = best->prevFree;
		}
		best->prevFree = nullptr;
		best->nextFree = nullptr;
		best->freeBlock = 0;
		entry = best;
		// counts as full even when other free entries remain
		p->largestFree = 0;
	}

	unsigned char *user = reinterpret_cast<unsigned char *>(entry) + MEDIUM_HEADER_SIZE;
	user[-1] = MEDIUM_ALLOC;
	return user;
}

void *zxHeap::MediumAllocate(uint32_t bytes) {
	// A medium block with its header must fit one standard page.
	if (bytes > pageSize - MEDIUM_HEADER_SIZE) {
		Heap_RefuseSize("zxHeap::MediumAllocate", bytes);
		return nullptr;
	}
	const uint32_t sizeNeeded = ((bytes + ALIGN - 1) & ~(ALIGN - 1)) + MEDIUM_HEADER_SIZE;

	page_s *p;
	for (p = mediumFirstFreePage; p != nullptr; p = p->next) {
		if (p->largestFree >= sizeNeeded) {
			break;
		}
	}

	if (p == nullptr) {
		p = AllocatePage(pageSize);
		p->prev = nullptr;
		p->next = mediumFirstFreePage;
		if (p->next != nullptr) {
			p->next->prev = p;
		} else {
			mediumLastFreePage = p;
		}
		mediumFirstFreePage = p;

		p->largestFree = pageSize;
		p->firstFree = p->data;
		mediumHeapEntry_s *e = static_cast<mediumHeapEntry_s *>(p->firstFree);
		e->page = p;
		e->size = pageSize & ~(ALIGN - 1);
		e->prev = nullptr;
		e->next = nullptr;
		e->prevFree = nullptr;
		e->nextFree = nullptr;
		e->freeBlock = 1;
	}

	void *data = MediumAllocateFromPage(p, sizeNeeded);

	if (p->largestFree < MEDIUM_SMALLEST_SIZE) {
		if (p == mediumLastFreePage) {
			mediumLastFreePage = p->prev;
		}
		if (p == mediumFirstFreePage) {
			mediumFirstFreePage = p->next;
		}
		if (p->prev != nullptr) {
			p->prev->next = p->next;
		}
		if (p->next != nullptr) {
			p->next->prev = p->prev;
		}
		p->prev = nullptr;
		p->next = mediumFirstUsedPage;
		if (mediumFirstUsedPage != nullptr) {
			mediumFirstUsedPage->prev = p;
		}
		mediumFirstUsedPage = p;
	} else if (p != mediumFirstFreePage) {
		// rotate the list so that p leads; the pages before it follow the old tail
		mediumLastFreePage->next = mediumFirstFreePage;
		mediumFirstFreePage->prev = mediumLastFreePage;
		mediumLastFreePage = p->prev;
		p->prev->next = nullptr;
		p->prev = nullptr;
		mediumFirstFreePage = p;
	}
	return data;
}

void zxHeap::MediumFree(void *ptr) {
	unsigned char *user = static_cast<unsigned char *>(ptr);
	mediumHeapEntry_s *e = reinterpret_cast<mediumHeapEntry_s *>(user - MEDIUM_HEADER_SIZE);
	page_s *p = e->page;
	user[-1] = INVALID_ALLOC;
	const uint32_t oldLargest = p->largestFree;

	if (e->prev != nullptr && e->prev->freeBlock) {
		// merge into the free block before; it keeps its place in the free list
		mediumHeapEntry_s *prev = e->prev;
		prev->size += e->size;
		prev->next = e->next;
		if (e->next != nullptr) {
			e->next->prev = prev;
		}
		e = prev;
	} else {
		e->prevFree = nullptr;
		e->nextFree = static_cast<mediumHeapEntry_s *>(p->firstFree);
		if (e->nextFree != nullptr) {
			e->nextFree->prevFree = e;
		}
		p->firstFree = e;
		p->largestFree = e->size;
		e->freeBlock = 1;
	}

	mediumHeapEntry_s *next = e->next;
	if (next != nullptr && next->freeBlock) {
		e->size += next->size;
		e->next = next->next;
		if (next->next != nullptr) {
			next->next->prev = e;
		}
		if (next->prevFree != nullptr) {
			next->prevFree->nextFree = next->nextFree;
		} else {
			p->firstFree = next->nextFree;
		}
		if (next->nextFree != nullptr) {
			next->nextFree->prevFree = next->prevFree;
		}
	}

	mediumHeapEntry_s *head = static_cast<mediumHeapEntry_s *>(p->firstFree);
	p->largestFree = (head != nullptr) ? head->size : 0;
	if (e->size > p->largestFree) {
		// e is in the list but not at its head: move it there
		e->prevFree->nextFree = e->nextFree;
		if (e->nextFree != nullptr) {
			e->nextFree->prevFree = e->prevFree;
		}
		e->prevFree = nullptr;
		e->nextFree = head;
		head->prevFree = e;
		p->firstFree = e;
		p->largestFree = e->size;
	}

	if (oldLargest < MEDIUM_SMALLEST_SIZE) {
		// A small isolated free entry at the list head can leave a page with room below the
		// threshold while it still stands in the free-page list: move only a page that
		// really is in the used list.
		page_s *used = mediumFirstUsedPage;
		while (used != nullptr && used != p) {
			used = used->next;
		}
		if (used == p) {
			if (p->prev != nullptr) {
				p->prev->next = p->next;
			} else {
				mediumFirstUsedPage = p->next;
			}
			if (p->next != nullptr) {
				p->next->prev = p->prev;
			}
			p->next = nullptr;
			p->prev = mediumLastFreePage;
			if (mediumLastFreePage != nullptr) {
				mediumLastFreePage->next = p;
			} else {
				mediumFirstFreePage = p;
			}
			mediumLastFreePage = p;
		}
	}
}

void *zxHeap::LargeAllocate(uint32_t bytes) {
	if (bytes > UINT32_MAX - LARGE_HEADER_SIZE) {
		Heap_RefuseSize("zxHeap::LargeAllocate", bytes);
		return nullptr;
	}
	page_s *p = AllocatePage(bytes + LARGE_HEADER_SIZE);
	unsigned char *data = static_cast<unsigned char *>(p->data);
	StorePointer(data, p);
	data[LARGE_HEADER_SIZE - 1] = LARGE_ALLOC;

	p->prev = nullptr;
	p->next = largeFirstUsedPage;
	if (p->next != nullptr) {
		p->next->prev = p;
	}
	largeFirstUsedPage = p;
	return data + LARGE_HEADER_SIZE;
}

void zxHeap::LargeFree(void *ptr) {
	unsigned char *user = static_cast<unsigned char *>(ptr);
	page_s *p = static_cast<page_s *>(LoadPointer(user - LARGE_HEADER_SIZE));
	user[-1] = INVALID_ALLOC;

	if (p->prev != nullptr) {
		p->prev->next = p->next;
	} else {
		largeFirstUsedPage = p->next;
	}
	if (p->next != nullptr) {
		p->next->prev = p->prev;
	}
	p->next = nullptr;
	p->prev = nullptr;
	FreePage(p);
}

//-----------------------------------------------------------------------------
// [SECTION] Page listing
//-----------------------------------------------------------------------------

void zxHeap::Dump() {
	for (page_s *p = smallFirstUsedPage; p != nullptr; p = p->next) {
		zxLib::common->Printf("%p  bytes %-8d  (in use by small heap)\n", p->data, static_cast<int>(p->dataSize));
	}
	if (smallCurPage != nullptr) {
		zxLib::common->Printf("%p  bytes %-8d  (small heap active page)\n", smallCurPage->data,
							  static_cast<int>(smallCurPage->dataSize));
	}
	for (page_s *p = mediumFirstUsedPage; p != nullptr; p = p->next) {
		zxLib::common->Printf("%p  bytes %-8d  (completely used by medium heap)\n", p->data,
							  static_cast<int>(p->dataSize));
	}
	for (page_s *p = mediumFirstFreePage; p != nullptr; p = p->next) {
		zxLib::common->Printf("%p  bytes %-8d  (partially used by medium heap)\n", p->data,
							  static_cast<int>(p->dataSize));
	}
	for (page_s *p = largeFirstUsedPage; p != nullptr; p = p->next) {
		zxLib::common->Printf("%p  bytes %-8d  (fully used by large heap)\n", p->data, static_cast<int>(p->dataSize));
	}
	zxLib::common->Printf("pages allocated : %d\n", static_cast<int>(pagesAllocated));
}
