// The material editor's console pane and entry points: output kept to its last lines, the
// command history, commands typed and run, held keys on their own clock, and the tool bits
// the editor sets and clears.

#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/FileSystemLocal.h"
#include "libs/texteditor/TextEditor.h"
#include "tests/editors/support/MaterialFrameFixture.h"
#include "tools/imgui/afeditor/AfEditor.h"
#include "tools/imgui/ImGuiTools.h"
#include "tools/imgui/materialeditor/ConsoleView.h"

using ImGuiTools::ConsoleView;

namespace {

unsigned int consoleClock = 0;
unsigned int ConsoleClock() {
	return consoleClock;
}

std::vector<std::string> Lines(const ConsoleView &view) {
	return view.Output()->GetTextLines();
}

// A pane of its own in a window of the headless context, on the test's clock.
class MaterialConsole : public zxMaterialFrameTest {
protected:
	void SetUp() override {
		zxMaterialFrameTest::SetUp();
		console.Init();
		console.SetClock(ConsoleClock);
		consoleClock = 10000;
	}
	zxHeadlessImGui::DrawFn Pane() {
		return [this] {
			ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
			ImGui::SetNextWindowSize(ImVec2(600.0f, 400.0f));
			ImGui::Begin("Console pane");
			console.Draw(ImVec2(0.0f, 0.0f), ImVec2(580.0f, 360.0f));
			ImGui::End();
		};
	}
	void DrawPane() { ui->Frame(Pane()); }
	void Key(SDL_Scancode key, bool down) { ImGui::GetIO().KeysDown[key] = down; }

	ConsoleView console;
};

} // namespace

TEST_F(MaterialConsole, OnlyCompleteLinesAreShownWithoutColourEscapes) {
	const struct {
		const char *text;
		std::vector<std::string> added;
	} cases[] = {
		{ "first\nsecond", { "first" } },
		{ "first\nsecond\n", { "first", "second" } },
		{ "no line feed", {} },
		{ "^1red ^7white\n", { "red white" } },
		{ "\n\n", { "", "" } },
	};
	for (const auto &c : cases) {
		ConsoleView view;
		view.Init();
		const std::vector<std::string> before = Lines(view);
		view.AddText(c.text);
		std::vector<std::string> expected = before;
		expected.insert(expected.end(), c.added.begin(), c.added.end());
		EXPECT_EQ(Lines(view), expected) << c.text;
	}
}

TEST_F(MaterialConsole, OutputKeepsAHundredOldLinesPerAppend) {
	for (int i = 0; i < 120; i++) {
		console.AddText(va("line %d\n", i));
	}
	const std::vector<std::string> lines = Lines(console);
	ASSERT_EQ(lines.size(), 101u);
	EXPECT_EQ(lines.front(), "line 19");
	EXPECT_EQ(lines.back(), "line 119");
	// The cursor on the newest line keeps it in view.
	EXPECT_EQ(console.Output()->GetCursorPosition().mLine, 100);
}

TEST_F(MaterialConsole, HistoryDropsRepeatsAndKeepsTheLastSeventeen) {
	console.ExecuteCommand("recorded a");
	console.ExecuteCommand("recorded a");
	ASSERT_EQ(console.History().Num(), 1);
	// Letter case counts.
	console.ExecuteCommand("RECORDED a");
	EXPECT_EQ(console.History().Num(), 2);
	EXPECT_EQ(zxRanCommands().size(), 3u);

	ConsoleView fresh;
	fresh.Init();
	for (int i = 0; i < 20; i++) {
		fresh.ExecuteCommand(va("recorded %d", i));
	}
	ASSERT_EQ(fresh.History().Num(), 17);
	EXPECT_STREQ(fresh.History()[0].c_str(), "recorded 3");
	EXPECT_STREQ(fresh.History()[16].c_str(), "recorded 19");
	// An empty line does nothing at all.
	TestCommon().Reset();
	fresh.ExecuteCommand("");
	EXPECT_EQ(fresh.History().Num(), 17);
	EXPECT_EQ(TestCommon().printed, "");
}

