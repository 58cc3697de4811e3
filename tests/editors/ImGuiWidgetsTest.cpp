// The editors' shared widgets and dialogs in a headless Dear ImGui context, clicked and typed
// into through io: text over growing strings, the declaration dialogs over real declaration
// files, the in-place dialogs and the colour picker.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/DeclManager.h"
#include "tests/editors/support/HeadlessImGui.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tools/imgui/util/ImGui_IdWidgets.h"

namespace {

// Scans the window for the item of that label and clicks it; false when it is not there.
bool ClickItem(zxHeadlessImGui &ui, const char *windowName, const char *label, const zxHeadlessImGui::DrawFn &draw) {
	ImGuiWindow *window = zxHeadlessImGui::Window(windowName);
	if (window == nullptr) {
		// An ASSERT cannot be used in a function that returns a value, so the failure is recorded
		// here and false lets the caller's ASSERT_TRUE end the test.
		ADD_FAILURE() << "no window " << windowName;
		return false;
	}
	// Items are found by id, so the caller must pass the whole label with any ### part, as in
	// "Next###ReplaceNext".
	const ImGuiID id = zxHeadlessImGui::Id(window, label);
	const auto items = ui.Scan(window, draw);
	const auto it = items.find(id);
	if (it == items.end()) {
		ADD_FAILURE() << "no item " << label << " in " << windowName;
		return false;
	}
	ui.Click(it->second, draw);
	return true;
}

// Gives n letters running on from first and starting over after 26, so a lost, doubled or shifted
// character shows: Letters(3, 'A') is ABC, and the 27th letter is A again.
std::string Letters(int n, char first) {
	std::string s;
	for (int i = 0; i < n; i++) {
		s += static_cast<char>(first + i % 26);
	}
	return s;
}

} // namespace

// [SECTION] Text over zxStr

TEST(ImGuiWidgets, TypedTextOfAnyLengthStaysWholeAndTerminated) {
	// Lengths around the string's allocation steps of 32, also replacing a text that fills
	// its inline buffer of 20.
	const struct {
		// start is the length of the text already there, typed the length of what is typed over
		// it. The result has the typed length and not the sum: { 19, 13 } ends with 13 letters.
		int start;
		int typed;
	} cases[] = { { 0, 31 }, { 0, 32 }, { 0, 33 }, { 0, 64 }, { 19, 13 }, { 20, 44 } };
	for (const auto &c : cases) {
		zxHeadlessImGui ui;
		const std::string before = Letters(c.start, 'A');
		zxStr text = before.c_str();
		// Focus is asked for in the first frame alone, and a second frame is drawn before the
		// typing so that the input is active with its text selected.
		bool focus = true;
		bool changed = false;
		const auto draw = [&] {
			ImGui::Begin("host");
			if (focus) {
				ImGui::SetKeyboardFocusHere();
				focus = false;
			}
			// Gathered over all the frames, since the widget reports a change only in the frame
			// where it happens.
			changed |= ImGui::InputTextStr("##text", &text);
			ImGui::End();
		};
		ui.Frames(2, draw);
		// The focus selects the old text: the typed text replaces it.
		const std::string typed = Letters(c.typed, 'a');
		ui.Type(typed.c_str(), draw);
		ui.Frame(draw);
		const std::string want = typed;
		EXPECT_TRUE(changed) << c.start << "+" << c.typed;
		EXPECT_EQ(text.Length(), static_cast<int>(want.size())) << c.start << "+" << c.typed;
		EXPECT_STREQ(text.c_str(), want.c_str()) << c.start << "+" << c.typed;
		// Looks at the byte just past the text: the widget must leave the string's length and its
		// terminator in step.
		EXPECT_EQ(text.c_str()[text.Length()], '\0');
	}
}

// [SECTION] Declaration dialogs

class ImGuiWidgetsDecl : public ::testing::Test {
protected:
	void SetUp() override {
		// Two files declare one particle each and the third holds only a comment, so the number of
		// files and the number of declarations differ.
		decls.reset(new zxRunningDecls({ { "particles/alpha.prt", "particle taken {\n}\n" },
										 { "particles/myprt.prt", "particle other {\n}\n" },
										 { "particles/zeta.prt", "// nothing yet\n" } }));
		// The game module registers its particle folder so.
		declManager->RegisterDeclFolder("particles", ".prt", DECL_PARTICLE);
	}
	void TearDown() override { decls.reset(); }
	std::unique_ptr<zxRunningDecls> decls;
	zxHeadlessImGui ui;
};

