"""The folder material builder as a new user meets it: the client writes
materials/stone.mtr below its save path for the maps of textures/stone and reads the
material back in a second run; the dedicated server has no such command."""

import os
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user

MAPS = ["wall_d.tga", "wall_local.tga", "wall_h.tga", "wall_spec.tga", "wall_hard_d.tga", "floor.tga"]

# Both materials of the folder, in the order the file system lists them.
def material(base):
    t = "textures/stone/" + base
    return ("\n%s\n{\n\tqer_editorimage %s_d.tga\n\tdiffusemap %s_d\n"
            "\tbumpmap addnormals ( %s_local, heightmap ( %s_h, 4 ) )\n\tspecularmap %s_spec\n}\n"
            % (t, t, t, t, t, t))


# A 2x2 grey uncompressed Targa: the second run loads the maps the material names.
TGA = bytes([0, 0, 2] + [0] * 9 + [2, 0, 2, 0, 24, 0]) + bytes([128] * 12)

HEADER = "// NOTE:  THIS FILE IS WAS GENERATE BY THE ENGINE\n// MANUAL EDITING MAY BE REQUIERED\n"


def run(program, base, save, *commands):
    env = {"XDG_DATA_HOME": save + "/data", "XDG_CONFIG_HOME": save + "/config", "SDL_VIDEODRIVER": "dummy"}
    return run_as_user([program, "+set", "fs_basepath", base, "+set", "fs_savepath", save] + list(commands),
                       env=env, timeout=240)


class MatbuildProgramTest(unittest.TestCase):
    def test_the_client_writes_and_reads_back_the_folder_materials(self):
        with ScratchFolder() as base, ScratchFolder() as save:
            support.make_tree(base, dict({"base/default.cfg": "// defaults\n"}, **support.built_in_files()))
            folder = os.path.join(base, "base", "textures", "stone")
            os.makedirs(folder)
            os.chmod(folder, 0o755)
            os.chmod(os.path.dirname(folder), 0o755)
            for name in MAPS:
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(TGA)
                os.chmod(os.path.join(folder, name), 0o644)
            result = run(support.ARGS.norv, base, save, "+MatbuildDir", "stone", "tga", "+quit")
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            written = os.path.join(save, "base", "materials", "stone.mtr")
            with open(written) as f:
                text = f.read()
            # The list order is the file system's: compare the materials as a set, the text byte for byte.
            bodies = [material("floor"), material("wall")]
            self.assertIn(text, (HEADER + bodies[0] + bodies[1], HEADER + bodies[1] + bodies[0]))
            self.assertEqual(sorted(os.listdir(os.path.dirname(written))), ["stone.mtr"])

            result = run(support.ARGS.norv, base, save, "+touch", "material", "textures/stone/wall",
                         "+printMaterial", "textures/stone/wall", "+listMaterials", "+quit")
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            self.assertIn("Parsed.\n", out)
            self.assertNotIn("<DEFAULTED>", out)
            self.assertRegex(out, r"\n!    \d+: textures/stone/wall\n")

    def test_the_dedicated_server_writes_nothing(self):
        with ScratchFolder() as base, ScratchFolder() as save:
            support.make_tree(base, dict({"base/textures/stone/wall_d.tga": "x", "base/default.cfg": "\n"},
                                         **support.built_in_files()))
            result = run(support.ARGS.norvded, base, save, "+MatbuildDir", "stone", "tga", "+quit")
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn("Unknown command 'MatbuildDir'", result.stdout + result.stderr)
            self.assertFalse(os.path.exists(os.path.join(save, "base", "materials")))


if __name__ == "__main__":
    support.main()
