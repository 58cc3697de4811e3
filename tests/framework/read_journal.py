#!/usr/bin/env python3
"""Reads an event journal and its data journal without the engine's code.

journal.dat: records of 24 little-endian bytes (type, value, value2, data length as
signed 32-bit; the pointer field as unsigned 64-bit), each followed by its data bytes.
journaldata.dat: records of a little-endian signed 32-bit length and that many bytes.

Prints one line per record:
    event TYPE VALUE VALUE2 LENGTH POINTER HEXDATA
    data LENGTH HEXDATA
and exits with 1 (after a message on standard error) when a file ends inside a record.
"""

import argparse
import struct
import sys

EVENT = struct.Struct("<iiiiQ")


def read_events(path, out):
    with open(path, "rb") as f:
        blob = f.read()
    pos = 0
    while pos < len(blob):
        if pos + EVENT.size > len(blob):
            raise ValueError("%s: record cut at byte %d" % (path, pos))
        ev_type, value, value2, length, pointer = EVENT.unpack_from(blob, pos)
        pos += EVENT.size
        data = b""
        if length > 0:
            if pos + length > len(blob):
                raise ValueError("%s: data cut at byte %d" % (path, pos))
            data = blob[pos:pos + length]
            pos += length
        out.append("event %d %d %d %d %d %s" % (ev_type, value, value2, length, pointer, data.hex() or "-"))


def read_data(path, out):
    with open(path, "rb") as f:
        blob = f.read()
    pos = 0
    while pos < len(blob):
        if pos + 4 > len(blob):
            raise ValueError("%s: length cut at byte %d" % (path, pos))
        (length,) = struct.unpack_from("<i", blob, pos)
        pos += 4
        if length < 0 or pos + length > len(blob):
            raise ValueError("%s: bad length %d at byte %d" % (path, length, pos - 4))
        out.append("data %d %s" % (length, blob[pos:pos + length].hex() or "-"))
        pos += length


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--journal", required=True)
    parser.add_argument("--data", required=True)
    args = parser.parse_args()
    lines = []
    try:
        read_events(args.journal, lines)
        read_data(args.data, lines)
    except ValueError as e:
        print(e, file=sys.stderr)
        return 1
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
