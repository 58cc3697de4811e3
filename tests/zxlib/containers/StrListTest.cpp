/*
 * Checks the sorting of zxStrList, by plain text and by path, both without regard to case. Make
 * builds a list from literals and Texts turns the result into standard strings, so a whole order
 * is compared in one step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/TestHost.h"
#include "zxlib/containers/StrList.h"

namespace {

zxStrList Make(const std::vector<const char *> &texts, int granularity = 16) {
	zxStrList list(granularity);
	for (const char *t : texts) {
		list.Append(t);
	}
	return list;
}

std::vector<std::string> Texts(const zxStrList &list) {
	std::vector<std::string> out;
	for (int i = 0; i < list.Num(); i++) {
		out.push_back(list[i].c_str());
	}
	return out;
}

} // namespace

TEST(zxStrList, SortIgnoresCase) {
	zxStrList list = Make({ "b", "A", "a", "C" });
	list.Sort();
	std::vector<std::string> t = Texts(list);
	ASSERT_EQ(t.size(), 4u);
	// The two compare as equal, so either order is accepted.
	EXPECT_TRUE((t[0] == "A" && t[1] == "a") || (t[0] == "a" && t[1] == "A"));
	EXPECT_EQ(t[2], "b");
	EXPECT_EQ(t[3], "C");
}

// Strings outgrowing the inline buffer and strings inside it must both survive the copy.
TEST(zxStrList, SortKeepsEveryTextAndTheGranularity) {
	const char *longer = "zebra stripes run far beyond twenty bytes";
	zxStrList list = Make({ "mid", longer, "Alpha", "alpha beta gamma delta epsilon", "", "k" }, 4);
	list.Sort();
	EXPECT_EQ(Texts(list), (std::vector<std::string>{ "", "Alpha", "alpha beta gamma delta epsilon", "k", "mid",
													  longer }));
	EXPECT_EQ(list.GetGranularity(), 4);
	// Six strings in steps of 4 take 8 slots, and sorting must leave that capacity as it was.
	EXPECT_EQ(list.NumAllocated(), 8);

	zxStrList empty;
	empty.Sort();
	EXPECT_EQ(empty.Ptr(), nullptr);

	zxStrList noGranularity;
	noGranularity.Resize(3, 0);
	// Resize only makes room; the count has to be raised before the slots can be assigned by
	// index.
	noGranularity.SetNum(3);
	noGranularity[0] = "c";
	noGranularity[1] = "a";
	noGranularity[2] = "b";
	noGranularity.Sort();
	EXPECT_EQ(Texts(noGranularity), (std::vector<std::string>{ "a", "b", "c" }));
}

TEST(zxStrList, SortPathsPutsFoldersFirst) {
	zxStrList list = Make({ "a.txt", "dir/x", "b.txt" });
	zxStrListSortPaths(list);
	EXPECT_EQ(Texts(list), (std::vector<std::string>{ "dir/x", "a.txt", "b.txt" }));

	zxStrList nested = Make({ "maps/b.map", "Maps\\A.map", "maps/sub/z.map", "readme", "maps" });
	zxStrListSortPaths(nested);
	// Folders come before files at each level, so sub precedes both maps in its folder. Case and
	// the kind of slash make no difference, and the bare name maps counts as a file.
	EXPECT_EQ(Texts(nested), (std::vector<std::string>{ "maps/sub/z.map", "Maps\\A.map", "maps/b.map", "maps",
														"readme" }));
}
