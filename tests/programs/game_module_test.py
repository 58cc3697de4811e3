"""The programs load the game module from beside themselves at start-up and unload it at
the end; without one they stop with the loader's message. The module exports its entry
point alone."""

import os
import shutil
import subprocess
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user


def module_beside(program):
    return os.path.join(os.path.dirname(os.path.realpath(program)), "gamex86_64.so")


class GameModuleTest(unittest.TestCase):
    def test_the_module_beside_the_program_is_loaded(self):
        for program in (support.ARGS.norv, support.ARGS.norvded):
            with self.subTest(program=program), ScratchFolder() as data:
                result = run_as_user([program, "+set", "developer", "1", "+quit"], env={"XDG_DATA_HOME": data})
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn("Loading game DLL: '%s'\n" % module_beside(program), result.stdout)

    def test_a_program_without_its_module_stops(self):
        with ScratchFolder() as folder:
            alone = os.path.join(folder, "norvded")
            shutil.copy(support.ARGS.norvded, alone)
            os.chmod(alone, 0o755)
            # The file system starts first and needs its base folder: only the module is missing.
            shutil.copytree(os.path.join(os.path.dirname(support.ARGS.norvded), "base"), os.path.join(folder, "base"))
            for root, dirs, files in os.walk(os.path.join(folder, "base")):
                os.chmod(root, 0o755)
                for f in files:
                    os.chmod(os.path.join(root, f), 0o644)
            result = run_as_user([alone, "+quit"], env={"XDG_DATA_HOME": folder})
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("Sys_Error: couldn't find game dynamic library", result.stdout + result.stderr)

    def test_only_the_entry_point_is_exported(self):
        module = module_beside(support.ARGS.norvded)
        listing = subprocess.run(["nm", "-D", "--defined-only", module], capture_output=True, text=True, check=True)
        names = [line.split()[-1] for line in listing.stdout.splitlines() if line.strip()]
        self.assertEqual(names, ["GetGameAPI"])


if __name__ == "__main__":
    support.main()
