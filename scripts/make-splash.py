#!/usr/bin/env python3
"""Writes base/splashscreen.tga: the picture the client shows full-screen while it starts,
512 x 256 pixels stretched over the screen. A dark vertical gradient with the engine's name
in large letters, drawn from the console font's 5 x 7 glyphs (scripts/make-charset.py) at
sixteen times their size, and a rule under it. Run-length encoded 24-bit TGA, top row first.
Usage: make-splash.py [output]"""
import importlib.util
import os
import struct
import sys

WIDTH, HEIGHT = 512, 256
SCALE = 16
TEXT = 'norv'
TOP = (24, 28, 40)
BOTTOM = (6, 7, 12)
INK = (230, 232, 240)


def glyphs():
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'make-charset.py')
    found = importlib.util.spec_from_file_location('make_charset', path)
    charset = importlib.util.module_from_spec(found)
    found.loader.exec_module(charset)
    return charset.GLYPHS


def picture():
    """Rows of (r, g, b), top first."""
    rows = []
    for y in range(HEIGHT):
        t = y / (HEIGHT - 1)
        c = tuple(round(TOP[i] + (BOTTOM[i] - TOP[i]) * t) for i in range(3))
        rows.append([c] * WIDTH)
    table = glyphs()
    advance = 6 * SCALE
    left = (WIDTH - (len(TEXT) * advance - SCALE)) // 2
    top = (HEIGHT - 7 * SCALE) // 2 - SCALE
    for k, ch in enumerate(TEXT):
        for r, bits in enumerate(table[ch]):
            for c in range(5):
                if bits & (16 >> c):
                    for y in range(top + r * SCALE, top + (r + 1) * SCALE):
                        for x in range(left + k * advance + c * SCALE, left + k * advance + (c + 1) * SCALE):
                            rows[y][x] = INK
    rule = top + 7 * SCALE + SCALE
    for y in range(rule, rule + 4):
        for x in range(left, WIDTH - left):
            rows[y][x] = INK
    return rows


def rle_row(row):
    """TGA run-length packets of one row: runs of equal pixels, else raw stretches."""
    out = bytearray()
    i = 0
    while i < len(row):
        n = 1
        while i + n < len(row) and n < 128 and row[i + n] == row[i]:
            n += 1
        if n > 1:
            out.append(0x80 | (n - 1))
            out += bytes((row[i][2], row[i][1], row[i][0]))
            i += n
            continue
        start = i
        while i < len(row) and i - start < 128 and (i + 1 >= len(row) or row[i + 1] != row[i]):
            i += 1
        out.append(i - start - 1)
        for p in row[start:i]:
            out += bytes((p[2], p[1], p[0]))
    return out


def tga(rows):
    # type 10 (run-length true colour), 24 bits, origin at the top left
    header = struct.pack('<BBBHHBHHHHBB', 0, 0, 10, 0, 0, 0, 0, 0, WIDTH, HEIGHT, 24, 0x20)
    return header + b''.join(rle_row(r) for r in rows)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else 'base/splashscreen.tga'
    with open(out, 'wb') as f:
        f.write(tga(picture()))


if __name__ == '__main__':
    main()
