#ifndef NORV_ZXLIB_HEAP_H
#define NORV_ZXLIB_HEAP_H

// Memory layer: counted and aligned C-heap entry points with their statistics, the heap
// object with its page sub-allocator, and the two pool templates built on Mem_Alloc16.
//
// Index of this file
//   [SECTION] Statistics and entry points
//   [SECTION] Heap object
//   [SECTION] Fixed-size pool (zxBlockAlloc)
//   [SECTION] Size-keyed B-tree (zxBTree)
//   [SECTION] Best-fit block allocator (zxDynamicBlockAlloc)
//
// Nothing here takes a lock: statistics and pools are exact only while one thread at a
// time uses them.

#include <climits>
#include <cstdint>
#include <cstring>

#include "zxlib/Lib.h"

class zxCmdArgs;

//-----------------------------------------------------------------------------
// [SECTION] Statistics and entry points
//-----------------------------------------------------------------------------

struct memoryStats_t {
	int num;
	int minSize;
	int maxSize;
	int totalSize;
};

static_assert(sizeof(memoryStats_t) == 16, "memoryStats_t is four 32-bit integers");

void Mem_Init();
void Mem_Shutdown();
void Mem_EnableLeakTest(const char *name);
void Mem_ClearFrameStats();
void Mem_GetFrameStats(memoryStats_t &allocs, memoryStats_t &frees);
void Mem_GetStats(memoryStats_t &stats);
void Mem_UpdateStats(memoryStats_t &stats, int size);
void Mem_UpdateAllocStats(int size);
void Mem_UpdateFreeStats(int size);
void Mem_Dump_f(const zxCmdArgs &args);
void Mem_DumpCompressed_f(const zxCmdArgs &args);
void Mem_AllocDefragBlock();

// A negative size is refused through Error before the C heap is asked.
void *Mem_Alloc(const int size);
void *Mem_ClearedAlloc(const int size);
void Mem_Free(void *ptr);
char *Mem_CopyString(const char *in);
void *Mem_Alloc16(const int size);
void Mem_Free16(void *ptr);

// For the pool templates below, out of line so that every container does not pull in the
// framework's and the platform's headers: locks or unlocks memory through zxLib::sys, and
// refuses an element count through Error when zxLib::common is set.
void Mem_SetLocked(void *ptr, int bytes, bool locked);
void Mem_RefuseCount(const char *operation, int num, int elementSize);

//-----------------------------------------------------------------------------
// [SECTION] Heap object
//-----------------------------------------------------------------------------

// Hands Allocate and Allocate16 straight to the C heap. The page sub-allocator below it is
// complete but nothing routes requests to it; it holds one small page from Init on.
class zxHeap {
public:
	zxHeap();
	~zxHeap();

	void Init();
	void *Allocate(const unsigned int bytes);
	void Free(void *p);
	void *Allocate16(const unsigned int bytes);
	void Free16(void *p);
	unsigned int Msize(void *p);
	void Dump();
	void AllocDefragBlock();

private:
	static constexpr unsigned int ALIGN = 8;
	static constexpr unsigned char INVALID_ALLOC = 0xdd;
	static constexpr unsigned char SMALL_ALLOC = 0xaa;
	static constexpr unsigned char MEDIUM_ALLOC = 0xbb;
	static constexpr unsigned char LARGE_ALLOC = 0xcc;

	struct page_s {
		void *data;
		uint32_t dataSize;
		page_s *next;
		page_s *prev;
		uint32_t largestFree;
		void *firstFree;
	};

	struct mediumHeapEntry_s {
		page_s *page;
		uint32_t size;
		mediumHeapEntry_s *prev;
		mediumHeapEntry_s *next;
		mediumHeapEntry_s *prevFree;
		mediumHeapEntry_s *nextFree;
		uint32_t freeBlock;
	};
	static_assert(sizeof(mediumHeapEntry_s) < 64, "a medium header is 64 bytes with its mark last");

	void *smallFirstFree[33];
	page_s *smallCurPage;
	uint32_t smallCurPageOffset;
	page_s *smallFirstUsedPage;
	page_s *mediumFirstFreePage;
	page_s *mediumLastFreePage;
	page_s *mediumFirstUsedPage;
	page_s *largeFirstUsedPage;
	page_s *swapPage;
	uint32_t pagesAllocated;
	uint32_t pageSize;
	uint32_t pageRequests;
	uint32_t OSAllocs;
	int c_heapAllocRunningCount;
	void *defragBlock;

