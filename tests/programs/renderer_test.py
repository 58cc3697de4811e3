"""The render system in the programs: the client's frames go through frame memory, whose
use each frame reports under r_showMemory; the dedicated server never opens a frame."""

import re
import shutil
import subprocess
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user, user_command

FRAME_LINE = re.compile(r"(?m)^frameData: (\d+) \((\d+)\)$")
ARGS = ["+set", "r_showMemory", "1", "+wait", "+wait", "+quit"]


def environment(home):
    return {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config"}


class FrameMemoryReportTest(unittest.TestCase):
    def test_the_client_reports_frame_memory_every_frame(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        with ScratchFolder() as home:
            env = environment(home)
            # The GL driver's own allocations are not ours to answer for.
            env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1"
            cmd = [support.ARGS.with_xvfb] + user_command([support.ARGS.norv] + ARGS, env=env, window=True)
            result = subprocess.run(cmd, capture_output=True, text=True, timeout=240)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("Got a window with resolution 1024 x 768", result.stdout)
        lines = [(int(used), int(highest)) for used, highest in FRAME_LINE.findall(result.stdout)]
        self.assertGreaterEqual(len(lines), 2, result.stdout)
        for used, highest in lines:
            self.assertGreater(used, 0)
            self.assertGreaterEqual(highest, used)
        self.assertIn("Shutting down OpenGL subsystem", result.stdout)

    def test_the_dedicated_server_never_opens_a_frame(self):
        with ScratchFolder() as home:
            result = run_as_user([support.ARGS.norvded] + ARGS, env=environment(home))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIsNone(FRAME_LINE.search(result.stdout), result.stdout)


if __name__ == "__main__":
    support.main()
