// The light editor: its settings read from and written to spawn arguments, its light
// material list over real materials and images (the counting OpenGL layer stands in for a
// context), and its window in a headless Dear ImGui context over a recording game interface.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "renderer/Image.h"
#include "sys/ImGuiReplay.h"
#include "tests/editors/support/HeadlessImGui.h"
#include "tests/editors/support/KeyValDict.h"
#include "tests/editors/support/RecordingGameEdit.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/support/CountingQgl.h"
#include "tests/support/ImGuiDrawnFrame.h"
#include "tests/support/TestHost.h"
#include "tests/support/TinyTga.h"
#include "tools/imgui/ImGuiTools.h"
#include "tools/imgui/lighteditor/LightEditor.h"
#include "tools/imgui/util/ImGui_IdWidgets.h"
#include "zxlib/containers/StrList.h"

using ImGuiTools::LightEditor;
using ImGuiTools::LightInfo;

namespace {

// Allows each component to be off by 0.01, since the values pass through text on their way into
// and out of a dictionary.
bool Near(const zxVec3 &a, const zxVec3 &b) {
	return a.Compare(b, 0.01f);
}

} // namespace

// [SECTION] Settings

TEST(LightEditor, SettingsOfPointAndSunLightsFromSpawnArgs) {
	// equalRadius is worked out from the values: "120 120 120" gives true and "100 100 50" false.
	// A single "light" number goes to all three axes, so 150 becomes 150 150 150.
	const struct {
		KeyVals args;
		ImGuiTools::ELightType type;
		bool equalRadius;
		zxVec3 radius;
		bool hasCenter;
	} cases[] = {
		{ { { "light_radius", "100 100 50" } }, ImGuiTools::LIGHT_POINT, false, zxVec3(100, 100, 50), false },
		{ { { "light_radius", "120 120 120" } }, ImGuiTools::LIGHT_POINT, true, zxVec3(120, 120, 120), false },
		// The old single-radius key; 0 or missing means 300.
		{ { { "light", "0" } }, ImGuiTools::LIGHT_POINT, true, zxVec3(300, 300, 300), false },
		{ {}, ImGuiTools::LIGHT_POINT, true, zxVec3(300, 300, 300), false },
		{ { { "light", "150" } }, ImGuiTools::LIGHT_POINT, true, zxVec3(150, 150, 150), false },
		{ { { "parallel", "1" }, { "light_radius", "2048 2048 1024" }, { "light_center", "4 4 32" } },
		  ImGuiTools::LIGHT_SUN, false, zxVec3(2048, 2048, 1024), true },
	};
	for (const auto &c : cases) {
		const zxDict d = Dict(c.args);
		// New for each case, so that no setting of the case before can make this one pass.
		LightInfo info;
		info.FromDict(&d);
		EXPECT_EQ(info.lightType, c.type) << c.radius.ToString();
		EXPECT_EQ(info.equalRadius, c.equalRadius) << c.radius.ToString();
		EXPECT_TRUE(Near(info.lightRadius, c.radius)) << info.lightRadius.ToString();
		EXPECT_EQ(info.hasCenter, c.hasCenter) << c.radius.ToString();
		// Nothing says otherwise: white, shadows on, specular on.
		EXPECT_TRUE(Near(info.color, zxVec3(1, 1, 1)));
		EXPECT_TRUE(info.castShadows);
		EXPECT_FALSE(info.skipSpecular);
	}

	// The keys speak in the negative. noshadows is turned round into castShadows while nospecular
	// is kept as skipSpecular, so "1" in both gives false for the first and true for the second.
	const zxDict switches = Dict({ { "noshadows", "1" }, { "nospecular", "1" }, { "_color", "1 0 0" },
								   { "texture", "lights/round" }, { "origin", "8 16 24" } });
	LightInfo info;
	info.FromDict(&switches);
	EXPECT_FALSE(info.castShadows);
	EXPECT_TRUE(info.skipSpecular);
	EXPECT_TRUE(Near(info.color, zxVec3(1, 0, 0)));
	EXPECT_STREQ(info.strTexture.c_str(), "lights/round");
	EXPECT_TRUE(Near(info.origin, zxVec3(8, 16, 24)));
}

