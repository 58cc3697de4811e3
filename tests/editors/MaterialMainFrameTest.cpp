// The material editor's main frame: pane sizes from a fresh save folder and after dragging,
// the Edit commands routed by the last focused pane, menu shortcuts while the menu is open,
// the find dialog and Exit.

#include <gtest/gtest.h>

#include <SDL_scancode.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/editors/support/MaterialFrameFixture.h"
#include "tools/imgui/materialeditor/FindDialog.h"
#include "tools/imgui/materialeditor/MaterialEditView.h"
#include "tools/imgui/util/SyntaxRichEditCtrl.h"

using namespace ImGuiTools;

namespace {

class MaterialMainFrame : public zxMaterialFrameTest {
protected:
	static zxHeadlessImGui::DrawFn DrawFn() {
		return [] { MaterialEditorDraw(); };
	}
	// The identifiers hovered along a line, each with the middle of where it was, in order.
	std::vector<std::pair<ImGuiID, ImVec2>> Along(ImVec2 from, ImVec2 to, float step) {
		std::vector<std::pair<ImGuiID, ImVec2>> found;
		std::map<ImGuiID, std::pair<ImVec2, ImVec2>> extent;
		const float length = ImMax(ImFabs(to.x - from.x), ImFabs(to.y - from.y));
		for (float t = 0.0f; t <= length; t += step) {
			const ImVec2 at(from.x + (to.x - from.x) * t / length, from.y + (to.y - from.y) * t / length);
			ui->MouseTo(at, false);
			Draw();
			const ImGuiID id = GImGui->HoveredId;
			if (id == 0) {
				continue;
			}
			if (extent.count(id) == 0) {
				found.push_back({ id, at });
				extent[id] = { at, at };
			}
			extent[id].second = at;
		}
		for (auto &f : found) {
			const auto &e = extent[f.first];
			f.second = ImVec2((e.first.x + e.second.x) * 0.5f, (e.first.y + e.second.y) * 0.5f);
		}
		ui->MouseTo(ImVec2(-1.0f, -1.0f), false);
		Draw();
		return found;
	}
	// Opens the menu bar's menu of that place (0 File, 1 Edit, 2 Material View, 3 Preview).
	ImGuiWindow *OpenMenu(int index) {
		ImGuiWindow *w = EditorWindow();
		const ImRect bar = w->MenuBarRect();
		const auto items = Along(ImVec2(bar.Min.x + 1.0f, bar.GetCenter().y), ImVec2(bar.Max.x - 1.0f, bar.GetCenter().y), 4.0f);
		if (static_cast<int>(items.size()) <= index) {
			ADD_FAILURE() << "the menu bar has " << items.size() << " menus";
			return nullptr;
		}
		ui->Click(items[index].second, DrawFn());
		Draw();
		return GImGui->OpenPopupStack.Size > 0 ? GImGui->OpenPopupStack.back().Window : nullptr;
	}
	// Presses Control (and Shift) with the key for one frame, then lets go.
	void CtrlKey(SDL_Scancode key, bool shift = false) {
		ImGuiIO &io = ImGui::GetIO();
		io.KeyCtrl = true;
		io.KeyShift = shift;
		io.KeysDown[key] = true;
		Draw();
		io.KeysDown[key] = false;
		io.KeyCtrl = io.KeyShift = false;
		Draw();
	}
	// The item of that label in an open popup, clicked.
	void ClickMenuItem(ImGuiWindow *popup, const char *label) {
		const ImGuiID wanted = popup->GetID(label);
		const ImRect r = popup->Rect();
		for (float y = r.Min.y + 2.0f; y < r.Max.y; y += 4.0f) {
			ui->MouseTo(ImVec2(r.GetCenter().x, y), false);
			Draw();
			if (GImGui->HoveredId == wanted) {
				ui->Click(ImVec2(r.GetCenter().x, y), DrawFn());
				return;
			}
		}
		ADD_FAILURE() << "no item " << label;
	}
	// Holds the splitter at the point and moves the mouse by the amount.
	void Drag(ImVec2 at, ImVec2 by) {
		ui->MouseTo(at, false);
		Draw();
		ui->MouseTo(at, true);
		Draw();
		for (int i = 1; i <= 4; i++) {
			ui->MouseTo(ImVec2(at.x + by.x * i / 4.0f, at.y + by.y * i / 4.0f), true);
			Draw();
		}
		ui->MouseTo(ImVec2(at.x + by.x, at.y + by.y), false);
		Draw();
	}
	static ImGuiWindow *Splitters() { return zxHeadlessImGui::Window("editorSplitters"); }
	// A document change the manager records: the material's two-sided flag.
	MaterialDoc *ChangeADocument() {
		Frame()->DocManager().SetSelectedMaterial(Material("textures/two"));
		MaterialDoc *doc = Frame()->DocManager().GetCurrentMaterialDoc();
		doc->SetAttributeBool(-1, "twoSided", false);
		return doc;
	}
	std::string Saved(const char *name) { return decls->fs.Saved(name); }
};

} // namespace

