#!/usr/bin/env python3
"""Writes the imported-model fixtures below BASEDIR, by hand and by struct.pack.

  models/test/crate.ase   two objects, two materials with diffuse maps and texture
                          transforms, normals, colour faces, an animation block and a light
                          object (which the reader does not know)
  models/test/quad.ase    one object of 4 vertices and 2 faces, no material list
  models/test/hf.flt      a 6 x 6 height field with a 4 x 4 island and a -9999 sample
  models/test/walker.md3  two surfaces ("body", "head_1"), three frames, one material
  models/test/old.md3     version 14
  models/test/empty.md3   no frames

--bad KIND writes models/test/bad.<ext> instead, broken the way KIND names (see BAD).
usage: make-test-models.py BASEDIR [--bad KIND]
"""
import argparse
import os
import struct

# [SECTION] ASE


def ase_header():
    return '*3DSMAX_ASCIIEXPORT\t200\n*COMMENT "made by make-test-models.py"\n*SCENE {\n\t*SCENE_FILENAME "crate.max"\n}\n'


def ase_material_list(materials):
    out = ['*MATERIAL_LIST {\n', '\t*MATERIAL_COUNT %d\n' % len(materials)]
    for i, m in enumerate(materials):
        out.append('\t*MATERIAL %d {\n\t\t*MATERIAL_NAME "m%d"\n' % (i, i))
        out.append('\t\t*MAP_BUMP {\n\t\t\t*BITMAP "C:\\\\other\\\\bump.tga"\n\t\t}\n')
        out.append('\t\t*MAP_DIFFUSE {\n\t\t\t*MAP_NAME "d%d"\n\t\t\t*BITMAP "%s"\n' % (i, m["bitmap"]))
        for key in ("UVW_U_OFFSET", "UVW_V_OFFSET", "UVW_U_TILING", "UVW_V_TILING", "UVW_ANGLE"):
            out.append('\t\t\t*%s %.4f\n' % (key, m[key]))
        out.append('\t\t}\n\t}\n')
    out.append('}\n')
    return ''.join(out)


def ase_mesh(mesh, indent='\t'):
    """mesh: dict of verts, tverts (or None), faces [(a, b, c)], tfaces, colours, cfaces,
    normals [(face normal, [(v, normal)] * 3)] (or None)."""
    i = indent
    out = [i + '*MESH {\n', i + '\t*TIMEVALUE %d\n' % mesh.get("time", 0)]
    out.append(i + '\t*MESH_NUMVERTEX %d\n' % len(mesh["verts"]))
    out.append(i + '\t*MESH_NUMFACES %d\n' % len(mesh["faces"]))
    out.append(i + '\t*MESH_VERTEX_LIST {\n')
    for n, v in enumerate(mesh["verts"]):
        out.append(i + '\t\t*MESH_VERTEX %5d\t%.6f\t%.6f\t%.6f\n' % ((n,) + tuple(v)))
    out.append(i + '\t}\n' + i + '\t*MESH_FACE_LIST {\n')
    for n, (a, b, c) in enumerate(mesh["faces"]):
        out.append(i + '\t\t*MESH_FACE %5d:    A: %5d B: %5d C: %5d AB:    1 BC:    1 CA:    0\t'
                   '*MESH_SMOOTHING 1 \t*MESH_MTLID 0\n' % (n, a, b, c))
    out.append(i + '\t}\n')
    if mesh.get("tverts") is not None:
        out.append(i + '\t*MESH_NUMTVERTEX %d\n' % len(mesh["tverts"]))
        out.append(i + '\t*MESH_TVERTLIST {\n')
        for n, (u, v) in enumerate(mesh["tverts"]):
            out.append(i + '\t\t*MESH_TVERT %d\t%.6f\t%.6f\t0.0000\n' % (n, u, v))
        out.append(i + '\t}\n')
        out.append(i + '\t*MESH_NUMTVFACES %d\n' % len(mesh["tfaces"]))
        out.append(i + '\t*MESH_TFACELIST {\n')
        for n, (a, b, c) in enumerate(mesh["tfaces"]):
            out.append(i + '\t\t*MESH_TFACE %d\t%d\t%d\t%d\n' % (n, a, b, c))
        out.append(i + '\t}\n')
    if mesh.get("colours") is not None:
        out.append(i + '\t*MESH_NUMCVERTEX %d\n' % len(mesh["colours"]))
        out.append(i + '\t*MESH_CVERTLIST {\n')
        for n, (r, g, b) in enumerate(mesh["colours"]):
            out.append(i + '\t\t*MESH_VERTCOL %d\t%.4f\t%.4f\t%.4f\n' % (n, r, g, b))
        out.append(i + '\t}\n')
        out.append(i + '\t*MESH_NUMCVFACES %d\n' % len(mesh["cfaces"]))
        out.append(i + '\t*MESH_CFACELIST {\n')
        for n, (a, b, c) in enumerate(mesh["cfaces"]):
            out.append(i + '\t\t*MESH_CFACE %d\t%d\t%d\t%d\n' % (n, a, b, c))
        out.append(i + '\t}\n')
    if mesh.get("normals") is not None:
        out.append(i + '\t*MESH_NORMALS {\n')
        for n, (fn, corners) in enumerate(mesh["normals"]):
            out.append(i + '\t\t*MESH_FACENORMAL %d\t%.6f\t%.6f\t%.6f\n' % ((n,) + tuple(fn)))
            for v, vn in corners:
                out.append(i + '\t\t\t*MESH_VERTEXNORMAL %d\t%.6f\t%.6f\t%.6f\n' % ((v,) + tuple(vn)))
        out.append(i + '\t}\n')
    out.append(i + '}\n')
    return ''.join(out)


