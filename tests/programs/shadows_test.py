"""Shadow volumes of a lit two-room map through the scene driver (tests/support/SceneShot.cpp),
under Xvfb, as a new user would make them: the rooms come from the second writer of
map_rooms_test.py, with lit materials, a light and a cube in each room. The lights list
their interactions, and every volume the view draws is closed, for each way of building
them (exact, turbo, turbo through the vertex program)."""

import os
import shutil
import sys
import unittest

import programs_support as support
from programs_support import ScratchFolder

sys.dont_write_bytecode = True

import map_rooms_test as rooms  # noqa: E402  (the hall writer and the scene runner)

# the hall's materials, lit, so that its walls receive light and cast shadows
LIT_MATERIALS = "".join("%s\n{\n\tdiffusemap %s.tga\n}\n" % (name, name) for name in sorted(rooms.HALL_COLORS))
# a light and a cube in each room; the view looks from the near room through the door
SCENE = ("map maps/hall\n"
         "light point 48 96 80 260 260 260\n"
         "light point 150 300 64 260 260 260\n"
         "entity _DEFAULT 140 120 40 textures/hall/near\n"
         "entity _DEFAULT 96 290 40 textures/hall/far\n"
         "view 96 24 48 90 0 90\n"
         "shot shots/hall.tga\n"
         "dump shadows shadows.txt\n"
         "dump interactions interactions.txt\n"
         "cmd listRenderLightDefs\n")


def read_volumes(path):
    """Each volume as (header words, [(x, y, z, w)], [indexes])."""
    with open(path) as f:
        lines = f.read().splitlines()
    volumes, at = [], 0
    while at < len(lines):
        head = lines[at].split()
        assert head[0] == "volume" and len(head) == 8, lines[at]
        num_verts = int(head[3])
        verts = [tuple(float(w) for w in line.split()) for line in lines[at + 1:at + 1 + num_verts]]
        indexes = [int(w) for w in lines[at + 1 + num_verts].split()]
        volumes.append((head, verts, indexes))
        at += num_verts + 2
    return volumes


def weld(verts, tolerance=1e-4):
    """Representative of each vertex: vertices of one w within the tolerance (relative to the
    coordinates' size, as clipping computes one point from either end of an edge) are one."""
    rep = list(range(len(verts)))

    def find(v):
        while rep[v] != v:
            rep[v] = rep[rep[v]]
            v = rep[v]
        return v

    def close(a, b):
        return abs(a - b) <= tolerance * (1 + max(abs(a), abs(b)))

    order = sorted(range(len(verts)), key=lambda v: verts[v][0])
    largest = max([abs(c) for p in verts for c in p[:3]] + [0])
    window = tolerance * (1 + 2 * largest)
    for k, v in enumerate(order):
        for u in reversed(order[:k]):
            if verts[v][0] - verts[u][0] > window:
                break
            if verts[u][3] == verts[v][3] and all(close(verts[u][c], verts[v][c]) for c in range(3)):
                rep[find(v)] = find(u)
    return [find(v) for v in range(len(verts))]


def open_edge(verts, indexes):
    """None when every directed edge is matched by its reverse as often, else the first that is not."""
    if any(i < 0 or i >= len(verts) for i in indexes) or len(indexes) % 3:
        return "indexes outside %d vertices or not in threes" % len(verts)
    rep = weld(verts)
    count = {}
    for t in range(0, len(indexes), 3):
        tri = [rep[i] for i in indexes[t:t + 3]]
        for k in range(3):
            edge = (tri[k], tri[(k + 1) % 3])
            count[edge] = count.get(edge, 0) + 1
    for (a, b), n in sorted(count.items()):
        if a != b and count.get((b, a), 0) != n:
            return "edge %s -> %s used %d times, its reverse %d" % (verts[a], verts[b], n, count.get((b, a), 0))
    return None


