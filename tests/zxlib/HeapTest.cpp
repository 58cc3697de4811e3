// Memory entry points and statistics, and the heap object's page sub-allocator.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/TestHost.h"
#include "zxlib/Heap.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer through __SANITIZE_ADDRESS__, Clang through __has_feature. The
// Clang test sits in a nested #if because a compiler without __has_feature could not parse the
// call on the same line as defined().
#define HEAP_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HEAP_TEST_ASAN 1
#endif
#endif

// Reaches the page sub-allocator, which nothing in the engine calls.
class zxHeapInspector {
public:
	// Holds a reference, so the heap must outlive the inspector. The tests declare the heap first
	// for that reason.
	explicit zxHeapInspector(zxHeap &h) : heap(h) {}

	void *Small(uint32_t bytes) { return heap.SmallAllocate(bytes); }
	void SmallFree(void *p) { heap.SmallFree(p); }
	void *Medium(uint32_t bytes) { return heap.MediumAllocate(bytes); }
	void MediumFree(void *p) { heap.MediumFree(p); }
	void *Large(uint32_t bytes) { return heap.LargeAllocate(bytes); }
	void LargeFree(void *p) { heap.LargeFree(p); }

	// Reads smallCurPage at the time of the call. After the small allocator has moved to a new
	// page this is the new page's data, so a caller that needs the old address must save it
	// beforehand.
	unsigned char *SmallPageData() const { return static_cast<unsigned char *>(heap.smallCurPage->data); }
	const void *MediumFirstFreePage() const { return heap.mediumFirstFreePage; }
	const void *MediumLastFreePage() const { return heap.mediumLastFreePage; }
	const void *MediumFirstUsedPage() const { return heap.mediumFirstUsedPage; }
	const void *LargeFirstUsedPage() const { return heap.largeFirstUsedPage; }
	const void *SwapPage() const { return heap.swapPage; }
	// PagesAllocated goes down again when a page is released, even if the heap keeps that page as
	// its swap page. OSAllocs does not move when the swap page is reused, which is how the tests
	// tell reuse from a fresh C-heap block.
	uint32_t PagesAllocated() const { return heap.pagesAllocated; }
	uint32_t PageRequests() const { return heap.pageRequests; }
	uint32_t OSAllocs() const { return heap.OSAllocs; }
	int RunningCount() const { return heap.c_heapAllocRunningCount; }

	// A page's data area; for medium pages, the free list's head size and length.
	unsigned char *PageData(const void *page) const {
		return static_cast<unsigned char *>(static_cast<const zxHeap::page_s *>(page)->data);
	}
	uint32_t LargestFree(const void *page) const { return static_cast<const zxHeap::page_s *>(page)->largestFree; }
	// Gives 0 when the page has no free entry, so a full page can be queried without a null check.
	uint32_t FirstFreeSize(const void *page) const {
		const zxHeap::page_s *p = static_cast<const zxHeap::page_s *>(page);
		return p->firstFree ? static_cast<const zxHeap::mediumHeapEntry_s *>(p->firstFree)->size : 0;
	}
	// Walks the nextFree links, so the result counts separate free entries and not bytes. A drop
	// from 2 to 1 shows that neighbours were merged.
	int FreeEntryCount(const void *page) const {
		const zxHeap::page_s *p = static_cast<const zxHeap::page_s *>(page);
		int n = 0;
		for (auto *e = static_cast<const zxHeap::mediumHeapEntry_s *>(p->firstFree); e; e = e->nextFree) {
			n++;
		}
		return n;
	}
	const void *PageNext(const void *page) const { return static_cast<const zxHeap::page_s *>(page)->next; }
	const void *PagePrev(const void *page) const { return static_cast<const zxHeap::page_s *>(page)->prev; }
	static size_t PageHeaderSize() { return sizeof(zxHeap::page_s); }
	const void *LargePageOf(void *p) const {
		void *page;
		// A large block has 16 bytes in front of it that begin with the address of its page. The
		// copy goes through memcpy so that no pointer is read through an unsigned char buffer cast
		// to another type.
		memcpy(&page, static_cast<unsigned char *>(p) - 16, sizeof(page));
		return page;
	}

private:
	zxHeap &heap;
};

