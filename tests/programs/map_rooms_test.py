"""The two test rooms of tests/renderer/make_test_rooms.py through the scene driver
(tests/support/SceneShot.cpp), under Xvfb, as a new user would load them: the area of 200
random points agrees with the script's own walk of the tree, and a second "map" of the
unchanged rooms keeps them."""

import os
import random
import shutil
import subprocess
import sys
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user, user_command

sys.dont_write_bytecode = True


def rooms_script():
    return os.path.join(support.ARGS.source_root, "tests", "renderer", "make_test_rooms.py")


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "renderer"))
import make_test_rooms  # noqa: E402  (the rooms' own answer of which area holds a point)


def run_scene(home, text, files=None):
    scene = os.path.join(home, "test.scene")
    with open(scene, "w") as f:
        f.write(text)
    os.chmod(scene, 0o644)
    save = os.path.join(home, "save")
    base = os.path.join(save, "base")
    os.makedirs(base, exist_ok=True)
    # written by the script as a separate program, the way a map tool would
    subprocess.run([sys.executable, rooms_script(), base], check=True)
    for name, text in (files or {}).items():
        os.makedirs(os.path.dirname(os.path.join(base, name)), exist_ok=True)
        with open(os.path.join(base, name), "w") as f:
            f.write(text)
    for root, dirs, files in os.walk(save):
        for d in dirs:
            os.chmod(os.path.join(root, d), 0o777)
        for name in files:
            os.chmod(os.path.join(root, name), 0o666)
    os.chmod(save, 0o777)
    env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
           "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
    # The display's server runs here; only the program runs as the test user, who may not
    # reach the source tree's helper scripts (a checkout in root's home is mode 0700).
    cmd = [support.ARGS.with_xvfb] + user_command([support.ARGS.child, scene, "+set", "fs_savepath", save], env=env)
    return subprocess.run(cmd, capture_output=True, text=True, timeout=120), base


class MapRoomsTest(unittest.TestCase):
    def setUp(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")

    def test_areas_agree_with_the_rooms_script_and_a_second_load_keeps_the_map(self):
        rng = random.Random(40)
        points = [(rng.uniform(-40, 560), rng.uniform(-40, 300), rng.uniform(-20, 150)) for _ in range(200)]
        words = " ".join("%.3f %.3f %.3f" % p for p in points)
        with ScratchFolder() as home:
            result, base = run_scene(home, "map maps/testrooms\nportal 1 1\nmap maps/testrooms\n"
                                           "dump areas areas.txt %s\n" % words)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn("zxRenderWorldLocal::InitFromMap: retaining existing map", result.stdout)
            with open(os.path.join(base, "areas.txt")) as f:
                lines = f.read().splitlines()
        self.assertEqual(lines[0], "areas 2 portals 1")
        self.assertEqual(len(lines), 201)
        both = 0
        for line, p in zip(lines[1:], points):
            words = line.split()
            self.assertEqual(words[0], "point")
            x, y, z = (float(w) for w in words[1:4])
            want = make_test_rooms.area_of(x, y, z)
            self.assertEqual(int(words[4]), want, line)
            both += want >= 0
        # the points fall in both rooms and outside
        self.assertGreater(both, 20)
        self.assertLess(both, 190)

    def test_lights_in_both_rooms_interact_with_what_they_reach(self):
        scene = ("map maps/testrooms\n"
                 "light point 64 64 64 300 300 300 prelight _prelight_test\n"
                 "light point 384 128 64 200 200 200\n"
                 "entity _DEFAULT 64 200 40 test/lit\n"
                 "view 64 20 40 90 0 90\n"
                 "shot shots/lit.tga\n"
                 "dump interactions interactions.txt\n"
                 "cmd listRenderLightDefs\n"
                 "cmd showInteractionMemory\n"
                 "light point 8 8 8 4 4 4 prelight _prelight_missing\n")
        files = {"materials/lit.mtr": "test/lit { diffusemap textures/test/pillar.tga }\n"}
        with ScratchFolder() as home:
            result, base = run_scene(home, scene, files)
            with open(os.path.join(base, "interactions.txt")) as f:
                lines = [line.split() for line in f.read().splitlines()]
        out = result.stdout
        # The missing prelight model is named with its line; the rest ran.
        self.assertEqual(result.returncode, 1, out + result.stderr)
        self.assertIn("test.scene:10: prelight names no loaded model", out)
        self.assertNotIn("Couldn't load model", out)
        by_pair = {(int(w[1]), int(w[2])): w for w in lines}
        self.assertTrue(all(w[0] == "interaction" and w[3] in ("deferred", "empty", "created") for w in lines))
        # The cube (after the two area models) meets the room's light; once the view's
        # entities have added it, it is lit on the triangles that face the light.
        cube = by_pair[(2, 0)]
        self.assertIn(cube[3], ("deferred", "created"))
        if cube[3] == "created":
            self.assertGreater(int(cube[4]), 0)
            self.assertLess(int(cube[4]), 36)
        self.assertIn((0, 0), by_pair)
        self.assertIn((1, 1), by_pair)
        self.assertRegex(out, r"2 lightDefs, [1-9][0-9]* interactions")
        self.assertRegex(out, r"\n   0:   [2-9] intr")
        self.assertRegex(out, r"[1-9][0-9]* entities with [1-9][0-9]* total interactions totalling [0-9]+k\n")
        self.assertIn("light tris\n", out)


if __name__ == "__main__":
    support.main()
