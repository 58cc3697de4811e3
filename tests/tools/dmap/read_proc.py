"""A reader of the render-world file written by the map compiler, with a tokeniser of its
own, and the checks a reader relies on. Used by tests/programs/dmap_test.py.

    read_proc.py FILE     prints the blocks' counts, or the first fault found
"""
import math
import sys


def tokens(text):
    """Words, quoted strings (without their quotes), and the punctuation ( ) { }; comments
    between slash-star and star-slash are skipped."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c.isspace():
            i += 1
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            if end < 0:
                raise ValueError("unterminated comment")
            i = end + 2
        elif c == '"':
            end = text.find('"', i + 1)
            if end < 0:
                raise ValueError("unterminated string")
            out.append(("string", text[i + 1:end]))
            i = end + 1
        elif c in "(){}":
            out.append(("punct", c))
            i += 1
        else:
            j = i
            while j < n and not text[j].isspace() and text[j] not in '(){}"':
                j += 1
            out.append(("word", text[i:j]))
            i = j
    return out


class Reader:
    def __init__(self, text):
        self.toks = tokens(text)
        self.pos = 0

    def next(self):
        if self.pos >= len(self.toks):
            raise ValueError("unexpected end of file")
        tok = self.toks[self.pos]
        self.pos += 1
        return tok

    def expect(self, value):
        kind, got = self.next()
        if got != value or kind == "string":
            raise ValueError("expected %r, got %r" % (value, got))

    def word(self):
        kind, got = self.next()
        if kind != "word":
            raise ValueError("expected a word, got %r" % got)
        return got

    def string(self):
        kind, got = self.next()
        if kind != "string":
            raise ValueError("expected a quoted name, got %r" % got)
        return got

    def int(self):
        return int(self.word())

    def vector(self, count):
        self.expect("(")
        values = [float(self.word()) for _ in range(count)]
        self.expect(")")
        return values

    def done(self):
        return self.pos >= len(self.toks)


def parse(text):
    """{"models": [...], "portals": None or {...}, "nodes": None or [...], "shadows": [...]}"""
    r = Reader(text)
    if r.word() != "mapProcFile003":
        raise ValueError("bad header")
    proc = {"models": [], "portals": None, "nodes": None, "shadows": []}
    while not r.done():
        block = r.word()
        r.expect("{")
        if block == "model":
            name = r.string()
            surfaces = []
            for _ in range(r.int()):
                r.expect("{")
                material = r.string()
                num_verts, num_indexes = r.int(), r.int()
                verts = [r.vector(8) for _ in range(num_verts)]
                indexes = [r.int() for _ in range(num_indexes)]
                r.expect("}")
                surfaces.append({"material": material, "verts": verts, "indexes": indexes})
            proc["models"].append({"name": name, "surfaces": surfaces})
        elif block == "interAreaPortals":
            num_areas, num_iap = r.int(), r.int()
            portals = []
            for _ in range(num_iap):
                num_points, a0, a1 = r.int(), r.int(), r.int()
                portals.append({"areas": (a0, a1), "points": [r.vector(3) for _ in range(num_points)]})
            proc["portals"] = {"numAreas": num_areas, "portals": portals}
        elif block == "nodes":
            nodes = []
            for _ in range(r.int()):
                plane = r.vector(4)
                nodes.append((plane, r.int(), r.int()))
            proc["nodes"] = nodes
        elif block == "shadowModel":
            name = r.string()
            num_verts, no_caps, no_front_caps, num_indexes, plane_bits = (r.int() for _ in range(5))
            proc["shadows"].append({"name": name, "verts": [r.vector(3) for _ in range(num_verts)],
                                    "indexes": [r.int() for _ in range(num_indexes)], "noCaps": no_caps,
                                    "noFrontCaps": no_front_caps, "planeBits": plane_bits})
        else:
            raise ValueError("unknown block %r" % block)
        r.expect("}")
    return proc


def check(proc, bounds):
    """Faults of the file as the render world reads it; bounds is (mins, maxs) of the map."""
    faults = []
    lo, hi = bounds
    areas = [m for m in proc["models"] if m["name"].startswith("_area")]
    for k, m in enumerate(areas):
        if m["name"] != "_area%d" % k:
            faults.append("model %s out of order" % m["name"])
    for m in proc["models"]:
        for s in m["surfaces"]:
            n = len(s["verts"])
            if len(s["indexes"]) % 3 != 0:
                faults.append("%s: index count %d" % (m["name"], len(s["indexes"])))
            if any(i < 0 or i >= n for i in s["indexes"]):
                faults.append("%s: index out of range" % m["name"])
            for v in s["verts"]:
                if abs(math.sqrt(sum(c * c for c in v[5:8])) - 1) > 1e-3:
                    faults.append("%s: normal %s" % (m["name"], v[5:8]))
                if any(v[i] < lo[i] - 0.01 or v[i] > hi[i] + 0.01 for i in range(3)):
                    faults.append("%s: vertex %s outside the map" % (m["name"], v[:3]))
    nodes = proc["nodes"]
    if len(areas) > 1:
        if proc["portals"] is None or proc["portals"]["numAreas"] != len(areas) or nodes is None:
            faults.append("no portal or node block for %d areas" % len(areas))
            return faults
        reached = set()
        for k, (_, front, back) in enumerate(nodes):
            for child in (front, back):
                if child > 0 and not k < child < len(nodes):
                    faults.append("node %d: child %d" % (k, child))
                if child < 0:
                    if -1 - child >= len(areas):
                        faults.append("node %d: area %d" % (k, -1 - child))
                    reached.add(-1 - child)
        if reached != set(range(len(areas))):
            faults.append("areas reached %s" % sorted(reached))
    return faults


def area_at(proc, point):
    """The area the point descends to, -1 in solid."""
    nodes = proc["nodes"]
    k = 0
    while True:
        plane, front, back = nodes[k]
        child = front if sum(plane[i] * point[i] for i in range(3)) + plane[3] >= 0 else back
        if child == 0:
            return -1
        if child < 0:
            return -1 - child
        k = child


def triangle_area(verts, indexes):
    total = 0.0
    for t in range(0, len(indexes), 3):
        a, b, c = (verts[i][:3] for i in indexes[t:t + 3])
        u = [b[i] - a[i] for i in range(3)]
        v = [c[i] - a[i] for i in range(3)]
        cross = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        total += 0.5 * math.sqrt(sum(x * x for x in cross))
    return total


# [SECTION] Oracles of the optimiser: the same region, no cracks

def _sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def _cross(u, v):
    return [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]


def _dot(u, v):
    return sum(u[i] * v[i] for i in range(3))


def _length(u):
    return math.sqrt(_dot(u, u))


def triangles(surface):
    """The corner triples of a surface."""
    verts, indexes = surface["verts"], surface["indexes"]
    return [tuple(verts[i][:3] for i in indexes[t:t + 3]) for t in range(0, len(indexes), 3)]


def surfaces_by_material(model):
    """{material: [triangles]} of an area model."""
    out = {}
    for s in model["surfaces"]:
        out.setdefault(s["material"], []).extend(triangles(s))
    return out


def segment_distance(p, a, b):
    d = _sub(b, a)
    length2 = _dot(d, d)
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, _dot(_sub(p, a), d) / length2))
    return _length(_sub(p, [a[i] + t * d[i] for i in range(3)]))


def covers(tri, p, plane_epsilon=1e-3):
    """The point lies on the triangle's plane and inside it (edges included)."""
    a, b, c = tri
    n = _cross(_sub(b, a), _sub(c, a))
    length = _length(n)
    if length == 0 or abs(_dot(n, _sub(p, a))) / length > plane_epsilon:
        return False
    for u, v in ((a, b), (b, c), (c, a)):
        if _dot(_cross(_sub(v, u), _sub(p, u)), n) < -1e-9 * length * length:
            return False
    return True


