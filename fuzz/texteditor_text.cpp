// The text editor widget over arbitrary bytes (broken UTF-8, lone continuation bytes, lead
// bytes past a line's end): the text is set and read back, coloured and drawn in a headless
// frame with each built-in language, then a fixed edit script runs and undoing all of it
// must give the text back.

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/support/FuzzImGui.h"
#include "libs/texteditor/TextEditor.h"

namespace {

void Check(bool ok) {
	if (!ok) {
		__builtin_trap();
	}
}

void DrawFrame(TextEditor &editor) {
	ImGui::NewFrame();
	ImGui::SetNextWindowPos(ImVec2(0, 0));
	ImGui::SetNextWindowSize(ImVec2(640, 480));
	ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoSavedSettings);
	editor.Render("editor");
	ImGui::End();
	ImGui::Render();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static const bool started = (FuzzStartImGui(800, 600), true);
	(void)started;
	const std::string text(reinterpret_cast<const char *>(data), size);
	std::string expected;
	for (const char c : text) {
		if (c != '\r') {
			expected.push_back(c);
		}
	}
	expected.push_back('\n');

	TextEditor editor;
	editor.SetText(text);
	Check(editor.GetText() == expected);

	using Def = TextEditor::LanguageDefinition;
	for (const Def *def : { &Def::CPlusPlus(), &Def::C(), &Def::HLSL(), &Def::GLSL(), &Def::AngelScript(),
			 &Def::SQL(), &Def::Lua() }) {
		editor.SetLanguageDefinition(*def);
		DrawFrame(editor);
		DrawFrame(editor);
	}

	// Edits that each record one undo step, at places the text itself picks.
	const int lines = editor.GetTotalLines();
	const int pick = size > 0 ? data[0] : 0;
	editor.SetCursorPosition(TextEditor::Coordinates(pick % lines, pick / 3));
	editor.MoveRight(pick % 7, true, (pick & 1) != 0);
	editor.Copy();
	editor.Delete();
	editor.MoveDown(2, false);
	editor.MoveLeft(3, true, (pick & 2) != 0);
	editor.Cut();
	editor.ReplaceSelection("x\t\xE2\x82\xAC\n");
	editor.Paste();
	editor.SelectWordUnderCursor();
	editor.ReplaceSelection("y");
	editor.MoveEnd(false);
	editor.Delete();
	editor.FindNext("\t", false, true, false);
	editor.ReplaceAll("a", "aa", false, false);
	editor.ReplaceAll("\xE2", nullptr, true, false);
	DrawFrame(editor);

	const std::string edited = editor.GetText();
	editor.Undo(editor.GetUndoBufferSize());
	Check(editor.GetText() == expected);
	editor.Redo(editor.GetUndoBufferSize());
	Check(editor.GetText() == edited);
	DrawFrame(editor);
	return 0;
}
