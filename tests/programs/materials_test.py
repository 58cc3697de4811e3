"""Materials from the command line, as a new user tries them: a base folder holding
"default.cfg" and "materials/x.mtr"; both programs touch, print and list the materials."""

import os
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user

FILES = {
    "base/default.cfg": "// defaults\n",
    "base/materials/x.mtr": "textures/x/sub\n{\n\t{\n\t\tmap a.tga\n\t\trgb 1 - 2 - 3\n"
                            "\t\talpha parm0 * 1 + time * 0\n\t}\n}\n"
                            "textures/x/bad { frob { map a } }\n",
}


def make_base(root):
    support.make_tree(root, dict(FILES, **support.built_in_files()))


class MaterialProgramTest(unittest.TestCase):
    def test_materials_are_touched_printed_and_listed(self):
        with ScratchFolder() as base:
            make_base(base)
            for program in (support.ARGS.norvded, support.ARGS.norv):
                with self.subTest(program=os.path.basename(program)), ScratchFolder() as home:
                    env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
                           "SDL_VIDEODRIVER": "dummy"}
                    result = run_as_user([program, "+set", "fs_basepath", base, "+set", "com_skipRenderer", "1",
                                          "+touch", "material", "textures/x/sub", "+printMaterial", "textures/x/sub",
                                          "+touch", "material", "textures/x/bad", "+printMaterial", "textures/x/bad",
                                          "+listMaterials", "+quit"], env=env, timeout=240)
                    out = result.stdout
                    self.assertEqual(result.returncode, 0, out + result.stderr)
                    # Right grouping: 1 - (2 - 3); the alpha folds to parm0 with no operation.
                    self.assertIn("Parsed.\n", out)
                    self.assertIn("register 22: 1.000000\nregister 23: 2.000000\nregister 24: 3.000000\n", out)
                    self.assertIn("\n25 = 23 OP_TYPE_SUBTRACT 24\n26 = 22 OP_TYPE_SUBTRACT 25\n", out)
                    self.assertNotIn("OP_TYPE_ADD", out)
                    self.assertNotIn("OP_TYPE_MULTIPLY", out)
                    self.assertIn("WARNING: unknown general material parameter 'frob' in 'textures/x/bad'", out)
                    self.assertIn("<DEFAULTED>\n", out)
                    self.assertRegex(out, r"\n!    \d+: textures/x/sub\n")
                    self.assertRegex(out, r"\n!D   \d+: textures/x/bad\n")
                    self.assertRegex(out, r"\n\d+ of \d+ material\n")


if __name__ == "__main__":
    support.main()
