"""Windows drawn as a new user sees them, on a private Xvfb: nested filled windows with
borders shown with "testGUI" in a 640 x 480 window match a picture this script paints from
the file's own rect, backcolor, bordersize and bordercolor lines (ImageMagick compares
them); and the shipped check GUI guis/check/paint.gui, in the default 1024 x 768 window,
shows its panel, framed window, text and button where their rectangles say, and Return on
the button repaints the panel and prints the button's command."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import programs_support as support
from programs_support import ScratchFolder, make_tree, user_command

# Every child lies inside its parent's client area, so nothing is clipped.
NESTED_GUI = """windowDef Desktop {
	rect 0, 0, 640, 480
	backcolor 0, 0, 0, 1
	nocursor 1
	windowDef Outer {
		rect 40, 30, 400, 300
		backcolor 0.2, 0.4, 0.8, 1
		bordersize 4
		bordercolor 1, 1, 1, 1
		windowDef Middle {
			rect 20, 20, 250, 180
			backcolor 0.8, 0.2, 0.2, 1
			bordersize 2
			bordercolor 1, 1, 0, 1
			windowDef Inner {
				rect 30, 40, 100, 60
				backcolor 0.1, 0.9, 0.3, 1
				bordersize 3
				bordercolor 0, 0, 0, 1
			}
		}
	}
	windowDef Side {
		rect 470, 300, 150, 160
		backcolor 1, 0.5, 0, 1
		bordersize 1
		bordercolor 0.5, 0, 1, 1
	}
}
"""

def read_windows(text):
    """The windows of a .gui text as (depth, rect, backcolor, bordersize, bordercolor), in file
    order, read line by line without the engine's parser."""
    windows, depth, stack = [], 0, []
    for line in text.splitlines():
        words = line.replace(",", " ").split()
        if not words:
            continue
        if words[0] == "windowDef":
            win = {"depth": depth, "rect": (0, 0, 0, 0), "back": (0, 0, 0, 0), "border": 0, "bordercolor": (0, 0, 0, 0)}
            windows.append(win)
            stack.append(win)
            depth += 1
        elif words[0] == "}":
            depth -= 1
            stack.pop()
        elif words[0] == "rect":
            stack[-1]["rect"] = tuple(float(v) for v in words[1:5])
        elif words[0] == "backcolor":
            stack[-1]["back"] = tuple(float(v) for v in words[1:5])
        elif words[0] == "bordersize":
            stack[-1]["border"] = float(words[1])
        elif words[0] == "bordercolor":
            stack[-1]["bordercolor"] = tuple(float(v) for v in words[1:5])
    return windows


def paint_reference(windows, width, height, path):
    """A PPM of the windows drawn as the engine draws them: each window's background over its
    rectangle, then its border inside the rectangle, then its children at its client origin."""
    pixels = bytearray(width * height * 3)

    def fill(x, y, w, h, color):
        rgb = bytes(int(round(c * 255)) for c in color[:3])
        for row in range(max(0, int(y)), min(height, int(y + h))):
            for col in range(max(0, int(x)), min(width, int(x + w))):
                pixels[(row * width + col) * 3:(row * width + col) * 3 + 3] = rgb

    origins = []
    for win in windows:
        del origins[win["depth"]:]
        ox, oy = origins[-1] if origins else (0, 0)
        x, y, w, h = win["rect"]
        x, y = x + ox, y + oy
        if win["back"][3] > 0:
            fill(x, y, w, h, win["back"])
        b = win["border"]
        if b > 0 and win["bordercolor"][3] > 0:
            for strip in ((x, y, w, b), (x, y + h - b, w, b), (x, y, b, h), (x + w - b, y, b, h)):
                fill(*strip, win["bordercolor"])
        origins.append((x + b, y + b))
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (width, height) + bytes(pixels))


def colour_at(shot, x, y):
    out = subprocess.run(["convert", shot, "-crop", "1x1+%d+%d" % (x, y), "-depth", "8", "txt:-"],
                         capture_output=True, text=True).stdout
    found = re.search(r"\((\d+),(\d+),(\d+)", out.splitlines()[-1])
    return tuple(int(v) for v in found.groups())


