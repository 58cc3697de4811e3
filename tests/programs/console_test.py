"""The console's commands and settings work from the command line of both programs; with no
renderer nothing is drawn and the terminal prints as before."""

import os
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user


class ConsoleCommandsTest(unittest.TestCase):
    def test_commands_and_settings_from_the_command_line(self):
        for program in (support.ARGS.norv, support.ARGS.norvded):
            with self.subTest(program=os.path.basename(program)), ScratchFolder() as data:
                result = run_as_user([program, "+echo", "^1red^0back", "+conDump", "out", "+set", "con_size", "0.3",
                                      "+con_size", "+clear", "+history", "+clearHistory", "+quit"],
                                     env={"XDG_DATA_HOME": data})
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                out = result.stdout
                # The colour escapes reach the console, not the terminal.
                self.assertIn("\nredback \n", out)
                self.assertIn("Dumped console text to out.txt.\n", out)
                dump = os.path.join(data, "norv06", "base", "out.txt")
                if os.path.exists(dump):
                    with open(dump, "rb") as f:
                        self.assertIn(b"redback\r\n", f.read())
                else:
                    # No file system yet: the dump cannot be written and says so.
                    self.assertIn("WARNING: couldn't open out.txt\n", out)
                self.assertIn('"con_size" is:"0.3" default:"0.5"\n', out)
                self.assertNotIn("Unknown command", out)


if __name__ == "__main__":
    support.main()
