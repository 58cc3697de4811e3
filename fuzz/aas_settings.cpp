// Settings blocks of navigation files. Input: the block's text. A block that reads must
// write out as text that reads again to the same settings (the same text written twice).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "aas/AASSettings.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/support/StringFile.h"
#include "zxlib/Lexer.h"

namespace {
bool ReadBlock(zxAASSettings &settings, const std::string &text) {
	zxLexer src(text.c_str(), static_cast<int>(text.size()), "settings", LEXFL_NOFATALERRORS);
	return settings.FromParser(src);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 16384) {
		return 0;
	}
	zxAASSettings first;
	try {
		if (!ReadBlock(first, std::string(reinterpret_cast<const char *>(data), size))) {
			return 0;
		}
	} catch (const zxException &) {
		return 0;
	}
	if (first.numBoundingBoxes < 0 || first.numBoundingBoxes > zxAASSettings::MAX_BOUNDING_BOXES) {
		__builtin_trap();
	}
	zxStringFile written;
	first.WriteToFile(&written);

	zxAASSettings second;
	if (!ReadBlock(second, written.data)) {
		__builtin_trap();
	}
	zxStringFile again;
	second.WriteToFile(&again);
	if (again.data != written.data) {
		fprintf(stderr, "written:\n%s\nread back and written again:\n%s\n", written.data.c_str(), again.data.c_str());
		__builtin_trap();
	}
	return 0;
}
