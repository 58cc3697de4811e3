// The engine's declaration classes on small fixture files: tables against an independent
// lookup, skins, entity definitions with inheritance and media caching through our game
// module, effects and beams.

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/CommonLocal.h"
#include "framework/DeclBeam.h"
#include "renderer/Material.h"
#include "framework/DeclEntityDef.h"
#include "framework/DeclFX.h"
#include "framework/DeclSkin.h"
#include "framework/DeclTable.h"
#include "framework/GameInterface.h"
#include "sys/SysLocal.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tests/support/StaticModels.h"

namespace {

// Fixture for the tests on declarations. Nothing runs until a test calls Start with its fixture
// files, so files are in place before the managers read them. Each test gets fresh managers, and
// TearDown destroys them in the reverse order of their creation.
class DeclTypesTest : public zxFrameworkTest {
protected:
	// Effects and entity definitions ask the model manager for the models they name.
	void Start(const zxDeclFiles &files) {
		// The declaration manager comes up first and the model manager second; TearDown takes them
		// down the other way round, before the base fixture cleans up.
		decls.reset(new zxRunningDecls(files));
		models.reset(new testsupport::zxModelsWithoutRenderer);
	}
	void TearDown() override {
		models.reset();
		decls.reset();
		zxFrameworkTest::TearDown();
	}
	// Searches everything printed since the last Clear, so a match may come from an earlier
	// declaration in the same test.
	bool Warned(const std::string &text) const { return Printed().find(text) != std::string::npos; }
	// Parses the declaration again from its text.
	static const zxDecl *Reparse(declType_t type, const char *name) {
		// Invalidate only marks the declaration; the find on the next line is what parses it. The
		// object stays the same one, so pointers a test already holds see the new contents.
		const_cast<zxDecl *>(declManager->FindType(type, name))->Invalidate();
		return declManager->FindType(type, name);
	}

	std::unique_ptr<zxRunningDecls> decls;
	std::unique_ptr<testsupport::zxModelsWithoutRenderer> models;
};

// [SECTION] Tables

const zxDeclTable *Table(const char *name) {
	return static_cast<const zxDeclTable *>(declManager->FindType(DECL_TABLE, name));
}

TEST_F(DeclTypesTest, TableLookupsMatchTheReference) {
	struct Case {
		const char *name;
		const char *body;
		bool clamp, snap;
		const char *values;
	} cases[] = {
		{ "wrap2", "{ 0, 1 }", false, false, "0,1" },
		{ "clamp2", "clamp { 0, 1 }", true, false, "0,1" },
		{ "snap2", "snap { 0, 1 }", false, true, "0,1" },
		{ "both", "snap clamp { 0, 2, 4 }", true, true, "0,2,4" },
		{ "odd", "{ -1, 3.5, 0.25, 8, -2 }", false, false, "-1,3.5,0.25,8,-2" },
		{ "lists", "CLAMP { 1, 5 } { 9 }", true, false, "1,5,9" },
		{ "single", "{ 7 }", false, false, "7" },
	};
	// Negative positions, whole numbers and positions far past 1 exercise the wrap; the fractions
	// fall on entries and between them.
	const std::vector<float> indexes = { -2.3f, -1.0f, -0.25f, 0.0f, 0.1f, 0.25f, 0.4f, 0.5f, 0.6f,
										 0.75f, 0.99f, 1.0f, 1.25f, 3.7f, 100.5f };
	std::string file;
	for (const Case &c : cases) {
		// The first brace opens the declaration and the body brings its own, so wrap2 becomes
		// "table wrap2 { { 0, 1 } }". Words such as clamp and snap stand between the two.
		file += std::string("table ") + c.name + " { " + c.body + " }\n";
	}
	Start({ { "materials/t.mtr", file } });

	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const zxDeclTable *t = Table(c.name);
		EXPECT_EQ(t->GetState(), DS_PARSED);
		EXPECT_EQ(t->IsClamped(), c.clamp);
		EXPECT_EQ(t->IsSnapped(), c.snap);
		// The expected values come from a script that gets the two flags, the value list and then
		// the positions, and prints one number per position. One process serves all positions of a
		// table.
		std::string cmd = std::string("python3 ") + NORV_SOURCE_ROOT + "tests/framework/decl_oracle.py table " +
						  (c.clamp ? "1 " : "0 ") + (c.snap ? "1 " : "0 ") + c.values;
		for (float i : indexes) {
			// to_string keeps six decimals, so the script gets -2.300000 where the float is
			// slightly different. The tolerance in the comparison has to cover that as well as
			// float rounding.
			cmd += " " + std::to_string(i);
		}
		FILE *p = popen(cmd.c_str(), "r");
		ASSERT_NE(p, nullptr);
		for (float i : indexes) {
			double expected = 0;
			// Results are read in the order the positions were passed; a missing number ends the
			// test, since later ones could no longer be matched to their positions.
			ASSERT_EQ(fscanf(p, "%lf", &expected), 1);
			EXPECT_NEAR(t->TableLookup(i), expected, 1e-5) << "at " << i;
		}
		pclose(p);
	}
	// The edge cases named outright.
	EXPECT_FLOAT_EQ(Table("wrap2")->TableLookup(0.75f), 0.5f);
	// -0.25 wraps to 0.75. Times two values this is 1.5, halfway between the 1 and the copy of the
	// first value, 0, which gives 0.5.
	EXPECT_FLOAT_EQ(Table("wrap2")->TableLookup(-0.25f), 0.5f);
	// A clamped table spans from its first value to its last without going back: 0.25 times one
	// step is 0.25. Unclamped, the same position would be 0.5.
	EXPECT_FLOAT_EQ(Table("clamp2")->TableLookup(0.25f), 0.25f);
	// 0.25 times two values is 0.5; snapping drops the fraction and takes the first value instead
	// of blending.
	EXPECT_FLOAT_EQ(Table("snap2")->TableLookup(0.25f), 0.0f);
	// With one value there is nothing to blend: the lookup gives 1, not the 7 in the table.
	EXPECT_FLOAT_EQ(Table("single")->TableLookup(0.3f), 1.0f);
	// The two values and a copy of the first one at the end, which lets a wrapping lookup blend
	// from the last value back to the first.
	EXPECT_EQ(Table("wrap2")->NumElements(), 3);
}

