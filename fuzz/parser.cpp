// Pre-processing parser over arbitrary text. The input is cut at zero bytes into a main
// text and up to four include files served from memory ("a.h", "b.h", "sub/c.h" and
// "inc/d.h", the last through the include path); the first byte chooses the option bits.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/FuzzHost.h"
#include "tests/support/TestFileSystem.h"
#include "zxlib/Parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	static zxTestFileSystem fs;
	zxLib::fileSystem = &fs;
	if (size < 1) {
		return 0;
	}
	static const int flagChoices[] = {
		0,
		LEXFL_NOFATALERRORS,
		LEXFL_NOERRORS,
		LEXFL_NOSTRINGCONCAT,
		LEXFL_NOBASEINCLUDES | LEXFL_NOFATALERRORS,
		LEXFL_NODOLLARPRECOMPILE,
		LEXFL_ALLOWPATHNAMES | LEXFL_ALLOWNUMBERNAMES | LEXFL_NOFATALERRORS,
		LEXFL_ALLOWIPADDRESSES | LEXFL_ALLOWFLOATEXCEPTIONS | LEXFL_NOERRORS,
	};
	int flags = flagChoices[data[0] & 7];

	std::vector<std::string> parts(1);
	for (size_t i = 1; i < size; i++) {
		if (data[i] == 0 && parts.size() < 5) {
			parts.emplace_back();
		} else {
			parts.back() += static_cast<char>(data[i]);
		}
	}
	static const char *const names[] = { "main", "a.h", "b.h", "sub/c.h", "inc/d.h" };
	fs.Clear();
	// Files that include each other several times multiply the text to read, as with any
	// pre-processor; a bounded number of opens keeps one input's work bounded.
	fs.opensLeft = 64;
	for (size_t i = 0; i < parts.size(); i++) {
		fs.AddFile(names[i], parts[i]);
	}

	try {
		zxParser parser(flags);
		parser.SetIncludePath("inc");
		if (data[0] & 8) {
			parser.AddBuiltinDefines();
		}
		if (parser.LoadFile("main")) {
			if (data[0] & 8) {
				parser.AddBuiltinDefines();
			}
			zxToken token;
			zxStr out;
			int count = 0;
			if (data[0] & 16) {
				parser.SetMarker();
			}
			while (parser.ReadToken(&token) && count++ < 200000) {
				if (token.type == TOKEN_NUMBER) {
					token.GetDoubleValue();
				}
				// each clean call re-reads the marked text with a parser of its own, so
				// only a few of them per input
				if ((data[0] & 32) && count % 61 == 0 && count <= 4 * 61) {
					parser.GetStringFromMarker(out, count == 61);
					parser.SetMarker();
				}
				if ((data[0] & 64) && count % 11 == 0) {
					parser.ParseBracedSection(out, count % 3 - 1);
				}
			}
		}
	} catch (const zxException &) {
	}
	return 0;
}
