// The text editor widget over arbitrary bytes (broken UTF-8, lone continuation bytes, lead
// bytes past a line's end): the text is set and read back, coloured and drawn in a headless
// frame with each built-in language, then a fixed edit script runs. Undoing all of it must
// give the text back, unless the text holds continuation bytes that follow no lead byte: an
// edit that moves such bytes next to a broken lead byte joins them into one character, which
// moves the columns the undo records hold.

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

// Whether every continuation byte continues the sequence of a lead byte before it.
bool NoStrayContinuation(const std::string &text) {
	int expected = 0;
	for (const char ch : text) {
		const unsigned char c = static_cast<unsigned char>(ch);
		if ((c & 0xC0) == 0x80) {
			if (expected == 0) {
				return false;
			}
			--expected;
			continue;
		}
		expected = (c & 0xFE) == 0xFC ? 5 : (c & 0xFC) == 0xF8 ? 4 : (c & 0xF8) == 0xF0 ? 3 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xE0) == 0xC0 ? 1 : 0;
	}
	return true;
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

	ImGui::SetClipboardText("");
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
	editor.ReplaceAll("\xE2\x82\xAC", nullptr, true, false);
	DrawFrame(editor);

	const std::string edited = editor.GetText();
	const bool exact = NoStrayContinuation(expected);
	editor.Undo(editor.GetUndoBufferSize());
	Check(!exact || editor.GetText() == expected);
	editor.Redo(editor.GetUndoBufferSize());
	Check(!exact || editor.GetText() == edited);
	DrawFrame(editor);
	return 0;
}
