// The particle editor over the real declaration manager and a game of its own: stage values
// through the sliders and fields, the stage list, the game's views of the particle, the
// entity edits, the drop dialog and the save back into the particle's file.

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/DeclParticle.h"
#include "framework/GameInterface.h"
#include "renderer/Material.h"
#include "tests/editors/support/HeadlessImGui.h"
#include "tests/editors/support/KeyValDict.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/support/TestHost.h"
#include "tools/imgui/particleeditor/ParticleEditor.h"
#include "zxlib/Dict.h"
#include "zxlib/math/Angles.h"
#include "zxlib/math/Matrix.h"
#include "zxlib/math/Quat.h"

using Editor_t = ImGuiTools::ParticleEditor;

namespace {

// Live entities (each its spawn arguments), the selection, the loaded map's entities by name,
// the player's view, and the calls that change them.
class EmitterGame : public zxGameEditNone {
public:
	// A list, because an entity pointer is the address of its node here: push_back must leave the
	// addresses of earlier entities valid, which a vector would not.
	std::list<zxDict> live;
	std::vector<zxEntity *> selection;
	// Copies separate from the live ones, so a test can tell an edit of the running entity from an
	// edit of the map.
	std::vector<std::pair<std::string, zxDict>> map;
	std::vector<std::string> calls;
	zxAngles view{ 0.0f, 0.0f, 0.0f };
	zxVec3 eye{ 0.0f, 0.0f, 0.0f };
	bool playerValid = true;

	// Stores the arguments twice, as a live entity and as a map entity, and returns the live one's
	// handle. The order of selected calls is the order of the selection.
	zxEntity *Add(const zxDict &args, bool selected) {
		live.push_back(args);
		map.emplace_back(args.GetString("name"), args);
		// The pointer serves as an identity only. Nothing may read it as a zxEntity; Args turns it
		// back into the dictionary by comparing addresses.
		zxEntity *ent = reinterpret_cast<zxEntity *>(&live.back());
		if (selected) {
			selection.push_back(ent);
		}
		return ent;
	}
	// The result points into a vector, so it is good only until the next Add or MapAddEntity. The
	// name must match in case, unlike in FindEntity.
	zxDict *MapDict(const std::string &name) {
		for (auto &m : map) {
			if (m.first == name) {
				return &m.second;
			}
		}
		return nullptr;
	}
	// Null for a handle that is not in the live list. The Entity edits below use the result
	// unchecked, so they need a handle from Add, FindEntity or SpawnEntityDef.
	zxDict *Args(zxEntity *ent) {
		for (zxDict &d : live) {
			if (reinterpret_cast<zxEntity *>(&d) == ent) {
				return &d;
			}
		}
		return nullptr;
	}

