"""The articulated-figure editor as a new user meets it: the client, under its own Xvfb, opens
it with "editAFs" where imgui.ini places it; "New", "AF Name" af/test.af and "Create" make a
figure in that file, "New Body" adds a body to it, and "Save" writes the figure into the file,
where it reads back as a figure declaration with that body."""

import os
import re
import shutil
import subprocess
import unittest

import programs_support as support
from programs_support import ScratchFolder, differing, make_tree

LAYOUT = "[Window][AF Editor###AfEditor]\nPos=0,0\nSize=480,560\nCollapsed=0\n\n"
# Inside the client's window at imgui_scale 1 (found on its screenshots): the menu "File" and
# its items "New" and "Save"; in the centred dialog "New Articulated Figure" the field
# "AF Name" and "Create"; the tab "Bodies", its "New Body" and, in the popup that opens at the
# mouse, "Body Name" and "Create".
FILE_MENU = (22, 30)
FILE_NEW = (40, 52)
FILE_SAVE = (31, 109)
AF_NAME = (464, 473)
AF_CREATE = (354, 501)
BODIES_TAB = (205, 63)
NEW_BODY = (411, 91)
BODY_NAME = (562, 134)
BODY_CREATE = (452, 162)


def figure_bodies(text, name):
    """The body names of the figure declaration name in the text; None when it has none."""
    m = re.search(r"articulatedFigure\s+" + re.escape(name) + r"\s*\{", text)
    if m is None:
        return None
    depth, i = 1, m.end()
    while i < len(text) and depth:
        depth += {"{": 1, "}": -1}.get(text[i], 0)
        i += 1
    if depth:
        return None
    return re.findall(r'\bbody\s+"([^"]*)"\s*\{', text[m.end():i])


class AfEditorProgramTest(unittest.TestCase):
    def test_new_figure_with_a_body_saved_into_its_file(self):
        for tool in ("Xvfb", "xdotool", "import", "compare"):
            if not shutil.which(tool) or not support.ARGS.with_xvfb:
                self.skipTest("no " + tool)
        with ScratchFolder() as home:
            save = os.path.join(home, "save")
            os.makedirs(save)
            os.chmod(save, 0o777)
            make_tree(save, {"imgui.ini": LAYOUT}, file_mode=0o666, folder_mode=0o777)
            shot = lambda name: "shot:" + os.path.join(home, name + ".png")
            click = lambda point: ["click:%d:%d" % point, "pause:0.7"]
            steps = (["wait:1:norv-ready", "pause:3", shot("before"), "key:F8", "wait:1:afsopen", "pause:3",
                      shot("open")] + click(FILE_MENU) + click(FILE_NEW) + [shot("new")] + click(AF_NAME) +
                     ["type:af/test.af", "pause:0.5", shot("named")] + click(AF_CREATE) + [shot("created")] +
                     click(BODIES_TAB) + [shot("bodies")] + click(NEW_BODY) + [shot("newbody")] + click(BODY_NAME) +
                     ["type:torso", "pause:0.5"] + click(BODY_CREATE) + [shot("body")] + click(FILE_MENU) + [shot("menu")] +
                     click(FILE_SAVE) + ["pause:1", shot("saved"), "key:F7"])
            code, out = support.drive_client(
                home, save, steps, ["+set", "imgui_scale", "1", "+set", "in_useGamepad", "0", "+bind", "F7", "quit",
                                    "+bind", "F8", "editAFs; echo afsopen", "+echo", "norv-ready"],
                keep_prefix="afeditor-")
            self.assertEqual(code, 0, out)
            self.assertNotIn("menu_keys_driver:", out)
            self.assertNotIn("ERROR", out)
            self.assertNotIn("has no editing interface", out)
            # The window appeared where imgui.ini put it.
            self.assertGreater(differing(os.path.join(home, "before.png"), os.path.join(home, "open.png"),
                                         (0, 0, 480, 560)), 20000, out)
            self.assertIn("Writing 'test' to 'af/test.af'", out)
            path = os.path.join(save, "base", "af", "test.af")
            self.assertTrue(os.path.exists(path), out)
            with open(path) as f:
                text = f.read()
            self.assertIn("torso", figure_bodies(text, "test") or [], text)


if __name__ == "__main__":
    support.main()
