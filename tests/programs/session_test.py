"""The session as a new user meets it: the client under a private Xvfb starts a map from its
command line, starts it again, runs game tics in between and refuses a map it cannot find;
Escape opens the menu, which keeps its keys but runs the function keys' bindings; a game is
saved and loaded again, its files read back here; the dedicated server runs the session
without its map and save commands."""

import os
import re
import shutil
import subprocess
import sys
import unittest

import programs_support as support
from programs_support import FieldReader, ScratchFolder, make_box_room, make_tree, run_as_user, user_command

# A map with one room's worth of entities, and its render file: the identifier and the
# floor's area model.
MAP = """{
"classname" "worldspawn"
}
{
"classname" "info_player_start"
"origin" "0 0 64"
"angle" "90"
}
"""
PROC = 'mapProcFile003\n\nmodel { /* name = */ "_area0" /* numSurfaces = */ 0 }\n'


class ClientSessionTest(unittest.TestCase):
    def test_a_map_starts_twice_with_tics_between_and_a_missing_one_is_refused(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        with ScratchFolder() as save:
            make_tree(save, {"base/maps/box.map": MAP, "base/maps/box.proc": PROC}, folder_mode=0o777)
            # Every buffered command waits a frame: without a gamepad's axis events between.
            cmd = user_command([support.ARGS.norv, "+set", "fs_savepath", save, "+set", "in_useGamepad", "0",
                                "+set", "com_showTics", "1", "+map", "box", "+wait", "200", "+map", "box",
                                "+wait", "20", "+map", "nothere", "+wait", "5", "+quit"],
                               env={"XDG_DATA_HOME": save + "/data", "XDG_CONFIG_HOME": save + "/config",
                                    "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"},
                               window=True)
            result = subprocess.run([support.ARGS.with_xvfb] + cmd, capture_output=True, text=True, timeout=200)
        out = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, out)
        self.assertIn("----- Initializing Session -----\n", out)
        self.assertEqual(out.count("----- Map Initialization -----\nMap: box\n"), 2, out)
        loads = [m.end() for m in re.finditer(r"\d+ msec to load box\n", out)]
        self.assertEqual(len(loads), 2, out)
        between = out[loads[0]:out.index("Map: box", loads[0])]
        tics = [int(n) for n in re.findall(r"\b(\d+) ", between)]
        self.assertGreaterEqual(sum(tics), 150, between)
        self.assertIn("Can't find map maps/nothere.map\n", out)
        # The refused map left the running one alone: its tics go on afterwards.
        self.assertRegex(out[out.index("Can't find map maps/nothere.map"):], r"1 ")


class MenuKeysTest(unittest.TestCase):
    def test_escape_opens_the_menu_which_keeps_its_keys_and_runs_function_key_bindings(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb") or not shutil.which("xdotool"):
            self.skipTest("no Xvfb or xdotool")
        driver = os.path.join(support.ARGS.source_root, "tests", "programs", "menu_keys_driver.py")
        # Escape opens the menu, whose k is its own; F5's binding closes it; k in play starts
        # the map again; F6 quits.
        steps = ",".join(["wait:1:Map: box", "pause:2", "key:Escape", "pause:1", "key:k", "pause:1", "key:F5",
                          "pause:1", "key:k", "wait:2:Map: box", "pause:1", "key:F6"])
        with ScratchFolder() as save:
            make_tree(save, {"base/maps/box.map": MAP, "base/maps/box.proc": PROC}, folder_mode=0o777)
            cmd = user_command([support.ARGS.norv, "+set", "fs_savepath", save, "+set", "in_useGamepad", "0",
                                "+bind", "k", "map box", "+bind", "F5", "exitMenu", "+bind", "F6", "quit",
                                "+map", "box"],
                               env={"XDG_DATA_HOME": save + "/data", "XDG_CONFIG_HOME": save + "/config",
                                    "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"},
                               window=True)
            result = subprocess.run([support.ARGS.with_xvfb, sys.executable, driver, steps, "--"] + cmd,
                                    capture_output=True, text=True, timeout=250)
        out = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, out)
        self.assertNotIn("menu_keys_driver:", out)
        self.assertEqual(out.count("Map: box\n"), 2, out)


