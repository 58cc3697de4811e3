#!/usr/bin/env python3
"""Writes a TrueType font as a C++ source defining a string in Dear ImGui's compressed base85
form, the form AddFontFromMemoryCompressedBase85TTF reads.

usage: embed-font.py FONT.ttf SYMBOL OUT.cpp

The compressed stream: a 16-byte header (magic 0x57bC0000, 0, the length, the window), then
literal runs and back references, the end code 05 fa and the Adler-32 of the data, all
big-endian. The coder here is a greedy hash-chain matcher; the script decodes its own output
and fails unless the font comes back byte for byte.
"""

import sys
import zlib

MIN_MATCH = 4
MAX_DIST = 0x80000  # the farthest the three-byte distance codes reach
MAX_LEN = 0x10000
CHAIN = 32


def compress(data):
    out = bytearray()
    out += (0x57BC0000).to_bytes(4, "big") + bytes(4) + len(data).to_bytes(4, "big")
    out += MAX_DIST.to_bytes(4, "big")
    heads = {}
    prev = [0] * len(data)
    lit_start = 0
    i = 0

    def flush_literals(end):
        start = lit_start
        while start < end:
            n = min(end - start, 0x10000)
            if n <= 32:
                out.append(0x20 + n - 1)
            elif n <= 2048:
                v = 0x0800 + n - 1
                out.extend(v.to_bytes(2, "big"))
            else:
                out.append(0x07)
                out.extend((n - 1).to_bytes(2, "big"))
            out.extend(data[start:start + n])
            start += n

    def insert(pos):
        if pos + 3 <= len(data):
            key = data[pos:pos + 3]
            prev[pos] = heads.get(key, -1)
            heads[key] = pos

    while i < len(data):
        best_len, best_dist = 0, 0
        if i + MIN_MATCH <= len(data):
            cand = heads.get(data[i:i + 3], -1)
            tries = CHAIN
            limit = min(MAX_LEN, len(data) - i)
            while cand >= 0 and i - cand <= MAX_DIST and tries:
                if data[cand + best_len:cand + best_len + 1] == data[i + best_len:i + best_len + 1]:
                    n = 0
                    while n < limit and data[cand + n] == data[i + n]:
                        n += 1
                    if n > best_len:
                        best_len, best_dist = n, i - cand
                        if n == limit:
                            break
                cand = prev[cand]
                tries -= 1
        if best_len >= MIN_MATCH:
            flush_literals(i)
            d, n = best_dist, best_len
            if d <= 256 and n <= 128:
                out += bytes((0x80 + n - 1, d - 1))
            elif d <= 0x4000 and n <= 256:
                out += (0x4000 + d - 1).to_bytes(2, "big") + bytes((n - 1,))
            elif n <= 256:
                out += (0x180000 + d - 1).to_bytes(3, "big") + bytes((n - 1,))
            else:
                out += (0x100000 + d - 1).to_bytes(3, "big") + (n - 1).to_bytes(2, "big")
            for p in range(i, i + n):
                insert(p)
            i += n
            lit_start = i
        else:
            insert(i)
            i += 1
    flush_literals(len(data))
    out += bytes((0x05, 0xFA)) + zlib.adler32(bytes(data)).to_bytes(4, "big")
    return bytes(out)


def decompress(c):
    assert int.from_bytes(c[0:4], "big") == 0x57BC0000 and c[4:8] == bytes(4)
    olen = int.from_bytes(c[8:12], "big")
    out = bytearray()
    i = 16

    def match(dist, n):
        start = len(out) - dist
        assert start >= 0
        for k in range(n):
            out.append(out[start + k])

    while True:
        b = c[i]
        if b >= 0x80:
            match(c[i + 1] + 1, b - 0x80 + 1); i += 2
        elif b >= 0x40:
            match(int.from_bytes(c[i:i + 2], "big") - 0x4000 + 1, c[i + 2] + 1); i += 3
        elif b >= 0x20:
            n = b - 0x20 + 1; out += c[i + 1:i + 1 + n]; i += 1 + n
        elif b >= 0x18:
            match(int.from_bytes(c[i:i + 3], "big") - 0x180000 + 1, c[i + 3] + 1); i += 4
        elif b >= 0x10:
            match(int.from_bytes(c[i:i + 3], "big") - 0x100000 + 1, int.from_bytes(c[i + 3:i + 5], "big") + 1); i += 5
        elif b >= 0x08:
            n = int.from_bytes(c[i:i + 2], "big") - 0x0800 + 1; out += c[i + 2:i + 2 + n]; i += 2 + n
        elif b == 0x07:
            n = int.from_bytes(c[i + 1:i + 3], "big") + 1; out += c[i + 3:i + 3 + n]; i += 3 + n
        elif b == 0x05 and c[i + 1] == 0xFA:
            assert len(out) == olen
            assert zlib.adler32(bytes(out)) == int.from_bytes(c[i + 2:i + 6], "big")
            return bytes(out)
        else:
            raise ValueError("bad code %#x at %d" % (b, i))


def base85(data):
    data = data + bytes(-len(data) % 4)
    chars = []
    for k in range(0, len(data), 4):
        v = int.from_bytes(data[k:k + 4], "little")
        for _ in range(5):
            c = v % 85 + 35
            chars.append(chr(c + 1 if c >= ord("\\") else c))
            v //= 85
    return "".join(chars)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    font, symbol, target = sys.argv[1:]
    data = open(font, "rb").read()
    packed = compress(data)
    if decompress(packed) != data:
        sys.exit("embed-font: the compressed font does not decode back")
    text = base85(packed)
    with open(target, "w") as f:
        f.write("// Generated by scripts/embed-font.py from %s; do not edit.\n" % font.rsplit("/", 1)[-1])
        f.write("extern const char %s[];\n" % symbol)
        f.write("const char %s[] =\n" % symbol)
        for k in range(0, len(text), 120):
            f.write('\t"%s"\n' % text[k:k + 120].replace("\\", "\\\\").replace('"', '\\"').replace("?", "\\?"))
        f.write(";\n")


if __name__ == "__main__":
    main()
