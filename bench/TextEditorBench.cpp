// Typing into a 20 000-line C++ text in headless Dear ImGui frames: the text editor widget,
// its colouring slice included (BM_TextEditorTyping), against Dear ImGui's own multi-line
// text field holding the same text (BM_InputTextMultiline). And the same typing with a
// language coloured by regular expressions (Lua) against the C-style tokenizer (C++).

#include <imgui.h>

#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "libs/texteditor/TextEditor.h"

namespace {

const std::string &Source() {
	static const std::string text = [] {
		std::string s;
		for (int i = 0; i < 20000; ++i) {
			s += i % 10 == 0 ? "/* block " + std::to_string(i) + " */\n" : "\tint value" + std::to_string(i) + " = 0x1F + 1.5f; // note\n";
		}
		return s;
	}();
	return text;
}

// The context is made once per process and reused by later runs; its destruction is handed to the
// shutdown hook at the end.
void StartContext() {
	static bool started = false;
	if (started) {
		return;
	}
	started = true;
	ImGui::CreateContext();
	ImGuiIO &io = ImGui::GetIO();
	io.IniFilename = nullptr;
	io.DisplaySize = ImVec2(1280, 1024);
	io.DeltaTime = 1.0f / 60.0f;
	unsigned char *pixels;
	int w, h;
	// Asking for the pixels builds the font atlas, which NewFrame needs; the pixels themselves go
	// unused, since nothing is drawn on a screen.
	io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
	zxBench::AtShutdown([] { ImGui::DestroyContext(); });
}

template <typename Draw>
void Frame(Draw draw) {
	ImGui::NewFrame();
	ImGui::SetNextWindowPos(ImVec2(0, 0));
	ImGui::SetNextWindowSize(ImVec2(1280, 1024));
	ImGui::Begin("bench", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
	draw();
	ImGui::End();
	ImGui::Render();
}

void Typing(benchmark::State &state, const TextEditor::LanguageDefinition &def) {
	StartContext();
	TextEditor editor;
	editor.SetLanguageDefinition(def);
	editor.SetText(Source());
	editor.SetCursorPosition(TextEditor::Coordinates(200, 4));
	editor.Focus();
	// Untimed frames let the window appear and the focus settle before the first character is
	// sent.
	for (int i = 0; i < 4; ++i) {
		Frame([&] { editor.Render("editor"); });
	}
	int typed = 0;
	for (auto _ : state) {
		// Counts 0 to 14 type an x and 15 a space, so words stay 15 letters long.
		ImGui::GetIO().AddInputCharacter(typed++ % 16 == 15 ? ' ' : 'x');
		Frame([&] { editor.Render("editor"); });
	}
	state.SetItemsProcessed(state.iterations());
}

void BM_TextEditorTyping(benchmark::State &state) {
	Typing(state, TextEditor::LanguageDefinition::CPlusPlus());
}
BENCHMARK(BM_TextEditorTyping);

void BM_TextEditorTypingLua(benchmark::State &state) {
	Typing(state, TextEditor::LanguageDefinition::Lua());
}
BENCHMARK(BM_TextEditorTypingLua);

void BM_InputTextMultiline(benchmark::State &state) {
	StartContext();
	// The field cannot grow its buffer, so the spare mebibyte takes the typed characters. The zero
	// fill also ends the string, as copy() adds no terminator.
	std::vector<char> buffer(Source().size() + 1024 * 1024, '\0');
	Source().copy(buffer.data(), Source().size());
	bool focus = true;
	auto draw = [&] {
		// The focus request applies to the next widget, so it must come before the field; it is
		// made in the first frame only.
		if (focus) {
			ImGui::SetKeyboardFocusHere();
			focus = false;
		}
		ImGui::InputTextMultiline("##field", buffer.data(), buffer.size(), ImVec2(-1, -1));
	};
	for (int i = 0; i < 4; ++i) {
		Frame(draw);
	}
	int typed = 0;
	for (auto _ : state) {
		ImGui::GetIO().AddInputCharacter(typed++ % 16 == 15 ? ' ' : 'x');
		Frame(draw);
	}
	state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InputTextMultiline);

} // namespace

NORV_BENCH_RATIO(BM_TextEditorTyping, BM_InputTextMultiline);
NORV_BENCH_RATIO(BM_TextEditorTypingLua, BM_TextEditorTyping);
