"""Render worlds through the scene driver (tests/support/SceneShot.cpp), each run under its
own Xvfb: what a new user gets from an empty map with two lights and a default-cube entity,
and the light definitions' derived planes against a plain transcription of the projection
and frustum rules, for point, projected and rotated lights. The dedicated server starts on
the shipped data without missing light images."""

import math
import os
import re
import shutil
import struct
import subprocess
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user, user_command

NORMAL_TOLERANCE = 1e-4
DISTANCE_TOLERANCE = 1e-3


def environment(home):
    # The GL driver's own allocations are not ours to answer for.
    return {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
            "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}


def run_scene(home, text, *settings):
    scene = os.path.join(home, "test.scene")
    with open(scene, "w") as f:
        f.write(text)
    os.chmod(scene, 0o644)
    save = os.path.join(home, "save")
    os.makedirs(save, exist_ok=True)
    os.chmod(save, 0o777)
    # The display's server runs here; only the program runs as the test user, who may not
    # reach the source tree's helper scripts (a checkout in root's home is mode 0700).
    cmd = [support.ARGS.with_xvfb] + user_command([support.ARGS.child, scene, "+set", "fs_savepath", save] +
                                                  list(settings), env=environment(home))
    result = subprocess.run(cmd, capture_output=True, text=True, timeout=120)
    return result, os.path.join(save, "base")


# [SECTION] The oracle: the projection and frustum rules, in double precision

def sub(a, b):
    return [x - y for x, y in zip(a, b)]


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def scale(a, s):
    return [x * s for x in a]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def length(a):
    return math.sqrt(dot(a, a))


def light_project(origin, target, right, up, start, stop):
    r_len = length(right)
    right = scale(right, 1.0 / r_len)
    u_len = length(up)
    up = scale(up, 1.0 / u_len)
    normal = cross(up, right)
    normal = scale(normal, 1.0 / length(normal))
    dist = dot(target, normal)
    if dist < 0:
        dist = -dist
        normal = scale(normal, -1)
    right = scale(right, 0.5 * dist / r_len)
    up = scale(up, -0.5 * dist / u_len)
    planes = [right + [-dot(origin, right)], up + [-dot(origin, up)], normal + [-dot(origin, normal)]]
    t = [target[i] + origin[i] for i in range(3)] + [1.0]
    for i in range(2):
        ofs = 0.5 - dot(t, planes[i]) / dot(t, planes[2])
        planes[i] = [planes[i][k] + ofs * planes[2][k] for k in range(4)]
    falloff = sub(stop, start)
    d = length(falloff)
    if d <= 0:
        planes.append([0.0, 0.0, 0.0, 0.0])
    else:
        n = scale(falloff, 1.0 / (d * d))
        planes.append(n + [-dot([start[i] + origin[i] for i in range(3)], n)])
    return planes


def point_project(radius):
    return [[0.5 / radius[0], 0, 0, 0.5], [0, 0.5 / radius[1], 0, 0.5], [0, 0, 0, 1],
            [0, 0, 0.5 / radius[2], 0.5]]


def frustum(lp):
    minus = lambda a, b: [x - y for x, y in zip(a, b)]
    planes = [lp[0], lp[1], minus(lp[2], lp[0]), minus(lp[2], lp[1]), lp[3],
              [-x for x in minus(lp[3], [0, 0, 0, 1])]]
    out = []
    for p in planes:
        p = [-x for x in p]
        n = length(p[:3])
        out.append([x / n for x in p])
    return out


def to_world(plane, origin):
    """A light-space plane with the identity axis, moved to origin."""
    return plane[:3] + [plane[3] - dot(plane[:3], origin)]


def read_dump(path):
    lights = {}
    with open(path) as f:
        for line in f:
            words = line.split()
            assert words[0] == "light" and words[2] == "lightProject" and words[19] == "frustum", line
            values = [float(w) for w in words[3:19]]
            frust = [float(w) for w in words[20:44]]
            assert words[44] == "origin" and words[48] == "area" and words[50] == "tris", line
            lights[int(words[1])] = {
                "lightProject": [values[i:i + 4] for i in range(0, 16, 4)],
                "frustum": [frust[i:i + 4] for i in range(0, 24, 4)],
                "origin": [float(w) for w in words[45:48]],
                "area": int(words[49]),
                "tris": (int(words[51]), int(words[52])),
            }
    return lights


class WorldSceneTest(unittest.TestCase):
    def setUp(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")

    def test_a_new_users_empty_map_with_two_lights_and_a_cube(self):
        scene = ("# An empty map, two lights and a default-cube entity.\n"
                 "map\n"
                 "light point 0 0 0 200 200 200\n"
                 "light projected 100 0 50 0 0 -100 50 0 0 0 50 0\n"
                 "entity _DEFAULT 64 0 0\n"
                 "view -200 0 0 0 0 90\n"
                 "shot shots/empty.tga\n"
                 "cmd listRenderLightDefs\n"
                 "cmd listRenderEntityDefs\n")
        with ScratchFolder() as home:
            result, save = run_scene(home, scene, "+set", "r_customWidth", "320", "+set", "r_customHeight", "200")
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            with open(os.path.join(save, "shots/empty.tga"), "rb") as f:
                header = f.read(18)
            self.assertEqual(struct.unpack("<HH", header[12:16]), (320, 200))
            self.assertEqual(header[2], 2)
            after = out[out.index("2 lightDefs"):]
            # Both lights reach the cube.
            self.assertIn("2 lightDefs, 2 interactions, 2 areaRefs\n", after)
            self.assertIn("   0:   2 intr  1 refs _DEFAULT\ntotal active: 1\n", after)
            self.assertNotIn("Couldn't load image: lights/", out)
            self.assertNotIn("Couldn't load model", out)
            self.assertNotIn("scene_shot:", out)

    def test_a_bad_line_is_named_and_the_rest_still_runs(self):
        with ScratchFolder() as home:
            result, save = run_scene(home, "map\nlight point 0 0 zero 1 1 1\nview 0 0 0 0 0 200\n"
                                           "light point 0 0 0 1 1 1\ndump lights lights.txt\n")
            self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
            self.assertRegex(result.stdout, r"scene_shot: \S+test.scene:2: light point wants X Y Z RX RY RZ")
            self.assertRegex(result.stdout, r"scene_shot: \S+test.scene:3: view wants")
            self.assertEqual(len(read_dump(os.path.join(save, "lights.txt"))), 1)

    def test_derived_planes_follow_the_projection_and_frustum_rules(self):
        point = ([10, -20, 30], [100, 150, 200])
        projected = ([0, 0, 64], [0, 0, -128], [64, 0, 0], [0, 64, 0])
        # Behind the right and up plane, and oblique.
        rotated = ([-40, 25, 10], [90, -60, 30], [20, 30, 0], [-6, 4, 30])
        behind = ([5, 5, 5], [-100, 0, 0], [0, 40, 0], [0, 0, 40])
        lines = ["map", "light point %g %g %g %g %g %g" % tuple(point[0] + point[1])]
        for origin, target, right, up in (projected, rotated, behind):
            lines.append("light projected " + " ".join("%g" % v for v in origin + target + right + up))
        lines.append("dump lights lights.txt")
        with ScratchFolder() as home:
            result, save = run_scene(home, "\n".join(lines) + "\n")
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            lights = read_dump(os.path.join(save, "lights.txt"))
        self.assertEqual(sorted(lights), [0, 1, 2, 3])

        expected = {0: (point[0], point_project(point[1]))}
        for handle, (origin, target, right, up) in zip((1, 2, 3), (projected, rotated, behind)):
            expected[handle] = (origin, light_project([0, 0, 0], target, right, up, [0, 0, 0], target))
        for handle, (origin, local) in expected.items():
            got = lights[handle]
            want_project = [to_world(p, origin) for p in local]
            want_frustum = [to_world(p, origin) for p in frustum(local)]
            for name, want in (("lightProject", want_project), ("frustum", want_frustum)):
                for i, (w, g) in enumerate(zip(want, got[name])):
                    for k in range(3):
                        self.assertAlmostEqual(g[k], w[k], delta=NORMAL_TOLERANCE,
                                               msg="light %d %s %d: %s != %s" % (handle, name, i, g, w))
                    self.assertAlmostEqual(g[3], w[3], delta=DISTANCE_TOLERANCE,
                                           msg="light %d %s %d: %s != %s" % (handle, name, i, g, w))
            for k in range(3):
                self.assertAlmostEqual(got["origin"][k], origin[k], delta=DISTANCE_TOLERANCE)
            self.assertEqual(got["area"], 0)
            # The target always projects to the middle.
            if handle:
                target = [projected, rotated, behind][handle - 1][1]
                t = [origin[i] + target[i] for i in range(3)] + [1.0]
                q = dot(t, got["lightProject"][2])
                self.assertAlmostEqual(dot(t, got["lightProject"][0]) / q, 0.5, delta=1e-4)
                self.assertAlmostEqual(dot(t, got["lightProject"][1]) / q, 0.5, delta=1e-4)
        # A point light is the box of its radius; a projected light from its origin is a
        # pyramid: four triangles and the far quad.
        box = [[-1, 0, 0, 10 - 100], [0, -1, 0, -20 - 150], [1, 0, 0, -10 - 100], [0, 1, 0, 20 - 150],
               [0, 0, -1, 30 - 200], [0, 0, 1, -30 - 200]]
        for g, w in zip(lights[0]["frustum"], box):
            for k in range(4):
                self.assertAlmostEqual(g[k], w[k], delta=DISTANCE_TOLERANCE)
        self.assertEqual(lights[0]["tris"], (24, 36))
        for handle in (1, 2, 3):
            self.assertEqual(lights[handle]["tris"], (16, 18))


class DedicatedLightImagesTest(unittest.TestCase):
    def test_the_server_finds_the_default_light_images(self):
        with ScratchFolder() as home:
            result = run_as_user([support.ARGS.norvded, "+quit"], env=environment(home))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotIn("Couldn't load image: lights/", result.stdout)


if __name__ == "__main__":
    support.main()
