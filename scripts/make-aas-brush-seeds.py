#!/usr/bin/env python3
"""Seeds of the aas_brush fuzz target: the boxes of the brush tests' edge cases, as the
target reads them (a splitting plane and a box, then brushes of planes; see fuzz/aas_brush.cpp).

usage: make-aas-brush-seeds.py CORPUS_DIR
"""

import os
import struct
import sys


def plane(nx, ny, nz, dist):
    return struct.pack("bbbb", nx, ny, nz, dist // 2)


def box(x0, y0, z0, x1, y1, z1, contents_bit=0):
    sides = [plane(-127, 0, 0, -x0), plane(127, 0, 0, x1), plane(0, -127, 0, -y0), plane(0, 127, 0, y1),
             plane(0, 0, -127, -z0), plane(0, 0, 127, z1)]
    return bytes([6 | contents_bit << 4]) + b"".join(sides)


def head(split, extent):
    return split + bytes([extent])


SEEDS = {
    "box_split_32": head(plane(127, 0, 0, 32), 16) + box(0, 0, 0, 64, 64, 64),
    "box_split_64": head(plane(127, 0, 0, 64), 16) + box(0, 0, 0, 64, 64, 64),
    "merge_along_x": head(plane(0, 127, 0, 32), 8) + box(0, 0, 0, 64, 64, 64) + box(64, 0, 0, 128, 64, 64),
    "edge_touching": head(plane(127, 127, 0, 64), 8) + box(0, 0, 0, 64, 64, 64) + box(64, 64, 0, 128, 128, 64),
    "chop_tie": head(plane(127, 0, 0, 48), 8) + box(0, 0, 0, 64, 64, 64) + box(32, 32, 0, 96, 96, 64),
    "chop_larger": head(plane(0, 0, 127, 16), 8) + box(0, 0, 0, 64, 64, 64) + box(32, -32, -32, 96, 96, 96),
    "corner_overlap": head(plane(127, 127, 127, 64), 4) + box(0, 0, 0, 64, 64, 64) + box(32, 32, 32, 96, 96, 96),
    "inner_box": head(plane(127, 0, 0, 32), 4) + box(0, 0, 0, 64, 64, 64) + box(16, 16, 16, 48, 48, 48, 1),
    "wedge": head(plane(0, 127, 0, 20), 16) + bytes([5]) + plane(-127, 0, 0, 0) + plane(127, 0, 0, 64)
    + plane(0, -127, 0, 0) + plane(0, 0, -127, 0) + plane(0, 90, 90, 90),
    "bounded_planes": head(plane(30, -40, 90, 10), 12) + bytes([0x83]) + plane(10, 20, 30, 40)
    + plane(-50, 60, -70, 20) + plane(90, -10, 5, 60),
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(out, name + ".bin"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