namespace {

// The values of statistics that have counted nothing. The minimum starts high and the maximum at
// -1, so the first event replaces both: an event of size 0 turns { 0, 0x0fffffff, -1, 0 } into {
// 1, 0, 0, 0 }.
const memoryStats_t RESET = { 0, 0x0fffffff, -1, 0 };

void ExpectStats(const memoryStats_t &s, int num, int minSize, int maxSize, int totalSize, const char *what) {
	EXPECT_EQ(s.num, num) << what;
	EXPECT_EQ(s.minSize, minSize) << what;
	EXPECT_EQ(s.maxSize, maxSize) << what;
	EXPECT_EQ(s.totalSize, totalSize) << what;
}

// A plain bool instead of gtest expectations, because the death-test children report through
// ChildChecks and need a value to pass to it.
bool SameStats(const memoryStats_t &a, const memoryStats_t &b) {
	return a.num == b.num && a.minSize == b.minSize && a.maxSize == b.maxSize && a.totalSize == b.totalSize;
}

class HeapTest : public ::testing::Test {
protected:
	// Empties the host's record of printed text and errors, so that a test can compare the whole
	// record and not just its tail.
	void SetUp() override { TestCommon().Reset(); }
};

} // namespace

//-----------------------------------------------------------------------------
// Statistics and entry points
//-----------------------------------------------------------------------------

TEST_F(HeapTest, AllocAndFreeCountEventsNotSizes) {
	memoryStats_t before, after, allocs, frees;
	// The frame statistics belong to the process, so counts left by earlier tests are dropped
	// before exact values are expected.
	Mem_ClearFrameStats();
	Mem_GetStats(before);

	void *p = Mem_Alloc(100);
	ASSERT_NE(p, nullptr);
	Mem_GetStats(after);
	// The block is counted with size 0, so num rises by one, the total stays, and 0 is folded into
	// the minimum and maximum. Starting from a minimum of 0x0fffffff and a maximum of -1, both
	// become 0; a minimum already below 0 or a maximum already above 0 is kept.
	ExpectStats(after, before.num + 1, before.minSize < 0 ? before.minSize : 0, before.maxSize > 0 ? before.maxSize : 0,
				before.totalSize, "totals after one alloc");
	Mem_GetFrameStats(allocs, frees);
	ExpectStats(allocs, 1, 0, 0, 0, "frame allocs");
	ExpectStats(frees, RESET.num, RESET.minSize, RESET.maxSize, RESET.totalSize, "frame frees");

	Mem_Free(p);
	Mem_GetStats(after);
	// Just the live count is compared with its old value, since the allocation may have moved the
	// minimum and maximum to 0.
	EXPECT_EQ(after.num, before.num) << "a freed block is no longer live";
	Mem_GetFrameStats(allocs, frees);
	ExpectStats(frees, 1, 0, 0, 0, "frame frees after the free");

	Mem_ClearFrameStats();
	Mem_GetFrameStats(allocs, frees);
	ExpectStats(allocs, RESET.num, RESET.minSize, RESET.maxSize, RESET.totalSize, "cleared allocs");
	ExpectStats(frees, RESET.num, RESET.minSize, RESET.maxSize, RESET.totalSize, "cleared frees");
}

TEST_F(HeapTest, ZeroSizesNullPointersAndAlignedBlocksAreNotCounted) {
	memoryStats_t before, after;
	Mem_GetStats(before);

	EXPECT_EQ(Mem_Alloc(0), nullptr);
	EXPECT_EQ(Mem_Alloc16(0), nullptr);
	Mem_Free(nullptr);
	Mem_Free16(nullptr);

	// The sizes lie on both sides of the 16-byte boundary and reach up to 64 KiB, so the offset is
	// seen not to depend on the size.
	for (int size : { 1, 15, 16, 17, 1000, 65536 }) {
		unsigned char *p = static_cast<unsigned char *>(Mem_Alloc16(size));
		ASSERT_NE(p, nullptr);
		EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
		// the C-heap block sits 8 to 23 bytes before the result
		unsigned char *base;
		// The address that must go back to the C heap is stored in the 8 bytes right below the
		// result. This is why the result can't be closer than 8 bytes to the base.
		memcpy(&base, p - 8, sizeof(base));
		EXPECT_GE(p - base, 8) << size;
		EXPECT_LE(p - base, 23) << size;
		// Touches the block to its last byte, so that a block cut short by the alignment offset
		// shows up as an overrun in a sanitized build.
		memset(p, 0x5a, static_cast<size_t>(size)); // all of it is ours
		Mem_Free16(p);
	}

	Mem_GetStats(after);
	EXPECT_TRUE(SameStats(before, after));
}

TEST_F(HeapTest, AlignedBlockOnA16ByteCHeapAnswerIsThatAnswerPlus16) {
	// Whatever the C heap answers, the offset rule is: aligned base + 16 when the base is
	// within 7 bytes of the next multiple of 16, else that multiple itself.
	zxHeap heap;
	for (int i = 0; i < 64; i++) {
		unsigned char *p = static_cast<unsigned char *>(heap.Allocate16(40 + i));
		unsigned char *base;
		memcpy(&base, p - 8, sizeof(base));
		const uintptr_t b = reinterpret_cast<uintptr_t>(base);
		const uintptr_t aligned = (b + 15) & ~uintptr_t(15);
		// The gap must hold the 8-byte saved pointer. A base of 0x1000 is aligned with no gap and
		// gives 0x1010; 0x1008 leaves exactly 8 bytes and gives 0x1010; 0x1009 leaves 7, too few,
		// and gives 0x1020, the largest offset of 23.
		const uintptr_t expected = (aligned - b <= 7) ? aligned + 16 : aligned;
		EXPECT_EQ(reinterpret_cast<uintptr_t>(p), expected);
		heap.Free16(p);
	}
}