TEST_F(ImGuiWidgetsDecl, NewDeclarationFiltersFilesAndRefusesBadNamesAndPaths) {
	ImGuiTools::DeclNewSelect dlg(DECL_PARTICLE, "particles/", ".prt", "New Particle");
	// Start() has to run inside the same Begin and End as Draw(), and only once, so the test asks
	// for it through this flag.
	bool start = true;
	int accepted = 0;
	const auto draw = [&] {
		ImGui::Begin("host");
		if (start) {
			dlg.Start();
			start = false;
		}
		// Counts the frames in which Draw() accepted, so accepting twice would show as 2.
		accepted += dlg.Draw() ? 1 : 0;
		ImGui::End();
	};
	ui.Frames(3, draw);
	// zeta is counted although it declares nothing, because the list is one of files. Names stand
	// in it without folder and ending.
	ASSERT_EQ(dlg.files.Num(), 3);
	EXPECT_STREQ(dlg.files[0].c_str(), "alpha");
	EXPECT_STREQ(dlg.files[1].c_str(), "myprt");
	EXPECT_EQ(dlg.state, ImGuiTools::DeclNewSelect::NAME);

	// The filter is a substring ignoring case: only myprt is listed, and a click takes it.
	dlg.fileName = "PRT";
	ui.Frames(2, draw);
	// ImGui names a child window after its parent and a slash, so this finds the list inside the
	// dialog.
	ImGuiWindow *list = zxHeadlessImGui::Window("New Particle/");
	ASSERT_NE(list, nullptr);
	const auto entries = ui.Scan(list, draw, 4.0f);
	// "PRT" occurs in myprt but not in alpha or zeta; the .prt endings are not part of the names
	// and so match nothing.
	ASSERT_EQ(entries.size(), 1u);
	ui.Click(entries.begin()->second, draw);
	EXPECT_STREQ(dlg.fileName.c_str(), "myprt");
	// The index counts in the whole list of files. In the filtered one the entry would be 0.
	EXPECT_EQ(dlg.fileSelection, 1);

	// Taken before the refusals, since a refused attempt must not leave a new declaration behind.
	const int particlesBefore = declManager->GetNumDecls(DECL_PARTICLE);
	// "taken" is refused for myprt although alpha holds it: a name must be free in all files of
	// the type. The last entry makes two mistakes and gets both messages in one text.
	const struct {
		const char *fileName;
		const char *name;
		const char *error;
	} refused[] = {
		{ "", "", "Please enter a name\n" },
		{ "myprt", "taken", "Decl taken already exists in particles/alpha.prt. Please select a different name\n" },
		{ "../evil", "fresh", "File name ../evil must not hold \"..\" or a path\n" },
		{ "/tmp/evil", "fresh", "File name /tmp/evil must not hold \"..\" or a path\n" },
		{ "sub/evil", "", "Please enter a name\nFile name sub/evil must not hold \"..\" or a path\n" },
	};
	for (const auto &r : refused) {
		dlg.fileName = r.fileName;
		dlg.name = r.name;
		ui.Frame(draw);
		ASSERT_TRUE(ClickItem(ui, "New Particle", "OK", draw)) << r.fileName;
		EXPECT_EQ(accepted, 0) << r.fileName;
		// Compared whole, so the messages of the attempt before must be gone.
		EXPECT_STREQ(dlg.errorText.c_str(), r.error) << r.fileName;
		EXPECT_EQ(dlg.state, ImGuiTools::DeclNewSelect::NAME) << r.fileName;
		EXPECT_EQ(dlg.GetDecl(), nullptr) << r.fileName;
		EXPECT_EQ(declManager->GetNumDecls(DECL_PARTICLE), particlesBefore) << r.fileName;
	}

	dlg.fileName = "myprt";
	dlg.name = "fresh";
	ui.Frame(draw);
	ASSERT_TRUE(ClickItem(ui, "New Particle", "OK", draw));
	EXPECT_EQ(accepted, 1);
	EXPECT_STREQ(dlg.errorText.c_str(), "");
	EXPECT_EQ(dlg.state, ImGuiTools::DeclNewSelect::DONE);
	ASSERT_NE(dlg.GetDecl(), nullptr);
	EXPECT_STREQ(dlg.GetDecl()->GetFileName(), "particles/myprt.prt");
	// The manager must give out the very declaration that the dialog returned, not a second one of
	// that name.
	EXPECT_EQ(declManager->FindType(DECL_PARTICLE, "fresh", false), dlg.GetDecl());
}