TEST_F(MaterialMainFrame, AFreshSaveFolderGivesTheDefaultSizesAndWritesThem) {
	Open();
	MEMainFrame *f = Frame();
	EXPECT_EQ(f->editSplitterPos, 300.0f);
	EXPECT_EQ(f->EditView()->m_editSplitterPos, 200.0f);
	EXPECT_EQ(f->editSplitterHeight, 300.0f);
	EXPECT_EQ(f->previewSplitterPos, 300.0f);
	EXPECT_EQ(f->previewSplitterHeight, 500.0f);
	EXPECT_EQ(f->editSplitterWidth, f->EditView()->m_editSplitterWidth + 500.0f);
	// The panes are there and the definitions read.
	EXPECT_NE(f->Stages(), nullptr);
	EXPECT_NE(f->PropertyView(), nullptr);
	EXPECT_GT(MaterialDefManager::GetMaterialDefs(MaterialDefManager::MATERIAL_DEF_MATERIAL)->Num(), 0);
	EXPECT_EQ(Saved("MaterialEditor"), "");

	MaterialEditorShutdown();
	EXPECT_EQ(Saved("MaterialEditor"), "{\n"
									   "materialTreeWidth \"300.000000\"\n"
									   "stageWidth \"200.000000\"\n"
									   "previewPropertiesWidth \"300.000000\"\n"
									   "materialEditHeight \"300.000000\"\n"
									   "materialPropHeadingWidth \"0.000000\"\n"
									   "previewPropHeadingWidth \"0.000000\"\n"
									   "}\n{\n}\n");
	// The definitions go with the window.
	EXPECT_EQ(MaterialDefManager::GetMaterialDefs(MaterialDefManager::MATERIAL_DEF_MATERIAL)->Num(), 0);
}

TEST_F(MaterialMainFrame, DraggedSizesSurviveCloseAndReopen) {
	Open();
	MEMainFrame *f = Frame();
	ImGuiWindow *s = Splitters();
	ASSERT_NE(s, nullptr);
	const ImVec2 o = s->Pos;
	// Found where they are: the tree's splitter along the upper row, the rows' splitters down
	// the region, the preview's splitter along the lower row.
	const auto Place = [&](const char *label, ImVec2 from, ImVec2 to) {
		for (const auto &hit : Along(from, to, 2.0f)) {
			if (hit.first == s->GetID(label)) {
				return hit.second;
			}
		}
		ADD_FAILURE() << "no " << label;
		return ImVec2(-1.0f, -1.0f);
	};
	const ImVec2 tree = Place("editSplitter", ImVec2(o.x, o.y + 100.0f), ImVec2(o.x + 900.0f, o.y + 100.0f));
	const ImVec2 upperRow = Place("editRowHSplitter", ImVec2(o.x + 3.0f, o.y + 200.0f), ImVec2(o.x + 3.0f, o.y + 900.0f));
	const ImVec2 lowerRow = Place("previewRowHSplitter", ImVec2(o.x + 3.0f, o.y + 700.0f), ImVec2(o.x + 3.0f, o.y + 900.0f));
	const ImVec2 preview =
		Place("previewSplitter", ImVec2(o.x, upperRow.y + 100.0f), ImVec2(o.x + 900.0f, upperRow.y + 100.0f));
	EXPECT_NEAR(upperRow.y - o.y, 304.0f, 2.0f);
	EXPECT_NEAR(lowerRow.y - o.y, 812.0f, 2.0f);
	Drag(tree, ImVec2(40.0f, 0.0f));
	Drag(preview, ImVec2(20.0f, 0.0f));
	Drag(lowerRow, ImVec2(0.0f, -50.0f));
	Drag(upperRow, ImVec2(0.0f, 30.0f));
	EXPECT_EQ(f->editSplitterPos, 340.0f);
	EXPECT_EQ(f->editSplitterHeight, 330.0f);
	EXPECT_EQ(f->previewSplitterPos, 320.0f);
	EXPECT_EQ(f->previewSplitterHeight, 450.0f);
	// The stage list's splitter belongs to the text view.
	f->EditView()->m_editSplitterPos = 250.5f;

	// Closed with the window's close box.
	ImGuiWindow *w = EditorWindow();
	const ImRect title = w->TitleBarRect();
	ui->Click(ImVec2(title.Max.x - GImGui->Style.FramePadding.x - GImGui->FontSize * 0.5f, title.GetCenter().y),
			  DrawFn());
	ASSERT_EQ(Frame(), nullptr);
	EXPECT_NE(Saved("MaterialEditor").find("stageWidth \"250.000000\""), std::string::npos);

	MaterialEditorInit();
	f = Frame();
	EXPECT_EQ(f->editSplitterPos, 340.0f);
	EXPECT_EQ(f->editSplitterHeight, 330.0f);
	EXPECT_EQ(f->previewSplitterPos, 320.0f);
	EXPECT_EQ(f->EditView()->m_editSplitterPos, 250.0f);
	EXPECT_EQ(f->previewSplitterHeight, 500.0f);
}

