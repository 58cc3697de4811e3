// DDS names made from image names. Input: the bytes of an image name (cut at the first NUL).
// The name always fits its buffer, ends in ".dds" and holds no character that could break
// the batch-file lines it goes into.

#include <cstring>
#include <string>

#include "fuzz/support/FuzzHost.h"
#include "renderer/Image.h"
#include "renderer/ImageDDS.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const std::string name(reinterpret_cast<const char *>(data), size);
	char out[MAX_DDS_NAME + 1];
	out[MAX_DDS_NAME] = 'X';
	R_ImageNameToDDSName(name.c_str(), out);
	const size_t len = strlen(out);
	if (out[MAX_DDS_NAME] != 'X' || len >= static_cast<size_t>(MAX_DDS_NAME) || len < 8 ||
		strncmp(out, "dds/", 4) != 0 || strcmp(out + len - 4, ".dds") != 0) {
		__builtin_trap();
	}
	for (size_t i = 4; i < len - 4; i++) {
		const unsigned char c = static_cast<unsigned char>(out[i]);
		if (c < 32 || c == 127 || c == '"' || c == '.' || c == ':' || c == '<' || c == '>' || c == '|' || c == '\\' ||
			c == '(' || c == ')' || c == ',') {
			__builtin_trap();
		}
	}
	return 0;
}
