#!/usr/bin/env python3
"""A lossy link between two channels on 127.0.0.1: datagrams from the client side go to
the server port, the answers back to the client that spoke last. A seeded table decides
for each datagram: drop, duplicate, hold back behind the next one (reordering), or pass.
Prints the two ports it listens on; ends after --seconds or when its reader goes away."""

import argparse
import random
import select
import socket
import sys
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--server-port", type=int, required=True)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--loss", type=float, default=0.3)
    ap.add_argument("--seconds", type=float, default=60)
    args = ap.parse_args()

    rng = random.Random(args.seed)
    client_side = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    client_side.bind(("127.0.0.1", 0))
    server_side = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    server_side.bind(("127.0.0.1", 0))
    try:
        print(client_side.getsockname()[1], server_side.getsockname()[1], flush=True)
    except BrokenPipeError:
        return
    server = ("127.0.0.1", args.server_port)
    client = None
    held = {client_side: None, server_side: None}
    end = time.monotonic() + args.seconds
    while time.monotonic() < end:
        ready, _, _ = select.select([client_side, server_side, sys.stdin], [], [], 0.5)
        if sys.stdin in ready and not sys.stdin.buffer.read1(1):
            return
        for s in ready:
            if s is sys.stdin:
                continue
            data, source = s.recvfrom(65536)
            if s is client_side:
                client = source
                out, to = server_side, server
            elif client is not None:
                out, to = client_side, client
            else:
                continue
            roll = rng.random()
            if roll < args.loss:
                continue
            sends = [data]
            if roll < args.loss + 0.1:
                sends.append(data)
            elif roll < args.loss + 0.2 and held[out] is None:
                held[out] = (data, to)
                continue
            for d in sends:
                out.sendto(d, to)
            if held[out] is not None:
                out.sendto(*held[out])
                held[out] = None


if __name__ == "__main__":
    main()
