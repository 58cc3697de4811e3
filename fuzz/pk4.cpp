// Archive directories. Input: the bytes of a pk4 file. It is loaded as an archive record
// and every entry is opened and read (up to a bound), seeked and rewound; a refused
// archive is a correct answer.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/support/FuzzFileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const std::string path = FuzzStartFileSystem() + "/input.pk4";
	{
		std::ofstream out(path, std::ios::binary | std::ios::trunc);
		out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
	}
	pack_t *pak = fileSystemLocal.LoadZipFile(path.c_str());
	if (!pak) {
		return 0;
	}
	static char buffer[65536];
	for (int i = 0; i < pak->numfiles; i++) {
		if (pak->buildBuffer[i].name.IsEmpty()) {
			continue;
		}
		zxFile *f = fileSystemLocal.OpenPackEntry(pak, i);
		int total = 0;
		for (int n; total < (1 << 20) && (n = f->Read(buffer, sizeof(buffer))) > 0;) {
			if (n > static_cast<int>(sizeof(buffer))) {
				__builtin_trap();
			}
			total += n;
		}
		f->Seek(3, FS_SEEK_END);
		f->Rewind();
		f->Read(buffer, 16);
		delete f;
	}
	zxFileSystemLocal::FreePack(pak);
	return 0;
}