TEST_F(DeclTypesTest, FaultyTablesWarnAndHoldTheirDefault) {
	Start({ { "materials/t.mtr", "table nocomma { { 0 1 } }\n"
								 "table word\n{ { 0, x } }\n"
								 "table unknown { wrap { 0, 1 } }\n"
								 "table empty { }\n"
								 "table huge { { 0, 1, 2 } }\n" } });
	for (const char *name : { "nocomma", "word", "unknown" }) {
		SCOPED_TRACE(name);
		const zxDeclTable *t = Table(name);
		EXPECT_EQ(t->GetState(), DS_DEFAULTED);
		EXPECT_EQ(t->NumElements(), 2); // the single 0 and its copy
		// The default holds one real value, so it follows the rule for single tables: 1, although
		// the value is 0.
		EXPECT_FLOAT_EQ(t->TableLookup(0.5f), 1.0f);
	}
	EXPECT_TRUE(Warned("file materials/t.mtr, line 1: expected comma or brace"));
	EXPECT_TRUE(Warned("file materials/t.mtr, line 3: expected float value, found 'x'"));
	EXPECT_TRUE(Warned("unknown token 'wrap'"));
	// No values: nothing to copy, and lookups still give 1.
	EXPECT_EQ(Table("empty")->NumElements(), 0);
	EXPECT_FLOAT_EQ(Table("empty")->TableLookup(0.5f), 1.0f);
	// Positions no int can hold, and no number at all, stay inside the table.
	for (float index : { 3e9f, -3e9f, 1e30f, std::numeric_limits<float>::infinity(),
						 std::numeric_limits<float>::quiet_NaN() }) {
		const float v = Table("huge")->TableLookup(index);
		// The values run from 0 to 2 and blending cannot leave that range. A NaN result fails too,
		// because each comparison with NaN is false.
		EXPECT_GE(v, 0.0f);
		EXPECT_LE(v, 2.0f);
	}
}

// [SECTION] Skins

