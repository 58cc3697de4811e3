// Dictionary file form as saved games and command demos carry it: a count, then
// NUL-terminated keys and values. Input: the file's bytes.
// Whatever reads must write back and read again to the same dictionary.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzHost.h"
#include "tests/support/TestFileSystem.h"
#include "zxlib/Dict.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 65536) {
		return 0;
	}
	zxTestMemoryFile in("in", std::string(reinterpret_cast<const char *>(data), size));

	zxDict dict;
	try {
		dict.ReadFromFileHandle(&in);
	} catch (const zxException &) {
		if (dict.GetNumKeyVals() != 0) {
			__builtin_trap(); // a refused file leaves nothing behind
		}
		return 0;
	}
	if (in.Tell() > in.Length()) {
		__builtin_trap();
	}

	zxTestMemoryFile out;
	try {
		dict.WriteToFileHandle(&out);
	} catch (const zxException &) {
		// 1023-character strings read but do not write; nothing may have gone out
		if (!out.Contents().empty()) {
			__builtin_trap();
		}
		return 0;
	}
	zxTestMemoryFile again("again", out.Contents());
	zxDict back;
	try {
		back.ReadFromFileHandle(&again);
	} catch (const zxException &) {
		__builtin_trap();
	}
	if (back.GetNumKeyVals() != dict.GetNumKeyVals() || back.Checksum() != dict.Checksum()) {
		__builtin_trap();
	}
	return 0;
}
