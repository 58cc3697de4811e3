/*
 * Checks a hash table from case-sensitive string keys to values, whose entries sit in chains
 * sorted by key. Set adds or replaces, Get hands out a pointer to the stored value, and GetIndex
 * walks the entries by position, which KeysInOrder uses to expose their order. The remaining tests
 * cover removal, deep copies, deleting pointed-to values and sizing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestHost.h"
#include "zxlib/containers/HashTable.h"

namespace {

// Counts up until GetIndex returns null past the last entry. The keys are copied out, so the
// result outlives changes to the table.
template<class type>
std::vector<std::string> KeysInOrder(const zxHashTable<type> &table) {
	std::vector<std::string> out;
	const zxStr *key = nullptr;
	for (int i = 0; table.GetIndex(i, &key); i++) {
		out.push_back(key->c_str());
	}
	return out;
}

} // namespace

TEST(zxHashTable, SetReplacesAndKeysAreCaseSensitive) {
	zxHashTable<int> table;
	table.Set("key", 1);
	table.Set("key", 2);
	table.Set("Key", 3);
	EXPECT_EQ(table.Num(), 2);
	int *value = nullptr;
	ASSERT_TRUE(table.Get("key", &value));
	EXPECT_EQ(*value, 2);
	ASSERT_TRUE(table.Get("Key", &value));
	EXPECT_EQ(*value, 3);
	EXPECT_FALSE(table.Get("KEY", &value));
	// A failed Get also nulls the pointer, so the value from the earlier call cannot be mistaken
	// for a result.
	EXPECT_EQ(value, nullptr);
	EXPECT_TRUE(table.Get("key"));
	EXPECT_EQ(table.GetHash("key"), zxStr::Hash("key") & 255);
}

TEST(zxHashTable, RemoveAndClear) {
	zxHashTable<zxStr> table(16);
	// 50 keys in 16 buckets force shared chains, so removal has to unlink an entry without losing
	// its neighbours.
	for (int i = 0; i < 50; i++) {
		std::string k = "name" + std::to_string(i);
		table.Set(k.c_str(), zxStr((k + " is a value long enough for the heap").c_str()));
	}
	EXPECT_EQ(table.Num(), 50);
	EXPECT_TRUE(table.Remove("name7"));
	EXPECT_FALSE(table.Remove("name7"));
	EXPECT_FALSE(table.Remove("unknown"));
	EXPECT_EQ(table.Num(), 49);
	EXPECT_FALSE(table.Get("name7"));
	zxStr *value;
	ASSERT_TRUE(table.Get("name8", &value));
	EXPECT_STREQ(value->c_str(), "name8 is a value long enough for the heap");
	EXPECT_EQ(KeysInOrder(table).size(), 49u);
	table.Clear();
	EXPECT_EQ(table.Num(), 0);
	EXPECT_FALSE(table.Get("name8"));
	EXPECT_EQ(table.GetIndex(0, nullptr), nullptr);
	table.Set("again", "x");
	EXPECT_EQ(table.Num(), 1);
}

// With one bucket everything shares a chain, which is kept in ascending key order.
TEST(zxHashTable, ChainsStaySorted) {
	zxHashTable<int> table(1);
	// The order makes entries go in at the front, in the middle and at the end of the chain. B
	// comes before a because capitals have lower character codes.
	for (const char *k : { "m", "c", "x", "a", "e", "B" }) {
		table.Set(k, 0);
	}
	EXPECT_EQ(KeysInOrder(table), (std::vector<std::string>{ "B", "a", "c", "e", "m", "x" }));
	// Removes from the middle, then the tail, then the head.
	EXPECT_TRUE(table.Remove("a"));
	EXPECT_TRUE(table.Remove("x"));
	EXPECT_TRUE(table.Remove("B"));
	EXPECT_EQ(KeysInOrder(table), (std::vector<std::string>{ "c", "e", "m" }));
	// Any non-null pointer will do; it is never read through and only shows that a failed GetIndex
	// writes null.
	const zxStr *key = reinterpret_cast<const zxStr *>(&table);
	EXPECT_EQ(table.GetIndex(3, &key), nullptr);
	EXPECT_EQ(key, nullptr);
	EXPECT_EQ(table.GetIndex(-1, &key), nullptr);
}

TEST(zxHashTable, CopiesAreDeep) {
	zxHashTable<zxStr> table(4);
	table.Set("a", "alpha, a value long enough for the heap");
	table.Set("b", "beta");
	zxHashTable<zxStr> copy(table);
	zxHashTable<zxStr> assigned(64);
	// This entry and the 64 buckets must give way to those of table.
	assigned.Set("old", "gone");
	assigned = table;
	const zxHashTable<zxStr> &same = assigned;
	// Self-assignment through a reference: freeing the old entries before copying would lose both.
	assigned = same;
	table.Set("a", "changed");
	table.Clear();
	for (const zxHashTable<zxStr> *t : { &copy, &assigned }) {
		EXPECT_EQ(t->Num(), 2);
		zxStr *v;
		ASSERT_TRUE(t->Get("a", &v));
		EXPECT_STREQ(v->c_str(), "alpha, a value long enough for the heap");
		EXPECT_FALSE(t->Get("old"));
	}
}

namespace {

// Counts living objects. An implicit copy would not raise live though its destructor lowers it, so
// store pointers, not values.
struct Counted {
	static int live;
	Counted() { live++; }
	~Counted() { live--; }
};
int Counted::live = 0;

} // namespace

TEST(zxHashTable, DeleteContentsDeletesThePointedToValues) {
	zxHashTable<Counted *> table;
	for (const char *k : { "one", "two", "three" }) {
		table.Set(k, new Counted);
	}
	EXPECT_EQ(Counted::live, 3);
	// The test keeps no pointers of its own, so only this call can bring live back to 0.
	table.DeleteContents();
	EXPECT_EQ(Counted::live, 0);
	EXPECT_EQ(table.Num(), 0);
	EXPECT_FALSE(table.Get("one"));
}

TEST(zxHashTable, SizesAndSpread) {
	zxHashTable<int> odd(100); // rounded up to a power of two
	for (int i = 0; i < 300; i++) {
		odd.Set(std::to_string(i).c_str(), i);
	}
	for (int i = 0; i < 300; i++) {
		int *v;
		// ASSERT ends the test before v is read after a failed lookup.
		ASSERT_TRUE(odd.Get(std::to_string(i).c_str(), &v));
		EXPECT_EQ(*v, i);
	}
	// 100 becomes 128 buckets, hence the mask 127.
	EXPECT_EQ(odd.GetHash("zz"), zxStr::Hash("zz") & 127);

	zxHashTable<int> none(0);
	none.Set("a", 1);
	none.Set("b", 2);
	EXPECT_EQ(none.Num(), 2);
	EXPECT_EQ(none.GetSpread(), 100 - 0); // one bucket: average 2, no error

	zxHashTable<int> one(16);
	EXPECT_EQ(one.GetSpread(), 100);
	one.Set("k", 1);
	EXPECT_EQ(one.GetSpread(), 100);
	// The bucket pointers alone take 16 * sizeof(void *); the entry for k comes on top.
	EXPECT_GT(one.Allocated(), 16 * sizeof(void *));
	EXPECT_EQ(one.Size(), sizeof(one) + one.Allocated());
}