	// Unit tests drive the page sub-allocator, which has no caller in the engine.
	friend class zxHeapInspector;

	page_s *AllocatePage(uint32_t bytes);
	void FreePage(page_s *p);
	void FreePageReal(page_s *p);
	void ReleaseSwappedPages();
	void *SmallAllocate(uint32_t bytes);
	void SmallFree(void *ptr);
	void *MediumAllocateFromPage(page_s *p, uint32_t sizeNeeded);
	void *MediumAllocate(uint32_t bytes);
	void MediumFree(void *ptr);
	void *LargeAllocate(uint32_t bytes);
	void LargeFree(void *ptr);
	void *CHeapAllocOrReserve(size_t request, uint32_t reportBytes, size_t printBytes);
};

//-----------------------------------------------------------------------------
// [SECTION] Fixed-size pool (zxBlockAlloc)
//-----------------------------------------------------------------------------

// Elements come from blocks of blockSize that live until Shutdown. Objects are constructed
// with their block and destroyed with it; Alloc and Free only move them on the free list.
template<class type, int blockSize>
class zxBlockAlloc {
public:
	zxBlockAlloc() : blocks(nullptr), free(nullptr), total(0), active(0) {}
	~zxBlockAlloc() { DeleteBlocks(); }

	void Shutdown() {
		DeleteBlocks();
		blocks = nullptr;
		free = nullptr;
		total = 0;
		active = 0;
	}

	type *Alloc() {
		if (free == nullptr) {
			block_s *block = new block_s;
			block->next = blocks;
			blocks = block;
			total += blockSize;
			// Each element links to the one before it, so a fresh block serves from its end.
			for (int i = 0; i < blockSize; i++) {
				block->elements[i].next = (i == 0) ? nullptr : &block->elements[i - 1];
			}
			free = &block->elements[blockSize - 1];
		}
		element_s *element = free;
		free = element->next;
		element->next = nullptr;
		active++;
		return &element->t;
	}

	void Free(type *t) {
		if (t == nullptr) {
			return;
		}
		// t is the first member of its element.
		element_s *element = reinterpret_cast<element_s *>(t);
		element->next = free;
		free = element;
		active--;
	}

	int GetTotalCount() const { return total; }
	int GetAllocCount() const { return active; }
	int GetFreeCount() const { return total - active; }

private:
	struct element_s {
		type t;
		element_s *next;
	};
	struct block_s {
		element_s elements[blockSize];
		block_s *next;
	};

	block_s *blocks; // newest first
	element_s *free;
	int total;
	int active;

	void DeleteBlocks() {
		while (blocks != nullptr) {
			block_s *block = blocks;
			blocks = blocks->next;
			delete block;
		}
	}
};

//-----------------------------------------------------------------------------
// [SECTION] Size-keyed B-tree (zxBTree)
//-----------------------------------------------------------------------------

template<class objType, class keyType>
class zxBTreeNode {
public:
	keyType key;
	objType *object; // leaves only
	zxBTreeNode *parent;
	zxBTreeNode *next;
	zxBTreeNode *prev;
	int numChildren;
	zxBTreeNode *firstChild;
	zxBTreeNode *lastChild;
};

// Leaves all lie at one depth in ascending key order; an internal node's key is its last
// child's key. Equal keys: a new leaf goes in front of the others, so the search for the
// smallest key not below a value finds the most recently added of equals.
template<class objType, class keyType, int maxChildrenPerNode>
class zxBTree {
public:
	typedef zxBTreeNode<objType, keyType> node_t;

	zxBTree() : root(nullptr) {}
	~zxBTree() { Shutdown(); }

	void Init() { root = AllocNode(); }

	void Shutdown() {
		nodeAllocator.Shutdown();
		root = nullptr;
	}

