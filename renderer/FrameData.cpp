// Frame memory: a chain of large blocks handed out in order during a frame and reset
// wholesale at its end; and the renderer's counted static allocation.

#include <climits>
#include <cstddef>
#include <cstdint>

#include "framework/Common.h"
#include "renderer/RenderLocal.h"

frameData_t *frameData = nullptr;

namespace {

const int BLOCK_HEADER = static_cast<int>(offsetof(frameMemoryBlock_t, base));

// Null when the heap refuses.
frameMemoryBlock_t *NewBlock(int size) {
	frameMemoryBlock_t *block = static_cast<frameMemoryBlock_t *>(Mem_Alloc16(size + BLOCK_HEADER));
	if (block == nullptr) {
		return nullptr;
	}
	block->next = nullptr;
	block->size = size;
	block->used = 0;
	block->pad = 0;
	return block;
}

} // namespace

void R_ShutdownFrameData() {
	if (frameData == nullptr) {
		return;
	}
	R_FreeDeferredTriSurfs(frameData);
	frameMemoryBlock_t *next;
	for (frameMemoryBlock_t *block = frameData->memory; block != nullptr; block = next) {
		next = block->next;
		Mem_Free16(block);
	}
	Mem_Free(frameData);
	frameData = nullptr;
}

void R_InitFrameData() {
	R_ShutdownFrameData();
	frameData = static_cast<frameData_t *>(Mem_ClearedAlloc(sizeof(frameData_t)));
	frameMemoryBlock_t *block = frameData != nullptr ? NewBlock(MEMORY_BLOCK_SIZE) : nullptr;
	if (block == nullptr) {
		common->FatalError("R_InitFrameData: Mem_Alloc() failed");
	}
	frameData->memory = block;
	R_ToggleSmpFrame();
}

int R_CountFrameData() {
	if (frameData == nullptr) {
		return 0;
	}
	int count = 0;
	for (frameMemoryBlock_t *block = frameData->memory; block != nullptr; block = block->next) {
		count += block->used;
		if (block == frameData->alloc) {
			break;
		}
	}
	if (count > frameData->memoryHighwater) {
		frameData->memoryHighwater = count;
	}
	return count;
}

void R_ToggleSmpFrame() {
	R_FreeDeferredTriSurfs(frameData);
	R_CountFrameData();
	frameData->alloc = frameData->memory;
	for (frameMemoryBlock_t *block = frameData->memory; block != nullptr; block = block->next) {
		block->used = 0;
	}
	R_ClearCommandChain();
}

void *R_FrameAlloc(int bytes) {
	if (bytes < 0) {
		common->Error("R_FrameAlloc: bad size %i", bytes);
	}
	// The next multiple of 16 above the request: 0 takes 16, 16 takes 32.
	const int64_t rounded = (static_cast<int64_t>(bytes) + 16) & ~int64_t(15);
	if (rounded > INT32_MAX - BLOCK_HEADER - 16) {
		common->FatalError("R_FrameAlloc: Mem_Alloc() failed");
	}
	const int size = static_cast<int>(rounded);

	frameMemoryBlock_t *block = frameData->alloc;
	if (block->size - block->used < size) {
		// Fresh blocks hold any request up to a whole block; a larger one skips to a block
		// big enough, which is made at the end of the chain the first time.
		frameMemoryBlock_t *last = block;
		block = block->next;
		while (block != nullptr && block->size < size) {
			last = block;
			block = block->next;
		}
		if (block == nullptr) {
			const bool oversized = size > MEMORY_BLOCK_SIZE;
			block = NewBlock(oversized ? size : MEMORY_BLOCK_SIZE);
			if (block == nullptr) {
				common->FatalError("R_FrameAlloc: Mem_Alloc() failed");
			}
			if (oversized) {
				common->DWarning("R_FrameAlloc of %i exceeded MEMORY_BLOCK_SIZE: given a block of its own", size);
			}
			while (last->next != nullptr) {
				last = last->next;
			}
			last->next = block;
		}
		frameData->alloc = block;
	}
	// The data runs past the declared array: address it from the block, not the array.
	byte *data = reinterpret_cast<byte *>(block) + offsetof(frameMemoryBlock_t, base);
	void *buf = data + block->used;
	block->used += size;
	return buf;
}

void *R_ClearedFrameAlloc(int bytes) {
	void *buf = R_FrameAlloc(bytes);
	SIMDProcessor->Memset(buf, 0, bytes);
	return buf;
}

void R_FrameFree(void *data) {
}

void *R_StaticAlloc(int bytes) {
	if (bytes < 0) {
		common->Error("R_StaticAlloc: bad size %i", bytes);
	}
	tr.pc.c_alloc++;
	// A statistic: it stops at the largest count rather than wrap over a long run without
	// frames (a tool, or a loader fed many pictures).
	tr.staticAllocCount = bytes > INT_MAX - tr.staticAllocCount ? INT_MAX : tr.staticAllocCount + bytes;
	// An empty request still gets a block of its own: a zero-sized picture is a picture.
	void *buf = Mem_Alloc(bytes > 0 ? bytes : 1);
	if (buf == nullptr) {
		common->FatalError("R_StaticAlloc failed on %i bytes", bytes);
	}
	return buf;
}

void *R_ClearedStaticAlloc(int bytes) {
	void *buf = R_StaticAlloc(bytes);
	SIMDProcessor->Memset(buf, 0, bytes);
	return buf;
}

void R_StaticFree(void *data) {
	tr.pc.c_free++;
	Mem_Free(data);
}
