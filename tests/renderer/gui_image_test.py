#!/usr/bin/env python3
"""The GUI image test: a 64 x 64 checkerboard TGA made here, drawn by the engine's 2D road
and by the bare OpenGL reference program, each on its own private Xvfb; ImageMagick's
compare must find no differing pixel."""
import argparse
import os
import struct
import sys
import tempfile

from picture_compare import run, same_pictures


def checker(path):
    """Squares of 8 texels: opaque orange and half-transparent teal, rows top first."""
    rows = bytearray()
    for y in range(64):
        for x in range(64):
            if (x // 8 + y // 8) % 2 == 0:
                rows += bytes((40, 120, 240, 255))   # BGRA
            else:
                rows += bytes((160, 170, 20, 128))
    header = struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, 64, 64, 32, 0x28)
    with open(path, 'wb') as f:
        f.write(header + bytes(rows))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--engine', required=True)
    parser.add_argument('--reference', required=True)
    parser.add_argument('--with-xvfb', required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        tex = os.path.join(tmp, 'checker.tga')
        checker(tex)
        engine_out = os.path.join(tmp, 'engine.tga')
        reference_out = os.path.join(tmp, 'reference.tga')
        env = dict(os.environ, NORV_GUI_CHECKER=tex, NORV_GUI_OUT=engine_out,
                   ASAN_OPTIONS='detect_leaks=0:abort_on_error=1')
        if not run([args.with_xvfb, args.engine, '--gtest_filter=GuiPictureTest.DrawsThePicture'], env, 240):
            return 1
        if not run([args.with_xvfb, args.reference, tex, reference_out], env, 120):
            return 1
        if not same_pictures(engine_out, reference_out, keep_variable='NORV_GUI_KEEP'):
            return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