	// Writes at most max handles and returns how many were written, in selection order, so the
	// first selected entity comes first.
	int GetSelectedEntities(zxEntity *list[], int max) override {
		int n = 0;
		for (zxEntity *e : selection) {
			if (n < max) {
				list[n++] = e;
			}
		}
		return n;
	}
	void ClearEntitySelection() override { selection.clear(); }
	void AddSelectedEntity(zxEntity *ent) override { selection.push_back(ent); }
	const zxDict *EntityGetSpawnArgs(zxEntity *ent) override { return Args(ent); }
	// Ignores case, which is what makes "TAKEN" collide with "taken" in the drop test.
	zxEntity *FindEntity(const char *name) override {
		for (zxDict &d : live) {
			if (zxStr::Icmp(d.GetString("name"), name) == 0) {
				return reinterpret_cast<zxEntity *>(&d);
			}
		}
		return nullptr;
	}
	const char *GetUniqueEntityName(const char *) override { return "func_emitter_3"; }
	bool PlayerIsValid() override { return playerValid; }
	void PlayerGetViewAngles(zxAngles &a) override { a = view; }
	void PlayerGetEyePosition(zxVec3 &o) override { o = eye; }
	// Adds to the live list alone and leaves the selection as it is. The map entry and the
	// selection have to come from calls of their own, and the drop test checks for both.
	zxEntity *SpawnEntityDef(const zxDict &args) override {
		calls.push_back("SpawnEntityDef");
		live.push_back(args);
		return reinterpret_cast<zxEntity *>(&live.back());
	}
	// Records whether the dictionary was null, so that a test can check that form of the call by
	// comparing text.
	void EntityUpdateChangeableSpawnArgs(zxEntity *, const zxDict *dict) override {
		calls.push_back(dict == nullptr ? "EntityUpdateChangeableSpawnArgs(null)" : "EntityUpdateChangeableSpawnArgs");
	}
	void EntitySetModel(zxEntity *ent, const char *model) override { Args(ent)->Set("model", model); }
	void EntityUpdateVisuals(zxEntity *) override { calls.push_back("EntityUpdateVisuals"); }
	void EntityTranslate(zxEntity *ent, const zxVec3 &move) override {
		Args(ent)->SetVector("origin", Args(ent)->GetVector("origin") + move);
	}
	// Kept under a key of its own, so a colour set directly on the entity is distinguishable from
	// a changed "_color" argument.
	void EntitySetColor(zxEntity *ent, const zxVec3 &c) override { Args(ent)->SetVector("colorSet", c); }
	void EntityChangeSpawnArgs(zxEntity *ent, const zxDict *args) override { Args(ent)->Copy(*args); }
	void MapAddEntity(const zxDict *dict) override { map.emplace_back(dict->GetString("name"), *dict); }
	// A name the map does not hold is ignored, here and in MapEntityTranslate.
	void MapSetEntityKeyVal(const char *name, const char *key, const char *value) override {
		if (zxDict *d = MapDict(name)) {
			d->Set(key, value);
		}
	}
	void MapEntityTranslate(const char *name, const zxVec3 &move) override {
		if (zxDict *d = MapDict(name)) {
			// An entity without an "origin" counts as standing at zero, so its first move creates
			// the key.
			d->SetVector("origin", d->GetVector("origin") + move);
		}
	}
};

// Three stages: a helix with all eight parameters at 9, and two plain ones.
const char *const PARTICLES = "particle smoke {\n"
							  "\tdepthHack 0.25\n"
							  "\t{\n\t\tcount 1001\n\t\tmaterial textures/smoke\n\t\ttime 1.5\n\t\tdeadTime 0.25\n"
							  "\t\tcustomPath helix 9 9 9 9 9 9 9 9\n\t\tfadeIn 0.33\n\t\tgravity -10.5\n"
							  "\t\tsize 10.3 to 64\n\t}\n"
							  "\t{\n\t\tcount 20\n\t\ttime 2\n\t}\n"
							  "\t{\n\t\tcount 30\n\t\ttime 3\n\t\tdistribution sphere 1 2 3\n\t}\n"
							  "}\n"
							  "particle single {\n\t{\n\t\tcount 4\n\t\ttime 1\n\t}\n}\n";

// Runs the editor against the fake game and a declaration manager of its own. The editor is a
// single instance shared by the tests, and gameEdit, com_editors, the commands and the settings
// are global, so SetUp puts them in a known state and TearDown undoes what it can reach.
class ParticleEditor : public ::testing::Test {
protected:
	void SetUp() override {
		saved = gameEdit;
		// Set before the first use of the editor, so its calls land in this test's game.
		gameEdit = &game;
		savedEditors = com_editors;
		decls.reset(new zxRunningDecls(zxDeclFiles{ { "particles/test.prt", PARTICLES } }));
		// As the game module registers it.
		declManager->RegisterDeclFolder("particles", ".prt", DECL_PARTICLE);
		cmdSystem->AddCommand("testmodel", TestModel_f, CMD_FL_GAME, "records the test model");
		cmdSystem->AddCommand("saveParticles", SaveParticles_f, CMD_FL_GAME, "records the save");
		commands.clear();
		// The chosen view stays in the shared editor, so a test that ended on another one would
		// otherwise change how the next begins.
		Editor().visualization = Editor_t::TEST_PARTICLE_MODEL;
		Editor().SetCurParticle(nullptr);
		Editor().Reset();
	}
	void TearDown() override {
		Editor().ShowIt(false);
		// The editor lets go of its particle before the declarations are destroyed below; in the
		// other order it would hold a dangling pointer into the next test.
		Editor().SetCurParticle(nullptr);
		cmdSystem->RemoveCommand("testmodel");
		cmdSystem->RemoveCommand("saveParticles");
		decls.reset();
		gameEdit = saved;
		com_editors = savedEditors;
		cvarSystem->SetCVarInteger("g_editEntityMode", 0);
	}
	// The command and its arguments, unquoted as the game reads them, one blank between.
	static void Record(const zxCmdArgs &args) {
		// The arguments are joined by blanks after unquoting, so the entry for testmodel with the
		// quoted name smoke.prt reads "testmodel smoke.prt", and a call without arguments is just
		// the command's name.
		std::string line = args.Argv(0);
		for (int i = 1; i < args.Argc(); i++) {
			zxStr value;
			zxCmdSystem::UnquoteText(args.Argv(i), value);
			line += std::string(" ") + value.c_str();
		}
		commands.push_back(line);
	}
	static void TestModel_f(const zxCmdArgs &args) { Record(args); }
	static void SaveParticles_f(const zxCmdArgs &args) { Record(args); }
	static Editor_t &Editor() { return Editor_t::Instance(); }
	// Looks the particle up anew on each call and returns null when there is none, as the last
	// argument asks for no default. The cast drops const so the result can be used as the editor's
	// own pointer type.
	static zxDeclParticle *Smoke() {
		return const_cast<zxDeclParticle *>(
			static_cast<const zxDeclParticle *>(declManager->FindType(DECL_PARTICLE, "smoke", false)));
	}
	void Open(const char *name) {
		Editor().SelectParticle(name);
		// A failed assertion here leaves only this helper; the calling test goes on.
		ASSERT_NE(Editor().GetCurParticle(), nullptr) << name;
	}
	void SelectRow(int row) {
		// Does what a click on a row does: the index is set first, then the handler reads it and
		// makes that stage current.
		Editor().listStagesSel = row;
		Editor().OnLbnSelchangeListStages();
	}

