#!/usr/bin/env python3
"""Writes the render file of two rooms and what it draws with, into a scratch base folder.

Room A (area 0) is (0 0 0)-(256 256 128), room B (area 1) is (256 0 0)-(512 256 128); they
meet at x = 256, where a door (y 96..160, z 0..96) is the one portal. Room A holds a pillar of
32 x 32 x 96 at its middle. Outside the rooms is solid. The tree is written in pre-order.

    make_test_rooms.py BASEDIR                 maps/testrooms.proc, materials and TGAs
    make_test_rooms.py BASEDIR --bad KIND      maps/testrooms.proc broken as KIND says
    make_test_rooms.py --kinds                 the KINDs, one a line
    make_test_rooms.py --area X Y Z            the area holding a point (-1 solid)

Front faces wind so that (c - a) x (b - a) faces the viewer.
"""
import os
import struct
import sys

ROOM = 256
HEIGHT = 128
DOOR_Y = (96, 160)
DOOR_Z = 96
PILLAR = ((112, 112, 0), (144, 144, 96))
MATERIALS = {"textures/test/roomA": (200, 40, 40), "textures/test/roomB": (40, 40, 200),
             "textures/test/pillar": (40, 200, 40)}


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def quad(corners, facing):
    """Four corners in either turn, ordered so both triangles face along `facing`."""
    a, b, c = corners[0], corners[1], corners[2]
    if dot(cross(sub(c, a), sub(b, a)), facing) < 0:
        corners = corners[::-1]
    return corners


def box_faces(lo, hi, inward):
    """The six faces of a box, facing in (a room) or out (a pillar)."""
    s = 1 if inward else -1
    x0, y0, z0 = lo
    x1, y1, z1 = hi
    return [
        ([(x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0)], (0, 0, s)),
        ([(x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)], (0, 0, -s)),
        ([(x0, y0, z0), (x0, y1, z0), (x0, y1, z1), (x0, y0, z1)], (s, 0, 0)),
        ([(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)], (-s, 0, 0)),
        ([(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)], (0, s, 0)),
        ([(x0, y1, z0), (x1, y1, z0), (x1, y1, z1), (x0, y1, z1)], (0, -s, 0)),
    ]


def door_wall(x, facing):
    """The shared wall less the door: two full-height parts and the lintel."""
    y0, y1 = DOOR_Y
    parts = [((0, 0), (y0, HEIGHT)), ((y1, 0), (ROOM, HEIGHT)), ((y0, DOOR_Z), (y1, HEIGHT))]
    return [([(x, a[0], a[1]), (x, b[0], a[1]), (x, b[0], b[1]), (x, a[0], b[1])], facing) for a, b in parts]


def room_faces(x0, door_facing):
    faces = box_faces((x0, 0, 0), (x0 + ROOM, ROOM, HEIGHT), True)
    # the wall at the door is replaced by its parts
    door_x = ROOM
    return [f for f in faces if not (f[0][0][0] == door_x and f[0][1][0] == door_x and f[0][2][0] == door_x)] + \
        door_wall(door_x, door_facing)


def surface(material, faces):
    verts, indexes = [], []
    for corners, facing in faces:
        c = quad(corners, facing)
        base = len(verts)
        for p in c:
            verts.append((p[0], p[1], p[2], p[0] / 64.0, p[1] / 64.0) + tuple(facing))
        indexes += [base, base + 1, base + 2, base, base + 2, base + 3]
    text = "{ \"%s\" /* numVerts = */ %d /* numIndexes = */ %d\n" % (material, len(verts), len(indexes))
    text += "".join("( %g %g %g %g %g %g %g %g )\n" % v for v in verts)
    text += " ".join(str(i) for i in indexes) + "\n}\n"
    return text


def area_model(name, surfaces, brace=True):
    return "model %s\"%s\" /* numSurfaces = */ %d\n%s}\n" % ("{ " if brace else "", name, len(surfaces),
                                                              "".join(surfaces))


