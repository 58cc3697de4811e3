#!/usr/bin/env python3
"""Writes the project's maps and the map compiler's fixtures, and counts a map's planes.

    make-maps.py [BASEDIR]            the shipped maps: BASEDIR/maps/box.map, tworooms.map,
                                      lightroom.map and the navigation maps gap, stairs, ledge, barrier, pool,
                                      obstacle and patchramp (BASEDIR defaults to the source
                                      tree's base/)
    make-maps.py --fixtures OUTDIR    every fixture and the shipped maps into OUTDIR/maps/, their
                                      plane counts (below) into OUTDIR/planes.txt, and for each
                                      sealed map 2000 seeded points into OUTDIR/points/NAME.txt,
                                      "X Y Z OPAQUE" with OPAQUE 1 for a point in an opaque
                                      brush or outside the map's open space
    make-maps.py --fixture NAME [N] OUTDIR
                                      one fixture ("rooms" takes the room count N)
    make-maps.py --floor MAPFILE CEILING
                                      prints the floor a standing body (32 x 32 x 72) walks on
                                      in a navigation map whose inside reaches up to CEILING:
                                      the area of every solid brush's top grown by the body,
                                      where no grown solid covers the body standing on it
    make-maps.py --planes MAPFILE     prints the number of planes the compiler keeps for the
                                      map: every side plane, made axial when nearly so, kept
                                      once within 0.01 units and 0.00001 of normal, two
                                      numbers per plane (it and its opposite)

Brush sides are written as tests/cm/make_map.py writes them: "( a b c d )" with the outward
normal and a x + b y + c z + d = 0, then the texture matrix and the material.
"""
import math
import os
import sys

WALL = "textures/base/wall"
GLASS = "textures/base/glass"
PORTAL = "textures/editor/areaportal"
NODRAW = "textures/editor/nodraw"
DISCRETE = "textures/base/discrete"
CAULK = "textures/editor/caulk"
WHOLE = "textures/base/whole"
THICK = 16  # every wall


def fmt(v):
    s = "%.6f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def side(normal, dist, material, offset=0):
    """The side on the plane normal . p = dist, normal pointing out of the brush; offset moves
    its texture along s."""
    return " ( %s %s %s %s ) ( ( 0.0078125 0 %s ) ( 0 0.0078125 0 ) ) \"%s\" 0 0 0\n" % (
        fmt(normal[0]), fmt(normal[1]), fmt(normal[2]), fmt(-dist), fmt(offset), material)


def brush(sides):
    return "{\nbrushDef3\n{\n" + "".join(sides) + "}\n}\n"


def box(mins, maxs, material=WALL, offset=0):
    """An axial box; material is one name or six, in the order +x, -x, +y, -y, +z, -z."""
    mats = [material] * 6 if isinstance(material, str) else list(material)
    sides = []
    for axis in range(3):
        for k, sign in enumerate((1, -1)):
            n = [0, 0, 0]
            n[axis] = sign
            sides.append(side(n, sign * (maxs[axis] if sign > 0 else mins[axis]), mats[axis * 2 + k], offset))
    return brush(sides)


def shell(mins, maxs, material=WALL):
    """Six walls around the inside mins-maxs, each reaching over the corners."""
    lo = [m - THICK for m in mins]
    hi = [m + THICK for m in maxs]
    return [
        box((lo[0], lo[1], lo[2]), (mins[0], hi[1], hi[2]), material),  # -x
        box((maxs[0], lo[1], lo[2]), (hi[0], hi[1], hi[2]), material),  # +x
        box((lo[0], lo[1], lo[2]), (hi[0], mins[1], hi[2]), material),  # -y
        box((lo[0], maxs[1], lo[2]), (hi[0], hi[1], hi[2]), material),  # +y
        box((lo[0], lo[1], lo[2]), (hi[0], hi[1], mins[2]), material),  # floor
        box((lo[0], lo[1], maxs[2]), (hi[0], hi[1], hi[2]), material),  # ceiling
    ]


def patch(x, y, z, size, material, bend=16):
    """A 3 x 3 patch over [x, x + size] x [y, y + size] at height z, its middle raised."""
    rows = []
    for i in range(3):
        pts = []
        for j in range(3):
            h = z + (bend if i == 1 and j == 1 else 0)
            pts.append("( %s %s %s %s %s )" % (fmt(x + size * i / 2), fmt(y + size * j / 2), fmt(h),
                                               fmt(i / 2), fmt(j / 2)))
        rows.append("( " + " ".join(pts) + " )\n")
    return "{\npatchDef2\n{\n\"%s\"\n( 3 3 0 0 0 )\n(\n%s)\n}\n}\n" % (material, "".join(rows))