TEST(LightEditor, SpotLightsWithAndWithoutStartAndTheirSavedKeys) {
	// These three keys alone make a spot light. Without a start of its own it gets one on the line
	// to the target, here a quarter of the way: (0 0 -50) for a target of (0 0 -200), with the end
	// at the target.
	const KeyVals frame = { { "light_right", "-128 0 0" }, { "light_target", "0 0 -200" }, { "light_up", "0 -128 0" } };
	zxDict implicit = Dict(frame);
	LightInfo spot;
	spot.FromDict(&implicit);
	EXPECT_EQ(spot.lightType, ImGuiTools::LIGHT_SPOT);
	EXPECT_FALSE(spot.explicitStartEnd);
	EXPECT_TRUE(Near(spot.lightStart, zxVec3(0, 0, -50)));
	EXPECT_TRUE(Near(spot.lightEnd, zxVec3(0, 0, -200)));

	// Saved over a point light's keys: its own frame, empty start and end, the point keys gone.
	zxDict saved = Dict({ { "light_radius", "300 300 300" }, { "light_center", "1 2 3" }, { "light", "200" } });
	spot.ToDict(&saved);
	// Keys that a spot light does not use stay in the dictionary with an empty value instead of
	// being removed. FindKey() is asked first because GetString() alone would not tell an empty
	// key from a missing one.
	for (const char *key : { "light_start", "light_end", "light_radius", "light_center", "parallel", "light" }) {
		ASSERT_NE(saved.FindKey(key), nullptr) << key;
		EXPECT_STREQ(saved.GetString(key), "") << key;
	}
	EXPECT_TRUE(Near(saved.GetVector("light_target"), zxVec3(0, 0, -200)));
	EXPECT_TRUE(Near(saved.GetVector("light_right"), zxVec3(-128, 0, 0)));
	// The two switches are written even when nothing is switched off, as "0".
	EXPECT_STREQ(saved.GetString("noshadows"), "0");
	EXPECT_STREQ(saved.GetString("nospecular"), "0");

	zxDict explicitStart = Dict(frame);
	// One of the two keys is enough to turn explicitStartEnd on; the other is then filled in from
	// the target.
	explicitStart.Set("light_start", "0 0 -8");
	LightInfo startOnly;
	startOnly.FromDict(&explicitStart);
	EXPECT_TRUE(startOnly.explicitStartEnd);
	EXPECT_TRUE(Near(startOnly.lightStart, zxVec3(0, 0, -8)));
	EXPECT_TRUE(Near(startOnly.lightEnd, zxVec3(0, 0, -200))) << "a missing end is the target";
	// An empty dictionary shows what ToDict() writes by itself: the end that was only taken from
	// the target now has a key of its own.
	zxDict written;
	startOnly.ToDict(&written);
	EXPECT_TRUE(Near(written.GetVector("light_start"), zxVec3(0, 0, -8)));
	EXPECT_TRUE(Near(written.GetVector("light_end"), zxVec3(0, 0, -200)));

	// A point light with one radius writes its first component on every axis.
	LightInfo point;
	point.DefaultPoint();
	// equalRadius is on after DefaultPoint(), so the 10 and 20 are dropped and 64 goes to every
	// axis.
	point.lightRadius.Set(64, 10, 20);
	point.skipSpecular = true;
	point.castShadows = false;
	// Begins with a spot light's keys, to see them emptied when a point light is written over
	// them.
	zxDict pointKeys = Dict(frame);
	point.ToDict(&pointKeys);
	EXPECT_TRUE(Near(pointKeys.GetVector("light_radius"), zxVec3(64, 64, 64)));
	EXPECT_STREQ(pointKeys.GetString("light_right"), "");
	EXPECT_STREQ(pointKeys.GetString("light_target"), "");
	EXPECT_STREQ(pointKeys.GetString("parallel"), "");
	EXPECT_STREQ(pointKeys.GetString("noshadows"), "1");
	EXPECT_STREQ(pointKeys.GetString("nospecular"), "1");
}

// [SECTION] The window