	node_t *Add(objType *object, keyType key) {
		if (root->numChildren >= maxChildrenPerNode) {
			node_t *newRoot = AllocNode();
			newRoot->key = root->key;
			newRoot->firstChild = root;
			newRoot->lastChild = root;
			newRoot->numChildren = 1;
			root->parent = newRoot;
			SplitNode(root);
			root = newRoot;
		}

		node_t *leaf = AllocNode();
		leaf->key = key;
		leaf->object = object;

		if (root->firstChild == nullptr) {
			root->firstChild = leaf;
			root->lastChild = leaf;
			root->numChildren = 1;
			root->key = key;
			leaf->parent = root;
			return leaf;
		}

		node_t *node = root;
		for (;;) {
			if (node->key < key) {
				node->key = key;
			}
			node_t *child = node->firstChild;
			while (child->next != nullptr && child->key < key) {
				child = child->next;
			}
			if (IsLeaf(child)) {
				if (child->key < key) {
					// only the last child can be below the key
					leaf->prev = child;
					leaf->next = child->next;
					if (child->next != nullptr) {
						child->next->prev = leaf;
					} else {
						node->lastChild = leaf;
					}
					child->next = leaf;
				} else {
					leaf->next = child;
					leaf->prev = child->prev;
					if (child->prev != nullptr) {
						child->prev->next = leaf;
					} else {
						node->firstChild = leaf;
					}
					child->prev = leaf;
				}
				node->numChildren++;
				leaf->parent = node;
				return leaf;
			}
			if (child->numChildren >= maxChildrenPerNode) {
				SplitNode(child);
				if (child->prev->key >= key) {
					child = child->prev;
				}
			}
			node = child;
		}
	}

	void Remove(node_t *leaf) {
		node_t *parent = leaf->parent;
		if (leaf->prev != nullptr) {
			leaf->prev->next = leaf->next;
		} else {
			parent->firstChild = leaf->next;
		}
		if (leaf->next != nullptr) {
			leaf->next->prev = leaf->prev;
		} else {
			parent->lastChild = leaf->prev;
		}
		parent->numChildren--;

		node_t *node = parent;
		while (node != root && node->numChildren < 2) {
			if (node->next != nullptr) {
				node_t *sibling = node->next;
				MergeNodes(node, sibling);
				node = sibling;
			} else if (node->prev != nullptr) {
				MergeNodes(node->prev, node);
			}
			if (node->lastChild != nullptr && node->key > node->lastChild->key) {
				node->key = node->lastChild->key;
			}
			if (node->numChildren > maxChildrenPerNode) {
				SplitNode(node);
				break;
			}
			node = node->parent;
		}
		for (; node != nullptr; node = node->parent) {
			if (node->lastChild != nullptr && node->lastChild->key < node->key) {
				node->key = node->lastChild->key;
			}
		}

		FreeNode(leaf);

		if (root->numChildren == 1 && !IsLeaf(root->firstChild)) {
			node_t *oldRoot = root;
			root = root->firstChild;
			root->parent = nullptr;
			FreeNode(oldRoot);
		}
	}

	// The object of the leftmost leaf whose key is at least key, or null.
	objType *FindSmallestLargerEqual(const keyType key) const {
		if (root == nullptr) {
			return nullptr;
		}
		node_t *node = root->firstChild;
		while (node != nullptr) {
			while (node->next != nullptr && node->key < key) {
				node = node->next;
			}
			if (IsLeaf(node)) {
				return (node->key >= key) ? node->object : nullptr;
			}
			node = node->firstChild;
		}
		return nullptr;
	}

	node_t *GetRoot() const { return root; }
	int GetNodeCount() const { return nodeAllocator.GetAllocCount(); }

	// The leaf after this one in key order, or null.
	node_t *GetNextLeaf(node_t *node) const {
		while (node != nullptr && node->next == nullptr) {
			node = node->parent;
		}
		if (node == nullptr) {
			return nullptr;
		}
		node = node->next;
		while (node->firstChild != nullptr) {
			node = node->firstChild;
		}
		return node;
	}

	// Verifies links, counts, keys, leaf depth and order; false at the first fault.
	bool CheckTree() const {
		if (root == nullptr) {
			return true;
		}
		if (root->parent != nullptr || root->next != nullptr || root->prev != nullptr) {
			return false;
		}
		int leafDepth = -1;
		const node_t *lastLeaf = nullptr;
		return CheckNode(root, 0, leafDepth, lastLeaf);
	}

private:
	node_t *root;
	zxBlockAlloc<node_t, 128> nodeAllocator;

	static bool IsLeaf(const node_t *node) { return node->firstChild == nullptr; }

	node_t *AllocNode() {
		node_t *node = nodeAllocator.Alloc();
		node->key = keyType();
		node->object = nullptr;
		node->parent = nullptr;
		node->next = nullptr;
		node->prev = nullptr;
		node->numChildren = 0;
		node->firstChild = nullptr;
		node->lastChild = nullptr;
		return node;
	}

