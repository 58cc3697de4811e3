// The editors' host over the real ImGui hooks on a private Xvfb: which editor a request opens,
// which picked entity it opens on, the drawing order of the shown editors, closing, and the
// entry points of another platform's tools.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/CommonLocal.h"
#include "framework/GameInterface.h"
#include "sys/ImGuiHooks.h"
#include "tests/editors/support/GameDeclTypes.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/support/TestHost.h"
#include "tests/window/ImGuiTestSupport.h"
#include "tools/edit_stub.h"
#include "tools/imgui/particleeditor/ParticleEditor.h"
#include "tools/imgui/afeditor/AfEditor.h"
#include "tools/imgui/ImGuiTools.h"
#include "tools/imgui/declbrowser/DeclBrowser.h"
#include "tools/imgui/lighteditor/LightEditor.h"
#include "tools/imgui/soundeditor/SoundEditor.h"
#include "tools/imgui/scripteditor/ScriptEditor.h"
#include "zxlib/Dict.h"

namespace {

namespace hooks = Q8::ImGuiHooks;
using namespace ImGuiTools;

// The game's selection: entities are their spawn arguments.
class zxSelectionGame : public zxGameEditNone {
public:
	// Ent() hands out addresses of these elements, so a pointer holds only until clear() or until
	// an Add() that makes the vector grow.
	std::vector<zxDict> entities;
	// Gives at most max entities in the order they were added and returns how many were written,
	// so the caller's limit cuts off the later ones.
	int GetSelectedEntities(zxEntity *list[], int max) override {
		int n = 0;
		for (; n < static_cast<int>(entities.size()) && n < max; n++) {
			list[n] = Ent(n);
		}
		return n;
	}
	// Searches by address instead of casting ent back, so a pointer that belongs to no selected
	// entity gives null and is never read through.
	const zxDict *EntityGetSpawnArgs(zxEntity *ent) override {
		for (size_t i = 0; i < entities.size(); i++) {
			if (Ent(static_cast<int>(i)) == ent) {
				return &entities[i];
			}
		}
		return nullptr;
	}
	// The pointer is only a token for the element at i, which must exist. No zxEntity stands
	// behind it, so nothing may follow it as one.
	zxEntity *Ent(int i) { return reinterpret_cast<zxEntity *>(&entities[i]); }
	// A null name leaves the "name" key out, which is how a test makes a nameless entity.
	void Add(const char *spawnclass, const char *name) {
		zxDict d;
		d.Set("spawnclass", spawnclass);
		if (name != nullptr) {
			d.Set("name", name);
		}
		entities.push_back(d);
	}
};

// The editors are single instances that outlive a test, so one left open would still count as
// shown in the next. Exit() is called just for those that are shown.
void CloseAll() {
	if (SoundEditor::Instance().IsShown()) {
		SoundEditor::Instance().Exit();
	}
	if (ParticleEditor::Instance().IsShown()) {
		ParticleEditor::Instance().Exit();
	}
	if (AfEditor::Instance().IsShown()) {
		AfEditor::Instance().Exit();
	}
	if (DeclBrowser::Instance().IsShown()) {
		DeclBrowser::Instance().Exit();
	}
	if (ScriptEditor::Instance().IsShown()) {
		ScriptEditor::Instance().Exit();
	}
	if (LightEditor::Instance().IsShown()) {
		LightEditor::Instance().Exit();
	}
}

class EditorHosting : public zxImGuiWindowTest {
protected:
	void SetUp() override {
		zxImGuiWindowTest::SetUp();
		Start();
		// The light editor lists the light materials when it first opens.
		decls.reset(new zxRunningDecls());
		zxRegisterGameDeclTypes();
		// Kept before it is replaced: game dies with the fixture, so TearDown() must give the old
		// pointer back.
		savedGameEdit = gameEdit;
		gameEdit = &game;
		com_editors = 0;
		cvarSystem->SetCVarInteger("g_editEntityMode", 0);
	}
	void TearDown() override {
		// Closing comes first, while the declarations and the window that the editors were opened
		// over still exist.
		CloseAll();
		decls.reset();
		gameEdit = savedGameEdit;
		zxImGuiWindowTest::TearDown();
	}
	int Mask() { return hooks::GetOpenWindowsMask(); }

