#!/usr/bin/env python3
"""Imported models worked out independently of the engine, from the files' bytes.

ase FILE SLOP_VERTEX SLOP_TEXCOORD SLOP_NORMAL MERGE
    The model surfaces of an ASE file (objects' own meshes only). Per object: a position (and
    a texture coordinate) welds to the first earlier kept one within the slop on every axis,
    else is kept; a corner reuses an earlier vertex of the object with the same welded
    position, texture coordinate and colour whose normal dots above 1 - SLOP_NORMAL with its
    own; file corners a, b, c are taken as a, c, b. Objects whose materials share a bitmap
    name share a surface when MERGE is 1 (without a material list, everything is one
    surface). Texture coordinates: (u, 1 - v) through the material's tiling, offset (u
    negated) and rotation. Prints per surface "surface N VERTS INDEXES", then "v x y z s t"
    per vertex and "i ..." with the indexes.
md3 FILE FRAME OLDFRAME BACKLERP
    Per surface the name as the engine keeps it ("name NAME") and per vertex "v x y z" of the
    blend old x backlerp + frame x (1 - backlerp), in single precision.
flt FILE
    "size N", the grey level of every sample ("grey ..."), and "island MINX MINY MAXX MAXY".
"""
import math
import struct
import sys

import numpy as np

f32 = np.float32


# [SECTION] ASE


def ase_tokens(text):
    return text.split()


def parse_ase(path):
    words = ase_tokens(open(path, encoding="latin-1").read())
    materials, objects = [], []
    obj = None
    in_diffuse = False
    in_animation = False
    last_face = -1
    i = 0
    while i < len(words):
        w = words[i]
        if w == "*MATERIAL" and words[i + 1] != "{":
            materials.append({"name": "", "uOffset": 0.0, "vOffset": 0.0, "uTiling": 1.0, "vTiling": 1.0,
                              "angle": 0.0})
            in_diffuse = False
        elif w in ("*MAP_DIFFUSE", "*MAP_BUMP"):
            in_diffuse = w == "*MAP_DIFFUSE"
        elif in_diffuse and w == "*BITMAP":
            path_text = words[i + 1].strip('"').replace("\\", "/")
            at = path_text.find("/base/")
            materials[-1]["name"] = path_text[at + 6:] if at >= 0 else ""
        elif in_diffuse and w.startswith("*UVW_"):
            key = {"*UVW_U_OFFSET": "uOffset", "*UVW_V_OFFSET": "vOffset", "*UVW_U_TILING": "uTiling",
                   "*UVW_V_TILING": "vTiling", "*UVW_ANGLE": "angle"}[w]
            materials[-1][key] = float(words[i + 1])
        elif w == "*GEOMOBJECT":
            obj = {"ref": 0, "verts": [], "tverts": [], "faces": [], "tfaces": [], "colours": [], "cfaces": [],
                   "normals": {}, "numtvfaces": 0}
            objects.append(obj)
            in_animation = False
        elif w == "*MESH_ANIMATION":
            in_animation = True
        elif obj is not None and w == "*MATERIAL_REF":
            obj["ref"] = int(words[i + 1])
        elif obj is not None and not in_animation:
            if w == "*MESH_VERTEX":
                obj["verts"].append(tuple(f32(float(x)) for x in words[i + 2:i + 5]))
            elif w == "*MESH_TVERT":
                u, v = float(words[i + 2]), float(words[i + 3])
                obj["tverts"].append((f32(u), f32(1.0) - f32(v)))
            elif w == "*MESH_FACE":
                a, b, c = int(words[i + 3]), int(words[i + 5]), int(words[i + 7])
                obj["faces"].append((a, c, b))
            elif w == "*MESH_NUMTVFACES":
                obj["numtvfaces"] = int(words[i + 1])
            elif w == "*MESH_TFACE":
                a, b, c = (int(x) for x in words[i + 2:i + 5])
                obj["tfaces"].append((a, c, b))
            elif w == "*MESH_VERTCOL":
                obj["colours"].append(tuple(float(x) for x in words[i + 2:i + 5]))
            elif w == "*MESH_CFACE":
                a, b, c = (int(x) for x in words[i + 2:i + 5])
                obj["cfaces"].append((a, c, b))
            elif w == "*MESH_FACENORMAL":
                last_face = int(words[i + 1])
            elif w == "*MESH_VERTEXNORMAL":
                v = int(words[i + 1])
                n = np.array([float(x) for x in words[i + 2:i + 5]], dtype=np.float32)
                n = n / np.float32(math.sqrt(float(np.dot(n, n))))
                corner = obj["faces"][last_face].index(v)
                obj["normals"][(last_face, corner)] = n
        i += 1
    return materials, objects


def weld(vectors, eps):
    kept, remap = [], []
    for j, v in enumerate(vectors):
        for k in kept:
            if all(abs(float(vectors[k][a]) - float(v[a])) <= eps for a in range(len(v))):
                remap.append(k)
                break
        else:
            kept.append(j)
            remap.append(j)
    return remap