	// Static because the command callbacks are plain functions with no fixture to reach. It
	// therefore outlives a test, and SetUp clears it.
	static std::vector<std::string> commands;
	EmitterGame game;
	std::unique_ptr<zxRunningDecls> decls;

private:
	zxGameEdit *saved = nullptr;
	int savedEditors = 0;
};

std::vector<std::string> ParticleEditor::commands;

} // namespace

// [SECTION] Stage values

TEST_F(ParticleEditor, SlidersShowStageValuesRoundedDownToTheirStepAndAnyChangeStoresThem) {
	Open("smoke");
	// The pointer is kept across the update below, which changes the stage in place.
	const zxParticleStage *stage = Smoke()->stages[0];
	// Opening alone stores nothing: the stage still has 1001 while its slider already shows 1000.
	ASSERT_EQ(stage->totalParticles, 1001);
	// The slider is held by reference and the stage is read through a function, so the one table
	// gives current values both before and after the update. For gravity, -10.5 lies 289.5 above
	// the low end of -300; cut to 289 this gives -11.
	const struct {
		const char *what;
		const ImGuiTools::RangeSlider &slider;
		float shown;
		std::function<float()> stored;
	} cases[] = {
		// Multiples of 4.
		{ "Count", Editor().sliderCount, 1000.0f, [stage] { return static_cast<float>(stage->totalParticles); } },
		{ "Fade In", Editor().sliderFadeIn, 0.3f, [stage] { return stage->fadeInFraction; } },
		// Counted from low, -300: rounded toward it.
		{ "Gravity", Editor().sliderGravity, -11.0f, [stage] { return stage->gravity; } },
		{ "Size From", Editor().sliderSizeFrom, 10.0f, [stage] { return stage->size.from; } },
		{ "Size To", Editor().sliderSizeTo, 64.0f, [stage] { return stage->size.to; } },
		{ "Time", Editor().sliderTime, 1.5f, [stage] { return stage->particleLife; } },
	};
	for (const auto &c : cases) {
		EXPECT_NEAR(c.slider.GetValue(), c.shown, 1e-4f) << c.what;
	}
	// Any change applied, here the animation rate.
	Editor().animRate = 2.0f;
	// The update writes back the sliders as well as the changed field, so values nobody touched
	// take their rounded form: 1001 becomes 1000 and -10.5 becomes -11.
	Editor().OnBnClickedButtonUpdate();
	for (const auto &c : cases) {
		EXPECT_NEAR(c.stored(), c.shown, 1e-4f) << c.what;
	}
	EXPECT_EQ(stage->totalParticles, 1000);
	EXPECT_EQ(stage->cycleMsec, 1750) << "(time 1.5 + dead time 0.25) seconds";
	EXPECT_FLOAT_EQ(stage->animationRate, 2.0f);
	EXPECT_STREQ(stage->material->GetName(), "textures/smoke");
}

TEST_F(ParticleEditor, RangeSliderPositionsAreTruncatedAndUnclamped) {
	ImGuiTools::RangeSlider s;
	s.SetValueRange(-300.0f, 300.0f);
	// 600 positions over 600 units make one position one unit. 299.9 is 599.9 above the low end,
	// is cut to position 599 and reads back as 299; 500 lies past the end and still gives position
	// 800.
	s.SetRange(0, 600);
	const struct {
		float in;
		int pos;
		float out;
	} cases[] = {
		{ 0.0f, 300, 0.0f }, { 299.9f, 599, 299.0f }, { 500.0f, 800, 500.0f }, { -400.0f, -100, -400.0f },
		// Values no int holds saturate rather than overflow.
		{ 1e30f, 2147483647, 0.0f }, { std::nanf(""), 0, -300.0f },
	};
	for (const auto &c : cases) {
		s.SetValue(c.in);
		EXPECT_EQ(s.pos, c.pos) << c.in;
		// An expected value of 0 means that the value read back is not compared, unless 0 was also
		// the input. That skips only the 1e30 row, where just the position matters.
		if (c.out != 0.0f || c.in == 0.0f) {
			EXPECT_NEAR(s.GetValue(), c.out, 1e-3f) << c.in;
		}
	}
	// An empty range answers its low end.
	ImGuiTools::RangeSlider flat;
	// Both ranges have no width, so a plain ratio would divide by zero. The value set, 7, has no
	// influence on the answer.
	flat.SetValueRange(2.0f, 2.0f);
	flat.SetRange(5, 5);
	flat.SetValue(7.0f);
	EXPECT_FLOAT_EQ(flat.GetValue(), 2.0f);
}

