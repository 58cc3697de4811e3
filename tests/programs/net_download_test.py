"""Downloads from a pure server as a new user meets them: norvded on 127.0.0.1 plays the box
map from an archive of its own (base/extra.pk4) that the client lacks, with Python's HTTP
server handing out its save folder below g_downloadBaseURL. Both programs read a base
folder of archives only (the built game data, the game code with its binary.conf), as a
pure game needs. norv under a private Xvfb, with net_clientDownload 2, connects, is told
which archive to fetch, downloads it, saves it in its own save folder, connects again and
plays. A hostile server naming "../../evil.pk4" in its download list is refused, and
nothing is written outside the client's game folder."""

import functools
import http.server
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
import zipfile

import programs_support as support
from programs_support import ScratchFolder, gui_client_folders, make_tree, user_command
from net_server_test import Server
from net_services_test import free_udp_port

# The client of the first case: its first connect is answered with the server's archive
# list, which ends in the download; with the archive in place (and the file system
# restarted on the server's archives) it connects again, is let in and plays.
DOWNLOAD = r"""
printed 1 '^download base/extra\.pk4 from %(url)s \( 0x[0-9a-f]+ \) *$'
printed 1 '^start download for %(url)s *$'
printed 1 '^file downloaded *$'
printed 1 '^saved as .*/base/extra\.pk4 *$'
printed 1 '^received connect response from localhost:%(port)d *$'
printed 1 '^welcome to box *$'
settled 10
"""

# The hostile server's client: the refusal, then a few frames for any write to land.
REFUSED = r"""
printed 1 "^.*refusing download of unsafe file name '\.\./\.\./evil\.pk4'"
settled 10
"""


class QuietFiles(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class FileServer:
    """Python's HTTP server on 127.0.0.1, on a port of the system's choosing, serving root."""

    def __init__(self, root):
        handler = functools.partial(QuietFiles, directory=root)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def make_box_archive(path):
    """The tests' box room (map and compiled form) as a pk4 at path, by Python's zipfile."""
    with tempfile.TemporaryDirectory() as scratch:
        subprocess.run([sys.executable, os.path.join(support.ARGS.source_root, "tests", "support", "make_box_map.py"),
                        scratch], check=True)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
            for name in ("maps/box.map", "maps/box.proc"):
                z.write(os.path.join(scratch, name), name)


def make_archived_base(root):
    """A base folder for both programs at root/base holding only archives, as a pure game
    needs them: the built game data and the tests' font in pak000.pk4, and the game code
    beside the programs in game01.pk4 (with binary.conf naming this system). Answers root."""
    beside = os.path.dirname(os.path.abspath(support.ARGS.norv))
    base = os.path.join(root, "base")
    os.makedirs(base)
    with tempfile.TemporaryDirectory() as font:
        subprocess.run([sys.executable, os.path.join(support.ARGS.source_root, "scripts", "make-test-font.py"), font],
                       check=True)
        with zipfile.ZipFile(os.path.join(base, "pak000.pk4"), "w", zipfile.ZIP_DEFLATED) as z:
            for top in (os.path.join(beside, "base"), font):
                for folder, _, names in os.walk(top):
                    for name in sorted(names):
                        path = os.path.join(folder, name)
                        z.write(path, os.path.relpath(path, top))
    with zipfile.ZipFile(os.path.join(base, "game01.pk4"), "w") as z:
        z.writestr("binary.conf", "2\n")
        z.write(os.path.join(beside, "gamex86_64.so"), "gamex86_64.so")
    make_tree(root, {}, folder_mode=0o777, file_mode=0o666)
    return root


def tree(root, skip):
    """Every file below root (path relative to root -> size), the folder skip left out."""
    found = {}
    for folder, dirs, files in os.walk(root):
        if os.path.abspath(folder) == os.path.abspath(skip):
            dirs[:] = []
            continue
        for name in files:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, root)] = os.path.getsize(path)
    return found


class HostileServer:
    """tests/support/net_hostile_server.py, driven one command a line."""

    def __init__(self):
        script = os.path.join(support.ARGS.source_root, "tests", "support", "net_hostile_server.py")
        self.process = subprocess.Popen([sys.executable, script], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True)
        self.port = int(self.process.stdout.readline().split()[1])

    def tell(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)
        self.process.stdout.close()


