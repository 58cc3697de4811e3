"""Skeletal meshes as a new user meets them: the dedicated server prints and lists the
script's arm, then asks for a file of the wrong version, whose refusal names the file and
line while the program goes on to its second listing."""

import os
import subprocess
import sys
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user

COMMANDS = ["+printModel", "models/test/arm.md5mesh", "+listModels",
            "+printModel", "models/test/bad_version.md5mesh", "+listModels", "+quit"]


class MD5Test(unittest.TestCase):
    def test_arm_is_printed_listed_and_a_bad_version_refused(self):
        with ScratchFolder() as base, ScratchFolder() as home:
            support.make_tree(base, dict({"base/default.cfg": "// defaults\n"}, **support.built_in_files()))
            script = os.path.join(support.ARGS.source_root, "scripts", "make-test-md5.py")
            for extra in ([], ["--bad", "version"]):
                subprocess.run([sys.executable, script, os.path.join(base, "base")] + extra, check=True)
            os.chmod(base, 0o755)
            for root, dirs, _ in os.walk(base):
                for d in dirs:
                    os.chmod(os.path.join(root, d), 0o755)
            env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config"}
            result = run_as_user([support.ARGS.norvded, "+set", "fs_basepath", base] + COMMANDS, env=env,
                                 timeout=240)
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            lines = out.splitlines()
            at = 0
            for line in ["models/test/arm.md5mesh", "Dynamic model.", "    verts  tris weights material",
                         " 0:    12    16      24 models/test/arm_upper",
                         " 1:    12    16      24 models/test/arm_lower",
                         "  24 verts.", "  32 tris.", "  48 weights.", "   3 joints."]:
                self.assertIn(line, lines[at:], out)
                at = lines.index(line, at) + 1
            listings = [i for i, line in enumerate(lines) if line == " mem   srf verts tris"]
            self.assertEqual(len(listings), 4, out)
            self.assertRegex(out, r"(?m)^ +\d+k   2   24   32 models/test/arm\.md5mesh\(MD5\)$")
            self.assertRegex(out, r"file \S*models/test/bad_version\.md5mesh, line 1: "
                                  r"Invalid version 11\.  Should be version 10")
            # The refusal comes between the two listings, and the program goes on to the second.
            refusal = [i for i, line in enumerate(lines) if "Invalid version 11" in line]
            self.assertEqual(len(refusal), 1, out)
            self.assertTrue(listings[1] < refusal[0] < listings[2], out)
            arm = [i for i, line in enumerate(lines) if line.endswith("models/test/arm.md5mesh(MD5)")]
            self.assertEqual(len(arm), 2, out)
            self.assertGreater(arm[1], listings[2], out)

if __name__ == "__main__":
    support.main()
