#!/usr/bin/env python3
"""Reads a console dump without the engine's code: every line must end in CR LF and none
may end in a blank. Prints "N lines", then "I: TEXT" per line; exits with 1 (after a
message on standard error) when the file breaks either rule."""

import sys


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    if data and not data.endswith(b"\r\n"):
        sys.stderr.write("%s: the last line does not end in CR LF\n" % path)
        return 1
    lines = data.split(b"\r\n")[:-1] if data else []
    for number, line in enumerate(lines, 1):
        if b"\n" in line or b"\r" in line:
            sys.stderr.write("%s:%d: a line break other than CR LF\n" % (path, number))
            return 1
        if line.endswith((b" ", b"\t")):
            sys.stderr.write("%s:%d: trailing blank\n" % (path, number))
            return 1
    print("%d lines" % len(lines))
    for number, line in enumerate(lines, 1):
        print("%d: %s" % (number, line.decode("latin-1")))
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.stderr.write("usage: read_condump.py DUMPFILE\n")
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
