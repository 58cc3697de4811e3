"""A GUI answering keys, as a new user tries it: the client on a private Xvfb shows a GUI
file of the test's own below the save path with "testGUI"; keys pressed through the XTest
extension reach it, and the commands its buttons return are printed. Return presses the
focused button, Shift+Tab moves the focus back to the other one, Escape leaves the test GUI
and nothing answers the keys after it."""

import os
import shutil
import tempfile
import unittest

import programs_support as support
from programs_support import ScratchFolder, user_command

# Two buttons taking Return; the second has the focus from the first event on.
KEYS_GUI = """windowDef Desktop {
	rect 0, 0, 640, 480
	onTime 0 { setFocus "b"; }
	windowDef a { rect 100, 100, 100, 40 wantenter 1 onAction { set "cmd" "pressed_a"; } }
	windowDef b { rect 100, 200, 100, 40 wantenter 1 onAction { set "cmd" "pressed_b"; } }
}
"""

# Return, Shift+Tab, Return, Escape, Return over the client's window, each step once the
# one before has been answered.
PRESS_KEYS = """
keys Return
printed 1 "^testGui event returned"
keys Shift_L+Tab Return
printed 2 "^testGui event returned"
keys Escape Return
settled
"""


class GuiKeysTest(unittest.TestCase):
    def test_keys_reach_the_test_gui_until_escape(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        home = self.enterContext(ScratchFolder())
        work = self.enterContext(tempfile.TemporaryDirectory())
        os.chmod(work, 0o777)
        env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
               "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
        save = os.path.join(home, "save")
        os.makedirs(os.path.join(save, "base", "guis", "check"))
        with open(os.path.join(save, "base", "guis", "check", "keys.gui"), "w") as f:
            f.write(KEYS_GUI)
        for folder, _, names in os.walk(home):
            os.chmod(folder, 0o777)
            for name in names:
                os.chmod(os.path.join(folder, name), 0o666)
        client = user_command([support.ARGS.norv, "+set", "fs_savepath", save,
                               "+testGUI", "guis/check/keys.gui"], env=env, window=True)
        log = support.client_session(client, work, PRESS_KEYS)
        answers = [line for line in log.splitlines() if line.startswith("testGui event returned")]
        self.assertEqual(answers, ["testGui event returned: 'pressed_b'",
                                   "testGui event returned: 'pressed_a'"], log)


if __name__ == "__main__":
    support.main()
