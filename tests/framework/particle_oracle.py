#!/usr/bin/env python3
"""Independent reference of particle generation, written from the engine's generation rules.

Each input line is one particle: the stage's values, then '|', then the particle state, all
as decimal floats (see ParticleTest.cpp for the order). Each output is the vertex count, then
one line per vertex: x y z s t and the four colour bytes. Every float operation is rounded to
float32 the way the engine computes it.
"""
import math
import struct
import sys


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def bits(x):
    return struct.unpack('<I', struct.pack('<f', x))[0]


def from_bits(u):
    return struct.unpack('<f', struct.pack('<I', u & 0xFFFFFFFF))[0]


PI = f32(3.14159274)
TWO_PI = f32(6.28318548)
HALF_PI = f32(1.57079637)

# The 512-entry seed table: index = lowest exponent bit and top eight mantissa bits.
ISQRT = []
for i in range(512):
    x = from_bits((126 << 23) | (i << 15))
    y = f32(1.0 / f32(math.sqrt(x)))
    ISQRT.append((bits(y) + 0x2000) & 0x7F8000)
ISQRT[256] = 0x7F8000


def inv_sqrt(x):
    a = bits(x)
    seed = ((((3 * 127 - 1) - ((a >> 23) & 0xFF)) >> 1) << 23) | ISQRT[(a >> 15) & 0x1FF]
    y = from_bits(seed)
    xhalf = f32(0.5 * x)
    y = y * (1.5 - y * y * xhalf)
    y = y * (1.5 - y * y * xhalf)
    return f32(y)


def fsqrt(x):
    return f32(x * inv_sqrt(x))


def reduce(a):
    if a < 0.0 or a >= TWO_PI:
        q = f32(a / TWO_PI)
        if abs(q) < 8388608.0:
            q = float(math.floor(q))
        a = f32(a - f32(q * TWO_PI))
    return a


def fold(a):
    """Angle into [-pi/2, pi/2] and the cosine's sign."""
    a = reduce(a)
    if a < PI:
        if a > HALF_PI:
            return f32(PI - a), -1.0
        return a, 1.0
    if a > f32(PI + HALF_PI):
        return f32(a - TWO_PI), 1.0
    return f32(PI - a), -1.0


C_SIN = [f32(v) for v in (-2.39e-08, 2.7526e-06, 1.98409e-04, 8.33333191e-03, 1.66666672e-01)]
C_COS = [f32(v) for v in (-2.605e-07, 2.47609e-05, 1.3888397e-03, 4.1666642e-02)]


def sin_poly(a):
    s = f32(a * a)
    p = f32(f32(C_SIN[0] * s) + C_SIN[1])
    p = f32(f32(p * s) - C_SIN[2])
    p = f32(f32(p * s) + C_SIN[3])
    p = f32(f32(p * s) - C_SIN[4])
    p = f32(f32(p * s) + 1.0)
    return f32(a * p)


def cos_poly(a):
    s = f32(a * a)
    p = f32(f32(C_COS[0] * s) + C_COS[1])
    p = f32(f32(p * s) - C_COS[2])
    p = f32(f32(p * s) + C_COS[3])
    p = f32(f32(p * s) - 0.5)
    return f32(f32(p * s) + 1.0)


def sincos16(a):
    a, d = fold(a)
    return sin_poly(a), f32(d * cos_poly(a))


class Rand:
    def __init__(self, seed):
        self.seed = seed & 0xFFFFFFFF

    def r(self):
        self.seed = (69069 * self.seed + 1) & 0xFFFFFFFF
        return f32((self.seed & 0x7FFF) / 32768.0)

    def c(self):
        return f32(2.0 * f32(self.r() - 0.5))


def add(a, b):
    return [f32(x + y) for x, y in zip(a, b)]


def sub(a, b):
    return [f32(x - y) for x, y in zip(a, b)]


def scale(a, f):
    return [f32(x * f) for x in a]


