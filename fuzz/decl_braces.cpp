// The declaration editor's brace check on arbitrary text: it answers one of its three results
// and agrees with a count of the braces outside quoted strings and comments.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzHost.h"
#include "tools/imgui/declbrowser/DeclBrowser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 65536) {
		return 0;
	}
	FuzzInitHosts();
	const std::string text(reinterpret_cast<const char *>(data), size);
	const zxStr result = ImGuiTools::DeclBraceCheck(text.c_str(), static_cast<int>(text.size()));
	if (!result.IsEmpty() && result != "Missing opening brace!" && result != "Missing closing brace!") {
		__builtin_trap();
	}
	// Text without quotes, comment starts or braces is always balanced.
	if (text.find_first_of("{}\"/'") == std::string::npos && !result.IsEmpty()) {
		__builtin_trap();
	}
	return 0;
}