TEST_F(DeclTypesTest, SkinsRemapDrawnMaterialsAndNameTheirModels) {
	// textures/hull has no stage and so is not drawn, while the others have at least an empty one.
	// In the skin some, the model words are associations and not remaps; the second is in capitals
	// to check that case does not matter.
	Start({ { "materials/m.mtr", "textures/drawn { { map a } }\ntextures/hull { }\ntextures/red { { } }\n"
								 "textures/blue { { } }\n" },
			{ "skins/s.skin", "skin all { \"*\" textures/red }\n"
							  "skin some { model models/a.lwo textures/drawn textures/blue MODEL models/b }\n"
							  "skin cut { textures/drawn }\n" } });
	const zxMaterial *drawn = declManager->FindMaterial("textures/drawn");
	const zxMaterial *hull = declManager->FindMaterial("textures/hull");
	const zxMaterial *red = declManager->FindMaterial("textures/red");
	const zxMaterial *blue = declManager->FindMaterial("textures/blue");
	// The checks on the wildcard skin depend on these two: one material that is drawn and one that
	// is not.
	ASSERT_TRUE(drawn->IsDrawn());
	ASSERT_FALSE(hull->IsDrawn());

	const zxDeclSkin *all = declManager->FindSkin("all");
	EXPECT_EQ(all->RemapShaderBySkin(drawn), red);
	// The "*" entry covers drawn materials only; hull has to come back unchanged, and a null
	// material stays null.
	EXPECT_EQ(all->RemapShaderBySkin(hull), hull);
	EXPECT_EQ(all->RemapShaderBySkin(nullptr), nullptr);

	const zxDeclSkin *some = declManager->FindSkin("some");
	EXPECT_EQ(some->RemapShaderBySkin(drawn), blue);
	// The skin some has a pair for textures/drawn alone, so a material without a pair is returned
	// as it is.
	EXPECT_EQ(some->RemapShaderBySkin(red), red);
	ASSERT_EQ(some->GetNumModelAssociations(), 2);
	EXPECT_STREQ(some->GetAssociatedModel(0), "models/a.lwo");
	EXPECT_STREQ(some->GetAssociatedModel(1), "models/b");
	// Two associations give the valid indexes 0 and 1; an index on either side gives an empty
	// string, not null.
	EXPECT_STREQ(some->GetAssociatedModel(2), "");
	EXPECT_STREQ(some->GetAssociatedModel(-1), "");

	// A text cut short (as an editor may leave it) ends in the middle of a pair.
	zxDeclSkin *cut = const_cast<zxDeclSkin *>(declManager->FindSkin("cut"));
	// Replacing the text does not parse it. Invalidate and the find after it do that, on the same
	// object, so cut can be checked directly.
	cut->SetText("skin cut { textures/drawn");
	cut->Invalidate();
	declManager->FindSkin("cut");
	EXPECT_EQ(cut->GetState(), DS_DEFAULTED);
	EXPECT_TRUE(Warned("file skins/s.skin, line 2: Unexpected end of file"));
	// The default maps everything drawn to "_default".
	EXPECT_STREQ(cut->RemapShaderBySkin(drawn)->GetName(), "_default");
}

TEST_F(DeclTypesTest, ASkinNamedLikeAMaterialIsGeneratedOnEachParse) {
	// No skin file is given. The skin can only come from the material of the same name.
	Start({ { "materials/m.mtr", "textures/crate { { } }\n" } });
	const zxDeclSkin *skin = declManager->FindSkin("textures/crate");
	EXPECT_EQ(skin->GetState(), DS_PARSED);
	EXPECT_EQ(skin->GetTextLength(), 0); // the generated text is dropped after the parse
	// The false keeps the find from creating the material, so the check below shows that
	// "_default" exists already.
	const zxMaterial *def = declManager->FindMaterial("_default", false);
	ASSERT_NE(def, nullptr);
	EXPECT_EQ(skin->RemapShaderBySkin(def), declManager->FindMaterial("textures/crate"));
	// No text was kept for this skin, so a parse after the level load has to generate it again.
	// With nothing to parse the state would be defaulted.
	declManager->BeginLevelLoad();
	declManager->EndLevelLoad();
	EXPECT_EQ(declManager->FindSkin("textures/crate")->GetState(), DS_PARSED);

	// There is neither a skin nor a material of this name, so nothing can be generated and the
	// skin falls back to its default.
	const zxDeclSkin *plain = declManager->FindSkin("nothing/here");
	EXPECT_EQ(plain->GetState(), DS_DEFAULTED);
}

// [SECTION] Entity definitions

const zxDict &Dict(const char *name) {
	// Gives a reference into the declaration itself, not a copy: a reparse changes what the caller
	// sees, and the reference ends with the declaration manager.
	return static_cast<const zxDeclEntityDef *>(declManager->FindType(DECL_ENTITYDEF, name))->dict;
}