	void FreeNode(node_t *node) { nodeAllocator.Free(node); }

	// The first half of the children move to a new node linked in front of this one.
	void SplitNode(node_t *node) {
		node_t *newNode = AllocNode();
		newNode->parent = node->parent;

		const int moved = node->numChildren / 2;
		node_t *child = node->firstChild;
		node_t *last = nullptr;
		for (int i = 0; i < moved; i++) {
			child->parent = newNode;
			last = child;
			child = child->next;
		}
		newNode->firstChild = node->firstChild;
		newNode->lastChild = last;
		newNode->numChildren = moved;
		newNode->key = last->key;
		last->next = nullptr;
		child->prev = nullptr;
		node->firstChild = child;
		node->numChildren -= moved;

		newNode->prev = node->prev;
		newNode->next = node;
		if (node->prev != nullptr) {
			node->prev->next = newNode;
		} else {
			node->parent->firstChild = newNode;
		}
		node->prev = newNode;
		node->parent->numChildren++;
	}

	// Moves node1's children to the front of node2's, then unlinks and frees node1.
	void MergeNodes(node_t *node1, node_t *node2) {
		if (node1->firstChild != nullptr) {
			for (node_t *child = node1->firstChild; child != nullptr; child = child->next) {
				child->parent = node2;
			}
			if (node2->firstChild != nullptr) {
				node1->lastChild->next = node2->firstChild;
				node2->firstChild->prev = node1->lastChild;
			} else {
				node2->lastChild = node1->lastChild;
			}
			node2->firstChild = node1->firstChild;
			node2->numChildren += node1->numChildren;
		}
		if (node1->prev != nullptr) {
			node1->prev->next = node1->next;
		} else {
			node1->parent->firstChild = node1->next;
		}
		if (node1->next != nullptr) {
			node1->next->prev = node1->prev;
		} else {
			node1->parent->lastChild = node1->prev;
		}
		node1->parent->numChildren--;
		FreeNode(node1);
	}

	bool CheckNode(const node_t *node, int depth, int &leafDepth, const node_t *&lastLeaf) const {
		if (IsLeaf(node) && node != root) {
			if (node->numChildren != 0 || node->lastChild != nullptr) {
				return false;
			}
			if (leafDepth == -1) {
				leafDepth = depth;
			} else if (leafDepth != depth) {
				return false;
			}
			if (lastLeaf != nullptr && lastLeaf->key > node->key) {
				return false;
			}
			lastLeaf = node;
			return true;
		}
		if (node->numChildren > maxChildrenPerNode || (node != root && node->numChildren < 2)) {
			return false;
		}
		int count = 0;
		const node_t *prev = nullptr;
		for (const node_t *child = node->firstChild; child != nullptr; child = child->next) {
			if (child->parent != node || child->prev != prev) {
				return false;
			}
			if (!CheckNode(child, depth + 1, leafDepth, lastLeaf)) {
				return false;
			}
			prev = child;
			count++;
		}
		if (count != node->numChildren || node->lastChild != prev) {
			return false;
		}
		return prev == nullptr || node->key == prev->key;
	}
};

//-----------------------------------------------------------------------------
// [SECTION] Best-fit block allocator (zxDynamicBlockAlloc)
//-----------------------------------------------------------------------------

// Header in front of every block's memory. The size is negative for the first block of a
// base allocation; every size change keeps the sign.
template<class type>
class zxDynamicBlock {
public:
	type *GetMemory() const {
		return reinterpret_cast<type *>(reinterpret_cast<unsigned char *>(const_cast<zxDynamicBlock *>(this)) +
										sizeof(zxDynamicBlock<type>));
	}
	int GetSize() const { return size < 0 ? -size : size; }
	void SetSize(int s, bool isBaseBlock) { size = isBaseBlock ? -s : s; }
	bool IsBaseBlock() const { return size < 0; }

	int size;
	zxDynamicBlock<type> *prev;
	zxDynamicBlock<type> *next;
	zxBTreeNode<zxDynamicBlock<type>, int> *node; // set exactly while the block is free
};

static_assert(sizeof(zxDynamicBlock<unsigned char>) == 32, "block header is 32 bytes");

