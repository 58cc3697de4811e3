#!/usr/bin/env python3
"""The console's character sheet in base/ is what scripts/make-charset.py makes."""
import filecmp
import os
import subprocess
import sys
import tempfile

root = sys.argv[1]
with tempfile.TemporaryDirectory() as tmp:
    made = os.path.join(tmp, 'bigchars.tga')
    subprocess.run([sys.executable, os.path.join(root, 'scripts', 'make-charset.py'), made], check=True)
    kept = os.path.join(root, 'base', 'textures', 'bigchars.tga')
    if not filecmp.cmp(made, kept, shallow=False):
        print('base/textures/bigchars.tga differs from the output of scripts/make-charset.py')
        sys.exit(1)
    if os.path.getsize(kept) != 18 + 256 * 256 * 4:
        print('not a 256 x 256 32-bit sheet')
        sys.exit(1)