TEST_F(MaterialConsole, TypedEditIsEchoedNotRunAndClearEmptiesAndRuns) {
	DrawPane();
	DrawPane();
	ui->Type("edit", Pane());
	// Typing goes to the input line, which has the focus.
	DrawPane();
	EXPECT_STREQ(console.Input().c_str(), "edit");
	TestCommon().Reset();
	Key(SDL_SCANCODE_RETURN, true);
	DrawPane();
	Key(SDL_SCANCODE_RETURN, false);
	DrawPane();
	EXPECT_EQ(TestCommon().printed, "edit\n");
	EXPECT_TRUE(zxRanCommands().empty());
	EXPECT_STREQ(console.Input().c_str(), "");
	EXPECT_EQ(console.History().Num(), 1);

	console.AddText("old output\nmore\n");
	console.ExecuteCommand("CLEAR");
	EXPECT_EQ(Lines(console), std::vector<std::string>{ "" });
	EXPECT_EQ(zxRanCommands(), std::vector<std::string>{ "CLEAR" });
}

TEST_F(MaterialConsole, HeldUpMovesOneEntryPerTwoHundredMilliseconds) {
	for (const char *c : { "recorded a", "recorded b", "recorded c" }) {
		console.ExecuteCommand(c);
	}
	DrawPane();
	DrawPane();
	ui->Type("typed", Pane());
	Key(SDL_SCANCODE_UP, true);
	std::vector<std::string> shown;
	// Twelve frames 50 ms apart: 550 ms of a held key.
	for (int i = 0; i < 12; i++) {
		DrawPane();
		const std::string now = console.Input().c_str();
		if (shown.empty() || shown.back() != now) {
			shown.push_back(now);
		}
		consoleClock += 50;
	}
	Key(SDL_SCANCODE_UP, false);
	EXPECT_EQ(shown, (std::vector<std::string>{ "recorded c", "recorded b", "recorded a" }));

	// Down walks back and ends on what was typed before browsing.
	Key(SDL_SCANCODE_DOWN, true);
	shown.clear();
	for (int i = 0; i < 3; i++) {
		consoleClock += 250;
		DrawPane();
		shown.push_back(console.Input().c_str());
	}
	Key(SDL_SCANCODE_DOWN, false);
	EXPECT_EQ(shown, (std::vector<std::string>{ "recorded b", "recorded c", "typed" }));
}

TEST_F(MaterialConsole, TabListsTheHistoryThroughTheEnginePrint) {
	console.ExecuteCommand("recorded a");
	console.ExecuteCommand("recorded b");
	DrawPane();
	TestCommon().Reset();
	Key(SDL_SCANCODE_TAB, true);
	DrawPane();
	Key(SDL_SCANCODE_TAB, false);
	EXPECT_EQ(TestCommon().printed, "Command History\n----------------\n"
									"[cmd 0]:  recorded a\n[cmd 1]:  recorded b\n"
									"----------------\n");
}

TEST_F(MaterialConsole, OpeningAndClosingTouchOnlyTheEditorsBit) {
	com_editors = EDITOR_DEBUGGER;
	ImGuiTools::MaterialEditorInit();
	ASSERT_NE(Frame(), nullptr);
	EXPECT_EQ(com_editors, EDITOR_DEBUGGER | EDITOR_MATERIAL);
	Draw();
	ImGuiTools::MaterialEditorShutdown();
	EXPECT_EQ(Frame(), nullptr);
	EXPECT_EQ(com_editors, EDITOR_DEBUGGER);

	// The close button: the same, and the mouse goes back to the game.
	Open();
	ImGuiWindow *w = EditorWindow();
	ASSERT_NE(w, nullptr);
	const ImRect title = w->TitleBarRect();
	ui->Click(ImVec2(title.Max.x - GImGui->Style.FramePadding.x - GImGui->FontSize * 0.5f, title.GetCenter().y),
			  [this] { ImGuiTools::MaterialEditorDraw(); });
	EXPECT_EQ(Frame(), nullptr);
	EXPECT_EQ(com_editors, EDITOR_DEBUGGER);
	com_editors = 0;
}