TEST_F(MaterialMainFrame, UndoGoesToTheLastFocusedPane) {
	Open();
	MEMainFrame *f = Frame();
	// A document change, then a text edit (choosing the material puts its text in the view).
	ChangeADocument();
	ASSERT_EQ(f->DocManager().NumUndo(), 1);
	SyntaxRichEditCtrl &text = f->EditView()->TextView();
	ImGui::SetClipboardText("pasted ");
	text.Paste();
	ASSERT_TRUE(text.CanUndo());

	// No pane had the focus yet: the item is there and does nothing.
	ImGuiWindow *menu = OpenMenu(1);
	ASSERT_NE(menu, nullptr);
	ClickMenuItem(menu, "Undo");
	EXPECT_TRUE(text.CanUndo());
	EXPECT_EQ(f->DocManager().NumUndo(), 1);

	// The text view: its own edit is undone, the document keeps its change.
	MaterialEditorSetActiveWindow(ME_WINDOW_TEXT_EDIT);
	ClickMenuItem(OpenMenu(1), "Undo");
	EXPECT_FALSE(text.CanUndo());
	EXPECT_EQ(f->DocManager().NumUndo(), 1);

	// The stage list: the document change is undone.
	MaterialEditorSetActiveWindow(ME_WINDOW_STAGE);
	EXPECT_EQ(f->GetActiveWindow(), ME_WINDOW_STAGE);
	ClickMenuItem(OpenMenu(1), "Undo");
	EXPECT_EQ(f->DocManager().NumUndo(), 0);
	EXPECT_EQ(f->DocManager().NumRedo(), 1);
	EXPECT_TRUE(f->DocManager().GetCurrentMaterialDoc()->GetAttributeBool(-1, "twoSided"));
}

TEST_F(MaterialMainFrame, RedoByItsItemAndBothKeysWhileTheEditMenuIsOpen) {
	Open();
	MEMainFrame *f = Frame();
	MaterialEditorSetActiveWindow(ME_WINDOW_TREE);
	ChangeADocument();
	MaterialDocManager &m = f->DocManager();

	m.Undo();
	ClickMenuItem(OpenMenu(1), "Redo");
	EXPECT_EQ(m.NumRedo(), 0);

	const struct {
		SDL_Scancode key;
		bool shift;
	} keys[] = { { SDL_SCANCODE_Y, false }, { SDL_SCANCODE_Z, true } };
	for (const auto &k : keys) {
		m.Undo();
		ASSERT_EQ(m.NumRedo(), 1);
		// With the menu closed the keys are not the menu's.
		CtrlKey(k.key, k.shift);
		EXPECT_EQ(m.NumRedo(), 1);
		ASSERT_NE(OpenMenu(1), nullptr);
		CtrlKey(k.key, k.shift);
		EXPECT_EQ(m.NumRedo(), 0) << k.key;
		EXPECT_EQ(m.NumUndo(), 1);
		// The command closed the menu.
		EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
	}
}

TEST_F(MaterialMainFrame, MenuKeysRunTheirCommandsAtOnce) {
	const struct {
		int menu;
		SDL_Scancode key;
		std::vector<std::string> ran;
	} cases[] = {
		{ 3, SDL_SCANCODE_I, { "reloadImages" } },
		{ 3, SDL_SCANCODE_R, { "reloadARBprograms" } },
		// Exit ends the program, not only the editor.
		{ 0, SDL_SCANCODE_W, { "quit" } },
	};
	for (const auto &c : cases) {
		Open();
		zxRanCommands().clear();
		ASSERT_NE(OpenMenu(c.menu), nullptr);
		CtrlKey(c.key);
		EXPECT_EQ(zxRanCommands(), c.ran);
		// Only Exit closes the editor, before it quits.
		EXPECT_EQ(Frame() == nullptr, c.ran[0] == "quit");
		MaterialEditorShutdown();
	}
	// Exit saved the sizes as closing does.
	EXPECT_NE(Saved("MaterialEditor").find("materialTreeWidth \"300.000000\""), std::string::npos);
}