TEST_F(ParticleEditor, ParmsTextSetsTheNumbersGivenAndKeepsTheRest) {
	Open("smoke");
	const zxParticleStage *stage = Smoke()->stages[0];
	ASSERT_EQ(stage->customPathType, PPATH_HELIX);
	// The text shows only the numbers the path kind uses, although the stage holds eight.
	EXPECT_STREQ(Editor().customParms.c_str(), "9.0 9.0 9.0 9.0 9.0 ") << "the helix's five";
	// Two numbers replace the first two parameters. The third to the fifth, left out of the text,
	// and the last three, which it does not show, stay at 9.
	Editor().customParms = "1 2";
	Editor().OnBnClickedButtonUpdate();
	const float expected[8] = { 1, 2, 9, 9, 9, 9, 9, 9 };
	for (int i = 0; i < 8; i++) {
		EXPECT_FLOAT_EQ(stage->customPathParms[i], expected[i]) << i;
	}
	// The field is refilled from the stage after the update, so the numbers that were kept appear
	// again.
	EXPECT_STREQ(Editor().customParms.c_str(), "1.0 2.0 9.0 9.0 9.0 ");
	EXPECT_STREQ(Editor().customPath.c_str(), "helix");

	// A kind the stage does not accept by that name falls back to the standard path.
	Editor().customPath = "spherical";
	Editor().OnCbnSelchangeComboPath();
	EXPECT_EQ(stage->customPathType, PPATH_STANDARD);
	EXPECT_STREQ(Editor().customPath.c_str(), "standard");
	EXPECT_STREQ(Editor().customParms.c_str(), "");
}

TEST_F(ParticleEditor, DepthHackAndKindsApplyWithTheirEnabledFields) {
	Open("smoke");
	EXPECT_STREQ(Editor().depthHack.c_str(), "0.250");
	EXPECT_STREQ(Editor().inFileText.c_str(), "smoke (particles/test.prt)");
	// Text without a number reads as 0, and the field is then rewritten to show what was stored.
	Editor().depthHack = "not a number";
	Editor().distribution = PDIST_SPHERE;
	Editor().orientation = POR_AIMED;
	// This one handler applies the other fields too: depth hack, distribution and orientation all
	// reach the particle through it.
	Editor().OnCbnSelchangeComboPath();
	EXPECT_EQ(Smoke()->depthHack, 0.0f);
	EXPECT_STREQ(Editor().depthHack.c_str(), "0.000");
	EXPECT_EQ(Smoke()->stages[0]->distributionType, PDIST_SPHERE);
	EXPECT_TRUE(Editor().editRingOffsetEnabled);
	EXPECT_TRUE(Editor().editOrientationParm1Enabled);
	EXPECT_TRUE(Editor().editOrientationParm2Enabled);
	// Back to kinds that use none of these fields, to see that they are switched off again and not
	// only on.
	Editor().distribution = PDIST_RECT;
	Editor().orientation = POR_Z;
	Editor().OnCbnSelchangeComboPath();
	EXPECT_FALSE(Editor().editRingOffsetEnabled);
	EXPECT_FALSE(Editor().editOrientationParm1Enabled);
	EXPECT_FALSE(Editor().editOrientationParm2Enabled);

	// A material name that matches none gets a default material of that name.
	Editor().matName = "textures/sm";
	Editor().OnBnClickedButtonUpdate();
	ASSERT_NE(Smoke()->stages[0]->material, nullptr);
	EXPECT_STREQ(Smoke()->stages[0]->material->GetName(), "textures/sm");
	EXPECT_TRUE(Smoke()->stages[0]->material->IsImplicit());
}

// [SECTION] The stage list

TEST_F(ParticleEditor, HiddenStagesShowInTheirRowUntilTheListIsRebuilt) {
	Open("smoke");
	ASSERT_EQ(Editor().listStages.Num(), 3);
	EXPECT_EQ(Editor().listStagesSel, 0);
	SelectRow(2);
	EXPECT_EQ(Editor().GetCurStage(), Smoke()->stages[2]);
	EXPECT_EQ(Editor().distribution, PDIST_SPHERE);
	Editor().HideStage();
	EXPECT_TRUE(Smoke()->stages[2]->hidden);
	// The mark, with its trailing blank, is added to the row's text; the stage itself only carries
	// the hidden flag.
	EXPECT_STREQ(Editor().listStages[2].c_str(), "stage 2 (H) ");
	EXPECT_FALSE(Editor().stageControlsEnabled);

	// Selecting the particle again rebuilds the rows with plain names, so the mark is gone while
	// the flag remains.
	Open("smoke");
	EXPECT_STREQ(Editor().listStages[2].c_str(), "stage 2");
	EXPECT_TRUE(Editor().stageControlsEnabled) << "row 0 is selected";
	// The controls follow the flag of the stage, not the text of its row.
	SelectRow(2);
	EXPECT_FALSE(Editor().stageControlsEnabled) << "the stage stays hidden";
	Editor().ShowStage();
	EXPECT_FALSE(Smoke()->stages[2]->hidden);
	EXPECT_STREQ(Editor().listStages[2].c_str(), "stage 2");
	EXPECT_TRUE(Editor().stageControlsEnabled);
}

