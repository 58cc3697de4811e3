// The ImGui user style file: its writer, its reader line by line, the values a hand-edited
// file may not push past, and the code export. A Python reader of the format
// (imgui_style_file.py) makes the full files and checks what the writer wrote.

#include <gtest/gtest.h>

#include <imgui.h>
#include <stdlib.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sys/ImGuiStyle.h"
#include "tests/support/PythonPeer.h"

namespace {

using KP::ImGuiStyleExtra;
using Probe = float (*)(const ImGuiStyle &, const ImGuiStyleExtra &);
// A lambda without captures converts to the plain function pointer Probe, so expr may name only s
// and e. The cast to float lets bools, integers and enum values be compared with the same kind of
// expected number as the sizes: a true bool reads as 1.
#define PROBE(expr) [](const ImGuiStyle &s, const ImGuiStyleExtra &e) { return float(expr); }

// Gives each test a temporary folder of its own and the helpers that take text through real files,
// since the functions under test work on paths. Put and Get move raw bytes, Read feeds text to the
// style reader and returns its warnings, and Text turns a style into the writer's output so that
// whole styles compare as strings. Text and Read reuse one fixed file name each, so a later call
// overwrites the file of the one before; the strings they returned stay valid.
class ImGuiStyleFile : public ::testing::Test {
protected:
	void SetUp() override {
		// mkdtemp replaces the six trailing X characters in place, so the template has to sit in a
		// writable buffer and not in a literal.
		std::string tmpl = (std::filesystem::temp_directory_path() / "norv-imstyle-XXXXXX").string();
		ASSERT_NE(mkdtemp(&tmpl[0]), nullptr);
		// Set only once the folder exists: a failed ASSERT above leaves SetUp early, folder stays
		// empty and Google Test skips the test body.
		folder = tmpl;
	}
	void TearDown() override {
		// The overload with an error code reports a failed delete through ec instead of throwing
		// out of the teardown.
		std::error_code ec;
		std::filesystem::remove_all(folder, ec);
	}
	std::string Path(const std::string &name) const { return folder + "/" + name; }
	std::string Put(const std::string &name, const std::string &text) const {
		// The stream is a temporary, destroyed at the end of this statement. That flushes and
		// closes the file before the path is handed on to a reader. Binary mode keeps "\r\n" and a
		// missing last newline just as the test wrote them.
		std::ofstream(Path(name), std::ios::binary) << text;
		return Path(name);
	}
	// A file that can't be opened gives an empty string, the same as an empty file.
	std::string Get(const std::string &path) const {
		std::ifstream in(path, std::ios::binary);
		std::stringstream ss;
		ss << in.rdbuf();
		return ss.str();
	}
	// The writer's text of a style: two styles with the same text are equal to "%g" precision.
	std::string Text(const ImGuiStyle &style, const KP::ImGuiStyleExtra &extra) {
		// The writer covers its attributes in one go, so comparing two texts finds a change in a
		// member that the test doesn't name. Differences beyond the six significant digits of "%g"
		// don't show.
		const std::string path = Path("snapshot");
		EXPECT_TRUE(KP::WriteImGuiStyle(style, extra, path.c_str()));
		return Get(path);
	}
	// Reads text as a style file into style and extra; returns what was printed.
	std::string Read(const std::string &text, ImGuiStyle &style, KP::ImGuiStyleExtra &extra) {
		const std::string path = Put("user.imstyle", text);
		// Google Test allows one capture of the stream at a time, so it starts just before the
		// read and ends right after it. Calls of Read can't be nested inside another capture.
		testing::internal::CaptureStderr();
		// Lines that the reader rejects only print a warning. The result is still true, because it
		// tells whether the file could be opened, not whether its contents were valid.
		EXPECT_TRUE(KP::ReadImGuiStyle(style, extra, path.c_str()));
		return testing::internal::GetCapturedStderr();
	}
	// The Python reader's output for the arguments, once it has ended.
	static std::string Python(const std::vector<std::string> &args) {
		std::string out;
		zxPythonPeer peer("tests/sys/imgui_style_file.py", args);
		char line[1024];
		// fgets returns null at the end of the output. A line longer than 1023 characters arrives
		// in pieces, which the loop joins again. With no output stream the result is empty, so a
		// comparison with "ok\n" fails.
		while (peer.out && fgets(line, sizeof(line), peer.out)) {
			out += line;
		}
		return out;
	}

