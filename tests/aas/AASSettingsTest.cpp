// Settings of a navigation type: the text block with its lenient and strict entries, the
// written form, settings files, entity definitions and the entity-class test.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "aas/AASSettings.h"
#include "framework/DeclEntityDef.h"
#include "tests/support/ForwardingDeclManager.h"
#include "tests/support/StringFile.h"
#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "tests/support/TextEntityDefs.h"
#include "zxlib/Dict.h"
#include "zxlib/Lexer.h"

namespace {

// Tests compare whole settings through this text, so a comparison covers just the fields
// WriteToFile puts out. noOptimize is not one of them and has to be checked on its own.
std::string Written(const zxAASSettings &s) {
	zxStringFile f;
	s.WriteToFile(&f);
	return f.data;
}

// LEXFL_NOFATALERRORS makes the lexer report its errors as warnings, so a refused block comes back
// as false and its message can be found with Warned. Entries read before a refusal stay in s.
bool Read(zxAASSettings &s, const std::string &text) {
	zxLexer src(text.c_str(), static_cast<int>(text.size()), "block.txt", LEXFL_NOFATALERRORS);
	return s.FromParser(src);
}

// Matches a part of any warning gathered since the last Reset, so the position and source name
// around a message don't matter.
bool Warned(const std::string &part) {
	for (const std::string &w : TestCommon().warnings) {
		if (w.find(part) != std::string::npos) {
			return true;
		}
	}
	return false;
}

class AASSettings : public ::testing::Test {
protected:
	// The host behind TestCommon is shared by the tests. Without the reset, a warning or error
	// left by an earlier test could satisfy a check in this one.
	void SetUp() override { TestCommon().Reset(); }
};

// Each row is parsed into fresh default settings, so a check can also prove that an entry was not
// taken by finding the default still in place.
TEST_F(AASSettings, BlocksGiveFieldsResultsAndMessages) {
	struct blockCase_t {
		const char *text;
		bool result;
		const char *warning; // part of a lexer warning, or null for none
		std::function<void(const zxAASSettings &)> check;
	};
	// The first row's check holds this by reference, so it has to be declared before the table and
	// live as long as it.
	const zxAASSettings defaults;
	const blockCase_t cases[] = {
		{ "{ }", true, nullptr, [&](const zxAASSettings &s) { EXPECT_EQ(Written(s), Written(defaults)); } },
		{ "{ bboxes { } }", true, "no valid bounding box",
		  [](const zxAASSettings &s) { EXPECT_EQ(s.numBoundingBoxes, 0); } },
		{ "{ wobble maxStepHeight = 20 }", true, "invalid token 'wobble'",
		  [](const zxAASSettings &s) { EXPECT_EQ(s.maxStepHeight, 20.0f); } },
		{ "{ maxStepHeight 18 }", false, "expected '=' but found '18'", nullptr },
		{ "{ tt_waterJump 5 }", false, nullptr, nullptr },
		{ "{ gravity = (0 0 -800) }", true, nullptr,
		  [](const zxAASSettings &s) {
			  // One vector feeds three derived fields: (0 0 -800) has length 800, which becomes
			  // the value, and the unit direction is kept both ways round.
			  EXPECT_EQ(s.gravityDir, zxVec3(0, 0, -1));
			  EXPECT_EQ(s.invGravityDir, zxVec3(0, 0, 1));
			  EXPECT_EQ(s.gravityValue, 800.0f);
		  } },
		// Without "=" gravity keeps its vector; the triple then reads as stray tokens.
		{ "{ gravity (0 0 -800) }", true, "expected '=' but found '('",
		  [](const zxAASSettings &s) { EXPECT_EQ(s.gravityValue, 1066.0f); } },
		// The extension is lenient: the token read stands, whatever it is.
		{ "{ fileExtension = aas32 }", true, "expected a string but found 'aas32'",
		  [](const zxAASSettings &s) { EXPECT_STREQ(s.fileExtension.c_str(), "aas32"); } },
		{ "{ fileExtension \"aas32\" maxStepHeight = 3 }", true, "expected '=' but found 'aas32'",
		  [](const zxAASSettings &s) {
			  // The missing "=" costs the token "aas32", so the next token, maxStepHeight, becomes
			  // the extension. The "=" and 3 left over are stray tokens, and the step height keeps
			  // its default of 14.
			  EXPECT_STREQ(s.fileExtension.c_str(), "maxStepHeight");
			  EXPECT_EQ(s.maxStepHeight, 14.0f);
		  } },
		// Taken only when it can be written back between quotes and read again.
		{ "{ fileExtension = 'a\"b' }", true, "invalid file extension 'a\"b'",
		  [](const zxAASSettings &s) { EXPECT_STREQ(s.fileExtension.c_str(), "aas48"); } },
		{ "{ fileExtension = \"a\\\\b\" }", true, "invalid file extension 'a\\b'",
		  [](const zxAASSettings &s) { EXPECT_STREQ(s.fileExtension.c_str(), "aas48"); } },
		{ "{ maxStepHeight = 20 usePatches = 1", true, nullptr,
		  [](const zxAASSettings &s) {
			  // The end of the text may stand in for the closing brace of the block itself. It may
			  // not do so inside bboxes, as the row with the cut box list shows.
			  EXPECT_EQ(s.maxStepHeight, 20.0f);
			  EXPECT_TRUE(s.usePatches);
		  } },
		{ "{ bboxes { (-1 -2 -3)-(4 5 6) (0 0 0)-(1 1 1) } playerFlood = 2 }", true, nullptr,
		  [](const zxAASSettings &s) {
			  // Boxes are stored in the order given, mins at index 0 and maxs at index 1. The flag
			  // is given as 2 to show that it needn't be exactly 1 to count as true.
			  EXPECT_EQ(s.numBoundingBoxes, 2);
			  EXPECT_EQ(s.boundingBoxes[0][0], zxVec3(-1, -2, -3));
			  EXPECT_EQ(s.boundingBoxes[0][1], zxVec3(4, 5, 6));
			  EXPECT_TRUE(s.playerFlood);
		  } },
		// Four boxes fit; a fifth refuses the block instead of writing past them.
		{ "{ bboxes { (0 0 0)-(1 1 1) (0 0 0)-(2 2 2) (0 0 0)-(3 3 3) (0 0 0)-(4 4 4) (0 0 0)-(5 5 5) } }", false,
		  "more than 4 bounding boxes", [](const zxAASSettings &s) { EXPECT_EQ(s.numBoundingBoxes, 4); } },
		{ "{ bboxes { (0 0 0) (1 1 1) } }", false, "expected '-'", nullptr },
		// Beyond the float range: refused rather than kept as a value no reader takes.
		{ "{ maxFallHeight = 1e39 }", false, "number out of range",
		  [](const zxAASSettings &s) { EXPECT_EQ(s.maxFallHeight, 64.0f); } },
		{ "{ bboxes { (0 0 0)-(1 1 -1e40) } }", false, "number out of range", nullptr },
		{ "{ maxStepHeight = 4294967040 maxFallHeight = -4294967296.0 }", false, "number out of range",
		  [](const zxAASSettings &s) { EXPECT_EQ(s.maxStepHeight, 4294967040.0f); } },
		{ "{ gravity = (0 1e39 0) }", true, "number out of range",
		  [](const zxAASSettings &s) { EXPECT_EQ(s.gravity, zxVec3(0, 0, -1066)); } },
		{ "{ bboxes { (0 0 0)-(1 1 1)", false, nullptr, nullptr },
		{ "maxStepHeight = 3 }", false, "expected '{'", nullptr },
	};
	for (const blockCase_t &c : cases) {
		SCOPED_TRACE(c.text);
		// Warnings pile up until a reset, so without this one a row could pass on the message of
		// the row before it.
		TestCommon().Reset();
		zxAASSettings s;
		EXPECT_EQ(Read(s, c.text), c.result);
		// A row that names no warning demands silence only if the block is accepted. For a refused
		// block with a null warning, just the result is tested.
		if (c.warning != nullptr) {
			EXPECT_TRUE(Warned(c.warning)) << (TestCommon().warnings.empty() ? "" : TestCommon().warnings[0]);
		} else if (c.result) {
			EXPECT_TRUE(TestCommon().warnings.empty());
		}
		// Checks run for refused blocks too, because what was read before the refusal is kept:
		// four boxes remain after the fifth is refused, and maxStepHeight holds 4294967040 (2^32 -
		// 256, the largest float below 2^32) although the entry after it fails.
		if (c.check) {
			c.check(s);
		}
	}
}

TEST_F(AASSettings, DefaultsAreWrittenExactlyAndReadBack) {
	const zxAASSettings defaults;
	// Pins the order, tabs and number format of the written form. Whole floats lose their fraction
	// (14), while the float nearest to 0.7 comes out as 0.6999999881, with enough digits to read
	// back as the same float.
	EXPECT_EQ(Written(defaults), "{\n"
								 "\tbboxes\n"
								 "\t{\n"
								 "\t\t(-16 -16 0)-(16 16 72)\n"
								 "\t}\n"
								 "\tusePatches = 0\n"
								 "\twriteBrushMap = 0\n"
								 "\tplayerFlood = 0\n"
								 "\tallowSwimReachabilities = 0\n"
								 "\tallowFlyReachabilities = 0\n"
								 "\tfileExtension = \"aas48\"\n"
								 "\tgravity = (0 0 -1066)\n"
								 "\tmaxStepHeight = 14\n"
								 "\tmaxBarrierHeight = 32\n"
								 "\tmaxWaterJumpHeight = 20\n"
								 "\tmaxFallHeight = 64\n"
								 "\tminFloorCos = 0.6999999881\n"
								 "\ttt_barrierJump = 100\n"
								 "\ttt_startCrouching = 100\n"
								 "\ttt_waterJump = 100\n"
								 "\ttt_startWalkOffLedge = 100\n"
								 "}\n");

	// Each written field gets a value other than its default, and the four travel times differ
	// from one another, so a field that is dropped or swapped on the way out or in can't go
	// unnoticed.
	zxAASSettings changed;
	ASSERT_TRUE(Read(changed, "{ bboxes { (-24 -24 0)-(24 24 82) (-8 -8 0)-(8 8 32.5) } usePatches = 1 "
							  "writeBrushMap = 1 playerFlood = 1 allowSwimReachabilities = 1 "
							  "allowFlyReachabilities = 1 fileExtension = \"aas96\" gravity = (0 3 -400) "
							  "maxStepHeight = 18 maxBarrierHeight = 49 maxWaterJumpHeight = 21.25 "
							  "maxFallHeight = 128 minFloorCos = 0.5 tt_barrierJump = 7 tt_startCrouching = 8 "
							  "tt_waterJump = 9 tt_startWalkOffLedge = 10 }"));
	zxAASSettings again;
	ASSERT_TRUE(Read(again, Written(changed)));
	EXPECT_EQ(again.numBoundingBoxes, 2);
	// The fractions used here, 32.5, 21.25 and 0.5, are exact in binary, which is why plain
	// equality holds after the trip through text.
	EXPECT_EQ(again.boundingBoxes[1][1], zxVec3(8, 8, 32.5f));
	EXPECT_TRUE(again.allowFlyReachabilities);
	EXPECT_STREQ(again.fileExtension.c_str(), "aas96");
	EXPECT_EQ(again.gravity, zxVec3(0, 3, -400));
	// The directions are not part of the written text, so they must be worked out again from
	// gravity on reading. The slanted vector (0 3 -400) tests this beyond a plain downward pull.
	EXPECT_EQ(again.invGravityDir, -changed.gravityDir);
	EXPECT_EQ(again.maxWaterJumpHeight, 21.25f);
	EXPECT_EQ(again.minFloorCos, 0.5f);
	EXPECT_EQ(again.tt_startWalkOffLedge, 10);
	// Catches a difference in the fields not checked one by one above.
	EXPECT_EQ(Written(again), Written(changed));
}

TEST_F(AASSettings, SettingsFilesAreLoadedOrRefusedByName) {
	// A settings file is the word "settings" followed by a block. The other two files break one
	// half each: a different leading word, and a block that ends inside its box list.
	TestFileSystem().AddFile("aas/good.set", "settings { maxFallHeight = 99 }");
	TestFileSystem().AddFile("aas/other.set", "options { }");
	TestFileSystem().AddFile("aas/cut.set", "settings { bboxes {");
	zxAASSettings s;
	EXPECT_TRUE(s.FromFile("aas/good.set"));
	EXPECT_EQ(s.maxFallHeight, 99.0f);
	EXPECT_NE(TestCommon().printed.find("loading aas/good.set\n"), std::string::npos);

	const struct {
		const char *name;
		const char *error;
	} failures[] = {
		{ "aas/missing.set", "WARNING: couldn't load aas/missing.set\n" },
		{ "aas/other.set", "aas/other.set is not a settings file" },
		{ "aas/cut.set", "failed to parse aas/cut.set" },
	};
	for (const auto &f : failures) {
		SCOPED_TRACE(f.name);
		TestCommon().Reset();
		// Failures here end in an exception, not in a false result. That holds for the missing
		// file too, even though its text begins with "WARNING:".
		EXPECT_THROW(s.FromFile(f.name), zxException);
		// back() on an empty list is undefined, so the test must stop here if no error was
		// recorded.
		ASSERT_FALSE(TestCommon().errors.empty());
		EXPECT_EQ(TestCommon().errors.back(), f.error);
	}
}

// Every key an entity definition must hold, in the order they are read.
const char *const dictKeys[] = { "mins", "maxs", "usePatches", "writeBrushMap", "playerFlood",
	"allowSwimReachabilities", "allowFlyReachabilities", "fileExtension", "gravity", "maxStepHeight",
	"maxBarrierHeight", "maxWaterJumpHeight", "maxFallHeight", "minFloorCos", "tt_barrierJump",
	"tt_startCrouching", "tt_waterJump", "tt_startWalkOffLedge" };

// Values pair with dictKeys by position: "aas40" is eighth in its list, as fileExtension is in the
// other. The loop runs over the length of dictKeys, so a key added there needs its value at the
// same place here, or the read goes past the end of values.
zxDict FullDict() {
	zxDict d;
	const char *const values[] = { "-20 -20 0", "20 20 60", "1", "0", "1", "1", "0", "aas40", "0 0 -500", "16",
		"30", "22", "200", "0.75", "11", "12", "13", "14" };
	for (size_t i = 0; i < sizeof(dictKeys) / sizeof(dictKeys[0]); i++) {
		d.Set(dictKeys[i], values[i]);
	}
	return d;
}

TEST_F(AASSettings, EntityDefinitionsFillEveryFieldOrNameTheMissingKey) {
	zxAASSettings s;
	// No key sets this field, so it is switched on beforehand to prove that FromDict leaves it
	// alone.
	s.noOptimize = true;
	const zxDict full = FullDict();
	ASSERT_TRUE(s.FromDict("aas40", &full));
	EXPECT_EQ(s.numBoundingBoxes, 1);
	EXPECT_EQ(s.boundingBoxes[0][0], zxVec3(-20, -20, 0));
	EXPECT_EQ(s.boundingBoxes[0][1], zxVec3(20, 20, 60));
	EXPECT_TRUE(s.usePatches && s.playerFlood && s.allowSwimReachabilities);
	EXPECT_FALSE(s.writeBrushMap || s.allowFlyReachabilities);
	EXPECT_TRUE(s.noOptimize);
	EXPECT_STREQ(s.fileExtension.c_str(), "aas40");
	// The tolerance leaves room for rounding when the length is taken from the vector.
	EXPECT_NEAR(s.gravityValue, 500.0f, 1e-3f);
	EXPECT_EQ(s.gravityDir, zxVec3(0, 0, -1));
	EXPECT_EQ(s.maxFallHeight, 200.0f);
	EXPECT_EQ(s.minFloorCos, 0.75f);
	EXPECT_EQ(s.tt_barrierJump, 11);
	EXPECT_EQ(s.tt_startWalkOffLedge, 14);

	// Each round takes one key out of a full dictionary, which shows that none of them is
	// optional. In the last round both deletes name the same key, and the second has nothing left
	// to remove.
	for (const char *key : dictKeys) {
		SCOPED_TRACE(key);
		zxDict d = FullDict();
		d.Delete(key);
		d.Delete("tt_startWalkOffLedge"); // the last key: only the first missing one is named
		TestCommon().Reset();
		zxAASSettings t;
		EXPECT_THROW(t.FromDict("monster_thing", &d), zxException);
		ASSERT_FALSE(TestCommon().errors.empty());
		EXPECT_EQ(TestCommon().errors.back(), std::string("Missing '") + key + "' in entityDef 'monster_thing'");
		// The field is overwritten before the error is raised: after the exception it is empty and
		// no longer holds the default "aas48".
		if (std::string(key) == "fileExtension") {
			EXPECT_STREQ(t.fileExtension.c_str(), "");
		}
	}
}

TEST_F(AASSettings, BoundsFitTheFirstBoxBordersIncluded) {
	zxAASSettings s;
	// The second box encloses all the bounds in the table, so the rows expected to fail would pass
	// if ValidForBounds looked beyond the first box.
	s.numBoundingBoxes = 2;
	s.boundingBoxes[1] = zxBounds(zxVec3(-100, -100, -100), zxVec3(100, 100, 100));
	const struct {
		zxBounds bounds;
		bool valid;
	} cases[] = {
		{ zxBounds(zxVec3(-16, -16, 0), zxVec3(16, 16, 72)), true },
		{ zxBounds(zxVec3(-1, -1, 1), zxVec3(1, 1, 2)), true },
		{ zxBounds(zxVec3(-16.5f, -16, 0), zxVec3(16, 16, 72)), false },
		{ zxBounds(zxVec3(-16, -16, 0), zxVec3(16, 16, 72.5f)), false },
		{ zxBounds(zxVec3(-16, -16, -0.1f), zxVec3(16, 16, 72)), false },
		{ zxBounds(zxVec3(-16, -16, 0), zxVec3(16, 17, 72)), false },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(s.ValidForBounds(c.bounds), c.valid) << c.bounds[0].x << " " << c.bounds[1].z;
	}
}

TEST_F(AASSettings, EntityClassesMatterByTypeAndSize) {
	// ValidEntity is given just a class name, so these definitions must stay in place, with defs
	// in scope, until the last call below.
	TextEntityDefs defs("entityDef monster_small { \"use_aas\" \"AAS48\" \"size\" \"32 32 56\" }\n"
						"entityDef monster_boxed { \"use_aas\" \"aas48\" \"mins\" \"-8 -8 0\" \"maxs\" \"8 8 16\" }\n"
						"entityDef monster_other { \"use_aas\" \"aas96\" \"size\" \"8 8 8\" }\n"
						"entityDef monster_plain { \"size\" \"8 8 8\" }\n"
						"entityDef monster_point { \"use_aas\" \"aas48\" }\n"
						"entityDef monster_huge { \"use_aas\" \"aas48\" \"size\" \"32 32 80\" }\n"
						"entityDef monster_low { \"use_aas\" \"aas48\" \"mins\" \"-8 -8 -1\" }\n"
						"entityDef info_player_start { \"size\" \"8 8 8\" }\n");
	zxAASSettings s;
	const struct {
		const char *classname;
		bool flood;
		bool valid;
	} cases[] = {
		{ "monster_small", false, true },  // (-16 -16 0)-(16 16 56), extension case ignored
		{ "monster_boxed", false, true },
		{ "monster_other", false, false },
		{ "monster_plain", false, false },
		{ "monster_point", false, true },  // neither mins nor size: a point at the origin
		{ "nobody", false, false },
		{ "info_player_start", false, false },
		{ "info_player_start", true, true },
		{ "info_player_deathmatch", true, true },
		{ "func_teleporter", true, true },
		{ "Func_Teleporter", true, false },
		{ "nobody", true, false },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.classname);
		// With flooding from players on, player starts and teleporters count without a use_aas
		// key, and func_teleporter does so without a definition above. Those names must match in
		// case, unlike the extension, where "AAS48" is accepted.
		s.playerFlood = c.flood;
		EXPECT_EQ(s.ValidEntity(c.classname), c.valid);
	}