def dot(a, b):
    return f32(f32(f32(a[0] * b[0]) + f32(a[1] * b[1])) + f32(a[2] * b[2]))


def into(axis, v):
    return [dot(axis[i], v) for i in range(3)]


def normalize(v):
    sq = dot(v, v)
    if sq == 0.0:
        return v
    return scale(v, inv_sqrt(sq))


def integrate(frm, to, frac):
    return f32(f32(f32(f32(f32(to - frm) * frac) * 0.5) + frm) * frac)


def lerp(frm, to, frac):
    return f32(frm + f32(f32(to - frm) * frac))


class Stage:
    def __init__(self, v):
        it = iter(v)
        n = lambda k: [next(it) for _ in range(k)]
        self.dist = int(next(it)); self.dparms = n(4)
        self.dirt = int(next(it)); self.dirparms = n(4)
        self.path = int(next(it)); self.cp = n(8)
        self.offset = n(3)
        self.speed = n(2); self.gravity = next(it)
        self.worldGravity = next(it) != 0; self.randomDist = next(it) != 0; self.entityColor = next(it) != 0
        self.frames = int(next(it)); self.rate = next(it); self.angle = next(it)
        self.rot = n(2); self.orient = int(next(it)); self.oparms = n(4)
        self.size = n(2); self.aspect = n(2)
        self.color = n(4); self.fadeColor = n(4)
        self.fadeIn, self.fadeOut, self.fadeIndex = n(3)
        self.total = int(next(it)); self.life = next(it)


class Gen:
    def __init__(self, v):
        it = iter(v)
        n = lambda k: [next(it) for _ in range(k)]
        self.index = int(next(it)); self.frac = next(it); self.age = next(it)
        self.seed = int(next(it))
        self.rand = Rand(self.seed)
        self.origin = n(3)
        self.axis = [n(3) for _ in range(3)]
        self.entAxis = [n(3) for _ in range(3)]
        self.parms = n(4)
        self.view = [n(3) for _ in range(3)]
        self.animFrac = 0.0


def ring(v, r2, ring_f, count):
    if ring_f > 0.0 and r2 < f32(ring_f * ring_f):
        f = f32(fsqrt(r2) / ring_f)
        if f == 0.0:
            return v
        m = f32(f32(1.0 / f) * f32(ring_f + f32(f * f32(1.0 - ring_f))))
        v = list(v)
        for i in range(count):
            v[i] = f32(v[i] * m)
    return v