def entity(keys, primitives=()):
    text = "{\n" + "".join("\"%s\" \"%s\"\n" % kv for kv in keys)
    return text + "".join(primitives) + "}\n"


def world(primitives):
    return entity([("classname", "worldspawn")], primitives)


def light(name, origin, radius):
    keys = [("classname", "light")]
    if name:
        keys.append(("name", name))
    keys += [("origin", "%s %s %s" % tuple(fmt(v) for v in origin)),
             ("light_radius", "%s %s %s" % (fmt(radius), fmt(radius), fmt(radius)))]
    return entity(keys)


def player(origin):
    return entity([("classname", "info_player_start"), ("name", "player_1"),
                   ("origin", "%s %s %s" % tuple(fmt(v) for v in origin))])


def map_text(entities):
    return "Version 2\n" + "".join(entities)


# [SECTION] The shipped maps

def box_map():
    return map_text([world(shell((0, 0, 0), (256, 256, 128))), player((128, 128, 24)),
                     light("light_1", (200, 64, 112), 400)])


def door(x0, x1, y0, y1, z1):
    """A door's brush: the area portal on its -x face, the other faces never block."""
    return box((x0, y0, 0), (x1, y1, z1), [NODRAW, PORTAL, NODRAW, NODRAW, NODRAW, NODRAW])


def cross_wall(x0, x1, door_y0, door_y1, door_z1, top=128, depth=256):
    """A wall x0-x1 across the whole shell in three brushes around a door, and the door."""
    return [box((x0, 0, 0), (x1, door_y0, top)), box((x0, door_y1, 0), (x1, depth, top)),
            box((x0, door_y0, door_z1), (x1, door_y1, top)), door(x0, x1, door_y0, door_y1, door_z1)]


def tworooms_map():
    brushes = shell((0, 0, 0), (512, 256, 128)) + cross_wall(248, 264, 96, 160, 96)
    brushes.append(box((96, 112, 0), (128, 144, 96)))  # the pillar of room A
    return map_text([world(brushes), player((32, 128, 24)), light("light_1", (200, 64, 112), 400),
                     light("light_2", (384, 128, 112), 300)])


# [SECTION] The navigation maps: each a room the navigation compiler cuts by floor, gaps, steps,
# ledges, water and obstacles, with the player standing at (64 128 24).

WATER = "textures/base/water"


def walls(mins, maxs, floor=True):
    """The shell of the inside mins-maxs, without its floor when floor is False."""
    brushes = shell(mins, maxs)
    return brushes if floor else brushes[:4] + brushes[5:]


def nav_map(brushes, extra=()):
    return map_text([world(brushes), player((64, 128, 24))] + list(extra))


def gap_map():
    """A 512 x 256 room whose floor has a 64 x 64 hole over a lower room."""
    brushes = walls((0, 0, 0), (512, 256, 128), floor=False)
    brushes += [box((-THICK, -THICK, -THICK), (224, 256 + THICK, 0)), box((288, -THICK, -THICK), (512 + THICK, 256 + THICK, 0)),
                box((224, -THICK, -THICK), (288, 96, 0)), box((224, 160, -THICK), (288, 256 + THICK, 0))]
    # the room below, x 192..320, y 64..192, z -144..-16
    brushes += [box((176, 48, -160), (336, 208, -144)), box((176, 48, -144), (192, 208, -THICK)),
                box((320, 48, -144), (336, 208, -THICK)), box((192, 48, -144), (320, 64, -THICK)),
                box((192, 192, -144), (320, 208, -THICK))]
    return nav_map(brushes)


def stairs_map():
    """Six 8-unit steps, 32 deep, up to a 48-unit landing."""
    brushes = walls((0, 0, 0), (512, 256, 192))
    brushes += [box((128 + 32 * i, 0, 0), (512, 256, 8 * (i + 1))) for i in range(6)]
    return nav_map(brushes)


