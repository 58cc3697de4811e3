"""The programs start the file system over a base folder of archives that
tests/support/make_pk4s.py builds with Python's zipfile and the zip tool, list the search
path and folders, execute configuration files from archives and copy touched files."""

import os
import re
import subprocess
import sys
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user

FIXTURES = None


def setUpModule():
    global FIXTURES
    FIXTURES = ScratchFolder()
    root = FIXTURES.__enter__()
    subprocess.run([sys.executable, os.path.join(support.ARGS.source_root, "tests/support/make_pk4s.py"), root,
                    "--big", "5000"], check=True)
    # Every base path the tests start over holds the engine's own data too.
    for folder, dirs, _ in list(os.walk(root)):
        if "base" in dirs:
            support.make_tree(folder, support.built_in_files())
    for folder, _, files in os.walk(root):
        os.chmod(folder, 0o755)
        for name in files:
            os.chmod(os.path.join(folder, name), 0o644)


def tearDownModule():
    FIXTURES.__exit__(None, None, None)


def expected():
    """archive path -> (entry count, checksum) as zipfile and the script's MD4 give them."""
    archives = {}
    with open(os.path.join(FIXTURES.path, "expected.txt")) as f:
        for line in f:
            words = line.split()
            if words[0] == "archive":
                archives[words[1]] = (int(words[2]), int(words[3], 16))
    return archives


def run(base, *commands, extra_env=None):
    """norvded over base with the command lines; the user folders in a fresh scratch folder."""
    with ScratchFolder() as home:
        env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config"}
        env.update(extra_env or {})
        result = run_as_user([support.ARGS.norvded, "+set", "fs_basepath", base] + list(commands), env=env,
                             timeout=240)
        saved = {}
        for folder, _, files in os.walk(home):
            for name in files:
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    saved[os.path.relpath(path, home)] = f.read()
        return result, home, saved


def path_listing(lines, save, config):
    """The lines of the first search-path listing."""
    start = lines.index("Current search path:")
    end = lines.index("Addon pk4s:", start)
    return lines[start:end + 1]


class FileSystemStartTest(unittest.TestCase):
    def test_start_up_lists_archives_and_the_search_path(self):
        result, home, _ = run(FIXTURES.path, "+path", "+quit")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        lines = result.stdout.splitlines()
        self.assertIn("----- Initializing File System -----", lines)
        archives = expected()
        base = FIXTURES.path + "/base/"
        loaded = [l for l in lines if l.startswith("Loaded pk4 ")]
        self.assertEqual(loaded, ["Loaded pk4 %s%s with checksum 0x%x" % (base, n, archives[base + n][1])
                                  for n in ("A.pk4", "b.pk4", "c.pk4")])
        listing = path_listing(lines, home + "/data/norv06", home + "/config/norv06")
        self.assertEqual(listing, [
            "Current search path:",
            home + "/config/norv06/base",
            home + "/data/norv06/base",
            FIXTURES.path + "/base",
        ] + ["%s%s (%d files)" % (base, n, archives[base + n][0]) for n in ("c.pk4", "b.pk4", "A.pk4")] + [
            "game DLL: 0x0 in pak: 0x0",
            "Addon pk4s:",
        ])
        # "+path" prints it a second time.
        self.assertEqual(lines.count("Current search path:"), 2)

    def test_checksums_of_other_archives(self):
        result, _, _ = run(FIXTURES.path + "/other", "+quit")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        archives = expected()
        base = FIXTURES.path + "/other/base/"
        loaded = dict(re.findall(r"(?m)^Loaded pk4 (\S+) with checksum 0x([0-9a-f]+)$", result.stdout))
        for name in ("allempty.pk4", "one.pk4", "renamed.pk4", "longname.pk4", "huge.pk4"):
            self.assertEqual(int(loaded[base + name], 16), archives[base + name][1], name)
        for name in ("truncated.pk4", "notazip.pk4", "claims.pk4"):
            self.assertNotIn(base + name, loaded)
        self.assertEqual(loaded[base + "one.pk4"], loaded[base + "renamed.pk4"])

    def test_mod_folders_and_addons(self):
        with ScratchFolder() as extra:
            os.makedirs(extra + "/base")
            result, home, _ = run(FIXTURES.path, "+set", "fs_game", "mymod", "+set", "fs_cdpath", extra, "+quit")
        lines = result.stdout.splitlines()
        listing = path_listing(lines, None, None)
        self.assertEqual(listing[1:4], [home + "/config/norv06/mymod", home + "/data/norv06/mymod",
                                        FIXTURES.path + "/mymod"])
        self.assertEqual(listing[-3], extra + "/base")
        result, _, _ = run(FIXTURES.path + "/addon", "+quit")
        self.assertIn("Addon pk4 %s/addon/base/addon.pk4 with checksum 0x%x is on addon list"
                      % (FIXTURES.path, expected()[FIXTURES.path + "/addon/base/addon.pk4"][1]),
                      result.stdout.splitlines())
        lines = result.stdout.splitlines()
        last = len(lines) - 1 - lines[::-1].index("Addon pk4s:")
        self.assertEqual(lines[last + 1], "%s/addon/base/addon.pk4 (2 files)" % FIXTURES.path)
        result, _, _ = run(FIXTURES.path + "/addon", "+set", "fs_searchAddons", "1", "+quit")
        self.assertIn("is on the search list", result.stdout)

    def test_missing_default_config_ends_the_program(self):
        with ScratchFolder() as empty:
            os.makedirs(empty + "/base")
            result, _, _ = run(empty, "+quit")
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("Couldn't load default.cfg", result.stdout + result.stderr)


