#!/usr/bin/env python3
"""Writes the seeds of fuzz_net_client_oob into fuzz/corpus/net_client_oob/.

A seed is one byte choosing the client's state (value % 6) and the sender (value // 6 % 3:
the server, the remote-console address, a stranger), then a connectionless datagram after
its 16-bit marker: every message a server or master sends to the client, and the hostile
forms the client must refuse or bound.
"""

import os
import struct
import sys

DISCONNECTED, PURERESTART, CHALLENGING, CONNECTING, CONNECTED, INGAME = range(6)
SERVER, RCON, STRANGER = range(3)
PROTOCOL = (5 << 16) | 43


def head(state, sender):
    return bytes([state + 6 * sender])


def s(text):
    return text.encode() + b"\0"


def i32(v):
    return struct.pack("<i", v)


def i16(v):
    return struct.pack("<h", v)


def dict_(pairs):
    return b"".join(s(k) + s(v) for k, v in pairs) + b"\0\0"


def info_response(records, name="p", protocol=PROTOCOL):
    body = s("infoResponse") + i32(3) + i32(protocol) + dict_([("si_name", "box")])
    for i in range(records):
        body += bytes([i % 32]) + i16(40) + i32(16000) + s(name)
    return body + bytes([32]) + i32(-1)


def challenge_response(base, game):
    return s("challengeResponse") + i32(0x1234) + i16(7) + s(base) + s(game)


def connect_response(client_num):
    return s("connectResponse") + i32(client_num) + i32(1) + i32(10) + i32(160) + dict_([("si_map", "box")])


def print_(code, text, reply=None):
    return s("print") + i32(code) + (i32(reply) if reply is not None else b"") + s(text)


def seeds():
    out = {
        "info": head(DISCONNECTED, STRANGER) + info_response(2),
        "info_40_long_names": head(DISCONNECTED, STRANGER) + info_response(40, "n" * 100),
        "info_other_protocol": head(DISCONNECTED, SERVER) + info_response(1, protocol=(4 << 16) | 1),
        "servers": head(DISCONNECTED, STRANGER) + s("servers") + bytes([10, 0, 0, 1]) + struct.pack("<H", 27719),
        "new_version": head(DISCONNECTED, STRANGER) + s("newVersion") + s("m") + b"\1" + s("http://x/") + b"\0" + s("f"),
        "challenge_same": head(CHALLENGING, SERVER) + challenge_response("", ""),
        "challenge_mod": head(CHALLENGING, SERVER) + challenge_response("", "othermod"),
        "challenge_dotdot": head(CHALLENGING, SERVER) + challenge_response("", "../../etc"),
        "challenge_unwanted": head(INGAME, SERVER) + challenge_response("", ""),
        "connect": head(CONNECTING, SERVER) + connect_response(0),
        "connect_client_255": head(CONNECTING, SERVER) + connect_response(255),
        "connect_stranger": head(CONNECTING, STRANGER) + connect_response(0),
        "disconnect": head(INGAME, SERVER) + s("disconnect"),
        "disconnect_idle": head(DISCONNECTED, SERVER) + s("disconnect"),
        "print_rcon": head(DISCONNECTED, RCON) + print_(2, "answer"),
        "print_badchallenge": head(CONNECTING, SERVER) + print_(4, "bad challenge"),
        "print_badpass": head(CONNECTING, SERVER) + print_(3, "password", 1),
        "print_denied": head(CONNECTING, SERVER) + print_(3, "banned", 3),
        "print_language_key": head(CONNECTING, SERVER) + print_(0, "#str_04320"),
        "pure": head(CONNECTING, SERVER) + s("pureServer") + i32(5) + i32(0) + i32(9),
        "download_info": head(CONNECTING, SERVER) + s("downloadInfo") + i32(1) + b"\0",
        "unknown": head(INGAME, SERVER) + s("whatever") + i32(1),
        "cut": head(CONNECTING, SERVER) + s("connectResponse")[:-1],
    }
    return out


def main():
    corpus = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "corpus",
                                                                 "net_client_oob")
    os.makedirs(corpus, exist_ok=True)
    for name, data in seeds().items():
        with open(os.path.join(corpus, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
