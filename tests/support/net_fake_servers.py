#!/usr/bin/env python3
"""A fake master and N fake game servers for the server scan's tests.

Usage: net_fake_servers.py N. Every socket listens on 127.0.0.1; the first line out is
"ports MASTER P0 ... PN-1". The master answers "getServers" with one "servers" datagram
listing the N servers (and, with "extra TEXT", dotted addresses of its own). Each server
answers "getInfo" with an "infoResponse" echoing the challenge, unless it was made silent.
One command per line on standard input, each answered with one line:

    info I KEY VALUE    sets a key of server I's information ("-" is the empty value)
    players I N         server I lists N players named pI_0 ...
    os I MASK           server I's OS mask (default 4)
    silent I            server I never answers
    asked COUNT         waits up to two seconds until COUNT getInfo requests came in all,
                        then a quarter second more, and answers "asked K"
    extra ADDRESS       the master also lists ADDRESS (a.b.c.d:port)

It ends when its input closes or after two minutes.
"""
import os
import select
import socket
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "framework"))

from net_protocol_encoder import PROTOCOL, Bits  # noqa: E402

HOST = "127.0.0.1"
LIFETIME = 120.0
LIST_END = 32


def bound():
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((HOST, 0))
    return s


def read_command(data):
    """The command string of a connectionless datagram and the rest, or None."""
    if len(data) < 3 or data[0:2] != b"\xff\xff":
        return None, b""
    end = data.find(b"\0", 2)
    if end < 0:
        return None, b""
    return data[2:end].decode("latin-1"), data[end + 1:]


class Servers:
    def __init__(self, count):
        self.master = bound()
        self.servers = [bound() for _ in range(count)]
        self.info = [{"si_name": "server %d" % i} for i in range(count)]
        self.players = [0] * count
        self.os = [4] * count
        self.silent = [False] * count
        self.extra = []
        self.asked = 0

    def sockets(self):
        return [self.master] + self.servers

    def answer_master(self, data, peer):
        command, _ = read_command(data)
        if command is None or command.lower() != "getservers":
            return
        w = Bits()
        w.command(b"servers")
        addresses = [(HOST, s.getsockname()[1]) for s in self.servers] + self.extra
        for host, port in addresses:
            for part in host.split("."):
                w.u8(int(part))
            w.u16(port)
        self.master.sendto(w.data(), peer)

    def answer_server(self, index, data, peer):
        command, rest = read_command(data)
        if command is None or command.lower() != "getinfo" or len(rest) < 4:
            return
        self.asked += 1
        if self.silent[index]:
            return
        challenge = int.from_bytes(rest[0:4], "little", signed=True)
        w = Bits()
        w.command(b"infoResponse")
        w.i32(challenge)
        w.i32(PROTOCOL)
        w.dict([(k.encode("latin-1"), v.encode("latin-1")) for k, v in self.info[index].items()])
        for p in range(self.players[index]):
            w.u8(p)
            w.i16(10 * p)
            w.i32(16000)
            w.string(("p%d_%d" % (index, p)).encode("latin-1"))
        w.u8(LIST_END)
        w.i32(self.os[index])
        self.servers[index].sendto(w.data(), peer)

    def pump(self, timeout):
        ready, _, _ = select.select(self.sockets(), [], [], timeout)
        for s in ready:
            data, peer = s.recvfrom(65536)
            if s is self.master:
                self.answer_master(data, peer)
            else:
                self.answer_server(self.servers.index(s), data, peer)

    def command(self, words):
        name = words[0]
        if name == "info":
            self.info[int(words[1])][words[2]] = "" if words[3] == "-" else " ".join(words[3:])
        elif name == "players":
            self.players[int(words[1])] = int(words[2])
        elif name == "os":
            self.os[int(words[1])] = int(words[2])
        elif name == "silent":
            self.silent[int(words[1])] = True
        elif name == "extra":
            host, port = words[1].rsplit(":", 1)
            self.extra.append((host, int(port)))
        elif name == "asked":
            deadline = time.monotonic() + 2.0
            while self.asked < int(words[1]) and time.monotonic() < deadline:
                self.pump(0.01)
            settle = time.monotonic() + 0.25
            while time.monotonic() < settle:
                self.pump(0.01)
            return "asked %d" % self.asked
        else:
            return "error unknown command " + name
        return "ok"


def main():
    servers = Servers(int(sys.argv[1]))
    print("ports " + " ".join(str(s.getsockname()[1]) for s in servers.sockets()), flush=True)
    end = time.monotonic() + LIFETIME
    while time.monotonic() < end:
        ready, _, _ = select.select([sys.stdin] + servers.sockets(), [], [], 0.5)
        if sys.stdin in ready:
            line = sys.stdin.readline()
            if not line:
                return
            words = line.split()
            if words:
                try:
                    print(servers.command(words), flush=True)
                except (IndexError, ValueError) as e:
                    print("error " + str(e), flush=True)
        servers.pump(0)


if __name__ == "__main__":
    main()