// Arrays of a variable number of elements carved from base allocations of baseBlockSize
// bytes (or one request's size when larger). Free blocks are kept by size in a B-tree and
// the smallest that fits is reused; freed blocks merge with free neighbours of the same
// base allocation. Init must precede the first Alloc.
template<class type, int baseBlockSize, int minBlockSize>
class zxDynamicBlockAlloc {
public:
	zxDynamicBlockAlloc() { Clear(); }
	~zxDynamicBlockAlloc() { Shutdown(); }

	void Init() { freeTree.Init(); }

	void Shutdown() {
		// Freeing merges neighbours, so every base allocation ends as one free block.
		for (block_t *block = firstBlock; block != nullptr; block = block->next) {
			if (block->node == nullptr) {
				block = FreeInternal(block);
			}
		}
		block_t *next;
		for (block_t *block = firstBlock; block != nullptr; block = next) {
			next = block->next;
			if (lockMemory) {
				Mem_SetLocked(block, block->GetSize() + HEADER, false);
			}
			Mem_Free16(block);
		}
		freeTree.Shutdown();
		Clear();
	}

	type *Alloc(const int num) {
		numAllocs++;
		if (num <= 0) {
			return nullptr;
		}
		if (SizeOverflows("zxDynamicBlockAlloc::Alloc", num)) {
			return nullptr;
		}
		block_t *block = AllocInternal(num);
		if (block == nullptr) {
			return nullptr;
		}
		block = ResizeInternal(block, num);
		if (block == nullptr) {
			return nullptr;
		}
		numUsedBlocks++;
		usedBlockMemory += block->GetSize();
		return block->GetMemory();
	}

	type *Resize(type *ptr, const int num) {
		numResizes++;
		if (ptr == nullptr) {
			return Alloc(num);
		}
		block_t *block = HeaderOf(ptr);
		if (num <= 0) {
			numFrees++;
			numUsedBlocks--;
			usedBlockMemory -= block->GetSize();
			FreeInternal(block);
			return nullptr;
		}
		if (SizeOverflows("zxDynamicBlockAlloc::Resize", num)) {
			return nullptr;
		}
		const int oldSize = block->GetSize();
		block = ResizeInternal(block, num);
		if (block == nullptr) {
			return nullptr;
		}
		usedBlockMemory += block->GetSize() - oldSize;
		return block->GetMemory();
	}

	void Free(type *ptr) {
		numFrees++;
		if (ptr == nullptr) {
			return;
		}
		block_t *block = HeaderOf(ptr);
		numUsedBlocks--;
		usedBlockMemory -= block->GetSize();
		FreeInternal(block);
	}

	void SetFixedBlocks(int numBlocks) {
		while (numBaseBlocks < numBlocks) {
			block_t *block = static_cast<block_t *>(Mem_Alloc16(baseBlockSize));
			if (block == nullptr) {
				break;
			}
			if (lockMemory) {
				Mem_SetLocked(block, baseBlockSize, true);
			}
			block->SetSize(baseBlockSize - HEADER, true);
			AppendBlock(block);
			FreeInternal(block);
			numBaseBlocks++;
			baseBlockMemory += baseBlockSize;
		}
		allowAllocs = false;
	}

	void SetLockMemory(bool lock) { lockMemory = lock; }

	void FreeEmptyBaseBlocks() {
		block_t *next;
		for (block_t *block = firstBlock; block != nullptr; block = next) {
			next = block->next;
			if (!IsEmptyBaseBlock(block)) {
				continue;
			}
			UnlinkFreeInternal(block);
			if (block->prev != nullptr) {
				block->prev->next = next;
			} else {
				firstBlock = next;
			}
			if (next != nullptr) {
				next->prev = block->prev;
			} else {
				lastBlock = block->prev;
			}
			if (lockMemory) {
				Mem_SetLocked(block, block->GetSize() + HEADER, false);
			}
			numBaseBlocks--;
			baseBlockMemory -= block->GetSize() + HEADER;
			Mem_Free16(block);
		}
	}

	int GetNumBaseBlocks() const { return numBaseBlocks; }
	int GetBaseBlockMemory() const { return baseBlockMemory; }
	int GetNumUsedBlocks() const { return numUsedBlocks; }
	int GetUsedBlockMemory() const { return usedBlockMemory; }
	int GetNumFreeBlocks() const { return numFreeBlocks; }
	int GetFreeBlockMemory() const { return freeBlockMemory; }

