#!/usr/bin/env python3
"""Writes the list and edit windows' scroll-bar pictures: base/guis/assets/scrollbarv.tga
(16 x 64, a vertical track), scrollbarh.tga (64 x 16, a horizontal track) and
scrollbar_thumb.tga (16 x 16, the thumb). Uncompressed 32-bit TGA, drawn here.

usage: make_scrollbar_images.py [OUTPUT_DIR]
"""

import os
import struct
import sys


def write_tga(path, width, height, pixel):
    # Bottom-up rows of BGRA, as an uncompressed true-colour TGA stores them.
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 8)
    rows = []
    for y in range(height - 1, -1, -1):
        rows.append(b"".join(bytes(pixel(x, y)) for x in range(width)))
    with open(path, "wb") as f:
        f.write(header + b"".join(rows))


def track(along, across, length, size):
    # A dark groove with a lighter rim on its long edges.
    edge = across in (0, size - 1)
    value = 150 if edge else 60
    return (value, value, value, 200)


def thumb(x, y, size):
    edge = x in (0, size - 1) or y in (0, size - 1)
    value = 255 if edge else 200
    return (value, value, value, 255)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "base", "guis", "assets")
    os.makedirs(out, exist_ok=True)
    write_tga(os.path.join(out, "scrollbarv.tga"), 16, 64, lambda x, y: track(y, x, 64, 16))
    write_tga(os.path.join(out, "scrollbarh.tga"), 64, 16, lambda x, y: track(x, y, 64, 16))
    write_tga(os.path.join(out, "scrollbar_thumb.tga"), 16, 16, lambda x, y: thumb(x, y, 16))


if __name__ == "__main__":
    main()
