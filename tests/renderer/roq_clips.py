#!/usr/bin/env python3
"""RoQ clips for the cinematic tests and benchmark, made by ffmpeg and cached.

  roq_clips.py tables
      the five colour tables, one line each (YY UB UG VG VR), 256 integers a line
  roq_clips.py yuv Y U V [Y U V ...]
      the colour of each triple as "r g b", one line each
  roq_clips.py clip CACHE NAME
      makes CACHE/NAME.roq (ffmpeg's encoder) and CACHE/NAME.rgba, the oracle: every frame
      ffmpeg decodes (yuvj444p) mapped through the colour tables to R, G, B, 0 pixels;
      prints "width height frames rate"
  roq_clips.py rewrite IN OUT OP
      rewrites a stream's chunks (see REWRITES)

The tables and the pixel mapping are computed here from the format's formulas in single
precision; ffmpeg's own RGB output uses other coefficients and is never compared.
"""

import os
import struct
import subprocess
import sys

# name: (lavfi video source, size, seconds, audio channels)
CLIPS = {
    "testsrc256": ("testsrc=size=256x256:rate=30", (256, 256), 1.0, 0),
    "life256": ("life=size=256x256:rate=30:mold=10:ratio=0.1:seed=7:death_color=#C83232:life_color=#00ff00",
                (256, 256), 1.0, 1),
    "moving512": ("testsrc2=size=512x256:rate=30", (512, 256), 0.5, 2),
    "static640": ("smptehdbars=size=640x480:rate=30", (640, 480), 0.34, 0),
    "small64": ("testsrc=size=64x64:rate=30", (64, 64), 0.5, 0),
    "life64": ("life=size=64x64:rate=30:mold=10:ratio=0.3:seed=3", (64, 64), 0.5, 0),
    "bench640": ("testsrc=size=640x480:rate=30", (640, 480), 1.0, 0),
}


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def trunc(x):
    return int(x)  # toward zero


def tables():
    yy, ub, ug, vg, vr = [], [], [], [], []
    for i in range(256):
        x = f32(2 * i - 255)
        ub.append(trunc(f32(f32(x * f32(57.204)) + 32.0)))
        vr.append(trunc(f32(f32(x * f32(45.364)) + 32.0)))
        ug.append(trunc(f32(x * f32(-11.51248))))
        vg.append(trunc(f32(f32(x * f32(-23.35248)) + 32.0)))
        yy.append((i << 6) | (i >> 2))
    return yy, ub, ug, vg, vr


def clamp(s):
    c = s >> 6
    return 0 if c < 0 else (255 if c > 255 else c)


def yuv(t, y, u, v):
    yy, ub, ug, vg, vr = t
    return clamp(yy[y] + vr[v]), clamp(yy[y] + ug[u] + vg[v]), clamp(yy[y] + ub[u])


def write_atomic(path, data):
    tmp = "%s.%d.tmp" % (path, os.getpid())
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def make_clip(cache, name):
    source, (w, h), seconds, channels = CLIPS[name]
    os.makedirs(cache, exist_ok=True)
    roq = os.path.join(cache, name + ".roq")
    oracle = os.path.join(cache, name + ".rgba")
    if not os.path.exists(roq):
        cmd = ["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source]
        if channels:
            cmd += ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050"]
        cmd += ["-t", str(seconds), "-c:v", "roqvideo"]
        if channels:
            cmd += ["-c:a", "roq_dpcm", "-ac", str(channels)]
        tmp = "%s.%d.tmp.roq" % (roq, os.getpid())
        subprocess.run(cmd + ["-f", "roq", tmp], check=True)
        os.replace(tmp, roq)
    if not os.path.exists(oracle):
        raw = subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "quiet", "-i", roq, "-f", "rawvideo",
                              "-pix_fmt", "yuvj444p", "-"], stdout=subprocess.PIPE).stdout
        plane = w * h
        t = tables()
        memo = {}
        out = []
        for start in range(0, len(raw) - 3 * plane + 1, 3 * plane):
            ys = raw[start:start + plane]
            us = raw[start + plane:start + 2 * plane]
            vs = raw[start + 2 * plane:start + 3 * plane]
            for key in zip(ys, us, vs):
                px = memo.get(key)
                if px is None:
                    px = bytes(yuv(t, *key)) + b"\0"
                    memo[key] = px
                out.append(px)
        write_atomic(oracle, b"".join(out))
    frames = os.path.getsize(oracle) // (w * h * 4)
    with open(roq, "rb") as f:
        rate = f.read(8)[6]
    print(w, h, frames, rate)


