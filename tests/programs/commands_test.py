"""The engine's commands as the programs register them (the client with its tools, the
dedicated server without them and with "help"), the memory report appended below the base
path, and a GUI localised from the command line read back with its language file."""

import glob
import os
import re
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user

SHARED = {
    "error": "causes an error", "crash": "causes a crash",
    "freeze": "freezes the game for a number of seconds", "quit": "quits the game",
    "exit": "exits the game", "writeConfig": "writes a config file",
    "reloadEngine": "reloads the engine down to including the file system",
    "setMachineSpec": "detects system capabilities and sets com_machineSpec to appropriate value",
    "execMachineSpec": "execs the appropriate config files and sets cvars based on com_machineSpec",
    "telvo3Settings": "Toggles (opens/closes) the (advanced) settings menu",
    "serverbrowser": "Toggles (opens/closes) the server browser menu",
    "printMemInfo": "prints memory debugging data", "memoryDump": "creates a memory dump",
    "memoryDumpCompressed": "creates a compressed memory dump",
    "showStringMemory": "shows memory used by strings", "showDictMemory": "shows memory used by dictionaries",
    "listDictKeys": "lists all keys used by dictionaries", "listDictValues": "lists all values used by dictionaries",
    "testSIMD": "test SIMD code", "localizeGuis": "localize guis", "localizeMaps": "localize maps",
    "reloadLanguage": "reload language dict",
    "localizeGuiParmsTest": "Create test files that show gui parms localized and ignored.",
    "localizeMapsTest": "Create test files that shows which strings will be localized.",
    "startBuild": "prepares to make a build", "finishBuild": "finishes the build process",
}

TOOLS = {
    "dmap": "compiles a map", "renderbump": "renders a bump map", "renderbumpFlat": "renders a flat bump map",
    "runAAS": "compiles an AAS file for a map", "runAASDir": "compiles AAS files for all maps in a folder",
    "runReach": "calculates reachability for an AAS file", "roq": "encodes a roq file",
    "MatbuildDir": "builds interaction materials for a given directory.",
    "editLights": "launches the in-game Light Editor", "editSounds": "launches the in-game Sound Editor",
    "editAFs": "launches the in-game Articulated Figure Editor",
    "editDecls": "launches the in-game Declaration Editor",
    "editParticles": "launches the in-game Particle Editor", "editScripts": "launches the in-game Script Editor",
    "materialEditor": "launches the Material Editor",
}

# Texts with the characters a naive rewrite loses: quotes, backslashes, tabs.
GUI = """windowDef Desktop
{
\trect\t0, 0, 640, 480
\ttext\t"Hello world"
\tchoices "Yes;No"
\titem::TEXT "Say \\"hi\\" to C:\\\\temp"
\tcomment "left as it is"
\ttext "tab\\there"
}
"""
TEXTS = ["Hello world", "Yes;No", 'Say "hi" to C:\\temp', "tab\there"]


def make_base(root, files):
    # Writable: the memory report is appended below the base path.
    support.make_tree(root, dict(files, **support.built_in_files()), file_mode=0o666, folder_mode=0o777)


def run(program, base, home, *commands):
    env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config", "SDL_VIDEODRIVER": "dummy"}
    args = [program, "+set", "fs_basepath", base, "+set", "com_skipRenderer", "1"] + list(commands) + ["+quit"]
    return run_as_user(args, env=env, timeout=240)


def listed(output):
    commands = {}
    for line in output.splitlines():
        match = re.match(r"^  (\S+)\s+(.*)$", line)
        if match:
            commands[match.group(1)] = match.group(2)
    return commands


def strings(text):
    """The quoted strings of the engine's text files, unescaped, with what precedes each."""
    escapes = {"n": "\n", "t": "\t", "\\": "\\", '"': '"'}
    found = []
    for match in re.finditer(r'(\S+)?\s*"((?:[^"\\]|\\.)*)"', text):
        value = re.sub(r"\\(.)", lambda m: escapes.get(m.group(1), "\\" + m.group(1)), match.group(2))
        found.append((match.group(1) or "", value))
    return found


