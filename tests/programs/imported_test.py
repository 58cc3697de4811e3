"""Imported models as a new user tries them: the dedicated server prints an ASE model and a
height field and touches two MD3 files it cannot use, all written by the fixture script; the
height field's grey picture, read back with ImageMagick, holds the levels the reference
works out from the samples."""

import os
import subprocess
import sys
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user

COMMANDS = ["+printModel", "models/test/quad.ase", "+printModel", "models/test/hf.flt",
            "+touchModel", "models/test/old.md3", "+touchModel", "models/test/empty.md3", "+quit"]

# In this order, each a whole line of the output.
LINES = [
    "Unknown token '*LIGHTOBJECT'",
    "models/test/quad.ase",
    "Static model.",
    "bounds: (0.000000 0.000000 0.000000) to (32.000000 16.000000 4.000000)",
    " 0:     4     2 _default (smoothed)",
    "models/test/hf.flt",
    "Static model.",
    " 0:    16    18 _default",
    "touchModel models/test/old.md3",
    "WARNING: InitFromFile: models/test/old.md3 has wrong version (14 should be 15)",
    "touchModel models/test/empty.md3",
    "WARNING: InitFromFile: models/test/empty.md3 has no frames",
]


def reference_greys(path):
    out = subprocess.run(["/usr/bin/python3", os.path.join(support.ARGS.source_root, "tests", "renderer",
                                                           "imported_model_oracle.py"), "flt", path],
                         capture_output=True, text=True, check=True).stdout
    return [int(g) for g in out.splitlines()[1].split()[1:]]


class ImportedModelsTest(unittest.TestCase):
    def test_the_server_prints_imported_models(self):
        with ScratchFolder() as base, ScratchFolder() as save, ScratchFolder() as home:
            support.make_tree(base, dict({"base/default.cfg": "// defaults\n"}, **support.built_in_files()))
            subprocess.run([sys.executable, os.path.join(support.ARGS.source_root, "scripts", "make-test-models.py"),
                            os.path.join(base, "base")], check=True)
            support.make_tree(base, {})
            env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config"}
            result = run_as_user([support.ARGS.norvded, "+set", "fs_basepath", base, "+set", "fs_savepath", save]
                                 + COMMANDS, env=env, timeout=240)
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            lines = out.splitlines()
            at = 0
            for line in LINES:
                self.assertIn(line, lines[at:], out)
                at = lines.index(line, at) + 1

            picture = os.path.join(save, "base", "models", "test", "hf.tga")
            self.assertTrue(os.path.exists(picture), out)
            size = subprocess.run(["identify", "-format", "%w %h", picture], capture_output=True, text=True,
                                  check=True).stdout
            self.assertEqual(size, "6 6")
            rgba = subprocess.run(["/usr/bin/convert", picture, "-depth", "8", "rgba:-"], capture_output=True,
                                  check=True).stdout
            greys = reference_greys(os.path.join(base, "base", "models", "test", "hf.flt"))
            self.assertEqual(len(rgba), 6 * 6 * 4)
            for i, grey in enumerate(greys):
                self.assertEqual(tuple(rgba[i * 4:i * 4 + 4]), (grey, grey, grey, 255), i)


if __name__ == "__main__":
    support.main()
