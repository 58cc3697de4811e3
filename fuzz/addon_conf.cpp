// Add-on descriptions ("addon.conf" of an archive). Input: the file's text, handed over
// without a terminator. A description comes back whole or not at all; every declared map
// carries its path.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/FileSystemLocal.h"
#include "fuzz/support/FuzzHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInitHosts();
	if (size > 65536) {
		return 0;
	}
	const std::vector<char> text(data, data + size);
	addonInfo_t *info = zxFileSystemLocal::ParseAddonDef(text.data(), static_cast<int>(text.size()));
	if (!info) {
		return 0;
	}
	for (int i = 0; i < info->mapDecls.Num(); i++) {
		if (!info->mapDecls[i]->FindKey("path")) {
			__builtin_trap();
		}
	}
	delete info;
	return 0;
}
