"""Images as a new user meets them: a base folder with a material over two Targa pictures
that ImageMagick made; the client, under its own Xvfb, touches the material and lists the
images (built-ins first, then the material's, with their sizes and formats) and writes the
debug copies it was asked for; the dedicated server registers the same images and uploads
none."""

import os
import re
import shutil
import subprocess
import unittest

import programs_support as support
from programs_support import ScratchFolder, make_tree, run_as_user, user_command

HEADER = "       -w-- -h-- filt -fmt-- wrap  size --name-------\n"
BUILT_INS = ["_default", "_white", "_black", "_borderClamp", "_flat", "_ambient", "_specularTable", "_ramp",
             "_alphaRamp", "_alphaNotch", "_fog", "_fogEnter", "_normalCubeMap", "_noFalloff", "_quadratic",
             "_cinematic", "_scratch", "_scratch2", "_accum", "_scratchCubeMap", "_currentRender"]
MATERIAL = ("textures/nu/wall\n{\n\tdiffusemap textures/nu/wall.tga\n"
            "\t{\n\t\tblend add\n\t\tmap textures/nu/glass.tga\n\t}\n}\n")
# The listing labels an RGBA picture can get.
FORMATS = r"(RGBA8 |RGB8  |DXT1  |DXT1A |DXT3  |DXT5  |BC7  |RGBA4 |RGB5  |I     |LA    )"


def make_base(root):
    make_tree(root, dict({"base/default.cfg": "// defaults\n", "base/materials/nu.mtr": MATERIAL},
                         **support.built_in_files()))
    pictures = {"wall": ["-size", "64x32", "gradient:red-blue", "-alpha", "off"],
                "glass": ["-size", "32x32", "plasma:fractal", "-seed", "7", "-alpha", "set", "-channel", "A",
                          "-evaluate", "set", "50%", "+channel"]}
    for name, options in pictures.items():
        path = os.path.join(root, "base/textures/nu", name + ".tga")
        os.makedirs(os.path.dirname(path), mode=0o755, exist_ok=True)
        os.chmod(os.path.dirname(path), 0o755)
        subprocess.run(["convert"] + options + [path], check=True)
        os.chmod(path, 0o644)


def magick_rgba(path):
    """ImageMagick's decode as 8-bit RGBA, top row first."""
    return subprocess.run(["convert", path, "-auto-orient", "-depth", "8", "rgba:-"], capture_output=True,
                          check=True).stdout


def environment(home):
    return {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config"}


def listed_names(out):
    """The names of the listing's lines, in order."""
    return re.findall(r"(?m)^\s*\d+:.*\s\d+k  (\S+)$", out)


class ImageProgramTest(unittest.TestCase):
    def test_images_new_user_lists_the_materials_images_and_writes_debug_copies(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb") or not shutil.which("convert"):
            self.skipTest("no Xvfb or ImageMagick")
        with ScratchFolder() as base, ScratchFolder() as home:
            make_base(base)
            env = environment(home)
            # The GL driver's own allocations are not ours to answer for.
            env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1"
            cmd = [support.ARGS.with_xvfb] + user_command(
                [support.ARGS.norv, "+set", "fs_basepath", base, "+set", "image_writeTGA", "1", "+touch", "material",
                 "textures/nu/wall", "+listImages", "+quit"], env=env, window=True)
            result = subprocess.run(cmd, capture_output=True, text=True, timeout=240)
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            self.assertIn("\n" + HEADER, out)
            names = listed_names(out)
            self.assertEqual(names[:21], BUILT_INS, out)
            self.assertIn("textures/nu/wall", names)
            self.assertIn("textures/nu/glass", names)
            # Uploaded at their sizes, in a format of the listing's table.
            self.assertRegex(out, r"\n\s*\d+:F   16   16 nrst " + FORMATS + r"rept\s+\d+k  _default\n")
            self.assertRegex(out, r"\n\s*\d+:FC  32   32 linr " + FORMATS + r"rept\s+\d+k  _normalCubeMap\n")
            self.assertRegex(out, r"\n\s*\d+:    64   32 dflt " + FORMATS + r"rept\s+\d+k  textures/nu/wall\n")
            self.assertRegex(out, r"\n\s*\d+:    32   32 dflt " + FORMATS + r"rept\s+\d+k  textures/nu/glass\n")
            self.assertRegex(out, HEADER + r" %d images \(%d total\)\n" % (len(names), len(names)))
            # The debug copies below the save path are the pixels ImageMagick reads.
            saved = os.path.join(home, "data/norv06/base/dds/textures/nu")
            for name in ("wall", "glass"):
                copy = os.path.join(saved, name + ".tga")
                self.assertTrue(os.path.exists(copy), out)
                self.assertEqual(magick_rgba(copy), magick_rgba(os.path.join(base, "base/textures/nu", name + ".tga")),
                                 name)

    def test_images_the_dedicated_server_registers_and_uploads_none(self):
        if not shutil.which("convert"):
            self.skipTest("no ImageMagick")
        with ScratchFolder() as base, ScratchFolder() as home:
            make_base(base)
            result = run_as_user([support.ARGS.norvded, "+set", "fs_basepath", base, "+set", "image_writeTGA", "1",
                                  "+touch", "material", "textures/nu/wall", "+listImages", "unloaded", "+quit"],
                                 env=environment(home), timeout=240)
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            names = listed_names(out)
            self.assertEqual(names[:21], BUILT_INS, out)
            self.assertIn("textures/nu/wall", names)
            self.assertIn("textures/nu/glass", names)
            # Every image is still unloaded (a generated one not even typed), and nothing was
            # written.
            self.assertIn(":F<BAD TYPE:0>   0    0 dflt       rept    0k  _white\n", out)
            self.assertRegex(out, r" (\d+) images \(\1 total\)\n")
            self.assertNotIn("Got a window", out)
            self.assertFalse(os.path.exists(os.path.join(home, "data/norv06/base/dds")))


if __name__ == "__main__":
    support.main()
