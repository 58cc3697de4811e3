"""The back end's debug tools and the world's traces in the two test rooms
(tests/renderer/make_test_rooms.py) through the scene driver (tests/support/SceneShot.cpp),
under Xvfb, as a new user would try them: the printing tools and the trace lines, then the
pictures of the gamma pattern, the wireframe, and the depth and intensity displays."""

import math
import os
import shutil
import sys
import unittest

import map_rooms_test as rooms
import programs_support as support
from programs_support import ScratchFolder

sys.dont_write_bytecode = True

EYE = (40.0, 128.0, 48.0)  # in room A, looking along +x at the pillar
LIGHT = "light point 60 128 80 300 300 300\n"


def trace_lines(stdout):
    out = []
    for line in stdout.splitlines():
        words = line.split()
        if len(words) == 9 and words[0] == "trace":
            out.append((float(words[1]), tuple(map(float, words[2:5])), tuple(map(float, words[5:8])), words[8]))
    return out


def shoot(test, scene, names):
    with ScratchFolder() as home:
        result, base = rooms.run_scene(home, scene, settings=rooms.SHOT_SETTINGS)
        test.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result, {n: rooms.read_tga(os.path.join(base, "shots", n + ".tga")) for n in names}


class DebugToolsTest(unittest.TestCase):
    def setUp(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")

    def test_printing_tools_and_traces_as_a_new_user_tries_them(self):
        scene = ("map maps/testrooms\n" + LIGHT +
                 "set r_showLights 1\n"
                 "set r_showViewEntitys 2\n"
                 "view %g %g %g 0 0 90\n"
                 "shot shots/a.tga\n"
                 "trace 20 230 110 20 230 -10 0\n"
                 "trace 50 128 48 150 128 48 0\n"
                 "trace 50 128 48 60 128 48 0\n" % EYE)
        result, _ = shoot(self, scene, ["a"])
        out = result.stdout
        self.assertIn("volumes: ", out)
        self.assertIn(" = 1 total", out)
        self.assertIn("view entities: ", out)
        traces = trace_lines(out)
        self.assertEqual(len(traces), 3, out)
        floor, pillar, short = traces
        self.assertAlmostEqual(floor[0], 110.0 / 120.0, places=4)
        # Face normals are unit within the fast inverse square root's precision.
        for got, want in zip(floor[2], (0.0, 0.0, 1.0)):
            self.assertAlmostEqual(got, want, places=2)
        self.assertEqual(floor[3], "textures/test/rooma")
        # The pillar's face at x = 112, facing -x.
        self.assertAlmostEqual(pillar[0], 62.0 / 100.0, places=4)
        self.assertAlmostEqual(pillar[1][0], 112.0, places=2)
        for got, want in zip(pillar[2], (-1.0, 0.0, 0.0)):
            self.assertAlmostEqual(got, want, places=2)
        self.assertEqual(pillar[3], "textures/test/pillar")
        # A miss: fraction 1 at the end, no material.
        self.assertEqual(short[0], 1.0)
        self.assertEqual(short[1], (60.0, 128.0, 48.0))
        self.assertEqual(short[3], "none")

    def test_gamma_pattern(self):
        scene = ("map maps/testrooms\n" + LIGHT + "set r_testGamma 1\n"
                 "view %g %g %g 0 0 90\nshot shots/g.tga\n" % EYE)
        _, shots = shoot(self, scene, ["g"])
        rows = shots["g"]
        height = rooms.HEIGHT
        # The pattern starts at (0.01, 0.01) of the window: pixel (3.2, 2.4) from the bottom left.
        x0, y0 = 0.01 * rooms.WIDTH, 0.01 * height

        def at(px, py):  # pixel of the pattern, y from its bottom row
            return rows[height - 1 - int(y0 + py)][int(x0 + px)]

        # Column c starts at 128 c; the window shows the first 316 pixels of the pattern.
        for c, grey in enumerate((64, 96, 144)):
            for py in (5, 40):
                got = at(128 * c + 24, py)
                self.assertTrue(rooms.near(got, (grey, grey, grey), 2), (c, py, got))
        for band in (1, 2, 3):
            for c in (0, 1):
                want = tuple(32 + 64 * c if band & (1 << ch) else 0 for ch in range(3))
                got = at(128 * c + 24, 64 * band + 16)
                self.assertTrue(rooms.near(got, want, 2), (band, c, got))

    def test_wireframe_adds_white_only_on_projected_edges(self):
        base = "map maps/testrooms\n" + LIGHT + "view %g %g %g 0 0 90\n" % EYE
        _, shots = shoot(self, base + "shot shots/plain.tga\nset r_showTris 1\nshot shots/tris.tga\n",
                         ["plain", "tris"])
        edges = []
        for tri in self.room_triangles():
            corners = [p for p in tri]
            for a, b in zip(corners, corners[1:] + corners[:1]):
                clipped = self.clip_to_view(a, b)
                if clipped:
                    edges.append((rooms.project(clipped[0], EYE, 0, 90), rooms.project(clipped[1], EYE, 0, 90)))
        added = 0
        for y in range(rooms.HEIGHT):
            for x in range(rooms.WIDTH):
                c, before = shots["tris"][y][x], shots["plain"][y][x]
                if c != before and all(v >= 250 for v in c):
                    added += 1
                    d = min(self.distance((x + 0.5, y + 0.5), a, b) for a, b in edges)
                    self.assertLessEqual(d, 2.0, "white at %i %i" % (x, y))
        self.assertGreater(added, 200)

    def test_depth_and_intensity_displays_follow_their_formulas(self):
        base = "map maps/testrooms\n" + LIGHT + "view %g %g %g 0 0 90\n" % EYE
        _, shots = shoot(self, base + "shot shots/plain.tga\nset r_showIntensity 1\nshot shots/intensity.tga\n",
                         ["plain", "intensity"])
        for x, y in ((20, 20), (160, 120), (300, 200), (100, 60)):
            r, g, b = shots["plain"][y][x]
            c = max(r, g, b)
            want = (0, (510 - 2 * c) % 256, (2 * c) % 256) if c > 127 else ((256 - 2 * c) % 256, (2 * c) % 256, 0)
            self.assertTrue(rooms.near(shots["intensity"][y][x], want, 2), (x, y, c, shots["intensity"][y][x], want))
        _, shots = shoot(self, base + "set r_showDepth 1\nshot shots/depth.tga\n", ["depth"])
        # Straight ahead the pillar's face at x = 112 is 72 units away; the far wall's corner is
        # farther, so darker or the same. The display's grey is -0.001 / (d - 0.9995) clamped.
        centre = shots["depth"][rooms.HEIGHT // 2][rooms.WIDTH // 2]
        self.assertEqual(centre[0], centre[1])
        self.assertEqual(centre[1], centre[2])
        near_plane = 3.0
        dist = 72.0
        d = (1.0 - 2.0 * near_plane / dist + 1.0) / 2.0  # window depth of an infinite far plane
        want = max(0, min(255, int(round(255 * -0.001 / (d - 0.9995))))) if d < 0.9994 else 255
        self.assertLessEqual(abs(centre[0] - want), 3, (centre, want))

    # [SECTION] Geometry of the rooms

    @staticmethod
    def room_triangles():
        import make_test_rooms as m
        faces = m.room_faces(0, (-1, 0, 0)) + m.box_faces(m.PILLAR[0], m.PILLAR[1], False)
        faces += [f for f in m.box_faces((m.ROOM, 0, 0), (2 * m.ROOM, m.ROOM, m.HEIGHT), True)
                  if f[0][0][0] != m.ROOM or f[0][1][0] != m.ROOM] + m.door_wall(m.ROOM, (1, 0, 0))
        tris = []
        for corners, facing in faces:
            c = m.quad(corners, facing)
            tris += [(c[0], c[1], c[2]), (c[0], c[2], c[3])]
        return tris

    @staticmethod
    def clip_to_view(a, b, near_plane=3.0):
        da, db = a[0] - EYE[0] - near_plane, b[0] - EYE[0] - near_plane
        if da < 0 and db < 0:
            return None
        if da < 0 or db < 0:
            t = da / (da - db)
            p = tuple(a[k] + t * (b[k] - a[k]) for k in range(3))
            return (p, b) if da < 0 else (a, p)
        return (a, b)

    @staticmethod
    def distance(p, a, b):
        ax, ay = b[0] - a[0], b[1] - a[1]
        length = ax * ax + ay * ay
        t = 0.0 if length == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * ax + (p[1] - a[1]) * ay) / length))
        return math.hypot(p[0] - (a[0] + t * ax), p[1] - (a[1] + t * ay))


if __name__ == "__main__":
    support.main()
