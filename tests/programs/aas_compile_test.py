"""The navigation compiler as a new user meets it: the client (under a private Xvfb) compiles
the shipped "tworooms" with dmap, then its navigation file, then the script's holed room, and
quits (a body is taller than the fixture's hole, so the holed room that leaks is one without
its +x wall); every shipped navigation map compiles through dmap into a file with a floor area where
the player starts. The file passes the text tool's check, and a descent of its tree read by the tool's own
reader finds a floor area where the player starts and solid space above the reach of a
standing body; the holed room leaks: its line file is written and no navigation file. Each
navigation map's file holds the floor the map script computes from the map's brushes, and the
engine's own lookup (through the navigation test program) finds the area the tool's descent finds
for seeded points."""

import importlib.util
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import programs_support as support
from dmap_test import client, make_fixture
from programs_support import ScratchFolder

AREA_FLOOR = 1
FACE_FLOOR = 4
POINTS = 2000


def script(name, file_name):
    found = importlib.util.spec_from_file_location(name, os.path.join(support.ARGS.source_root, "scripts", file_name))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def aas_tool():
    return script("aas_tool", "aas_tool.py")


def floor_area(sections):
    """The summed area of the floor faces, each a polygon of its edges in order."""
    vertices, edges, edge_index = sections["vertices"], sections["edges"], sections["edgeIndex"]
    total = 0.0
    for _plane, flags, _a0, _a1, first, count in sections["faces"][1:]:
        if not int(flags) & FACE_FLOOR:
            continue
        points = []
        for (ref,) in edge_index[int(first):int(first + count)]:
            edge = edges[abs(int(ref))]
            points.append(vertices[int(edge[1] if ref < 0 else edge[0])])
        # Newell's normal: its length is twice the polygon's area
        n = [0.0, 0.0, 0.0]
        for i, p in enumerate(points):
            q = points[(i + 1) % len(points)]
            n[0] += (p[1] - q[1]) * (p[2] + q[2])
            n[1] += (p[2] - q[2]) * (p[0] + q[0])
            n[2] += (p[0] - q[0]) * (p[1] + q[1])
        total += 0.5 * (n[0] ** 2 + n[1] ** 2 + n[2] ** 2) ** 0.5
    return total


def seeded_points(sections, ceiling, seed):
    """Points around the map's inside, from below its lowest floor to above the highest place
    a body's origin reaches, none within 0.01 of a node's plane, where single and double
    precision could part."""
    planes = [sections["planes"][int(plane)] for plane, _, _ in sections["nodes"][1:]]
    rng = random.Random(seed)
    points = []
    while len(points) < POINTS:
        # written with three decimals, as the engine reads them
        p = tuple(round(rng.uniform(lo, hi), 3) for lo, hi in ((-32, 544), (-32, 288), (-160, ceiling - 64)))
        if all(abs(a * p[0] + b * p[1] + c * p[2] - d) >= 0.01 for a, b, c, d in planes):
            points.append(p)
    return points


def point_area(sections, point):
    """The area the point descends to, 0 in solid: children >= 0 of a plane's front."""
    planes, nodes = sections["planes"], sections["nodes"]
    node = 1 if len(nodes) > 1 else 0
    while node > 0:
        plane_num, front, back = (int(v) for v in nodes[node])
        a, b, c, dist = planes[plane_num]
        node = front if a * point[0] + b * point[1] + c * point[2] - dist >= 0 else back
    return -node


NAVIGATION_MAPS = ("gap", "stairs", "ledge", "barrier", "pool", "obstacle", "patchramp")


