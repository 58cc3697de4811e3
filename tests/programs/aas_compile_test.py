"""The navigation compiler as a new user meets it: the client (under a private Xvfb) compiles
the shipped "tworooms" with dmap, then its navigation file, then the script's holed room, and
quits (a body is taller than the fixture's hole, so the holed room that leaks is one without
its +x wall); every shipped navigation map compiles through dmap into a file with a floor area where
the player starts. The file passes the text tool's check, and a descent of its tree read by the tool's own
reader finds a floor area where the player starts and solid space above the reach of a
standing body; the holed room leaks: its line file is written and no navigation file."""

import importlib.util
import os
import re
import shutil
import sys
import unittest

import programs_support as support
from dmap_test import client, make_fixture
from programs_support import ScratchFolder

AREA_FLOOR = 1


def aas_tool():
    found = importlib.util.spec_from_file_location("aas_tool", os.path.join(support.ARGS.source_root, "scripts",
                                                                            "aas_tool.py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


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
            for name in NAVIGATION_MAPS:
                with self.subTest(name):
                    self.assertIn("writing maps/%s.aas48\n" % name, out)
                    with open(os.path.join(save, "base", "maps", name + ".aas48")) as f:
                        text = f.read()
                    tool.check(text)
                    _, sections = tool.read(text)
                    # just above the floor where the player starts (higher up the tree may cut
                    # a gap area off over a step)
                    start = point_area(sections, (64, 128, 1))
                    self.assertGreater(start, 0)
                    self.assertTrue(int(sections["areas"][start][0]) & AREA_FLOOR, sections["areas"][start])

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
