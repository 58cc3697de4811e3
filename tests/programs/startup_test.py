"""The programs from start to "quit": what the dedicated server says on its way up, the help
flags, the configuration written back and read at the next start, the machine spec of a
first run, two servers writing one configuration, configurations that run themselves or
outgrow the command buffer, the refused game modules, the tic timer's rate, and the
client's window, or its refusal to run unseen without a display."""

import glob
import os
import re
import shutil
import signal
import subprocess
import time
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user, user_command


def run(program, *args, home, **kw):
    env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config"}
    env.update(kw.pop("env", {}))
    return run_as_user([program] + list(args), env=env, **kw)


def config_file(home, name):
    found = glob.glob(os.path.join(home, "config", "norv06", "*", name))
    return found[0] if found else None


def read(path):
    with open(path) as f:
        return f.read()


def make_base(root, autoexec):
    """A base folder of the engine's own configuration files and the given autoexec.cfg."""
    files = dict(support.built_in_files(), **{"base/autoexec.cfg": autoexec})
    with open(os.path.join(support.ARGS.source_root, "base", "default.cfg")) as f:
        files["base/default.cfg"] = f.read()
    support.make_tree(root, files, file_mode=0o666, folder_mode=0o777)


class DedicatedServerStartTest(unittest.TestCase):
    def test_start_says_what_runs_and_quit_ends_with_status_zero(self):
        with ScratchFolder() as home:
            result = run(support.ARGS.norvded, "+set", "developer", "1", "+echo", "hi", "+quit", home=home)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        lines = [l.rstrip() for l in result.stdout.splitlines()]
        self.assertRegex(lines[0], r"^Norv 1\.5\.4 - Pre release 2\.1306 linux-x86_64 .+ using SDL v2\.26\.\d+$")
        self.assertEqual(lines[1], "SDL video driver: dummy")
        self.assertTrue(any(re.match(r"^Loading game DLL: '/.*/gamex86_64\.so'$", l) for l in lines), lines)
        after = lines.index("Type 'help' for dedicated server info.")
        self.assertIn("hi", lines[after:])

    def test_start_lists_the_network_interfaces(self):
        with ScratchFolder() as home:
            result = run(support.ARGS.norvded, "+quit", home=home)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("found interface lo - loopback", result.stdout.splitlines())

    def test_the_dedicated_server_links_neither_opengl_nor_openal(self):
        needed = {}
        for name in ("norvded", "norv"):
            out = subprocess.run(["readelf", "-d", getattr(support.ARGS, name)], capture_output=True, text=True,
                                 check=True).stdout
            needed[name] = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)
        self.assertIn("libSDL2-2.0.so.0", needed["norvded"])
        for lib in needed["norvded"]:
            self.assertNotRegex(lib, r"^lib(GL|GLX|EGL|OpenGL|openal)\b", needed["norvded"])
        # The client keeps its sound library.
        self.assertTrue(any(l.startswith("libopenal") for l in needed["norv"]), needed["norv"])

    def test_a_reload_loads_the_module_anew(self):
        with ScratchFolder() as home:
            result = run(support.ARGS.norvded, "+set", "developer", "1", "+reloadEngine", "+echo", "after", "+quit",
                         home=home)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        start = result.stdout.index("============= ReloadEngine start =============")
        end = result.stdout.index("============= ReloadEngine end ===============")
        self.assertEqual(result.stdout.count("Loading game DLL: "), 2, result.stdout)
        self.assertIn("Loading game DLL: ", result.stdout[start:end])
        self.assertIn("after", result.stdout[end:])

    def test_lines_past_the_thirty_second_are_dropped_with_one_warning(self):
        lines = []
        for i in range(31):
            lines += ["+echo", "line%d" % i]
        lines += ["+quit", "+echo", "dropped", "+echo", "dropped too"]
        with ScratchFolder() as home:
            result = run(support.ARGS.norvded, *lines, home=home)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("line30", result.stdout)
        self.assertNotIn("dropped", result.stdout.replace('"+echo" and the lines', ""))
        warning = [l for l in result.stdout.splitlines() if "command-line lines" in l]
        # Once when raised, once in the start-up's summary of warnings.
        self.assertEqual(len(warning), 2, result.stdout)
        self.assertIn('"+echo"', warning[0])

    def test_help_lists_the_commonly_used_commands(self):
        with ScratchFolder() as home:
            result = run(support.ARGS.norvded, "+help", "+quit", home=home)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("\nCommonly used commands:\n  spawnServer      - start the server.\n", result.stdout)
        self.assertIn("See mapcycle.scriptcfg for an example of a mapcyle script.\n", result.stdout)

    def test_game_variables_are_flagged_as_the_games(self):
        with ScratchFolder() as home:
            result = run(support.ARGS.norvded, "+listCvars", "-", "flags", "g_", "+quit", home=home)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        flagged = [l for l in result.stdout.splitlines() if l.startswith(("g_decals", "g_editEntityMode"))]
        self.assertEqual(len(flagged), 2, result.stdout)
        for line in flagged:
            self.assertIn("GAME", line)


