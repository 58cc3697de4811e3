#!/usr/bin/env python3
"""Reads a model record from an uncompressed demo file with struct alone and prints what it
holds: the name, then per surface its material, indexes and vertices (position, st, normal,
both tangents, colour). Usage: read_model_demo.py demo-file"""
import struct
import sys

from read_gui_demo import demo_body


def main():
    data, pos = demo_body(sys.argv[1])
    strings = []

    def take(fmt):
        nonlocal pos
        values = struct.unpack_from('<' + fmt, data, pos)
        pos += struct.calcsize('<' + fmt)
        return values

    def string():
        nonlocal pos
        (ref,) = take('i')
        if ref != -1:
            return strings[ref]
        (length,) = take('i')
        text = data[pos:pos + length].decode()
        pos += length
        strings.append(text)
        return text

    def num(v):
        return '%.6g' % v

    (command,) = take('i')
    print('command', command)
    print('model', string())
    (nsurfaces,) = take('i')
    print('surfaces', nsurfaces)
    for _ in range(nsurfaces):
        material = string()
        (nindexes,) = take('i')
        indexes = take('%di' % nindexes)
        (nverts,) = take('i')
        print('surface', material, 'indexes', ' '.join(str(i) for i in indexes), 'verts', nverts)
        for _ in range(nverts):
            v = take('14f4B')
            print(' '.join(num(x) for x in v[0:14]), ' '.join(str(c) for c in v[14:18]))
    assert pos == len(data), 'bytes after the record'


if __name__ == '__main__':
    main()
