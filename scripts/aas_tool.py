#!/usr/bin/env python3
"""Navigation files (.aas48 and the like) as text, written and checked without the engine.

    aas_tool.py box OUT CRC [AREAS]   writes a room of AREAS slabs (default 4) across the
                                      box map's inside (-256 -256 0)-(256 256 256), for the
                                      map CRC (an unsigned decimal)
    aas_tool.py check FILE...         tokenises each file with its own reader and checks
                                      the sections, their counts and every reference;
                                      prints "FILE: ok" or "FILE: <what is wrong>", exits 1
                                      when any is wrong
    aas_tool.py seeds DIR             writes the fuzz seeds: the small exact file, rooms of
                                      1, 3 and 40 slabs, and damaged copies of the small file
"""
import os
import re
import sys

SETTINGS = """settings
{
\tbboxes
\t{
\t\t(-16 -16 0)-(16 16 72)
\t}
\tusePatches = 0
\twriteBrushMap = 0
\tplayerFlood = 1
\tallowSwimReachabilities = 0
\tallowFlyReachabilities = 0
\tfileExtension = "aas48"
\tgravity = (0 0 -1066)
\tmaxStepHeight = 14
\tmaxBarrierHeight = 32
\tmaxWaterJumpHeight = 20
\tmaxFallHeight = 64
\tminFloorCos = 0.6999999881
\ttt_barrierJump = 100
\ttt_startCrouching = 100
\ttt_waterJump = 100
\ttt_startWalkOffLedge = 100
}
"""

SECTIONS = ["planes", "vertices", "edges", "edgeIndex", "faces", "faceIndex", "areas", "nodes",
            "portals", "portalIndex", "clusters"]
# numbers in the parentheses of one element
WIDTH = {"planes": 4, "vertices": 3, "edges": 2, "edgeIndex": 1, "faces": 6, "faceIndex": 1,
         "areas": 6, "nodes": 3, "portals": 5, "portalIndex": 1, "clusters": 4}

FACE_SOLID, FACE_FLOOR = 1, 4
AREA_FLOOR, AREA_REACHABLE_WALK = 1, 64
TFL_WALK, TFL_SPECIAL = 2, 4096


def num(v):
    """A float as the engine writes it: ten decimals, trailing zeros and point removed."""
    text = "%.10f" % v
    text = text.rstrip("0").rstrip(".")
    return text if text else "0"


def write_file(crc, planes, vertices, edges, edge_index, faces, face_index, areas, nodes,
               portals, portal_index, clusters):
    out = ['VeskAAS "1.07"\n\n', "%d\n\n" % crc, SETTINGS]

    def section(name, items, fmt):
        out.append("%s %d {\n" % (name, len(items)))
        for i, item in enumerate(items):
            out.append("\t%d ( %s )\n" % (i, " ".join(fmt(x) for x in item)))
        out.append("}\n")

    section("planes", planes, num)
    section("vertices", vertices, num)
    section("edges", edges, str)
    section("edgeIndex", [(e,) for e in edge_index], str)
    section("faces", faces, str)
    section("faceIndex", [(f,) for f in face_index], str)
    out.append("areas %d {\n" % len(areas))
    for i, (fields, reaches) in enumerate(areas):
        out.append("\t%d ( %s ) %d {\n" % (i, " ".join(map(str, fields)), len(reaches)))
        for travel, to, start, end, edge, time in reaches:
            out.append("\t\t%d %d (%s) (%s) %d %d\n" % (travel, to, " ".join(map(num, start)),
                                                      " ".join(map(num, end)), edge, time))
        out.append("\t}\n")
    out.append("}\n")
    section("nodes", nodes, str)
    section("portals", portals, str)
    section("portalIndex", [(p,) for p in portal_index], str)
    section("clusters", clusters, str)
    return "".join(out)