class LightEditorWindow : public ::testing::Test {
protected:
	void SetUp() override {
		savedGameEdit = gameEdit;
		gameEdit = &edit;
		// The recorder reads the frame number through this pointer at each call, so a test can
		// tell in which frame a change reached the entity.
		edit.frameCounter = &ui.frames;
		savedEditors = com_editors;
		decls.reset(new zxRunningDecls());
		TestCommon().Reset();
	}
	void TearDown() override {
		// The editor is a single instance and would carry its light into the next test. It is
		// closed and reset while the declarations and the recorder still exist, and only then do
		// the globals get their old values back.
		Editor().ShowIt(false);
		Editor().Reset();
		decls.reset();
		gameEdit = savedGameEdit;
		com_editors = savedEditors;
		cvarSystem->SetCVarInteger("g_editEntityMode", 0);
		ImGuiTools::impl::SetReleaseToolMouse(false);
	}
	static LightEditor &Editor() { return LightEditor::Instance(); }

	// Opens the editor on the light as the hosting does when the light is shot.
	void Open(const zxDict &args) {
		// The editor is given the address of this member and not of args, which is often a
		// temporary that ends with the call to Open().
		opening = args;
		// The entity starts with the same arguments; the tests read live as its present state
		// after each change.
		edit.live = args;
		// The editor bit, the edit mode and the released mouse are what an exit has to undo, so
		// they are set here just as they would stand with the editor in use.
		com_editors |= EDITOR_LIGHT;
		cvarSystem->SetCVarInteger("g_editEntityMode", 1);
		ImGuiTools::impl::SetReleaseToolMouse(true);
		Editor().ShowIt(true);
		LightEditor::ReInit(&opening, entity);
		ui.Frames(2, draw);
	}
	// Clicks the editor's item of that label.
	void Click(const char *label) {
		// The title in front of ### changes with the light's name and position, so the window is
		// looked up by its fixed part.
		ImGuiWindow *window = zxHeadlessImGui::Window("###LightEditor");
		// A failed ASSERT leaves this helper but not the test that called it, whose own checks
		// then run on.
		ASSERT_NE(window, nullptr);
		const auto items = ui.Scan(window, draw, 4.0f);
		const auto it = items.find(zxHeadlessImGui::Id(window, label));
		ASSERT_NE(it, items.end()) << label;
		ui.Click(it->second, draw);
	}

	zxHeadlessImGui ui;
	zxRecordingGameEdit edit;
	zxDict opening;
	char token = 0;
	zxEntity *entity = reinterpret_cast<zxEntity *>(&token);
	// Asking IsShown() first lets the tests go on drawing frames after an exit, when the editor
	// must neither draw nor call the game.
	const zxHeadlessImGui::DrawFn draw = [] {
		if (LightEditor::Instance().IsShown()) {
			LightEditor::Instance().Draw();
		}
	};

private:
	zxGameEdit *savedGameEdit = nullptr;
	int savedEditors = 0;
	std::unique_ptr<zxRunningDecls> decls;
};

TEST_F(LightEditorWindow, ClearingCastShadowsReachesTheEntityInTheSameFrame) {
	Open(Dict({ { "name", "light_1" }, { "classname", "light" }, { "light_radius", "200 200 200" } }));
	// The arguments hold no origin, so the position in the title does not come from them.
	EXPECT_STREQ(Editor().title.c_str(), "Light Editor: light_1 at (16 32 48)###LightEditor");
	EXPECT_EQ(edit.Count("EntityChangeSpawnArgs"), 0) << "opening changes nothing";

	Click("Cast Shadows");
	const auto *change = edit.Last("EntityChangeSpawnArgs");
	ASSERT_NE(change, nullptr);
	EXPECT_EQ(change->frame, ui.frames - 1) << "applied in the frame of the click";
	EXPECT_STREQ(change->dict.GetString("noshadows"), "1");
	EXPECT_STREQ(edit.live.GetString("noshadows"), "1");
	ASSERT_NE(edit.Last("EntityUpdateChangeableSpawnArgs(null)"), nullptr);
	// The update belongs to the change and has to follow in the same frame, or the entity would
	// run on with its old settings until later.
	EXPECT_EQ(edit.Last("EntityUpdateChangeableSpawnArgs(null)")->frame, change->frame);
	EXPECT_EQ(edit.Count("EntityChangeSpawnArgs"), 1) << "only the click changes";
}

