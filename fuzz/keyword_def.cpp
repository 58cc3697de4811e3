// Keyword definition files: arbitrary text is written as a keyword file and loaded into a
// code edit control twice; both loads must agree.

#include <cstddef>
#include <cstdint>

#include "fuzz/support/FuzzEditorFile.h"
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
	FuzzEditorFile("editors/fuzz.def", data, size);

	ImGuiTools::SyntaxRichEditCtrl ctrl;
	ctrl.Init();
	const bool first = ctrl.LoadKeyWordsFromFile("editors/fuzz.def");
	const bool second = ctrl.LoadKeyWordsFromFile("editors/fuzz.def");
	Check(first == second);
	ctrl.SetText("sys.wait( 1 );\n");
	zxStr text;
	ctrl.GetText(text);
	Check(text == "sys.wait( 1 );\n");
	return 0;
}
