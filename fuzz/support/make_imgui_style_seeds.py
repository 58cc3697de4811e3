#!/usr/bin/env python3
"""Writes the seeds of fuzz_imgui_style into fuzz/corpus/imgui_style/.

Beside them lies writer_default, the writer's own output for Dear ImGui's default style with
its dark colours. These are hand-edited files: lines the reader reports (a value short, a
capitalised header, a colour in [style], a style line in [colors], a line longer than the
reader's buffer), values that are not numbers, far too large or negative, and the older
colour names.
"""

from seed_files import write_seeds

SIZES = ["WindowPadding", "WindowRounding", "WindowBorderSize", "WindowMinSize", "FramePadding",
         "ItemSpacing", "ItemInnerSpacing", "CellPadding", "TouchExtraPadding", "IndentSpacing",
         "ScrollbarSize", "GrabMinSize", "TabRounding", "DisplayWindowPadding", "DisplaySafeAreaPadding"]
TWO = {"WindowPadding", "WindowMinSize", "FramePadding", "ItemSpacing", "ItemInnerSpacing", "CellPadding",
       "TouchExtraPadding", "DisplayWindowPadding", "DisplaySafeAreaPadding"}
SCALES = ["FontScaleMain", "FontScaleDpi", "MouseCursorScale", "CurveTessellationTol",
          "CircleTessellationMaxError", "Alpha", "DisabledAlpha"]


def style(value):
    lines = ["[style]"]
    for name in SIZES + SCALES:
        lines.append("%s = %s" % (name, ", ".join([value] * (2 if name in TWO else 1))))
    lines.append("WindowMenuButtonPosition = %s" % ("7" if value.startswith("1") else "-9"))
    return ("\n".join(lines) + "\n").encode()


SEEDS = {
    "bad_lines": b"Alpha = 0.5\n[Style]\n[styleX]\nWindowPadding = 5\nText = 1, 0, 0, 1\nAlpha=0.5\n"
                 b"[colors]\nAlpha = 0.5\nText = 1, 0\nTabActive = 0.1, 0.2, 0.3, 0.4\n[behaviors]\n"
                 b"HoverDelayShort\n[\n",
    "nan": style("nan") + b"[colors]\nText = nan, nan, nan, nan\n[behaviors]\nHoverDelayNormal = nan\n",
    "huge": style("1e30") + b"[colors]\nWindowBg = 1e30, -1e30, 1e30, 1e30\n",
    "negative": style("-100") + b"[colors]\nButton = -1, -1, -1, -1\n",
    "long_line": b"[style]\n#" + b"x" * 299 + b"\nWindowPadding = 3, 4" + b" " * 280 + b"\n" +
                 b" " * 300 + b"Alpha = 0.5\n",
    "older_names": b"[colors]\nTabActive = 1, 0, 0, 1\nTabUnfocused = 0, 1, 0, 1\n"
                   b"TabUnfocusedActive = 0, 0, 1, 1\nNavHighlight = 1, 1, 0, 1\n",
}

write_seeds(SEEDS, "imgui_style")
