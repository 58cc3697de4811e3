// The text editor's colouring: identifier look-up, the comment, string and preprocessor
// pass, the per-frame slices, glyph colours and the built-in palettes.

#include "tests/editors/TextEditorTestSupport.h"

namespace {

using namespace texteditortest;
using PI = TextEditor::PaletteIndex;

TEST(TextEditorColour, CaseInsensitiveDefinitionsLookUpInUpperCase) {
	TextEditor e;
	SetColoured(e, TextEditor::LanguageDefinition::SQL(), "select SELECT Select x");
	EXPECT_EQ(ColourCodes(e, 0), "KKKKKKdKKKKKKdKKKKKKdI");

	// A definition's own lower-case words match too: they are stored in upper case.
	TextEditor::LanguageDefinition def = TextEditor::LanguageDefinition::SQL();
	def.mCaseSensitive = false;
	def.mKeywords = { "frob" };
	// The words replace the built-in ones, so a match below can only come from these lower-case
	// entries.
	def.mIdentifiers = { { "zap", TextEditor::Identifier() } };
	SetColoured(e, def, "frob FROB zap ZAP");
	EXPECT_EQ(ColourCodes(e, 0), "KKKKdKKKKdkkkdkkk");
}

TEST(TextEditorColour, CommentStringAndPreprocessorPass) {
	struct Row {
		int line;
		int index;
		bool comment, multiLine, preprocessor;
	};
	TextEditor e;
	SetColoured(e, TextEditor::LanguageDefinition::CPlusPlus(),
		"  #define A \\\n"  // 0: blanks then #: preprocessor, continued
		"  B\n"             // 1: still the preprocessor line
		"x # y\n"           // 2: # after text is not
		"s = \"/*\"; z\n"   // 3: a comment start inside a string
		"a // b\n"          // 4
		"c /* d\n"          // 5: opens a comment
		"e */ f\n");        // 6: closes it
	// Each row names a line and a glyph index in it. In row 3:10 the glyph is the z after the
	// string, and its clear flags show that the comment start inside the quotes opened nothing.
	// Rows 5:5 and 6:5 are the d inside the comment and the f behind its end.
	const Row rows[] = {
		{ 0, 2, false, false, true },
		{ 1, 2, false, false, true },
		{ 2, 2, false, false, false },
		{ 3, 10, false, false, false },
		{ 4, 0, false, false, false },
		{ 4, 5, true, false, false },
		{ 5, 5, false, true, false },
		{ 6, 0, false, true, false },
		{ 6, 5, false, false, false },
	};
	for (const Row &r : rows) {
		const TextEditor::Glyph &g = Access::Lines(e)[r.line][r.index];
		EXPECT_EQ(g.mComment, r.comment) << r.line << ":" << r.index;
		EXPECT_EQ(g.mMultiLineComment, r.multiLine) << r.line << ":" << r.index;
		EXPECT_EQ(g.mPreprocessor, r.preprocessor) << r.line << ":" << r.index;
	}
}

TEST(TextEditorColour, RemovingACommentStartRecoloursTheLinesBelow) {
	TextEditor e;
	SetColoured(e, TextEditor::LanguageDefinition::CPlusPlus(), "a\nb\n/* c\nd\ne */\nf");
	EXPECT_TRUE(Access::Lines(e)[3][0].mMultiLineComment);
	EXPECT_FALSE(Access::Lines(e)[5][0].mMultiLineComment);
	e.SetSelection(Coord(2, 0), Coord(2, 2));
	e.Delete();
	Access::ColorizeStep(e);  // the next frame's pass
	EXPECT_FALSE(Access::Lines(e)[3][0].mMultiLineComment);
	EXPECT_FALSE(Access::Lines(e)[2][1].mMultiLineComment);

	// Never closed: to the end of the text.
	SetColoured(e, TextEditor::LanguageDefinition::CPlusPlus(), "/*\na\nb");
	EXPECT_TRUE(Access::Lines(e)[2][0].mMultiLineComment);
}

TEST(TextEditorColour, SlicesPerFrame) {
	std::string text;
	for (int i = 0; i < 25; ++i) {
		text += "x = 1\n";
	}
	struct {
		const TextEditor::LanguageDefinition &def;
		int lastColoured;  // after one frame
	} cases[] = {
		{ TextEditor::LanguageDefinition::Lua(), 9 },         // expressions: ten lines a frame
		{ TextEditor::LanguageDefinition::CPlusPlus(), 25 },  // a tokenizer: all of them
	};
	// A fresh editor for each language, with exactly one step, so the result is the work of a
	// single frame.
	for (const auto &c : cases) {
		TextEditor e;
		e.SetLanguageDefinition(c.def);
		e.SetText(text);
		Access::ColorizeStep(e);
		for (int line = 0; line < 25; ++line) {
			EXPECT_EQ(Access::Lines(e)[line][0].mColorIndex == PI::Identifier, line <= c.lastColoured)
				<< c.def.mName << " line " << line;
		}
	}
	// Switched off: nothing is coloured and every glyph draws in the Default colour.
	TextEditor e;
	e.SetColorizerEnable(false);
	SetColoured(e, TextEditor::LanguageDefinition::CPlusPlus(), "int x;");
	EXPECT_EQ(ColourCodes(e, 0), "dddddd");
}

TEST(TextEditorColour, GlyphColours) {
	TextEditor e;
	// The flags are added to the same glyph one after another, which shows their rank: a line
	// comment beats a block comment, that beats the preprocessor blend, and the glyph's own colour
	// comes last.
	TextEditor::Glyph g('a', PI::Keyword);
	EXPECT_EQ(Access::GlyphColor(e, g), 0xffd69c56u);
	g.mPreprocessor = true;
	// The blend is the average of each byte. Keyword d6 9c 56 and Preprocessor 40 80 80 give 8b 8e
	// 6b, for example (0xd6 + 0x40) / 2 = 0x8b.
	EXPECT_EQ(Access::GlyphColor(e, g), 0xff8b8e6bu) << "blended with the Preprocessor colour";
	g.mMultiLineComment = true;
	EXPECT_EQ(Access::GlyphColor(e, g), 0xff406020u);
	g.mComment = true;
	EXPECT_EQ(Access::GlyphColor(e, g), 0xff206020u);
	// With colouring off the Default colour wins, even though the three flags are still set.
	e.SetColorizerEnable(false);
	EXPECT_EQ(Access::GlyphColor(e, g), 0xff7f7f7fu);
}

TEST(TextEditorColour, BuiltInPalettes) {
	// In ImGui's default packing the bytes run alpha, blue, green, red from the top, so 0xff00ffff
	// is an opaque yellow. Entries with a lower first byte, such as Selection, are translucent.
	struct {
		PI index;
		ImU32 dark, light, retro;
	} rows[] = {
		{ PI::Default, 0xff7f7f7f, 0xff7f7f7f, 0xff00ffff },
		{ PI::Keyword, 0xffd69c56, 0xffff0c06, 0xffffff00 },
		{ PI::Number, 0xff00ff00, 0xff008000, 0xff00ff00 },
		{ PI::String, 0xff7070e0, 0xff2020a0, 0xff808000 },
		{ PI::CharLiteral, 0xff70a0e0, 0xff304070, 0xff808000 },
		{ PI::Punctuation, 0xffffffff, 0xff000000, 0xffffffff },
		{ PI::Preprocessor, 0xff408080, 0xff406060, 0xff008000 },
		{ PI::Identifier, 0xffaaaaaa, 0xff404040, 0xff00ffff },
		{ PI::KnownIdentifier, 0xff9bc64d, 0xff606010, 0xffffffff },
		{ PI::PreprocIdentifier, 0xffc040a0, 0xffc040a0, 0xffff00ff },
		{ PI::Comment, 0xff206020, 0xff205020, 0xff808080 },
		{ PI::MultiLineComment, 0xff406020, 0xff405020, 0xff404040 },
		{ PI::Background, 0xff101010, 0xffffffff, 0xff800000 },
		{ PI::Cursor, 0xffe0e0e0, 0xff000000, 0xff0080ff },
		{ PI::Selection, 0x80a06020, 0x80600000, 0x80ffff00 },
		{ PI::ErrorMarker, 0x800020ff, 0xa00010ff, 0xa00000ff },
		{ PI::Breakpoint, 0x40f08000, 0x80f08000, 0x80ff8000 },
		{ PI::LineNumber, 0xff707000, 0xff505000, 0xff808000 },
		{ PI::CurrentLineFill, 0x40000000, 0x40000000, 0x40000000 },
		{ PI::CurrentLineFillInactive, 0x40808080, 0x40808080, 0x40808080 },
		{ PI::CurrentLineEdge, 0x40a0a0a0, 0x40000000, 0x40000000 },
	};
	// A palette index added without a row here stops the build.
	static_assert(sizeof(rows) / sizeof(rows[0]) == size_t(PI::Max), "every entry");
	for (const auto &r : rows) {
		const size_t i = size_t(r.index);
		EXPECT_EQ(TextEditor::GetDarkPalette()[i], r.dark) << i;
		EXPECT_EQ(TextEditor::GetLightPalette()[i], r.light) << i;
		EXPECT_EQ(TextEditor::GetRetroBluePalette()[i], r.retro) << i;
	}
	TextEditor e;
	// A new editor starts with the dark palette, before any call to SetPalette.
	EXPECT_EQ(e.GetPalette(), TextEditor::GetDarkPalette());
	e.SetPalette(TextEditor::GetLightPalette());
	EXPECT_EQ(e.GetPalette(), TextEditor::GetLightPalette());
}

} // namespace
