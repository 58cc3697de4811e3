#!/usr/bin/env python3
"""The pictures in base/ are what their scripts make: the console's character sheet
(scripts/make-charset.py) and the splash screen (scripts/make-splash.py).
Usage: charset_test.py SOURCE_ROOT [charset|splash]"""
import filecmp
import os
import struct
import subprocess
import sys
import tempfile


def tga_header(path):
    """(image type, width, height, bits per pixel) of a TGA file."""
    with open(path, 'rb') as f:
        h = f.read(18)
    return h[2], struct.unpack('<H', h[12:14])[0], struct.unpack('<H', h[14:16])[0], h[16]


# name -> script, the file kept in base/, the header it must have, and its size when fixed
PICTURES = {
    'charset': ('make-charset.py', 'base/textures/bigchars.tga', (2, 256, 256, 32), 18 + 256 * 256 * 4),
    'splash': ('make-splash.py', 'base/splashscreen.tga', (10, 512, 256, 24), None),
}

root = sys.argv[1]
script, kept_name, header, size = PICTURES[sys.argv[2] if len(sys.argv) > 2 else 'charset']
with tempfile.TemporaryDirectory() as tmp:
    made = os.path.join(tmp, os.path.basename(kept_name))
    subprocess.run([sys.executable, '-B', os.path.join(root, 'scripts', script), made], check=True)
    kept = os.path.join(root, kept_name)
    if not filecmp.cmp(made, kept, shallow=False):
        print('%s differs from the output of scripts/%s' % (kept_name, script))
        sys.exit(1)
    if tga_header(kept) != header or (size is not None and os.path.getsize(kept) != size):
        print('%s: header %s, %d bytes; expected %s' % (kept_name, tga_header(kept), os.path.getsize(kept), header))
        sys.exit(1)
