#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "framework/Compressor.h"
#include "tests/support/StringFile.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"

namespace {

using Bytes = std::vector<byte>;
using Factory = zxCompressor *(*)();

struct Codec {
	const char *name;
	Factory alloc;
	// The decoder carries its state from one Read to the next (the run-length decoders
	// drop what does not fit the caller's buffer).
	bool readsInPieces;
};

const Codec codecs[] = {
	{ "None", zxCompressor::AllocNoCompression, true },
	{ "BitStream", zxCompressor::AllocBitStream, true },
	{ "RunLength", zxCompressor::AllocRunLength, false },
	{ "RunLength_ZeroBased", zxCompressor::AllocRunLength_ZeroBased, false },
	{ "Huffman", zxCompressor::AllocHuffman, true },
	{ "Arithmetic", zxCompressor::AllocArithmetic, true },
	{ "LZSS", zxCompressor::AllocLZSS, true },
	{ "LZSS_WordAligned", zxCompressor::AllocLZSS_WordAligned, true },
	{ "LZW", zxCompressor::AllocLZW, true },
};

Bytes RandomBytes(size_t n, unsigned seed, int range = 256) {
	std::mt19937 rng(seed);
	Bytes b(n);
	for (byte &c : b) {
		c = static_cast<byte>(rng() % range);
	}
	return b;
}

// Typed records with repeated names and small counters, as demos hold them.
Bytes DemoLike(size_t n, unsigned seed) {
	std::mt19937 rng(seed);
	static const char *names[] = { "models/player.md5mesh", "sound/footstep", "textures/base/floor",
								   "gui/hud.gui", "" };
	Bytes b;
	int tic = 0;
	while (b.size() < n) {
		int type = rng() % 4;
		int32_t header[2] = { type, tic++ };
		b.insert(b.end(), reinterpret_cast<byte *>(header), reinterpret_cast<byte *>(header + 2));
		if (type == 0) {
			const char *s = names[rng() % 5];
			b.insert(b.end(), s, s + strlen(s));
		} else {
			float f[3] = { static_cast<float>(rng() % 100), 1.0f, -0.5f };
			b.insert(b.end(), reinterpret_cast<byte *>(f), reinterpret_cast<byte *>(f + 3));
		}
	}
	b.resize(n);
	return b;
}

std::string Compress(const Codec &codec, int wordLength, const Bytes &in, const std::vector<int> &pieces = {}) {
	zxStringFile out;
	std::unique_ptr<zxCompressor> c(codec.alloc());
	c->Init(&out, true, wordLength);
	size_t pos = 0;
	for (size_t i = 0; pos < in.size(); i++) {
		size_t n = pieces.empty() ? in.size() : static_cast<size_t>(pieces[i % pieces.size()]);
		n = std::min(n, in.size() - pos);
		EXPECT_EQ(c->Write(in.data() + pos, static_cast<int>(n)), static_cast<int>(n));
		pos += n;
	}
	c->FinishCompress();
	return out.data;
}

Bytes Decompress(const Codec &codec, int wordLength, const std::string &stream, size_t length,
				 const std::vector<int> &pieces = {}) {
	zxStringFile in(stream);
	std::unique_ptr<zxCompressor> c(codec.alloc());
	c->Init(&in, false, wordLength);
	Bytes out(length);
	size_t pos = 0;
	for (size_t i = 0; pos < length; i++) {
		size_t n = pieces.empty() ? length : static_cast<size_t>(pieces[i % pieces.size()]);
		n = std::min(n, length - pos);
		int got = c->Read(out.data() + pos, static_cast<int>(n));
		if (got <= 0) {
			break;
		}
		pos += static_cast<size_t>(got);
	}
	out.resize(pos);
	return out;
}

// Packs words of the given width, lowest bit first, as the bit-stream codecs do.
Bytes Pack(const std::vector<int> &words, int bits) {
	Bytes out;
	int pos = 0;
	for (int w : words) {
		for (int i = 0; i < bits; i++, pos++) {
			if ((pos & 7) == 0) {
				out.push_back(0);
			}
			out.back() |= static_cast<byte>(((w >> i) & 1) << (pos & 7));
		}
	}
	return out;
}

Bytes ToBytes(const std::string &s) {
	return Bytes(s.begin(), s.end());
}

class BitReader {
public:
	explicit BitReader(const std::string &d) : data(d) {}
	int Get(int bits) {
		int v = 0;
		for (int i = 0; i < bits; i++, pos++) {
			size_t b = pos >> 3;
			if (b < data.size()) {
				v |= ((static_cast<byte>(data[b]) >> (pos & 7)) & 1) << i;
			}
		}
		return v;
	}

private:
	const std::string &data;
	size_t pos = 0;
};

} // namespace