TEST_F(HeapTest, ClearedAllocAndCopyString) {
	// 333 is odd, so a clear done in whole words would leave a tail that this loop finds.
	unsigned char *zeros = static_cast<unsigned char *>(Mem_ClearedAlloc(333));
	ASSERT_NE(zeros, nullptr);
	for (int i = 0; i < 333; i++) {
		ASSERT_EQ(zeros[i], 0) << i;
	}
	Mem_Free(zeros);

	// An empty string still gets a block for its terminator, unlike Mem_Alloc(0), which returns
	// null. The caller has to free it like any other copy.
	char *empty = Mem_CopyString("");
	ASSERT_NE(empty, nullptr);
	EXPECT_EQ(empty[0], '\0');
	Mem_Free(empty);

	char *copy = Mem_CopyString("textures/base_wall");
	ASSERT_NE(copy, nullptr);
	EXPECT_STREQ(copy, "textures/base_wall");
	Mem_Free(copy);
}

TEST_F(HeapTest, NegativeAndOverflowingSizesAreRefusedBeforeTheCHeap) {
	memoryStats_t before, after;
	Mem_GetStats(before);

	struct {
		const char *what;
		// The lambdas capture nothing, so they convert to plain function pointers and the cases
		// fit in a table. The -8 case expects the text of Mem_Alloc, which shows that the cleared
		// variant relies on that function's size check.
		void *(*call)();
		const char *message;
	} cases[] = {
		{ "Mem_Alloc(-1)", [] { return Mem_Alloc(-1); }, "Mem_Alloc: invalid size -1" },
		{ "Mem_Alloc(INT_MIN)", [] { return Mem_Alloc(INT_MIN); }, "Mem_Alloc: invalid size -2147483648" },
		{ "Mem_ClearedAlloc(-8)", [] { return Mem_ClearedAlloc(-8); }, "Mem_Alloc: invalid size -8" },
		{ "Mem_Alloc16(-16)", [] { return Mem_Alloc16(-16); }, "Mem_Alloc16: invalid size -16" },
	};
	for (const auto &c : cases) {
		// Reset for each case, because the checks below expect exactly one recorded error.
		TestCommon().Reset();
		EXPECT_THROW(c.call(), zxException) << c.what;
		ASSERT_EQ(TestCommon().errors.size(), 1u) << c.what;
		EXPECT_EQ(TestCommon().errors[0], c.message) << c.what;
	}

	// (bytes + 16) is taken in 32 bits: these would wrap to a tiny block.
	zxHeap heap;
	// 0xfffffff0 is the smallest size that wraps: adding 16 gives 2^32, which is 0 in 32 bits.
	// 0xffffffff would become 15.
	for (unsigned int bytes : { 0xfffffff0u, 0xfffffff8u, 0xffffffffu }) {
		TestCommon().Reset();
		EXPECT_THROW(heap.Allocate16(bytes), zxException) << bytes;
		ASSERT_EQ(TestCommon().errors.size(), 1u);
		EXPECT_EQ(TestCommon().errors[0], "zxHeap::Allocate16: " + std::to_string(bytes) + " bytes is too large");
	}

	Mem_GetStats(after);
	EXPECT_TRUE(SameStats(before, after)) << "a refused request is not counted";
}

// The checks of a child process: each failed step is named on stderr, which the death test
// shows; the child exits with 0 only when every step passed.
class ChildChecks {
public:
	// Notes the failure and returns, so that a single run of the child names all the steps that
	// failed and not just the first.
	void operator()(bool passed, const char *step) {
		if (!passed) {
			fprintf(stderr, "step failed: %s\n", step);
			failed = true;
		}
	}
	// _exit skips exit handlers, static destructors and stdio flushing inherited from the parent
	// process. The messages are not lost by this, as stderr is unbuffered.
	[[noreturn]] void Exit() const { _exit(failed ? 1 : 0); }

private:
	bool failed = false;
};

// The checker is passed to body by reference, since Exit reads the flag that the body's checks
// have set. Ending the process here matters: EXPECT_EXIT fails when its statement returns.
template<class Body>
[[noreturn]] static void RunChecks(Body body) {
	ChildChecks check;
	body(check);
	check.Exit();
}

