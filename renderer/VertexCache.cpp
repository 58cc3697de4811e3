// The vertex cache: static buffer objects recycled through header free lists, and
// per-frame ranges in two streaming buffers written on alternate frames, so the driver
// may still read the previous frame's data while this one is written.

#include "renderer/VertexCache.h"

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "renderer/RenderLocal.h"
#include "renderer/qgl.h"

// Hands out vertCache_t headers for OpenGL buffer storage and moves them between circular lists
// whose membership records their state. Alloc takes a header from freeStaticHeaders to
// staticHeaders, Free parks it on deferredFreeList, and EndFrame returns it for reuse.
// AllocFrameTemp instead carves ranges from the streaming buffer chosen by listNum, advancing
// dynamicAllocThisFrame as its write offset. Init has to come first, because a list head is usable
// only once it points at itself. EndFrame then has to run between frames, or the offset never
// returns to zero and the deferred frees pile up.
zxVertexCache vertexCache;

// Any nonzero value makes EndFrame print its totals; 2 also makes Position print each bind.
zxCVar r_showVertexCache("r_showVertexCache", "0", CVAR_INTEGER | CVAR_RENDERER | CVAR_STATIC, "");

namespace {

void R_ListVertexCache_f(const zxCmdArgs &args) {
	vertexCache.List();
}

GLenum Target(const vertCache_t *buffer) {
	return buffer->indexBuffer ? GL_ELEMENT_ARRAY_BUFFER_ARB : GL_ARRAY_BUFFER_ARB;
}

} // namespace

// [SECTION] Lists

void zxVertexCache::Unlink(vertCache_t *block) {
	block->next->prev = block->prev;
	block->prev->next = block->next;
	// Null links mark a block that is on no list. Unlinking it a second time would dereference
	// null, so a LinkAfter has to come in between.
	block->next = block->prev = nullptr;
}

// Inserts at the front, so the free lists work as stacks: the header freed last is the next one
// taken.
void zxVertexCache::LinkAfter(vertCache_t *head, vertCache_t *block) {
	block->next = head->next;
	block->prev = head;
	head->next->prev = block;
	head->next = block;
}

int zxVertexCache::ListLength(const vertCache_t &head) {
	int n = 0;
	// The ring closes on the head itself, which is not counted; an empty list gives 0.
	for (const vertCache_t *b = head.next; b != &head; b = b->next) {
		n++;
	}
	return n;
}

// Static headers get their buffer names once, all at a time; names are reused, never
// deleted.
void zxVertexCache::AddHeaders(vertCache_t &freeList, bool withNames) {
	for (int i = 0; i < EXPAND_HEADERS; i++) {
		vertCache_t *block = headerAllocator.Alloc();
		*block = vertCache_t{};
		LinkAfter(&freeList, block);
		// Dynamic headers get no name of their own because AllocFrameTemp lends them the name of
		// the current streaming buffer.
		if (withNames) {
			qglGenBuffersARB(1, &block->vbo);
		}
	}
}

// [SECTION] Start-up and shutdown

void zxVertexCache::Init() {
	// A restart of OpenGL starts again: the old headers name buffers of the old context.
	headerAllocator.Shutdown();
	cmdSystem->RemoveCommand("listVertexCache");
	cmdSystem->AddCommand("listVertexCache", R_ListVertexCache_f, CMD_FL_RENDERER, "lists vertex cache");
	staticAllocTotal = 0;
	staticCountTotal = 0;
	frameBytes = FRAME_MEMORY_BYTES;
	// The heads must form empty rings before InitMemoryBlocks and EndFrame run, since both walk or
	// splice these lists.
	for (vertCache_t *head : { &freeStaticHeaders, &freeDynamicHeaders, &dynamicHeaders, &deferredFreeList,
							   &staticHeaders }) {
		head->next = head->prev = head;
	}
	InitMemoryBlocks(frameBytes);
	// Sets currentFrame and listNum from tr.frameCount and zeroes the per-frame counters, which
	// the two streaming allocations have just raised.
	EndFrame();
}

void zxVertexCache::InitMemoryBlocks(int size) {
	void *scratch = Mem_Alloc(size);
	for (int i = 0; i < NUM_VERTEX_FRAMES; i++) {
		allocatingTempBuffer = true;
		Alloc(scratch, size, &tempBuffers[i]);
		allocatingTempBuffer = false;
		tempBuffers[i]->tag = TAG_FIXED;
		// Off every list, the streaming buffers are out of reach of PurgeAll and of the usage
		// count in EndFrame. They still count in staticAllocTotal: 2 x 2097152 bytes, or 4096k.
		Unlink(tempBuffers[i]);
	}
	Mem_Free(scratch);
}

