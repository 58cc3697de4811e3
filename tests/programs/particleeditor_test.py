"""The particle editor as a new user meets it: the client, under its own Xvfb, opens it with
"editParticles" where imgui.ini places it; "Open.." with the name "smoke" and "OK" loads the
shipped particle, "+" adds a stage to it and "Save" writes the particle back: the file under
the save path reads back, by Python alone, as the particle with one stage more."""

import os
import re
import shutil
import subprocess
import unittest

import programs_support as support
from programs_support import ScratchFolder, differing, make_tree

LAYOUT = "[Window][###ParticleEditor]\nPos=0,0\nSize=700,740\nCollapsed=0\n\n"
# Inside the client's window at imgui_scale 1 (found on its screenshots): the menu "File" and
# its items "Open.." and "Save"; in the centred dialog "Select Particle System" the field
# "Name" and "OK"; the stage button "+".
FILE_MENU = (22, 30)
FILE_OPEN = (40, 85)
FILE_SAVE = (31, 109)
SELECT_NAME = (483, 289)
SELECT_OK = (355, 501)
ADD_STAGE = (17, 121)


def particle_stages(text, name):
    """The stage bodies of the particle declaration name in the text; None when it has none."""
    m = re.search(r"particle\s+" + re.escape(name) + r"\s*\{", text)
    if m is None:
        return None
    stages, depth, start, i = [], 1, None, m.end()
    while i < len(text) and depth:
        c = text[i]
        if c == "{":
            depth += 1
            if depth == 2:
                start = i + 1
        elif c == "}":
            depth -= 1
            if depth == 1:
                stages.append(text[start:i])
        i += 1
    return None if depth else stages


def stage_count(stage):
    m = re.search(r"\bcount\s+(\d+)", stage)
    return int(m.group(1)) if m else None


class ParticleEditorProgramTest(unittest.TestCase):
    def test_a_stage_added_to_the_shipped_particle_is_saved_into_its_file(self):
        for tool in ("Xvfb", "xdotool", "import", "compare"):
            if not shutil.which(tool) or not support.ARGS.with_xvfb:
                self.skipTest("no " + tool)
        with open(os.path.join(support.ARGS.source_root, "base", "particles", "norv.prt")) as f:
            shipped = particle_stages(f.read(), "smoke")
        self.assertEqual(len(shipped or []), 1)
        with ScratchFolder() as home:
            save = os.path.join(home, "save")
            os.makedirs(save)
            os.chmod(save, 0o777)
            make_tree(save, {"imgui.ini": LAYOUT}, file_mode=0o666, folder_mode=0o777)
            shot = lambda name: "shot:" + os.path.join(home, name + ".png")
            click = lambda point: ["click:%d:%d" % point, "pause:0.7"]
            steps = (["wait:1:norv-ready", "pause:3", shot("before"), "key:F8", "wait:1:prtopen", "pause:3",
                      shot("open")] + click(FILE_MENU) + [shot("menu")] + click(FILE_OPEN) + [shot("select")] +
                     click(SELECT_NAME) + ["type:smoke", "pause:0.5", shot("named")] + click(SELECT_OK) +
                     [shot("loaded")] + click(ADD_STAGE) + [shot("added")] + click(FILE_MENU) + click(FILE_SAVE) +
                     ["pause:1", shot("saved"), "key:F7"])
            code, out = support.drive_client(
                home, save, steps, ["+set", "imgui_scale", "1", "+set", "in_useGamepad", "0", "+bind", "F7", "quit",
                                    "+bind", "F8", "editParticles; echo prtopen", "+echo", "norv-ready"],
                keep_prefix="particleeditor-")
            self.assertEqual(code, 0, out)
            self.assertNotIn("menu_keys_driver:", out)
            self.assertNotIn("ERROR", out)
            self.assertNotIn("has no editing interface", out)
            # The window appeared where imgui.ini put it.
            self.assertGreater(differing(os.path.join(home, "before.png"), os.path.join(home, "open.png"),
                                         (0, 0, 480, 560)), 20000, out)
            path = os.path.join(save, "base", "particles", "norv.prt")
            self.assertTrue(os.path.exists(path), out)
            with open(path) as f:
                text = f.read()
            stages = particle_stages(text, "smoke")
            self.assertIsNotNone(stages, text)
            self.assertEqual(len(stages), 2, text)
            self.assertEqual(stage_count(stages[0]), 16, text)
            # The new stage has the stage defaults.
            self.assertEqual(stage_count(stages[1]), 100, text)


if __name__ == "__main__":
    support.main()
