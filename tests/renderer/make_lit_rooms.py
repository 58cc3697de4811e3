#!/usr/bin/env python3
"""Writes two lit rooms into a scratch base folder: maps/litrooms.proc, their materials and
constant images.

Room A (area 0) spans (0 0 0)-(256 256 128) with a pillar (112 112 0)-(144 144 96); room B
(area 1) spans (256 0 0)-(512 256 128). A door (y 96..160, z 0..96) in the wall at x = 256
joins them. Every surface is grey (GREY); room A's bump map is _flat, room B's floor has the
constant normal map FLOOR_B_NORMAL (tangent space: x along s = world x, y along t = world y).
The lights' materials have a constant white falloff and a constant projection colour, so a
light's colour is the same everywhere in its volume.

    make_lit_rooms.py BASEDIR

Front faces wind so that (c - a) x (b - a) faces the viewer.
"""
import math
import os
import struct
import sys

ROOM, HEIGHT = 256, 128
DOOR_Y, DOOR_Z = (96, 160), 96
PILLAR = ((112, 112, 0), (144, 144, 96))
GREY = 128
LIGHT_A = {"material": "lights/litA", "colour": 200}
LIGHT_B = {"material": "lights/litB", "colour": 220}
# tilted towards +x by TILT degrees
TILT = 35.0
FLOOR_B_NORMAL = (math.sin(math.radians(TILT)), 0.0, math.cos(math.radians(TILT)))


def encoded_normal():
    return tuple(int(round((c * 0.5 + 0.5) * 255)) for c in FLOOR_B_NORMAL)


def decoded_normal():
    """The normal the engine reads back from the stored bytes, unit length."""
    n = [b / 255.0 * 2 - 1 for b in encoded_normal()]
    length = math.sqrt(sum(c * c for c in n))
    return tuple(c / length for c in n)


def rectangle(axis, at, lo, hi, normal):
    """The four corners of the rectangle coordinate[axis] = at, spanning lo..hi in the other two
    axes in order, turned to face along normal."""
    u, v = [i for i in range(3) if i != axis]
    corners = []
    for a, b in ((lo[0], lo[1]), (hi[0], lo[1]), (hi[0], hi[1]), (lo[0], hi[1])):
        p = [0.0, 0.0, 0.0]
        p[axis], p[u], p[v] = at, a, b
        corners.append(p)
    e1 = [corners[2][i] - corners[0][i] for i in range(3)]
    e2 = [corners[1][i] - corners[0][i] for i in range(3)]
    n = (e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0])
    if sum(n[i] * normal[i] for i in range(3)) < 0:
        corners.reverse()
    return corners, normal


def box(lo, hi, sign, skip=()):
    """The faces of a box facing in (sign 1) or out (-1), less the sides named in skip as
    (axis, 0 low / 1 high)."""
    faces = []
    for axis in range(3):
        u, v = [i for i in range(3) if i != axis]
        for side, at in ((0, lo[axis]), (1, hi[axis])):
            if (axis, side) in skip:
                continue
            normal = [0, 0, 0]
            normal[axis] = sign if side == 0 else -sign
            faces.append(rectangle(axis, at, (lo[u], lo[v]), (hi[u], hi[v]), tuple(normal)))
    return faces


def door_wall(facing):
    y0, y1 = DOOR_Y
    return [rectangle(0, ROOM, lo, hi, (facing, 0, 0))
            for lo, hi in (((0, 0), (y0, HEIGHT)), ((y1, 0), (ROOM, HEIGHT)), ((y0, DOOR_Z), (y1, HEIGHT)))]


def surface(material, faces):
    verts, indexes = [], []
    for corners, normal in faces:
        first = len(verts)
        for p in corners:
            # s and t follow the two world axes of the face's plane, x before y before z
            axes = [i for i in range(3) if normal[i] == 0]
            verts.append(tuple(p) + (p[axes[0]] / 64.0, p[axes[1]] / 64.0) + tuple(normal))
        indexes += [first, first + 1, first + 2, first, first + 2, first + 3]
    return ('{ "%s" %d %d\n%s%s\n}\n' % (material, len(verts), len(indexes),
                                         "".join("( %g %g %g %g %g %g %g %g )\n" % v for v in verts),
                                         " ".join(map(str, indexes))))


