// The gamma rewrite of a fragment program. Input: program text, handed over in a buffer of
// exactly its length (no terminating zero) so that any read before or past it is caught;
// the rewritten text must fit the length + 376 bytes the loader allows for it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "renderer/RenderLocal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 65536) {
		return 0;
	}
	std::unique_ptr<char[]> text(new char[size > 0 ? size : 1]);
	memcpy(text.get(), data, size);
	const std::string out = R_GammaRewriteFragmentProgram(text.get(), static_cast<int>(size));
	if (out.size() + 1 > size + 376 || out.find("telvo3tmpres") == std::string::npos) {
		abort();
	}
	return 0;
}
