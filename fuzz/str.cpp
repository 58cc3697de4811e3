// String functions that take outside text: character-set conversion, code points,
// path and extension editing, wildcard filters, colour escapes and numeric tests.
// Input: a flags byte, then two texts split at the first '\n' (filter and name, or two paths).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/support/FuzzHost.h"
#include "zxlib/Str.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size < 1 || size > 4096) {
		return 0;
	}
	const uint8_t flags = data[0];
	std::string all(reinterpret_cast<const char *>(data + 1), size - 1);
	all = all.c_str(); // stop at an embedded NUL: these are C strings
	const size_t cut = all.find('\n');
	const std::string first = all.substr(0, cut);
	const std::string second = cut == std::string::npos ? std::string() : all.substr(cut + 1);

	try {
		// Character sets, with exact-size and small output buffers
		const int isoLen = 1 + (int)(flags & 31);
		std::vector<char> iso((size_t)isoLen);
		Q8_UTF8toISO8859_1(all.c_str(), iso.data(), isoLen, (flags & 32) ? '?' : '\0');
		std::vector<char> iso2(all.size() + 1);
		if (Q8_UTF8toISO8859_1(all.c_str(), iso2.data(), (int)iso2.size(), '?')) {
			std::vector<char> utf8(iso2.size() * 2 + 1);
			if (!Q8_ISO8859_1toUTF8(iso2.data(), utf8.data(), (int)utf8.size())) {
				__builtin_trap(); // twice the Latin-1 length always fits
			}
		}
		std::vector<char> utf8small((size_t)isoLen);
		Q8_ISO8859_1toUTF8(all.c_str(), utf8small.data(), isoLen);

		Q8_UTF8CountCodepoints(all.c_str(), SIZE_MAX);
		Q8_UTF8CountCodepoints(all.c_str(), flags);
		std::vector<char> cutBuf(all.c_str(), all.c_str() + all.size() + 1);
		const size_t kept = Q8_UTF8CutOffAfterNCodepoints(cutBuf.data(), flags & 15);
		if (kept > all.size()) {
			__builtin_trap();
		}

		// Wildcards and comparisons
		const bool casesensitive = (flags & 64) != 0;
		zxStr::Filter(first.c_str(), second.c_str(), casesensitive);
		zxStr::IcmpPath(first.c_str(), second.c_str());
		zxStr::IcmpnPath(first.c_str(), second.c_str(), flags);
		zxStr::IcmpNoColor(first.c_str(), second.c_str());
		zxStr::FindText(first.c_str(), second.c_str(), casesensitive);

		// Colour escapes and numbers
		zxStr colored(all.c_str());
		const int visible = zxStr::LengthWithoutColors(all.c_str());
		colored.RemoveColors();
		if (colored.Length() != (int)strlen(colored.c_str()) || colored.Length() < visible) {
			__builtin_trap();
		}
		zxStr::IsNumeric(all.c_str());

		// Paths and extensions
		zxStr path(first.c_str());
		zxStr out;
		path.ExtractFilePath(out);
		path.ExtractFileName(out);
		path.ExtractFileBase(out);
		path.ExtractFileExtension(out);
		zxStr::StripMediaName(first.c_str(), out);
		zxStr::CheckExtension(first.c_str(), second.c_str());
		path.FileNameHash();

		zxStr edited(first.c_str());
		switch (flags & 7) {
		case 0: edited.SetFileExtension(second.c_str()); break;
		case 1: edited.DefaultFileExtension(second.c_str()); break;
		case 2: edited.DefaultPath(second.c_str()); break;
		case 3: edited.AppendPath(second.c_str()); break;
		case 4: edited.StripFilename(); edited.StripPath(); break;
		case 5: edited.Replace(second.c_str(), "<>"); break;
		case 6: edited.StripQuotes(); edited.StripTrailingWhitespace(); edited.StripLeadingWhitespace(); break;
		default: edited.StripFileExtension(); edited.StripAbsoluteFileExtension(); break;
		}
		if (edited.Length() != (int)strlen(edited.c_str())) {
			__builtin_trap();
		}
	} catch (const zxException &) {
	}
	return 0;
}
