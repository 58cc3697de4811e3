// Fixed-size pools, the size-keyed B-tree and the best-fit block allocator, the latter
// checked against a plain model of its layout under a long random sequence.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/support/TestHost.h"
#include "zxlib/Heap.h"

namespace {

// Bytes each block spends on its header. Base memory counters include it, while used and free
// block memory leave it out.
const int H = 32; // block header

//-----------------------------------------------------------------------------
// zxBlockAlloc
//-----------------------------------------------------------------------------

struct areaReference_s {
	int area;
	void *entity;
	areaReference_s *next;
};

// Counts constructions minus destructions, so a test can see when the pool builds and destroys its
// elements. The initial value of 7 shows that a constructor ran.
struct Counted {
	static int live;
	int value;
	Counted() : value(7) { live++; }
	~Counted() { live--; }
};
int Counted::live = 0;

TEST(zxBlockAlloc, FreshBlockServesFromItsEndAndFreedElementsComeBackFirst) {
	zxBlockAlloc<areaReference_s, 1024> pool;
	EXPECT_EQ(pool.GetTotalCount(), 0);

	areaReference_s *first = pool.Alloc();
	EXPECT_EQ(pool.GetTotalCount(), 1024);
	EXPECT_EQ(pool.GetAllocCount(), 1);
	EXPECT_EQ(pool.GetFreeCount(), 1023);

	// elements are handed out from the last one down
	std::vector<areaReference_s *> got = { first };
	// The first element is already taken, so 1023 more calls use up the block without asking for a
	// second one.
	for (int i = 1; i < 1024; i++) {
		got.push_back(pool.Alloc());
	}
	EXPECT_EQ(pool.GetTotalCount(), 1024) << "exactly one block for 1024 elements";
	// Earlier elements lie at higher addresses, so this difference is positive. It may exceed the
	// object's size because the pool keeps data of its own beside each object.
	const ptrdiff_t step = reinterpret_cast<char *>(got[0]) - reinterpret_cast<char *>(got[1]);
	EXPECT_GE(step, static_cast<ptrdiff_t>(sizeof(areaReference_s)));
	for (int i = 1; i < 1024; i++) {
		ASSERT_EQ(reinterpret_cast<char *>(got[i - 1]) - reinterpret_cast<char *>(got[i]), step) << i;
	}

	// The block is exhausted at this point, so the freed element is the only one available and the
	// next Alloc has to return it.
	pool.Free(got[500]);
	pool.Free(nullptr); // ignored
	EXPECT_EQ(pool.GetAllocCount(), 1023);
	EXPECT_EQ(pool.Alloc(), got[500]);

	areaReference_s *second = pool.Alloc(); // free list empty: a second block
	EXPECT_EQ(pool.GetTotalCount(), 2048);
	EXPECT_EQ(pool.GetAllocCount(), 1025);
	EXPECT_TRUE(std::find(got.begin(), got.end(), second) == got.end());

	pool.Shutdown();
	EXPECT_EQ(pool.GetTotalCount(), 0);
	EXPECT_EQ(pool.GetAllocCount(), 0);
}

TEST(zxBlockAlloc, ObjectsLiveWithTheirBlockNotWithAllocAndFree) {
	{
		zxBlockAlloc<Counted, 4> pool;
		Counted *c = pool.Alloc();
		EXPECT_EQ(Counted::live, 4) << "the block constructs all its objects";
		EXPECT_EQ(c->value, 7);
		// Overwrites the constructed 7. Reading 9 after a Free and an Alloc shows that the same
		// object came back with no constructor run in between.
		c->value = 9;
		pool.Free(c);
		EXPECT_EQ(Counted::live, 4);
		EXPECT_EQ(pool.Alloc()->value, 9) << "Free and Alloc neither destroy nor construct";
		// One element of the first block is in use, so three of these calls empty it and the
		// fourth brings in a second block, raising the live count from 4 to 8.
		for (int i = 0; i < 4; i++) {
			pool.Alloc();
		}
		EXPECT_EQ(Counted::live, 8);
		pool.Shutdown();
		EXPECT_EQ(Counted::live, 0);
		pool.Alloc();
		EXPECT_EQ(Counted::live, 4) << "usable again after Shutdown";
	}
	EXPECT_EQ(Counted::live, 0) << "the destructor deletes every block";
}

// The pool against a plain model: one LIFO free list onto which a new block pushes its
// elements first to last, so the next Alloc is always the model's top. Every live
// element carries a tag that must survive the other elements' use.
TEST(zxBlockAlloc, MatchesALifoModelUnderARandomSequence) {
	struct Tagged {
		uintptr_t tag;
		uintptr_t check;
	};
	const int blockSize = 8;
	// an element is the object followed by its link, both pointer-aligned
	const ptrdiff_t stride = static_cast<ptrdiff_t>(sizeof(Tagged) + sizeof(void *));

	zxBlockAlloc<Tagged, blockSize> pool;
	std::vector<Tagged *> modelFree;
	std::vector<Tagged *> live;
	std::vector<Tagged *> seen; // every element of every block, to catch a reused address
	int modelTotal = 0;
	std::mt19937 rng(424242u);

	for (int step = 0; step < 20000; step++) {
		// An empty list forces an allocation, since there is nothing to free. Otherwise 55 of 100
		// draws allocate, so the pool tends to grow until 200 elements are live, and from there a
		// free must follow.
		const bool alloc = live.empty() || (rng() % 100 < 55 && live.size() < 200);
		if (alloc) {
			Tagged *got = pool.Alloc();
			if (modelFree.empty()) {
				// a new block: got is its last element, the rest lie below it in order
				ASSERT_TRUE(std::find(seen.begin(), seen.end(), got) == seen.end()) << "step " << step;
				modelTotal += blockSize;
				char *last = reinterpret_cast<char *>(got);
				// With 8 elements, i = 0 gives the address 7 strides below got and i = 6 the one
				// directly below it. Pushing them in that order leaves the highest free element at
				// the back, where the model expects the next Alloc. The element got is in use and
				// so stays out of the free list.
				for (int i = 0; i < blockSize - 1; i++) {
					Tagged *e = reinterpret_cast<Tagged *>(last - (blockSize - 1 - i) * stride);
					modelFree.push_back(e);
					seen.push_back(e);
				}
				seen.push_back(got);
			} else {
				ASSERT_EQ(got, modelFree.back()) << "step " << step;
				modelFree.pop_back();
			}
			// The tag is the element's own address and the check its complement. An overlapping
			// neighbour or a link written into a live object would break at least one of the two
			// before the element is freed.
			got->tag = reinterpret_cast<uintptr_t>(got);
			got->check = ~got->tag;
			live.push_back(got);
		} else {
			const size_t i = rng() % live.size();
			Tagged *t = live[i];
			ASSERT_EQ(t->tag, reinterpret_cast<uintptr_t>(t)) << "step " << step;
			ASSERT_EQ(t->check, ~t->tag) << "step " << step;
			// Fills the gap with the last entry, which is cheap and harmless because the order of
			// live elements means nothing to the model.
			live[i] = live.back();
			live.pop_back();
			pool.Free(t);
			modelFree.push_back(t);
		}
		ASSERT_EQ(pool.GetTotalCount(), modelTotal) << "step " << step;
		ASSERT_EQ(pool.GetAllocCount(), static_cast<int>(live.size())) << "step " << step;
		ASSERT_EQ(pool.GetFreeCount(), static_cast<int>(modelFree.size())) << "step " << step;
	}
	for (Tagged *t : live) {
		EXPECT_EQ(t->tag, reinterpret_cast<uintptr_t>(t));
		EXPECT_EQ(t->check, ~t->tag);
	}
	// More than 80 elements means at least 11 blocks. The cap of 200 live elements limits the pool
	// to 25.
	EXPECT_GT(modelTotal, 10 * blockSize) << "the sequence grew the pool over many blocks";
}

//-----------------------------------------------------------------------------
// zxBTree
//-----------------------------------------------------------------------------

typedef zxBTree<int, int, 4> IntTree;
typedef IntTree::node_t IntNode;

// Goes down the first children to the leftmost leaf, then follows the leaf chain. The result
// therefore depends on both the child links and GetNextLeaf. A root without children is an empty
// tree and is not counted as a leaf.
int CountLeaves(const IntTree &tree) {
	const IntNode *root = tree.GetRoot();
	if (root->firstChild == nullptr) {
		return 0;
	}
	IntNode *leaf = root->firstChild;
	while (leaf->firstChild != nullptr) {
		leaf = leaf->firstChild;
	}
	int n = 0;
	for (; leaf != nullptr; leaf = tree.GetNextLeaf(leaf)) {
		n++;
	}
	return n;
}

TEST(zxBTree, FifthLeafSplitsTheRootAndRemovalsCollapseItAgain) {
	IntTree tree;
	tree.Init();
	int objects[5];
	IntNode *leaves[5];
	// Four children are the most a node of this tree holds, so keys 10 to 40 all fit directly
	// under the root. A node's key is the largest key below it, hence 40.
	for (int i = 0; i < 4; i++) {
		leaves[i] = tree.Add(&objects[i], (i + 1) * 10);
	}
	const IntNode *root = tree.GetRoot();
	EXPECT_EQ(root->numChildren, 4);
	EXPECT_EQ(root->key, 40);

	// The fifth leaf divides the children into 10, 20 on the left and 30, 40, 50 on the right,
	// with an internal node over each group. The root is fetched again so that the checks do not
	// depend on the earlier pointer.
	leaves[4] = tree.Add(&objects[4], 50);
	root = tree.GetRoot();
	ASSERT_EQ(root->numChildren, 2);
	ASSERT_NE(root->firstChild->firstChild, nullptr) << "children are internal";
	EXPECT_EQ(root->firstChild->numChildren, 2);
	EXPECT_EQ(root->firstChild->key, 20);
	EXPECT_EQ(root->lastChild->numChildren, 3);
	EXPECT_EQ(root->lastChild->key, 50);
	EXPECT_TRUE(tree.CheckTree());

	// the left node keeps one child: it merges into its sibling and the root collapses
	tree.Remove(leaves[0]);
	root = tree.GetRoot();
	EXPECT_EQ(root->numChildren, 4);
	EXPECT_EQ(root->firstChild->firstChild, nullptr) << "the root's children are leaves again";
	EXPECT_EQ(root->parent, nullptr);
	EXPECT_TRUE(tree.CheckTree());
	// Key 10 is gone, so 11 finds the leaf with key 20, which is objects[1]. No key reaches 51,
	// and the search answers null.
	EXPECT_EQ(tree.FindSmallestLargerEqual(11), &objects[1]);
	EXPECT_EQ(tree.FindSmallestLargerEqual(51), nullptr);
	EXPECT_EQ(tree.GetNodeCount(), 5) << "root and four leaves; the rest went back to the pool";
}

// Random adds and removes against a sorted reference in which equal keys are ordered
// newest first.
TEST(zxBTree, StaysOrderedAndBalancedUnderRandomAddsAndRemoves) {
	IntTree tree;
	tree.Init();
	// Mirror of one leaf. The stamp grows with each add, which lets the reference tell equal keys
	// apart, and the node is the handle that Remove needs.
	struct Entry {
		int key;
		long stamp;
		int *object;
		IntNode *node;
	};
	std::vector<Entry> live;
	// One object per step, allocated up front. The vector never grows, so the addresses given to
	// the tree stay valid, and each entry's object is unique even when keys repeat.
	std::vector<int> objects(20000);
	std::mt19937 rng(1234);
	long stamp = 0;

	for (int step = 0; step < 20000; step++) {
		const bool add = live.empty() || (live.size() < 600 && rng() % 100 < 55);
		if (add) {
			const int key = static_cast<int>(rng() % 64) * 16; // many equal keys
			int *object = &objects[static_cast<size_t>(step)];
			live.push_back({ key, ++stamp, object, tree.Add(object, key) });
		} else {
			const size_t i = rng() % live.size();
			tree.Remove(live[i].node);
			live.erase(live.begin() + static_cast<ptrdiff_t>(i));
		}
		// The full check is costly, so it runs every 97 steps, but also whenever fewer than 8
		// leaves remain, since small trees are where the root gains and loses levels.
		if (step % 97 == 0 || live.size() < 8) {
			ASSERT_TRUE(tree.CheckTree()) << "step " << step;
			ASSERT_EQ(CountLeaves(tree), static_cast<int>(live.size())) << "step " << step;
		}
		// Keys are multiples of 16 from 0 to 1008, while queries run from -8 to 1096 and fall
		// halfway between them. A query of -8 must find the smallest key, and one from 1016 up
		// must find nothing.
		const int query = static_cast<int>(rng() % 70) * 16 - 8;
		const Entry *want = nullptr;
		// A plain scan for the smallest key that is large enough. Among equal keys the highest
		// stamp wins, so the tree must put a new leaf before older ones with the same key.
		for (const Entry &e : live) {
			if (e.key >= query &&
				(want == nullptr || e.key < want->key || (e.key == want->key && e.stamp > want->stamp))) {
				want = &e;
			}
		}
		ASSERT_EQ(tree.FindSmallestLargerEqual(query), want ? want->object : nullptr) << "step " << step;
	}
	while (!live.empty()) {
		tree.Remove(live.back().node);
		live.pop_back();
	}
	EXPECT_TRUE(tree.CheckTree());
	EXPECT_EQ(tree.GetNodeCount(), 1) << "only the root is left";
	EXPECT_EQ(tree.FindSmallestLargerEqual(0), nullptr);
}

//-----------------------------------------------------------------------------
// zxDynamicBlockAlloc: edge cases
//-----------------------------------------------------------------------------

struct DrawVert60 {
	// 60 is not a multiple of 16, so requests show the rounding: one vertex takes 64 bytes and ten
	// take 608.
	float f[15];
};
static_assert(sizeof(DrawVert60) == 60, "a draw vertex is 60 bytes");

// Compares all six counters and also runs the allocator's own consistency check. When no memory is
// lost, base memory equals used plus free memory plus one header per block.
template<class A>
void ExpectCounters(const A &a, int bases, int baseMemory, int used, int usedMemory, int frees, int freeMemory) {
	EXPECT_EQ(a.GetNumBaseBlocks(), bases);
	EXPECT_EQ(a.GetBaseBlockMemory(), baseMemory);
	EXPECT_EQ(a.GetNumUsedBlocks(), used);
	EXPECT_EQ(a.GetUsedBlockMemory(), usedMemory);
	EXPECT_EQ(a.GetNumFreeBlocks(), frees);
	EXPECT_EQ(a.GetFreeBlockMemory(), freeMemory);
	EXPECT_TRUE(a.CheckMemory());
}

class DynamicBlockAllocTest : public ::testing::Test {
protected:
	// The lock counters and recorded errors are shared test state, so they are cleared before each
	// test to let it expect exact counts.
	void SetUp() override {
		TestCommon().Reset();
		TestSys().lockCalls = 0;
		TestSys().unlockCalls = 0;
	}
};

TEST_F(DynamicBlockAllocTest, FirstAllocationSplitsABaseBlockAndFreeingMergesItBack) {
	zxDynamicBlockAlloc<DrawVert60, 1 << 20, 1024> verts;
	verts.Init();
	DrawVert60 *v = verts.Alloc(1);
	ASSERT_NE(v, nullptr);
	EXPECT_EQ(reinterpret_cast<uintptr_t>(v) % 16, 0u);
	// One 60-byte vertex is rounded to 64. The free rest is 1048576 - 64 - 2 * 32 = 1048448,
	// because both the used block and the tail carry a header.
	ExpectCounters(verts, 1, 1048576, 1, 64, 1, 1048448);

	verts.Free(v);
	// Merging gives the tail's header back as usable memory, leaving 1048576 - 32 = 1048544 bytes.
	// The base allocation itself stays until FreeEmptyBaseBlocks releases it.
	ExpectCounters(verts, 1, 1048576, 0, 0, 1, 1048544);
	EXPECT_EQ(verts.GetNumEmptyBaseBlocks(), 1);
	verts.FreeEmptyBaseBlocks();
	ExpectCounters(verts, 0, 0, 0, 0, 0, 0);
	EXPECT_EQ(verts.GetNumEmptyBaseBlocks(), 0);
}

TEST_F(DynamicBlockAllocTest, OversizedRequestGetsABaseAllocationOfItsOwnSize) {
	zxDynamicBlockAlloc<DrawVert60, 1 << 20, 1024> verts;
	verts.Init();
	const int num = 20000; // 1200000 bytes
	DrawVert60 *v = verts.Alloc(num);
	ASSERT_NE(v, nullptr);
	// 1200000 is already a multiple of 16, and the base allocation is just that plus one header,
	// so there is no tail to split off.
	ExpectCounters(verts, 1, 1200000 + H, 1, 1200000, 0, 0);
	verts.Free(v);
	verts.FreeEmptyBaseBlocks();
	ExpectCounters(verts, 0, 0, 0, 0, 0, 0);
}

TEST_F(DynamicBlockAllocTest, BestFitPrefersTheSmallestAndAmongEqualsTheNewest) {
	zxDynamicBlockAlloc<unsigned char, 1 << 16, 128> a;
	a.Init();
	// carve a base allocation into guarded pieces: g | 4000 | g | 2000 | g | 2000 | g | rest
	unsigned char *g0 = a.Alloc(16);
	unsigned char *big = a.Alloc(4000);
	unsigned char *g1 = a.Alloc(16);
	unsigned char *eq1 = a.Alloc(2000);
	unsigned char *g2 = a.Alloc(16);
	unsigned char *eq2 = a.Alloc(2000);
	unsigned char *g3 = a.Alloc(16);
	ASSERT_TRUE(g0 && big && g1 && eq1 && g2 && eq2 && g3);

	// The used guards between the pieces stop them from merging, so each returns to the free set
	// at its original size. Freeing eq1 last makes it the newest of the two 2000-byte blocks.
	a.Free(big);
	a.Free(eq2);
	a.Free(eq1);
	EXPECT_TRUE(a.CheckMemory());
	// the larger block comes first in the chain, the smallest fit still wins; of the two
	// equal blocks the one freed last comes back first
	EXPECT_EQ(a.Alloc(1900), eq1);
	EXPECT_EQ(a.Alloc(2000), eq2);
	EXPECT_EQ(a.Alloc(3000), big);
	EXPECT_TRUE(a.CheckMemory());

	// a fit with less than minBlockSize + 32 to spare is handed out whole
	const int usedBefore = a.GetUsedBlockMemory();
	// The request is 1856 bytes, which leaves 144 of the 2000. That is below 128 + 32, so the
	// whole block is handed out and still counts as 2000 used bytes.
	a.Free(eq1);
	EXPECT_EQ(a.Alloc(2000 - 128 - 32 + 16), eq1);
	EXPECT_EQ(a.GetUsedBlockMemory(), usedBefore) << "the block keeps its slack";
	a.Free(eq1);
	// Now 1840 bytes are requested and 160 are left, just enough for a 32-byte header and a block
	// of 128. Used memory drops by the full 160.
	EXPECT_EQ(a.Alloc(2000 - 128 - 32), eq1);
	EXPECT_EQ(a.GetUsedBlockMemory(), usedBefore - 2000 + 2000 - 128 - 32) << "a 160-byte tail is split off";
	EXPECT_TRUE(a.CheckMemory());
}

TEST_F(DynamicBlockAllocTest, ResizeGrowsInPlaceMovesOrShrinks) {
	zxDynamicBlockAlloc<int, 1 << 16, 128> a;
	a.Init();

	int *p = a.Resize(nullptr, 100); // a null array is allocated
	ASSERT_NE(p, nullptr);
	for (int i = 0; i < 100; i++) {
		p[i] = i * 3;
	}
	// Growing from 400 to 4000 bytes takes in the free successor and gives the surplus back as a
	// new tail, so the pointer does not change.
	int *q = a.Resize(p, 1000); // the successor is the free rest of the base block
	EXPECT_EQ(q, p) << "grown in place";
	EXPECT_EQ(a.GetUsedBlockMemory(), 4000);

	// Its 40 bytes become 48 and are cut from the front of the only free block, directly behind q.
	// With that neighbour in use, q cannot grow where it is.
	int *blocker = a.Alloc(10);
	int *moved = a.Resize(q, 2000); // a used successor: the contents move
	ASSERT_NE(moved, q);
	// Only the first 100 values were ever written, so only these can be compared after the move.
	for (int i = 0; i < 100; i++) {
		ASSERT_EQ(moved[i], i * 3) << i;
	}
	EXPECT_EQ(a.GetUsedBlockMemory(), 8000 + 48);
	EXPECT_TRUE(a.CheckMemory());

	// shrinking by less than minBlockSize + 32 keeps the block whole
	EXPECT_EQ(a.Resize(moved, 2000 - 30), moved);
	EXPECT_EQ(a.GetUsedBlockMemory(), 8000 + 48);
	// 1960 ints take exactly 7840 bytes. The 160 left over reach the limit, so a tail is split
	// off.
	EXPECT_EQ(a.Resize(moved, 2000 - 40), moved);
	EXPECT_EQ(a.GetUsedBlockMemory(), 7840 + 48) << "160 bytes split off";
	EXPECT_TRUE(a.CheckMemory());

	EXPECT_EQ(a.Resize(moved, 0), nullptr) << "a count of 0 frees";
	// The blocker lies between two free ranges. Freeing it joins both, leaving a single free block
	// of 65504 bytes.
	a.Free(blocker);
	ExpectCounters(a, 1, 1 << 16, 0, 0, 1, (1 << 16) - H);
}

TEST_F(DynamicBlockAllocTest, BlocksOfDifferentBaseAllocationsNeverMerge) {
	zxDynamicBlockAlloc<unsigned char, 4096, 128> a;
	a.Init();
	a.SetLockMemory(true);
	// 4064 bytes plus the header use all 4096, so the second request finds nothing free and needs
	// a base allocation of its own.
	unsigned char *x = a.Alloc(4096 - H); // fills a base allocation exactly
	unsigned char *y = a.Alloc(4096 - H);
	ASSERT_TRUE(x && y);
	EXPECT_EQ(TestSys().lockCalls, 2);
	a.Free(x);
	a.Free(y);
	// The two blocks must stay separate when both are free: they belong to different allocations,
	// each of which has to be released by itself.
	ExpectCounters(a, 2, 8192, 0, 0, 2, 8192 - 2 * H);
	EXPECT_EQ(a.GetNumEmptyBaseBlocks(), 2);
	a.FreeEmptyBaseBlocks();
	EXPECT_EQ(TestSys().unlockCalls, 2);
	ExpectCounters(a, 0, 0, 0, 0, 0, 0);
}

TEST_F(DynamicBlockAllocTest, FixedBlocksNeverGrow) {
	zxDynamicBlockAlloc<unsigned char, 1 << 20, 128> decoder;
	decoder.Init();
	// Locking is switched on before the fixed blocks are made, so that each of the ten allocations
	// is locked as it is created.
	decoder.SetLockMemory(true);
	decoder.SetFixedBlocks(10);
	EXPECT_EQ(TestSys().lockCalls, 10);
	ExpectCounters(decoder, 10, 10 << 20, 0, 0, 10, 10 * 1048544);

	// This is one byte more than the 1048544 a whole base block offers after its header. Ten empty
	// blocks do not help, because a request must fit into one of them.
	EXPECT_EQ(decoder.Alloc(1048545), nullptr) << "no free block fits and none may be made";
	unsigned char *p = decoder.Alloc(1000);
	ASSERT_NE(p, nullptr);
	p[999] = 42;
	EXPECT_EQ(decoder.Resize(p, 1048545), nullptr);
	EXPECT_EQ(p[999], 42) << "a failed resize leaves the array in use";
	EXPECT_EQ(decoder.GetNumUsedBlocks(), 1);
	EXPECT_EQ(decoder.GetUsedBlockMemory(), 1008);
	EXPECT_TRUE(decoder.CheckMemory());

	// Shutdown is called with p still in use and must release and unlock all ten base allocations
	// anyway.
	decoder.Shutdown();
	EXPECT_EQ(TestSys().unlockCalls, 10);
	ExpectCounters(decoder, 0, 0, 0, 0, 0, 0);
	// back to the constructed state: may grow again once initialised
	decoder.Init();
	// 2000000 bytes exceed the normal base size, so this succeeds only if the fixed mode ended
	// with Shutdown.
	EXPECT_NE(decoder.Alloc(2000000), nullptr);
	EXPECT_EQ(decoder.GetNumBaseBlocks(), 1);
}

TEST_F(DynamicBlockAllocTest, OverflowingElementCountsAreRefused) {
	zxDynamicBlockAlloc<DrawVert60, 1 << 20, 1024> verts;
	verts.Init();
	DrawVert60 *v = verts.Alloc(10);
	ASSERT_NE(v, nullptr);

	// 60 * count, rounded to 16 and with the header, must fit an int
	const int tooMany[] = { INT_MAX / 60 + 1, INT_MAX, (INT_MAX - 15 - H) / 60 + 1 };
	for (int num : tooMany) {
		TestCommon().Reset();
		EXPECT_THROW(verts.Alloc(num), zxException) << num;
		ASSERT_EQ(TestCommon().errors.size(), 1u);
		EXPECT_EQ(TestCommon().errors[0], "zxDynamicBlockAlloc::Alloc: " + std::to_string(num) +
											  " elements of 60 bytes are too many");
		EXPECT_THROW(verts.Resize(v, num), zxException) << num;
	}
	// Neither the refused allocations nor the refused resizes may leave a trace: ten vertices
	// still occupy 608 bytes and the rest is one free block.
	ExpectCounters(verts, 1, 1 << 20, 1, 608, 1, (1 << 20) - 608 - 2 * H);
	EXPECT_EQ(verts.Resize(v, 20), v) << "the array is still intact and in use";
	verts.Free(v);
}

//-----------------------------------------------------------------------------
// zxDynamicBlockAlloc against a model
//-----------------------------------------------------------------------------

// The allocator's layout as plain lists: base allocations in chain order, each a list of
// blocks by offset. Free blocks carry the time they entered the free set, so best fit
// picks the smallest size and, among equals, the latest.
template<int elementBytes, int baseBlockSize, int minBlockSize>
class BlockAllocModel {
public:
	bool allowAllocs = true;