class HelpFlagsTest(unittest.TestCase):
    def test_help_flags_print_the_usage_with_status_one(self):
        display = "+set r_fullscreen <0 or 1>"
        for program, flag in ((support.ARGS.norv, "-h"), (support.ARGS.norvded, "--HELP"),
                              (support.ARGS.norv, "-?"), (support.ARGS.norvded, "/?")):
            with self.subTest(program=os.path.basename(program), flag=flag), ScratchFolder() as home:
                result = run(program, "+set", "x", "y", flag, home=home)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertTrue(result.stdout.startswith("Norv 1.5.4 - Pre release 2 - "), result.stdout)
                self.assertIn("\n+set <cvarname> <value>\n", result.stdout)
                if os.path.basename(program) == "norv":
                    self.assertIn(display, result.stdout)
                else:
                    self.assertNotIn(display, result.stdout)
                    self.assertNotIn("width/height of your custom resolution", result.stdout)
                self.assertNotIn("using SDL", result.stdout)


class ConfigurationTest(unittest.TestCase):
    def test_an_archived_setting_is_written_and_read_back_unless_safe(self):
        with ScratchFolder() as home:
            first = run(support.ARGS.norvded, "+seta", "com_showFPS", "1", "+wait", "+quit", home=home)
            self.assertEqual(first.returncode, 0, first.stdout + first.stderr)
            written = config_file(home, "norv06.cfg")
            self.assertIsNotNone(written, first.stdout)
            text = read(written)
            self.assertTrue(text.startswith("unbindall\n"), text)
            self.assertIn('seta com_showFPS "1"\n', text)
            self.assertEqual(glob.glob(os.path.join(home, "config", "norv06", "*", "*.tmp")), [])
            # A first run detects the machine twice; a later one never.
            self.assertIsNotNone(config_file(home, "config.spec"))
            self.assertEqual(first.stdout.count("This system qualifies for"), 2, first.stdout)

            again = run(support.ARGS.norvded, "+com_showFPS", "+quit", home=home)
            self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
            self.assertIn('"com_showFPS" is:"1"', again.stdout)
            self.assertNotIn("This system qualifies for", again.stdout)

            safe = run(support.ARGS.norvded, "+safe", "+com_showFPS", "+quit", home=home)
            self.assertEqual(safe.returncode, 0, safe.stdout + safe.stderr)
            self.assertIn('"com_showFPS" is:"0"', safe.stdout)

    def test_a_change_in_the_quitting_frame_is_kept(self):
        with ScratchFolder() as home:
            result = run(support.ARGS.norvded, "+seta", "com_showFPS", "1", "+quit", home=home)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn('seta com_showFPS "1"\n', read(config_file(home, "norv06.cfg")))

    def test_write_config_names_stay_inside_the_config_folder(self):
        with ScratchFolder() as home:
            result = run(support.ARGS.norvded, "+writeConfig", "foo", "+writeConfig", "bar.txt",
                         "+writeConfig", "../escaped", "+writeConfig", "+quit", home=home)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn("Writing foo.cfg.\n", result.stdout)
            self.assertTrue(read(config_file(home, "foo.cfg")).startswith("unbindall\n"))
            self.assertIsNotNone(config_file(home, "bar.txt"))
            self.assertIn("Couldn't write ../escaped.cfg.\n", result.stdout)
            self.assertEqual(glob.glob(os.path.join(home, "config", "norv06", "escaped*")), [])
            self.assertIn("Usage: writeconfig <filename>\n", result.stdout)

    def test_two_servers_writing_one_configuration_both_succeed(self):
        # Each writes the file again and again while the other does.
        with ScratchFolder() as home:
            make_base(home + "/game", "writeConfig shared\n" * 1500)
            servers = [subprocess.Popen(user_command(
                [support.ARGS.norvded, "+set", "fs_basepath", home + "/game", "+quit"],
                env={"XDG_DATA_HOME": home + "/data%d" % n, "XDG_CONFIG_HOME": home + "/config"}),
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True) for n in range(2)]
            outputs = [server.communicate(timeout=240)[0] for server in servers]
            for server, output in zip(servers, outputs):
                self.assertEqual(server.returncode, 0, output[-4000:])
                self.assertNotIn("Couldn't write", output)
            self.assertTrue(read(config_file(home, "shared.cfg")).startswith("unbindall\n"))
            self.assertEqual(glob.glob(os.path.join(home, "config", "norv06", "*", "*.tmp")), [])


