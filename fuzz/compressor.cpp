// Every decompressor over untrusted data: the first byte picks the codec, the second the
// word length and the third the size of each Read. Output goes into buffers of exactly the
// size asked for, so a decoder that stores past them is caught. The rest of the input is
// then compressed with the same codec and must come back unchanged.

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

// Output per input: past one LZSS block for the LZSS codecs, past one arithmetic restart
// for the others, and small enough for many runs a second.
size_t MaxOutput(int codec) {
	return codec == 6 || codec == 7 ? 70000 : 20000;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size < 3) {
		return 0;
	}
	const int codec = data[0] % 9;
	const int wordLength = 1 + data[1] % 8;
	const int piece = 1 + data[2] * 257;
	const std::string payload(reinterpret_cast<const char *>(data + 3), size - 3);

	// Decoding: the payload as a stream.
	{
		zxStringFile in(payload);
		std::unique_ptr<zxCompressor> c(Alloc(codec));
		c->Init(&in, false, wordLength);
		size_t total = 0;
		while (total < MaxOutput(codec)) {
			std::vector<byte> out(static_cast<size_t>(piece));
			const int got = c->Read(out.data(), piece);
			if (got <= 0 || got > piece) {
				if (got > piece) {
					abort();
				}
				break;
			}
			total += static_cast<size_t>(got);
		}
		c->GetCompressionRatio();
	}

	// Encoding: the payload as data. The run-length codecs complete each Write to whole
	// words, so they get it in one Write and give it back in one Read.
	const bool oneWrite = codec == 2 || codec == 3;
	zxStringFile stream;
	std::unique_ptr<zxCompressor> c(Alloc(codec));
	c->Init(&stream, true, wordLength);
	for (size_t pos = 0; pos < payload.size();) {
		const size_t n = oneWrite ? payload.size() : std::min(payload.size() - pos, static_cast<size_t>(piece));
		c->Write(payload.data() + pos, static_cast<int>(n));
		pos += n;
	}
	c->FinishCompress();
	if (payload.empty()) {
		return 0;
	}
	zxStringFile in(stream.data);
	c->Init(&in, false, wordLength);
	std::vector<byte> back(payload.size());
	size_t got = 0;
	while (got < back.size()) {
		const int want = oneWrite ? static_cast<int>(back.size()) : std::min(static_cast<int>(back.size() - got), piece);
		const int n = c->Read(back.data() + got, want);
		if (n <= 0) {
			break;
		}
		got += static_cast<size_t>(n);
	}
	if (got != payload.size() || memcmp(back.data(), payload.data(), payload.size()) != 0) {
		abort();
	}
	return 0;
}