def box_room(crc, slabs, lo=(-256, -256, 0), hi=(256, 256, 256)):
    """A box cut across x into slabs, each an area of six inward faces on a floor, inside six
    nodes that leave everything outside solid; walks link neighbours."""
    planes, plane_num = [], {}

    def plane(normal, dist):
        key = (tuple(normal), dist)
        if key not in plane_num:
            plane_num[key] = len(planes)
            planes.append(tuple(normal) + (dist,))
            planes.append(tuple(-n for n in normal) + (-dist,))
        return plane_num[key]

    vertices, vertex_num = [], {}

    def vertex(p):
        if p not in vertex_num:
            vertex_num[p] = len(vertices)
            vertices.append(p)
        return vertex_num[p]

    edges, edge_num = [(0, 0)], {}

    def edge_ref(a, b):
        if (a, b) in edge_num:
            return edge_num[(a, b)]
        if (b, a) in edge_num:
            return -edge_num[(b, a)]
        edge_num[(a, b)] = len(edges)
        edges.append((a, b))
        return len(edges) - 1

    edge_index, faces, face_index = [], [(0, 0, 0, 0, 0, 0)], []
    areas = [((0, 0, 0, 0, 0, 0), [])]
    xs = [lo[0] + (hi[0] - lo[0]) * i // slabs for i in range(slabs + 1)]
    for i in range(slabs):
        box = ((xs[i], lo[1], lo[2]), (xs[i + 1], hi[1], hi[2]))
        area = len(areas)
        first_face = len(face_index)
        for axis in range(3):
            u, v = (axis + 1) % 3, (axis + 2) % 3
            for side in range(2):
                normal = [0, 0, 0]
                normal[axis] = 1 if side == 0 else -1
                dist = box[0][axis] if side == 0 else -box[1][axis]
                corners = []
                for c in range(4):
                    p = [0, 0, 0]
                    p[axis] = box[side][axis]
                    p[u] = box[1 if c in (1, 2) else 0][u]
                    p[v] = box[1 if c >= 2 else 0][v]
                    corners.append(vertex(tuple(p)))
                first_edge = len(edge_index)
                for c in range(4):
                    edge_index.append(edge_ref(corners[c], corners[(c + 1) % 4]))
                flags = FACE_FLOOR if (axis == 2 and side == 0) else FACE_SOLID
                faces.append((plane(normal, dist), flags, area, 0, first_edge, 4))
                face_index.append(len(faces) - 1)
        reaches = []
        centre_y, floor_z = (lo[1] + hi[1]) / 2, lo[2]
        if i > 0:
            reaches.append((TFL_WALK, area - 1, (xs[i] + 1, centre_y, floor_z), (xs[i] - 1, centre_y, floor_z), 0, 100))
        if i + 1 < slabs:
            reaches.append((TFL_WALK, area + 1, (xs[i + 1] - 1, centre_y, floor_z), (xs[i + 1] + 1, centre_y, floor_z), 0, 100))
        areas.append(((AREA_FLOOR | AREA_REACHABLE_WALK, 0, first_face, 6, 1, i), reaches))

    nodes = [(0, 0, 0)]
    shell = []
    for axis in range(3):
        for side in range(2):
            normal = [0, 0, 0]
            normal[axis] = 1 if side == 0 else -1
            shell.append(plane(normal, lo[axis] if side == 0 else -hi[axis]))
    for k, p in enumerate(shell):
        nodes.append([p, len(nodes) + 1, 0])

    def split(first, last):  # slabs first..last-1, numbered in pre-order
        if last - first == 1:
            return -(first + 1)
        mid = (first + last) // 2
        n = len(nodes)
        nodes.append([plane((1, 0, 0), xs[mid]), 0, 0])
        back = split(first, mid)
        front = split(mid, last)
        nodes[n][1], nodes[n][2] = front, back
        return n

    nodes[-1][1] = 0
    inner = split(0, slabs)
    nodes[6][1] = inner
    return write_file(crc, planes, vertices, edges, edge_index, faces, face_index, areas,
                      [tuple(n) for n in nodes], [(0, 0, 0, 0, 0)], [], [(0, 0, 0, 0), (slabs, slabs, 0, 0)])


TOKEN = re.compile(r'\s*(?:"([^"]*)"|(-?\d+(?:\.\d+)?)|([A-Za-z_][A-Za-z0-9_.]*)|(\S))', re.S)


def tokens(text):
    pos = 0
    while True:
        m = TOKEN.match(text, pos)
        if not m or m.end() == pos:
            return
        pos = m.end()
        if m.group(1) is not None:
            yield ("string", m.group(1))
        elif m.group(2) is not None:
            yield ("number", m.group(2))
        elif m.group(3) is not None:
            yield ("name", m.group(3))
        else:
            yield ("punct", m.group(4))


class Bad(Exception):
    pass


def read(text):
    """The file's sections as lists of number tuples; raises Bad naming what is wrong."""
    toks = list(tokens(text))
    pos = [0]

    def take(kind=None, value=None):
        if pos[0] >= len(toks):
            raise Bad("the text ends early")
        tok = toks[pos[0]]
        pos[0] += 1
        if (kind and tok[0] != kind) or (value is not None and tok[1] != value):
            raise Bad("expected %s, found %r" % (value or kind, tok[1]))
        return tok[1]

    def number():
        if pos[0] < len(toks) and toks[pos[0]] == ("punct", "-"):  # a minus written apart
            pos[0] += 1
            return -float(take("number"))
        return float(take("number"))

    if take("name") != "VeskAAS":
        raise Bad("not an AAS file")
    if take()[0:4] != "1.07":
        raise Bad("wrong version")
    crc = int(take("number"))
    found = {}
    while pos[0] < len(toks):
        name = take("name")
        if name == "settings":
            take("punct", "{")
            depth = 1
            while depth:
                t = take()
                depth += {"{": 1, "}": -1}.get(t, 0) if t in "{}" else 0
            continue
        if name not in SECTIONS or name in found:
            raise Bad("unexpected section %r" % name)
        count = int(number())
        take("punct", "{")
        items, reaches = [], []
        for i in range(max(count, 0)):
            if int(number()) != i:
                raise Bad("%s %d: wrong index" % (name, i))
            take("punct", "(")
            items.append(tuple(number() for _ in range(WIDTH[name])))
            take("punct", ")")
            if name == "areas":
                n = int(number())
                take("punct", "{")
                area_reaches = []
                for _ in range(n):
                    travel, to = int(number()), int(number())
                    take("punct", "(")
                    start = [number() for _ in range(3)]
                    take("punct", ")")
                    take("punct", "(")
                    end = [number() for _ in range(3)]
                    take("punct", ")")
                    edge, _time = int(number()), int(number())
                    if travel == TFL_SPECIAL:
                        take("punct", "{")
                        while take() != "}":
                            take("string")
                    area_reaches.append((to, edge))
                take("punct", "}")
                reaches.append(area_reaches)
        take("punct", "}")
        found[name] = items
        if name == "areas":
            found["reaches"] = reaches
    return crc, found


def check(text):
    crc, s = read(text)
    get = lambda name: s.get(name, [])
    n = {name: len(get(name)) for name in SECTIONS}
    if n["planes"] > 65536 or n["areas"] > 32768:
        raise Bad("too many planes or areas")

    def ref(value, count, what):
        if value == 0 or abs(value) >= count:
            raise Bad(what)

    def within(value, count, what):
        if not 0 <= value < count:
            raise Bad(what)

    for i, (a, b) in enumerate(get("edges")):
        if i == 0 and a == b == 0:
            continue
        within(a, n["vertices"], "edges %d" % i)
        within(b, n["vertices"], "edges %d" % i)
    for i, (e,) in enumerate(get("edgeIndex")):
        ref(e, n["edges"], "edgeIndex %d" % i)
    for i, (plane, _flags, a0, a1, first, count) in enumerate(get("faces")):
        within(int(plane) | 1, n["planes"], "faces %d plane" % i)
        within(a0, n["areas"], "faces %d area" % i)
        within(a1, n["areas"], "faces %d area" % i)
        if first < 0 or count < 0 or first + count > n["edgeIndex"]:
            raise Bad("faces %d edges" % i)
    for i, (f,) in enumerate(get("faceIndex")):
        ref(f, n["faces"], "faceIndex %d" % i)
    for i, area in enumerate(get("areas")):
        if area[2] < 0 or area[3] < 0 or area[2] + area[3] > n["faceIndex"]:
            raise Bad("areas %d faces" % i)
        for to, edge in s["reaches"][i]:
            within(to, n["areas"], "areas %d reachability area" % i)
            within(edge, n["edges"], "areas %d reachability edge" % i)
    for i, (plane, *children) in enumerate(get("nodes")):
        within(int(plane) | 1, n["planes"], "nodes %d plane" % i)
        for c in children:
            if c > 0 and not i < c < n["nodes"]:
                raise Bad("nodes %d child %d" % (i, c))
            if c < 0 and -c >= n["areas"]:
                raise Bad("nodes %d child %d" % (i, c))
    for i, (area, c0, c1, _n0, _n1) in enumerate(get("portals")):
        within(area, n["areas"], "portals %d" % i)
        within(c0, n["clusters"], "portals %d" % i)
        within(c1, n["clusters"], "portals %d" % i)
    for i, (p,) in enumerate(get("portalIndex")):
        if not 0 < p < n["portals"]:
            raise Bad("portalIndex %d" % i)
    for i, (_a, _r, first, count) in enumerate(get("clusters")):
        if first < 0 or count < 0 or first + count > n["portalIndex"]:
            raise Bad("clusters %d" % i)
    return crc


def seeds(folder):
    os.makedirs(folder, exist_ok=True)
    files = {"room1.aas48": box_room(0, 1), "room3.aas48": box_room(0, 3), "room40.aas48": box_room(0, 40)}
    small = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "aas",
                              "fixtures", "small.aas48")).read()
    files["small.aas48"] = small
    damage = {
        "magic": ("VeskAAS", "VeskAAX"), "version": ('"1.07"', '"1.06"'), "crc": ("1234567890\n", ""),
        "section": ("nodes 2", "nodez 2"), "count": ("areas 3 {", "areas 1000000000 {"),
        "vertex": ("\t1 ( 0 1 )\n}\nedgeIndex", "\t1 ( 0 2 )\n}\nedgeIndex"),
        "cycle": ("1 ( 0 -2 -1 )", "1 ( 0 1 -1 )"), "reach": ("4096 2 (1 2 3)", "4096 3 (1 2 3)"),
        "portal": ("portalIndex 1 {\n\t0 ( 1 )", "portalIndex 1 {\n\t0 ( 2 )"),
        "brace": ("\t1 ( 2 2 0 1 )\n}\n", "\t1 ( 2 2 0 1 )\n"),
    }
    for name, (a, b) in damage.items():
        files["damaged_%s.aas48" % name] = small.replace(a, b, 1)
    for name, text in files.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)


def main(argv):
    if len(argv) >= 3 and argv[0] == "box":
        with open(argv[1], "w") as f:
            f.write(box_room(int(argv[2]), int(argv[3]) if len(argv) > 3 else 4))
        return 0
    if len(argv) >= 2 and argv[0] == "check":
        bad = 0
        for path in argv[1:]:
            try:
                with open(path) as f:
                    check(f.read())
                print("%s: ok" % path)
            except (Bad, ValueError) as e:
                print("%s: %s" % (path, e))
                bad = 1
        return bad
    if len(argv) == 2 and argv[0] == "seeds":
        seeds(argv[1])
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