def ramp(x0, x1, y0, y1, z1):
    """A wedge rising from the floor at x0 to z1 at x1."""
    run = float(x1 - x0)
    length = math.hypot(run, z1)
    n = (-z1 / length, 0.0, run / length)
    return brush([side(n, n[0] * x0, WALL), side((1, 0, 0), x1, WALL), side((0, 1, 0), y1, WALL),
                  side((0, -1, 0), -y0, WALL), side((0, 0, -1), 0, WALL)])


def ledge_map():
    """A 48-unit platform over half the room, a ramp up to it along one side."""
    brushes = walls((0, 0, 0), (512, 256, 192))
    brushes += [box((256, 0, 0), (512, 256, 48)), ramp(128, 256, 0, 96, 48)]
    return nav_map(brushes)


def barrier_map():
    """A 24-unit block across the room."""
    return nav_map(walls((0, 0, 0), (512, 256, 128)) + [box((240, 0, 0), (272, 256, 24))])


def pool_map():
    """A pit 64 deep in the floor, full of water."""
    brushes = walls((0, 0, 0), (512, 256, 128), floor=False)
    brushes += [box((-THICK, -THICK, -THICK), (192, 256 + THICK, 0)), box((320, -THICK, -THICK), (512 + THICK, 256 + THICK, 0)),
                box((192, -THICK, -THICK), (320, 64, 0)), box((192, 192, -THICK), (320, 256 + THICK, 0)),
                box((176, 48, -64 - THICK), (336, 208, -64)), box((176, 48, -64), (192, 208, 0)),
                box((320, 48, -64), (336, 208, 0)), box((192, 48, -64), (320, 64, 0)), box((192, 192, -64), (320, 208, 0)),
                box((192, 64, -64), (320, 192, 0), WATER)]
    return nav_map(brushes)


def obstacle_map():
    """A box bodies walk around, turned a quarter about its own middle (an entity's brushes are
    written relative to its origin)."""
    obstacle = entity([("classname", "func_aas_obstacle"), ("name", "obstacle_1"), ("origin", "256 128 32"),
                       ("angle", "90")], [box((-32, -32, -32), (32, 32, 32))])
    return nav_map(walls((0, 0, 0), (512, 256, 128)), [obstacle])


def patchramp_map():
    """A platform with a patch sloping up to it."""
    rows = []
    for i in range(3):
        pts = ["( %s %s %s %s %s )" % (fmt(128 + 64 * i), fmt(128 * j), fmt(24 * i), fmt(i / 2), fmt(j / 2))
               for j in range(3)]
        rows.append("( " + " ".join(pts) + " )\n")
    ramp_patch = "{\npatchDef2\n{\n\"%s\"\n( 3 3 0 0 0 )\n(\n%s)\n}\n}\n" % (WALL, "".join(rows))
    return nav_map(walls((0, 0, 0), (512, 256, 192)) + [box((256, 0, 0), (512, 256, 48)), ramp_patch])


NAVIGATION_MAPS = {"gap": gap_map, "stairs": stairs_map, "ledge": ledge_map, "barrier": barrier_map,
                   "pool": pool_map, "obstacle": obstacle_map, "patchramp": patchramp_map}
# the height of each navigation map's inside (its x and y span 0-512 and 0-256)
NAVIGATION_CEILINGS = {"gap": 128, "stairs": 192, "ledge": 192, "barrier": 128, "pool": 128, "obstacle": 128,
                       "patchramp": 192}


# [SECTION] Fixtures

def hole_map():
    """The box with a hole y 96-160, z 32-96 through its +x wall."""
    walls = shell((0, 0, 0), (256, 256, 128))
    lo, hi = -THICK, 256 + THICK
    top = 128 + THICK
    x0, x1 = 256, 256 + THICK
    walls[1:2] = [box((x0, lo, lo), (x1, 96, top)), box((x0, 160, lo), (x1, hi, top)),
                  box((x0, 96, lo), (x1, 160, 32)), box((x0, 96, 96), (x1, 160, top))]
    return map_text([world(walls), player((128, 128, 24)), light("light_1", (200, 64, 112), 400)])


def carve_map(floor=WALL):
    """Three rooms in a row with two doors, and one floor under all of them."""
    brushes = shell((0, 0, 0), (768, 256, 128))
    brushes[4] = box((-THICK, -THICK, -THICK), (768 + THICK, 256 + THICK, 0), floor)
    brushes += cross_wall(248, 264, 96, 160, 96) + cross_wall(504, 520, 96, 160, 96)
    return map_text([world(brushes), player((32, 128, 24)), light("light_1", (128, 128, 112), 300),
                     light("light_2", (384, 128, 112), 300), light("light_3", (640, 128, 112), 300)])