class HostileConfigurationTest(unittest.TestCase):
    def test_a_file_that_runs_itself_twice_is_refused_with_one_warning(self):
        # Refused at once, it ends the start-up at once; each level doubled it before.
        with ScratchFolder() as home:
            make_base(home + "/game", "echo fan\nexec autoexec.cfg\nexec autoexec.cfg\n")
            result = run(support.ARGS.norvded, "+set", "fs_basepath", home + "/game", "+quit", home=home,
                         timeout=60)
        self.assertEqual(result.returncode, 0, result.stdout[-4000:] + result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual([l for l in lines if l.rstrip() == "fan"], ["fan "])
        warning = [l for l in lines if "already being executed" in l]
        # Once when raised, once in the start-up's summary of warnings.
        self.assertEqual(len(warning), 2, result.stdout)
        self.assertIn("exec autoexec.cfg", warning[0])

    def test_a_configuration_bigger_than_the_command_buffer_reads_back_whole(self):
        keys = [chr(c) for c in range(ord("a"), ord("z") + 1)] + [str(i) for i in range(10)]
        keys += ["F%d" % i for i in range(1, 13)] + ["MOUSE%d" % i for i in range(1, 9)]
        keys += ["AUX%d" % i for i in range(1, 17)] + ["JOY_DPAD_" + d for d in ("UP", "DOWN", "LEFT", "RIGHT")]
        keys += ["TAB", "ENTER", "SPACE", "BACKSPACE", "INS", "DEL", "PGDN", "PGUP", "HOME", "END"]
        # Each binding as long as a line's token may be.
        bindings = ['bind "%s" "echo %s %s"\n' % (k, k, "b" * 950) for k in keys]
        half = len(bindings) // 2
        with ScratchFolder() as home:
            # Given in two files that each fit in the buffer: only the read-back is bigger.
            make_base(home + "/game", "exec first.cfg\nexec second.cfg\nseta com_showFPS 1\n")
            support.make_tree(home + "/game", {"base/first.cfg": "".join(bindings[:half]),
                                               "base/second.cfg": "".join(bindings[half:])},
                              file_mode=0o666, folder_mode=0o777)
            first = run(support.ARGS.norvded, "+set", "fs_basepath", home + "/game", "+quit", home=home)
            self.assertEqual(first.returncode, 0, first.stdout[-4000:] + first.stderr)
            written = read(config_file(home, "norv06.cfg"))
            self.assertGreater(len(written), 85000)
            for binding in bindings:
                self.assertIn(binding, written)
            self.assertIn('seta com_showFPS "1"\n', written)

            # Without the autoexec only the configuration brings them back.
            make_base(home + "/game", "")
            again = run(support.ARGS.norvded, "+set", "fs_basepath", home + "/game", "+writeConfig", "copy", "+quit",
                        home=home)
            self.assertEqual(again.returncode, 0, again.stdout[-4000:] + again.stderr)
            self.assertNotIn("overflow", again.stdout)
            copy = read(config_file(home, "copy.cfg"))
            # The bindings whole and in order; of the variables, the first start's machine
            # spec archives one that a later start leaves unregistered.
            self.assertEqual(copy[:copy.index("seta ")], written[:written.index("seta ")])
            self.assertIn('seta com_showFPS "1"\n', copy)


class RefusedModuleTest(unittest.TestCase):
    def test_each_bad_module_ends_the_start_with_its_message(self):
        if not support.ARGS.modules:
            self.skipTest("no test modules given")
        beside = os.path.dirname(os.path.realpath(support.ARGS.norvded))
        cases = [
            (os.path.join(support.ARGS.source_root, "tests/gamemodule/not-a-library.so"),
             "couldn't load game dynamic library"),
            (os.path.join(support.ARGS.modules, "no_api.so"), "couldn't find game DLL API"),
            (os.path.join(support.ARGS.modules, "version12.so"), "wrong game DLL API version"),
            (os.path.join(support.ARGS.modules, "version14.so"), "wrong game DLL API version"),
            (os.path.join(support.ARGS.modules, "null_record.so"), "wrong game DLL API version"),
        ]
        for module, message in cases:
            with self.subTest(module=os.path.basename(module)), ScratchFolder() as folder:
                program = os.path.join(folder, "norvded")
                shutil.copy(support.ARGS.norvded, program)
                shutil.copy(module, os.path.join(folder, "gamex86_64.so"))
                shutil.copytree(os.path.join(beside, "base"), os.path.join(folder, "base"))
                for root, dirs, files in os.walk(folder):
                    os.chmod(root, 0o777)
                    for f in files:
                        os.chmod(os.path.join(root, f), 0o755)
                result = run(program, "+quit", home=folder)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                output = (result.stdout + result.stderr).rstrip()
                self.assertIn("Sys_Error: " + message, output)
                self.assertNotIn("Type 'help'", output)


def frame_period(stdout):
    """Milliseconds per frame on the program's own clock, from the frame timing lines."""
    frames = [(int(t), int(n)) for t, n in re.findall(r"(?m)^\[(\d+)\]frame:(\d+) ", stdout)]
    (t0, n0), (t1, n1) = frames[0], frames[-1]
    return (t1 - t0) / (n1 - n0)


def timed_frames(count):
    return ["+set", "com_timestampPrints", "2", "+set", "com_speeds", "1", "+wait", str(count), "+quit"]


class TicTimerTest(unittest.TestCase):
    def test_frames_follow_the_tics(self):
        # Each frame waits for the next tic: a frame lasts a tic of 16 ms on the program's
        # own clock. On a busy machine late tics are caught up a millisecond apart, so the
        # mean may fall below 16, but a frame loop that does not wait runs far faster.
        with ScratchFolder() as home:
            result = run(support.ARGS.norvded, *timed_frames(40), home=home)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertGreater(frame_period(result.stdout), 5, result.stdout)


class WindowTest(unittest.TestCase):
    def windowed(self, home, *args):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
               # The GL driver's own allocations are not ours to answer for.
               "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
        return [support.ARGS.with_xvfb] + user_command([support.ARGS.norv] + list(args), env=env, window=True)

    def test_the_window_opens_frames_at_the_tic_rate_and_quit_ends_it(self):
        with ScratchFolder() as home:
            cmd = self.windowed(home, *timed_frames(40))
            result = subprocess.run(cmd, capture_output=True, text=True, timeout=240)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("Got a window with resolution 1024 x 768", result.stdout)
        self.assertGreater(frame_period(result.stdout), 5, result.stdout)

    def test_closing_the_window_ends_the_program(self):
        if not support.ARGS.close_window:
            self.skipTest("no window helper")
        with ScratchFolder() as home:
            # The program, and beside it on the same display the helper that closes its window.
            script = ('"$@" & pid=$!; ASAN_OPTIONS=detect_leaks=0 %s || kill $pid; wait $pid'
                      % support.ARGS.close_window)
            cmd = self.windowed(home)
            cmd = [cmd[0], "/bin/sh", "-c", script, "sh"] + cmd[1:]
            result = subprocess.run(cmd, capture_output=True, text=True, timeout=240)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("Got a window with resolution 1024 x 768", result.stdout)
        self.assertIn("Shutting down OpenGL subsystem", result.stdout)


class NoDisplayTest(unittest.TestCase):
    """The client as a new user starts it on a machine without a desktop."""

    def test_without_a_display_the_client_ends_saying_how_to_run_without_one(self):
        with ScratchFolder() as home:
            # No "+quit": a client that ran on unseen would never end. Its own process group,
            # so that the timeout ends all of it.
            env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config"}
            cmd = user_command([support.ARGS.norv], env=env, window=True,
                               unset=("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"))
            client = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                      start_new_session=True)
            try:
                out, err = client.communicate(timeout=120)
            except subprocess.TimeoutExpired:
                os.killpg(client.pid, signal.SIGKILL)
                client.communicate()
                self.fail("still running after 120 seconds")
        self.assertEqual(client.returncode, 1, out + err)
        last = out.rstrip().splitlines()[-1]
        self.assertRegex(last, r"^Sys_Error: No display to open the window on: .* set SDL_VIDEODRIVER=offscreen to "
                               r"run it without a display")
        self.assertNotIn("Got a window", out)

    def test_the_offscreen_driver_asked_for_runs_without_a_display(self):
        with ScratchFolder() as home:
            # The GL driver's own allocations are not ours to answer for.
            env = {"SDL_VIDEODRIVER": "offscreen", "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
            result = run(support.ARGS.norv, "+quit", home=home, env=env, window=True, timeout=120,
                         unset=("DISPLAY", "WAYLAND_DISPLAY"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("SDL video driver: offscreen\n", result.stdout)
        self.assertIn("Got a window with resolution 1024 x 768", result.stdout)


if __name__ == "__main__":
    support.main()
