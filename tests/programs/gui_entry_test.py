"""Typing into an edit window as a new user tries it: the client on a private Xvfb shows the
shipped check GUI guis/check/entry.gui with "testGUI"; a, b, c, BackSpace, d and Return
pressed through the XTest extension type into its focused field, and Return answers the
field's text, once."""

import os
import shutil
import tempfile
import unittest

import programs_support as support
from programs_support import ScratchFolder, user_command

# The answer, and a few frames more for any second one.
TYPE_KEYS = """
keys a b c BackSpace d Return
printed 1 "^testGui event returned"
settled
"""


class GuiEntryProgramTest(unittest.TestCase):
    def test_typed_text_is_answered_on_return(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        home = self.enterContext(ScratchFolder())
        work = self.enterContext(tempfile.TemporaryDirectory())
        os.chmod(work, 0o777)
        save, env = support.gui_client_folders(home)
        client = user_command([support.ARGS.norv, "+set", "fs_savepath", save,
                               "+testGUI", "guis/check/entry.gui"], env=env, window=True)
        log = support.client_session(client, work, TYPE_KEYS)
        answers = [line for line in log.splitlines() if line.startswith("testGui event returned")]
        self.assertEqual(answers, ["testGui event returned: 'abd'"], log)
        self.assertNotIn("file guis/check/entry.gui, line", log)


if __name__ == "__main__":
    support.main()
