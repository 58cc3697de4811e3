// The console pane: the engine's output as it is printed, an input line whose commands run at
// once, and a history of the last 17 commands browsed with Up and Down.

#include "tools/imgui/materialeditor/ConsoleView.h"

#include <string>
#include <vector>

#include <imgui_internal.h>

#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "libs/texteditor/ImGuiScanKeys.h"
#include "libs/texteditor/TextEditor.h"
#include "sys/Sys.h"
#include "tools/imgui/materialeditor/MaterialEditor.h"
#include "tools/imgui/util/ImGui_IdWidgets.h"

namespace ImGuiTools {

namespace {

const int MAX_HISTORY = 17;
// A held key acts about five times a second.
const int KEY_REPEAT_MS = 200;
const float INPUT_HEIGHT = 25.0f;

} // namespace

ConsoleView::ConsoleView()
	: editConsole(nullptr), currentHistoryPosition(0), saveCurrentCommand(true), limitConsoleLines(100),
	  editInputLastKeyDownTime(0), milliseconds(Sys_Milliseconds) {}

ConsoleView::~ConsoleView() {
	delete editConsole;
}

void ConsoleView::Init() {
	delete editConsole;
	editConsole = new TextEditor();
	editConsole->SetReadOnly(true);
	editConsole->SetShowLineNumber(false);
	editConsole->SetShowCurrentLine(false);
	editConsole->SetColorizerEnable(false);
	editConsole->SetShowWhitespaces(false);
	limitConsoleLines = 100;
}

void ConsoleView::Draw(const ImVec2 &pos, const ImVec2 &size) {
	// The position is taken from where the pane begins: its tab puts it below the tab bar.
	const ImVec2 at = ImGui::GetCursorPos();
	ImGui::SetCursorPos(ImVec2(at.x + pos.x, at.y + pos.y));
	if (editConsole != nullptr) {
		editConsole->Render("###Lines", ImVec2(size.x, size.y - INPUT_HEIGHT), false);
	}

	ImGui::PushItemWidth(size.x);
	ImGui::InputTextStr("###Input", &editInput);
	ImGui::PopItemWidth();
	ImGui::SetItemDefaultFocus();
	const bool inputActive = ImGui::IsItemActive();
	const bool windowFocused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
	// Without the newer text flag that keeps the end in view, the tail is drawn over the field
	// whenever it is not being edited and does not fit.
	if (!inputActive) {
		const ImRect frame(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
		const ImGuiStyle &style = ImGui::GetStyle();
		const float room = frame.GetWidth() - style.FramePadding.x * 2.0f;
		const char *text = editInput.c_str();
		const char *end = text + editInput.Length();
		if (ImGui::CalcTextSize(text, end).x > room && room > 0.0f) {
			const float dots = ImGui::CalcTextSize("...").x;
			const char *tail = text;
			while (tail < end && ImGui::CalcTextSize(tail, end).x + dots > room) {
				// Whole characters only: continuation bytes go with their lead byte.
				do {
					tail++;
				} while (tail < end && (static_cast<unsigned char>(*tail) & 0xC0) == 0x80);
			}
			ImDrawList *draw = ImGui::GetWindowDrawList();
			draw->AddRectFilled(frame.Min, frame.Max, ImGui::GetColorU32(ImGuiCol_FrameBg), style.FrameRounding);
			const ImVec2 textAt(frame.Min.x + style.FramePadding.x, frame.Min.y + style.FramePadding.y);
			const ImU32 colour = ImGui::GetColorU32(ImGuiCol_Text);
			draw->AddText(textAt, colour, "...");
			draw->AddText(ImVec2(textAt.x + dots, textAt.y), colour, tail, end);
		}
	}
	// The input line takes the keys: it is focused whenever the pane is and nothing else is
	// being used.
	if (!inputActive && (ImGui::IsItemHovered() || (windowFocused && !ImGui::IsAnyItemActive() &&
													!ImGui::IsMouseClicked(ImGuiMouseButton_Left)))) {
		ImGui::SetKeyboardFocusHere(-1);
	}

	if (windowFocused) {
		const zxStr before = editInput;
		HandleKeys();
		// The field being edited keeps a text of its own: it lets go so that it shows the new line.
		if (inputActive && editInput != before) {
			ImGui::ClearActiveID();
		}
		MaterialEditorSetActiveWindow(ME_WINDOW_CONSOLE);
	}
}

void ConsoleView::HandleKeys() {
	const int now = static_cast<int>(milliseconds());
	if (now - editInputLastKeyDownTime <= KEY_REPEAT_MS) {
		return;
	}
	if (ImGuiScanKeyDown(SDL_SCANCODE_RETURN)) {
		ExecuteCommand();
	} else if (ImGuiScanKeyDown(SDL_SCANCODE_UP)) {
		if (saveCurrentCommand) {
			currentCommand = editInput;
			saveCurrentCommand = false;
		}
		if (consoleHistory.Num() > 0) {
			editInput = consoleHistory[currentHistoryPosition];
		}
		if (currentHistoryPosition > 0) {
			currentHistoryPosition--;
		}
	} else if (ImGuiScanKeyDown(SDL_SCANCODE_DOWN)) {
		if (currentHistoryPosition < consoleHistory.Num() - 1) {
			currentHistoryPosition++;
			editInput = consoleHistory[currentHistoryPosition];
		} else {
			editInput = currentCommand;
			currentCommand.Empty();
			saveCurrentCommand = true;
		}
	} else if (ImGuiScanKeyDown(SDL_SCANCODE_TAB)) {
		common->Printf("Command History\n----------------\n");
		for (int i = 0; i < consoleHistory.Num(); i++) {
			common->Printf("[cmd %d]:  %s\n", i, consoleHistory[i].c_str());
		}
		common->Printf("----------------\n");
	} else if (ImGuiScanKeyDown(SDL_SCANCODE_PAGEDOWN)) {
		editConsole->MoveDown(10);
	} else if (ImGuiScanKeyDown(SDL_SCANCODE_PAGEUP)) {
		editConsole->MoveUp(10);
	} else if (ImGuiScanKeyDown(SDL_SCANCODE_HOME)) {
		editConsole->MoveTop();
	} else if (ImGuiScanKeyDown(SDL_SCANCODE_END)) {
		editConsole->MoveBottom();
	} else {
		return;
	}
	editInputLastKeyDownTime = now;
}

void ConsoleView::ExecuteCommand(const zxStr &command) {
	zxStr line = command.Length() > 0 ? command : editInput;
	if (line.Length() == 0) {
		return;
	}
	editInput.Empty();
	common->Printf("%s\n", line.c_str());

	if (consoleHistory.Num() == 0 || consoleHistory[consoleHistory.Num() - 1] != line) {
		if (consoleHistory.Num() >= MAX_HISTORY) {
			consoleHistory.RemoveIndex(0);
		}
		consoleHistory.Append(line);
	}
	currentHistoryPosition = consoleHistory.Num() - 1;
	currentCommand.Empty();

	if (line.Icmp("clear") == 0 && editConsole != nullptr) {
		editConsole->SetText("");
	}
	if (line.Icmp("edit") == 0) {
		return;
	}
	cmdSystem->BufferCommandText(CMD_EXEC_NOW, line.c_str());
}

void ConsoleView::AddText(const char *text) {
	if (editConsole == nullptr || text == nullptr) {
		return;
	}
	zxStr clean(text);
	clean.RemoveColors();

	std::vector<std::string> lines = editConsole->GetTextLines();
	if (static_cast<int>(lines.size()) > limitConsoleLines) {
		lines.erase(lines.begin(), lines.end() - limitConsoleLines);
	}
	const char *start = clean.c_str();
	for (const char *c = start; *c != '\0'; c++) {
		if (*c == '\n') {
			lines.emplace_back(start, c);
			start = c + 1;
		}
	}
	editConsole->SetTextLines(lines);
	const int last = editConsole->GetTotalLines() - 1;
	editConsole->SetCursorPosition(TextEditor::Coordinates(last > 0 ? last : 0, 0));
}

} // namespace ImGuiTools
