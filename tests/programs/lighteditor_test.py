"""The light editor as a new user meets it: the client, under its own Xvfb, compiles and starts
the shipped light room, "editLights" lets the player shoot the light in front of the start, the
editor's window opens where imgui.ini places it, typing 0 into the colour's green and blue turns
the lit floor red, and "Save to .map" writes the new colour into the map with every other entity
as it was."""

import os
import re
import shutil
import subprocess
import sys
import unittest

import programs_support as support
from programs_support import ScratchFolder, differing, user_command

WIDTH, HEIGHT = 1024, 768
# The editor's place on the screen, away from the floor under the light.
LAYOUT = "[Window][###LightEditor]\nPos=0,0\nSize=393,416\nCollapsed=0\n\n"
# Points inside the editor's window (found on its screenshot at imgui_scale 1): the colour's
# green and blue fields, and "Save to .map".
GREEN_FIELD = (126, 246)
BLUE_FIELD = (196, 246)
SAVE_BUTTON = (68, 396)
# A part of the lit floor the window leaves free.
FLOOR = (560, 600, 900, 760)


def pixels(path):
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return data


def mean_colour(path, box):
    x0, y0, x1, y1 = box
    data = pixels(path)
    sums = [0, 0, 0]
    n = 0
    for y in range(y0, y1):
        row = y * WIDTH * 3
        for x in range(x0, x1):
            i = row + x * 3
            for c in range(3):
                sums[c] += data[i + c]
            n += 1
    return [s / n for s in sums]


def entities(text):
    """The map's entities as lists of their key/value lines, primitives left out."""
    found = []
    depth = 0
    current = None
    for line in text.splitlines():
        s = line.strip()
        if s == "{":
            depth += 1
            if depth == 1:
                current = []
        elif s == "}":
            depth -= 1
            if depth == 0:
                found.append(current)
        elif depth == 1 and s.startswith('"'):
            current.append(s)
    return found


class LightEditorProgramTest(unittest.TestCase):
    def test_a_shot_light_opens_changes_live_and_saves_into_the_map(self):
        for tool in ("Xvfb", "xdotool", "import", "compare", "convert"):
            if not shutil.which(tool) or not support.ARGS.with_xvfb:
                self.skipTest("no " + tool)
        driver = os.path.join(support.ARGS.source_root, "tests", "programs", "menu_keys_driver.py")
        with ScratchFolder() as home:
            save = os.path.join(home, "save")
            os.makedirs(save)
            os.chmod(save, 0o777)
            with open(os.path.join(save, "imgui.ini"), "w") as f:
                f.write(LAYOUT)
            os.chmod(os.path.join(save, "imgui.ini"), 0o666)
            shots = {name: os.path.join(home, name + ".png") for name in ("before", "open", "red")}
            steps = ["wait:1:lightroom-ready", "pause:6", "shot:" + shots["before"],
                     "click:%d:%d" % (WIDTH // 2, HEIGHT // 2), "pause:2", "shot:" + shots["open"],
                     # Control and a click make a field take typed text.
                     "ctrlclick:%d:%d" % GREEN_FIELD, "pause:0.5", "type:0", "key:Return", "pause:1",
                     "ctrlclick:%d:%d" % BLUE_FIELD, "pause:0.5", "type:0", "key:Return", "pause:2",
                     "shot:" + shots["red"], "click:%d:%d" % SAVE_BUTTON, "pause:2", "key:F7"]
            cmd = user_command(
                [support.ARGS.norv, "+set", "fs_savepath", save, "+set", "fs_configpath", save, "+set", "imgui_scale",
                 "1", "+set", "in_useGamepad", "0", "+set", "sensitivity", "0", "+bind", "F7", "quit", "+dmap", "lightroom", "+devmap",
                 "lightroom", "+wait", "30", "+editLights", "+echo", "lightroom-ready"],
                env={"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
                     "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}, window=True)
            run = subprocess.run([support.ARGS.with_xvfb, sys.executable, driver, ",".join(steps), "--"] + cmd,
                                 capture_output=True, text=True, timeout=280)
            out = run.stdout + run.stderr
            self.assertEqual(run.returncode, 0, out)
            self.assertNotIn("menu_keys_driver:", out)
            kept = os.environ.get("NORV_KEEP_SHOTS")
            if kept:
                with open(os.path.join(kept, "out.txt"), "w") as f:
                    f.write(out)
                for path in shots.values():
                    if os.path.exists(path):
                        shutil.copy(path, kept)
            for path in shots.values():
                self.assertTrue(os.path.exists(path), out)
            # The window over the game.
            self.assertGreater(differing(shots["before"], shots["open"]), 20000, out)
            # The floor under the light turned red: green and blue fell, red held.
            before = mean_colour(shots["open"], FLOOR)
            after = mean_colour(shots["red"], FLOOR)
            self.assertLess(after[1], before[1] * 0.5, (before, after))
            self.assertLess(after[2], before[2] * 0.5, (before, after))
            self.assertGreater(after[0], before[0] * 0.8, (before, after))

            with open(os.path.join(support.ARGS.source_root, "base", "maps", "lightroom.map")) as f:
                shipped = entities(f.read())
            saved_path = os.path.join(save, "base", "maps", "lightroom.map")
            self.assertTrue(os.path.exists(saved_path), out)
            if kept:
                shutil.copy(saved_path, kept)
            with open(saved_path) as f:
                saved = entities(f.read())
            self.assertEqual(len(saved), len(shipped))
            for old, new in zip(shipped, saved):
                if '"name" "light_1"' in old:
                    colour = [line for line in new if line.startswith('"_color"')]
                    self.assertEqual(len(colour), 1, new)
                    r, g, b = (float(v) for v in re.findall(r"[-\d.]+", colour[0]))
                    self.assertGreater(r, 0.9)
                    self.assertLess(g, 0.05)
                    self.assertLess(b, 0.05)
                else:
                    self.assertEqual(new, old)


if __name__ == "__main__":
    support.main()
