"""GUI drawing through the device context, driven by tests/support/GuiShot.cpp under its own
Xvfb with fonts made by scripts/make-test-font.py: clip rectangles, text pictures and
measures against the glyph files read back in Python; and the GUI commands of the
dedicated server as a new user types them."""

import importlib.util
import os
import shutil
import subprocess
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user, user_command
from map_rooms_test import read_tga


def font_module():
    path = os.path.join(support.ARGS.source_root, "scripts", "make-test-font.py")
    spec = importlib.util.spec_from_file_location("make_test_font", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def environment(home):
    # The GL driver's own allocations are not ours to answer for.
    return {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
            "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}


def run_gui(home, text):
    """Fonts in the save path's base folder, then the file run; (result, save base)."""
    save = os.path.join(home, "save")
    base = os.path.join(save, "base")
    subprocess.run(["python3", os.path.join(support.ARGS.source_root, "scripts", "make-test-font.py"), base],
                   check=True)
    # The white picture of filled rectangles, as the game data has it.
    with open(os.path.join(base, "materials", "gui_assets.mtr"), "w") as f:
        f.write("guis/assets/white.tga { { blend blend colored map _white } }\n")
    for folder, _, names in os.walk(home):
        os.chmod(folder, 0o777)
        for name in names:
            os.chmod(os.path.join(folder, name), 0o666)
    path = os.path.join(home, "test.gui")
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o644)
    cmd = [support.ARGS.with_xvfb] + user_command([support.ARGS.child, path, "+set", "fs_savepath", save,
                                                   "+set", "image_useCompression", "0"], env=environment(home))
    return subprocess.run(cmd, capture_output=True, text=True, timeout=120), base


def lit(rows, threshold=40):
    return {(x, y) for y, row in enumerate(rows) for x, p in enumerate(row) if max(p) > threshold}


# Every file starts with a red mark over the virtual screen's top-left 4 x 4 units: the shot
# is read in the screen's orientation whichever way the capture stores its rows.
MARK = "rect 0 0 640 480 0 0 0 1\nrect 0 0 4 4 1 0 0 1\nclip 0 0 640 480\n"


def screen_rows(path):
    rows = read_tga(path)
    top, bottom = rows[1][1], rows[-2][1]
    assert (top[0] > 200 and top[1] < 60) != (bottom[0] > 200 and bottom[1] < 60), (top, bottom)
    rows = rows if top[0] > 200 else rows[::-1]
    for y in range(4):
        for x in range(4):
            rows[y][x] = (0, 0, 0)
    return rows


class GuiPictures(unittest.TestCase):
    def setUp(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")

    def test_two_pushed_clips_leave_their_intersection(self):
        text = (MARK +
                "clip 100 100 200 150\n"
                "clip 150 50 300 120\n"
                "rect 0 0 640 480 1 1 1 1\n"
                "shot shots/clip.tga\n")
        with ScratchFolder() as home:
            result, base = run_gui(home, text)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertNotIn("Could not register font", result.stdout)
            rows = screen_rows(os.path.join(base, "shots/clip.tga"))
            self.assertEqual((len(rows[0]), len(rows)), (640, 480))
            want = {(x, y) for x in range(150, 300) for y in range(100, 170)}
            self.assertEqual(lit(rows), want)

    def test_text_lights_only_its_glyph_rectangles_and_measures_match(self):
        fonts = font_module()
        word, scale, x0, base_y = "Hxg", 0.5, 100, 200
        text = (MARK +
                "text %d %d %g 1 1 1 1 %s\n"
                "shot shots/text.tga\n"
                "measure %g %s\n"
                "measure 0.05 %s\n"
                "measure 1 %s\n" % (x0, base_y, scale, word, scale, word, word, word))
        with ScratchFolder() as home:
            result, base = run_gui(home, text)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertNotIn("Could not register font", result.stdout)
            # the 24-point size serves scales above 0.10 up to 0.60
            glyphs, glyph_scale = fonts.read_font(os.path.join(base, "fonts/english/fontImage_24.dat"))
            use = scale * glyph_scale
            rects = []
            x = float(x0)
            for ch in word:
                g = glyphs[ord(ch)]
                top = base_y - g["top"] * use
                rects.append((x, top, x + g["imageWidth"] * use, top + g["imageHeight"] * use))
                x += g["xSkip"] * use
            pixels = lit(screen_rows(os.path.join(base, "shots/text.tga")))
            self.assertTrue(pixels)

            def inside(p, r, slack=1):
                return r[0] - slack <= p[0] < r[2] + slack and r[1] - slack <= p[1] < r[3] + slack

            self.assertEqual({p for p in pixels if not any(inside(p, r) for r in rects)}, set())
            for r in rects:
                self.assertTrue(any(inside(p, r, 0) for p in pixels), r)

            measures = [line.split()[1:] for line in result.stdout.splitlines() if line.startswith("measure ")]
            want = []
            for s, size in ((scale, 24), (0.05, 12), (1.0, 48)):
                g, gs = fonts.read_font(os.path.join(base, "fonts/english/fontImage_%d.dat" % size))
                u = s * gs
                want.append([str(int(sum(g[ord(c)]["xSkip"] for c in word) * u)),
                             str(int(max(g[ord(c)]["height"] for c in word) * u))])
            self.assertEqual(measures, want)

    def test_a_bad_line_is_named_and_the_rest_still_runs(self):
        with ScratchFolder() as home:
            result, base = run_gui(home, "rect 1 2 3\nshot shots/after.tga\n")
            self.assertEqual(result.returncode, 1)
            self.assertRegex(result.stdout, r"gui_shot: \S+test.gui:1: cannot read \"rect 1 2 3\"")
            self.assertTrue(os.path.exists(os.path.join(base, "shots/after.tga")))


class GuiCommands(unittest.TestCase):
    def new_user_home(self, home):
        """The built-in game data below home, as the base path; the environment to run in."""
        files = {k[len("base/"):]: v for k, v in support.built_in_files().items()}
        files["default.cfg"] = "// defaults\n"
        support.make_tree(os.path.join(home, "base"), files)
        return {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config", "SDL_VIDEODRIVER": "dummy"}

    def test_a_new_user_reloads_and_lists_guis(self):
        with ScratchFolder() as home:
            env = self.new_user_home(home)
            result = run_as_user([support.ARGS.norvded, "+set", "fs_basepath", home, "+reloadGuis",
                                  "+reloadGuis", "all", "+listGuis", "+quit"], env=env, timeout=240)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            out = result.stdout
            first = out.index("Checking for changed gui files...")
            self.assertGreater(out.index("Reloading all gui files...", first), first)

    def test_a_new_user_touches_lists_and_reloads_gui_files(self):
        with ScratchFolder() as home:
            env = self.new_user_home(home)
            save = os.path.join(home, "save")
            check = os.path.join(save, "base", "guis", "check")
            os.makedirs(check)
            guis = {
                "box.gui": "windowDef Desktop {\n\trect 0, 0, 640, 480\n\twindowDef box {\n"
                           "\t\trect 10, 10, 100, 20\n\t\tonAction { set \"box::text\" \"clicked\"; }\n\t}\n}\n",
                "plain.gui": "windowDef Desktop {\n\trect 0, 0, 640, 480\n\ttext \"just text\"\n}\n",
                "bad.gui": "windowDef Desktop {\n\trect 0, 0, 640, 480\n\twindowDef open {\n\t\trect 1, 2, 3, 4\n",
            }
            for name, text in guis.items():
                with open(os.path.join(check, name), "w") as f:
                    f.write(text)
            for folder, _, names in os.walk(home):
                os.chmod(folder, 0o777)
                for name in names:
                    os.chmod(os.path.join(folder, name), 0o666)
            args = [support.ARGS.norvded, "+set", "fs_basepath", home, "+set", "fs_savepath", save]
            for name in ("box", "plain", "bad", "none"):
                args += ["+touchGui", "guis/check/%s.gui" % name]
            args += ["+listGuis", "+reloadGuis", "+reloadGuis", "all", "+touchGui", "+quit"]
            result = run_as_user(args, env=env, timeout=240)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            out = result.stdout
            for line in ("touchGui guis/check/box.gui", "Couldn't load gui: 'guis/check/none.gui'",
                         "   size   refs   name", "Checking for changed gui files...",
                         "Reloading all gui files...", "reloading guis/check/box.gui.",
                         "USAGE: touchGui <guiName>"):
                self.assertIn(line, out)
            self.assertRegex(out, r"file guis/check/bad\.gui, line \d+: Unexpected end of file")
            self.assertRegex(out, r"\n *\d+\.\dk    1 \(unique\) guis/check/box\.gui \( 0 transitions \)\n")
            self.assertRegex(out, r"\n *\d+\.\dk    1 \(copy\) guis/check/plain\.gui \( 0 transitions \)\n")
            # The game data brings no GUI files of its own: the three that load are all.
            self.assertIn("  3 total Guis ( 2 copies, 1 unique ), ", out)
            # Nothing changed on disk: only the reload of all names the files again.
            checking = out.index("Checking for changed gui files...")
            everything = out.index("Reloading all gui files...")
            self.assertNotIn("reloading guis/check/", out[checking:everything])
            self.assertIn("reloading guis/check/plain.gui.", out[everything:])


if __name__ == "__main__":
    support.main()
