#!/usr/bin/env python3
"""HTTP peer of the background-download tests, on Python's http.server.

Listens on 127.0.0.1 at a free port, prints the port on one line and serves until its
standard input closes (the test holds the other end, so a crashed test ends it too).

Paths (n is a byte count; the bytes are content(i) below, as the test computes them):
  /file/n      n bytes with their length
  /redirect/n  302 to /file/n
  /tofile      302 to a file: address
  /missing     404
  /big/n       n bytes without a length, ended by closing the connection
  /bigknown/n  n bytes with their length
  /stall       announces 1000 bytes, sends 10, then nothing until the client leaves
"""
import http.server
import os
import select
import sys
import threading
import time

# content(i) = ((i & 0xffff) * 131 + ((i & 0xffff) >> 8)) & 0xff
BLOCK = bytes(((i * 131) + (i >> 8)) & 0xFF for i in range(65536))


def content(n):
    return (BLOCK * (n // len(BLOCK) + 1))[:n]


class Handler(http.server.BaseHTTPRequestHandler):
    # HTTP/1.0: a body without a length ends when the connection closes.
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def head(self, code, length=None, location=None):
        self.send_response(code)
        if length is not None:
            self.send_header("Content-Length", str(length))
        if location is not None:
            self.send_header("Location", location)
        self.end_headers()

    def send_bytes(self, n):
        sent = 0
        while sent < n:
            chunk = BLOCK[: min(len(BLOCK), n - sent)]
            try:
                self.wfile.write(chunk)
            except (BrokenPipeError, ConnectionResetError):
                return
            sent += len(chunk)

    def client_gone(self):
        readable, _, _ = select.select([self.connection], [], [], 0.1)
        if not readable:
            return False
        try:
            return self.connection.recv(1) == b""
        except OSError:
            return True

    def do_GET(self):
        parts = self.path.strip("/").split("/")
        kind = parts[0]
        n = int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else 0
        if kind == "file":
            self.head(200, n)
            self.wfile.write(content(n))
        elif kind == "redirect":
            self.head(302, 0, "/file/%d" % n)
        elif kind == "tofile":
            self.head(302, 0, "file:///etc/hostname")
        elif kind == "missing":
            self.head(404, 9)
            self.wfile.write(b"not found")
        elif kind == "big":
            self.head(200)
            self.send_bytes(n)
        elif kind == "bigknown":
            self.head(200, n)
            self.send_bytes(n)
        elif kind == "stall":
            self.head(200, 1000)
            self.wfile.write(content(10))
            self.wfile.flush()
            deadline = time.monotonic() + 600
            while time.monotonic() < deadline and not self.client_gone():
                pass
        else:
            self.head(400, 0)


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    sys.stdin.read()
    os._exit(0)


if __name__ == "__main__":
    main()
