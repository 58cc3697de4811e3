#!/usr/bin/env python3
"""Reference for a light stage's texture matrix baked into the light projection.

Each argument is one case of 38 numbers separated by commas:
  the s, t, q and falloff planes of the light in world space (16: a b c d each),
  the model matrix of the surface's space (16, OpenGL column order: axes in 0-2, 4-6 and
  8-10, origin in 12-14),
  the values of the stage's texture matrix registers (6: the s row's x, y and translation,
  then the t row's).
For each case one line of 16 numbers is printed: the four planes in the surface's model
space, s and t after the texture matrix, q and falloff as they are. Computed in double
precision from the formulas, independently of the engine:
  plane to model space: normal = (n.axis0, n.axis1, n.axis2), d = d + n.origin;
  texture matrix: [0] = sx, [4] = sy, [12] = frac(st), [1] = tx, [5] = ty, [13] = frac(tt),
    [10] = [15] = 1, the rest 0; frac keeps the part after the point beyond +-40, and an
    infinite or NaN translation is 0;
  generator: element [4k + c] = component k of plane s, t, (nothing), q for c = 0, 1, 2, 3;
  product: out[4i + j] = sum over k of gen[4i + k] * tex[4k + j];
  s plane = (out[0], out[4], out[8], out[12]), t plane = (out[1], out[5], out[9], out[13]).

usage: texgen_reference.py CASE...
"""
import math
import sys


def wrap(t):
    if math.isinf(t) or math.isnan(t):
        return 0.0
    if t > 40.0 or t < -40.0:
        return t - math.trunc(t)
    return t


def to_local(plane, m):
    n = plane[:3]
    axes = [m[0:3], m[4:7], m[8:11]]
    origin = m[12:15]
    dot = lambda a, b: sum(x * y for x, y in zip(a, b))
    return [dot(n, axes[0]), dot(n, axes[1]), dot(n, axes[2]), plane[3] + dot(n, origin)]


def bake(planes, m, regs):
    s, t, q, falloff = (to_local(p, m) for p in planes)
    tex = [0.0] * 16
    tex[0], tex[4], tex[12] = regs[0], regs[1], wrap(regs[2])
    tex[1], tex[5], tex[13] = regs[3], regs[4], wrap(regs[5])
    tex[10] = tex[15] = 1.0
    gen = [0.0] * 16
    for k in range(4):
        gen[4 * k + 0] = s[k]
        gen[4 * k + 1] = t[k]
        gen[4 * k + 3] = q[k]
    out = [sum(gen[4 * i + k] * tex[4 * k + j] for k in range(4)) for i in range(4) for j in range(4)]
    return [out[0], out[4], out[8], out[12], out[1], out[5], out[9], out[13]] + q + falloff


def main():
    for case in sys.argv[1:]:
        v = [float(x) for x in case.split(",")]
        if len(v) != 38:
            sys.exit("texgen_reference.py: %d numbers in a case, 38 expected" % len(v))
        planes = [v[0:4], v[4:8], v[8:12], v[12:16]]
        print(" ".join("%.9g" % x for x in bake(planes, v[16:32], v[32:38])))


if __name__ == "__main__":
    main()