	std::string folder;
};

// The four prefixes end with the opening quote. A test appends the rejected line with its own
// newline, then "'\n"; a last line without a newline is followed by the closing quote directly.
const char kStyleWarning[] = "Warning: Invalid line in ImGui style under [style] section: '";
const char kColorsWarning[] = "Warning: Invalid line in ImGui style under [colors] section: '";
const char kBehaviorsWarning[] = "Warning: Invalid line in ImGui style under [behaviors] section: '";
const char kNoSectionWarning[] = "Warning: Invalid line in ImGui before start of any section: '";

} // namespace

// The round trip goes from the Python file into one, from one to written.imstyle, and from there
// over two, which held other values. The Python check stands between the writer and the second
// read, so a mistake that the C++ writer and reader share can't cancel itself out.
TEST_F(ImGuiStyleFile, WrittenStyleReadsBackIntoAnotherAndParsesCleanly) {
	// Two styles that differ in every attribute, made by the Python side from the format.
	ImGuiStyle one, two;
	ImGuiStyleExtra oneExtra, twoExtra;
	Python({ "make", "1", Path("one.imstyle") });
	Python({ "make", "2", Path("two.imstyle") });
	// An empty result means that no line of the full file drew a warning.
	EXPECT_EQ(Read(Get(Path("one.imstyle")), one, oneExtra), "");
	EXPECT_EQ(Read(Get(Path("two.imstyle")), two, twoExtra), "");

	ASSERT_TRUE(KP::WriteImGuiStyle(one, oneExtra, Path("written.imstyle").c_str()));
	EXPECT_EQ(Python({ "check", "1", Path("written.imstyle") }), "ok\n");

	// Reading it over the other style restores every attribute: it writes the same text.
	EXPECT_EQ(Read(Get(Path("written.imstyle")), two, twoExtra), "") << "the writer's output warns";
	// An attribute that the reader dropped would still hold its value from two.imstyle and make
	// the texts differ.
	EXPECT_EQ(Text(two, twoExtra), Get(Path("written.imstyle")));

	// Dear ImGui's own members took the values, under their 1.86 names too.
	const ImGuiStyle defaults;
	// The value must first have left its default. Otherwise the equality below would also hold if
	// neither read had touched the member.
	EXPECT_NE(one.TabMinWidthForCloseButton, defaults.TabMinWidthForCloseButton);
	EXPECT_EQ(two.TabMinWidthForCloseButton, one.TabMinWidthForCloseButton);
	// The first four have a newer name in the file: TabSelected, TabDimmed, TabDimmedSelected and
	// NavCursor. The fifth is the last entry of the colour list, where an index that is off by one
	// would show.
	for (int c : { ImGuiCol_TabActive, ImGuiCol_TabUnfocused, ImGuiCol_TabUnfocusedActive, ImGuiCol_NavHighlight, ImGuiCol_ModalWindowDimBg }) {
		const ImVec4 &a = one.Colors[c], &b = two.Colors[c], &d = defaults.Colors[c];
		// One differing component is enough to prove that the colour was read, while the next
		// check needs all four equal. It compares exactly, so the values have to survive being
		// written as text and parsed again.
		EXPECT_TRUE(a.x != d.x || a.y != d.y || a.z != d.z || a.w != d.w) << ImGui::GetStyleColorName(c) << " kept its default";
		EXPECT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w) << ImGui::GetStyleColorName(c);
	}
}

TEST_F(ImGuiStyleFile, EmptyOrCommentOnlyFileChangesNothing) {
	for (const char *text : { "", "# only a comment", "# comment\n\n   \t\n\t# indented comment\n", "\r\n\n" }) {
		ImGuiStyle style;
		ImGuiStyleExtra extra;
		// Taken before the read, from the same objects, so the comparison below shows any member
		// that the read changed.
		const std::string before = Text(style, extra);
		EXPECT_EQ(Read(text, style, extra), "") << text;
		EXPECT_EQ(Text(style, extra), before) << text;
	}
}

