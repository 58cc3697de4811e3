/*
 * Checks an integer hash index that keeps only element numbers, never the keys: a masked key picks
 * a bucket, First gives its newest element and Next follows one link per element until -1. Chain
 * collects such a walk for the tests to compare. The HashedKeys fixture pairs the index with a
 * list of keys and checks that both agree as elements are inserted and removed in the middle.
 * Other tests cover lazy allocation, growth, copying, spread and key generation.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/TestHost.h"
#include "zxlib/containers/HashIndex.h"
#include "zxlib/containers/List.h"
#include "zxlib/math/Vector.h"

namespace {

// Returns the elements of the key's bucket, newest first, including those whose different keys
// share it. The limit ends the walk if damaged links form a loop, so a test fails instead of
// hanging.
std::vector<int> Chain(const zxHashIndex &index, int key) {
	std::vector<int> out;
	for (int i = index.First(key); i != -1; i = index.Next(i)) {
		out.push_back(i);
		if (out.size() > 10000) {
			break;
		}
	}
	return out;
}

// An index kept in step with a list of keys: element i is stored under keys[i].
class HashedKeys : public ::testing::Test {
protected:
	zxList<int> keys;
	// Small on purpose of the checks: keys 16 apart share a bucket, and the fifth element already
	// outgrows the chain array.
	zxHashIndex index{ 16, 4 };

	// keys.Append returns the position of the new element, which is the number the index stores.
	void Append(int key) { index.Add(key, keys.Append(key)); }
	void Insert(int key, int at) {
		keys.Insert(key, at);
		index.InsertIndex(key, at);
	}
	void RemoveAt(int at) {
		// The index goes first, because the key is read from the list and would be gone, or
		// replaced by its neighbour, after the removal.
		index.RemoveIndex(keys[at], at);
		keys.RemoveIndex(at);
	}
	// Every element is found under its key exactly once, and nothing else is stored.
	void ExpectInStep() {
		// Bucket numbers serve as keys, since masking leaves them unchanged, so this visits every
		// chain. An element has a single link and cannot repeat without a loop; if each one sits
		// in its own key's bucket and the total matches, none is missing.
		int total = 0;
		for (int b = 0; b < index.GetHashSize(); b++) {
			for (int i : Chain(index, b)) {
				// Stops before keys[i] reads past the list. ASSERT leaves only this helper; the
				// calling test goes on.
				ASSERT_LT(i, keys.Num());
				EXPECT_EQ(keys[i] & (index.GetHashSize() - 1), b) << "element " << i;
				total++;
			}
		}
		EXPECT_EQ(total, keys.Num());
	}
};

} // namespace

TEST(zxHashIndex, NewIndexAnswersNotFoundWithoutAllocating) {
	zxHashIndex index;
	EXPECT_EQ(index.GetHashSize(), 1024);
	EXPECT_EQ(index.GetIndexSize(), 1024);
	EXPECT_EQ(index.Allocated(), 0u);
	// Includes a key one past the last bucket and a negative one.
	for (int key : { 0, 5, 1023, 1024, -1, 0x7fffffff }) {
		EXPECT_EQ(index.First(key), -1);
	}
	EXPECT_EQ(index.Next(0), -1);
	EXPECT_EQ(index.Next(12345), -1);
	// Removing from an index that was never filled must not allocate either.
	index.Remove(5, 0);
	index.Clear();
	EXPECT_EQ(index.Allocated(), 0u);
	EXPECT_EQ(index.GetSpread(), 100);
}

TEST(zxHashIndex, ChainsAreNewestFirst) {
	zxHashIndex index;
	index.Add(5, 0);
	index.Add(5, 1);
	EXPECT_EQ(index.First(5), 1);
	EXPECT_EQ(index.Next(1), 0);
	EXPECT_EQ(index.Next(0), -1);
	EXPECT_EQ(index.First(5 + 1024), 1); // keys are masked to the bucket count
	// The first Add allocates both arrays in full, bucket heads and links.
	EXPECT_EQ(index.Allocated(), (1024u + 1024u) * sizeof(int));

	index.Add(5, 2);
	index.Add(6, 3);
	EXPECT_EQ(Chain(index, 5), (std::vector<int>{ 2, 1, 0 }));
	index.Remove(5, 1); // middle
	EXPECT_EQ(Chain(index, 5), (std::vector<int>{ 2, 0 }));
	EXPECT_EQ(index.Next(1), -1);
	index.Remove(5, 2); // head
	EXPECT_EQ(Chain(index, 5), (std::vector<int>{ 0 }));
	// Element 3 is stored under key 6, so removing it under key 5 must leave it where it is.
	index.Remove(5, 3); // not in this chain
	EXPECT_EQ(Chain(index, 6), (std::vector<int>{ 3 }));

	index.Clear();
	EXPECT_EQ(index.First(6), -1);
	// Clear without sizes empties the chains but keeps the memory; with sizes it frees the arrays,
	// and the next Add allocates them at the new sizes.
	EXPECT_NE(index.Allocated(), 0u);
	index.Clear(64, 32);
	EXPECT_EQ(index.Allocated(), 0u);
	EXPECT_EQ(index.GetHashSize(), 64);
	EXPECT_EQ(index.GetIndexSize(), 32);
	index.Add(70, 1);
	// 70 & 63 is 6.
	EXPECT_EQ(index.First(6), 1);
	EXPECT_EQ(index.Allocated(), (64u + 32u) * sizeof(int));
}

TEST(zxHashIndex, ChainArrayGrowth) {
	zxHashIndex owned;
	owned.Add(1, 0);
	owned.Add(1, 2000);
	// Element 2000 needs 2001 slots, rounded up to the granularity of 1024, which gives 2048.
	// Slots gained this way must read as -1.
	EXPECT_EQ(owned.GetIndexSize(), 2048);
	EXPECT_EQ(Chain(owned, 1), (std::vector<int>{ 2000, 0 }));
	EXPECT_EQ(owned.Next(1500), -1);

	zxHashIndex fresh;
	fresh.Add(1, 2000);
	// Before the first allocation the size is taken as it comes, without rounding.
	EXPECT_EQ(fresh.GetIndexSize(), 2001);

	zxHashIndex small(8, 4);
	small.SetGranularity(10);
	small.Add(3, 1);
	small.Add(3, 4);
	EXPECT_EQ(small.GetIndexSize(), 10);
	// A request below the current size changes nothing.
	small.ResizeIndex(5);
	EXPECT_EQ(small.GetIndexSize(), 10);
	EXPECT_EQ(Chain(small, 3), (std::vector<int>{ 4, 1 }));

	zxHashIndex unowned(8, 4);
	unowned.ResizeIndex(5);
	// Without arrays only the rounded size is recorded; memory waits for the first Add.
	EXPECT_EQ(unowned.GetIndexSize(), 1024);
	EXPECT_EQ(unowned.Allocated(), 0u);
}

TEST(zxHashIndex, BadSizesAndIndexesStaySafe) {
	zxHashIndex none(0, 0);
	none.Add(7, 3);
	EXPECT_EQ(none.First(7), 3);
	// Negative elements are ignored, as is the removal of one beyond the chain array.
	none.Add(7, -1);
	none.Remove(7, -1);
	none.Remove(7, 99);
	EXPECT_EQ(Chain(none, 7), (std::vector<int>{ 3 }));

	zxHashIndex odd(1000, 10);
	for (int k = 0; k < 3000; k += 7) {
		odd.Add(k, k / 7);
	}
	// Element 0 was added first under key 0, so it ends its chain whatever other keys share the
	// bucket.
	EXPECT_EQ(Chain(odd, 0).back(), 0);
}

TEST_F(HashedKeys, RemoveIndexRenumbersTheLaterElements) {
	for (int k : { 3, 7, 3, 9, 7 }) {
		Append(k);
	}
	index.RemoveIndex(keys[3], 3);
	keys.RemoveIndex(3);
	EXPECT_EQ(Chain(index, 7), (std::vector<int>{ 3, 1 })); // the former 4 is now 3
	EXPECT_EQ(index.Next(4), -1);
	EXPECT_EQ(Chain(index, 9), (std::vector<int>{}));
	ExpectInStep();
}

TEST_F(HashedKeys, InsertAndRemoveKeepTheIndexInStep) {
	for (int i = 0; i < 12; i++) {
		Append(i * 5);
	}
	Insert(100, 0);
	Insert(3, 5);
	// Inserting at the end leaves no later elements to renumber.
	Insert(21, keys.Num());
	ExpectInStep();
	RemoveAt(0);
	RemoveAt(4);
	RemoveAt(keys.Num() - 1);
	ExpectInStep();
	while (keys.Num()) {
		RemoveAt(keys.Num() / 2);
		ExpectInStep();
	}
	for (int i = 0; i < 40; i++) {
		// Every third element goes to the end, the others to the front, where each insertion
		// renumbers all the rest.
		Insert(i, i % 3 ? 0 : keys.Num());
	}
	ExpectInStep();

	zxHashIndex empty;
	// InsertIndex on an index without arrays has nothing to renumber and acts as a plain Add.
	empty.InsertIndex(4, 2);
	EXPECT_EQ(empty.First(4), 2);
	zxHashIndex emptyToo;
	emptyToo.RemoveIndex(4, 2);
	EXPECT_EQ(emptyToo.Allocated(), 0u);
}

TEST(zxHashIndex, Spread) {
	zxHashIndex one(16, 16);
	one.Add(3, 0);
	EXPECT_EQ(one.GetSpread(), 100);

	zxHashIndex even(16, 16);
	for (int i = 0; i < 32; i++) {
		even.Add(i, i);
	}
	EXPECT_EQ(even.GetSpread(), 100);

	// 16 items in one bucket: average 1, that bucket is 15 off (error 14), the empty ones 1 off.
	zxHashIndex lumped(16, 16);
	for (int i = 0; i < 16; i++) {
		lumped.Add(0, i);
	}
	// Being off by one costs nothing, so only the full bucket counts: 1400 / 16 is 87 in integers,
	// leaving 13.
	EXPECT_EQ(lumped.GetSpread(), 100 - 14 * 100 / 16);
}

TEST(zxHashIndex, CopiesAreIndependent) {
	zxHashIndex index(32, 8);
	index.Add(1, 0);
	index.Add(1, 1);
	zxHashIndex copy(index);
	zxHashIndex assigned;
	assigned = index;
	index.Remove(1, 1);
	index.Free();
	for (const zxHashIndex *h : { &copy, &assigned }) {
		EXPECT_EQ(h->GetHashSize(), 32);
		EXPECT_EQ(Chain(*h, 1), (std::vector<int>{ 1, 0 }));
	}
	zxHashIndex empty;
	// Assigning an empty index also drops the arrays that copy owned.
	copy = empty;
	EXPECT_EQ(copy.Allocated(), 0u);
	EXPECT_EQ(copy.First(1), -1);
}

// An empty index made by another copy of the library (a game module's) points at that copy's
// INVALID_INDEX: a copy of it owns nothing either, and reads nothing beyond that one -1.
TEST(zxHashIndex, AnEmptyIndexOfAnotherLibraryCopyCopiesEmpty) {
	static int otherInvalid[1] = { -1 };
	const zxHashIndex made(64, 16);
	// A byte array has no destructor to run, so nothing tries to free otherInvalid through the
	// patched pointers.
	alignas(zxHashIndex) unsigned char bytes[sizeof(zxHashIndex)];
	memcpy(bytes, &made, sizeof(bytes));
	int *other = otherInvalid;
	memcpy(bytes + 8, &other, sizeof(other));  // hash (the layout is asserted in the header)
	memcpy(bytes + 24, &other, sizeof(other)); // indexChain
	const zxHashIndex &foreign = *reinterpret_cast<const zxHashIndex *>(bytes);
	zxHashIndex assigned(8, 8);
	// Gives assigned arrays of its own, so the assignment has something to release.
	assigned.Add(1, 0);
	assigned = foreign;
	const zxHashIndex constructed(foreign);
	for (const zxHashIndex *h : { static_cast<const zxHashIndex *>(&assigned), &constructed }) {
		EXPECT_EQ(h->Allocated(), 0u);
		EXPECT_EQ(h->GetHashSize(), 64);
		EXPECT_EQ(h->First(1), -1);
	}
	// Adding afterwards must allocate new arrays, not write through the foreign pointer.
	assigned.Add(1, 3);
	EXPECT_EQ(Chain(assigned, 1), std::vector<int>{ 3 });
}

TEST(zxHashIndex, Keys) {
	zxHashIndex index(256, 16);
	EXPECT_EQ(index.GenerateKey("Models/Box", true), zxStr::Hash("Models/Box") & 255);
	EXPECT_EQ(index.GenerateKey("Models/Box", false), zxStr::IHash("models/box") & 255);
	EXPECT_EQ(index.GenerateKey("Models/Box", false), index.GenerateKey("MODELS/BOX", false));
	EXPECT_EQ(index.GenerateKey(3, 300), (3 + 300) & 255);
	// The sum wraps to 0x80000000, whose low eight bits are 0.
	EXPECT_EQ(index.GenerateKey(0x7fffffff, 1), 0);
	// Fractions do not count: 1.5 and 1.1 give the same whole number, as do 2.9 and 2.1.
	EXPECT_EQ(index.GenerateKey(zxVec3(1.5f, 2.9f, -1.2f)), index.GenerateKey(zxVec3(1.1f, 2.1f, -1.9f)));
	// These components do not fit an int, yet the key must stay within the buckets.
	const int k = index.GenerateKey(zxVec3(1e30f, -1e30f, 0.0f));
	EXPECT_GE(k, 0);
	EXPECT_LT(k, 256);
}