TEST_F(ParticleEditor, AddCloneAndRemoveStages) {
	Open("smoke");
	// The stage with a count of 20, so that a copy can be told from a default stage, which has
	// 100.
	SelectRow(1);
	Editor().AddStage(true);
	ASSERT_EQ(Smoke()->stages.Num(), 4);
	EXPECT_EQ(Smoke()->stages[3]->totalParticles, 20) << "a copy of the selected stage";
	// The copy must be an object of its own, or editing one stage would change the other.
	EXPECT_NE(Smoke()->stages[3], Smoke()->stages[1]);
	EXPECT_EQ(Editor().listStagesSel, 3);
	EXPECT_STREQ(Editor().listStages[3].c_str(), "stage 3");
	// The copy is selected now, yet without cloning the new stage takes the defaults and nothing
	// from it.
	Editor().AddStage(false);
	ASSERT_EQ(Smoke()->stages.Num(), 5);
	EXPECT_EQ(Smoke()->stages[4]->totalParticles, 100) << "the stage defaults";
	EXPECT_EQ(Smoke()->stages[4]->cycleMsec, 1500) << "drawn from the start";
	EXPECT_EQ(Editor().GetCurStage(), Smoke()->stages[4]);

	// Removing the second: the later ones move up and row 0 is selected.
	zxParticleStage *third = Smoke()->stages[2];
	SelectRow(1);
	Editor().RemoveStageThink();
	ASSERT_EQ(Smoke()->stages.Num(), 4);
	EXPECT_EQ(Smoke()->stages[1], third);
	EXPECT_EQ(Editor().listStagesSel, 0);
	EXPECT_EQ(Editor().listStages.Num(), 4);

	// Removing the only stage leaves an empty list, row 0 selected and no stage.
	Open("single");
	Editor().RemoveStageThink();
	const zxDeclParticle *single =
		static_cast<const zxDeclParticle *>(declManager->FindType(DECL_PARTICLE, "single", false));
	EXPECT_EQ(single->stages.Num(), 0);
	EXPECT_EQ(Editor().listStages.Num(), 0);
	// An emptied particle keeps row 0, whereas having no particle at all gives -1, as the next
	// test shows.
	EXPECT_EQ(Editor().listStagesSel, 0);
	EXPECT_EQ(Editor().GetCurStage(), nullptr);
	EXPECT_TRUE(Editor().stageControlsEnabled);
	// Nothing to clone or remove; a change applies the depth hack alone.
	Editor().AddStage(true);
	Editor().RemoveStageThink();
	EXPECT_EQ(single->stages.Num(), 0);
	Editor().depthHack = "2";
	Editor().OnBnClickedButtonUpdate();
	EXPECT_EQ(single->depthHack, 2.0f);
}

TEST_F(ParticleEditor, AMissingParticleLeavesNoneAndTheOperationsDoNothing) {
	Editor().SelectParticle("no_such_particle");
	EXPECT_EQ(Editor().GetCurParticle(), nullptr);
	EXPECT_EQ(Editor().listStages.Num(), 0);
	EXPECT_EQ(Editor().listStagesSel, -1);
	// None of these has a particle to work on, so each must return without touching the game or
	// making a declaration.
	Editor().AddStage(false);
	Editor().HideStage();
	Editor().RemoveStageThink();
	Editor().OnBnClickedButtonSave();
	Editor().SetParticleVisualization(Editor_t::TEST_PARTICLE_MODEL);
	EXPECT_TRUE(commands.empty()) << "the view is not touched";
	// The lookup itself is told not to create a default, so null here proves that the editor made
	// none either.
	EXPECT_EQ(declManager->FindType(DECL_PARTICLE, "no_such_particle", false), nullptr) << "no default made";
}

// [SECTION] The game's views and the entity edits