// While the pointer is away the window's widgets are replayed from the frame before; every
// value the window shows must make it draw them again.
TEST_F(LightEditorWindow, AQuietWindowIsReplayedAsItsWidgetsDrawWhateverTheLightHolds) {
	Open(Dict({ { "name", "light_1" }, { "light_radius", "300 300 200" }, { "light_center", "0 0 16" }, { "_color", "1 0.8 0.6" } }));
	// This is ImGui's value for a mouse that is not there, so no widget is hovered and the window
	// counts as quiet.
	ImGui::GetIO().MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
	ui.Frames(2, draw);
	LightEditor &e = Editor();
	// Each entry changes something the window shows, and the changes add up. The order matters:
	// the target comes after the switch to spot, and start and end after explicitStartEnd, so that
	// their widgets are on show when the values change.
	const std::vector<std::pair<const char *, std::function<void()>>> changes = {
		{ "colour", [&e] { e.cur.color.Set(0.2f, 0.4f, 0.6f); } },
		{ "radius", [&e] { e.cur.lightRadius.y = 120.0f; } },
		{ "centre", [&e] { e.cur.lightCenter.z = 40.0f; } },
		{ "no centre", [&e] { e.cur.hasCenter = false; } },
		{ "equal radius", [&e] { e.cur.equalRadius = true; } },
		{ "no shadows", [&e] { e.cur.castShadows = false; } },
		{ "no specular", [&e] { e.cur.skipSpecular = true; } },
		{ "another texture", [&e] {
			 e.textureNames.Append("lights/second");
			 // The index counts from 1, because 0 stands for no texture, so the number of names is
			 // the index of the one just added.
			 e.currentTextureIndex = e.textureNames.Num();
		 } },
		{ "spot", [&e] { e.cur.lightType = ImGuiTools::LIGHT_SPOT; } },
		{ "target", [&e] { e.cur.lightTarget.z = -128.0f; } },
		{ "right", [&e] { e.cur.lightRight.x = 64.0f; } },
		{ "up", [&e] { e.cur.lightUp.y = 32.0f; } },
		{ "start and end", [&e] { e.cur.explicitStartEnd = true; } },
		{ "start", [&e] { e.cur.lightStart.z = -8.0f; } },
		{ "end", [&e] { e.cur.lightEnd.z = -200.0f; } },
		{ "sun", [&e] { e.cur.lightType = ImGuiTools::LIGHT_SUN; } },
	};
	for (const auto &change : changes) {
		// The change is drawn in its frame, not replayed...
		change.second();
		// The counter goes up with each replayed frame. If it stands still over the next frame,
		// the widgets were really drawn.
		int replays = zxImGuiReplay::AllReplays();
		ui.Frame(draw);
		EXPECT_EQ(zxImGuiReplay::AllReplays(), replays) << "the change of " << change.first << " was not drawn";
		// ...and once the window's layout has taken it, replays draw what the widgets draw.
		zxImGuiReplay::disabled = true;
		// With replaying switched off these frames come from the widgets themselves, and the last
		// of them is kept as the picture to compare with.
		ui.Frames(3, draw);
		zxImGuiReplay::disabled = false;
		const std::vector<zxDrawnList> widgets = zxDrawnFrame();
		// The first frame after replaying is switched on again may still draw and record. The
		// count is read after it, so the frame that follows has to be exactly one replay.
		ui.Frame(draw);
		replays = zxImGuiReplay::AllReplays();
		ui.Frame(draw);
		EXPECT_EQ(zxImGuiReplay::AllReplays(), replays + 1) << change.first;
		EXPECT_TRUE(zxSameDrawnFrame(widgets, zxDrawnFrame())) << "replayed after " << change.first;
	}
	EXPECT_EQ(edit.Count("EntityChangeSpawnArgs"), 0) << "nothing was clicked";
}

TEST_F(LightEditorWindow, SwitchingARedPointLightToSpotKeepsTheColour) {
	Open(Dict({ { "name", "light_1" }, { "_color", "1 0 0" }, { "texture", "lights/round" } }));
	// The switch fills in a frame for the spot light, such as a target of (0 0 -256), and sends it
	// to the entity at once. The colour must come through that, not fall back to white.
	Click("Spot Light");
	EXPECT_EQ(Editor().cur.lightType, ImGuiTools::LIGHT_SPOT);
	EXPECT_TRUE(Near(Editor().cur.color, zxVec3(1, 0, 0)));
	EXPECT_TRUE(Near(Editor().cur.lightTarget, zxVec3(0, 0, -256)));
	EXPECT_STREQ(Editor().cur.strTexture.c_str(), "") << "the switch empties the texture";
	EXPECT_TRUE(Near(edit.live.GetVector("_color"), zxVec3(1, 0, 0)));
	EXPECT_TRUE(Near(edit.live.GetVector("light_target"), zxVec3(0, 0, -256)));
	EXPECT_TRUE(Near(edit.live.GetVector("light_up"), zxVec3(0, -128, 0)));
	EXPECT_STREQ(edit.live.GetString("light_radius"), "");
}