	zxSelectionGame game;
	zxGameEdit *savedGameEdit = nullptr;
	std::unique_ptr<zxRunningDecls> decls;
};

TEST_F(EditorHosting, InitToolOpensTheFirstEditorOfItsOrderOnThePickedEntity) {
	// Both classes are picked and both bits are asked for, yet one editor opens: the host goes by
	// its own order and stops at the first that has something to open on.
	game.Add("zxSound", "speaker_1");
	game.Add("zxLight", nullptr);
	zxDict args;
	commonLocal.InitTool(static_cast<toolFlag_t>(EDITOR_LIGHT | EDITOR_SOUND), &args);
	EXPECT_TRUE(SoundEditor::Instance().IsShown());
	EXPECT_FALSE(LightEditor::Instance().IsShown());
	EXPECT_EQ(Mask(), Q8_ImGuiWin_SoundEditor);
	EXPECT_TRUE(ReleaseMouseForTools() == AreEditorsActive());

	// The figure editor takes no dictionary and opens whatever the selection.
	commonLocal.InitTool(static_cast<toolFlag_t>(EDITOR_AF | EDITOR_SCRIPT), &args);
	EXPECT_TRUE(AfEditor::Instance().IsShown());
	EXPECT_FALSE(ScriptEditor::Instance().IsShown());
	// The second request adds its window to the mask and leaves the sound editor open.
	EXPECT_EQ(Mask(), Q8_ImGuiWin_SoundEditor | Q8_ImGuiWin_AfEditor);
}

TEST_F(EditorHosting, TheRequestOpensTheNamedLightElseTheFirstOfTheClass) {
	// Entity 0 has the wanted name but another class, 1 has the class but no name, and 2 has both
	// in other letter case. Asking for LIGHT_2 must pass over 0 and 1, so class and name both
	// count and case does not.
	game.Add("func_static", "light_2");
	game.Add("zxLight", nullptr);
	game.Add("ZXLIGHT", "Light_2");
	zxDict named;
	named.Set("name", "LIGHT_2");
	LightEditorInit(&named);
	ASSERT_TRUE(LightEditor::Instance().IsShown());
	EXPECT_EQ(LightEditor::Instance().lightEntity, game.Ent(2));
	EXPECT_EQ(Mask(), Q8_ImGuiWin_LightEditor);

	// Without a name the class alone decides, and 1 is the first light. The editor is already open
	// on 2, so this also shows a later request moving it to another entity.
	zxDict nameless;
	LightEditorInit(&nameless);
	EXPECT_EQ(LightEditor::Instance().lightEntity, game.Ent(1));

	// The old class name is found when ours is not.
	game.entities.clear();
	game.Add("qvLight", "old");
	LightEditorInit(&nameless);
	EXPECT_EQ(LightEditor::Instance().lightEntity, game.Ent(0));
}

TEST_F(EditorHosting, NothingOpensWithoutAMatchOrADictionary) {
	// The named light is the seventeenth selected: only sixteen are looked at.
	for (int i = 0; i < 16; i++) {
		game.Add("zxLight", "other");
	}
	game.Add("zxLight", "wanted");
	zxDict wanted;
	wanted.Set("name", "wanted");
	LightEditorInit(&wanted);
	EXPECT_FALSE(LightEditor::Instance().IsShown());
	LightEditorInit(nullptr);
	ImGuiTools::SoundEditorInit(nullptr);
	// Only lights are selected, so the sound editor finds no entity of its class even with a
	// dictionary.
	ImGuiTools::SoundEditorInit(&wanted);
	EXPECT_FALSE(LightEditor::Instance().IsShown());
	EXPECT_FALSE(SoundEditor::Instance().IsShown());
	EXPECT_EQ(Mask(), 0);
}

TEST_F(EditorHosting, WithoutTheGameEditingInterfaceEveryOpeningSaysSoAndOpensNothing) {
	gameEdit = nullptr;
	zxDict args;
	args.Set("spawnclass", "zxLight");
	// Each opening is paired with the name its message begins with. The printed text is cleared
	// before each call and compared whole, so one extra line from an editor would fail.
	const std::vector<std::pair<std::string, std::function<void()>>> openings = {
		{ "Light Editor", [&] { LightEditorInit(&args); } },
		{ "Sound Editor", [&] { ImGuiTools::SoundEditorInit(&args); } },
		{ "AF Editor", [] { AfEditorInit(); } },
		{ "Particle Editor", [&] { ParticleEditorInit(&args); } },
		{ "Script Editor", [&] { ScriptEditorInit(&args); } },
		{ "Declaration Browser", [&] { DeclBrowserInit(&args); } },
	};
	for (const auto &o : openings) {
		TestCommon().printed.clear();
		o.second();
		EXPECT_EQ(TestCommon().printed, o.first + ": the game module has no editing interface\n");
	}
	EXPECT_EQ(Mask(), 0);
}

TEST_F(EditorHosting, TheParticleEditorFromTheConsoleStopsCachedDynamicModels) {
	// Set to true first: were it false already, the check below would pass without the editor
	// doing anything.
	cvarSystem->SetCVarBool("r_useCachedDynamicModels", true);
	ParticleEditorInit(nullptr);
	EXPECT_TRUE(ParticleEditor::Instance().IsShown());
	EXPECT_FALSE(cvarSystem->GetCVarBool("r_useCachedDynamicModels"));
	EXPECT_EQ(Mask(), Q8_ImGuiWin_ParticleEditor);
}

TEST_F(EditorHosting, ShownEditorsAreDrawnInTheirOrderAndCloseCleanly) {
	// The light and sound editors open only on a matching entity, so one of each is selected; the
	// other four need none.
	game.Add("zxLight", "l");
	game.Add("zxSound", "s");
	zxDict args;
	// Opened in an order of their own; drawn in the host's.
	DeclBrowserInit(nullptr);
	ImGuiTools::SoundEditorInit(&args);
	ScriptEditorInit(nullptr);
	ParticleEditorInit(nullptr);
	AfEditorInit();
	LightEditorInit(&args);
	SwapFrame();
	SwapFrame();
	std::vector<std::string> order;
	// ImGui keeps this list from back to front and puts a new window at the front, so it shows the
	// order in which the editors first drew.
	for (ImGuiWindow *w : GImGui->Windows) {
		// Editors' own windows: the child windows inside them (a code edit control's) do not count.
		if (w->Active && (w->Flags & ImGuiWindowFlags_ChildWindow) == 0 && strstr(w->Name, "###") != nullptr) {
			// The part after ### is the fixed identity of a window whose visible title may change;
			// stepping over the three marks leaves "LightEditor", for example.
			order.push_back(strstr(w->Name, "###") + 3);
		} else if (w->Active && strcmp(w->Name, "Decl Browser") == 0) {
			// The browser's window name has no ### part, so it is matched whole and given a short
			// name for the list.
			order.push_back("DeclBrowser");
		}
	}
	EXPECT_EQ(order, (std::vector<std::string>{ "LightEditor", "AfEditor", "ParticleEditor", "ScriptEditor",
												"SoundEditor", "DeclBrowser" }));

	// The sound editor's close box: its bits go, the entity editing ends, the cursor goes back.
	com_editors = EDITOR_SOUND | EDITOR_LIGHT;
	// Two editor bits and a mode other than 0 are set, so the close can be seen to take the sound
	// bit, leave EDITOR_LIGHT and end the mode.
	cvarSystem->SetCVarInteger("g_editEntityMode", 2);
	ImGuiWindow *sound = DrawnWindow("Sound Editor###SoundEditor");
	ASSERT_NE(sound, nullptr);
	// Apart from the others, which all open at the same place.
	ImGui::SetWindowPos(sound->Name, ImVec2(300.0f, 300.0f));
	ImGui::SetWindowSize(sound->Name, ImVec2(200.0f, 100.0f));
	// Focus also brings the window to the front, and the frames that follow let its new place and
	// size take effect before the title bar is measured.
	ImGui::FocusWindow(sound);
	SwapFrame();
	SwapFrame();
	const ImRect title = sound->TitleBarRect();
	// The close button sits at the right end of the title bar: the right edge less the padding and
	// half a font size is its centre.
	Click(title.Max.x - GImGui->Style.FramePadding.x - GImGui->FontSize * 0.5f, title.GetCenter().y);
	EXPECT_FALSE(SoundEditor::Instance().IsShown());
	EXPECT_EQ(Mask() & Q8_ImGuiWin_SoundEditor, 0);
	EXPECT_EQ(com_editors, EDITOR_LIGHT);
	EXPECT_EQ(cvarSystem->GetCVarInteger("g_editEntityMode"), 0);
	// Not counted per editor: the open editors that want the cursor ask again as they draw.
	EXPECT_TRUE(ReleaseMouseForTools());
	// The light editor stays open. Once the other four are gone the mouse is no longer released,
	// and a further frame leaves it so: the light editor does not ask for the cursor by being
	// drawn.
	AfEditor::Instance().Exit();
	ParticleEditor::Instance().Exit();
	DeclBrowser::Instance().Exit();
	ScriptEditor::Instance().Exit();
	EXPECT_FALSE(ReleaseMouseForTools());
	SwapFrame();
	EXPECT_FALSE(ReleaseMouseForTools());
	EXPECT_EQ(Mask(), Q8_ImGuiWin_LightEditor);
}

TEST_F(EditorHosting, AnotherPlatformsToolsSaySoAndDoNothingElse) {
	// The leading :: picks the global entry points, since the using directive above also brings in
	// names such as ImGuiTools::SoundEditorInit.
	const std::vector<std::pair<std::function<void()>, const char *>> entries = {
		{ [] { TerraneInit(); }, "The level editor Terrane only runs on Win32\n" },
		{ [] { ::SoundEditorInit(nullptr); }, "The Sound Editor only runs on Win32\n" },
		{ [] { GUIEditorInit(); }, "The GUI Editor only runs on Win32\n" },
		{ [] { DebuggerClientInit("x"); }, "The Script Debugger Client only runs on Win32\n" },
		{ [] { ::MaterialEditorInit(); }, "The Material editor only runs on Win32\n" },
		{ [] {
			 // These run as one entry, so what they print is gathered and compared once for all of
			 // them.
			 TerraneShutdown();
			 TerraneRun();
			 TerranePrint("x");
			 SoundEditorShutdown();
			 SoundEditorRun();
			 GUIEditorShutdown();
			 GUIEditorRun();
			 DebuggerClientLaunch();
			 ::MaterialEditorPrintConsole("x");
		 },
		  "" },
	};
	for (const auto &e : entries) {
		TestCommon().printed.clear();
		e.first();
		EXPECT_EQ(TestCommon().printed, e.second);
	}
	EXPECT_FALSE(GUIEditorHandleMessage(nullptr));
	EXPECT_EQ(Mask(), 0);
}

} // namespace
