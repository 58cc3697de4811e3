#!/usr/bin/env python3
"""The decal projection and the clipping of triangles into it, with numpy, for the decal
tests.

    decal_oracle.py PARALLEL FADEDEPTH OX OY OZ  W0 W1 W2 W3  T0 T1 T2 ...

PARALLEL is 0 or 1; each W is "x,y,z,s,t" (the winding) and each T "x,y,z" (triangle corners,
three a triangle). Prints "P a b c d" for the six bounding planes, the two fade planes and
the two texture axes (planes: distance = normal . point + d), then "V x y z s t" for every
corner of every clipped and fade-split piece of every triangle, and "E" after each triangle.
"""

import sys

import numpy as np

EPS = 0.1


def plane_through(normal, point):
    return np.append(normal, -normal @ point)


def dist(plane, p):
    return plane[:3] @ p[:3] + plane[3]


def winding_plane(w):
    c = w[:, :3].mean(axis=0)
    n = np.cross(w[1, :3] - c, w[0, :3] - c)
    n /= np.linalg.norm(n)
    return plane_through(n, w[0, :3])


def clip(poly, plane):
    """Keeps what is in front of the plane; points within EPS count as on it."""
    d = [dist(plane, p) for p in poly]
    side = [1 if x > EPS else (-1 if x < -EPS else 0) for x in d]
    if 1 not in side:
        return []
    if -1 not in side:
        return poly
    out = []
    for i, p in enumerate(poly):
        j = (i + 1) % len(poly)
        if side[i] >= 0:
            out.append(p)
        if side[i] != 0 and side[j] != 0 and side[i] != side[j]:
            t = d[i] / (d[i] - d[j])
            out.append(p + t * (poly[j] - p))
    return out


def split(poly, plane):
    """(front, back); back is None unless the polygon crosses the plane."""
    d = [dist(plane, p) for p in poly]
    side = [1 if x > EPS else (-1 if x < -EPS else 0) for x in d]
    if 1 not in side or -1 not in side:
        return poly, None
    front, back = [], []
    for i, p in enumerate(poly):
        j = (i + 1) % len(poly)
        if side[i] == 0:
            front.append(p)
            back.append(p)
            continue
        (front if side[i] > 0 else back).append(p)
        if side[j] != 0 and side[j] != side[i]:
            t = d[i] / (d[i] - d[j])
            q = p + t * (poly[j] - p)
            front.append(q)
            back.append(q)
    return front, back


def main():
    a = sys.argv[1:]
    parallel = a[0] == "1"
    fade_depth = float(a[1])
    origin = np.array([float(v) for v in a[2:5]])
    w = np.array([[float(v) for v in s.split(",")] for s in a[5:9]])
    tris = [np.array([float(v) for v in s.split(",")]) for s in a[9:]]

    wp = winding_plane(w)
    depth = dist(wp, origin)
    planes = []
    for i in range(4):
        p0, p1 = w[i, :3], w[(i + 1) % 4, :3]
        if parallel:
            n = np.cross(wp[:3], p1 - p0)
            planes.append(plane_through(n / np.linalg.norm(n), p0))
        else:
            n = np.cross(origin - p0, p1 - p0)
            planes.append(plane_through(n / np.linalg.norm(n), p0))
    planes.append(wp - np.array([0, 0, 0, depth]))
    planes.append(-wp)
    fade = [wp - np.array([0, 0, 0, fade_depth]), -wp + np.array([0, 0, 0, depth - fade_depth])]
    # s and t: the linear functions of position that give the first three corners' s and t
    # within the winding's plane.
    m = np.array([w[1, :3] - w[0, :3], w[2, :3] - w[0, :3], wp[:3]])
    axes = []
    for k in (3, 4):
        g = np.linalg.solve(m, np.array([w[1, k] - w[0, k], w[2, k] - w[0, k], 0.0]))
        axes.append(np.append(g, w[0, k] - g @ w[0, :3]))
    for p in planes + fade + axes:
        print("P %.9g %.9g %.9g %.9g" % tuple(p))

    for i in range(0, len(tris), 3):
        corners = []
        for p in tris[i:i + 3]:
            at = p
            if not parallel:
                d = p - origin
                den = planes[5][:3] @ d
                at = p + d * (-dist(planes[5], p) / den if den != 0 else 0)
            corners.append(np.append(p, [dist(axes[0], at), dist(axes[1], at)]))
        poly = corners
        for pl in planes:
            if poly:
                poly = clip(poly, -pl)
        pieces = []
        if poly:
            front, back = split(poly, fade[0])
            if back:
                pieces.append(back)
            front, back = split(front, fade[1])
            if back:
                pieces.append(back)
            pieces.append(front)
        for piece in pieces:
            for p in piece:
                print("V %.9g %.9g %.9g %.9g %.9g" % tuple(p))
        print("E")


if __name__ == "__main__":
    main()
