#!/usr/bin/env python3
"""Writes the test skeletal mesh BASEDIR/models/test/arm.md5mesh: three joints (shoulder,
elbow, wrist) of a bent arm, and two meshes (upper and lower arm, square tubes) whose
vertices have one to three weights. The file's poses are absolute; each weight's offset is
the vertex in its joint's frame, so the bind pose skins back to the tubes.

With --bad KIND it writes BASEDIR/models/test/bad_KIND.md5mesh instead, broken one way:
  version      the version is 11
  parent       the last joint's parent is joint count - 1
  forward      the elbow's parent is the wrist, which comes after it
  zeroweights  a vertex has no weights
  weightrange  a vertex uses weights past the weight count
  jointindex   a weight names a joint that does not exist
"""

import argparse
import math
import os

KINDS = ("version", "parent", "forward", "zeroweights", "weightrange", "jointindex")


def quat_about_z(degrees):
    h = math.radians(degrees) / 2.0
    return (0.0, 0.0, math.sin(h), math.cos(h))


def quat_to_rows(q):
    # The frame's rotation, turning joint-frame offsets into model space (column vectors).
    x, y, z, w = q
    return [
        [1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)],
        [2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)],
        [2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)],
    ]


def to_joint_frame(rows, origin, point):
    d = [point[i] - origin[i] for i in range(3)]
    return [sum(rows[r][c] * d[r] for r in range(3)) for c in range(3)]


# name, parent, position, rotation about z (degrees); a small tilt about x on the wrist keeps
# every quaternion component in use.
JOINTS = [
    ("shoulder", -1, (0.0, 0.0, 0.0), 0.0),
    ("elbow", 0, (10.0, 0.0, 0.0), 40.0),
    ("wrist", 1, (10.0 + 10.0 * math.cos(math.radians(40)), 10.0 * math.sin(math.radians(40)), 0.0), 70.0),
]


def joint_quats():
    quats = []
    for name, _, _, deg in JOINTS:
        q = list(quat_about_z(deg))
        if name == "wrist":
            # Then a turn of 20 degrees about the arm's own x: composed by hand.
            a = math.radians(20) / 2.0
            qx = (math.sin(a), 0.0, 0.0, math.cos(a))
            x1, y1, z1, w1 = q
            x2, y2, z2, w2 = qx
            q = [w1 * x2 + x1 * w2 + y1 * z2 - z1 * y2,
                 w1 * y2 - x1 * z2 + y1 * w2 + z1 * x2,
                 w1 * z2 + x1 * y2 - y1 * x2 + z1 * w2,
                 w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2]
        if q[3] < 0:
            q = [-c for c in q]
        quats.append(tuple(q))
    return quats


def tube(start, direction, length, rings, half):
    """Square rings along a direction in the xy plane; returns vertices and triangles."""
    dx, dy = direction
    side = (-dy, dx)
    verts = []
    corners = [(1, 1), (-1, 1), (-1, -1), (1, -1)]
    for r in range(rings):
        f = length * r / (rings - 1)
        for a, b in corners:
            verts.append((start[0] + dx * f + side[0] * a * half, start[1] + dy * f + side[1] * a * half, b * half))
    tris = []
    for r in range(rings - 1):
        for k in range(4):
            a0 = r * 4 + k
            a1 = r * 4 + (k + 1) % 4
            b0 = a0 + 4
            b1 = a1 + 4
            tris.append((a0, b0, a1))
            tris.append((a1, b0, b1))
    return verts, tris


def meshes():
    elbow = JOINTS[1][2]
    upper_v, upper_t = tube((0.0, 0.0), (1.0, 0.0), 10.0, 3, 1.5)
    c, s = math.cos(math.radians(40)), math.sin(math.radians(40))
    lower_v, lower_t = tube(elbow[:2], (c, s), 10.0, 3, 1.0)
    # weights per ring: (joint, value) lists, up to three a vertex
    upper_w = [[(0, 1.0)], [(0, 0.5), (1, 0.5)], [(0, 0.2), (1, 0.5), (2, 0.3)]]
    lower_w = [[(1, 1.0)], [(1, 0.3), (2, 0.7)], [(2, 0.6), (1, 0.25), (0, 0.15)]]
    return [("upper", "models/test/arm_upper", upper_v, upper_t, upper_w),
            ("lower", "models/test/arm_lower", lower_v, lower_t, lower_w)]


def write(path, bad):
    quats = joint_quats()
    rows = [quat_to_rows(q) for q in quats]
    lines = ["MD5Version %d" % (11 if bad == "version" else 10),
             'commandline "make-test-md5.py"', "",
             "numJoints %d" % len(JOINTS), "numMeshes 2", "", "joints {"]
    for j, (name, parent, pos, _) in enumerate(JOINTS):
        if bad == "parent" and j == len(JOINTS) - 1:
            parent = len(JOINTS) - 1
        if bad == "forward" and name == "elbow":
            parent = 2
        # The engine's joint matrices hold the transpose of a quaternion's rotation: the file
        # carries the conjugate of the frame's turn.
        q = [-c for c in quats[j][:3]]
        lines.append('\t"%s"\t%d ( %.10f %.10f %.10f ) ( %.10f %.10f %.10f )' %
                     (name, parent, pos[0], pos[1], pos[2], q[0], q[1], q[2]))
    lines.append("}")
    for m, (name, shader, verts, tris, ring_w) in enumerate(meshes()):
        lines += ["", "mesh {", '\tname "%s"' % name, '\tshader "%s"' % shader, "",
                  "\tnumverts %d" % len(verts)]
        weights = []
        for i, v in enumerate(verts):
            ws = ring_w[i // 4]
            first = len(weights)
            count = len(ws)
            if bad == "zeroweights" and m == 1 and i == 5:
                count = 0
            for joint, value in ws:
                weights.append((joint, value, to_joint_frame(rows[joint], JOINTS[joint][2], v)))
            if bad == "weightrange" and m == 1 and i == len(verts) - 1:
                first += 2
            lines.append("\tvert %d ( %.6f %.6f ) %d %d" % (i, (i % 4) / 3.0, (i // 4) / 2.0, first, count))
        lines += ["", "\tnumtris %d" % len(tris)]
        for i, t in enumerate(tris):
            lines.append("\ttri %d %d %d %d" % (i, t[0], t[1], t[2]))
        lines += ["", "\tnumweights %d" % len(weights)]
        for i, (joint, value, off) in enumerate(weights):
            if bad == "jointindex" and m == 0 and i == 2:
                joint = len(JOINTS)
            lines.append("\tweight %d %d %.6f ( %.10f %.10f %.10f )" % (i, joint, value, off[0], off[1], off[2]))
        lines.append("}")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("basedir")
    parser.add_argument("--bad", choices=KINDS)
    args = parser.parse_args()
    name = "bad_%s.md5mesh" % args.bad if args.bad else "arm.md5mesh"
    write(os.path.join(args.basedir, "models", "test", name), args.bad)


if __name__ == "__main__":
    main()