TEST(zxCompressor, EveryCodecRoundTripsDataWrittenInPieces) {
	const std::vector<std::pair<const char *, Bytes>> inputs = {
		{ "random", RandomBytes(70000, 1) },
		{ "repetitive", RandomBytes(70000, 2, 3) },
		{ "demo-like", DemoLike(140000, 3) },
		{ "tiny", Bytes{ 0x42 } },
	};
	const std::vector<std::vector<int>> writePieces = { {}, { 1, 7, 4096, 65535, 3 }, { 65536 } };
	for (const Codec &codec : codecs) {
		for (const auto &input : inputs) {
			for (const auto &pieces : writePieces) {
				SCOPED_TRACE(std::string(codec.name) + " " + input.first);
				const std::string stream = Compress(codec, 8, input.second, pieces);
				const std::vector<int> readPieces = codec.readsInPieces ? std::vector<int>{ 5, 1, 30000 } : std::vector<int>{};
				EXPECT_EQ(Decompress(codec, 8, stream, input.second.size(), readPieces), input.second);
			}
		}
	}
}

TEST(zxCompressor, OtherWordLengthsRoundTrip) {
	const Bytes data = DemoLike(70000, 4);
	for (const Codec &codec : codecs) {
		for (int w : { 1, 2, 3, 4, 5, 7 }) {
			SCOPED_TRACE(std::string(codec.name) + " w=" + std::to_string(w));
			// The run-length codecs complete each Write to whole words; one Write keeps
			// word lengths that do not divide a byte exact.
			const bool wholeWords = 8 % w == 0 || codec.readsInPieces;
			const std::string stream = Compress(codec, w, data, wholeWords ? std::vector<int>{ 777 } : std::vector<int>{});
			EXPECT_EQ(Decompress(codec, w, stream, data.size()), data);
		}
	}
}

TEST(zxCompressor, CompressingCodecsShrinkRepetitiveData) {
	const Bytes data = DemoLike(100000, 5);
	for (const Codec &codec : codecs) {
		zxStringFile out;
		std::unique_ptr<zxCompressor> c(codec.alloc());
		c->Init(&out, true, 8);
		c->Write(data.data(), static_cast<int>(data.size()));
		c->FinishCompress();
		// The run-length codecs only gain on runs, which typed records hardly have.
		const bool compresses = codec.readsInPieces && codec.alloc != codecs[0].alloc && codec.alloc != codecs[1].alloc;
		if (compresses) {
			EXPECT_LT(out.data.size(), data.size() / 2) << codec.name;
		}
	}
}

TEST(zxCompressor, ZeroBasedRunLengthWithThreeBitWords) {
	const Codec &rle0 = codecs[3];
	// Three zero bytes are eight zero words: one run, count 7.
	EXPECT_EQ(ToBytes(Compress(rle0, 3, Bytes{ 0, 0, 0 })), (Bytes{ 0x38 }));
	// 0x05: the word 5, then two zero words (the last completed with a zero bit): 9 bits.
	EXPECT_EQ(ToBytes(Compress(rle0, 3, Bytes{ 0x05 })), Pack({ 5, 0, 1 }, 3));
	// Nine zero words are a run of eight and a run of one.
	EXPECT_EQ(ToBytes(Compress(rle0, 3, Bytes{ 0, 0, 0, 0x38 })), Pack({ 0, 7, 0, 0, 7, 0, 0 }, 3));
	// The decoder stops at the caller's buffer: a run longer than the message is cut.
	EXPECT_EQ(Decompress(rle0, 3, std::string(1, '\x38'), 2), (Bytes{ 0, 0 }));
}