	// The segments of a base are kept sorted by offset and leave no gaps, so the next header lies
	// at offset + H + size. The size excludes the header, and the stamp matters only while the
	// segment is free.
	struct Seg {
		int offset; // of the header inside the base allocation
		int size;
		bool free;
		long stamp;
	};
	// The byte count includes the headers, so it equals the sum of size + H over all segments.
	struct Base {
		unsigned char *addr;
		int bytes;
		std::vector<Seg> segs;
	};
	std::vector<Base> bases;

	// Rounds a byte count up to a multiple of 16. Three 12-byte elements are 36 bytes, and (36 +
	// 15) & ~15 gives 48.
	static int Aligned(int num) { return (num * elementBytes + 15) & ~15; }

	// Predicts the pointer Alloc(num) returns; actual supplies the address of a new base
	// allocation when the model needs one.
	unsigned char *Alloc(int num, unsigned char *actual) {
		if (num <= 0) {
			return nullptr;
		}
		Ref r;
		if (!AllocInternal(Aligned(num), actual, r)) {
			return nullptr;
		}
		Trim(r, Aligned(num));
		return Memory(r);
	}

	void Free(unsigned char *ptr) {
		if (ptr != nullptr) {
			FreeSeg(Find(ptr));
		}
	}

	unsigned char *Resize(unsigned char *ptr, int num, unsigned char *actual) {
		if (ptr == nullptr) {
			return Alloc(num, actual);
		}
		if (num <= 0) {
			Free(ptr);
			return nullptr;
		}
		const int aligned = Aligned(num);
		Ref r = Find(ptr);
		Seg &seg = SegOf(r);
		if (aligned > seg.size) {
			std::vector<Seg> &segs = bases[r.base].segs;
			const size_t i = Index(r);
			// The neighbour's header turns into payload, so it counts towards the room. A block of
			// 400 bytes followed by a free one of 200 can grow to 632.
			if (i + 1 < segs.size() && segs[i + 1].free && seg.size + segs[i + 1].size + H >= aligned) {
				seg.size += segs[i + 1].size + H;
				segs.erase(segs.begin() + static_cast<ptrdiff_t>(i) + 1);
			} else {
				Ref moved;
				// The new block is taken before the old one is freed. The old space therefore
				// cannot serve the same request, and a failure leaves the array as it was.
				if (!AllocInternal(aligned, actual, moved)) {
					return nullptr;
				}
				// Freeing the old block before Trim cuts the new one also fixes the order of their
				// stamps, which later decides between free blocks of equal size.
				FreeSeg(r);
				r = moved;
			}
		}
		Trim(r, aligned);
		return Memory(r);
	}