def patch_map():
    """The box with a plain patch and a discrete one on its floor."""
    prims = shell((0, 0, 0), (256, 256, 128)) + [patch(16, 16, 0, 96, WALL), patch(144, 144, 0, 96, DISCRETE)]
    return map_text([world(prims), player((128, 128, 24)), light("light_1", (200, 64, 112), 400)])


def rooms_map(n):
    """sqrt(n) x sqrt(n) sealed rooms 256 x 256 x 128 with a light each."""
    side_count = max(1, int(round(math.sqrt(n))))
    step = 256 + 2 * THICK + 32
    brushes, lights = [], []
    for i in range(side_count):
        for j in range(side_count):
            x, y = i * step, j * step
            brushes += shell((x, y, 0), (x + 256, y + 256, 128))
            lights.append(light("light_%d_%d" % (i, j), (x + 128, y + 128, 96), 300))
    return map_text([world(brushes), player((128, 128, 24))] + lights)


def slab_map():
    """A sealed room 3000 units wide."""
    return map_text([world(shell((0, 0, 0), (3000, 3000, 128))), player((128, 128, 24)),
                     light("light_1", (1500, 1500, 96), 1000)])


def faulty(prims, extra=()):
    return map_text([world(shell((0, 0, 0), (256, 256, 128)) + list(prims)), player((128, 128, 24))] + list(extra))


def degenerate_map():
    """A box whose top is nearly, not exactly, axial and 0.005 off a whole distance."""
    top = " ( 0 0.0000001 1 -63.995 ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) ) \"%s\" 0 0 0\n" % WALL
    sides = [side((1, 0, 0), 96, WALL), side((-1, 0, 0), -32, WALL), side((0, 1, 0), 96, WALL),
             side((0, -1, 0), -32, WALL), top, side((0, 0, -1), 0, WALL)]
    return faulty([brush(sides)])


def mirrored_map():
    """A brush of no thickness: two sides on one plane, facing apart."""
    sides = [side((1, 0, 0), 64, WALL), side((-1, 0, 0), -64, WALL), side((0, 1, 0), 96, WALL),
             side((0, -1, 0), -32, WALL), side((0, 0, 1), 64, WALL), side((0, 0, -1), 0, WALL)]
    return faulty([brush(sides)])


def duplicate_map():
    """A box with its +x side written twice (the second with another material)."""
    sides = [side((1, 0, 0), 96, WALL), side((-1, 0, 0), -32, WALL), side((1, 0, 0), 96, GLASS),
             side((0, 1, 0), 96, WALL), side((0, -1, 0), -32, WALL), side((0, 0, 1), 64, WALL),
             side((0, 0, -1), 0, WALL)]
    return faulty([brush(sides)])


def entity_portal_map():
    """An area-portal brush in an entity other than the world."""
    ent = entity([("classname", "func_static"), ("name", "func_static_1"), ("origin", "0 0 0")],
                 [door(100, 116, 96, 160, 96)])
    return faulty([], [ent])


def unnamed_light_map():
    return faulty([], [light("", (64, 64, 64), 200)])


def many_sides_map():
    """A prism of 299 faces around the z axis plus its top and bottom: 301 sides."""
    sides = []
    for k in range(299):
        a = 2 * math.pi * k / 299
        sides.append(side((math.cos(a), math.sin(a), 0), 48, WALL))
    sides += [side((0, 0, 1), 64, WALL), side((0, 0, -1), 0, WALL)]
    # moved into the room
    text = brush(sides)
    return faulty([], [entity([("classname", "func_static"), ("name", "func_static_1"),
                               ("origin", "128 128 0")], [text])])


def inbrush_map():
    """The box's walls with its only entity inside the -x wall."""
    return map_text([world(shell((0, 0, 0), (256, 256, 128))), player((-8, 128, 24))])


def twoportals_map():
    """The two rooms with the door's area-portal material on both of its x faces."""
    text = tworooms_map()
    nodraw_x = " ( 1 0 0 -264 ) ( ( 0.0078125 0 0 ) ( 0 0.0078125 0 ) ) \"%s\" 0 0 0\n" % NODRAW
    assert nodraw_x in text
    return text.replace(nodraw_x, nodraw_x.replace(NODRAW, PORTAL))


