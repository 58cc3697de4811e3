#!/usr/bin/env python3
"""Reference for the hardware gamma ramp: for each "gamma brightness" pair on the command
line, one line of the 256 ramp entries. Every step is done in single precision, the power
with the C library's powf.

usage: gamma_reference.py GAMMA:BRIGHTNESS...
"""
import ctypes
import struct
import sys

libm = ctypes.CDLL("libm.so.6")
libm.powf.restype = ctypes.c_float
libm.powf.argtypes = [ctypes.c_float, ctypes.c_float]


def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def ramp(gamma, brightness):
    gamma, brightness = f32(gamma), f32(brightness)
    out = []
    for i in range(256):
        j = min(int(f32(i * brightness)), 255)
        if gamma == 1.0:
            v = (j << 8) | j
        else:
            p = libm.powf(f32(f32(j) / f32(255.0)), f32(f32(1.0) / gamma))
            v = int(f32(f32(f32(65535.0) * p) + f32(0.5)))
        out.append(max(0, min(65535, v)))
    return out


for pair in sys.argv[1:]:
    g, b = (float(x) for x in pair.split(":"))
    print(" ".join(str(v) for v in ramp(g, b)))
