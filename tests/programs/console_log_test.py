"""The programs start and stop cleanly, find their save path from the environment, create
its folder chain and write the console log there, keeping the previous log."""

import os
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user


def read(path):
    with open(path) as f:
        return f.read()


class ConsoleLogTest(unittest.TestCase):
    def test_log_in_xdg_data_home_with_folder_chain(self):
        for program in (support.ARGS.norv, support.ARGS.norvded):
            with self.subTest(program=os.path.basename(program)), ScratchFolder() as scratch:
                data = os.path.join(scratch, "a", "b", "c")
                result = run_as_user([program, "+quit"], env={"XDG_DATA_HOME": data})
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                log = os.path.join(data, "norv06", "qconsolelog.txt")
                self.assertTrue(os.path.isfile(log), result.stdout)
                text = read(log)
                self.assertRegex(text.splitlines()[0], r"^Opened this log at \d{4}-\d\d-\d\d \d\d:\d\d:\d\d$")
                self.assertIn("Logging console output to %s/norv06/qconsolelog.txt\n" % data, text)
                self.assertRegex(text, r"\npid: \d+\n")
                # Everything after the log's own first line also went to standard output.
                self.assertIn(text.split("\n", 1)[1], result.stdout)

    def test_home_when_xdg_data_home_is_empty(self):
        with ScratchFolder() as home:
            result = run_as_user([support.ARGS.norvded, "+quit"], env={"HOME": home, "XDG_DATA_HOME": ""})
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertTrue(os.path.isfile(os.path.join(home, ".local", "share", "norv06", "qconsolelog.txt")))

    def test_previous_log_is_kept(self):
        with ScratchFolder() as data:
            logs = []
            for _ in range(3):
                result = run_as_user([support.ARGS.norvded, "+quit"], env={"XDG_DATA_HOME": data})
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                logs.append(read(os.path.join(data, "norv06", "qconsolelog.txt")))
            self.assertEqual(read(os.path.join(data, "norv06", "qconsolelog-old.txt")), logs[1])
            self.assertNotEqual(logs[1], logs[2])

    def test_runs_on_without_a_log(self):
        with ScratchFolder() as scratch:
            blocker = os.path.join(scratch, "file")
            open(blocker, "w").close()
            # The log's name is taken by a folder, and so is the name it would be moved to.
            taken = os.path.join(scratch, "taken", "norv06")
            os.makedirs(os.path.join(taken, "qconsolelog.txt"))
            os.makedirs(os.path.join(taken, "qconsolelog-old.txt", "full"))
            os.chmod(os.path.join(scratch, "taken"), 0o777)
            os.chmod(taken, 0o777)
            cases = [
                (blocker, "WARNING: Couldn't create save path '%s/norv06'!\n" % blocker),
                (os.path.dirname(taken), "WARNING: Couldn't open/create '%s/qconsolelog.txt', error was: 21 "
                                         "(Is a directory)\n" % taken),
            ]
            for data, warning in cases:
                with self.subTest(data=data):
                    result = run_as_user([support.ARGS.norvded, "+quit"], env={"XDG_DATA_HOME": data})
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    self.assertTrue(result.stdout.startswith(warning), result.stdout)
                    self.assertNotIn("Logging console output", result.stdout)
                    self.assertRegex(result.stdout, r"\npid: \d+\n")


if __name__ == "__main__":
    support.main()
