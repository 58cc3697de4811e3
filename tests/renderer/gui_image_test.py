#!/usr/bin/env python3
"""The GUI image test: a 64 x 64 checkerboard TGA made here, drawn by the engine's 2D road
and by the bare OpenGL reference program, each on its own private Xvfb; ImageMagick's
compare must find no differing pixel."""
import argparse
import os
import struct
import subprocess
import sys
import tempfile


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
        run = subprocess.run([args.with_xvfb, args.engine, '--gtest_filter=GuiPictureTest.DrawsThePicture'],
                             env=env, capture_output=True, text=True, timeout=240)
        if run.returncode != 0 or not os.path.exists(engine_out):
            print(run.stdout, run.stderr)
            return 1
        run = subprocess.run([args.with_xvfb, args.reference, tex, reference_out], env=env,
                             capture_output=True, text=True, timeout=120)
        if run.returncode != 0:
            print(run.stdout, run.stderr)
            return 1
        size = subprocess.run(['identify', '-format', '%w %h', engine_out], capture_output=True, text=True)
        if size.stdout.strip() != '640 480':
            print('engine capture is', size.stdout)
            return 1
        cmp = subprocess.run(['compare', '-metric', 'AE', engine_out, reference_out, 'null:'],
                             capture_output=True, text=True)
        differing = cmp.stderr.strip()
        print('differing pixels:', differing)
        if differing != '0':
            keep = os.environ.get('NORV_GUI_KEEP')
            if keep:
                subprocess.run(['cp', engine_out, reference_out, keep])
            return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
