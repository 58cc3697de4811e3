"""The console on the screen, as a new user meets it: the client started on a private Xvfb
prints notify lines at the top left of its window and, with com_showFPS, the frame rate at
the top right; the console key (pressed through the XTest extension) slides the console
down with its dark background, cyan edge, version text and input line. Each is checked on
a capture of the X screen. A start-up command other than "set" keeps the main menu shut,
and without a map and a menu the console fills the screen: "disconnect" opens the menu (a
file of the test's own below the save path, invisible until the GUIs draw; opening it closes
the console and its notify lines), over which the console shows in its normal form."""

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


def channel_maxima(image, geometry):
    """The largest red, green and blue (0..1) inside geometry of the image."""
    out = subprocess.run(["convert", image, "-crop", geometry, "+repage", "-format",
                          "%[fx:maxima.r] %[fx:maxima.g] %[fx:maxima.b]", "info:"], capture_output=True, text=True)
    return [float(v) for v in out.stdout.split()]


class ConsoleScreenTest(unittest.TestCase):
    def capture(self, args, press_console_key=False, frames=3):
        """The client run with args until a capture of the screen is taken, some frames
        after it is ready; returns the capture's path, the window's geometry (w, h, x, y) and
        the client's output."""
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb") or not shutil.which("import"):
            self.skipTest("no Xvfb or ImageMagick")
        home = self.enterContext(ScratchFolder())
        shots = self.enterContext(tempfile.TemporaryDirectory())
        os.chmod(shots, 0o777)
        env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
               "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
        # A main menu that draws nothing, below the save path: "disconnect" has one to open.
        save = os.path.join(home, "save")
        os.makedirs(os.path.join(save, "base", "guis"))
        with open(os.path.join(save, "base", "guis", "mainmenu.gui"), "w") as f:
            f.write("windowDef Desktop {\n\tmenugui 1\n\trect 0, 0, 640, 480\n}\n")
        for folder, _, names in os.walk(home):
            os.chmod(folder, 0o777)
            for name in names:
                os.chmod(os.path.join(folder, name), 0o666)
        client = user_command([support.ARGS.norv, "+set", "fs_savepath", save] + args, env=env, window=True)
        shot = os.path.join(shots, "screen.png")
        # The console key (left of "1"); the slide runs on the clock, not on frames.
        key = "keys grave\nsleep 3\n" if press_console_key else ""
        # The window is found by its size in the window tree.
        log = support.client_session(client, shots, support.CONSOLE_GONE + "settled %d\n%sxwininfo -root -tree "
                                     ">%s/tree\nimport -window root %s\n" % (frames, key, shots, shot), timeout=200)
        self.assertTrue(os.path.exists(shot), log)
        with open(os.path.join(shots, "tree")) as f:
            tree = f.read()
        sizes = re.findall(r"(\d+)x(\d+)\+\d+\+\d+\s+\+(\d+)\+(\d+)", tree)
        windows = [tuple(map(int, s)) for s in sizes if s[0] == "1024" and s[1] == "768"]
        self.assertTrue(windows, tree)
        return shot, windows[0], log

    def test_notify_lines_and_the_frame_rate_show(self):
        # The frame rate shows once six frames have been timed.
        shot, (w, h, x, y), log = self.capture(["+set", "con_noPrint", "0", "+set", "con_notifyTime", "30",
                                                "+disconnect", "+echo", "notify_marker_line",
                                                "+set", "com_showFPS", "1"], frames=8)
        # Notify lines: the top left; the frame rate: the top right; the middle stays dark.
        self.assertGreater(brightest(shot, "400x20+%d+%d" % (x, y)), 0.3, log)
        self.assertGreater(brightest(shot, "200x140+%d+%d" % (x + w - 200, y)), 0.9, log)
        self.assertLess(brightest(shot, "300x300+%d+%d" % (x + 300, y + 200)), 0.05, log)

    def test_the_console_key_slides_the_console_down(self):
        shot, (w, h, x, y), log = self.capture(["+disconnect", "+echo", "console_marker_line"],
                                             press_console_key=True)
        # Half the screen: a dark blue sheet, its cyan edge, the version text above the edge
        # at the right, the printed lines and the input line at the left; black below.
        r, g, b = channel_maxima(shot, "100x40+%d+%d" % (x + w - 120, y + 180))
        self.assertTrue(0.01 < r < 0.2 and b > r, (r, g, b, log))
        r, g, b = channel_maxima(shot, "%dx8+%d+%d" % (w, x, y + h // 2 - 6))
        self.assertTrue(r < 0.2 and g > 0.9 and b > 0.9, (r, g, b))
        self.assertGreater(brightest(shot, "500x30+%d+%d" % (x + w - 520, y + h // 2 - 42)), 0.4)
        self.assertGreater(brightest(shot, "120x30+%d+%d" % (x, y + h // 2 - 50)), 0.4)  # "]"
        self.assertLess(brightest(shot, "%dx200+%d+%d" % (w, x, y + h - 210)), 0.05)

if __name__ == "__main__":
    support.main()
