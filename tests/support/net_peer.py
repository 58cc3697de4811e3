#!/usr/bin/env python3
"""A peer of the network server's connectionless messages, written from the message tables:
"challenge", "connect", "getInfo" and "rcon" out, "challengeResponse", "connectResponse",
"infoResponse" and "print" back; a fake master server that records what servers send it;
and a bounded flood of malformed datagrams. It speaks to 127.0.0.1 only.

As a module: Peer(port) with challenge(), connect(), get_info(), rcon(), read() and flood();
Master() with its port and commands(). As a program:
    net_peer.py PORT flood COUNT SEED     sends COUNT malformed datagrams and exits
    net_peer.py PORT info                 prints the server's information
    net_peer.py PORT rcon PASSWORD TEXT   runs TEXT on the server's console, prints its output
"""
import random
import socket
import struct
import sys
import threading
import time

PROTOCOL = (5 << 16) | 43
CONNECTIONLESS = b"\xff\xff"
HOST = "127.0.0.1"
# Ends a flood however many datagrams were asked for.
MAX_FLOOD = 5000


def string(text):
    """A NUL-ended string of the protocol."""
    return text.encode("latin-1") + b"\0"


def command(name, fields=b""):
    return CONNECTIONLESS + string(name) + fields


def challenge_datagram(client_id):
    return command("challenge", struct.pack("<i", client_id))


def getinfo_datagram(challenge):
    return command("getInfo", struct.pack("<i", challenge))


def rcon_datagram(password, text):
    return command("rcon", string(password) + string(text))


def connect_datagram(challenge, client_id, protocol=PROTOCOL, checksum=0, rate=0, guid="", password="", os_code=2):
    return command("connect", struct.pack("<ihiihi", protocol, os_code, checksum, challenge, client_id, rate) +
                   string(guid) + string(password) + struct.pack("<h", 0))


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, n):
        part = self.data[self.at:self.at + n]
        if len(part) < n:
            raise ValueError("datagram ends at %d inside a field of %d bytes" % (len(self.data), n))
        self.at += n
        return part

    def int32(self):
        return struct.unpack("<i", self.take(4))[0]

    def int16(self):
        return struct.unpack("<h", self.take(2))[0]

    def uint8(self):
        return self.take(1)[0]

    def string(self):
        end = self.data.index(b"\0", self.at)
        text = self.data[self.at:end].decode("latin-1")
        self.at = end + 1
        return text

    def dictionary(self):
        """A delta dict against nothing: changed pairs to an empty key, removed keys to an
        empty key."""
        pairs = {}
        while True:
            key = self.string()
            if not key:
                break
            pairs[key] = self.string()
        while self.string():
            pass
        return pairs


def parse(data):
    """(command, fields) of a connectionless datagram from the server."""
    if data[:2] != CONNECTIONLESS:
        return ("sequenced", {})
    r = Reader(data)
    r.take(2)
    name = r.string()
    fields = {}
    if name == "challengeResponse":
        fields = {"challenge": r.int32(), "serverId": r.int16(), "gameBase": r.string(), "game": r.string()}
    elif name == "connectResponse":
        fields = {"clientNum": r.int32(), "gameInitId": r.int32(), "gameFrame": r.int32(), "gameTime": r.int32(),
                  "serverInfo": r.dictionary()}
    elif name == "infoResponse":
        fields = {"challenge": r.int32(), "protocol": r.int32(), "serverInfo": r.dictionary(), "clients": []}
        while True:
            slot = r.uint8()
            if slot >= 32:
                break
            fields["clients"].append({"slot": slot, "ping": r.int16(), "rate": r.int32(), "name": r.string()})
        fields["osMask"] = r.int32()
    elif name == "print":
        fields["code"] = r.int32()
        if fields["code"] == 3:
            fields["answer"] = r.int32()
        fields["text"] = r.string()
    return (name, fields)


