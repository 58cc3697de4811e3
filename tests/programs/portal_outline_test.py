"""The door of the two test rooms (tests/renderer/make_test_rooms.py) outlined by
r_showPortals through the scene driver (tests/support/SceneShot.cpp), under Xvfb, with the
map rooms test's scene runner and picture helpers: green while the view passes it, red
once it is closed; only the door's outline and opening change between the two pictures."""

import os
import shutil
import sys
import unittest

import map_rooms_test as rooms
import programs_support as support
from programs_support import ScratchFolder

sys.dont_write_bytecode = True

EYE = (180.0, 128.0, 48.0)  # in room A, past the pillar, looking along +x at the door
DOOR = [(256.0, 96.0, 0.0), (256.0, 160.0, 0.0), (256.0, 160.0, 96.0), (256.0, 96.0, 96.0)]
NEAR = 2.5  # pixels from the projected outline that may hold its line


def segment_distance(p, a, b):
    ax, ay = b[0] - a[0], b[1] - a[1]
    t = ((p[0] - a[0]) * ax + (p[1] - a[1]) * ay) / (ax * ax + ay * ay)
    t = max(0.0, min(1.0, t))
    dx, dy = p[0] - (a[0] + t * ax), p[1] - (a[1] + t * ay)
    return (dx * dx + dy * dy) ** 0.5


def is_green(c):
    return c[1] >= 200 and c[0] <= 40 and c[2] <= 40


def is_red(c):
    return c[0] >= 240 and c[1] <= 20 and c[2] <= 20


class PortalOutlineTest(unittest.TestCase):
    def setUp(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")

    def test_the_door_is_outlined_green_while_open_and_red_once_closed(self):
        scene = ("map maps/testrooms\n"
                 "set r_showPortals 1\n"
                 "view %g %g %g 0 0 90\n"
                 "shot shots/open.tga\n"
                 "portal 1 1\n"
                 "shot shots/closed.tga\n" % EYE)
        with ScratchFolder() as home:
            result, base = rooms.run_scene(home, scene, settings=rooms.SHOT_SETTINGS)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            pictures = {name: rooms.read_tga(os.path.join(base, "shots", name + ".tga"))
                        for name in ("open", "closed")}
        width, height = rooms.WIDTH, rooms.HEIGHT
        corners = [rooms.project(p, EYE, 0, 90) for p in DOOR]
        edges = list(zip(corners, corners[1:] + corners[:1]))
        perimeter = sum(((b[0] - a[0]) ** 2 + (b[1] - a[1]) ** 2) ** 0.5 for a, b in edges)

        xs = [c[0] for c in corners]
        ys = [c[1] for c in corners]

        def near_outline(x, y):
            return min(segment_distance((x + 0.5, y + 0.5), a, b) for a, b in edges) <= NEAR

        def in_opening(x, y):
            # seen straight on, the door is a rectangle on the screen
            return min(xs) - NEAR <= x + 0.5 <= max(xs) + NEAR and min(ys) - NEAR <= y + 0.5 <= max(ys) + NEAR

        counts = {}
        for name, want, other in (("open", is_green, is_red), ("closed", is_red, is_green)):
            rows = pictures[name]
            on = 0
            for y in range(height):
                for x in range(width):
                    c = rows[y][x]
                    if want(c):
                        self.assertTrue(near_outline(x, y), "%s: outline colour %s at %i %i" % (name, c, x, y))
                        on += 1
                    self.assertFalse(other(c) and near_outline(x, y), "%s: the other colour at %i %i" % (name, x, y))
            counts[name] = on
        # the outline is drawn through walls: nearly all of it shows
        for name, on in counts.items():
            self.assertGreater(on, 0.8 * perimeter, name)
        # away from the door the two pictures are the same
        changed = [(x, y) for y in range(height) for x in range(width)
                   if pictures["open"][y][x] != pictures["closed"][y][x]
                   and not in_opening(x, y)]
        self.assertEqual(changed, [])


if __name__ == "__main__":
    support.main()