void zxVertexCache::Shutdown() {
	cmdSystem->RemoveCommand("listVertexCache");
	// The headers go away with their pool, so the heads are closed again below. Owners' handles
	// are not written here; PurgeAll is what nulls them.
	headerAllocator.Shutdown();
	for (vertCache_t *head : { &freeStaticHeaders, &freeDynamicHeaders, &dynamicHeaders, &deferredFreeList,
							   &staticHeaders }) {
		head->next = head->prev = head;
	}
	tempBuffers[0] = tempBuffers[1] = nullptr;
}

void zxVertexCache::PurgeAll() {
	while (staticHeaders.next != &staticHeaders) {
		// ActuallyFree unlinks the block, so the head's next moves on and the loop ends. Buffers
		// already waiting on deferredFreeList are left for EndFrame.
		ActuallyFree(staticHeaders.next);
	}
}

// [SECTION] Allocation and freeing

void zxVertexCache::Alloc(void *data, int size, vertCache_t **buffer, bool indexBuffer) {
	if (size <= 0) {
		common->FatalError("zxVertexCache::Alloc: size = %i\n", size);
	}
	*buffer = nullptr;
	if (freeStaticHeaders.next == &freeStaticHeaders) {
		AddHeaders(freeStaticHeaders, true);
	}
	vertCache_t *block = freeStaticHeaders.next;
	Unlink(block);
	LinkAfter(&staticHeaders, block);

	block->size = size;
	block->offset = 0;
	block->tag = TAG_USED;
	staticAllocThisFrame += size;
	staticCountThisFrame++;
	staticCountTotal++;
	staticAllocTotal += size;
	// The address of the owner's handle is kept, not just its value, so PurgeAll can null it
	// later. The handle must therefore stay at this address until the buffer is freed.
	block->user = buffer;
	*buffer = block;
	// Dated two frames back, so a new buffer does not count as used in the EndFrame statistics
	// until Touch stamps it with currentFrame.
	block->frameUsed = currentFrame - NUM_VERTEX_FRAMES;
	block->indexBuffer = indexBuffer;

	const GLenum target = Target(block);
	qglBindBufferARB(target, block->vbo);
	const GLenum usage = (!indexBuffer && allocatingTempBuffer) ? GL_STREAM_DRAW_ARB : GL_STATIC_DRAW_ARB;
	// Gives the name fresh storage of this size, whatever it held before, and copies data, so the
	// caller may release its memory on return.
	qglBufferDataARB(target, static_cast<GLsizeiptrARB>(size), data, usage);
}

vertCache_t *zxVertexCache::AllocFrameTemp(void *data, int size) {
	if (size <= 0) {
		common->FatalError("zxVertexCache::AllocFrameTemp: size = %i\n", size);
	}
	// With 2097000 of 2097152 bytes taken, a request for 200 overflows to a static buffer. The
	// offset does not advance then, so a later request for 152 or less still fits.
	if (dynamicAllocThisFrame + size > frameBytes) {
		// A static buffer freed at once stays valid until the end of the frame.
		tempOverflow = true;
		vertCache_t *block = nullptr;
		Alloc(data, size, &block);
		// Free clears the block's user before this function returns, so no pointer to the local
		// variable survives in the header.
		Free(block);
		return block;
	}
	if (freeDynamicHeaders.next == &freeDynamicHeaders) {
		AddHeaders(freeDynamicHeaders, false);
	}
	vertCache_t *block = freeDynamicHeaders.next;
	Unlink(block);
	LinkAfter(&dynamicHeaders, block);

	block->size = size;
	block->indexBuffer = false;
	block->tag = TAG_TEMP;
	// Ranges are packed end to end: requests of 100 and 60 bytes land at offsets 0 and 100, and
	// the next starts at 160.
	block->offset = dynamicAllocThisFrame;
	dynamicAllocThisFrame += size;
	dynamicCountThisFrame++;
	block->user = nullptr;
	block->frameUsed = 0;
	block->vbo = tempBuffers[listNum]->vbo;
	qglBindBufferARB(GL_ARRAY_BUFFER_ARB, block->vbo);
	qglBufferSubDataARB(GL_ARRAY_BUFFER_ARB, block->offset, static_cast<GLsizeiptrARB>(size), data);
	return block;
}

void zxVertexCache::Touch(vertCache_t *block) {
	if (block == nullptr) {
		common->FatalError("zxVertexCache Touch: NULL pointer");
	}
	if (block->tag == TAG_FREE) {
		common->FatalError("zxVertexCache Touch: freed pointer");
	}
	if (block->tag == TAG_TEMP) {
		common->FatalError("zxVertexCache Touch: temporary pointer");
	}
	// Marks the buffer as used this frame and moves it to the front of staticHeaders, which keeps
	// that list in order of most recent use.
	block->frameUsed = currentFrame;
	Unlink(block);
	LinkAfter(&staticHeaders, block);
}