	int GetNumEmptyBaseBlocks() const {
		int n = 0;
		for (block_t *block = firstBlock; block != nullptr; block = block->next) {
			if (IsEmptyBaseBlock(block)) {
				n++;
			}
		}
		return n;
	}

	// Walks the chain and the free tree and verifies the allocator's invariants and counters.
	bool CheckMemory() const {
		int bases = 0, baseBytes = 0, used = 0, usedBytes = 0, frees = 0, freeBytes = 0;
		const block_t *prev = nullptr;
		for (const block_t *block = firstBlock; block != nullptr; prev = block, block = block->next) {
			if (block->prev != prev) {
				return false;
			}
			if (block->IsBaseBlock()) {
				bases++;
			} else {
				if (prev == nullptr) {
					return false;
				}
				// blocks of one base allocation lie back to back
				if (reinterpret_cast<const unsigned char *>(prev) + HEADER + prev->GetSize() !=
					reinterpret_cast<const unsigned char *>(block)) {
					return false;
				}
				if (prev->node != nullptr && block->node != nullptr) {
					return false;
				}
			}
			baseBytes += block->GetSize() + HEADER;
			if (block->node != nullptr) {
				if (block->node->object != block || block->node->key != block->GetSize()) {
					return false;
				}
				frees++;
				freeBytes += block->GetSize();
			} else {
				used++;
				usedBytes += block->GetSize();
			}
		}
		if (prev != lastBlock || (firstBlock != nullptr && !firstBlock->IsBaseBlock())) {
			return false;
		}
		if (bases != numBaseBlocks || baseBytes != baseBlockMemory || used != numUsedBlocks ||
			usedBytes != usedBlockMemory || frees != numFreeBlocks || freeBytes != freeBlockMemory) {
			return false;
		}
		if (!freeTree.CheckTree()) {
			return false;
		}
		// every leaf of the tree belongs to a free block
		int leaves = 0;
		const typename tree_t::node_t *root = freeTree.GetRoot();
		if (root != nullptr && root->firstChild != nullptr) {
			typename tree_t::node_t *leaf = root->firstChild;
			while (leaf->firstChild != nullptr) {
				leaf = leaf->firstChild;
			}
			for (; leaf != nullptr; leaf = freeTree.GetNextLeaf(leaf)) {
				if (leaf->object->node != leaf) {
					return false;
				}
				leaves++;
			}
		}
		return leaves == numFreeBlocks;
	}

private:
	typedef zxDynamicBlock<type> block_t;
	typedef zxBTree<block_t, int, 4> tree_t;
	static constexpr int HEADER = static_cast<int>(sizeof(block_t));

	block_t *firstBlock;
	block_t *lastBlock;
	tree_t freeTree;
	bool allowAllocs;
	bool lockMemory;
	int numBaseBlocks;
	int baseBlockMemory;
	int numUsedBlocks;
	int usedBlockMemory;
	int numFreeBlocks;
	int freeBlockMemory;
	int numAllocs;
	int numResizes;
	int numFrees;

	void Clear() {
		firstBlock = nullptr;
		lastBlock = nullptr;
		allowAllocs = true;
		lockMemory = false;
		numBaseBlocks = 0;
		baseBlockMemory = 0;
		numUsedBlocks = 0;
		usedBlockMemory = 0;
		numFreeBlocks = 0;
		freeBlockMemory = 0;
		numAllocs = 0;
		numResizes = 0;
		numFrees = 0;
	}

	static block_t *HeaderOf(type *ptr) {
		return reinterpret_cast<block_t *>(reinterpret_cast<unsigned char *>(ptr) - HEADER);
	}

	// Element counts come from data files: refuse any whose byte size, rounded to 16 and
	// with a header, does not fit an int.
	static bool SizeOverflows(const char *operation, int num) {
		const int64_t bytes = ((static_cast<int64_t>(num) * static_cast<int64_t>(sizeof(type))) + 15) & ~int64_t(15);
		if (bytes + HEADER <= INT_MAX) {
			return false;
		}
		Mem_RefuseCount(operation, num, static_cast<int>(sizeof(type)));
		return true;
	}

	static int AlignedBytes(int num) { return ((num * static_cast<int>(sizeof(type))) + 15) & ~15; }

	bool IsEmptyBaseBlock(const block_t *block) const {
		return block->IsBaseBlock() && block->node != nullptr &&
			   (block->next == nullptr || block->next->IsBaseBlock());
	}

