#!/usr/bin/env python3
"""View-dependent surface deforms, written independently of the engine, in double precision.

sprite: every quad of four vertices becomes a square about the mean of its corners, half
  size 0.707 * |corner 0 - mean|, spanned by the view's left and up axes (left negated in a
  mirror); corners mid+L+U, mid-L+U, mid-L-U, mid+L-U.
tube: every quad (six indexes) keeps its two shortest edges (of the six index pairs 01 12
  20 34 45 53; ties keep the earlier), and turns them about the line through their middles:
  each edge's ends go half its length either side of its middle along
  normalise(major x (middle - viewer)), major = middle 1 - middle 0; the first edge's first
  end goes to +, the second edge's first end to -.
flare: a single quad, seen from in front of the plane through index corners 0 1 2 (normal
  (p0 - p1) x (p2 - p1)): its corners in outline order, then three halo points per corner
  at spread along the directions away from its two neighbouring edges as seen from the
  viewer and their mean; halo points past the plane are pulled back onto it. Brightness is
  8 * 256 * cos(angle between the view direction from the centre and the normal), at most 255.

usage: deform_oracle.py MODE VIEWER(3) LEFT(3) UP(3) MIRROR SPREAD NV X Y Z ... NI I ...
Prints one line "x y z" per output vertex; flare first prints the brightness.
"""
import sys

import numpy as np


def unit(v):
    return v / np.linalg.norm(v)


def sprite(verts, left, up, mirror):
    if mirror:
        left = -left
    out = []
    for q in range(0, len(verts), 4):
        mid = verts[q:q + 4].mean(axis=0)
        r = np.linalg.norm(verts[q] - mid) * 0.707
        L, U = left * r, up * r
        out += [mid + L + U, mid - L + U, mid - L - U, mid + L - U]
    return out


EDGES = [(0, 1), (1, 2), (2, 0), (3, 4), (4, 5), (5, 3)]


def tube(verts, indexes, viewer):
    out = [np.zeros(3) for _ in verts]
    for q in range(len(indexes) // 6):
        ix = indexes[6 * q:6 * q + 6]
        lengths = sorted(range(6), key=lambda e: (np.linalg.norm(verts[ix[EDGES[e][0]]] - verts[ix[EDGES[e][1]]]), e))
        short = lengths[:2]
        mids = [(verts[ix[EDGES[e][0]]] + verts[ix[EDGES[e][1]]]) / 2 for e in short]
        major = mids[1] - mids[0]
        for j, e in enumerate(short):
            a, b = ix[EDGES[e][0]], ix[EDGES[e][1]]
            half = np.linalg.norm(verts[a] - verts[b]) / 2
            minor = unit(np.cross(major, mids[j] - viewer))
            sign = 1 if j == 0 else -1
            out[a] = mids[j] + sign * half * minor
            out[b] = mids[j] - sign * half * minor
    return out


def outline(indexes, nverts):
    tris = [indexes[i:i + 3] for i in range(0, len(indexes), 3)]
    w = [indexes[0]]
    while len(w) < nverts:
        added = False
        for i, t in enumerate(tris):
            for j in range(3):
                if t[j] != w[-1]:
                    continue
                nxt = t[(j + 1) % 3]
                if (nxt == w[0]) if len(w) == 1 else (nxt in w[1:]):
                    continue
                inner = any(k != i and any(o[l] == nxt and o[(l + 1) % 3] == w[-1] for l in range(3))
                            for k, o in enumerate(tris))
                if inner:
                    continue
                w.append(nxt)
                added = True
                break
            if added:
                break
        if not added:
            break
    return w


def flare(verts, indexes, viewer, spread):
    p0, p1, p2 = verts[indexes[0]], verts[indexes[1]], verts[indexes[2]]
    normal = unit(np.cross(p0 - p1, p2 - p1))
    d = -normal.dot(p1)
    dist = normal.dot(viewer) + d
    centre = verts.mean(axis=0)
    bright = min(255, int(unit(viewer - centre).dot(normal) * 8 * 256))
    c = [verts[i] for i in outline(indexes, len(verts))]
    out = list(c)
    halo = []
    for i in range(4):
        to_eye = unit(c[i] - viewer)
        d1 = unit(c[(i + 1) % 4] - viewer)
        d2 = unit(c[(i + 3) % 4] - viewer)
        e1 = -unit(np.cross(to_eye, d1))
        e0 = unit(np.cross(to_eye, d2))
        e2 = unit(e0 + e1)
        halo += [c[i] + spread * e0, c[i] + spread * e2, c[i] + spread * e1]
    for v in halo:
        D = v - viewer
        n = D / np.linalg.norm(D)
        t = dist / normal.dot(n)
        if t < 0 and np.linalg.norm(D) > -t:
            v = viewer + n * -t
        out.append(v)
    return bright, out


def main(a):
    mode = a[0]
    viewer, left, up = (np.array([float(x) for x in a[i:i + 3]]) for i in (1, 4, 7))
    mirror, spread = int(a[10]), float(a[11])
    nv = int(a[12])
    verts = np.array([float(x) for x in a[13:13 + 3 * nv]]).reshape(nv, 3)
    ni = int(a[13 + 3 * nv])
    indexes = [int(x) for x in a[14 + 3 * nv:14 + 3 * nv + ni]]
    if mode == "sprite":
        out = sprite(verts, left, up, mirror)
    elif mode == "tube":
        out = tube(verts, indexes, viewer)
    else:
        bright, out = flare(verts, indexes, viewer, spread)
        print(bright)
    for v in out:
        print("%.6f %.6f %.6f" % tuple(v))


if __name__ == "__main__":
    main(sys.argv[1:])
