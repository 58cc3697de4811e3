// Declaration text packing. Input: any bytes, zero bytes included. They are packed and
// unpacked again, which must give them back exactly, within the packed size bound.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/DeclManagerLocal.h"
#include "fuzz/support/FuzzHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 65536) {
		return 0;
	}
	const int length = static_cast<int>(size);
	std::vector<unsigned char> packed(size * static_cast<size_t>(Huffman_MaxCodeBytes()) + 1);
	const int packedSize = HuffmanCompressText(reinterpret_cast<const char *>(data), length, packed.data(),
											   static_cast<int>(packed.size()));
	if (packedSize < 0 || packedSize > static_cast<int>(packed.size()) || (length == 0) != (packedSize == 0)) {
		__builtin_trap();
	}
	// Exactly the packed bytes: a reader that runs past them is caught by the sanitizer.
	std::vector<unsigned char> exact(packed.begin(), packed.begin() + packedSize);
	std::vector<char> text(size + 1, 'x');
	const int consumed = HuffmanDecompressText(text.data(), length, exact.data(), packedSize);
	if (consumed != packedSize || memcmp(text.data(), data, size) != 0 || text[size] != '\0') {
		__builtin_trap();
	}
	// Too few packed bytes for the length: the rest comes back as zeros, nothing is overrun.
	if (packedSize > 1) {
		std::vector<unsigned char> shorter(exact.begin(), exact.begin() + packedSize / 2);
		HuffmanDecompressText(text.data(), length, shorter.data(), static_cast<int>(shorter.size()));
	}
	return 0;
}
