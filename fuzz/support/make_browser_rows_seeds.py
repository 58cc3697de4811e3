#!/usr/bin/env python3
"""Writes the seeds of fuzz_browser_rows into fuzz/corpus/browser_rows/.

A seed (see fuzz/browser_rows.cpp) is the selected row, the filter's length and text, then
records of a 16-bit length and an "infoResponse" body after the challenge: names holding "%"
and "##", a 300-character name, invalid UTF-8, 40 player records, and a filter that hides
some rows.
"""

import struct
from seed_files import write_seeds

PROTOCOL = (5 << 16) | 43


def s(text):
    return (text if isinstance(text, bytes) else text.encode()) + b"\0"


def info(pairs, players=()):
    body = struct.pack("<i", PROTOCOL)
    body += b"".join(s(k) + s(v) for k, v in pairs) + b"\0\0"
    for i, name in enumerate(players):
        body += bytes([i % 32]) + struct.pack("<hi", 40, 16000) + s(name)
    body += bytes([32]) + struct.pack("<i", 4)
    return struct.pack("<H", len(body)) + body


def seed(selected, filter_text, records):
    return bytes([selected, len(filter_text)]) + filter_text + b"".join(records)


def seeds():
    out = {}
    out["formats"] = seed(0, b"", [info([("si_name", "%s%n%d"), ("si_map", "%x")], ["%s"]),
                                   info([("si_name", "##same"), ("si_map", "m")]),
                                   info([("si_name", "##same"), ("si_map", "m")])])
    out["hidden_ids"] = seed(1, b"box", [info([("si_name", "###box"), ("si_map", "maps/box")]),
                                         info([("si_name", "a###b"), ("si_maxplayers", "-5")])])
    out["long_name"] = seed(0, b"", [info([("si_name", "N" * 300), ("si_map", "M" * 300)], ["P" * 300])])
    out["bad_utf8"] = seed(2, b"\xc3", [info([("si_name", b"\xc3\x28\xff\xfe"), ("si_map", b"\xe2\x82")]),
                                        info([("si_game", b"\xf0\x9f"), ("si_gametype", "DM")]),
                                        info([("si_name", b"\xc9cole")])])
    out["forty_players"] = seed(0, b"", [info([("si_name", "crowded"), ("si_maxplayers", "32")],
                                              ["p%d" % i for i in range(40)])])
    out["no_name"] = seed(0, b"10.", [info([("si_map", "maps/x")])])
    return out


if __name__ == "__main__":
    write_seeds(seeds(), "browser_rows")
