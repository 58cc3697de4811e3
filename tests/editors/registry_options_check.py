#!/usr/bin/env python3
"""Reads and writes the editors' option files on its own and checks the engine agrees.

Usage: registry_options_check.py PEER_PROGRAM
The peer (registry_options_peer.cc) saves what it is asked to and loads what it is given.
"""
import os
import subprocess
import sys
import tempfile

ESCAPES = {"\t": "\\t", "\n": "\\n", "\v": "\\v", "\r": "\\r", '"': '\\"', "\\": "\\\\"}
UNESCAPES = {"t": "\t", "n": "\n", "v": "\v", "r": "\r", '"': '"', "\\": "\\"}

OPTIONS = [
    ("materialTreeWidth", "250.000000"),
    ("findText", 'say "hi"\\ to\tall\nnext\vvt\rcr'),
    ("empty", ""),
    ("latin", "caf\xe9 100%s"),
]
RECENT = ["materials/a.mtr", "materials/b b.mtr"]


def escape(value):
    return "".join(ESCAPES.get(c, c) for c in value)


def unescape(text, where):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c == "\\":
            if i + 1 >= len(text) or text[i + 1] not in UNESCAPES:
                raise ValueError("%s: bad escape in %r" % (where, text))
            out.append(UNESCAPES[text[i + 1]])
            i += 2
        elif c == '"':
            raise ValueError("%s: bare quote in %r" % (where, text))
        else:
            out.append(c)
            i += 1
    return "".join(out)


def parse(data):
    """The file as (options, recent), checking every line's form."""
    if not data.endswith(b"\n"):
        raise ValueError("the file does not end with a newline")
    lines = data.decode("latin-1").split("\n")[:-1]
    blocks, current = [], None
    for number, line in enumerate(lines, 1):
        where = "line %d" % number
        if line == "{":
            if current is not None:
                raise ValueError(where + ": nested block")
            current = []
        elif line == "}":
            if current is None:
                raise ValueError(where + ": stray brace")
            blocks.append(current)
            current = None
        else:
            if current is None:
                raise ValueError(where + ": text outside a block")
            key, sep, rest = line.partition(" ")
            if not sep or len(rest) < 2 or rest[0] != '"' or rest[-1] != '"':
                raise ValueError("%s: not key \"value\": %r" % (where, line))
            current.append((key, rest[1:-1], where))
    if current is not None or len(blocks) != 2:
        raise ValueError("expected two closed blocks, found %d" % len(blocks))
    options = [(k, unescape(v, w)) for k, v, w in blocks[0]]
    recent = []
    for i, (k, v, w) in enumerate(blocks[1]):
        if k != "mru%d" % i:
            raise ValueError("%s: recent file key %r" % (w, k))
        recent.append(v)
    return options, recent


def hexed(text):
    return text.encode("latin-1").hex()


def run_peer(peer, folder, request):
    with open(os.path.join(folder, "request"), "w") as f:
        f.write(request)
    env = dict(os.environ, NORV_OPTIONS_PEER=folder)
    result = subprocess.run([peer, "--gtest_filter=RegistryOptionsPeer.Request"], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if result.returncode != 0:
        sys.exit("peer failed:\n" + result.stdout.decode("latin-1", "replace"))


def main():
    peer = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        # The engine writes; this reads.
        request = "".join("option %s %s\n" % (hexed(k), hexed(v)) for k, v in OPTIONS)
        request += "".join("recent %s\n" % hexed(r) for r in RECENT)
        run_peer(peer, folder, request)
        with open(os.path.join(folder, "saved"), "rb") as f:
            saved = f.read()
        try:
            options, recent = parse(saved)
            if options != OPTIONS:
                failures.append("options read back as %r" % options)
            if recent != RECENT:
                failures.append("recent files read back as %r" % recent)
        except ValueError as e:
            failures.append("saved file: %s\n%r" % (e, saved))

        # This writes; the engine reads.
        text = "{\n" + "".join('%s "%s"\n' % (k, escape(v)) for k, v in OPTIONS) + "}\n{\n"
        text += "".join('mru%d "%s"\n' % (i, r) for i, r in enumerate(RECENT)) + "}\n"
        with open(os.path.join(folder, "input"), "wb") as f:
            f.write(text.encode("latin-1"))
        run_peer(peer, folder, "load\n")
        with open(os.path.join(folder, "loaded")) as f:
            loaded = f.read()
        expected = "loaded 1\n" + "".join("option %s %s\n" % (hexed(k), hexed(v)) for k, v in OPTIONS)
        expected += "".join("recent %s\n" % hexed(r) for r in RECENT)
        if loaded != expected:
            failures.append("the engine loaded:\n%s\nexpected:\n%s" % (loaded, expected))
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        sys.exit(1)
    print("ok: %d options and %d recent files both ways" % (len(OPTIONS), len(RECENT)))


if __name__ == "__main__":
    main()