// Each case is read into a default style. The whole error output must match, so one warning too
// many fails as well as a missing one. The section cases show that headers match by their
// beginning and by case: "[styleX]" counts as [style], but "[Style]" is reported, and the Alpha
// line after it then stands before any section and gives a second warning.
TEST_F(ImGuiStyleFile, LinesAreReadOrReported) {
	// The tails that are left when a long line is cut at 255 characters. '#' and 254 x fill the
	// first piece, so the other 45 start a new piece without a '#' and are reported as a line of
	// their own. "Alpha = 0.5" is 11 characters, and with 244 y it also makes 255: the value is
	// taken from the first piece and the 45 y are reported.
	const std::string x45(45, 'x'), y45(45, 'y');
	struct Case {
		const char *what;
		std::string text;
		std::string printed; // on the standard error stream
		Probe probe;         // null: nothing changes
		float want;
	} cases[] = {
		// the syntax
		{ "no blanks around the equals sign", "[style]\nAlpha=0.5\n", "", PROBE(s.Alpha), 0.5f },
		{ "comma after the first value, text after the last", "[style]\nWindowPadding=3,4 and more\n", "", PROBE(s.WindowPadding.y), 4 },
		{ "tabs, blanks and carriage returns", "\t [style]\r\n\tFramePadding  =  7 ,  9\r\n", "", PROBE(s.FramePadding.y), 9 },
		{ "the later value wins", "[style]\nAlpha = 0.25\nAlpha = 0.75\n", "", PROBE(s.Alpha), 0.75f },
		{ "a bool off", "[style]\nAntiAliasedFill = 0\n", "", PROBE(s.AntiAliasedFill), 0 },
		{ "any non-zero bool is true", "[style]\nAntiAliasedLinesUseTex = 0\nAntiAliasedLinesUseTex = -7\n", "", PROBE(s.AntiAliasedLinesUseTex), 1 },
		{ "an integer", "[style]\nColorButtonPosition = 0\n", "", PROBE(s.ColorButtonPosition), ImGuiDir_Left },
		{ "a member 1.86 lacks", "[style]\nFontScaleDpi = 1.5\n", "", PROBE(e.FontScaleDpi), 1.5f },
		{ "a renamed member", "[style]\nTabCloseButtonMinWidthUnselected = 12\n", "", PROBE(s.TabMinWidthForCloseButton), 12 },
		{ "a behaviour", "[behaviors]\nHoverFlagsForTooltipNav = 12\n", "", PROBE(e.HoverFlagsForTooltipNav), 12 },
		// sections
		{ "a header that starts with style", "[styleX]\nAlpha = 0.25\n", "", PROBE(s.Alpha), 0.25f },
		{ "a blank after the bracket", "[ colors]\nText = 0.5, 0.25, 0.125, 1\n", "", PROBE(s.Colors[ImGuiCol_Text].y), 0.25f },
		{ "a capitalised header", "[Style]\nAlpha = 0.5\n",
			"Warning: Invalid line that looks like a section in ImGui style: '[Style]\n'\n" + std::string(kNoSectionWarning) + "Alpha = 0.5\n'\n", nullptr, 0 },
		{ "an unknown header keeps the section", "[style]\n[sizes]\nAlpha = 0.5\n",
			"Warning: Invalid line that looks like a section in ImGui style: '[sizes]\n'\n", PROBE(s.Alpha), 0.5f },
		{ "before any section, quoted from its first character", "  Alpha = 0.5\n", std::string(kNoSectionWarning) + "Alpha = 0.5\n'\n", nullptr, 0 },
		// colours, by the new names and the older ones
		{ "TabActive", "[colors]\nTabActive = 0.1, 0.2, 0.3, 0.4\n", "", PROBE(s.Colors[ImGuiCol_TabActive].z), 0.3f },
		{ "TabSelected", "[colors]\nTabSelected = 0.1, 0.2, 0.3, 0.4\n", "", PROBE(s.Colors[ImGuiCol_TabActive].w), 0.4f },
		{ "TabDimmed", "[colors]\nTabDimmed = 0.1, 0.2, 0.3, 0.4\n", "", PROBE(s.Colors[ImGuiCol_TabUnfocused].x), 0.1f },
		{ "TabUnfocused", "[colors]\nTabUnfocused = 0.1, 0.2, 0.3, 0.4\n", "", PROBE(s.Colors[ImGuiCol_TabUnfocused].y), 0.2f },
		{ "TabDimmedSelected", "[colors]\nTabDimmedSelected = 0.1, 0.2, 0.3, 0.4\n", "", PROBE(s.Colors[ImGuiCol_TabUnfocusedActive].x), 0.1f },
		{ "TabUnfocusedActive", "[colors]\nTabUnfocusedActive = 0.1, 0.2, 0.3, 0.4\n", "", PROBE(s.Colors[ImGuiCol_TabUnfocusedActive].z), 0.3f },
		{ "NavCursor", "[colors]\nNavCursor = 0.1, 0.2, 0.3, 0.4\n", "", PROBE(s.Colors[ImGuiCol_NavHighlight].x), 0.1f },
		{ "NavHighlight", "[colors]\nNavHighlight = 0.1, 0.2, 0.3, 0.4\n", "", PROBE(s.Colors[ImGuiCol_NavHighlight].w), 0.4f },
		{ "a colour 1.86 lacks", "[colors]\nTextLink = 0.1, 0.2, 0.3, 0.4\n", "", PROBE(e.Colors[KP::ImGuiColExtra_TextLink].y), 0.2f },
		// lines that match nothing
		{ "one value for two", "[style]\nWindowPadding = 5\n", std::string(kStyleWarning) + "WindowPadding = 5\n'\n", nullptr, 0 },
		{ "three values for four", "[colors]\nText = 1, 0, 0\n", std::string(kColorsWarning) + "Text = 1, 0, 0\n'\n", nullptr, 0 },
		{ "a colour in [style]", "[style]\nText = 1, 0, 0, 1\n", std::string(kStyleWarning) + "Text = 1, 0, 0, 1\n'\n", nullptr, 0 },
		{ "a style line in [colors]", "[colors]\nAlpha = 0.5\n", std::string(kColorsWarning) + "Alpha = 0.5\n'\n", nullptr, 0 },
		{ "a style line in [behaviors]", "[behaviors]\nAlpha = 0.5\n", std::string(kBehaviorsWarning) + "Alpha = 0.5\n'\n", nullptr, 0 },
		{ "a longer name", "[style]\nAlphabet = 0.5\n", std::string(kStyleWarning) + "Alphabet = 0.5\n'\n", nullptr, 0 },
		{ "no value", "[style]\nAlpha =\n", std::string(kStyleWarning) + "Alpha =\n'\n", nullptr, 0 },
		// lines of 300 characters come in pieces of 255
		{ "a long comment", "[style]\n#" + std::string(254, 'x') + x45 + "\nAlpha = 0.5\n", std::string(kStyleWarning) + x45 + "\n'\n", PROBE(s.Alpha), 0.5f },
		{ "long trailing blanks", "[style]\nWindowPadding = 3, 4" + std::string(280, ' ') + "\n", "", PROBE(s.WindowPadding.y), 4 },
		{ "long leading blanks", "[style]\n" + std::string(300, ' ') + "Alpha = 0.5\n", "", PROBE(s.Alpha), 0.5f },
		{ "a long last line without newline", "[style]\nAlpha = 0.5" + std::string(244, 'y') + y45, std::string(kStyleWarning) + y45 + "'\n", PROBE(s.Alpha), 0.5f },
	};
	for (const Case &c : cases) {
		// The second pair is never read into and serves as the untouched default to compare with.
		ImGuiStyle style, fresh;
		ImGuiStyleExtra extra, freshExtra;
		EXPECT_EQ(Read(c.text, style, extra), c.printed) << c.what;
		if (c.probe) {
			EXPECT_FLOAT_EQ(c.probe(style, extra), c.want) << c.what;
		} else {
			// A line with too few values must not be applied in part: "WindowPadding = 5" may not
			// leave 5 in x. Comparing the full text shows this without naming the member.
			EXPECT_EQ(Text(style, extra), Text(fresh, freshExtra)) << c.what << ": the style changed";
		}
	}
}

