"""Menu controls as a new user tries them, on a private Xvfb: the client loads the shipped
main menu (guis/mainmenu.gui, through "touchGui") without a parser warning, and shows the
shipped check GUI guis/check/choice.gui with "testGUI"; the console key, then Right pressed
through the XTest extension step its focused choice from the narrow entry to the wide one,
which prints the choice's command and lights several times as many pixels of the
choice's rectangle."""

import os
import shutil
import subprocess
import tempfile
import unittest

import programs_support as support
from programs_support import ScratchFolder, user_command

# The touch draws a frame before the test GUI is up: the full-screen console of a client
# without map or menu, which keeps the keyboard until its key closes it. The second capture
# follows the choice's answer and a frame drawn past it.
PRESS_RIGHT = support.CONSOLE_GONE + """
xwininfo -root -tree >"$work/tree"
import -window root "$work/before.png"
keys grave Right
printed 1 "^testGui event returned"
settled
import -window root "$work/after.png"
"""

# The choice's rectangle in the 640 x 480 screen of guis/check/choice.gui.
CHOICE_RECT = (40, 200, 560, 80)
# The default window is 1024 x 768: 1.6 times the screen.
SCALE = 1.6


def lit_pixels(shot, x, y):
    """Pixels of the choice's rectangle brighter than half."""
    rx, ry, rw, rh = CHOICE_RECT
    geometry = "%dx%d+%d+%d" % (rw * SCALE, rh * SCALE, x + rx * SCALE, y + ry * SCALE)
    out = subprocess.run(["convert", shot, "-crop", geometry, "+repage", "-colorspace", "Gray", "-threshold", "50%",
                          "-format", "%[fx:mean*w*h]", "info:"], capture_output=True, text=True, check=True).stdout
    return float(out.strip())


class GuiChoiceProgramTest(unittest.TestCase):
    def test_right_steps_the_choice_and_the_main_menu_loads_cleanly(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb") or not shutil.which("convert"):
            self.skipTest("no Xvfb or ImageMagick")
        home = self.enterContext(ScratchFolder())
        work = self.enterContext(tempfile.TemporaryDirectory())
        os.chmod(work, 0o777)
        env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
               "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
        save = os.path.join(home, "save")
        os.makedirs(os.path.join(save, "base"))
        # The game data has no font: the made-up family of the GUI tests.
        subprocess.run(["python3", os.path.join(support.ARGS.source_root, "scripts", "make-test-font.py"),
                        os.path.join(save, "base")], check=True)
        for folder, _, names in os.walk(home):
            os.chmod(folder, 0o777)
            for name in names:
                os.chmod(os.path.join(folder, name), 0o666)
        client = user_command([support.ARGS.norv, "+set", "fs_savepath", save, "+touchGui", "guis/mainmenu.gui",
                               "+testGUI", "guis/check/choice.gui"], env=env, window=True)
        log = support.client_session(client, work, PRESS_RIGHT)
        before, after = os.path.join(work, "before.png"), os.path.join(work, "after.png")
        self.assertTrue(os.path.exists(after), log)
        windows = support.windows_of_size(os.path.join(work, "tree"), (1024, 768))
        self.assertTrue(windows, log)
        x, y = windows[0]

        self.assertNotIn("file guis/mainmenu.gui, line", log)
        # The console key's character reaches the choice too: it runs the action without a move.
        self.assertIn("testGui event returned: 'moved'", log)
        narrow, wide = lit_pixels(before, x, y), lit_pixels(after, x, y)
        self.assertGreater(narrow, 0, log)
        self.assertGreater(wide, 4 * narrow, (narrow, wide, log))


if __name__ == "__main__":
    support.main()