	void FreeEmptyBaseBlocks() {
		// FreeSeg merges free neighbours, so a base without used blocks always consists of exactly
		// one free segment.
		bases.erase(std::remove_if(bases.begin(), bases.end(),
								   [](const Base &b) { return b.segs.size() == 1 && b.segs[0].free; }),
					bases.end());
	}

	int EmptyBases() const {
		return static_cast<int>(std::count_if(bases.begin(), bases.end(), [](const Base &b) {
			return b.segs.size() == 1 && b.segs[0].free;
		}));
	}

	// Recomputes each counter from the segment lists and reports the first that differs by name,
	// with both values.
	template<class A>
	::testing::AssertionResult MatchesCounters(const A &a) const {
		int baseMemory = 0, used = 0, usedMemory = 0, frees = 0, freeMemory = 0;
		for (const Base &b : bases) {
			baseMemory += b.bytes;
			for (const Seg &s : b.segs) {
				(s.free ? frees : used)++;
				(s.free ? freeMemory : usedMemory) += s.size;
			}
		}
		const int want[] = { static_cast<int>(bases.size()), baseMemory, used, usedMemory, frees, freeMemory };
		const int got[] = { a.GetNumBaseBlocks(), a.GetBaseBlockMemory(), a.GetNumUsedBlocks(), a.GetUsedBlockMemory(), a.GetNumFreeBlocks(), a.GetFreeBlockMemory() };
		const char *names[] = { "base blocks", "base memory", "used blocks", "used memory", "free blocks", "free memory" };
		for (int i = 0; i < 6; i++) {
			if (want[i] != got[i]) {
				return ::testing::AssertionFailure() << names[i] << ": model " << want[i] << ", allocator " << got[i];
			}
		}
		return ::testing::AssertionSuccess();
	}

private:
	// Raised each time a segment enters the free set, so no two free segments share a stamp and
	// the newest of equal sizes is unambiguous.
	long clock = 0;

