#!/usr/bin/env python3
"""Independent codecs for the compressor tests.

  compress_oracle.py rle0-encode WORDBITS IN OUT   zero-based run-length stream
  compress_oracle.py rle0-decode WORDBITS LENGTH IN OUT
  compress_oracle.py arith-encode IN OUT            arithmetic stream
  compress_oracle.py lzw-encode IN OUT              LZW stream, 9 to 12 bit codes
  compress_oracle.py lzw-decode IN OUT
  compress_oracle.py demo-write OUT                 a pass-through demo file (see below)
  compress_oracle.py demo-read IN                   prints the strings of such a file
  compress_oracle.py fuzz-seeds CORPUS              seeds of the compressor and demo fuzzers

Bits are packed from the least significant bit of each byte up; a value of n bits is
stored lowest bit first.
"""

import struct
import sys


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.bit = 0

    def put(self, value, bits):
        for i in range(bits):
            if self.bit == 0:
                self.out.append(0)
            self.out[-1] |= ((value >> i) & 1) << self.bit
            self.bit = (self.bit + 1) & 7


class BitReader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def left(self):
        return len(self.data) * 8 - self.pos

    def get(self, bits):
        value = 0
        for i in range(bits):
            byte = self.pos >> 3
            if byte < len(self.data):
                value |= ((self.data[byte] >> (self.pos & 7)) & 1) << i
            self.pos += 1
        return value


def rle0_encode(data, w):
    r = BitReader(data)
    out = BitWriter()
    while r.left() > 0:
        word = r.get(w)
        if word:
            out.put(word, w)
            continue
        run = 1
        while run < (1 << w) and r.left() > 0:
            save = r.pos
            if r.get(w) != 0:
                r.pos = save
                break
            run += 1
        out.put(0, w)
        out.put(run - 1, w)
    return bytes(out.out)


def rle0_decode(data, w, length):
    r = BitReader(data)
    out = BitWriter()
    total = length * 8
    written = 0
    while written < total:
        word = r.get(w)
        count = 1
        if word == 0:
            count = r.get(w) + 1
        for _ in range(count):
            if written >= total:
                break
            out.put(word, w)
            written += w
    return bytes(out.out[:length])


def lzw_encode(data):
    out = BitWriter()
    table = {}
    next_code, bits = 256, 9
    w = -1
    for k in data:
        if w == -1:
            w = k
            continue
        if (w, k) in table:
            w = table[(w, k)]
            continue
        out.put(w, bits)
        if next_code == (1 << bits) and bits == 12:
            table.clear()
            next_code, bits = 256, 9
        else:
            if next_code == (1 << bits):
                bits += 1
            table[(w, k)] = next_code
            next_code += 1
        w = k
    out.put(w & 0x1FF if w == -1 else w, bits)
    return bytes(out.out)