TEST_F(DeclTypesTest, EntityDefinitionsInheritInKeyOrder) {
	Start({});
	// b and grand both set "onlyB", a and b both set "shared", and child sets "shared" after
	// naming its parents. The order of the keys matters to the checks, so keep it when editing.
	decls->fs.Add("def/a.def", "entityDef a { \"shared\" \"from a\" \"onlyA\" \"1\" }\n"
							   "entityDef b { \"shared\" \"from b\" \"onlyB\" \"2\" \"inherit\" \"grand\" }\n"
							   "entityDef grand { \"fromGrand\" \"3\" \"onlyB\" \"grand\" }\n"
							   "entityDef child { \"inherit\" \"a\" \"own\" \"x\" \"inherit2\" \"b\" "
							   "\"shared\" \"mine\" \"classname\" \"other\" \"InheritMore\" \"a\" }\n"
							   "entityDef sibling { \"inherit\" \"a\" \"inherit_b\" \"b\" }\n"
							   "entityDef self { \"inherit\" \"self\" \"k\" \"v\" }\n"
							   "entityDef twice { \"k\" \"1\" \"k\" \"2\" }\n"
							   "entityDef orphan { \"inherit\" \"nobody\" }\n"
							   "entityDef unquoted { key \"v\" }\n"
							   "mapDef maps/one { \"inherit\" \"a\" }\n");
	// Registering the folder makes its definitions known, so the file has to be added before this
	// call.
	declManager->RegisterDeclFolder("def", ".def", DECL_ENTITYDEF);

	const zxDict &child = Dict("child");
	// The entity's own value beats both parents, even though it is written after the inherit keys.
	EXPECT_STREQ(child.GetString("shared"), "mine");
	EXPECT_STREQ(child.GetString("onlyA"), "1");
	// b's own "2" beats the "grand" of b's parent; the next check shows that keys b lacks still
	// arrive from grand through b.
	EXPECT_STREQ(child.GetString("onlyB"), "2");
	EXPECT_STREQ(child.GetString("fromGrand"), "3");
	// The classname is the name of the declaration, whatever the text says: "other" is replaced.
	EXPECT_STREQ(child.GetString("classname"), "child");
	// Each key starting with "inherit" is used up by the parse, in any case and with any ending:
	// here "inherit", "inherit2" and "InheritMore".
	EXPECT_EQ(child.MatchPrefix("inherit"), nullptr);

	// Between parents the earlier key wins.
	EXPECT_STREQ(Dict("sibling").GetString("shared"), "from a");

	// A definition that names itself as parent must end its parse and keep its own keys.
	EXPECT_STREQ(Dict("self").GetString("k"), "v");
	// A repeated key takes the later value and warns, unlike keys from parents, where the first
	// one found stays.
	EXPECT_STREQ(Dict("twice").GetString("k"), "2");
	EXPECT_TRUE(Warned("'k' already defined"));
	// An unknown parent costs a warning only; the rest of the definition is still built.
	EXPECT_STREQ(Dict("orphan").GetString("classname"), "orphan");
	EXPECT_TRUE(Warned("Unknown entityDef 'nobody' inherited by 'orphan'"));

	const zxDecl *unquoted = declManager->FindType(DECL_ENTITYDEF, "unquoted");
	EXPECT_EQ(unquoted->GetState(), DS_DEFAULTED);
	// A defaulted definition carries this key in its dictionary, so code that sees only the
	// dictionary can tell.
	EXPECT_TRUE(Dict("unquoted").GetBool("DEFAULTED"));
	EXPECT_TRUE(Warned("Expected quoted string, but found 'key'"));

	// Map definitions are entity definitions of their own type, with entity parents.
	const zxDeclEntityDef *map = static_cast<const zxDeclEntityDef *>(declManager->FindType(DECL_MAPDEF, "maps/one"));
	// The parent a exists as an entityDef and not as a mapDef, so the value shows which type the
	// parent is looked up in.
	EXPECT_STREQ(map->dict.GetString("onlyA"), "1");
}

TEST_F(DeclTypesTest, AnInheritanceChainTooDeepStopsWithAWarning) {
	Start({});
	std::string file;
	// e0 inherits e1, e1 inherits e2 and so on, each adding one key named by its number. 200 links
	// are far more than the limit, and the keys that reach e0 show how deep the parse went.
	for (int i = 0; i < 200; i++) {
		file += "entityDef e" + std::to_string(i) + " { \"inherit\" \"e" + std::to_string(i + 1) + "\" \"k" +
				std::to_string(i) + "\" \"1\" }\n";
	}
	decls->fs.Add("def/chain.def", file);
	declManager->RegisterDeclFolder("def", ".def", DECL_ENTITYDEF);
	const zxDict &top = Dict("e0");
	EXPECT_STREQ(top.GetString("k0"), "1");
	// e64 is 64 levels below e0 and is the last one taken; k65 would need a 65th level and is
	// missing. The keys gathered before the stop are kept.
	EXPECT_STREQ(top.GetString("k64"), "1");
	EXPECT_STREQ(top.GetString("k65"), "");
	EXPECT_TRUE(Warned("inherits more than 64 levels deep"));
}

// The session of a running map, for the media cache.
class MapSession : public zxSession {
public:
	bool IsMultiplayer() override { return false; }
	void Stop() override {}
	void UpdateScreen(bool) override {}
	void PacifierUpdate() override {}
	bool ProcessEvent(const sysEvent_t *) override { return false; }
	const char *GetCurrentMapName() override { return "maps/test"; }
};

