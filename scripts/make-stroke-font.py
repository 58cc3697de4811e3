#!/usr/bin/env python3
"""Writes renderer/StrokeFont.inc, the 3D debug text's stroke font, from the public-domain
Hershey simplex roman glyphs ("futural.jhf" of the Debian package hershey-fonts-data).

Each of the 95 characters 32 to 126 becomes 112 ints: the vertex count, the advance width,
then up to 55 (x, y) pairs with x from the glyph's left edge and y up from the base line;
(-1, -1) lifts the pen. Unused pairs are zero.

usage: make-stroke-font.py [JHF_FILE] [OUTPUT]
"""

import sys

DEFAULT_JHF = "/usr/share/hershey-fonts/futural.jhf"
FIRST, COUNT, PAIRS = 32, 95, 55
BASELINE = 9  # Hershey y grows downwards; the base line of the simplex set is at 9


def read_glyphs(text):
    """The glyphs in file order, each (left, right, [(x, y) or None for a pen lift])."""
    stream = text.replace("\r", "").replace("\n", "")
    glyphs = []
    pos = 0
    while pos < len(stream):
        if stream[pos] == " " and not stream[pos:pos + 8].strip():
            pos += 1
            continue
        count = int(stream[pos + 5:pos + 8])
        body = stream[pos + 8:pos + 8 + 2 * count]
        if len(body) != 2 * count:
            raise ValueError("glyph %d is cut short" % len(glyphs))
        pos += 8 + 2 * count
        left, right = ord(body[0]) - ord("R"), ord(body[1]) - ord("R")
        points = []
        for i in range(2, len(body), 2):
            if body[i:i + 2] == " R":
                points.append(None)
            else:
                points.append((ord(body[i]) - ord("R") - left, BASELINE - (ord(body[i + 1]) - ord("R"))))
        glyphs.append((left, right, points))
    return glyphs


def advances(path=DEFAULT_JHF):
    """Advance widths of the characters 32 to 126; the tests' oracle of text lengths."""
    with open(path, encoding="latin-1") as f:
        return [right - left for left, right, _ in read_glyphs(f.read())[:COUNT]]


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_JHF
    out = sys.argv[2] if len(sys.argv) > 2 else "renderer/StrokeFont.inc"
    with open(src, encoding="latin-1") as f:
        glyphs = read_glyphs(f.read())
    if len(glyphs) < COUNT:
        sys.exit("%s: %d glyphs, %d needed" % (src, len(glyphs), COUNT))
    lines = ["// Made by scripts/make-stroke-font.py from the Hershey simplex roman glyphs; do not edit.",
             "// Per character 32 to 126: vertex count, advance, then (x, y) pairs, (-1, -1) lifting the pen."]
    for code, (left, right, points) in enumerate(glyphs[:COUNT], FIRST):
        if len(points) > PAIRS:
            sys.exit("%s: character %d has %d points, at most %d fit" % (src, code, len(points), PAIRS))
        values = [len(points), right - left]
        for p in points:
            values.extend((-1, -1) if p is None else p)
        values.extend([0] * (2 + 2 * PAIRS - len(values)))
        lines.append("{ " + ", ".join(str(v) for v in values) + " },")
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