def origin_of(s, g):
    rnd = g.rand
    if s.path == 0:
        p = s.dparms
        pick = (lambda: rnd.c()) if s.randomDist else (lambda: 1.0)
        if s.dist == 0:
            x = pick(); y = pick(); z = pick()
            o = [f32(x * p[0]), f32(y * p[1]), f32(z * p[2])]
        elif s.dist == 1:
            angle = f32(pick() * TWO_PI)
            sn, cs = sincos16(angle)
            o = [sn, cs, pick()]
            o = ring(o, f32(f32(o[0] * o[0]) + f32(o[1] * o[1])), p[3], 2)
            o = [f32(o[0] * p[0]), f32(o[1] * p[1]), f32(o[2] * p[2])]
        else:
            if s.randomDist:
                while True:
                    o = [rnd.c(), rnd.c(), rnd.c()]
                    r2 = dot(o, o)
                    if not r2 > 1.0:
                        break
            else:
                o = [1.0, 1.0, 1.0]; r2 = 3.0
            o = ring(o, r2, p[3], 3)
            o = [f32(o[0] * p[0]), f32(o[1] * p[1]), f32(o[2] * p[2])]
        o = add(o, s.offset)
        if s.dirt == 0:
            a1 = f32(f32(rnd.c() * s.dirparms[0]) * f32(0.017453292))
            a2 = f32(rnd.c() * PI)
            s1, c1 = sincos16(a1)
            s2, c2 = sincos16(a2)
            d = [f32(s1 * c2), f32(s1 * s2), c1]
        else:
            d = normalize(o)
            d = [d[0], d[1], f32(d[2] + s.dirparms[0])]
        travel = f32(integrate(s.speed[0], s.speed[1], g.frac) * s.life)
        o = add(o, scale(d, travel))
    else:
        cp = s.cp
        if s.path == 1:
            c1 = rnd.c(); c2 = rnd.c(); r3 = rnd.r(); r4 = rnd.r()
            angle = f32(f32(f32(c1 * cp[3]) * g.age) + f32(r3 * TWO_PI))
            sn, cs = sincos16(angle)
            o = [f32(cs * cp[0]), f32(sn * cp[1]), f32(f32(r4 * cp[2]) + f32(f32(c2 * cp[4]) * g.age))]
        elif s.path == 2:
            pace = min(max(rnd.c(), 0.4), 1.0)
            rnd.c(); r3 = rnd.r(); r4 = rnd.r()
            a1 = f32(f32(r3 * TWO_PI) + f32(f32(cp[0] * pace) * g.age))
            a2 = f32(f32(r4 * TWO_PI) + f32(f32(cp[1] * pace) * g.age))
            s1, c1 = sincos16(a1)
            s2, c2 = sincos16(a2)
            o = [f32(f32(c1 * c2) * cp[2]), f32(f32(s1 * c2) * cp[2]), f32(-s2 * cp[2])]
        elif s.path == 3:
            angle = f32(f32(rnd.r() * TWO_PI) + f32(cp[1] * g.age))
            sn, cs = sincos16(angle)
            o = [f32(cs * cp[0]), f32(sn * cp[0]), 0.0]
            rsqr = f32(cp[0] * cp[0])
            ln = dot(o, o)
            if ln < f32(rsqr * 0.5):
                o[2] = f32(math.sqrt(f32(rsqr - ln)))
            else:
                o[2] = f32(rsqr / f32(2.0 * f32(math.sqrt(ln))))
        else:
            o = [0.0, 0.0, f32(-f32(g.age * cp[0]))]
        o = add(o, s.offset)
    a = g.axis
    o = [f32(f32(f32(f32(o[0] * a[0][i]) + f32(o[1] * a[1][i])) + f32(o[2] * a[2][i])) + g.origin[i])
         for i in range(3)]
    age2 = f32(g.age * g.age)
    if s.worldGravity:
        down = into(g.entAxis, [0.0, 0.0, -s.gravity])
        o = add(o, scale(down, age2))
    else:
        o[2] = f32(o[2] - f32(s.gravity * age2))
    return o