def portal_points():
    y0, y1 = DOOR_Y
    pts = [(ROOM, y0, 0), (ROOM, y1, 0), (ROOM, y1, DOOR_Z), (ROOM, y0, DOOR_Z)]
    # the winding's plane, (p1 - c) x (p0 - c), faces the first area (room A, -x)
    c = tuple(sum(p[i] for p in pts) / 4.0 for i in range(3))
    if dot(cross(sub(pts[1], c), sub(pts[0], c)), (-1, 0, 0)) < 0:
        pts = pts[::-1]
    return pts


def box_nodes(lo, hi, area, first):
    """A chain of six nodes that keeps the inside of a box: area inside, solid outside."""
    planes = [(1, 0, 0, -lo[0]), (-1, 0, 0, hi[0]), (0, 1, 0, -lo[1]), (0, -1, 0, hi[1]),
              (0, 0, 1, -lo[2]), (0, 0, -1, hi[2])]
    nodes = []
    for i, p in enumerate(planes):
        front = first + i + 1 if i < 5 else -1 - area
        nodes.append((p, front, 0))
    return nodes


def tree():
    # node 0 splits the rooms at the door wall; room B's chain is 1..6, room A's 7..12
    nodes = [((1, 0, 0, -ROOM), 1, 7)]
    nodes += box_nodes((ROOM, 0, 0), (2 * ROOM, ROOM, HEIGHT), 1, 1)
    nodes += box_nodes((0, 0, 0), (ROOM, ROOM, HEIGHT), 0, 7)
    return nodes


def area_of(x, y, z):
    """The tree's answer, walked the same way: front when the distance is above 0."""
    nodes = tree()
    n = 0
    while True:
        (a, b, c, d), front, back = nodes[n]
        child = front if a * x + b * y + c * z + d > 0 else back
        if child == 0:
            return -1
        if child < 0:
            return -1 - child
        n = child


def nodes_text(nodes):
    return "nodes { /* numNodes = */ %d\n%s}\n" % (len(nodes), "".join(
        "/* node %d */ ( %g %g %g %g ) %d %d\n" % ((i,) + p + (f, b)) for i, (p, f, b) in enumerate(nodes)))


def portals_text(pts, areas=(0, 1), num_areas=2):
    text = "interAreaPortals { /* numAreas = */ %d /* numIAP = */ 1\n" % num_areas
    text += "/* iap 0 */ %d %d %d " % ((len(pts),) + tuple(areas))
    text += " ".join("( %g %g %g )" % p for p in pts) + "\n}\n"
    return text


def shadow_text(verts=None, counts=None, indexes=None):
    verts = verts if verts is not None else [(112, 112, 0), (144, 112, 0), (144, 144, 0), (112, 144, 0)]
    indexes = indexes if indexes is not None else [0, 1, 2, 0, 2, 3]
    counts = counts if counts is not None else (0, 6, 6)
    return ("shadowModel { /* name = */ \"_prelight_test\"\n/* numVerts = */ %d /* noCaps = */ %d "
            "/* noFrontCaps = */ %d /* numIndexes = */ %d /* planeBits = */ 0\n%s\n%s\n}\n" %
            ((len(verts),) + counts + (" ".join("( %g %g %g )" % v for v in verts),
                                       " ".join(str(i) for i in indexes))))