// Leaves the child 64 MiB of address space beyond what it maps now.
template<class Body>
[[noreturn]] static void RunWithLimitedAddressSpace(Body body) {
	long pages = 0, resident = 0;
	FILE *f = fopen("/proc/self/statm", "r");
	// The first number in statm is the total mapped size in pages. Without it no sensible limit
	// can be set, so the child leaves with 2, which fails the test and differs from the 1 of a
	// failed step.
	if (f == nullptr || fscanf(f, "%ld %ld", &pages, &resident) != 2) {
		_exit(2);
	}
	fclose(f);
	struct rlimit limit;
	// The cast to rlim_t comes before the multiplication, so the product is computed in the wide
	// type. With 10000 pages of 4096 bytes the limit is 40960000 + 67108864 = 108068864 bytes.
	limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (64 << 20);
	setrlimit(RLIMIT_AS, &limit);
	RunChecks(body);
}

// Runs body in a death-test child in which the C heap refuses requests above 64 MiB. The
// sanitized build re-executes the program with the allocator told to return null; the
// plain build limits the child's address space.
template<class Body>
static void InChildWithSmallCHeap(Body body) {
#if defined(HEAP_TEST_ASAN)
	const char *old = getenv("ASAN_OPTIONS");
	// The value is copied before setenv, which may invalidate the string that getenv returned.
	// After that, old serves just to tell whether the variable was set.
	const std::string saved = old ? old : "";
	const std::string options =
		(old && *old ? saved + ":" : std::string()) + "allocator_may_return_null=1:max_allocation_size_mb=64";
	setenv("ASAN_OPTIONS", options.c_str(), 1);
	// The sanitizer reads its options when a program starts, so a merely forked child would keep
	// the parent's settings. The threadsafe style runs the program afresh, and that run sees the
	// new variable.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(RunChecks(body), ::testing::ExitedWithCode(0), "");
	GTEST_FLAG_SET(death_test_style, "fast");
	// A variable that was not set before is removed and not left behind empty, so later children
	// see the environment they would have seen without this test.
	if (old) {
		setenv("ASAN_OPTIONS", saved.c_str(), 1);
	} else {
		unsetenv("ASAN_OPTIONS");
	}
#else
	EXPECT_EXIT(RunWithLimitedAddressSpace(body), ::testing::ExitedWithCode(0), "");
#endif
}

TEST_F(HeapTest, RefusedAllocationIsNotCountedAsALiveBlock) {
	InChildWithSmallCHeap([](ChildChecks &check) {
		memoryStats_t before, after, allocs, frees;
		Mem_ClearFrameStats();
		Mem_GetStats(before);
		// 512 << 20 is 536870912, which still fits in an int, so this request passes the size
		// check and it is the C heap that refuses it.
		void *p = Mem_Alloc(512 << 20);
		Mem_GetStats(after);
		Mem_GetFrameStats(allocs, frees);

		// The heap object keeps a live count of its own, separate from the Mem_ statistics, so the
		// refusal is tried on it as well.
		zxHeap heap;
		zxHeapInspector inspect(heap);
		void *q = heap.Allocate(512u << 20);
		check(p == nullptr, "Mem_Alloc of 512 MiB is refused");
		check(SameStats(before, after), "the refusal leaves the statistics as they were");
		check(allocs.num == 0, "the refusal is not counted in the frame's allocations");
		check(q == nullptr, "zxHeap::Allocate of 512 MiB is refused");
		check(inspect.RunningCount() == 0, "the refused block is not counted as live");
	});
}