TEST_F(ImGuiWidgetsDecl, SelectMatchesNamesExactlyAndRefusesMissingOnes) {
	ImGuiTools::DeclSelect dlg(DECL_PARTICLE, "Pick Particle");
	// draw reads these by reference, so each case sets the name and the flag and then draws.
	const char *startName = nullptr;
	bool start = false;
	int accepted = 0;
	const auto draw = [&] {
		ImGui::Begin("host");
		if (start) {
			dlg.Start(startName);
			start = false;
		}
		accepted += dlg.Draw() ? 1 : 0;
		ImGui::End();
	};
	const struct {
		const char *name;
		bool found;
	} starts[] = { { "taken", true }, { "TAKEN", false }, { "Taken", false }, { "missing", false }, { nullptr, false } };
	// The same dialog is started again for each name, so a start that finds nothing must also drop
	// the selection left by "taken" and come to -1.
	for (const auto &s : starts) {
		startName = s.name;
		start = true;
		ui.Frames(2, draw);
		if (s.found) {
			ASSERT_GE(dlg.listSel, 0);
			EXPECT_STREQ(dlg.list[dlg.listSel].c_str(), s.name);
		} else {
			EXPECT_EQ(dlg.listSel, -1) << (s.name ? s.name : "(none)");
		}
	}

	const struct {
		const char *name;
		const char *error;
	} refused[] = {
		{ "missing", "Decl missing does not exist. Please select a different decl\n" },
		{ "", "Please enter a name or select a decl from the list\nDecl  does not exist. Please select a different "
			  "decl\n" },
	};
	for (const auto &r : refused) {
		dlg.name = r.name;
		ui.Frame(draw);
		ASSERT_TRUE(ClickItem(ui, "Pick Particle", "OK", draw)) << r.name;
		EXPECT_EQ(accepted, 0) << r.name;
		EXPECT_STREQ(dlg.errorText.c_str(), r.error) << r.name;
		// A refusal leaves the dialog at NAME, so the same dialog can still take the valid name
		// after the loop.
		EXPECT_EQ(dlg.state, ImGuiTools::DeclSelect::NAME);
	}
	dlg.name = "other";
	ui.Frame(draw);
	ASSERT_TRUE(ClickItem(ui, "Pick Particle", "OK", draw));
	EXPECT_EQ(accepted, 1);
	ASSERT_NE(dlg.GetDecl(), nullptr);
	EXPECT_STREQ(dlg.GetDecl()->GetName(), "other");
	EXPECT_EQ(dlg.state, ImGuiTools::DeclSelect::DONE);
}

// [SECTION] In-place dialogs

// A host window the size of a text-editing area, with the dialog drawn inside it.
class ImGuiWidgetsInPlace : public ::testing::Test {
protected:
	zxHeadlessImGui ui;
	// Wraps a dialog in a window of fixed size and hands it the window's position and size on each
	// draw. drawDialog is copied into the result, but what it captured by reference must outlive
	// that result.
	template<class F>
	zxHeadlessImGui::DrawFn Host(F drawDialog) {
		return [drawDialog] {
			ImGui::SetNextWindowPos(ImVec2(0, 0));
			ImGui::SetNextWindowSize(ImVec2(900, 600));
			ImGui::Begin("editor");
			drawDialog(ImGui::GetWindowPos(), ImGui::GetWindowSize());
			ImGui::End();
		};
	}
};

TEST_F(ImGuiWidgetsInPlace, GoToLineKeepsOkDisabledUntilTheLineIsInRange) {
	ImGuiTools::GoToLineDialog dlg;
	int accepted = 0;
	const auto draw = Host([&](const ImVec2 &pos, const ImVec2 &size) { accepted += dlg.Draw(pos, size) ? 1 : 0; });
	dlg.Start(1, 100, 150);
	EXPECT_FALSE(dlg.valid);
	ui.Frames(2, draw);
	ASSERT_TRUE(ClickItem(ui, "editor/Go To Line", "OK", draw));
	EXPECT_EQ(accepted, 0);
	EXPECT_TRUE(dlg.waiting);

	// The input takes the focus with its text selected: typing replaces the line.
	dlg.Start(1, 100, 150);
	ui.Frames(2, draw);
	ui.Type("50", draw);
	EXPECT_EQ(dlg.GetLine(), 50);
	EXPECT_TRUE(dlg.valid);
	ASSERT_TRUE(ClickItem(ui, "editor/Go To Line", "OK", draw));
	EXPECT_EQ(accepted, 1);
	EXPECT_FALSE(dlg.waiting);
	// The line can still be read after the dialog has closed.
	EXPECT_EQ(dlg.GetLine(), 50);
}

