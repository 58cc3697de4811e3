#!/usr/bin/env python3
"""Reference of the view, projection and transform formulas, in double precision.

  view_oracle.py IN OUT

Each line of IN is one case of whitespace-separated numbers:
  fov_x fov_y  origin(3) viewaxis(9, rows forward left up)
  viewport x1 y1 x2 y2  cramZNear znear jitter
  model axis(9) model origin(3)  point(3)  plane(4)  eyeZ
Jitter draws run in table order from a seed of 0 plus JITTER_DRAWS_BEFORE given as the
first line ("skip N": draws made before this table).

Each line of OUT holds, for the case of the same line:
  view matrix(16) projection(16) frustum planes(5 x 4)
  local point to global(3) global point to local(3) local vector to global(3)
  global vector to local(3) global plane to local(4) local plane to global(4)
  point times matrix(4) model to clip: eye(4) clip(4) clip to device(3)
  eye z to window for eyeZ(1) and for -eyeZ(1) normalised device coordinates(3)
Matrices are in OpenGL order: elements 0-3 are the first column.
"""

import math
import sys

FLIP = [0, 0, -1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1]


def mult(a, b):
    return [sum(a[i * 4 + k] * b[k * 4 + j] for k in range(4)) for i in range(4) for j in range(4)]


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def add(a, b):
    return [x + y for x, y in zip(a, b)]


def scale(a, s):
    return [x * s for x in a]


class Jitter:
    def __init__(self, skip):
        self.seed = 0
        for _ in range(skip):
            self.draw()

    def draw(self):
        self.seed = (self.seed * 69069 + 1) & 0xFFFFFFFF
        return (self.seed & 0x7FFF) / 32768.0


def view_matrix(origin, axis):
    viewer = [0.0] * 16
    for r in range(3):
        viewer[0 + r] = axis[r][0]
        viewer[4 + r] = axis[r][1]
        viewer[8 + r] = axis[r][2]
        viewer[12 + r] = -dot(origin, axis[r])
    viewer[15] = 1.0
    return mult(viewer, FLIP)


def projection(fov_x, fov_y, viewport, cram, znear, jitter, gen):
    n = znear * (0.25 if cram else 1.0)
    jx = gen.draw() if jitter else 0.0
    jy = gen.draw() if jitter else 0.0
    ymax = n * math.tan(fov_y * math.pi / 360.0)
    xmax = n * math.tan(fov_x * math.pi / 360.0)
    width = 2 * xmax
    height = 2 * ymax
    jx = jx * width / (viewport[2] - viewport[0] + 1)
    jy = jy * height / (viewport[3] - viewport[1] + 1)
    p = [0.0] * 16
    p[0] = 2 * n / width
    p[5] = 2 * n / height
    p[8] = ((jx - xmax) + (xmax + jx)) / width
    p[9] = ((jy - ymax) + (ymax + jy)) / height
    p[10] = -0.999
    p[11] = -1.0
    p[14] = -2 * n
    return p


def frustum(fov_x, fov_y, origin, axis):
    ax = math.radians(fov_x / 2)
    ay = math.radians(fov_y / 2)
    f, l, u = axis
    normals = [
        add(scale(f, math.sin(ax)), scale(l, math.cos(ax))),
        add(scale(f, math.sin(ax)), scale(l, -math.cos(ax))),
        add(scale(f, math.sin(ay)), scale(u, math.cos(ay))),
        add(scale(f, math.sin(ay)), scale(u, -math.cos(ay))),
        list(f),
    ]
    planes = []
    for n in normals:
        n = scale(n, -1)
        planes += n + [-dot(n, origin)]
    return planes


def model_matrix(axis, origin):
    m = [0.0] * 16
    for i in range(3):
        m[i * 4:i * 4 + 3] = axis[i]
    m[12:15] = origin
    m[15] = 1.0
    return m


def case(values, gen):
    it = iter(values)
    take = lambda n: [next(it) for _ in range(n)]
    fov_x, fov_y = take(2)
    origin = take(3)
    v = take(9)
    axis = [v[0:3], v[3:6], v[6:9]]
    viewport = take(4)
    cram, znear, jitter = take(3)
    ma = take(9)
    maxis = [ma[0:3], ma[3:6], ma[6:9]]
    morigin = take(3)
    point = take(3)
    plane = take(4)
    (eyez,) = take(1)

    view = view_matrix(origin, axis)
    proj = projection(fov_x, fov_y, viewport, cram != 0, znear, jitter != 0, gen)
    out = view + proj + frustum(fov_x, fov_y, origin, axis)

    m = model_matrix(maxis, morigin)
    a0, a1, a2 = maxis
    l2g_vec = add(add(scale(a0, point[0]), scale(a1, point[1])), scale(a2, point[2]))
    out += add(l2g_vec, morigin)
    t = [p - o for p, o in zip(point, morigin)]
    out += [dot(t, a0), dot(t, a1), dot(t, a2)]
    out += l2g_vec
    out += [dot(point, a0), dot(point, a1), dot(point, a2)]
    n = plane[0:3]
    out += [dot(n, a0), dot(n, a1), dot(n, a2), plane[3] + dot(n, morigin)]
    gn = add(add(scale(a0, n[0]), scale(a1, n[1])), scale(a2, n[2]))
    out += gn + [plane[3] - dot(gn, morigin)]
    out += [point[0] * m[i] + point[1] * m[4 + i] + point[2] * m[8 + i] + m[12 + i] for i in range(4)]
    eye = [point[0] * m[i] + point[1] * m[4 + i] + point[2] * m[8 + i] + m[12 + i] for i in range(4)]
    clip = [sum(eye[k] * proj[4 * k + i] for k in range(4)) for i in range(4)]
    out += eye + clip + [clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3]]
    for z in (eyez, -eyez):
        cz = z * proj[10] + proj[14]
        cw = z * proj[11] + proj[15]
        out.append(0.0 if cw <= 0 else 0.5 * cz / cw + 0.5)
    geye = [sum(point[k] * view[4 * k + i] for k in range(3)) + view[12 + i] for i in range(4)]
    gclip = [sum(geye[k] * proj[4 * k + i] for k in range(4)) for i in range(4)]
    out += [gclip[0] / gclip[3], gclip[1] / gclip[3], (gclip[2] + gclip[3]) / (2 * gclip[3])]
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1]) as f:
        lines = [line.split() for line in f if line.strip()]
    gen = Jitter(int(lines[0][1]))
    with open(sys.argv[2], "w") as f:
        for words in lines[1:]:
            f.write(" ".join(repr(x) for x in case([float(w) for w in words], gen)) + "\n")


if __name__ == "__main__":
    main()
