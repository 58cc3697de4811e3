#!/usr/bin/env python3
"""Prints the cases of the light-triangle clip test: triangles near a slanted box of six
inward planes, the planes each may be clipped by, and whether any of it survives.

A polygon is clipped by each chosen plane in turn: a point is behind below 0.1, and with
no point above 0.1 nothing is left; otherwise the points not behind stay and each edge that
crosses gets its crossing point. Cases whose distances come near either epsilon are left
out, so that single and double precision agree.

usage: light_clip_oracle.py       (the cases on standard output)
"""
import math
import random
import sys

EPS = 0.1
MARGIN = 1e-3


def planes():
    # A box of half sizes 20, 15, 10, turned about z and then x, facing in.
    az, ax = 0.4, 0.25
    rz = [[math.cos(az), -math.sin(az), 0], [math.sin(az), math.cos(az), 0], [0, 0, 1]]
    rx = [[1, 0, 0], [0, math.cos(ax), -math.sin(ax)], [0, math.sin(ax), math.cos(ax)]]
    rot = [[sum(rx[i][k] * rz[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
    half = [20.0, 15.0, 10.0]
    out = []
    for axis in range(3):
        n = [rot[r][axis] for r in range(3)]
        for sign in (1, -1):
            # inside: sign * (n . p) <= half  ->  plane -sign*n, d = half
            out.append([-sign * n[0], -sign * n[1], -sign * n[2], half[axis]])
    return out


def dist(pl, p):
    return pl[0] * p[0] + pl[1] * p[1] + pl[2] * p[2] + pl[3]


class Ambiguous(Exception):
    pass


def survives(tri, bits, pls):
    poly = list(tri)
    for i in range(6):
        if not bits & (1 << i):
            continue
        d = [dist(pls[i], p) for p in poly]
        for x in d:
            if abs(x - EPS) < MARGIN or abs(x + EPS) < MARGIN:
                raise Ambiguous()
        behind = [x < EPS for x in d]
        if not any(x > EPS for x in d):
            return False
        if not any(behind):
            continue
        out = []
        n = len(poly)
        for j in range(n):
            k = (j + 1) % n
            if not behind[j]:
                out.append(poly[j])
            if behind[j] != behind[k]:
                f = d[j] / (d[j] - d[k])
                out.append([poly[j][c] + f * (poly[k][c] - poly[j][c]) for c in range(3)])
        poly = out
        if not poly:
            return False
    return True


def main():
    if len(sys.argv) != 1:
        sys.exit(__doc__)
    rng = random.Random(41)
    pls = planes()
    lines = ["# planes, then: ax ay az bx by bz cx cy cz bits survives"]
    for pl in pls:
        lines.append("plane %.9g %.9g %.9g %.9g" % tuple(pl))
    count = {True: 0, False: 0}
    while count[True] < 60 or count[False] < 60:
        tri = [[rng.uniform(-40, 40) for _ in range(3)] for _ in range(3)]
        bits = rng.randint(1, 63)
        try:
            s = survives(tri, bits, pls)
        except Ambiguous:
            continue
        if count[s] >= 60:
            continue
        count[s] += 1
        coords = " ".join("%.9g" % c for p in tri for c in p)
        lines.append("tri %s %d %d" % (coords, bits, 1 if s else 0))
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