def chain(lo, hi, area, first):
    """Six nodes keeping a box's inside for area, solid outside."""
    planes = [(1, 0, 0, -lo[0]), (-1, 0, 0, hi[0]), (0, 1, 0, -lo[1]), (0, -1, 0, hi[1]), (0, 0, 1, -lo[2]),
              (0, 0, -1, hi[2])]
    return [(p, first + i + 1 if i < 5 else -1 - area, 0) for i, p in enumerate(planes)]


def proc_text(mirror=None):
    """With mirror, a material name: room A's wall at y = 0 is a surface of its own in it."""
    room_a = box((0, 0, 0), (ROOM, ROOM, HEIGHT), 1, skip={(0, 1)}) + door_wall(-1)
    pillar = box(PILLAR[0], PILLAR[1], -1)
    room_b = box((ROOM, 0, 0), (2 * ROOM, ROOM, HEIGHT), 1, skip={(0, 0)}) + door_wall(1)
    floor_b = [f for f in room_b if f[1] == (0, 0, 1)]
    rest_b = [f for f in room_b if f[1] != (0, 0, 1)]
    text = "mapProcFile003\n"
    if mirror:
        wall = [f for f in room_a if f[1] == (0, 1, 0)]
        rest_a = [f for f in room_a if f[1] != (0, 1, 0)]
        text += 'model { "_area0" 2\n%s%s}\n' % (surface("lit/roomA", rest_a + pillar), surface(mirror, wall))
    else:
        text += 'model { "_area0" 1\n%s}\n' % surface("lit/roomA", room_a + pillar)
    text += 'model { "_area1" 2\n%s%s}\n' % (surface("lit/floorB", floor_b), surface("lit/roomB", rest_b))
    y0, y1 = DOOR_Y
    # the portal's plane faces its first area, room A (-x)
    door = [(ROOM, y0, 0), (ROOM, y1, 0), (ROOM, y1, DOOR_Z), (ROOM, y0, DOOR_Z)]
    text += "interAreaPortals { 2 1\n4 0 1 %s\n}\n" % " ".join("( %d %d %d )" % p for p in door)
    nodes = [((1, 0, 0, -ROOM), 1, 7)] + chain((ROOM, 0, 0), (2 * ROOM, ROOM, HEIGHT), 1, 1) + \
        chain((0, 0, 0), (ROOM, ROOM, HEIGHT), 0, 7)
    text += "nodes { %d\n%s\n}\n" % (len(nodes), "\n".join("( %d %d %d %d ) %d %d" % (p + (f, b))
                                                            for p, f, b in nodes))
    return text


MATERIALS = """lit/roomA
{
	diffusemap textures/lit/grey.tga
	bumpmap _flat
}
lit/roomB
{
	diffusemap textures/lit/grey.tga
	bumpmap _flat
}
lit/floorB
{
	diffusemap textures/lit/grey.tga
	bumpmap textures/lit/tilted.tga
}
"""

LIGHT_MATERIAL = """%s
{
	lightFalloffImage textures/lit/white.tga
	{
		map %s
		colored
	}
}
"""


def tga(rgb):
    """An 8 x 8 image of one colour."""
    r, g, b = rgb
    return struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 8, 8, 24, 0) + bytes((b, g, r)) * 64


def files():
    """Each file's path under the base folder and its bytes."""
    lights = "".join(LIGHT_MATERIAL % (light["material"], "textures/lit/%s.tga" % light["material"][7:])
                     for light in (LIGHT_A, LIGHT_B))
    out = {"maps/litrooms.proc": proc_text().encode(), "materials/litrooms.mtr": (MATERIALS + lights).encode(),
           "textures/lit/grey.tga": tga((GREY,) * 3), "textures/lit/white.tga": tga((255,) * 3),
           "textures/lit/tilted.tga": tga(encoded_normal())}
    for light in (LIGHT_A, LIGHT_B):
        out["textures/lit/%s.tga" % light["material"][7:]] = tga((light["colour"],) * 3)
    return out


def write(base):
    for name, data in files().items():
        path = os.path.join(base, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_lit_rooms.py BASEDIR")
    write(sys.argv[1])
