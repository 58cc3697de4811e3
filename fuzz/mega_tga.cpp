// The Targa reader of the "MakeMegaTexture" command. Input: the bytes of a .tga file, read
// as the command reads it, one block of 128 rows at a time, for at most four blocks. Seeds:
// ImageMagick pictures in each kind the command reads (24 and 32 bits, gray, run-length).

#include <vector>

#include "framework/File.h"
#include "fuzz/support/FuzzImage.h"
#include "renderer/MegaTexture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	zxTestFileSystem &fs = FuzzImageFileSystem();
	fs.AddFile("megaTextures/fuzz.tga", std::string(reinterpret_cast<const char *>(data), size));
	zxFile *f = fs.OpenFileRead("megaTextures/fuzz.tga");
	try {
		zxMegaTgaReader tga;
		tga.Open(f, "megaTextures/fuzz.tga", static_cast<int>(size));
		std::vector<byte> block(static_cast<size_t>(tga.width) * 128 * 4);
		for (int row = 0; row < 4 && (row + 1) * 128 <= tga.height; row++) {
			tga.ReadRows(block.data(), 128);
		}
	} catch (const zxException &) {
	}
	fs.CloseFile(f);
	return 0;
}