// Under a C heap that refuses large requests: the reserve is given up for one more try and
// taken again, then the refusal is fatal. Aligned requests report their size in both
// messages; page requests print the whole C-heap request first and report the page size.
TEST_F(HeapTest, RefusedAlignedAndPageRequestsGiveUpTheReserveThenAreFatal) {
	InChildWithSmallCHeap([](ChildChecks &check) {
		// Accepts exactly one line with something between head and tail. The number of megabytes
		// is left open because the reserve taken under a small C heap need not be the 1024 mb seen
		// elsewhere.
		const auto isDefragLine = [](const std::string &s) {
			const std::string head = "Allocated a ", tail = " mb defrag block\n";
			return s.size() > head.size() + tail.size() && s.compare(0, head.size(), head) == 0 &&
				   s.compare(s.size() - tail.size(), tail.size(), tail) == 0 && s.find('\n') == s.size() - 1;
		};
		// Returns true just for zxTestFatalError and hands out its message. A call that returns
		// normally gives false, and an exception of another type is not caught here.
		const auto fatal = [](auto call, std::string &message) {
			try {
				call();
			} catch (const zxTestFatalError &e) {
				message = e.message;
				return true;
			}
			return false;
		};
		// Well above the 64 MiB the child can get. This is the 536870912 in the messages below.
		const uint32_t big = 512u << 20;

		// no reserve held: fatal at once, nothing printed
		{
			// Each scenario has its own heap and scope, so a reserve taken in one is not held by
			// the heap of the next. The record is reset before the request, so nothing printed
			// earlier counts.
			zxHeap heap;
			TestCommon().Reset();
			std::string message;
			check(fatal([&] { heap.Allocate16(big); }, message), "no reserve: the aligned request is fatal");
			check(message == "malloc failure for 536870912", "no reserve: the fatal message");
			check(TestCommon().printed.empty(), "no reserve: nothing printed");
		}
		// aligned request with a reserve held
		{
			zxHeap heap;
			TestCommon().Reset();
			heap.AllocDefragBlock();
			const std::string first = TestCommon().printed;
			check(isDefragLine(first), "aligned: taking the reserve is announced");
			TestCommon().Reset();
			std::string message;
			check(fatal([&] { heap.Allocate16(big); }, message), "aligned: the request is fatal");
			check(message == "malloc failure for 536870912", "aligned: the fatal message");
			// An aligned request names the caller's size here, without the bytes added for
			// alignment.
			const std::string freeing = "Freeing defragBlock on alloc of 536870912.\n";
			const std::string &out = TestCommon().printed;
			check(out.compare(0, freeing.size(), freeing) == 0, "aligned: freeing the reserve is announced");
			// The size is tested first because substr throws when its start lies past the end. The
			// rest must then be one defrag line and nothing more, so a second retry message would
			// fail the check.
			check(out.size() >= freeing.size() && isDefragLine(out.substr(freeing.size())),
				  "aligned: taking the reserve again is announced");
		}
		// page request with a reserve held
		{
			zxHeap heap;
			zxHeapInspector inspect(heap);
			heap.AllocDefragBlock();
			TestCommon().Reset();
			std::string message;
			const uint32_t pageBytes = big + 16;
			// Two different numbers are expected. A large block adds 16 bytes, giving a page size
			// of 536870928, which the fatal message reports. The C-heap request also holds the
			// page header and 7 spare bytes for alignment, and that sum is what the freeing line
			// prints.
			const size_t request = pageBytes + zxHeapInspector::PageHeaderSize() + 7;
			check(fatal([&] { inspect.Large(big); }, message), "page: the request is fatal");
			check(message == "malloc failure for " + std::to_string(pageBytes), "page: the fatal message");
			const std::string freeing = "Freeing defragBlock on alloc of " + std::to_string(request) + ".\n";
			const std::string &out = TestCommon().printed;
			check(out.compare(0, freeing.size(), freeing) == 0, "page: freeing the reserve is announced");
			check(out.size() >= freeing.size() && isDefragLine(out.substr(freeing.size())),
				  "page: taking the reserve again is announced");
		}
	});
}

// Shuts down the heap that the whole process shares, so it has to run in a child.
static void ShutdownAndUseThePlainCHeap(ChildChecks &check) {
	memoryStats_t before, after, allocs, frees, allocsAfter, freesAfter;
	Mem_GetStats(before);
	Mem_GetFrameStats(allocs, frees);
	Mem_Shutdown();
	void *p = Mem_Alloc(64);
	void *q = Mem_Alloc16(64);
	check(p != nullptr, "Mem_Alloc after shutdown");
	check(q != nullptr, "Mem_Alloc16 after shutdown");
	// Both blocks go back before Mem_Init, so they are taken and released in the same state.
	Mem_Free(p);
	Mem_Free16(q);
	// The statistics are read before Mem_Init, so whatever it does to them can't affect the
	// comparison.
	Mem_GetStats(after);
	Mem_GetFrameStats(allocsAfter, freesAfter);
	Mem_Init();
	check(SameStats(before, after), "the statistics stay");
	check(SameStats(allocs, allocsAfter), "the frame's allocation statistics stay");
	check(SameStats(frees, freesAfter), "the frame's free statistics stay");
}

TEST_F(HeapTest, AfterShutdownEntryPointsAreThePlainCHeapAndStatisticsStay) {
	EXPECT_EXIT(RunChecks(ShutdownAndUseThePlainCHeap), ::testing::ExitedWithCode(0), "");
}

//-----------------------------------------------------------------------------
// Heap object
//-----------------------------------------------------------------------------

TEST_F(HeapTest, HeapObjectCountsItsLiveCHeapBlocksAndTakesOnePageAtInit) {
	zxHeap heap;
	zxHeapInspector inspect(heap);
	// The page is there before anything is asked for; it is the one from which small blocks are
	// carved.
	EXPECT_EQ(inspect.PagesAllocated(), 1u);
	EXPECT_EQ(inspect.PageRequests(), 1u);
	EXPECT_EQ(inspect.OSAllocs(), 1u);
	EXPECT_EQ(heap.Msize(&heap), 0u);

	// A zero size takes no block: the count of 2 below covers just a and b. Freeing null is
	// equally neutral, as the count then goes to 1 and not to 0.
	EXPECT_EQ(heap.Allocate(0), nullptr);
	void *a = heap.Allocate(10);
	void *b = heap.Allocate(1000);
	EXPECT_EQ(inspect.RunningCount(), 2);
	heap.Free(a);
	heap.Free(nullptr);
	EXPECT_EQ(inspect.RunningCount(), 1);
	heap.Free(b);
	EXPECT_EQ(inspect.RunningCount(), 0);
}

