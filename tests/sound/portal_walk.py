#!/usr/bin/env python3
"""The sound's portal walk written out plainly, as a check of the engine's.

Reads from the file named on the command line a first line "COLUMNS ROWS LO HI" (the grid
of rooms of tests/support/PortalRenderWorld.h) and then lines "EX EY EZ LX LY LZ BOUND"
(emitter and listener in world units, the walk's bound in world units). Prints for each
"DISTANCE SX SY SZ": the path length and the point the sound is heard from, or the
straight distance and the emitter itself within one room, or "-1" when no path of at most
ten portals is shorter than the bound.
"""

import math
import struct
import sys

DEPTH = 10
DOOR = 150.0


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def scale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def length(a):
    return math.sqrt(dot(a, a))


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def fast_length(a):
    """The engine's quick length: one Newton step from the bit-trick reciprocal root."""
    x = f32(dot(a, a))
    if x == 0:
        return 0.0
    i = struct.unpack("<I", struct.pack("<f", x))[0]
    y = struct.unpack("<f", struct.pack("<I", (0x5F3759DF - (i >> 1)) & 0xFFFFFFFF))[0]
    y = f32(y * f32(1.5 - f32(0.5 * x) * f32(y * y)))
    return x * y


def grid(columns, rows, lo, hi):
    boxes, portals = [], []
    for r in range(rows):
        for c in range(columns):
            boxes.append(((256.0 * c, 256.0 * r - 128, -128.0), (256.0 * (c + 1), 256.0 * r + 128, 128.0)))
    for r in range(rows):
        for c in range(columns):
            area = r * columns + c
            if c + 1 < columns:
                x = 256.0 * (c + 1)
                y0, y1 = 256.0 * r + lo, 256.0 * r + hi
                portals.append((area, area + 1, [(x, y0, -64.0), (x, y1, -64.0), (x, y1, 64.0), (x, y0, 64.0)], 0))
            if r + 1 < rows:
                y, x = 256.0 * r + 128, 256.0 * c + 128
                portals.append((area, area + columns,
                                [(x + lo, y, -64.0), (x + hi, y, -64.0), (x + hi, y, 64.0), (x + lo, y, 64.0)], 0))
    return boxes, portals


def area_of(boxes, p):
    for i, (lo, hi) in enumerate(boxes):
        if all(lo[k] <= p[k] <= hi[k] for k in range(3)):
            return i
    return -1


def plane_of(points):
    n = len(points)
    centre = scale((sum(p[0] for p in points), sum(p[1] for p in points), sum(p[2] for p in points)), 1.0 / n)
    normal = cross(sub(points[1], centre), sub(points[0], centre))
    normal = scale(normal, 1.0 / length(normal))
    return normal, -dot(normal, points[0]), centre


def walk(portals, listener, listener_area, best, area, dist, origin, path):
    if dist >= best[0]:
        return
    if area == listener_area:
        d = dist + fast_length(sub(origin, listener))
        if d < best[0]:
            best[0], best[1] = d, origin
        return
    if len(path) == DEPTH:
        return
    for a, b, points, bits in portals:
        if area not in (a, b):
            continue
        other = b if a == area else a
        if other in path:
            continue
        penalty = DOOR if bits & 5 else 0.0
        normal, d, centre = plane_of(points)
        direction = sub(listener, origin)
        den = dot(normal, direction)
        if den != 0:
            p = add(origin, scale(direction, -(dot(normal, origin) + d) / den))
            for j in range(len(points)):
                e = sub(points[(j + 1) % len(points)], points[j])
                en = cross(normal, e)
                s = dot(sub(p, points[(j + 1) % len(points)]), en)
                if s > 0:
                    p = sub(p, scale(en, s / dot(en, en)))
        else:
            p = centre
        walk(portals, listener, listener_area, best, other, dist + fast_length(sub(p, origin)) + penalty, p,
             path + [area])


def main():
    with open(sys.argv[1]) as f:
        lines = f.read().split("\n")
    columns, rows, lo, hi = lines[0].split()
    boxes, portals = grid(int(columns), int(rows), float(lo), float(hi))
    for line in lines[1:]:
        if not line.strip():
            continue
        v = [float(x) for x in line.split()]
        emitter, listener, bound = tuple(v[0:3]), tuple(v[3:6]), v[6]
        here, there = area_of(boxes, emitter), area_of(boxes, listener)
        if here == there or here < 0:
            d = fast_length(scale(sub(emitter, listener), 0.0254)) / 0.0254
            print("%.4f %.4f %.4f %.4f" % (d, emitter[0], emitter[1], emitter[2]))
            continue
        best = [bound, None]
        walk(portals, listener, there, best, here, 0.0, emitter, [])
        if best[1] is None:
            print("-1")
        else:
            print("%.4f %.4f %.4f %.4f" % (best[0], best[1][0], best[1][1], best[1][2]))


if __name__ == "__main__":
    main()
