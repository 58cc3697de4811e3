"""The client playing on the dedicated server as a new user tries it: norvded on 127.0.0.1
starts the box map with a remote-console password, and norv under a private Xvfb connects to
it from the command line with k bound to "rcon listPlayers". The handshake is printed on
both sides, k shows where the player stands, holding W for two seconds walks it forward,
and "disconnect" leaves the server running and answering information queries. A second
player already in game sees the first one where the server has it, and both the server and
that player show the leaving player's name whole when it holds a command line of its own."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import programs_support as support
from programs_support import ScratchFolder, gui_client_folders, make_box_room, user_command
from net_server_test import Server
from net_services_test import free_udp_port

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import net_peer  # noqa: E402

# How far two seconds of walking take the player at the least (the room is 512 units across).
WALKED = 100.0


# In game once the game's welcome arrives; k asks the server where the players are, W is
# held for two seconds, k again, then the client leaves.
PLAY = r"""
printed 1 '^sending challenge to localhost:%(port)d *$'
printed 1 '^received challenge response 0x[0-9a-f]+ from localhost:%(port)d *$'
printed 1 '^received connect response from localhost:%(port)d *$'
printed 1 '^welcome to box *$'
settled 10
keys k
printed 1 '^client %(me)d: origin '
xdotool keydown w
sleep 2
xdotool keyup w
settled 10
keys k
printed 2 '^client %(me)d: origin '
%(after_walk)s
echo disconnect >&3
settled
"""

# The second player lists the players of its own game, from the server's snapshots.
WATCHER_LISTS = r"""
echo listPlayers >"$work/watcher-input"
end=$((SECONDS + %(step)d))
until grep -q '^client %(me)d: origin ' "$work/watcher-log"; do
  [ $SECONDS -lt $end ] || fail "the second player did not list the first within %(step)d s"
  sleep 0.1