TEST_F(ParticleEditor, VisualizationsRunTheTestModelOrSetTheGamesSettings) {
	zxEntity *a = game.Add(Dict({ { "classname", "func_emitter" }, { "name", "a" }, { "model", "old.prt" } }), true);
	game.Add(Dict({ { "classname", "func_emitter" }, { "name", "b" }, { "model", "old.prt" } }), true);
	// Left unselected as a control: the edits below must pass it by.
	game.Add(Dict({ { "classname", "func_emitter" }, { "name", "c" }, { "model", "old.prt" } }), false);
	Open("smoke");
	// Making a particle current can run testmodel by itself, as the end of this test shows, so the
	// record starts empty here.
	commands.clear();
	Editor().SetParticleVisualization(Editor_t::TEST_PARTICLE_MODEL);
	// The bare command has to come first, followed by the one naming the model.
	EXPECT_EQ(commands, (std::vector<std::string>{ "testmodel", "testmodel smoke.prt" }));
	for (int mode : { 1, 2, 3 }) {
		Editor().SetParticleVisualization(mode);
		EXPECT_EQ(cvarSystem->GetCVarInteger("g_testParticle"), mode);
		EXPECT_STREQ(cvarSystem->GetCVarString("g_testParticleName"), "smoke.prt");
	}
	commands.clear();
	// The loop ended on mode 3, so the setting is cleared to show that the 3 expected below is
	// written anew.
	cvarSystem->SetCVarInteger("g_testParticle", 0);
	Editor().SetParticleVisualization(Editor_t::TEST_PARTICLE_SELECTED);
	EXPECT_EQ(cvarSystem->GetCVarInteger("g_testParticle"), 3) << "not 4";
	EXPECT_EQ(commands, (std::vector<std::string>{ "testmodel" }));
	// The model must change in the map as well as in the live entity, or the edit would show in
	// one and be lacking in the other.
	for (const char *name : { "a", "b" }) {
		EXPECT_STREQ(game.MapDict(name)->GetString("model"), "smoke.prt") << name;
		EXPECT_STREQ(game.Args(game.FindEntity(name))->GetString("model"), "smoke.prt") << name;
	}
	EXPECT_STREQ(game.MapDict("c")->GetString("model"), "old.prt") << "not selected";

	// The move buttons: live and in the map, 8 units along their axis.
	Editor().OnBtnXup();
	Editor().OnBtnZdn();
	EXPECT_EQ(game.Args(a)->GetVector("origin"), zxVec3(8.0f, 0.0f, -8.0f));
	EXPECT_EQ(game.MapDict("b")->GetVector("origin"), zxVec3(8.0f, 0.0f, -8.0f));
	EXPECT_EQ(game.MapDict("c")->GetVector("origin"), zxVec3(0.0f, 0.0f, 0.0f));

	// A rotation only in edit mode.
	const zxQuat turn = zxAngles(0.0f, 90.0f, 0.0f).ToQuat();
	Editor().particleMode = false;
	Editor().SetVectorControlUpdate(turn);
	// The key has never been set, so its absence shows that the call with edit mode off wrote
	// nothing.
	EXPECT_EQ(game.MapDict("a")->FindKey("rotation"), nullptr);
	Editor().particleMode = true;
	Editor().SetVectorControlUpdate(turn);
	// The matrix is stored as text with two decimals, hence the tolerance of 0.01 when it is read
	// back as numbers in the next check.
	EXPECT_STREQ(game.MapDict("a")->GetString("rotation"), turn.ToMat3().ToString(2));
	EXPECT_TRUE(game.MapDict("b")->GetMatrix("rotation").Compare(zxAngles(0.0f, 90.0f, 0.0f).ToMat3(), 0.01f));

	Editor().OnBnClickedButtonSaveParticles();
	EXPECT_EQ(commands.back(), "saveParticles");

	// A name holding a command separator and quotes stays one argument of the one command.
	zxDecl *odd = declManager->CreateNewDecl(DECL_PARTICLE, "x;testmodel \"y", "particles/odd.prt");
	ASSERT_NE(odd, nullptr);
	// The view was left on the selected entities above; only with the test model does a new
	// current particle run the command checked below.
	Editor().visualization = Editor_t::TEST_PARTICLE_MODEL;
	commands.clear();
	Editor().SetCurParticle(static_cast<zxDeclParticle *>(odd));
	EXPECT_EQ(commands, (std::vector<std::string>{ "testmodel", "testmodel x;testmodel \"y.prt" }));
}

TEST_F(ParticleEditor, EditModeFollowsTheGamesSettingAndExitEndsIt) {
	// Reset takes the mode from the game: 4 means particle editing and ticks the box.
	cvarSystem->SetCVarInteger("g_editEntityMode", 4);
	Editor().Reset();
	EXPECT_TRUE(Editor().particleMode);
	EXPECT_TRUE(Editor().editControlsEnabled);
	// The field is changed and then the handler called, as a click on the check box would do it;
	// the handler carries the new state to the game.
	Editor().particleMode = false;
	Editor().OnBnClickedParticleMode();
	EXPECT_EQ(cvarSystem->GetCVarInteger("g_editEntityMode"), 0);
	EXPECT_FALSE(Editor().editControlsEnabled);
	Editor().particleMode = true;
	Editor().OnBnClickedParticleMode();
	EXPECT_EQ(cvarSystem->GetCVarInteger("g_editEntityMode"), 4);

	// Two editors are marked as running, so Exit must clear its own bit and leave the other.
	com_editors = EDITOR_PARTICLE | EDITOR_SOUND;
	Editor().ShowIt(true);
	Editor().Exit();
	EXPECT_FALSE(Editor().IsShown());
	EXPECT_EQ(com_editors, EDITOR_SOUND);
	EXPECT_EQ(cvarSystem->GetCVarInteger("g_editEntityMode"), 0);
}

TEST_F(ParticleEditor, SaveWritesTheStagesBackIntoTheirFile) {
	Open("smoke");
	SelectRow(1);
	Editor().color.Set(0.5f, 0.25f, 1.0f, 1.0f);
	// The colour goes to the selected stage, the second, and has to be applied before AddStage
	// makes another stage current.
	Editor().OnBnClickedButtonUpdate();
	Editor().AddStage(false);
	Editor().OnBnClickedButtonSave();

	// Read afresh from the disk, by the parser.
	const std::string text = zxReadWholeFile(decls->fs.Root() + "/base/particles/test.prt");
	ASSERT_NE(text.find("particle smoke {"), std::string::npos) << text;
	EXPECT_NE(text.find("particle single {"), std::string::npos) << "the file's other particle is kept";
	// Copies by value, since reloading parses the particle again and pointers to its present
	// stages cannot be relied on afterwards.
	std::vector<zxParticleStage> before;
	for (const zxParticleStage *s : Smoke()->stages) {
		before.push_back(*s);
	}
	declManager->ReloadFile("particles/test.prt", true);
	// Looked up again after the reload instead of using an earlier pointer.
	const zxDeclParticle *again = Smoke();
	ASSERT_NE(again, nullptr);
	ASSERT_EQ(again->stages.Num(), 4);
	EXPECT_FLOAT_EQ(again->depthHack, 0.25f);
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		const zxParticleStage &a = before[i];
		const zxParticleStage &b = *again->stages[i];
		EXPECT_EQ(a.totalParticles, b.totalParticles);
		EXPECT_STREQ(a.material->GetName(), b.material->GetName());
		// These numbers have passed through text, so they are compared within 0.001; counts, kinds
		// and the cycle must match exactly.
		EXPECT_NEAR(a.particleLife, b.particleLife, 1e-3f);
		EXPECT_NEAR(a.deadTime, b.deadTime, 1e-3f);
		EXPECT_EQ(a.cycleMsec, b.cycleMsec);
		EXPECT_EQ(a.distributionType, b.distributionType);
		EXPECT_EQ(a.customPathType, b.customPathType);
		EXPECT_NEAR(a.gravity, b.gravity, 1e-3f);
		EXPECT_NEAR(a.size.from, b.size.from, 1e-3f);
		EXPECT_NEAR(a.fadeInFraction, b.fadeInFraction, 1e-3f);
		EXPECT_TRUE(a.color.Compare(b.color, 1e-3f));
	}
	// Checked against the literal colour as well, because the comparison above would also pass if
	// the edit had never reached the stage.
	EXPECT_TRUE(again->stages[1]->color.Compare(zxVec4(0.5f, 0.25f, 1.0f, 1.0f), 1e-3f));
}

