#!/usr/bin/env python3
"""Mirror cameras and screen bounds, written independently of the engine, in double precision.

mirror P0(3) P1(3) P2(3) ORIGIN(3) FORWARD(3) LEFT(3) UP(3)
  The camera reflected in the plane through the three points: prints the reflected origin,
  the three reflected axes and the plane (normal, d with normal . x + d = 0, the normal
  (p0 - p1) x (p2 - p1)), one vector a line.
ndc ORIGIN(3) FORWARD(3) LEFT(3) UP(3) FOVX FOVY NV X Y Z ...
  The polygon (in front of the eye) projected with the field of view and clipped to the
  screen square: prints "minx miny maxx maxy", or "empty".
clip NP PLANE(4)... SEGMENT(8)...
  Each segment between two homogeneous points (x, y, z, w; w 0 at infinity) cut to where
  p . plane <= 0 for every plane, as the parameter interval along the segment: prints the
  two ends, homogeneous and not divided, one segment a line, or "drop".
"""
import sys

import numpy as np


def reflect(p, n, d):
    return p - 2.0 * (np.dot(n, p) + d) * n


def mirror(a):
    p0, p1, p2, org, fwd, left, up = (np.array(a[i:i + 3]) for i in range(0, 21, 3))
    n = np.cross(p0 - p1, p2 - p1)
    n /= np.linalg.norm(n)
    d = -np.dot(n, p1)
    out = [reflect(org, n, d)]
    for axis in (fwd, left, up):
        out.append(axis - 2.0 * np.dot(n, axis) * n)
    out.append(n)
    for v in out:
        print(" ".join("%.9g" % x for x in v))
    print("%.9g" % d)


def clip(poly, axis, sign):
    # keeps sign * p[axis] <= 1
    out = []
    for i in range(len(poly)):
        a, b = poly[i], poly[(i + 1) % len(poly)]
        da, db = sign * a[axis] - 1.0, sign * b[axis] - 1.0
        if da <= 0:
            out.append(a)
        if (da < 0 < db) or (db < 0 < da):
            out.append(a + (b - a) * (da / (da - db)))
    return out


def ndc(a):
    org, fwd, left, up = (np.array(a[i:i + 3]) for i in range(0, 12, 3))
    tx, ty = np.tan(np.radians(a[12]) / 2), np.tan(np.radians(a[13]) / 2)
    n = int(a[14])
    poly = []
    for i in range(n):
        p = np.array(a[15 + 3 * i:18 + 3 * i]) - org
        z = np.dot(p, fwd)
        poly.append(np.array([-np.dot(p, left) / (z * tx), np.dot(p, up) / (z * ty)]))
    for axis in (0, 1):
        for sign in (1.0, -1.0):
            if poly:
                poly = clip(poly, axis, sign)
    if not poly:
        print("empty")
        return
    pts = np.array(poly)
    print("%.9g %.9g %.9g %.9g" % (pts[:, 0].min(), pts[:, 1].min(), pts[:, 0].max(), pts[:, 1].max()))


def clip_segments(a):
    n = int(a[0])
    planes = np.array(a[1:1 + 4 * n]).reshape(n, 4)
    segments = np.array(a[1 + 4 * n:]).reshape(-1, 2, 4)
    for p, q in segments:
        # p + t (q - p) for t in [lo, hi]; each plane bounds t from one side.
        lo, hi = 0.0, 1.0
        for plane in planes:
            dp, dq = np.dot(p, plane), np.dot(q, plane)
            if dp > 0 and dq > 0:
                lo, hi = 1.0, 0.0
            elif dp > 0:
                lo = max(lo, dp / (dp - dq))
            elif dq > 0:
                hi = min(hi, dp / (dp - dq))
        if lo > hi:
            print("drop")
            continue
        ends = (p + lo * (q - p), p + hi * (q - p))
        print(" ".join("%.9g" % x for e in ends for x in e))


if __name__ == "__main__":
    args = [float(x) for x in sys.argv[2:]]
    {"mirror": mirror, "ndc": ndc, "clip": clip_segments}[sys.argv[1]](args)
