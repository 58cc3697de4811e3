// Frame memory, the counted static allocation and screen rectangles.

#include <cstdint>

#include "tests/renderer/RendererTest.h"

namespace {

// Drives the frame allocator and checks it from inside, by reading the block chain that hangs off
// the global frameData. R_FrameAlloc fills the block at frameData->alloc and moves along the chain
// when a request does not fit. R_ToggleSmpFrame ends the frame, updates the high-water mark and
// rewinds to the first block but keeps the others, so pointers from before a toggle can be
// compared with those handed out after it. Further down come the counters of the static allocator,
// rectangle arithmetic on plain values, and the mapping of projection bounds to pixels, which
// reads the view through tr.viewDef.
class FrameDataTest : public zxRendererTest {
protected:
	static int ChainLength() {
		int n = 0;
		for (frameMemoryBlock_t *b = frameData->memory; b != nullptr; b = b->next) {
			n++;
		}
		return n;
	}
	static frameMemoryBlock_t *Block(int index) {
		// Nothing stops the walk at the end of the chain, so index must be below ChainLength().
		frameMemoryBlock_t *b = frameData->memory;
		while (index-- > 0) {
			b = b->next;
		}
		return b;
	}
};

TEST_F(FrameDataTest, RequestsRoundToTheNextMultipleOf16Above) {
	const frameMemoryBlock_t *block = frameData->alloc;
	const int start = block->used; // the chain's head command
	// A request takes bytes + 16 with the low four bits cut off: 15 gives 31 and takes 16, 16
	// gives 32 and takes 32, 100 gives 116 and takes 112. Even a request for 0 bytes moves the
	// block on by 16.
	struct {
		int bytes;
		int takes;
	} cases[] = { { 0, 16 }, { 1, 16 }, { 15, 16 }, { 16, 32 }, { 17, 32 }, { 100, 112 } };
	for (const auto &c : cases) {
		const int before = block->used;
		const byte *p = static_cast<byte *>(R_FrameAlloc(c.bytes));
		EXPECT_EQ(p, block->base + before) << c.bytes;
		EXPECT_EQ(block->used - before, c.takes) << c.bytes;
		EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << c.bytes;
	}
	EXPECT_GT(block->used, start);
}

TEST_F(FrameDataTest, AWholeBlockFitsAFreshBlockAndBlocksAreKeptAndReused) {
	EXPECT_EQ(ChainLength(), 1);
	const int wholeBlock = MEMORY_BLOCK_SIZE - 16; // rounds to exactly MEMORY_BLOCK_SIZE
	// The head command already sits in the first block, so neither request fits there and each
	// adds a block.
	byte *a = static_cast<byte *>(R_FrameAlloc(wholeBlock));
	byte *b = static_cast<byte *>(R_FrameAlloc(wholeBlock));
	ASSERT_EQ(ChainLength(), 3);
	EXPECT_EQ(a, Block(1)->base);
	EXPECT_EQ(b, Block(2)->base);
	EXPECT_EQ(Block(2)->used, MEMORY_BLOCK_SIZE);
	// Read before the toggle, because the high-water mark sums the used bytes of the whole chain,
	// the first block's included.
	const int head = Block(0)->used;

	R_ToggleSmpFrame();
	const int highwater = frameData->memoryHighwater;
	EXPECT_EQ(highwater, head + 2 * MEMORY_BLOCK_SIZE);
	EXPECT_EQ(frameData->alloc, frameData->memory);
	EXPECT_EQ(Block(1)->used, 0);
	EXPECT_EQ(Block(2)->used, 0);

	// The next frame walks the same blocks; a smaller frame leaves the high-water mark.
	EXPECT_EQ(R_FrameAlloc(wholeBlock), a);
	EXPECT_EQ(R_FrameAlloc(wholeBlock), b);
	EXPECT_EQ(ChainLength(), 3);
	R_ToggleSmpFrame();
	// The toggle above closed a frame as large as the first; this one holds 64 bytes besides its
	// head command.
	R_FrameAlloc(64);
	R_ToggleSmpFrame();
	EXPECT_EQ(frameData->memoryHighwater, highwater);
	// Just after a toggle only the new frame's head command counts, however many blocks are kept.
	EXPECT_EQ(R_CountFrameData(), head);
}

TEST_F(FrameDataTest, AnOversizedRequestGetsABlockOfItsOwnReusedNextFrame) {
	// 0x100000 bytes round to 0x100010, more than a block holds.
	byte *big = static_cast<byte *>(R_FrameAlloc(MEMORY_BLOCK_SIZE));
	ASSERT_EQ(ChainLength(), 2);
	EXPECT_EQ(Block(1)->size, MEMORY_BLOCK_SIZE + 16);
	EXPECT_EQ(big, Block(1)->base);
	ASSERT_EQ(TestCommon().dwarnings.size(), 1u);
	// The warning names the rounded size: 1048576 + 16 = 1048592.
	EXPECT_NE(TestCommon().dwarnings[0].find("1048592"), std::string::npos);
	memset(big, 0xab, MEMORY_BLOCK_SIZE);

	// A normal request after it takes a block of the normal size behind it.
	R_FrameAlloc(32);
	// The rounded request filled the oversized block to its last byte, so even 32 bytes must go
	// behind it.
	EXPECT_EQ(ChainLength(), 3);
	EXPECT_EQ(Block(2)->size, MEMORY_BLOCK_SIZE);

	R_ToggleSmpFrame();
	// The search passes the first block and finds the big one rewound, so there is neither a new
	// block nor a second warning.
	EXPECT_EQ(R_FrameAlloc(MEMORY_BLOCK_SIZE), big);
	EXPECT_EQ(ChainLength(), 3);
	EXPECT_EQ(TestCommon().dwarnings.size(), 1u);
}

TEST_F(FrameDataTest, ClearedAllocationsAreZeroAndNegativeSizesAreRefused) {
	byte *p = static_cast<byte *>(R_FrameAlloc(64));
	// Dirties the memory so that the zeros checked below can only come from the clearing.
	memset(p, 0x5a, 64);
	R_ToggleSmpFrame();
	const byte *q = static_cast<byte *>(R_ClearedFrameAlloc(40));
	EXPECT_EQ(q, p); // the same memory, dirty from the last frame
	for (int i = 0; i < 40; i++) {
		ASSERT_EQ(q[i], 0) << i;
	}

	const int used = frameData->alloc->used;
	EXPECT_EQ(ErrorOf([] { R_FrameAlloc(-1); }), "R_FrameAlloc: bad size -1");
	EXPECT_EQ(frameData->alloc->used, used);
}

TEST_F(FrameDataTest, StaticAllocationCountsCallsAndBytes) {
	// Start from zero, so that earlier allocations do not show in the totals.
	tr.pc.c_alloc = tr.pc.c_free = 0;
	tr.staticAllocCount = 0;
	byte *a = static_cast<byte *>(R_StaticAlloc(100));
	byte *b = static_cast<byte *>(R_ClearedStaticAlloc(28));
	for (int i = 0; i < 28; i++) {
		ASSERT_EQ(b[i], 0);
	}
	EXPECT_EQ(tr.pc.c_alloc, 2);
	// 100 + 28: the cleared form goes through the same counters as the plain one.
	EXPECT_EQ(tr.staticAllocCount, 128);
	R_StaticFree(a);
	R_StaticFree(b);
	EXPECT_EQ(tr.pc.c_free, 2);

	// Refused before anything is counted or asked of the heap.
	EXPECT_EQ(ErrorOf([] { R_StaticAlloc(-5); }), "R_StaticAlloc: bad size -5");
	EXPECT_EQ(tr.pc.c_alloc, 2);
	EXPECT_EQ(tr.staticAllocCount, 128);
}

TEST_F(FrameDataTest, ShutdownLeavesNoFrameDataAndCountsAsZero) {
	R_ShutdownFrameData();
	EXPECT_EQ(frameData, nullptr);
	EXPECT_EQ(R_CountFrameData(), 0);
	R_ShutdownFrameData(); // twice is harmless
	R_InitFrameData();
	EXPECT_EQ(ChainLength(), 1);
}

// Takes ints so that tests can pass plain numbers; each must fit a short.
zxScreenRect Rect(int x1, int y1, int x2, int y2, float zmin = 0.0f, float zmax = 1.0f) {
	zxScreenRect r;
	r.x1 = static_cast<short>(x1);
	r.y1 = static_cast<short>(y1);
	r.x2 = static_cast<short>(x2);
	r.y2 = static_cast<short>(y2);
	r.zmin = zmin;
	r.zmax = zmax;
	return r;
}

TEST(ScreenRect, Operations) {
	zxScreenRect r;
	r.Clear();
	EXPECT_TRUE(r.IsEmpty());
	// The corners are inside out, so the first Union or AddPoint replaces them: min(32000, 10) is
	// 10 and max(-32000, 30) is 30.
	EXPECT_EQ(r.x1, 32000);
	EXPECT_EQ(r.x2, -32000);
	EXPECT_EQ(r.zmin, 0.0f);
	EXPECT_EQ(r.zmax, 1.0f);
	r.Union(Rect(10, 20, 30, 40, 0.3f, 0.4f));
	EXPECT_TRUE(r.Equals(Rect(10, 20, 30, 40)));
	EXPECT_EQ(r.zmin, 0.0f); // depths untouched
	EXPECT_FALSE(r.IsEmpty());

	struct {
		zxScreenRect a, b;
		bool equal;
	} equals[] = {
		{ Rect(1, 2, 3, 4, 0.1f, 0.2f), Rect(1, 2, 3, 4, 0.7f, 0.9f), true },
		{ Rect(1, 2, 3, 4), Rect(1, 2, 3, 5), false },
		{ Rect(1, 2, 3, 4), Rect(0, 2, 3, 4), false },
	};
	for (const auto &c : equals) {
		EXPECT_EQ(c.a.Equals(c.b), c.equal);
	}

	zxScreenRect i = Rect(0, 0, 100, 100, 0.2f, 0.8f);
	// Takes the larger minimum and the smaller maximum on each axis; the depths stay those of i.
	i.Intersect(Rect(50, -10, 200, 60));
	EXPECT_TRUE(i.Equals(Rect(50, 0, 100, 60)));
	EXPECT_EQ(i.zmin, 0.2f);
	// Leaves x1 = 101 above x2 = 100, which is what counts as empty.
	i.Intersect(Rect(101, 0, 120, 10));
	EXPECT_TRUE(i.IsEmpty());

	zxScreenRect p;
	p.Clear();
	// Coordinates are cut toward zero, not rounded down: -3.7 becomes -3 and 7.99 becomes 7.
	p.AddPoint(10.9f, 5.2f);
	p.AddPoint(-3.7f, 7.99f);
	EXPECT_TRUE(p.Equals(Rect(-3, 5, 10, 7)));
	p.Expand();
	EXPECT_TRUE(p.Equals(Rect(-4, 4, 11, 8)));
}

class ScreenRectFromBoundsTest : public zxRendererTest {};

TEST_F(ScreenRectFromBoundsTest, MapsProjectionBoundsIntoTheViewport) {
	viewDef_t view;
	memset(&view, 0, sizeof(view));
	view.renderView.fov_x = 90.0f;
	view.renderView.fov_y = 73.74f;
	view.viewport = Rect(0, 0, 639, 479);
	R_SetupProjection(&view);
	tr.viewDef = &view;
	const zxBounds bounds(zxVec3(10.0f, -0.5f, -0.25f), zxVec3(100.0f, 0.5f, 0.75f));

	for (const char *depthBounds : { "1", "0" }) {
		Set(r_useDepthBoundsTest, depthBounds);
		const zxScreenRect r = R_ScreenRectFromViewFrustumBounds(bounds);
		// Bounds of -1 .. 1 span the viewport. Across, 0.5 * (1 - 0.5) * 639 = 159.75 and 0.5 * (1
		// + 0.5) * 639 = 479.25; upwards, 0.5 * 0.75 * 479 = 179.6 and 0.5 * 1.75 * 479 = 419.1,
		// all cut to whole pixels.
		EXPECT_TRUE(r.Equals(Rect(159, 179, 479, 419))) << r.x1 << " " << r.y1 << " " << r.x2 << " " << r.y2;
		if (depthBounds[0] == '1') {
			// Eye depth 10 and 100 in front, near plane 3.
			EXPECT_NEAR(r.zmin, 0.5f * (10 * 0.999f - 6) / 10 + 0.5f, 1e-6f);
			// The 6 is twice the near plane, so the range comes to 0.6995 .. 0.9695.
			EXPECT_NEAR(r.zmax, 0.5f * (100 * 0.999f - 6) / 100 + 0.5f, 1e-6f);
		} else {
			EXPECT_EQ(r.zmin, 0.0f);
			EXPECT_EQ(r.zmax, 1.0f);
		}
	}
	// view lives on this stack frame, so the global must not keep pointing at it.
	tr.viewDef = nullptr;
}

} // namespace
