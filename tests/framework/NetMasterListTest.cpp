// The master-server list: "masterservers.lst" texts read through the game's file system.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/async/MasterServer.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tests/support/ScratchFileSystem.h"

namespace {

// Holds copies of one list entry's strings, so that a result outlives the Clear() made by the next
// Load.
struct Entry {
	std::string name, address, port;
};

class NetMasterList : public zxFrameworkTest {
protected:
	// The list is emptied before the base class's teardown, not later by its own destructor, which
	// runs only after TearDown has returned.
	void TearDown() override {
		list.Clear();
		zxFrameworkTest::TearDown();
	}
	// Loads the text as masterservers.lst; the entries read.
	std::vector<Entry> Load(const std::string &text) {
		files.Add("masterservers.lst", text);
		// Starts each text from an empty list, so that the entries counted below come from this
		// text alone.
		list.Clear();
		// EXPECT and not ASSERT: a fatal assertion can only stand in a function that returns void.
		EXPECT_TRUE(list.LoadFile("masterservers.lst"));
		std::vector<Entry> out;
		for (int i = 0; i < list.GetServerCount(); i++) {
			const zxMasterServer *m = list.GetServerByIndex(i);
			out.push_back(Entry{ m->GetName().c_str(), m->GetAddress().c_str(), m->GetPorts().c_str() });
		}
		return out;
	}

	zxScratchFileSystem files;
	zxMasterServerDecl list;
};

// A value runs to the end of its line. In the one-line block the name therefore takes "one address
// host }", brace included, and the block stays open until the brace on a line of its own. In the
// row with the unknown word, x is passed over and the brace after it is seen as a word by itself,
// so it closes the block.
TEST_F(NetMasterList, BlocksOfTheListFile) {
	struct Row {
		const char *what;
		const char *text;
		std::vector<Entry> expected;
	} rows[] = {
		{ "empty file", "", {} },
		{ "one key a line",
		  "{\n name Main master\n address master.example.org:27650\n port 27650\n}\n",
		  { { "Main master", "master.example.org:27650", "27650" } } },
		{ "keys in any case, a key twice keeps the last, no port",
		  "{\nNAME one\nAddress 127.0.0.1\naddress 127.0.0.2\n}\n",
		  { { "one", "127.0.0.2", "" } } },
		{ "quoted values lose their quotes, words are joined by one blank",
		  "{\nname \"The   first\"   master\naddress host\n}\n",
		  { { "The   first master", "host", "" } } },
		{ "comments and words before the brace are skipped",
		  "// masters\nmasters /* list */ {\nname a // b\nsomething else\naddress x\n}\n",
		  { { "a", "x", "" } } },
		{ "a dotted address with its port and a hyphened name stay whole",
		  "{\naddress 127.0.0.1:27650\nname my-master  2\n}\n",
		  { { "my-master 2", "127.0.0.1:27650", "" } } },
		{ "a block on one line runs on past its brace",
		  "{ name one address host }\naddress other\n}\n",
		  { { "one address host }", "other", "" } } },
		{ "an unknown word lets the brace after it end the block",
		  "{ name one\nx }\n{ name two\n}\n",
		  { { "one", "", "" }, { "two", "", "" } } },
		{ "a block cut off by the end of the file is dropped",
		  "{\nname kept\n}\n{\nname lost\n",
		  { { "kept", "", "" } } },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		const std::vector<Entry> got = Load(row.text);
		// Stops before the loop indexes row.expected with a count that does not match; the rows
		// after a wrong one are not run.
		ASSERT_EQ(got.size(), row.expected.size());
		for (size_t i = 0; i < got.size(); i++) {
			EXPECT_EQ(got[i].name, row.expected[i].name) << i;
			EXPECT_EQ(got[i].address, row.expected[i].address) << i;
			EXPECT_EQ(got[i].port, row.expected[i].port) << i;
		}
	}
}

TEST_F(NetMasterList, SevenBlocksGiveSevenEntriesAndIndicesOutsideAreNull) {
	std::string text;
	for (int i = 0; i < 7; i++) {
		text += "{\nname m" + std::to_string(i) + "\naddress 10.0.0." + std::to_string(i) + "\nport 2765" +
				std::to_string(i) + "\n}\n";
	}
	const std::vector<Entry> got = Load(text);
	ASSERT_EQ(got.size(), 7u);
	EXPECT_EQ(got[6].address, "10.0.0.6");
	EXPECT_EQ(got[6].port, "27656");
	EXPECT_EQ(list.GetServerByIndex(-1), nullptr);
	EXPECT_EQ(list.GetServerByIndex(list.GetServerCount()), nullptr);
	EXPECT_NE(list.GetServerByIndex(0), nullptr);

	zxMasterServer *found = nullptr;
	// The entry is named m3, so finding it as M3 shows that the search ignores case.
	EXPECT_TRUE(list.FindServer("M3", &found));
	ASSERT_NE(found, nullptr);
	EXPECT_EQ(found->GetAddress(), "10.0.0.3");
	// The address of text serves only as a recognisable value that no entry can have. A failed
	// search has to leave the caller's pointer as it was, and the pointer is compared but never
	// followed.
	zxMasterServer *untouched = reinterpret_cast<zxMasterServer *>(&text);
	EXPECT_FALSE(list.FindServer("m9", &untouched));
	EXPECT_EQ(untouched, reinterpret_cast<zxMasterServer *>(&text));

	list.Clear();
	EXPECT_EQ(list.GetServerCount(), 0);
	EXPECT_EQ(list.GetServerByIndex(0), nullptr);
}

TEST_F(NetMasterList, AMissingFileLoadsNothing) {
	list.Clear();
	EXPECT_FALSE(list.LoadFile("masterservers.lst"));
	EXPECT_EQ(list.GetServerCount(), 0);
	// and the list is found in the game's file system, not as a system path
	files.Add("masterservers.lst", "{\nname a\n}\n");
	EXPECT_FALSE(list.LoadFile("masterservers.lst", true));
	EXPECT_TRUE(list.LoadFile("masterservers.lst"));
	// One entry, and not more, also shows that the failed loads before left nothing in the list.
	EXPECT_EQ(list.GetServerCount(), 1);
}

} // namespace
