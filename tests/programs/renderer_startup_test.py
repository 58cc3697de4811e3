"""The render system's start-up in the programs, as a new user meets it: the client opens
its window through the OpenGL start-up and reports the implementation, the dedicated server
starts the same settings and never OpenGL; a failing first window falls back to 640 x 480."""

import os
import re
import shutil
import subprocess
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user, user_command

OPENGL_LINES = [
    "...using GL_ARB_multitexture",
    "X..GL_EXT_shared_texture_palette not found",
    "...got GL2.0+ glStencilOpSeparate()",
    "X..EXT_depth_bounds_test not found",
    "GL_VENDOR: Mesa/X.org",
    "GL_RENDERER: llvmpipe (LLVM 15.0.6, 256 bits)",
    "GL_VERSION: 4.5 (Compatibility Profile) Mesa 22.3.6",
    "PIXELFORMAT: color(24-bits) Z(24-bit) stencil(8-bits)",
    "MODE: 5, 1024 x 768 windowed hz:N/A",
    "Logical Window size: 1024 x 768",
    "glFinish not forced",
    "Using two sided stencil",
    "Mode  0: 320x240",
    "Mode 32: 7680x2160",
]


def environment(home):
    return {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config"}


def settings_table():
    path = os.path.join(support.ARGS.source_root, "tests", "renderer", "fixtures", "render_settings.tsv")
    with open(path) as f:
        return [line.split("\t")[0] for line in f if line.startswith("r_")]


class NewUserTest(unittest.TestCase):
    def windowed(self, home, *args):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        env = environment(home)
        # The GL driver's own allocations are not ours to answer for.
        env["ASAN_OPTIONS"] = "detect_leaks=0:abort_on_error=1"
        cmd = [support.ARGS.with_xvfb] + user_command([support.ARGS.norv] + list(args), env=env, window=True)
        return subprocess.run(cmd, capture_output=True, text=True, timeout=240)

    def test_the_client_reports_its_opengl_and_the_modes(self):
        with ScratchFolder() as home:
            result = self.windowed(home, "+gfxInfo", "+listModes", "+quit")
        out = result.stdout
        self.assertEqual(result.returncode, 0, out + result.stderr)
        at = 0
        for line in OPENGL_LINES:
            found = out.find("\n" + line + "\n", at)
            self.assertGreaterEqual(found, 0, "%r after offset %d in\n%s" % (line, at, out))
            at = found + 1
        # The list holds every name and is not cut by the console.
        extensions = re.search(r"(?m)^GL_EXTENSIONS: (.*)$", out).group(1).split()
        self.assertGreater(len(extensions), 250)
        self.assertIn("GL_ARB_vertex_program", extensions)
        self.assertNotIn("truncated", out)
        self.assertIn("Got a window with resolution 1024 x 768", out)
        # The shipped data holds the picture drawn while the client starts.
        self.assertNotIn("Couldn't load image: splashscreen", out)

    def test_a_mode_without_a_size_falls_back_and_keeps_the_safe_settings(self):
        with ScratchFolder() as home:
            # From a configuration file: the command line's settings are made again after the
            # start and would hide the fallback.
            # Not a first run either, whose machine settings would choose a mode again.
            support.make_tree(home, {"config/norv06/base/autoexec.cfg": "set r_mode 99\n",
                                     "config/norv06/base/config.spec": ""}, folder_mode=0o777)
            result = self.windowed(home, "+gfxInfo", "+quit")
            config = open(os.path.join(home, "config", "norv06", "base", "norv06.cfg")).read()
        out = result.stdout
        self.assertEqual(result.returncode, 0, out + result.stderr)
        self.assertIn("Got a window with resolution 640 x 480", out)
        self.assertIn("MODE: 3, 640 x 480 windowed hz:N/A", out)
        self.assertRegex(out, r"WARNING: R_InitOpenGL: falling back to r_mode 3")
        self.assertIn('seta r_mode "3"', config)

    def test_vid_restart_in_the_running_client(self):
        with ScratchFolder() as home:
            # Command-line settings are made before the start, so these are the restarts alone.
            result = self.windowed(home, "+vid_restart", "+vid_restart", "partial", "+vid_restart", "windowed",
                                   "+gfxInfo", "+quit")
        out = result.stdout
        self.assertEqual(result.returncode, 0, out + result.stderr)
        self.assertEqual(out.count("----- Initializing OpenGL -----"), 3, out)
        self.assertEqual(out.count("'vid_restart partial' succeeded in changing resolution and/or fullscreen mode"),
                         1, out)
        self.assertEqual(out.count("Got a window with resolution 1024 x 768"), 3, out)
        self.assertIn("MODE: 5, 1024 x 768 windowed hz:N/A", out)


class DedicatedServerTest(unittest.TestCase):
    def test_the_server_holds_the_same_settings_and_starts_no_opengl(self):
        with ScratchFolder() as home:
            result = run_as_user([support.ARGS.norvded, "+listCvars", "r_", "+quit"], env=environment(home))
        out = result.stdout
        self.assertEqual(result.returncode, 0, out + result.stderr)
        listed = sorted(set(re.findall(r"(?m)^(r_\w+)\s", out)))
        # Besides the start-up's table, the vertex cache and the back end declare one each
        # and the static model four.
        self.assertEqual(listed, sorted(settings_table() + ["r_showVertexCache", "r_fillWindowAlphaChan",
                                                            "r_mergeModelSurfaces", "r_slopVertex", "r_slopTexCoord",
                                                            "r_slopNormal"]))
        self.assertNotIn("OpenGL", out)
        self.assertNotIn("GL_", out)

    def test_without_the_default_material_the_server_stops_with_status_1(self):
        with ScratchFolder() as base, ScratchFolder() as home:
            support.make_tree(base, {"base/default.cfg": "// defaults\n"})
            result = run_as_user([support.ARGS.norvded, "+set", "fs_basepath", base, "+quit"],
                                 env=environment(home))
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("_default material not found", result.stdout + result.stderr)


if __name__ == "__main__":
    support.main()