class AddonTest(unittest.TestCase):
    def test_addons_are_listed_warned_about_and_searched_when_asked(self):
        base = FIXTURES.path + "/addons/base/"
        archives = expected()
        result, _, _ = run(FIXTURES.path + "/addons", "+path", "+exec", "addon_a.cfg", "+quit")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        lines = result.stdout.splitlines()
        last = len(lines) - 1 - lines[::-1].index("Addon pk4s:")
        names = ("addon_a.pk4", "addon_bad.pk4", "addon_empty.pk4", "addon_lib.pk4", "addon_upper.pk4")
        listed = lines[last + 1:last + 1 + len(names)]
        self.assertEqual(sorted(listed), sorted("%s%s (%d files)" % (base, n, archives[base + n][0]) for n in names))
        self.assertTrue(any("<addon.conf>" in l and "ParseAddonDef: no addonDef" in l for l in lines),
                        result.stdout)
        self.assertNotIn("from_addon_a", [l.rstrip() for l in lines])

        result, _, _ = run(FIXTURES.path + "/addons", "+set", "fs_searchAddons", "1", "+path", "+exec",
                           "addon_a.cfg", "+exec", "upper.cfg", "+quit")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        lines = [l.rstrip() for l in result.stdout.splitlines()]
        self.assertIn("from_addon_a", lines)
        self.assertIn("from_addon_upper", lines)
        after = lines[len(lines) - lines[::-1].index("Addon pk4s:"):]
        self.assertFalse([l for l in after if l.startswith(base)], result.stdout)


class FileSystemUseTest(unittest.TestCase):
    def test_exec_from_stored_and_deflated_entries(self):
        result, _, _ = run(FIXTURES.path, "+exec", "stored.cfg", "+exec", "deflated.cfg", "+quit")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        lines = [l.rstrip() for l in result.stdout.splitlines()]
        for tag in ("stored", "deflated"):
            echoed = [l for l in lines if l.startswith("%s_line_" % tag)]
            # Compared as text: a difference between long lists is slow to show.
            self.assertEqual("\n".join(echoed), "\n".join("%s_line_%d" % (tag, i) for i in range(2000)), tag)

    def test_a_short_inflate_is_not_executed(self):
        result, _, _ = run(FIXTURES.path + "/short", "+exec", "short.cfg", "+echo", "still running", "+quit")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("Couldn't exec short.cfg", result.stdout)
        self.assertNotIn("short_line", result.stdout)
        self.assertIn("still running", [l.rstrip() for l in result.stdout.splitlines()])

    def test_touch_file_copies_into_the_save_path(self):
        result, _, saved = run(FIXTURES.path, "+set", "fs_copyfiles", "1", "+touchFile", "data/BLOB.bin", "+quit")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(FIXTURES.path + "/base/data/blob.bin", "rb") as f:
            self.assertEqual(saved.get("data/norv06/base/data/blob.bin"), f.read())

    def test_dir_lists_archive_names_once_in_lower_case(self):
        result, _, _ = run(FIXTURES.path + "/bigdir", "+dir", "textures", ".tga", "+quit")
        lines = result.stdout.splitlines()
        start = lines.index("Listing of textures/*.tga")
        self.assertEqual(lines[start + 1], "---------------")
        self.assertEqual(lines[start + 2:start + 5002], ["t%04d.tga" % i for i in range(5000)])
        self.assertEqual(lines[start + 5002], "5000 files")

    def test_dir_of_the_root_and_of_a_folder_that_climbs(self):
        result, _, _ = run(FIXTURES.path, "+dir", "/", "+dir", "../../../../etc", "+quit")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        lines = result.stdout.splitlines()
        self.assertIn("----- Initializing File System -----", lines)
        start = lines.index("Listing of /*")
        end = next(i for i in range(start, len(lines)) if lines[i].endswith(" files"))
        names = lines[start + 2:end]
        self.assertEqual(lines[end], "%d files" % len(names))
        self.assertEqual(len(names), len(set(names)))
        for name in ("default.cfg", "shadow.txt", "rootc.txt", "roota.txt", "stored.cfg", "deflated.cfg"):
            self.assertIn(name, names)
        climbed = lines.index("Listing of ../../../../etc/*")
        self.assertEqual(lines[climbed + 2], "0 files")


if __name__ == "__main__":
    support.main()