TEST(zxCompressor, RatioOfThousandBytesIntoTwoHundredFiftyIsSeventyFive) {
	// 84 one bytes between 83 zero runs: 84 + 2 × 83 = 250 bytes for 1000 with 8-bit words.
	Bytes data;
	for (int i = 0; i < 82; i++) {
		data.push_back(1);
		data.insert(data.end(), 11, 0);
	}
	data.push_back(1);
	data.insert(data.end(), 14, 0);
	data.push_back(1);
	ASSERT_EQ(data.size(), 1000u);

	zxStringFile out;
	std::unique_ptr<zxCompressor> c(zxCompressor::AllocRunLength_ZeroBased());
	c->Init(&out, true, 8);
	c->Write(data.data(), 1000);
	c->FinishCompress();
	EXPECT_EQ(out.data.size(), 250u);
	EXPECT_FLOAT_EQ(c->GetCompressionRatio(), 75.0f);

	zxStringFile in(out.data);
	c->Init(&in, false, 8);
	Bytes back(1000);
	EXPECT_EQ(c->Read(back.data(), 1000), 1000);
	EXPECT_EQ(back, data);
	EXPECT_FLOAT_EQ(c->GetCompressionRatio(), 75.0f);
}

TEST(zxCompressor, LZWCodesAndWidths) {
	const Codec &lzw = codecs[8];
	// Three equal bytes: the byte, then code 256, which the decoder meets before it holds it.
	const std::string aaa = Compress(lzw, 8, Bytes{ 'a', 'a', 'a' });
	EXPECT_EQ(ToBytes(aaa), Pack({ 'a', 256 }, 9));
	EXPECT_EQ(Decompress(lzw, 8, aaa, 3), (Bytes{ 'a', 'a', 'a' }));
	// At the end of the stream the decoder returns what it has; an empty stream is empty.
	EXPECT_EQ(Decompress(lzw, 8, aaa, 10).size(), 3u);
	EXPECT_EQ(Decompress(lzw, 8, Compress(lzw, 8, Bytes{}), 10).size(), 0u);

	// Every code adds one entry: the 257th code is the last of 9 bits; after 3840 entries
	// the dictionary is full and the next code starts over with a single byte.
	const Bytes data = RandomBytes(12000, 7);
	const std::string stream = Compress(lzw, 8, data);
	BitReader r(stream);
	int bits = 9;
	int entries = 256;
	int resets = 0;
	for (int code = 0; code < 4500; code++) {
		const int expectedBits = code <= 256 ? 9 : code <= 768 ? 10
											   : code <= 1792  ? 11
															   : 12;
		if (resets == 0) {
			ASSERT_EQ(bits, expectedBits) << "code " << code;
		}
		const int value = r.Get(bits);
		if (entries == 256) {
			ASSERT_LT(value, 256) << "code " << code;
		}
		if (entries == (1 << bits)) {
			if (bits < 12) {
				bits++;
			} else {
				bits = 9;
				entries = 256;
				resets++;
				continue;
			}
		}
		entries++;
	}
	EXPECT_EQ(resets, 1);
	EXPECT_EQ(Decompress(lzw, 8, stream, data.size()), data);
}

