#ifndef NORV_TESTS_EDITORS_SUPPORT_MATERIALFRAMEFIXTURE_H
#define NORV_TESTS_EDITORS_SUPPORT_MATERIALFRAMEFIXTURE_H

// The whole material editor opened as the console command opens it, over the headless
// renderer with the scratch declarations of MaterialEditorFixture (their save folder fresh
// per test), the preview's test models, and drawn in a headless ImGui context. Commands the
// editor runs reach recording console commands.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/GameInterface.h"
#include "renderer/ModelManager.h"
#include "tests/editors/support/HeadlessImGui.h"
#include "tests/editors/support/MaterialEditorFixture.h"
#include "tests/renderer/RendererTest.h"
#include "tools/imgui/materialeditor/MEMainFrame.h"
#include "tools/imgui/materialeditor/MaterialEditView.h"
#include "tools/imgui/materialeditor/MaterialEditor.h"

// Every command line that reached a recording command, as "name args".
inline std::vector<std::string> &zxRanCommands() {
	static std::vector<std::string> ran;
	return ran;
}

inline void zxRecordCommand(const zxCmdArgs &args) {
	zxRanCommands().push_back(args.Args(0, -1));
}

class zxMaterialFrameTest : public zxRendererTest {
protected:
	zxDeclFiles Files() override {
		zxDeclFiles files = zxDefaultMaterialFiles();
		files["MaterialEditorDefs.med"] = zxTestMaterialDefs();
		files["materials/test.mtr"] = zxTestMaterialFile();
		for (const char *model : { "cube128", "box128x64", "box128x32", "box64x128", "box32x128", "cylinder_v",
								   "cylinder_h", "sphere64" }) {
			const std::string name = std::string("models/materialeditor/") + model + ".ase";
			files[name] = zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + "base/" + name);
		}
		files["guis/assets/white.tga"] = zxReadWholeFile(std::string(NORV_SOURCE_ROOT) + "base/guis/assets/white.tga");
		return files;
	}
	void SetUp() override {
		zxRendererTest::SetUp();
		savedGameEdit = gameEdit;
		gameEdit = nullptr;
		renderModelManager->Init();
		zxRanCommands().clear();
		for (const char *name : RecordedCommands()) {
			// The image manager's own "reloadImages" makes way; it comes back with the next start.
			cmdSystem->RemoveCommand(name);
			cmdSystem->AddCommand(name, zxRecordCommand, CMD_FL_TOOL, "records its line");
		}
		savedEditors = com_editors;
		com_editors = 0;
		ui.reset(new zxHeadlessImGui());
		// Room for the whole window, lower row included.
		ImGui::GetIO().DisplaySize = ImVec2(1600.0f, 1200.0f);
	}
	void TearDown() override {
		ImGuiTools::MaterialEditorShutdown();
		ui.reset();
		for (const char *name : RecordedCommands()) {
			cmdSystem->RemoveCommand(name);
		}
		com_editors = savedEditors;
		renderModelManager->Shutdown();
		gameEdit = savedGameEdit;
		zxRendererTest::TearDown();
	}
	static std::vector<const char *> RecordedCommands() {
		return { "quit", "edit", "clear", "reloadARBprograms", "reloadImages", "recorded" };
	}
	static zxMaterial *Material(const char *name) {
		return const_cast<zxMaterial *>(declManager->FindMaterial(name, false));
	}

	ImGuiTools::MEMainFrame *Frame() const { return ImGuiTools::meMainFrame; }
	void Draw() {
		ui->Frame([] { ImGuiTools::MaterialEditorDraw(); });
	}
	void Draws(int n) {
		for (int i = 0; i < n; i++) {
			Draw();
		}
	}
	// Opened and drawn at the top left, where all of its width is on the display.
	void Open() {
		ImGuiTools::MaterialEditorInit();
		// Until the text view is written its edit control waits for this (Init keeps what a
		// real text view would have set up).
		Frame()->EditView()->TextView().Init();
		Draws(2);
		ImGui::SetWindowPos("Material Editor", ImVec2(0.0f, 0.0f));
		Draws(3);
	}
	static ImGuiWindow *EditorWindow() { return ImGui::FindWindowByName("Material Editor"); }
	// A click on the tab of that label.
	void ClickTab(const char *label) {
		ImGuiContext &g = *ImGui::GetCurrentContext();
		for (int i = 0; i < g.TabBars.GetMapSize(); i++) {
			ImGuiTabBar *bar = g.TabBars.TryGetMapData(i);
			if (bar == nullptr) {
				continue;
			}
			for (const ImGuiTabItem &tab : bar->Tabs) {
				if (strcmp(bar->GetTabName(&tab), label) == 0) {
					const ImVec2 at(bar->BarRect.Min.x + tab.Offset + tab.Width * 0.5f, bar->BarRect.GetCenter().y);
					ui->Click(at, [] { ImGuiTools::MaterialEditorDraw(); });
					return;
				}
			}
		}
		ADD_FAILURE() << "no tab " << label;
	}

	std::unique_ptr<zxHeadlessImGui> ui;
	int savedEditors = 0;
	zxGameEdit *savedGameEdit = nullptr;
};

#endif
