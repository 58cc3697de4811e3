"""The map compiler as a new user meets it: the client (under a private Xvfb) compiles the
shipped room "box" from its command line, reports the summary and the stage timings and goes
on to quit; a map that is not there is reported and the client carries on; the dedicated
server has no such command."""

import os
import re
import shutil
import subprocess
import sys
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user, user_command

SUMMARY = ("    6 total world brushes\n    0 total world triSurfs\n    0 patches\n    3 entities\n"
           "   24 planes\n    0 areaportals\nsize:   -16,  -16,  -16 to   272,  272,  144\n")
LABELS = ("Make Structural  ", "Make Tree Portals", "Filter Brushes   ", "Flood and Fill   ", "Clip Sides       ",
          "Flood Areas      ", "Put Primitives   ", "Prelight         ", "Optimize         ", "Fix T Junctions  ")


def client(save, *commands):
    env = {"XDG_DATA_HOME": save + "/data", "XDG_CONFIG_HOME": save + "/config",
           # the GL driver's own allocations are not ours to answer for
           "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
    cmd = [support.ARGS.with_xvfb] + user_command([support.ARGS.norv, "+set", "fs_savepath", save] + list(commands),
                                                  env=env, window=True)
    return subprocess.run(cmd, capture_output=True, text=True, timeout=240)


class DmapTest(unittest.TestCase):
    def test_the_client_compiles_the_shipped_box(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        with ScratchFolder() as save:
            result = client(save, "+dmap", "noCM", "noAAS", "box", "+quit")
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            self.assertIn("---- dmap ----\nnoCM = true\nnoAAS = true\n--- LoadDMapFile ---\nloading maps/box\n" + SUMMARY,
                          out)
            self.assertIn("Current entity : worldspawn\n", out)
            self.assertRegex(out, r"0 total shadow triangles\n0 total shadow verts\n-----------------------\n"
                                  r" *\d+ seconds for dmap\n")
            for label in LABELS:
                self.assertRegex(out, r"\n%s: \d+ \d+ \d+\.\d{6} \d+ 1\n" % re.escape(label))
            self.assertNotIn("ERROR", out)

    def test_a_missing_map_and_a_failed_run_are_reported_and_the_client_goes_on(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        with ScratchFolder() as save:
            # the script's map of a light without a name, under the save path
            base = os.path.join(save, "base")
            subprocess.run([sys.executable, os.path.join(support.ARGS.source_root, "scripts", "make-maps.py"),
                            "--fixture", "unnamedlight", base], check=True)
            for root, dirs, files in os.walk(base):
                for name in dirs + files:
                    os.chmod(os.path.join(root, name), 0o777)
            os.chmod(base, 0o777)
            result = client(save, "+dmap", "nosuch", "+dmap", "noCM", "noAAS", "unnamedlight",
                            "+dmap", "noCM", "noAAS", "tworooms", "+quit")
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            self.assertIn("Couldn't load map file: 'maps/nosuch'", out)
            self.assertIn("ERROR: Light at (64.000000,64.000000,64.000000) didn't have a name\n", out)
            self.assertIn("   11 total world brushes\n", out)
            self.assertIn("    1 areaportals\n", out)

    def test_the_dedicated_server_has_no_dmap(self):
        with ScratchFolder() as data:
            result = run_as_user([support.ARGS.norvded, "+dmap", "box", "+quit"], env={"XDG_DATA_HOME": data})
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn("Unknown command 'dmap'\n", result.stdout)
            self.assertNotIn("---- dmap ----", result.stdout)


if __name__ == "__main__":
    support.main()
