#!/usr/bin/env python3
"""The ImGui user style file ("user.imstyle") by its own rules, as a peer of the style tests.

  imgui_style_file.py make SEED PATH   writes a file naming every attribute once, each with a
                                       value of its own that SEED 1 and 2 never share
  imgui_style_file.py check SEED PATH  reads a written file and prints "ok", or one line per
                                       fault: a section or attribute missing, out of order or
                                       twice, a line not in the written syntax, a value other
                                       than SEED's to the six digits "%g" keeps

Values stay where a reader may hold them: sizes 0..1000, scales and tolerances 0.1..10,
alphas and alignments 0..1, the menu button's side -1..1.
"""

import math
import re
import sys

STYLE = """FontSizeBase FontScaleMain FontScaleDpi Alpha DisabledAlpha WindowPadding WindowRounding
WindowBorderSize WindowBorderHoverPadding WindowMinSize WindowTitleAlign WindowMenuButtonPosition
ChildRounding ChildBorderSize PopupRounding PopupBorderSize FramePadding FrameRounding FrameBorderSize
ItemSpacing ItemInnerSpacing CellPadding TouchExtraPadding IndentSpacing ColumnsMinSpacing ScrollbarSize
ScrollbarRounding ScrollbarPadding GrabMinSize GrabRounding LogSliderDeadzone ImageBorderSize TabRounding
TabBorderSize TabMinWidthBase TabMinWidthShrink TabCloseButtonMinWidthSelected
TabCloseButtonMinWidthUnselected TabBarBorderSize TabBarOverlineSize TableAngledHeadersAngle
TableAngledHeadersTextAlign TreeLinesFlags TreeLinesSize TreeLinesRounding DragDropTargetRounding
DragDropTargetBorderSize DragDropTargetPadding ColorButtonPosition ButtonTextAlign SelectableTextAlign
SeparatorTextBorderSize SeparatorTextAlign SeparatorTextPadding DisplayWindowPadding
DisplaySafeAreaPadding DockingNodeHasCloseButton DockingSeparatorSize MouseCursorScale AntiAliasedLines
AntiAliasedLinesUseTex AntiAliasedFill CurveTessellationTol CircleTessellationMaxError""".split()
TWO_VALUES = set("""WindowPadding WindowMinSize WindowTitleAlign FramePadding ItemSpacing ItemInnerSpacing
CellPadding TouchExtraPadding TableAngledHeadersTextAlign ButtonTextAlign SelectableTextAlign
SeparatorTextAlign SeparatorTextPadding DisplayWindowPadding DisplaySafeAreaPadding""".split())
INTEGERS = {"WindowMenuButtonPosition", "TreeLinesFlags", "ColorButtonPosition",
            "HoverFlagsForTooltipMouse", "HoverFlagsForTooltipNav"}
BOOLS = {"DockingNodeHasCloseButton", "AntiAliasedLines", "AntiAliasedLinesUseTex", "AntiAliasedFill"}
BEHAVIORS = ["HoverStationaryDelay", "HoverDelayShort", "HoverDelayNormal",
             "HoverFlagsForTooltipMouse", "HoverFlagsForTooltipNav"]
COLORS = """Text TextDisabled WindowBg ChildBg PopupBg Border BorderShadow FrameBg FrameBgHovered
FrameBgActive TitleBg TitleBgActive TitleBgCollapsed MenuBarBg ScrollbarBg ScrollbarGrab
ScrollbarGrabHovered ScrollbarGrabActive CheckMark SliderGrab SliderGrabActive Button ButtonHovered
ButtonActive Header HeaderHovered HeaderActive Separator SeparatorHovered SeparatorActive ResizeGrip
ResizeGripHovered ResizeGripActive InputTextCursor TabHovered Tab TabSelected TabSelectedOverline
TabDimmed TabDimmedSelected TabDimmedSelectedOverline DockingPreview DockingEmptyBg PlotLines
PlotLinesHovered PlotHistogram PlotHistogramHovered TableHeaderBg TableBorderStrong TableBorderLight
TableRowBg TableRowBgAlt TextLink TextSelectedBg TreeLines DragDropTarget DragDropTargetBg UnsavedMarker
NavCursor NavWindowingHighlight NavWindowingDimBg ModalWindowDimBg""".split()
SECTIONS = [("style", STYLE), ("behaviors", BEHAVIORS), ("colors", COLORS)]