TEST_F(HeapTest, DefragBlockIsTakenOnce) {
	zxHeap heap;
	heap.AllocDefragBlock();
	heap.AllocDefragBlock();
	// The whole record is compared, so a second announcement, or anything printed by the
	// constructor, would fail.
	EXPECT_EQ(TestCommon().printed, "Allocated a 1024 mb defrag block\n");
}

TEST_F(HeapTest, SmallBlocksUseSizeClassesAndReuseLastFreedFirst) {
	zxHeap heap;
	zxHeapInspector inspect(heap);
	unsigned char *data = inspect.SmallPageData();

	struct {
		uint32_t bytes;
		// Class n holds up to 8 * n + 6 bytes and takes 8 * (n + 1) with its 2-byte header. Class
		// 1 thus ends at 14, class 2 at 22 and class 32, the largest tried here, at 262.
		int sizeClass;
	} classes[] = { { 1, 1 }, { 8, 1 }, { 14, 1 }, { 15, 2 }, { 22, 2 }, { 23, 3 }, { 255, 32 }, { 262, 32 } };
	unsigned char *expected = data + 8; // first user pointer: data + 6 + 2
	for (const auto &c : classes) {
		unsigned char *p = static_cast<unsigned char *>(inspect.Small(c.bytes));
		EXPECT_EQ(p, expected) << c.bytes;
		// The two bytes in front of a block are its size class and a state mark, 0xaa while in use
		// and 0xdd once freed.
		EXPECT_EQ(p[-2], c.sizeClass) << c.bytes;
		EXPECT_EQ(p[-1], 0xaa) << c.bytes;
		EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
		// Blocks are carved one after another: after a class 1 block the next pointer is 16 bytes
		// on, after a class 32 block 264.
		expected = p + 8 * (c.sizeClass + 1);
	}

	// 20, 17 and 21 bytes are all class 2, so the requests below can be met from the two freed
	// blocks even though the sizes differ.
	unsigned char *a = static_cast<unsigned char *>(inspect.Small(20));
	unsigned char *b = static_cast<unsigned char *>(inspect.Small(20));
	inspect.SmallFree(a);
	EXPECT_EQ(a[-1], 0xdd);
	inspect.SmallFree(b);
	EXPECT_EQ(inspect.Small(17), b) << "last freed of the class comes back first";
	EXPECT_EQ(inspect.Small(21), a);
	EXPECT_EQ(a[-1], 0xaa);

	// a full page goes to the used list and carving starts again on a new one
	const uint32_t requests = inspect.PageRequests();
	unsigned char *last = nullptr;
	// A 262-byte block takes 264 bytes and a page has 65488, so at most 248 fit and 300 rounds are
	// enough. The loop stops at the block that forced the new page, which must therefore be the
	// first one on it.
	for (int i = 0; i < 300 && inspect.PageRequests() == requests; i++) {
		last = static_cast<unsigned char *>(inspect.Small(262));
	}
	EXPECT_EQ(inspect.PageRequests(), requests + 1);
	EXPECT_EQ(last, inspect.SmallPageData() + 8);

	TestCommon().Reset();
	// The block is in use and its mark is right, so the class byte of 33, one above the largest
	// class, is the one thing wrong with it.
	a[-2] = 33;
	EXPECT_THROW(inspect.SmallFree(a), zxTestFatalError);
	ASSERT_EQ(TestCommon().errors.size(), 1u);
	EXPECT_EQ(TestCommon().errors[0], "SmallFree: invalid memory block");
}

