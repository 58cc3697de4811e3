"""A crashing child prints the crash report with a symbolised stack trace, to the terminal
and the console log, and ends with the signal."""

import os
import re
import signal
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user


def banner(sig):
    return "\n\nLooks like Norv 1.5.4 - Pre release 2 crashed with signal %s (%d) - sorry!\n" % (sig.name, sig)


class CrashReportTest(unittest.TestCase):
    def crash(self, mode, env=None, sig=signal.SIGSEGV):
        """The output before the banner, and the report's lines after it."""
        with ScratchFolder() as data:
            result = run_as_user([support.ARGS.child, mode], env=dict(env or {}, XDG_DATA_HOME=data))
            with open(os.path.join(data, "norv06", "qconsolelog.txt")) as f:
                log = f.read()
        # As root the wrappers of user_command pass the signal on as the shell's exit status.
        self.assertIn(result.returncode, (-sig, 128 + sig), result.stdout + result.stderr)
        self.assertIn(banner(sig), result.stdout)
        self.assertIn(banner(sig), log)
        before, report = result.stdout.split(banner(sig), 1)
        return before, report.splitlines()

    def frame(self, lines, function):
        pattern = re.compile(r"^  \d+ tests/programs/PlatformChild\.cc:\d+ %s$" % re.escape(function))
        return [l for l in lines if pattern.match(l)]

    def test_signal_report_names_files_from_the_source_root(self):
        _, lines = self.crash("segv")
        self.assertTrue(self.frame(lines, "RaiseSegmentationFault"), "\n".join(lines))
        self.assertTrue(self.frame(lines, "main"), "\n".join(lines))
        for line in lines:
            self.assertRegex(line, r"^  \d+ ")
            self.assertNotIn(support.ARGS.source_root + "/", line)

    def test_bus_errors_bad_system_calls_and_failed_checks_report_too(self):
        # A failed check says which it was before the report.
        check = r"\n\nASSERTION FAILED!\n.*tests/programs/PlatformChild\.cc\(\d+\): 'recursionGuard == 0'\n$"
        cases = [("bus", signal.SIGBUS, "ReadPastTheEndOfAFile", None),
                 ("sys", signal.SIGSYS, "RaiseBadSystemCall", None),
                 ("assert", signal.SIGTRAP, "FailACheck", check)]
        for mode, sig, function, said in cases:
            with self.subTest(mode=mode):
                before, lines = self.crash(mode, sig=sig)
                self.assertTrue(self.frame(lines, function), "\n".join(lines))
                self.assertTrue(self.frame(lines, "main"), "\n".join(lines))
                if said:
                    self.assertRegex(before, said)

    def test_stack_overflow_still_reports(self):
        _, lines = self.crash("overflow")
        self.assertGreater(len(self.frame(lines, "OverflowStack")), 10, "\n".join(lines[:40]))

    def test_stack_overflow_of_another_thread_still_reports(self):
        # AddressSanitizer gives every thread an alternate stack of its own: not here, so
        # that the report depends on the one the platform layer sets up.
        asan = os.environ.get("ASAN_OPTIONS", "")
        _, lines = self.crash("thread-overflow", {"ASAN_OPTIONS": asan + ":use_sigaltstack=0"})
        self.assertGreater(len(self.frame(lines, "OverflowStack")), 10, "\n".join(lines[:40]))


if __name__ == "__main__":
    support.main()
