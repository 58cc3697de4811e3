"""The flat bump-map baker as a new user meets it: the client (under a private Xvfb) bakes
script-written ASE models from its command line and goes on to quit. ImageMagick reads the
two images back: a plane facing the viewer is the flat normal colour, its vertex colours land
where the model's x and z put them (both images upright), and a surface whose material has
no usable normal stays grey. Malformed command lines draw and write nothing."""

import os
import shutil
import subprocess
import unittest

import programs_support as support
from programs_support import ScratchFolder, user_command

SIZE = 32

MATERIALS = ('*MATERIAL_LIST {\n*MATERIAL 0 {\n*MAP_DIFFUSE {\n*BITMAP "/x/base/textures/flat/nonormal"\n}\n}\n'
             '*MATERIAL 1 {\n*MAP_DIFFUSE {\n*BITMAP "/x/base/textures/flat/plain"\n}\n}\n}\n')


# A rectangle in the model's x-z plane at y = 0 from x0 to x1 and z -8 to 8, its two
# triangles coloured by their vertex colours: the one with the corner (x1, -8) red, the
# other blue; material names an entry of MATERIALS.
def rectangle(x0=-8, x1=8, material=None):
    ref = "" if material is None else "*MATERIAL_REF %d\n" % material
    return ('*GEOMOBJECT {\n*NODE_NAME "square"\n'
            "*NODE_TM {\n*TM_ROW0 1 0 0\n*TM_ROW1 0 1 0\n*TM_ROW2 0 0 1\n*TM_ROW3 0 0 0\n}\n*MESH {\n"
            "*MESH_NUMVERTEX 4\n*MESH_NUMFACES 2\n*MESH_VERTEX_LIST {\n"
            "*MESH_VERTEX 0 %d 0 -8\n*MESH_VERTEX 1 %d 0 -8\n*MESH_VERTEX 2 %d 0 8\n*MESH_VERTEX 3 %d 0 8\n}\n"
            "*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING 1\n"
            "*MESH_FACE 1: A: 0 B: 2 C: 3 AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING 1\n}\n"
            # Every corner's normal faces -y, towards the viewer.
            "*MESH_NORMALS {\n*MESH_FACENORMAL 0 0 -1 0\n*MESH_VERTEXNORMAL 0 0 -1 0\n*MESH_VERTEXNORMAL 1 0 -1 0\n"
            "*MESH_VERTEXNORMAL 2 0 -1 0\n*MESH_FACENORMAL 1 0 -1 0\n*MESH_VERTEXNORMAL 0 0 -1 0\n"
            "*MESH_VERTEXNORMAL 2 0 -1 0\n*MESH_VERTEXNORMAL 3 0 -1 0\n}\n"
            "*MESH_NUMCVERTEX 2\n*MESH_CVERTLIST {\n*MESH_VERTCOL 0 1 0 0\n*MESH_VERTCOL 1 0 0 1\n}\n"
            "*MESH_NUMCVFACES 2\n*MESH_CFACELIST {\n*MESH_CFACE 0 0 0 0\n*MESH_CFACE 1 1 1 1\n}\n"
            "}\n%s}\n" % (x0, x1, x1, x0, ref))


def make_base(root):
    files = {
        "base/default.cfg": "// defaults\n",
        "base/models/flat.ase": rectangle(),
        "base/models/grey.ase": MATERIALS + rectangle(material=0),
        # Two surfaces, the left one's material without normals.
        "base/models/halves.ase": MATERIALS + rectangle(-8, 0, 0) + rectangle(0, 8, 1),
        "base/materials/flat.mtr": "textures/flat/nonormal\n{\n\tnullNormal\n}\ntextures/flat/plain\n{\n}\n",
    }
    support.make_tree(root, dict(files, **support.built_in_files()))


def client(base, save, *commands):
    env = {"XDG_DATA_HOME": save + "/data", "XDG_CONFIG_HOME": save + "/config",
           # the GL driver's own allocations are not ours to answer for
           "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
    cmd = [support.ARGS.with_xvfb] + user_command(
        [support.ARGS.norv, "+set", "fs_basepath", base, "+set", "fs_savepath", save] + list(commands),
        env=env, window=True)
    return subprocess.run(cmd, capture_output=True, text=True, timeout=280)


def pixels(path):
    """(width, height, rows of (r, g, b, a)) as ImageMagick reads the file, rows from the top."""
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True)
    w, h = map(int, size.stdout.split())
    raw = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True, check=True).stdout
    rows = [[tuple(raw[(y * w + x) * 4:(y * w + x) * 4 + 4]) for x in range(w)] for y in range(h)]
    return w, h, rows


