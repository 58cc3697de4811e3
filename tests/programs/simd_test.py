"""The programs choose their SIMD code at start-up after the command line's "set" lines,
and run "testSIMD" given on the command line."""

import re
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user


# A verdict line: "   simd->" and the label, then "ok" or the failure mark, then (unless
# the line has no timing) the element count and clocks.
VERDICT = re.compile(r"^   simd->.*? (\S+)(?: +c = .*)?$")


def run(program, *args):
    with ScratchFolder() as data:
        result = run_as_user([program] + list(args) + ["+quit"], env={"XDG_DATA_HOME": data}, timeout=240)
    return result


class SimdChoiceTest(unittest.TestCase):
    def assert_every_verdict_ok(self, stdout):
        lines = stdout.splitlines()
        verdicts = [l for l in lines if l.startswith("   simd->")]
        self.assertGreater(len(verdicts), 50, stdout)
        failed = [l for l in verdicts if not VERDICT.match(l) or VERDICT.match(l).group(1) != "ok"]
        self.assertEqual(failed, [], "verdicts without ok")
        self.assertIn("   simd->Memcpy() ok", lines)

    def test_the_choice_is_announced_unless_generic_is_forced(self):
        for program in (support.ARGS.norv, support.ARGS.norvded):
            with self.subTest(program=program):
                result = run(program)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertRegex(result.stdout, r"(?m)^vesk using \S.* for SIMD processing$")
                forced = run(program, "+set", "com_forceGenericSIMD", "1")
                self.assertEqual(forced.returncode, 0, forced.stdout + forced.stderr)
                self.assertNotIn("for SIMD processing", forced.stdout)

    def test_command_line_test_simd(self):
        result = run(support.ARGS.norvded, "+testSIMD")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        lines = result.stdout.splitlines()
        self.assertTrue(any(re.match(r"^using \S.* for SIMD processing$", l) for l in lines), result.stdout)
        self.assert_every_verdict_ok(result.stdout)

    def test_test_simd_with_generic_forced_from_the_start(self):
        result = run(support.ARGS.norvded, "+set", "com_forceGenericSIMD", "1", "+testSIMD")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("using generic code for SIMD processing", result.stdout)
        self.assert_every_verdict_ok(result.stdout)


if __name__ == "__main__":
    support.main()