TEST_F(HeapTest, MediumBlocksSplitFromTheEndAndMergeOnFree) {
	zxHeap heap;
	zxHeapInspector inspect(heap);

	unsigned char *a = static_cast<unsigned char *>(inspect.Medium(100));
	const void *page = inspect.MediumFirstFreePage();
	ASSERT_NE(page, nullptr);
	unsigned char *data = inspect.PageData(page);
	// 100 + 64 bytes of header is 164, rounded up to 168. The free entry stays at the front of the
	// page and shrinks to 65488 - 168 = 65320, and the new entry begins there.
	EXPECT_EQ(a, data + 65488 - 168 + 64) << "100 bytes need 168 with the header, taken from the end";
	EXPECT_EQ(a[-1], 0xbb);
	EXPECT_EQ(inspect.FirstFreeSize(page), 65320u);
	EXPECT_EQ(inspect.LargestFree(page), 65320u);

	unsigned char *b = static_cast<unsigned char *>(inspect.Medium(100));
	unsigned char *c = static_cast<unsigned char *>(inspect.Medium(100));
	// The free entry gives up its tail again, so later blocks lie directly below earlier ones.
	EXPECT_EQ(b, a - 168);
	EXPECT_EQ(c, b - 168);

	// [free][c][b][a]: free a, then c (joins the leading entry), then b between two frees
	inspect.MediumFree(a);
	EXPECT_EQ(a[-1], 0xdd);
	// The neighbour b is in use, so a becomes a second free entry. Freeing c leaves the number at
	// 2 because c only enlarges the leading entry, and b then joins both sides into one.
	EXPECT_EQ(inspect.FreeEntryCount(page), 2);
	inspect.MediumFree(c);
	EXPECT_EQ(inspect.FreeEntryCount(page), 2);
	inspect.MediumFree(b);
	EXPECT_EQ(inspect.FreeEntryCount(page), 1);
	EXPECT_EQ(inspect.FirstFreeSize(page), 65488u) << "one entry covers the whole page again";
	EXPECT_EQ(inspect.LargestFree(page), 65488u);
}

TEST_F(HeapTest, MediumEntryTooSmallToSplitIsHandedOutWholeAndThePageCountsAsFull) {
	zxHeap heap;
	zxHeapInspector inspect(heap);

	inspect.Medium(65000); // needs 65064, leaves a 424-byte entry
	const void *page = inspect.MediumFirstFreePage();
	EXPECT_EQ(inspect.FirstFreeSize(page), 424u);

	// Splitting would need room for the request plus 320 bytes, 584 in total. With 424 the entry
	// goes out whole, and since it was the last one, the page moves to the used list.
	unsigned char *p = static_cast<unsigned char *>(inspect.Medium(200)); // needs 264: 424 < 264 + 320
	EXPECT_EQ(p, inspect.PageData(page) + 64);
	EXPECT_EQ(inspect.LargestFree(page), 0u);
	EXPECT_EQ(inspect.MediumFirstFreePage(), nullptr);
	EXPECT_EQ(inspect.MediumFirstUsedPage(), page);

	// freeing brings the page back to the free-page list
	inspect.MediumFree(p);
	EXPECT_EQ(inspect.MediumFirstUsedPage(), nullptr);
	EXPECT_EQ(inspect.MediumFirstFreePage(), page);
	EXPECT_EQ(inspect.MediumLastFreePage(), page);
	// The whole 424 bytes return, not the 264 that were needed, because the block kept the size of
	// its entry.
	EXPECT_EQ(inspect.LargestFree(page), 424u);
}

TEST_F(HeapTest, MediumPageWithLittleRoomLeftInTheFreeListStaysThere) {
	zxHeap heap;
	zxHeapInspector inspect(heap);

	inspect.Medium(100);
	unsigned char *b = static_cast<unsigned char *>(inspect.Medium(100));
	unsigned char *c = static_cast<unsigned char *>(inspect.Medium(100));
	const void *page = inspect.MediumFirstFreePage();

	// b is isolated between used blocks: it heads the free list with only 168 bytes
	inspect.MediumFree(b);
	// The page also has a free entry of 65488 - 3 * 168 = 64984 bytes at its front. largestFree
	// follows the entry at the head of the list, which is now b with 168.
	EXPECT_EQ(inspect.LargestFree(page), 168u);
	EXPECT_EQ(inspect.MediumFirstFreePage(), page);

	// the page never went to the used list, so the next free must not move it there from
	inspect.MediumFree(c);
	EXPECT_EQ(inspect.MediumFirstFreePage(), page);
	EXPECT_EQ(inspect.MediumLastFreePage(), page);
	EXPECT_EQ(inspect.MediumFirstUsedPage(), nullptr);
	EXPECT_EQ(inspect.PageNext(page), nullptr);
	EXPECT_EQ(inspect.PagePrev(page), nullptr);
	EXPECT_EQ(inspect.FreeEntryCount(page), 1);
	// c joins the front entry and b: 64984 + 168 + 168 = 65320, which is the page without a.
	EXPECT_EQ(inspect.LargestFree(page), 65488u - 168u);
}

