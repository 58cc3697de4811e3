"""Links and clusters as a new user meets them: the client (under a private Xvfb) compiles the
two rooms with dmap and the ledge and barrier rooms, redoes the links of the two rooms and
starts that map, whose navigation file the game loads. Read back by a reader of this script:
the two rooms hold three clusters and two portals (dummies included) around one portal
area, every floor area is walk-reachable and the way from one room to the other along the
links is within 1.5 times the straight line; the ledge room has ledge areas and a walk off
its ledge, the barrier room a barrier jump. Redoing the links keeps the areas and links and
does not optimise the file again."""

import heapq
import math
import os
import re
import shutil
import unittest

import programs_support as support
from aas_compile_test import aas_tool, point_area
from dmap_test import client
from programs_support import ScratchFolder

AREA_FLOOR, AREA_LEDGE, AREA_REACHABLE_WALK = 1, 4, 64
AREACONTENTS_CLUSTERPORTAL = 4
TFL_WALKOFFLEDGE, TFL_BARRIERJUMP = 8, 16

AREA_LINE = re.compile(r"^\t(\d+) \( ([-\d ]+) \) (\d+) \{$")
REACH_LINE = re.compile(r"^\t\t(\d+) (-?\d+) \(([^)]*)\) \(([^)]*)\) (-?\d+) (\d+)$")


def links(text):
    """Every area's links as (travel type, to area, start, end, edge, time), from the areas section."""
    out = {}
    inside = False
    area = None
    for line in text.split("\n"):
        if line.startswith("areas "):
            inside = True
            continue
        if not inside:
            continue
        if line == "}":
            break
        m = AREA_LINE.match(line)
        if m:
            area = int(m.group(1))
            out[area] = []
            continue
        m = REACH_LINE.match(line)
        if m:
            start = tuple(float(v) for v in m.group(3).split())
            end = tuple(float(v) for v in m.group(4).split())
            out[area].append((int(m.group(1)), int(m.group(2)), start, end, int(m.group(5)), int(m.group(6))))
    return out


def shortest_route(reaches, start, start_area, goal, goal_area):
    """The shortest way along the links: to each link's start, along it, then to the goal."""
    queue = []
    for i, r in enumerate(reaches.get(start_area, [])):
        heapq.heappush(queue, (math.dist(start, r[2]) + math.dist(r[2], r[3]), start_area, i))
    done = set()
    while queue:
        cost, area, i = heapq.heappop(queue)
        if (area, i) in done:
            continue
        done.add((area, i))
        r = reaches[area][i]
        if r[1] == goal_area:
            return cost + math.dist(r[3], goal)
        for j, n in enumerate(reaches.get(r[1], [])):
            heapq.heappush(queue, (cost + math.dist(r[3], n[2]) + math.dist(n[2], n[3]), r[1], j))
    return None


def read_map_file(save, name):
    with open(os.path.join(save, "base", "maps", name + ".aas48")) as f:
        return f.read()


class AASReachTest(unittest.TestCase):
    def test_compiled_rooms_link_and_cluster_and_the_game_loads_them(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        with ScratchFolder() as save:
            result = client(save, "+dmap", "noCM", "tworooms", "+runAAS", "ledge", "+runAAS", "barrier", "+quit")
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            for text in ("[Ledge Subdivision]\n", "[Reachability]\n", "[Clustering]\n"):
                self.assertIn(text, result.stdout)
            before = read_map_file(save, "tworooms")
            result = client(save, "+runReach", "tworooms", "+map", "tworooms", "+wait", "5", "+quit")
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            at = 0
            for pattern in (r"\[Reachability\]\n", r"\[Clustering\]\n", r"\n *\d+ clusters\n",
                            r"\n *\d+ reachable areas in cluster \d+\n", r"\n *\d+ seconds to calculate reachability\n",
                            r"\[Load AAS\]\n", r"loading maps/tworooms\.aas48\n", r"done\.\n"):
                m = re.compile(pattern).search(out, at)
                self.assertIsNotNone(m, "%s after %d in\n%s" % (pattern, at, out))
                at = m.start()

            tool = aas_tool()
            text = read_map_file(save, "tworooms")
            tool.check(text)
            _, sections = tool.read(text)
            self.assertEqual(len(sections["clusters"]), 3)
            self.assertEqual(len(sections["portals"]), 2)
            areas = sections["areas"]
            portal_areas = [i for i, a in enumerate(areas) if int(a[1]) & AREACONTENTS_CLUSTERPORTAL]
            self.assertEqual(len(portal_areas), 1)
            for i, a in enumerate(areas):
                if int(a[0]) & AREA_FLOOR:
                    self.assertTrue(int(a[0]) & AREA_REACHABLE_WALK, (i, a))
            reaches = links(text)
            start, goal = (32, 128, 24), (480, 128, 24)
            route = shortest_route(reaches, start, point_area(sections, start), goal, point_area(sections, goal))
            self.assertIsNotNone(route)
            self.assertLessEqual(route, 1.5 * math.dist(start, goal))

            # the links redone: the same areas and links, the geometry not optimised again
            _, old = tool.read(before)
            for name in ("vertices", "edges", "faces", "areas", "nodes"):
                self.assertEqual(len(old[name]), len(sections[name]), name)
            self.assertEqual(sorted((a, r[0], r[1]) for a, rs in links(before).items() for r in rs),
                             sorted((a, r[0], r[1]) for a, rs in reaches.items() for r in rs))

            ledge = read_map_file(save, "ledge")
            _, ledge_sections = tool.read(ledge)
            self.assertTrue(any(int(a[0]) & AREA_LEDGE for a in ledge_sections["areas"]))
            self.assertTrue(any(r[0] == TFL_WALKOFFLEDGE for rs in links(ledge).values() for r in rs))
            barrier = read_map_file(save, "barrier")
            self.assertTrue(any(r[0] == TFL_BARRIERJUMP for rs in links(barrier).values() for r in rs))


if __name__ == "__main__":
    support.main()