TEST(zxCompressor, LZSSRunsDoubleUpToThirtyThreeAndBlocksRestartTheWindow) {
	const Codec &lzss = codecs[6];
	const Bytes data(70000, 'x');
	const std::string stream = Compress(lzss, 8, data);
	BitReader r(stream);
	for (int blockStart : { 0, 65535 }) {
		std::vector<int> lengths;
		int p = 0;
		const int blockLength = std::min<int>(65535, static_cast<int>(data.size()) - blockStart);
		while (p < blockLength) {
			if (r.Get(1)) {
				const int d = r.Get(11);
				const int n = r.Get(5) + 3;
				ASSERT_GE(d, n);
				ASSERT_LE(d, p);
				lengths.push_back(n);
				p += n;
			} else {
				ASSERT_EQ(r.Get(8), 'x');
				lengths.push_back(0);
				p++;
			}
		}
		ASSERT_EQ(p, blockLength);
		ASSERT_GE(lengths.size(), 9u);
		EXPECT_EQ(std::vector<int>(lengths.begin(), lengths.begin() + 9),
				  (std::vector<int>{ 0, 0, 0, 3, 6, 12, 24, 33, 33 }))
			<< "block at " << blockStart;
	}
}

TEST(zxCompressor, HuffmanFirstByteHighestBitFirstThenOneBitPerRepeat) {
	const Codec &huffman = codecs[4];
	EXPECT_EQ(ToBytes(Compress(huffman, 8, Bytes{ 0x01 })), (Bytes{ 0x80 }));
	EXPECT_EQ(ToBytes(Compress(huffman, 8, Bytes(17, 0x01))), (Bytes{ 0x80, 0xFF, 0xFF }));
	// A short stream ends the decoder's output: no bytes from past the data.
	EXPECT_EQ(Decompress(huffman, 8, Compress(huffman, 8, Bytes(17, 0x01)), 100).size(), 17u);
	// 8 + 524280 bits end exactly at the first 64 KB window; the next code lies in the next.
	Bytes edge(524281, 0x01);
	edge.push_back(0x02);
	EXPECT_EQ(Decompress(huffman, 8, Compress(huffman, 8, edge), edge.size(), { 65536 }), edge);
}

TEST(zxCompressor, ArithmeticRestartsEvery16384Bytes) {
	const Codec &ac = codecs[5];
	const Bytes whole = RandomBytes(16384, 6, 4);
	Bytes longer = whole;
	longer.push_back(3);
	const std::string a = Compress(ac, 8, whole);
	const std::string b = Compress(ac, 8, longer);
	// The restart closes the interval as the end of a stream does, then zero bits up to a
	// byte boundary and the marker byte.
	ASSERT_GT(b.size(), a.size());
	EXPECT_EQ(b.substr(0, a.size()), a);
	size_t marker = a.size();
	while (marker < b.size() && b[marker] == 0) {
		marker++;
	}
	ASSERT_LT(marker, b.size());
	EXPECT_EQ(static_cast<byte>(b[marker]), 0xFF);
	EXPECT_LE(marker, a.size() + 2);
	EXPECT_EQ(Decompress(ac, 8, b, longer.size()), longer);
}

TEST(zxCompressor, DirectionMisuseSeekAndForwarding) {
	for (const Codec &codec : codecs) {
		SCOPED_TRACE(codec.name);
		zxStringFile f("0123456789");
		f.name = "demos/x.demo";
		std::unique_ptr<zxCompressor> c(codec.alloc());
		c->Init(&f, false, 8);
		char buf[4] = {};
		EXPECT_EQ(c->Write(buf, 4), 0);
		EXPECT_EQ(f.data, "0123456789");
		EXPECT_EQ(c->Read(buf, 0), 0);
		EXPECT_STREQ(c->GetName(), "demos/x.demo");
		EXPECT_EQ(c->Length(), 10);
		try {
			c->Seek(0, FS_SEEK_SET);
			ADD_FAILURE() << "no error";
		} catch (const zxException &ex) {
			EXPECT_STREQ(ex.error, "cannot seek on zxCompressor");
		}
		zxStringFile out;
		c->Init(&out, true, 8);
		EXPECT_EQ(c->Read(buf, 4), 0);
	}
	// The pass-through decoder returns what the underlying file returns.
	zxStringFile f("abc");
	std::unique_ptr<zxCompressor> none(zxCompressor::AllocNoCompression());
	none->Init(&f, false, 8);
	char buf[16];
	EXPECT_EQ(none->Read(buf, 16), 3);
	std::unique_ptr<zxCompressor> unbound(zxCompressor::AllocHuffman());
	EXPECT_STREQ(unbound->GetName(), "");
}

