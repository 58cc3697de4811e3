#!/usr/bin/env python3
"""Skins an ".md5mesh" file with numpy, for the skeletal model's tests.

    md5_oracle.py FILE [--bend DEGREES] [--scale S]

Prints one line "J m0 .. m11" per joint (the joint's 3 x 4 matrix, rows of rotation and
translation, as the engine's joint matrices hold them) and one line "V mesh x y z" per
vertex in file order. Without --bend the joints are the file's absolute poses; with it the
elbow (joint 1) turns by DEGREES about its own z after the file's pose, and the joints after
it follow. --scale multiplies every weight offset (the entity's skin scale).
"""

import argparse
import re

import numpy as np


def rotation(q):
    # The engine's joint matrix holds the transpose of the quaternion's standard rotation.
    x, y, z, w = q
    r = np.array([
        [1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)],
        [2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)],
        [2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)],
    ])
    return r.T


def parse(text):
    tokens = re.findall(r'"[^"]*"|[^\s()]+', text)
    pos = 0

    def take():
        nonlocal pos
        pos += 1
        return tokens[pos - 1]

    def floats(n):
        return [float(take()) for _ in range(n)]

    joints, meshes = [], []
    while pos < len(tokens):
        t = take()
        if t == "numJoints":
            pass
        if t == "joints":
            take()  # {
            while tokens[pos] != "}":
                name = take().strip('"')
                parent = int(take())
                p = np.array(floats(3))
                qv = floats(3)
                w = np.sqrt(abs(1 - sum(c * c for c in qv)))
                joints.append((name, parent, p, rotation((qv[0], qv[1], qv[2], w))))
            take()
        elif t == "mesh":
            verts, weights = [], []
            while tokens[pos] != "}":
                k = take()
                if k == "vert":
                    take()
                    floats(2)
                    verts.append((int(take()), int(take())))
                elif k == "weight":
                    take()
                    weights.append((int(take()), float(take()), np.array(floats(3))))
            take()
            meshes.append((verts, weights))
    return joints, meshes


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("file")
    ap.add_argument("--bend", type=float)
    ap.add_argument("--scale", type=float, default=1.0)
    args = ap.parse_args()
    joints, meshes = parse(open(args.file).read())

    mats = [(r, p) for (_, _, p, r) in joints]
    if args.bend is not None:
        # Relative poses, the elbow turned in its own frame, composed down the hierarchy.
        rel = []
        for i, (_, parent, p, r) in enumerate(joints):
            if parent < 0:
                rel.append((r, p))
            else:
                pr, pp = joints[parent][3], joints[parent][2]
                rel.append((pr.T @ r, pr.T @ (p - pp)))
        a = np.radians(args.bend)
        turn = np.array([[np.cos(a), -np.sin(a), 0], [np.sin(a), np.cos(a), 0], [0, 0, 1]])
        rel[1] = (rel[1][0] @ turn, rel[1][1])
        mats = []
        for i, (_, parent, _, _) in enumerate(joints):
            r, p = rel[i]
            if parent >= 0:
                pr, pp = mats[parent]
                r, p = pr @ r, pr @ p + pp
            mats.append((r, p))

    for r, p in mats:
        m = np.hstack([r, p.reshape(3, 1)])
        print("J " + " ".join("%.9g" % v for v in m.flatten()))
    for n, (verts, weights) in enumerate(meshes):
        for first, count in verts:
            out = np.zeros(3)
            for joint, value, offset in weights[first:first + count]:
                r, p = mats[joint]
                out += value * (r @ (offset * args.scale) + p)
            print("V %d %.9g %.9g %.9g" % (n, out[0], out[1], out[2]))


if __name__ == "__main__":
    main()
