#!/usr/bin/env python3
"""Writes the archives whose entries lie about their size, with Python's zipfile and a
patched size in both the local header and the central record:

  make_size_lies.py OUT_FOLDER

  size_lie_stored.pk4    138 bytes: lies.cfg, 24 stored bytes that claim 1 GiB
  size_lie_deflated.pk4  inflates.cfg, deflated, claiming 1 GiB; zeros.bin, 1 MiB of zeros
                         deflated at level 9 (a real entry near deflate's best ratio); and
                         plain.txt, stored and true
"""

import os
import struct
import sys
import zipfile

GIB = 1 << 30


def write(path, entries):
    with zipfile.ZipFile(path, "w") as z:
        for name, data, method in entries:
            info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
            info.compress_type = method
            z.writestr(info, data, compresslevel=9 if method == zipfile.ZIP_DEFLATED else None)


def claim(path, name, size):
    raw = bytearray(open(path, "rb").read())
    key = name.encode()
    # Local header: uncompressed size at 22, name at 30; central record: size at 24, name at 46.
    local = raw.find(b"PK\x03\x04")
    while raw[local + 30:local + 30 + len(key)] != key:
        local = raw.find(b"PK\x03\x04", local + 4)
    central = raw.find(b"PK\x01\x02")
    while raw[central + 46:central + 46 + len(key)] != key:
        central = raw.find(b"PK\x01\x02", central + 4)
    struct.pack_into("<I", raw, local + 22, size)
    struct.pack_into("<I", raw, central + 24, size)
    open(path, "wb").write(raw)


def main():
    out = sys.argv[1]
    stored = os.path.join(out, "size_lie_stored.pk4")
    write(stored, [("lies.cfg", b"echo twenty-four bytes!\n", zipfile.ZIP_STORED)])
    claim(stored, "lies.cfg", GIB)
    assert os.path.getsize(stored) == 138, os.path.getsize(stored)
    deflated = os.path.join(out, "size_lie_deflated.pk4")
    write(deflated, [("inflates.cfg", b"echo a few bytes\n" * 4, zipfile.ZIP_DEFLATED),
                     ("zeros.bin", bytes(1 << 20), zipfile.ZIP_DEFLATED),
                     ("plain.txt", b"true size", zipfile.ZIP_STORED)])
    claim(deflated, "inflates.cfg", GIB)


if __name__ == "__main__":
    main()
