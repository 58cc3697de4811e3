// Game-code declarations ("binary.conf" of an archive). Input: the file's text, handed over
// without a terminator. Only the six operating-system numbers may come back.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/FileSystemLocal.h"
#include "fuzz/support/FuzzHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 65536) {
		return 0;
	}
	const std::vector<char> text(data, data + size);
	const int mask = zxFileSystemLocal::ParseBinaryConf(text.data(), static_cast<int>(text.size()));
	if (mask & ~0x3F) {
		__builtin_trap();
	}
	return 0;
}
