"""A crashing child prints the crash report with a symbolised stack trace, to the terminal
and the console log, and ends with the signal."""

import os
import re
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user

BANNER = "\n\nLooks like Norv 1.5.4 - Pre release 2 crashed with signal SIGSEGV (11) - sorry!\n"


class CrashReportTest(unittest.TestCase):
    def crash(self, mode, env=None):
        with ScratchFolder() as data:
            result = run_as_user([support.ARGS.child, mode], env=dict(env or {}, XDG_DATA_HOME=data))
            with open(os.path.join(data, "norv06", "qconsolelog.txt")) as f:
                log = f.read()
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(BANNER, result.stdout)
        self.assertIn(BANNER, log)
        report = result.stdout[result.stdout.index(BANNER) + len(BANNER):]
        return report.splitlines()

    def frame(self, lines, function):
        pattern = re.compile(r"^  \d+ tests/programs/PlatformChild\.cc:\d+ %s$" % re.escape(function))
        return [l for l in lines if pattern.match(l)]

    def test_signal_report_names_files_from_the_source_root(self):
        lines = self.crash("segv")
        self.assertTrue(self.frame(lines, "RaiseSegmentationFault"), "\n".join(lines))
        self.assertTrue(self.frame(lines, "main"), "\n".join(lines))
        for line in lines:
            self.assertRegex(line, r"^  \d+ ")
            self.assertNotIn(support.ARGS.source_root + "/", line)

    def test_stack_overflow_still_reports(self):
        lines = self.crash("overflow")
        self.assertGreater(len(self.frame(lines, "OverflowStack")), 10, "\n".join(lines[:40]))

    def test_stack_overflow_of_another_thread_still_reports(self):
        # AddressSanitizer gives every thread an alternate stack of its own: not here, so
        # that the report depends on the one the platform layer sets up.
        asan = os.environ.get("ASAN_OPTIONS", "")
        lines = self.crash("thread-overflow", {"ASAN_OPTIONS": asan + ":use_sigaltstack=0"})
        self.assertGreater(len(self.frame(lines, "OverflowStack")), 10, "\n".join(lines[:40]))


if __name__ == "__main__":
    support.main()