// [SECTION] The window and the drop dialog

class ParticleEditorWindow : public ParticleEditor {
protected:
	// Adds a shown window to the base fixture. The two frames let ImGui create the windows before
	// a test looks one up by name.
	void SetUp() override {
		ParticleEditor::SetUp();
		Open("smoke");
		Editor().ShowIt(true);
		ui.Frames(2, draw);
	}
	// Finds the item by its id among those Scan reports and clicks the position given there, so a
	// changed layout does not break the test. A window or item that is not found fails and leaves
	// this helper, but the calling test continues.
	void ClickIn(ImGuiWindow *window, ImGuiID id, const char *what) {
		ASSERT_NE(window, nullptr) << what;
		const auto items = ui.Scan(window, draw, 4.0f);
		const auto it = items.find(id);
		ASSERT_NE(it, items.end()) << what;
		ui.Click(it->second, draw);
	}

	zxHeadlessImGui ui;
	bool startDrop = false;
	// Draws one frame's content and runs again for each frame. It captures the fixture, so a test
	// steers it through startDrop and the editor's own state.
	const zxHeadlessImGui::DrawFn draw = [this] {
		if (Editor().IsShown()) {
			ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
			Editor().Draw();
		}
		// The drop dialog in a window of its own, started as "Drop" starts it.
		ImGui::Begin("Drop host");
		if (startDrop) {
			// Cleared before the start, so the dialog starts once however many frames follow.
			startDrop = false;
			Editor().particleDropDlg.Start(Editor().GetCurParticle());
		}
		// Drawn in every frame, started or not, as an ImGui popup stays open only while it keeps
		// being submitted.
		Editor().particleDropDlg.Draw();
		ImGui::End();
	};
};

TEST_F(ParticleEditorWindow, ADropStandsAheadAlongTheYawAndRefusesATakenName) {
	// Both the name to collide with and an old selection that the drop has to replace.
	game.Add(Dict({ { "classname", "func_emitter" }, { "name", "taken" } }), true);
	game.view = zxAngles(30.0f, 90.0f, 0.0f);
	game.eye = zxVec3(10.0f, 20.0f, 30.0f);
	startDrop = true;
	ui.Frames(3, draw);
	ImGuiTools::ParticleDrop &drop = Editor().particleDropDlg;
	ASSERT_EQ(drop.state, ImGuiTools::ParticleDrop::NAME);
	// Yaw 90 looks along +y, so the emitter stands 80 units ahead and 1 above the eye: y is 20 +
	// 80 and z is 30 + 1. The pitch of 30 has no part in it.
	EXPECT_TRUE(drop.org.Compare(zxVec3(10.0f, 100.0f, 31.0f), 0.01f)) << drop.org.ToString(2);
	EXPECT_STREQ(drop.args.GetString("origin"), "10 100 31");
	// The view's yaw of 90 plus 180, so the emitter faces back the way the player looks from.
	EXPECT_STREQ(drop.args.GetString("angle"), "270.000000");
	EXPECT_STREQ(drop.args.GetString("classname"), "func_emitter");
	EXPECT_STREQ(drop.args.GetString("model"), "smoke.prt");
	EXPECT_STREQ(drop.name.c_str(), "func_emitter_3");

	ImGuiWindow *dialog = zxHeadlessImGui::Window("Name particle");
	ASSERT_NE(dialog, nullptr);
	// Differs from the existing entity's name only in case, which is enough to be refused.
	drop.name = "TAKEN";
	ClickIn(dialog, zxHeadlessImGui::Id(dialog, "OK"), "OK");
	EXPECT_STREQ(drop.errorText.c_str(), "Please choose another name");
	EXPECT_EQ(drop.state, ImGuiTools::ParticleDrop::NAME);
	EXPECT_TRUE(zxHeadlessImGui::Window("Name particle")->Active) << "the dialog stays open";
	// Nothing may be spawned before the name is accepted.
	EXPECT_TRUE(game.calls.empty());

	drop.name = "fresh";
	ClickIn(dialog, zxHeadlessImGui::Id(dialog, "OK"), "OK");
	EXPECT_EQ(drop.state, ImGuiTools::ParticleDrop::DONE);
	// Spawning does not fill the map in this game, so an entry proves that the dialog added it
	// separately.
	const zxDict *mapped = game.MapDict("fresh");
	ASSERT_NE(mapped, nullptr);
	EXPECT_STREQ(mapped->GetString("model"), "smoke.prt");
	EXPECT_EQ(game.calls, (std::vector<std::string>{ "SpawnEntityDef", "EntityUpdateChangeableSpawnArgs(null)" }));
	ASSERT_EQ(game.selection.size(), 1u) << "the new emitter alone is selected";
	EXPECT_EQ(game.selection[0], game.FindEntity("fresh"));

	// Without a valid player nothing starts.
	game.playerValid = false;
	// The state is still DONE from the drop before; a start that went ahead would have moved it on
	// to NAME.
	startDrop = true;
	ui.Frames(2, draw);
	EXPECT_EQ(drop.state, ImGuiTools::ParticleDrop::DONE);
}

