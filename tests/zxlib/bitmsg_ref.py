#!/usr/bin/env python3
"""Reference packer for bit messages, written apart from the engine's code.

Reads one case per line from stdin: operations separated by ';', each a name and its
arguments separated by blanks. Prints, per case, the hex of the message bytes.

The message is kept as a plain list of bits, least significant first, and only packed into
bytes at the end; byte alignment pads that list with zero bits.

Operations (numbers decimal unless said; H = 8 hex digits of a 32-bit float):
  bits V N            value V in N bits (N < 0: signed field of -N bits)
  bool B              one bit
  align               start the next value at a fresh byte
  float H             a full 32-bit float
  rfloat H E M        a float packed into 1 + E + M bits
  angle8 H / angle16 H  an angle in 8 or 16 bits
  dir HX HY HZ N      a unit vector in N bits
  str HEX MAX MAKE7   a string (HEX of its bytes, '-' for empty) with maxLength and make7Bit
  nullstr             a NULL string
  data HEX            raw bytes ('-' for none)
  netadr A B C D P    an IPv4 address and port
  delta OLD NEW N     a delta value of N bits
  dfloat HO HN        a delta of two full floats
  counter W OLD NEW   a counter delta of width 8, 16 or 32
  ddict DICT BASE     a dictionary delta; DICT is '-' or hexkey=hexvalue,...; BASE 'none' too
"""

import struct
import sys


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def float_of_bits(b):
    return struct.unpack('<f', struct.pack('<I', b & 0xFFFFFFFF))[0]


def bits_of_float(f):
    return struct.unpack('<I', struct.pack('<f', f))[0]


