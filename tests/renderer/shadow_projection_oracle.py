#!/usr/bin/env python3
"""Reference of the far-plane projection of shadow volumes, in double precision.

  shadow_projection_oracle.py IN OUT

Each line of IN: light(3) plane(4: a b c d, distance = normal . p + d) point(3).
Each line of OUT: where the line from the light through the point meets the plane,
  P' = (dL * P - dP * L) / (dL - dP), with dL, dP the distances of light and point.
"""

import sys


def distance(plane, p):
    return plane[0] * p[0] + plane[1] * p[1] + plane[2] * p[2] + plane[3]


def main():
    src, dst = sys.argv[1], sys.argv[2]
    with open(src) as f, open(dst, "w") as out:
        for line in f:
            v = [float(x) for x in line.split()]
            if not v:
                continue
            light, plane, point = v[0:3], v[3:7], v[7:10]
            dl, dp = distance(plane, light), distance(plane, point)
            proj = [(dl * point[k] - dp * light[k]) / (dl - dp) for k in range(3)]
            out.write(" ".join("%.9g" % x for x in proj) + "\n")


if __name__ == "__main__":
    main()
