#!/usr/bin/env python3
"""Reads a GUI-model record from an uncompressed demo file with struct alone and prints
what it holds: the vertex count, the first and third vertex, the indexes and each batch
with its material name. Usage: read_gui_demo.py demo-file"""
import struct
import sys


def demo_body(path):
    """The bytes of an uncompressed demo file and where its body starts."""
    data = open(path, 'rb').read()
    magic = b'Norv RDEMO\0'
    assert data.startswith(magic), 'not a demo file'
    pos = len(magic)
    (codec,) = struct.unpack_from('<i', data, pos)
    assert codec == 0, 'compressed demo'
    return data, pos + 4


def main():
    data, pos = demo_body(sys.argv[1])

    def take(fmt):
        nonlocal pos
        values = struct.unpack_from('<' + fmt, data, pos)
        pos += struct.calcsize('<' + fmt)
        return values

    def num(v):
        return ('%.6g' % v)

    (nverts,) = take('i')
    print('verts', nverts)
    verts = [take('14f4B') for _ in range(nverts)]
    for i in (0, 2):
        v = verts[i]
        print('vert', i, ' '.join(num(x) for x in v[0:3]), 'st', ' '.join(num(x) for x in v[3:5]),
              'normal', ' '.join(num(x) for x in v[5:8]))
    (nindexes,) = take('i')
    indexes = take('%di' % nindexes)
    print('indexes', nindexes, ' '.join(str(i) for i in indexes))
    (nbatches,) = take('i')
    print('batches', nbatches)
    strings = []
    for _ in range(nbatches):
        values = take('i4f4i')
        (ref,) = take('i')
        if ref == -1:
            (length,) = take('i')
            name = data[pos:pos + length].decode()
            pos += length
            strings.append(name)
        else:
            name = strings[ref]
        color = ' '.join(num(c) for c in values[1:5])
        print('batch', name, 'color', color, 'verts', values[5], values[6], 'indexes', values[7], values[8])


if __name__ == '__main__':
    main()
