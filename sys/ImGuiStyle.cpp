// The user style file: one table of the file's attributes (name, type, where the value
// lives, the range a read value is held to) serves the writer, the reader and the code
// export; the colours have a table of their own.

#include "sys/ImGuiStyle.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <type_traits>

namespace KP {

// Each member takes the default written beside it in the header, the same values
// WriteImGuiStyleToCode compares with when it is given no reference extra.
ImGuiStyleExtra DefaultStyleExtra() {
	return ImGuiStyleExtra();
}

namespace {

// How a value is stored, which decides its text form in the file and in exported code.
// WriteAttributes, Differs and CodeAttributes switch on it, while ReadAttribute takes whatever is
// not Int, Bool or Vec2 for a single float, so a new kind needs work in all four.
enum class Type { Float, Vec2, Int, Bool };

// Left without a body on purpose of the tables: a member of a type with no specialisation below
// cannot be given a row without breaking the build.
template <typename T> constexpr Type TypeOf();
template <> constexpr Type TypeOf<float>() { return Type::Float; }
template <> constexpr Type TypeOf<ImVec2>() { return Type::Vec2; }
template <> constexpr Type TypeOf<int>() { return Type::Int; } // ImGuiDir is an int too
template <> constexpr Type TypeOf<bool>() { return Type::Bool; }

// What a value read from the file is held to. A hand-edited file must not make Dear ImGui
// assert (alpha within 0..1, a minimum window size and a scrollbar of at least 1 pixel,
// positive tessellation tolerances, a menu button on the left, the right or nowhere) nor
// draw at absurd coordinates. A corner rounding below half a pixel is none: Dear ImGui 1.86
// divides by the segment count of a radius that small, which is 0.
enum class Range { Any, Size, Scale, Unit, MinSize, CloseWidth, Side, Rounding };
// Both bounds are inclusive and apply to each component of a vector on its own.
struct Limits {
	float lo, hi;
};
// Indexed by int(Range), so the rows must stay in the order of the enumerators.
constexpr Limits kLimits[] = {
	{ -FLT_MAX, FLT_MAX },               // Any
	{ 0.0f, 1000.0f },                   // Size, in pixels
	{ 0.1f, 10.0f },                     // Scale, and the tessellation tolerances
	{ 0.0f, 1.0f },                      // Unit: alphas and alignments
	{ 1.0f, 1000.0f },                   // MinSize: a size that may not be 0
	{ -1.0f, 1000.0f },                  // CloseWidth: -1 shows the close button always
	{ float(ImGuiDir_None), float(ImGuiDir_Right) }, // Side
	{ 0.0f, 1000.0f },                   // Rounding, in pixels; below 0.5 it is 0
};
// A rounding read as 0.3 is stored as 0, while 0.5 is kept as it is.
const float kLeastRounding = 0.5f;

// One row of the file. The name serves both as the word in the file and as the member name in
// exported code; the offset is in bytes from the start of whichever struct the extra flag picks.
struct Attribute {
	const char *name;
	Type type;
	bool extra; // in ImGuiStyleExtra, else in ImGuiStyle
	size_t offset;
	Range range;
};

// Name, type and offset all come from the member itself, so a row cannot disagree with the struct
// it points into. Only the range is chosen by hand.
#define NORV_STYLE(member, range) { #member, TypeOf<decltype(ImGuiStyle::member)>(), false, offsetof(ImGuiStyle, member), Range::range }
// For a member that the file knows by another name than 1.86's ImGuiStyle does.
#define NORV_STYLE_AS(name, member, range) { name, TypeOf<decltype(ImGuiStyle::member)>(), false, offsetof(ImGuiStyle, member), Range::range }
#define NORV_EXTRA(member, range) { #member, TypeOf<decltype(ImGuiStyleExtra::member)>(), true, offsetof(ImGuiStyleExtra, member), Range::range }

// [style], in the order written and tried.
const Attribute kStyleAttributes[] = {
	NORV_EXTRA(FontSizeBase, Size),
	NORV_EXTRA(FontScaleMain, Scale),
	NORV_EXTRA(FontScaleDpi, Scale),
	NORV_STYLE(Alpha, Unit),
	NORV_STYLE(DisabledAlpha, Unit),
	NORV_STYLE(WindowPadding, Size),
	NORV_STYLE(WindowRounding, Rounding),
	NORV_STYLE(WindowBorderSize, Size),
	NORV_EXTRA(WindowBorderHoverPadding, Size),
	NORV_STYLE(WindowMinSize, MinSize),
	NORV_STYLE(WindowTitleAlign, Unit),
	NORV_STYLE(WindowMenuButtonPosition, Side),
	NORV_STYLE(ChildRounding, Rounding),
	NORV_STYLE(ChildBorderSize, Size),
	NORV_STYLE(PopupRounding, Rounding),
	NORV_STYLE(PopupBorderSize, Size),
	NORV_STYLE(FramePadding, Size),
	NORV_STYLE(FrameRounding, Rounding),
	NORV_STYLE(FrameBorderSize, Size),
	NORV_STYLE(ItemSpacing, Size),
	NORV_STYLE(ItemInnerSpacing, Size),
	NORV_STYLE(CellPadding, Size),
	NORV_STYLE(TouchExtraPadding, Size),
	NORV_STYLE(IndentSpacing, Size),
	NORV_STYLE(ColumnsMinSpacing, Size),
	NORV_STYLE(ScrollbarSize, MinSize),
	NORV_STYLE(ScrollbarRounding, Rounding),
	NORV_EXTRA(ScrollbarPadding, Size),
	NORV_STYLE(GrabMinSize, Size),
	NORV_STYLE(GrabRounding, Rounding),
	NORV_STYLE(LogSliderDeadzone, Size),
	NORV_EXTRA(ImageBorderSize, Size),
	NORV_STYLE(TabRounding, Rounding),
	NORV_STYLE(TabBorderSize, Size),
	NORV_EXTRA(TabMinWidthBase, Size),
	NORV_EXTRA(TabMinWidthShrink, Size),
	NORV_EXTRA(TabCloseButtonMinWidthSelected, CloseWidth),
	NORV_STYLE_AS("TabCloseButtonMinWidthUnselected", TabMinWidthForCloseButton, CloseWidth),
	NORV_EXTRA(TabBarBorderSize, Size),
	NORV_EXTRA(TabBarOverlineSize, Size),
	NORV_EXTRA(TableAngledHeadersAngle, Any),
	NORV_EXTRA(TableAngledHeadersTextAlign, Unit),
	NORV_EXTRA(TreeLinesFlags, Any),
	NORV_EXTRA(TreeLinesSize, Size),
	NORV_EXTRA(TreeLinesRounding, Rounding),
	NORV_EXTRA(DragDropTargetRounding, Rounding),
	NORV_EXTRA(DragDropTargetBorderSize, Size),
	NORV_EXTRA(DragDropTargetPadding, Size),
	NORV_STYLE(ColorButtonPosition, Any),
	NORV_STYLE(ButtonTextAlign, Unit),
	NORV_STYLE(SelectableTextAlign, Unit),
	NORV_EXTRA(SeparatorTextBorderSize, Size),
	NORV_EXTRA(SeparatorTextAlign, Unit),
	NORV_EXTRA(SeparatorTextPadding, Size),
	NORV_STYLE(DisplayWindowPadding, Size),
	NORV_STYLE(DisplaySafeAreaPadding, Size),
	NORV_EXTRA(DockingNodeHasCloseButton, Any),
	NORV_EXTRA(DockingSeparatorSize, Size),
	NORV_STYLE(MouseCursorScale, Scale),
	NORV_STYLE(AntiAliasedLines, Any),
	NORV_STYLE(AntiAliasedLinesUseTex, Any),
	NORV_STYLE(AntiAliasedFill, Any),
	NORV_STYLE(CurveTessellationTol, Scale),
	NORV_STYLE(CircleTessellationMaxError, Scale),
};
// Stops the build when a row is dropped or added by accident; change the number together with the
// table.
static_assert(sizeof(kStyleAttributes) / sizeof(kStyleAttributes[0]) == 64, "the file has 64 style attributes");

// [behaviors]
const Attribute kBehaviorAttributes[] = {
	NORV_EXTRA(HoverStationaryDelay, Any),
	NORV_EXTRA(HoverDelayShort, Any),
	NORV_EXTRA(HoverDelayNormal, Any),
	NORV_EXTRA(HoverFlagsForTooltipMouse, Any),
	NORV_EXTRA(HoverFlagsForTooltipNav, Any),
};
static_assert(sizeof(kBehaviorAttributes) / sizeof(kBehaviorAttributes[0]) == 5, "the file has 5 behaviours");

#undef NORV_STYLE
#undef NORV_STYLE_AS
#undef NORV_EXTRA

// The index counts within the one array the extra flag picks, so the same number can stand for two
// different colours.
struct ColorSlot {
	const char *name;
	bool extra; // an ImGuiColExtra_ slot, else an ImGuiCol_ one
	int index;
};

#define NORV_COL(name) { #name, false, ImGuiCol_##name }
#define NORV_COL_AS(name, col) { #name, false, ImGuiCol_##col }
#define NORV_COL_EXTRA(name) { #name, true, ImGuiColExtra_##name }

// [colors], in newer Dear ImGui's order and names; four slots carry 1.86's older names.
constexpr ColorSlot kColors[] = {
	NORV_COL(Text), NORV_COL(TextDisabled), NORV_COL(WindowBg), NORV_COL(ChildBg), NORV_COL(PopupBg),
	NORV_COL(Border), NORV_COL(BorderShadow), NORV_COL(FrameBg), NORV_COL(FrameBgHovered),
	NORV_COL(FrameBgActive), NORV_COL(TitleBg), NORV_COL(TitleBgActive), NORV_COL(TitleBgCollapsed),
	NORV_COL(MenuBarBg), NORV_COL(ScrollbarBg), NORV_COL(ScrollbarGrab), NORV_COL(ScrollbarGrabHovered),
	NORV_COL(ScrollbarGrabActive), NORV_COL(CheckMark), NORV_COL(SliderGrab), NORV_COL(SliderGrabActive),
	NORV_COL(Button), NORV_COL(ButtonHovered), NORV_COL(ButtonActive), NORV_COL(Header),
	NORV_COL(HeaderHovered), NORV_COL(HeaderActive), NORV_COL(Separator), NORV_COL(SeparatorHovered),
	NORV_COL(SeparatorActive), NORV_COL(ResizeGrip), NORV_COL(ResizeGripHovered), NORV_COL(ResizeGripActive),
	NORV_COL_EXTRA(InputTextCursor), NORV_COL(TabHovered), NORV_COL(Tab), NORV_COL_AS(TabSelected, TabActive),
	NORV_COL_EXTRA(TabSelectedOverline), NORV_COL_AS(TabDimmed, TabUnfocused),
	NORV_COL_AS(TabDimmedSelected, TabUnfocusedActive), NORV_COL_EXTRA(TabDimmedSelectedOverline),
	NORV_COL_EXTRA(DockingPreview), NORV_COL_EXTRA(DockingEmptyBg), NORV_COL(PlotLines),
	NORV_COL(PlotLinesHovered), NORV_COL(PlotHistogram), NORV_COL(PlotHistogramHovered),
	NORV_COL(TableHeaderBg), NORV_COL(TableBorderStrong), NORV_COL(TableBorderLight), NORV_COL(TableRowBg),
	NORV_COL(TableRowBgAlt), NORV_COL_EXTRA(TextLink), NORV_COL(TextSelectedBg), NORV_COL_EXTRA(TreeLines),
	NORV_COL(DragDropTarget), NORV_COL_EXTRA(DragDropTargetBg), NORV_COL_EXTRA(UnsavedMarker),
	NORV_COL_AS(NavCursor, NavHighlight), NORV_COL(NavWindowingHighlight), NORV_COL(NavWindowingDimBg),
	NORV_COL(ModalWindowDimBg),
};
constexpr int kColorCount = sizeof(kColors) / sizeof(kColors[0]);
// These are the 9 slots of ImGuiStyleExtra and the 53 of ImGuiStyle.
static_assert(kColorCount == 62, "the file has 62 colours");

// Older names accepted when reading, never written.
const ColorSlot kOlderColors[] = {
	NORV_COL(TabActive),
	NORV_COL(TabUnfocused),
	NORV_COL(TabUnfocusedActive),
	NORV_COL(NavHighlight),
};

#undef NORV_COL
#undef NORV_COL_AS
#undef NORV_COL_EXTRA

// Every slot of both colour arrays is named exactly once.
constexpr bool EveryColorNamedOnce() {
	// One counter for each slot. An index past either array would also stop the build, since this
	// runs as a constant expression.
	int style[ImGuiCol_COUNT] = {}, extra[ImGuiColExtra_COUNT] = {};
	for (const ColorSlot &c : kColors) {
		(c.extra ? extra : style)[c.index]++;
	}
	for (int n : style) {
		if (n != 1) {
			return false;
		}
	}
	for (int n : extra) {
		if (n != 1) {
			return false;
		}
	}
	return true;
}
// kOlderColors stays out of the count because it names slots that kColors already holds.
static_assert(EveryColorNamedOnce(), "a colour slot is missing from the file or named twice");

// The value of an attribute, const when the style is.
template <typename T, typename S, typename E>
auto &Member(S &style, E &extra, const Attribute &a) {
	using Byte = std::conditional_t<std::is_const_v<S>, const char, char>;
	using Value = std::conditional_t<std::is_const_v<S>, const T, T>;
	// Offsets are in bytes, hence the char pointer. Nothing here compares T with the row's type:
	// the caller must look at a.type first and ask for the matching T, or the bytes are read as
	// something else.
	Byte *base = a.extra ? reinterpret_cast<Byte *>(&extra) : reinterpret_cast<Byte *>(&style);
	return *reinterpret_cast<Value *>(base + a.offset);
}

template <typename S, typename E>
auto &Color(S &style, E &extra, const ColorSlot &c) {
	// Yields a reference into the array, so ReadColor can assign through it.
	return c.extra ? extra.Colors[c.index] : style.Colors[c.index];
}

// ---- writing ----

template <size_t N>
void WriteAttributes(FILE *f, const Attribute (&attributes)[N], const ImGuiStyle &style, const ImGuiStyleExtra &extra) {
	for (const Attribute &a : attributes) {
		switch (a.type) {
		case Type::Float:
			// %g keeps six significant digits, so a value may come back slightly rounded: the
			// default angle of 35 degrees, about 0.61086524 radians, is written as 0.610865. The
			// exponent form it uses for very small or large numbers is one that %f reads back.
			fprintf(f, "%s = %g\n", a.name, Member<float>(style, extra, a));
			break;
		case Type::Vec2: {
			const ImVec2 &v = Member<ImVec2>(style, extra, a);
			fprintf(f, "%s = %g, %g\n", a.name, v.x, v.y);
			break;
		}
		case Type::Int:
			fprintf(f, "%s = %d\n", a.name, Member<int>(style, extra, a));
			break;
		case Type::Bool:
			// Written as a number because ReadAttribute scans flags with the same %d pattern as
			// integers.
			fprintf(f, "%s = %d\n", a.name, Member<bool>(style, extra, a) ? 1 : 0);
			break;
		}
	}
}

// ---- reading ----

enum class Section { None, Style, Behaviors, Colors };

// Indexed by int(Section), so the order must follow that enum. Each text is used as a format and
// must hold exactly one %s.
const char *const kInvalidLine[] = {
	"Warning: Invalid line in ImGui before start of any section: '%s'\n",
	"Warning: Invalid line in ImGui style under [style] section: '%s'\n",
	"Warning: Invalid line in ImGui style under [behaviors] section: '%s'\n",
	"Warning: Invalid line in ImGui style under [colors] section: '%s'\n",
};

// None means the line did not fit this row, so the search goes on. Rejected means the name and the
// count of values fitted but a value was not finite: the search ends, the old value stays and the
// line is reported.
enum class Match { None, Stored, Rejected };

// The scanf pattern of a name and its values; each blank matches any run of blanks.
bool Pattern(char (&pattern)[64], const char *name, const char *values) {
	// snprintf returns the length it needed, so 64 or more means the pattern was cut. A cut
	// pattern could match with fewer values than asked for, so it is refused. The longest colour
	// name has 25 characters and its values add 20, which fits.
	const int n = snprintf(pattern, sizeof(pattern), "%s%s", name, values);
	return n >= 0 && n < int(sizeof(pattern));
}

// Up to four floats after "name =".
int ScanFloats(const char *line, const char *name, int count, float *v) {
	// Indexed by count; the empty first entry only makes the numbering start at one.
	static const char *const kValues[] = { "", " = %f", " = %f , %f", " = %f , %f , %f", " = %f , %f , %f , %f" };
	char pattern[64];
	// All four addresses are passed whatever the count, so v must have four elements; sscanf
	// ignores those the pattern does not use. The blank before '=' also matches nothing, but the
	// '=' must come next, so the pattern for Tab does not take a line starting with TabHovered.
	return Pattern(pattern, name, kValues[count]) ? sscanf(line, pattern, &v[0], &v[1], &v[2], &v[3]) : 0;
}

bool AllFinite(const float *v, int count) {
	// sscanf accepts "nan" and "inf" for %f, so a successful scan does not mean a usable number.
	return std::all_of(v, v + count, [](float x) { return std::isfinite(x); });
}

Match ReadAttribute(const char *line, const Attribute &a, ImGuiStyle &style, ImGuiStyleExtra &extra) {
	const Limits &lim = kLimits[int(a.range)];
	if (a.type == Type::Int || a.type == Type::Bool) {
		char pattern[64];
		int value;
		// Scanning stops after the number, so text behind it is ignored and "3.7" is read as 3.
		if (!Pattern(pattern, a.name, " = %d") || sscanf(line, pattern, &value) != 1) {
			return Match::None;
		}
		if (a.type == Type::Bool) {
			Member<bool>(style, extra, a) = value != 0;
		} else {
			// The bounds of Any are the float extremes, which do not fit an int; converting them
			// would be undefined, so the clamp is left out. With Side, a value of 5 becomes
			// ImGuiDir_Right.
			if (a.range != Range::Any) {
				value = std::clamp(value, int(lim.lo), int(lim.hi));
			}
			Member<int>(style, extra, a) = value;
		}
		return Match::Stored;
	}
	const int count = a.type == Type::Vec2 ? 2 : 1;
	float v[4];
	// Fewer values than the type needs count as no match: "WindowPadding = 8" gives 1 where 2 are
	// wanted. The partial result stays in the local array and the style is untouched.
	if (ScanFloats(line, a.name, count, v) != count) {
		return Match::None;
	}
	// Must come before the clamp: a NaN passes through std::clamp unchanged, and an infinity would
	// turn into a plausible bound such as 1000.
	if (!AllFinite(v, count)) {
		return Match::Rejected;
	}
	for (int i = 0; i < count; i++) {
		// For a rounding, -3 and 0.4 both end as 0, and 2000 as 1000.
		v[i] = std::clamp(v[i], lim.lo, lim.hi);
		if (a.range == Range::Rounding && v[i] < kLeastRounding) {
			v[i] = 0.0f;
		}
	}
	if (a.type == Type::Vec2) {
		Member<ImVec2>(style, extra, a) = ImVec2(v[0], v[1]);
	} else {
		Member<float>(style, extra, a) = v[0];
	}
	return Match::Stored;
}

template <size_t N>
Match ReadAttributes(const char *line, const Attribute (&attributes)[N], ImGuiStyle &style, ImGuiStyleExtra &extra) {
	for (const Attribute &a : attributes) {
		const Match m = ReadAttribute(line, a, style, extra);
		// A rejected line ends the search as well, as its name has already been found.
		if (m != Match::None) {
			return m;
		}
	}
	return Match::None;
}

template <size_t N>
Match ReadColor(const char *line, const ColorSlot (&slots)[N], ImGuiStyle &style, ImGuiStyleExtra &extra) {
	for (const ColorSlot &c : slots) {
		float v[4];
		// All four components are required, alpha included; "Text = 1, 1, 1" fits no slot and is
		// reported as invalid.
		if (ScanFloats(line, c.name, 4, v) != 4) {
			continue;
		}
		if (!AllFinite(v, 4)) {
			return Match::Rejected;
		}
		// Stored as read, without a clamp: finite components outside 0 to 1 are kept.
		Color(style, extra, c) = ImVec4(v[0], v[1], v[2], v[3]);
		return Match::Stored;
	}
	return Match::None;
}

// ---- code export ----

// Equal also when either is not a number.
bool Differs(float a, float b) {
	// Comparison is exact, with no tolerance. A value that is NaN on either side counts as equal,
	// so the export against a reference leaves it out.
	return !(a == b || std::isnan(a) || std::isnan(b));
}

// Compares one attribute in two styles, each given as its pair of structs, since the row may point
// into either. A vector differs as soon as one component does.
bool Differs(const Attribute &a, const ImGuiStyle &style, const ImGuiStyleExtra &extra, const ImGuiStyle &refStyle, const ImGuiStyleExtra &refExtra) {
	switch (a.type) {
	case Type::Float:
		return Differs(Member<float>(style, extra, a), Member<float>(refStyle, refExtra, a));
	case Type::Vec2: {
		const ImVec2 &v = Member<ImVec2>(style, extra, a), &r = Member<ImVec2>(refStyle, refExtra, a);
		return Differs(v.x, r.x) || Differs(v.y, r.y);
	}
	case Type::Int:
		return Member<int>(style, extra, a) != Member<int>(refStyle, refExtra, a);
	case Type::Bool:
		return Member<bool>(style, extra, a) != Member<bool>(refStyle, refExtra, a);
	}
	return true;
}

int Filler(const char *name, int column) {
	// Without the lower bound of 0, a name of 32 characters in a column of 27 would give -5, which
	// printf takes as a left-justified width of 5 and so still prints blanks.
	return std::max(0, column - int(strlen(name)));
}

template <size_t N>
void CodeAttributes(ImGuiTextBuffer &out, const Attribute (&attributes)[N], const ImGuiStyle &style, const ImGuiStyleExtra &extra,
	const ImGuiStyle *refStyle, const ImGuiStyleExtra &refExtra) {
	for (const Attribute &a : attributes) {
		// Without a reference style every attribute is written, and refExtra is not looked at.
		if (refStyle && !Differs(a, style, extra, *refStyle, refExtra)) {
			continue;
		}
		// For "Alpha" this gives 22 blanks, printed by passing an empty string to %*s, so that the
		// equals signs line up.
		const int pad = Filler(a.name, 27);
		switch (a.type) {
		case Type::Float:
			out.appendf("style.%s %*s= %g;\n", a.name, pad, "", Member<float>(style, extra, a));
			break;
		case Type::Vec2: {
			const ImVec2 &v = Member<ImVec2>(style, extra, a);
			out.appendf("style.%s %*s= ImVec2( %g, %g );\n", a.name, pad, "", v.x, v.y);
			break;
		}
		case Type::Int:
			out.appendf("style.%s = %d;\n", a.name, Member<int>(style, extra, a));
			break;
		case Type::Bool:
			out.appendf("style.%s %*s= %s;\n", a.name, pad, "", Member<bool>(style, extra, a) ? "true" : "false");
			break;
		}
	}
}

} // namespace

bool WriteImGuiStyle(const ImGuiStyle &style, const ImGuiStyleExtra &extra, const char *filename) {
	// Opening with "w" empties an existing file at once, before anything new is written.
	FILE *f = fopen(filename, "w");
	if (!f) {
		fprintf(stderr, "Warning: Couldn't open '%s' for writing\n", filename);
		return false;
	}
	// The section words must stay those that ReadImGuiStyle compares with.
	fputs("[style]\n", f);
	WriteAttributes(f, kStyleAttributes, style, extra);
	fputs("\n[behaviors]\n", f);
	WriteAttributes(f, kBehaviorAttributes, style, extra);
	fputs("\n[colors]\n", f);
	for (const ColorSlot &c : kColors) {
		const ImVec4 &v = Color(style, extra, c);
		fprintf(f, "%s = %g, %g, %g, %g\n", c.name, v.x, v.y, v.z, v.w);
	}
	fputs("\n", f);
	fflush(f);
	fclose(f);
	return true;
}

// Values are stored line by line as they are read: a later line for the same attribute wins, and
// an invalid line does not undo those before it.
bool ReadImGuiStyle(ImGuiStyle &style, ImGuiStyleExtra &extra, const char *filename) {
	FILE *f = fopen(filename, "r");
	if (!f) {
		return false;
	}
	Section section = Section::None;
	// A longer line comes in pieces of 255 characters, each taken as a line of its own.
	char buffer[256];
	while (fgets(buffer, sizeof(buffer), f)) {
		// The scan patterns begin with the name itself, which does not skip blanks, so an indented
		// line would match nothing without this step.
		const char *line = buffer + strspn(buffer, " \t");
		// The '\r' covers empty lines of a file with Windows line ends where the platform does not
		// translate them.
		if (*line == '\n' || *line == '\r' || *line == '\0' || *line == '#') {
			continue;
		}
		if (*line == '[') {
			const char *word = line + 1 + strspn(line + 1, " \t");
			// Only the start of the word is compared, so the closing bracket and whatever follows
			// it play no part.
			if (strncmp(word, "style", 5) == 0) {
				section = Section::Style;
			} else if (strncmp(word, "behaviors", 9) == 0) {
				section = Section::Behaviors;
			} else if (strncmp(word, "colors", 6) == 0) {
				section = Section::Colors;
			} else {
				// The current section stays as it was, so the lines that follow are still read
				// under it.
				fprintf(stderr, "Warning: Invalid line that looks like a section in ImGui style: '%s'\n", line);
			}
			continue;
		}
		Match m = Match::None;
		switch (section) {
		// Lines ahead of the first section are not tried against any table; they stay unmatched
		// and get the first of the warnings.
		case Section::None: break;
		case Section::Style: m = ReadAttributes(line, kStyleAttributes, style, extra); break;
		case Section::Behaviors: m = ReadAttributes(line, kBehaviorAttributes, style, extra); break;
		case Section::Colors:
			m = ReadColor(line, kColors, style, extra);
			// Older names are tried only when no current name fitted. "TabActive" is found here
			// and fills the same slot as "TabSelected", so in a file holding both, the later line
			// wins.
			if (m == Match::None) {
				m = ReadColor(line, kOlderColors, style, extra);
			}
			break;
		}
		// Unmatched and rejected lines get the same warning, chosen by section.
		if (m != Match::Stored) {
			fprintf(stderr, kInvalidLine[int(section)], line);
		}
	}
	fclose(f);
	return true;
}

ImGuiTextBuffer WriteImGuiStyleToCode(const ImGuiStyle &style, const ImGuiStyleExtra &extra,
	const ImGuiStyle *refStyle, const ImGuiStyleExtra *refExtra) {
	const ImGuiStyleExtra defaults;
	const ImGuiStyleExtra &otherExtra = refExtra ? *refExtra : defaults;
	ImGuiTextBuffer out;
	// Room for a usual export up front, to save repeated growth; the buffer still grows past it
	// when needed.
	out.reserve(6000);
	out.append("ImGuiStyle& style = ImGui::GetStyle();\n");
	CodeAttributes(out, kStyleAttributes, style, extra, refStyle, otherExtra);
	out.append("\n");
	CodeAttributes(out, kBehaviorAttributes, style, extra, refStyle, otherExtra);
	// Declares the pointer that the colour statements below assign through.
	out.append("\nImVec4* colors = style.Colors;\n");
	for (const ColorSlot &c : kColors) {
		const ImVec4 &v = Color(style, extra, c);
		// With a reference, a colour is skipped only when all four components are exactly equal.
		if (refStyle) {
			const ImVec4 &r = Color(*refStyle, otherExtra, c);
			if (v.x == r.x && v.y == r.y && v.z == r.z && v.w == r.w) {
				continue;
			}
		}
		// The file's names are used here too, so the slot 1.86 calls ImGuiCol_TabActive comes out
		// as ImGuiCol_TabSelected, and the extra slots are written like the others. The text is
		// therefore meant for a Dear ImGui that has these names. "Text" gets 17 blanks of filling,
		// names of 21 characters or more get none.
		out.appendf("colors[ ImGuiCol_%s ]%*s = ImVec4( %g, %g, %g, %g );\n", c.name, Filler(c.name, 21), "", v.x, v.y, v.z, v.w);
	}
	return out;
}

} // namespace KP
