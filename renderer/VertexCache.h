#ifndef NORV_RENDERER_VERTEXCACHE_H
#define NORV_RENDERER_VERTEXCACHE_H

// OpenGL buffer objects for vertex and index data: static buffers that live until freed,
// and per-frame ranges packed into one of two streaming buffers that alternate by frame.
// Frees wait for the end of the frame, so the frame's commands can still draw from them.

#include <cstdint>

#include "zxlib/Heap.h"

typedef unsigned int GLuint;

enum vertBlockTag_t { TAG_FREE, TAG_USED, TAG_FIXED, TAG_TEMP };

struct vertCache_t {
	GLuint vbo;
	bool indexBuffer;
	intptr_t offset;
	int size;
	vertBlockTag_t tag;
	vertCache_t **user; // the owner's handle, nulled when the buffer is really freed
	vertCache_t *next, *prev;
	int frameUsed;
};

const int NUM_VERTEX_FRAMES = 2;
const int FRAME_MEMORY_BYTES = 0x200000;
const int EXPAND_HEADERS = 1024;

class zxVertexCache {
public:
	void Init();
	void Shutdown();
	void PurgeAll();

	void Alloc(void *data, int size, vertCache_t **buffer, bool indexBuffer = false);
	vertCache_t *AllocFrameTemp(void *data, int size);
	void Touch(vertCache_t *buffer);
	void Free(vertCache_t *buffer);
	void *Position(vertCache_t *buffer);
	void UnbindIndex();
	void EndFrame();
	void List();

	bool TempOverflowed() const { return tempOverflow; }
	int ListNum() const { return listNum; }

private:
	void InitMemoryBlocks(int size);
	void ActuallyFree(vertCache_t *block);
	static void Unlink(vertCache_t *block);
	static void LinkAfter(vertCache_t *head, vertCache_t *block);
	static int ListLength(const vertCache_t &head);
	void AddHeaders(vertCache_t &freeList, bool withNames);

	int staticCountTotal = 0;
	int staticAllocTotal = 0;
	int staticAllocThisFrame = 0;
	int staticCountThisFrame = 0;
	int dynamicAllocThisFrame = 0;
	int dynamicCountThisFrame = 0;
	int currentFrame = 0;
	int listNum = 0;
	bool allocatingTempBuffer = false;
	vertCache_t *tempBuffers[NUM_VERTEX_FRAMES] = {};
	bool tempOverflow = false;
	zxBlockAlloc<vertCache_t, EXPAND_HEADERS> headerAllocator;
	vertCache_t freeStaticHeaders = {};
	vertCache_t freeDynamicHeaders = {};
	vertCache_t dynamicHeaders = {};
	vertCache_t deferredFreeList = {};
	vertCache_t staticHeaders = {};
	int frameBytes = 0;
};

extern zxVertexCache vertexCache;

class zxCVar;
extern zxCVar r_showVertexCache;

#endif
