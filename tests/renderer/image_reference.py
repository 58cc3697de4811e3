#!/usr/bin/env python3
"""Reference pixel arithmetic for the image tests, written from the formulas alone.

usage: image_reference.py OP key=value ...   (pictures are files of raw RGBA bytes)
The result is written to standard output as raw RGBA bytes.

Single-precision steps are rounded to 32-bit floats one operation at a time (a product,
sum or quotient of two 32-bit floats computed in double and rounded once is the 32-bit
result), so the normal-map arithmetic matches a float implementation bit for bit.
"""
import math
import struct
import sys


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def rsqrt_fast(x):
    i = struct.unpack('<i', struct.pack('<f', x))[0]
    i = 1597463007 - (i >> 1)
    y = struct.unpack('<f', struct.pack('<i', i))[0]
    t = f32(0.5 * x)
    t = f32(t * y)
    t = f32(t * y)
    return f32(y * f32(1.5 - t))


def length2(v):
    return f32(f32(f32(v[0] * v[0]) + f32(v[1] * v[1])) + f32(v[2] * v[2]))


def normalize_fast(v):
    inv = rsqrt_fast(length2(v))
    return [f32(c * inv) for c in v]


def normal_byte(n):
    return int(f32(f32(n * 127.0) + 128.0))


def pixels(data, count):
    return [list(data[4 * i:4 * i + 4]) for i in range(count)]


def flat(pix):
    return bytes(b for p in pix for b in p)


