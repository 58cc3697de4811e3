#!/usr/bin/env python3
"""Writes the GUI tests' and benchmark's generated .gui files into OUT_DIR/guis/gen/.

  tree_<N>.gui     N windows under the desktop, three levels deep, every second window with
                   expressions (the parse benchmark: 5000, and twice that)
  ops_1000.gui     one window of 1 000 expression operations (the evaluation benchmark)
  constants.gui    4 095 distinct constants fill a window's register file, then 3 more
  temporaries.gui  the file filled, then 2 more temporaries
  ops_limit.gui    a first value, then more operations than a window may hold
  deep.gui         100 000 nested window blocks
  deep_expr.gui    100 000 nested brackets, and a chain of 100 000 additions
  shared.gui       40 nested windows that each reuse their parent's constants
  big_token.gui    a 1 MiB word and a 1 MiB quoted string as property values

usage: make_gui.py OUT_DIR
"""

import os
import sys


def tree(n):
    out = ["windowDef Desktop {", "\trect 0, 0, 640, 480"]
    made = 0
    group = 0
    while made < n:
        # Each group: one window, a child and a grandchild (three levels).
        lines = []
        for level in range(3):
            if made >= n:
                break
            i = made
            made += 1
            ind = "\t" * (level + 1)
            lines.append("%swindowDef w%d {" % (ind, i))
            lines.append("%s\trect %d, %d, 64, 32" % (ind, i % 640, i % 480))
            if i % 2 == 0:
                lines.append("%s\tforecolor 1, 0.5 * (time %% 1000) / 1000, \"gui::v%d\", 1" % (ind, i))
                lines.append("%s\tvisible \"gui::shown\" == 1 || %d > 3" % (ind, i % 7))
            else:
                lines.append("%s\ttext \"window %d\"" % (ind, i))
                lines.append("%s\tbackcolor 0, 0, 0, 0.5" % ind)
        # Close the levels opened in this group.
        depth = len([l for l in lines if "windowDef" in l])
        for level in reversed(range(depth)):
            lines.append("%s}" % ("\t" * (level + 1)))
        out.extend(lines)
        group += 1
    out.append("}")
    return "\n".join(out) + "\n"


def ops_window(count):
    # Each definefloat "a * b + c - d" emits three operations; constants are shared.
    out = ["windowDef Desktop {", "\tdefinefloat base time"]
    emitted = 0
    i = 0
    while emitted + 3 <= count:
        out.append("\tdefinefloat f%d (time * %d + %d) - %d" % (i, i % 17 + 1, i % 5, i % 3))
        emitted += 3
        i += 1
    while emitted < count:
        out.append("\tdefinefloat g%d time + %d" % (emitted, emitted))
        emitted += 1
    out.append("}")
    return "\n".join(out) + "\n"


def constants():
    out = ["windowDef Desktop {"]
    for i in range(4095):
        out.append("\tdefinefloat c%d %d" % (i, i + 1))
    for i in range(3):
        out.append("\tdefinefloat extra%d %d" % (i, 100000 + i))
    out.append("}")
    return "\n".join(out) + "\n"


def temporaries():
    # A window's first operation takes one register for its result: 4 094 constants and
    # the time register leave room for exactly that one.
    out = ["windowDef Desktop {", "\tdefinefloat first time + 1"]
    for i in range(4093):
        out.append("\tdefinefloat c%d %d" % (i, i + 2))
    out.append("\tdefinefloat full1 time * time")
    out.append("\tdefinefloat full2 time + time")
    out.append("}")
    return "\n".join(out) + "\n"


def ops_limit():
    out = ["windowDef Desktop {", "\tdefinefloat first 6 * 7"]
    # Each line emits one operation; far past the limit.
    for i in range(4200):
        out.append("\tdefinefloat s%d time + 1" % i)
    out.append("\tdefinefloat last 6 * 7")
    out.append("}")
    return "\n".join(out) + "\n"


def deep():
    n = 100000
    return "windowDef Desktop {\n" + "windowDef w {\n" * n + "}\n" * (n + 1)


def deep_expr():
    n = 100000
    return ("windowDef Desktop {\n\tdefinefloat a " + "(" * n + "1" + ")" * n + "\n"
            "\tdefinefloat b 1" + " + 1" * n + "\n}\n")


def shared():
    out = ["windowDef Desktop {", "\tdefinefloat v0 2 + 3"]
    n = 40
    for i in range(1, n + 1):
        out.append("\t" * i + "windowDef w%d {" % i)
        # The same constants as the enclosing window, then one of its own.
        out.append("\t" * (i + 1) + "definefloat v 2 + 3 + %d" % i)
        out.append("\t" * (i + 1) + "onAction { }")
    for i in reversed(range(1, n + 1)):
        out.append("\t" * i + "}")
    out.append("\tdefinefloat v1 2 + 3 + 7")
    out.append("}")
    return "\n".join(out) + "\n"


def big_token():
    word = "w" * (1 << 20)
    return ("windowDef Desktop {\n\tname %s\n\ttext \"%s\"\n\tbigword %s\n\trect 0, 0, 1, 1\n}\n"
            % (word, word, word))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = os.path.join(sys.argv[1], "guis", "gen")
    os.makedirs(folder, exist_ok=True)
    files = {
        "tree_5000.gui": tree(5000),
        "tree_10000.gui": tree(10000),
        "ops_1000.gui": ops_window(1000),
        "constants.gui": constants(),
        "temporaries.gui": temporaries(),
        "ops_limit.gui": ops_limit(),
        "deep.gui": deep(),
        "deep_expr.gui": deep_expr(),
        "shared.gui": shared(),
        "big_token.gui": big_token(),
    }
    for name, text in files.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
