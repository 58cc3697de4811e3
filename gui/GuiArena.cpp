// The GUI arena: bump allocation from blocks, a header before every allocation naming its
// source, and sanitizer poisoning so that a dead arena object still traps when read.

#include "gui/GuiArena.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define GUI_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define GUI_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
// A poisoned gap after every arena allocation catches overruns into the next one.
const size_t GAP = 16;
#else
#define GUI_POISON(p, n) ((void)(p), (void)(n))
#define GUI_UNPOISON(p, n) ((void)(p), (void)(n))
const size_t GAP = 0;
#endif

namespace {

// Blocks of trees already gone, kept for the next load (a level load frees and reads back
// the same GUIs): fresh memory from the system costs a page fault per page. Bounded, and
// reachable from here, so never a leak.
const size_t MAX_SPARE_BLOCKS = 256;
std::mutex spareLock;
void *spareBlocks[MAX_SPARE_BLOCKS];
size_t numSpareBlocks = 0;

void *TakeSpareBlock() {
	std::lock_guard<std::mutex> lock(spareLock);
	return numSpareBlocks > 0 ? spareBlocks[--numSpareBlocks] : nullptr;
}

bool KeepSpareBlock(void *b) {
	std::lock_guard<std::mutex> lock(spareLock);
	if (numSpareBlocks == MAX_SPARE_BLOCKS) {
		return false;
	}
	spareBlocks[numSpareBlocks++] = b;
	return true;
}

typedef guiAllocHeader_t header_t;

size_t RoundUp(size_t n) {
	return (n + 15) & ~static_cast<size_t>(15);
}

} // namespace

zxGuiArena *guiLoadingArena = nullptr;

void *zxGuiArena::AllocFromNewBlock(size_t size) {
	const size_t need = RoundUp(size) + GAP;
	if (cursor == nullptr || static_cast<size_t>(limit - cursor) < need) {
		const size_t payload = need > BLOCK_SIZE / 4 ? need : BLOCK_SIZE;
		const size_t head = RoundUp(sizeof(block_t));
		void *spare = payload == BLOCK_SIZE ? TakeSpareBlock() : nullptr;
		if (spare != nullptr) {
			GUI_UNPOISON(spare, head);
		}
		block_t *b = static_cast<block_t *>(spare != nullptr ? spare : malloc(head + payload));
		if (b == nullptr) {
			throw std::bad_alloc();
		}
		b->size = head + payload;
		char *start = reinterpret_cast<char *>(b) + head;
		GUI_POISON(start, payload);
		if (payload != BLOCK_SIZE) {
			// A large request gets a block of its own; the current block stays in use.
			b->next = blocks != nullptr ? blocks->next : nullptr;
			if (blocks != nullptr) {
				blocks->next = b;
			} else {
				blocks = b;
			}
			allocated += b->size;
			GUI_UNPOISON(start, size);
			return start;
		}
		b->next = blocks;
		blocks = b;
		cursor = start;
		limit = start + payload;
		allocated += b->size;
	}
	char *p = cursor;
	cursor += need;
	GUI_UNPOISON(p, size);
	return p;
}

void zxGuiArena::Reset() {
	// The spare list hands out the block kept last first: the newest blocks, whose lines
	// the tree's release read last, are kept last and so reused first.
	block_t *newestLast = nullptr;
	while (blocks != nullptr) {
		block_t *next = blocks->next;
		blocks->next = newestLast;
		newestLast = blocks;
		blocks = next;
	}
	blocks = newestLast;
	while (blocks != nullptr) {
		block_t *next = blocks->next;
		// Read before the block is poisoned: a block the spare list has no room for goes
		// back to the system after that.
		const size_t size = blocks->size;
		const bool whole = size == RoundUp(sizeof(block_t)) + BLOCK_SIZE;
		if (whole) {
			GUI_POISON(blocks, size);
		} else {
			GUI_UNPOISON(blocks, size);
		}
		if (!whole || !KeepSpareBlock(blocks)) {
			GUI_UNPOISON(blocks, size);
			free(blocks);
		}
		blocks = next;
	}
	cursor = limit = nullptr;
	allocated = 0;
	reusable = nullptr;
	reusableSize = 0;
}

zxGuiArenaScope::zxGuiArenaScope(zxGuiArena *arena) : previous(guiLoadingArena) {
	guiLoadingArena = arena;
}

zxGuiArenaScope::~zxGuiArenaScope() {
	guiLoadingArena = previous;
}

void *GUI_AllocFromHeap(size_t size, size_t align) {
	if (size > 0xffffffffu - 128) {
		throw std::bad_alloc();
	}
	// malloc gives 16-byte alignment: a larger one costs at most align - 16 more.
	void *raw = malloc(sizeof(header_t) + size + (align - 16));
	if (raw == nullptr) {
		throw std::bad_alloc();
	}
	return GUI_PlaceAllocation(raw, size, align, false);
}

void GUI_Free(void *p) {
	if (p == nullptr) {
		return;
	}
	header_t *h = static_cast<header_t *>(p) - 1;
	if (!h->fromArena) {
		free(h->raw);
		return;
	}
	GUI_POISON(h, sizeof(header_t) + h->size);
}

char *GUI_CopyText(const char *text) {
	if (text == nullptr) {
		return nullptr;
	}
	const size_t n = strlen(text) + 1;
	char *copy = static_cast<char *>(GUI_Alloc(n));
	memcpy(copy, text, n);
	return copy;
}
