"""The dedicated server's connectionless services as a new user meets them: norvded on
127.0.0.1 with a remote-console password starts the box map as an internet server whose
master list names a Python master on 127.0.0.1. The master hears its heartbeat, a Python
information client gets the map, a remote-console client is refused with the wrong password
and runs "echo hello" with the right one, and after a flood of malformed datagrams the server
still answers information queries."""

import os
import socket
import sys
import unittest

import programs_support as support
from programs_support import ScratchFolder, make_box_room
from net_server_test import Server

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import net_peer  # noqa: E402


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class NewUserTest(unittest.TestCase):
    def test_information_remote_console_and_heartbeat_through_a_flood(self):
        with ScratchFolder() as save:
            make_box_room(save)
            master = net_peer.Master()
            with open(os.path.join(save, "base", "masterservers.lst"), "w") as f:
                f.write("{\n name local master\n address 127.0.0.1\n port %d\n}\n" % master.port)
            port = free_udp_port()
            server = Server(save, ["+set", "net_ip", "127.0.0.1", "+set", "net_port", str(port),
                                   "+set", "net_serverRemoteConsolePassword", "pw", "+set", "net_LANServer", "0",
                                   "+spawnServer", "box"])
            peer = None
            try:
                self.assertTrue(server.wait_for("Server spawned on port %d.\n" % port), server.text())
                self.assertTrue(master.wait_for("heartbeat", 60), server.text())
                self.assertTrue(server.wait_for("Sending heartbeat to localhost:%d\n" % master.port), server.text())

                peer = net_peer.Peer(port)
                info = peer.get_info(424242)
                self.assertIsNotNone(info, server.text()[-2000:])
                self.assertEqual(info["protocol"], net_peer.PROTOCOL)
                self.assertEqual(info["serverInfo"].get("si_map"), "box")
                self.assertEqual(info["clients"], [])

                self.assertEqual(peer.rcon("nope", "echo hello"), [{"code": 0, "text": "#str_04847"}])
                answers = peer.rcon("pw", "echo hello")
                self.assertEqual([a["code"] for a in answers], [2], answers)
                self.assertIn("hello", answers[0]["text"])
                self.assertTrue(server.wait_for("rcon from localhost:%d: echo hello\n" % peer.sock.getsockname()[1]),
                                server.text())

                peer.flood(3000, seed=78)
                # The answers to the flood come first; ours is asked again until answered.
                info = peer.get_info(77, attempts=20)
                self.assertIsNotNone(info, server.text()[-2000:])
                self.assertEqual(info["serverInfo"].get("si_map"), "box")
            finally:
                if peer:
                    peer.close()
                code = server.quit()
                master.close()
        out = server.text() + server.stdout()
        self.assertNotIn("ERROR", out.replace("zxPort::SendPacket ERROR", ""))
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    support.main()
