"""The material editor as a new user meets it: the client, under its own Xvfb, with a save
folder holding an imgui.ini that places "Material Editor" at the top left and a material file
of its own, runs "materialEditor" from its command line. The console shows no error, the
screenshot has the window's title bar at the top left and the tree's "materials" folder; the File menu opened with a click and Control+W quit the program
with status 0, leaving the option file "MaterialEditor" with the default pane sizes."""

import os
import re
import shutil
import subprocess
import unittest

import programs_support as support
from programs_support import ScratchFolder, make_tree

LAYOUT = "[Window][Material Editor]\nPos=0,0\nSize=1224,893\nCollapsed=0\n\n"
MATERIALS = ("textures/test/red\n{\n\tqer_editorimage textures/test/red.tga\n\t{\n"
             "\t\tmap textures/test/red.tga\n\t}\n}\n\n"
             "textures/test/green\n{\n\ttwoSided\n\tdiffusemap _white\n}\n\n"
             "textures/test/blue\n{\n\ttranslucent\n}\n")
# Inside the client's window (found on its screenshot at imgui_scale 1): "File", the first
# menu of the menu bar under the title. On the screenshot, from the editor window's corner: a
# part of the title bar right of its text, and the tree pane below the tab bar.
FILE_MENU = (29, 33)
TITLE_STRIP = (200, 4, 600, 16)
TREE = (10, 90, 300, 360)
# The tree's rows, one under the other from "materials": a click on a folder's label opens it.
TREE_ROW0 = (85, 98)
TREE_ROW_HEIGHT = 18
TREE_INDENT = 21
# The preview pane on the screenshot, from the editor window's corner.
PREVIEW = (320, 390, 1000, 760)
# The title bar colours of the engine's own style, unfocused and focused.
TITLE_COLOURS = ((36, 36, 41), (41, 41, 46))


def pixels(path):
    """The picture's width, height and RGB bytes."""
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True, check=True)
    width, height = (int(v) for v in size.stdout.split())
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return width, height, data


def corner(shot):
    """The top left of what is drawn over the black of the empty game and the screen."""
    width, height, data = shot
    xs, ys = [], []
    for y in range(0, height, 2):
        row = data[y * width * 3:(y + 1) * width * 3]
        for x in range(0, width, 2):
            if max(row[x * 3:x * 3 + 3]) > 20:
                xs.append(x)
                ys.append(y)
                break
    return (min(xs), min(ys)) if xs else None


def share_near(shot, box, colours, tolerance=6):
    width, _, data = shot
    x0, y0, x1, y1 = box
    near = total = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            i = (y * width + x) * 3
            p = data[i:i + 3]
            total += 1
            if any(all(abs(p[c] - colour[c]) <= tolerance for c in range(3)) for colour in colours):
                near += 1
    return near / total


def bright_pixels(shot, box):
    width, _, data = shot
    x0, y0, x1, y1 = box
    return sum(1 for y in range(y0, y1) for x in range(x0, x1)
               if min(data[(y * width + x) * 3:(y * width + x) * 3 + 3]) > 150)


def red_tga(size):
    header = bytes([0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, size & 255, size >> 8, size & 255, size >> 8, 24, 0])
    return header + bytes([0, 0, 255]) * (size * size)


def box_stats(path, box):
    """Mean red, mean blue and the standard deviation of the grey levels of a part of a picture."""
    x0, y0, x1, y1 = box
    crop = "%dx%d+%d+%d" % (x1 - x0, y1 - y0, x0, y0)
    out = subprocess.run(["convert", path, "-crop", crop, "+repage", "-format",
                          "%[fx:mean.r] %[fx:mean.b] %[fx:standard_deviation]", "info:"],
                         capture_output=True, text=True, check=True).stdout
    return [float(v) for v in out.split()]


def options_block(text):
    """The first block of an option file as a dictionary of its keys and values."""
    first = text.split("}", 1)[0]
    return dict(re.findall(r'^(\w+) "([^"]*)"$', first, re.M))