TEST_F(ImGuiWidgetsInPlace, FindReplaceCommandsFollowTheirPrecedence) {
	using FR = ImGuiTools::FindReplaceDialog;
	// From the second row on, each row also sets every flag of lower rank, so a wrong order of the
	// checks shows: all five give REPLACE_ALL, and without the first the answer is REPLACE_NEXT.
	const struct {
		bool all, replaceNext, close, prev, next;
		FR::command_t want;
	} table[] = {
		{ true, true, false, false, false, FR::REPLACE_ALL },  { true, true, true, true, true, FR::REPLACE_ALL },
		{ false, true, true, true, true, FR::REPLACE_NEXT },   { false, false, true, true, true, FR::DONE },
		{ false, false, false, true, true, FR::FIND_PREV },	   { false, false, false, false, true, FR::FIND_NEXT },
		{ false, false, false, false, false, FR::NONE },
	};
	for (const auto &t : table) {
		EXPECT_EQ(FR::Command(t.all, t.replaceNext, t.close, t.prev, t.next), t.want);
	}

	// Clicked for real: "All" replaces, "x" hides; an empty search keeps "Next" from firing.
	FR dlg;
	std::vector<FR::command_t> commands;
	const auto draw = Host([&](const ImVec2 &pos, const ImVec2 &size) {
		const FR::command_t c = dlg.Draw(pos, size);
		// Frames without a command give NONE and are left out, so the vector holds the commands
		// alone, in the order of the clicks.
		if (c != FR::NONE) {
			commands.push_back(c);
		}
	});
	zxStr selection = "word";
	dlg.Start(selection, true);
	ui.Frames(2, draw);
	ASSERT_TRUE(ClickItem(ui, "editor/Find/Replace", "All", draw));
	// Two buttons show "Next". The ### part gives the replacing one an id of its own, so plain
	// "Next" finds the searching one.
	ASSERT_TRUE(ClickItem(ui, "editor/Find/Replace", "Next###ReplaceNext", draw));
	ASSERT_TRUE(ClickItem(ui, "editor/Find/Replace", "Next", draw));
	EXPECT_EQ(commands, (std::vector<FR::command_t>{ FR::REPLACE_ALL, FR::REPLACE_NEXT, FR::FIND_NEXT }));
	EXPECT_STREQ(dlg.GetFindString().c_str(), "word");
	ASSERT_TRUE(ClickItem(ui, "editor/Find/Replace", "x", draw));
	EXPECT_EQ(commands.back(), FR::DONE);
	EXPECT_FALSE(dlg.visible);

	commands.clear();
	zxStr none;
	// The dialog still holds "word" from the run above, so the field is emptied before a start
	// without a selection.
	dlg.find.Clear();
	dlg.Start(none, false);
	EXPECT_FALSE(dlg.valid);
	ui.Frames(2, draw);
	// The click itself succeeds, because the button is still drawn; only its command is held back.
	ASSERT_TRUE(ClickItem(ui, "editor/Find/Replace", "Next", draw));
	EXPECT_TRUE(commands.empty());
}

TEST_F(ImGuiWidgetsInPlace, MessageBoxAnswersAreTold) {
	ImGuiTools::MessageBoxDialog dlg;
	int answered = 0;
	const auto draw = Host([&](const ImVec2 &pos, const ImVec2 &size) { answered += dlg.Draw(pos, size) ? 1 : 0; });
	// With a choice the box has Yes and No, without one just OK, and OK counts as a yes.
	const struct {
		bool choice;
		const char *button;
		bool result;
	} cases[] = { { true, "No", false }, { true, "Yes", true }, { false, "OK", true } };
	for (const auto &c : cases) {
		// One dialog serves all the cases, so the count starts again and Start() must bring back
		// what the last answer hid.
		answered = 0;
		dlg.Start("Replace every occurrence?", c.choice, false);
		ui.Frames(2, draw);
		ASSERT_TRUE(ClickItem(ui, "editor/Message", c.button, draw)) << c.button;
		EXPECT_EQ(answered, 1) << c.button;
		EXPECT_EQ(dlg.Result(), c.result) << c.button;
		EXPECT_FALSE(dlg.visible) << c.button;
	}
}

