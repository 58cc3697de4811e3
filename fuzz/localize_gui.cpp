// The GUI rewrite of the localisation commands: the input is rewritten as a GUI file, and
// the result must read back to the same tokens, except that each value after "text",
// "choices" or a "::text" name is now the string the language table gives for it.

#include <cstddef>
#include <cstdint>

#include "framework/File.h"
#include "framework/Localize.h"
#include "fuzz/support/FuzzHost.h"
#include "zxlib/Lexer.h"

namespace {

void Check(bool ok) {
	if (!ok) {
		__builtin_trap();
	}
}

const int FLAGS =
	LEXFL_NOFATALERRORS | LEXFL_NOSTRINGCONCAT | LEXFL_ALLOWMULTICHARLITERALS | LEXFL_ALLOWBACKSLASHSTRINGCONCAT;

bool IsTextKeyword(const zxToken &t) {
	return t.Icmp("text") == 0 || t.Icmp("choices") == 0 ||
		   (t.Length() >= 6 && zxStr::Icmp(t.c_str() + t.Length() - 6, "::text") == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 65536) {
		return 0;
	}
	const char *text = reinterpret_cast<const char *>(data);
	const int length = static_cast<int>(size);
	try {
		zxLangDict dict;
		dict.SetBaseID(100000);
		zxFile_Memory out("out.gui");
		LocalizeGuiText(text, length, "in.gui", dict, &out);

		zxLexer in(FLAGS | LEXFL_NOERRORS | LEXFL_NOWARNINGS);
		in.LoadMemory(text, length, "in.gui");
		zxLexer back(FLAGS | LEXFL_NOERRORS | LEXFL_NOWARNINGS);
		back.LoadMemory(out.GetDataPtr(), out.Length(), "out.gui");
		zxToken a, b;
		bool valueNext = false;
		bool textNext = false;
		while (in.ReadToken(&a)) {
			Check(back.ReadToken(&b) != 0);
			if (valueNext && textNext && (b.type != a.type || b != a)) {
				// Localised: the string is what the table holds for the value.
				Check(b.type == TOKEN_STRING);
				Check(b == dict.AddString(a.c_str()));
			} else {
				Check(b.type == a.type && b == a);
			}
			if (valueNext) {
				valueNext = false;
				continue;
			}
			textNext = IsTextKeyword(a);
			valueNext = textNext || a.Icmp("comment") == 0;
		}
		// Where the input ends or breaks, the output does too.
		if (!in.HadError()) {
			Check(back.ReadToken(&b) == 0);
		}
	} catch (const zxException &) {
	}
	return 0;
}