def close(a, b, slack=3):
    return all(abs(x - y) <= slack for x, y in zip(a, b))


class RenderBumpFlatTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb") or not shutil.which("convert"):
            raise unittest.SkipTest("no Xvfb or ImageMagick")

    def bake(self, *commands):
        folder = ScratchFolder()
        root = folder.__enter__()
        self.addCleanup(folder.__exit__, None, None, None)
        base = os.path.join(root, "B")
        save = os.path.join(root, "S")
        os.makedirs(save)
        os.chmod(save, 0o777)
        make_base(base)
        result = client(base, save, *commands, "+quit")
        return result, os.path.join(save, "base", "models")

    def test_a_plane_bakes_the_flat_normal_and_its_colours_upright(self):
        result, models = self.bake("+renderbumpFlat", "-size", str(SIZE), str(SIZE), "models/flat.ase")
        out = result.stdout
        self.assertEqual(result.returncode, 0, out + result.stderr)
        self.assertIn("Final image size: %d, %d\n" % (SIZE, SIZE), out)
        self.assertIn("writing models/flat_local.tga (%d,%d)\n" % (SIZE, SIZE), out)
        self.assertNotIn("writing models/flat_color.tga", out)
        # The last message ends without a line end: the next output runs on.
        self.assertRegex(out, r"Completed\.(?!\n)")

        w, h, local = pixels(os.path.join(models, "flat_local.tga"))
        self.assertEqual((w, h), (SIZE, SIZE))
        _, _, color = pixels(os.path.join(models, "flat_color.tga"))
        # Inside the square, away from its diagonal and the sub-texel shifted edges.
        inner = [(x, y) for y in range(4, SIZE - 4) for x in range(4, SIZE - 4) if abs(x - y) > 3]
        for x, y in inner:
            # The plane faces -y, the viewer: the flat normal colour, covered.
            self.assertTrue(close(local[y][x], (128, 128, 255, 255)), (x, y, local[y][x]))
        # Rows from the top are high z: the blue triangle holds the top left, the red one the
        # bottom right.
        self.assertTrue(close(color[5][SIZE - 20], (0, 0, 255, 255)), color[5][SIZE - 20])
        self.assertTrue(close(color[SIZE - 6][SIZE - 6], (255, 0, 0, 255)), color[SIZE - 6][SIZE - 6])

    def test_a_surface_without_usable_normals_stays_grey(self):
        result, models = self.bake("+renderbumpFlat", "-size", str(SIZE), str(SIZE), "models/grey.ase")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        _, _, local = pixels(os.path.join(models, "grey_local.tga"))
        for y in range(2, SIZE - 2):
            for x in range(2, SIZE - 2):
                # Covered, and grey.
                self.assertTrue(close(local[y][x], (128, 128, 128, 255), 1), (x, y, local[y][x]))

    def test_surfaces_are_joined_under_the_default_material(self):
        # Joined, the left half loses its material's mark and bakes its normals too; both
        # halves fill the image.
        result, models = self.bake("+renderbumpFlat", "-size", str(SIZE), str(SIZE), "models/halves.ase")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        _, _, local = pixels(os.path.join(models, "halves_local.tga"))
        for x, y in ((4, 16), (27, 16), (8, 8), (24, 24)):
            self.assertTrue(close(local[y][x], (128, 128, 255, 255)), (x, y, local[y][x]))

    def test_malformed_lines_warn_and_write_nothing(self):
        usage = "usage: renderBumpFlat [-size width height] asefile"
        for line in (["+renderbumpFlat"], ["+renderbumpFlat", "-size", "64", "models/flat.ase"],
                     ["+renderbumpFlat", "-size", "0", "64", "models/flat.ase"]):
            with self.subTest(line=" ".join(line)):
                result, models = self.bake(*line)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn(usage, result.stdout)
                self.assertNotIn("Final image size", result.stdout)
                self.assertFalse(os.path.exists(models))
        result, models = self.bake("+renderbumpFlat", "-frob", "models/flat.ase")
        self.assertIn('Unknown option "frob"', result.stdout)
        self.assertIn(usage, result.stdout)
        self.assertFalse(os.path.exists(models))


if __name__ == "__main__":
    support.main()