def doors_map(n):
    """n + 1 rooms 32 long in a row, each wall between two rooms a door brush filling it."""
    step = 32 + THICK
    length = (n + 1) * 32 + n * THICK
    brushes = shell((0, 0, 0), (length, 256, 128))
    for k in range(n):
        x0 = 32 + k * step
        brushes.append(box((x0, 0, 0), (x0 + THICK, 256, 128), [NODRAW, PORTAL, NODRAW, NODRAW, NODRAW, NODRAW]))
    return map_text([world(brushes), player((16, 128, 24))])


def caulk_map():
    """The box with its +x wall of a material that seals but is never drawn."""
    walls = shell((0, 0, 0), (256, 256, 128))
    walls[1] = box((256, -THICK, -THICK), (256 + THICK, 256 + THICK, 128 + THICK), CAULK)
    return map_text([world(walls), player((128, 128, 24))])


def offsets_map(offset):
    """The box with its floor in two brushes, the second's texture moved by offset."""
    walls = shell((0, 0, 0), (256, 256, 128))
    lo, hi = -THICK, 256 + THICK
    walls[4:5] = [box((lo, lo, lo), (128, hi, 0)), box((128, lo, lo), (hi, hi, 0), WALL, offset)]
    return map_text([world(walls), player((128, 128, 24))])


def inline_map():
    """The box with a static model inlined into the world, turned by 90 degrees."""
    ent = entity([("classname", "func_static"), ("name", "wedge_1"), ("model", "models/wedge"),
                  ("origin", "128 128 32"), ("angle", "90"), ("inline", "1")])
    return map_text([world(shell((0, 0, 0), (256, 256, 128))), player((64, 64, 24)), ent])


def lightroom_map():
    """The light editor's room: the player looks along +x at light_1, which hangs at its eye
    height (64) 256 units ahead and lights the floor; light_2 lights a top corner alone."""
    return map_text([world(shell((0, 0, 0), (512, 512, 256))),
                     entity([("classname", "info_player_start"), ("name", "player_1"), ("origin", "64 256 0"),
                             ("angle", "0")]),
                     entity([("classname", "light"), ("name", "light_1"), ("origin", "320 256 64"),
                             ("light_radius", "320 320 320"), ("_color", "1 1 1")]),
                     entity([("classname", "light"), ("name", "light_2"), ("origin", "448 448 224"),
                             ("light_radius", "96 96 96"), ("_color", "0.5 0.5 1")])])


def lights_map(n):
    """The box lit by n overlapping lights over the middle of its floor."""
    lights = [light("light_%d" % k, (100 + k * 2, 128, 32), 64) for k in range(n)]
    return map_text([world(shell((0, 0, 0), (256, 256, 128))), player((128, 200, 24))] + lights)


FIXTURES = {
    "hole": hole_map, "carve": carve_map, "patch": patch_map, "slab": slab_map,
    "degenerate": degenerate_map, "mirrored": mirrored_map, "duplicate": duplicate_map,
    "entityportal": entity_portal_map, "unnamedlight": unnamed_light_map, "manysides": many_sides_map,
    "inbrush": inbrush_map, "twoportals": twoportals_map, "doors1025": lambda: doors_map(1025),
    "caulk": caulk_map, "offsets3": lambda: offsets_map(3.0), "offsets001": lambda: offsets_map(0.01),
    "inline": inline_map, "carvewhole": lambda: carve_map(WHOLE), "lights16": lambda: lights_map(16), "lights17": lambda: lights_map(17),
}

# The open space of the sealed maps, as boxes: everything else is wall or outside.
INTERIORS = {
    "box": [((0, 0, 0), (256, 256, 128))],
    "tworooms": [((0, 0, 0), (512, 256, 128))],
    "carve": [((0, 0, 0), (768, 256, 128))],
    "slab": [((0, 0, 0), (3000, 3000, 128))],
    "rooms4": [((i * 320, j * 320, 0), (i * 320 + 256, j * 320 + 256, 128)) for i in range(2) for j in range(2)],
}


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="\n") as f:
        f.write(text)


# [SECTION] Point oracle

OPAQUE = (WALL,)