class MaterialEditorProgramTest(unittest.TestCase):
    def test_opened_from_the_console_drawn_and_left_with_control_w(self):
        for tool in ("Xvfb", "xdotool", "import", "convert", "identify"):
            if not shutil.which(tool) or not support.ARGS.with_xvfb:
                self.skipTest("no " + tool)
        with ScratchFolder() as home:
            save = os.path.join(home, "save")
            make_tree(save, {"imgui.ini": LAYOUT, "base/materials/test.mtr": MATERIALS},
                      file_mode=0o666, folder_mode=0o777)
            texture = os.path.join(save, "base", "textures", "test", "red.tga")
            os.makedirs(os.path.dirname(texture), exist_ok=True)
            with open(texture, "wb") as f:
                f.write(red_tga(128))
            for folder in ("textures", "textures/test"):
                os.chmod(os.path.join(save, "base", folder), 0o777)
            os.chmod(texture, 0o666)
            shot_path = os.path.join(home, "open.png")
            red_path = os.path.join(home, "red.png")
            # The shipped files list in descending order, tracemodel.mtr first and test.mtr
            # second: materials, test.mtr, textures and test open one under the other, and the
            # three materials follow in descending order, red first.
            rows = ((0, 0), (2, 1), (3, 2), (4, 3), (5, 4))
            clicks = []
            for n, (row, level) in enumerate(rows):
                clicks += ["click:%d:%d" % (TREE_ROW0[0] + level * TREE_INDENT, TREE_ROW0[1] + row * TREE_ROW_HEIGHT),
                           "pause:0.5", "shot:" + os.path.join(home, "tree%d.png" % n)]
            clicks += ["pause:2"]
            steps = (["wait:1:material-ready", "pause:4", "shot:" + shot_path] + clicks +
                     ["shot:" + red_path, "click:%d:%d" % FILE_MENU, "pause:1", "hold:ctrl+w:0.5"])
            code, out = support.drive_client(
                home, save, steps, ["+set", "imgui_scale", "1", "+set", "in_useGamepad", "0", "+materialEditor",
                                    "+echo", "material-ready"])
            self.assertNotIn("menu_keys_driver:", out)
            self.assertEqual(code, 0, out)
            for bad in ("ERROR", "material editor definition", "Couldn't parse", "Couldn't save"):
                self.assertNotIn(bad, out)
            # Nothing warned of once the start-up's own warnings were listed.
            after_start = re.split(r"----- \d+ warnings -----\n", out)[-1]
            self.assertNotIn("WARNING", after_start, after_start)

            self.assertTrue(os.path.exists(shot_path), out)
            shot = pixels(shot_path)
            # The client's window sits in the middle of the screen; the editor at its corner.
            at = corner(shot)
            self.assertIsNotNone(at)
            self.assertLess(max(at), 300, at)

            def box(b):
                return (at[0] + b[0], at[1] + b[1], at[0] + b[2], at[1] + b[3])

            self.assertGreater(share_near(shot, box(TITLE_STRIP), TITLE_COLOURS), 0.9)
            # The folder of materials/test.mtr, as text in the tree pane.
            self.assertGreater(bright_pixels(shot, box(TREE)), 30)
            # With the red material chosen the preview shows it: not one colour, more red than blue.
            mean_red, mean_blue, deviation = box_stats(red_path, box(PREVIEW))
            self.assertGreater(deviation, 0.02, (mean_red, mean_blue, deviation))
            self.assertGreater(mean_red, mean_blue, (mean_red, mean_blue, deviation))

            option_file = os.path.join(save, "base", "MaterialEditor")
            self.assertTrue(os.path.exists(option_file), out)
            with open(option_file) as f:
                sizes = options_block(f.read())
            for key, value in (("materialTreeWidth", "300.000000"), ("stageWidth", "200.000000"),
                               ("previewPropertiesWidth", "300.000000"), ("materialEditHeight", "300.000000")):
                self.assertEqual(sizes.get(key), value, sizes)

    def test_quit_with_the_editor_open_ends_cleanly(self):
        # The preview's world is still alive when the renderer shuts down.
        for tool in ("Xvfb", "xdotool"):
            if not shutil.which(tool) or not support.ARGS.with_xvfb:
                self.skipTest("no " + tool)
        with ScratchFolder() as home:
            save = os.path.join(home, "save")
            make_tree(save, {"imgui.ini": LAYOUT}, file_mode=0o666, folder_mode=0o777)
            code, out = support.drive_client(
                home, save, ["wait:1:material-ready", "pause:3", "hold:F7:0.5"],
                ["+set", "in_useGamepad", "0", "+bind", "F7", "quit", "+materialEditor", "+echo", "material-ready"],
                keep_prefix="quit-")
            self.assertNotIn("menu_keys_driver:", out)
            self.assertEqual(code, 0, out[-4000:])


if __name__ == "__main__":
    support.main()