TEST_F(MaterialMainFrame, FindNextWithoutAMatchSaysSoUntilTheSearchChanges) {
	Open();
	MEMainFrame *f = Frame();
	f->OnEditFind();
	Draws(3);
	FindDialog *find = f->Find();
	ASSERT_TRUE(find->IsVisible());
	ui->Type("nosuchmaterial", DrawFn());
	Draw();
	EXPECT_STREQ(find->SearchData().searchText.c_str(), "nosuchmaterial");

	ImGuiWindow *box = zxHeadlessImGui::Window("/Find_");
	ASSERT_NE(box, nullptr);
	std::map<std::string, ImVec2> at;
	for (const char *label : { "Find Next", "Cancel", "Name Only", "All Materials" }) {
		const ImGuiID id = box->GetID(label);
		for (float y = box->Pos.y + 2.0f; y < box->Pos.y + 140.0f && at.count(label) == 0; y += 5.0f) {
			for (float x = box->Pos.x + 2.0f; x < box->Pos.x + 420.0f; x += 10.0f) {
				ui->MouseTo(ImVec2(x, y), false);
				Draw();
				if (GImGui->HoveredId == id) {
					at[label] = ImVec2(x + 2.0f, y);
					break;
				}
			}
		}
		ASSERT_EQ(at.count(label), 1u) << label;
	}

	ui->Click(at["Find Next"], DrawFn());
	EXPECT_TRUE(find->ShowsUnableToFind());
	ui->Click(at["Name Only"], DrawFn());
	EXPECT_FALSE(find->ShowsUnableToFind());
	ui->Click(at["Find Next"], DrawFn());
	EXPECT_TRUE(find->ShowsUnableToFind());
	ui->Click(at["All Materials"], DrawFn());
	EXPECT_FALSE(find->ShowsUnableToFind());
	EXPECT_EQ(find->SearchData().searchScope, 2);

	// Cancel keeps the search for the next time.
	ui->Click(at["Cancel"], DrawFn());
	EXPECT_FALSE(find->IsVisible());
	const std::string saved = Saved("MaterialEditor_Find");
	EXPECT_NE(saved.find("searchText \"nosuchmaterial\""), std::string::npos) << saved;
	EXPECT_NE(saved.find("nameOnly \"1.000000\""), std::string::npos) << saved;
	EXPECT_NE(saved.find("searchScope \"2.000000\""), std::string::npos) << saved;
	find->SearchData() = MaterialSearchData_t();
	find->Start();
	EXPECT_STREQ(find->SearchData().searchText.c_str(), "nosuchmaterial");
	EXPECT_EQ(find->SearchData().nameOnly, 1);
	EXPECT_EQ(find->SearchData().searchScope, 2);
}

TEST_F(MaterialMainFrame, FindNextWithoutASearchDoesNothing) {
	Open();
	// No dialog and no search yet: neither a search nor a message.
	Frame()->FindNext(nullptr);
	EXPECT_EQ(Frame()->Find(), nullptr);
}

// The text view's keyword file: the code edit control reads all of it, and every keyword is
// one the engine's material and image-program readers know.
TEST_F(MaterialMainFrame, TheMaterialKeywordFileReadsAndNamesOnlyKnownKeywords) {
	const std::string text = zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + "base/editors/material.def");
	ASSERT_FALSE(text.empty());
	decls->fs.Add("editors/material.def", text);
	SyntaxRichEditCtrl control;
	control.Init();
	EXPECT_TRUE(control.LoadKeyWordsFromFile("editors/material.def"));

	std::string readers;
	for (const char *source : { "renderer/Material.cpp", "renderer/MaterialStage.cpp", "renderer/MaterialExpr.cpp",
								"renderer/ImageProgram.cpp", "renderer/ImageManager.cpp" }) {
		readers += zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + source);
	}
	int keywords = 0;
	for (size_t at = text.find("{ \""); at != std::string::npos; at = text.find("{ \"", at + 1)) {
		const size_t end = text.find('"', at + 3);
		const std::string word = text.substr(at + 3, end - at - 3);
		EXPECT_NE(readers.find("\"" + word + "\""), std::string::npos) << word;
		keywords++;
	}
	EXPECT_GT(keywords, 100);
}

// Sizes the option file gives that no int holds, or none at all, open on the defaults or the
// nearest size instead of an undefined conversion.
TEST_F(MaterialMainFrame, OptionSizesOutOfRangeOrMissingStillOpen) {
	const std::string path = decls->fs.Root() + "/save/base/MaterialEditor";
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	std::ofstream(path) << "{\nmaterialTreeWidth \"1e30\"\nstageWidth \"-1e30\"\nmaterialEditHeight \"nan\"\n}\n{\n}\n";
	fileSystemLocal.ClearDirCache();
	MaterialEditorInit();
	MEMainFrame *f = Frame();
	EXPECT_EQ(f->Options().GetMaterialTreeWidth(), 2147483647);
	EXPECT_EQ(f->EditView()->m_editSplitterPos, 200.0f);
	EXPECT_EQ(f->editSplitterHeight, 300.0f);
	EXPECT_EQ(f->previewSplitterPos, 300.0f);
}
