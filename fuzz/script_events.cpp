// Script-event declaration files: arbitrary text is the events file the script editor reads
// when a script opens; every event it read answers the hint and tooltip lookups.

#include <cstddef>
#include <cstdint>

#include "fuzz/support/FuzzEditorFile.h"
#include "tools/imgui/scripteditor/ScriptEditor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 65536) {
		return 0;
	}
	FuzzEditorFile("script/vesk_events.script", data, size);

	ImGuiTools::ScriptEditor &editor = ImGuiTools::ScriptEditor::Instance();
	editor.Reset();
	editor.OpenFile("script/vesk_events.script");
	zxStrList events;
	ImGuiTools::ScriptEditor::GetScriptEvents("", events);
	for (int i = 0; i < events.Num(); i++) {
		zxStr parms, tip;
		if (!ImGuiTools::ScriptEditor::GetFunctionParms(events[i].c_str(), parms) ||
			!ImGuiTools::ScriptEditor::GetToolTip(events[i].c_str(), tip) || tip.Find(parms.c_str()) < 0) {
			__builtin_trap();
		}
	}
	return 0;
}
