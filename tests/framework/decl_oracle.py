#!/usr/bin/env python3
"""Independent computations for the declaration tests.

  decl_oracle.py table CLAMP SNAP V1,V2,... INDEX...   one table lookup per index, a line each
  decl_oracle.py checksum TEXTFILE...                  the manager checksum over the texts
                                                       of the declarations in that order

The 32-bit block checksum of a byte string is its MD5 digest folded by exclusive or of
the digest's four little-endian words.
"""

import hashlib
import math
import struct
import sys


def block_checksum(data):
    a, b, c, d = struct.unpack("<4I", hashlib.md5(data).digest())
    return a ^ b ^ c ^ d


def lookup(values, clamp, snap, index):
    n = len(values)
    if n <= 1:
        return 1.0
    table = values + [values[0]]
    if clamp:
        pos = index * (n - 1)
        if pos >= n - 1:
            return values[n - 1]
        if pos <= 0:
            return values[0]
        i = int(pos)
        f = pos - i
    else:
        pos = index * n
        if pos < 0:
            pos += n * math.ceil(-pos / n)
        i = math.floor(pos)
        f = pos - i
        i %= n
    if snap:
        return table[i]
    return table[i] * (1 - f) + table[i + 1] * f


def main():
    if sys.argv[1] == "table":
        clamp, snap = sys.argv[2] == "1", sys.argv[3] == "1"
        values = [float(v) for v in sys.argv[4].split(",") if v]
        for index in sys.argv[5:]:
            print("%.9g" % lookup(values, clamp, snap, float(index)))
    elif sys.argv[1] == "checksum":
        pairs = b""
        for n, path in enumerate(sys.argv[2:]):
            with open(path, "rb") as f:
                pairs += struct.pack("<II", n, block_checksum(f.read()))
        print("%08x" % block_checksum(pairs))


if __name__ == "__main__":
    main()