// Two kinds of bad value are told apart. A finite number out of range is moved to the nearest
// bound without a message; a number that isn't finite as a float is reported and the member keeps
// its value. So 3e38, which still fits a float, becomes 1000, while 1e40 is rejected.
TEST_F(ImGuiStyleFile, ValuesStayWhereDearImGuiCanDrawWithThem) {
	struct Case {
		const char *line;
		Probe probe;
		// The value after clamping. The ItemSpacing case checks both components through their sum:
		// -1 becomes 0 and 3e38 becomes 1000, which gives 1000.
		float want;
	} held[] = {
		// sizes 0..1000
		{ "[style]\nWindowRounding = -5\n", PROBE(s.WindowRounding), 0 },
		{ "[style]\nWindowRounding = 1e30\n", PROBE(s.WindowRounding), 1000 },
		{ "[style]\nItemSpacing = -1, 3e38\n", PROBE(s.ItemSpacing.x + s.ItemSpacing.y), 1000 },
		{ "[style]\nFontSizeBase = 5000\n", PROBE(e.FontSizeBase), 1000 },
		{ "[style]\nScrollbarPadding = -2\n", PROBE(e.ScrollbarPadding), 0 },
		// a rounding below half a pixel is none (Dear ImGui 1.86 divides by zero below 1e-6)
		{ "[style]\nWindowRounding = 1e-30\n", PROBE(s.WindowRounding), 0 },
		{ "[style]\nFrameRounding = 0.4\n", PROBE(s.FrameRounding), 0 },
		{ "[style]\nTabRounding = 0.5\n", PROBE(s.TabRounding), 0.5f },
		// the minimum window size and the scrollbar at least 1 (Dear ImGui asserts)
		{ "[style]\nWindowMinSize = 0, 5000\n", PROBE(s.WindowMinSize.x), 1 },
		{ "[style]\nWindowMinSize = 0, 5000\n", PROBE(s.WindowMinSize.y), 1000 },
		{ "[style]\nScrollbarSize = 0\n", PROBE(s.ScrollbarSize), 1 },
		// scales and tessellation tolerances 0.1..10 (zero tolerances assert)
		{ "[style]\nFontScaleMain = 0\n", PROBE(e.FontScaleMain), 0.1f },
		{ "[style]\nFontScaleDpi = 100\n", PROBE(e.FontScaleDpi), 10 },
		{ "[style]\nMouseCursorScale = -1\n", PROBE(s.MouseCursorScale), 0.1f },
		{ "[style]\nCurveTessellationTol = 0\n", PROBE(s.CurveTessellationTol), 0.1f },
		{ "[style]\nCircleTessellationMaxError = 1e30\n", PROBE(s.CircleTessellationMaxError), 10 },
		// alphas and alignments 0..1
		{ "[style]\nAlpha = 2\n", PROBE(s.Alpha), 1 },
		{ "[style]\nDisabledAlpha = -1\n", PROBE(s.DisabledAlpha), 0 },
		{ "[style]\nButtonTextAlign = -3, 7\n", PROBE(s.ButtonTextAlign.x), 0 },
		{ "[style]\nButtonTextAlign = -3, 7\n", PROBE(s.ButtonTextAlign.y), 1 },
		// the menu button left, right or none (Dear ImGui asserts)
		{ "[style]\nWindowMenuButtonPosition = 3\n", PROBE(s.WindowMenuButtonPosition), ImGuiDir_Right },
		{ "[style]\nWindowMenuButtonPosition = -7\n", PROBE(s.WindowMenuButtonPosition), ImGuiDir_None },
		// a close button's width: -1 means always shown
		{ "[style]\nTabCloseButtonMinWidthSelected = -1\n", PROBE(e.TabCloseButtonMinWidthSelected), -1 },
		{ "[style]\nTabCloseButtonMinWidthUnselected = -5\n", PROBE(s.TabMinWidthForCloseButton), -1 },
		{ "[style]\nTabCloseButtonMinWidthUnselected = 3e38\n", PROBE(s.TabMinWidthForCloseButton), 1000 },
	};
	for (const Case &c : held) {
		ImGuiStyle style;
		ImGuiStyleExtra extra;
		// Clamping is silent, so the output has to be empty even for values far out of range.
		EXPECT_EQ(Read(c.line, style, extra), "") << c.line;
		EXPECT_FLOAT_EQ(c.probe(style, extra), c.want) << c.line;
	}

	// A value that is not finite (or overflows a float) is reported and skipped.
	struct Rejected {
		const char *line;
		const char *warning;
	} rejected[] = {
		{ "[style]\nAlpha = nan\n", kStyleWarning },
		{ "[style]\nWindowPadding = 1, inf\n", kStyleWarning },
		{ "[style]\nWindowPadding = 1e40, 1\n", kStyleWarning },
		{ "[style]\nTableAngledHeadersAngle = -inf\n", kStyleWarning },
		{ "[behaviors]\nHoverDelayNormal = -nan\n", kBehaviorsWarning },
		{ "[colors]\nText = nan, 0, 0, 1\n", kColorsWarning },
		{ "[colors]\nTabActive = 0, 0, inf, 1\n", kColorsWarning },
	};
	for (const Rejected &r : rejected) {
		ImGuiStyle style, fresh;
		ImGuiStyleExtra extra, freshExtra;
		// Skips the section header, since the warning quotes only the value line: "[style]\nAlpha
		// = nan\n" leaves "Alpha = nan\n". Each text in the table therefore needs a newline after
		// its header.
		const std::string line = strchr(r.line, '\n') + 1;
		EXPECT_EQ(Read(r.line, style, extra), r.warning + line + "'\n");
		// The whole line is dropped when one of its values is bad: the valid 1 in "WindowPadding =
		// 1, inf" may not reach x.
		EXPECT_EQ(Text(style, extra), Text(fresh, freshExtra)) << r.line;
	}
}