	void AppendBlock(block_t *block) {
		block->next = nullptr;
		block->prev = lastBlock;
		if (lastBlock != nullptr) {
			lastBlock->next = block;
		} else {
			firstBlock = block;
		}
		lastBlock = block;
		block->node = nullptr;
	}

	// Removes a block's successor from the chain after the block has absorbed its memory.
	void UnchainNext(block_t *block, block_t *absorbed) {
		block->next = absorbed->next;
		if (absorbed->next != nullptr) {
			absorbed->next->prev = block;
		} else {
			lastBlock = block;
		}
	}

	bool IsFreeSuccessor(const block_t *next) const {
		return next != nullptr && !next->IsBaseBlock() && next->node != nullptr;
	}

	block_t *AllocInternal(const int num) {
		const int alignedBytes = AlignedBytes(num);
		block_t *block = freeTree.FindSmallestLargerEqual(alignedBytes);
		if (block != nullptr) {
			UnlinkFreeInternal(block);
			return block;
		}
		if (!allowAllocs) {
			return nullptr;
		}
		const int allocSize = (alignedBytes + HEADER > baseBlockSize) ? alignedBytes + HEADER : baseBlockSize;
		block = static_cast<block_t *>(Mem_Alloc16(allocSize));
		if (block == nullptr) {
			return nullptr;
		}
		if (lockMemory) {
			Mem_SetLocked(block, baseBlockSize, true);
		}
		block->SetSize(allocSize - HEADER, true);
		AppendBlock(block);
		numBaseBlocks++;
		baseBlockMemory += allocSize;
		return block;
	}

	block_t *ResizeInternal(block_t *block, const int num) {
		const int alignedBytes = AlignedBytes(num);
		int cur = block->GetSize();

		if (alignedBytes > cur) {
			block_t *next = block->next;
			if (IsFreeSuccessor(next) && cur + next->GetSize() + HEADER >= alignedBytes) {
				UnlinkFreeInternal(next);
				block->SetSize(cur + next->GetSize() + HEADER, block->IsBaseBlock());
				UnchainNext(block, next);
			} else {
				block_t *oldBlock = block;
				block = AllocInternal(num);
				if (block == nullptr) {
					return nullptr;
				}
				memcpy(block->GetMemory(), oldBlock->GetMemory(), static_cast<size_t>(cur));
				FreeInternal(oldBlock);
			}
		}

		// Tails too small to be worth a free block stay with the block.
		cur = block->GetSize();
		if (cur - alignedBytes < minBlockSize + HEADER) {
			return block;
		}

		block_t *tail = reinterpret_cast<block_t *>(reinterpret_cast<unsigned char *>(block) + HEADER + alignedBytes);
		tail->SetSize(cur - alignedBytes - HEADER, false);
		tail->prev = block;
		tail->next = block->next;
		if (block->next != nullptr) {
			block->next->prev = tail;
		} else {
			lastBlock = tail;
		}
		tail->node = nullptr;
		block->next = tail;
		block->SetSize(alignedBytes, block->IsBaseBlock());
		FreeInternal(tail);
		return block;
	}

	// Returns the free block that now holds the memory: the block or its predecessor.
	block_t *FreeInternal(block_t *block) {
		block_t *next = block->next;
		if (IsFreeSuccessor(next)) {
			UnlinkFreeInternal(next);
			block->SetSize(block->GetSize() + next->GetSize() + HEADER, block->IsBaseBlock());
			UnchainNext(block, next);
		}
		block_t *prev = block->prev;
		if (!block->IsBaseBlock() && prev != nullptr && prev->node != nullptr) {
			UnlinkFreeInternal(prev);
			prev->SetSize(prev->GetSize() + block->GetSize() + HEADER, prev->IsBaseBlock());
			UnchainNext(prev, block);
			LinkFreeInternal(prev);
			return prev;
		}
		LinkFreeInternal(block);
		return block;
	}

	void LinkFreeInternal(block_t *block) {
		block->node = freeTree.Add(block, block->GetSize());
		numFreeBlocks++;
		freeBlockMemory += block->GetSize();
	}

	void UnlinkFreeInternal(block_t *block) {
		freeTree.Remove(block->node);
		block->node = nullptr;
		numFreeBlocks--;
		freeBlockMemory -= block->GetSize();
	}
};

#endif