// The owner drops its own handle; the header forgets it at once, so nothing writes
// through a stale owner pointer at the end of the frame.
void zxVertexCache::Free(vertCache_t *block) {
	if (block == nullptr) {
		return;
	}
	if (block->tag == TAG_FREE) {
		common->FatalError("zxVertexCache Free: freed pointer");
	}
	if (block->tag == TAG_TEMP) {
		common->FatalError("zxVertexCache Free: temporary pointer");
	}
	Unlink(block);
	block->user = nullptr;
	// The tag stays TAG_USED and the storage stays intact, so Position accepts the block for the
	// rest of the frame. The overflow path of AllocFrameTemp depends on this.
	LinkAfter(&deferredFreeList, block);
}

void zxVertexCache::ActuallyFree(vertCache_t *block) {
	if (block == nullptr) {
		common->FatalError("zxVertexCache Free: NULL pointer");
	}
	// Blocks that came through Free have no user left; this write serves PurgeAll, whose owners
	// still hold their handles.
	if (block->user != nullptr) {
		*block->user = nullptr;
		block->user = nullptr;
	}
	if (block->tag != TAG_TEMP) {
		staticAllocTotal -= block->size;
		staticCountTotal--;
	}
	block->tag = TAG_FREE;
	Unlink(block);
	LinkAfter(&freeStaticHeaders, block);
}

// [SECTION] Binding

void *zxVertexCache::Position(vertCache_t *buffer) {
	if (buffer == nullptr || buffer->tag == TAG_FREE) {
		common->FatalError("zxVertexCache::Position: bad vertCache_t");
	}
	if (r_showVertexCache.GetInteger() == 2) {
		if (buffer->tag == TAG_TEMP) {
			common->Printf("GL_ARRAY_BUFFER_ARB = %i + %zd (%i bytes)\n", buffer->vbo,
						   static_cast<ssize_t>(buffer->offset), buffer->size);
		} else {
			common->Printf("GL_ARRAY_BUFFER_ARB = %i (%i bytes)\n", buffer->vbo, buffer->size);
		}
	}
	qglBindBufferARB(Target(buffer), buffer->vbo);
	// With a buffer bound, OpenGL reads the pointer argument as a byte offset. Static buffers
	// start at 0, so a null result here is a valid position, not a failure.
	return reinterpret_cast<void *>(buffer->offset);
}

void zxVertexCache::UnbindIndex() {
	qglBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
}

// [SECTION] End of frame and listing

void zxVertexCache::EndFrame() {
	if (r_showVertexCache.GetInteger() != 0) {
		int staticUseCount = 0;
		int staticUseSize = 0;
		for (const vertCache_t *block = staticHeaders.next; block != &staticHeaders; block = block->next) {
			if (block->frameUsed == currentFrame) {
				staticUseCount++;
				staticUseSize += block->size;
			}
		}
		common->Printf("vertex dynamic:%i=%ik%s, static alloc:%i=%ik used:%i=%ik total:%i=%ik\n",
					   dynamicCountThisFrame, dynamicAllocThisFrame / 1024, tempOverflow ? "(OVERFLOW)" : "",
					   staticCountThisFrame, staticAllocThisFrame / 1024, staticUseCount, staticUseSize / 1024,
					   staticCountTotal, staticAllocTotal / 1024);
	}
	qglBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
	qglBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);

	// The frame number picks the streaming buffer: frame 7 writes buffer 1, frame 8 buffer 0. The
	// statistics above had to be printed first, as they compare against the old currentFrame.
	currentFrame = tr.frameCount;
	listNum = currentFrame % NUM_VERTEX_FRAMES;
	tempOverflow = false;
	staticAllocThisFrame = 0;
	staticCountThisFrame = 0;
	dynamicAllocThisFrame = 0;
	dynamicCountThisFrame = 0;

	while (deferredFreeList.next != &deferredFreeList) {
		ActuallyFree(deferredFreeList.next);
	}
	// The frame's ranges go back whole.
	if (dynamicHeaders.next != &dynamicHeaders) {
		// Splices the whole chain onto the front of the free list by its two ends, at the same
		// cost for one range or a thousand. An empty list must be skipped, since its ends would be
		// the head itself.
		vertCache_t *first = dynamicHeaders.next;
		vertCache_t *last = dynamicHeaders.prev;
		last->next = freeDynamicHeaders.next;
		freeDynamicHeaders.next->prev = last;
		freeDynamicHeaders.next = first;
		first->prev = &freeDynamicHeaders;
		dynamicHeaders.next = dynamicHeaders.prev = &dynamicHeaders;
	}
}

void zxVertexCache::List() {
	common->Printf("%i dynamic temp buffers of %ik\n", NUM_VERTEX_FRAMES, frameBytes / 1024);
	common->Printf("%5i active static headers\n", ListLength(staticHeaders));
	common->Printf("%5i free static headers\n", ListLength(freeStaticHeaders));
	common->Printf("%5i free dynamic headers\n", ListLength(freeDynamicHeaders));
	common->Printf("Vertex cache is in ARB_vertex_buffer_object memory (FAST).\n");
	if (r_useIndexBuffers.GetInteger() != 0) {
		common->Printf("Index buffers are accelerated.\n");
	} else {
		common->Printf("Index buffers are not used.\n");
	}
}
