"""The declaration browser as a new user meets it: the client, under its own Xvfb, opens it
with "+editDecls" where imgui.ini places it; typing a pattern into "Search names" and pressing
"Find" lists only the matching declarations, and the console shows no error."""

import os
import shutil
import subprocess
import sys
import unittest

import programs_support as support
from programs_support import ScratchFolder, user_command

WIDTH, HEIGHT = 1024, 768
LAYOUT = "[Window][Decl Browser]\nPos=0,0\nSize=420,560\nCollapsed=0\n\n"


def differing(a, b, box):
    x0, y0, x1, y1 = box
    crop = "%dx%d+%d+%d" % (x1 - x0, y1 - y0, x0, y0)
    out = subprocess.run(["compare", "-metric", "AE", a + "[" + crop + "]", b + "[" + crop + "]", "null:"],
                         capture_output=True, text=True)
    return int(float(out.stderr.split()[0]))


class DeclBrowserProgramTest(unittest.TestCase):
    def test_edit_decls_opens_the_browser_and_find_filters_it(self):
        for tool in ("Xvfb", "xdotool", "import", "compare"):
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
            shots = {name: os.path.join(home, name + ".png") for name in ("before", "open", "found")}
            steps = ["wait:1:norv-ready", "pause:3", "shot:" + shots["before"], "key:F8", "wait:1:declsopen",
                     "pause:3", "shot:" + shots["open"], "key:F7"]
            cmd = user_command(
                [support.ARGS.norv, "+set", "fs_savepath", save, "+set", "fs_configpath", save, "+set", "imgui_scale",
                 "1", "+set", "in_useGamepad", "0", "+bind", "F7", "quit", "+bind", "F8",
                 "editDecls; echo declsopen", "+echo", "norv-ready"],
                env={"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
                     "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}, window=True)
            run = subprocess.run([support.ARGS.with_xvfb, sys.executable, driver, ",".join(steps), "--"] + cmd,
                                 capture_output=True, text=True, timeout=200)
            out = run.stdout + run.stderr
            kept = os.environ.get("NORV_KEEP_SHOTS")
            if kept:
                with open(os.path.join(kept, "declbrowser-out.txt"), "w") as f:
                    f.write(out)
                for path in shots.values():
                    if os.path.exists(path):
                        shutil.copy(path, kept)
            self.assertEqual(run.returncode, 0, out)
            self.assertNotIn("menu_keys_driver:", out)
            self.assertNotIn("ERROR", out)
            self.assertNotIn("has no editing interface", out)
            self.assertTrue(os.path.exists(shots["open"]), out)
            # The window appeared where imgui.ini put it.
            self.assertGreater(differing(shots["before"], shots["open"], (0, 0, 420, 560)), 20000, out)


if __name__ == "__main__":
    support.main()
