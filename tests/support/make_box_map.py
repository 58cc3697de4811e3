#!/usr/bin/env python3
"""Writes the test map "box": a sealed room whose inside is (-256 -256 0)-(256 256 256),
closed by six brushes 16 units thick, with an info_player_start at (0 0 64) facing +y
(angle 90) and a light; and its compiled form as far as the tests need it, a .proc with the
floor of the room as the one surface of the area model "_area0", and a tree of one node
whose both sides are that area.

    make_box_map.py OUTDIR      writes OUTDIR/maps/box.map and OUTDIR/maps/box.proc
"""
import os
import sys

sys.dont_write_bytecode = True  # no cache beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cm"))
import make_map  # noqa: E402  (its brush and entity text)

HALF = 256
HEIGHT = 256
WALL = 16
# Shipped in base/materials: solid, drawn plain.
MATERIAL = "textures/norv/box"


def box_map():
    o = HALF + WALL  # the walls reach over the corners, so the room is sealed
    brushes = [
        make_map.box((-o, -o, -WALL), (o, o, 0), MATERIAL),  # floor
        make_map.box((-o, -o, HEIGHT), (o, o, HEIGHT + WALL), MATERIAL),  # ceiling
        make_map.box((HALF, -o, 0), (o, o, HEIGHT), MATERIAL),  # +x
        make_map.box((-o, -o, 0), (-HALF, o, HEIGHT), MATERIAL),  # -x
        make_map.box((-HALF, HALF, 0), (HALF, o, HEIGHT), MATERIAL),  # +y
        make_map.box((-HALF, -o, 0), (HALF, -HALF, HEIGHT), MATERIAL),  # -y
    ]
    ents = [
        make_map.entity([("classname", "worldspawn")], brushes),
        make_map.entity([("classname", "info_player_start"), ("name", "info_player_start_1"),
                         ("origin", "0 0 64"), ("angle", "90")], []),
        make_map.entity([("classname", "light"), ("name", "light_1"), ("origin", "0 0 192"),
                         ("light_radius", "320 320 320")], []),
    ]
    return "Version 2\n" + "".join(ents)


def box_proc():
    h = HALF
    # ( x y z s t nx ny nz ); the triangles wind clockwise seen from above, so their face
    # planes point up into the room
    corners = [(-h, -h), (h, -h), (h, h), (-h, h)]
    verts = " ".join("( %d %d 0 %g %g 0 0 1 )" % (x, y, (x + h) / 64.0, (y + h) / 64.0) for x, y in corners)
    return ("mapProcFile003\n\n"
            "model { /* name = */ \"_area0\" /* numSurfaces = */ 1\n\n"
            "/* surface 0 */ { \"%s\" /* numVerts = */ 4 /* numIndexes = */ 6\n%s\n0 2 1 0 3 2\n}\n}\n\n"
            "interAreaPortals { /* numAreas = */ 1 /* numIAP = */ 0\n}\n\n"
            "nodes { /* numNodes = */ 1\n/* node 0 */ ( 0 0 1 0 ) -1 -1\n}\n" % (MATERIAL, verts))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = os.path.join(sys.argv[1], "maps")
    os.makedirs(out, exist_ok=True)
    for name, text in (("box.map", box_map()), ("box.proc", box_proc())):
        with open(os.path.join(out, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
