"""Screenshots as a new user takes them: the client, under its own Xvfb in a 320 x 240
window, takes a shot of the screen, is given too many screenshot arguments, an environment
shot without a view, a benchmark without a view and touchGui without a name, and quits; the
shot is a 320 x 240 Targa picture that ImageMagick reads."""

import os
import shutil
import subprocess
import unittest

import programs_support as support
from programs_support import ScratchFolder, make_tree, user_command


def environment(home):
    return {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config"}


def found(root, name):
    for folder, _, files in os.walk(root):
        if name in files:
            return os.path.join(folder, name)
    return None


class ShotsProgramTest(unittest.TestCase):
    def test_shots_new_user_takes_a_screenshot_and_reads_the_usages(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb") or not shutil.which("identify"):
            self.skipTest("no Xvfb or ImageMagick")
        with ScratchFolder() as base, ScratchFolder() as home:
            make_tree(base, dict({"base/default.cfg": "// defaults\n"}, **support.built_in_files()))
            env = environment(home)
            # The GL driver's own allocations are not ours to answer for.
            env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1"
            cmd = [support.ARGS.with_xvfb] + user_command(
                [support.ARGS.norv, "+set", "fs_basepath", base, "+set", "r_mode", "-1", "+set", "r_customWidth",
                 "320", "+set", "r_customHeight", "240", "+screenshot", "+screenshot", "1", "2", "3", "4",
                 "+envshot", "+benchmark", "+touchGui", "+quit"], env=env, window=True)
            result = subprocess.run(cmd, capture_output=True, text=True, timeout=240)
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            self.assertIn("Wrote screenshots/shot00001.tga\n", out)
            self.assertIn("usage: screenshot\n       screenshot <filename>\n       screenshot <width> <height>\n"
                          "       screenshot <width> <height> <blends>\n", out)
            self.assertIn("USAGE: envshot <basename> [size] [blends]\n", out)
            self.assertIn("No primaryView for benchmarking\n", out)
            self.assertIn("USAGE: touchGui <guiName>\n", out)
            shot = found(home, "shot00001.tga")
            self.assertIsNotNone(shot, out)
            info = subprocess.run(["identify", "-format", "%m %w %h", shot], capture_output=True, text=True)
            self.assertEqual(info.stdout, "TGA 320 240", info.stderr)


if __name__ == "__main__":
    support.main()
