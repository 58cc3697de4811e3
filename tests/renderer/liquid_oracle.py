#!/usr/bin/env python3
"""Heights of a simulated liquid grid, written independently of the engine.

A grid of verts_x by verts_y heights in two pages. Each step advances the clock by the
step length and swaps the pages; when the clock passed the next drop time a drop lands on
the previous page at a random cell (x drawn first, then y, each 1 + r + a draw below
verts - 2r - 1), and the next drop time moves one delay on. Then every interior cell of the
current page becomes a filter of the previous page's 3 x 3 block (S8 the eight neighbours, C
the centre, P the current page's old value):
  type 0: ((S8 + C) * 2/9 - P) * density
  type 1: (S8 / 4 - P) * density
  type 2: (S8 + C) / 9 * density
A drop adds cos(d * pi / 2) * height at offsets inside radius r (d = distance / r), offsets
from -r up to r exclusive, kept off the border. Random draws: seed = seed * 69069 + 1
(32 bits), the low 15 bits; a draw below n is that modulo n, and no draw when n is 0.
The cosine is the engine's 16-bit polynomial; arithmetic is single precision.

usage: liquid_oracle.py VX VY TYPE DENSITY HEIGHT RADIUS DELAY_MS SEED TICS STEP...
Prints, for each step count asked, one line of the current page's heights (row-major).
"""
import sys

import numpy as np

f32 = np.float32


def cos16(a):
    s = f32(a) * f32(a)
    return ((((f32(-2.605e-07) * s + f32(2.47609e-05)) * s - f32(1.3888397e-03)) * s + f32(4.1666642e-02)) * s
            - f32(0.5)) * s + f32(1.0)


class Random:
    def __init__(self, seed):
        self.seed = seed & 0xFFFFFFFF

    def draw(self, n):
        if n == 0:
            return 0
        self.seed = (self.seed * 69069 + 1) & 0xFFFFFFFF
        return (self.seed & 0x7FFF) % n


def main(argv):
    vx, vy, kind = int(argv[0]), int(argv[1]), int(argv[2])
    density, height = f32(argv[3]), f32(argv[4])
    r, delay, seed, tics = int(argv[5]), float(argv[6]), int(argv[7]), int(argv[8])
    wanted = [int(a) for a in argv[9:]]
    rng = Random(seed)
    page1 = np.zeros((vy, vx), dtype=f32)
    page2 = np.zeros((vy, vx), dtype=f32)
    time, next_drop = 0, 0

    def drop(page):
        cx_count = vx - 2 * r - 1
        x = 1 + r + rng.draw(max(cx_count, 0))
        cy_count = vy - 2 * r - 1
        y = 1 + r + rng.draw(max(cy_count, 0))
        left, top, right, bottom = -r, -r, r, r
        if x - r < 1:
            left = 1 - x
        if y - r < 1:
            top = 1 - y
        if x + r >= vx:
            right = vx - 1 - x
        if y + r >= vy:
            bottom = vy - 1 - y
        for oy in range(top, bottom):
            for ox in range(left, right):
                d2 = ox * ox + oy * oy
                if d2 < r * r:
                    dist = f32(np.sqrt(f32(d2 / (r * r))))
                    page[y + oy, x + ox] += cos16(dist * f32(np.pi) * f32(0.5)) * height

    for step in range(1, max(wanted) + 1):
        time += tics
        page1, page2 = page2, page1
        if time > next_drop:
            drop(page2)
            next_drop = int(time + delay)
        elif next_drop - delay > time:
            next_drop = int(time + delay)
        p = page2
        s8 = (p[:-2, :-2] + p[:-2, 1:-1] + p[:-2, 2:] + p[1:-1, :-2] + p[1:-1, 2:] + p[2:, :-2] + p[2:, 1:-1]
              + p[2:, 2:])
        c = p[1:-1, 1:-1]
        old = page1[1:-1, 1:-1]
        if kind == 0:
            new = ((s8 + c) * f32(2.0 / 9.0) - old) * density
        elif kind == 1:
            new = (s8 * f32(0.25) - old) * density
        else:
            new = (s8 + c) * f32(1.0 / 9.0) * density
        page1[1:-1, 1:-1] = new
        if step in wanted:
            print(" ".join("%.7g" % v for v in page1.flatten()))


if __name__ == "__main__":
    main(sys.argv[1:])
