"""Demos as a new user meets them: the client under a private Xvfb plays the box room, writes
a command demo of it and replays it without a consistency failure, records a render demo
and times it, then quits by itself; both files are read back here."""

import os
import re
import shutil
import subprocess
import unittest

import programs_support as support
from programs_support import FieldReader, ScratchFolder, make_box_room, user_command


class DemoProgramTest(unittest.TestCase):
    def test_a_command_demo_replays_and_a_render_demo_is_timed(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        with ScratchFolder() as save:
            make_box_room(save)
            cmd = user_command([support.ARGS.norv, "+set", "fs_savepath", save, "+set", "in_useGamepad", "0",
                                "+set", "com_compressDemos", "0", "+map", "box", "+wait", "120",
                                "+writeCmdDemo", "d1", "+playCmdDemo", "d1", "+wait", "200", "+recordDemo", "r1",
                                "+wait", "30", "+stopRecording", "+timeDemoQuit", "r1"],
                               env={"XDG_DATA_HOME": save + "/data", "XDG_CONFIG_HOME": save + "/config",
                                    "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"},
                               window=True)
            # It quits by itself: the timeout only catches a hang.
            result = subprocess.run([support.ARGS.with_xvfb] + cmd, capture_output=True, text=True, timeout=250)
            files = {}
            for name in ("d1.cdemo", "r1.demo"):
                path = os.path.join(save, "base", "demos", name)
                if os.path.exists(path):
                    with open(path, "rb") as f:
                        files[name] = f.read()
        out = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, out)
        completed = re.search(r"Command demo completed at logIndex (\d+)\n", out)
        self.assertIsNotNone(completed, out)
        self.assertNotIn("Consistency failure", out)
        self.assertIn("writing save data to demos/d1.cdemo\n", out)
        self.assertIn("recording to demos/r1.demo\n", out)
        self.assertIn("stopped recording demos/r1.demo.\n", out)
        self.assertIn("stopped playing demos/r1.demo.\n", out)
        timed = re.search(r"(\d+) frames rendered in [0-9.]+ seconds = [0-9.]+ fps\n", out)
        self.assertIsNotNone(timed, out)
        self.assertGreaterEqual(int(timed.group(1)), 20)

        r = FieldReader(files.get("d1.cdemo", b""))
        self.assertEqual(r.dictionary().get("si_map"), "box")
        for _ in range(64):
            r.dictionary()
        r.take(32 * 32)
        left = len(r.data) - r.at
        self.assertEqual(left % 36, 0)
        self.assertEqual(left // 36, int(completed.group(1)))
        hashes = []
        for _ in range(left // 36):
            r.take(32)
            hashes.append(r.int())
        # The player falls from its start onto the floor, then stands.
        self.assertGreater(len(set(hashes)), 3, hashes)
        self.assertEqual(len(set(hashes[-10:])), 1, hashes)

        r = FieldReader(files.get("r1.demo", b""))
        self.assertEqual(r.take(11), b"Norv RDEMO\0")
        self.assertEqual([r.int(), r.int(), r.int()], [0, 3, 101])


if __name__ == "__main__":
    support.main()
