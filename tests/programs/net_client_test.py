"""The client playing on the dedicated server as a new user tries it: norvded on 127.0.0.1
starts the box map with a remote-console password, and norv under a private Xvfb connects to
it from the command line with k bound to "rcon listPlayers". The handshake is printed on
both sides, k shows where the player stands, holding W for two seconds walks it forward,
and "disconnect" leaves the server running and answering information queries, also when the
player's name holds a command line of its own."""

import os
import re
import shutil
import sys
import tempfile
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
printed 1 '^client 0: origin '
xdotool keydown w
sleep 2
xdotool keyup w
settled 10
keys k
printed 2 '^client 0: origin '
echo disconnect >&3
settled
"""


def origins(log):
    """The player's origins that k printed, in order."""
    found = []
    for line in log.splitlines():
        if line.startswith("client 0: origin "):
            found.append(tuple(float(v) for v in line.split()[3:6]))
    return found


class NewUserTest(unittest.TestCase):
    def play(self, name=None):
        """The server and one client's session; answers the client's output, the server's
        log, whether the server still answered getInfo after the client left, and its exit
        code."""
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
        peer = None
        answered = False
        try:
            self.assertTrue(server.wait_for("Server spawned on port %d.\n" % port), server.text())
            lines = ["+set", "fs_savepath", save, "+set", "net_ip", "127.0.0.1",
                     "+set", "net_clientRemoteConsolePassword", "pw", "+bind", "k", "rcon listPlayers"]
            if name is not None:
                lines += ["+set", "ui_name", name]
            client = user_command([support.ARGS.norv] + lines + ["+connect", "127.0.0.1:%d" % port],
                                  env=env, window=True)
            log = support.client_session(client, work, PLAY % {"port": port})
            self.assertTrue(server.wait_for("client 0 "), server.text()[-3000:])
            peer = net_peer.Peer(port)
            info = peer.get_info(4321)
            answered = info is not None and info["serverInfo"].get("si_map") == "box"
        finally:
            if peer:
                peer.close()
            code = server.quit()
        return log, server.text(), answered, code

    def check_play(self, name, log, text, answered, code):
        self.assertRegex(text, r"challenge from localhost:\d+ connecting with -?\d+ ping")
        self.assertIn("sending connect response to", text)
        walk = origins(log)
        self.assertEqual(len(walk), 2, log[-3000:])
        moved = sum((a - b) ** 2 for a, b in zip(walk[1], walk[0])) ** 0.5
        self.assertGreaterEqual(moved, WALKED, (walk, log[-3000:]))
        # The player's name reached the server, which shows it whole beside the reason as
        # the player leaves (the log drops the colour code between them).
        reason = re.search(r"^client 0 (.+)$", text, re.M)
        self.assertIsNotNone(reason, text[-3000:])
        self.assertIn("\n%s %s\n" % (name, reason.group(1)), text)
        self.assertTrue(answered, text[-3000:])
        self.assertEqual(code, 0, text[-3000:])
        for out in (log, text):
            self.assertNotIn("ERROR", out, out[-3000:])

    def test_connect_walk_and_leave(self):
        self.check_play("Player", *self.play())

    def test_a_name_holding_commands_leaves_the_server_running(self):
        name = 'x"; quit; "'
        self.check_play(name, *self.play(name))


if __name__ == "__main__":
    support.main()
