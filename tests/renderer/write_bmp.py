#!/usr/bin/env python3
"""Writes an uncompressed Windows bitmap of 16, 24 or 32 bits, bottom-up or top-down, from
raw RGBA bytes: what ImageMagick does not write (its 16- and 32-bit files use bitfields and
it writes no negative heights).

usage: write_bmp.py in.rgba width height bits top-down(0/1) out.bmp
16-bit pixels are 5-5-5 (the top bit unused), from the top five bits of each channel.
"""
import struct
import sys


def main():
    src, width, height, bits, top_down, out = sys.argv[1:7]
    width, height, bits, top_down = int(width), int(height), int(bits), top_down == '1'
    data = open(src, 'rb').read()
    row_bytes = (width * bits + 31) // 32 * 4
    rows = []
    for y in range(height):
        row = bytearray()
        for x in range(width):
            r, g, b, a = data[4 * (y * width + x):4 * (y * width + x) + 4]
            if bits == 16:
                row += struct.pack('<H', ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3))
            elif bits == 24:
                row += bytes((b, g, r))
            else:
                row += bytes((b, g, r, a))
        row += bytes(row_bytes - len(row))
        rows.append(bytes(row))
    if not top_down:
        rows.reverse()
    pixels = b''.join(rows)
    offset = 14 + 40
    header = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, width, -height if top_down else height, 1, bits, 0,
                       len(pixels), 2835, 2835, 0, 0)
    with open(out, 'wb') as f:
        f.write(header + info + pixels)


if __name__ == '__main__':
    main()
