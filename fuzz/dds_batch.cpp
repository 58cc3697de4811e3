// The build list: the bytes as a command line for it and as the "makedds.bat" that a build
// without repeats reads back and splits into lines.

#include <string>

#include "fuzz/support/FuzzImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	zxTestFileSystem &fs = FuzzImageFileSystem();
	const std::string text(reinterpret_cast<const char *>(data), size);
	fs.AddFile("makedds.bat", text);
	globalImages->StartBuild();
	globalImages->AddDDSCommand(text.c_str());
	globalImages->AddDDSCommand(text.c_str());
	globalImages->FinishBuild(true);
	if (fs.openBuffers != 0 || fs.openFiles != 0 || globalImages->ddsList.Num() != 0) {
		__builtin_trap();
	}
	return 0;
}