# "%g" of a float and the written forms
NUMBER = r"(-?(?:\d+(?:\.\d*)?(?:e[+-]\d+)?|inf|nan))"
INTEGER = r"(-?\d+)"


def count(name):
    if name in COLORS:
        return 4
    return 2 if name in TWO_VALUES else 1


def values(seed, section, index, name):
    """SEED's values for an attribute: binary fractions, so "%g" writes them exactly."""
    k = index + 3 * seed
    if name == "WindowMenuButtonPosition":
        return [1 if seed == 1 else -1]
    if name in INTEGERS:
        return [index * 37 + seed * 1000]
    if name in BOOLS:
        return [(index + seed) % 2]
    if section == "colors":
        return [((index * 4 + c + 3 * seed) % 7 + 1) / 8 for c in range(4)]
    if "Align" in name or "Alpha" in name:
        unit = True
    elif "Scale" in name or "Tessellation" in name:
        return [0.25 + ((k + c) % 7) * 1.25 for c in range(count(name))]
    else:
        unit = False
    if unit:
        return [((k + c) % 7 + 1) / 8 for c in range(count(name))]
    return [1 + ((index * 7 + 13 * seed + c) % 997) / 2 for c in range(count(name))]


def make(seed, path):
    with open(path, "w") as f:
        for section, names in SECTIONS:
            f.write("[%s]\n" % section)
            for i, name in enumerate(names):
                f.write("%s = %s\n" % (name, ", ".join("%.9g" % v for v in values(seed, section, i, name))))
            f.write("\n")


def close(a, b):
    return a == b or (math.isfinite(a) and math.isfinite(b) and abs(a - b) <= 5e-6 * max(abs(a), abs(b)))


def check(seed, path):
    faults = []
    with open(path) as f:
        lines = f.read().split("\n")
    # the written layout: each section's header, its lines, one empty line, and a final newline
    expected = []
    for section, names in SECTIONS:
        expected.append(("header", section))
        expected.extend(("value", (section, i, n)) for i, n in enumerate(names))
        expected.append(("empty", None))
    if lines[-1:] != [""]:
        faults.append("no newline at the end")
    lines = lines[:-1]
    if len(lines) != len(expected):
        faults.append("%d lines, %d expected" % (len(lines), len(expected)))
    for number, (line, (kind, what)) in enumerate(zip(lines, expected), 1):
        if kind == "header":
            if line != "[%s]" % what:
                faults.append("line %d: %r, not the [%s] header" % (number, line, what))
        elif kind == "empty":
            if line != "":
                faults.append("line %d: %r, not empty" % (number, line))
        else:
            section, index, name = what
            integral = name in INTEGERS or name in BOOLS
            one = INTEGER if integral else NUMBER
            m = re.fullmatch(re.escape(name) + " = " + ", ".join([one] * count(name)), line)
            if not m:
                faults.append("line %d: %r, not %s in the written syntax" % (number, line, name))
                continue
            got = [int(g) if integral else float(g) for g in m.groups()]
            want = values(seed, section, index, name)
            if name in BOOLS and got[0] not in (0, 1):
                faults.append("line %d: %s is %d, not 0 or 1" % (number, name, got[0]))
            elif not all(close(float(g), float(w)) for g, w in zip(got, want)):
                faults.append("line %d: %s is %s, not %s" % (number, name, got, want))
    print("\n".join(faults) if faults else "ok")


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("make", "check"):
        sys.exit(__doc__)
    (make if sys.argv[1] == "make" else check)(int(sys.argv[2]), sys.argv[3])


if __name__ == "__main__":
    main()