// Adds a loaded game module to the declaration fixture. It swaps the global sys for sysLocal and
// leaves session null; a test sets session when it wants a map to be running.
class GameDeclsTest : public DeclTypesTest {
protected:
	void SetUp() override {
		DeclTypesTest::SetUp();
		savedSys = sys;
		sys = &sysLocal;
	}
	void TearDown() override {
		// session may point at mapSession, a member of this fixture, and would dangle once the
		// fixture is gone.
		session = nullptr;
		// The declarations go first: some of their objects are the module's.
		models.reset();
		decls.reset();
		commonLocal.UnloadGameDLL();
		sys = savedSys;
		// The base resets models and decls once more, which does nothing on pointers that are
		// already empty.
		DeclTypesTest::TearDown();
	}
	zxSys *savedSys = nullptr;
	MapSession mapSession;
};

TEST_F(GameDeclsTest, OurModuleRegistersItsTypesAndFoldersAndCachesMedia) {
	Start({ { "def/items.def", "entityDef item { \"model\" \"models/box.lwo\" \"model_broken\" \"models/bits\" "
							   "\"skin\" \"skins/red\" \"snd_hit\" \"sound/hit\" \"mtr_mark\" \"textures/mark\" }\n"
							   "model models/box { \"mesh\" \"box.md5mesh\" anim idle { frame 1 } }\n"
							   "export fred { options -rotate 90 }\n" },
			{ "fx/a.fx", "fx fx/boom { { sound sound/boom } }\n" },
			{ "particles/a.prt", "particle smoke { { count 2 } }\n" },
			{ "af/a.af", "articulatedFigure doll { settings { } }\n" } });
	// Counted before the module is loaded, so these are the engine's own types.
	EXPECT_EQ(declManager->GetNumDeclTypes(), 12);
	// An unknown type name is reported as DECL_MAX_TYPES, so callers must compare against it
	// before using the result as a type.
	EXPECT_EQ(declManager->GetDeclTypeFromName("model"), DECL_MAX_TYPES); // not before the module
	zxCommonLocalTestAccess::LoadGameModule(NORV_GAME_MODULE);
	ASSERT_NE(game, nullptr);
	EXPECT_EQ(declManager->GetDeclTypeFromName("model"), DECL_MODELDEF);
	EXPECT_EQ(declManager->GetDeclTypeFromName("EXPORT"), DECL_MODELEXPORT);
	EXPECT_STREQ(declManager->GetDeclNameFromType(DECL_MODELDEF), "model");

	// The module's folders were read: every declaration type has its definitions.
	EXPECT_NE(declManager->FindType(DECL_FX, "fx/boom", false), nullptr);
	EXPECT_NE(declManager->FindType(DECL_PARTICLE, "smoke", false), nullptr);
	EXPECT_NE(declManager->FindType(DECL_AF, "doll", false), nullptr);
	EXPECT_NE(declManager->FindType(DECL_MODELDEF, "models/box", false), nullptr);
	EXPECT_EQ(declManager->GetNumDecls(DECL_MODELEXPORT), 0); // bodies skipped

	// No map: no media.
	declManager->FindType(DECL_ENTITYDEF, "item");
	EXPECT_EQ(declManager->FindType(DECL_SKIN, "skins/red", false), nullptr);

	session = &mapSession;
	// The entity is already parsed and another find would just return it. Only a new parse runs
	// the media cache again, now with a map.
	Reparse(DECL_ENTITYDEF, "item");
	EXPECT_NE(declManager->FindType(DECL_SKIN, "skins/red", false), nullptr);
	EXPECT_NE(declManager->FindType(DECL_SOUND, "sound/hit", false), nullptr);
	EXPECT_NE(declManager->FindType(DECL_MATERIAL, "textures/mark", false), nullptr);
	// Found, so listed: a file that does not load lists the default cube.
	EXPECT_EQ(testsupport::ListedModelNames(), (std::vector<std::string>{ "models/box.lwo", "models/bits" }));

	// Not while the level editor runs.
	renderModelManager->Shutdown();
	const int savedEditors = com_editors;
	com_editors = EDITOR_TERRANE;
	Reparse(DECL_ENTITYDEF, "item");
	// Put back at once, since the variable is global and would reach the tests that follow.
	com_editors = savedEditors;
	EXPECT_TRUE(testsupport::ListedModelNames().empty());
}

// [SECTION] Effects

const zxDeclFX *FX(const char *name) {
	// A name without a definition gives a defaulted effect and not null, so callers can use the
	// result directly.
	return static_cast<const zxDeclFX *>(declManager->FindType(DECL_FX, name));
}

