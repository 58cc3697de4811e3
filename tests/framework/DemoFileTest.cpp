/*
 * Tests writing a demo through a codec and reading it back, down to the bytes in the file. A demo
 * is a 15-byte header naming the codec, then a compressed stream of numbers, strings and
 * dictionaries, where a repeated string is stored as an index into a table that grows as strings
 * appear. The stream carries no type marks, so reads must follow the order of the writes. The
 * tests share a fixture that swaps the global file system, and they choose the codec through
 * console variables. Results are compared with hand-built bytes, with a codec driven directly and
 * with a separate script.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/DemoFile.h"
#include "framework/FileSystem.h"
#include "tests/support/StringFile.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "zxlib/Dict.h"

namespace {

// Puts a test file system in place of the global one and holds a sample stream in three forms:
// written, checked on reading, and as raw bytes. A change to one of the three needs the same
// change in the others.
class DemoFileTest : public ::testing::Test {
protected:
	void SetUp() override {
		previous = fileSystem;
		fileSystem = &scoped.fs;
	}
	void TearDown() override {
		fileSystem = previous;
		// The console variables are static and outlive a test, so each test leaves them at these
		// values for the next.
		zxDemoFile::com_compressDemos.SetInteger(1);
		zxDemoFile::com_preloadDemos.SetBool(false);
		zxDemoFile::com_logDemos.SetBool(false);
	}

	// The stream every test writes: an int, three string references (one repeated), an
	// empty dictionary, a dictionary of two pairs, and a float.
	static void WriteContent(zxDemoFile &demo) {
		demo.WriteInt(42);
		demo.WriteHashString("alpha");
		demo.WriteHashString("beta");
		demo.WriteHashString("alpha");
		zxDict empty;
		demo.WriteDict(empty);
		zxDict dict;
		dict.Set("k", "alpha");
		dict.Set("v", "gamma");
		demo.WriteDict(dict);
		demo.WriteFloat(1.5f);
	}

	static void CheckContent(zxDemoFile &demo) {
		int i = 0;
		// Same order as WriteContent: a read out of step would take a length or an index for a
		// value.
		demo.ReadInt(i);
		EXPECT_EQ(i, 42);
		EXPECT_STREQ(demo.ReadHashString(), "alpha");
		EXPECT_STREQ(demo.ReadHashString(), "beta");
		EXPECT_STREQ(demo.ReadHashString(), "alpha");
		zxDict dict;
		// A leftover pair, to show that reading a dictionary clears it first, even when the stored
		// one has no pairs.
		dict.Set("stale", "1");
		demo.ReadDict(dict);
		EXPECT_EQ(dict.GetNumKeyVals(), 0);
		demo.ReadDict(dict);
		EXPECT_EQ(dict.GetNumKeyVals(), 2);
		EXPECT_STREQ(dict.GetString("k"), "alpha");
		EXPECT_STREQ(dict.GetString("v"), "gamma");
		float f = 0;
		demo.ReadFloat(f);
		// 1.5 has an exact binary form, so the comparison needs no tolerance.
		EXPECT_EQ(f, 1.5f);
	}

	// What WriteContent puts into the stream before compression.
	static std::string RawContent() {
		std::string s;
		// Appends the four bytes as they lie in memory, so the expected bytes follow the byte
		// order of the machine.
		auto put = [&s](int v) { s.append(reinterpret_cast<const char *>(&v), 4); };
		put(42);
		// A new string is -1, its length and its characters without a terminating zero; it then
		// takes the next index, here 0 for alpha and 1 for beta.
		put(-1), put(5), s += "alpha";
		put(-1), put(4), s += "beta";
		// The first 0 is the index of alpha. The next is the pair count of the empty dictionary,
		// and the 2 after it the count of the second one.
		put(0);
		put(0);
		put(2);
		put(-1), put(1), s += "k";
		// The value of "k" is alpha again, so dictionaries share the string table with the single
		// strings.
		put(0);
		put(-1), put(1), s += "v";
		put(-1), put(5), s += "gamma";
		float f = 1.5f;
		s.append(reinterpret_cast<const char *>(&f), 4);
		return s;
	}

	static std::string Header(int type) {
		// The text has 10 characters; 11 takes in the terminating zero. With the four bytes of the
		// codec number the header is 15 bytes long.
		std::string h("Norv RDEMO", 11);
		h.append(reinterpret_cast<const char *>(&type), 4);
		return h;
	}

	zxScopedTestFileSystem scoped;
	zxFileSystem *previous = nullptr;
};

} // namespace

TEST_F(DemoFileTest, HeaderNamesTheCodecAndTheStreamRoundTrips) {
	// Compressor numbers: 0 none, 1 LZW, 2 LZSS, 3 Huffman; any other is stored as given
	// and means LZW.
	const struct {
		int type;
		zxCompressor *(*codec)();
	} cases[] = {
		{ 0, zxCompressor::AllocNoCompression },
		{ 1, zxCompressor::AllocLZW },
		{ 2, zxCompressor::AllocLZSS },
		{ 3, zxCompressor::AllocHuffman },
		{ 7, zxCompressor::AllocLZW },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE("type " + std::to_string(c.type));
		zxDemoFile::com_compressDemos.SetInteger(c.type);
		{
			// The demo is not closed by hand: its destructor at the end of the block has to finish
			// the codec and store the file before it is examined.
			zxDemoFile demo;
			ASSERT_TRUE(demo.OpenForWriting("demos/t.demo"));
			EXPECT_STREQ(demo.GetName(), "demos/t.demo");
			WriteContent(demo);
		}
		const std::string file = scoped.fs.DiskFile("demos/t.demo");
		ASSERT_EQ(file.substr(0, 15), Header(c.type));

		// The rest is the codec's stream of the raw content.
		zxStringFile stream(file.substr(15));
		std::unique_ptr<zxCompressor> codec(c.codec());
		// False sets the codec up for reading. The 8 has to match what the demo file uses itself,
		// or the streams would differ.
		codec->Init(&stream, false, 8);
		const std::string raw = RawContent();
		std::string back(raw.size(), '\0');
		EXPECT_EQ(codec->Read(&back[0], static_cast<int>(raw.size())), static_cast<int>(raw.size()));
		EXPECT_EQ(back, raw);
		if (c.type == 0) {
			EXPECT_EQ(file.substr(15), raw);
		}

		// Any number reads back by the same rule; the table counts from 0 again.
		zxDemoFile::com_compressDemos.SetInteger(1);
		zxDemoFile demo;
		ASSERT_TRUE(demo.OpenForReading("demos/t.demo"));
		CheckContent(demo);
		ASSERT_TRUE(demo.OpenForReading("demos/t.demo"));
		CheckContent(demo);
		if (c.type != 2 && c.type != 3) {
			// An integer read past the end of the data reads 0. (LZSS decodes whole blocks,
			// and the zero bits padding a Huffman stream's last byte may decode as bytes.)
			int end = -5;
			EXPECT_EQ(demo.ReadInt(end), 0);
			EXPECT_EQ(end, 0);
		}
	}
}

TEST_F(DemoFileTest, AgreesWithAnIndependentReaderAndWriter) {
	const std::string oracle = std::string("python3 ") + NORV_SOURCE_ROOT + "tests/framework/compress_oracle.py ";
	const std::string path = scoped.fs.Folder() + "/demos/py.demo";
	// The script is a separate process and needs a real path on disk; the empty file is there for
	// it to fill.
	scoped.fs.AddDiskFile("demos/py.demo", "");
	ASSERT_EQ(system((oracle + "demo-write " + path).c_str()), 0);
	zxDemoFile demo;
	ASSERT_TRUE(demo.OpenForReading("demos/py.demo"));
	EXPECT_STREQ(demo.ReadHashString(), "alpha");
	EXPECT_STREQ(demo.ReadHashString(), "beta");
	EXPECT_STREQ(demo.ReadHashString(), "alpha");
	EXPECT_STREQ(demo.ReadHashString(), "");
	zxDict dict;
	demo.ReadDict(dict);
	EXPECT_STREQ(dict.GetString("k"), "alpha");
	EXPECT_STREQ(dict.GetString("v"), "gamma");
	int i = 0;
	demo.ReadInt(i);
	EXPECT_EQ(i, 77);
	demo.Close();

	// Codec 0 is also what the script must report in its first line.
	zxDemoFile::com_compressDemos.SetInteger(0);
	ASSERT_TRUE(demo.OpenForWriting("demos/ours.demo"));
	demo.WriteHashString("one");
	demo.WriteHashString("two");
	demo.WriteHashString("one");
	demo.WriteHashString("two");
	demo.Close();
	const std::string cmd = oracle + "demo-read " + scoped.fs.Folder() + "/demos/ours.demo";
	FILE *p = popen(cmd.c_str(), "r");
	ASSERT_NE(p, nullptr);
	std::string out;
	char line[256];
	while (fgets(line, sizeof(line), p)) {
		out += line;
	}
	ASSERT_EQ(pclose(p), 0);
	// The second "one" and "two" are written as indexes 0 and 1, in the order the strings first
	// appeared.
	EXPECT_EQ(out, "codec 0\nnew one\nnew two\nref 0 one\nref 1 two\n");
}

TEST_F(DemoFileTest, GatheredWritesGiveTheBytesOfWritesStraightToTheCodec) {
	// Small writes, one that fills the gathering buffer past its end, one larger than it, a
	// flush between them and more small writes that only the close writes out.
	std::string big(40000, '\0');
	for (size_t i = 0; i < big.size(); i++) {
		// i * 7 alone would repeat every 256 bytes. The i / 251 shifts the pattern along, so a
		// block that is moved or written twice shows up.
		big[i] = static_cast<char>(i * 7 + i / 251);
	}
	// Each pair is an offset into big and a length. The first four add up to 4 + 1 + 200 + 16180 =
	// 16385 bytes, one more than 16384; the later 16384 is that size exactly.
	const std::vector<std::pair<size_t, size_t>> pieces = {
		{ 0, 4 }, { 4, 1 }, { 5, 200 }, { 205, 16180 }, { 16385, 9 }, { 16394, 3 }, { 0, 40000 }, { 7, 13 },
		{ 20, 16384 }, { 1, 2 },
	};
	const size_t flushAfter = 6;
	// Keeps the file being written, to look into it before the close stores it.
	struct watchingFileSystem_t : zxTestFileSystem {
		zxTestMemoryFile *written = nullptr;
		zxFile *OpenFileWrite(const char *relativePath, const char *basePath) override {
			zxFile *f = zxTestFileSystem::OpenFileWrite(relativePath, basePath);
			// The cast relies on the test file system handing out memory files. The pointer is
			// good only until the demo is closed.
			written = static_cast<zxTestMemoryFile *>(f);
			return f;
		}
	} watching;
	fileSystem = &watching;
	for (const int type : { 0, 1, 2, 3 }) {
		SCOPED_TRACE("type " + std::to_string(type));
		zxStringFile direct;
		std::unique_ptr<zxCompressor> codec(zxDemoFile::AllocCompressor(type));
		codec->Init(&direct, true, 8);
		zxDemoFile::com_compressDemos.SetInteger(type);
		zxDemoFile demo;
		ASSERT_TRUE(demo.OpenForWriting("demos/g.demo"));
		for (size_t i = 0; i < pieces.size(); i++) {
			const char *piece = big.data() + pieces[i].first;
			const int len = static_cast<int>(pieces[i].second);
			EXPECT_EQ(demo.Write(piece, len), len);
			codec->Write(piece, len);
			if (i + 1 == flushAfter) {
				demo.Flush();
				// Just the pass-through codec writes as many bytes as it is given, so the size can
				// be worked out for it alone: 15 + 16397 after six pieces.
				if (type == 0) {
					// Everything so far is in the file.
					size_t sum = 0;
					for (size_t j = 0; j < flushAfter; j++) {
						sum += pieces[j].second;
					}
					ASSERT_NE(watching.written, nullptr);
					EXPECT_EQ(watching.written->Contents().size(), 15 + sum);
				}
			}
		}
		demo.Close();
		// The codec may still hold bits that do not fill a byte; closing the demo does the same
		// for its own codec.
		codec->FinishCompress();
		const std::string file = watching.DiskFile("demos/g.demo");
		ASSERT_EQ(file.substr(0, 15), Header(type));
		// Compared as a plain condition so that a failure prints the two sizes and not the binary
		// contents.
		EXPECT_TRUE(file.substr(15) == direct.data) << file.size() - 15 << " bytes against " << direct.data.size();

		// And it reads back piece by piece.
		ASSERT_TRUE(demo.OpenForReading("demos/g.demo"));
		for (const auto &p : pieces) {
			std::string back(p.second, '\0');
			ASSERT_EQ(demo.Read(&back[0], static_cast<int>(p.second)), static_cast<int>(p.second));
			ASSERT_TRUE(back == big.substr(p.first, p.second)) << p.first << " " << p.second;
		}
	}
}

TEST_F(DemoFileTest, HeaderlessFilePlaysAsPassThroughFromItsFirstByte) {
	// The bytes are an int 9, then a new string: -1, length 3, "abc". That is 15 bytes, as long as
	// a header, so the reader must go back to the start after finding none.
	std::string raw;
	const int values[] = { 9, -1, 3 };
	raw.append(reinterpret_cast<const char *>(values), sizeof(values));
	raw += "abc";
	scoped.fs.AddFile("demos/raw.demo", raw);
	zxDemoFile demo;
	ASSERT_TRUE(demo.OpenForReading("demos/raw.demo"));
	int i = 0;
	demo.ReadInt(i);
	EXPECT_EQ(i, 9);
	EXPECT_STREQ(demo.ReadHashString(), "abc");
	EXPECT_EQ(demo.ReadInt(i), 0);
	EXPECT_EQ(i, 0);
}

TEST_F(DemoFileTest, BadReferencesAndCountsCloseTheDemoWithAnError) {
	// The stream starts with the first value of a case. Index 0 is out of range because the table
	// is still empty, and -2 because -1 is the one negative number with a meaning.
	const struct {
		const char *name;
		int values[3];
		const char *error;
	} cases[] = {
		{ "index", { 0, 0, 0 }, "demo hash index out of range" },
		{ "negative", { -2, 0, 0 }, "demo hash index out of range" },
		{ "dictionary", { 0x7FFFFFFF, 0, 0 }, "demo dictionary of 2147483647 pairs in demos/bad.demo" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		scoped.fs.AddFile("demos/bad.demo", Header(0) + std::string(reinterpret_cast<const char *>(c.values), 12));
		zxDemoFile demo;
		ASSERT_TRUE(demo.OpenForReading("demos/bad.demo"));
		try {
			if (c.values[0] == 0x7FFFFFFF) {
				zxDict dict;
				demo.ReadDict(dict);
			} else {
				demo.ReadHashString();
			}
			// Reached only when the read returned normally.
			ADD_FAILURE() << "no error";
		} catch (const zxException &ex) {
			EXPECT_STREQ(ex.error, c.error);
		}
		// The demo was closed before the error was thrown: the name is gone and no file is left
		// open, although the demo object still exists.
		EXPECT_STREQ(demo.GetName(), "");
		EXPECT_EQ(scoped.fs.openFiles, 0);
	}
}

TEST_F(DemoFileTest, PreloadLogsMissingFilesAndVariables) {
	zxDemoFile::com_compressDemos.SetInteger(2);
	zxDemoFile::com_logDemos.SetBool(true);
	zxDemoFile demo;
	ASSERT_TRUE(demo.OpenForWriting("demos/t.demo"));
	demo.SetLog(true, "rw");
	WriteContent(demo);
	demo.Close();
	// One line per string reference: three strings and the two pairs of the dictionary.
	EXPECT_EQ(scoped.fs.DiskFile("demowrite.log"),
			  "rw > Writing hash string\nrw > Writing hash string\nrw > Writing hash string\n"
			  "rw > Writing hash string\nrw > Writing hash string\nrw > Writing hash string\n"
			  "rw > Writing hash string\n");

	zxDemoFile::com_preloadDemos.SetBool(true);
	ASSERT_TRUE(demo.OpenForReading("demos/t.demo"));
	EXPECT_STREQ(demo.GetName(), "preloaded(demos/t.demo)");
	// Turns off the lines written for each string, while Log still writes to the file. The read
	// log therefore holds one line.
	demo.SetLog(false, nullptr);
	CheckContent(demo);
	demo.Log("by hand\n");
	demo.Close();
	EXPECT_EQ(scoped.fs.DiskFile("demoread.log"), "by hand\n");
	EXPECT_EQ(scoped.fs.openFiles, 0);

	// A failed open leaves the demo closed, with an empty name, and a read on it returns 0.
	EXPECT_FALSE(demo.OpenForReading("demos/missing.demo"));
	EXPECT_STREQ(demo.GetName(), "");
	EXPECT_EQ(demo.Read(nullptr, 0), 0);

	const struct {
		const zxCVar &var;
		int flags;
	} vars[] = {
		{ zxDemoFile::com_logDemos, CVAR_BOOL | CVAR_SYSTEM },
		{ zxDemoFile::com_compressDemos, CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE },
		{ zxDemoFile::com_preloadDemos, CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE },
	};
	for (const auto &v : vars) {
		const zxCVar *found = cvarSystem->Find(v.var.GetName());
		ASSERT_NE(found, nullptr) << v.var.GetName();
		// The mask picks the type, system and archive bits; other flags may be set without failing
		// the test.
		EXPECT_EQ(found->GetFlags() & (CVAR_BOOL | CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE), v.flags);
	}
}