	// A size gives the box centred on the origin above the floor, borders exact.
	s.playerFlood = false;
	// The size 32 32 56 becomes (-16 -16 0)-(16 16 56) and fits this box with nothing to spare.
	// The two boxes after it are half a unit short, one at the top and one on a side.
	s.boundingBoxes[0] = zxBounds(zxVec3(-16, -16, 0), zxVec3(16, 16, 56));
	EXPECT_TRUE(s.ValidEntity("monster_small"));
	s.boundingBoxes[0] = zxBounds(zxVec3(-16, -16, 0), zxVec3(16, 16, 55.5f));
	// An entity of another type just gives false, but one that asks for this type and doesn't fit
	// is an error.
	EXPECT_THROW(s.ValidEntity("monster_small"), zxException);
	s.boundingBoxes[0] = zxBounds(zxVec3(-16, -15.5f, 0), zxVec3(16, 16, 56));
	EXPECT_THROW(s.ValidEntity("monster_small"), zxException);
	// Brings back the default box, (-16 -16 0)-(16 16 72). monster_huge is 80 high and sticks out
	// at the top; monster_low starts at -1, below the floor of the box.
	s = zxAASSettings();
	for (const char *big : { "monster_huge", "monster_low" }) {
		TestCommon().Reset();
		EXPECT_THROW(s.ValidEntity(big), zxException);
		ASSERT_FALSE(TestCommon().errors.empty());
		EXPECT_EQ(TestCommon().errors.back(), std::string(big) + " cannot use aas48\n");
	}
}

} // namespace

