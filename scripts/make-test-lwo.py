#!/usr/bin/env python3
"""Writes the LightWave test objects under BASEDIR with struct.pack('>'):

  models/test/panel.lwo  LWO2: two layers (the second with a BBOX), TAGS, PTAG SURF and SMGP,
                         a TXUV VMAP and VMAD, an odd-sized unknown chunk, a SURF with COLR,
                         SMAN and two IMAP blocks, a STIL CLIP and an ENVL of TCB, BEZ2 and
                         STEP keys
  models/test/old.lwo    LWOB: SRFS, polygons with a negative surface and a detail count, SURF
                         with COLR, FLAG, DIFF, GLOS, CTEX "Planar Image Map" and TIMG
                         "(sequence)", TVEL, and a procedural DTEX

  make-test-lwo.py BASEDIR
  make-test-lwo.py BASEDIR --bad KIND   writes models/test/bad-KIND.lwo, a broken variant
                                        (fuzz seeds and tests); KIND is one of BAD_KINDS
  make-test-lwo.py FILE --oracle        reads FILE back (LWO2 or LWOB) and prints what the
                                        engine must find: per layer its box, then each
                                        polygon's normal and vertex normals ("bbox L x6",
                                        "pol L P nx ny nz", "vert L P V nx ny nz"), then the
                                        value of every envelope at ENV_TIMES ("env I T v")
  make-test-lwo.py --eval KEYS BEFORE AFTER T...
                                        evaluates an envelope given as
                                        "time,value,shape,p0,p1,p2,p3;..." at each T
"""
import math
import os
import struct
import sys

BAD_KINDS = ('short', 'notlwo', 'overrun', 'formsize', 'point-index', 'tag-index', 'ptag-polygon',
             'vmap-point', 'vmad-polygon', 'span-first', 'sdat-first', 'odd-vx', 'subchunk-overrun')
ENV_TIMES = (-2.5, -0.5, 0.0, 0.25, 0.5, 1.0, 1.3, 1.75, 2.0, 2.5, 3.0, 4.2, 7.9)


def ident(s):
    return s.encode('ascii')


def chunk(cid, data):
    out = ident(cid) + struct.pack('>I', len(data)) + data
    return out + (b'\0' if len(data) & 1 else b'')


def sub(cid, data):
    out = ident(cid) + struct.pack('>H', len(data)) + data
    return out + (b'\0' if len(data) & 1 else b'')


def s0(text):
    b = text.encode('latin-1') + b'\0'
    return b + (b'\0' if len(b) & 1 else b'')


def vx(i, long_form=False):
    if i < 0xFF00 and not long_form:
        return struct.pack('>H', i)
    return struct.pack('>I', 0xFF000000 | i)


def f4(*values):
    return struct.pack('>%df' % len(values), *values)


def form(kind, chunks):
    body = ident(kind) + b''.join(chunks)
    return b'FORM' + struct.pack('>I', len(body)) + body


# The first layer: a panel of four triangles folded along two lines.
PANEL_POINTS = [(0, 0, 0), (1, 0, 0), (2, 0.3, 0), (0, 0, 1), (1, 0.1, 1), (2, 1.5, 1)]
PANEL_TRIS = [(0, 1, 4), (0, 4, 3), (1, 2, 5), (1, 5, 4)]
PANEL_SURF = [0, 0, 1, 0]
PANEL_SMGP = [0, 0, 0, 1]
PANEL_UV = [(0, 0), (0.5, 0), (1, 0), (0, 1), (0.5, 1), (1, 1)]
SECOND_POINTS = [(10, 0, 0), (11, 0, 0), (10, 1, 0)]


def panel_envelope():
    keys = sub('KEY ', f4(0.0, 0.0)) + sub('SPAN', ident('TCB ') + f4(0.2, 0.1, -0.3))
    keys += sub('KEY ', f4(1.0, 2.0)) + sub('SPAN', ident('BEZ2') + f4(-0.2, 0.5, 0.3, 1.0))
    keys += sub('KEY ', f4(2.0, 1.0)) + sub('SPAN', ident('STEP'))
    keys += sub('KEY ', f4(3.0, 3.0)) + sub('SPAN', ident('TCB ') + f4(0.0, 0.0, 0.0))
    return chunk('ENVL', vx(1) + sub('TYPE', struct.pack('>H', 0x0301)) + sub('PRE ', struct.pack('>H', 3)) +
                 sub('POST', struct.pack('>H', 4)) + sub('NAME', s0('Position.X')) + keys)


