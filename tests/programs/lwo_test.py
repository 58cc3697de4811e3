"""LightWave objects as a new user meets them: the dedicated server prints a model of two
triangles written here with struct, touches a quad without texture coordinates, and touches
a broken file. The objects are made independently of the engine's test script."""

import os
import struct
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user


def chunk(cid, data):
    return cid + struct.pack(">I", len(data)) + data + (b"\0" if len(data) & 1 else b"")


def s0(text):
    b = text.encode() + b"\0"
    return b + (b"\0" if len(b) & 1 else b"")


def lwo2(points, polygons, surface, uvs=None):
    """An LWO2 object of one layer whose polygons all use one surface."""
    body = b"LWO2" + chunk(b"TAGS", s0(surface))
    body += chunk(b"LAYR", struct.pack(">HH3f", 0, 0, 0, 0, 0) + s0("layer"))
    body += chunk(b"PNTS", b"".join(struct.pack(">3f", *p) for p in points))
    pols = b"FACE" + b"".join(struct.pack(">H", len(p)) + b"".join(struct.pack(">H", i) for i in p) for p in polygons)
    body += chunk(b"POLS", pols)
    body += chunk(b"PTAG", b"SURF" + b"".join(struct.pack(">HH", i, 0) for i in range(len(polygons))))
    if uvs:
        body += chunk(b"VMAP", b"TXUV" + struct.pack(">H", 2) + s0("uv") +
                      b"".join(struct.pack(">H2f", i, *uv) for i, uv in enumerate(uvs)))
    body += chunk(b"SURF", s0(surface) + s0("") + b"COLR" + struct.pack(">H3fH", 14, 1, 1, 1, 0))
    return b"FORM" + struct.pack(">I", len(body)) + body


# A 64 x 32 panel in the file's x-y plane: the engine swaps the file's y and z.
TRI = lwo2([(0, 0, 0), (64, 0, 0), (64, 32, 0), (0, 32, 0)], [(0, 1, 2), (0, 2, 3)], "box",
           uvs=[(0, 0), (1, 0), (1, 1), (0, 1)])
QUAD = lwo2([(0, 0, 0), (8, 0, 0), (8, 8, 0), (0, 8, 0)], [(0, 1, 2, 3)], "box")
# A form whose points chunk claims more bytes than the file has.
BAD = b"FORM" + struct.pack(">I", 40) + b"LWO2" + b"PNTS" + struct.pack(">I", 400) + b"\0" * 12

COMMANDS = ["+printModel", "models/test/tri.lwo", "+touchModel", "models/test/quad.lwo",
            "+touchModel", "models/test/bad.lwo", "+quit"]

# In this order, each a whole line of the output.
LINES = [
    "models/test/tri.lwo",
    "bounds: (0.000000 0.000000 0.000000) to (64.000000 0.000000 32.000000)",
    " 0:     4     2 box",
    "touchModel models/test/quad.lwo",
    "WARNING: ConvertLWOToModelSurfaces: model 'models/test/quad.lwo' has bad or missing uv data",
    "WARNING: ConvertLWOToModelSurfaces: model models/test/quad.lwo has too many verts for a poly! "
    "Make sure you triplet it down",
    "touchModel models/test/bad.lwo",
    "WARNING: Couldn't load model: 'models/test/bad.lwo'",
]


class LWOProgramTest(unittest.TestCase):
    def test_objects_print_warn_and_fail_by_name(self):
        with ScratchFolder() as base, ScratchFolder() as home:
            support.make_tree(base, dict({"base/default.cfg": "// defaults\n"}, **support.built_in_files()))
            for name, data in (("tri", TRI), ("quad", QUAD), ("bad", BAD)):
                path = os.path.join(base, "base", "models", "test", name + ".lwo")
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "wb") as f:
                    f.write(data)
                os.chmod(path, 0o644)
            for folder in ("base/models", "base/models/test"):
                os.chmod(os.path.join(base, folder), 0o755)
            env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config"}
            result = run_as_user([support.ARGS.norvded, "+set", "fs_basepath", base] + COMMANDS, env=env,
                                 timeout=240)
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            lines = out.splitlines()
            at = 0
            for line in LINES:
                self.assertIn(line, lines[at:], out)
                at = lines.index(line, at) + 1
            self.assertNotIn("Couldn't load model: 'models/test/tri.lwo'", out)
            self.assertNotIn("Couldn't load model: 'models/test/quad.lwo'", out)


if __name__ == "__main__":
    support.main()
