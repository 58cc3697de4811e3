"""Dear ImGui as a new user meets it: the client, under its own Xvfb, starts ImGui, binds F10
to the settings menu, shows the menu's window over the game in the engine's own theme when
telvo3Settings is given, closes it again, and on quitting stops ImGui and leaves the window
layout in the configuration folder. The dedicated server starts no ImGui and says so."""

import os
import shutil
import subprocess
import sys
import unittest

import programs_support as support
from programs_support import ScratchFolder, make_box_room, run_as_user

# The theme's window background, (0.14, 0.14, 0.16) in 8 bits.
WINDOW_BG = (36, 36, 41)
# The theme's background of the tabs' child regions, (0.16, 0.16, 0.18), which the key-binding
# tab shown at opening fills around its tables.
CHILD_BG = (41, 41, 46)


def share_near(path, colour, tolerance=3):
    """The share of the picture's pixels within the tolerance of the colour, read by ImageMagick."""
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    pixels = len(data) // 3
    near = 0
    r0, g0, b0 = colour
    for i in range(0, pixels * 3, 3):
        if abs(data[i] - r0) <= tolerance and abs(data[i + 1] - g0) <= tolerance and abs(data[i + 2] - b0) <= tolerance:
            near += 1
    return near / pixels


def found(root, name):
    for folder, _, files in os.walk(root):
        if name in files:
            return os.path.join(folder, name)
    return None


class ImGuiProgramTest(unittest.TestCase):
    def test_the_settings_menu_opens_over_the_game_and_imgui_stops_at_quit(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb") or not shutil.which("convert"):
            self.skipTest("no Xvfb or ImageMagick")
        with ScratchFolder() as home:
            save = os.path.join(home, "save")
            env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config"}
            cmd = [support.ARGS.with_xvfb] + support.user_command(
                [support.ARGS.norv, "+set", "fs_savepath", save, "+wait", "30", "+screenshot", "+telvo3Settings",
                 "+bind", "F10", "+wait", "60", "+screenshot", "+telvo3Settings", "+wait", "30", "+quit"],
                env=env, window=True)
            run = subprocess.run(cmd, capture_output=True, text=True, timeout=240,
                                 env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
            out = run.stdout + run.stderr
            self.assertEqual(run.returncode, 0, out)
            self.assertIn("Initializing ImGui\n", out)
            self.assertIn('"F10" = "telvo3Settings"', out)
            self.assertIn("Shutting down ImGui\n", out)
            self.assertLess(out.index("Initializing ImGui"), out.index("Shutting down ImGui"))
            shots = os.path.join(save, "base", "screenshots")
            before, during = (os.path.join(shots, "shot%05d.tga" % n) for n in (1, 2))
            self.assertTrue(os.path.exists(before) and os.path.exists(during), out)
            self.assertLess(share_near(before, WINDOW_BG), 0.01)
            self.assertGreaterEqual(share_near(during, WINDOW_BG) + share_near(during, CHILD_BG), 0.05)
            layout = found(os.path.join(home, "config"), "imgui.ini")
            self.assertIsNotNone(layout, out)
            with open(layout) as f:
                self.assertIn("[Window][Advance Settings Menu]", f.read())

    def test_the_menu_pauses_the_game_while_it_is_open(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb") or not shutil.which("convert"):
            self.skipTest("no Xvfb or ImageMagick")
        with ScratchFolder() as home:
            save = os.path.join(home, "save")
            make_box_room(save)
            env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config"}
            cmd = [support.ARGS.with_xvfb] + support.user_command(
                [support.ARGS.norv, "+set", "fs_savepath", save, "+map", "box", "+wait", "60", "+telvo3Settings",
                 "+wait", "30", "+g_stoptime", "+screenshot", "+telvo3Settings", "+wait", "30", "+g_stoptime",
                 "+quit"], env=env, window=True)
            run = subprocess.run(cmd, capture_output=True, text=True, timeout=240,
                                 env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
            out = run.stdout + run.stderr
            self.assertEqual(run.returncode, 0, out)
            paused = out.find('"g_stoptime" is:"1"')
            self.assertGreaterEqual(paused, 0, out)
            self.assertGreater(out.find('"g_stoptime" is:"0"', paused), paused, out)
            shot = os.path.join(save, "base", "screenshots", "shot00001.tga")
            self.assertGreaterEqual(share_near(shot, WINDOW_BG) + share_near(shot, CHILD_BG), 0.05)

    def test_f10_in_play_opens_the_menu(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb") or not shutil.which("xdotool"):
            self.skipTest("no Xvfb or xdotool")
        driver = os.path.join(support.ARGS.source_root, "tests", "programs", "menu_keys_driver.py")
        # F10 opens the menu, which pauses the game; F6 prints the pause, which function keys
        # reach through the menu; F7 quits.
        steps = ",".join(["wait:1:Map: box", "pause:2", "key:F10", "pause:1", "key:F6", "pause:1", "key:F7"])
        with ScratchFolder() as home:
            save = os.path.join(home, "save")
            make_box_room(save)
            cmd = support.user_command(
                [support.ARGS.norv, "+set", "fs_savepath", save, "+set", "in_useGamepad", "0", "+bind", "F6",
                 "g_stoptime", "+bind", "F7", "quit", "+map", "box"],
                env={"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
                     "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}, window=True)
            run = subprocess.run([support.ARGS.with_xvfb, sys.executable, driver, steps, "--"] + cmd,
                                 capture_output=True, text=True, timeout=250)
        out = run.stdout + run.stderr
        self.assertEqual(run.returncode, 0, out)
        self.assertNotIn("menu_keys_driver:", out)
        self.assertIn('"g_stoptime" is:"1"', out)

    def test_the_dedicated_server_has_no_imgui_and_says_so(self):
        with ScratchFolder() as home:
            env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config"}
            run = run_as_user([support.ARGS.norvded, "+set", "fs_savepath", home + "/save", "+telvo3Settings",
                               "+quit"], env=env)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            out = run.stdout + run.stderr
            self.assertNotIn("Initializing ImGui", out)
            self.assertIn("Dear ImGui is disabled in this build, so the advance settings menu is not available!", out)


if __name__ == "__main__":
    support.main()