def ase_object(name, mesh, material_ref=None, frames=()):
    out = ['*GEOMOBJECT {\n', '\t*NODE_NAME "%s"\n' % name,
           '\t*NODE_TM {\n\t\t*NODE_NAME "%s"\n\t\t*TM_ROW0 1.0000\t0.0000\t0.0000\n'
           '\t\t*TM_ROW1 0.0000\t1.0000\t0.0000\n\t\t*TM_ROW2 0.0000\t0.0000\t1.0000\n'
           '\t\t*TM_ROW3 0.0000\t0.0000\t0.0000\n\t}\n' % name]
    out.append(ase_mesh(mesh))
    out.append('\t*PROP_MOTIONBLUR 0\n\t*PROP_CASTSHADOW 1\n\t*PROP_RECVSHADOW 1\n')
    if frames:
        out.append('\t*MESH_ANIMATION {\n')
        for f in frames:
            out.append(ase_mesh(f, '\t\t'))
        out.append('\t}\n')
    if material_ref is not None:
        out.append('\t*MATERIAL_REF %d\n' % material_ref)
    out.append('}\n')
    return ''.join(out)


def grid_mesh(columns, rows, jitter, colours=False, z=0.0):
    """A flat grid of quads; every triangle has corners of its own, moved by up to jitter, so
    that only welding brings them together. Texture coordinates follow the positions."""
    verts, tverts, faces, normals = [], [], [], []
    colour_list, cfaces = [], []
    count = 0

    def corner(x, y):
        nonlocal count
        d = jitter * ((count * 7) % 5 - 2) / 2.0
        count += 1
        verts.append((x * 8.0 + d, y * 8.0 - d, z))
        tverts.append((x / float(columns), y / float(rows)))
        return len(verts) - 1

    for y in range(rows):
        for x in range(columns):
            for tri in (((x, y), (x + 1, y), (x + 1, y + 1)), ((x, y), (x + 1, y + 1), (x, y + 1))):
                idx = [corner(px, py) for px, py in tri]
                faces.append(tuple(idx))
                normals.append(((0.0, 0.0, 1.0), [(v, (0.0, 0.0, 1.0)) for v in idx]))
                if colours:
                    base = len(colour_list)
                    colour_list.extend([(1.0, 0.5, 0.0), (1.0, 0.5, 0.0), (0.25, 1.0, 0.5)])
                    cfaces.append((base, base + 1, base + 2))
    mesh = {"verts": verts, "tverts": tverts, "faces": faces, "tfaces": list(faces), "normals": normals}
    if colours:
        mesh["colours"] = colour_list
        mesh["cfaces"] = cfaces
    return mesh