done
"""


def origins(log, me):
    """The origins of player me that the log shows, in order."""
    found = []
    for line in log.splitlines():
        if line.startswith("client %d: origin " % me):
            found.append(tuple(float(v) for v in line.split()[3:6]))
    return found


def wait_for_line(path, pattern, seconds):
    """The first line of the file matching pattern, waited for; None when none came."""
    end = time.time() + seconds
    while True:
        with open(path, errors="replace") as f:
            match = re.search(pattern, f.read(), re.M)
        if match or time.time() > end:
            return match.group(0) if match else None
        time.sleep(0.1)


class NewUserTest(unittest.TestCase):
    def play(self, name, watcher):
        """The server and one client's session, with a second player (no window) in game
        before it when watcher is set. Answers the client's number, its output, the server's
        log, whether the server still answered getInfo after the client left, its exit code,
        and the second player's output ("" without one)."""
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb") or not shutil.which("xdotool"):
            self.skipTest("no Xvfb or xdotool")
        home = self.enterContext(ScratchFolder())
        work = self.enterContext(tempfile.TemporaryDirectory())
        os.chmod(work, 0o777)
        # Both programs read the same game data: the declarations they load must agree.
        save, env = gui_client_folders(home)
        make_box_room(save)
        port = free_udp_port()
        server = Server(save, ["+set", "net_ip", "127.0.0.1", "+set", "net_port", str(port),
                               "+set", "net_serverRemoteConsolePassword", "pw", "+spawnServer", "box"])
        connect = ["+set", "fs_savepath", save, "+set", "net_ip", "127.0.0.1"]
        second = None
        peer = None
        answered = False
        watcher_log = os.path.join(work, "watcher-log")
        try:
            self.assertTrue(server.wait_for("Server spawned on port %d.\n" % port), server.text())
            if watcher:
                second = self.start_watcher(home, work, connect + ["+connect", "127.0.0.1:%d" % port])
                self.assertIsNotNone(wait_for_line(watcher_log, "^welcome to box", support.START_SECONDS),
                                     self.read(watcher_log)[-3000:])
            me = 1 if watcher else 0
            lines = connect + ["+set", "net_clientRemoteConsolePassword", "pw", "+bind", "k", "rcon listPlayers",
                               "+set", "ui_name", name, "+connect", "127.0.0.1:%d" % port]
            client = user_command([support.ARGS.norv] + lines, env=env, window=True)
            after_walk = WATCHER_LISTS % {"step": support.STEP_SECONDS, "me": me} if watcher else ""
            log = support.client_session(client, work, PLAY % {"port": port, "me": me, "after_walk": after_walk})
            self.assertTrue(server.wait_for("client %d " % me), server.text()[-3000:])
            if watcher:
                # The second player hears of the first one leaving, and plays on.
                self.assertIsNotNone(wait_for_line(watcher_log, "^client %d " % me, support.STEP_SECONDS),
                                     self.read(watcher_log)[-3000:])
                self.assertIsNone(second.poll(), self.read(watcher_log)[-3000:])
            peer = net_peer.Peer(port)
            info = peer.get_info(4321)
            answered = info is not None and info["serverInfo"].get("si_map") == "box"
        finally:
            if peer:
                peer.close()
            if second:
                self.stop_watcher(second, work)
            code = server.quit()
        return me, log, server.text(), answered, code, self.read(watcher_log) if watcher else ""

    @staticmethod
    def read(path):
        try:
            with open(path, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def start_watcher(self, home, work, lines):
        """The second player, without a window, reading its commands from work/watcher-input
        (which the session's steps write) and writing to work/watcher-log."""
        fifo = os.path.join(work, "watcher-input")
        os.mkfifo(fifo)
        os.chmod(fifo, 0o666)
        # Open for writing too, so that neither side waits for the other and the program
        # never reads an end of its input between the steps' lines.
        stdin = os.open(fifo, os.O_RDWR)
        env = {"XDG_DATA_HOME": home + "/watcher-data", "XDG_CONFIG_HOME": home + "/watcher-config",
               "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
        with open(os.path.join(work, "watcher-log"), "w") as out:
            second = subprocess.Popen(user_command([support.ARGS.norv] + lines, env=env), stdin=stdin,
                                      stdout=out, stderr=subprocess.STDOUT)
        os.close(stdin)
        return second

    @staticmethod
    def stop_watcher(second, work):
        with open(os.path.join(work, "watcher-input"), "w") as f:
            f.write("quit\n")
        try:
            second.wait(timeout=30)
        except subprocess.TimeoutExpired:
            second.kill()
            second.wait()

    def check_play(self, name, me, log, text, answered, code, watched):
        self.assertRegex(text, r"challenge from localhost:\d+ connecting with -?\d+ ping")
        self.assertIn("sending connect response to", text)
        walk = origins(log, me)
        self.assertEqual(len(walk), 2, log[-3000:])
        moved = sum((a - b) ** 2 for a, b in zip(walk[1], walk[0])) ** 0.5
        self.assertGreaterEqual(moved, WALKED, (walk, log[-3000:]))
        # The player's name reached the server, which shows it whole beside the reason as
        # the player leaves (the log drops the colour code between them).
        reason = re.search(r"^client %d (.+)$" % me, text, re.M)
        self.assertIsNotNone(reason, text[-3000:])
        self.assertIn("\n%s %s\n" % (name, reason.group(1)), text)
        if watched:
            # The second player saw the first one where the server had it after the walk,
            # and showed the name whole as it left.
            seen = origins(watched, me)
            self.assertEqual(len(seen), 1, watched[-3000:])
            self.assertLess(max(abs(a - b) for a, b in zip(seen[0], walk[1])), 1.0, (seen, walk))
            self.assertIn("\n%s %s\n" % (name, reason.group(1)), watched)
        self.assertTrue(answered, text[-3000:])
        self.assertEqual(code, 0, text[-3000:])
        for out in (log, text, watched):
            self.assertNotIn("ERROR", out, out[-3000:])

    def test_connect_walk_and_leave(self):
        self.check_play("Player", *self.play("Player", watcher=False))

    def test_a_second_player_sees_the_walk_and_a_name_holding_commands_leave(self):
        name = 'x"; quit; "'
        self.check_play(name, *self.play(name, watcher=True))


if __name__ == "__main__":
    support.main()