def imap_block(ord_text, center):
    header = s0(ord_text) + sub('CHAN', ident('COLR')) + sub('ENAB', struct.pack('>H', 1))
    tmap = sub('CNTR', f4(*center) + vx(0)) + sub('SIZE', f4(1, 2, 3) + vx(0))
    body = sub('TMAP', tmap) + sub('PROJ', struct.pack('>H', 5)) + sub('IMAG', vx(1)) + sub('VMAP', s0('uv'))
    return sub('BLOK', ident('IMAP') + struct.pack('>H', len(header)) + header + body)


def panel(bad=None):
    pts = b''.join(f4(*p) for p in PANEL_POINTS)
    pols = ident('FACE')
    for i, t in enumerate(PANEL_TRIS):
        # The last triangle carries flag bits in its count word, one index in the long form.
        word = 0x8003 if i == 3 else 3
        pols += struct.pack('>H', word) + b''.join(vx(k, long_form=(i == 3 and j == 1)) for j, k in enumerate(t))
    if bad == 'point-index':
        pols += struct.pack('>H', 3) + vx(0) + vx(1) + vx(len(PANEL_POINTS))
    if bad == 'odd-vx':
        pols += struct.pack('>H', 1) + b'\xff\x00'
    tags = s0('models/panel') + s0('models/other')
    ptag = ident('SURF') + b''.join(vx(i) + vx(s) for i, s in enumerate(PANEL_SURF))
    if bad == 'tag-index':
        ptag += vx(0) + vx(2)
    if bad == 'ptag-polygon':
        ptag += vx(len(PANEL_TRIS)) + vx(0)
    smgp = ident('SMGP') + b''.join(vx(i) + vx(s) for i, s in enumerate(PANEL_SMGP))
    txuv = ident('TXUV') + struct.pack('>H', 2) + s0('uv') + b''.join(vx(i) + f4(*uv) for i, uv in enumerate(PANEL_UV))
    if bad == 'vmap-point':
        txuv += vx(len(PANEL_POINTS)) + f4(0, 0)
    vmad = ident('TXUV') + struct.pack('>H', 2) + s0('uv') + vx(4) + vx(1) + f4(0.9, 0.8)
    if bad == 'vmad-polygon':
        vmad += vx(4) + vx(len(PANEL_TRIS)) + f4(0, 0)
    surf_body = (s0('models/panel') + s0('') + sub('COLR', f4(0.5, 0.25, 1.0) + vx(0)) + sub('DIFF', f4(0.75) + vx(0)) +
                 sub('SMAN', f4(0.6)) + sub('SIDE', struct.pack('>H', 3)) + imap_block('\x90', (1, 2, 3)) +
                 imap_block('\x80', (4, 5, 6)))
    if bad == 'subchunk-overrun':
        surf_body += sub('COLR', f4(1.0))
    envl = panel_envelope()
    if bad == 'span-first':
        envl = chunk('ENVL', vx(2) + sub('SPAN', ident('TCB ') + f4(0, 0, 0)))
    chunks = [
        chunk('TAGS', tags),
        chunk('LAYR', struct.pack('>HH', 0, 0) + f4(0, 0, 0) + s0('panel')),
        chunk('PNTS', pts),
        chunk('DESC', b'odd'),
        chunk('POLS', pols),
        chunk('PTAG', ptag),
        chunk('PTAG', smgp),
        chunk('VMAP', txuv),
        chunk('VMAD', vmad),
        chunk('LAYR', struct.pack('>HH', 1, 0) + f4(10, 0, 0) + s0('second') + struct.pack('>H', 0)),
        chunk('PNTS', b''.join(f4(*p) for p in SECOND_POINTS)),
        chunk('BBOX', f4(-5, -5, -5, 5, 5, 5)),
        chunk('POLS', ident('FACE') + struct.pack('>H', 3) + vx(0) + vx(1) + vx(2)),
        chunk('CLIP', struct.pack('>I', 1) + sub('STIL', s0('images/panel.tga')) + sub('NEGA', struct.pack('>H', 1))),
        envl,
        chunk('SURF', surf_body),
    ]
    data = form('LWO2', chunks)
    if bad == 'overrun':
        data = data[:data.index(b'PNTS') + 8 + 20]
    if bad == 'formsize':
        # A form size far beyond the file: the chunks end the read.
        data = data[:4] + struct.pack('>I', 0x7FFFFFF0) + data[8:]
    return data