namespace {

// The pairs of each entity definition of a .def file, by name.
std::map<std::string, zxDict> EntityDefs(const char *path) {
	std::map<std::string, zxDict> defs;
	// Adjacent quoted strings would otherwise be joined into one token, so the key "type1" and its
	// value "aas48" would arrive as "type1aas48".
	zxLexer src(path, LEXFL_NOSTRINGCONCAT | LEXFL_ALLOWPATHNAMES, true);
	zxToken token;
	zxToken name;
	while (src.ReadToken(&token)) {
		EXPECT_EQ(token, "entityDef");
		src.ReadToken(&name);
		src.ExpectTokenString("{");
		// A name that occurs twice adds to the same dictionary, and a repeated key takes the later
		// value.
		zxDict &dict = defs[name.c_str()];
		zxToken key;
		zxToken value;
		// The brace is looked for only where a key is due, so keys and values must come in pairs
		// for the block to end at the right place.
		while (src.ReadToken(&key) && key != "}") {
			src.ReadToken(&value);
			dict.Set(key.c_str(), value.c_str());
		}
	}
	return defs;
}

TEST_F(AASSettings, TheShippedTypeHoldsTheDefaultsAndFloodsFromPlayers) {
	std::map<std::string, zxDict> defs = EntityDefs("../base/def/aas.def");
	// Must come before the lookups with [], which would quietly insert an empty dictionary for a
	// missing name.
	ASSERT_EQ(defs.count("aas_types"), 1u);
	EXPECT_EQ(defs["aas_types"].GetNumKeyVals(), 1);
	EXPECT_STREQ(defs["aas_types"].GetString("type1"), "aas48");
	ASSERT_EQ(defs.count("aas48"), 1u);
	// FromDict below throws if one of the 18 keys is missing, so an equal count also rules out
	// extra keys that nothing reads.
	EXPECT_EQ(defs["aas48"].GetNumKeyVals(), static_cast<int>(sizeof(dictKeys) / sizeof(dictKeys[0])));
	zxAASSettings shipped;
	ASSERT_TRUE(shipped.FromDict("aas48", &defs["aas48"]));
	zxAASSettings expected;
	// The one intended difference from the built-in defaults. If a default changes, the shipped
	// definition has to change with it or this comparison fails.
	expected.playerFlood = true;
	EXPECT_EQ(Written(shipped), Written(expected));
}

} // namespace
