// The built-in language definitions: their tokens, settings and word lists.

#include "tests/editors/TextEditorTestSupport.h"

namespace {

using namespace texteditortest;
using Def = TextEditor::LanguageDefinition;

// The expected string has one letter for each byte of the text, so the two can be read side by
// side. A minus belongs to the number in "-5" but is punctuation in "-a".
TEST(TextEditorLanguages, Tokens) {
	struct {
		const Def &def;
		const char *text;
		const char *colours;  // d Default, K Keyword, N Number, S String, C CharLiteral,
		                      // P Punctuation, p Preprocessor, I Identifier, k known
	} cases[] = {
		{ Def::CPlusPlus(), "x = 0x1F;", "IdPdNNNNP" },
		{ Def::CPlusPlus(), "1.5f -5 -a", "NNNNdNNdPI" },
		{ Def::CPlusPlus(), "\"ab\" 'c' '\\n'", "SSSSdCCCdCCCC" },
		{ Def::CPlusPlus(), "\"abc def", "dIIIdIII" },  // unterminated: not a string
		{ Def::CPlusPlus(), "Class class abs", "IIIIIdKKKKKdkkk" },
		{ Def::CPlusPlus(), "1e5 1e 10ul", "NNNddIdNNNN" },  // an exponent needs digits
		{ Def::C(), "_Bool b = 0b101;", "KKKKKdIdPdNNNNNP" },
		{ Def::SQL(), "select 'a' AVG", "KKKKKKdSSSdkkk" },
		{ Def::HLSL(), "# define X", "ppppppppdI" },
		{ Def::HLSL(), "float4 v = 1.0;", "KKKKKKdIdPdNNNP" },
		{ Def::GLSL(), "int y;", "KKKdIP" },
		{ Def::AngelScript(), "int8 c = 'x';", "KKKKdIdPdSSSP" },
		{ Def::Lua(), "local n = 0x10", "KKKKKdIdPdNNNN" },
	};
	for (const auto &c : cases) {
		TextEditor e;
		// Runs the colouring to its end without drawing a frame, so the codes read next are final.
		SetColoured(e, c.def, c.text);
		EXPECT_EQ(ColourCodes(e, 0), c.colours) << c.def.mName << ": " << c.text;
	}
}

TEST(TextEditorLanguages, LuaLongCommentOpensOnlyALineComment) {
	TextEditor e;
	SetColoured(e, Def::Lua(), "--[[ a\nb ]]");
	// Glyph 5 is the "a" after "--[[ ". It is marked as a line comment, and the checks below show
	// that neither kind of comment reaches the second line, although the closing "]]" stands
	// there.
	EXPECT_TRUE(Access::Lines(e)[0][5].mComment);
	EXPECT_FALSE(Access::Lines(e)[1][0].mMultiLineComment);
	EXPECT_FALSE(Access::Lines(e)[1][0].mComment);
}

TEST(TextEditorLanguages, SettingsAndWordLists) {
	// The rows hold references, not copies. They stay valid because each definition is built once
	// and lives on, as the address check after the loop shows for C++.
	struct {
		const Def &def;
		const char *name;
		bool caseSensitive, autoIndent;
		const char *commentStart, *commentEnd, *lineComment;
		size_t keywords, identifiers;
	} cases[] = {
		{ Def::CPlusPlus(), "C++", true, true, "/*", "*/", "//", 92, 61 },
		{ Def::C(), "C", true, true, "/*", "*/", "//", 44, 49 },
		{ Def::HLSL(), "HLSL", true, true, "/*", "*/", "//", 184, 135 },
		{ Def::GLSL(), "GLSL", true, true, "/*", "*/", "//", 44, 49 },
		{ Def::AngelScript(), "AngelScript", true, true, "/*", "*/", "//", 58, 31 },
		{ Def::SQL(), "SQL", false, false, "/*", "*/", "//", 174, 135 },
		{ Def::Lua(), "Lua", true, false, "--[[", "]]", "--", 21, 162 },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(c.def.mName, c.name);
		EXPECT_EQ(c.def.mCaseSensitive, c.caseSensitive) << c.name;
		EXPECT_EQ(c.def.mAutoIndentation, c.autoIndent) << c.name;
		EXPECT_EQ(c.def.mCommentStart, c.commentStart) << c.name;
		EXPECT_EQ(c.def.mCommentEnd, c.commentEnd) << c.name;
		EXPECT_EQ(c.def.mSingleLineComment, c.lineComment) << c.name;
		// The counts are exact, so adding or removing a word in a language's list means changing
		// its row here too.
		EXPECT_EQ(c.def.mKeywords.size(), c.keywords) << c.name;
		EXPECT_EQ(c.def.mIdentifiers.size(), c.identifiers) << c.name;
		EXPECT_TRUE(c.def.mPreprocIdentifiers.empty()) << c.name;
		EXPECT_EQ(c.def.mPreprocChar, '#') << c.name;
		// Looks at one entry of the map, whichever comes first, so the map must not be empty.
		EXPECT_EQ(c.def.mIdentifiers.begin()->second.mDeclaration, "Built-in function") << c.name;
	}
	// Compares addresses: two calls must return the same object, not two equal ones.
	EXPECT_EQ(&Def::CPlusPlus(), &Def::CPlusPlus()) << "built once";
	EXPECT_EQ(Def::CPlusPlus().mTokenize, Def::C().mTokenize) << "one C-style tokenizer";
	// SQL's lists hold their words in upper case already: a widget keeps them as they are.
	TextEditor e;
	// SQL ignores case, so "select" is coloured as a keyword in the token table although the list
	// holds upper case.
	e.SetLanguageDefinition(Def::SQL());
	EXPECT_EQ(e.GetLanguageDefinition().mKeywords, Def::SQL().mKeywords);
	EXPECT_EQ(TextEditor().GetLanguageDefinition().mName, "HLSL") << "a new widget's language";
}

} // namespace
