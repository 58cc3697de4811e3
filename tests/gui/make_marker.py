#!/usr/bin/env python3
"""Writes demo statistics files and the graphs a marker window draws of them.

  OUT_DIR/marker/<name>.stats   a 32-bit little-endian count, then 8-byte records of four
                                16-bit little-endian fields (health, heart rate, stamina,
                                combat)
  OUT_DIR/marker/<name>.ref     the 512 x 64 graph as 32-bit little-endian words, row 0 the
                                top, drawn with the Bresenham rule along the longer axis

  two     two records: one segment from x 0 to 511 per statistic
  steep   40 records of changing values: steep and shallow lines in both directions

With --seeds DIR the fuzz seeds are written there instead (fuzz/corpus/marker_stats).

usage: make_marker.py OUT_DIR | --seeds DIR
"""

import os
import random
import struct
import sys

W, H = 512, 64
COLOURS = (0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF00FFFF)
SCALES = ((100.0, 63.0), (125.0, 63.0), (12.0, 62.0), (100.0, 63.0))


def f32(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def stats_file(records, count=None):
    n = len(records) if count is None else count
    return struct.pack("<i", n) + b"".join(struct.pack("<4h", *r) for r in records)


def point(buf, x, y, colour):
    if 0 <= x < W and 0 <= y < H:
        buf[(H - 1 - y) * W + x] = colour


def line(buf, x1, y1, x2, y2, colour):
    dx, dy = x2 - x1, y2 - y1
    sx = -1 if dx < 0 else 1
    sy = -1 if dy < 0 else 1
    along_x = abs(dx) >= abs(dy)
    major, minor = (abs(dx), abs(dy)) if along_x else (abs(dy), abs(dx))
    d = 2 * minor - major
    x, y = x1, y1
    for _ in range(major + 1):
        point(buf, x, y, colour)
        if d > 0:
            d += 2 * (minor - major)
            if along_x:
                y += sy
            else:
                x += sx
        else:
            d += 2 * minor
        if along_x:
            x += sx
        else:
            y += sy


def graph(records):
    buf = [0] * (W * H)
    n = len(records)
    if n < 2:
        return buf
    step = f32(511.0 / (n - 1))
    p = 0.0
    for i in range(n - 1):
        x0, x1 = int(p), int(f32(p + step))
        for k in range(4):
            div, mul = SCALES[k]
            ya = int(f32(f32(max(records[i][k], 0) / div) * mul))
            yb = int(f32(f32(max(records[i + 1][k], 0) / div) * mul))
            line(buf, x0, ya, x1, yb, COLOURS[k])
        p = f32(p + step)
    return buf


def cases():
    rnd = random.Random(65)
    steep = [(rnd.randint(0, 100), rnd.randint(0, 125), rnd.randint(0, 12), rnd.randint(0, 100))
             for _ in range(40)]
    return {"two": [(0, 125, 6, 100), (100, 0, 12, 50)], "steep": steep}


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def seeds(out):
    """Fuzz inputs: the statistics file, the preview names and their length in the last byte."""
    os.makedirs(out, exist_ok=True)
    rec = (50, 60, 6, 20)
    files = {
        "zero": stats_file([]),
        "one": stats_file([rec]),
        "two": stats_file(cases()["two"]),
        "full": stats_file([rec] * 7200),
        "over": stats_file([rec] * 7201),
        "negative": stats_file([(-5, -32768, 7, -1), (32767, 200, -3, 101)]),
        "beyond": stats_file([rec] * 3, count=1000000),
    }
    for name, data in files.items():
        write(os.path.join(out, name), data + b"\0")
    names = b"5400,90,x"
    write(os.path.join(out, "markers"), stats_file(cases()["two"]) + names + bytes([len(names)]))


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--seeds":
        seeds(sys.argv[2])
        return
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = os.path.join(sys.argv[1], "marker")
    os.makedirs(out, exist_ok=True)
    for name, records in cases().items():
        write(os.path.join(out, name + ".stats"), stats_file(records))
        write(os.path.join(out, name + ".ref"), struct.pack("<%dI" % (W * H), *graph(records)))


if __name__ == "__main__":
    main()
