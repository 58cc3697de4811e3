// File-object reads over a memory file. Input: a script byte that picks each operation,
// the rest as the file's contents; typed reads, strings, tokens, lines and seeks must stay
// inside the data whatever lengths and offsets it holds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/File.h"
#include "fuzz/support/FuzzHost.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Vector.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size < 1) {
		return 0;
	}
	const size_t ops = data[0] % 32 + 1;
	const char *contents = reinterpret_cast<const char *>(data) + 1;
	const int length = static_cast<int>(size - 1);
	zxFile_Memory f("fuzz", contents, length);
	for (size_t i = 0; i < ops; i++) {
		const uint8_t op = static_cast<uint8_t>((length ? contents[(i * 7) % static_cast<size_t>(length)] : 0) + i);
		int v = 0;
		zxStr s;
		zxVec3 v3;
		zxMat3 m;
		switch (op % 9) {
		case 0:
			f.ReadInt(v);
			break;
		case 1:
			// A short read pads with spaces, but never beyond the bound on lengths.
			if (f.ReadString(s) > length || s.Length() > FS_MAX_READ_STRING) {
				__builtin_trap();
			}
			break;
		case 2:
			f.ReadToken(s);
			break;
		case 3:
			f.ReadLine(s);
			break;
		case 4:
			f.ReadVec3(v3);
			break;
		case 5:
			f.ReadMat3(m);
			break;
		case 6:
			f.Seek(static_cast<long>(static_cast<int8_t>(op)) * 3, static_cast<fsOrigin_t>(op % 3));
			break;
		case 7: {
			char buf[64];
			if (f.Read(buf, op % 65) > 64) {
				__builtin_trap();
			}
			break;
		}
		default:
			f.Rewind();
		}
		if (f.Tell() < 0 || f.Tell() > length) {
			__builtin_trap();
		}
	}
	return 0;
}