// With null for both references nothing is left out, so the number of lines and their places are
// fixed and can be checked by index.
TEST_F(ImGuiStyleFile, CodeExportListsEverythingWithoutReference) {
	ImGuiStyle style;
	ImGuiStyleExtra extra;
	const ImGuiTextBuffer code = KP::WriteImGuiStyleToCode(style, extra, nullptr, nullptr);
	std::istringstream in(code.c_str());
	std::vector<std::string> lines;
	// getline drops the newline, and the one that ends the text adds no empty last element.
	for (std::string line; std::getline(in, line);) {
		lines.push_back(line);
	}
	// the opening line, 64 style lines, a separator, 5 behaviours, a separator, the colour array, 62 colours
	ASSERT_EQ(lines.size(), 1u + 64 + 1 + 5 + 1 + 1 + 62);
	// The count above is asserted because fixed indices follow: 0 is the opening line, 1 to 64 the
	// style, 65 a separator, 66 to 70 the behaviours, 71 a separator, 72 the array and 73 to 134
	// the colours.
	EXPECT_EQ(lines[0], "ImGuiStyle& style = ImGui::GetStyle();");
	for (size_t i = 1; i <= 64; i++) {
		// rfind with position 0 can match only at the start of the line, so it works as a test for
		// a prefix.
		EXPECT_EQ(lines[i].rfind("style.", 0), 0u) << lines[i];
	}
	EXPECT_EQ(lines[65], "");
	for (size_t i = 66; i < 71; i++) {
		EXPECT_EQ(lines[i].rfind("style.Hover", 0), 0u) << lines[i];
	}
	EXPECT_EQ(lines[71], "");
	EXPECT_EQ(lines[72], "ImVec4* colors = style.Colors;");
	for (size_t i = 73; i < lines.size(); i++) {
		EXPECT_EQ(lines[i].rfind("colors[ ImGuiCol_", 0), 0u) << lines[i];
	}
	// the newer names, in their order
	EXPECT_EQ(lines[73], "colors[ ImGuiCol_Text ]                  = ImVec4( 1, 1, 1, 1 );");
	// 73 is the index of the first colour, so 36 is the place of this colour counted from 0. The
	// closing bracket in the prefix makes the whole name match, not just its beginning.
	EXPECT_EQ(lines[73 + 36].rfind("colors[ ImGuiCol_TabSelected ] ", 0), 0u);
	EXPECT_EQ(lines[73 + 58].rfind("colors[ ImGuiCol_NavCursor ] ", 0), 0u);
	EXPECT_EQ(lines.back(), "colors[ ImGuiCol_ModalWindowDimBg ]      = ImVec4( 0.8, 0.8, 0.8, 0.35 );");
	// The older names are accepted when a file is read, but the export must not use them.
	EXPECT_EQ(std::string(code.c_str()).find("TabActive"), std::string::npos);
	// the longest name gets no filler
	EXPECT_NE(std::string(code.c_str()).find("\nstyle.TabCloseButtonMinWidthUnselected = 0;\n"), std::string::npos);
}