def read_brushes(path):
    """Every brushDef3 of the file as (sides, opaque): sides (a, b, c, d) with the outward
    normal; a brush is opaque when every side after the first is of an opaque material."""
    brushes, sides, mats = [], None, None
    with open(path) as f:
        for line in f:
            t = line.strip()
            if t == "brushDef3":
                sides, mats = [], []
            elif t.startswith("patchDef"):
                sides = None
            elif sides is not None and t.startswith("( "):
                nums = t[2:t.index(")")].split()
                sides.append(tuple(float(v) for v in nums[:4]))
                mats.append(t.split('"')[1])
            elif sides is not None and t == "}" and sides:
                brushes.append((sides, all(m in OPAQUE for m in mats[1:])))
                sides = None
    return brushes


def oracle_points(path, interiors, count, seed):
    """count points of the map's bounds grown by 64, none within 0.5 of a brush plane, each
    with 1 when it lies in an opaque brush or in no interior box, else 0."""
    import random
    rng = random.Random(seed)
    brushes = read_brushes(path)
    lo, hi = [1e30] * 3, [-1e30] * 3
    for lo_i, hi_i in interiors:
        for i in range(3):
            lo[i], hi[i] = min(lo[i], lo_i[i] - THICK - 64), max(hi[i], hi_i[i] + THICK + 64)
    planes = [p for sides, _ in brushes for p in sides]
    points = []
    while len(points) < count:
        q = [rng.uniform(lo[i], hi[i]) for i in range(3)]
        if any(abs(p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3]) < 0.5 for p in planes):
            continue
        in_opaque = any(opaque and all(p[0] * q[0] + p[1] * q[1] + p[2] * q[2] + p[3] < 0 for p in sides)
                        for sides, opaque in brushes)
        inside = any(all(a[i] < q[i] < b[i] for i in range(3)) for a, b in interiors)
        points.append("%.3f %.3f %.3f %d\n" % (q[0], q[1], q[2], 1 if in_opaque or not inside else 0))
    return "".join(points)


# [SECTION] Walkable floor

BODY_HALF, BODY_HEIGHT = 16, 72  # the body's half width and its height above its origin
FLOOR_COS = 0.7
SOLID = (WALL,)  # the materials of the navigation maps that block a body
FLOOR_CELL = 2  # cells centred on odd coordinates never end on a wall, which all lie on even ones


def brush_corners(sides):
    """The brush's corners, and its edges as pairs of corner numbers (two sides in common)."""
    corners, on = [], []
    for i in range(len(sides)):
        for j in range(i + 1, len(sides)):
            for k in range(j + 1, len(sides)):
                a, b, c = sides[i], sides[j], sides[k]
                det = (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                       a[2] * (b[0] * c[1] - b[1] * c[0]))
                if abs(det) < 1e-9:
                    continue
                # Cramer's rule for a . p = -d of the three sides
                r = (-a[3], -b[3], -c[3])
                p = tuple((r[0] * (b[(m + 1) % 3] * c[(m + 2) % 3] - b[(m + 2) % 3] * c[(m + 1) % 3]) +
                           r[1] * (c[(m + 1) % 3] * a[(m + 2) % 3] - c[(m + 2) % 3] * a[(m + 1) % 3]) +
                           r[2] * (a[(m + 1) % 3] * b[(m + 2) % 3] - a[(m + 2) % 3] * b[(m + 1) % 3])) / det
                          for m in range(3))
                if all(s[0] * p[0] + s[1] * p[1] + s[2] * p[2] + s[3] <= 0.01 for s in sides):
                    touching = frozenset(n for n, s in enumerate(sides)
                                         if abs(s[0] * p[0] + s[1] * p[1] + s[2] * p[2] + s[3]) <= 0.01)
                    if not any(max(abs(p[m] - q[m]) for m in range(3)) < 0.01 for q in corners):
                        corners.append(p)
                        on.append(touching)
    edges = [(i, j) for i in range(len(corners)) for j in range(i + 1, len(corners)) if len(on[i] & on[j]) >= 2]
    return corners, edges


