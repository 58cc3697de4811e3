"""The programs read the declarations of the base folder and of a mod at start-up (the
engine's folders and our game module's) and list and print them from the command line."""

import os
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user

FILES = {
    "base/default.cfg": "// defaults\n",
    "base/materials/walls.mtr": "textures/base/wall\n{\n\t{ map a.tga }\n}\nmaterial textures/base/floor { }\n",
    "base/def/items.def": "entityDef item_box\n{\n\t\"model\"\t\"models/box.lwo\"\n}\n",
    "base/fx/smoke.fx": "fx fx/smoke { { sound sound/puff } }\n",
    "mymod/materials/mod.mtr": "textures/mod/sky { { } }\n",
}


def make_base(root):
    support.make_tree(root, dict(FILES, **support.built_in_files()))


def run(program, base, *commands):
    with ScratchFolder() as home:
        env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config", "SDL_VIDEODRIVER": "dummy"}
        return run_as_user([program, "+set", "fs_basepath", base, "+set", "com_skipRenderer", "1"] + list(commands),
                           env=env, timeout=240)


class DeclarationProgramTest(unittest.TestCase):
    def test_base_and_mod_declarations_are_listed_and_printed(self):
        with ScratchFolder() as base:
            make_base(base)
            for program in (support.ARGS.norvded, support.ARGS.norv):
                with self.subTest(program=os.path.basename(program)):
                    result = run(program, base, "+set", "fs_game", "mymod", "+listMaterials", "all",
                                 "+printEntityDef", "item_box", "+listFX", "all", "+quit")
                    out = result.stdout
                    self.assertEqual(result.returncode, 0, out + result.stderr)
                    self.assertIn("----- Initializing Decls -----\n", out)
                    for name in ("textures/base/wall", "textures/base/floor", "textures/mod/sky"):
                        self.assertRegex(out, r"\n  +\d+: %s\n" % name)
                    self.assertRegex(out, r"\n\d+ of \d+ material\n")
                    self.assertIn("entityDef item_box:\nsource: def/items.def:1\n----------\n"
                                  "entityDef item_box\n{\n\t\"model\"\t\"models/box.lwo\"\n}\n----------\n"
                                  "Unparsed.\nNever referenced.\n", out)
                    self.assertIn("   0: fx/smoke\n", out)


if __name__ == "__main__":
    support.main()
