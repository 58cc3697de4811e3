#!/usr/bin/env python3
"""Reads a sound world's save record on its own, field by field, and prints what it holds,
one line a part, so that a test can check a save without the engine's reader:

  listener ID GAMEMSEC GAME44KHZ
  time SOUNDTIME
  emitters COUNT
  emitter INDEX status S playing P channels C1,...,C8 names J:SHADER:SAMPLE ...
  free INDEX
  slowmo ACTIVE SPEED suit ACTIVE     (saves after version 16 only)

Each channel Ck is its trigger state and trigger time, "1@4096" or "0@0"; every channel
record is 100 bytes. Exits 1 naming the byte offset when the record is cut short or
followed by anything.

usage: read_sound_save.py FILE [VERSION]
"""

import struct
import sys


class Record:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, fmt):
        size = struct.calcsize(fmt)
        if self.at + size > len(self.data):
            raise ValueError("cut short at byte %d" % self.at)
        values = struct.unpack_from(fmt, self.data, self.at)
        self.at += size
        return values

    def one(self, fmt):
        return self.take(fmt)[0]

    def string(self):
        length = self.one("<i")
        if length < 0:
            raise ValueError("negative string length at byte %d" % (self.at - 4))
        return self.take("<%ds" % length)[0].decode("latin-1")


PARMS = "<ffffii"


def channel(r):
    start = r.at
    trigger_state, _, _, _ = r.take("<B3B")
    trigger, _game = r.take("<ii")
    r.take(PARMS)
    r.take("<iiii")
    r.take("<ff6f")
    r.take("<iiff")
    assert r.at - start == 100, r.at - start
    return "%d@%d" % (trigger_state, trigger)


def read(data, version):
    r = Record(data)
    out = []
    r.take("<3f")
    r.take("<9f")
    listener_id, game_msec, game44 = r.take("<iii")
    out.append("listener %d %d %d" % (listener_id, game_msec, game44))
    out.append("time %d" % r.one("<i"))
    count = r.one("<i")
    out.append("emitters %d" % count)
    for i in range(1, count):
        index = r.one("<i")
        if index == -1:
            out.append("free %d" % i)
            continue
        r.take("<3f")
        r.one("<i")
        r.take(PARMS)
        r.take("<fi")
        channels = [channel(r) for _ in range(8)]
        r.take("<f")
        r.take("<B")
        r.take("<if")
        playing = r.one("<B")
        r.take("<f")
        status = r.one("<i")
        r.take("<3f")
        names = []
        while True:
            j = r.one("<i")
            if j < 0:
                break
            names.append("%d:%s:%s" % (j, r.string(), r.string()))
        out.append("emitter %d status %d playing %d channels %s names %s"
                   % (index, status, playing, ",".join(channels), " ".join(names) or "-"))
    if version > 16:
        active, speed, suit = r.take("<BfB")
        out.append("slowmo %d %g suit %d" % (active, speed, suit))
    if r.at != len(data):
        raise ValueError("%d bytes follow the record" % (len(data) - r.at))
    return out


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[-1])
        return 2
    version = int(sys.argv[2]) if len(sys.argv) == 3 else 18
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    try:
        lines = read(data, version)
    except ValueError as e:
        print("%s: %s" % (sys.argv[1], e))
        return 1
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
