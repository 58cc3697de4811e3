// Keyword definition files: arbitrary text is written as a keyword file and loaded into a
// code edit control twice; both loads must agree.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/support/FuzzFileSystem.h"
#include "fuzz/support/FuzzImGui.h"
#include "tools/imgui/util/SyntaxRichEditCtrl.h"

namespace {

void Check(bool ok) {
	if (!ok) {
		__builtin_trap();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 65536) {
		return 0;
	}
	static const bool started = (FuzzStartImGui(1024.0f, 768.0f), true);
	(void)started;
	const std::string &root = FuzzStartFileSystem();
	std::filesystem::create_directories(root + "/base/editors");
	{
		std::ofstream out(root + "/base/editors/fuzz.def", std::ios::binary | std::ios::trunc);
		out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
	}
	fileSystemLocal.ClearDirCache();

	ImGuiTools::SyntaxRichEditCtrl ctrl;
	ctrl.Init();
	const bool first = ctrl.LoadKeyWordsFromFile("editors/fuzz.def");
	const bool second = ctrl.LoadKeyWordsFromFile("editors/fuzz.def");
	Check(first == second);
	ctrl.SetText("sys.wait( 1 );\n");
	zxStr text;
	ctrl.GetText(text);
	return 0;
}
