/*
 * Exercises zxList through growth, resizing, insertion, removal, searching, sorting and copying,
 * checking the count and the allocated slots separately because several calls change just one of
 * them. Fill loads 0 to count - 1, so a value equal to its index shows that nothing was lost or
 * moved. The tests on element copying use zxStr with LongText, where a shared or byte-wise copied
 * buffer could show up as damaged text. Counted keeps a tally of live objects for the test on
 * owned pointers.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestHost.h"
#include "zxlib/containers/StrList.h"

namespace {

template<class type>
void Fill(zxList<type> &list, int count) {
	// Appends behind whatever the list already holds; values match their indices only if it
	// started empty.
	for (int i = 0; i < count; i++) {
		list.Append(static_cast<type>(i));
	}
}

// Longer than the string's inline buffer, so every copy owns a heap block.
zxStr LongText(int i) {
	// The number at the end makes each text different, so an element in the wrong slot fails its
	// comparison.
	return zxStr((std::string("a string well beyond the inline buffer #") + std::to_string(i)).c_str());
}

} // namespace

TEST(zxList, GrowsToTheNextMultipleOfTheGranularity) {
	struct Case {
		int granularity;
		int appends;
		int size;
	};
	// Granularity 5 with 6 appends needs two steps, so 10 slots. Zero and negative granularities
	// fall back to 16, so 17 appends at 0 give 32.
	const Case cases[] = {
		{ 16, 1, 16 }, { 16, 16, 16 }, { 16, 17, 32 }, { 16, 33, 48 },
		{ 5, 6, 10 }, { 1, 3, 3 }, { 0, 1, 16 }, { 0, 17, 32 }, { -4, 3, 16 },
	};
	for (const Case &c : cases) {
		zxList<int> list(c.granularity);
		Fill(list, c.appends);
		EXPECT_EQ(list.Num(), c.appends) << c.granularity << " " << c.appends;
		EXPECT_EQ(list.NumAllocated(), c.size) << c.granularity << " " << c.appends;
		for (int i = 0; i < c.appends; i++) {
			ASSERT_EQ(list[i], i);
		}
	}
	zxList<int> list;
	EXPECT_EQ(list.GetGranularity(), 16);
	// A new list owns no array until something needs storage.
	EXPECT_EQ(list.Ptr(), nullptr);
}

TEST(zxList, ResizeToZeroReleasesTheArray) {
	zxList<int> list;
	Fill(list, 17);
	list.Resize(0);
	EXPECT_EQ(list.Num(), 0);
	EXPECT_EQ(list.NumAllocated(), 0);
	EXPECT_EQ(list.Ptr(), nullptr);
	EXPECT_EQ(list.GetGranularity(), 16);

	Fill(list, 10);
	// Resize takes the capacity literally, without rounding 4 up to 16, and cuts the count from 10
	// to fit.
	list.Resize(4);
	EXPECT_EQ(list.Num(), 4);
	EXPECT_EQ(list.NumAllocated(), 4);
	// The second argument replaces the granularity. The count stays at 4, since more room adds no
	// elements.
	list.Resize(8, 2);
	EXPECT_EQ(list.Num(), 4);
	EXPECT_EQ(list.NumAllocated(), 8);
	EXPECT_EQ(list.GetGranularity(), 2);
	list.Clear();
	EXPECT_EQ(list.Ptr(), nullptr);
	EXPECT_EQ(list.GetGranularity(), 2);
}

// Plain records move as one block, strings through their assignment: both keep every
// element in order when the storage grows, shrinks or closes a gap.
TEST(zxList, ResizeAndRemoveKeepTheElementsOfEveryKind) {
	struct Plain {
		int i;
		float f;
		const void *p;
	};
	zxList<Plain> plain;
	zxList<zxStr> strings;
	for (int i = 0; i < 40; i++) {
		plain.Append(Plain{ i, i * 0.5f, &plain });
		// Odd entries own a heap block and even ones are short, so both kinds of string storage go
		// through every step.
		strings.Append(i % 2 ? LongText(i) : zxStr(std::to_string(i).c_str()));
	}
	plain.Resize(100);
	strings.Resize(100);
	EXPECT_TRUE(plain.RemoveIndex(0));
	EXPECT_TRUE(strings.RemoveIndex(0));
	plain.Resize(30);
	strings.Resize(30);
	ASSERT_EQ(plain.Num(), 30);
	ASSERT_EQ(strings.Num(), 30);
	// One element left the front and the tail was cut from 39 to 30, so slot i holds the original
	// i + 1.
	for (int i = 0; i < 30; i++) {
		EXPECT_EQ(plain[i].i, i + 1);
		EXPECT_EQ(plain[i].f, (i + 1) * 0.5f);
		EXPECT_EQ(plain[i].p, &plain);
		const int n = i + 1;
		EXPECT_STREQ(strings[i].c_str(), n % 2 ? LongText(n).c_str() : std::to_string(n).c_str());
	}
}

TEST(zxList, AssureSizeFillsOnlyNewSlots) {
	zxList<int> empty;
	empty.AssureSize(20, 7);
	EXPECT_EQ(empty.Num(), 20);
	EXPECT_EQ(empty.NumAllocated(), 32);
	// The fill value reaches all 32 allocated slots and not just the 20 counted ones, so this
	// reads through Ptr().
	for (int i = 0; i < 32; i++) {
		EXPECT_EQ(empty.Ptr()[i], 7) << i;
	}

	zxList<int> list;
	Fill(list, 16);
	list.SetNum(5);
	EXPECT_EQ(list.NumAllocated(), 16);
	// The 16 slots already suffice, so none is new: 99 is not written, and the old values 5 to 9
	// come back into the count.
	list.AssureSize(10, 99);
	EXPECT_EQ(list.Num(), 10);
	EXPECT_EQ(list.NumAllocated(), 16);
	for (int i = 0; i < 10; i++) {
		EXPECT_EQ(list[i], i) << i;
	}

	// Growing keeps what lay between the count and the old capacity.
	list.SetNum(3);
	list.AssureSize(20, -1);
	EXPECT_EQ(list.NumAllocated(), 32);
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(list[i], i) << i;
	}
	for (int i = 16; i < 20; i++) {
		EXPECT_EQ(list[i], -1) << i;
	}
	// AssureSize sets the count as well, so a smaller size lowers it from 20 to 2.
	list.AssureSize(2);
	EXPECT_EQ(list.Num(), 2);
}

TEST(zxList, SetNumKeepsStorageAndNeverOverruns) {
	zxList<int> list;
	Fill(list, 20);
	list.SetNum(0);
	EXPECT_EQ(list.Num(), 0);
	EXPECT_EQ(list.NumAllocated(), 32);
	list.SetNum(40);
	EXPECT_EQ(list.Num(), 40);
	EXPECT_GE(list.NumAllocated(), 40);
	const int size = list.NumAllocated();
	// With false the list may not grow, so the count stops at the capacity.
	list.SetNum(size + 5, false);
	EXPECT_EQ(list.Num(), size);
	list.SetNum(-3);
	EXPECT_EQ(list.Num(), 0);
}

TEST(zxList, GranularityAndCondenseTrimTheStorage) {
	zxList<int> list;
	Fill(list, 17);
	// The storage is refitted at once: 17 elements in steps of 4 take 20 slots. Condense then
	// ignores the granularity and leaves exactly 17.
	list.SetGranularity(4);
	EXPECT_EQ(list.NumAllocated(), 20);
	list.Condense();
	EXPECT_EQ(list.NumAllocated(), 17);
	for (int i = 0; i < 17; i++) {
		ASSERT_EQ(list[i], i);
	}
	list.SetNum(0);
	list.Condense();
	EXPECT_EQ(list.Ptr(), nullptr);
}

TEST(zxList, InsertClampsTheIndexAndShiftsUp) {
	zxList<int> list;
	Fill(list, 3); // 0 1 2
	// The returned index is the one really used. The list becomes 0 10 1 2, then 20 0 10 1 2, and
	// 99 is clamped to the count of 5, which appends 30.
	EXPECT_EQ(list.Insert(10, 1), 1);
	EXPECT_EQ(list.Insert(20, -5), 0);
	EXPECT_EQ(list.Insert(30, 99), 5);
	const int expect[] = { 20, 0, 10, 1, 2, 30 };
	ASSERT_EQ(list.Num(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(list[i], expect[i]) << i;
	}
	zxList<int> fresh;
	EXPECT_EQ(fresh.Insert(5, 3), 0);
	EXPECT_EQ(fresh.NumAllocated(), 16);
}

TEST(zxList, RemoveKeepsOrder) {
	zxList<int> list;
	Fill(list, 6);
	EXPECT_TRUE(list.RemoveIndex(2));
	// Five elements remain after the first removal, so 5 is one past the last index and is
	// refused.
	EXPECT_FALSE(list.RemoveIndex(5));
	EXPECT_FALSE(list.RemoveIndex(-1));
	// Remove looks for the value, not the index: 0 1 3 4 5 becomes 0 1 3 5.
	EXPECT_TRUE(list.Remove(4));
	EXPECT_FALSE(list.Remove(42));
	const int expect[] = { 0, 1, 3, 5 };
	ASSERT_EQ(list.Num(), 4);
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(list[i], expect[i]);
	}
	EXPECT_TRUE(list.RemoveIndex(3));
	EXPECT_EQ(list.Num(), 3);
}

TEST(zxList, Searches) {
	zxList<int> list;
	Fill(list, 5);
	// The second 3 lands at index 5, yet FindIndex must report the first one.
	list.Append(3);
	EXPECT_EQ(list.FindIndex(3), 3);
	EXPECT_EQ(list.FindIndex(9), -1);
	EXPECT_EQ(list.Find(4), &list[4]);
	EXPECT_EQ(list.Find(9), nullptr);
	EXPECT_EQ(list.AddUnique(2), 2);
	EXPECT_EQ(list.AddUnique(7), 6);
	EXPECT_EQ(list.Num(), 7);
	EXPECT_EQ(list.IndexOf(&list[5]), 5);
	int outside = 0;
	EXPECT_EQ(list.IndexOf(&outside), -1);
	// This address lies inside the allocated array but past the counted elements, so it has no
	// index.
	EXPECT_EQ(list.IndexOf(list.Ptr() + list.Num()), -1);

	int a = 1;
	zxList<int *> ptrs;
	ptrs.Append(&a);
	ptrs.Append(nullptr);
	EXPECT_EQ(ptrs.FindNull(), 1);

	int count = 0;
	for (int v : list) {
		count += v;
	}
	EXPECT_EQ(count, 0 + 1 + 2 + 3 + 4 + 3 + 7);
}

// An element of the list itself passed back in while the array is replaced or shifted.
TEST(zxList, AppendAndInsertOfItsOwnElement) {
	zxList<zxStr> list;
	for (int i = 0; i < 16; i++) {
		list.Append(LongText(i));
	}
	// The list has to be full here, so that the next append replaces the array while its argument
	// still refers into the old one.
	ASSERT_EQ(list.Num(), list.NumAllocated());
	list.Append(list[0]);
	EXPECT_STREQ(list[16].c_str(), LongText(0).c_str());

	// The shift moves the source from slot 5 to slot 6 during the call, yet slot 0 must receive
	// the text it had before.
	list.Insert(list[5], 0);
	EXPECT_STREQ(list[0].c_str(), LongText(5).c_str());
	EXPECT_STREQ(list[6].c_str(), LongText(5).c_str());

	zxList<zxStr> full;
	for (int i = 0; i < 16; i++) {
		full.Append(LongText(i));
	}
	// Full again, so this insertion has to grow the array as well as shift the source from 15 to
	// 16.
	full.Insert(full[15], 2);
	EXPECT_STREQ(full[2].c_str(), LongText(15).c_str());
	EXPECT_STREQ(full[16].c_str(), LongText(15).c_str());
	EXPECT_EQ(full.Num(), 17);

	// Source and destination are the same list: 17 elements sit in 32 slots, and 34 do not fit, so
	// the array being read is replaced during the call.
	full.Append(full);
	ASSERT_EQ(full.Num(), 34);
	for (int i = 0; i < 17; i++) {
		EXPECT_STREQ(full[17 + i].c_str(), full[i].c_str());
	}

	zxList<zxStr> filled;
	filled.Append(LongText(1));
	// The count drops to zero but the array and its first string stay, so the fill value below
	// lives in storage that the growth replaces.
	filled.SetNum(0);
	filled.AssureSize(40, filled.Ptr()[0]);
	EXPECT_STREQ(filled[39].c_str(), LongText(1).c_str());
}

// Growth, copies and swaps duplicate every string (short ones live in their inline buffer).
TEST(zxList, CopiesAreDeep) {
	zxList<zxStr> list(4);
	list.Append("short");
	list.Append(LongText(1));
	for (int i = 0; i < 9; i++) {
		list.Append(LongText(i + 2));
	}
	EXPECT_STREQ(list[0].c_str(), "short");
	EXPECT_STREQ(list[1].c_str(), LongText(1).c_str());

	zxList<zxStr> copy(list);
	zxList<zxStr> assigned;
	assigned = list;
	const zxList<zxStr> &same = assigned;
	// This is self-assignment through a reference; it must not free the array it is about to copy
	// from.
	assigned = same;
	// The source changes only after both copies were taken, so a shared buffer would spoil the
	// checks below.
	list[0] = "changed";
	list.Clear();
	for (const zxList<zxStr> *l : { &copy, &assigned }) {
		ASSERT_EQ(l->Num(), 11);
		EXPECT_EQ(l->NumAllocated(), 12);
		EXPECT_EQ(l->GetGranularity(), 4);
		EXPECT_STREQ((*l)[0].c_str(), "short");
		for (int i = 1; i < 11; i++) {
			EXPECT_STREQ((*l)[i].c_str(), LongText(i).c_str());
		}
	}

	zxList<zxStr> other(8);
	other.Append("x");
	// The granularity travels with the elements, so copy ends up with 8.
	copy.Swap(other);
	EXPECT_EQ(copy.Num(), 1);
	EXPECT_EQ(copy.GetGranularity(), 8);
	EXPECT_EQ(other.Num(), 11);
	EXPECT_STREQ(other[10].c_str(), LongText(10).c_str());

	zxList<zxStr> empty;
	zxList<zxStr> emptyCopy(empty);
	EXPECT_EQ(emptyCopy.Ptr(), nullptr);
}

namespace {

// Constructor and destructor keep the tally, so an object left undeleted shows as a total above
// zero.
struct Counted {
	static int live;
	Counted() { live++; }
	~Counted() { live--; }
};
int Counted::live = 0;

Counted *NewCounted() {
	return new Counted;
}

} // namespace

TEST(zxList, DeleteContentsDeletesThePointedToObjects) {
	zxList<Counted *> list;
	for (int i = 0; i < 5; i++) {
		list.Append(new Counted);
	}
	EXPECT_EQ(Counted::live, 5);
	// With false the objects are deleted but the count and the storage stay. All 16 slots then
	// read null, including the 11 that were not counted.
	list.DeleteContents(false);
	EXPECT_EQ(Counted::live, 0);
	EXPECT_EQ(list.Num(), 5);
	EXPECT_EQ(list.NumAllocated(), 16);
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(list.Ptr()[i], nullptr);
	}

	// The old slots 0 to 15 stay null and only the new slots 16 to 31 get an object, so 16 are
	// live although the count is 20.
	list.AssureSizeAlloc(20, NewCounted);
	EXPECT_EQ(list.Num(), 20);
	EXPECT_EQ(Counted::live, 16);
	for (int i = 16; i < 32; i++) {
		EXPECT_NE(list.Ptr()[i], nullptr);
	}
	// Slots 20 to 31 hold objects beyond the count, so the count is raised to take them in before
	// the contents are deleted.
	list.SetNum(list.NumAllocated());
	list.DeleteContents(true);
	EXPECT_EQ(Counted::live, 0);
	EXPECT_EQ(list.Ptr(), nullptr);
	EXPECT_EQ(list.Num(), 0);
}

TEST(zxList, SortsNumbersAndSubSections) {
	zxList<int> list;
	const int values[] = { 5, -3, 9, 0, 9, 2, -8, 4 };
	for (int v : values) {
		list.Append(v);
	}
	zxList<int> sub(list);
	list.Sort();
	const int sorted[] = { -8, -3, 0, 2, 4, 5, 9, 9 };
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(list[i], sorted[i]);
	}

	// Both bounds are included: 9 0 9 2 in slots 2 to 5 become 0 2 9 9, and the rest stay put.
	sub.SortSubSection(2, 5);
	const int partly[] = { 5, -3, 0, 2, 9, 9, -8, 4 };
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(sub[i], partly[i]);
	}
	// Bounds outside the list are cut to it, so this sorts all eight elements.
	sub.SortSubSection(-4, 100);
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(sub[i], sorted[i]);
	}

	zxList<int> empty;
	empty.Sort();
	empty.SortSubSection(0, 3);
	EXPECT_EQ(empty.Ptr(), nullptr);
}

namespace {

struct Record {
	zxStr name;
	int order;
	Record() : order(0) {}
	Record(const zxStr &n, int o) : name(n), order(o) {}
};

// Negative puts a first. The subtraction cannot overflow here, as the orders run from 0 to 4.
int CompareRecords(const Record *a, const Record *b) {
	return a->order - b->order;
}

} // namespace

// Records holding strings are copied, not moved byte-wise, while sorting.
TEST(zxList, SortsRecordsHoldingStrings) {
	zxList<Record> list;
	const int orders[] = { 3, 1, 4, 0, 2 };
	for (int o : orders) {
		list.Append(Record(o % 2 ? LongText(o) : zxStr(std::to_string(o).c_str()), o));
	}
	zxList<Record> sub(list);
	list.Sort(CompareRecords);
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(list[i].order, i);
		EXPECT_STREQ(list[i].name.c_str(), (i % 2 ? LongText(i) : zxStr(std::to_string(i).c_str())).c_str());
	}
	sub.SortSubSection(1, 3, CompareRecords);
	// Slots 1 to 3 held 1 4 0 and become 0 1 4, while the 3 and the 2 at the ends stay.
	const int partly[] = { 3, 0, 1, 4, 2 };
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(sub[i].order, partly[i]);
		const int o = partly[i];
		EXPECT_STREQ(sub[i].name.c_str(), (o % 2 ? LongText(o) : zxStr(std::to_string(o).c_str())).c_str());
	}
}

TEST(zxList, MemoryAccounting) {
	zxList<int> list;
	EXPECT_EQ(list.Allocated(), 0u);
	Fill(list, 3);
	// Allocated counts all 16 slots, MemoryUsed the three elements, and Size adds the list object
	// itself.
	EXPECT_EQ(list.Allocated(), 16 * sizeof(int));
	EXPECT_EQ(list.MemoryUsed(), 3 * sizeof(int));
	EXPECT_EQ(list.Size(), sizeof(list) + 16 * sizeof(int));
}
