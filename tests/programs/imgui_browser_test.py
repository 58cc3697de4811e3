"""The server browser as a new user meets it: norvded runs the box map as an internet server on
127.0.0.1 named BarsBox; a Python master on 127.0.0.1, named by the client's masterservers.lst,
lists it; the client under its own Xvfb opens the browser with "serverbrowser", which asks the
master, scans the server and shows its window. The dedicated server's command only says that
Dear ImGui is disabled."""

import os
import shutil
import subprocess
import sys
import unittest

import programs_support as support
from programs_support import ScratchFolder, make_box_room, run_as_user
from net_server_test import Server
from imgui_test import CHILD_BG, WINDOW_BG, share_near
from net_services_test import free_udp_port


class BrowserProgramTest(unittest.TestCase):
    def test_the_browser_lists_the_server_the_master_names(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb") or not shutil.which("convert"):
            self.skipTest("no Xvfb or ImageMagick")
        fakes = os.path.join(support.ARGS.source_root, "tests", "support", "net_fake_servers.py")
        with ScratchFolder() as home:
            save = os.path.join(home, "server")
            make_box_room(save)
            port = free_udp_port()
            server = Server(save, ["+set", "net_ip", "127.0.0.1", "+set", "net_port", str(port),
                                   "+set", "net_LANServer", "0", "+set", "si_name", "BarsBox", "+spawnServer", "box"])
            master = subprocess.Popen([sys.executable, fakes, "0"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      text=True)
            try:
                self.assertTrue(server.wait_for("Server spawned on port %d.\n" % port), server.text())
                ports = master.stdout.readline().split()
                self.assertEqual(ports[0], "ports", ports)
                master.stdin.write("extra 127.0.0.1:%d\n" % port)
                master.stdin.flush()
                master.stdout.readline()
                client = os.path.join(home, "client")
                os.makedirs(os.path.join(client, "base"))
                with open(os.path.join(client, "base", "masterservers.lst"), "w") as f:
                    f.write("{\n name local master\n address 127.0.0.1\n port %s\n}\n" % ports[1])
                support.make_tree(client, {}, folder_mode=0o777)
                env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config"}
                cmd = [support.ARGS.with_xvfb] + support.user_command(
                    [support.ARGS.norv, "+set", "net_ip", "127.0.0.1", "+set", "fs_savepath", client,
                     "+serverbrowser", "+wait", "300", "+screenshot", "+wait", "300", "+quit"], env=env, window=True)
                run = subprocess.run(cmd, capture_output=True, text=True, timeout=240,
                                     env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
            finally:
                master.stdin.close()
                master.wait(timeout=30)
                server.quit()
            out = run.stdout + run.stderr
            self.assertEqual(run.returncode, 0, out)
            # The loopback address is printed by its name.
            self.assertIn("0: server localhost:%d - protocol 5.43 - BarsBox" % port, out)
            self.assertIn("Scanned 1 servers.", out)
            shot = os.path.join(client, "base", "screenshots", "shot00001.tga")
            # The window's own background and its two panes' (0.16, 0.16, 0.18).
            self.assertGreaterEqual(share_near(shot, WINDOW_BG) + share_near(shot, CHILD_BG), 0.05)

    def test_the_dedicated_server_says_dear_imgui_is_disabled(self):
        with ScratchFolder() as home:
            env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config"}
            run = run_as_user([support.ARGS.norvded, "+set", "fs_savepath", home + "/save", "+serverbrowser",
                               "+quit"], env=env)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertIn("Dear ImGui is disabled in this build, so the server browser menu is not available!",
                          run.stdout + run.stderr)


if __name__ == "__main__":
    support.main()
