#!/usr/bin/env python3
"""Writes the material editor's preview models below BASEDIR/models/materialeditor as ASE
text: five boxes (faces seen from -x: width along y, height along z, each face mapped 0..1),
two cylinders and a sphere, all centred on the origin; and guis/assets/white.tga, the 8 x 8
white image the preview's background is drawn with.

usage: make-materialeditor-models.py BASEDIR
"""
import importlib.util
import math
import os
import sys

_spec = importlib.util.spec_from_file_location(
    "make_test_models", os.path.join(os.path.dirname(os.path.abspath(__file__)), "make-test-models.py"))
models = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(models)


class Mesh:
    def __init__(self):
        self.verts, self.tverts, self.faces, self.normals = [], [], [], []

    def vertex(self, p, uv, n):
        self.verts.append(p)
        self.tverts.append(uv)
        self.normals_of = getattr(self, "normals_of", [])
        self.normals_of.append(n)
        return len(self.verts) - 1

    def tri(self, a, b, c):
        self.faces.append((a, b, c))
        ax, ay, az = self.verts[a]
        bx, by, bz = self.verts[b]
        cx, cy, cz = self.verts[c]
        u = (bx - ax, by - ay, bz - az)
        v = (cx - ax, cy - ay, cz - az)
        n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        length = math.sqrt(sum(x * x for x in n)) or 1.0
        fn = tuple(x / length for x in n)
        self.normals.append((fn, [(i, self.normals_of[i]) for i in (a, b, c)]))

    def quad(self, corners, normal):
        """corners counter-clockwise seen from outside, starting at the lower left."""
        uvs = ((0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0))
        idx = [self.vertex(p, uv, normal) for p, uv in zip(corners, uvs)]
        self.tri(idx[0], idx[1], idx[2])
        self.tri(idx[0], idx[2], idx[3])

    def ase(self):
        return {"verts": self.verts, "tverts": self.tverts, "faces": self.faces, "tfaces": list(self.faces),
                "normals": self.normals}


def box(width, height, depth):
    """width along y, height along z, depth along x."""
    x, y, z = depth / 2.0, width / 2.0, height / 2.0
    m = Mesh()
    m.quad([(-x, y, -z), (-x, -y, -z), (-x, -y, z), (-x, y, z)], (-1, 0, 0))  # front, facing -x
    m.quad([(x, -y, -z), (x, y, -z), (x, y, z), (x, -y, z)], (1, 0, 0))
    m.quad([(-x, -y, -z), (x, -y, -z), (x, -y, z), (-x, -y, z)], (0, -1, 0))
    m.quad([(x, y, -z), (-x, y, -z), (-x, y, z), (x, y, z)], (0, 1, 0))
    m.quad([(-x, -y, z), (x, -y, z), (x, y, z), (-x, y, z)], (0, 0, 1))
    m.quad([(-x, y, -z), (x, y, -z), (x, -y, -z), (-x, -y, -z)], (0, 0, -1))
    return m


def cylinder(radius, length, horizontal, segments=24):
    """Axis along z, or along y when horizontal; the side mapped once around."""
    def place(a, r, h):
        if horizontal:
            return (r * math.cos(a), h, r * math.sin(a))
        return (r * math.cos(a), r * math.sin(a), h)

    m = Mesh()
    half = length / 2.0
    for i in range(segments):
        a0 = 2 * math.pi * i / segments
        a1 = 2 * math.pi * (i + 1) / segments
        u0, u1 = i / float(segments), (i + 1) / float(segments)
        n0 = place(a0, 1.0, 0.0)
        n1 = place(a1, 1.0, 0.0)
        lo0 = m.vertex(place(a0, radius, -half), (u0, 0.0), n0)
        lo1 = m.vertex(place(a1, radius, -half), (u1, 0.0), n1)
        hi1 = m.vertex(place(a1, radius, half), (u1, 1.0), n1)
        hi0 = m.vertex(place(a0, radius, half), (u0, 1.0), n0)
        if horizontal:
            m.tri(lo0, hi1, lo1)
            m.tri(lo0, hi0, hi1)
        else:
            m.tri(lo0, lo1, hi1)
            m.tri(lo0, hi1, hi0)
        for h, flip in ((half, False), (-half, True)):
            axis = place(0.0, 0.0, 1.0 if h > 0 else -1.0)
            c = m.vertex(place(0.0, 0.0, h), (0.5, 0.5), axis)
            p0 = m.vertex(place(a0, radius, h), (0.5 + 0.5 * math.cos(a0), 0.5 + 0.5 * math.sin(a0)), axis)
            p1 = m.vertex(place(a1, radius, h), (0.5 + 0.5 * math.cos(a1), 0.5 + 0.5 * math.sin(a1)), axis)
            if flip != horizontal:
                m.tri(c, p1, p0)
            else:
                m.tri(c, p0, p1)
    return m


def sphere(radius, rings=8, segments=16):
    m = Mesh()

    def point(ring, seg):
        theta = math.pi * ring / rings
        phi = 2 * math.pi * seg / segments
        n = (math.sin(theta) * math.cos(phi), math.sin(theta) * math.sin(phi), math.cos(theta))
        return m.vertex(tuple(radius * x for x in n), (seg / float(segments), 1.0 - ring / float(rings)), n)

    for ring in range(rings):
        for seg in range(segments):
            a, b = point(ring, seg), point(ring + 1, seg)
            c, d = point(ring + 1, seg + 1), point(ring, seg + 1)
            # The rings at the poles are single points: one triangle per quad there.
            if ring != rings - 1:
                m.tri(a, b, c)
            if ring != 0:
                m.tri(a, c, d)
    return m


MODELS = {
    "cube128": box(128, 128, 128),
    "box128x64": box(128, 64, 128),
    "box128x32": box(128, 32, 128),
    "box64x128": box(64, 128, 128),
    "box32x128": box(32, 128, 128),
    "cylinder_v": cylinder(64, 128, False),
    "cylinder_h": cylinder(64, 128, True),
    "sphere64": sphere(64),
}


def white_tga():
    header = bytes([0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 0, 8, 0, 32, 8])
    return header + bytes([255, 255, 255, 255]) * 64


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = os.path.join(sys.argv[1], "models", "materialeditor")
    os.makedirs(folder, exist_ok=True)
    for name, mesh in MODELS.items():
        text = (models.ase_header().replace("crate.max", name + ".max").replace("make-test-models.py", "make-materialeditor-models.py")
                + models.ase_object(name, mesh.ase()))
        with open(os.path.join(folder, name + ".ase"), "w", newline="\n") as f:
            f.write(text)
    assets = os.path.join(sys.argv[1], "guis", "assets")
    os.makedirs(assets, exist_ok=True)
    with open(os.path.join(assets, "white.tga"), "wb") as f:
        f.write(white_tga())


if __name__ == "__main__":
    main()