def heightmap(data, w, h, scale):
    s = f32(f32(scale) / 256.0)
    pix = pixels(data, w * h)
    depth = [(p[0] + p[1] + p[2]) // 3 for p in pix]
    out = []
    for y in range(h):
        for x in range(w):
            here = depth[y * w + x]
            right = depth[y * w + (x + 1) % w]
            below = depth[((y + 1) % h) * w + x]
            diag = depth[((y + 1) % h) * w + (x + 1) % w]
            p = normalize_fast([f32((here - right) * s), f32((here - below) * s), 1.0])
            q = normalize_fast([f32((below - diag) * s), f32((here - below) * s), 1.0])
            n = normalize_fast([f32(p[i] + q[i]) for i in range(3)])
            out.append([normal_byte(n[0]), normal_byte(n[1]), normal_byte(n[2]), 255])
    return flat(out)


def dropsample(data, w, h, ow, oh):
    pix = pixels(data, w * h)
    out = []
    for i in range(oh):
        row = int((i + 0.25) * h / oh)
        for j in range(ow):
            out.append(pix[row * w + (j * w) // ow])
    return flat(out)


def addnormals(a, w, h, b, w2, h2):
    if (w2, h2) != (w, h):
        b = dropsample(b, w2, h2, w, h)
    pa = pixels(a, w * h)
    pb = pixels(b, w * h)
    out = []
    for p, q in zip(pa, pb):
        n = [f32((c - 128) / 127.0) for c in p[:3]]
        l2 = length2(n)
        if f32(l2 * rsqrt_fast(l2)) < 1.0:
            z = f32(f32(1.0 - f32(n[0] * n[0])) - f32(n[1] * n[1]))
            z = min(max(z, 0.0), 1.0)
            n[2] = f32(math.sqrt(z))
        n[0] = f32(n[0] + f32((q[0] - 128) / 127.0))
        n[1] = f32(n[1] + f32((q[1] - 128) / 127.0))
        n = normalize_fast(n)
        out.append([normal_byte(n[0]), normal_byte(n[1]), normal_byte(n[2]), 255])
    return flat(out)


def smoothnormals(data, w, h):
    pix = pixels(data, w * h)
    out = []
    for y in range(h):
        for x in range(w):
            n = [0.0, 0.0, 0.0]
            for dy in (-1, 0, 1):
                for dx in (-1, 0, 1):
                    p = pix[((y + dy) % h) * w + (x + dx) % w]
                    if p[:3] == [0, 0, 0] or p[:3] == [128, 128, 128]:
                        continue
                    n = [f32(n[c] + (p[c] - 128)) for c in range(3)]
            n = normalize_fast(n)
            out.append([normal_byte(n[0]), normal_byte(n[1]), normal_byte(n[2]), pix[y * w + x][3]])
    return flat(out)


def add(a, w, h, b, w2, h2):
    if (w2, h2) != (w, h):
        b = dropsample(b, w2, h2, w, h)
    return bytes(min(x + y, 255) for x, y in zip(a, b))


def scale(data, factors):
    out = bytearray(data)
    for i, v in enumerate(data):
        out[i] = max(0, min(255, int(f32(v * f32(factors[i % 4])))))
    return bytes(out)


def per_pixel(data, count, fn):
    return flat(fn(p) for p in pixels(data, count))


def resample(data, w, h, ow, oh):
    ow, oh = min(ow, 4096), min(oh, 4096)
    pix = pixels(data, w * h)
    step = (w * 65536) // ow
    p1 = [((step // 4) + j * step) >> 16 for j in range(ow)]
    p2 = [(3 * (step // 4) + j * step) >> 16 for j in range(ow)]
    out = []
    for i in range(oh):
        r1 = int(f32(f32(f32(i + 0.25) * h) / oh))
        r2 = int(f32(f32(f32(i + 0.75) * h) / oh))
        for j in range(ow):
            four = [pix[r1 * w + p1[j]], pix[r1 * w + p2[j]], pix[r2 * w + p1[j]], pix[r2 * w + p2[j]]]
            out.append([sum(p[c] for p in four) >> 2 for c in range(4)])
    return flat(out)


def set_border(pix, w, h, border):
    for y in range(h):
        for x in range(w):
            if x in (0, w - 1) or y in (0, h - 1):
                pix[y * w + x] = list(border)


def mipmap(data, w, h, preserve):
    pix = pixels(data, w * h)
    border = pix[0]
    if w == 1 or h == 1:
        n = max(w, h) // 2
        return flat(border if preserve else [(pix[2 * i][c] + pix[2 * i + 1][c]) >> 1 for c in range(4)]
                    for i in range(n))
    ow, oh = w // 2, h // 2
    out = []
    for y in range(oh):
        for x in range(ow):
            block = [pix[(2 * y) * w + 2 * x], pix[(2 * y) * w + 2 * x + 1],
                     pix[(2 * y + 1) * w + 2 * x], pix[(2 * y + 1) * w + 2 * x + 1]]
            out.append([sum(p[c] for p in block) >> 2 for c in range(4)])
    if preserve:
        set_border(out, ow, oh, border)
    return flat(out)


def mipmap3d(data, w, h, d, preserve):
    pix = pixels(data, w * h * d)
    border = pix[0]
    ow, oh, od = w // 2, h // 2, d // 2
    out = []
    for z in range(od):
        for y in range(oh):
            for x in range(ow):
                block = [pix[(2 * z + dz) * w * h + (2 * y + dy) * w + 2 * x + dx]
                         for dz in (0, 1) for dy in (0, 1) for dx in (0, 1)]
                out.append([sum(p[c] for p in block) >> 3 for c in range(4)])
    if preserve:
        for z in range(od):
            plane = out[z * ow * oh:(z + 1) * ow * oh]
            if z in (0, od - 1):
                plane = [list(border) for _ in plane]
            else:
                set_border(plane, ow, oh, border)
            out[z * ow * oh:(z + 1) * ow * oh] = plane
    return flat(out)


def blend(data, count, colour):
    a = colour[3]
    return per_pixel(data, count, lambda p: [((p[c] * (255 - a)) + colour[c] * a) >> 9 for c in range(3)] + [p[3]])


def main():
    op = sys.argv[1]
    kv = dict(arg.split('=', 1) for arg in sys.argv[2:])

    def num(key):
        return int(kv[key])

    def picture(key):
        with open(kv[key], 'rb') as f:
            return f.read()

    w = num('w') if 'w' in kv else 0
    h = num('h') if 'h' in kv else 0
    if op == 'heightmap':
        out = heightmap(picture('in'), w, h, float(kv['scale']))
    elif op == 'addnormals':
        out = addnormals(picture('in'), w, h, picture('in2'), num('w2'), num('h2'))
    elif op == 'smoothnormals':
        out = smoothnormals(picture('in'), w, h)
    elif op == 'add':
        out = add(picture('in'), w, h, picture('in2'), num('w2'), num('h2'))
    elif op == 'scale':
        out = scale(picture('in'), [float(x) for x in kv['factors'].split(',')])
    elif op == 'invertAlpha':
        out = per_pixel(picture('in'), w * h, lambda p: p[:3] + [255 - p[3]])
    elif op == 'invertColor':
        out = per_pixel(picture('in'), w * h, lambda p: [255 - c for c in p[:3]] + [p[3]])
    elif op == 'makeIntensity':
        out = per_pixel(picture('in'), w * h, lambda p: [p[0]] * 4)
    elif op == 'makeAlpha':
        out = per_pixel(picture('in'), w * h, lambda p: [255, 255, 255, (p[0] + p[1] + p[2]) // 3])
    elif op == 'resample':
        out = resample(picture('in'), w, h, num('ow'), num('oh'))
    elif op == 'dropsample':
        out = dropsample(picture('in'), w, h, num('ow'), num('oh'))
    elif op == 'mipmap':
        out = mipmap(picture('in'), w, h, num('border') != 0)
    elif op == 'mipmap3d':
        out = mipmap3d(picture('in'), w, h, num('d'), num('border') != 0)
    elif op == 'blend':
        out = blend(picture('in'), w * h, [int(x) for x in kv['colour'].split(',')])
    elif op == 'hflip':
        pix = pixels(picture('in'), w * h)
        out = flat(pix[y * w + (w - 1 - x)] for y in range(h) for x in range(w))
    elif op == 'vflip':
        pix = pixels(picture('in'), w * h)
        out = flat(pix[(h - 1 - y) * w + x] for y in range(h) for x in range(w))
    elif op == 'rotate':
        pix = pixels(picture('in'), w * w)
        out = flat(pix[x * w + y] for y in range(w) for x in range(w))
    else:
        sys.exit('unknown operation ' + op)
    sys.stdout.buffer.write(out)


if __name__ == '__main__':
    main()
