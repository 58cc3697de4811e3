"""The "MakeMegaTexture" command from the command line of both programs: a base folder
holding "default.cfg" and a 256 x 384 Targa picture that ImageMagick wrote; the tiled file
and its preview appear below the user's save path."""

import os
import struct
import subprocess
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user


def make_base(root):
    os.makedirs(os.path.join(root, "base/megatextures"))
    subprocess.run(["convert", "-size", "256x384", "plasma:fractal", "-seed", "3", "-depth", "8", "-alpha", "off",
                    "-type", "TrueColor", os.path.join(root, "base/megatextures/ground.tga")], check=True)
    # Written last, so that the modes it sets cover the picture too.
    support.make_tree(root, dict({"base/default.cfg": "// defaults\n"}, **support.built_in_files()))


class MegaTextureProgramTest(unittest.TestCase):
    def test_both_programs_build_a_mega_texture(self):
        with ScratchFolder() as base:
            make_base(base)
            for program in (support.ARGS.norvded, support.ARGS.norv):
                with self.subTest(program=os.path.basename(program)), ScratchFolder() as home:
                    env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
                           "SDL_VIDEODRIVER": "dummy"}
                    result = run_as_user([program, "+set", "fs_basepath", base, "+set", "com_skipRenderer", "1",
                                          "+MakeMegaTexture", "ground", "+quit"], env=env, timeout=240)
                    out = result.stdout
                    self.assertEqual(result.returncode, 0, out + result.stderr)
                    self.assertIn("Writing 2 x 2 size 128 tiles to megaTextures/ground.mega.\n", out)
                    saved = os.path.join(home, "data/norv06/base/megatextures")
                    with open(os.path.join(saved, "ground.mega"), "rb") as f:
                        mega = f.read()
                    self.assertEqual(struct.unpack("<3i", mega[:12]), (128, 2, 2))
                    # Level 0 (4 tiles) and the 1 x 1 mip level after the unused first 64 KiB.
                    self.assertEqual(len(mega), (1 + 4 + 1) * 65536)
                    self.assertTrue(os.path.exists(os.path.join(saved, "ground_preview.tga")))


if __name__ == "__main__":
    support.main()
