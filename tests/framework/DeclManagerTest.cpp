// The declaration manager over small declaration files in a scratch file system: cutting
// files into declarations, finds, defaults, purges, reloads, write-back into the source
// file, the checksum against an independent computation, text packing and the commands.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "renderer/Material.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/DeclEntityDef.h"
#include "framework/DeclTable.h"
#include "framework/File.h"
#include "framework/StandIns.h"
#include "tests/framework/support/DeclTestSupport.h"
#include "tests/framework/support/FrameworkTest.h"
#include "tests/support/StaticModels.h"
#include "zxlib/CmdArgs.h"
#include "zxlib/hashing/MD5.h"

namespace {

// The fixture does not start the declaration manager in a SetUp. A test calls Start with its own
// files, or leaves it out, as the test of fatal errors does to run without a file system.
class DeclTest : public zxFrameworkTest {
protected:
	// The new object is built before reset destroys the old one. A test that starts a second time
	// therefore calls decls.reset() first, or two running sets would overlap.
	void Start(const zxDeclFiles &files) { decls.reset(new zxRunningDecls(files)); }
	// The declarations go before the base class tears down what is beneath them. The two cvars are
	// put back here as well because a failed ASSERT leaves a test early, with its own settings
	// still in place.
	void TearDown() override {
		decls.reset();
		cvarSystem->SetCVarString("decl_warn_duplicates", "0");
		cvarSystem->SetCVarString("decl_show", "0");
		zxFrameworkTest::TearDown();
	}

	// Gives the manager's own record, which shows offsets, packed length and checksum. Callers use
	// the result without a null check, so the name must already exist.
	static zxDeclLocal *Record(declType_t type, const char *name) {
		return declManagerLocal.FindTypeWithoutParsing(type, name, false);
	}
	// The buffer holds one byte more than the text, for a terminating zero. The string is built
	// from the length and not up to the first zero, so a stray zero byte inside the text would
	// show in a comparison.
	static std::string Text(const zxDecl *decl) {
		std::vector<char> buffer(static_cast<size_t>(decl->GetTextLength()) + 1);
		decl->GetText(buffer.data());
		return std::string(buffer.data(), static_cast<size_t>(decl->GetTextLength()));
	}
	// Reads through the standard library instead of the engine's file system, in binary, so the
	// tests compare the exact bytes on disk. A file that can't be opened gives an empty string.
	std::string ReadBase(const std::string &relativePath) const {
		std::ifstream in(decls->fs.Root() + "/base/" + relativePath, std::ios::binary);
		std::stringstream ss;
		ss << in.rdbuf();
		return ss.str();
	}
	// Rewrites a file with a modification time one second later than before, so that a
	// reload sees it changed within the same second.
	void Rewrite(const std::string &relativePath, const std::string &contents) {
		const std::string path = decls->fs.Add(relativePath, contents);
		// The time is read after the write, so the two seconds are added to the new time. Even a
		// time stamp kept in whole seconds then differs from the earlier one.
		const auto t = std::filesystem::last_write_time(path);
		std::filesystem::last_write_time(path, t + std::chrono::seconds(2));
	}