class CommandTableTest(unittest.TestCase):
    def test_the_client_has_the_tools_and_the_dedicated_server_help_instead(self):
        cases = ((support.ARGS.norv, dict(SHARED, **TOOLS), ["help"]),
                 (support.ARGS.norvded, dict(SHARED, help="shows help"), list(TOOLS)))
        for program, present, absent in cases:
            with self.subTest(program=os.path.basename(program)):
                with ScratchFolder() as base, ScratchFolder() as home:
                    make_base(base, {"base/default.cfg": "\n"})
                    result = run(program, base, home, "+listCmds")
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                commands = listed(result.stdout)
                for name, help_text in present.items():
                    self.assertEqual(commands.get(name), help_text, name)
                for name in absent:
                    self.assertNotIn(name, commands)


class CommandBodiesTest(unittest.TestCase):
    def test_the_memory_report_is_appended_below_the_base_path(self):
        with ScratchFolder() as base, ScratchFolder() as home:
            make_base(base, {"base/default.cfg": "\n", "base/maps/printmeminfo.txt": "before\n"})
            result = run(support.ARGS.norvded, base, home, "+printMemInfo", "+printMemInfo")
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            with open(os.path.join(base, "base", "maps", "printmeminfo.txt"), newline="") as f:
                report = f.read()
            # No map runs: the models' own report is "_models.txt" below the save path.
            with open(os.path.join(home, "data", "norv06", "base", "_models.txt"), newline="") as f:
                models = f.read()
        self.assertEqual(result.stdout.count(" Used asset memory: "), 2, result.stdout)
        # No image is loaded on the server; the built-in models are the only assets.
        model_total = re.search(r"\r\nTotal model bytes allocated: +([0-9,]+)\r\n$", models).group(1)
        self.assertNotEqual(model_total, "0")
        lines = report.split("\r\n")
        self.assertEqual(lines[0], "before\ntotal(%11s ) image(          0 ) model(%11s ) sound(          0 ): "
                         % (model_total, model_total))
        self.assertEqual(lines[1:], [lines[0][len("before\n"):], ""])

    def test_a_localised_gui_reads_back_through_its_language_file(self):
        with ScratchFolder() as base, ScratchFolder() as home:
            make_base(base, {"base/default.cfg": "\n", "base/guis/x.gui": GUI})
            result = run(support.ARGS.norvded, base, home, "+localizeGuis", "guis/x.gui")
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn("Processing guis/x.gui\n", result.stdout)
            gui_files = glob.glob(os.path.join(home, "data", "**", "guis", "x.gui"), recursive=True)
            lang_files = glob.glob(os.path.join(home, "data", "**", "strings", "english001.lang"), recursive=True)
            self.assertEqual(len(gui_files), 1, result.stdout)
            self.assertEqual(len(lang_files), 1, result.stdout)
            with open(gui_files[0]) as f:
                rewritten = f.read()
            with open(lang_files[0]) as f:
                language = dict(zip(*[iter([v for _, v in strings(f.read())])] * 2))
        values = strings(rewritten)
        keys = [v for before, v in values if before.lower() in ("text", "choices") or
                before.lower().endswith("::text")]
        self.assertEqual(len(keys), len(TEXTS), rewritten)
        for key, text in zip(keys, TEXTS):
            self.assertRegex(key, r"^#str_\d+$")
            self.assertEqual(language.get(key), text, key)
        self.assertIn(("comment", "left as it is"), values)
        # The whitespace between a name and its value stays.
        self.assertIn("\ttext\t\"#str_", rewritten)
        self.assertIn("\tchoices \"#str_", rewritten)


if __name__ == "__main__":
    support.main()
