/*
 * Runs map files through reading, writing and editing against a scoped test file system, using
 * fixture files and short inline texts. The main path is parse, inspect, write, parse again and
 * compare, so the writer is judged by what the reader makes of its output. Other tests cover the
 * worldspawn directives, the geometry checksum, error messages with their line, and the release of
 * pooled texts. Shared helpers compare whole maps and fetch a primitive after checking its type.
 * After each test the fixture checks that no file was left open.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tests/support/TestFileSystem.h"
#include "tests/support/TestHost.h"
#include "zxlib/Lexer.h"
#include "zxlib/MapFile.h"

namespace {

// The source root is joined directly to "tests/", so it must end in a separator. A file that can't
// be opened yields an empty string, not an error.
std::string Fixture(const char *name) {
	std::ifstream in(std::string(NORV_SOURCE_ROOT) + "tests/zxlib/fixtures/" + name, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

// Gives the float's bit pattern, used both to compare planes exactly, where 0 and -0 differ, and
// to build expected checksums by XOR.
unsigned int Bits(float f) {
	unsigned int u;
	memcpy(&u, &f, sizeof(u));
	return u;
}

class MapFileTest : public ::testing::Test {
protected:
	zxScopedTestFileSystem scoped;
	// Members are initialised in order of declaration, so this reference must stay below the
	// object it refers to.
	zxTestFileSystem &fs = scoped.fs;

	void SetUp() override { TestCommon().Reset(); }
	void TearDown() override {
		// Runs after tests whose parse threw as well, so the reader has to close its file on the
		// error path too.
		EXPECT_EQ(fs.openFiles, 0);
		TestCommon().Reset();
	}

	// Checks the type before the downcast. EXPECT is used because the ASSERT macros only work in
	// functions that return void.
	static const zxMapBrush *Brush(const zxMapFile &map, int e, int p) {
		const zxMapPrimitive *prim = map.GetEntity(e)->GetPrimitive(p);
		EXPECT_EQ(prim->GetType(), zxMapPrimitive::TYPE_BRUSH);
		return static_cast<const zxMapBrush *>(prim);
	}
	static const zxMapPatch *Patch(const zxMapFile &map, int e, int p) {
		const zxMapPrimitive *prim = map.GetEntity(e)->GetPrimitive(p);
		EXPECT_EQ(prim->GetType(), zxMapPrimitive::TYPE_PATCH);
		return static_cast<const zxMapPatch *>(prim);
	}
};

// Pairs are compared by position, so their order counts as well as their texts. A failed ASSERT
// leaves only this helper; the caller carries on.
void ExpectSameDict(const zxDict &a, const zxDict &b, const std::string &where) {
	ASSERT_EQ(a.GetNumKeyVals(), b.GetNumKeyVals()) << where;
	for (int i = 0; i < a.GetNumKeyVals(); i++) {
		EXPECT_STREQ(a.GetKeyVal(i)->GetKey().c_str(), b.GetKeyVal(i)->GetKey().c_str()) << where;
		EXPECT_STREQ(a.GetKeyVal(i)->GetValue().c_str(), b.GetKeyVal(i)->GetValue().c_str()) << where;
	}
}

// Same entities, keys, brushes and patches, every number bit for bit.
void ExpectSameMap(const zxMapFile &a, const zxMapFile &b, bool sameCRC = true) {
	// The count checks here and further down are ASSERTs because the loops index both maps with
	// the first one's counts.
	ASSERT_EQ(a.GetNumEntities(), b.GetNumEntities());
	for (int e = 0; e < a.GetNumEntities(); e++) {
		const zxMapEntity *ea = a.GetEntity(e), *eb = b.GetEntity(e);
		const std::string where = "entity " + std::to_string(e);
		ExpectSameDict(ea->epairs, eb->epairs, where);
		ASSERT_EQ(ea->GetNumPrimitives(), eb->GetNumPrimitives()) << where;
		for (int p = 0; p < ea->GetNumPrimitives(); p++) {
			const zxMapPrimitive *pa = ea->GetPrimitive(p), *pb = eb->GetPrimitive(p);
			const std::string pwhere = where + " primitive " + std::to_string(p);
			// Stops on a mismatch, since the branch below casts both primitives according to the
			// type of the first.
			ASSERT_EQ(pa->GetType(), pb->GetType()) << pwhere;
			ExpectSameDict(pa->epairs, pb->epairs, pwhere);
			if (pa->GetType() == zxMapPrimitive::TYPE_BRUSH) {
				const zxMapBrush *ba = static_cast<const zxMapBrush *>(pa);
				const zxMapBrush *bb = static_cast<const zxMapBrush *>(pb);
				ASSERT_EQ(ba->GetNumSides(), bb->GetNumSides()) << pwhere;
				for (int s = 0; s < ba->GetNumSides(); s++) {
					const zxMapBrushSide *sa = ba->GetSide(s), *sb = bb->GetSide(s);
					EXPECT_STREQ(sa->GetMaterial(), sb->GetMaterial()) << pwhere;
					for (int k = 0; k < 4; k++) {
						// Comparing bits catches a plane number that changed from 0 to -0 or lost
						// its last digit when written as text.
						EXPECT_EQ(Bits(sa->GetPlane()[k]), Bits(sb->GetPlane()[k])) << pwhere << " side " << s;
					}
					zxVec3 ta[2], tb[2];
					sa->GetTextureMatrix(ta[0], ta[1]);
					sb->GetTextureMatrix(tb[0], tb[1]);
					EXPECT_TRUE(ta[0] == tb[0] && ta[1] == tb[1]) << pwhere << " side " << s;
				}
			} else {
				const zxMapPatch *ma = static_cast<const zxMapPatch *>(pa);
				const zxMapPatch *mb = static_cast<const zxMapPatch *>(pb);
				EXPECT_STREQ(ma->GetMaterial(), mb->GetMaterial()) << pwhere;
				ASSERT_EQ(ma->GetWidth(), mb->GetWidth()) << pwhere;
				ASSERT_EQ(ma->GetHeight(), mb->GetHeight()) << pwhere;
				EXPECT_EQ(ma->GetHorzSubdivisions(), mb->GetHorzSubdivisions()) << pwhere;
				EXPECT_EQ(ma->GetVertSubdivisions(), mb->GetVertSubdivisions()) << pwhere;
				EXPECT_EQ(ma->GetExplicitlySubdivided(), mb->GetExplicitlySubdivided()) << pwhere;
				for (int i = 0; i < ma->GetWidth() * ma->GetHeight(); i++) {
					EXPECT_TRUE((*ma)[i].xyz == (*mb)[i].xyz) << pwhere << " point " << i;
					EXPECT_TRUE((*ma)[i].st == (*mb)[i].st) << pwhere << " point " << i;
				}
			}
		}
	}
	if (sameCRC) {
		EXPECT_EQ(a.GetGeometryCRC(), b.GetGeometryCRC());
	}
}

} // namespace

TEST_F(MapFileTest, ReadsTheCurrentForms) {
	// The last argument is the file's time, which GetFileTime must hand back after the parse.
	fs.AddFile("maps/new.map", Fixture("newforms.map"), 1000);
	zxMapFile map;
	ASSERT_TRUE(map.Parse("maps/new.map"));
	// The stored name drops the extension.
	EXPECT_STREQ(map.GetName(), "maps/new");
	EXPECT_EQ(map.GetFileTime(), 1000);
	EXPECT_TRUE(map.HasPrimitiveData());
	ASSERT_EQ(map.GetNumEntities(), 3);

	const zxMapEntity *world = map.GetEntity(0);
	EXPECT_STREQ(world->epairs.GetString("message"), "say \"hello\""); // a single-quoted value
	ASSERT_EQ(world->GetNumPrimitives(), 2);

	const zxMapBrush *brush = Brush(map, 0, 0);
	EXPECT_STREQ(brush->epairs.GetString("brushkey"), "brush value");
	ASSERT_EQ(brush->GetNumSides(), 3);
	EXPECT_TRUE(brush->GetSide(0)->GetPlane() == zxPlane(0, 0, 1, -64));
	EXPECT_STREQ(brush->GetSide(0)->GetMaterial(), "textures/base/floor");
	zxVec3 row0, row1;
	brush->GetSide(1)->GetTextureMatrix(row0, row1);
	EXPECT_TRUE(row0 == zxVec3(0.0625f, 0, 0.5f));
	EXPECT_TRUE(row1 == zxVec3(0, 0.0625f, -0.25f));
	EXPECT_STREQ(brush->GetSide(2)->GetMaterial(), "textures/base/wall"); // no trailing numbers

	// the world's own "origin" never moves its primitives
	const zxMapPatch *curve = Patch(map, 0, 1);
	EXPECT_STREQ(curve->GetMaterial(), "textures/base/curve");
	ASSERT_EQ(curve->GetWidth(), 3);
	ASSERT_EQ(curve->GetHeight(), 3);
	EXPECT_FALSE(curve->GetExplicitlySubdivided());
	// control point (row r, column c) is element r * width + c; the file lists columns
	EXPECT_TRUE((*curve)[0 * 3 + 1].xyz == zxVec3(32, 0, 8));
	// Row 1, column 2 of a patch three wide is element 1 * 3 + 2 = 5. Swapping rows and columns
	// would give element 7, so an off-diagonal point tells the two orders apart.
	EXPECT_TRUE((*curve)[1 * 3 + 2].xyz == zxVec3(64, 64, 0));
	EXPECT_TRUE((*curve)[1 * 3 + 1].st == zxVec2(0.5f, 1));

	// other entities' patches are stored relative to their origin; brushDef3 planes as read
	const zxMapEntity *door = map.GetEntity(1);
	EXPECT_TRUE(Brush(map, 1, 0)->GetSide(0)->GetPlane() == zxPlane(-1, 0, 0, -8));
	const zxMapPatch *pipe = Patch(map, 1, 1);
	EXPECT_TRUE(pipe->GetExplicitlySubdivided());
	EXPECT_EQ(pipe->GetHorzSubdivisions(), 4);
	EXPECT_EQ(pipe->GetVertSubdivisions(), 6);
	// The file has this point at (64, 0, -32), which is also the door's origin, so the stored
	// point is zero. Writing adds the origin back, as the round-trip test checks.
	EXPECT_TRUE((*pipe)[0].xyz == zxVec3(0, 0, 0));
	EXPECT_TRUE((*pipe)[2 * 3 + 1].xyz == zxVec3(8, 16, 8));
	EXPECT_STREQ(pipe->epairs.GetString("patchkey"), "patch value");
	EXPECT_STREQ(pipe->epairs.GetString("smooth"), "1");
	EXPECT_STREQ(door->epairs.GetString("name"), "door1");

	// Names are matched without regard to case: the entity is called "door1".
	EXPECT_EQ(map.FindEntity("DOOR1"), door);
	EXPECT_EQ(map.FindEntity("nobody"), nullptr);
	EXPECT_EQ(map.GetEntity(2)->GetNumPrimitives(), 0);
	// None of the current forms may cause a warning.
	EXPECT_TRUE(TestCommon().warnings.empty());
}

TEST_F(MapFileTest, ReadsTheOlderFormsWithMaterialFolders) {
	fs.AddFile("maps/old.map", Fixture("oldforms.map"));
	zxMapFile map;
	// The path is given without an extension here; the reader still finds the .map file.
	ASSERT_TRUE(map.Parse("maps/old"));
	ASSERT_EQ(map.GetNumEntities(), 2);

	// the oldest brush form: three points, a material and five numbers per side
	const zxMapBrush *w7 = Brush(map, 0, 0);
	ASSERT_EQ(w7->GetNumSides(), 2);
	EXPECT_STREQ(w7->GetSide(0)->GetMaterial(), "textures/base/floor");
	// A plane holds a normal and a distance with normal * point + d = 0. Here -z + 64 = 0, so the
	// side lies at z = 64 and faces down; the next one lies at z = 0 and faces up.
	EXPECT_TRUE(w7->GetSide(0)->GetPlane() == zxPlane(0, 0, -1, 64));
	EXPECT_TRUE(w7->GetSide(1)->GetPlane() == zxPlane(0, 0, 1, 0));
	zxVec3 row0, row1;
	w7->GetSide(1)->GetTextureMatrix(row0, row1);
	// The oldest form gets a scale of 1/32, so 32 map units cover one texture unit.
	EXPECT_TRUE(row0 == zxVec3(0.03125f, 0, 0));
	EXPECT_TRUE(row1 == zxVec3(0, 0.03125f, 0));

	const zxMapPatch *curve = Patch(map, 0, 1);
	EXPECT_STREQ(curve->GetMaterial(), "textures/base/curve");
	EXPECT_EQ(curve->GetWidth(), 3);
	EXPECT_EQ(curve->GetHeight(), 1);

	// three-point sides lose the origin given before them; a later "origin" moves nothing back
	const zxMapBrush *plat = Brush(map, 1, 0);
	EXPECT_STREQ(plat->GetSide(0)->GetMaterial(), "textures/base/plat");
	EXPECT_TRUE(plat->GetSide(0)->GetPlane() == zxPlane(0, 0, -1, 32));
	plat->GetSide(0)->GetTextureMatrix(row0, row1);
	EXPECT_TRUE(row0 == zxVec3(0.5f, 0, 0));
	const zxMapBrush *plat2 = Brush(map, 1, 1);
	EXPECT_TRUE(plat2->GetSide(0)->GetPlane() == zxPlane(0, 0, -1, -36));
	EXPECT_STREQ(map.GetEntity(1)->epairs.GetString("origin"), "100 100 100");

	// a version line of 2 keeps materials as written
	fs.AddFile("maps/v2.map", "Version 2\n{\n{\n( 0 0 0 ) ( 0 64 0 ) ( 64 0 0 ) base/ceil 0 0 0 0.5 0.5\n}\n"
							  "{\npatchDef2\n{\nbase/p\n( 1 1 0 0 0 )\n(\n( ( 0 0 0 0 0 ) )\n)\n}\n}\n}\n");
	// Parsing again into the same object replaces the earlier entities, so index 0 now means the
	// new file's first entity.
	ASSERT_TRUE(map.Parse("maps/v2.map"));
	EXPECT_STREQ(Brush(map, 0, 0)->GetSide(0)->GetMaterial(), "textures/base/ceil"); // oldest form always
	EXPECT_STREQ(Patch(map, 0, 1)->GetMaterial(), "base/p");
}

TEST_F(MapFileTest, WritesWhatItReadAndReadsItBack) {
	const char *fixtures[] = { "newforms.map", "oldforms.map", "directives.map" };
	for (const char *name : fixtures) {
		SCOPED_TRACE(name);
		fs.AddFile(std::string("maps/") + name, Fixture(name));
		zxMapFile map;
		ASSERT_TRUE(map.Parse((std::string("maps/") + name).c_str()));
		// The path already ends in .map and the extension is passed as well; the file still comes
		// out with a single one, as the printed message below confirms.
		ASSERT_TRUE(map.Write((std::string("out/") + name).c_str(), "map"));
		zxMapFile back;
		ASSERT_TRUE(back.Parse((std::string("out/") + name).c_str()));
		// the directives change geometry after the first checksum was taken
		ExpectSameMap(map, back, strcmp(name, "directives.map") != 0);
		// and once more: the written form is a fixed point
		ASSERT_TRUE(back.Write((std::string("again/") + name).c_str(), "map"));
		// Compares the two written files byte for byte, which also catches differences the reader
		// would forgive, such as spacing.
		EXPECT_EQ(fs.DiskFile(std::string("again/") + name), fs.DiskFile(std::string("out/") + name));
	}
	EXPECT_NE(TestCommon().printed.find("writing out/newforms.map...\n"), std::string::npos);

	const std::string text = fs.DiskFile("out/newforms.map");
	const std::string head = "Version 2\n// entity 0\n{\n\"classname\" \"worldspawn\"\n";
	EXPECT_EQ(text.compare(0, head.size(), head), 0) << text;
	// A value that contains double quotes is written between single quotes, so the reader gets it
	// back unchanged.
	EXPECT_NE(text.find("\"message\" 'say \"hello\"'\n"), std::string::npos);
	EXPECT_NE(text.find("// primitive 0\n{\n brushDef3\n {\n  \"brushkey\" \"brush value\"\n"
						"  ( 0 0 1 -64 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/base/floor\" 0 0 0\n"),
			  std::string::npos);
	// the world's patch is not moved by the world's origin
	EXPECT_NE(text.find("   (  ( 0 0 0 0 0 ) ( 0 64 0 0 1 ) ( 0 128 0 0 2 ) )\n"), std::string::npos);
	// the door's patch goes back to where the file had it, with its keys
	EXPECT_NE(text.find("  \"textures/door/pipe\"\n  ( 3 3 4 6 0 0 0 )\n  (\n"
						"   (  ( 64 0 -32 0 0 ) ( 64 8 -32 0 0.5 ) ( 64 16 -32 0 1 ) )\n"),
			  std::string::npos);
	// The patch's own keys are written after its control points and before its closing brace, and
	// the reader accepts them there.
	EXPECT_NE(text.find("  )\n  \"patchkey\" \"patch value\"\n  \"smooth\" \"1\"\n }\n}\n"), std::string::npos);

	// older forms come out as brushDef3 with their prefixed materials
	const std::string old = fs.DiskFile("out/oldforms.map");
	// A side read from three points is written as its plane, with the same four numbers the
	// reading test expects.
	EXPECT_NE(old.find("  ( 0 0 -1 64 ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"textures/base/floor\" 0 0 0\n"),
			  std::string::npos);
}

TEST_F(MapFileTest, BuiltMapsSurviveWriting) {
	zxMapFile map;
	// The side goes to its brush, the primitives to the entity and the entity to the map. Nothing
	// here deletes them, as each is handed to its holder with an Add call.
	zxMapEntity *ent = new zxMapEntity();
	ent->epairs.Set("classname", "worldspawn");
	ent->epairs.Set("key \"quoted\"", "back\\slash and \"quotes\"");
	// An apostrophe alone is no trouble inside double quotes. Only a value that has both kinds of
	// quote must be changed.
	ent->epairs.Set("apostrophe", "it's");
	ent->epairs.Set("long", std::string(6000, 'x').c_str());
	// both quote kinds and a line break cannot be written as they are; the file still reads
	ent->epairs.Set("both", "a \"b\" 'c'\nd");
	zxMapBrush *brush = new zxMapBrush();
	zxMapBrushSide *side = new zxMapBrushSide();
	// a whole number past the 32-bit range keeps a decimal point, or it would read back wrapped
	side->SetPlane(zxPlane(0, 0, 1, -6e9f));
	side->SetMaterial("textures/\"odd\"");
	brush->AddSide(side);
	brush->epairs.Set("brush \"k\"", "v");
	ent->AddPrimitive(brush);
	zxMapBrush *bare = new zxMapBrush(); // keys and no sides
	bare->epairs.Set("only", "keys");
	ent->AddPrimitive(bare);
	zxMapPatch *patch = new zxMapPatch(1, 1);
	// The size has to be set before the control point is filled in; one by one gives the single
	// element 0.
	patch->SetSize(1, 1);
	(*patch)[0].xyz = zxVec3(1, 2, 3);
	(*patch)[0].st = zxVec2(0, 0);
	patch->epairs.Set("patch", "\"x\"");
	ent->AddPrimitive(patch);
	// AddEntity returns the new entity's index, 0 in an empty map.
	EXPECT_EQ(map.AddEntity(ent), 0);

	ASSERT_TRUE(map.Write("out/quotes", "map"));
	zxMapFile back;
	ASSERT_TRUE(back.Parse("out/quotes.map"));
	ASSERT_EQ(back.GetNumEntities(), 1);
	const zxDict &epairs = back.GetEntity(0)->epairs;
	EXPECT_STREQ(epairs.GetString("key \"quoted\""), "back\\slash and \"quotes\"");
	EXPECT_STREQ(epairs.GetString("apostrophe"), "it's");
	EXPECT_EQ(std::string(epairs.GetString("long")), std::string(6000, 'x'));
	// Double quotes became single ones and the line break became a space, so the text fits between
	// double quotes on one line. The change is lossy but leaves the rest of the file readable.
	EXPECT_STREQ(epairs.GetString("both"), "a 'b' 'c' d");
	ASSERT_EQ(back.GetEntity(0)->GetNumPrimitives(), 3);
	EXPECT_STREQ(Brush(back, 0, 0)->GetSide(0)->GetMaterial(), "textures/\"odd\"");
	// Exact equality is fair: floats of this size are 512 apart and six thousand million is a
	// multiple of 512, so the written digits name the same float.
	EXPECT_EQ(Brush(back, 0, 0)->GetSide(0)->GetPlane().d, -6e9f);
	EXPECT_NE(fs.DiskFile("out/quotes.map").find("( 0 0 1 -6000000000.0 ) ( ( 0 0 0 ) ( 0 0 0 ) ) 'textures/\"odd\"' 0 0 0\n"),
			  std::string::npos);
	EXPECT_STREQ(Brush(back, 0, 0)->epairs.GetString("brush \"k\""), "v");
	// A brush that has keys but no sides must still be written as a brush, or the primitives
	// behind it would move to other indexes.
	EXPECT_EQ(Brush(back, 0, 1)->GetNumSides(), 0);
	EXPECT_STREQ(Brush(back, 0, 1)->epairs.GetString("only"), "keys");
	EXPECT_STREQ(Patch(back, 0, 2)->epairs.GetString("patch"), "\"x\"");
	// The first map was built by hand and not parsed, so the expected checksum is asked of its
	// only entity. The map read back must report the same value.
	EXPECT_EQ(back.GetGeometryCRC(), map.GetEntity(0)->GetGeometryCRC());
}

TEST_F(MapFileTest, PrefersTheRegionFile) {
	fs.AddFile("maps/r.map", "{\n\"classname\" \"worldspawn\"\n\"from\" \"map\"\n}\n", 10);
	fs.AddFile("maps/r.reg", "{\n\"classname\" \"worldspawn\"\n\"from\" \"region\"\n}\n", 20);
	zxMapFile map;
	// With both files present the .reg file wins, although the caller named the .map file. The
	// times 10 and 20 show which of them was read.
	ASSERT_TRUE(map.Parse("maps/r.map"));
	EXPECT_STREQ(map.GetEntity(0)->epairs.GetString("from"), "region");
	EXPECT_STREQ(map.GetName(), "maps/r");
	EXPECT_EQ(map.GetFileTime(), 20);
	EXPECT_FALSE(map.NeedsReload());

	// The second argument makes the reader pass over the region file and take the map itself.
	ASSERT_TRUE(map.Parse("maps/r.map", true));
	EXPECT_STREQ(map.GetEntity(0)->epairs.GetString("from"), "map");
	EXPECT_STREQ(map.GetName(), "maps/r");
	EXPECT_FALSE(map.NeedsReload());
	// The file's time goes from 10 to 11, which is enough for NeedsReload to report a change.
	fs.AddFile("maps/r.map", "{\n}\n", 11); // changed on disk
	EXPECT_TRUE(map.NeedsReload());

	// nothing found: false, and the entities read before stay
	EXPECT_FALSE(map.Parse("maps/none.map"));
	// The one entity left comes from the last successful parse, so a failed lookup must happen
	// before the old entities are dropped.
	EXPECT_EQ(map.GetNumEntities(), 1);

	zxMapFile fresh;
	// A map that was never read always asks for a reload, and its other getters answer with empty
	// values.
	EXPECT_TRUE(fresh.NeedsReload());
	EXPECT_EQ(fresh.GetNumEntities(), 0);
	EXPECT_EQ(fresh.GetGeometryCRC(), 0u);
	EXPECT_FALSE(fresh.HasPrimitiveData());

	// an operating-system path
	const std::string osPath = fs.AddDiskFile("os/x.map", "Version 2\n{\n\"a\" \"b\"\n}\n");
	// The last argument says that the path belongs to the operating system and isn't to be looked
	// up as a game path.
	ASSERT_TRUE(fresh.Parse(osPath.c_str(), false, true));
	EXPECT_STREQ(fresh.GetEntity(0)->epairs.GetString("a"), "b");
}

TEST_F(MapFileTest, KeyValueLines) {
	// Covers a key with no value on its line, blanks around a value, words without quotes, single
	// quotes and a third token on a line.
	fs.AddFile("kv.map", "{\n\"alone\"\n\"next\" \"  padded  \"\nbare word\n'lit' 'x'\n\"classname\" \"a\" \"extra\"\n}\n");
	zxMapFile map;
	ASSERT_TRUE(map.Parse("kv.map"));
	const zxDict &epairs = map.GetEntity(0)->epairs;
	EXPECT_TRUE(epairs.FindKey("alone") != nullptr);
	// The default "missing" would come back if the key weren't stored, so an empty result shows
	// that it is there with an empty value. It also didn't take "next" from the following line.
	EXPECT_STREQ(epairs.GetString("alone", "missing"), "");
	EXPECT_STREQ(epairs.GetString("next"), "  padded"); // trailing blanks go, leading stay
	EXPECT_STREQ(epairs.GetString("bare"), "word");
	EXPECT_STREQ(epairs.GetString("lit"), "x");
	// the third token on a line starts the next pair
	EXPECT_STREQ(epairs.GetString("extra", "missing"), "");

	// Quoted braces are keys, not the entity's end: written and read back they stay keys.
	fs.AddFile("braces.map", "{\n\"classname\" \"worldspawn\"\n\"} \" \"a\"\n\"{\" \"b\"\n\"light\" \"300\"\n}\n");
	ASSERT_TRUE(map.Parse("braces.map"));
	ASSERT_TRUE(map.Write("out/braces", "map"));
	zxMapFile braces;
	ASSERT_TRUE(braces.Parse("out/braces.map"));
	ASSERT_EQ(braces.GetNumEntities(), 1);
	// The key was "} " in the file; its trailing blank goes, leaving text equal to a closing
	// brace. Only the quotes tell the two apart when the written file is read.
	EXPECT_STREQ(braces.GetEntity(0)->epairs.GetString("}"), "a");
	EXPECT_STREQ(braces.GetEntity(0)->epairs.GetString("{"), "b");
	EXPECT_STREQ(braces.GetEntity(0)->epairs.GetString("light"), "300");

	fs.AddFile("empty.map", "");
	// An empty file is a valid map with no entities: the parse succeeds and the entities of the
	// previous file are gone.
	ASSERT_TRUE(map.Parse("empty.map"));
	EXPECT_EQ(map.GetNumEntities(), 0);
	EXPECT_EQ(map.GetGeometryCRC(), 0u);
	EXPECT_TRUE(map.HasPrimitiveData());
}

TEST_F(MapFileTest, WorldspawnDirectives) {
	fs.AddFile("d.map", Fixture("directives.map"));
	zxMapFile map;
	ASSERT_TRUE(map.Parse("d.map"));

	// removeEntities ran for both keys; the first entity, of the named class too, stays
	ASSERT_EQ(map.GetNumEntities(), 5);
	const zxMapEntity *world = map.GetEntity(0);
	EXPECT_STREQ(world->epairs.GetString("classname"), "worldspawn");
	EXPECT_STREQ(map.GetEntity(1)->epairs.GetString("classname"), "func_group");
	EXPECT_STREQ(map.GetEntity(2)->epairs.GetString("classname"), "light");

	// the later directives still ran: names by index after removal
	EXPECT_STREQ(map.GetEntity(1)->epairs.GetString("name"), "func_group1");
	EXPECT_STREQ(map.GetEntity(2)->epairs.GetString("name"), "light2");
	// An entity that already has a name keeps it.
	EXPECT_STREQ(map.GetEntity(3)->epairs.GetString("name"), "kept");
	EXPECT_STREQ(map.GetEntity(4)->epairs.GetString("name"), "forcedName4");

	// func_group primitives moved behind the world's own, the group keeps its keys
	EXPECT_EQ(map.GetEntity(1)->GetNumPrimitives(), 0);
	EXPECT_STREQ(map.GetEntity(1)->epairs.GetString("note"), "grouped");
	ASSERT_EQ(world->GetNumPrimitives(), 3);
	// Order matters here: the world's own brush stays first and the group's primitives are
	// appended, so existing primitive indexes of the world don't shift.
	EXPECT_EQ(Brush(map, 0, 0)->GetSide(0)->GetPlane(), zxPlane(0, 0, 1, 0));
	EXPECT_EQ(Brush(map, 0, 1)->GetSide(0)->GetPlane(), zxPlane(1, 0, 0, 0));
	EXPECT_EQ(world->GetPrimitive(2)->GetType(), zxMapPrimitive::TYPE_PATCH);

	// overrideMaterial reached every brush side and patch
	EXPECT_STREQ(Brush(map, 0, 0)->GetSide(0)->GetMaterial(), "textures/common/caulk");
	EXPECT_STREQ(Brush(map, 0, 1)->GetSide(0)->GetMaterial(), "textures/common/caulk");
	EXPECT_STREQ(Patch(map, 0, 2)->GetMaterial(), "textures/common/caulk");

	// the checksum was taken before: the same map without directives has the same one
	std::string plain = Fixture("directives.map");
	// Each text includes its line break, so the whole line is cut and the rest of the fixture
	// stays as it is.
	for (const char *key : { "\"removeEntities\" \"info_null\"\n", "\"removeEntities2\" \"worldspawn\"\n",
							 "\"overrideMaterial\" \"textures/common/caulk\"\n", "\"moveFuncGroups\" \"1\"\n" }) {
		const size_t at = plain.find(key);
		// If a directive is no longer in the fixture, the test stops here; erase would throw with
		// this position.
		ASSERT_NE(at, std::string::npos);
		plain.erase(at, strlen(key));
	}
	fs.AddFile("plain.map", plain);
	zxMapFile reference;
	ASSERT_TRUE(reference.Parse("plain.map"));
	EXPECT_EQ(reference.GetNumEntities(), 7);
	EXPECT_EQ(map.GetGeometryCRC(), reference.GetGeometryCRC());
}

TEST_F(MapFileTest, GeometryChecksum) {
	// one side: the bits of a, b, c, d and the material's characters, shifted by position
	fs.AddFile("one.map", "Version 2\n{\n{\nbrushDef3\n{\n( 1 0 0 -64 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"ab\"\n}\n}\n}\n");
	zxMapFile one;
	ASSERT_TRUE(one.Parse("one.map"));
	// Character i is shifted left by i before the XOR: 0x61 ^ (0x62 << 1) = 0xA5. The plane bits
	// 0x3F800000 and 0xC2800000 give 0xFD000000, so the checksum is 0xFD0000A5.
	const unsigned int side = Bits(1.0f) ^ Bits(0.0f) ^ Bits(0.0f) ^ Bits(-64.0f) ^ ('a' ^ ('b' << 1));
	EXPECT_EQ(one.GetGeometryCRC(), side);

	// characters above 127 count as negative
	zxMapBrushSide s;
	s.SetMaterial("\xe9");
	zxMapBrush high;
	high.AddSide(new zxMapBrushSide(s));
	// As a signed character 0xE9 is -23, which widens to 0xFFFFFFE9. The side's plane was never
	// set and adds nothing to the result.
	EXPECT_EQ(high.GetGeometryCRC(), 0xffffffe9u ^ 0u);

	// a patch: subdivisions and positions; texture coordinates, keys and origins do not count
	fs.AddFile("p.map", "Version 2\n{\n\"k\" \"v\"\n{\npatchDef3\n{\n\"m\"\n( 1 3 3 5 0 0 0 )\n(\n"
						"( ( 1 2 4 7 7 ) ( 8 16 32 9 9 ) ( 0 0 0 0 0 ) )\n)\n}\n}\n}\n");
	zxMapFile p;
	ASSERT_TRUE(p.Parse("p.map"));
	// The material's one character is at position 0 and so isn't shifted. The all-zero third point
	// adds nothing.
	const unsigned int patch = 3u ^ 5u ^ Bits(1) ^ Bits(2) ^ Bits(4) ^ Bits(8) ^ Bits(16) ^ Bits(32) ^ 'm';
	EXPECT_EQ(p.GetGeometryCRC(), patch);
	fs.AddFile("p2.map", "Version 2\n{\n\"origin\" \"0 0 0\"\n{\npatchDef3\n{\n\"m\"\n( 1 3 3 5 0 0 0 )\n(\n"
						 "( ( 0 0 0 0 0 ) ( 8 16 32 0 0 ) ( 1 2 4 1 1 ) )\n)\n}\n}\n}\n");
	ASSERT_TRUE(p.Parse("p2.map"));
	// XOR ignores order, so the same points listed backwards give the same checksum. The texture
	// coordinates also differ between the two files, and that doesn't show.
	EXPECT_EQ(p.GetGeometryCRC(), patch);
}

TEST_F(MapFileTest, MalformedMapsEndTheOperationWithFileAndLine) {
	struct Case {
		const char *text;
		const char *message;
	};
	// Each text breaks off or goes wrong at one place, and its message is looked up inside the
	// full error. Entries that include the file and line also fix where the error is reported.
	const Case cases[] = {
		{ "junk", "file bad.map, line 1: zxMapEntity::Parse: { not found, found junk" },
		{ "{\n\"classname\" \"x\"\n", "zxMapEntity::Parse: EOF without closing brace" },
		{ "{\n{", "zxMapEntity::Parse: unexpected EOF" },
		{ "{\n{\nbrushDef3\n{\nfoo \"v\"\n", "file bad.map, line 5: zxMapBrush::Parse: unexpected foo, expected ( or epair key string" },
		{ "{\n{\nbrushDef3\n{\n\"k\"\n( 0 0 1 0 )", "zxMapBrush::Parse: expected epair value string not found" },
		{ "{\n{\nbrushDef3\n{\n( 0 0 1 0 ) ( ( 1 0 0 ) ( 0 1 0 ) )\n}\n}\n}", "zxMapBrush::Parse: unable to read brush side material" },
		{ "{\n{\nbrushDef3\n{\n( 0 0 1 0 ) ( ( 1 0 0 ) ( 0 1 0 ) ) m\n", "zxMapBrush::Parse: unexpected EOF" },
		{ "{\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 )\n}\n}", "zxMapBrush::ParseW7: unable to read brush side material" },
		{ "{\n{\npatchDef2\n{\nm\n( 3 3 0 0 )\n", "expected float value, found ')'" },
		{ "{\n{\npatchDef2\n{\nm\n( 3 1 0 0 0 )\n( ( ( 0 0 0 0 0 ) ) )", "expected '(' but found ')'" },
		// the size decides the allocation: out of range it is a parse error with the line
		{ "{\n{\npatchDef2\n{\nm\n( 100000 3 0 0 0 )\n(\n", "file bad.map, line 6: zxMapPatch::Parse: bad size" },
		{ "{\n{\npatchDef2\n{\nm\n( 3 1e30 0 0 0 )\n", "file bad.map, line 6: zxMapPatch::Parse: bad size" },
		{ "{\n{\npatchDef3\n{\nm\n( 1025 1 0 0 0 0 0 )\n", "file bad.map, line 6: zxMapPatch::Parse: bad size" },
		{ "{\n{\npatchDef2\n{\nm\n( 0 3 0 0 0 )\n", "file bad.map, line 6: zxMapPatch::Parse: bad size" },
		{ "{\n{\npatchDef2\n{\nm\n( 3 0.5 0 0 0 )\n", "file bad.map, line 6: zxMapPatch::Parse: bad size" },
		{ "{\n{\npatchDef2\n{\nm\n( -3 3 0 0 0 )\n", "file bad.map, line 6: zxMapPatch::Parse: bad size" },
		// even sizes cannot be tessellated
		{ "{\n{\npatchDef2\n{\nm\n( 3 2 0 0 0 )\n", "file bad.map, line 6: zxMapPatch::Parse: bad size (patch height is even)" },
		{ "{\n{\npatchDef3\n{\nm\n( 4 3 1 1 0 0 0 )\n", "file bad.map, line 6: zxMapPatch::Parse: bad size (patch width is even)" },
	};
	for (const Case &c : cases) {
		fs.AddFile("bad.map", c.text);
		// A new map for each case keeps a failed parse from affecting the next one.
		zxMapFile map;
		try {
			map.Parse("bad.map");
			// Records the failure and goes on, so one run shows every text that was wrongly
			// accepted.
			ADD_FAILURE() << "no error for " << c.text;
		} catch (const zxException &e) {
			EXPECT_NE(std::string(e.error).find(c.message), std::string::npos) << e.error << "\nfor " << c.text;
			// The prefix is 19 characters long. Checking it for each case covers the entries whose
			// expected message leaves out the file and line.
			EXPECT_EQ(std::string(e.error).compare(0, 19, "file bad.map, line "), 0) << e.error;
		}
	}

	// the largest patch still reads
	std::string big = "Version 2\n{\n{\npatchDef2\n{\nm\n( 1 1023 0 0 0 )\n(\n(";
	// Width 1 and height 1023 mean a single column of 1023 points inside one pair of brackets.
	// 1023 is odd, as the parser demands, while 1025 is refused above.
	for (int i = 0; i < 1023; i++) {
		big += " ( 0 0 0 0 0 )";
	}
	big += " )\n)\n}\n}\n}\n";
	fs.AddFile("big.map", big);
	zxMapFile map;
	ASSERT_TRUE(map.Parse("big.map"));
	EXPECT_EQ(Patch(map, 0, 0)->GetHeight(), 1023);
}

TEST_F(MapFileTest, ReadersReturnNullWhenErrorsReturn) {
	const char *texts[] = {
		"{\n{\npatchDef2\n{\nm\n( 100000 3 0 0 0 )\n}\n}\n}",
		"{\n{\nbrushDef3\n{\n( 0 0 1 0 ) ( ( 1 0 0 ) ( 0 1 0 ) ) m\n( 0 0 1",
		"{\n{\npatchDef2\n{\nm\n( 3 1 0 0 0 )\n( ( 0 0 0 0 0 ) )",
		"{ \"a\" \"b\" ",
	};
	for (const char *text : texts) {
		// With LEXFL_NOERRORS set the lexer doesn't throw, so each reader must notice the failed
		// read itself and pass null up to the entity. Otherwise a half-read primitive would end up
		// in a map.
		zxLexer src(LEXFL_NOERRORS | LEXFL_NOWARNINGS | LEXFL_NOSTRINGCONCAT | LEXFL_NOSTRINGESCAPECHARS | LEXFL_ALLOWPATHNAMES);
		// The length leaves out the terminating zero, so the text ends exactly where it breaks
		// off.
		src.LoadMemory(text, static_cast<int>(strlen(text)), "quiet");
		EXPECT_EQ(zxMapEntity::Parse(src, true, 2), nullptr) << text;
	}
	EXPECT_TRUE(TestCommon().warnings.empty());

	// a patch with huge subdivision counts keeps the nearest int values
	fs.AddFile("sub.map", "Version 2\n{\n{\npatchDef3\n{\nm\n( 1 1 1e20 -1e20 0 0 0 )\n(\n( ( 0 0 0 0 0 ) )\n)\n}\n}\n}\n");
	zxMapFile map;
	ASSERT_TRUE(map.Parse("sub.map"));
	// A float of 1e20 doesn't fit an int, and a plain cast would be undefined behaviour. The
	// counts stop at the nearest limit, each keeping its sign.
	EXPECT_EQ(Patch(map, 0, 0)->GetHorzSubdivisions(), INT_MAX);
	EXPECT_EQ(Patch(map, 0, 0)->GetVertSubdivisions(), INT_MIN);
}

TEST_F(MapFileTest, EditingEntities) {
	fs.AddFile("e.map", "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"light\"\n}\n{\n\"classname\" \"Light\"\n}\n"
						"{\n\"classname\" \"door\"\n{\nbrushDef3\n{\n( 0 0 1 0 ) ( ( 1 0 0 ) ( 0 1 0 ) ) m\n}\n}\n}\n");
	zxMapFile map;
	ASSERT_TRUE(map.Parse("e.map"));
	// The class is compared without regard to case, so "light" and "Light" both go. They are
	// neighbours, so a removal loop that steps on after deleting would skip the second.
	map.RemoveEntities("LIGHT");
	ASSERT_EQ(map.GetNumEntities(), 2);
	zxMapEntity *door = map.GetEntity(1);
	EXPECT_STREQ(door->epairs.GetString("classname"), "door");

	map.RemovePrimitiveData();
	EXPECT_FALSE(map.HasPrimitiveData());
	// Only the brushes and patches go; the entity itself stays, so the pointer is still good and
	// its keys can be read.
	EXPECT_EQ(door->GetNumPrimitives(), 0);
	EXPECT_STREQ(door->epairs.GetString("classname"), "door");

	// This takes the entity out of the map, and the pointer isn't used after this line.
	map.RemoveEntity(door);
	ASSERT_EQ(map.GetNumEntities(), 1);
	// Null matches no entity, so the call changes nothing.
	map.RemoveEntity(nullptr);
	EXPECT_EQ(map.GetNumEntities(), 1);
	map.RemoveEntities("worldspawn"); // asked directly, the first entity goes too
	EXPECT_EQ(map.GetNumEntities(), 0);

	EXPECT_EQ(map.AddEntity(new zxMapEntity()), 0);
	// The index returned is the entity's position at the end of the list, counted afresh after the
	// removals.
	EXPECT_EQ(map.AddEntity(new zxMapEntity()), 1);
	map.RemoveAllEntities();
	EXPECT_EQ(map.GetNumEntities(), 0);
}

TEST_F(MapFileTest, WriteFailureWarns) {
	zxMapFile map;
	// This path leads out of the test folder and can't be opened. Write reports that by its result
	// and a single warning and doesn't throw.
	EXPECT_FALSE(map.Write("../outside", "map"));
	ASSERT_EQ(TestCommon().warnings.size(), 1u);
	EXPECT_EQ(TestCommon().warnings[0], "Couldn't open ../outside.map\n");

	// an operating-system path
	const std::string osPath = fs.Folder() + "/direct.reg";
	// The last argument false makes the path an operating-system one. The map has no entities, so
	// the file holds the version line alone.
	ASSERT_TRUE(map.Write(osPath.c_str(), "reg", false));
	EXPECT_EQ(fs.DiskFile("direct.reg"), "Version 2\n");
}

TEST_F(MapFileTest, TextureVectors) {
	zxMapBrushSide side;
	side.SetPlane(zxPlane(0, 0, 1, 0));
	// Each row holds the factors for the S and T axes, then the offset.
	const zxVec3 mat[2] = { zxVec3(0.5f, 0.25f, 3), zxVec3(0, 2, -1) };
	side.SetTextureMatrix(mat);
	zxVec4 v[2];
	side.GetTextureVectors(v);
	// a floor: S runs along +y, T along +x
	EXPECT_NEAR(v[0].x, 0.25f, 1e-6f);
	// With S = (0, 1, 0) and T = (1, 0, 0), the first row gives 0.5 * S + 0.25 * T = (0.25, 0.5,
	// 0) and keeps its offset of 3. The second gives 2 * T = (2, 0, 0) with offset -1.
	EXPECT_NEAR(v[0].y, 0.5f, 1e-6f);
	EXPECT_NEAR(v[0].z, 0.0f, 1e-6f);
	EXPECT_NEAR(v[0].w, 3.0f, 1e-6f);
	EXPECT_NEAR(v[1].x, 2.0f, 1e-6f);
	EXPECT_NEAR(v[1].y, 0.0f, 1e-6f);
	EXPECT_NEAR(v[1].w, -1.0f, 1e-6f);

	// the side's origin (its entity's when read) shifts the offsets
	fs.AddFile("t.map", "{\n\"origin\" \"10 20 30\"\n{\n( 0 0 0 ) ( 0 64 0 ) ( 64 0 0 ) m 0 0 0 0 0\n}\n}\n");
	// The five zeros behind the material don't make the scale zero; the side still gets 1/32.
	zxMapFile map;
	ASSERT_TRUE(map.Parse("t.map"));
	Brush(map, 0, 0)->GetSide(0)->GetTextureVectors(v);
	// plane z = -30 faces up; S = (0, 1, 0) and T = (1, 0, 0) scaled by 1/32
	EXPECT_NEAR(v[0].w, 20 * 0.03125f, 1e-5f);
	// The offset grows by the origin measured along each scaled axis: S picks y, 20 / 32 = 0.625,
	// and T picks x, 10 / 32 = 0.3125.
	EXPECT_NEAR(v[1].w, 10 * 0.03125f, 1e-5f);
}

// A map's texts leave the pools when the map is freed, read again or emptied, whatever
// texts other dictionaries still hold, and the brush keys go with their entities.
TEST_F(MapFileTest, FreeingAMapReleasesItsTexts) {
	std::string text = "Version 2\n{\n\"classname\" \"worldspawn\"\n{\nbrushDef3\n{\n\"brush_key\" \"brush_free_value\"\n"
					   "( 0 0 1 0 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"m\" 0 0 0\n}\n}\n}\n";
	for (int i = 1; i <= 300; i++) {
		// Each light brings a name and an origin of its own, while the class text is shared by all
		// 300. The number in the name is also the entity's index, since the world comes first.
		text += va("{\n\"classname\" \"light\"\n\"name\" \"free_light_%d\"\n\"origin\" \"%d 0 0\"\n}\n", i, i);
	}
	fs.AddFile("many.map", text);
	zxDict held;
	held.Set("name", "free_light_7");
	// The starting counts are taken after the held dictionary is filled, so its texts belong to
	// the baseline and must outlast each map.
	const int keys = zxDict::globalKeys.Num();
	const int values = zxDict::globalValues.Num();

	const std::function<void(zxMapFile &)> frees[] = {
		[](zxMapFile &map) { map.RemoveAllEntities(); },
		[this](zxMapFile &map) {
			fs.AddFile("one.map", "{\n\"classname\" \"light\"\n}\n");
			// A failed ASSERT in here leaves only the lambda, and the loop body goes on to its own
			// checks.
			ASSERT_TRUE(map.Parse("one.map"));
		},
	};
	for (const auto &release : frees) {
		zxMapFile map;
		ASSERT_TRUE(map.Parse("many.map"));
		ASSERT_EQ(map.GetNumEntities(), 301);
		// Names and origins alone bring far more than 300 new values, so the pool did grow before
		// the release is measured.
		EXPECT_GT(zxDict::globalValues.Num(), values + 300);
		// The copy is made before the release, so it shares texts with an entity that is about to
		// disappear: "light", "free_light_5" and "5 0 0".
		zxDict copy = map.GetEntity(5)->epairs;
		release(map);
		// the copy keeps three texts, the one-entity map at most one
		EXPECT_LE(zxDict::globalValues.Num(), values + 3 + 1);
		// The keys of the copy are classname, name and origin, so at most three can remain above
		// the baseline.
		EXPECT_LE(zxDict::globalKeys.Num(), keys + 3);
		EXPECT_STREQ(copy.GetString("name"), "free_light_5");
		// This text was also used by light 7 of the freed map. It must stay in the pool as long as
		// another dictionary holds it.
		EXPECT_STREQ(held.GetString("name"), "free_light_7");
	}
	{
		// The inner block ends the map's life before the final counts, so this pass tests the
		// destructor with no explicit release.
		zxMapFile map;
		ASSERT_TRUE(map.Parse("many.map"));
	}
	// The copies and maps of the loop are gone as well, so the counts must return exactly to the
	// baseline; one leaked brush key or value would show.
	EXPECT_EQ(zxDict::globalValues.Num(), values);
	EXPECT_EQ(zxDict::globalKeys.Num(), keys);
}