TEST(zxCompressor, LZSSCodesOutsideTheBlockEndItDefined) {
	const Codec &lzss = codecs[6];
	// A match at position 2 reaching 5 words back: the rest of that block is zero, and the
	// next block decodes from the following code.
	std::vector<std::pair<int, int>> fields = { { 0, 1 }, { 'a', 8 }, { 0, 1 }, { 'b', 8 }, { 1, 1 }, { 5, 11 }, { 0, 5 } };
	// A match that would run past the end of a block is cut there.
	for (int i = 0; i < 65534; i++) {
		fields.push_back({ 0, 1 });
		fields.push_back({ 'c', 8 });
	}
	fields.push_back({ 1, 1 });
	fields.push_back({ 1, 11 });
	fields.push_back({ 30, 5 });
	fields.push_back({ 0, 1 });
	fields.push_back({ 'z', 8 });
	Bytes stream;
	int pos = 0;
	for (const auto &f : fields) {
		for (int i = 0; i < f.second; i++, pos++) {
			if ((pos & 7) == 0) {
				stream.push_back(0);
			}
			stream.back() |= static_cast<byte>(((f.first >> i) & 1) << (pos & 7));
		}
	}
	const std::string s(stream.begin(), stream.end());
	const Bytes out = Decompress(lzss, 8, s, 65535 * 2 + 1);
	ASSERT_EQ(out.size(), 65535u * 2 + 1);
	EXPECT_EQ(out[0], 'a');
	EXPECT_EQ(out[1], 'b');
	EXPECT_EQ(Bytes(out.begin() + 2, out.begin() + 65535), Bytes(65533, 0));
	EXPECT_EQ(Bytes(out.begin() + 65535, out.begin() + 65535 * 2), Bytes(65535, 'c'));
	EXPECT_EQ(out[65535 * 2], 'z');
}

// Past the end of the data every code reads as a literal 0: what the stream held, then zeros
// to the end of its block and through the next, for both layouts and narrow and wide words.
TEST(zxCompressor, LZSSPastTheEndOfTheDataIsZeros) {
	const Bytes data = DemoLike(3000, 4);
	for (const Codec *codec : { &codecs[6], &codecs[7] }) {
		for (int w : { 1, 3, 8 }) {
			SCOPED_TRACE(std::string(codec->name) + " w " + std::to_string(w));
			const Bytes out = Decompress(*codec, w, Compress(*codec, w, data), 65535 * 2);
			ASSERT_EQ(out.size(), 65535u * 2);
			EXPECT_TRUE(Bytes(out.begin(), out.begin() + 3000) == data);
			EXPECT_TRUE(Bytes(out.begin() + 3000, out.end()) == Bytes(65535 * 2 - 3000, 0));
		}
	}
}

TEST(zxCompressor, CorruptStreamsDecodeWithinTheBufferTheSameEachTime) {
	for (const Codec &codec : codecs) {
		for (unsigned seed = 0; seed < 6; seed++) {
			SCOPED_TRACE(std::string(codec.name) + " seed " + std::to_string(seed));
			const Bytes garbage = RandomBytes(3000 + seed * 1000, 100 + seed, seed < 3 ? 256 : 2);
			const std::string s(garbage.begin(), garbage.end());
			const int w = 1 + static_cast<int>(seed) % 8;
			const Bytes first = Decompress(codec, w, s, 70000, { 4099 });
			EXPECT_EQ(Decompress(codec, w, s, 70000, { 4099 }), first);
		}
	}
}