TEST_F(DeclTypesTest, EffectKeywordsFillTheirFields) {
	Start({});
	// The line breaks inside the stages matter: some keywords read to the end of their line, and
	// "useAxis" is tested once with nothing after it on its line.
	decls->fs.Add("fx/all.fx",
				  "fx fx/all {\n"
				  " bindto \"Head\"\n"
				  " junk\n"
				  " { name \"glow\" light lights/round, 1, 0, 0, 200 delay 3 random 1, 2 fadeIn 0.5 fadeOut 0.25\n"
				  "   offset 1, 2, 3 size 9 rotate 45 duration 4 restart 7 trackorigin 1 noshadows }\n"
				  " { uselight GLOW useAxis NORMAL ignored words\n"
				  "   random 5, 6 delay 8 }\n"
				  " { sound sound/boom }\n"
				  " { shake 1, 2, 3, 1, 5 ignoreMaster useAxis\n   bogus }\n"
				  " { model models/a.lwo name m1 fire next axis 0, 0, 2 particleTrackVelocity }\n"
				  " { useModel m1 angle 0, 90, 0 }\n"
				  " { particle smoke.prt attachlight lights/att }\n"
				  " { attachentity models/e.lwo } { launch proj } { decal textures/dec } { shockwave wave }\n"
				  "}\n");
	declManager->RegisterDeclFolder("fx", ".fx", DECL_FX);
	const zxDeclFX *fx = FX("fx/all");
	EXPECT_EQ(fx->GetState(), DS_PARSED);
	EXPECT_EQ(fx->joint, zxStr("Head"));
	// One action for each braced block; the stray word junk between them adds none.
	ASSERT_EQ(fx->events.Num(), 11);

	const zxFXSingleAction &light = fx->events[0];
	EXPECT_EQ(light.type, FX_LIGHT);
	EXPECT_EQ(light.data, zxStr("lights/round"));
	EXPECT_EQ(light.name, zxStr("glow"));
	EXPECT_EQ(light.lightColor, zxVec3(1, 0, 0));
	EXPECT_FLOAT_EQ(light.lightRadius, 200);
	// "random" sets the delay back to 0, so the 3 read before it is lost. The second stage has
	// them the other way round and keeps its 8.
	EXPECT_FLOAT_EQ(light.delay, 0); // "random" after "delay"
	EXPECT_FLOAT_EQ(light.random1, 1);
	EXPECT_FLOAT_EQ(light.random2, 2);
	EXPECT_FLOAT_EQ(light.fadeInTime, 0.5f);
	EXPECT_FLOAT_EQ(light.fadeOutTime, 0.25f);
	EXPECT_EQ(light.offset, zxVec3(1, 2, 3));
	EXPECT_FLOAT_EQ(light.size, 9);
	EXPECT_FLOAT_EQ(light.rotate, 45);
	EXPECT_FLOAT_EQ(light.duration, 4);
	EXPECT_FLOAT_EQ(light.restart, 7);
	EXPECT_TRUE(light.trackOrigin);
	EXPECT_TRUE(light.noshadows);
	EXPECT_EQ(light.useAxis, AXIS_CURRENT);

	const zxFXSingleAction &used = fx->events[1];
	EXPECT_EQ(used.type, FX_LIGHT);
	// "uselight GLOW" finds the stage named "glow" regardless of case, stores its index and takes
	// over its color and radius. The stage referred to has to come earlier in the effect.
	EXPECT_EQ(used.sibling, 0);
	EXPECT_EQ(used.lightColor, zxVec3(1, 0, 0));
	EXPECT_FLOAT_EQ(used.lightRadius, 200);
	EXPECT_EQ(used.useAxis, AXIS_NORMAL);
	EXPECT_FLOAT_EQ(used.delay, 8); // "delay" after "random"

	const zxFXSingleAction &sound = fx->events[2];
	EXPECT_EQ(sound.type, FX_SOUND);
	EXPECT_EQ(sound.data, zxStr("sound/boom"));
	// Name and fire hold this text when not given, and sibling is -1, since 0 is a valid stage
	// index.
	EXPECT_EQ(sound.name, zxStr("<none>"));
	EXPECT_EQ(sound.fire, zxStr("<none>"));
	EXPECT_EQ(sound.sibling, -1);

	const zxFXSingleAction &shake = fx->events[3];
	EXPECT_EQ(shake.type, FX_SHAKE);
	EXPECT_FLOAT_EQ(shake.shakeTime, 1);
	EXPECT_FLOAT_EQ(shake.shakeAmplitude, 2);
	EXPECT_FLOAT_EQ(shake.shakeDistance, 3);
	// The five numbers after "shake" are time, amplitude, distance, falloff as a flag, and
	// impulse.
	EXPECT_TRUE(shake.shakeFalloff);
	EXPECT_FLOAT_EQ(shake.shakeImpulse, 5);
	EXPECT_TRUE(shake.shakeIgnoreMaster);
	EXPECT_EQ(shake.useAxis, AXIS_CURRENT); // "useAxis" at the end of its line
	// "useAxis" left the next line alone, so bogus is read as a keyword of its own. The check
	// needs just one such warning, from bogus or from junk.
	EXPECT_TRUE(Warned("FX File: bad token"));

	const zxFXSingleAction &model = fx->events[4];
	EXPECT_EQ(model.type, FX_MODEL);
	EXPECT_EQ(model.fire, zxStr("next"));
	EXPECT_TRUE(model.explicitAxis);
	EXPECT_TRUE(model.particleTrackVelocity);
	// The text gives 0, 0, 2, and the direction comes back with length 1.
	EXPECT_NEAR(model.axis[0].z, 1.0f, 1e-5);
	EXPECT_NEAR(model.axis[0].x, 0.0f, 1e-5);

	const zxFXSingleAction &useModel = fx->events[5];
	EXPECT_EQ(useModel.type, FX_MODEL);
	// The stage named m1 is the fifth block, index 4. The angle given here is the stage's own and
	// not taken from m1.
	EXPECT_EQ(useModel.sibling, 4);
	EXPECT_TRUE(useModel.explicitAxis);
	EXPECT_NEAR(useModel.axis[0].y, 1.0f, 1e-5); // yaw 90 turns x to y

	EXPECT_EQ(fx->events[6].type, FX_ATTACHLIGHT); // the last kind keyword wins
	EXPECT_EQ(fx->events[7].type, FX_ATTACHENTITY);
	EXPECT_EQ(fx->events[8].type, FX_LAUNCH);
	EXPECT_EQ(fx->events[9].type, FX_DECAL);
	EXPECT_EQ(fx->events[10].type, FX_SHOCKWAVE);

	// The media exist once the effect is parsed.
	for (const char *name : { "lights/round", "lights/att", "textures/dec" }) {
		EXPECT_NE(declManager->FindType(DECL_MATERIAL, name, false), nullptr) << name;
	}
	EXPECT_NE(declManager->FindType(DECL_SOUND, "sound/boom", false), nullptr);
	// "launch" and "shockwave" name entity definitions. No file defines proj or wave, so the parse
	// itself must have created them.
	EXPECT_NE(declManager->FindType(DECL_ENTITYDEF, "proj", false), nullptr);
	EXPECT_NE(declManager->FindType(DECL_ENTITYDEF, "wave", false), nullptr);
	// Every model named is listed, in the order named ("useModel m1" finds the listed one).
	EXPECT_EQ(testsupport::ListedModelNames(),
			  (std::vector<std::string>{ "models/a.lwo", "m1", "smoke.prt", "models/e.lwo" }));

	// Drops the warnings of the parse, so the output can be compared as a whole.
	Clear();
	fx->List();
	EXPECT_EQ(Printed(), "fx/all, 11 stages\n");
	Clear();
	fx->Print();
	// The 50 characters are 10 for the count line, 22 and 14 for the two light lines, and the
	// first 4 of the sound line. The second light prints the name it refers to, as written.
	EXPECT_EQ(Printed().substr(0, 50), "11 events\nFX_LIGHT lights/round\nFX_LIGHT GLOW\nFX_S");
}

