// Editor option files. Input: the file's text. What loads must come back unchanged when it
// is written out and loaded again: every option whose key can stand in the file, and the
// recent files in order.

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/FileSystem.h"
#include "fuzz/support/FuzzHost.h"
#include "tests/support/TestFileSystem.h"
#include "tools/imgui/util/RegistryOptions.h"

using ImGuiTools::kqRegistryOptions;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 65536) {
		return 0;
	}
	zxTestFileSystem &fs = FuzzInputAsFile("FuzzOptions", data, size);
	fileSystem = &fs;
	kqRegistryOptions first;
	first.Init("FuzzOptions");
	try {
		first.Load();
	} catch (const zxException &) {
		return 0;
	}
	if (fs.openBuffers != 0) {
		__builtin_trap();
	}

	const zxStr text = first.Text();
	fs.AddFile("FuzzOptionsAgain", std::string(text.c_str(), static_cast<size_t>(text.Length())));
	kqRegistryOptions second;
	second.Init("FuzzOptionsAgain");
	if (!second.Load()) {
		__builtin_trap();
	}
	int written = 0;
	for (int i = 0; i < first.Values().GetNumKeyVals(); i++) {
		const zxKeyValue *kv = first.Values().GetKeyVal(i);
		if (!ImGuiTools::RegistryOptionsKeyIsName(kv->GetKey().c_str())) {
			continue;
		}
		written++;
		const zxKeyValue *back = second.Values().FindKey(kv->GetKey().c_str());
		if (back == nullptr || back->GetValue() != kv->GetValue()) {
			__builtin_trap();
		}
	}
	if (second.Values().GetNumKeyVals() != written || second.GetRecentFileCount() != first.GetRecentFileCount()) {
		__builtin_trap();
	}
	for (int i = 0; i < first.GetRecentFileCount(); i++) {
		if (first.GetRecentFile(i) != second.GetRecentFile(i)) {
			__builtin_trap();
		}
	}
	return 0;
}