OLD_POINTS = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0.5)]


def old(bad=None):
    pts = b''.join(f4(*p) for p in OLD_POINTS)
    pols = struct.pack('>H', 3) + struct.pack('>3H', 0, 1, 2) + struct.pack('>h', 1)
    # Surface -2: the second surface, followed by its one detail polygon.
    pols += struct.pack('>H', 3) + struct.pack('>3H', 0, 2, 3) + struct.pack('>h', -2) + struct.pack('>H', 1)
    pols += struct.pack('>H', 3) + struct.pack('>3H', 1, 2, 3) + struct.pack('>h', 2)
    surf_a = (s0('old_a') + sub('COLR', bytes((255, 128, 0, 0))) + sub('FLAG', struct.pack('>H', 0x4 | 0x100)) +
              sub('DIFF', struct.pack('>h', 128)) + sub('GLOS', struct.pack('>H', 1024)) +
              sub('CTEX', b'Planar Image Map') + sub('TIMG', s0('images/old (sequence)')) +
              sub('TFLG', struct.pack('>H', 0x4 | 0x10)) + sub('TSIZ', f4(2, 3, 4)) + sub('TCTR', f4(1, 0, -1)) +
              sub('TVEL', f4(0.5, 0, -1)))
    surf_b = s0('old_b') + sub('DTEX', b'Fractal Noise') + sub('TCLR', bytes((51, 102, 255, 0))) + sub('TVAL', struct.pack('>h', 64))
    if bad == 'sdat-first':
        surf_b += sub('SDAT', b'xy')
    chunks = [
        chunk('PNTS', pts),
        chunk('SRFS', s0('old_a') + s0('old_b')),
        chunk('POLS', pols),
        chunk('SURF', surf_a),
        chunk('SURF', surf_b),
    ]
    return form('LWOB', chunks)


def bad_variant(kind):
    if kind == 'short':
        return panel()[:8]
    if kind == 'notlwo':
        return b'FORM' + struct.pack('>I', 4) + b'LWO3'
    if kind == 'sdat-first':
        return old(kind)
    return panel(kind)


# ---- The oracle: reading the bytes back. ----

def u2(b, o):
    return struct.unpack_from('>H', b, o)[0]


def read_vx(b, o):
    if b[o] == 0xFF:
        return struct.unpack_from('>I', b, o)[0] & 0xFFFFFF, o + 4
    return u2(b, o), o + 2


def read_s0(b, o):
    e = b.index(b'\0', o)
    n = e - o + 1
    n += n & 1
    return b[o:e].decode('latin-1'), o + n


def chunks_of(b, start, end, header=8):
    o = start
    while o + header <= end:
        cid = b[o:o + 4].decode('latin-1')
        size = struct.unpack_from('>I' if header == 8 else '>H', b, o + 4)[0]
        yield cid, b[o + header:o + header + size]
        o += header + size + (size & 1)


class Layer:
    def __init__(self):
        self.points, self.pols, self.surf, self.smgp, self.bbox = [], [], [], [], None