class FloorBrush:
    """A convex brush and the heights it spans over the square a body's footprint covers."""

    def __init__(self, sides):
        self.sides = sides
        self.corners, self.edges = brush_corners(sides)
        self.lo = [min(p[m] for p in self.corners) for m in range(3)]
        self.hi = [max(p[m] for p in self.corners) for m in range(3)]
        self.axial = all(sum(1 for v in s[:3] if v != 0) == 1 for s in sides)

    def span(self, x, y):
        """(lowest, highest) z of the brush over the open square of the footprint at (x, y),
        None when the square misses it."""
        h = BODY_HALF
        if not (x - h < self.hi[0] and x + h > self.lo[0] and y - h < self.hi[1] and y + h > self.lo[1]):
            return None
        if self.axial:
            return self.lo[2], self.hi[2]
        zs = [p[2] for p in self.corners if abs(p[0] - x) <= h and abs(p[1] - y) <= h]
        for i, j in self.edges:
            p, q = self.corners[i], self.corners[j]
            for axis, other in ((0, 1), (1, 0)):
                for wall in ((x, y)[axis] - h, (x, y)[axis] + h):
                    if p[axis] == q[axis]:
                        continue
                    t = (wall - p[axis]) / (q[axis] - p[axis])
                    if 0 <= t <= 1 and abs(p[other] + t * (q[other] - p[other]) - (x, y)[other]) <= h:
                        zs.append(p[2] + t * (q[2] - p[2]))
        for u in (x - h, x + h):
            for v in (y - h, y + h):
                top, bottom = 1e30, -1e30
                for a, b, c, d in self.sides:
                    w = a * u + b * v + d
                    if c > 0:
                        top = min(top, -w / c)
                    elif c < 0:
                        bottom = max(bottom, -w / c)
                    elif w > 0.01:
                        top, bottom = -1e30, 1e30
                if bottom <= top:
                    zs += [bottom, top]
        return (min(zs), max(zs)) if zs else None


def navigation_brushes(path):
    """The sides of each solid brush of the world and of the obstacles, placed by their
    entity's "origin" and turned by its "angle" (a yaw in degrees)."""
    brushes, entity_sides, keys, sides, solid, depth, entities = [], [], {}, None, True, 0, 0
    with open(path) as f:
        for line in f:
            t = line.strip()
            if t == "{":
                depth += 1
                if depth == 1:
                    keys, entity_sides = {}, []
            elif t == "}":
                depth -= 1
                if depth == 2 and sides:
                    if solid:
                        entity_sides.append(sides)
                    sides = None
                elif depth == 0:
                    entities += 1
                    if entities > 1 and keys.get("classname", "").lower() != "func_aas_obstacle":
                        continue
                    origin = [float(v) for v in keys.get("origin", "0 0 0").split()]
                    yaw = math.radians(float(keys.get("angle", "0")))
                    cos, sin = math.cos(yaw), math.sin(yaw)
                    for local in entity_sides:
                        placed = []
                        for a, b, c, d in local:
                            n = (round(cos * a - sin * b, 9), round(sin * a + cos * b, 9), c)
                            placed.append(n + (d - sum(n[m] * origin[m] for m in range(3)),))
                        brushes.append(placed)
            elif depth == 1 and t.startswith('"'):
                parts = t.split('"')
                keys[parts[1]] = parts[3]
            elif t == "brushDef3":
                sides, solid = [], True
            elif t.startswith("patchDef"):
                sides = None
            elif sides is not None and t.startswith("( "):
                nums = t[2:t.index(")")].split()
                sides.append(tuple(float(v) for v in nums[:4]))
                solid = solid and t.split('"')[1] in SOLID
    return brushes


def map_floor(path, ceiling):
    """The floor's area: each column of cells holds the tops of the grown solid brushes below
    the ceiling that no grown solid covers (a body standing there would be stuck), counted once
    per height and weighted by the slope of the top."""
    brushes = [FloorBrush(sides) for sides in navigation_brushes(path)]
    total = 0.0
    cell = FLOOR_CELL
    for ix in range(0, 512, cell):
        x = ix + cell / 2
        for iy in range(0, 256, cell):
            y = iy + cell / 2
            spans = [(b, b.span(x, y)) for b in brushes]
            spans = [(b, s) for b, s in spans if s]
            heights = []
            for b, (_, top) in spans:
                if top >= ceiling or any(abs(top - z) < 0.01 for z, _ in heights):
                    continue
                if any(lo - BODY_HEIGHT < top + 0.01 < hi for _, (lo, hi) in spans):
                    continue
                slope = 1.0
                if not b.axial:
                    # the top's gradient from its heights half a unit either side
                    grad = []
                    for dx, dy in ((0.5, 0), (0, 0.5)):
                        ahead, behind = b.span(x + dx, y + dy), b.span(x - dx, y - dy)
                        grad.append((ahead[1] - behind[1]) if ahead and behind else 0.0)
                    slope = (1 + grad[0] ** 2 + grad[1] ** 2) ** 0.5
                if 1 / slope > FLOOR_COS:
                    heights.append((top, slope))
            total += sum(slope for _, slope in heights) * cell * cell
    return total


