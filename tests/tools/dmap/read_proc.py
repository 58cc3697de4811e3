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
            num_verts, _, _, num_indexes, _ = (r.int() for _ in range(5))
            proc["shadows"].append({"name": name, "verts": [r.vector(3) for _ in range(num_verts)],
                                    "indexes": [r.int() for _ in range(num_indexes)]})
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


def main(argv):
    with open(argv[1]) as f:
        proc = parse(f.read())
    print("%d models, %s portals, %s nodes, %d shadow models" % (
        len(proc["models"]), len(proc["portals"]["portals"]) if proc["portals"] else "no",
        len(proc["nodes"]) if proc["nodes"] is not None else "no", len(proc["shadows"])))


if __name__ == "__main__":
    main(sys.argv)