TEST_F(DeclTypesTest, EffectParseErrorsWarnAndKeepWhatWasRead) {
	// The light in fx/bad lacks the comma after its material m, which is the parse error; the
	// sound before it is sound.
	Start({ { "fx/e.fx", "fx fx/bad { bindto j { sound s } { light m 1, 0, 0, 5 } }\n"
						 "fx fx/two { bindto hand { sound a } { sound b } }\n" } });
	declManager->RegisterDeclFolder("fx", ".fx", DECL_FX);
	const zxDeclFX *bad = FX("fx/bad");
	EXPECT_TRUE(Warned("FX decl 'fx/bad' had a parse error"));
	// The action being read when the error came up stays in the list next to the complete one.
	ASSERT_EQ(bad->events.Num(), 2);
	EXPECT_EQ(bad->events[0].data, zxStr("s"));

	Clear();
	FX("fx/two")->List();
	EXPECT_EQ(Printed(), "fx/two, 2 stages\n");
	EXPECT_EQ(FX("fx/two")->joint, zxStr("hand"));

	// A missing effect is one five-second model action.
	const zxDeclFX *missing = FX("fx/missing");
	EXPECT_EQ(missing->GetState(), DS_DEFAULTED);
	ASSERT_EQ(missing->events.Num(), 1);
	EXPECT_EQ(missing->events[0].type, FX_MODEL);
	EXPECT_FLOAT_EQ(missing->events[0].duration, 5);
}

// [SECTION] Beams

