#ifndef NORV_TOOLS_IMGUI_MATERIALEDITOR_CONSOLEVIEW_H
#define NORV_TOOLS_IMGUI_MATERIALEDITOR_CONSOLEVIEW_H

// The engine console inside the material editor: a read-only copy of its output, an input
// line and a short command history.

#include <imgui.h>

#include "zxlib/Str.h"
#include "zxlib/containers/StrList.h"

class TextEditor;

namespace ImGuiTools {

class ConsoleView {
public:
	ConsoleView();
	~ConsoleView();
	ConsoleView(const ConsoleView &) = delete;
	ConsoleView &operator=(const ConsoleView &) = delete;

	void Init();
	void Draw(const ImVec2 &pos, const ImVec2 &size);
	void AddText(const char *text);
	void ExecuteCommand(const zxStr &command = "");

	// Read-only looks for the tests.
	const zxStrList &History() const { return consoleHistory; }
	const zxStr &Input() const { return editInput; }
	TextEditor *Output() const { return editConsole; }
	// Where the key timing reads the time; tests put a clock of their own here.
	void SetClock(unsigned int (*clock)()) { milliseconds = clock; }

private:
	void HandleKeys();

	TextEditor *editConsole;
	zxStr editInput;
	zxStrList consoleHistory;
	zxStr currentCommand;
	int currentHistoryPosition;
	bool saveCurrentCommand;
	int limitConsoleLines;
	int editInputLastKeyDownTime;
	unsigned int (*milliseconds)();
};

} // namespace ImGuiTools

#endif
