#!/usr/bin/env python3
"""Writes the seeds of fuzz_net_scan_replies into fuzz/corpus/net_scan_replies/.

A seed is a run of records (see fuzz/net_scan_replies.cpp): a kind byte, a clock step, a
16-bit length and the body after the command. The seeds list servers on 127.0.0.N and
answer for them with the scan's challenge: short and long lists, 40 player records, names
longer than their 32 bytes, a bad OS mask, a stale challenge, strangers, repeated answers
and time-outs.
"""

import struct
from seed_files import write_seeds

PROTOCOL = (5 << 16) | 43


def s(text):
    return text.encode() + b"\0"


def record(kind, step, body):
    return bytes([kind, step]) + struct.pack("<H", len(body)) + body


def servers(hosts):
    return record(0, 0, b"".join(bytes([127, 0, 0, n]) + struct.pack("<H", 27719) for n in hosts))


def info(n, players=1, name="p", os_mask=4, patch=True, step=1, pairs=(("si_name", "box"),)):
    body = struct.pack("<ii", 0, PROTOCOL)
    body += b"".join(s(k) + s(v) for k, v in pairs) + b"\0\0"
    for i in range(players):
        body += bytes([i % 32]) + struct.pack("<hi", 40, 16000) + s(name)
    body += bytes([32]) + struct.pack("<i", os_mask)
    return record(1 | (2 if patch else 0) | (n << 2), step, body)


def seeds():
    out = {}
    out["one_server"] = servers([2]) + info(2)
    out["forty_players"] = servers([2, 3]) + info(2, players=40, name="N" * 100) + info(3)
    out["forty_servers"] = servers(range(2, 42)) + b"".join(info(n) for n in range(2, 42, 3))
    out["stale_challenge"] = servers([2]) + info(2, patch=False)
    out["stranger"] = servers([2]) + info(50)
    out["repeated"] = servers([2]) + info(2) + info(2)
    out["foreign_os"] = servers([2, 3]) + info(2, os_mask=1) + info(3, os_mask=-1)
    out["time_out"] = servers([2, 3]) + record(0, 255, b"") + info(3, step=255)
    out["filters"] = servers([2, 3, 4]) + info(2, pairs=(("si_usePass", "1"), ("si_maxPlayers", "1"))) + \
        info(3, pairs=(("si_gameType", "CTF"), ("fs_game", "mod"))) + info(4, pairs=(("si_idleServer", "1"),))
    out["cut_list"] = record(0, 0, bytes([127, 0, 0, 2, 0x47]))
    out["cut_info"] = servers([2]) + info(2)[:-7]
    out["loopback"] = servers([1]) + info(1)
    return out


if __name__ == "__main__":
    write_seeds(seeds(), "net_scan_replies")
