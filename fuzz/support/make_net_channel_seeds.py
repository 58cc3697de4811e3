#!/usr/bin/env python3
"""Seeds of fuzz_net_channel: channel datagrams after the identifier, with the payload
coded as the channel codes it (zero-based run-length, 3-bit words, least significant bit
first). Usage: make_net_channel_seeds.py OUTDIR"""

import os
import struct
import sys


def words(data):
    bits = int.from_bytes(data, "little")
    n = len(data) * 8
    return [(bits >> i) & 7 for i in range(0, n, 3)], n


def compress(data):
    ws, _ = words(data)
    out = []
    i = 0
    while i < len(ws):
        if ws[i]:
            out.append(ws[i])
            i += 1
            continue
        run = 1
        while run < 8 and i + run < len(ws) and ws[i + run] == 0:
            run += 1
        out += [0, run - 1]
        i += run
    value = 0
    for k, w in enumerate(out):
        value |= w << (3 * k)
    return value.to_bytes((len(out) * 3 + 7) // 8, "little")


def payload(ack, reliables, unreliable):
    b = struct.pack("<i", ack)
    for length, seq, data in reliables:
        b += struct.pack("<hi", length, seq) + data
    return b + struct.pack("<h", 0) + unreliable


def block(p, size=None):
    return struct.pack("<h", len(p) if size is None else size) + compress(p)


def whole(seq, blk):
    return struct.pack("<I", seq & 0xFFFFFFFF) + blk


def fragment(seq, start, length, data):
    return struct.pack("<Ihh", (seq | 0x80000000) & 0xFFFFFFFF, start, length) + data


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    big = block(payload(2, [(3, 1, b"abc")], bytes(range(256)) * 12))
    seeds = {
        "whole": whole(1, block(payload(3, [(4, 1, b"ping"), (2, 2, b"ok")], b"unreliable"))),
        "fragment": fragment(1, 0, 40, big[:40]),
        "fragment1300": fragment(1, 0, 1300, big[:1300]),
        "payload_negative": whole(1, block(payload(0, [], b"x"), -5)),
        "payload_32767": whole(1, block(payload(0, [], b"x"), 32767)),
        "reliable_zero": whole(1, block(payload(0, [(0, 1, b"")], b"tail"))),
        "reliable_past_end": whole(1, block(payload(0, [(900, 1, b"short")], b""))),
        "sequence_jump": whole(1 << 30, block(payload(0, [], b"jump"))),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
