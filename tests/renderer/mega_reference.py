#!/usr/bin/env python3
"""The mip levels of a mega-texture, for the mega-texture tests.

  mega_reference.py mips PICTURE TILES_WIDE TILES_HIGH
      PICTURE: raw R, G, B, A bytes of the level-0 picture (TILES_WIDE x TILES_HIGH tiles of
      128 x 128 pixels, rows in file order). Writes to standard output every tile of every
      level after the first, level after level, each level row-major, each tile 128 rows of
      128 pixels: a new tile's four quadrants are four tiles of the level before, halved by
      averaging each byte over 2 x 2 pixels (sum >> 2); tiles past the level's edge give black.
"""

import sys

T = 128


def tiles_of(picture, tw, th):
    width = tw * T
    out = []
    for ty in range(th):
        for tx in range(tw):
            rows = []
            for r in range(T):
                start = ((ty * T + r) * width + tx * T) * 4
                rows.append(picture[start:start + T * 4])
            out.append(b"".join(rows))
    return out


def halve_into(tile, new, qx, qy):
    h = T // 2
    for j in range(h):
        a = tile[(2 * j) * T * 4:(2 * j + 1) * T * 4]
        b = tile[(2 * j + 1) * T * 4:(2 * j + 2) * T * 4]
        base = ((qy * h + j) * T + qx * h) * 4
        for i in range(h):
            for c in range(4):
                p = i * 8 + c
                new[base + i * 4 + c] = (a[p] + a[p + 4] + b[p] + b[p + 4]) >> 2


def main():
    if sys.argv[1] != "mips":
        sys.exit("unknown command")
    with open(sys.argv[2], "rb") as f:
        picture = f.read()
    w, h = int(sys.argv[3]), int(sys.argv[4])
    level = tiles_of(picture, w, h)
    out = []
    while w > 1 or h > 1:
        nw, nh = (w + 1) >> 1, (h + 1) >> 1
        nxt = []
        for y in range(nh):
            for x in range(nw):
                new = bytearray(T * T * 4)
                for yy in range(2):
                    for xx in range(2):
                        tx, ty = 2 * x + xx, 2 * y + yy
                        if tx < w and ty < h:
                            halve_into(level[ty * w + tx], new, xx, yy)
                nxt.append(bytes(new))
        out.extend(nxt)
        level, w, h = nxt, nw, nh
    sys.stdout.buffer.write(b"".join(out))


if __name__ == "__main__":
    main()