TEST_F(LightEditorWindow, CancelRestoresTheOpeningArgumentsAndExits) {
	const zxDict args = Dict({ { "name", "light_1" }, { "light_radius", "100 100 50" }, { "_color", "0 1 0" } });
	Open(args);
	// Each of these clicks goes to the entity at once, so Cancel has more to undo than the last
	// change.
	Click("Cast Shadows");
	Click("Skip Specular");
	Click("Sun Light");
	EXPECT_STREQ(edit.live.GetString("parallel"), "1");
	Click("Cancel");

	// The expected keys are args read and written again, not args itself: ToDict() also writes
	// keys that args lacks, such as noshadows, and the clicks changed those as well.
	LightInfo want;
	want.FromDict(&args);
	zxDict wantKeys;
	want.ToDict(&wantKeys);
	const auto *restore = edit.Last("EntityChangeSpawnArgs");
	ASSERT_NE(restore, nullptr);
	// Each key is checked twice, in the last dictionary that was sent and in the entity's
	// arguments after it.
	for (int i = 0; i < wantKeys.GetNumKeyVals(); i++) {
		const zxKeyValue *kv = wantKeys.GetKeyVal(i);
		EXPECT_STREQ(restore->dict.GetString(kv->GetKey().c_str()), kv->GetValue().c_str()) << kv->GetKey().c_str();
		EXPECT_STREQ(edit.live.GetString(kv->GetKey().c_str()), kv->GetValue().c_str()) << kv->GetKey().c_str();
	}
	EXPECT_TRUE(Near(edit.live.GetVector("light_radius"), zxVec3(100, 100, 50)));
	EXPECT_EQ(edit.Count("MapSave(null)"), 0) << "Cancel writes nothing";

	// The window closed and the editor let go of the game.
	EXPECT_FALSE(Editor().IsShown());
	EXPECT_EQ(com_editors & EDITOR_LIGHT, 0);
	EXPECT_EQ(cvarSystem->GetCVarInteger("g_editEntityMode"), 0);
	EXPECT_FALSE(ImGuiTools::ReleaseMouseForTools());
	// Taken after the exit: two more frames must not add a single call to the game.
	const int calls = static_cast<int>(edit.calls.size());
	ui.Frames(2, draw);
	EXPECT_EQ(static_cast<int>(edit.calls.size()), calls);
}

TEST_F(LightEditorWindow, TheCloseBoxKeepsTheLastChangeAndWritesNothing) {
	Open(Dict({ { "name", "light_1" }, { "light_radius", "64 64 64" } }));
	// The map holds this light, so if nothing is copied into it, that is due to the close box and
	// not to a missing entity.
	edit.mapEntities.insert("light_1");
	Click("Skip Specular");
	// Counted before the close. The same number afterwards shows that, unlike Cancel, the close
	// box sends nothing more to the entity.
	const int changes = edit.Count("EntityChangeSpawnArgs");
	// This is the label ImGui itself uses for the close button of a title bar.
	Click("#CLOSE");
	EXPECT_FALSE(Editor().IsShown());
	EXPECT_EQ(com_editors & EDITOR_LIGHT, 0);
	EXPECT_EQ(edit.Count("EntityChangeSpawnArgs"), changes) << "nothing put back";
	EXPECT_STREQ(edit.live.GetString("nospecular"), "1");
	EXPECT_EQ(edit.Count("MapCopyDictToEntity"), 0);
	EXPECT_EQ(edit.Count("MapSave(null)"), 0);
}

