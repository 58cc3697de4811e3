// Language files: the input is loaded as a language table, looked up, extended, saved and
// loaded again; the saved file must give back every entry (a carriage return comes back as
// a line feed, in keys as in values).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/support/FuzzHost.h"
#include "zxlib/LangDict.h"

namespace {

void Check(bool ok) {
	if (!ok) {
		__builtin_trap();
	}
}

std::string CarriageReturnsAsLineFeeds(const char *text) {
	std::string s = text;
	for (char &c : s) {
		if (c == '\r') {
			c = '\n';
		}
	}
	return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 65536) {
		return 0;
	}
	FuzzInputAsFile("in/fuzz.lang", data, size);

	try {
		zxLangDict dict;
		if (!dict.Load("in/fuzz.lang")) {
			Check(size == 0);
			return 0;
		}
		for (int i = 0; i < dict.GetNumKeyVals(); i++) {
			dict.GetString(dict.GetKeyVal(i)->key.c_str());
		}
		dict.GetString("#str_");
		dict.AddString("a new text");
		dict.AddString(std::string(reinterpret_cast<const char *>(data), size).c_str());

		dict.Save("out/fuzz.lang");
		zxLangDict back;
		Check(back.Load("out/fuzz.lang"));
		Check(back.GetNumKeyVals() == dict.GetNumKeyVals());
		for (int i = 0; i < dict.GetNumKeyVals(); i++) {
			Check(CarriageReturnsAsLineFeeds(dict.GetKeyVal(i)->key.c_str()) == back.GetKeyVal(i)->key.c_str());
			Check(CarriageReturnsAsLineFeeds(dict.GetKeyVal(i)->value.c_str()) == back.GetKeyVal(i)->value.c_str());
		}
	} catch (const zxException &) {
	}
	return 0;
}