class SaveGameTest(unittest.TestCase):
    def test_a_saved_game_loads_again_and_its_files_read_back(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        with ScratchFolder() as save:
            make_box_room(save)
            cmd = user_command([support.ARGS.norv, "+set", "fs_savepath", save, "+set", "in_useGamepad", "0",
                                "+map", "box", "+wait", "120", "+saveGame", "s1", "+wait", "20", "+loadGame", "s1",
                                "+wait", "60", "+quit"],
                               env={"XDG_DATA_HOME": save + "/data", "XDG_CONFIG_HOME": save + "/config",
                                    "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"},
                               window=True)
            result = subprocess.run([support.ARGS.with_xvfb] + cmd, capture_output=True, text=True, timeout=250)
            out = result.stdout + result.stderr
            folder = os.path.join(save, "base", "savegames")
            names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
            data, text = b"", ""
            if "s1.save" in names:
                with open(os.path.join(folder, "s1.save"), "rb") as f:
                    data = f.read()
            if "s1.txt" in names:
                with open(os.path.join(folder, "s1.txt")) as f:
                    text = f.read()
            size = ""
            if "s1.tga" in names and shutil.which("identify"):
                size = subprocess.run(["identify", "-format", "%w %h", os.path.join(folder, "s1.tga")],
                                      capture_output=True, text=True).stdout
        self.assertEqual(result.returncode, 0, out)
        self.assertIn("Saved s1\n", out)
        self.assertEqual(out.count("Map: box\n"), 2, out)
        self.assertNotIn("Version mismatch", out)
        self.assertNotIn("Loading savegame failed", out)
        self.assertEqual(names, ["s1.save", "s1.tga", "s1.txt"])

        r = FieldReader(data)
        self.assertEqual(r.string(), "Norv")
        self.assertEqual(r.int(), 114)
        self.assertEqual(r.string(), "box")
        clients = [r.dictionary() for _ in range(32)]
        self.assertEqual(clients[0].get("health"), "100")
        self.assertEqual(r.string(), "ngsv")
        self.assertEqual(r.int(), 2)
        game_time, frames = r.int(), r.int()
        self.assertEqual(game_time, frames * 16)
        origin, velocity, angles = r.vec3(), r.vec3(), r.vec3()
        for got, want in zip(origin, (0.0, 0.0, 0.0)):
            self.assertAlmostEqual(got, want, delta=0.25, msg=origin)
        self.assertEqual(velocity[2], 0.0)
        self.assertEqual(r.int(), 100)
        entities = [(r.string(), r.vec3(), r.int()) for _ in range(r.int())]
        self.assertEqual([e[0] for e in entities], ["worldspawn", "info_player_start", "light"])
        # The map's own, each at its place among the map's entities.
        self.assertEqual([e[2] for e in entities], [0, 1, 2])
        self.assertEqual(r.at, len(data))

        self.assertEqual(text, '"s1"\n"box"\n""\n')
        if shutil.which("identify"):
            self.assertEqual(size, "320 240")


class DedicatedSessionTest(unittest.TestCase):
    def test_the_server_has_the_session_without_its_map_commands(self):
        with ScratchFolder() as data:
            result = run_as_user([support.ARGS.norvded, "+hitch", "5", "+testGUI", "guis/x.gui", "+rescanSI",
                                  "+disconnect", "+map", "box", "+testmap", "box", "+saveGame", "s",
                                  "+loadGame", "s", "+listCmds", "hitch", "+quit"],
                                 env={"XDG_DATA_HOME": data}, timeout=120)
        out = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, out)
        self.assertIn("----- Initializing Session -----\n", out)
        self.assertIn("Unknown command 'map'\n", out)
        self.assertIn("Unknown command 'testmap'\n", out)
        self.assertIn("Unknown command 'saveGame'\n", out)
        self.assertIn("Unknown command 'loadGame'\n", out)
        self.assertIn("hitches the game", out)
        for name in ("hitch", "testGUI", "rescanSI", "disconnect"):
            self.assertNotIn("Unknown command '%s'" % name, out)


if __name__ == "__main__":
    support.main()
