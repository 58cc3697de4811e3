// The file names of a texture folder as the "MatbuildDir" command turns them into materials.
// Input: one name a line. The text starts with the two comment lines and holds at most one
// material per name.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzHost.h"
#include "tools/compilers/matbuild/MatBuild.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 65536) {
		return 0;
	}
	zxStrList names;
	std::string name;
	for (size_t i = 0; i <= size; i++) {
		if (i == size || data[i] == '\n') {
			names.Append(zxStr(name.c_str()));
			name.clear();
		} else if (data[i] != '\0') {
			name += static_cast<char>(data[i]);
		}
	}
	const std::string text = MatBuild_MaterialText("stone", "tga", names);
	const std::string header = "// NOTE:  THIS FILE IS WAS GENERATE BY THE ENGINE\n// MANUAL EDITING MAY BE REQUIERED\n";
	if (text.compare(0, header.size(), header) != 0) {
		__builtin_trap();
	}
	int materials = 0;
	for (size_t at = text.find("\n{\n"); at != std::string::npos; at = text.find("\n{\n", at + 1)) {
		materials++;
	}
	if (materials > names.Num()) {
		__builtin_trap();
	}
	return 0;
}
