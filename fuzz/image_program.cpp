// Image-program text over a few small pictures ("a" 8 x 8, "b" 4 x 4, "c" 2 x 2, "odd" 3 x 5,
// which is resampled). Input: the program text. It is read for its canonical text, then run.

#include <string>

#include "fuzz/support/FuzzImage.h"
#include "zxlib/Lexer.h"

namespace {
std::string Targa(int width, int height) {
	std::string file(18, '\0');
	file[2] = 2;
	file[12] = static_cast<char>(width);
	file[14] = static_cast<char>(height);
	file[16] = 32;
	for (int i = 0; i < width * height * 4; i++) {
		file += static_cast<char>(i * 37 + width);
	}
	return file;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	zxTestFileSystem &fs = FuzzImageFileSystem();
	static bool made = [&fs] {
		fs.AddFile("a.tga", Targa(8, 8), 10);
		fs.AddFile("b.tga", Targa(4, 4), 20);
		fs.AddFile("c.tga", Targa(2, 2), 30);
		fs.AddFile("odd.tga", Targa(3, 5), 40);
		return true;
	}();
	(void)made;
	const std::string text(reinterpret_cast<const char *>(data), size);
	try {
		zxLexer src(LEXFL_NOFATALERRORS | LEXFL_NOSTRINGCONCAT | LEXFL_NOSTRINGESCAPECHARS | LEXFL_ALLOWPATHNAMES);
		src.LoadMemory(text.c_str(), static_cast<int>(text.size()), "fuzz");
		if (strlen(R_ParsePastImageProgram(src)) > 255) {
			__builtin_trap();
		}
		byte *pic = nullptr;
		int width = 0, height = 0;
		time_t timestamp = 0;
		textureDepth_t depth = TD_DEFAULT;
		R_LoadImageProgram(text.c_str(), &pic, &width, &height, &timestamp, &depth);
		FuzzCheckPicture(pic, width, height);
	} catch (const zxException &) {
	}
	return 0;
}
