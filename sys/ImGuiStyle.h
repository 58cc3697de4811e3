#ifndef NORV_SYS_IMGUISTYLE_H
#define NORV_SYS_IMGUISTYLE_H

// The user style file of the Dear ImGui menus and editors ("user.imstyle"): a text file of
// "name = values" lines in three sections, [style], [behaviors] and [colors], written, read
// and turned into source text for the clipboard. The file names the members of a newer
// Dear ImGui than the 1.86 we build with; what 1.86's ImGuiStyle lacks lives in
// ImGuiStyleExtra, so that a file written here still carries every attribute. Free
// functions, no state; messages go to the standard error stream.

#include <imgui.h>

namespace KP {

// The colour slots 1.86 has no ImGuiCol_ for, in the order they take among the file's colours.
enum ImGuiColExtra_ {
	ImGuiColExtra_InputTextCursor,
	ImGuiColExtra_TabSelectedOverline,
	ImGuiColExtra_TabDimmedSelectedOverline,
	ImGuiColExtra_DockingPreview,
	ImGuiColExtra_DockingEmptyBg,
	ImGuiColExtra_TextLink,
	ImGuiColExtra_TreeLines,
	ImGuiColExtra_DragDropTargetBg,
	ImGuiColExtra_UnsavedMarker,
	ImGuiColExtra_COUNT
};

// Newer Dear ImGui's flag values for the members below (1.86's enums stop short of them).
constexpr int ImGuiTreeNodeFlagsExtra_DrawLinesNone = 1 << 18;
constexpr int ImGuiHoveredFlagsExtra_AllowWhenDisabled = 1 << 10;
constexpr int ImGuiHoveredFlagsExtra_Stationary = 1 << 13;
constexpr int ImGuiHoveredFlagsExtra_DelayShort = 1 << 15;
constexpr int ImGuiHoveredFlagsExtra_DelayNormal = 1 << 16;
constexpr int ImGuiHoveredFlagsExtra_NoSharedDelay = 1 << 17;

// The style members, behaviours and colours of the file that 1.86's ImGuiStyle lacks, with
// Dear ImGui's defaults (its dark colours for the colour slots). Kept for the file; 1.86
// draws nothing with them.
struct ImGuiStyleExtra {
	float FontSizeBase = 0.0f; // 0: the font's own size
	float FontScaleMain = 1.0f;
	float FontScaleDpi = 1.0f;
	float WindowBorderHoverPadding = 4.0f;
	float ScrollbarPadding = 2.0f;
	float ImageBorderSize = 0.0f;
	float TabMinWidthBase = 1.0f;
	float TabMinWidthShrink = 80.0f;
	float TabCloseButtonMinWidthSelected = -1.0f; // -1: always shown
	float TabBarBorderSize = 1.0f;
	float TabBarOverlineSize = 1.0f;
	float TableAngledHeadersAngle = 35.0f * (3.14159265358979323846f / 180.0f); // radians
	ImVec2 TableAngledHeadersTextAlign = ImVec2(0.5f, 0.0f);
	int TreeLinesFlags = ImGuiTreeNodeFlagsExtra_DrawLinesNone;
	float TreeLinesSize = 1.0f;
	float TreeLinesRounding = 0.0f;
	float DragDropTargetRounding = 0.0f;
	float DragDropTargetBorderSize = 2.0f;
	float DragDropTargetPadding = 3.0f;
	float SeparatorTextBorderSize = 3.0f;
	ImVec2 SeparatorTextAlign = ImVec2(0.0f, 0.5f);
	ImVec2 SeparatorTextPadding = ImVec2(20.0f, 3.0f);
	bool DockingNodeHasCloseButton = true;
	float DockingSeparatorSize = 2.0f;

	// behaviours (seconds and hover flags)
	float HoverStationaryDelay = 0.15f;
	float HoverDelayShort = 0.15f;
	float HoverDelayNormal = 0.40f;
	int HoverFlagsForTooltipMouse = ImGuiHoveredFlagsExtra_Stationary | ImGuiHoveredFlagsExtra_DelayShort | ImGuiHoveredFlagsExtra_AllowWhenDisabled;
	int HoverFlagsForTooltipNav = ImGuiHoveredFlagsExtra_NoSharedDelay | ImGuiHoveredFlagsExtra_DelayNormal | ImGuiHoveredFlagsExtra_AllowWhenDisabled;

	ImVec4 Colors[ImGuiColExtra_COUNT] = {
		ImVec4(1.00f, 1.00f, 1.00f, 1.00f), // InputTextCursor: the text colour
		ImVec4(0.26f, 0.59f, 0.98f, 1.00f), // TabSelectedOverline: the active header colour
		ImVec4(0.50f, 0.50f, 0.50f, 0.00f), // TabDimmedSelectedOverline
		ImVec4(0.26f, 0.59f, 0.98f, 0.70f), // DockingPreview
		ImVec4(0.20f, 0.20f, 0.20f, 1.00f), // DockingEmptyBg
		ImVec4(0.26f, 0.59f, 0.98f, 1.00f), // TextLink
		ImVec4(0.43f, 0.43f, 0.50f, 0.50f), // TreeLines: the border colour
		ImVec4(0.00f, 0.00f, 0.00f, 0.00f), // DragDropTargetBg
		ImVec4(1.00f, 1.00f, 1.00f, 1.00f), // UnsavedMarker
	};
};

ImGuiStyleExtra DefaultStyleExtra();

// Writes the style to filename (a full path), replacing the file. False, with a warning,
// when the file cannot be opened.
bool WriteImGuiStyle(const ImGuiStyle &style, const ImGuiStyleExtra &extra, const char *filename);
// Reads the file into style and extra; only the attributes the file names change. False
// when the file cannot be opened, else true whatever its lines held (bad ones are reported
// and skipped). Values are kept within what Dear ImGui can draw with: sizes 0 to 1000,
// scales 0.1 to 10, alphas and alignments 0 to 1; non-finite values are rejected.
bool ReadImGuiStyle(ImGuiStyle &style, ImGuiStyleExtra &extra, const char *filename);
// Source statements that recreate the style; with refStyle, only what differs from it
// (refExtra null then compares the extra members with their defaults).
ImGuiTextBuffer WriteImGuiStyleToCode(const ImGuiStyle &style, const ImGuiStyleExtra &extra,
	const ImGuiStyle *refStyle, const ImGuiStyleExtra *refExtra);

} // namespace KP

#endif
