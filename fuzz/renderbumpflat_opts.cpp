// The "renderbumpFlat" command line. Input: the line's text. A refused line is a correct
// answer; an accepted one leaves a model name and a size the buffers can hold.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzHost.h"
#include "tools/compilers/renderbumpflat/RenderBumpFlat.h"
#include "zxlib/CmdArgs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 4096) {
		return 0;
	}
	const std::string line = "renderbumpFlat " + std::string(reinterpret_cast<const char *>(data), size);
	zxCmdArgs args;
	args.TokenizeString(line.c_str(), false);
	int width = 0, height = 0;
	if (RenderBumpFlat_ParseOptions(args, width, height)) {
		if (args.Argc() < 2 || width < 1 || height < 1 || width > FLATBUMP_MAX_SIZE || height > FLATBUMP_MAX_SIZE) {
			__builtin_trap();
		}
	}
	return 0;
}
