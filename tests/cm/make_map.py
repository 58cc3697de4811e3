#!/usr/bin/env python3
"""Writes the collision tests' maps: seeded random brush worlds of axial and rotated boxes,
wedges and prisms (no dihedral angle below 60 degrees), patches, inline models and materials
of several contents, optionally a .proc whose nodes make everything outside a room solid;
and two maps of 2000 brushes for the benchmark: boxes spread thin, and mixed brushes packed
close enough that about a quarter of its short box moves hit something.

    make_map.py OUTDIR          all maps into OUTDIR/maps/
"""
import math
import os
import random
import sys

# The materials the tests register, by name: contents and flags are set there.
SOLID = "textures/cm/solid"
WATER = "textures/cm/water"
CLIP = "textures/cm/playerclip"
TWOSIDED = "textures/cm/twosided"
NONSOLID = "textures/cm/nonsolid"
BRUSH_MATERIALS = [SOLID, SOLID, SOLID, WATER, CLIP]


def fmt(v):
    s = "%.6f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def side(normal, point, material):
    """A brush side: the plane through point with the outward normal."""
    n = normalize(normal)
    d = -(n[0] * point[0] + n[1] * point[1] + n[2] * point[2])
    return " ( %s %s %s %s ) ( ( 0.03125 0 0 ) ( 0 0.03125 0 ) ) \"%s\" 0 0 0\n" % (
        fmt(n[0]), fmt(n[1]), fmt(n[2]), fmt(d), material)


def normalize(v):
    l = math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])
    return (v[0] / l, v[1] / l, v[2] / l)


def brush(sides):
    return "{\nbrushDef3\n{\n" + "".join(sides) + "}\n}\n"


def rotate(v, yaw, pitch):
    cy, sy, cp, sp = math.cos(yaw), math.sin(yaw), math.cos(pitch), math.sin(pitch)
    x, y, z = v
    x, z = x * cp + z * sp, -x * sp + z * cp
    x, y = x * cy - y * sy, x * sy + y * cy
    return (x, y, z)


def box(mins, maxs, material, yaw=0.0, pitch=0.0):
    c = [(mins[i] + maxs[i]) / 2 for i in range(3)]
    h = [(maxs[i] - mins[i]) / 2 for i in range(3)]
    sides = []
    for axis in range(3):
        for sign in (1, -1):
            n = [0.0, 0.0, 0.0]
            n[axis] = sign
            p = [0.0, 0.0, 0.0]
            p[axis] = sign * h[axis]
            n, p = rotate(n, yaw, pitch), rotate(p, yaw, pitch)
            sides.append(side(n, (c[0] + p[0], c[1] + p[1], c[2] + p[2]), material))
    return brush(sides)


def wedge(mins, maxs, material):
    """A box with its top +x edge cut off at 45 degrees: dihedral angles of 90 and 135."""
    sides = []
    for axis in range(3):
        for sign in (1, -1):
            n = [0.0, 0.0, 0.0]
            n[axis] = sign
            p = list(maxs if sign > 0 else mins)
            sides.append(side(n, p, material))
    # the cut: through the middle of the top and of the +x face, at 45 degrees
    mid = [(mins[i] + maxs[i]) / 2 for i in range(3)]
    sides.append(side((1, 0, 1), (maxs[0], mid[1], mid[2] + (maxs[2] - mid[2]) / 2), material))
    return brush(sides)


def prism(center, radius, height, n, material):
    """A regular n-gon prism; n >= 3 keeps the side dihedral angles at 60 degrees or more."""
    sides = [side((0, 0, 1), (center[0], center[1], center[2] + height), material),
             side((0, 0, -1), center, material)]
    rot = random.uniform(0, math.pi)
    for k in range(n):
        a = rot + 2 * math.pi * k / n
        nn = (math.cos(a), math.sin(a), 0)
        sides.append(side(nn, (center[0] + nn[0] * radius, center[1] + nn[1] * radius, center[2]), material))
    return brush(sides)


