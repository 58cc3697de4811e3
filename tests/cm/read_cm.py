#!/usr/bin/env python3
"""An independent reader of collision model (.cm) files: checks the counts, that every
reference is in range and that the nodes are in pre-order. Exit status 0 when the file is
sound, 1 with the reasons printed otherwise.

    read_cm.py FILE.cm
"""
import re
import sys


def tokens(text):
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    return re.findall(r'"[^"]*"|[(){}]|[^\s(){}"]+', text)


class Reader:
    def __init__(self, toks):
        self.t = toks
        self.i = 0

    def next(self):
        tok = self.t[self.i]
        self.i += 1
        return tok

    def expect(self, s):
        tok = self.next()
        if tok != s:
            raise ValueError("expected %s, found %s" % (s, tok))

    def num(self):
        return float(self.next())

    def int(self):
        return int(self.next())

    def vec(self):
        self.expect("(")
        v = [self.num(), self.num(), self.num()]
        self.expect(")")
        return v


def read_nodes(r, depth=0):
    r.expect("(")
    kind = r.int()
    r.num()
    r.expect(")")
    if kind not in (-1, 0, 1, 2):
        raise ValueError("node type %d" % kind)
    count = 1
    if kind != -1:
        count += read_nodes(r, depth + 1)
        count += read_nodes(r, depth + 1)
    return count


def read_records(r, what, read_one, size):
    """A polygons or brushes section: its memory count, then records up to "}", whose
    counted sizes must add up to it."""
    memory = r.int()
    r.expect("{")
    counted = 0
    while True:
        tok = r.next()
        if tok == "}":
            break
        n = int(tok)
        read_one(n)
        counted += size(n)
    if counted != memory:
        raise ValueError("%s memory %d, counted %d" % (what, memory, counted))


def read_polygon(r, n, ne):
    if not 3 <= n <= 63:
        raise ValueError("polygon of %d edges" % n)
    r.expect("(")
    for _ in range(n):
        e = r.int()
        if e == 0 or abs(e) >= ne:
            raise ValueError("polygon edge %d out of range" % e)
    r.expect(")")
    r.vec()
    r.num()
    r.vec()
    r.vec()
    r.next()


def read_brush(r, n):
    if n < 1:
        raise ValueError("brush of %d planes" % n)
    r.expect("{")
    for _ in range(n):
        r.vec()
        r.num()
    r.expect("}")
    r.vec()
    r.vec()
    r.next()


def check(path):
    r = Reader(tokens(open(path).read()))
    r.expect("CM")
    if r.next() != '"1.00"':
        raise ValueError("version")
    r.int()
    models = 0
    while r.i < len(r.t):
        r.expect("collisionModel")
        r.next()
        r.expect("{")
        nv = ne = 0
        while True:
            tok = r.next()
            if tok == "}":
                break
            if tok == "vertices":
                r.expect("{")
                nv = r.int()
                for _ in range(nv):
                    r.vec()
                r.expect("}")
            elif tok == "edges":
                r.expect("{")
                ne = r.int()
                for _ in range(ne):
                    r.expect("(")
                    a, b = r.int(), r.int()
                    r.expect(")")
                    internal, users = r.int(), r.int()
                    if not (0 <= a < nv and 0 <= b < nv):
                        raise ValueError("edge vertex out of range")
                    if internal not in (0, 1) or not 0 <= users <= 2:
                        raise ValueError("edge flags")
                r.expect("}")
            elif tok == "nodes":
                r.expect("{")
                read_nodes(r)
                r.expect("}")
            elif tok == "polygons":
                read_records(r, "polygon", lambda n: read_polygon(r, n, ne), lambda n: 60 + 4 * n)
            elif tok == "brushes":
                read_records(r, "brush", lambda n: read_brush(r, n), lambda n: 48 + 16 * n)
            else:
                raise ValueError("section %s" % tok)
        models += 1
    return models


if __name__ == "__main__":
    try:
        print("%d models" % check(sys.argv[1]))
    except (ValueError, IndexError) as e:
        print("%s: %s" % (sys.argv[1], e))
        sys.exit(1)