def sample(tris, count, rng):
    """Points inside the triangles, by area."""
    areas = [triangle_area([list(t[0]), list(t[1]), list(t[2])], [0, 1, 2]) for t in tris]
    total = sum(areas)
    points = []
    if total == 0:
        return points
    for _ in range(count):
        r = rng.uniform(0, total)
        k = 0
        while k + 1 < len(areas) and r > areas[k]:
            r -= areas[k]
            k += 1
        u, v = rng.random(), rng.random()
        if u + v > 1:
            u, v = 1 - u, 1 - v
        a, b, c = tris[k]
        points.append([a[i] + u * (b[i] - a[i]) + v * (c[i] - a[i]) for i in range(3)])
    return points


def same_region(tris_a, tris_b, count, rng, margin=0.01):
    """Faults where seeded points of either set, margin or more from every edge of both, lie
    in one and not the other."""
    faults = []
    edges = [(t[i], t[(i + 1) % 3]) for t in tris_a + tris_b for i in range(3)]
    for p in sample(tris_a, count // 2, rng) + sample(tris_b, count - count // 2, rng):
        if any(segment_distance(p, a, b) < margin for a, b in edges):
            continue
        in_a = any(covers(t, p) for t in tris_a)
        in_b = any(covers(t, p) for t in tris_b)
        if in_a != in_b:
            faults.append("point %s in %s" % (["%.3f" % c for c in p], "the first only" if in_a else "the second only"))
    return faults


def tjunctions(model, epsilon=0.01, discrete=()):
    """Vertexes of the area within epsilon of the inside of another triangle's edge on the
    same plane. Surfaces of the discrete materials are kept apart by the compiler, neither
    splitting nor split, and are left out."""
    tris = [t for s in model["surfaces"] if s["material"] not in discrete for t in triangles(s)]
    planes = []
    for t in tris:
        n = _cross(_sub(t[1], t[0]), _sub(t[2], t[0]))
        length = _length(n)
        n = [c / length for c in n] if length > 0 else n
        planes.append((n, _dot(n, t[0])))
    verts = set(tuple(v) for t in tris for v in t)
    faults = []
    for t, (n, d) in zip(tris, planes):
        on_plane = [v for v in verts if abs(_dot(n, v) - d) < epsilon]
        for i in range(3):
            a, b = t[i], t[(i + 1) % 3]
            for v in on_plane:
                if v == tuple(a) or v == tuple(b):
                    continue
                ab = _sub(b, a)
                length2 = _dot(ab, ab)
                if length2 == 0:
                    continue
                s = _dot(_sub(v, a), ab) / length2
                if 0 < s < 1 and segment_distance(v, a, b) < epsilon:
                    faults.append("%s: vertex %s on the edge %s %s" % (model["name"], v, a, b))
    return faults


# [SECTION] Oracles of the shadow volumes: closed, and in where the light is blocked

def shadow_faults(shadow):
    """Faults of a shadow model's counts, indexes and closure (every directed edge between two
    positions matched by its reverse, edges split where other corners lie on them)."""
    faults = []
    n, indexes = len(shadow["verts"]), shadow["indexes"]
    if not shadow["noCaps"] <= shadow["noFrontCaps"] <= len(indexes):
        faults.append("%s: counts %d %d %d" % (shadow["name"], shadow["noCaps"], shadow["noFrontCaps"], len(indexes)))
    if len(indexes) % 3 != 0 or any(i < 0 or i >= n for i in indexes):
        faults.append("%s: indexes out of range" % shadow["name"])
        return faults
    # by position: the parts of neighbouring frustums meet on vertexes of their own, and an
    # edge with another's corner inside it counts as the pieces between
    weld = {}
    ids = [weld.setdefault(tuple(round(c * 100) for c in v), len(weld)) for v in shadow["verts"]]
    points = [None] * len(weld)
    for v, i in zip(shadow["verts"], ids):
        points[i] = v
    edges = {}
    for t in range(0, len(indexes), 3):
        a, b, c = (ids[i] for i in indexes[t:t + 3])
        if a == b or b == c or a == c:
            continue
        for u, v in ((a, b), (b, c), (c, a)):
            pu, pv = points[u], points[v]
            d = _sub(pv, pu)
            length2 = _dot(d, d)
            inner = []
            for k, q in enumerate(points):
                if k in (u, v) or length2 == 0:
                    continue
                s_ = _dot(_sub(q, pu), d) / length2
                if 0 < s_ < 1 and segment_distance(q, pu, pv) < 0.01:
                    inner.append((s_, k))
            chain = [u] + [k for _, k in sorted(inner)] + [v]
            for e in zip(chain, chain[1:]):
                edges[e] = edges.get(e, 0) + 1
    open_edges = [e for e, k in edges.items() if edges.get((e[1], e[0]), 0) != k]
    if open_edges:
        faults.append("%s: %d open edges, as %s" % (shadow["name"], len(open_edges), open_edges[:3]))
    return faults


def _ray_hits_triangle(origin, direction, tri):
    """The distance along the ray to the triangle, or None (Moller-Trumbore)."""
    a, b, c = tri
    e1, e2 = _sub(b, a), _sub(c, a)
    p = _cross(direction, e2)
    det = _dot(e1, p)
    if abs(det) < 1e-12:
        return None
    s = _sub(origin, a)
    u = _dot(s, p) / det
    if u < 0 or u > 1:
        return None
    q = _cross(s, e1)
    v = _dot(direction, q) / det
    if v < 0 or u + v > 1:
        return None
    t = _dot(e2, q) / det
    return t if t > 0 else None


def point_triangle_distance(p, tri):
    a, b, c = tri
    n = _cross(_sub(b, a), _sub(c, a))
    length = _length(n)
    if length > 0:
        n = [x / length for x in n]
        d = _dot(n, _sub(p, a))
        foot = [p[i] - d * n[i] for i in range(3)]
        if covers(tri, foot, 1e-3):
            return abs(d)
    return min(segment_distance(p, a, b), segment_distance(p, b, c), segment_distance(p, c, a))


def inside_volume(shadow, point, direction=(0.2672612, 0.5345225, 0.8017837)):
    """Parity of the crossings of a ray from the point with the volume's triangles."""
    verts, indexes = shadow["verts"], shadow["indexes"]
    crossings = 0
    for t in range(0, len(indexes), 3):
        if _ray_hits_triangle(point, direction, [verts[i] for i in indexes[t:t + 3]]) is not None:
            crossings += 1
    return crossings % 2 == 1


def near_volume(shadow, point, margin):
    verts, indexes = shadow["verts"], shadow["indexes"]
    for t in range(0, len(indexes), 3):
        tri = [verts[i] for i in indexes[t:t + 3]]
        if any(min(v[k] for v in tri) - margin > point[k] or max(v[k] for v in tri) + margin < point[k]
               for k in range(3)):
            continue
        if point_triangle_distance(point, tri) < margin:
            return True
    return False


def segment_hits_box(a, b, lo, hi):
    """The segment a-b passes through the open box (slab test)."""
    t0, t1 = 0.0, 1.0
    for k in range(3):
        d = b[k] - a[k]
        if abs(d) < 1e-12:
            if not lo[k] < a[k] < hi[k]:
                return False
            continue
        u, v = (lo[k] - a[k]) / d, (hi[k] - a[k]) / d
        if u > v:
            u, v = v, u
        t0, t1 = max(t0, u), min(t1, v)
        if t0 >= t1:
            return False
    return True


def main(argv):
    with open(argv[1]) as f:
        proc = parse(f.read())
    print("%d models, %s portals, %s nodes, %d shadow models" % (
        len(proc["models"]), len(proc["portals"]["portals"]) if proc["portals"] else "no",
        len(proc["nodes"]) if proc["nodes"] is not None else "no", len(proc["shadows"])))


if __name__ == "__main__":
    main(sys.argv)