class GuiWindowsProgramTest(unittest.TestCase):
    def setUp(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb") or not shutil.which("compare"):
            self.skipTest("no Xvfb or ImageMagick")

    def run_gui(self, args, gui_name=None, gui_text=None, press_return=False, size=(1024, 768), files=None):
        """Shows the GUI and captures the screen (twice around Return when asked); returns
        the captures, the client window's position and the log. files: more files below
        fs_savepath's base folder."""
        home = self.enterContext(ScratchFolder())
        work = self.enterContext(tempfile.TemporaryDirectory())
        os.chmod(work, 0o777)
        env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
               "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
        save = os.path.join(home, "save")
        os.makedirs(os.path.join(save, "base", "guis", "check"))
        # The game data has no font: the made-up family of the GUI tests.
        subprocess.run(["python3", os.path.join(support.ARGS.source_root, "scripts", "make-test-font.py"),
                        os.path.join(save, "base")], check=True)
        tree = {os.path.join("save", "base", gui_name): gui_text} if gui_text is not None else {}
        tree.update({os.path.join("save", "base", name): text for name, text in (files or {}).items()})
        make_tree(home, tree, 0o666, 0o777)
        client = user_command([support.ARGS.norv, "+set", "fs_savepath", save] + args, env=env, window=True)
        before, after = os.path.join(work, "before.png"), os.path.join(work, "after.png")
        # After Return, its answer and a frame drawn past it.
        second = ("keys Return\nprinted 1 \"^testGui event returned\"\nsettled\nimport -window root %s\n" % after
                  if press_return else "")
        log = support.client_session(client, work, support.CONSOLE_GONE + "xwininfo -root -tree >%s/tree\n"
                                     "import -window root %s\n%s" % (work, before, second), timeout=200)
        self.assertTrue(os.path.exists(before), log)
        windows = support.windows_of_size(os.path.join(work, "tree"), size)
        self.assertTrue(windows, log)
        return before, after, windows[0], log, work

    def test_nested_windows_match_the_painted_rectangles(self):
        before, _, (x, y), log, work = self.run_gui(
            ["+set", "r_mode", "-1", "+set", "r_customWidth", "640", "+set", "r_customHeight", "480",
             "+testGUI", "guis/check/nested.gui"], "guis/check/nested.gui", NESTED_GUI, size=(640, 480))
        reference = os.path.join(work, "reference.ppm")
        paint_reference(read_windows(NESTED_GUI), 640, 480, reference)
        shot = os.path.join(work, "window.png")
        subprocess.run(["convert", before, "-crop", "640x480+%d+%d" % (x, y), "+repage", shot], check=True)
        diff = subprocess.run(["compare", "-metric", "AE", "-fuzz", "1%", shot, reference,
                               os.path.join(work, "diff.png")], capture_output=True, text=True)
        self.assertEqual(diff.stderr.strip(), "0", log)

    def test_new_user_sees_the_check_gui_and_repaints_it_with_return(self):
        before, after, (x, y), log, _ = self.run_gui(["+testGUI", "guis/check/paint.gui"], press_return=True)
        # Rectangles of the file in the 640 x 480 screen, sampled at their centres in the
        # 1024 x 768 window (1.6 times as large).
        def at(shot, px, py):
            return colour_at(shot, x + int(px * 1.6), y + int(py * 1.6))

        def near(got, want):
            return all(abs(g - w) <= 8 for g, w in zip(got, want))

        self.assertTrue(near(at(before, 140, 115), (255, 0, 0)), (at(before, 140, 115), log))
        self.assertTrue(near(at(before, 450, 115), (0, 0, 255)), at(before, 450, 115))
        self.assertTrue(near(at(before, 322, 42), (255, 255, 0)), at(before, 322, 42))
        self.assertTrue(near(at(before, 480, 360), (0, 255, 0)), at(before, 480, 360))
        # The text lights some of its rectangle, white.
        crop = subprocess.run(["convert", before, "-crop", "%dx%d+%d+%d" % (300 * 1.6, 60 * 1.6, x + 40 * 1.6,
                                                                           y + 240 * 1.6),
                               "-format", "%[fx:maxima.r] %[fx:maxima.g] %[fx:maxima.b]", "info:"],
                              capture_output=True, text=True).stdout.split()
        self.assertEqual([round(float(v), 1) for v in crop], [1.0, 1.0, 1.0], crop)
        self.assertTrue(near(at(after, 140, 115), (204, 204, 204)), (at(after, 140, 115), log))
        self.assertIn("testGui event returned: 'painted'", log)


if __name__ == "__main__":
    support.main()