def patch(origin, size, bend, material):
    rows = []
    for i in range(3):
        row = []
        for j in range(3):
            x = origin[0] + size * i / 2
            y = origin[1] + size * j / 2
            z = origin[2] + (bend if i == 1 else 0)
            row.append("( %s %s %s %s %s )" % (fmt(x), fmt(y), fmt(z), fmt(i / 2), fmt(j / 2)))
        rows.append("( " + " ".join(row) + " )\n")
    return ("{\npatchDef2\n{\n\"%s\"\n( 3 3 0 0 0 )\n(\n" % material) + "".join(rows) + ")\n}\n}\n"


def entity(keys, primitives):
    text = "{\n" + "".join("\"%s\" \"%s\"\n" % kv for kv in keys)
    return text + "".join(primitives) + "}\n"


def random_world(rng_seed, count, with_patches=True, with_inline=True, brush_only=False, spread=28):
    """Brush centres lie on a 16-unit grid within spread steps of the origin on each axis."""
    random.seed(rng_seed)
    prims = []
    for _ in range(count):
        kind = random.choice(["axial", "rotated", "wedge", "prism"] if not brush_only else ["axial", "rotated", "prism"])
        material = random.choice(BRUSH_MATERIALS)
        c = [random.randint(-spread, spread) * 16 for _ in range(3)]
        s = [random.randint(1, 8) * 8 for _ in range(3)]
        mins = [c[i] - s[i] for i in range(3)]
        maxs = [c[i] + s[i] for i in range(3)]
        if kind == "axial":
            prims.append(box(mins, maxs, material))
        elif kind == "rotated":
            prims.append(box(mins, maxs, material, random.uniform(0, math.pi), random.uniform(-0.5, 0.5)))
        elif kind == "wedge":
            prims.append(wedge(mins, maxs, material))
        else:
            prims.append(prism(c, s[0] + 8, s[2] * 2, random.randint(3, 8), material))
    if with_patches:
        for _ in range(3):
            o = [random.randint(-20, 20) * 16 for _ in range(3)]
            prims.append(patch(o, random.choice([32, 64, 128]), random.choice([0, 0, 24, 48]),
                               random.choice([SOLID, TWOSIDED])))
    ents = [entity([("classname", "worldspawn")], prims)]
    if with_inline:
        for k in range(2):
            c = [random.randint(-20, 20) * 16 for _ in range(3)]
            ents.append(entity([("classname", "func_static"), ("name", "func_static_%d" % k),
                                ("model", "func_static_%d" % k)],
                               [box([c[0] - 16, c[1] - 16, c[2]], [c[0] + 16, c[1] + 16, c[2] + 64], SOLID)]))
    return "Version 2\n" + "".join(ents)


def room_proc(half):
    """Nodes of a room [-half, half]^3: every plane's front is solid, the inside an area."""
    planes = [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]
    lines = []
    for i, n in enumerate(planes):
        back = i + 1 if i + 1 < len(planes) else -1
        lines.append("( %d %d %d %d ) 0 %d\n" % (n[0], n[1], n[2], -half, back))
    return "mapProcFile003\n\nnodes { /* numNodes = */ %d\n%s}\n" % (len(planes), "".join(lines))


def main():
    out = os.path.join(sys.argv[1], "maps")
    os.makedirs(out, exist_ok=True)

    def write(name, text):
        with open(os.path.join(out, name), "w") as f:
            f.write(text)

    for seed in range(4):
        write("script_mixed%d.map" % seed, random_world(100 + seed, 24))
    for seed in range(3):
        write("script_brushes%d.map" % seed, random_world(200 + seed, 20, with_patches=False, with_inline=False,
                                                          brush_only=True))
    # a room with a .proc: what lies outside it is dropped from the world
    write("script_room.map", random_world(300, 30))
    write("script_room.proc", room_proc(256))
    # the benchmark's map
    random.seed(7)
    prims = []
    for _ in range(2000):
        c = [random.randint(-200, 200) * 16 for _ in range(3)]
        s = [random.randint(1, 6) * 8 for _ in range(3)]
        prims.append(box([c[i] - s[i] for i in range(3)], [c[i] + s[i] for i in range(3)],
                         random.choice(BRUSH_MATERIALS)))
    write("bench_2000.map", "Version 2\n" + entity([("classname", "worldspawn")], prims))
    write("bench_dense.map", random_world(400, 2000, with_patches=False, with_inline=False, spread=68))


if __name__ == "__main__":
    main()