def proc(bad=None):
    room_a = surface("textures/test/roomA", room_faces(0, (-1, 0, 0)))
    pillar = surface("textures/test/pillar", box_faces(PILLAR[0], PILLAR[1], False))
    room_b = surface("textures/test/roomB", [f for f in box_faces((ROOM, 0, 0), (2 * ROOM, ROOM, HEIGHT), True)
                                             if f[0][0][0] != ROOM or f[0][1][0] != ROOM] +
                     door_wall(ROOM, (1, 0, 0)))
    models = area_model("_area0", [room_a, pillar]) + area_model("_area1", [room_b], brace=bad != "nobrace")
    portals = portals_text(portal_points())
    nodes = nodes_text(tree())
    shadow = shadow_text()
    tail = ""
    if bad == "negverts":
        models = models.replace("/* numVerts = */ ", "/* numVerts = */ -", 1)
    elif bad == "hugeverts":
        models = models.replace("/* numVerts = */ ", "/* numVerts = */ 99999999", 1)
    elif bad == "hugeindexes":
        models = models.replace("/* numIndexes = */ ", "/* numIndexes = */ 9999999", 1)
    elif bad == "badindex":
        models = models.replace("\n0 1 2 ", "\n0 1 9999 ", 1)
    elif bad == "negsurfaces":
        models = models.replace("/* numSurfaces = */ 2", "/* numSurfaces = */ -2", 1)
    elif bad == "twopoints":
        pts = portal_points()[:2]
        portals = portals_text(pts)
    elif bad == "portalarea":
        portals = portals_text(portal_points(), areas=(0, 7))
    elif bad == "hugeportals":
        portals = portals.replace("/* numIAP = */ 1", "/* numIAP = */ 88888888")
    elif bad == "noareas":
        portals = ""
    elif bad == "nonodes":
        nodes = ""
    elif bad in ("childloop", "childbeyond", "leafarea"):
        t = tree()
        p, front, back = t[2]
        t[2] = (p, {"childloop": 1, "childbeyond": 400}.get(bad, front), back)
        if bad == "leafarea":
            p, front, back = t[6]
            t[6] = (p, -40, back)
        nodes = nodes_text(t)
    elif bad == "deep":
        deep = [((1, 0, 0, -i), i + 1, 0) for i in range(1100)] + [((1, 0, 0, 0), -1, -2)]
        nodes = nodes_text(deep)
    elif bad == "shadowindex":
        shadow = shadow_text(indexes=[0, 1, 2, 0, 2, 9])
    elif bad == "shadowcounts":
        shadow = shadow_text(counts=(6, 3, 6))
    elif bad == "shadowneg":
        shadow = shadow_text(counts=(0, 6, -6))
    elif bad == "badtoken":
        tail = "Model { }\n"
    elif bad == "cutshort":
        nodes = nodes[:len(nodes) // 2]
    elif bad in ("capitalid", "nobrace"):
        pass
    elif bad is not None:
        sys.exit("unknown kind %s" % bad)
    head = "MAPPROCFILE003\n\n" if bad == "capitalid" else "mapProcFile003\n\n"
    return head + models + shadow + portals + nodes + tail


KINDS = ["negverts", "hugeverts", "hugeindexes", "badindex", "negsurfaces", "twopoints", "portalarea",
         "hugeportals", "nonodes", "childloop", "childbeyond", "leafarea", "deep", "shadowindex", "shadowcounts",
         "shadowneg", "badtoken", "cutshort"]
# Not broken: read as the whole map.
GOOD_KINDS = ["nobrace", "capitalid", "noareas"]


def tga(color):
    w = h = 8
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, w, h, 24, 0)
    return header + bytes((color[2], color[1], color[0])) * (w * h)


def write(base, bad=None):
    os.makedirs(os.path.join(base, "maps"), exist_ok=True)
    with open(os.path.join(base, "maps", "testrooms.proc"), "w") as f:
        f.write(proc(bad))
    if bad is not None:
        return
    os.makedirs(os.path.join(base, "materials"), exist_ok=True)
    os.makedirs(os.path.join(base, "textures", "test"), exist_ok=True)
    mtr = ""
    for name, color in sorted(MATERIALS.items()):
        with open(os.path.join(base, name + ".tga"), "wb") as f:
            f.write(tga(color))
        mtr += "%s\n{\n\t{\n\t\tmap %s.tga\n\t}\n}\n" % (name, name)
    with open(os.path.join(base, "materials", "testrooms.mtr"), "w") as f:
        f.write(mtr)


def main(argv):
    if argv[1:2] == ["--kinds"]:
        print("\n".join(KINDS + GOOD_KINDS))
    elif argv[1:2] == ["--area"] and len(argv) == 5:
        print(area_of(*(float(v) for v in argv[2:5])))
    elif len(argv) == 2:
        write(argv[1])
    elif len(argv) == 4 and argv[2] == "--bad":
        write(argv[1], argv[3])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