def read_chunks(data):
    header = data[:8]
    chunks = []
    pos = 8
    while pos + 8 <= len(data):
        cid, size, arg = struct.unpack("<HIH", data[pos:pos + 8])
        size &= 0xFFFFFF
        chunks.append([cid, arg, data[pos + 8:pos + 8 + size]])
        pos += 8 + size
    return header, chunks


def chunk(cid, arg, payload, size=None):
    return struct.pack("<HIH", cid, len(payload) if size is None else size, arg) + payload


def first_index(chunks, cid):
    return next(i for i, c in enumerate(chunks) if c[0] == cid)


# Each rewrite takes (header, chunks) and returns the new stream's bytes.
def rw_packet(header, chunks):
    # Every codebook travels inside a packet that says its chunk is in memory.
    out = header
    for cid, arg, p in chunks:
        out += chunk(0x1030, 1, chunk(cid, arg, p)) if cid == 0x1002 else chunk(cid, arg, p)
    return out


def rw_hang(header, chunks):
    # Before each codebook a hang chunk carries the codebook's header; the eight bytes read
    # after the hang's payload are filler.
    out = header
    for cid, arg, p in chunks:
        if cid == 0x1002:
            out += chunk(0x1013, 0, chunk(cid, arg, b"", size=len(p))) + b"\xee" * 8 + p
        else:
            out += chunk(cid, arg, p)
    return out


def rw_jpeg(before):
    def rewrite(header, chunks):
        i = first_index(chunks, 0x1011) + (0 if before else 1)
        chunks.insert(i, [0x1012, 0, b"\xff\xd8\xff\xd9"])
        return header + b"".join(chunk(*c) for c in chunks)
    return rewrite


def rw_unknown(header, chunks):
    # An unknown chunk after the third frame ends the stream there.
    vq = [i for i, c in enumerate(chunks) if c[0] == 0x1011]
    chunks.insert(vq[2] + 1, [0x1000, 0, b"\0" * 16])
    return header + b"".join(chunk(*c) for c in chunks)


def rw_fileid(header, chunks):
    vq = [i for i, c in enumerate(chunks) if c[0] == 0x1011]
    chunks.insert(vq[2] + 1, [0x1084, 0, b"\0" * 16])
    return header + b"".join(chunk(*c) for c in chunks)


def rw_payload(size):
    # A sound chunk of the given payload size after the third frame.
    def rewrite(header, chunks):
        vq = [i for i, c in enumerate(chunks) if c[0] == 0x1011]
        chunks.insert(vq[2] + 1, [0x1020, 0, b"\0" * size])
        return header + b"".join(chunk(*c) for c in chunks)
    return rewrite


def rw_rate32(header, chunks):
    return header[:6] + bytes([32, 0]) + b"".join(chunk(*c) for c in chunks)


def rw_reuse(header, chunks):
    # Only the first codebook stays: every later frame draws with it.
    out = header
    seen = False
    for cid, arg, p in chunks:
        if cid == 0x1002:
            if seen:
                continue
            seen = True
        out += chunk(cid, arg, p)
    return out


def rw_nosound(header, chunks):
    return header + b"".join(chunk(*c) for c in chunks if c[0] not in (0x1020, 0x1021))


REWRITES = {
    "packet": rw_packet,
    "hang": rw_hang,
    "jpeg-before": rw_jpeg(True),
    "jpeg-after": rw_jpeg(False),
    "unknown": rw_unknown,
    "fileid": rw_fileid,
    "payload65536": rw_payload(65536),
    "payload65537": rw_payload(65537),
    "rate32": rw_rate32,
    "reuse": rw_reuse,
    "nosound": rw_nosound,
}


def main():
    cmd = sys.argv[1]
    if cmd == "tables":
        for t in tables():
            print(" ".join(str(v) for v in t))
    elif cmd == "yuv":
        t = tables()
        args = [int(a) for a in sys.argv[2:]]
        for i in range(0, len(args), 3):
            print("%d %d %d" % yuv(t, *args[i:i + 3]))
    elif cmd == "clip":
        make_clip(sys.argv[2], sys.argv[3])
    elif cmd == "rewrite":
        with open(sys.argv[2], "rb") as f:
            header, chunks = read_chunks(f.read())
        write_atomic(sys.argv[3], REWRITES[sys.argv[4]](header, chunks))
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main()
