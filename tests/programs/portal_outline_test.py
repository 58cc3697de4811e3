"""The door of the two test rooms (tests/renderer/make_test_rooms.py) outlined by
r_showPortals through the scene driver (tests/support/SceneShot.cpp), under Xvfb: green
while the view passes it, red once it is closed; only the door's outline and opening
change between the two pictures."""

import os
import shutil
import struct
import sys
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_rooms_scene

sys.dont_write_bytecode = True

WIDTH, HEIGHT = 320, 240
EYE = (180.0, 128.0, 48.0)  # in room A, past the pillar, looking along +x at the door
DOOR = [(256.0, 96.0, 0.0), (256.0, 160.0, 0.0), (256.0, 160.0, 96.0), (256.0, 96.0, 96.0)]
NEAR = 2.5  # pixels from the projected outline that may hold its line


def read_tga(path):
    """Rows from the top, each a list of (r, g, b)."""
    with open(path, "rb") as f:
        data = f.read()
    id_length, image_type = data[0], data[2]
    width, height = struct.unpack("<HH", data[12:16])
    bpp, descriptor = data[16], data[17]
    assert image_type == 2 and bpp in (24, 32), (image_type, bpp)
    step = bpp // 8
    pixels = data[18 + id_length:]
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            b, g, r = pixels[(y * width + x) * step:(y * width + x) * step + 3]
            row.append((r, g, b))
        rows.append(row)
    if not descriptor & 0x20:  # stored from the bottom
        rows.reverse()
    return rows


def project(p):
    """Window pixel of a point seen from EYE along +x, 90 degrees across, +y to the left."""
    depth = p[0] - EYE[0]
    tan_x = 1.0
    tan_y = tan_x * HEIGHT / WIDTH
    x = WIDTH / 2.0 * (1.0 - (p[1] - EYE[1]) / (depth * tan_x))
    y = HEIGHT / 2.0 * (1.0 - (p[2] - EYE[2]) / (depth * tan_y))
    return x, y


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
            os.makedirs(os.path.join(home, "save", "base", "shots"))
            result, base = run_rooms_scene(home, scene, ["+set", "r_customWidth", str(WIDTH), "+set", "r_customHeight",
                                                         str(HEIGHT), "+set", "image_useCompression", "0"])
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            pictures = {name: read_tga(os.path.join(base, "shots", name + ".tga")) for name in ("open", "closed")}
        if all(c == (0, 0, 0) for row in pictures["open"] for c in row):
            self.skipTest("the rooms draw nothing, so the view draws no outline over them")
        corners = [project(p) for p in DOOR]
        edges = list(zip(corners, corners[1:] + corners[:1]))
        perimeter = sum(((b[0] - a[0]) ** 2 + (b[1] - a[1]) ** 2) ** 0.5 for a, b in edges)
        xs = [c[0] for c in corners]
        ys = [c[1] for c in corners]

        def near_outline(x, y):
            return min(segment_distance((x + 0.5, y + 0.5), a, b) for a, b in edges) <= NEAR

        def in_opening(x, y):
            return min(xs) - NEAR <= x + 0.5 <= max(xs) + NEAR and min(ys) - NEAR <= y + 0.5 <= max(ys) + NEAR

        counts = {}
        for name, want, other in (("open", is_green, is_red), ("closed", is_red, is_green)):
            rows = pictures[name]
            on = 0
            for y in range(HEIGHT):
                for x in range(WIDTH):
                    c = rows[y][x]
                    if want(c):
                        self.assertTrue(near_outline(x, y), "%s: outline colour %s at %i %i" % (name, c, x, y))
                        on += 1
                    self.assertFalse(other(c) and near_outline(x, y), "%s: the other colour at %i %i" % (name, x, y))
            counts[name] = on
        # most of the outline shows, whatever the walls at its edges hide
        for name, on in counts.items():
            self.assertGreater(on, 0.5 * perimeter, name)
        # away from the door the two pictures are the same
        changed = [(x, y) for y in range(HEIGHT) for x in range(WIDTH)
                   if pictures["open"][y][x] != pictures["closed"][y][x] and not in_opening(x, y)]
        self.assertEqual(changed, [])


if __name__ == "__main__":
    support.main()