def create(s, g):
    fade = f32(g.frac / s.fadeIn) if s.fadeIn > g.frac else 1.0
    if s.fadeOut > f32(1.0 - g.frac):
        fade = f32(fade * f32(f32(1.0 - g.frac) / s.fadeOut))
    if s.fadeIndex != 0.0:
        k = f32(float(s.total - g.index) / float(s.total))
        if s.fadeIndex > k:
            fade = f32(fade * f32(k / s.fadeIndex))
    col = []
    for i in range(4):
        base = g.parms[i] if s.entityColor else s.color[i]
        c = f32(f32(base * fade) + f32(s.fadeColor[i] * f32(1.0 - fade)))
        col.append(min(max(int(f32(c * 255.0)), 0), 255))
    if col == [0, 0, 0, 0]:
        return []
    o = origin_of(s, g)
    s0, s1 = 0.0, 1.0
    if s.frames > 1:
        frames = float(s.frames)
        frameF = f32(g.age * s.rate) if s.rate != 0.0 else f32(g.frac * frames)
        frame = int(frameF)
        g.animFrac = f32(frameF - frame)
        s0 = f32(frame / frames)
        s1 = f32(s0 + f32(1.0 / frames))
    base_st = [[s0, 0.0], [s1, 0.0], [s0, 1.0], [s1, 1.0]]
    psize = lerp(s.size[0], s.size[1], g.frac)
    paspect = lerp(s.aspect[0], s.aspect[1], g.frac)
    verts = []  # [xyz, st, colour]
    if s.orient == 1:
        trails = int(s.oparms[0])
        if trails < 0:
            return []
        keep_seed, keep_age, keep_frac = g.rand.seed, g.age, g.frac
        ttime = s.oparms[1] if s.oparms[1] != 0.0 else 0.5
        parts = float(trails + 1)
        h = f32(1.0 / parts)
        t = 0.0
        step = o
        fwd = into(g.entAxis, g.view[0])
        prev = None
        for i in range(trails + 1):
            g.rand = Rand(g.seed)
            g.age = f32(keep_age - f32(f32(float(i + 1) * ttime) / parts))
            g.frac = f32(g.age / s.life)
            old = origin_of(s, g)
            up = sub(step, old)
            along = dot(up, fwd)
            up = sub(up, scale(fwd, along))
            up = normalize(up)
            left = scale([f32(f32(up[1] * fwd[2]) - f32(up[2] * fwd[1])),
                          f32(f32(up[2] * fwd[0]) - f32(up[0] * fwd[2])),
                          f32(f32(up[0] * fwd[1]) - f32(up[1] * fwd[0]))], psize)
            if prev is None:
                prev = left
            th = f32(t + h)
            verts += [[sub(step, prev), [base_st[0][0], t]], [add(step, prev), [base_st[1][0], t]],
                      [sub(old, left), [base_st[2][0], th]], [add(old, left), [base_st[3][0], th]]]
            t = th
            step = old
            prev = left
        g.rand.seed, g.age, g.frac = keep_seed, keep_age, keep_frac
    else:
        angle = s.angle if s.angle != 0.0 else f32(360.0 * g.rand.r())
        m = f32(integrate(s.rot[0], s.rot[1], g.frac) * s.life)
        angle = f32(angle + m) if g.index & 1 else f32(angle - m)
        angle = f32(f32(angle / 180.0) * PI)
        c = sincos16(angle)[1]
        sn = sincos16(angle)[0]
        if s.orient == 4:
            left, up = [sn, c, 0.0], [c, -sn, 0.0]
        elif s.orient == 2:
            left, up = [0.0, c, sn], [0.0, -sn, c]
        elif s.orient == 3:
            left, up = [c, 0.0, sn], [-sn, 0.0, c]
        else:
            eL = into(g.entAxis, g.view[1])
            eU = into(g.entAxis, g.view[2])
            left = [f32(f32(eL[i] * c) + f32(eU[i] * sn)) for i in range(3)]
            up = [f32(f32(eU[i] * c) - f32(eL[i] * sn)) for i in range(3)]
        left = scale(left, psize)
        up = scale(up, f32(psize * paspect))
        verts = [[add(sub(o, left), up), base_st[0]], [add(add(o, left), up), base_st[1]],
                 [sub(sub(o, left), up), base_st[2]], [sub(add(o, left), up), base_st[3]]]
    out = [[v[0], v[1], list(col)] for v in verts]
    if s.frames > 1:
        w = f32(1.0 / float(s.frames))
        f = g.animFrac
        copies = []
        for v in out:
            copies.append([v[0], [f32(v[1][0] + w), v[1][1]], [int(f32(b * f)) for b in v[2]]])
            v[2] = [int(f32(b * f32(1.0 - f))) for b in v[2]]
        out += copies
    return out


def main():
    for line in sys.stdin:
        if not line.strip():
            continue
        a, b = line.split('|')
        s = Stage([f32(float(x)) for x in a.split()])
        g = Gen([f32(float(x)) if '.' in x or 'e' in x else float(int(x)) for x in b.split()])
        verts = create(s, g)
        print(len(verts))
        for v in verts:
            print(' '.join(repr(x) for x in v[0] + v[1]) + ' ' + ' '.join(str(c) for c in v[2]))
    sys.stdout.flush()


if __name__ == '__main__':
    main()