# [SECTION] Plane count

MAX_BUILD_SIDES = 300  # a brush of more sides is dropped before its planes are read


def read_planes(path):
    """Every brushDef3 side plane of the file, as (a, b, c, d), brush by brush."""
    planes, sides = [], None
    with open(path) as f:
        for line in f:
            t = line.strip()
            if t == "brushDef3":
                sides = []
            elif t.startswith("patchDef"):
                sides = None
            elif sides is not None and t.startswith("( "):
                nums = t[2:t.index(")")].split()
                sides.append(tuple(float(v) for v in nums[:4]))
            elif sides is not None and t == "}" and sides:
                if len(sides) <= MAX_BUILD_SIDES:
                    planes += sides
                sides = None
    return planes


def fix_degenerate(p):
    a, b, c, d = p
    n = [a, b, c]
    changed = False
    zeros = [v == 0.0 for v in n]
    if sum(zeros) == 2:
        axis = zeros.index(False)
        unit = 1.0 if n[axis] > 0 else -1.0
        if n[axis] != unit:
            n[axis] = unit
            changed = True
    else:
        for axis in range(3):
            if abs(n[axis]) == 1.0:
                n = [0.0, 0.0, 0.0]
                n[axis] = 1.0 if p[axis] > 0 else -1.0
                changed = True
                break
    if changed and abs(d - math.floor(d + 0.5)) < 0.01:
        d = math.floor(d + 0.5)
    return (n[0], n[1], n[2], d)


def count_planes(path):
    kept = []
    for p in read_planes(path):
        p = fix_degenerate(p)
        for q in (p, (-p[0], -p[1], -p[2], -p[3])):
            if any(abs(q[3] - k[3]) <= 0.01 and all(abs(q[i] - k[i]) <= 0.00001 for i in range(3)) for k in kept):
                break
        else:
            kept.append(p)
    return 2 * len(kept)


def main(argv):
    if len(argv) == 3 and argv[0] == "--floor":
        print("%.1f" % map_floor(argv[1], float(argv[2])))
        return 0
    if len(argv) >= 2 and argv[0] == "--planes":
        print(count_planes(argv[1]))
        return 0
    if len(argv) >= 2 and argv[0] == "--fixtures":
        # the fixtures, the shipped maps made afresh (to compare with base/), and the plane
        # count of each in OUTDIR/planes.txt ("NAME COUNT" lines)
        out = argv[1]
        maps = dict((name, make()) for name, make in FIXTURES.items())
        maps["rooms4"] = rooms_map(4)
        maps["box"] = box_map()
        maps["tworooms"] = tworooms_map()
        maps["lightroom"] = lightroom_map()
        lines = []
        for name in sorted(maps):
            path = os.path.join(out, "maps", name + ".map")
            write(path, maps[name])
            lines.append("%s %d\n" % (name, count_planes(path)))
        write(os.path.join(out, "planes.txt"), "".join(lines))
        # the point oracle of the sealed maps ("X Y Z OPAQUE" lines)
        for name in sorted(INTERIORS):
            write(os.path.join(out, "points", name + ".txt"),
                  oracle_points(os.path.join(out, "maps", name + ".map"), INTERIORS[name], 2000, 48))
        return 0
    if len(argv) >= 3 and argv[0] == "--fixture":
        name = argv[1]
        if name == "rooms":
            write(os.path.join(argv[3], "maps", "rooms%s.map" % argv[2]), rooms_map(int(argv[2])))
        elif name in FIXTURES:
            write(os.path.join(argv[2], "maps", name + ".map"), FIXTURES[name]())
        else:
            print("make-maps.py: no fixture '%s'" % name, file=sys.stderr)
            return 2
        return 0
    if argv and argv[0].startswith("-"):
        print(__doc__, file=sys.stderr)
        return 2
    base = argv[0] if argv else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "base")
    write(os.path.join(base, "maps", "box.map"), box_map())
    write(os.path.join(base, "maps", "tworooms.map"), tworooms_map())
    write(os.path.join(base, "maps", "lightroom.map"), lightroom_map())
    for name, make in NAVIGATION_MAPS.items():
        write(os.path.join(base, "maps", name + ".map"), make())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
