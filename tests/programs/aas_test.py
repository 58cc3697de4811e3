"""Navigation files as a new user meets them: with maps/box.aas48 written by the text tool
for the CRC of the compiled box, the client (under a private Xvfb) reports loading it at map
start; a file for another map and a damaged one are reported by name and the client plays on
and quits. AASWrittenFilesTest: every file the navigation tests write reads in the text
tool's own reader."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import programs_support as support
from dmap_test import client
from programs_support import ScratchFolder


def tool(*args):
    return subprocess.run([sys.executable, os.path.join(support.ARGS.source_root, "scripts", "aas_tool.py")] +
                          list(args), capture_output=True, text=True, timeout=120)


class AASLoadTest(unittest.TestCase):
    def test_the_client_reports_the_maps_navigation_file(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        with ScratchFolder() as save:
            maps = os.path.join(save, "base", "maps")
            first = client(save, "+dmap", "noAAS", "box", "+quit")
            self.assertEqual(first.returncode, 0, first.stdout + first.stderr)
            with open(os.path.join(maps, "box.cm")) as f:
                crc = int(re.match(r'CM "1.00"\s+(\d+)', f.read()).group(1))
            aas = os.path.join(maps, "box.aas48")
            cases = (("the map's", str(crc), None, "[Load AAS]\nloading maps/box.aas48\ndone.\n"),
                     ("another map's", str((crc + 1) & 0xffffffff), None, "AAS file 'maps/box.aas48' is out of date"),
                     ("damaged", str(crc), ("VeskAAS", "VeskAAX"), "Not an AAS file: 'maps/box.aas48'"))
            for what, file_crc, damage, expected in cases:
                with self.subTest(what):
                    written = tool("box", aas, file_crc)
                    self.assertEqual(written.returncode, 0, written.stderr)
                    if damage:
                        with open(aas) as f:
                            text = f.read()
                        with open(aas, "w") as f:
                            f.write(text.replace(damage[0], damage[1], 1))
                    else:
                        self.assertEqual(tool("check", aas).stdout, aas + ": ok\n")
                    os.chmod(aas, 0o666)
                    result = client(save, "+dmap", "noAAS", "box", "+map", "box", "+wait", "5", "+quit")
                    out = result.stdout
                    self.assertEqual(result.returncode, 0, out + result.stderr)
                    self.assertIn("[Load AAS]\nloading maps/box.aas48\n", out)
                    self.assertIn(expected, out)


class AASWrittenFilesTest(unittest.TestCase):
    def test_every_written_file_reads_in_the_text_tool(self):
        if not support.ARGS.child:
            self.skipTest("no navigation test program")
        kept = tempfile.mkdtemp(prefix="norv-aas-written-")
        try:
            env = dict(os.environ, NORV_AAS_KEEP=kept)
            run = subprocess.run([support.ARGS.child, "--gtest_filter=AASFileText.*:AASOptimize.*"], env=env,
                                 cwd=os.path.join(support.ARGS.source_root, "tests"), capture_output=True,
                                 text=True, timeout=240)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            files = sorted(os.path.join(kept, name) for name in os.listdir(kept))
            self.assertGreaterEqual(len(files), 5)
            checked = tool("check", *files)
            self.assertEqual(checked.returncode, 0, checked.stdout)
            # the file written exactly is the fixture the tool's seeds start from
            with open(os.path.join(support.ARGS.source_root, "tests", "aas", "fixtures", "small.aas48")) as f:
                small = f.read()
            texts = []
            for path in files:
                with open(path) as f:
                    texts.append(f.read())
            self.assertIn(small, texts)
        finally:
            shutil.rmtree(kept, ignore_errors=True)


if __name__ == "__main__":
    support.main()