// The reference encoder makes the arithmetic seed of the fuzz target; both restart before
// byte 16384, and the decoder reads either stream back across it.
TEST(zxCompressor, ArithmeticMatchesTheReferenceEncoderAcrossARestart) {
	zxTestFileSystem scratch;
	const std::string in = scratch.Folder() + "/in", ref = scratch.Folder() + "/ref";
	for (const Bytes &data : { Bytes(17000, 0xff), DemoLike(17000, 15) }) {
		std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char *>(data.data()), 17000);
		ASSERT_EQ(system((std::string("python3 ") + NORV_SOURCE_ROOT + "tests/framework/compress_oracle.py arith-encode " +
						  in + " " + ref)
							 .c_str()),
				  0);
		std::ifstream f(ref, std::ios::binary);
		const std::string reference((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
		EXPECT_EQ(Compress(codecs[5], 8, data), reference);
		EXPECT_TRUE(Decompress(codecs[5], 8, reference, data.size()) == data);
	}
}

TEST(zxCompressor, ZeroBasedRunLengthAndLZWMatchTheReferenceCodecs) {
	zxTestFileSystem scratch;
	const std::string dir = scratch.Folder();
	const std::string oracle = std::string("python3 ") + NORV_SOURCE_ROOT + "tests/framework/compress_oracle.py ";
	auto writeFile = [](const std::string &path, const std::string &data) {
		std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
	};
	auto readFile = [](const std::string &path) {
		std::ifstream f(path, std::ios::binary);
		return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
	};
	const std::vector<Bytes> inputs = {
		RandomBytes(5000, 11),
		RandomBytes(20000, 12, 4),
		RandomBytes(3000, 13, 2),
		DemoLike(30000, 14),
		Bytes(3, 0),
		Bytes{ 7 },
	};
	for (size_t i = 0; i < inputs.size(); i++) {
		SCOPED_TRACE("input " + std::to_string(i));
		const std::string data(inputs[i].begin(), inputs[i].end());
		const std::string in = dir + "/in", ref = dir + "/ref", back = dir + "/back";
		writeFile(in, data);

		ASSERT_EQ(system((oracle + "rle0-encode 3 " + in + " " + ref).c_str()), 0);
		const std::string rle = Compress(codecs[3], 3, inputs[i]);
		EXPECT_EQ(rle, readFile(ref));
		writeFile(in, rle);
		ASSERT_EQ(system((oracle + "rle0-decode 3 " + std::to_string(data.size()) + " " + in + " " + back).c_str()), 0);
		EXPECT_EQ(readFile(back), data);

		writeFile(in, data);
		ASSERT_EQ(system((oracle + "lzw-encode " + in + " " + ref).c_str()), 0);
		const std::string lzw = Compress(codecs[8], 8, inputs[i]);
		EXPECT_EQ(lzw, readFile(ref));
		writeFile(in, lzw);
		ASSERT_EQ(system((oracle + "lzw-decode " + in + " " + back).c_str()), 0);
		EXPECT_EQ(readFile(back), data);
	}
}

namespace {

// The zero-based coder a word at a time, through the steps the fast coder falls back to:
// the fast one must give the same streams, bytes and ratios.
class zxWordAtATimeZeroBased : public zxCompressor_BitStream {
public:
	int Write(const void *inData, int inLength) override {
		if (!StartWrite(inData, inLength)) {
			return 0;
		}
		while (ReadBitsLeft() > 0) {
			EncodeZeroRunStep();
		}
		return inLength;
	}
	int Read(void *outData, int outLength) override {
		if (!StartRead(outData, outLength)) {
			return 0;
		}
		DecodeRuns(0, true);
		return outLength;
	}
};

// Hands out at most a few bytes a Read, so that the decoder refills its buffer mid-stream.
class zxTrickleFile : public zxStringFile {
public:
	zxTrickleFile(const std::string &contents, int most) : zxStringFile(contents), most(most) {}
	int Read(void *buffer, int len) override { return zxStringFile::Read(buffer, std::min(len, most)); }

private:
	int most;
};

struct zxCodedStream {
	std::string stream;
	float ratio;
};

zxCodedStream Encode(zxCompressor &c, int w, const Bytes &data, const std::vector<int> &pieces) {
	zxStringFile out;
	c.Init(&out, true, w);
	size_t pos = 0;
	for (size_t i = 0; pos < data.size(); i++) {
		const size_t n = std::min(data.size() - pos, static_cast<size_t>(pieces[i % pieces.size()]));
		EXPECT_EQ(c.Write(data.data() + pos, static_cast<int>(n)), static_cast<int>(n));
		pos += n;
	}
	c.FinishCompress();
	return { out.data, c.GetCompressionRatio() };
}

// Reads into buffers of exactly the size asked for, so that a store past one is caught.
std::vector<Bytes> Decode(zxCompressor &c, int w, const std::string &stream, int trickle,
						  const std::vector<int> &reads, float &ratio) {
	zxTrickleFile in(stream, trickle);
	c.Init(&in, false, w);
	std::vector<Bytes> out;
	for (int n : reads) {
		Bytes b(static_cast<size_t>(n));
		EXPECT_EQ(c.Read(b.data(), n), n);
		out.push_back(b);
	}
	ratio = c.GetCompressionRatio();
	return out;
}

} // namespace

TEST(zxCompressor, ZeroBasedRunLengthMatchesTheWordAtATimeCoder) {
	std::unique_ptr<zxCompressor> fast(zxCompressor::AllocRunLength_ZeroBased());
	zxWordAtATimeZeroBased slow;
	std::mt19937 rng(76);
	for (int seed = 0; seed < 600; seed++) {
		// Mostly the channel's 3-bit words and message sizes; now and then streams past the
		// 64 KB buffer on both sides.
		const int w = seed % 3 ? 3 : 1 + static_cast<int>(rng() % 8);
		const size_t size = seed % 97 == 5 ? 70000 + rng() % 140000 : rng() % (seed % 4 ? 1400 : 40);
		const int zeroPercent = static_cast<int>(rng() % 6) * 20;
		const int range = rng() % 3 ? 256 : 1 + static_cast<int>(rng() % 8);
		Bytes data(size);
		for (byte &b : data) {
			b = static_cast<int>(rng() % 100) < zeroPercent ? 0 : static_cast<byte>(rng() % range);
		}
		for (size_t i = 0; seed % 5 == 1 && i + 40 < size; i += 100 + rng() % 400) {
			std::fill_n(data.begin() + static_cast<long>(i), rng() % 40, 0);
		}
		std::vector<int> pieces;
		for (int i = 1 + static_cast<int>(rng() % 3); i > 0; i--) {
			pieces.push_back(seed % 2 ? static_cast<int>(size) : 1 + static_cast<int>(rng() % 300));
		}
		SCOPED_TRACE("seed " + std::to_string(seed) + " w " + std::to_string(w) + " size " + std::to_string(size));

		const zxCodedStream a = Encode(*fast, w, data, pieces), b = Encode(slow, w, data, pieces);
		ASSERT_EQ(a.stream, b.stream);
		EXPECT_EQ(a.ratio, b.ratio);

		// Read back whole, cut short, past the end, in pieces; and a stream of noise.
		const int whole = static_cast<int>(size) + 1;
		const std::vector<std::vector<int>> readSets = {
			{ whole }, { 1 + static_cast<int>(rng() % whole) }, { whole + 50 },
			{ 1 + static_cast<int>(rng() % 64), 1 + static_cast<int>(rng() % 700), 9 },
		};
		Bytes noise(rng() % 2000);
		for (byte &c : noise) {
			c = rng() % 3 ? static_cast<byte>(rng()) : 0;
		}
		const std::string noisy(noise.begin(), noise.end());
		for (const std::string *stream : { &a.stream, &noisy }) {
			for (const std::vector<int> &reads : readSets) {
				const int trickle = rng() % 3 ? 65536 : 1 + static_cast<int>(rng() % 20);
				float ra, rb;
				const std::vector<Bytes> x = Decode(*fast, w, *stream, trickle, reads, ra);
				const std::vector<Bytes> y = Decode(slow, w, *stream, trickle, reads, rb);
				ASSERT_EQ(x, y) << "reads of " << reads[0] << " trickle " << trickle;
				EXPECT_EQ(ra, rb);
			}
		}
	}
}
