#!/usr/bin/env python3
"""Draws the images of the two default light materials (base/materials/lights.mtr).

A light without a material of its own is drawn with one of these: a point light with a
round spot that fades to black at its edge and a falloff that is brightest at the light's
centre plane, a projected light with a round spot of soft edge and a falloff that fades
from the start plane to the end plane. Each is an uncompressed 32-bit TGA, white and grey,
first row at the top. The output is committed; run this again only to change the pictures:

    python3 scripts/make-light-images.py base/lights
"""

import math
import os
import struct
import sys

SPOT_SIZE = 64
FALLOFF_WIDTH = 64
FALLOFF_HEIGHT = 8


def write_tga(path, width, height, grey):
    """grey(x, y) gives 0..1 for the pixel x, y from the top left."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            v = max(0, min(255, int(round(grey(x, y) * 255.0))))
            pixels += bytes((v, v, v, 255))
    with open(path, "wb") as f:
        f.write(header)
        f.write(pixels)


def spot(edge):
    """A round spot: 1 inside the radius edge (0..1 of the half size), 0 at the border."""
    def grey(x, y):
        half = SPOT_SIZE / 2.0
        r = math.hypot((x + 0.5 - half) / half, (y + 0.5 - half) / half)
        if r >= 1.0:
            return 0.0
        if r <= edge:
            return 1.0
        t = (r - edge) / (1.0 - edge)
        return 0.5 * (1.0 + math.cos(math.pi * t))
    return grey


def point_falloff(x, y):
    s = (x + 0.5) / FALLOFF_WIDTH
    return max(0.0, 1.0 - abs(2.0 * s - 1.0))


def projected_falloff(x, y):
    s = (x + 0.5) / FALLOFF_WIDTH
    return max(0.0, 1.0 - s)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make-light-images.py OUTPUT_FOLDER")
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_tga(os.path.join(out, "defaultpointlight.tga"), SPOT_SIZE, SPOT_SIZE, spot(0.0))
    write_tga(os.path.join(out, "defaultprojectedlight.tga"), SPOT_SIZE, SPOT_SIZE, spot(0.7))
    write_tga(os.path.join(out, "defaultpointlight_falloff.tga"), FALLOFF_WIDTH, FALLOFF_HEIGHT, point_falloff)
    write_tga(os.path.join(out, "defaultprojectedlight_falloff.tga"), FALLOFF_WIDTH, FALLOFF_HEIGHT,
              projected_falloff)


if __name__ == "__main__":
    main()