	// Names a segment by base index and offset. Unlike a pointer or reference to a Seg, it stays
	// usable when the vectors grow or segments are inserted and erased.
	struct Ref {
		size_t base;
		int offset;
	};

	size_t Index(const Ref &r) const {
		const std::vector<Seg> &segs = bases[r.base].segs;
		for (size_t i = 0; i < segs.size(); i++) {
			if (segs[i].offset == r.offset) {
				return i;
			}
		}
		ADD_FAILURE() << "no block at offset " << r.offset;
		return 0;
	}
	Seg &SegOf(const Ref &r) { return bases[r.base].segs[Index(r)]; }
	unsigned char *Memory(const Ref &r) const { return bases[r.base].addr + r.offset + H; }

	// Steps back over the header to get the segment's offset: a pointer 32 bytes into a base
	// belongs to offset 0. Whether a segment really starts there is checked later by Index.
	Ref Find(unsigned char *ptr) const {
		for (size_t b = 0; b < bases.size(); b++) {
			if (ptr > bases[b].addr && ptr < bases[b].addr + bases[b].bytes) {
				return { b, static_cast<int>(ptr - H - bases[b].addr) };
			}
		}
		ADD_FAILURE() << "pointer outside every base allocation";
		return { 0, 0 };
	}

	// Best fit over all bases. The block is handed out at its full size, and callers cut it with
	// Trim afterwards.
	bool AllocInternal(int aligned, unsigned char *actual, Ref &out) {
		const Seg *best = nullptr;
		for (size_t b = 0; b < bases.size(); b++) {
			for (const Seg &s : bases[b].segs) {
				if (s.free && s.size >= aligned &&
					(best == nullptr || s.size < best->size || (s.size == best->size && s.stamp > best->stamp))) {
					best = &s;
					out = { b, s.offset };
				}
			}
		}
		if (best != nullptr) {
			SegOf(out).free = false;
			return true;
		}
		// A null actual means the allocator returned no memory, so there is no address from which
		// a new base could be modelled.
		if (!allowAllocs || actual == nullptr) {
			return false;
		}
		// The base size is a minimum. With 16384, a request of 16352 just fits, while one of 20000
		// gets a base of 20032.
		const int bytes = std::max(aligned + H, baseBlockSize);
		// The first header starts the base allocation, so its address is actual - H. The predicted
		// pointer then equals actual by construction, and it is the counters that show whether a
		// new base was really due.
		bases.push_back({ actual - H, bytes, { { 0, bytes - H, false, 0 } } });
		out = { bases.size() - 1, 0 };
		return true;
	}

