#!/usr/bin/env python3
"""Writes the seeds of fuzz_net_download_info into fuzz/corpus/net_download_info/.

A seed is the body of a "downloadInfo" answer after its request identifier: the info type
byte, then a redirect address or a list of entries (a type byte; a name; for an offered
archive its address and int32 size) ended by the end byte. The lists name safe archives,
the game-code archive, and names that would leave the save folder's game folder.
"""

import struct
from seed_files import write_seeds

REDIRECT, LIST, NONE = 1, 2, 3
NO, YES, END = 0, 1, 2


def s(text):
    return text.encode() + b"\0"


def yes(name, size=100, url=None):
    return bytes([YES]) + s(name) + s(url if url is not None else "http://127.0.0.1:9/" + name) + \
        struct.pack("<i", size)


def no(name):
    return bytes([NO]) + s(name)


def listing(*entries, end=True):
    return bytes([LIST]) + b"".join(entries) + (bytes([END]) if end else b"")


def seeds():
    out = {}
    out["redirect"] = bytes([REDIRECT]) + s("http://127.0.0.1/maps/")
    out["redirect_file"] = bytes([REDIRECT]) + s("file:///etc/passwd")
    out["redirect_quote"] = bytes([REDIRECT]) + s("http://x/\"; touch /tmp/x")
    out["none"] = bytes([NONE])
    out["valid"] = listing(no(""), yes("base/a.pk4"), yes("base/b.pk4", 300))
    out["game_code"] = listing(yes("base/game.pk4"), yes("base/a.pk4"), no("base/c.pk4"))
    out["dotdot"] = listing(no(""), yes("../x.pk4"))
    out["absolute"] = listing(no(""), yes("/abs.pk4"))
    out["nested"] = listing(no(""), yes("a/b/c.pk4"))
    out["escape"] = listing(no(""), yes("base/../../evil.pk4"))
    out["nothing_offered"] = listing(no(""), no("base/a.pk4"))
    out["unknown_types"] = listing(no(""), bytes([7, 9]), yes("base/a.pk4"))
    out["cut"] = listing(no(""), yes("base/a.pk4"), end=False)[:-3]
    out["huge_sizes"] = listing(no(""), yes("base/a.pk4", 0x7FFFFFFF), yes("base/b.pk4", 0x7FFFFFFF),
                                yes("base/c.pk4", -5))
    out["long_list"] = listing(no(""), *[yes("base/p%d.pk4" % i, 1) for i in range(140)])
    return out


if __name__ == "__main__":
    write_seeds(seeds(), "net_download_info")
