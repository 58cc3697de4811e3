#ifndef NORV_FUZZ_SUPPORT_FUZZIMAGE_H
#define NORV_FUZZ_SUPPORT_FUZZIMAGE_H

// The image readers' fuzz targets: the quiet host, the variable registry (the loading entry
// reads image_roundDown) and one in-memory file system installed as the engine's. A reader's
// Error is a correct answer to a malformed file; keeping its file buffer is not.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/DemoFile.h"
#include "framework/FileSystem.h"
#include "fuzz/support/FuzzFramework.h"
#include "fuzz/support/FuzzHost.h"
#include "renderer/Image.h"
#include "tests/support/TestFileSystem.h"

inline zxTestFileSystem &FuzzImageFileSystem() {
	static zxTestFileSystem *fs = [] {
		FuzzInitHosts();
		FuzzStartCommandLayer(false);
		zxTestFileSystem *made = &FuzzInputAsFile("fuzz/unused", nullptr, 0);
		fileSystem = made;
		return made;
	}();
	return *fs;
}

// Every byte of a decoded picture is read (a short block shows under ASan); the picture is
// released and the file buffers must all be back.
inline void FuzzCheckPicture(byte *pic, int width, int height) {
	if (pic) {
		unsigned sum = 0;
		for (size_t i = 0; i < static_cast<size_t>(width) * height * 4; i++) {
			sum += pic[i];
		}
		// Kept, so that the reads are not optimised away.
		asm volatile("" : : "r"(sum));
		R_StaticFree(pic);
	}
	if (FuzzImageFileSystem().openBuffers != 0 || FuzzImageFileSystem().openFiles != 0) {
		__builtin_trap();
	}
}

// One reader over the input as the file name.
inline int FuzzImageReader(void (*reader)(const char *, byte **, int *, int *, time_t *), const char *name,
						   const uint8_t *data, size_t size) {
	zxTestFileSystem &fs = FuzzImageFileSystem();
	fs.AddFile(name, std::string(reinterpret_cast<const char *>(data), size));
	byte *pic = nullptr;
	int width = 0;
	int height = 0;
	try {
		reader(name, &pic, &width, &height, nullptr);
	} catch (const zxException &) {
	}
	FuzzCheckPicture(pic, width, height);
	return 0;
}

// The input as the body of an uncompressed demo file "demos/fuzz.demo" of the file system,
// opened for reading (a run writes nothing to disk).
inline void FuzzOpenDemo(zxTestFileSystem &fs, const uint8_t *data, size_t size, zxDemoFile &demo) {
	static const char magic[] = "Norv RDEMO";
	std::string file(magic, sizeof(magic)); // with its terminator
	file.append(4, '\0');                   // codec 0
	file.append(reinterpret_cast<const char *>(data), size);
	fs.AddFile("demos/fuzz.demo", file);
	if (!demo.OpenForReading("demos/fuzz.demo")) {
		abort();
	}
}

#endif
