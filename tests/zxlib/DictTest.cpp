/*
 * Checks zxDict and the string pools behind it by observing their results: pair order, pointer
 * identity, pool counts, memory figures, recorded messages and file bytes. Dictionaries take their
 * keys from globalKeys and their values from globalValues, which are shared by the whole process,
 * so the pool tests measure against a count taken at their start. Host output lands in TestCommon,
 * which the fixture resets around each test. Strings in a pool count their users, and much of the
 * code here checks that each use taken is given back exactly once.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/Dict.h"
#include "zxlib/Parser.h"
#include "zxlib/hashing/CRC32.h"
#include "zxlib/math/Random.h"

namespace {

// Several tests expect the recorded messages to start out empty or compare them whole, so the
// reset has to happen before a test as well as after it.
class DictTest : public ::testing::Test {
protected:
	void SetUp() override { TestCommon().Reset(); }
	void TearDown() override { TestCommon().Reset(); }
};

// Flattens a dictionary to text such as "a=4;b=2;c=3;", in list order. One string comparison then
// covers the number of pairs, their order, the spelling of the keys and the values.
std::string Keys(const zxDict &d) {
	std::string out;
	for (int i = 0; i < d.GetNumKeyVals(); i++) {
		const zxKeyValue *kv = d.GetKeyVal(i);
		out += std::string(kv->GetKey().c_str()) + "=" + kv->GetValue().c_str() + ";";
	}
	return out;
}

// The game module sees a pair as two pool pointers; the same view lets a test put strings
// of another module's pools into a dictionary.
struct KeyValueView {
	const zxPoolStr *key;
	const zxPoolStr *value;
};
// Equal size is what the compiler checks here; View also relies on the key pointer coming before
// the value pointer.
static_assert(sizeof(KeyValueView) == sizeof(zxKeyValue), "pair view");

// Gives write access to a stored pair. Writing through it bypasses the pools' user counts, so the
// caller must take and release the uses itself. The index must be in range, since GetKeyVal
// returns null outside it.
KeyValueView &View(const zxDict &d, int i) {
	return *reinterpret_cast<KeyValueView *>(const_cast<zxKeyValue *>(d.GetKeyVal(i)));
}

// A dictionary whose pairs belong to a second pair of pools, as one built by the game
// module would. The pairs go back to the engine's pools before it is destroyed.
class ForeignDict {
public:
	zxStrPool keys;
	zxStrPool values;
	zxDict dict;

	// Fills the dictionary the normal way, through the engine's pools, then swaps the two pointers
	// of each pair for strings with the same text from this object's own pools.
	explicit ForeignDict(const std::vector<std::pair<std::string, std::string>> &pairs) {
		keys.SetCaseSensitive(false);
		for (const auto &p : pairs) {
			dict.Set(p.first.c_str(), p.second.c_str());
		}
		for (int i = 0; i < dict.GetNumKeyVals(); i++) {
			KeyValueView &v = View(dict, i);
			// The new strings are made before the old ones are released, because the text is read
			// from the old ones and they may vanish with their last user.
			const zxPoolStr *k = keys.AllocString(v.key->c_str());
			const zxPoolStr *val = values.AllocString(v.value->c_str());
			zxDict::globalKeys.FreeString(v.key);
			zxDict::globalValues.FreeString(v.value);
			v.key = k;
			v.value = val;
		}
	}
	// Runs before any member is destroyed. The dictionary is declared last and so is destroyed
	// first; by then its pairs hold uses in the global pools again, and releasing them balances.
	~ForeignDict() {
		for (int i = 0; i < dict.GetNumKeyVals(); i++) {
			KeyValueView &v = View(dict, i);
			const zxPoolStr *k = zxDict::globalKeys.AllocString(v.key->c_str());
			const zxPoolStr *val = zxDict::globalValues.AllocString(v.value->c_str());
			keys.FreeString(v.key);
			values.FreeString(v.value);
			v.key = k;
			v.value = val;
		}
	}
};

} // namespace

// ---------------------------------------------------------------------------------------
// Pools
// ---------------------------------------------------------------------------------------

TEST_F(DictTest, PairsShareOnePooledStringPerText) {
	// Other dictionaries may already hold pooled strings, so the checks below count from here.
	const int keysBefore = zxDict::globalKeys.Num();
	const int valuesBefore = zxDict::globalValues.Num();
	{
		zxDict a, b;
		a.Set("classname", "light");
		b.Set("CLASSNAME", "light");
		b.Set("name", "Light");
		EXPECT_EQ(&a.GetKeyVal(0)->GetKey(), &b.GetKeyVal(0)->GetKey());
		EXPECT_EQ(&a.GetKeyVal(0)->GetValue(), &b.GetKeyVal(0)->GetValue());
		// keys fold case, values keep it
		EXPECT_STREQ(b.GetKeyVal(0)->GetKey().c_str(), "classname");
		EXPECT_NE(&b.GetKeyVal(1)->GetValue(), &a.GetKeyVal(0)->GetValue());
		// The three Set calls leave two keys, classname and name, and two values, light and Light.
		EXPECT_EQ(zxDict::globalKeys.Num(), keysBefore + 2);
		EXPECT_EQ(zxDict::globalValues.Num(), valuesBefore + 2);

		// setting the same value again neither adds nor loses a pooled string
		const zxStr *light = &a.GetKeyVal(0)->GetValue();
		a.Set("classname", "light");
		EXPECT_EQ(&a.GetKeyVal(0)->GetValue(), light);
		EXPECT_EQ(zxDict::globalValues.Num(), valuesBefore + 2);
	}
	// Both dictionaries are gone, and with them the last users of the strings they added.
	EXPECT_EQ(zxDict::globalKeys.Num(), keysBefore);
	EXPECT_EQ(zxDict::globalValues.Num(), valuesBefore);
}

TEST_F(DictTest, MovingTakesThePairsAndAGrowingListKeepsThemAll) {
	const int valuesBefore = zxDict::globalValues.Num();
	{
		zxDict a;
		a.Set("move_key", "move_value_1");
		zxDict b(std::move(a));
		EXPECT_EQ(a.GetNumKeyVals(), 0);
		EXPECT_STREQ(b.GetString("move_key"), "move_value_1");
		zxDict c;
		c.Set("other", "move_value_2");
		c = std::move(b);
		EXPECT_STREQ(c.GetString("move_key"), "move_value_1");
		EXPECT_EQ(c.FindKey("other"), nullptr);
		// Only move_value_1 is left: move_value_2 lost its one user when c took over the pairs of
		// b.
		EXPECT_EQ(zxDict::globalValues.Num(), valuesBefore + 1);
		// Growing a list moves its dictionaries into the new storage.
		zxList<zxDict> list;
		// Growing in steps of one makes the list change its storage often during the 40 appends.
		list.SetGranularity(1);
		for (int i = 0; i < 40; i++) {
			zxDict d;
			d.Set("n", va("move_list_%d", i));
			list.Append(d);
		}
		for (int i = 0; i < 40; i++) {
			EXPECT_STREQ(list[i].GetString("n"), va("move_list_%d", i));
			EXPECT_STREQ(list[i].GetString("N"), va("move_list_%d", i));
		}
		// 40 list values plus move_value_1, still held by c. Each temporary d shared its string
		// with the copy in the list, so its end removed nothing.
		EXPECT_EQ(zxDict::globalValues.Num(), valuesBefore + 41);
	}
	EXPECT_EQ(zxDict::globalValues.Num(), valuesBefore);
}

// Spelling belongs to the pooled key, not to the dictionary. This needs a global pool in which no
// live dictionary already holds the key "origin" in some other letter case.
TEST_F(DictTest, KeyReadsBackInTheCaseFirstPooled) {
	{
		zxDict a;
		a.Set("Origin", "0 0 0");
		zxDict b;
		b.Set("origin", "1 1 1");
		EXPECT_STREQ(b.GetKeyVal(0)->GetKey().c_str(), "Origin");
		EXPECT_STREQ(b.FindKey("ORIGIN")->GetKey().c_str(), "Origin");
	}
	// The block ended both uses of "Origin", so the text is pooled afresh, in the spelling given
	// now.
	zxDict c;
	c.Set("origin", "1 1 1");
	EXPECT_STREQ(c.GetKeyVal(0)->GetKey().c_str(), "origin");
}

TEST_F(DictTest, TwoPoolsSideBySideExchangeOnlyText) {
	zxStrPool engine, game;
	engine.SetCaseSensitive(false);
	game.SetCaseSensitive(false);

	const zxPoolStr *e = engine.AllocString("Model");
	// Copying a string of another pool makes a separate string here from its text; copying one of
	// the pool's own, as below, just adds a user.
	const zxPoolStr *g = game.CopyString(e);
	EXPECT_NE(e, g);
	EXPECT_EQ(g->GetPool(), &game);
	EXPECT_STREQ(g->c_str(), "Model");
	// the same pool hands out the same string
	EXPECT_EQ(game.CopyString(g), g);
	EXPECT_EQ(game.AllocString("MODEL"), g);

	engine.FreeString(e);
	EXPECT_EQ(engine.Num(), 0);
	EXPECT_EQ(game.Num(), 1);
	EXPECT_STREQ(g->c_str(), "Model");
	// releasing a string in a pool it does not belong to changes nothing
	const zxPoolStr *e2 = engine.AllocString("other");
	game.FreeString(e2);
	EXPECT_EQ(engine.Num(), 1);
	engine.FreeString(e2);

	// Three releases match three uses: the copy of e, the copy of g and the allocation of "MODEL".
	// One fewer would leave the string in the pool.
	for (int i = 0; i < 3; i++) {
		game.FreeString(g);
	}
	EXPECT_EQ(game.Num(), 0);
	engine.Clear();
	game.Clear();
}

TEST_F(DictTest, ReleasingAPooledStringKeepsTheOthersFindable) {
	zxStrPool pool;
	std::vector<const zxPoolStr *> strs;
	for (int i = 0; i < 40; i++) {
		strs.push_back(pool.AllocString(va("s%d", i)));
	}
	// Releases 0, 3, 6 up to 39, which is 14 of the 40 strings, each with a single user.
	for (int i = 0; i < 40; i += 3) {
		pool.FreeString(strs[i]);
	}
	for (int i = 0; i < 40; i++) {
		if (i % 3) {
			// Getting the same pointer back proves that the string was found, not created again.
			// The allocation adds a user, which the next line takes back so that the count stays
			// at 26.
			EXPECT_EQ(pool.AllocString(va("s%d", i)), strs[i]) << i;
			pool.FreeString(strs[i]);
		}
	}
	EXPECT_EQ(pool.Num(), 40 - 14);
	pool.Clear();
	EXPECT_EQ(pool.Num(), 0);
}

namespace {

// What the pool shows: its texts in list order, and its memory.
struct PoolState {
	std::vector<std::string> texts;
	size_t size;
	size_t allocated;
	bool operator==(const PoolState &o) const { return texts == o.texts && size == o.size && allocated == o.allocated; }
};

// The texts are copied, so a snapshot stays valid when the pool later frees or moves its strings.
PoolState State(const zxStrPool &pool) {
	PoolState state{ {}, pool.Size(), pool.Allocated() };
	for (int i = 0; i < pool.Num(); i++) {
		state.texts.push_back(pool[i]->c_str());
	}
	return state;
}

// The users of every string, first to last, counted by releasing them all.
std::vector<int> DrainUsers(zxStrPool &pool) {
	// Releases the string in slot 0 until the count drops, which marks its last user; the next
	// string then moves into slot 0. Two strings with 3 and 1 users give {3, 1}. The pointer is
	// dead after the final release and is not used again, and the pool ends up empty.
	std::vector<int> users;
	while (pool.Num() > 0) {
		const zxPoolStr *first = pool[0];
		const int before = pool.Num();
		int n = 0;
		while (pool.Num() == before) {
			pool.FreeString(first);
			n++;
		}
		users.push_back(n);
	}
	return users;
}

// Texts that the library's sum hash crowds together (5000 of them share 1268 sums).
std::string NearText(int i) {
	// The first three numbers determine i, so each index has its own text: 1234 gives "light_43 12
	// 2", from last digit 4, tens digit 3, 12 hundreds and 1234 % 7 = 2.
	return va("light_%d%d %d %d", i % 10, (i / 10) % 10, i / 100, i % 7);
}

} // namespace

TEST_F(DictTest, ManyNearIdenticalTextsStayOneEachAndFindable) {
	zxStrPool pool;
	pool.SetCaseSensitive(false);
	const int n = 5000;
	std::vector<const zxPoolStr *> strs;
	for (int i = 0; i < n; i++) {
		strs.push_back(pool.AllocString(NearText(i).c_str()));
	}
	ASSERT_EQ(pool.Num(), n);
	for (int i = 0; i < n; i++) {
		// Strings are listed in the order in which they were first allocated.
		ASSERT_EQ(pool[i], strs[i]) << i;
		// the comparison of the pool decides, so another letter case is the same text
		std::string upper = NearText(i);
		upper[0] = 'L';
		ASSERT_EQ(pool.AllocString(upper.c_str()), strs[i]) << i;
		pool.FreeString(strs[i]);
	}
	for (int i = 0; i < n; i += 3) {
		pool.FreeString(strs[i]);
	}
	// Indices 0, 3, 6 and so on are gone: (5000 + 2) / 3 = 1667 released, 3333 left.
	EXPECT_EQ(pool.Num(), n - (n + 2) / 3);
	// The gaps close without reordering, so slot counts the survivors: slot 0 holds strs[1], slot
	// 1 holds strs[2], slot 2 holds strs[4].
	for (int i = 0, slot = 0; i < n; i++) {
		if (i % 3) {
			ASSERT_EQ(pool[slot++], strs[i]);
			ASSERT_EQ(pool.AllocString(NearText(i).c_str()), strs[i]) << i;
		}
	}
	// Text 0 had lost its one user, so this allocation creates it again and the count rises by
	// one.
	EXPECT_STREQ(pool.AllocString(NearText(0).c_str())->c_str(), NearText(0).c_str());
	EXPECT_EQ(pool.Num(), n - (n + 2) / 3 + 1);
	// The survivors still have users, two each after the loop above; Clear drops them regardless.
	pool.Clear();
}

// Releasing a batch at once leaves what releasing its strings one by one leaves: the same
// texts in the same order, the same memory, the same users, and later texts go last.
TEST_F(DictTest, FreeingManyAtOnceLeavesThePoolOneByOneFreeingLeaves) {
	struct Case {
		const char *name;
		int texts;   // distinct texts
		int allocs;  // allocations, cycling over the texts
		int release; // every release-th allocation is given back
	};
	// With 40 texts and every second allocation released, an even text loses all its users and an
	// odd one none, so 20 strings go. With 3000 texts and every third, 1000 go. With 50 texts of
	// four users each, uses lie 50 allocations apart, so releasing every seventh takes at most one
	// user from a text.
	const Case cases[] = {
		{ "small pool, some strings lose their last user", 40, 100, 2 },
		{ "grown pool", 3000, 7000, 3 },
		{ "everything released", 1500, 3000, 1 },
		{ "no string loses its last user", 50, 200, 7 },
	};
	for (const Case &c : cases) {
		zxStrPool one, many, other;
		std::vector<const zxPoolStr *> fromOne, fromMany;
		// Both pools see the same allocations in the same order, so any later difference comes
		// from the way of releasing.
		for (int i = 0; i < c.allocs; i++) {
			const std::string text = NearText(i % c.texts);
			fromOne.push_back(one.AllocString(text.c_str()));
			fromMany.push_back(many.AllocString(text.c_str()));
		}
		std::vector<const zxPoolStr *> batch;
		for (int i = 0; i < c.allocs; i += c.release) {
			one.FreeString(fromOne[i]);
			// A pointer may appear in the batch several times, once for each use given back: in
			// the first case text 0 goes in for allocations 0, 40 and 80. The batch must count
			// these, not treat them as one.
			batch.push_back(fromMany[i]);
		}
		// strings of no pool or another pool are left alone by both
		const zxPoolStr *foreign = other.AllocString("foreign");
		one.FreeString(nullptr);
		one.FreeString(foreign);
		batch.push_back(nullptr);
		batch.push_back(foreign);
		many.FreeStrings(batch.data(), static_cast<int>(batch.size()));

		EXPECT_TRUE(State(one) == State(many)) << c.name;
		EXPECT_EQ(other.Num(), 1) << c.name;
		const zxPoolStr *added = one.AllocString("added last");
		EXPECT_EQ(one[one.Num() - 1], added) << c.name;
		EXPECT_EQ(many[many.Num() - 1], many.AllocString("added last")) << c.name;
		// Finds each remaining string by its text. This adds one user to it in both pools alike,
		// so the user counts compared next stay comparable.
		for (int i = 0; i < many.Num(); i++) {
			ASSERT_EQ(many.AllocString(many[i]->c_str()), many[i]) << c.name;
			ASSERT_EQ(one.AllocString(one[i]->c_str()), one[i]) << c.name;
		}
		// User counts don't show in the list or the memory figures; a wrong one surfaces here.
		// This also empties both pools.
		EXPECT_EQ(DrainUsers(one), DrainUsers(many)) << c.name;
		other.Clear();
	}
}

TEST_F(DictTest, ClearManyReleasesWhatClearingEachWould) {
	// Shares its key "name" and both its values with the dictionaries cleared below, so the batch
	// must leave strings that still have a user outside it.
	zxDict kept;
	kept.Set("name", "clear_many_4");
	kept.Set("clear_many_key", "light");
	// Mixes the kinds of sharing: "light" is used by 20 of the 30 dictionaries, each name value by
	// one of them, and the four numbered keys by seven or eight each.
	auto build = [](std::vector<zxDict> &dicts) {
		dicts.resize(30);
		for (int i = 0; i < 30; i++) {
			dicts[i].Set("classname", i % 3 ? "light" : "clear_many_speaker");
			dicts[i].Set("name", va("clear_many_%d", i));
			dicts[i].Set(va("clear_many_key%d", i % 4), va("%d 0 0", i % 7));
		}
	};
	const PoolState keysBefore = State(zxDict::globalKeys);
	const PoolState valuesBefore = State(zxDict::globalValues);

	std::vector<zxDict> each;
	build(each);
	for (zxDict &d : each) {
		d.Clear();
	}
	// The first build has already grown the storage, so the second round can be held to the same
	// memory figures as well as the same texts.
	const PoolState keysEach = State(zxDict::globalKeys);
	const PoolState valuesEach = State(zxDict::globalValues);

	std::vector<zxDict> all;
	build(all);
	std::vector<zxDict *> ptrs;
	for (zxDict &d : all) {
		// The pointers stay good because the vector got its final size in build and isn't resized
		// again.
		ptrs.push_back(&d);
	}
	zxDict::ClearMany(ptrs.data(), static_cast<int>(ptrs.size()));
	EXPECT_TRUE(State(zxDict::globalKeys) == keysEach);
	EXPECT_TRUE(State(zxDict::globalValues) == valuesEach);
	// the same texts as before (the storage may have grown meanwhile)
	EXPECT_EQ(keysEach.texts, keysBefore.texts);
	EXPECT_EQ(valuesEach.texts, valuesBefore.texts);
	EXPECT_STREQ(kept.GetString("name"), "clear_many_4");

	// the cleared dictionaries are empty and usable
	for (zxDict &d : all) {
		EXPECT_EQ(d.GetNumKeyVals(), 0);
		EXPECT_EQ(d.FindKey("name"), nullptr);
	}
	all[0].Set("name", "again");
	EXPECT_STREQ(all[0].GetString("NAME"), "again");
	// With a count of zero the pointers are ignored: the first one leads to all[0], which keeps
	// its pair.
	zxDict::ClearMany(ptrs.data(), 0);
	EXPECT_EQ(all[0].GetNumKeyVals(), 1);
}

// Copy construction, Copy and SetDefaults take the text and pool it again in the engine's pools. A
// transfer would hand over the pointers themselves, so it is refused.
TEST_F(DictTest, ForeignPairsArePooledAgainOrRefused) {
	ForeignDict foreign({ { "model", "m.lwo" }, { "name", "n" } });
	const zxStrPool *gameKeys = &foreign.keys;
	ASSERT_EQ(View(foreign.dict, 0).key->GetPool(), gameKeys);

	zxDict copied(foreign.dict);
	zxDict merged;
	// An existing "model" sends Copy through both of its paths: it replaces this value and appends
	// "name".
	merged.Set("model", "old");
	merged.Copy(foreign.dict);
	zxDict defaults;
	defaults.SetDefaults(&foreign.dict);
	for (const zxDict *d : { &copied, &merged, &defaults }) {
		ASSERT_EQ(d->GetNumKeyVals(), 2);
		for (int i = 0; i < 2; i++) {
			EXPECT_EQ(View(*d, i).key->GetPool(), &zxDict::globalKeys);
			EXPECT_EQ(View(*d, i).value->GetPool(), &zxDict::globalValues);
		}
		EXPECT_STREQ(d->GetString("model"), "m.lwo");
	}

	zxDict target;
	target.Set("kept", "1");
	// The test host turns a fatal error into an exception, which lets the test look at both
	// dictionaries afterwards.
	try {
		target.TransferKeyValues(foreign.dict);
		FAIL() << "expected a fatal error";
	} catch (const zxTestFatalError &e) {
		EXPECT_EQ(e.message, "zxDict::TransferKeyValues: can't transfer values across a DLL boundary");
	}
	// The refusal comes before anything changes. A completed transfer would have dropped "kept".
	EXPECT_EQ(Keys(target), "kept=1;");
	EXPECT_EQ(foreign.dict.GetNumKeyVals(), 2);
}

// ---------------------------------------------------------------------------------------
// Pairs
// ---------------------------------------------------------------------------------------

TEST_F(DictTest, SetKeepsPlaceDeleteAndSetAgainGoesLast) {
	zxDict d;
	d.Set("a", "1");
	d.Set("b", "2");
	d.Set("c", "3");
	// Matches "a" without regard to case and replaces the value in place; the key keeps its first
	// spelling.
	d.Set("A", "4");
	EXPECT_EQ(Keys(d), "a=4;b=2;c=3;");
	// Removing b shifts c from index 2 to 1, and look-ups must follow the shift. The two calls
	// after this one match nothing and change nothing.
	d.Delete("B");
	d.Delete("missing");
	d.Delete("");
	EXPECT_EQ(Keys(d), "a=4;c=3;");
	EXPECT_EQ(d.FindKeyIndex("c"), 1);
	d.Set("b", "5");
	EXPECT_EQ(Keys(d), "a=4;c=3;b=5;");
	EXPECT_EQ(d.FindKeyIndex("B"), 2);
	EXPECT_EQ(d.GetKeyVal(3), nullptr);
	EXPECT_EQ(d.GetKeyVal(-1), nullptr);
}

TEST_F(DictTest, EmptyKeysAreNeverStoredOrFound) {
	zxDict d;
	d.Set("", "x");
	d.Set(nullptr, "x");
	EXPECT_EQ(d.GetNumKeyVals(), 0);
	// Set drops an empty or null key silently, whereas the look-ups below warn once per call.
	EXPECT_TRUE(TestCommon().dwarnings.empty());
	EXPECT_TRUE(TestCommon().printed.empty());

	d.Set("first", "1");
	// an empty key must not name the first pair
	EXPECT_EQ(d.FindKeyIndex(""), -1);
	EXPECT_EQ(d.FindKeyIndex(nullptr), -1);
	EXPECT_EQ(d.FindKey(""), nullptr);
	EXPECT_EQ(d.FindKey(nullptr), nullptr);
	EXPECT_EQ(TestCommon().dwarnings,
	          (std::vector<std::string>{ "zxDict::FindKeyIndex: empty key", "zxDict::FindKeyIndex: empty key",
	                                     "zxDict::FindKey: empty key", "zxDict::FindKey: empty key" }));
}

// Keys are stored as "Key", deleted as "key" and asked for as "KEY", so each step depends on case
// folding in the look-up.
TEST_F(DictTest, ManyKeysStayFindableThroughGrowthAndDeletes) {
	zxDict d;
	for (int i = 0; i < 500; i++) {
		d.Set(va("Key%d", i), va("%d", i));
	}
	for (int i = 0; i < 500; i += 2) {
		d.Delete(va("key%d", i));
	}
	ASSERT_EQ(d.GetNumKeyVals(), 250);
	for (int i = 0; i < 500; i++) {
		const int index = d.FindKeyIndex(va("KEY%d", i));
		if (i % 2) {
			// With the even keys gone, an odd key i has i / 2 odd keys before it: KEY7 follows 1,
			// 3 and 5 and sits at index 3.
			ASSERT_EQ(index, i / 2) << i;
			EXPECT_EQ(d.GetInt(va("key%d", i)), i);
		} else {
			ASSERT_EQ(index, -1) << i;
		}
	}
}

// Look-ups settle most candidates on their length and last character before comparing them:
// that shortcut must fold exactly the letters Icmp folds.
TEST_F(DictTest, KeysEqualOnlyAsIcmpTellsThem) {
	// '[' and '{' are 0x5B and 0x7B, which differ in bit 0x20 just as 'A' and 'a' do, yet they are
	// not letters. The same holds for '@' and '`', ']' and '}', and the bytes 0xC9 and 0xE9.
	// Folding by that bit alone would wrongly match them.
	const struct {
		const char *stored;
		const char *asked;
		bool found;
	} cases[] = {
		{ "item_A", "item_a", true },
		{ "item_z", "ITEM_Z", true },
		{ "item_[", "item_{", false },
		{ "item_@", "item_`", false },
		{ "item_\xc9", "item_\xe9", false },
		{ "item_1", "item_2", false },
		{ "A", "a", true },
		{ "ab", "abc", false },
		{ "ab", "a", false },
		{ "^x", "^X", true },
		{ "x_]", "X_}", false },
		{ "Key7", "kEY7", true },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.stored) + " / " + c.asked);
		zxDict d;
		// Takes index 0, so a hit must report index 1 and can't be mistaken for a default of zero.
		d.Set("other", "o");
		d.Set(c.stored, "v");
		EXPECT_EQ(d.FindKey(c.asked) != nullptr, c.found);
		EXPECT_EQ(d.FindKeyIndex(c.asked), c.found ? 1 : -1);
		// Holds the table itself to Icmp, so the expected results can't drift from the rule they
		// stand for.
		EXPECT_EQ(zxStr::Icmp(c.stored, c.asked) == 0, c.found);
	}
}

TEST_F(DictTest, CopyMergesAssignmentCopiesExactly) {
	zxDict a;
	a.Set("x", "1");
	a.Set("y", "2");
	zxDict b;
	b.Set("z", "3");
	b.Set("X", "9");
	// b holds z=3 and X=9. The copy finds x there and replaces its value at index 1, then appends
	// y.
	b.Copy(a);
	// X keeps its place; its key reads as first pooled
	EXPECT_EQ(Keys(b), "z=3;x=1;y=2;");
	b.Copy(b);
	EXPECT_EQ(Keys(b), "z=3;x=1;y=2;");

	zxDict c;
	c.Set("old", "0");
	c = b;
	EXPECT_EQ(Keys(c), "z=3;x=1;y=2;");
	EXPECT_EQ(c.FindKeyIndex("X"), 1);
	const zxDict &self = c;
	// Assigning a dictionary to itself must not release the pairs before they are read.
	c = self;
	EXPECT_EQ(Keys(c), "z=3;x=1;y=2;");

	zxDict empty;
	zxDict d(empty);
	EXPECT_EQ(d.GetNumKeyVals(), 0);
	// A copy made from an empty dictionary still has to index the first pair it is given.
	d.Set("k", "v");
	EXPECT_STREQ(d.GetString("K"), "v");

	zxDict defaults;
	defaults.Set("y", "keep");
	// Adds just the missing keys, in the order of b: y is present and keeps its value, then z and
	// x go to the end.
	defaults.SetDefaults(&b);
	EXPECT_EQ(Keys(defaults), "y=keep;z=3;x=1;");
}

TEST_F(DictTest, TransferMovesReferencesAndEmptiesTheSource) {
	zxDict src;
	src.Set("a", "1");
	src.Set("b", "2");
	const zxStr *key = &src.GetKeyVal(0)->GetKey();
	// Counted before dst gets its "gone" key. The transfer releases that key and pools nothing
	// new, so the count must come back to this number.
	const int keys = zxDict::globalKeys.Num();
	zxDict dst;
	dst.Set("gone", "x");
	dst.TransferKeyValues(src);
	EXPECT_EQ(Keys(dst), "a=1;b=2;");
	// The same string object, not an equal one: the reference moved over without a new allocation.
	EXPECT_EQ(&dst.GetKeyVal(0)->GetKey(), key);
	EXPECT_EQ(dst.FindKeyIndex("B"), 1);
	EXPECT_EQ(src.GetNumKeyVals(), 0);
	EXPECT_EQ(src.FindKey("a"), nullptr);
	EXPECT_EQ(zxDict::globalKeys.Num(), keys);
	dst.TransferKeyValues(dst);
	EXPECT_EQ(Keys(dst), "a=1;b=2;");
	// the emptied source is usable again
	src.Set("c", "3");
	EXPECT_EQ(Keys(src), "c=3;");
}

TEST_F(DictTest, MatchPrefixAndRandomPrefix) {
	zxDict d;
	d.Set("snd_a", "1");
	d.Set("model", "2");
	d.Set("SND_b", "3");
	std::string seen;
	// Passing the previous match continues the search after it; null ends the loop. The prefix
	// ignores case, so "SND_b" is found too.
	for (const zxKeyValue *kv = d.MatchPrefix("snd_"); kv; kv = d.MatchPrefix("snd_", kv)) {
		seen += kv->GetValue().c_str();
	}
	EXPECT_EQ(seen, "13");
	seen.clear();
	for (const zxKeyValue *kv = d.MatchPrefix(""); kv; kv = d.MatchPrefix("", kv)) {
		seen += kv->GetValue().c_str();
	}
	EXPECT_EQ(seen, "123");
	// a last match that is none of the pairs starts the search at the second pair
	zxDict other;
	other.Set("snd_a", "1");
	const zxKeyValue *foreign = other.GetKeyVal(0);
	// Starting at the second pair skips snd_a; "model" doesn't match, which leaves index 2.
	EXPECT_EQ(d.MatchPrefix("snd_", foreign), d.GetKeyVal(2));
	EXPECT_EQ(d.MatchPrefix("", foreign), d.GetKeyVal(1));
	EXPECT_EQ(zxDict().MatchPrefix("", foreign), nullptr);

	zxDict many;
	for (int i = 0; i < 3000; i++) {
		many.Set(va("p%04d", i), va("%d", i));
	}
	many.Set("other", "x");
	for (int seed : { 0, 1, 12345, 0x3C6EF35F }) {
		zxRandom random;
		random.SetSeed(seed);
		// One step of the generator, worked out in unsigned arithmetic so that overflow wraps.
		// Seed 1 gives 69070; its low 15 bits are 3534, and 3534 % 2048 = 1486, so the value
		// "1486" is expected.
		const unsigned next = (unsigned)seed * 69069u + 1u;
		// The choice falls among the first 2048 matches, so the last 952 of the 3000 are out of
		// reach. Each value equals the position of its pair, which makes the pick readable.
		const int expected = (int)(next & 0x7FFF) % 2048;
		EXPECT_STREQ(many.RandomPrefix("P", random), va("%d", expected)) << seed;
		EXPECT_EQ(random.GetSeed(), (int)next);
	}
	zxRandom random;
	random.SetSeed(7);
	EXPECT_STREQ(many.RandomPrefix("none", random), "");
	// Without a match the generator isn't advanced, so the seed is unchanged.
	EXPECT_EQ(random.GetSeed(), 7);
}

// ---------------------------------------------------------------------------------------
// Typed values
// ---------------------------------------------------------------------------------------

TEST_F(DictTest, TypedGettersParseTheTextOrTheDefault) {
	zxDict d;
	d.Set("v4", "1 2");
	d.Set("int", "12abc");
	d.Set("two", "2");
	d.Set("word", "abc");
	d.Set("f", "-2.5e1x");
	d.Set("ang", "10 20");

	zxVec4 v4;
	EXPECT_TRUE(d.GetVec4("V4", nullptr, v4));
	// Components missing from the text read as zero.
	EXPECT_EQ(v4, zxVec4(1, 2, 0, 0));
	zxMat3 m;
	EXPECT_FALSE(d.GetMatrix("absent", nullptr, m));
	EXPECT_EQ(m, mat3_identity);
	// Number parsing stops at the first character that doesn't fit: "12abc" gives 12, "-2.5e1x"
	// gives -25, and "abc" gives 0, which is also why it reads as false.
	EXPECT_EQ(d.GetInt("int"), 12);
	EXPECT_TRUE(d.GetBool("two"));
	EXPECT_FALSE(d.GetBool("word"));
	EXPECT_FLOAT_EQ(d.GetFloat("f"), -25.0f);
	EXPECT_EQ(d.GetFloat("word"), 0.0f);
	EXPECT_EQ(d.GetAngles("ang"), zxAngles(10, 20, 0));
	EXPECT_EQ(d.GetVector("absent", "4 5 6"), zxVec3(4, 5, 6));
	EXPECT_EQ(d.GetVec2("absent"), zxVec2(0, 0));
	EXPECT_EQ(d.GetInt("absent", "7"), 7);
	EXPECT_STREQ(d.GetString("absent"), "");
	EXPECT_STREQ(d.GetString("absent", "dflt"), "dflt");
	const char *s = nullptr;
	// The return value tells whether the key exists. The output is set either way, to the stored
	// value or to the default.
	EXPECT_TRUE(d.GetString("word", "x", &s));
	EXPECT_STREQ(s, "abc");
	zxStr str;
	EXPECT_FALSE(d.GetString("absent", "x", str));
	EXPECT_STREQ(str.c_str(), "x");
	int i = 0;
	EXPECT_FALSE(d.GetInt("absent", "3", i));
	EXPECT_EQ(i, 3);
}

TEST_F(DictTest, TypedSettersWriteTextTheGettersRead) {
	zxDict d;
	d.SetFloat("f", 1.5f);
	d.SetInt("i", -42);
	d.SetBool("b", true);
	d.SetVector("v", zxVec3(1, 2.5f, -3));
	d.SetVec4("v4", zxVec4(1, 2, 3, 4));
	d.SetAngles("a", zxAngles(90, 180, 0));
	d.SetMatrix("m", zxMat3(0, 1, 0, -1, 0, 0, 0, 0, 1));
	EXPECT_STREQ(d.GetString("f"), "1.500000");
	EXPECT_STREQ(d.GetString("i"), "-42");
	EXPECT_STREQ(d.GetString("b"), "1");
	// vectors go out with at most two decimals
	EXPECT_STREQ(d.GetString("v"), "1 2.5 -3");
	d.SetVec2("v2", zxVec2(0.3333f, -1));
	EXPECT_STREQ(d.GetString("v2"), "0.33 -1");
	EXPECT_STREQ(d.GetString("v4"), "1 2 3 4");
	// These come back exactly because no component needs more than two decimals; 0.3333 above
	// would read back as 0.33.
	EXPECT_EQ(d.GetVector("v"), zxVec3(1, 2.5f, -3));
	EXPECT_EQ(d.GetVec4("v4"), zxVec4(1, 2, 3, 4));
	EXPECT_EQ(d.GetAngles("a"), zxAngles(90, 180, 0));
	EXPECT_EQ(d.GetMatrix("m"), zxMat3(0, 1, 0, -1, 0, 0, 0, 0, 1));
}

// ---------------------------------------------------------------------------------------
// Checksum, printing, memory
// ---------------------------------------------------------------------------------------

TEST_F(DictTest, ChecksumIgnoresOrderButSeesText) {
	zxDict a, b;
	a.Set("alpha", "1");
	a.Set("beta", "2");
	a.Set("gamma", "3");
	b.Set("gamma", "3");
	b.Set("alpha", "1");
	b.Set("beta", "2");
	EXPECT_EQ(a.Checksum(), b.Checksum());
	EXPECT_EQ(zxDict().Checksum(), 0);

	// CRC-32 of the key and value bytes in key order
	const std::string bytes = "alpha1beta2gamma3";
	// The bytes are joined without separators or terminators. Sorting the keys first is what makes
	// the insertion order irrelevant.
	EXPECT_EQ((unsigned)a.Checksum(), CRC32_BlockChecksum(bytes.data(), (int)bytes.size()));

	// The two dictionaries now differ just in the letter case of one value, which must still
	// change the checksum.
	b.Set("beta", "B");
	zxDict c(a);
	c.Set("beta", "b");
	EXPECT_NE(b.Checksum(), c.Checksum());
}

TEST_F(DictTest, PrintCompareAndMemory) {
	zxDict a, b;
	a.Set("k1", "v");
	a.Set("k2", "x");
	b.Set("k1", "V");
	a.Print();
	a.CompareArgs(b);
	EXPECT_EQ(TestCommon().printed, "k1 = v\nk2 = x\n"
	                                "Key 'k1' has different values on dicts. this->key is 'v', other->key is 'V'\n"
	                                "Key 'k2' (value 'x') does not exist on compared dict.\n");

	zxDict empty;
	// The look-up index is counted even with no pairs: 128 buckets and 16 index entries of 4 bytes
	// each, 576 bytes in all.
	EXPECT_EQ(empty.Allocated(), (128u + 16u) * 4u);
	zxDict one;
	one.Set("k", "v");
	// The first pair reserves list room for 16. Added to that are the index, one more pair size
	// and the two pooled strings.
	EXPECT_EQ(one.Allocated(), 16 * sizeof(zxKeyValue) + (128u + 16u) * 4u + sizeof(zxKeyValue) + 2 * sizeof(zxPoolStr));
	EXPECT_EQ(one.Size(), sizeof(zxDict) + one.Allocated());

	// an empty dictionary asked for another bucket count keeps an index of 16
	zxDict sized;
	sized.SetHashSize(64);
	EXPECT_EQ(sized.Allocated(), (64u + 16u) * 4u);
	sized.Set("k", "v");
	EXPECT_STREQ(sized.GetString("K"), "v");
}

TEST_F(DictTest, ConsoleListsAreSortedAndCounted) {
	zxDict d;
	d.Set("zz_list_b", "Q2");
	d.Set("ZZ_LIST_A", "q1");
	d.Set("zz_list_c", "q3");
	zxCmdArgs args;
	zxDict::ListKeys_f(args);
	const std::string keys = TestCommon().printed;
	const size_t a = keys.find("ZZ_LIST_A\n"), b = keys.find("zz_list_b\n"), c = keys.find("zz_list_c\n");
	// Testing c alone is enough: if a or b were missing it would be npos, the largest size_t, and
	// fail one of the comparisons below.
	ASSERT_NE(c, std::string::npos);
	EXPECT_LT(a, b);
	EXPECT_LT(b, c);
	EXPECT_NE(keys.find(va("%5d keys\n", zxDict::globalKeys.Num())), std::string::npos);

	TestCommon().Reset();
	zxDict::ListValues_f(args);
	EXPECT_NE(TestCommon().printed.find(va("%5d values\n", zxDict::globalValues.Num())), std::string::npos);

	TestCommon().Reset();
	zxDict::ShowMemoryUsage_f(args);
	EXPECT_EQ(TestCommon().printed,
	          std::string(va("%5zd KB in %d keys\n", zxDict::globalKeys.Size() / 1024, zxDict::globalKeys.Num())) +
	              va("%5zd KB in %d values\n", zxDict::globalValues.Size() / 1024, zxDict::globalValues.Num()));
}

// ---------------------------------------------------------------------------------------
// File form
// ---------------------------------------------------------------------------------------

namespace {

std::string WriteToString(const zxDict &d) {
	zxTestMemoryFile f;
	d.WriteToFileHandle(&f);
	return f.Contents();
}

std::unique_ptr<zxTestMemoryFile> ReaderOf(const std::string &bytes) {
	return std::make_unique<zxTestMemoryFile>("reader", bytes);
}

// Literal bytes, embedded zeros included.
#define BYTES(lit) std::string(lit, sizeof(lit) - 1)

// Builds the file form by hand: a four-byte count in the byte order of the machine running the
// test, then the raw strings. The count need not agree with the body, which the malformed cases
// use.
std::string FileOf(int count, const std::string &body) {
	std::string s(4, '\0');
	memcpy(&s[0], &count, 4);
	return s + body;
}

} // namespace

TEST_F(DictTest, FileFormRoundTrip) {
	zxDict d;
	d.Set("classname", "info_player_start");
	d.Set("origin", "1 2 3");
	d.Set("empty", "");
	const std::string bytes = WriteToString(d);
	// After the count, each key and each value ends in a zero byte, so an empty value is just its
	// terminator. The literal is split before "1 2 3" because "\01" would be read as one octal
	// escape.
	EXPECT_EQ(bytes, FileOf(3, BYTES("classname\0info_player_start\0origin\0" "1 2 3\0empty\0\0")));

	auto f = ReaderOf(bytes);
	zxDict back;
	// Reading replaces the contents rather than merging, so this pair must be gone afterwards.
	back.Set("stale", "x");
	back.ReadFromFileHandle(f.get());
	EXPECT_EQ(Keys(back), Keys(d));

	// a count below one is an empty dictionary; an empty key is skipped, a repeat keeps the last
	auto none = ReaderOf(FileOf(-5, "junk"));
	back.ReadFromFileHandle(none.get());
	EXPECT_EQ(back.GetNumKeyVals(), 0);
	// The three pairs are a=1, an empty key with 2, and A=3. The skipped pair still counts towards
	// the three, and A replaces the value of a.
	auto dup = ReaderOf(FileOf(3, BYTES("a\0" "1\0\0" "2\0A\0" "3\0")));
	back.ReadFromFileHandle(dup.get());
	EXPECT_EQ(Keys(back), "a=3;");
}

// The writer is stricter than the reader by one character: 1022 is the longest string written,
// while 1023 is still accepted when read.
TEST_F(DictTest, FileStringLimits) {
	zxDict d;
	d.Set("k", std::string(1022, 'v').c_str());
	const std::string bytes = WriteToString(d);
	auto f = ReaderOf(bytes);
	zxDict back;
	back.ReadFromFileHandle(f.get());
	EXPECT_EQ(strlen(back.GetString("k")), 1022u);

	// too long: refused before a single byte is written
	d.Set("a", "ok");
	d.Set("k", std::string(1023, 'v').c_str());
	zxTestMemoryFile out;
	EXPECT_THROW(d.WriteToFileHandle(&out), zxException);
	EXPECT_EQ(TestCommon().errors.back(), "zxDict::WriteToFileHandle: bad string");
	EXPECT_TRUE(out.Contents().empty());

	// 1023 characters read back, 1024 without a terminator do not
	auto max = ReaderOf(FileOf(1, "k" + std::string(1, '\0') + std::string(1023, 'x') + std::string(1, '\0')));
	back.ReadFromFileHandle(max.get());
	EXPECT_EQ(strlen(back.GetString("k")), 1023u);
	auto over = ReaderOf(FileOf(1, "k" + std::string(1, '\0') + std::string(1024, 'x') + std::string(1, '\0')));
	EXPECT_THROW(back.ReadFromFileHandle(over.get()), zxException);
	EXPECT_EQ(TestCommon().errors.back(), "zxDict::ReadFromFileHandle: bad string");
	// The failed read also discards the pair from the read before it; no partial result stays
	// behind.
	EXPECT_EQ(back.GetNumKeyVals(), 0);
}

TEST_F(DictTest, TruncatedFilesFailCleanly) {
	zxDict d;
	d.Set("key", "value");
	d.Set("second", "2");
	const std::string bytes = WriteToString(d);
	// The file is 23 bytes long. Cuts 0 to 3 fall inside the count and fail as a bad count; from 4
	// on a string is missing or lacks its terminator. Cut 22 loses just the final zero byte.
	for (size_t cut = 0; cut < bytes.size(); cut++) {
		auto f = ReaderOf(bytes.substr(0, cut));
		zxDict back;
		back.Set("stale", "x");
		EXPECT_THROW(back.ReadFromFileHandle(f.get()), zxException) << "cut at " << cut;
		EXPECT_EQ(back.GetNumKeyVals(), 0) << "cut at " << cut;
	}
	EXPECT_EQ(TestCommon().errors.front(), "zxDict::ReadFromFileHandle: bad count");
	EXPECT_EQ(TestCommon().errors.back(), "zxDict::ReadFromFileHandle: bad string");

	// a count far beyond what the file holds stops at the file's end
	auto huge = ReaderOf(FileOf(0x7fffffff, BYTES("a\0" "1\0")));
	zxDict back;
	EXPECT_THROW(back.ReadFromFileHandle(huge.get()), zxException);
	EXPECT_EQ(huge->Tell(), huge->Length());
}

// ---------------------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------------------

namespace {

// Adjacent strings stay apart, as every reader of pairs asks of its parser.
bool ParseText(zxDict &d, const char *text, int flags = 0) {
	zxParser parser(text, (int)strlen(text), "dict", flags | LEXFL_NOSTRINGCONCAT);
	return d.Parse(parser);
}

} // namespace

TEST_F(DictTest, ParseReadsQuotedPairs) {
	zxDict d;
	// A key has to be quoted, but a value may be a bare token such as 5. The pair with the empty
	// key is read and dropped without a message.
	EXPECT_TRUE(ParseText(d, "{ \"classname\" \"light\"\n \"origin\" \"1 2 3\" \"n\" 5 \"\" \"skipped\" }"));
	EXPECT_EQ(Keys(d), "classname=light;origin=1 2 3;n=5;");
	EXPECT_TRUE(TestCommon().warnings.empty());
	EXPECT_TRUE(TestCommon().dwarnings.empty());
}

TEST_F(DictTest, ParseDuplicateKeepsLaterValueAndWarnsOnce) {
	zxDict d;
	// A false result here doesn't mean the pairs are unusable. The later value wins, the key keeps
	// its first spelling, and the warning names the repeated one.
	EXPECT_FALSE(ParseText(d, "{ \"a\" \"1\" \"A\" \"2\" }"));
	EXPECT_EQ(Keys(d), "a=2;");
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	EXPECT_NE(TestCommon().warnings[0].find("'A' already defined"), std::string::npos);
}

TEST_F(DictTest, ParseErrors) {
	struct Case {
		const char *text;
		const char *message;
		const char *pairs;
	};
	// In the first text the closing brace is taken as the value of a, so that pair is stored
	// before the text runs out. In the second no value follows, so nothing is stored.
	const Case cases[] = {
		{ "{ \"a\" }", "Unexpected end of file", "a=};" },
		{ "{ \"a\"", "Unexpected end of file", "" },
		{ "{ a \"1\" }", "Expected quoted string, but found 'a'", "" },
	};
	for (const Case &c : cases) {
		TestCommon().Reset();
		zxDict d;
		EXPECT_THROW(ParseText(d, c.text), zxException) << c.text;
		// Stops the test here, since back() on an empty vector is undefined behaviour.
		ASSERT_FALSE(TestCommon().errors.empty()) << c.text;
		EXPECT_NE(TestCommon().errors.back().find(c.message), std::string::npos) << TestCommon().errors.back();
		EXPECT_EQ(Keys(d), c.pairs) << c.text;
	}
	// with errors demoted to warnings the reader stops at the end instead of looping
	TestCommon().Reset();
	zxDict d;
	EXPECT_FALSE(ParseText(d, "{ \"a\" \"1\" \"b\"", LEXFL_NOFATALERRORS));
	// The complete pair stays; b never got a value and is left out.
	EXPECT_EQ(Keys(d), "a=1;");
	EXPECT_FALSE(TestCommon().warnings.empty());
}
