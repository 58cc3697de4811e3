#!/usr/bin/env python3
"""A hostile game server for the network client's tests, written from the message tables.

It listens on 127.0.0.1 and prints "port N" once. Then it reads one command per line on
standard input and answers each with one line on standard output; it ends when its input
closes or after a minute. It speaks to 127.0.0.1 and 127.0.0.2 only.

Every sending command takes an option from=main|port|address: its datagram leaves from the
listening socket (main, the default), from another port of 127.0.0.1 (port) or from
127.0.0.2 (address). Sequenced datagrams also take id=N, the channel identifier written
instead of the server's. A text "-" stands for the empty text.

    recv NAME                         awaits the client's connectionless NAME ("got NAME ...")
    challengeResponse CHALLENGE SERVERID GAMEBASE GAME
    connectResponse CLIENTNUM GAMEINIT FRAME TIME   opens the channel to the client
    print CODE TEXT                   a connectionless print (the rest of the line is TEXT)
    disconnect                        the connectionless disconnect notice
    snapshot GAMEINIT SEQ FRAME TIME CLIENT COUNT   one relay block of COUNT usercmds
    clientinfo NUM KEY VALUE          reliable user information of client NUM (against empty)
    leave NUM REASON                  reliable disconnect of client NUM
    empty GAMEINIT                    an empty unreliable message (a keep-alive)
    pureServer C,C,... GAME           a connectionless pure list ("-" for none), hex checksums
    http DIR                          serves DIR over HTTP on 127.0.0.1 ("http PORT")
    downloadList ID NAME...           a download list answering request ID: the game-code
                                      entry not offered, then every NAME offered from the
                                      HTTP folder (else http://127.0.0.1:9/) with its size

Sending commands answer "sent"; an unknown or malformed command answers "error ...".
"""
import functools
import http.server
import os
import select
import socket
import struct
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "framework"))

from compress_oracle import rle0_encode  # noqa: E402
from net_protocol_encoder import Bits, cmd, usercmd  # noqa: E402

HOST = "127.0.0.1"
OTHER_HOST = "127.0.0.2"
LIFETIME = 60.0
RECV_WAIT = 5.0

# Unreliable and reliable message types of the server.
UNRELIABLE_EMPTY = 0
UNRELIABLE_SNAPSHOT = 3
RELIABLE_CLIENTINFO = 2
RELIABLE_DISCONNECT = 5
LIST_END = 32
# Download answers: the list type and its entry types.
DL_LIST = 2
PAK_NO, PAK_YES, PAK_END = 0, 1, 2


def text(word):
    return b"" if word == "-" else word.encode("latin-1")