def crate_ase():
    materials = [
        {"bitmap": "C:\\game\\base\\textures\\crate.tga", "UVW_U_OFFSET": 0.25, "UVW_V_OFFSET": -0.5,
         "UVW_U_TILING": 2.0, "UVW_V_TILING": 3.0, "UVW_ANGLE": 0.5},
        {"bitmap": "/data/base/textures/lid.tga", "UVW_U_OFFSET": 0.0, "UVW_V_OFFSET": 0.0,
         "UVW_U_TILING": 1.0, "UVW_V_TILING": 1.0, "UVW_ANGLE": 0.0},
    ]
    side = grid_mesh(3, 2, 0.002)
    lid = grid_mesh(2, 2, 0.0, colours=True, z=16.0)
    frame = {"time": 160, "verts": [(0.0, 0.0, 0.0), (1.0, 0.0, 0.0), (0.0, 1.0, 0.0)], "faces": [(0, 1, 2)]}
    return (ase_header() + ase_material_list(materials) + ase_object("side", side, 0, [frame]) +
            '*LIGHTOBJECT {\n\t*NODE_NAME "lamp"\n\t*LIGHT_TYPE Omni\n}\n' + ase_object("lid", lid, 1))


def quad_ase():
    mesh = {"verts": [(0.0, 0.0, 0.0), (32.0, 0.0, 0.0), (32.0, 16.0, 0.0), (0.0, 16.0, 4.0)],
            "faces": [(0, 1, 2), (0, 2, 3)]}
    return ase_header() + ase_object("quad", mesh) + '*LIGHTOBJECT {\n\t*NODE_NAME "lamp"\n}\n'


# [SECTION] FLT


def hf_samples():
    size = 6
    samples = [0.0] * (size * size)
    for row in range(1, 5):
        for column in range(1, 5):
            samples[row * size + column] = 2.0 + row * 3.0 + column * 0.5
    samples[0] = -9999.0
    samples[size - 1] = -3.0
    return samples


def flt(samples):
    return struct.pack('>%df' % len(samples), *samples)


# [SECTION] MD3


def md3_surface(name, shaders, frames, tris, st):
    """frames: per frame a list of (x, y, z) in file units (short values)."""
    num_verts = len(st)
    body = b''
    ofs_shaders = 108
    shader_bytes = b''.join(struct.pack('<64si', s.encode(), 0) for s in shaders)
    ofs_tris = ofs_shaders + len(shader_bytes)
    tri_bytes = b''.join(struct.pack('<3i', *t) for t in tris)
    ofs_st = ofs_tris + len(tri_bytes)
    st_bytes = b''.join(struct.pack('<2f', *c) for c in st)
    ofs_xyz = ofs_st + len(st_bytes)
    xyz_bytes = b''.join(struct.pack('<4h', x, y, z, 0) for f in frames for (x, y, z) in f)
    ofs_end = ofs_xyz + len(xyz_bytes)
    body = shader_bytes + tri_bytes + st_bytes + xyz_bytes
    header = struct.pack('<i64siiiiiiiiii', 0x33504449, name.encode(), 0, len(frames), len(shaders), num_verts,
                         len(tris), ofs_tris, ofs_shaders, ofs_st, ofs_xyz, ofs_end)
    return header + body


def md3(surfaces, num_frames, version=15, frame_bounds=None):
    frames = b''
    for f in range(num_frames):
        lo, hi = frame_bounds[f] if frame_bounds else ((-1.0, -1.0, -1.0), (1.0, 1.0, 1.0))
        frames += struct.pack('<3f3f3ff16s', *lo, *hi, 0.0, 0.0, 0.0, 1.0, ('f%d' % f).encode())
    ofs_frames = 108
    ofs_surfaces = ofs_frames + len(frames)
    data = b''.join(surfaces)
    ofs_end = ofs_surfaces + len(data)
    header = struct.pack('<ii64siiiiiiiii', 0x33504449, version, b'walker', 0, num_frames, 0, len(surfaces), 0,
                         ofs_frames, ofs_surfaces, ofs_surfaces, ofs_end)
    return header + frames + data


def walker_frames(num_verts, frames, seed):
    return [[((v * 37 + f * 64 + seed) % 900 - 450, (v * 11 - f * 128) % 700 - 350, v * 16 + f * 8)
             for v in range(num_verts)] for f in range(frames)]