TEST_F(ParticleEditorWindow, TheWindowDrawsTheParticleAndItsCloseBoxExits) {
	// Set after SetUp has shown the window, so the zeros checked below come from the close box.
	com_editors = EDITOR_PARTICLE;
	cvarSystem->SetCVarInteger("g_editEntityMode", 4);
	ImGuiWindow *window = zxHeadlessImGui::Window("Particle Editor###ParticleEditor");
	ASSERT_NE(window, nullptr);
	EXPECT_TRUE(window->Active);
	// ImGui derives the close button's id from "#CLOSE" within the window's own id scope.
	ClickIn(window, window->GetID("#CLOSE"), "close box");
	EXPECT_FALSE(Editor().IsShown());
	EXPECT_EQ(com_editors, 0);
	EXPECT_EQ(cvarSystem->GetCVarInteger("g_editEntityMode"), 0);
	EXPECT_NE(Editor().GetCurParticle(), nullptr) << "kept for the next opening";
}

TEST_F(ParticleEditorWindow, TheEntityColourShowsTheFirstSelectedAndOkRecoloursEverySelected) {
	game.Add(Dict({ { "classname", "func_emitter" }, { "name", "a" }, { "_color", "0.5 0.25 1" } }), true);
	game.Add(Dict({ { "classname", "func_emitter" }, { "name", "b" } }), true);
	game.Add(Dict({ { "classname", "func_emitter" }, { "name", "c" } }), false);
	// Draws the button alone, so the scan and the click meet no other controls of the editor. It
	// needs no capture because Editor is static.
	const zxHeadlessImGui::DrawFn host = [] {
		ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
		ImGui::Begin("Colour host");
		Editor().ButtonEntityColor();
		ImGui::End();
	};
	ui.Frames(2, host);
	ImGuiWindow *window = zxHeadlessImGui::Window("Colour host");
	ASSERT_NE(window, nullptr);
	// The swatch in the scope that keeps it apart from the stage's "Entity Color" check box.
	const ImGuiID swatch = ImHashStr("Entity Color", 0, window->GetID("entityColor"));
	const auto items = ui.Scan(window, host, 3.0f);
	ASSERT_EQ(items.count(swatch), 1u);
	ui.Click(items.at(swatch), host);
	// The dialog opens in reaction to the click and needs frames of its own before its window can
	// be found.
	ui.Frames(2, host);
	// The key holds three numbers, and the fourth component, alpha, is filled in as 1.
	EXPECT_TRUE(Editor().entityColorDlg.color.Compare(zxVec4(0.5f, 0.25f, 1.0f, 1.0f), 1e-4f)) << "the first selected";

	ImGuiWindow *picker = zxHeadlessImGui::Window("Entity Color");
	ASSERT_NE(picker, nullptr);
	// Alpha is set to 0.5 to show that it is dropped: the entities receive only the first three
	// components.
	Editor().entityColorDlg.color.Set(1.0f, 0.0f, 0.25f, 0.5f);
	const auto pickerItems = ui.Scan(picker, host, 3.0f);
	const auto ok = pickerItems.find(zxHeadlessImGui::Id(picker, "OK"));
	ASSERT_NE(ok, pickerItems.end());
	ui.Click(ok->second, host);
	for (const char *name : { "a", "b" }) {
		SCOPED_TRACE(name);
		EXPECT_STREQ(game.MapDict(name)->GetString("_color"), "1.000000 0.000000 0.250000");
		const zxDict *live = game.Args(game.FindEntity(name));
		EXPECT_STREQ(live->GetString("_color"), "1.000000 0.000000 0.250000");
		// The live entity must get the colour by both ways, as a changed spawn argument and
		// through EntitySetColor, which this game records under "colorSet".
		EXPECT_EQ(live->GetVector("colorSet"), zxVec3(1.0f, 0.0f, 0.25f));
	}
	EXPECT_EQ(game.MapDict("c")->FindKey("_color"), nullptr) << "not selected";
}
