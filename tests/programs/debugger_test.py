"""The script-debugger server as a new user tries it: norvded starts the debugger's test room
with the server switched on, and a debugger application made from the wire table (the peer of
the server's tests) on 127.0.0.1:27981 is told CONNECT, sets a breakpoint on line 3 of the
room's script, receives the script list and then the break on line 3, asks a variable, resumes
and is told RESUMED. A console command "quit" from it is ignored by default: the server still
answers the script list afterwards and the program runs on. The server's port is bound to
127.0.0.1 alone."""

import os
import socket
import subprocess
import sys
import time
import unittest

import programs_support as support
from programs_support import ScratchFolder, user_command

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "debugger"))
import peer as wire  # noqa: E402

SERVER = ("127.0.0.1", 27980)


class Application:
    """The debugger application's socket: datagrams out as the peer builds them, in as it
    describes them."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", 27981))
        self.sock.settimeout(1.0)

    def send(self, line):
        words = line.split()
        self.sock.sendto(wire.build(words, line), SERVER)

    def receive(self, timeout=120):
        """The next datagram as (description, bytes), or (None, None) after timeout seconds."""
        end = time.time() + timeout
        while time.time() < end:
            try:
                data, _ = self.sock.recvfrom(65536)
            except (TimeoutError, socket.timeout):
                continue
            return wire.describe(data).split(" raw=")[0], data
        return None, None

    def expect(self, prefix, timeout=120):
        """Skips console text; the first other message must begin with prefix."""
        while True:
            text, data = self.receive(timeout)
            if text is None or not text.startswith("recv PRINT"):
                break
        if text is None or not text.startswith(prefix):
            raise AssertionError("expected %r, got %r" % (prefix, text))
        return text, data


def script_names(data):
    """The file names of a script list: a count, then the names."""
    r = wire.BitReader(data)
    r.bits(16)
    return [r.string() for _ in range(r.bits(16, signed=True))]


def udp_binds(port):
    """The local addresses of the UDP sockets bound to port, as ss lists them, read from the
    kernel's tables that ss reads."""
    found = []
    for path in ("/proc/net/udp", "/proc/net/udp6"):
        try:
            with open(path) as f:
                rows = f.read().splitlines()[1:]
        except OSError:
            continue
        for row in rows:
            address, bound_port = row.split()[1].split(":")
            if int(bound_port, 16) != port:
                continue
            if len(address) == 8:
                address = ".".join(str(b) for b in reversed(bytes.fromhex(address)))
            else:
                address = "[" + address + "]"
            found.append("%s:%d" % (address, port))
    return found


class NewUserTest(unittest.TestCase):
    def test_breakpoint_resume_and_an_ignored_command_on_loopback(self):
        app = Application()
        with ScratchFolder() as save:
            cmd = user_command([support.ARGS.norvded, "+set", "in_tty", "0", "+set", "fs_savepath", save,
                                "+set", "com_enableDebuggerServer", "1", "+spawnServer", "dbgtest"],
                               env={"XDG_DATA_HOME": save + "/data", "XDG_CONFIG_HOME": save + "/config",
                                    "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"})
            server = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, text=True)
            try:
                app.expect("recv CONNECT")
                print("CONNECT", flush=True)
                # The server starts with the game module, before the map and its script; the
                # map's start loads the module again, which stops the server and starts a new
                # one that says CONNECT again.
                app.send("CONNECTED")
                names = []
                end = time.time() + 120
                while not names and time.time() < end and server.poll() is None:
                    text, data = app.receive(timeout=0.5)
                    if text is None:
                        app.send("INSPECTSCRIPTS")
                    elif text == "recv CONNECT":
                        app.send("CONNECTED")
                    elif text.startswith("recv INSPECTSCRIPTS"):
                        names = script_names(data)
                local = udp_binds(27980)
                self.assertEqual(local, ["127.0.0.1:27980"], local)
                self.assertEqual(len(names), 1, names)
                self.assertTrue(names[0].endswith("dbgtest.script"), names)

                app.send("ADDBREAKPOINT 0 3 5 " + names[0])
                app.expect("recv INSPECTSCRIPTS")
                text, _ = app.expect("recv BREAK")
                self.assertEqual(text, "recv BREAK 3 " + names[0])
                print("BREAK line 3", flush=True)

                app.send("INSPECTVARIABLE 0 count")
                text, _ = app.expect("recv INSPECTVARIABLE 0 count")
                value = text.split(" ", 4)[4]
                self.assertTrue(value == "???" or value.isdigit(), text)

                app.send("REMOVEBREAKPOINT 5")
                app.send("RESUME")
                app.expect("recv RESUMED")
                print("RESUMED", flush=True)

                app.send("EXECCOMMAND quit")
                app.send("INSPECTSCRIPTS")
                # While connected, the console's text, the warning among it, goes to the
                # application.
                printed = ""
                while True:
                    text, _ = app.receive()
                    self.assertIsNotNone(text, "no script list after the command")
                    if text.startswith("recv INSPECTSCRIPTS"):
                        break
                    printed += text
                self.assertIn("console command ignored", printed)
                time.sleep(0.5)
                self.assertIsNone(server.poll(), "norvded ended on the ignored command")
                print("EXEC ignored", flush=True)
            finally:
                try:
                    server.stdin.write("quit\n")
                    server.stdin.flush()
                except BrokenPipeError:
                    pass
                try:
                    out, _ = server.communicate(timeout=60)
                except subprocess.TimeoutExpired:
                    server.kill()
                    out, _ = server.communicate()
                app.sock.close()
        self.assertEqual(server.returncode, 0, out)
        self.assertIn("Opening IP socket: 127.0.0.1:27980", out)


if __name__ == "__main__":
    support.main()
