"""The dedicated server as a new user meets it: norvded on 127.0.0.1 starts the box map as a
LAN server, a Python peer asks for a challenge and gets one, a connect of the protocol before
ours is told the server's protocol, one without the server's declaration checksum is refused,
a flood of malformed datagrams leaves the server answering, and the two commands that need a
running server say so when there is none."""

import os
import subprocess
import sys
import threading
import time
import unittest

import programs_support as support
from programs_support import ScratchFolder, make_box_room, run_as_user, user_command

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import net_peer  # noqa: E402

PORT = 27666


class Server:
    """norvded started with the given lines. Its standard output reaches the pipe only in
    blocks, so what it says while it runs is read from its console log."""

    def __init__(self, save, lines):
        self.log = os.path.join(save, "data", "norv06", "qconsolelog.txt")
        cmd = user_command([support.ARGS.norvded, "+set", "in_tty", "0", "+set", "fs_savepath", save] + lines,
                           env={"XDG_DATA_HOME": save + "/data", "XDG_CONFIG_HOME": save + "/config",
                                "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"})
        self.process = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)
        self.output = ""
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self.gather, daemon=True)
        self.reader.start()

    def gather(self):
        for line in self.process.stdout:
            with self.lock:
                self.output += line

    def text(self):
        try:
            with open(self.log, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def stdout(self):
        with self.lock:
            return self.output

    def wait_for(self, text, timeout=120):
        end = time.time() + timeout
        while time.time() < end:
            if text in self.text():
                return True
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        return text in self.text()

    def quit(self):
        try:
            self.process.stdin.write("quit\n")
            self.process.stdin.flush()
        except BrokenPipeError:
            pass
        try:
            code = self.process.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.process.kill()
            code = self.process.wait()
        self.reader.join(timeout=10)
        return code


class NewUserTest(unittest.TestCase):
    def test_a_lan_server_on_loopback_answers_its_peer_through_a_flood(self):
        with ScratchFolder() as save:
            make_box_room(save)
            server = Server(save, ["+set", "net_ip", "127.0.0.1", "+set", "net_port", str(PORT),
                                   "+set", "net_LANServer", "1", "+spawnServer", "box"])
            peer = None
            try:
                self.assertTrue(server.wait_for("Server spawned on port %d.\n" % PORT), server.text())
                self.assertTrue(server.wait_for("net_LANServer is enabled. Not sending heartbeats\n"), server.text())
                peer = net_peer.Peer(PORT)

                name, fields = peer.challenge(1234)
                self.assertEqual(name, "challengeResponse")
                self.assertTrue(server.wait_for("sending challenge 0x%x to localhost:" % (fields["challenge"] & 0xffffffff)),
                                server.text())
                challenge = fields["challenge"]

                self.assertEqual(peer.connect(challenge, 1234, protocol=327722),
                                 ("print", {"code": 1, "text": "server uses protocol 5.43\n"}))
                # The peer has no declarations: its checksum is not the server's.
                self.assertEqual(peer.connect(challenge, 1234, checksum=0x5eed),
                                 ("print", {"code": 0, "text": "#str_04842"}))

                peer.flood(3000, seed=77)
                # The server still answers; the answers to the flood come first. The challenge
                # of the same requester is kept while it has not connected.
                # A full socket buffer drops datagrams, ours too: it is sent again until answered.
                self.assertTrue(self.answers_challenge(peer, 1234, challenge), server.text()[-2000:])
            finally:
                if peer:
                    peer.close()
                code = server.quit()
        out = server.text() + server.stdout()
        self.assertIn("Opening IP socket: 127.0.0.1:%d" % PORT, out)
        self.assertNotIn("ERROR", out.replace("zxPort::SendPacket ERROR", ""))
        self.assertEqual(code, 0, out)

    @staticmethod
    def answers_challenge(peer, client_id, challenge, attempts=10):
        peer.sock.settimeout(1.0)
        for _ in range(attempts):
            peer.send(net_peer.challenge_datagram(client_id))
            try:
                while True:
                    name, fields = peer.read()
                    if name == "challengeResponse" and fields["challenge"] == challenge:
                        return True
            except TimeoutError:
                pass
        return False

    def test_kick_and_heartbeat_without_a_server(self):
        with ScratchFolder() as save:
            result = run_as_user([support.ARGS.norvded, "+set", "in_tty", "0", "+set", "fs_savepath", save,
                                  "+kick", "+heartbeat", "+quit"],
                                 env={"XDG_DATA_HOME": save + "/data", "XDG_CONFIG_HOME": save + "/config"},
                                 stdin_text="")
        out = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, out)
        self.assertEqual(out.count("server is not running\n"), 2, out)

    def test_the_dedicated_switch_reads_one_and_refuses_a_set(self):
        with ScratchFolder() as save:
            result = run_as_user([support.ARGS.norvded, "+set", "in_tty", "0", "+set", "fs_savepath", save,
                                  "+net_serverDedicated", "0", "+net_serverDedicated", "+quit"],
                                 env={"XDG_DATA_HOME": save + "/data", "XDG_CONFIG_HOME": save + "/config"},
                                 stdin_text="")
        out = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, out)
        self.assertIn("net_serverDedicated is read only.\n", out)
        self.assertIn('"net_serverDedicated" is:"1" default:"1"', out)

    def test_a_map_that_is_not_there_is_refused(self):
        with ScratchFolder() as save:
            make_box_room(save)
            result = run_as_user([support.ARGS.norvded, "+set", "in_tty", "0", "+set", "fs_savepath", save,
                                  "+set", "net_ip", "127.0.0.1", "+set", "net_port", str(PORT + 1),
                                  "+set", "net_LANServer", "1", "+spawnServer", "nothere", "+wait", "5", "+quit"],
                                 env={"XDG_DATA_HOME": save + "/data", "XDG_CONFIG_HOME": save + "/config"},
                                 stdin_text="")
        out = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, out)
        self.assertIn("Can't find map maps/nothere.map\n", out)


if __name__ == "__main__":
    support.main()