TEST_F(ImGuiStyleFile, CodeExportAgainstReferenceListsTheChanges) {
	ImGuiStyle style, reference;
	ImGuiStyleExtra extra, referenceExtra;
	// Equal styles leave just the frame: the opening line, the two empty separators and the line
	// with the colour array.
	EXPECT_STREQ(KP::WriteImGuiStyleToCode(style, extra, &reference, &referenceExtra).c_str(),
		"ImGuiStyle& style = ImGui::GetStyle();\n\n\nImVec4* colors = style.Colors;\n");

	style.Alpha = 0.5f;
	style.WindowPadding = ImVec2(1, 2);
	style.WindowMenuButtonPosition = ImGuiDir_Right;
	// Exported under its newer name, TabCloseButtonMinWidthUnselected.
	style.TabMinWidthForCloseButton = 7;
	style.AntiAliasedFill = false;
	style.GrabRounding = NAN; // equal to anything
	style.ScrollbarSize = -0.0f; // equal to 0
	// A change in one component writes the complete vector, so the expected line also carries the
	// default 8 for x. The same goes for SeparatorTextPadding and TextLink below.
	style.ItemSpacing.y = 5;
	extra.SeparatorTextPadding.x = 21;
	extra.HoverDelayShort = 0.25f;
	style.Colors[ImGuiCol_TabActive] = ImVec4(1, 0.5f, 0.25f, 1);
	extra.Colors[KP::ImGuiColExtra_TextLink].w = 0.5f;
	// The lines follow the order of the attribute list, not that of the assignments above. Members
	// of the extra struct stand among those of Dear ImGui, and the behaviours come after the first
	// separator.
	const char expected[] =
		"ImGuiStyle& style = ImGui::GetStyle();\n"
		"style.Alpha                       = 0.5;\n"
		"style.WindowPadding               = ImVec2( 1, 2 );\n"
		"style.WindowMenuButtonPosition = 1;\n"
		"style.ItemSpacing                 = ImVec2( 8, 5 );\n"
		"style.TabCloseButtonMinWidthUnselected = 7;\n"
		"style.SeparatorTextPadding        = ImVec2( 21, 3 );\n"
		"style.AntiAliasedFill             = false;\n"
		"\n"
		"style.HoverDelayShort             = 0.25;\n"
		"\n"
		"ImVec4* colors = style.Colors;\n"
		"colors[ ImGuiCol_TabSelected ]           = ImVec4( 1, 0.5, 0.25, 1 );\n"
		"colors[ ImGuiCol_TextLink ]              = ImVec4( 0.26, 0.59, 0.98, 0.5 );\n";
	// Pairs with the -0.0f above: the two zeros compare equal, so expected has no line for
	// ScrollbarSize. With the default width in the reference there would be one.
	reference.ScrollbarSize = 0.0f;
	EXPECT_STREQ(KP::WriteImGuiStyleToCode(style, extra, &reference, &referenceExtra).c_str(), expected);
	// without the extra reference the extra members are compared with their defaults
	EXPECT_STREQ(KP::WriteImGuiStyleToCode(style, extra, &reference, nullptr).c_str(), expected);
}

TEST_F(ImGuiStyleFile, UnopenableFiles) {
	ImGuiStyle style;
	ImGuiStyleExtra extra;
	// The folder "missing" is never created, so the path can be opened neither for writing nor for
	// reading.
	const std::string path = Path("missing/user.imstyle");
	testing::internal::CaptureStderr();
	EXPECT_FALSE(KP::WriteImGuiStyle(style, extra, path.c_str()));
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: Couldn't open '" + path + "' for writing\n");

	// Differs from the default of 1, so a failed read that reset the style would be noticed.
	style.Alpha = 0.25f;
	testing::internal::CaptureStderr();
	EXPECT_FALSE(KP::ReadImGuiStyle(style, extra, path.c_str()));
	// A missing user file is no error worth a message; only the false result tells the caller. A
	// failed write, in contrast, does warn.
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	EXPECT_EQ(style.Alpha, 0.25f);
}