TEST_F(LightEditorWindow, SaveWritesOnlyLightsTheMapHoldsAndSavesTheMapAlways) {
	// The cases cross having a name with being in the map. Whether the settings are copied follows
	// from the map alone; the name only decides whether the game has to supply one.
	const struct {
		bool named;
		bool inMap;
		bool copied;
	} cases[] = { { true, true, true }, { false, false, false }, { false, true, true }, { true, false, false } };
	for (const auto &c : cases) {
		// All four cases share one recorder, so its calls, its map and the printed text are
		// emptied before the editor opens again.
		edit.calls.clear();
		edit.mapEntities.clear();
		TestCommon().Reset();
		const char *name = c.named ? "light_1" : "light_7"; // light_7: the game's new name
		if (c.inMap) {
			edit.mapEntities.insert(name);
		}
		zxDict args = Dict({ { "light_radius", "64 64 64" } });
		if (c.named) {
			args.Set("name", "light_1");
		}
		Open(args);
		EXPECT_STREQ(Editor().entityName.c_str(), name);
		// The game is asked for a name when a nameless light is opened, and must not be asked when
		// the light brings its own.
		EXPECT_EQ(edit.Count("GetUniqueEntityName"), c.named ? 0 : 1);
		Click("Cast Shadows");
		Click("Save to .map");
		// The map is saved once in every case, also when this light could not be copied into it.
		EXPECT_EQ(edit.Count("MapSave(null)"), 1) << name;
		EXPECT_EQ(edit.Count("MapCopyDictToEntity"), c.copied ? 1 : 0) << name << " " << c.inMap;
		const std::string note = std::string("Light ") + name + " is not in the map; its settings were not saved";
		// Both sides are yes or no: the note has to be printed exactly when nothing was copied.
		EXPECT_EQ(TestCommon().printed.find(note) != std::string::npos, !c.copied) << TestCommon().printed;
		if (c.copied) {
			const auto *copy = edit.Last("MapCopyDictToEntity");
			EXPECT_EQ(copy->name, name);
			EXPECT_STREQ(copy->dict.GetString("noshadows"), "1");
			EXPECT_TRUE(Near(copy->dict.GetVector("light_radius"), zxVec3(64, 64, 64)));
		}
		EXPECT_FALSE(Editor().IsShown()) << "saving closes the window";
		EXPECT_EQ(com_editors & EDITOR_LIGHT, 0);
	}
}

TEST_F(LightEditorWindow, WithoutTheGameInterfaceNothingIsCalled) {
	// Replaces the recorder that SetUp() installed, before anything is opened. The recorder still
	// exists, so its empty list of calls at the end shows that no call reached it.
	gameEdit = nullptr;
	Open(Dict({ { "light_radius", "64 64 64" } }));
	EXPECT_STREQ(Editor().entityName.c_str(), "");
	Click("Cast Shadows");
	// The setting itself still changes in the editor; only the way to the entity is closed.
	EXPECT_FALSE(Editor().cur.castShadows);
	Click("Save to .map");
	EXPECT_TRUE(edit.calls.empty());
	EXPECT_FALSE(Editor().IsShown());
}

// [SECTION] Light materials