	void Trim(const Ref &r, int aligned) {
		Seg &seg = SegOf(r);
		// With a minimum of 256, a surplus of 287 stays in the block, while 288 gives a tail of
		// exactly 256 bytes.
		if (seg.size - aligned < minBlockSize + H) {
			return;
		}
		const Seg tail = { seg.offset + H + aligned, seg.size - aligned - H, false, 0 };
		// The size is set before the insertion, which may move the segments and leave this
		// reference dangling.
		seg.size = aligned;
		std::vector<Seg> &segs = bases[r.base].segs;
		segs.insert(segs.begin() + static_cast<ptrdiff_t>(Index(r)) + 1, tail);
		// Going through FreeSeg stamps the tail and joins it to a free successor, which can exist
		// when an array shrinks in place.
		FreeSeg({ r.base, tail.offset });
	}

	void FreeSeg(const Ref &r) {
		std::vector<Seg> &segs = bases[r.base].segs;
		size_t i = Index(r);
		// The right neighbour is merged first, as erasing it does not shift i. Freeing 48 bytes
		// between free blocks of 64 and 96 gives 48 + 96 + 32 = 176, then 64 + 176 + 32 = 272.
		if (i + 1 < segs.size() && segs[i + 1].free) {
			segs[i].size += segs[i + 1].size + H;
			segs.erase(segs.begin() + static_cast<ptrdiff_t>(i) + 1);
		}
		if (i > 0 && segs[i - 1].free) {
			segs[i - 1].size += segs[i].size + H;
			// A grown left neighbour counts as newly freed, so it moves ahead of older free blocks
			// of its new size.
			segs[i - 1].stamp = ++clock;
			segs.erase(segs.begin() + static_cast<ptrdiff_t>(i));
			return;
		}
		segs[i].free = true;
		segs[i].stamp = ++clock;
	}
};

// 12-byte elements make most requests need rounding.
struct Vert12 {
	float xyz[3];
};

// Runs each operation on the allocator first and then on the model, which needs the returned
// pointer when it has to add a base. Pointers and counters are compared at each step, contents
// when an array is freed or resized and on periodic sweeps.
template<class type, int baseBlockSize, int minBlockSize>
void RunRandomSequence(unsigned int seed, int steps) {
	zxDynamicBlockAlloc<type, baseBlockSize, minBlockSize> a;
	BlockAllocModel<static_cast<int>(sizeof(type)), baseBlockSize, minBlockSize> model;
	a.Init();

	struct Array {
		int num;
		unsigned char fill;
	};
	std::map<unsigned char *, Array> live;
	std::mt19937 rng(seed);
	const int elementsPerBase = baseBlockSize / static_cast<int>(sizeof(type));

	// Of 100 draws, 60 give 1 to 64 elements, 35 give up to a third of a base and 5 are oversized.
	// Even the smallest oversized count, 4096 ints in a base of 16384 bytes, no longer fits once
	// the header is added.
	auto randomCount = [&]() -> int {
		const unsigned int r = rng() % 100;
		if (r < 60) {
			return 1 + static_cast<int>(rng() % 64);
		}
		if (r < 95) {
			return 1 + static_cast<int>(rng() % static_cast<unsigned int>(elementsPerBase / 3));
		}
		return elementsPerBase + static_cast<int>(rng() % static_cast<unsigned int>(elementsPerBase)); // oversized
	};
	auto fillArray = [&](unsigned char *p, int num, unsigned char fill) {
		memset(p, fill, static_cast<size_t>(num) * sizeof(type));
	};
	auto holds = [&](unsigned char *p, int num, unsigned char fill) {
		for (size_t i = 0; i < static_cast<size_t>(num) * sizeof(type); i++) {
			if (p[i] != fill) {
				return false;
			}
		}
		return true;
	};

	for (int step = 0; step < steps; step++) {
		const unsigned int op = rng() % 100;
		// The fill is never 0, so zeroed memory cannot pass for an array's contents.
		const unsigned char fill = static_cast<unsigned char>(1 + rng() % 255);

		// When 300 arrays are live, a draw below 40 falls through to the next branch and frees one
		// instead.
		if (live.empty() || (op < 40 && live.size() < 300)) {
			const int num = randomCount();
			unsigned char *got = reinterpret_cast<unsigned char *>(a.Alloc(num));
			unsigned char *want = model.Alloc(num, got);
			ASSERT_EQ(got, want) << "Alloc(" << num << ") at step " << step;
			ASSERT_NE(got, nullptr);
			ASSERT_EQ(live.count(got), 0u) << "handed out twice, step " << step;
			fillArray(got, num, fill);
			live[got] = { num, fill };
		} else if (op < 72) {
			auto it = live.begin();
			std::advance(it, static_cast<long>(rng() % live.size()));
			ASSERT_TRUE(holds(it->first, it->second.num, it->second.fill)) << "contents lost, step " << step;
			a.Free(reinterpret_cast<type *>(it->first));
			model.Free(it->first);
			live.erase(it);
		} else if (op < 98) {
			auto it = live.begin();
			std::advance(it, static_cast<long>(rng() % live.size()));
			unsigned char *old = it->first;
			const Array was = it->second;
			// One resize in 20 asks for 0 elements, which frees the array and must return null
			// from both sides.
			const int num = (rng() % 20 == 0) ? 0 : randomCount();
			unsigned char *got = reinterpret_cast<unsigned char *>(a.Resize(reinterpret_cast<type *>(old), num));
			unsigned char *want = model.Resize(old, num, got);
			ASSERT_EQ(got, want) << "Resize(" << was.num << " -> " << num << ") at step " << step;
			// The old entry goes first because an array resized in place comes back under the same
			// key.
			live.erase(it);
			if (got != nullptr) {
				// Only the elements common to both sizes are preserved. After this check the whole
				// array is refilled, including any newly gained part.
				ASSERT_TRUE(holds(got, std::min(was.num, num), was.fill)) << "contents not kept, step " << step;
				fillArray(got, num, fill);
				live[got] = { num, fill };
			}
		} else {
			// Both sides must drop the same bases here, or later best-fit choices would differ.
			ASSERT_EQ(a.GetNumEmptyBaseBlocks(), model.EmptyBases()) << "step " << step;
			a.FreeEmptyBaseBlocks();
			model.FreeEmptyBaseBlocks();
		}

		ASSERT_TRUE(model.MatchesCounters(a)) << "step " << step;
		// Checking all contents is slow, so it happens every 50 steps. It also catches damage to
		// arrays that no recent operation touched.
		if (step % 50 == 0) {
			ASSERT_TRUE(a.CheckMemory()) << "step " << step;
			for (const auto &entry : live) {
				ASSERT_TRUE(holds(entry.first, entry.second.num, entry.second.fill)) << "step " << step;
			}
		}
	}

	for (const auto &entry : live) {
		a.Free(reinterpret_cast<type *>(entry.first));
		model.Free(entry.first);
	}
	EXPECT_TRUE(model.MatchesCounters(a));
	EXPECT_TRUE(a.CheckMemory());
	EXPECT_EQ(a.GetNumUsedBlocks(), 0);
	EXPECT_EQ(a.GetNumEmptyBaseBlocks(), a.GetNumBaseBlocks()) << "every base allocation is one free block again";
}

TEST_F(DynamicBlockAllocTest, MatchesTheModelUnderARandomSequenceOfIntArrays) {
	// 16384 bytes hold only 4096 ints, so base allocations come and go often.
	RunRandomSequence<int, 16384, 256>(20240611u, 20000);
}

TEST_F(DynamicBlockAllocTest, MatchesTheModelUnderARandomSequenceOf12ByteElements) {
	RunRandomSequence<Vert12, 65536, 1024>(7u, 20000);
}

} // namespace
