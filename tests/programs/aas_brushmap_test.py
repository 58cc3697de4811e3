"""The navigation compiler's debug brush map as a new user meets it: the golden map of the
box 0..64 (tests/tools/aas/fixtures/box64_aas48.map), put in the save path's maps, is a map
the client's map compiler loads (under a private Xvfb), with its one world brush."""

import os
import shutil
import unittest

import programs_support as support
from dmap_test import client
from programs_support import ScratchFolder, make_tree


class AASBrushMapTest(unittest.TestCase):
    def test_the_map_compiler_loads_the_debug_map(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        with ScratchFolder() as save:
            maps = os.path.join(save, "base", "maps")
            os.makedirs(maps)
            shutil.copy(os.path.join(support.ARGS.source_root, "tests", "tools", "aas", "fixtures", "box64_aas48.map"),
                        maps)
            make_tree(save, {}, file_mode=0o666, folder_mode=0o777)
            result = client(save, "+dmap", "noCM", "noAAS", "box64_aas48", "+quit")
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            self.assertIn("loading maps/box64_aas48\n", out)
            self.assertIn("    1 total world brushes\n", out)


if __name__ == "__main__":
    support.main()
