#!/usr/bin/env python3
"""Expected tangent frames for the tangent-space generator's tests, from the formulas.

Each argument is one case, comma-separated numbers:
  affine,ux,uy,uz,vx,vy,vz,a,b,c,d  - a plane P = x U + y V whose texture coordinates are
      (s, t) = (a x + b y, c x + d y) + offset; the frame is the same at every point.
  tri,x0,y0,z0,s0,t0,x1,...,t2,nx,ny,nz - one triangle with normal N; its own frame.
  fan,x,y,z,s,t,nx,ny,nz,x1,y1,z1,s1,t1,... - the frame at the centre of a closed fan of
      triangles (centre, ring i, ring i + 1): each triangle's derivatives projected onto the
      centre's normal plane, as unit vectors averaged weighted by the triangle's angle at the
      centre; the magnitudes are the weighted means of the projected lengths.
Prints one line per case: T (unit dP/ds), B (unit dP/dt), O (unit dP/dt made perpendicular to
T), sign (+1 when (dP/ds x dP/dt) . N > 0) and |dP/ds|, |dP/dt|.

"seeds DIR" writes the fuzz target's seeds (fuzz/mikktspace.cpp): a cube of quads and a
grid of triangles whose s is mirrored across x = 0.
"""
import math
import os
import struct
import sys


def sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def add(a, b):
    return [a[i] + b[i] for i in range(3)]


def scale(a, k):
    return [x * k for x in a]


def dot(a, b):
    return sum(a[i] * b[i] for i in range(3))


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def unit(a):
    return scale(a, 1.0 / math.sqrt(dot(a, a)))


def frame(dpds, dpdt, normal):
    t = unit(dpds)
    b = unit(dpdt)
    o = unit(sub(dpdt, scale(t, dot(t, dpdt))))
    sign = 1 if dot(cross(dpds, dpdt), normal) > 0 else -1
    return t + b + o + [sign, math.sqrt(dot(dpds, dpds)), math.sqrt(dot(dpdt, dpdt))]


def affine(v):
    u, w = v[0:3], v[3:6]
    a, b, c, d = v[6:10]
    # (x, y) = inverse of [[a, b], [c, d]] applied to (s, t): dP/ds = U dx/ds + V dy/ds.
    det = a * d - b * c
    dxds, dyds = d / det, -c / det
    dxdt, dydt = -b / det, a / det
    dpds = add(scale(u, dxds), scale(w, dyds))
    dpdt = add(scale(u, dxdt), scale(w, dydt))
    return frame(dpds, dpdt, cross(u, w))


def derivatives(p, st):
    e1, e2 = sub(p[1], p[0]), sub(p[2], p[0])
    d1 = [st[1][0] - st[0][0], st[1][1] - st[0][1]]
    d2 = [st[2][0] - st[0][0], st[2][1] - st[0][1]]
    det = d1[0] * d2[1] - d2[0] * d1[1]
    dpds = scale(sub(scale(e1, d2[1]), scale(e2, d1[1])), 1.0 / det)
    dpdt = scale(sub(scale(e2, d1[0]), scale(e1, d2[0])), 1.0 / det)
    return dpds, dpdt


def tri(v):
    dpds, dpdt = derivatives([v[0:3], v[5:8], v[10:13]], [v[3:5], v[8:10], v[13:15]])
    return frame(dpds, dpdt, v[15:18])


def fan(v):
    centre, st, n = v[0:3], v[3:5], unit(v[5:8])
    ring = [v[i:i + 5] for i in range(8, len(v), 5)]
    sum_s, sum_t, mag_s, mag_t, weight = [0, 0, 0], [0, 0, 0], 0, 0, 0
    for i in range(len(ring)):
        a, b = ring[i], ring[(i + 1) % len(ring)]
        dpds, dpdt = derivatives([centre, a[0:3], b[0:3]], [st, a[3:5], b[3:5]])
        angle = math.acos(dot(unit(sub(a[0:3], centre)), unit(sub(b[0:3], centre))))
        ts = sub(dpds, scale(n, dot(n, dpds)))
        tt = sub(dpdt, scale(n, dot(n, dpdt)))
        sum_s = add(sum_s, scale(unit(ts), angle))
        sum_t = add(sum_t, scale(unit(tt), angle))
        mag_s += math.sqrt(dot(ts, ts)) * angle
        mag_t += math.sqrt(dot(tt, tt)) * angle
        weight += angle
    row = frame(sub(sum_s, scale(n, dot(n, sum_s))), sub(sum_t, scale(n, dot(n, sum_t))), n)
    return row[:10] + [mag_s / weight, mag_t / weight]


def seed(faces, options=0):
    out = bytes([options])
    for face in faces:
        out += bytes([len(face) - 3])
        for corner in face:
            out += struct.pack("<8f", *corner)
    return out


def seeds(folder):
    os.makedirs(folder, exist_ok=True)
    cube = []
    for axis in range(3):
        for side in (-1, 1):
            n = [0, 0, 0]
            n[axis] = side
            u, w = [0, 0, 0], [0, 0, 0]
            u[(axis + 1) % 3], w[(axis + 2) % 3] = side, 1
            face = []
            for a, b in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                p = [8 * (n[i] + a * u[i] + b * w[i]) for i in range(3)]
                face.append(p + n + [(a + 1) / 2, (b + 1) / 2])
            cube.append(face)
    grid = []
    for j in range(3):
        for i in range(-2, 2):
            c = [[x, y, 0, 0, 0, 1, abs(x) / 4, y / 4] for x, y in ((i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1))]
            grid += [[c[0], c[1], c[2]], [c[0], c[2], c[3]]]
    with open(os.path.join(folder, "cube"), "wb") as f:
        f.write(seed(cube))
    with open(os.path.join(folder, "mirrored_grid"), "wb") as f:
        f.write(seed(grid, 1))


def main():
    if sys.argv[1:2] == ["seeds"]:
        seeds(sys.argv[2])
        return
    for arg in sys.argv[1:]:
        kind, *rest = arg.split(",")
        values = [float(x) for x in rest]
        row = {"affine": affine, "tri": tri, "fan": fan}[kind](values)
        print(" ".join("%.9g" % x for x in row))


if __name__ == "__main__":
    main()