// [SECTION] Colour picker and multiple selection

TEST(ImGuiWidgets, ColorPickerCancelKeepsTheDraggedColour) {
	zxHeadlessImGui ui;
	ImGuiTools::ColorPicker picker("Light Colour");
	zxVec4 start(0.2f, 0.4f, 0.6f, 1.0f);
	picker.SetColor(start);
	int accepted = 0;
	const auto draw = [&] {
		ImGui::SetNextWindowPos(ImVec2(0, 0));
		ImGui::Begin("host");
		picker.Button(picker.GetColor());
		accepted += picker.Draw() ? 1 : 0;
		ImGui::End();
	};
	ui.Frames(2, draw);
	ASSERT_TRUE(ClickItem(ui, "host", "Light Colour", draw));
	ui.Frame(draw);
	ImGuiWindow *popup = zxHeadlessImGui::Window("Light Colour");
	ASSERT_NE(popup, nullptr);
	ASSERT_TRUE(popup->Active);
	// Opening the popup keeps the colour of that moment in oldColor, apart from the one being
	// dragged.
	EXPECT_EQ(picker.oldColor, start);

	// Drag across the saturation and value square at the top left of the picker.
	const ImVec2 from(popup->DC.CursorStartPos.x + 20.0f, popup->DC.CursorStartPos.y + 20.0f);
	// The drag takes four frames: hover, press, move with the button held, release. ImGui looks at
	// the mouse once a frame, so steps put together in one frame would not make a drag.
	ui.MouseTo(from, false);
	ui.Frame(draw);
	ui.MouseTo(from, true);
	ui.Frame(draw);
	ui.MouseTo(ImVec2(from.x + 60.0f, from.y + 50.0f), true);
	ui.Frame(draw);
	ui.MouseTo(ImVec2(from.x + 60.0f, from.y + 50.0f), false);
	ui.Frame(draw);
	const zxVec4 dragged = picker.GetColor();
	// Only a difference is asked for, since the exact colour depends on how large the picker is
	// drawn.
	EXPECT_NE(dragged, start);

	ASSERT_TRUE(ClickItem(ui, "Light Colour", "Cancel", draw));
	ui.Frame(draw);
	EXPECT_EQ(accepted, 0);
	EXPECT_EQ(picker.GetColor(), dragged);
	// ImGui keeps the window object after the popup has closed, so it is still found and its
	// Active flag tells that it is gone.
	EXPECT_FALSE(zxHeadlessImGui::Window("Light Colour")->Active);
}

TEST(ImGuiWidgets, MultiSelectFoldsEntriesIntoContentBits) {
	ImGuiTools::MultiSelectWidget widget = ImGuiTools::MakePhysicsContentsSelector();
	// 1, 8 and 16 are bits 0, 3 and 4, so of the first five entries 0, 3 and 4 are set and 1 and 2
	// are not.
	widget.UpdateWithBitFlags(1 | 8 | 16);
	const bool expected[] = { true, false, false, true, true };
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(widget.selectables[i], expected[i]) << widget.names[i];
	}

	zxHeadlessImGui ui;
	int contents = 1 | 8 | 16;
	int clicks = 0;
	const auto draw = [&] {
		ImGui::SetNextWindowPos(ImVec2(0, 0));
		ImGui::Begin("contents");
		clicks += ImGuiTools::DoMultiSelect(&widget, &contents) ? 1 : 0;
		ImGui::End();
	};
	ui.Frames(2, draw);
	ASSERT_TRUE(ClickItem(ui, "contents", "body", draw));
	// The click adds the entry's bit and keeps the others: 25 becomes 281.
	EXPECT_EQ(contents, 1 | 8 | 16 | 256);
	ASSERT_TRUE(ClickItem(ui, "contents", "playerclip", draw));
	// playerclip was already on through the 8, so its click takes that bit away: 281 becomes 273.
	EXPECT_EQ(contents, 1 | 16 | 256);
	// DoMultiSelect() returns true only in a frame that changed something, so two clicks count as
	// two however many frames were drawn.
	EXPECT_EQ(clicks, 2);
}