class Packer:
    def __init__(self):
        self.bits = []

    def put(self, value, n):
        n = abs(n)
        for i in range(n):
            self.bits.append((value >> i) & 1)

    def align(self):
        while len(self.bits) % 8:
            self.bits.append(0)

    def raw(self, data):
        self.align()
        for b in data:
            self.put(b, 8)

    def packed(self):
        out = bytearray((len(self.bits) + 7) // 8)
        for i, b in enumerate(self.bits):
            out[i // 8] |= b << (i % 8)
        return bytes(out)


# Small floats: sign, exponent sign, exponent magnitude, top mantissa bits; saturating.
def small_float_of_bits(i, e, m):
    mantissa = (i & ((1 << m) - 1)) << (23 - m)
    magnitude = (i >> m) & ((1 << (e - 1)) - 1)
    exponent = (-magnitude if (i >> (e + m - 1)) & 1 else magnitude) + 127
    sign = ((i >> (e + m)) & 1) << 31
    return float_of_bits(sign | (exponent << 23) | mantissa)


def small_bits_of_float(f, e, m):
    max_bits = ((1 << m) - 1) | (((1 << (e - 1)) - 1) << m)
    min_bits = (((1 << e) - 2) << m) | 1
    fmax = small_float_of_bits(max_bits, e, m)
    fmin = small_float_of_bits(min_bits, e, m)
    sign_bit = 1 << (e + m)
    if f >= 0:
        if f >= fmax:
            return max_bits
        if f <= fmin:
            return min_bits
    else:
        if f <= -fmax:
            return max_bits | sign_bit
        if f >= -fmin:
            return min_bits | sign_bit
    b = bits_of_float(f)
    ex = ((b >> 23) & 0xFF) - 127
    field = ((1 if ex < 0 else 0) << (e - 1)) | (abs(ex) & ((1 << (e - 1)) - 1))
    return ((b >> 31) << (e + m)) | (field << m) | ((b & 0x7FFFFF) >> (23 - m))


def trunc(x):
    return int(x)


def angle8(a):
    return trunc(f32(a * f32(256.0 / 360.0))) & 255


def angle16(a):
    return trunc(f32(a * f32(65536.0 / 360.0))) & 65535


def dir_bits(v, num_bits):
    n = num_bits // 3
    mx = (1 << (n - 1)) - 1
    bias = f32(0.5 / mx)
    bits = 0
    for axis, c in enumerate(v):
        shift = n * (2 - axis)
        sign = bits_of_float(c) >> 31
        mag = min(abs(c), 1.0)
        q = trunc(f32(f32(mag + bias) * mx))
        bits |= (sign << (shift + n - 1)) | (min(q, mx) << shift)
    return bits


def put_string(p, s, max_length, make7):
    length = len(s)
    if (length & 0xFFFFFFFF) >= (max_length & 0xFFFFFFFF):
        length = max_length - 1
    length = max(length, 0)
    body = bytes(b'.'[0] if make7 and c > 127 else c for c in s[:length])
    p.raw(body + b'\0')


def put_counter(p, width, old, new):
    count_bits = {8: 3, 16: 4, 32: 5}[width]
    full = (1 << count_bits) - 1
    i = ((old ^ new) & ((1 << width) - 1)).bit_length()
    if i >= full:
        p.put(full, count_bits)
        p.put(new, width)
    else:
        p.put(i, count_bits)
        if i:
            p.put(new, i)


def parse_dict(text):
    if text in ('-', 'none'):
        return []
    pairs = []
    for item in text.split(','):
        k, v = item.split('=')
        pairs.append((bytes.fromhex(k), bytes.fromhex(v)))
    return pairs


def find(pairs, key):
    for k, v in pairs:
        if k.lower() == key.lower():
            return v
    return None


def put_dict_delta(p, pairs, base):
    s = lambda text: put_string(p, text, -1, True)
    if base is not None:
        for k, v in pairs:
            bv = find(base, k)
            if bv is None or bv.lower() != v.lower():
                s(k)
                s(v)
        s(b'')
        for k, _ in base:
            if find(pairs, k) is None:
                s(k)
        s(b'')
    else:
        for k, v in pairs:
            s(k)
            s(v)
        s(b'')
        s(b'')


def hexbytes(text):
    return b'' if text == '-' else bytes.fromhex(text)


def run(line):
    p = Packer()
    for op in line.split(';'):
        t = op.split()
        if not t:
            continue
        name, a = t[0], t[1:]
        if name == 'bits':
            p.put(int(a[0]), int(a[1]))
        elif name == 'bool':
            p.put(int(a[0]), 1)
        elif name == 'align':
            p.align()
        elif name == 'float':
            p.put(int(a[0], 16), 32)
        elif name == 'rfloat':
            e, m = int(a[1]), int(a[2])
            p.put(small_bits_of_float(float_of_bits(int(a[0], 16)), e, m), 1 + e + m)
        elif name == 'angle8':
            p.put(angle8(float_of_bits(int(a[0], 16))), 8)
        elif name == 'angle16':
            p.put(angle16(float_of_bits(int(a[0], 16))), 16)
        elif name == 'dir':
            v = [float_of_bits(int(x, 16)) for x in a[:3]]
            p.put(dir_bits(v, int(a[3])), int(a[3]))
        elif name == 'str':
            put_string(p, hexbytes(a[0]), int(a[1]), a[2] == '1')
        elif name == 'nullstr':
            p.raw(b'\0')
        elif name == 'data':
            p.raw(hexbytes(a[0]))
        elif name == 'netadr':
            p.raw(bytes(int(x) for x in a[:4]))
            p.put(int(a[4]), 16)
        elif name == 'delta':
            old, new, n = int(a[0]), int(a[1]), int(a[2])
            if old == new:
                p.put(0, 1)
            else:
                p.put(1, 1)
                p.put(new, n)
        elif name == 'dfloat':
            old, new = int(a[0], 16), int(a[1], 16)
            if old == new:
                p.put(0, 1)
            else:
                p.put(1, 1)
                p.put(new, 32)
        elif name == 'counter':
            put_counter(p, int(a[0]), int(a[1]), int(a[2]))
        elif name == 'ddict':
            base = None if a[1] == 'none' else parse_dict(a[1])
            put_dict_delta(p, parse_dict(a[0]), base)
        else:
            raise ValueError('unknown operation ' + name)
    return p.packed().hex()


def main():
    for line in sys.stdin:
        print(run(line.rstrip('\n')))


if __name__ == '__main__':
    main()
