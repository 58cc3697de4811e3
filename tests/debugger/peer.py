#!/usr/bin/env python3
"""A debugger application for the script-debugger server's tests, made from the wire table.

Lines on standard input:
  send NAME [fields]      one message; NAME is a message name or a number. Fields:
                          ADDBREAKPOINT once line id file, REMOVEBREAKPOINT id,
                          INSPECTVARIABLE depth name, EXECCOMMAND text; the last field
                          runs to the end of the line
  sendfrom ADDR NAME ...  the same from a socket bound to ADDR
  raw HEX                 the bytes as they are
The end of standard input ends the peer. Each command is acknowledged with a line "sent".
Every datagram received prints one line: "recv NAME fields raw=HEX"; the contents the game
module appends (call stack, threads, script list) print as hex.
"""

import argparse
import select
import socket
import sys
import threading

NAMES = ["UNKNOWN", "CONNECT", "CONNECTED", "DISCONNECT", "ADDBREAKPOINT", "REMOVEBREAKPOINT",
         "HITBREAKPOINT", "RESUME", "RESUMED", "BREAK", "PRINT", "INSPECTVARIABLE",
         "INSPECTCALLSTACK", "INSPECTTHREADS", "STEPOVER", "STEPINTO", "INSPECTSCRIPTS",
         "EXECCOMMAND"]


class BitWriter:
    """Values least significant bit first, each byte filled from its lowest bit."""

    def __init__(self):
        self.data = bytearray()
        self.bit = 0  # bits used in the last byte, 0 when it is full or absent

    def bits(self, value, count):
        value &= (1 << count) - 1
        for i in range(count):
            if self.bit == 0:
                self.data.append(0)
            if value >> i & 1:
                self.data[-1] |= 1 << self.bit
            self.bit = (self.bit + 1) & 7

    def string(self, text):
        self.bit = 0  # the next whole byte
        self.data += text + b"\0"


class BitReader:
    def __init__(self, data):
        self.data = data
        self.pos = 0  # in bits

    def bits(self, count, signed=False):
        value = 0
        for i in range(count):
            byte = self.pos >> 3
            if byte >= len(self.data):
                raise EOFError
            value |= (self.data[byte] >> (self.pos & 7) & 1) << i
            self.pos += 1
        if signed and value >> (count - 1):
            value -= 1 << count
        return value

    def string(self):
        self.pos = (self.pos + 7) & ~7
        out = bytearray()
        while self.pos >> 3 < len(self.data):
            c = self.data[self.pos >> 3]
            self.pos += 8
            if c == 0:
                break
            out.append(c)
        return out.decode("latin-1")

    def rest(self):
        return self.data[(self.pos + 7) >> 3:].hex()


def number_of(name):
    if name in NAMES:
        return NAMES.index(name)
    return int(name, 0)


def build(words, rest):
    """words: the message name and the fields before the last; rest: the text of the line."""
    name = words[0]
    w = BitWriter()
    w.bits(number_of(name), 16)
    if name == "ADDBREAKPOINT":
        once, line, ident, file = rest.split(" ", 4)[1:5]
        w.bits(int(once), 1)
        w.bits(int(line), 32)
        w.bits(int(ident), 32)
        w.string(file.encode("latin-1"))
    elif name == "REMOVEBREAKPOINT":
        w.bits(int(words[1]), 32)
    elif name == "INSPECTVARIABLE":
        depth, var = rest.split(" ", 2)[1:3]
        w.bits(int(depth), 16)
        w.string(var.encode("latin-1"))
    elif name == "EXECCOMMAND":
        w.string(rest.split(" ", 1)[1].encode("latin-1"))
    return bytes(w.data)


def describe(data):
    r = BitReader(data)
    try:
        number = r.bits(16, signed=True)
        name = NAMES[number] if 0 <= number < len(NAMES) else str(number)
        fields = []
        if name in ("REMOVEBREAKPOINT", "BREAK"):
            fields = [str(r.bits(32, signed=True)), r.string()]
        elif name == "PRINT":
            fields = [r.string().replace("\n", "\\n")]
        elif name == "INSPECTVARIABLE":
            fields = [str(r.bits(16, signed=True)), r.string(), r.string()]
        elif name in ("INSPECTCALLSTACK", "INSPECTTHREADS", "INSPECTSCRIPTS"):
            fields = [r.rest()]
    except EOFError:
        fields = ["<short>"]
    return " ".join(["recv", name] + [f for f in fields if f != ""]) + " raw=" + data.hex()


def receive(sock, out_lock):
    while True:
        try:
            ready, _, _ = select.select([sock], [], [], 0.5)
            if not ready:
                continue
            data, _ = sock.recvfrom(65536)
        except (OSError, ValueError):
            return  # closed at the end
        with out_lock:
            print(describe(data), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", default="127.0.0.1:27980")
    parser.add_argument("--listen", default="127.0.0.1:27981")
    args = parser.parse_args()
    host, port = args.server.rsplit(":", 1)
    server = (host, int(port))
    lhost, lport = args.listen.rsplit(":", 1)
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind((lhost, int(lport)))
    out_lock = threading.Lock()
    threading.Thread(target=receive, args=(sock, out_lock), daemon=True).start()
    with out_lock:
        print("ready", flush=True)
    for line in sys.stdin:
        line = line.rstrip("\n")
        words = line.split()
        if not words:
            continue
        if words[0] == "raw":
            sock.sendto(bytes.fromhex(words[1]), server)
        elif words[0] == "send":
            sock.sendto(build(words[1:], line.split(" ", 1)[1]), server)
        elif words[0] == "sendfrom":
            other = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            other.bind((words[1], 0))
            other.sendto(build(words[2:], line.split(" ", 2)[2]), server)
            other.close()
        with out_lock:
            print("sent", flush=True)


if __name__ == "__main__":
    main()