def read_lwo(b):
    kind = b[8:12]
    layers, tags, smooth, envs = [Layer()], [], {}, []
    nlayr = 0
    for cid, d in chunks_of(b, 12, len(b)):
        lay = layers[-1]
        if cid == 'LAYR':
            if nlayr:
                layers.append(Layer())
            nlayr += 1
        elif cid == 'PNTS':
            lay.points += [struct.unpack_from('>3f', d, i * 12) for i in range(len(d) // 12)]
        elif cid == 'POLS':
            o = 0 if kind == b'LWOB' else 4
            while o < len(d):
                n = u2(d, o)
                o += 2
                if kind == b'LWOB':
                    idx = [u2(d, o + 2 * i) for i in range(n)]
                    o += 2 * n
                    s = struct.unpack_from('>h', d, o)[0]
                    o += 2
                    if s < 0:
                        o += 2
                    lay.pols.append(idx)
                    lay.surf.append(abs(s) - 1)
                    lay.smgp.append(0)
                else:
                    idx = []
                    for _ in range(n & 0x3FF):
                        i, o = read_vx(d, o)
                        idx.append(i)
                    lay.pols.append(idx)
                    lay.surf.append(0)
                    lay.smgp.append(0)
        elif cid in ('TAGS', 'SRFS'):
            o = 0
            while o < len(d):
                t, o = read_s0(d, o)
                tags.append(t)
        elif cid == 'PTAG':
            t = d[:4]
            o = 4
            while o < len(d):
                p, o = read_vx(d, o)
                v, o = read_vx(d, o)
                if t == b'SURF':
                    lay.surf[p] = v
                elif t == b'SMGP':
                    lay.smgp[p] = v
        elif cid == 'BBOX':
            lay.bbox = struct.unpack_from('>6f', d, 0)
        elif cid == 'SURF':
            name, o = read_s0(d, 0)
            if kind != b'LWOB':
                _, o = read_s0(d, o)
            for sid, sd in chunks_of(d, o, len(d), header=6):
                if sid == 'SMAN':
                    smooth[name] = struct.unpack_from('>f', sd, 0)[0]
                if sid == 'FLAG' and u2(sd, 0) & 4:
                    smooth[name] = 1.56207
        elif cid == 'ENVL':
            envs.append(read_envelope(d))
    return layers, tags, smooth, envs


def normalize(v):
    r = math.sqrt(sum(c * c for c in v))
    return tuple(c / r for c in v) if r > 0 else tuple(v)


def layer_normals(lay, tags, smooth):
    pn = []
    for idx in lay.pols:
        if len(idx) < 3:
            pn.append((0.0, 0.0, 0.0))
            continue
        p1, p2, pl = (lay.points[idx[0]], lay.points[idx[1]], lay.points[idx[-1]])
        a = [p2[i] - p1[i] for i in range(3)]
        c = [pl[i] - p1[i] for i in range(3)]
        pn.append(normalize((a[1] * c[2] - a[2] * c[1], a[2] * c[0] - a[0] * c[2], a[0] * c[1] - a[1] * c[0])))
    users = {}
    for j, idx in enumerate(lay.pols):
        for k in idx:
            users.setdefault(k, []).append(j)
    vn = []
    for j, idx in enumerate(lay.pols):
        sm = smooth.get(tags[lay.surf[j]], 0.0) if tags else 0.0
        row = []
        for k in idx:
            n = list(pn[j])
            if sm > 0:
                for g in users[k]:
                    if g == j or lay.smgp[g] != lay.smgp[j]:
                        continue
                    d = sum(pn[j][i] * pn[g][i] for i in range(3))
                    ang = math.pi if d <= -1 else (0.0 if d >= 1 else math.acos(d))
                    if ang <= sm:
                        n = [n[i] + pn[g][i] for i in range(3)]
                n = normalize(n)
            row.append(tuple(n))
        vn.append(row)
    return pn, vn


def read_envelope(d):
    _, o = read_vx(d, 0)
    keys, before, after = [], 0, 0
    for sid, sd in chunks_of(d, o, len(d), header=6):
        if sid == 'KEY ':
            t, v = struct.unpack_from('>2f', sd, 0)
            key = {'time': t, 'value': v, 'shape': '', 'tcb': [0, 0, 0], 'param': [0, 0, 0, 0]}
            at = len([k for k in keys if k['time'] <= t])
            keys.insert(at, key)
            last = key
        elif sid == 'SPAN':
            last['shape'] = sd[:4].decode('latin-1')
            ps = list(struct.unpack_from('>%df' % min(4, (len(sd) - 4) // 4), sd, 4))
            if last['shape'] == 'TCB ':
                last['tcb'] = (ps + [0, 0, 0])[:3]
            elif last['shape'] in ('BEZ2', 'BEZI', 'HERM'):
                last['param'] = (ps + [0, 0, 0, 0])[:4]
        elif sid == 'PRE ':
            before = u2(sd, 0)
        elif sid == 'POST':
            after = u2(sd, 0)
    return keys, before, after


# The evaluation, written out from the curve definitions; keys are dicts in time order.
def outgoing(keys, i0, i1):
    k0, k1 = keys[i0], keys[i1]
    p = keys[i0 - 1] if i0 > 0 else None
    d = k1['value'] - k0['value']
    s = (k1['time'] - k0['time']) / (k1['time'] - p['time']) if p else 1.0
    shape = k0['shape']
    if shape == 'TCB ':
        t, c, b = k0['tcb']
        a = (1 - t) * (1 + c) * (1 + b)
        bb = (1 - t) * (1 - c) * (1 - b)
        return s * (a * (k0['value'] - p['value']) + bb * d) if p else bb * d
    if shape == 'LINE':
        return s * (k0['value'] - p['value'] + d) if p else d
    if shape in ('BEZI', 'HERM'):
        return k0['param'][1] * s
    if shape == 'BEZ2':
        v = k0['param'][3] * (k1['time'] - k0['time'])
        return v / k0['param'][2] if abs(k0['param'][2]) > 1e-5 else v * 1e5
    return 0.0


def incoming(keys, i0, i1):
    k0, k1 = keys[i0], keys[i1]
    n = keys[i1 + 1] if i1 + 1 < len(keys) else None
    d = k1['value'] - k0['value']
    s = (k1['time'] - k0['time']) / (n['time'] - k0['time']) if n else 1.0
    shape = k1['shape']
    if shape == 'TCB ':
        t, c, b = k1['tcb']
        a = (1 - t) * (1 - c) * (1 + b)
        bb = (1 - t) * (1 + c) * (1 - b)
        return s * (bb * (n['value'] - k1['value']) + a * d) if n else a * d
    if shape == 'LINE':
        return s * (n['value'] - k1['value'] + d) if n else d
    if shape in ('BEZI', 'HERM'):
        return k1['param'][0] * s
    if shape == 'BEZ2':
        v = k1['param'][1] * (k1['time'] - k0['time'])
        return v / k1['param'][0] if abs(k1['param'][0]) > 1e-5 else v * 1e5
    return 0.0


def bezier(p0, p1, p2, p3, t):
    c = 3 * (p1 - p0)
    b = 3 * (p2 - p1) - c
    a = p3 - p0 - c - b
    return a * t ** 3 + b * t ** 2 + c * t + p0


def bez2(k0, k1, time):
    x1 = k0['time'] + k0['param'][2] if k0['shape'] == 'BEZ2' else k0['time'] + (k1['time'] - k0['time']) / 3
    x2 = k1['time'] + k1['param'][0]
    lo, hi, t = 0.0, 1.0, 0.5
    for _ in range(64):
        t = lo + (hi - lo) / 2
        v = bezier(k0['time'], x1, x2, k1['time'], t)
        if abs(time - v) <= 0.0001:
            break
        if v > time:
            hi = t
        else:
            lo = t
    y1 = k0['value'] + k0['param'][3] if k0['shape'] == 'BEZ2' else k0['value'] + k0['param'][1] / 3
    return bezier(k0['value'], y1, k1['value'] + k1['param'][1], k1['value'], t)


def map_range(v, lo, hi):
    r = hi - lo
    if r == 0:
        return lo, 0
    m = lo + v - r * math.floor(v / r)
    n = -int((m - v) / r + 0.5) if m > v else -int((m - v) / r - 0.5)
    return m, n


def evaluate(keys, before, after, time):
    if not keys:
        return 0.0
    if len(keys) == 1:
        return keys[0]['value']
    sk, ek = keys[0], keys[-1]
    offset = 0.0
    beh = None
    if time < sk['time']:
        beh, first = before, True
    elif time > ek['time']:
        beh, first = after, False
    if beh is not None:
        if beh == 0:
            return 0.0
        if beh == 5:
            if first:
                return sk['value'] + (time - sk['time']) * outgoing(keys, 0, 1) / (keys[1]['time'] - sk['time'])
            n = len(keys)
            return ek['value'] + (time - ek['time']) * incoming(keys, n - 2, n - 1) / (ek['time'] - keys[-2]['time'])
        if beh not in (2, 3, 4):
            # Constant, and any behaviour outside the known ones, hold the end value.
            return sk['value'] if first else ek['value']
        m, n = map_range(time, sk['time'], ek['time'])
        if beh == 2:
            time = m
        elif beh == 3:
            # Odd ranges run backwards: the range's length less the mapped time.
            time = ek['time'] - sk['time'] - m if n % 2 else m
        else:
            time = m
            offset = n * (ek['value'] - sk['value'])
    i0 = 0
    while i0 + 1 < len(keys) and time > keys[i0 + 1]['time']:
        i0 += 1
    if i0 + 1 == len(keys):
        return keys[i0]['value'] + offset
    i1 = i0 + 1
    k0, k1 = keys[i0], keys[i1]
    if time == k0['time']:
        return k0['value'] + offset
    if time == k1['time']:
        return k1['value'] + offset
    t = (time - k0['time']) / (k1['time'] - k0['time'])
    shape = k1['shape']
    if shape in ('TCB ', 'BEZI', 'HERM'):
        out, inn = outgoing(keys, i0, i1), incoming(keys, i0, i1)
        h2 = 3 * t * t - 2 * t ** 3
        return (1 - h2) * k0['value'] + h2 * k1['value'] + (t ** 3 - 2 * t * t + t) * out + (t ** 3 - t * t) * inn + offset
    if shape == 'BEZ2':
        return bez2(k0, k1, time) + offset
    if shape == 'LINE':
        return k0['value'] + t * (k1['value'] - k0['value']) + offset
    if shape == 'STEP':
        return k0['value'] + offset
    return offset


def oracle(path):
    with open(path, 'rb') as f:
        b = f.read()
    layers, tags, smooth, envs = read_lwo(b)
    for li, lay in enumerate(layers):
        box = lay.bbox
        if box is None and lay.points:
            box = [min(p[i] for p in lay.points) for i in range(3)] + [max(p[i] for p in lay.points) for i in range(3)]
        if box is not None:
            print('bbox %d %s' % (li, ' '.join('%.9g' % v for v in box)))
        pn, vn = layer_normals(lay, tags, smooth)
        for j, n in enumerate(pn):
            print('pol %d %d %.9g %.9g %.9g' % ((li, j) + n))
            for k, v in enumerate(vn[j]):
                print('vert %d %d %d %.9g %.9g %.9g' % ((li, j, k) + v))
    for ei, (keys, before, after) in enumerate(envs):
        for t in ENV_TIMES:
            print('env %d %.9g %.9g' % (ei, t, evaluate(keys, before, after, t)))


def eval_command(command, before, after, times):
    keys = []
    for part in command.split(';'):
        t, v, shape, p0, p1, p2, p3 = part.split(',')
        key = {'time': float(t), 'value': float(v), 'shape': shape.replace('_', ' '),
               'tcb': [float(p0), float(p1), float(p2)], 'param': [float(p0), float(p1), float(p2), float(p3)]}
        at = len([k for k in keys if k['time'] <= key['time']])
        keys.insert(at, key)
    for t in times:
        print('%.9g' % evaluate(keys, int(before), int(after), float(t)))


def main(argv):
    if len(argv) >= 2 and argv[1] == '--eval':
        eval_command(argv[2], argv[3], argv[4], argv[5:])
        return 0
    if len(argv) == 3 and argv[2] == '--oracle':
        oracle(argv[1])
        return 0
    if len(argv) not in (2, 4) or (len(argv) == 4 and (argv[2] != '--bad' or argv[3] not in BAD_KINDS)):
        sys.stderr.write(__doc__)
        return 2
    folder = os.path.join(argv[1], 'models', 'test')
    os.makedirs(folder, exist_ok=True)
    if len(argv) == 4:
        files = {'bad-%s.lwo' % argv[3]: bad_variant(argv[3])}
    else:
        files = {'panel.lwo': panel(), 'old.lwo': old()}
    for name, data in files.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
