#ifndef NORV_TESTS_EDITORS_TEXTEDITORTESTSUPPORT_H
#define NORV_TESTS_EDITORS_TEXTEDITORTESTSUPPORT_H

// The text editor widget's tests: a headless Dear ImGui context of their own (no back end,
// a fixed display, the clipboard in a string), frames that draw one editor in a host window
// at the origin with no padding, and the widget's inner steps the keyboard would reach.

#include <gtest/gtest.h>

#include <SDL_scancode.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "libs/texteditor/TextEditor.h"

struct TextEditorTestAccess {
	using Coordinates = TextEditor::Coordinates;
	static void Enter(TextEditor &e, ImWchar c, bool shift = false) { e.EnterCharacter(c, shift); }
	static void Backspace(TextEditor &e) { e.Backspace(); }
	static int CharacterIndex(const TextEditor &e, Coordinates c) { return e.GetCharacterIndex(c); }
	static int CharacterColumn(const TextEditor &e, int line, int index) { return e.GetCharacterColumn(line, index); }
	static int MaxColumn(const TextEditor &e, int line) { return e.GetLineMaxColumn(line); }
	static Coordinates WordStart(const TextEditor &e, Coordinates c) { return e.FindWordStart(c); }
	static TextEditor::Lines &Lines(TextEditor &e) { return e.mLines; }
	static void ColorizeStep(TextEditor &e) { e.ColorizeInternal(); }
	static void ColorizeAll(TextEditor &e) {
		do {
			e.ColorizeInternal();
		} while (e.mColorizerEnabled && e.mColorRangeMin < e.mColorRangeMax);
	}
	static ImU32 GlyphColor(const TextEditor &e, const TextEditor::Glyph &g) { return e.GetGlyphColor(g); }
	static void SetOverwrite(TextEditor &e, bool on) { e.mOverwrite = on; }
	static void SetStartTime(TextEditor &e, uint64_t ms) { e.mStartTime = ms; }
	static uint64_t Now() {
		using namespace std::chrono;
		return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
	}
	static float TextStart(const TextEditor &e) { return e.mTextStart; }
	static ImVec2 Advance(const TextEditor &e) { return e.mCharAdvance; }
	static const TextEditor::ErrorMarkers &Markers(const TextEditor &e) { return e.mErrorMarkers; }
	static const TextEditor::Breakpoints &BreakpointSet(const TextEditor &e) { return e.mBreakpoints; }
};

namespace texteditortest {

using Coord = TextEditor::Coordinates;
using Access = TextEditorTestAccess;

inline std::string &Clipboard() {
	static std::string text;
	return text;
}

class TextEditorFixture : public ::testing::Test {
protected:
	void SetUp() override {
		context = ImGui::CreateContext();
		ImGuiIO &io = ImGui::GetIO();
		io.IniFilename = nullptr;
		io.LogFilename = nullptr;
		io.DisplaySize = ImVec2(1024, 768);
		io.DeltaTime = 1.0f / 60.0f;
		io.SetClipboardTextFn = [](void *, const char *text) { Clipboard() = text; };
		io.GetClipboardTextFn = [](void *) { return Clipboard().c_str(); };
		Clipboard().clear();
		if (fontPixels > 0.0f) {
			ImFontConfig config;
			config.SizePixels = fontPixels;
			io.Fonts->AddFontDefault(&config);
		}
		unsigned char *pixels;
		int w, h;
		io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
		ImGui::GetStyle().WindowPadding = ImVec2(0, 0);
		ImGui::GetStyle().WindowBorderSize = 0.0f;
	}
	void TearDown() override { ImGui::DestroyContext(context); }

	// One frame: the editor fills a host window at the origin; input is set before it.
	void Frame(TextEditor &editor, const std::function<void(ImGuiIO &)> &input = nullptr) {
		ImGuiIO &io = ImGui::GetIO();
		if (input) {
			input(io);
		}
		ImGui::NewFrame();
		ImGui::SetNextWindowPos(ImVec2(0, 0));
		ImGui::SetNextWindowSize(ImVec2(800, 600));
		ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
		editor.Render("editor", ImVec2(0, childHeight));
		ImGui::End();
		ImGui::Render();
	}

	// Gives the editor's window the keyboard.
	void FocusEditor(TextEditor &editor) {
		editor.Focus();
		Frame(editor);
		Frame(editor);
	}

	// A key pressed in one frame and released in the next, with the given modifiers.
	void Key(TextEditor &editor, SDL_Scancode key, bool ctrl = false, bool shift = false, bool alt = false) {
		Frame(editor, [&](ImGuiIO &io) {
			io.KeysDown[key] = true;
			io.KeyCtrl = ctrl;
			io.KeyShift = shift;
			io.KeyAlt = alt;
		});
		Frame(editor, [&](ImGuiIO &io) {
			io.KeysDown[key] = false;
			io.KeyCtrl = io.KeyShift = io.KeyAlt = false;
		});
	}

	void Type(TextEditor &editor, const char *text) {
		Frame(editor, [&](ImGuiIO &io) { io.AddInputCharactersUTF8(text); });
	}

	// The vertices of this frame drawn in the given colour.
	static std::vector<ImVec2> VerticesOf(ImU32 colour) {
		std::vector<ImVec2> found;
		const ImDrawData *data = ImGui::GetDrawData();
		for (int l = 0; data != nullptr && l < data->CmdListsCount; ++l) {
			for (const ImDrawVert &v : data->CmdLists[l]->VtxBuffer) {
				if (v.col == colour) {
					found.push_back(v.pos);
				}
			}
		}
		return found;
	}

	ImGuiContext *context = nullptr;
	float fontPixels = 0.0f;
	float childHeight = 420.0f;
};

// The editor's text set and every line coloured.
inline void SetColoured(TextEditor &e, const TextEditor::LanguageDefinition &def, const std::string &text) {
	e.SetLanguageDefinition(def);
	e.SetText(text);
	Access::ColorizeAll(e);
}

// A line's colours, one letter per glyph: the tables below read like the text.
inline std::string ColourCodes(TextEditor &e, int line) {
	static const char codes[] = "dKNSCPpIkicmb";
	std::string s;
	for (const TextEditor::Glyph &g : Access::Lines(e)[line]) {
		const unsigned i = static_cast<unsigned>(g.mColorIndex);
		s.push_back(i < sizeof(codes) - 1 ? codes[i] : '?');
	}
	return s;
}

} // namespace texteditortest

#endif