class Server:
    def __init__(self):
        self.main = self.bound(HOST)
        self.port = self.bound(HOST)
        self.address = self.bound(OTHER_HOST)
        self.client = None
        self.server_id = 0
        self.sequence = 1
        self.reliable_sequence = 0
        # Every reliable message sent so far: the client takes each once, in order.
        self.reliables = []
        self.http_root = None
        self.http_base = None

    @staticmethod
    def bound(host):
        s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        s.bind((host, 0))
        return s

    def send(self, options, data):
        if self.client is None:
            return "error no client yet"
        getattr(self, options.get("from", "main")).sendto(data, self.client)
        return "sent"

    def recv(self, name):
        """The next connectionless datagram NAME from the client; others are skipped."""
        while True:
            ready, _, _ = select.select([self.main], [], [], RECV_WAIT)
            if not ready:
                return "timeout"
            data, sender = self.main.recvfrom(65536)
            if data[:2] != b"\xff\xff":
                continue
            end = data.index(b"\0", 2)
            if data[2:end].decode("latin-1").lower() != name.lower():
                continue
            self.client = sender
            rest = data[end + 1:]
            if name == "challenge":
                return "got challenge %d" % struct.unpack_from("<i", rest)[0]
            if name == "connect":
                protocol, _, _, challenge, client_id, _ = struct.unpack_from("<ihiihi", rest)
                words = rest[20:].split(b"\0")
                return "got connect protocol=%d challenge=%d clientId=%d password=%s" % (
                    protocol, challenge, client_id, words[1].decode("latin-1") or "-")
            if name == "downloadRequest":
                _, _, request, game = struct.unpack_from("<ihii", rest)
                values = struct.unpack_from("<%di" % ((len(rest) - 14) // 4), rest, 14)
                listed = values[:values.index(0)] if 0 in values else values
                return "got downloadRequest id=%d game=%x list=%s" % (
                    request, game & 0xFFFFFFFF, ",".join("%x" % (v & 0xFFFFFFFF) for v in listed) or "-")
            return "got " + name

    # A sequenced datagram: identifier, sequence, then the compressed block of the
    # acknowledgement, every reliable message and the unreliable message.
    def sequenced(self, options, unreliable):
        payload = Bits()
        payload.i32(0)
        for number, body in self.reliables:
            payload.u16(len(body))
            payload.i32(number)
            payload.raw(body)
        payload.i16(0)
        payload.raw(unreliable)
        plain = payload.data()
        block = struct.pack("<h", len(plain)) + rle0_encode(plain, 3)
        ident = int(options.get("id", self.server_id))
        datagram = struct.pack("<hi", ident, self.sequence) + block
        self.sequence += 1
        return self.send(options, datagram)

    def reliable(self, options, body, game_init):
        self.reliable_sequence += 1
        self.reliables.append((self.reliable_sequence, body))
        return self.sequenced(options, empty(game_init))

    def run(self, words, options):
        name, args = words[0], words[1:]
        if name == "recv":
            return self.recv(args[0])
        if name == "challengeResponse":
            w = Bits()
            w.command(b"challengeResponse")
            w.i32(int(args[0]))
            w.i16(int(args[1]))
            w.string(text(args[2]))
            w.string(text(args[3]))
            self.server_id = int(args[1])
            return self.send(options, w.data())
        if name == "connectResponse":
            w = Bits()
            w.command(b"connectResponse")
            for v in args[:4]:
                w.i32(int(v))
            w.dict([(b"si_map", b"box")])
            self.sequence = 1
            self.reliable_sequence = 0
            self.reliables = []
            return self.send(options, w.data())
        if name == "print":
            w = Bits()
            w.command(b"print")
            w.i32(int(args[0]))
            w.string(" ".join(args[1:]).encode("latin-1"))
            return self.send(options, w.data())
        if name == "disconnect":
            w = Bits()
            w.command(b"disconnect")
            return self.send(options, w.data())
        if name == "snapshot":
            game_init, seq, frame, time, client, count = (int(a) for a in args[:6])
            w = Bits()
            w.i32(game_init)
            w.u8(UNRELIABLE_SNAPSHOT)
            w.i32(seq)
            w.i32(frame)
            w.i32(time)
            w.u8(0)
            w.i16(0)
            w.u8(client)
            w.u8(count)
            previous = None
            for j in range(count):
                c = cmd(time + 16 * j, forward=j + 1)
                usercmd(w, c, previous)
                previous = c
            w.u8(LIST_END)
            return self.sequenced(options, w.data())
        if name == "clientinfo":
            w = Bits()
            w.u8(RELIABLE_CLIENTINFO)
            w.u8(int(args[0]))
            w.put(0, 1)
            w.dict([(text(args[1]), text(args[2]))])
            return self.reliable(options, w.data(), int(options.get("gameInit", 0)))
        if name == "leave":
            w = Bits()
            w.u8(RELIABLE_DISCONNECT)
            w.i32(int(args[0]))
            w.string(" ".join(args[1:]).encode("latin-1"))
            return self.reliable(options, w.data(), int(options.get("gameInit", 0)))
        if name == "empty":
            return self.sequenced(options, empty(int(args[0])))
        if name == "pureServer":
            w = Bits()
            w.command(b"pureServer")
            for v in ([] if args[0] == "-" else args[0].split(",")):
                w.i32(int(v, 16))
            w.i32(0)
            w.i32(int(args[1], 16))
            return self.send(options, w.data())
        if name == "http":
            handler = functools.partial(QuietFiles, directory=args[0])
            httpd = http.server.ThreadingHTTPServer((HOST, 0), handler)
            threading.Thread(target=httpd.serve_forever, daemon=True).start()
            self.http_root = args[0]
            self.http_base = "http://%s:%d/" % (HOST, httpd.server_address[1])
            return "http %d" % httpd.server_address[1]
        if name == "downloadList":
            w = Bits()
            w.command(b"downloadInfo")
            w.i32(int(args[0]))
            w.u8(DL_LIST)
            w.u8(PAK_NO)
            w.string(b"")
            for file_name in args[1:]:
                w.u8(PAK_YES)
                w.string(text(file_name))
                w.string((self.http_base or "http://127.0.0.1:9/").encode() + text(file_name))
                served = os.path.join(self.http_root, file_name) if self.http_root else ""
                w.i32(os.path.getsize(served) if served and os.path.isfile(served) else 1000)
            w.u8(PAK_END)
            return self.send(options, w.data())
        return "error unknown command " + name


class QuietFiles(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def empty(game_init):
    w = Bits()
    w.i32(game_init)
    w.u8(UNRELIABLE_EMPTY)
    return w.data()


def main():
    server = Server()
    print("port %d" % server.main.getsockname()[1], flush=True)
    while True:
        ready, _, _ = select.select([sys.stdin], [], [], LIFETIME)
        if not ready:
            return 0
        line = sys.stdin.readline()
        if not line:
            return 0
        words = [w for w in line.split() if "=" not in w]
        options = dict(w.split("=", 1) for w in line.split() if "=" in w)
        if not words:
            continue
        try:
            answer = server.run(words, options)
        except (ValueError, IndexError, KeyError, AttributeError, struct.error) as e:
            answer = "error %s" % e
        print(answer, flush=True)


if __name__ == "__main__":
    sys.exit(main())
