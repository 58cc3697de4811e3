"""The programs built with ThreadSanitizer, from start to "quit": the dedicated server, and
the client on a private Xvfb, each started, given a command, run for some frames of the tic
timer and quit, with no data race (the sanitizer, told to halt on the first, ends the
program with a status of its own)."""

import os
import shutil
import subprocess
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user, user_command

COMMANDS = ["+echo", "said under the sanitizer", "+wait", "30", "+quit"]


def sanitizer_env(home):
    options = os.environ.get("TSAN_OPTIONS", "")
    return {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
            "TSAN_OPTIONS": (options + ":" if options else "") + "halt_on_error=1"}


class StartAndQuitTest(unittest.TestCase):
    def check(self, result):
        output = result.stdout + result.stderr
        self.assertNotIn("ThreadSanitizer", output, output)
        self.assertEqual(result.returncode, 0, output)
        self.assertIn("\nsaid under the sanitizer", result.stdout)

    def test_the_dedicated_server(self):
        with ScratchFolder() as home:
            self.check(run_as_user([support.ARGS.norvded] + COMMANDS, env=sanitizer_env(home), timeout=300))

    def test_the_client_with_its_window(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        with ScratchFolder() as home:
            # The sound device is OpenAL Soft's wave driver: the threads of a sound server's
            # client library are not ours to answer for, the sound system's own are.
            env = sanitizer_env(home)
            conf = os.path.join(home, "alsoft.conf")
            with open(conf, "w") as f:
                f.write("[general]\ndrivers = wave\n[wave]\nfile = %s\n" % os.path.join(home, "out.wav"))
            os.chmod(conf, 0o644)
            env.update({"ALSOFT_CONF": conf, "ALSOFT_DRIVERS": "wave"})
            cmd = [support.ARGS.with_xvfb] + user_command([support.ARGS.norv] + COMMANDS, env=env, window=True)
            result = subprocess.run(cmd, capture_output=True, text=True, timeout=300)
        self.assertIn("Got a window with resolution", result.stdout)
        self.check(result)


if __name__ == "__main__":
    support.main()