TEST_F(HeapTest, MediumAllocationRotatesTheFreePageListToThePageUsed) {
	zxHeap heap;
	zxHeapInspector inspect(heap);

	// three pages with 5424 bytes left each; new pages go to the head: [p3, p2, p1]
	const void *pages[3];
	for (int i = 0; i < 3; i++) {
		// 60000 bytes need 60064, and the 5424 left on a page can't serve the next such request,
		// so each round opens a page.
		inspect.Medium(60000);
		pages[i] = inspect.MediumFirstFreePage();
	}
	ASSERT_NE(pages[0], pages[1]);
	ASSERT_NE(pages[1], pages[2]);
	EXPECT_EQ(inspect.PageNext(pages[2]), pages[1]);
	EXPECT_EQ(inspect.MediumLastFreePage(), pages[0]);

	inspect.Medium(1000); // served by the head, which keeps its place
	EXPECT_EQ(inspect.MediumFirstFreePage(), pages[2]);
	// 5424 - 1064 = 4360.
	EXPECT_EQ(inspect.LargestFree(pages[2]), 4360u);

	// too big for the head: p2 serves and leads; p3 follows the old tail
	inspect.Medium(4400);
	// 4400 bytes need 4464, more than the 4360 of p3 but less than the 5424 of p2. The list turns
	// from [p3, p2, p1] to [p2, p1, p3], so both ends and the links in both directions have to
	// change together.
	EXPECT_EQ(inspect.MediumFirstFreePage(), pages[1]);
	EXPECT_EQ(inspect.PageNext(pages[1]), pages[0]);
	EXPECT_EQ(inspect.PageNext(pages[0]), pages[2]);
	EXPECT_EQ(inspect.PageNext(pages[2]), nullptr);
	EXPECT_EQ(inspect.PagePrev(pages[1]), nullptr);
	EXPECT_EQ(inspect.PagePrev(pages[2]), pages[0]);
	EXPECT_EQ(inspect.MediumLastFreePage(), pages[2]);
}

TEST_F(HeapTest, LargeBlockOwnsAPageThatBecomesTheSwapPage) {
	zxHeap heap;
	zxHeapInspector inspect(heap);

	unsigned char *p = static_cast<unsigned char *>(inspect.Large(65472));
	const void *page = inspect.LargeFirstUsedPage();
	EXPECT_EQ(inspect.LargePageOf(p), page);
	EXPECT_EQ(p[-1], 0xcc);
	EXPECT_EQ(p, inspect.PageData(page) + 16);
	EXPECT_EQ(inspect.PagesAllocated(), 2u);

	inspect.LargeFree(p);
	EXPECT_EQ(p[-1], 0xdd);
	EXPECT_EQ(inspect.LargeFirstUsedPage(), nullptr);
	EXPECT_EQ(inspect.SwapPage(), page) << "65472 + 16 is the standard page size";
	// The page is still held as the swap page but no longer counted, which leaves the page taken
	// at init.
	EXPECT_EQ(inspect.PagesAllocated(), 1u);

	const uint32_t osAllocs = inspect.OSAllocs();
	EXPECT_EQ(inspect.Large(65472), p) << "the swap page serves the next request of its size";
	EXPECT_EQ(inspect.OSAllocs(), osAllocs);
	EXPECT_EQ(inspect.SwapPage(), nullptr);

	void *big = inspect.Large(100000); // not the standard size: back to the C heap when freed
	inspect.LargeFree(big);
	// The swap slot was emptied by the request above, so a null here shows that the 100016-byte
	// page was not put into it.
	EXPECT_EQ(inspect.SwapPage(), nullptr);
}

TEST_F(HeapTest, DumpListsPagesByUse) {
	zxHeap heap;
	zxHeapInspector inspect(heap);
	inspect.Medium(100);
	// Needs 65064 of the 65320 bytes left. The 256 that would remain are under 320, so the entry
	// goes out whole and the page is listed as completely used.
	inspect.Medium(65000);
	inspect.Medium(10); // the first page cannot serve it whole: second medium page
	inspect.Large(200);

	// Drops what the allocations may have printed, so the output below is the dump alone.
	TestCommon().Reset();
	heap.Dump();
	const std::string &out = TestCommon().printed;
	const size_t active = out.find("  (small heap active page)\n");
	const size_t full = out.find("  (completely used by medium heap)\n");
	const size_t partial = out.find("  (partially used by medium heap)\n");
	const size_t large = out.find("  (fully used by large heap)\n");
	// The positions must exist before they are compared, since npos would make the order checks
	// meaningless.
	ASSERT_NE(active, std::string::npos) << out;
	ASSERT_NE(full, std::string::npos) << out;
	ASSERT_NE(partial, std::string::npos) << out;
	ASSERT_NE(large, std::string::npos) << out;
	EXPECT_LT(active, full);
	EXPECT_LT(full, partial);
	EXPECT_LT(partial, large);
	EXPECT_NE(out.find("bytes 65488     (small heap active page)"), std::string::npos) << out;
	// The 200 bytes plus the 16 in front of a large block; this page is sized to its request and
	// not to the standard 65488.
	EXPECT_NE(out.find("bytes 216       (fully used by large heap)"), std::string::npos) << out;
	// The tail is exactly 20 characters with its newline. The four pages are the small one, two
	// medium ones and the large one.
	EXPECT_EQ(out.substr(out.size() - 20), "pages allocated : 4\n");
}
