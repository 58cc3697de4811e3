"""The navigation compiler's leak file as a new user reads it: the holed room's path
(tests/tools/aas/fixtures/hole.lin, the entity at 128 128 24 in a room 0..256 x 0..256 x 0..128
with 16-unit walls and a hole y 96..160, z 32..96 in the +x wall) read with a reader of its
own: three numbers a line, the first point on the tree bounds grown by 32, the last the
entity raised by one, and the path crossing the wall's middle plane x = 264 once, inside the
hole."""

import argparse
import os
import sys
import unittest

ARGS = None


def read_points(path):
    points = []
    with open(path, "rb") as f:
        for number, raw in enumerate(f.read().decode("ascii").splitlines(), 1):
            fields = raw.split(" ")
            if len(fields) != 3 or any("." not in v or len(v.split(".")[1]) != 6 for v in fields):
                raise ValueError("%s:%d: not three numbers with six decimals: %r" % (path, number, raw))
            points.append(tuple(float(v) for v in fields))
    return points


class AASLeakFileTest(unittest.TestCase):
    def test_the_path_leads_out_through_the_hole(self):
        points = read_points(os.path.join(ARGS.source_root, "tests", "tools", "aas", "fixtures", "hole.lin"))
        self.assertGreaterEqual(len(points), 2)
        lo, hi = (-16 - 32, -16 - 32, -16 - 32), (272 + 32, 272 + 32, 144 + 32)
        first = points[0]
        on_face = any(abs(first[a] - lo[a]) < 1e-3 or abs(first[a] - hi[a]) < 1e-3 for a in range(3))
        inside = all(lo[a] - 1e-3 <= first[a] <= hi[a] + 1e-3 for a in range(3))
        self.assertTrue(on_face and inside, first)
        self.assertEqual(points[-1], (128.0, 128.0, 25.0))
        crossings = []
        for a, b in zip(points, points[1:]):
            if (a[0] - 264) * (b[0] - 264) < 0:
                t = (264 - a[0]) / (b[0] - a[0])
                crossings.append(tuple(a[i] + t * (b[i] - a[i]) for i in range(3)))
        self.assertEqual(len(crossings), 1, points)
        _, y, z = crossings[0]
        self.assertTrue(96 < y < 160 and 32 < z < 96, crossings[0])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--source-root", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