class Peer:
    def __init__(self, port, timeout=10.0):
        self.server = (HOST, port)
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((HOST, 0))
        self.sock.settimeout(timeout)

    def close(self):
        self.sock.close()

    def send(self, data):
        self.sock.sendto(data, self.server)

    def read(self):
        """The next datagram from the server, parsed; raises socket.timeout."""
        while True:
            data, sender = self.sock.recvfrom(65536)
            if sender[0] == HOST and sender[1] == self.server[1]:
                return parse(data)

    def challenge(self, client_id):
        self.send(challenge_datagram(client_id))
        return self.read()

    def connect(self, challenge, client_id, **fields):
        self.send(connect_datagram(challenge, client_id, **fields))
        return self.read()

    def get_info(self, challenge, attempts=10):
        """The fields of the server's infoResponse carrying the challenge, asked again while
        none comes (a busy socket drops datagrams; the server answers an address once in
        100 ms); None when the attempts run out."""
        return self.ask(getinfo_datagram(challenge), attempts,
                        lambda name, fields: name == "infoResponse" and fields["challenge"] == challenge)

    def rcon(self, password, text, wait=2.0):
        """The prints that answer a remote-console command, in order, until none comes for
        wait seconds."""
        self.send(rcon_datagram(password, text))
        prints = []
        previous = self.sock.gettimeout()
        self.sock.settimeout(wait)
        try:
            while True:
                name, fields = self.read()
                if name == "print":
                    prints.append(fields)
        except TimeoutError:
            pass
        finally:
            self.sock.settimeout(previous)
        return prints

    def ask(self, datagram, attempts, answered):
        previous = self.sock.gettimeout()
        self.sock.settimeout(1.0)
        try:
            for _ in range(attempts):
                self.send(datagram)
                try:
                    while True:
                        name, fields = self.read()
                        if answered(name, fields):
                            return fields
                except TimeoutError:
                    pass
        finally:
            self.sock.settimeout(previous)
        return None

    def flood(self, count, seed):
        """count malformed datagrams: random bytes, cut and garbled commands, huge strings,
        bad markers. Bounded and to 127.0.0.1 only."""
        rng = random.Random(seed)
        shapes = [
            lambda: bytes(rng.getrandbits(8) for _ in range(rng.randint(0, 64))),
            lambda: CONNECTIONLESS + bytes(rng.getrandbits(8) for _ in range(rng.randint(0, 40))),
            lambda: challenge_datagram(rng.getrandbits(31))[:rng.randint(0, 16)],
            lambda: connect_datagram(rng.getrandbits(31), rng.getrandbits(15))[:rng.randint(0, 40)],
            lambda: command("connect", b"\xff" * rng.randint(0, 3000)),
            lambda: CONNECTIONLESS + b"c" * rng.randint(2040, 2100),
            lambda: command(rng.choice(["getInfo", "rcon", "pureClient", "downloadRequest", "CHALLENGE",
                                        "Connect"])) + bytes(rng.getrandbits(8) for _ in range(rng.randint(0, 20))),
            lambda: struct.pack("<h", rng.randint(-32768, 32767)) + bytes(rng.randint(0, 255) for _ in range(8)),
        ]
        for _ in range(min(count, MAX_FLOOD)):
            self.send(rng.choice(shapes)())


class Master:
    """A master server on 127.0.0.1 that records the command of every connectionless datagram
    it receives, at most MAX_RECORDS of them, until closed."""
    MAX_RECORDS = 1000

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.bind((HOST, 0))
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.received = []
        self.lock = threading.Lock()
        self.running = True
        self.thread = threading.Thread(target=self.listen, daemon=True)
        self.thread.start()

    def listen(self):
        while self.running:
            try:
                data, sender = self.sock.recvfrom(65536)
            except (TimeoutError, OSError):
                continue
            if sender[0] != HOST:
                continue
            try:
                name = parse(data)[0]
            except (ValueError, IndexError):
                name = "malformed"
            with self.lock:
                if len(self.received) < self.MAX_RECORDS:
                    self.received.append((name, sender[1]))

    def commands(self):
        with self.lock:
            return [name for name, _ in self.received]

    def wait_for(self, name, timeout):
        end = time.time() + timeout
        while time.time() < end:
            if name in self.commands():
                return True
            time.sleep(0.05)
        return name in self.commands()

    def close(self):
        self.running = False
        self.thread.join(timeout=5)
        self.sock.close()


if __name__ == "__main__":
    port, what = int(sys.argv[1]), sys.argv[2]
    if what == "flood":
        Peer(port).flood(int(sys.argv[3]), int(sys.argv[4]))
    elif what == "info":
        print(Peer(port).get_info(random.getrandbits(31)))
    elif what == "rcon":
        for answer in Peer(port).rcon(sys.argv[3], sys.argv[4]):
            print(answer["text"], end="")
    else:
        sys.exit("unknown request %s" % what)
