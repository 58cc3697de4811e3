"""Procedural geometry as a new user meets it: the dedicated server touching liquid files,
good and bad, and, through the scene driver under its own Xvfb, the default cube drawn with
a sprite-deform material, whose six faces become squares facing the viewer; the picture's
lit pixels must cover the squares a numpy projection of the same rule gives (2 pixels)."""

import math
import os
import shutil
import subprocess
import unittest

import numpy as np

import programs_support as support
from map_rooms_test import WIDTH, HEIGHT, read_tga, save_folder  # noqa: E402
from programs_support import ScratchFolder, run_as_user, user_command

LIQUIDS = {
    "base/models/test/good.liquid": "verts_x 16 verts_y 16 size_x 256 size_y 256\nupdate_rate 30\nliquid_type 2\n",
    "base/models/test/rate.liquid": "verts_x 16\nupdate_rate 61\n",
    "base/models/test/type.liquid": "liquid_type 4\n",
    "base/models/test/key.liquid": "seed 3\nripple 2\n",
}

MESSAGES = {
    "rate": "Invalid update_rate.  Must be between 0 and 60.  Using default model.",
    "type": "Invalid liquid_type.  Using default model.",
    "key": "Unknown parameter 'ripple'.  Using default model.",
}

def sprite_squares(viewer, left, up):
    """The default cube's faces (centres at 8 along each axis, corners 8 * sqrt 2 from
    them) as squares of half size 0.707 * that distance spanned by the view's axes."""
    squares = []
    for axis in range(3):
        for sign in (-1, 1):
            mid = np.zeros(3)
            mid[axis] = 8 * sign
            r = 0.707 * 8 * math.sqrt(2)
            squares.append([mid + s * left * r + t * up * r for s, t in ((1, 1), (-1, 1), (-1, -1), (1, -1))])
    return squares


def project(point, viewer, fov_x):
    d = point - viewer
    tan_x = math.tan(math.radians(fov_x) / 2)
    tan_y = tan_x * HEIGHT / WIDTH
    sx = d[1] / d[0] / tan_x
    sy = d[2] / d[0] / tan_y
    return WIDTH / 2.0 * (1 - sx), HEIGHT / 2.0 * (1 - sy)


class ProceduralTest(unittest.TestCase):
    def test_liquid_files_as_the_dedicated_server_touches_them(self):
        with ScratchFolder() as base:
            files = dict({"base/default.cfg": "// defaults\n"}, **support.built_in_files())
            files.update(LIQUIDS)
            support.make_tree(base, files)
            with ScratchFolder() as home:
                env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config"}
                cmd = [support.ARGS.norvded, "+set", "fs_basepath", base]
                for name in ("good", "rate", "type", "key"):
                    cmd += ["+touchModel", "models/test/%s.liquid" % name]
                result = run_as_user(cmd + ["+listModels", "+quit"], env=env, timeout=120)
                out = result.stdout
                self.assertEqual(result.returncode, 0, out + result.stderr)
                for name, message in MESSAGES.items():
                    self.assertRegex(out, r"WARNING: file [^\n]*models/test/%s\.liquid, line \d+: %s" %
                                     (name, message.replace(".", r"\.").replace("(", r"\(")))
                self.assertNotRegex(out, r"WARNING[^\n]*good\.liquid")
                # The good one is a continuously instantiated model; a touch keeps no default model.
                self.assertRegex(out, r"(?m)^.{5}k +0 +0 +0 models/test/good\.liquid \(DM_CONTINUOUS\)$")
                for name in MESSAGES:
                    self.assertRegex(out, r"%s\.liquid, line \d+: [^\n]*\n\.\.\.not found\n" % name)
                    self.assertNotRegex(out, r"(?m)^.{5}k [^\n]*models/test/%s\.liquid" % name)
                self.assertIn("\n4 loaded models\n", out)

    def test_a_sprite_deformed_cube_faces_the_viewer(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        viewer = np.array([-100.0, 0.0, 0.0])
        fov = 90.0
        scene = ("map\n"
                 "entity _DEFAULT 0 0 0 procedural/sprite\n"
                 "view -100 0 0 0 0 %g\n"
                 "shot shots/sprite.tga\n" % fov)
        with ScratchFolder() as home:
            save, base, env = save_folder(home, lambda b: os.makedirs(os.path.join(b, "materials")), {
                "materials/procedural.mtr": "procedural/sprite { deform sprite { blend add map _white } }\n"})
            path = os.path.join(home, "test.scene")
            with open(path, "w") as f:
                f.write(scene)
            os.chmod(path, 0o644)
            cmd = [support.ARGS.with_xvfb] + user_command(
                [support.ARGS.child, path, "+set", "fs_savepath", save, "+set", "r_customWidth", str(WIDTH),
                 "+set", "r_customHeight", str(HEIGHT), "+set", "image_useCompression", "0"], env=env)
            result = subprocess.run(cmd, capture_output=True, text=True, timeout=120)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            picture = np.array(read_tga(os.path.join(base, "shots", "sprite.tga")), dtype=int)
        lit = picture.sum(axis=2) > 200
        self.assertTrue(lit.any(), "nothing drawn")
        ys, xs = np.nonzero(lit)
        points = [project(p, viewer, fov) for sq in sprite_squares(viewer, np.array([0.0, 1.0, 0.0]),
                                                                  np.array([0.0, 0.0, 1.0])) for p in sq]
        want = (min(p[0] for p in points), max(p[0] for p in points), min(p[1] for p in points),
                max(p[1] for p in points))
        got = (xs.min(), xs.max() + 1, ys.min(), ys.max() + 1)
        for g, w, what in zip(got, want, ("left", "right", "top", "bottom")):
            self.assertLessEqual(abs(g - w), 2, "%s edge: drawn %s, projected %.1f" % (what, g, w))
        # Unlike the plain cube, whose near face alone would show, the squares reach past it.
        near_face = project(np.array([-8.0, 8.0, 8.0]), viewer, fov)
        self.assertLess(xs.min(), near_face[0] - 4)


if __name__ == "__main__":
    support.main()
