#!/usr/bin/env python3
"""The sockets tests' peer on 127.0.0.1.

udp PORT HEX  sends the bytes to 127.0.0.1:PORT from a fresh socket and prints its port.
tcp           listens on 127.0.0.1, prints its port, accepts one connection, prints what it
              read once a line comes on its standard input, then closes the connection and
              waits for standard input to close."""

import socket
import sys


def udp(port, payload):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind(("127.0.0.1", 0))
    print(s.getsockname()[1], flush=True)
    s.sendto(bytes.fromhex(payload), ("127.0.0.1", port))


def tcp():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(30)
    print(listener.getsockname()[1], flush=True)
    conn, _ = listener.accept()
    conn.settimeout(30)
    sys.stdin.readline()
    conn.setblocking(False)
    try:
        data = conn.recv(65536)
    except BlockingIOError:
        data = b""
    print(data.decode("latin-1"), flush=True)
    conn.close()
    sys.stdin.read()


if __name__ == "__main__":
    if sys.argv[1] == "udp":
        udp(int(sys.argv[2]), sys.argv[3])
    else:
        tcp()
