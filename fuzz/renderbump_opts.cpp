// The renderBump line of a material. Input: the line's text. Parsing never reads past the
// tokens, and a line it accepts has sizes the working images can be allocated with.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/support/FuzzHost.h"
#include "tools/compilers/renderbump/RenderBump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 4096) {
		return 0;
	}
	const std::string text(reinterpret_cast<const char *>(data), size);
	renderBumpOptions_t opts;
	if (RenderBump_ParseOptions(text.c_str(), opts) != RBP_OK) {
		return 0;
	}
	if (opts.width < 1 || opts.height < 1 || opts.width > MAX_RENDERBUMP_SIZE || opts.height > MAX_RENDERBUMP_SIZE ||
		opts.antiAlias < 0 || (opts.width >> opts.antiAlias) < 1 || (opts.height >> opts.antiAlias) < 1) {
		__builtin_trap();
	}
	if (memchr(opts.outputName, '\0', sizeof(opts.outputName)) == nullptr ||
		memchr(opts.highName, '\0', sizeof(opts.highName)) == nullptr) {
		__builtin_trap();
	}
	return 0;
}
