#!/usr/bin/env python3
"""Random meshes and segments with the nearest front-face hit of each, by a plain ray-triangle
intersection (barycentric coordinates), as the reference for the renderer's surface trace.

A triangle (a, b, c) faces (c - a) x (b - a). Cases whose hit lies near an edge, or whose two
nearest hits are close together, are left out, so that rounding cannot decide them.

Output, one line each:
  mesh NUMVERTS NUMINDEXES
  v X Y Z              (NUMVERTS lines)
  i I0 I1 I2 ...       (all indexes)
  seg SX SY SZ EX EY EZ FRACTION   (FRACTION 1 for a miss)
"""

import random

MESHES = 40
SEGMENTS = 25
MARGIN = 1e-3


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def hit(start, end, a, b, c):
    """(fraction, smallest barycentric weight) of a front-face hit, or None."""
    n = cross(sub(c, a), sub(b, a))
    length = dot(n, n) ** 0.5
    if length < 1e-6:
        return None
    n = (n[0] / length, n[1] / length, n[2] / length)
    d1, d2 = dot(n, sub(start, a)), dot(n, sub(end, a))
    if not (d1 >= 0 and d2 <= 0 and d1 > d2):
        return None
    f = d1 / (d1 - d2)
    p = tuple(start[k] + f * (end[k] - start[k]) for k in range(3))
    area = dot(cross(sub(b, a), sub(c, a)), cross(sub(b, a), sub(c, a))) ** 0.5
    wa = dot(cross(sub(b, p), sub(c, p)), cross(sub(b, a), sub(c, a))) / area ** 2
    wb = dot(cross(sub(c, p), sub(a, p)), cross(sub(b, a), sub(c, a))) / area ** 2
    wc = 1.0 - wa - wb
    return f, min(wa, wb, wc)


def main():
    rng = random.Random(54)
    out = []
    for _ in range(MESHES):
        numVerts = rng.randint(3, 24)
        verts = [tuple(round(rng.uniform(-20, 20), 6) for _ in range(3)) for _ in range(numVerts)]
        numTris = rng.randint(1, 16)
        indexes = []
        for _ in range(numTris):
            indexes.extend(rng.sample(range(numVerts), 3))
        out.append("mesh %d %d" % (numVerts, len(indexes)))
        out.extend("v %.6f %.6f %.6f" % v for v in verts)
        out.append("i " + " ".join(str(i) for i in indexes))
        for _ in range(SEGMENTS):
            start = tuple(round(rng.uniform(-30, 30), 6) for _ in range(3))
            end = tuple(round(rng.uniform(-30, 30), 6) for _ in range(3))
            hits = []
            ambiguous = False
            for t in range(numTris):
                r = hit(start, end, *(verts[indexes[3 * t + k]] for k in range(3)))
                if r is None:
                    continue
                f, weight = r
                if abs(weight) < MARGIN:
                    ambiguous = True
                if weight > 0:
                    hits.append(f)
            hits.sort()
            if ambiguous or (len(hits) > 1 and hits[1] - hits[0] < 1e-4):
                continue
            fraction = hits[0] if hits else 1.0
            out.append("seg %.6f %.6f %.6f %.6f %.6f %.6f %.9f" % (start + end + (fraction,)))
    print("\n".join(out))


if __name__ == "__main__":
    main()
