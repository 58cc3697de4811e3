"""Screenshots as a new user takes them: the client, under its own Xvfb in a 320 x 240
window, takes a shot of the screen, is given too many screenshot arguments, an environment
shot without a view, a benchmark without a view and touchGui without a name, and quits; the
shot is a 320 x 240 Targa picture that ImageMagick reads. Shots larger than the window,
through the scene driver, are drawn in window-sized tiles and match the same scene drawn in
a window of the shot's size. A render demo recorded in the two test rooms plays back the
same entity definitions and the same picture."""

import os
import shutil
import subprocess
import sys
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


sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "renderer"))
import make_lit_rooms as rooms  # noqa: E402
from dmap_test import source_module  # noqa: E402
from map_rooms_test import save_folder, write_rooms  # noqa: E402

# A lit room with a pillar, seen from a corner, so that every tile holds a different part of
# it and a tile drawn in the wrong place shows.
TILED_SCENE = ("map maps/litrooms\n"
               "light point 128 40 64 130 220 66 %s\n"
               "view 10 128 110 -20 10 90\n"
               "shot shots/full.tga 640 480\n"
               "shot shots/narrow.tga 500 480\n" % rooms.LIGHT_A["material"])


def run_scene(home, width, height, after=""):
    """The tiled scene, then the lines after, in a window of width x height; its shots' folder."""
    folder = os.path.join(home, "%ix%i" % (width, height))
    os.makedirs(folder)
    os.chmod(folder, 0o777)
    scene = os.path.join(folder, "tiled.scene")
    with open(scene, "w") as f:
        f.write(TILED_SCENE + after)
    save, base, env = save_folder(folder, rooms.write)
    cmd = [support.ARGS.with_xvfb] + user_command(
        [support.ARGS.child, scene, "+set", "fs_savepath", save, "+set", "r_customWidth", str(width),
         "+set", "r_customHeight", str(height), "+set", "image_useCompression", "0"], env=env)
    return subprocess.run(cmd, capture_output=True, text=True, timeout=120), os.path.join(base, "shots")


class ShotsProgramTest(unittest.TestCase):
    def test_shots_larger_than_the_window_are_tiled_like_one_large_window(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb") or not shutil.which("compare"):
            self.skipTest("no Xvfb or ImageMagick")
        with ScratchFolder() as home:
            # The benchmark measures the view of the last shot.
            small, small_shots = run_scene(home, 320, 240, "cmd benchmark\n")
            self.assertEqual(small.returncode, 0, small.stdout + small.stderr)
            number = r" *\d+\.\d"
            timing = "  msec:%s fps:%s\n" % (number, number)
            kpix = [int(320 * 240 * (size * 0.01) * (size * 0.01) * 0.001) for size in range(100, 0, -10)]
            self.assertEqual(kpix[:3], [76, 62, 49])
            self.assertRegex(small.stdout, "".join("kpix: %4i%s" % (k, timing) for k in kpix) +
                             "single tri" + timing + "no context" + timing)
            large, large_shots = run_scene(home, 640, 480)
            self.assertEqual(large.returncode, 0, large.stdout + large.stderr)
            for name, size in (("full.tga", "640 480"), ("narrow.tga", "500 480")):
                tiled, whole = os.path.join(small_shots, name), os.path.join(large_shots, name)
                info = subprocess.run(["identify", "-format", "%w %h", tiled], capture_output=True, text=True)
                self.assertEqual(info.stdout, size, info.stderr)
                # Not a blank picture: the cubes are lit.
                mean = subprocess.run(["identify", "-format", "%[fx:mean]", tiled], capture_output=True, text=True)
                self.assertGreater(float(mean.stdout), 0.01, name)
                diff = subprocess.run(["compare", "-metric", "AE", "-fuzz", "3%", tiled, whole, "null:"],
                                      capture_output=True, text=True)
                self.assertEqual(diff.stderr.strip(), "0", name)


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


def entity_listing(out, marker):
    """The lines of listRenderEntityDefs printed after the marker line."""
    start = out.index(marker + " \n") + len(marker) + 2
    end = out.index("total active:", start)
    return out[start:end + out[end:].index("\n") + 1]


class RenderDemoProgramTest(unittest.TestCase):
    def test_shots_a_recorded_two_room_session_plays_back_its_entities_and_picture(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb") or not shutil.which("compare"):
            self.skipTest("no Xvfb or ImageMagick")
        # The player stands on a floor (a brush for the collision model only; the rooms are
        # drawn from the script's render-world file) in room A's corner, facing the door
        # past the pillar: both rooms' areas are seen, so both go into the demo.
        maps = source_module("make_maps", "scripts", "make-maps.py")
        floor = maps.world([maps.box((-16, -16, -16), (528, 272, 0))])
        start = maps.entity([("classname", "info_player_start"), ("origin", "64 40 8"), ("angle", "24")])
        with ScratchFolder() as home:
            save, base, env = save_folder(home, write_rooms, {"maps/testrooms.map": maps.map_text([floor, start])})

            def run(*commands):
                cmd = [support.ARGS.with_xvfb] + user_command(
                    [support.ARGS.norv, "+set", "fs_savepath", save, "+set", "in_useGamepad", "0",
                     "+set", "image_useCompression", "0", "+set", "r_mode", "-1", "+set", "r_customWidth", "320",
                     "+set", "r_customHeight", "240"] + list(commands) + ["+quit"], env=env, window=True)
                result = subprocess.run(cmd, capture_output=True, text=True, timeout=240)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                return result.stdout

            def look(name):
                return ["+echo", name.upper(), "+listRenderEntityDefs", "+screenshot", "shots/%s.tga" % name]

            # The player lands before recording starts; the played demo is looked at well
            # inside its recorded frames, by the program that recorded it (its world still
            # holds the map) and by a fresh one that loads the map from the demo.
            out = run("+map", "testrooms", "+wait", "200", "+recordDemo", "rooms", "+wait", "60", *look("live"),
                      "+wait", "60", "+stopRecording", "+playDemo", "rooms", "+wait", "20", *look("played"))
            fresh = run("+timeDemo", "rooms", "+wait", "20", *look("timed"))
            self.assertIn("recording to demos/rooms.demo\n", out)
            self.assertIn("stopped recording demos/rooms.demo.\n", out)
            for name, text in (("played", out), ("timed", fresh)):
                self.assertIn("reading a v101 render demo\n", text)
                # Still playing when the shot was taken.
                self.assertIn("Wrote shots/%s.tga\n" % name, text)
                self.assertLess(text.index("Wrote shots/%s.tga" % name), text.index("stopped playing demos/rooms.demo."),
                                text)
            self.assertIn("msec to load testrooms", out)
            self.assertNotIn("msec to load testrooms", fresh)
            live = entity_listing(out, "LIVE")
            self.assertIn("_area0\n", live)
            self.assertIn("_area1\n", live)
            self.assertEqual(entity_listing(out, "PLAYED"), live)
            self.assertEqual(entity_listing(fresh, "TIMED"), live)
            shots = dict((name, os.path.join(base, "shots", name + ".tga")) for name in ("live", "played", "timed"))
            mean = subprocess.run(["identify", "-format", "%[fx:mean]", shots["live"]], capture_output=True, text=True)
            self.assertGreater(float(mean.stdout), 0.01, mean.stderr)
            for name in ("played", "timed"):
                diff = subprocess.run(["compare", "-metric", "AE", "-fuzz", "3%", shots["live"], shots[name], "null:"],
                                      capture_output=True, text=True)
                self.assertEqual(diff.stderr.strip(), "0", name)

if __name__ == "__main__":
    support.main()