def walker_md3():
    body_tris = [(0, 1, 2), (0, 2, 3), (0, 3, 1), (1, 3, 2)]
    head_tris = [(0, 1, 2)]
    body = md3_surface("Body", ["models/test/walker"], walker_frames(4, 3, 5), body_tris,
                       [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)])
    head = md3_surface("HEAD_1", ["models/test/walker"], walker_frames(3, 3, 9), head_tris,
                       [(0.5, 0.0), (1.0, 0.5), (0.0, 0.5)])
    bounds = [((-8.0 - f, -7.0, 0.0), (8.0 + f, 7.0, 50.0 + f)) for f in range(3)]
    return md3([body, head], 3, frame_bounds=bounds)


# [SECTION] Broken variants


def bad_ase(kind):
    text = quad_ase()
    if kind == "ase-negative-count":
        return text.replace("*MESH_NUMVERTEX 4", "*MESH_NUMVERTEX -4")
    if kind == "ase-recount":
        return text.replace("\t\t*MESH_FACE_LIST", "\t\t*MESH_NUMVERTEX 9\n\t\t*MESH_FACE_LIST").replace(
            "*MESH_NUMFACES 2\n", "*MESH_NUMFACES 2\n\t*MESH_VERTEX_LIST {\n\t}\n")
    if kind == "ase-face-index":
        return text.replace("A:     0 B:     2 C:     3", "A:     0 B:     2 C:    99")
    if kind == "ase-extra-face":
        return text.replace("*MESH_NUMFACES 2", "*MESH_NUMFACES 1")
    if kind == "ase-brace":
        return text + "}\n"
    if kind == "ase-long-token":
        return text.replace('"quad"', '"' + "q" * 3000 + '"')
    raise SystemExit("unknown kind " + kind)


def bad_md3(kind):
    data = bytearray(walker_md3())
    surfaces = struct.unpack_from('<i', data, 100)[0]
    if kind == "md3-offset":
        struct.pack_into('<i', data, 104, len(data) + 400)
    elif kind == "md3-surface-offset":
        struct.pack_into('<i', data, surfaces + 96, 1 << 20)  # ofsSt of the first surface
    elif kind == "md3-index":
        ofs_tris = struct.unpack_from('<i', data, surfaces + 88)[0]
        struct.pack_into('<i', data, surfaces + ofs_tris, 4)
    elif kind == "md3-verts":
        struct.pack_into('<i', data, surfaces + 80, 1001)
    elif kind == "md3-frames":
        struct.pack_into('<i', data, surfaces + 72, 1)  # the surface has fewer frames than the model
    elif kind == "md3-truncated":
        del data[len(data) - 30:]
    else:
        raise SystemExit("unknown kind " + kind)
    return bytes(data)


def bad_flt(kind):
    if kind == "flt-odd-length":
        return flt(hf_samples()) + b'\x01\x02\x03'
    if kind == "flt-flat":
        return flt([5.0] * 9)
    if kind == "flt-no-island":
        return flt([0.5] * 16)
    if kind == "flt-one-column":
        return flt([0.0, 3.0, 0.0, 0.0, 4.0, 0.0, 0.0, 5.0, 0.0])
    raise SystemExit("unknown kind " + kind)


BAD = {"ase": bad_ase, "md3": bad_md3, "flt": bad_flt}


def write(base, relative, data):
    path = os.path.join(base, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data.encode() if isinstance(data, str) else data)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("basedir")
    parser.add_argument("--bad", metavar="KIND")
    args = parser.parse_args()
    if args.bad:
        ext = args.bad.split("-")[0]
        if ext not in BAD:
            raise SystemExit("unknown kind " + args.bad)
        write(args.basedir, "models/test/bad." + ext, BAD[ext](args.bad))
        return
    write(args.basedir, "models/test/crate.ase", crate_ase())
    write(args.basedir, "models/test/quad.ase", quad_ase())
    write(args.basedir, "models/test/hf.flt", flt(hf_samples()))
    write(args.basedir, "models/test/walker.md3", walker_md3())
    write(args.basedir, "models/test/old.md3", md3([], 1, version=14))
    write(args.basedir, "models/test/empty.md3", md3([], 0) + b'\0' * 8)


if __name__ == "__main__":
    main()