TEST_F(MaterialConsole, PrintsReachThePaneOnlyWhileTheEditorsBitIsSet) {
	ImGuiTools::MaterialEditorInit();
	TextEditor *out = Frame()->Console()->Output();
	const size_t start = out->GetTextLines().size();
	ImGuiTools::MaterialEditorPrintConsole("shown\n");
	EXPECT_EQ(out->GetTextLines().size(), start + 1);
	com_editors = EDITOR_DEBUGGER;
	ImGuiTools::MaterialEditorPrintConsole("hidden\n");
	EXPECT_EQ(out->GetTextLines().size(), start + 1);
	ImGuiTools::MaterialEditorShutdown();
	// Closed: nothing to print into, and nothing breaks.
	com_editors = EDITOR_MATERIAL;
	ImGuiTools::MaterialEditorPrintConsole("after\n");
	ImGuiTools::MaterialEditorSetActiveWindow(ImGuiTools::ME_WINDOW_TREE);
}

TEST_F(MaterialConsole, OpeningAgainStartsAFreshFrameEvenFromItsOwnConsole) {
	static int reopened = 0;
	reopened = 0;
	cmdSystem->AddCommand(
		"reopenMaterialEditor",
		[](const zxCmdArgs &) {
			reopened++;
			ImGuiTools::MaterialEditorInit();
		},
		CMD_FL_TOOL, "opens the editor again");
	Open();
	Frame()->Console()->SetClock(ConsoleClock);
	Frame()->editSplitterPos = 345.0f;
	ClickTab("Console");
	Draws(2);
	ui->Type("reopenMaterialEditor", [] { ImGuiTools::MaterialEditorDraw(); });
	// Run from the pane while the frame is drawn: the frame is replaced after its draw, not
	// under it.
	ImGui::GetIO().KeysDown[SDL_SCANCODE_RETURN] = true;
	Draw();
	ImGui::GetIO().KeysDown[SDL_SCANCODE_RETURN] = false;
	Draws(2);
	cmdSystem->RemoveCommand("reopenMaterialEditor");
	EXPECT_EQ(reopened, 1);
	ASSERT_NE(Frame(), nullptr);
	EXPECT_EQ(Frame()->Console()->History().Num(), 0);
	EXPECT_EQ(com_editors, EDITOR_MATERIAL);
	// The replaced frame saved its sizes for the new one.
	EXPECT_EQ(Frame()->editSplitterPos, 345.0f);
}

TEST_F(MaterialConsole, AMissingDefinitionsFileLeavesNothingOpen) {
	std::filesystem::remove(decls->fs.Root() + "/base/MaterialEditorDefs.med");
	fileSystemLocal.ClearDirCache();
	com_editors = EDITOR_DEBUGGER;
	std::string error;
	try {
		ImGuiTools::MaterialEditorInit();
	} catch (const zxException &e) {
		error = e.error;
	}
	EXPECT_EQ(error, "Couldn't load material editor definition: MaterialEditorDefs.med");
	EXPECT_EQ(Frame(), nullptr);
	EXPECT_EQ(com_editors, EDITOR_DEBUGGER);
	// Nothing is drawn and nothing echoed into a pane that is gone.
	Draw();
	ImGuiTools::MaterialEditorPrintConsole("text\n");
	com_editors = 0;
}

TEST_F(MaterialConsole, TheToolWindowsDrawTheEditorAfterTheOtherEditors) {
	ImGuiTools::AfEditor::Instance().ShowIt(true);
	Open();
	ui->Frames(2, [] { ImGuiTools::DrawToolWindows(); });
	// In the order they began this frame.
	std::map<int, std::string> begun;
	for (ImGuiWindow *w : GImGui->Windows) {
		if (w->Active && (w->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip)) == 0) {
			begun[w->BeginOrderWithinContext] = w->Name;
		}
	}
	std::vector<std::string> order;
	for (const auto &b : begun) {
		order.push_back(b.second);
	}
	ImGuiTools::AfEditor::Instance().Exit();
	EXPECT_EQ(order, (std::vector<std::string>{ "AF Editor###AfEditor", "Material Editor" }));
}