	// Null until Start runs and again after a reset. Tests reach the scratch file system through
	// its fs member.
	std::unique_ptr<zxRunningDecls> decls;
};

const char *const tableFile = "// speed\n"
							  "table fast { { 0, 1 } }\n"
							  "table slow { clamp { 0, 1 } }\n";

TEST_F(DeclTest, StartUpCutsFilesByTypeNameAndBody) {
	Start({ { "materials/walls.mtr", "// leading comment\ntextures/one { { map a } { map b } }\n"
									 "material Textures/Two\n{\n}\n" },
			{ "materials/tables.mtr", tableFile } });
	EXPECT_NE(Printed().find("----- Initializing Decls -----\n"), std::string::npos);

	// An untyped declaration takes its folder's type; its text runs from the end of the
	// previous declaration, leading comment included, to its closing brace.
	const zxMaterial *one = declManager->FindMaterial("textures/one", false);
	ASSERT_NE(one, nullptr);
	EXPECT_EQ(one->GetState(), DS_PARSED);
	// One stage for each inner brace block.
	EXPECT_EQ(one->GetNumStages(), 2);
	EXPECT_EQ(Text(one), "// leading comment\ntextures/one { { map a } { map b } }");
	EXPECT_EQ(one->GetLineNum(), 1);
	EXPECT_STREQ(one->GetFileName(), "materials/walls.mtr");

	const zxDecl *two = declManager->FindType(DECL_MATERIAL, "textures/two", false);
	ASSERT_NE(two, nullptr);
	// The text keeps the spelling of the file, capitals included, although the find used lower
	// case. It starts with the line break left over after the previous closing brace, which is why
	// the line below is 2 and not 3.
	EXPECT_EQ(Text(two), "\nmaterial Textures/Two\n{\n}");
	EXPECT_EQ(two->GetLineNum(), 2);

	// A type keyword in a folder of another type wins.
	const zxDeclTable *fast = static_cast<const zxDeclTable *>(declManager->FindType(DECL_TABLE, "fast", false));
	ASSERT_NE(fast, nullptr);
	// A table counts one element more than the values it lists: { 0, 1 } gives 3.
	EXPECT_EQ(fast->NumElements(), 3);
	// The last argument is false, so the find can't create a default material and hide a wrongly
	// filed table.
	EXPECT_EQ(declManager->FindType(DECL_MATERIAL, "fast", false), nullptr);
}

TEST_F(DeclTest, FileFaultsWarnWithFileAndLineAndReadingGoesOn) {
	struct Case {
		const char *text;
		const char *warning;
	} cases[] = {
		{ "\n{ stray }\ntable ok { { 1 } }\n", "file test/a.txt, line 2: Missing decl name" },
		{ "table\n{ }\ntable ok { { 1 } }\n", "file test/a.txt, line 2: Missing decl name" },
		{ "oops\ntable ok { { 1 } }\n", "file test/a.txt, line 1: No type" },
		{ "table ok { { 1 } }\ntable", "file test/a.txt, line 2: Type without definition at end of file" },
		{ "table ok { { 1 } }\ntable late", "file test/a.txt, line 2: Type without definition at end of file" },
		{ "table bad ( ) table ok { { 1 } }\n", "file test/a.txt, line 1: Expecting '{' but found '('" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		// Starts with no files, so that the faulty one is read by the folder registration below
		// and its warnings come after Clear.
		Start({});
		decls->fs.Add("test/a.txt", c.text);
		Clear();
		// A folder without a type of its own: every declaration needs its keyword.
		declManager->RegisterDeclFolder("test", ".txt", DECL_MAX_TYPES);
		EXPECT_NE(Printed().find(c.warning), std::string::npos) << Printed();
		EXPECT_NE(declManager->FindType(DECL_TABLE, "ok", false), nullptr);
		decls.reset();
	}
}

TEST_F(DeclTest, DuplicatesAreIgnoredAndWarnedAboutOnlyWhenAsked) {
	// The two names differ in case alone, so they stand for the same declaration.
	const char *skins = "skin Foo { \"*\" \"first\" }\nskin foo { \"*\" \"second\" }\n";
	for (const char *warn : { "0", "1" }) {
		// Set before Start, because the files are read and duplicates noticed during start-up.
		cvarSystem->SetCVarString("decl_warn_duplicates", warn);
		Start({ { "skins/a.skin", skins } });
		const zxDecl *foo = declManager->FindType(DECL_SKIN, "FOO", false);
		ASSERT_NE(foo, nullptr);
		// The first definition wins, and the count of 1 below shows that the second one gets no
		// record of its own.
		EXPECT_EQ(Text(foo), "skin Foo { \"*\" \"first\" }");
		EXPECT_EQ(declManager->GetNumDecls(DECL_SKIN), 1);
		const bool warned =
			Printed().find("file skins/a.skin, line 2: skin 'foo' previously defined at skins/a.skin:1") !=
			std::string::npos;
		// Checked in both directions: the warning must appear with the cvar at 1 and be absent at
		// 0.
		EXPECT_EQ(warned, warn[0] == '1') << Printed();
		decls.reset();
		Clear();
	}
}

TEST_F(DeclTest, NamesAreCanonicalAndMissingDeclarationsDefaultOnlyWhenAsked) {
	Start({ { "materials/a.mtr", "textures/base/wall { { map x } }\n" } });
	char canonical[1024];
	// Backslashes become slashes, letters become lower case and the name ends at its first dot,
	// even one in a folder name: textures/a.b/c gives textures/a. Cutting at the last dot instead
	// would turn textu....000 into textu..., which a second pass would shorten again, and the
	// check in the loop would fail.
	const struct {
		const char *name;
		const char *canonical;
	} names[] = { { "Textures\\Base\\Wall.tga", "textures/base/wall" },
				  { "Models/Gun.LWO", "models/gun" },
				  { "textures/a.b/c", "textures/a" },
				  { "models/gun.v2.LWO", "models/gun" },
				  { "textu....000", "textu" },
				  { "textures/wall.", "textures/wall" },
				  { ".hidden", "" },
				  { "plain", "plain" } };
	for (const auto &n : names) {
		zxDeclManagerLocal::MakeNameCanonical(n.name, canonical, sizeof(canonical));
		EXPECT_STREQ(canonical, n.canonical) << n.name;
		// A canonical name is its own canonical name, so that a name written back (an
		// editor's save) finds the same declaration when it is read again.
		char again[1024];
		zxDeclManagerLocal::MakeNameCanonical(canonical, again, sizeof(again));
		EXPECT_STREQ(again, canonical) << n.name;
	}
	// A name longer than the buffer is cut, not refused: of 3000 letters, 1023 remain, and the
	// last of the 1024 bytes holds the terminating zero.
	const std::string longName(3000, 'A');
	zxDeclManagerLocal::MakeNameCanonical(longName.c_str(), canonical, sizeof(canonical));
	EXPECT_EQ(std::string(canonical), std::string(1023, 'a'));

	// The find makes its argument canonical itself, so a caller may pass a path with backslashes
	// and an extension.
	const zxMaterial *wall = declManager->FindMaterial("Textures\\Base\\Wall.tga", false);
	ASSERT_NE(wall, nullptr);
	EXPECT_STREQ(wall->GetName(), "textures/base/wall");

	// Taken before the failed find, to show that asking without a default adds no record. The same
	// number is used again below as the index of the default.
	const int before = declManager->GetNumDecls(DECL_MATERIAL);
	EXPECT_EQ(declManager->FindMaterial("textures/missing", false), nullptr);
	EXPECT_EQ(declManager->GetNumDecls(DECL_MATERIAL), before);

	const zxMaterial *missing = declManager->FindMaterial("textures/missing", true);
	ASSERT_NE(missing, nullptr);
	// A material's own default text (one stage of the image of its name) parses cleanly.
	EXPECT_EQ(missing->GetState(), DS_PARSED);
	EXPECT_STREQ(missing->GetFileName(), "<implicit file>");
	EXPECT_TRUE(missing->IsImplicit());
	EXPECT_EQ(missing->GetNumStages(), 1); // the implicit text's one stage
	EXPECT_STREQ(missing->ImageName(), "textures/missing");
	// A default is appended at the end of its type's list, so its index is the count from before
	// it was made. Existing indices don't move.
	EXPECT_EQ(missing->Index(), before);

	// A null name and an empty one share a single record under a fixed name, so the second find
	// gives the same pointer.
	const zxDecl *empty = declManager->FindType(DECL_TABLE, nullptr, true);
	ASSERT_NE(empty, nullptr);
	EXPECT_STREQ(empty->GetName(), "_emptyname");
	EXPECT_EQ(declManager->FindType(DECL_TABLE, "", true), empty);
}

TEST_F(DeclTest, ADefaultMadeBeforeItsFolderIsReadStaysDefault) {
	Start({});
	// The default effect shows the model "_default".
	testsupport::zxModelsWithoutRenderer models;
	// No file defines this effect yet, so the find creates an implicit record that holds the
	// default.
	const zxDecl *early = declManager->FindType(DECL_FX, "fx/early", true);
	EXPECT_EQ(early->GetState(), DS_DEFAULTED);
	decls->fs.Add("fx/a.fx", "fx fx/early { { sound s } }\n");
	declManager->RegisterDeclFolder("fx", ".fx", DECL_FX);
	// The name is already taken when the folder is read, so the file's definition does not replace
	// it. The pointer, the defaulted state and the implicit source all stay as they were.
	EXPECT_EQ(declManager->FindType(DECL_FX, "fx/early", true), early);
	EXPECT_EQ(early->GetState(), DS_DEFAULTED);
	EXPECT_TRUE(early->IsImplicit());
}

TEST_F(DeclTest, LevelLoadPurgesOnlyWhatWasFirstParsedDuringALevelLoad) {
	Start({ { "materials/tables.mtr", tableFile } });
	// Parsed before any level load has begun, which is what keeps this table through the purge.
	const zxDeclTable *outside = static_cast<const zxDeclTable *>(declManager->FindType(DECL_TABLE, "fast"));
	declManager->BeginLevelLoad();
	const zxDeclTable *inside = static_cast<const zxDeclTable *>(declManager->FindType(DECL_TABLE, "slow"));
	EXPECT_TRUE(inside->IsClamped());
	declManager->EndLevelLoad();

	// The second level load begins without a find of slow in between, so the checks below see it
	// purged. The object itself stays, and pointers held elsewhere remain usable.
	declManager->BeginLevelLoad();
	EXPECT_EQ(inside->GetState(), DS_UNPARSED);
	EXPECT_FALSE(inside->IsClamped()); // holds the default data meanwhile
	EXPECT_FALSE(Record(DECL_TABLE, "slow")->ReferencedThisLevel());
	EXPECT_EQ(outside->GetState(), DS_PARSED);
	EXPECT_EQ(outside->NumElements(), 3);
	// The next find parses the real text again, into the same object.
	EXPECT_EQ(declManager->FindType(DECL_TABLE, "slow"), inside);
	EXPECT_TRUE(inside->IsClamped());
	declManager->EndLevelLoad();
}

TEST_F(DeclTest, ReloadParsesChangedFilesAgainAndDefaultsWhatLeftThem) {
	Start({ { "materials/tables.mtr", tableFile } });
	const zxDeclTable *fast = static_cast<const zxDeclTable *>(declManager->FindType(DECL_TABLE, "fast"));
	const zxDeclTable *slow = static_cast<const zxDeclTable *>(declManager->FindType(DECL_TABLE, "slow"));
	// Both tables are parsed before the file changes, so the reload has parsed data to replace.
	// The clamp flag serves as the sign that slow holds its own text and not the default.
	ASSERT_TRUE(slow->IsClamped());

	const std::string changed = "table fast { { 0, 1, 2, 3 } }\n";
	Rewrite("materials/tables.mtr", changed);
	// Without an argument the command takes changed files only, so it relies on the later time
	// stamp that Rewrite sets.
	EXPECT_NE(Run("reloadDecls\n").find("reloading changed decl files:\n"), std::string::npos);
	EXPECT_EQ(declManager->FindType(DECL_TABLE, "fast"), fast);
	// Four values and the one extra element. The pointer fetched before the reload sees the new
	// contents.
	EXPECT_EQ(fast->NumElements(), 5);
	// The removed one keeps its record and takes its default, its offset at the new end.
	EXPECT_EQ(declManager->FindType(DECL_TABLE, "slow"), slow);
	EXPECT_EQ(slow->GetState(), DS_DEFAULTED);
	EXPECT_FALSE(slow->IsClamped());
	// The length of the new file is used as the offset. Together with the zero length below, the
	// record describes an empty piece at the end of the file and no longer points into text that
	// belongs to another table.
	EXPECT_EQ(Record(DECL_TABLE, "slow")->GetSourceTextOffset(), static_cast<int>(changed.size()));
	EXPECT_EQ(slow->GetTextLength(), 0);

	// A file removed by hand is a warning, and its declarations default as if it were empty.
	std::filesystem::remove(decls->fs.Root() + "/base/materials/tables.mtr");
	decls->fs.Add("materials/other.mtr", ""); // clears the folder cache
	const std::string out = Run("reloadDecls all\n");
	EXPECT_NE(out.find("reloading all decl files:\n"), std::string::npos);
	EXPECT_NE(out.find("couldn't load materials/tables.mtr"), std::string::npos) << out;
	EXPECT_EQ(fast->GetState(), DS_DEFAULTED);
	// The default table has one value, so it counts 2 elements.
	EXPECT_EQ(fast->NumElements(), 2);
}

TEST_F(DeclTest, WriteBackReplacesTheTextAndMovesTheLaterOffsets) {
	// Texts follow each other without gaps: a takes bytes 0 to 16, b starts at 17 with the line
	// break and is 18 bytes long, and c starts at 35.
	const std::string file = "table a { { 1 } }\ntable b { { 2 } }\ntable c { { 3 } }\n";
	Start({ { "materials/t.mtr", file } });
	zxDecl *b = const_cast<zxDecl *>(declManager->FindType(DECL_TABLE, "b"));
	// Kept before the write, since writing b back moves the records behind it.
	const int offsetA = Record(DECL_TABLE, "a")->GetSourceTextOffset();
	const int offsetC = Record(DECL_TABLE, "c")->GetSourceTextOffset();
	const std::string oldText = Text(b);
	// Drops the final brace of the 18 byte text, which leaves 17, and adds 7 bytes, which makes
	// 24. The offset of c must therefore go from 35 to 41.
	const std::string newText = oldText.substr(0, oldText.size() - 1) + "{ 3 } }"; // 6 bytes more
	b->SetText(newText.c_str());
	EXPECT_TRUE(b->ReplaceSourceFileText());
	EXPECT_EQ(ReadBase("materials/t.mtr"), "table a { { 1 } }\ntable b { { 2 } { 3 } }\ntable c { { 3 } }\n");
	// A declaration in front of the replaced text keeps its offset.
	EXPECT_EQ(Record(DECL_TABLE, "a")->GetSourceTextOffset(), offsetA);
	EXPECT_EQ(Record(DECL_TABLE, "c")->GetSourceTextOffset(), offsetC + 6);
	EXPECT_EQ(Record(DECL_TABLE, "b")->GetSourceTextLength(), static_cast<int>(newText.size()));
	// The manager's own write must not count as an outside change, or the next save to this file
	// would be refused.
	EXPECT_FALSE(b->SourceFileChanged());

	// A second write over the records the first one left behind.
	zxDecl *c = const_cast<zxDecl *>(declManager->FindType(DECL_TABLE, "c"));
	// The text starts with a line break because that byte belongs to c. Without it, c would be
	// joined to the closing brace of b. This write lands correctly only if the offset moved by the
	// first one is right.
	c->SetText("\ntable c { { 4 } }");
	EXPECT_TRUE(c->ReplaceSourceFileText());
	EXPECT_EQ(ReadBase("materials/t.mtr"), "table a { { 1 } }\ntable b { { 2 } { 3 } }\ntable c { { 4 } }\n");

	// Changed by another program: refused, and nothing is written.
	Rewrite("materials/t.mtr", "table a { { 9 } }\n");
	b->SetText("table b { }");
	EXPECT_TRUE(b->SourceFileChanged());
	EXPECT_FALSE(b->ReplaceSourceFileText());
	EXPECT_NE(Printed().find("The file materials/t.mtr has been modified outside of the engine."),
			  std::string::npos);
	EXPECT_EQ(ReadBase("materials/t.mtr"), "table a { { 9 } }\n");

	// Nothing defines this name, so the find makes a default, and a declaration without a source
	// file has no place to be saved to.
	zxDecl *implicit = const_cast<zxDecl *>(declManager->FindType(DECL_TABLE, "nowhere"));
	EXPECT_FALSE(implicit->ReplaceSourceFileText());
	EXPECT_NE(Printed().find("Can't save implicit declaration nowhere."), std::string::npos);
}

TEST_F(DeclTest, NewDeclarationsAreWrittenToTheirFileUnlessThatWouldLoseText) {
	Start({ { "materials/t.mtr", "table a { { 1 } }\n" } });
	// The declaration's name is made canonical and loses its extension. The file name has its
	// backslashes turned but keeps its extension, as it must name a real file.
	zxDecl *created = declManager->CreateNewDecl(DECL_TABLE, "New\\One.tbl", "tables\\new.tbl");
	ASSERT_NE(created, nullptr);
	EXPECT_STREQ(created->GetName(), "new/one");
	EXPECT_STREQ(created->GetFileName(), "tables/new.tbl");
	EXPECT_EQ(created->GetState(), DS_PARSED);
	// The text is put together from the type's keyword, the canonical name and the type's default
	// body.
	EXPECT_EQ(Text(created), "table new/one { { 0 } }");
	EXPECT_EQ(declManager->FindType(DECL_TABLE, "new/one"), created);
	// An existing name changes nothing.
	EXPECT_EQ(declManager->CreateNewDecl(DECL_TABLE, "new/one", "elsewhere.tbl"), created);

	EXPECT_TRUE(created->ReplaceSourceFileText());
	// The file holds the text and nothing else, without a line break at its end.
	EXPECT_EQ(ReadBase("tables/new.tbl"), "table new/one { { 0 } }");

	// A file the manager never read, which the new text alone would replace.
	decls->fs.Add("tables/kept.tbl", "table precious { { 5 } }\n");
	zxDecl *clash = declManager->CreateNewDecl(DECL_TABLE, "clash", "tables/kept.tbl");
	EXPECT_FALSE(clash->ReplaceSourceFileText());
	EXPECT_NE(Printed().find("The file tables/kept.tbl has been modified outside of the engine."),
			  std::string::npos);
	EXPECT_EQ(ReadBase("tables/kept.tbl"), "table precious { { 5 } }\n");

	// The file system's write checks hold for declaration files too.
	zxDecl *escape = declManager->CreateNewDecl(DECL_TABLE, "escape", "../outside.tbl");
	EXPECT_FALSE(escape->ReplaceSourceFileText());
	EXPECT_NE(Printed().find("Couldn't open ../outside.tbl for writing."), std::string::npos);
	// The path leads from the base folder up into the root of the scratch file system, so that is
	// where a write that got through would have left the file.
	EXPECT_FALSE(std::filesystem::exists(decls->fs.Root() + "/outside.tbl"));
}

TEST_F(DeclTest, RenameMovesTheNameOnly) {
	Start({ { "materials/tables.mtr", tableFile } });
	const zxDecl *fast = declManager->FindType(DECL_TABLE, "fast");
	// An unknown old name fails. The find below passes false, so it can't create the target itself
	// and would show a record that the rename had made.
	EXPECT_FALSE(declManager->RenameDecl(DECL_TABLE, "nothing", "other"));
	EXPECT_EQ(declManager->FindType(DECL_TABLE, "other", false), nullptr);
	// Both names are made canonical: FAST finds fast, and Quick.x becomes quick.
	EXPECT_TRUE(declManager->RenameDecl(DECL_TABLE, "FAST", "Quick.x"));
	// The same object answers to the new name, so pointers taken before the rename stay valid.
	EXPECT_EQ(declManager->FindType(DECL_TABLE, "quick", false), fast);
	EXPECT_EQ(declManager->FindType(DECL_TABLE, "fast", false), nullptr);
	// Renaming doesn't touch the source: the declaration still belongs to the file it was read
	// from.
	EXPECT_STREQ(fast->GetFileName(), "materials/tables.mtr");
	// A name another declaration holds is refused: both stay reachable under their names.
	const zxDecl *slow = declManager->FindType(DECL_TABLE, "slow");
	EXPECT_FALSE(declManager->RenameDecl(DECL_TABLE, "quick", "SLOW"));
	EXPECT_EQ(declManager->FindType(DECL_TABLE, "quick", false), fast);
	EXPECT_EQ(declManager->FindType(DECL_TABLE, "slow", false), slow);
}

TEST_F(DeclTest, FindWithoutParsingGivesTheUnparsedDeclarationWithItsText) {
	Start({ { "materials/tables.mtr", tableFile } });
	const zxDecl *slow = declManager->FindDeclWithoutParsing(DECL_TABLE, "slow", false);
	ASSERT_NE(slow, nullptr);
	// The text can be read while the declaration is still unparsed, which a plain find would have
	// changed.
	EXPECT_EQ(slow->GetState(), DS_UNPARSED);
	EXPECT_NE(zxDeclText(slow).find("slow { clamp { 0, 1 } }"), std::string::npos);
	// Even with true as the last argument an absent name gives null here, so callers must check
	// the result. FindType would have made a default.
	EXPECT_EQ(declManager->FindDeclWithoutParsing(DECL_TABLE, "absent", true), nullptr);
}

TEST_F(DeclTest, ChecksumFoldsTheTextChecksumsOfFileDeclarations) {
	Start({});
	declManager->FindMaterial("textures/only_implicit");
	// An implicit material exists, but no declaration from a file does, so the result is the
	// checksum of no bytes at all.
	EXPECT_EQ(static_cast<unsigned int>(declManager->GetChecksum()), MD5_BlockChecksum("", 0));
	decls.reset();

	// Tables (type 0) before materials (type 1); the implicit declaration is left out.
	Start({ { "materials/a.mtr", "textures/x { }\ntable t1 { { 1 } }\n\n textures/y { { } }\n" } });
	declManager->FindType(DECL_MATERIAL, "textures/implicit", true);
	// The order is by type first and by place in the file second: t1 comes first here although
	// textures/x stands before it in the file. The leading line breaks and blanks are part of the
	// texts and count in the checksum.
	const std::vector<std::string> texts = { "\ntable t1 { { 1 } }", "textures/x { }", "\n\n textures/y { { } }" };
	// A separate Python program computes the expected value, so an error in the engine's own
	// folding can't cancel itself out. It receives one file for each text, in the order of the
	// list.
	std::string cmd = std::string("python3 ") + NORV_SOURCE_ROOT + "tests/framework/decl_oracle.py checksum";
	for (size_t i = 0; i < texts.size(); i++) {
		const std::string path = decls->fs.Root() + "/text" + std::to_string(i);
		// The stream is a temporary, so the file is flushed and closed at the end of this
		// statement, before the program reads it. Binary mode keeps the line breaks as they are.
		std::ofstream(path, std::ios::binary) << texts[i];
		cmd += " " + path;
	}
	FILE *p = popen(cmd.c_str(), "r");
	ASSERT_NE(p, nullptr);
	unsigned int expected = 0;
	// The program prints the checksum in hexadecimal. If it can't run or prints no number, the
	// test stops here and does not compare with 0.
	ASSERT_EQ(fscanf(p, "%x", &expected), 1);
	pclose(p);
	EXPECT_EQ(static_cast<unsigned int>(declManager->GetChecksum()), expected);
}

TEST_F(DeclTest, PrecacheLinesNameWhatThisLevelReferenced) {
	Start({ { "materials/tables.mtr", tableFile } });
	// Of the tables only slow is looked up during the level, so fast must be missing from the
	// output although it is in the same file.
	declManager->BeginLevelLoad();
	declManager->FindType(DECL_TABLE, "slow");
	declManager->FindMaterial("textures/implicit");
	declManager->EndLevelLoad();
	char buffer[256] = {};
	zxFile_Memory f("precache", buffer, sizeof(buffer));
	// Drops the start-up messages, so that the printed text can be compared as a whole with the
	// lines in the file.
	Clear();
	declManager->WritePrecacheCommands(&f);
	// An implicit declaration is listed too, and tables come before materials although nothing
	// here sorts them.
	const std::string lines = "touch table slow\ntouch material textures/implicit\n";
	std::string written(buffer, static_cast<size_t>(f.Length()));
	written.erase(std::remove(written.begin(), written.end(), '\r'), written.end()); // text-file line ends
	EXPECT_EQ(written, lines);
	EXPECT_EQ(Printed(), lines);
}

// (An error without a running renderer ends the process too.) No file system runs here:
// the child's shutdown would wait for the background thread that fork did not copy.
TEST_F(DeclTest, BadTypesAreFatalAndABadIndexIsAnError) {
	// Registers just two types by hand, which leaves other numbers, such as that of DECL_MODELDEF,
	// without a type. The destructor shuts the manager down however the test ends.
	struct Types {
		Types() {
			declManagerLocal.RegisterDeclType("table", DECL_TABLE, zxDeclAllocator<zxDeclTable>);
			declManagerLocal.RegisterDeclType("entityDef", DECL_ENTITYDEF, zxDeclAllocator<zxDeclEntityDef>);
		}
		~Types() { declManagerLocal.Shutdown(); }
	} types;
	// Two implicit tables give the valid indices 0 and 1, so 2, just past the end, and -1 are the
	// nearest bad ones further down.
	declManager->FindType(DECL_TABLE, "one");
	declManager->FindType(DECL_TABLE, "two");
	const struct {
		std::function<void()> call;
		const char *message;
	} fatal[] = {
		{ [] { declManager->GetDeclNameFromType(DECL_MODELDEF); }, "zxDeclManager::GetDeclNameFromType: bad type: 5" },
		{ [] { declManager->GetNumDecls(static_cast<declType_t>(-1)); }, "zxDeclManager::GetNumDecls: bad type: -1" },
		{ [] { declManager->FindType(DECL_MAX_TYPES, "x"); }, "zxDeclManager::FindTypeWithoutParsing: bad type: 32" },
		{ [] { declManager->DeclByIndex(DECL_MODELEXPORT, 0); }, "zxDeclManager::DeclByIndex: bad type: 10" },
		{ [] { declManager->CreateNewDecl(static_cast<declType_t>(40), "x", "y"); },
		  "zxDeclManager::CreateNewDecl: bad type: 40" },
	};
	for (const auto &f : fatal) {
		// A fatal error ends the process, so each call runs in a child, and its exit code and
		// output are examined here.
		const zxChildResult child = RunInChild(f.call);
		EXPECT_EQ(child.exitCode, 1);
		EXPECT_NE(child.output.find(std::string("Sys_Error: ") + f.message), std::string::npos) << child.output;
	}
	// DECL_MAX_TYPES is the answer for an unknown type name. Known names are matched without
	// regard to case, as the next check shows.
	EXPECT_EQ(declManager->GetDeclTypeFromName("nothing"), DECL_MAX_TYPES);
	EXPECT_EQ(declManager->GetDeclTypeFromName("ENTITYDEF"), DECL_ENTITYDEF);
	for (int index : { 2, -1 }) {
		const zxChildResult child = RunInChild([index] { declManager->DeclByIndex(DECL_TABLE, index); });
		EXPECT_NE(child.output.find("zxDeclManager::DeclByIndex: out of range"), std::string::npos) << child.output;
	}
	// A taken number keeps its type.
	declManager->RegisterDeclType("other", DECL_TABLE, zxDeclAllocator<zxDeclTable>);
	EXPECT_NE(Printed().find("zxDeclManager::RegisterDeclType: type 'other' already exists"), std::string::npos);
	// The second registration is refused with a message, and the number still answers to its first
	// name.
	EXPECT_STREQ(declManager->GetDeclNameFromType(DECL_TABLE), "table");
}

TEST_F(DeclTest, ParseTraceIndentsWhatAParseFinds) {
	// The child names a parent that stands further down the file. Parsing the child has to find
	// and parse the parent first, which gives the nested line in the trace.
	Start({ { "def/a.def", "entityDef child { \"inherit\" \"parent\" }\nentityDef parent { }\n" } });
	declManager->RegisterDeclFolder("def", ".def", DECL_ENTITYDEF);
	cvarSystem->SetCVarString("decl_show", "1");
	Clear();
	declManager->FindType(DECL_ENTITYDEF, "Child");
	// No table of this name exists, so the trace shows its parse and then, one level deeper, that
	// it was defaulted.
	declManager->FindType(DECL_TABLE, "none");
	EXPECT_EQ(Printed(), "parsing entityDef child\n"
						 "    parsing entityDef parent\n"
						 "parsing table none\n"
						 "    DEFAULTED\n");
	// At 2 a find that needs no parse leaves a line as well. It shows the name as the caller wrote
	// it, Child, while the parse lines show the canonical one.
	cvarSystem->SetCVarString("decl_show", "2");
	Clear();
	declManager->FindType(DECL_ENTITYDEF, "Child");
	cvarSystem->SetCVarString("decl_show", "0");
	EXPECT_EQ(Printed(), "referencing entityDef Child\n");
	Clear();
	declManager->FindType(DECL_ENTITYDEF, "parent");
	EXPECT_EQ(Printed(), "");
}

// [SECTION] Text packing

TEST(DeclPacking, EveryByteValueAndZeroBytesUnpackExactly) {
	std::string text;
	// All 256 byte values, three times over, followed by a run of 40 zero bytes: a coder that took
	// a zero for the end of the text would lose the rest.
	for (int round = 0; round < 3; round++) {
		for (int c = 0; c < 256; c++) {
			text += static_cast<char>(c);
		}
	}
	text += std::string(40, '\0') + "tail\t{ }\n";
	// Sized for the worst case, in which every byte takes the longest code, so packing can't run
	// out of room.
	std::vector<unsigned char> packed(text.size() * static_cast<size_t>(Huffman_MaxCodeBytes()));
	const int size = HuffmanCompressText(text.data(), static_cast<int>(text.size()), packed.data(),
										 static_cast<int>(packed.size()));
	ASSERT_GT(size, 0);
	// The spare byte at the end starts as x, so the zero found there afterwards must have been
	// written by the unpacking.
	std::vector<char> out(text.size() + 1, 'x');
	// The length passed is that of the text, not of the buffer. The terminating zero goes one byte
	// beyond it, so a caller needs room for length plus one.
	HuffmanDecompressText(out.data(), static_cast<int>(text.size()), packed.data(), size);
	EXPECT_EQ(std::string(out.data(), text.size()), text);
	EXPECT_EQ(out[text.size()], '\0');

	EXPECT_EQ(HuffmanCompressText("", 0, packed.data(), static_cast<int>(packed.size())), 0);
	// Unpacking nothing still writes the terminating zero, so even an empty text needs one byte.
	char empty[1] = { 'x' };
	HuffmanDecompressText(empty, 0, packed.data(), 0);
	EXPECT_EQ(empty[0], '\0');

	// Declaration text packs well below its size: tabs, blanks and common letters are short.
	const std::string decl = "material textures/base/wall\n{\n\t{\n\t\tblend\tblend\n\t\tmap\t\ttextures/a\n\t}\n}\n";
	const int declSize = HuffmanCompressText(decl.data(), static_cast<int>(decl.size()), packed.data(),
											 static_cast<int>(packed.size()));
	// The sample has 70 bytes, and 70 * 3 / 4 is 52 in whole numbers, so the packed form may take
	// 51 bytes at most.
	EXPECT_LT(declSize, static_cast<int>(decl.size()) * 3 / 4);
}

TEST_F(DeclTest, ARecordKeepsItsTextPackedAndUnpacksIt) {
	Start({ { "materials/tables.mtr", tableFile } });
	zxDecl *fast = const_cast<zxDecl *>(declManager->FindType(DECL_TABLE, "fast"));
	// The part before the zero byte is 20 characters long, the number expected below.
	std::string withZero = "table fast { { 7 } }";
	withZero += '\0';
	withZero += "after";
	fast->SetText(withZero.c_str()); // the text ends at its zero byte
	EXPECT_EQ(fast->GetTextLength(), 20);
	EXPECT_LT(Record(DECL_TABLE, "fast")->GetCompressedLength(), 20);
	EXPECT_EQ(Text(fast), "table fast { { 7 } }");
	// The checksum covers the 20 unpacked bytes without a terminating zero.
	EXPECT_EQ(Record(DECL_TABLE, "fast")->GetTextChecksum(),
			  static_cast<int>(MD5_BlockChecksum("table fast { { 7 } }", 20)));
}

// [SECTION] Commands

TEST_F(DeclTest, ListPrintAndTouchCommands) {
	Start({ { "materials/tables.mtr", tableFile } });
	// Found outside a level load, which the listing marks with an exclamation mark. The table
	// missing, found inside one, gets a star, and a D because it holds its default.
	declManager->FindType(DECL_TABLE, "fast");
	declManager->BeginLevelLoad();
	declManager->FindType(DECL_TABLE, "missing");
	declManager->EndLevelLoad();

	// Without an argument slow is left out because nothing has looked it up. The index column
	// shows the place in the whole list, so it jumps from 0 to 2.
	EXPECT_EQ(Run("listTables\n"), "--------------------\n"
								   "!    0: fast\n"
								   "*D   2: missing\n"
								   "--------------------\n"
								   "2 of 3 table\n");
	EXPECT_EQ(Run("listTables all\n"), "--------------------\n"
									   "!    0: fast\n"
									   "     1: slow\n"
									   "*D   2: missing\n"
									   "--------------------\n"
									   "3 of 3 table\n");
	declManager->BeginLevelLoad(); // fast stays, missing was found inside a level load
	declManager->EndLevelLoad();
	// After a further level load in which nothing was looked up, missing drops out even here. Its
	// record stays, so the total is still 3.
	EXPECT_EQ(Run("listTables ever\n"), "--------------------\n"
										"!    0: fast\n"
										"--------------------\n"
										"1 of 3 table\n");

	EXPECT_EQ(Run("printTable\n"), "USAGE: Print<decl type> <decl name> [type specific parms]\n");
	EXPECT_EQ(Run("printTable nothing\n"), "table 'nothing' not found.\n");
	// Printing neither parses the table nor counts as a reference, as the last two lines show. The
	// source line is 2 because the text begins with the line break that ends that line.
	EXPECT_EQ(Run("printTable slow\n"), "table slow:\n"
										"source: materials/tables.mtr:2\n"
										"----------\n"
										"\ntable slow { clamp { 0, 1 } }\n"
										"----------\n"
										"Unparsed.\n"
										"Never referenced.\n");

	EXPECT_EQ(Run("touch table slow\n"), "");
	EXPECT_EQ(declManager->FindType(DECL_TABLE, "slow", false)->GetState(), DS_PARSED);
	// Touching an unknown name reports it and makes no default. The message uses the registered
	// spelling of the type, not the one typed.
	EXPECT_EQ(Run("touch TABLE none\n"), "table 'none' not found\n");
	EXPECT_EQ(Run("touch gadget x\n"), "unknown decl type 'gadget'\n");
	EXPECT_EQ(Run("touch\n"), "usage: touch <type> <name>\n"
							  "valid types: table material skin sound entityDef fx particle beam articulatedFigure "
							  "mapDef \n");

	const std::string list = Run("listDecls\n");
	// Still fast, slow and missing: the failed finds by print and touch have added no record.
	EXPECT_NE(list.find("   3 table\n"), std::string::npos) << list;
	EXPECT_NE(list.find("1 decl files\n"), std::string::npos) << list;

	const std::string freq = Run("listHuffmanFrequencies\n");
	// Searching backwards from position 0 can match only at the very start, so this tests for a
	// prefix.
	EXPECT_EQ(freq.rfind("// compression ratio = ", 0), 0u);
	EXPECT_NE(freq.find("static int huffmanFrequencies[] = {\n\t0x00000001,"), std::string::npos);
}

// The completion callback receives nothing but the string, so the results are gathered in this
// variable, which has to be cleared before each use.
std::string completions;
void Collect(const char *s) {
	// The bar after each entry makes the number and order of the completions part of the
	// comparison.
	completions += s;
	completions += "|";
}

TEST_F(DeclTest, ListCommandsCompleteTheirWordsAndPrintCommandsTheNames) {
	Start({ { "materials/tables.mtr", tableFile } });
	// All system commands, with their help texts.
	const std::string system = Run("listSystemCmds\n");
	// Each pair is looked up by itself in the listing, so other system commands may be there and
	// the order doesn't matter.
	const char *const commands[][2] = {
		{ "listDecls", "lists all decls" },
		{ "reloadDecls", "reloads decls" },
		{ "touch", "touches a decl" },
		{ "listTables", "lists tables" },
		{ "listMaterials", "lists materials" },
		{ "listSkins", "lists skins" },
		{ "listSoundShaders", "lists sound shaders" },
		{ "listEntityDefs", "lists entity defs" },
		{ "listFX", "lists FX systems" },
		{ "listParticles", "lists particle systems" },
		{ "listAF", "lists articulated figures" },
		{ "listBeams", "lists ay beam particle" },
		{ "printTable", "prints a table" },
		{ "printMaterial", "prints a material" },
		{ "printSkin", "prints a skin" },
		{ "printSoundShader", "prints a sound shader" },
		{ "printEntityDef", "prints an entity def" },
		{ "printFX", "prints an FX system" },
		{ "printParticle", "prints a particle system" },
		{ "printAF", "prints an articulated figure" },
		{ "printBeam", "prints a Beam" },
		{ "listHuffmanFrequencies", "lists decl text character frequencies" },
	};
	for (const auto &c : commands) {
		char line[128];
		// The name is padded to 21 columns but not cut. listHuffmanFrequencies has 22 letters, so
		// its help text starts one column further right.
		snprintf(line, sizeof(line), "  %-21s %s\n", c[0], c[1]);
		EXPECT_NE(system.find(line), std::string::npos) << line;
	}

	completions.clear();
	cmdSystem->ArgCompletion("listBeams ", Collect);
	EXPECT_EQ(completions, "listBeams current|listBeams all|listBeams ever|");
	completions.clear();
	// Both names are offered although neither table has been looked up or parsed in this test.
	cmdSystem->ArgCompletion("printTable ", Collect);
	EXPECT_EQ(completions, "printTable fast|printTable slow|");
}

} // namespace