def convert_ase(path, slop_vertex, slop_texcoord, slop_normal, merge):
    materials, objects = parse_ase(path)
    surfaces = []  # [name, verts, indexes]
    for obj in objects:
        if not materials:
            name = "_default"
        else:
            name = materials[obj["ref"]]["name"] if 0 <= obj["ref"] < len(materials) else "_default"
        target = None
        if merge or not materials:
            target = next((s for s in surfaces if s[0] == name), None)
        if target is None:
            target = [name, [], []]
            surfaces.append(target)
        vremap = weld(obj["verts"], slop_vertex)
        tremap = weld(obj["tverts"], slop_texcoord)
        use_tex = obj["numtvfaces"] == len(obj["faces"]) and obj["tverts"]
        use_normals = bool(obj["normals"])
        mat = materials[obj["ref"]] if materials and 0 <= obj["ref"] < len(materials) else None
        emitted = []  # (v, tv, colour, normal)
        indexes = []
        tv = 0
        normal = np.zeros(3, dtype=np.float32)
        for f, face in enumerate(obj["faces"]):
            for k in range(3):
                v = vremap[face[k]]
                if use_tex:
                    tv = tremap[obj["tfaces"][f][k]]
                if use_normals:
                    normal = obj["normals"][(f, k)]
                if obj["colours"]:
                    c = obj["colours"][obj["cfaces"][f][k]]
                    colour = tuple(int(float(f32(x) * f32(255.0))) & 255 for x in c) + (255,)
                else:
                    colour = (255, 255, 255, 255)
                found = None
                for n, (ev, etv, ecolour, enormal) in enumerate(emitted):
                    if ev == v and etv == tv and ecolour == colour and (
                            not use_normals or float(np.dot(enormal, normal)) > 1.0 - slop_normal):
                        found = n
                        break
                if found is None:
                    emitted.append((v, tv, colour, normal))
                    found = len(emitted) - 1
                indexes.append(found)
        base = len(target[1])
        for (v, tvn, colour, normal) in emitted:
            x, y, z = obj["verts"][v]
            s = t = 0.0
            if use_tex:
                u0, v0 = obj["tverts"][tvn]
                uo, vo, ut, vt, sn, cs = 0.0, 0.0, 1.0, 1.0, 0.0, 1.0
                if mat:
                    uo, vo, ut, vt = -mat["uOffset"], mat["vOffset"], mat["uTiling"], mat["vTiling"]
                    sn, cs = math.sin(mat["angle"]), math.cos(mat["angle"])
                u1 = float(u0) * ut + uo
                v1 = float(v0) * vt + vo
                s, t = u1 * cs + v1 * sn, -u1 * sn + v1 * cs
            target[1].append((x, y, z, s, t))
        target[2].extend(base + i for i in indexes)
    for n, (name, verts, indexes) in enumerate(surfaces):
        print("surface %d %d %d" % (n, len(verts), len(indexes)))
        for v in verts:
            print("v %.6f %.6f %.6f %.6f %.6f" % tuple(float(x) for x in v))
        print("i " + " ".join(str(i) for i in indexes))


# [SECTION] MD3


def md3(path, frame, oldframe, backlerp):
    data = open(path, "rb").read()
    num_surfaces, = struct.unpack_from("<i", data, 84)
    offset, = struct.unpack_from("<i", data, 100)
    backlerp = f32(backlerp)
    new_scale = (f32(1.0) - backlerp) * f32(1.0 / 64.0)
    old_scale = backlerp * f32(1.0 / 64.0)
    for _ in range(num_surfaces):
        name = data[offset + 4:offset + 68].split(b"\0")[0].decode().lower()
        if len(name) > 2 and name[-2] == "_":
            name = name[:-2]
        num_verts, = struct.unpack_from("<i", data, offset + 80)
        ofs_xyz, ofs_end = struct.unpack_from("<2i", data, offset + 100)
        print("name " + name)
        for v in range(num_verts):
            now = struct.unpack_from("<3h", data, offset + ofs_xyz + (frame * num_verts + v) * 8)
            old = struct.unpack_from("<3h", data, offset + ofs_xyz + (oldframe * num_verts + v) * 8)
            if backlerp == 0:
                xyz = [f32(c) * new_scale for c in now]
            else:
                xyz = [f32(o) * old_scale + f32(c) * new_scale for o, c in zip(old, now)]
            print("v %.7g %.7g %.7g" % tuple(float(c) for c in xyz))
        offset += ofs_end


# [SECTION] FLT


def flt(path):
    data = open(path, "rb").read()
    n = len(data) // 4
    samples = [f32(x) for x in struct.unpack(">%df" % n, data[:n * 4])]
    samples = [f32(0.0) if s == f32(-9999.0) else s for s in samples]
    low, high = min(samples), max(samples)
    grey = []
    for s in samples:
        grey.append(0 if high == low else int(float((s - low) / (high - low) * f32(255.0))))
    size = int(math.sqrt(n))
    print("size %d" % size)
    print("grey " + " ".join(str(g) for g in grey))
    above = [(r, c) for r in range(size) for c in range(size) if samples[r * size + c] > 1.0]
    if above:
        print("island %d %d %d %d" % (min(c for _, c in above), min(r for r, _ in above),
                                      max(c for _, c in above), max(r for r, _ in above)))


def main():
    kind = sys.argv[1]
    if kind == "ase":
        convert_ase(sys.argv[2], float(sys.argv[3]), float(sys.argv[4]), float(sys.argv[5]), sys.argv[6] == "1")
    elif kind == "md3":
        md3(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]))
    elif kind == "flt":
        flt(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