TEST(LightEditor, TextureListHoldsLightAndFogMaterialsWithRealImagesSorted) {
	// Made before the image manager starts and destroyed after it has shut down, since being the
	// first local it is the last to go.
	zxCountingQgl qgl;
	zxImageManager::image_preload.SetBool(false);
	globalImages->Init();
	{
		// The inner block ends the declarations, the window and the recorder before the images are
		// purged below.
		const std::string tga = zxTga2x2(128);
		// Four of the six materials belong in the list. lights/absent names an image that has no
		// file, and textures/wall is neither a light nor a fog. lights/edited has no stage, but
		// its editor image is enough. The names come out in lower case, so LIGHTS/Alpha sorts
		// between the fog and lights/edited.
		zxRunningDecls decls({ { "materials/lights.mtr", "lights/Round { { map lights/round.tga } }\n"
														 "fogs/thick { { map fogs/thick.tga } }\n"
														 "lights/absent { { map lights/nothere.tga } }\n"
														 "lights/edited {\n\tqer_editorimage lights/round.tga\n}\n"
														 "textures/wall { { map lights/round.tga } }\n"
														 "LIGHTS/Alpha { { map lights/round.tga } }\n" },
							   { "lights/round.tga", tga },
							   { "fogs/thick.tga", tga } });
		LightEditor &editor = LightEditor::Instance();
		// An empty list makes Init() gather the names from this test's declarations, whatever an
		// earlier test left behind.
		editor.textureNames.Clear();
		const zxDict args = Dict({ { "texture", "lights/edited" } });
		editor.Init(&args, nullptr);
		std::vector<std::string> names;
		for (int i = 0; i < editor.textureNames.Num(); i++) {
			names.push_back(editor.textureNames[i].c_str());
		}
		EXPECT_EQ(names, (std::vector<std::string>{ "fogs/thick", "lights/alpha", "lights/edited", "lights/round" }));
		// The entity's texture is found and previewed.
		EXPECT_EQ(editor.currentTextureIndex, 3);
		ASSERT_NE(editor.currentTexture, nullptr);
		EXPECT_FALSE(editor.currentTexture->defaulted);

		// Chosen in the window's combo: the entity takes it at once, with its preview.
		zxHeadlessImGui ui;
		zxRecordingGameEdit edit;
		zxGameEdit *savedGameEdit = gameEdit;
		gameEdit = &edit;
		char token = 0;
		// Run again with an entity, so that the choice made below has somewhere to go.
		editor.Init(&args, reinterpret_cast<zxEntity *>(&token));
		editor.ShowIt(true);
		const auto draw = [&editor] {
			if (editor.IsShown()) {
				editor.Draw();
			}
		};
		ui.Frames(2, draw);
		ImGuiWindow *window = zxHeadlessImGui::Window("###LightEditor");
		ASSERT_NE(window, nullptr);
		auto items = ui.Scan(window, draw, 4.0f);
		ASSERT_NE(items.find(zxHeadlessImGui::Id(window, "Texture")), items.end());
		ui.Click(items[zxHeadlessImGui::Id(window, "Texture")], draw);
		// The list's first frame only measures it.
		ui.Frames(2, draw);
		// ImGui gives this name to the popup of a combo that is not inside another popup.
		ImGuiWindow *list = zxHeadlessImGui::Window("##Combo_00");
		ASSERT_NE(list, nullptr);
		std::vector<ImVec2> entries;
		for (const auto &item : ui.Scan(list, draw, 4.0f)) {
			entries.push_back(item.second);
		}
		// The scan returns the items by id, which says nothing about their place, so they are put
		// in order from top to bottom.
		std::sort(entries.begin(), entries.end(), [](const ImVec2 &a, const ImVec2 &b) { return a.y < b.y; });
		ASSERT_EQ(entries.size(), 5u) << "<No Texture> and the four names";
		// Row 0 is <No Texture>, so row 1 is the first name, fogs/thick, and the index becomes 1.
		ui.Click(entries[1], draw);
		EXPECT_STREQ(editor.cur.strTexture.c_str(), "fogs/thick");
		EXPECT_EQ(editor.currentTextureIndex, 1);
		ASSERT_NE(editor.currentTexture, nullptr);
		EXPECT_STREQ(editor.currentTexture->imgName.c_str(), "fogs/thick");
		ASSERT_NE(edit.Last("EntityChangeSpawnArgs"), nullptr);
		EXPECT_STREQ(edit.Last("EntityChangeSpawnArgs")->dict.GetString("texture"), "fogs/thick");
		editor.ShowIt(false);
		// The recorder is a local of this block, so the global pointer must be put back before it
		// goes.
		gameEdit = savedGameEdit;

		// A texture that is not in the list leaves the choice at none and keeps the name.
		const zxDict other = Dict({ { "texture", "lights/absent" } });
		editor.Init(&other, nullptr);
		EXPECT_EQ(editor.currentTextureIndex, 0);
		EXPECT_STREQ(editor.cur.strTexture.c_str(), "lights/absent");
		editor.Reset();
		editor.textureNames.Clear();
	}
	globalImages->PurgeAllImages();
	globalImages->Shutdown();
	zxImageManager::image_preload.SetBool(true);
}