class NewUserTest(unittest.TestCase):
    def setUp(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb") or not shutil.which("xdotool"):
            self.skipTest("no Xvfb or xdotool")

    def test_a_missing_archive_is_downloaded_and_the_client_plays(self):
        home = self.enterContext(ScratchFolder())
        work = self.enterContext(tempfile.TemporaryDirectory())
        os.chmod(work, 0o777)
        # The server's own save folder: its box map only in base/extra.pk4.
        served = os.path.join(home, "server")
        archive = os.path.join(served, "base", "extra.pk4")
        make_box_archive(archive)
        make_tree(served, {}, folder_mode=0o777)
        save = os.path.join(home, "save")
        os.makedirs(os.path.join(save, "base"))
        env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
               "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
        make_tree(home, {}, file_mode=0o666, folder_mode=0o777)
        self.assertFalse(os.path.exists(os.path.join(save, "base", "extra.pk4")))
        basepath = make_archived_base(os.path.join(home, "basepath"))
        files = FileServer(served)
        port = free_udp_port()
        server = Server(served, ["+set", "net_ip", "127.0.0.1", "+set", "net_port", str(port), "+set", "si_pure", "1", "+set", "fs_basepath", basepath, "+set", "net_serverAllowServerMod", "1",
                                 "+set", "g_downloadBaseURL", "http://127.0.0.1:%d/" % files.port,
                                 "+spawnServer", "box"])
        try:
            self.assertTrue(server.wait_for("Server spawned on port %d.\n" % port), server.text()[-3000:])
            client = user_command([support.ARGS.norv, "+set", "fs_basepath", basepath, "+set", "fs_savepath", save, "+set", "net_ip", "127.0.0.1",
                                   "+set", "net_clientDownload", "2", "+connect", "127.0.0.1:%d" % port],
                                  env=env, window=True)
            url = "http://127.0.0.1:%d/base/extra.pk4" % files.port
            try:
                log = support.client_session(client, work, DOWNLOAD % {"url": re.escape(url), "port": port})
            except AssertionError as e:
                raise AssertionError("%s\nthe server's last output:\n%s" % (e, server.text()[-3000:]))
        finally:
            code = server.quit()
            files.close()
        with open(archive, "rb") as f:
            offered = f.read()
        with open(os.path.join(save, "base", "extra.pk4"), "rb") as f:
            self.assertEqual(f.read(), offered)
        self.assertIn("saved as %s/base/extra.pk4\n" % save, log)
        # Let in only after the download, on a connect of its own.
        saved = log.index("saved as ")
        self.assertGreater(log.index("received connect response from localhost:%d" % port), saved, log[-3000:])
        self.assertIn("sending connect to localhost:%d" % port, log[:saved])
        self.assertIn("sending connect to localhost:%d" % port, log[saved:])
        self.assertEqual(code, 0, server.text()[-3000:])
        for out in (log, server.text()):
            self.assertNotIn("ERROR", out, out[-3000:])

    def test_a_download_list_naming_a_path_outside_the_game_folder_is_refused(self):
        home = self.enterContext(ScratchFolder())
        work = self.enterContext(tempfile.TemporaryDirectory())
        os.chmod(work, 0o777)
        # The save folder two levels down: "../../evil.pk4" below its game folder would land
        # inside home, where the tree is compared.
        nest = os.path.join(home, "nest")
        save, env = gui_client_folders(nest)
        game = os.path.join(save, "base")
        before = tree(home, game)
        hostile = HostileServer()
        talk = []

        def converse():
            # The client starts slowly: its challenge is awaited a few times.
            for _ in range(support.START_SECONDS // 5):
                got = hostile.tell("recv challenge")
                if got != "timeout":
                    break
            talk.append(got)
            talk.append(hostile.tell("challengeResponse 4660 7 - -"))
            # A pure list of one archive the client lacks, with game code it has none of.
            talk.append(hostile.tell("pureServer 59e8bb2e 12345678"))
            request = hostile.tell("recv downloadRequest")
            talk.append(request)
            found = re.match(r"got downloadRequest id=(\d+) ", request)
            if found:
                talk.append(hostile.tell("downloadList %s ../../evil.pk4" % found.group(1)))

        talker = threading.Thread(target=converse, daemon=True)
        talker.start()
        try:
            client = user_command([support.ARGS.norv, "+set", "fs_savepath", save, "+set", "net_ip", "127.0.0.1",
                                   "+set", "net_clientDownload", "2", "+connect", "127.0.0.1:%d" % hostile.port],
                                  env=env, window=True)
            try:
                log = support.client_session(client, work, REFUSED)
            except AssertionError as e:
                raise AssertionError("%s\nthe hostile server's talk: %s" % (e, talk))
        finally:
            talker.join(timeout=60)
            hostile.close()
        self.assertEqual(talk[-1:], ["sent"], talk)
        after = tree(home, game)
        added = sorted(set(after) - set(before))
        # The client's own settings and logs land in its data and configuration folders.
        added = [name for name in added if not name.startswith(("nest/data/", "nest/config/"))]
        self.assertEqual(added, [], log[-3000:])
        self.assertNotIn("evil.pk4", " ".join(after))
        self.assertNotIn("ERROR", log, log[-3000:])


if __name__ == "__main__":
    support.main()