def arith_encode(data):
    """The arithmetic stream of data: an adaptive model of 256 byte counts, 16-bit range,
    restarting before every 16384th byte with a 0xFF marker on a byte boundary."""
    out = BitWriter()
    state = {}

    def reset():
        state.update(low=0, high=0xFFFF, underflow=0, scale=256)
        state["probs"] = [[i, i + 1] for i in range(256)]

    def overflow_bits():
        bit = 1 if state["low"] & 0x4000 else 0
        out.put(bit, 1)
        for _ in range(state["underflow"] + 1):
            out.put(bit ^ 1, 1)

    def encode(symbol):
        probs = state["probs"]
        low, high, scale = state["low"], state["high"], state["scale"]
        span = high - low + 1
        high = (low + span * probs[symbol][1] // scale - 1) & 0xFFFF
        low = (low + span * probs[symbol][0] // scale) & 0xFFFF
        while True:
            if not (high ^ low) & 0x8000:
                bit = (high >> 15) & 1
                out.put(bit, 1)
                for _ in range(state["underflow"]):
                    out.put(bit ^ 1, 1)
                state["underflow"] = 0
            elif low & 0x4000 and not high & 0x4000:
                state["underflow"] += 1
                low &= 0x3FFF
                high |= 0x4000
            else:
                probs[symbol][1] += 1
                for i in range(symbol + 1, 256):
                    probs[i][0] += 1
                    probs[i][1] += 1
                state.update(low=low, high=high, scale=scale + 1)
                return
            low = (low << 1) & 0xFFFF
            high = ((high << 1) | 1) & 0xFFFF

    reset()
    for i, symbol in enumerate(data):
        if i and i % 16384 == 0:
            overflow_bits()
            out.put(0, 15)
            if out.bit:
                out.put(0, 8 - out.bit)
            out.put(0xFF, 8)
            reset()
        encode(symbol)
    overflow_bits()
    return bytes(out.out)


def lzw_decode(data):
    r = BitReader(data)
    strings = {}
    next_code, bits = 256, 9
    old = None
    out = bytearray()

    def string(code):
        return bytes([code]) if code < 256 else strings[code]

    while True:
        if r.left() < bits:
            break
        code = r.get(bits)
        if old is None:
            out += bytes([code])
            old = code
            continue
        if code < next_code:
            s = string(code)
        else:
            s = string(old) + string(old)[:1]
        out += s
        strings[next_code] = string(old) + s[:1]
        next_code += 1
        if next_code == (1 << bits):
            if bits < 12:
                bits += 1
            else:
                strings.clear()
                next_code, bits = 256, 9
                code = None
        old = code
    return bytes(out)


# The demo file the C++ test reads back: the strings "alpha", "beta", "alpha", "" and a
# dictionary { "k": "alpha", "v": "gamma" }, each as a string reference, then the int 77.
DEMO_STRINGS = ["alpha", "beta", "alpha", ""]


def demo_write(path):
    body = bytearray()
    table = []

    def ref(s):
        if s in table:
            body.extend(struct.pack("<i", table.index(s)))
        else:
            table.append(s)
            body.extend(struct.pack("<ii", -1, len(s)) + s.encode())

    for s in DEMO_STRINGS:
        ref(s)
    body.extend(struct.pack("<i", 2))
    for s in ("k", "alpha", "v", "gamma"):
        ref(s)
    body.extend(struct.pack("<i", 77))
    with open(path, "wb") as f:
        f.write(b"Norv RDEMO\0" + struct.pack("<i", 0) + bytes(body))


def demo_read(path):
    data = open(path, "rb").read()
    assert data[:11] == b"Norv RDEMO\0", data[:11]
    (codec,) = struct.unpack_from("<i", data, 11)
    print("codec %d" % codec)
    pos = 15
    table = []
    while pos < len(data):
        (index,) = struct.unpack_from("<i", data, pos)
        pos += 4
        if index == -1:
            (n,) = struct.unpack_from("<i", data, pos)
            pos += 4
            table.append(data[pos:pos + n].decode())
            pos += n
            print("new %s" % table[-1])
        else:
            print("ref %d %s" % (index, table[index]))


def fuzz_seeds(corpus):
    import os
    import random
    rng = random.Random(7)
    text = b"models/player.md5mesh sound/footstep gui/hud.gui " * 20
    records = b"".join(struct.pack("<iif", i % 4, i, i * 0.5) for i in range(300))
    seeds = {"compressor": [], "demofile": []}
    # codec byte, word-length byte, read-size byte (reads of 1 + 4 x byte), then the stream;
    # a few hundred bytes each, so that a short run tries many
    seeds["compressor"].append(bytes([3, 2, 0]) + rle0_encode(records[:480], 3))
    seeds["compressor"].append(bytes([8, 7, 1]) + lzw_encode(text[:100] + records[:120]))
    for codec in range(9):
        seeds["compressor"].append(bytes([codec, 7, 0]) + text[: 40 + 30 * codec])
    seeds["compressor"].append(bytes([6, 7, 2]) + bytes(rng.randrange(256) for _ in range(200)))
    # past the first restart of the arithmetic decoder, in big reads
    seeds["compressor"].append(bytes([5, 7, 255]) + arith_encode(b"\xff" * 17000))
    # steer byte, then the file: a pass-through demo, headerless data, LZW demos
    demo = os.path.join(corpus, "demo.tmp")
    demo_write(demo)
    body = open(demo, "rb").read()
    os.remove(demo)
    seeds["demofile"].append(b"\x00" + body)
    seeds["demofile"].append(b"\x03" + body)
    seeds["demofile"].append(b"\x02" + body[15:])
    seeds["demofile"].append(b"\x04" + body[:11] + struct.pack("<i", 1) + lzw_encode(body[15:]))
    seeds["demofile"].append(b"\x01" + body[:11] + struct.pack("<i", 7) + lzw_encode(records))
    for name, items in seeds.items():
        folder = os.path.join(corpus, name)
        os.makedirs(folder, exist_ok=True)
        for i, data in enumerate(items):
            open(os.path.join(folder, "seed%02d" % i), "wb").write(data)


def main():
    cmd = sys.argv[1]
    if cmd == "rle0-encode":
        w = int(sys.argv[2])
        data = open(sys.argv[3], "rb").read()
        open(sys.argv[4], "wb").write(rle0_encode(data, w))
    elif cmd == "rle0-decode":
        w, length = int(sys.argv[2]), int(sys.argv[3])
        data = open(sys.argv[4], "rb").read()
        open(sys.argv[5], "wb").write(rle0_decode(data, w, length))
    elif cmd == "arith-encode":
        data = open(sys.argv[2], "rb").read()
        open(sys.argv[3], "wb").write(arith_encode(data))
    elif cmd == "lzw-encode":
        data = open(sys.argv[2], "rb").read()
        open(sys.argv[3], "wb").write(lzw_encode(data))
    elif cmd == "lzw-decode":
        data = open(sys.argv[2], "rb").read()
        open(sys.argv[3], "wb").write(lzw_decode(data))
    elif cmd == "demo-write":
        demo_write(sys.argv[2])
    elif cmd == "demo-read":
        demo_read(sys.argv[2])
    elif cmd == "fuzz-seeds":
        fuzz_seeds(sys.argv[2])
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main()