// The open texture list draws only the rows in view: opened on a light far down the list,
// scrolled both ways past its widest row, walked with the keyboard from a row out of view
// and chosen from, it stays as wide, scrolls and chooses as ImGui's combo over the same rows.
TEST(LightEditor, TheOpenTextureListActsAsImGuisComboOverTheSameRows) {
	zxRunningDecls decls;
	LightEditor &editor = LightEditor::Instance();
	editor.textureNames.Clear();
	zxStrList rows;
	rows.Append("<No Texture>");
	for (int i = 0; i < 40; i++) {
		// The long name stands in row 3, far above row 31 where the list opens. A list measured by
		// its visible rows alone would come out too narrow.
		editor.textureNames.Append(i == 2 ? zxStr("lights/a_name_long_enough_to_make_the_list_wider_than_its_combo")
										  : zxStr(va("lights/n%02d", i)));
		// <No Texture> takes row 0, so name i stands in row i + 1 in both lists, and lights/n30 is
		// row 31.
		rows.Append(editor.textureNames[i]);
	}
	const zxDict args = Dict({ { "texture", "lights/n30" } });

	// The list's width, height and scroll after each step, then the row chosen.
	const auto walk = [](const char *windowName, const zxHeadlessImGui::DrawFn &draw, const int &chosen) {
		// Each walk has a context of its own, so no window, focus or key state passes from the
		// first to the second.
		zxHeadlessImGui ui;
		ImGuiIO &io = ImGui::GetIO();
		io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
		// KeyMap ties ImGui's keys to places in KeysDown: in the steps below 1 is the down arrow
		// and 2 the space bar.
		io.KeyMap[ImGuiKey_DownArrow] = 1;
		io.KeyMap[ImGuiKey_Space] = 2;
		ui.Frames(2, draw);
		ImGuiWindow *window = zxHeadlessImGui::Window(windowName);
		auto items = ui.Scan(window, draw, 4.0f);
		ui.Click(items[zxHeadlessImGui::Id(window, "Texture")], draw);
		ui.Frames(2, draw);
		ImGuiWindow *list = zxHeadlessImGui::Window("##Combo_00");
		std::vector<float> seen;
		// One at a time: GCC 12 at -O3 takes an inserted list for an overflow.
		const auto note = [&] {
			seen.push_back(list->Size.x);
			seen.push_back(list->Size.y);
			seen.push_back(list->Scroll.y);
		};
		note();
		// A positive wheel scrolls up, so the list goes from the light's row up past the widest
		// row and then back down.
		for (float wheel : { 20.0f, -40.0f }) {
			ui.MouseTo(list->Rect().GetCenter(), false);
			io.MouseWheel = wheel;
			ui.Frame(draw);
			io.MouseWheel = 0.0f;
			ui.Frames(2, draw);
			note();
		}
		// Three steps down and then space to choose: from row 31 this ends at 34.
		for (int key : { 1, 1, 1, 2 }) {
			// Held for one frame and let go for two, so each step is a single press and not a held
			// key that repeats.
			io.KeysDown[key] = true;
			ui.Frame(draw);
			io.KeysDown[key] = false;
			ui.Frames(2, draw);
			note();
		}
		// chosen refers to the caller's index, so reading it here, after the keys, gives the row
		// that the walk picked.
		seen.push_back(static_cast<float>(chosen));
		return seen;
	};

	editor.Init(&args, nullptr);
	editor.ShowIt(true);
	ASSERT_EQ(editor.currentTextureIndex, 31);
	// The result has three numbers for each of the seven notes, one at the opening, two for the
	// wheel and four for the keys, and then the row: 22 in all.
	const std::vector<float> ours = walk("###LightEditor", [&editor] { editor.Draw(); }, editor.currentTextureIndex);
	// The reference starts at the same row as the editor; otherwise its scroll would differ from
	// the first note on.
	int index = 31;
	const std::vector<float> imgui = walk(
		"Reference",
		[&] {
			ImGui::Begin("Reference");
			ImGui::Combo("Texture", &index, ImGuiTools::StringListItemGetter, &rows, rows.Num());
			ImGui::End();
		},
		index);
	// The numbers are compared exactly, which works because both walks take the same steps in
	// contexts set up alike.
	EXPECT_EQ(ours, imgui);
	EXPECT_EQ(editor.currentTextureIndex, 34) << "three rows down from the light's texture";
	EXPECT_STREQ(editor.cur.strTexture.c_str(), "lights/n33");
	editor.ShowIt(false);
	// The editor and its list outlive the test, so the light and the forty made-up names are
	// dropped for whichever test runs next.
	editor.Reset();
	editor.textureNames.Clear();
}
