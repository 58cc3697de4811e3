"""The console on the screen, as a new user meets it: the client started on a private Xvfb
prints notify lines at the top left of its window and, with com_showFPS, the frame rate at
the top right, as a capture of the X screen shows."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import programs_support as support
from programs_support import ScratchFolder, user_command


def brightest(image, geometry):
    """The brightest grey level (0..1) inside geometry ("WxH+X+Y") of the image."""
    out = subprocess.run(["convert", image, "-crop", geometry, "+repage", "-colorspace", "gray",
                          "-format", "%[fx:maxima]", "info:"], capture_output=True, text=True)
    return float(out.stdout.strip() or 0)


class ConsoleScreenTest(unittest.TestCase):
    def test_notify_lines_and_the_frame_rate_show(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb") or not shutil.which("import"):
            self.skipTest("no Xvfb or ImageMagick")
        with ScratchFolder() as home, tempfile.TemporaryDirectory() as shots:
            os.chmod(shots, 0o777)
            env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
                   "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
            client = user_command([support.ARGS.norv, "+set", "con_noPrint", "0", "+set", "con_notifyTime", "30",
                                   "+echo", "notify_marker_line", "+set", "com_showFPS", "1"], env=env, window=True)
            shot = os.path.join(shots, "screen.png")
            # The client runs until the capture is taken; its window is found by its size.
            script = ("%s >%s/log 2>&1 & pid=$!; sleep 12; xwininfo -root -tree >%s/tree; "
                      "import -window root %s; kill $pid; wait $pid; true" %
                      (" ".join("'%s'" % a for a in client), shots, shots, shot))
            subprocess.run([support.ARGS.with_xvfb, "bash", "-c", script], timeout=200)
            with open(os.path.join(shots, "log")) as f:
                log = f.read()
            self.assertTrue(os.path.exists(shot), log)
            with open(os.path.join(shots, "tree")) as f:
                tree = f.read()
            sizes = re.findall(r"(\d+)x(\d+)\+\d+\+\d+\s+\+(\d+)\+(\d+)", tree)
            windows = [tuple(map(int, s)) for s in sizes if s[0] == "1024" and s[1] == "768"]
            self.assertTrue(windows, tree)
            w, h, x, y = windows[0]
            # Notify lines: the top left; the frame rate: the top right; the middle stays dark.
            self.assertGreater(brightest(shot, "400x20+%d+%d" % (x, y)), 0.3, log)
            self.assertGreater(brightest(shot, "200x140+%d+%d" % (x + w - 200, y)), 0.9, log)
            self.assertLess(brightest(shot, "300x300+%d+%d" % (x + 300, y + 200)), 0.05, log)


if __name__ == "__main__":
    support.main()
