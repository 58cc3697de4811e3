"""The model commands from the command line, as a new user tries them: both programs list
the built-in models, print the default cube, touch a model file that is not there and ask
for the usage of printModel."""

import os
import re
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user

COMMANDS = ["+listModels", "+printModel", "_DEFAULT", "+touchModel", "models/none.ase", "+printModel", "+quit"]

# In this order, each a whole line of the output.
LINES = [
    " mem   srf verts tris",
    "bounds: (-8.000000 -8.000000 -8.000000) to (8.000000 8.000000 8.000000)",
    " 0:    24    12 _default (smoothed)",
    "touchModel models/none.ase",
    "WARNING: Couldn't load model: 'models/none.ase'",
    "...not found",
    "usage: printModel <modelName>",
]


class ModelCommandsTest(unittest.TestCase):
    def test_models_are_listed_printed_and_touched(self):
        with ScratchFolder() as base:
            support.make_tree(base, dict({"base/default.cfg": "// defaults\n"}, **support.built_in_files()))
            for program in (support.ARGS.norvded, support.ARGS.norv):
                with self.subTest(program=os.path.basename(program)), ScratchFolder() as home:
                    env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
                           "SDL_VIDEODRIVER": "dummy"}
                    result = run_as_user([program, "+set", "fs_basepath", base] + COMMANDS, env=env, timeout=240)
                    out = result.stdout
                    self.assertEqual(result.returncode, 0, out + result.stderr)
                    lines = out.splitlines()
                    at = 0
                    for line in LINES:
                        self.assertIn(line, lines[at:], out)
                        at = lines.index(line, at) + 1
                    # The default cube: a closed hull of one surface, 24 vertices, 12 triangles.
                    self.assertRegex(out, r"(?m)^C +\d+k   1   24   12 _DEFAULT \(DEFAULTED\)$")
                    self.assertRegex(out, r"(?m)^C +0k   0    0    0 _BEAM \(DM_CONTINUOUS\) \(EMPTY BOUNDS\)$")
                    self.assertRegex(out, r"(?m)^C +0k   0    0    0 _SPRITE \(DM_CONTINUOUS\) \(EMPTY BOUNDS\)$")
                    self.assertIn("\n3 loaded models\n", out)


if __name__ == "__main__":
    support.main()
