// The script editor over a scratch file system in a headless ImGui context: what opening a
// script, a GUI or another file brings, the script events as hints, tooltips and member list,
// and saving below the development path.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "tests/editors/SyntaxEditTestSupport.h"
#include "tests/editors/support/HeadlessImGui.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/support/ScratchFileSystem.h"
#include "tests/support/TestHost.h"
#include "tools/imgui/scripteditor/ScriptEditor.h"

namespace ImGuiTools {

struct ScriptEditorTestAccess {
	static SyntaxRichEditCtrl &Ctrl(ScriptEditor &e) { return e.scriptEdit; }
	static const zxStr &Error(const ScriptEditor &e) { return e.errorText; }
	static const zxStr &Title(const ScriptEditor &e) { return e.windowText; }
	static const zxStr &Status(const ScriptEditor &e) { return e.statusBarText; }
	static bool OkEnabled(const ScriptEditor &e) { return e.okButtonEnabled; }
	// The file system reads no such name, so only the owner's spawn arguments could bring one.
	static void SetFileName(ScriptEditor &e, const char *name) { e.fileName = name; }
};

} // namespace ImGuiTools

namespace {

using TheEditor = ImGuiTools::ScriptEditor;
using Access = ImGuiTools::ScriptEditorTestAccess;
using Ctrl = ImGuiTools::SyntaxRichEditCtrlTestAccess;

const char *const kEvents =
	"// Pauses the thread.\r\n"
	"// For that many seconds.\n"
	"scriptEvent void wait( float seconds );\n"
	"\n"
	"scriptEvent float random( float range );\n";

class ScriptEditor : public ::testing::Test {
protected:
	void SetUp() override {
		TestCommon().Reset();
		fs.Add("editors/script.def", "keywords { { \"sys\", ( 1, 2, 3 ), \"the system\" } }");
		fs.Add("editors/gui.def",
			"keywords { { \"windowDef\", ( 1, 2, 3 ), \"a window\" } { \"rect\", ( 1, 2, 3 ), \"x y w h\" } }");
		fs.Add("script/vesk_events.script", kEvents);
		fs.Add("script/test.script", "void main() {\n}\n");
		dev = fs.Root() + "/dev";
		cvarSystem->SetCVarString("fs_devpath", dev.c_str());
		Editor().Reset();
		Editor().ShowIt(true);
	}
	void TearDown() override {
		Editor().Exit();
		Editor().Reset();
		cvarSystem->SetCVarString("fs_devpath", "");
	}
	static TheEditor &Editor() { return TheEditor::Instance(); }
	static ImGuiTools::SyntaxRichEditCtrl &Control() { return Access::Ctrl(Editor()); }
	void TypeSlowly(const char *text) {
		for (const char *c = text; *c; c++) {
			const char one[2] = { *c, '\0' };
			ui.Type(one, draw);
			ui.Frame(draw);
		}
	}
	std::string DevFile(const char *name) const { return zxReadWholeFile(dev + "/base/" + name); }

