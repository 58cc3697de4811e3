// Every decompressor over untrusted data: the first byte picks the codec, the second the
// word length and the third the size of each Read (1 + 4 x it). Output goes into buffers of
// exactly the size asked for, so a decoder that stores past them is caught. The rest of the
// input is then compressed with the same codec and must come back unchanged.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "framework/Compressor.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/support/StringFile.h"

namespace {

zxCompressor *Alloc(int codec) {
	switch (codec % 9) {
	case 0:
		return zxCompressor::AllocNoCompression();
	case 1:
		return zxCompressor::AllocBitStream();
	case 2:
		return zxCompressor::AllocRunLength();
	case 3:
		return zxCompressor::AllocRunLength_ZeroBased();
	case 4:
		return zxCompressor::AllocHuffman();
	case 5:
		return zxCompressor::AllocArithmetic();
	case 6:
		return zxCompressor::AllocLZSS();
	case 7:
		return zxCompressor::AllocLZSS_WordAligned();
	default:
		return zxCompressor::AllocLZW();
	}
}

// One compressor a codec for the whole run, started afresh by Init for every stream: a new
// LZSS object would clear and map in its 2 MB of tables twice a run.
zxCompressor &Codec(int codec) {
	static std::unique_ptr<zxCompressor> made[9];
	if (!made[codec]) {
		made[codec].reset(Alloc(codec));
	}
	return *made[codec];
}

// Output per input, when the input holds that much: past one LZSS block for the LZSS codecs,
// just past the first restart (before byte 16384) for the arithmetic one, and some 16 KB for
// the others.
size_t MaxOutput(int codec) {
	return codec == 6 || codec == 7 ? 70000 : 16385;
}

// Reads per decode at the most: with reads of a byte or a few, many runs a second.
const int MAX_READS = 4096;

// The stream being decoded, noting when the decoder asked for more than there is.
class zxDrainedFile : public zxStringFile {
public:
	explicit zxDrainedFile(const std::string &contents) : zxStringFile(contents) {}
	int Read(void *buffer, int len) override {
		const int n = zxStringFile::Read(buffer, len);
		drained = drained || n == 0;
		return n;
	}
	bool drained = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size < 3) {
		return 0;
	}
	const int codec = data[0] % 9;
	const int wordLength = 1 + data[1] % 8;
	const int piece = 1 + data[2] * 4;
	const std::string payload(reinterpret_cast<const char *>(data + 3), size - 3);

	// Decoding: the payload as a stream, up to one read past its end (what the decoder makes
	// of missing data); the bit-stream decoders would go on making bytes of nothing.
	{
		zxDrainedFile in(payload);
		zxCompressor &c = Codec(codec);
		c.Init(&in, false, wordLength);
		std::vector<byte> out(static_cast<size_t>(piece));
		size_t total = 0;
		for (int reads = 0; reads < MAX_READS && total < MaxOutput(codec); reads++) {
			const bool drained = in.drained;
			const int got = c.Read(out.data(), piece);
			if (got > piece) {
				abort();
			}
			if (got <= 0 || drained) {
				break;
			}
			total += static_cast<size_t>(got);
		}
		c.GetCompressionRatio();
	}

	// Encoding: the payload as data. The run-length codecs complete each Write to whole
	// words, so they get it in one Write and give it back in one Read. The LZSS match search
	// visits every earlier word of the window equal to the current one, most of them for
	// narrow words: that codec encodes the first 32 << w bytes.
	const bool oneWrite = codec == 2 || codec == 3;
	const std::string plain = codec == 6 ? payload.substr(0, static_cast<size_t>(32) << wordLength) : payload;
	zxStringFile stream;
	zxCompressor &c = Codec(codec);
	c.Init(&stream, true, wordLength);
	for (size_t pos = 0; pos < plain.size();) {
		const size_t n = oneWrite ? plain.size() : std::min(plain.size() - pos, static_cast<size_t>(piece));
		c.Write(plain.data() + pos, static_cast<int>(n));
		pos += n;
	}
	c.FinishCompress();
	if (plain.empty()) {
		return 0;
	}
	zxStringFile in(stream.data);
	c.Init(&in, false, wordLength);
	std::vector<byte> back(plain.size());
	size_t got = 0;
	while (got < back.size()) {
		const int want = oneWrite ? static_cast<int>(back.size()) : std::min(static_cast<int>(back.size() - got), piece);
		const int n = c.Read(back.data() + got, want);
		if (n <= 0) {
			break;
		}
		got += static_cast<size_t>(n);
	}
	if (got != plain.size() || memcmp(back.data(), plain.data(), plain.size()) != 0) {
		abort();
	}
	return 0;
}