class AASCompileTest(unittest.TestCase):
    def test_every_navigation_map_compiles_into_a_file_the_tool_accepts(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        with ScratchFolder() as save:
            commands = []
            for name in NAVIGATION_MAPS:
                # dmap goes on to the navigation compiler
                commands += ["+dmap", "noCM", name]
            result = client(save, *(commands + ["+quit"]))
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            tool = aas_tool()
            maps_script = script("make_maps", "make-maps.py")
            listed = tempfile.mkdtemp(prefix="norv-aas-points-")
            self.addCleanup(shutil.rmtree, listed)
            descended = {}
            for seed, name in enumerate(NAVIGATION_MAPS):
                with self.subTest(name):
                    self.assertIn("writing maps/%s.aas48\n" % name, out)
                    path = os.path.join(save, "base", "maps", name + ".aas48")
                    with open(path) as f:
                        text = f.read()
                    tool.check(text)
                    _, sections = tool.read(text)
                    # just above the floor where the player starts (higher up the tree may cut
                    # a gap area off over a step)
                    start = point_area(sections, (64, 128, 1))
                    self.assertGreater(start, 0)
                    self.assertTrue(int(sections["areas"][start][0]) & AREA_FLOOR, sections["areas"][start])
                    ceiling = maps_script.NAVIGATION_CEILINGS[name]
                    expected = maps_script.map_floor(os.path.join(support.ARGS.source_root, "base", "maps",
                                                                  name + ".map"), ceiling)
                    self.assertAlmostEqual(floor_area(sections), expected, delta=expected * 0.01)

                    points = seeded_points(sections, ceiling, seed)
                    shutil.copy(path, listed)
                    with open(os.path.join(listed, name + ".points"), "w") as f:
                        f.write("".join("%.3f %.3f %.3f\n" % p for p in points))
                    descended[name] = [point_area(sections, p) for p in points]
            if not support.ARGS.child:
                self.skipTest("no navigation test program")
            run = subprocess.run([support.ARGS.child, "--gtest_filter=AASPointList.*"],
                                 env=dict(os.environ, NORV_AAS_POINTS=listed), capture_output=True, text=True,
                                 timeout=240)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            for name, areas in descended.items():
                with self.subTest(name):
                    with open(os.path.join(listed, name + ".areas")) as f:
                        found = [int(line) for line in f]
                    self.assertEqual(found, areas)
                    # the points reach into several areas and into solid
                    self.assertGreater(len(set(areas)), 2)
                    self.assertIn(0, areas)

    def test_the_client_compiles_two_rooms_and_reports_the_leaking_one(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        with ScratchFolder() as save:
            maps = make_fixture(save, "hole")
            # a room without its +x wall: the hole of the fixture is lower than a standing body,
            # whose grown walls close it
            with open(os.path.join(maps, "hole.map")) as f:
                hole = f.read()
            with open(os.path.join(maps, "open.map"), "w") as f:
                # the first four brushes reaching x 272 are the wall's four pieces
                f.write(re.sub(r"\{\nbrushDef3\n\{\n[^{}]*?\( 1 0 0 -272 \)[^{}]*\}\n\}\n", "", hole, count=4))
            os.chmod(os.path.join(maps, "open.map"), 0o666)
            result = client(save, "+dmap", "noCM", "tworooms", "+runAAS", "tworooms", "+runAAS", "hole",
                            "+runAAS", "open", "+quit")
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            for line in ("[Brush Load]\n", "[Brush BSP]\n", "[Remove Outside]\n", "[Gravitational Subdivision]\n",
                         "[Merge Leaf Nodes]\n", "[Store AAS]\n", "writing maps/tworooms.aas48\n"):
                self.assertIn(line, out)
            self.assertRegex(out, r"\n *\d+ brush sides clipped\n")
            self.assertRegex(out, r"\n *\d+ seconds to create AAS\n")
            self.assertIn("writing maps/hole.aas48\n", out)
            self.assertIn("reached outside from entity 1 (info_player_start)", out)
            self.assertIn("maps/open has no outside", out)

            path = os.path.join(maps, "tworooms.aas48")
            tool = aas_tool()
            with open(path) as f:
                text = f.read()
            tool.check(text)
            _, sections = tool.read(text)
            start = point_area(sections, (32, 128, 24))
            self.assertGreater(start, 0)
            # an area's numbers start with its flags
            self.assertTrue(int(sections["areas"][start][0]) & AREA_FLOOR, sections["areas"][start])
            self.assertEqual(point_area(sections, (32, 128, 100)), 0)
            self.assertTrue(os.path.exists(os.path.join(maps, "open.lin")))
            self.assertFalse(os.path.exists(os.path.join(maps, "open.aas48")))


if __name__ == "__main__":
    support.main()