	zxScratchFileSystem fs;
	zxHeadlessImGui ui;
	std::string dev;
	const zxHeadlessImGui::DrawFn draw = [] {
		if (TheEditor::Instance().IsShown()) {
			TheEditor::Instance().Draw();
		}
	};
};

TEST_F(ScriptEditor, ScriptFilesOfAnyCaseBringTheEventsAsHintsAndTooltips) {
	fs.Add("script/Upper.SCRIPT", "sys\n");
	Editor().OpenFile("script/Upper.SCRIPT");
	EXPECT_TRUE(Access::Error(Editor()).IsEmpty());
	EXPECT_STREQ(Access::Title(Editor()).c_str(), "Script Editor (script/Upper.SCRIPT)###ScriptEditor");
	EXPECT_EQ(Ctrl::NumKeyWords(Control()), 1);

	zxStr text;
	ASSERT_TRUE(TheEditor::GetFunctionParms("wait", text));
	EXPECT_STREQ(text.c_str(), "void wait( float seconds )");
	EXPECT_FALSE(TheEditor::GetFunctionParms("Wait", text)) << "event names match case";
	ASSERT_TRUE(TheEditor::GetToolTip("wait", text));
	EXPECT_STREQ(text.c_str(), "// Pauses the thread.\r\n// For that many seconds.\r\nvoid wait( float seconds )");
	ASSERT_TRUE(TheEditor::GetToolTip("random", text));
	EXPECT_STREQ(text.c_str(), "float random( float range )") << "no comment, no help";

	// The control asks the editor first, so an event's tooltip is its help and declaration.
	std::string tip;
	EXPECT_TRUE(Ctrl::Tip(Control(), "random", tip));
	EXPECT_EQ(tip, "float random( float range )");
	EXPECT_TRUE(Ctrl::Tip(Control(), "sys", tip));
	EXPECT_EQ(tip, "the system");

	// "." after any word lists every event.
	ui.Frames(2, draw);
	Ctrl::Edit(Control()).SetCursorPosition(TextEditor::Coordinates(1, 0));
	TypeSlowly("anything.");
	ASSERT_TRUE(Ctrl::ListOpen(Control()));
	EXPECT_EQ(Ctrl::Filtered(Control()), (std::vector<std::string>{ "wait", "random" }));
}

TEST_F(ScriptEditor, GuiFilesTakeTheirKeywordsAndOtherFilesKeepThem) {
	fs.Add("guis/main.gui", "windowDef Desktop {}\n");
	fs.Add("notes/readme.txt", "plain\n");
	Editor().OpenFile("guis/main.gui");
	EXPECT_EQ(Ctrl::NumKeyWords(Control()), 2);
	std::string tip;
	EXPECT_TRUE(Ctrl::Tip(Control(), "WINDOWDEF", tip));
	EXPECT_EQ(tip, "a window") << "GUI keywords match in any case";
	Editor().OpenFile("notes/readme.txt");
	EXPECT_EQ(Ctrl::NumKeyWords(Control()), 2);
	zxStr text;
	Control().GetText(text);
	EXPECT_STREQ(text.c_str(), "plain\n");

	// An unreadable file: the message, and the earlier text gone.
	Editor().OpenFile("script/missing.script");
	EXPECT_STREQ(Access::Error(Editor()).c_str(), "Unable to read the selected file");
	Control().GetText(text);
	EXPECT_STREQ(text.c_str(), "");
}

TEST_F(ScriptEditor, TypingEnablesOkAndSavingWritesBelowTheDevelopmentPath) {
	const std::string base = zxReadWholeFile(fs.Root() + "/base/script/test.script");
	Editor().OpenFile("script/test.script");
	ui.Frames(2, draw);
	EXPECT_FALSE(Access::OkEnabled(Editor()));
	Ctrl::Edit(Control()).SetCursorPosition(TextEditor::Coordinates(1, 1));
	TypeSlowly(" sys");
	EXPECT_TRUE(Access::OkEnabled(Editor()));
	EXPECT_STREQ(Access::Status(Editor()).c_str(), "Line: 2, Column: 6");

	Editor().OnBnClickedOk();
	EXPECT_FALSE(Access::OkEnabled(Editor()));
	EXPECT_NE(TestCommon().printed.find("Writing 'script/test.script'..."), std::string::npos);
	EXPECT_EQ(DevFile("script/test.script"), "void main() {\n} sys\n");
	EXPECT_EQ(zxReadWholeFile(fs.Root() + "/base/script/test.script"), base) << "the game's copy stays";
	EXPECT_TRUE(Access::Error(Editor()).IsEmpty());
	ui.Frame(draw);
	EXPECT_TRUE(Access::OkEnabled(Editor())) << "the text can still undo";
}

TEST_F(ScriptEditor, SavesThatCannotWriteWholeReportAndLeaveFilesAsTheyWere) {
	fs.Add("script/up.script", "x\n");
	Editor().OpenFile("script/test.script");

	// No development path: nothing lands under the save path or the current folder.
	cvarSystem->SetCVarString("fs_devpath", "");
	Editor().OnBnClickedOk();
	EXPECT_STREQ(Access::Error(Editor()).c_str(), "Couldn't save: script/test.script");
	EXPECT_FALSE(std::filesystem::exists(fs.Root() + "/save/base/script/test.script"));
	EXPECT_FALSE(std::filesystem::exists("base/script/test.script"));
	cvarSystem->SetCVarString("fs_devpath", dev.c_str());

	// A name that climbs out of the game folder.
	Access::SetFileName(Editor(), "script/../../up.script");
	Editor().OnBnClickedOk();
	EXPECT_STREQ(Access::Error(Editor()).c_str(), "Couldn't save: script/../../up.script");
	EXPECT_FALSE(std::filesystem::exists(dev + "/up.script"));

	// A place the new file cannot take (a folder of that name, whoever runs the test): the
	// folder and what it holds stay, and no temporary file is left beside it.
	std::filesystem::create_directories(dev + "/base/script/test.script");
	{
		std::ofstream(dev + "/base/script/test.script/keep", std::ios::binary) << "old text\n";
	}
	Editor().Reset();
	Editor().OpenFile("script/test.script");
	Editor().OnBnClickedOk();
	EXPECT_STREQ(Access::Error(Editor()).c_str(), "Couldn't save: script/test.script");
	EXPECT_EQ(DevFile("script/test.script/keep"), "old text\n");
	std::vector<std::string> left;
	for (const auto &entry : std::filesystem::directory_iterator(dev + "/base/script")) {
		left.push_back(entry.path().filename().string());
	}
	EXPECT_EQ(left, (std::vector<std::string>{ "test.script" }));
}

} // namespace
