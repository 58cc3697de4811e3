"""The declaration browser as a new user meets it: the client, under its own Xvfb, opens it
with "editDecls" where imgui.ini places it; a pattern typed into "Search names" and "Find" list
one material, "Edit" opens it in the declaration editor, and text typed there and "Save"
rewrite only that declaration in its file."""

import os
import shutil
import subprocess
import unittest

import programs_support as support
from programs_support import ScratchFolder, differing, make_tree

WIDTH, HEIGHT = 1024, 768
LAYOUT = "[Window][Decl Browser]\nPos=0,0\nSize=420,560\nCollapsed=0\n\n"
MATERIALS = "textures/test/first\n{\n\t{\n\t\tmap _white\n\t}\n}\n\ntextures/test/second\n{\n\ttwoSided\n}\n"
# Inside the client's window at imgui_scale 1: the "Search names" field, the "Find" and "Edit"
# buttons, and the tree's first row with the height of a row and the indent of a level.
SEARCH_NAMES = (151, 447)
FIND = (32, 503)
EDIT = (85, 503)
TREE_ROW0 = (72, 39)
TREE_ROW_HEIGHT = 24
TREE_INDENT = 21
# In the declaration editor's popup: the end of the line "twoSided" and "Save".
TEXT_LINE_END = (372, 149)
SAVE = (135, 735)


class DeclBrowserProgramTest(unittest.TestCase):
    def test_opened_filtered_edited_and_saved_into_its_file(self):
        for tool in ("Xvfb", "xdotool", "import", "compare"):
            if not shutil.which(tool) or not support.ARGS.with_xvfb:
                self.skipTest("no " + tool)
        with ScratchFolder() as home:
            save = os.path.join(home, "save")
            os.makedirs(save)
            os.chmod(save, 0o777)
            make_tree(save, {"imgui.ini": LAYOUT, "base/materials/test.mtr": MATERIALS},
                      file_mode=0o666, folder_mode=0o777)
            shots = {name: os.path.join(home, name + ".png") for name in ("before", "open", "found")}
            tree = ["click:%d:%d" % (TREE_ROW0[0] + level * TREE_INDENT, TREE_ROW0[1] + level * TREE_ROW_HEIGHT)
                    for level in range(3)]
            steps = (["wait:1:norv-ready", "pause:3", "shot:" + shots["before"], "key:F8", "wait:1:declsopen",
                      "pause:3", "shot:" + shots["open"], "click:%d:%d" % SEARCH_NAMES, "pause:0.5", "hold:ctrl+a:0.3",
                      "type:material/*test/second*", "pause:0.5", "click:%d:%d" % FIND, "pause:1",
                      "shot:" + shots["found"]] + sum([[c, "pause:0.5"] for c in tree], []) +
                     ["click:%d:%d" % (TREE_ROW0[0] + 3 * TREE_INDENT, TREE_ROW0[1] + 3 * TREE_ROW_HEIGHT), "pause:0.5",
                      "click:%d:%d" % EDIT, "pause:2", "shot:" + os.path.join(home, "editor.png"),
                      "click:%d:%d" % TEXT_LINE_END, "pause:0.5", "type: nonsolid", "pause:0.5",
                      "click:%d:%d" % SAVE, "pause:2", "shot:" + os.path.join(home, "saved.png"), "key:F7"])
            code, out = support.drive_client(
                home, save, steps, ["+set", "imgui_scale", "1", "+set", "in_useGamepad", "0", "+bind", "F7", "quit",
                                    "+bind", "F8", "editDecls; echo declsopen", "+echo", "norv-ready"],
                keep_prefix="declbrowser-")
            self.assertEqual(code, 0, out)
            self.assertNotIn("menu_keys_driver:", out)
            self.assertNotIn("ERROR", out)
            self.assertNotIn("has no editing interface", out)
            self.assertTrue(os.path.exists(shots["open"]), out)
            # The window appeared where imgui.ini put it.
            self.assertGreater(differing(shots["before"], shots["open"], (0, 0, 420, 560)), 20000, out)
            # Save rewrote the edited declaration in its file and left the other as it was.
            self.assertIn("Writing 'textures/test/second' to 'materials/test.mtr'", out)
            with open(os.path.join(save, "base", "materials", "test.mtr")) as f:
                text = f.read()
            first, second = text.split("textures/test/second", 1)
            self.assertEqual(first, MATERIALS.split("textures/test/second", 1)[0])
            self.assertEqual(second.split(), ["{", "twoSided", "nonsolid", "}"])


if __name__ == "__main__":
    support.main()