class OpenEdgeCheckTest(unittest.TestCase):
    """The check itself, on hand-made soups, so that a pass of the program test means something."""

    TETRA = [(0, 0, 0, 1), (1, 0, 0, 1), (0, 1, 0, 1), (0, 0, 1, 1)]
    TETRA_INDEXES = [0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3]

    def test_closed_and_open_soups(self):
        split = self.TETRA + [(1, 0, 0, 1), (0, 1, 0, 1)]  # copies of two corners, welded back
        cases = [
            ("tetrahedron", self.TETRA, self.TETRA_INDEXES, True),
            ("welded copies", split, [0, 2, 1, 0, 4, 3, 0, 3, 5, 1, 2, 3], True),
            ("a face missing", self.TETRA, self.TETRA_INDEXES[3:], False),
            ("a face turned", self.TETRA, [0, 1, 2] + self.TETRA_INDEXES[3:], False),
            ("one corner at w 0", self.TETRA[:3] + [(0, 0, 1, 0), (0, 0, 1, 1)],
             [0, 2, 1, 0, 1, 3, 0, 4, 2, 1, 2, 3], False),
            ("an index outside", self.TETRA, self.TETRA_INDEXES[:-1] + [4], False),
        ]
        for name, verts, indexes, closed in cases:
            with self.subTest(name):
                self.assertEqual(open_edge(verts, indexes) is None, closed, open_edge(verts, indexes))


class ShadowsTest(unittest.TestCase):
    def setUp(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")

    def run_hall(self, turbo, vertex_program):
        settings = rooms.SHOT_SETTINGS + ("+set", "r_useTurboShadow", str(turbo),
                                          "+set", "r_useShadowVertexProgram", str(vertex_program))
        with ScratchFolder() as home:
            result, base = rooms.run_scene(home, SCENE, writer=rooms.write_hall, settings=settings,
                                           files={"materials/hall.mtr": LIT_MATERIALS})
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            volumes = read_volumes(os.path.join(base, "shadows.txt"))
            with open(os.path.join(base, "interactions.txt")) as f:
                interactions = [line.split() for line in f.read().splitlines()]
        return result.stdout, volumes, interactions

    def test_every_volume_of_both_rooms_lights_is_closed_however_it_is_built(self):
        for turbo in (0, 1):
            for vertex_program in (0, 1):
                with self.subTest(r_useTurboShadow=turbo, r_useShadowVertexProgram=vertex_program):
                    out, volumes, interactions = self.run_hall(turbo, vertex_program)
                    # both lights are listed with interactions: the two area models and the cubes
                    self.assertRegex(out, r"2 lightDefs, [1-9][0-9]* interactions")
                    self.assertRegex(out, r"\n   0:   [1-9][0-9]* intr")
                    self.assertRegex(out, r"\n   1:   [1-9][0-9]* intr")
                    created = {(int(w[1]), int(w[2])) for w in interactions if w[3] == "created"}
                    # each cube (entities 2 and 3, after the area models) is lit by its room's light
                    self.assertIn((2, 0), created)
                    self.assertIn((3, 1), created)
                    # each light draws shadows: the walls behind it and its room's cube
                    self.assertEqual(sorted({int(v[0][1]) for v in volumes}), [0, 1])
                    kinds = {v[0][2] for v in volumes}
                    # walls and cubes alike are narrow enough to follow the settings
                    want = "vertex" if turbo and vertex_program else "turbo" if turbo else "exact"
                    self.assertEqual(kinds, {want})
                    for head, verts, indexes in volumes:
                        num_verts, num_indexes, no_caps, no_front_caps, cap_bits = (int(w) for w in head[3:])
                        self.assertEqual(len(indexes), num_indexes, head)
                        self.assertLessEqual(no_caps, no_front_caps, head)
                        self.assertLessEqual(no_front_caps, num_indexes, head)
                        self.assertGreater(num_indexes, 0, head)
                        self.assertEqual(cap_bits == 64, head[2] in ("turbo", "vertex"), head)
                        self.assertIsNone(open_edge(verts, indexes), head)


if __name__ == "__main__":
    support.main()
