#!/usr/bin/env python3
"""Writes the seeds of the net_server_oob target: every connectionless command a server reads,
truncated copies of each, commands of 2047 and 2048 bytes, and checksum lists of 126, 127
and 300 entries. The "connect", "pureClient" and "downloadRequest" seeds carry the challenge
and client identifier the target's server hands out; the "rcon" seeds its password.

    make_net_server_oob_seeds.py OUTDIR
"""
import os
import struct
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "support"))
import net_peer  # noqa: E402

CHALLENGE = 0x1234abcd
CLIENT_ID = 7


def checksums(n):
    return b"".join(struct.pack("<i", 0x1000 + i) for i in range(n)) + struct.pack("<i", 0)


def seeds():
    c = net_peer.command
    out = {
        "getInfo": c("getInfo", struct.pack("<i", 5)),
        "challenge": net_peer.challenge_datagram(CLIENT_ID),
        "connect": net_peer.connect_datagram(CHALLENGE, CLIENT_ID, guid="guid", password="pw"),
        "connect_old_protocol": net_peer.connect_datagram(CHALLENGE, CLIENT_ID, protocol=327722),
        "connect_bad_checksum": net_peer.connect_datagram(CHALLENGE, CLIENT_ID, checksum=1),
        "connect_long_texts": net_peer.connect_datagram(CHALLENGE, CLIENT_ID, guid="g" * 900, password="p" * 900),
        "pureClient": c("pureClient", struct.pack("<ih", CHALLENGE, CLIENT_ID) + checksums(3) + struct.pack("<i", 9)),
        "pureClient_300": c("pureClient", struct.pack("<ih", CHALLENGE, CLIENT_ID) + checksums(300) +
                            struct.pack("<i", 9)),
        "downloadRequest": c("downloadRequest", struct.pack("<ihii", CHALLENGE, CLIENT_ID, 1, 0) + checksums(2)),
        "downloadRequest_300": c("downloadRequest", struct.pack("<ihii", CHALLENGE, CLIENT_ID, 1, 9) +
                                 checksums(300)),
        "rcon": c("rcon", net_peer.string("secret") + net_peer.string("status")),
        "rcon_echo": net_peer.rcon_datagram("secret", "echo hello"),
        "rcon_long_output": net_peer.rcon_datagram("secret", "listCvars"),
        "rcon_silent": net_peer.rcon_datagram("secret", "set fuzzQuiet 1"),
        "rcon_wrong": net_peer.rcon_datagram("Secret", "echo hello"),
        "getinfo_lower": c("getinfo", struct.pack("<i", -1)),
        "pureClient_126": c("pureClient", struct.pack("<ih", CHALLENGE, CLIENT_ID) + checksums(126) +
                            struct.pack("<i", 0)),
        "pureClient_127": c("pureClient", struct.pack("<ih", CHALLENGE, CLIENT_ID) + checksums(127) +
                            struct.pack("<i", 0)),
        "downloadRequest_127": c("downloadRequest", struct.pack("<ihii", CHALLENGE, CLIENT_ID, 2, 0) +
                                 checksums(127)),
        "downloadRequest_game": c("downloadRequest", struct.pack("<ihii", CHALLENGE, CLIENT_ID, 3, 0x77) +
                                  checksums(0)),
        "mixed_case": c("CoNnEcT", struct.pack("<i", 327723)),
        "command_2047": net_peer.CONNECTIONLESS + b"a" * 2046 + b"\0",
        "command_2048": net_peer.CONNECTIONLESS + b"a" * 2047 + b"\0" + struct.pack("<i", CLIENT_ID),
    }
    for name in ("challenge", "connect", "pureClient", "downloadRequest", "rcon"):
        data = out[name]
        for n in (2, 3, len(data) // 2, len(data) - 1):
            out["%s_cut%d" % (name, n)] = data[:n]
    return out


if __name__ == "__main__":
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, data in seeds().items():
        with open(os.path.join(sys.argv[1], name), "wb") as f:
            f.write(data)