TEST_F(DeclTypesTest, BeamsParseStrandsAndCommands) {
	std::string eight;
	for (int i = 0; i < 8; i++) {
		// Strand i is called m followed by i and has thickness i, so a value found in a slot tells
		// which strand filled it.
		eight += " m" + std::to_string(i) + " { thickness " + std::to_string(i) + " }";
	}
	Start({ { "beams/b.beam",
			  "beam big { numNodes 100 numBeams 3\n"
			  " textures/beam { thickness 4 taperEnds 1 flat 1 quadEndSize 2.5 quadoriginSize 1.5\n"
			  "   quadEndShader q/end quadoriginShader q/origin\n"
			  "   SplineAddSin 2 ( 1, 2, 3 ) ( 4, 5, 6 )\n"
			  "   nonsense 1 2 3\n"
			  "   SplineLinearToTarget NodeElectric ( 7, 8, 9 ) SplineAdd 1 ( 0, 0, 1 ) }\n"
			  "}\n"
			  "beam zero { numNodes -4 }\n"
			  "beam eight {" +
				  eight +
				  " }\n"
				  "beam nine {" +
				  eight + " m8 { thickness 8 } }\n" } });
	const qvDeclBeam *big = declManager->FindBeam("big");
	// The 100 in the text is cut to 32 nodes.
	EXPECT_EQ(big->numNodes, 32);
	EXPECT_EQ(big->numBeams, 3);
	EXPECT_FLOAT_EQ(big->thickness[0], 4);
	EXPECT_TRUE(big->bTaperEndPoints[0]);
	EXPECT_TRUE(big->bFlat[0]);
	// The first index is the strand and the second the end of the beam: 0 for the origin, 1 for
	// the far end. The shaders below use the same order.
	EXPECT_FLOAT_EQ(big->quadSize[0][1], 2.5f);
	EXPECT_FLOAT_EQ(big->quadSize[0][0], 1.5f);
	EXPECT_STREQ(big->quadShader[0][1]->GetName(), "q/end");
	EXPECT_STREQ(big->quadShader[0][0]->GetName(), "q/origin");
	EXPECT_STREQ(big->shader[0]->GetName(), "textures/beam");
	EXPECT_TRUE(Warned("Invalid or unexpected token nonsense in decl 'big'"));
	// The rest of the unknown word's line is not read; the next line is.
	ASSERT_EQ(big->cmds[0].Num(), 4);
	EXPECT_EQ(big->cmds[0][0].type, BEAMCMD_SplineAddSin);
	// The number after the command is its index, followed by the offset and, for the sine command,
	// the phase.
	EXPECT_EQ(big->cmds[0][0].index, 2);
	EXPECT_EQ(big->cmds[0][0].offset, zxVec3(1, 2, 3));
	EXPECT_EQ(big->cmds[0][0].phase, zxVec3(4, 5, 6));
	EXPECT_EQ(big->cmds[0][1].type, BEAMCMD_SplineLinearToTarget);
	EXPECT_EQ(big->cmds[0][2].type, BEAMCMD_NodeElectric);
	EXPECT_EQ(big->cmds[0][2].offset, zxVec3(7, 8, 9));
	EXPECT_EQ(big->cmds[0][3].type, BEAMCMD_SplineAdd);
	// numBeams is 3, but one strand is described; the slots without one stay null.
	EXPECT_EQ(big->shader[1], nullptr);

	EXPECT_EQ(declManager->FindBeam("zero")->numNodes, -4);

	const qvDeclBeam *e = declManager->FindBeam("eight");
	EXPECT_STREQ(e->shader[7]->GetName(), "m7");
	EXPECT_FLOAT_EQ(e->thickness[7], 7);
	// The log is still free of this warning because nine is parsed by the find below, not when its
	// file is read.
	EXPECT_FALSE(Warned("over(8)"));
	// A ninth strand is a warning and is passed over: the engine goes on.
	const qvDeclBeam *n = declManager->FindBeam("nine");
	EXPECT_TRUE(Warned("[Ostrel]: beam decl 'nine' over(8)"));
	EXPECT_STREQ(n->shader[7]->GetName(), "m7");
	// The material of the ninth strand was not even looked up, or a default of that name would
	// exist now.
	EXPECT_EQ(declManager->FindMaterial("m8", false), nullptr);

	// A reparse starts over instead of appending commands.
	Reparse(DECL_BEAM, "big");
	// big still points at the reparsed declaration. Four commands and not eight show that the
	// lists were emptied first.
	EXPECT_EQ(big->cmds[0].Num(), 4);

	const qvDeclBeam *none = declManager->FindBeam("nothing");
	EXPECT_EQ(none->GetState(), DS_DEFAULTED);
	EXPECT_EQ(none->numNodes, 0);
	EXPECT_EQ(none->numBeams, 0);
	EXPECT_EQ(none->shader[0], nullptr);
	EXPECT_EQ(declManager->BeamByIndex(big->Index()), big);
}

} // namespace
