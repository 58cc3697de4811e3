"""The bump-map baker as a new user meets it: the client (under a private Xvfb) runs
"renderbump" on a quad whose material asks for a 64 x 64 local map from a sine-displaced
grid, both written here as ASE text, and goes on to quit. The map it writes holds, texel by
texel, the grid's analytic normal in the quad's tangent space. The dedicated server has no
such command."""

import math
import os
import shutil
import struct
import subprocess
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user, user_command

SIZE = 64
AMPLITUDE, WAVE_X, WAVE_Y = 1.5, 2 * math.pi / 32, 2 * math.pi / 64


def height(x, y):
    return AMPLITUDE * math.sin(WAVE_X * x) * math.cos(WAVE_Y * y)


def normal(x, y):
    dx = AMPLITUDE * WAVE_X * math.cos(WAVE_X * x) * math.cos(WAVE_Y * y)
    dy = -AMPLITUDE * WAVE_Y * math.sin(WAVE_X * x) * math.sin(WAVE_Y * y)
    n = (-dx, -dy, 1.0)
    length = math.sqrt(sum(c * c for c in n))
    return tuple(c / length for c in n)


def ase(material, tris):
    """One object of triangles ((corner, st, normal) x 3), counter-clockwise seen from the
    side they face."""
    out = ['*3DSMAX_ASCIIEXPORT\t200\n*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n\t*MATERIAL 0 {\n',
           '\t\t*MATERIAL_NAME "m"\n\t\t*MAP_DIFFUSE {\n\t\t\t*BITMAP "C:\\game\\base\\%s.tga"\n\t\t}\n\t}\n}\n' % material,
           '*GEOMOBJECT {\n\t*NODE_NAME "o"\n\t*NODE_TM {\n\t\t*TM_ROW0 1 0 0\n\t\t*TM_ROW1 0 1 0\n',
           '\t\t*TM_ROW2 0 0 1\n\t\t*TM_ROW3 0 0 0\n\t}\n\t*MESH {\n',
           '\t\t*MESH_NUMVERTEX %d\n\t\t*MESH_NUMFACES %d\n\t\t*MESH_VERTEX_LIST {\n' % (len(tris) * 3, len(tris))]
    for t, tri in enumerate(tris):
        for k, (p, _, _) in enumerate(tri):
            out.append('\t\t\t*MESH_VERTEX %d %f %f %f\n' % ((t * 3 + k,) + tuple(p)))
    out.append('\t\t}\n\t\t*MESH_FACE_LIST {\n')
    for t in range(len(tris)):
        out.append('\t\t\t*MESH_FACE %d: A: %d B: %d C: %d AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING 1 *MESH_MTLID 0\n'
                   % (t, t * 3, t * 3 + 1, t * 3 + 2))
    out.append('\t\t}\n\t\t*MESH_NUMTVERTEX %d\n\t\t*MESH_TVERTLIST {\n' % (len(tris) * 3))
    for t, tri in enumerate(tris):
        for k, (_, st, _) in enumerate(tri):
            out.append('\t\t\t*MESH_TVERT %d %f %f 0\n' % ((t * 3 + k,) + tuple(st)))
    out.append('\t\t}\n\t\t*MESH_NUMTVFACES %d\n\t\t*MESH_TFACELIST {\n' % len(tris))
    for t in range(len(tris)):
        out.append('\t\t\t*MESH_TFACE %d %d %d %d\n' % (t, t * 3, t * 3 + 1, t * 3 + 2))
    out.append('\t\t}\n\t\t*MESH_NORMALS {\n')
    for t, tri in enumerate(tris):
        out.append('\t\t\t*MESH_FACENORMAL %d 0 0 1\n' % t)
        for k, (_, _, n) in enumerate(tri):
            out.append('\t\t\t\t*MESH_VERTEXNORMAL %d %f %f %f\n' % ((t * 3 + k,) + tuple(n)))
    out.append('\t\t}\n\t}\n\t*MATERIAL_REF 0\n}\n')
    return ''.join(out)


def grid(x0, y0, x1, y1, steps, z, n, st):
    tris = []
    step_x, step_y = (x1 - x0) / steps, (y1 - y0) / steps
    for j in range(steps):
        for i in range(steps):
            c = [(x0 + (i + a) * step_x, y0 + (j + b) * step_y) for a, b in ((0, 0), (1, 0), (1, 1), (0, 1))]
            corner = [((x, y, z(x, y)), st(x, y), n(x, y)) for x, y in c]
            tris.append((corner[0], corner[1], corner[2]))
            tris.append((corner[0], corner[2], corner[3]))
    return tris


def make_base(folder):
    base = os.path.join(folder, "base")
    shutil.copytree(os.path.join(os.path.dirname(os.path.abspath(support.ARGS.norv)), "base"), base)
    os.makedirs(os.path.join(base, "models"), exist_ok=True)
    os.makedirs(os.path.join(base, "materials"), exist_ok=True)
    with open(os.path.join(base, "materials", "bumptest.mtr"), "w") as f:
        f.write("low\n{\n\trenderbump -size 64 64 low_local models/high.ase\n\t{ map _white }\n}\n")
    flat = (lambda x, y: 0.0, lambda x, y: (0.0, 0.0, 1.0))
    with open(os.path.join(base, "models", "low.ase"), "w") as f:
        f.write(ase("low", grid(0, 0, SIZE, SIZE, 1, flat[0], flat[1], lambda x, y: (x / SIZE, y / SIZE))))
    # Past the quad's edges too: texels near them trace from just outside.
    with open(os.path.join(base, "models", "high.ase"), "w") as f:
        f.write(ase("high", grid(-8, -8, SIZE + 8, SIZE + 8, 80, height, normal, lambda x, y: (0.0, 0.0))))
    for root, dirs, files in os.walk(folder):
        for entry in dirs + files:
            os.chmod(os.path.join(root, entry), 0o777)
    return base


def read_tga(path):
    with open(path, "rb") as f:
        data = f.read()
    width, height = struct.unpack_from("<HH", data, 12)
    return width, height, data[16], data[17], data[18:]


class RenderBumpTest(unittest.TestCase):
    def test_the_client_bakes_the_grid_normals_into_the_local_map(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        with ScratchFolder() as folder:
            base_path = os.path.join(folder, "B")
            save = os.path.join(folder, "S")
            os.makedirs(save)
            os.chmod(save, 0o777)
            os.makedirs(base_path)
            make_base(base_path)
            env = {"XDG_DATA_HOME": save + "/data", "XDG_CONFIG_HOME": save + "/config",
                   "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
            cmd = [support.ARGS.with_xvfb] + user_command(
                [support.ARGS.norv, "+set", "fs_basepath", base_path, "+set", "fs_savepath", save,
                 "+renderbump", "models/low.ase", "+quit"], env=env, window=True)
            result = subprocess.run(cmd, capture_output=True, text=True, timeout=280)
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            self.assertIn("----- Renderbump models/low.ase -----\n", out)
            self.assertIn("writing low_local.tga (64,64)\n", out)
            self.assertIn("---------- RenderBump Completed ----------\n", out)

            width, height, bits, descriptor, pixels = read_tga(os.path.join(save, "base", "low_local.tga"))
            self.assertEqual((width, height, bits, descriptor), (SIZE, SIZE, 32, 0x20))
            if shutil.which("identify"):
                ident = subprocess.run(["identify", "-format", "%w %h", os.path.join(save, "base", "low_local.tga")],
                                       capture_output=True, text=True)
                self.assertEqual(ident.stdout.strip(), "64 64")
            # The quad's texture runs s along +x and its rows down from y = 64 (the reader
            # turns v over), so its tangents are +x, -y and its normal +z. The image was
            # worked at twice the size and halved: texel (i, j) averages four samples.
            close, total = 0, 0
            for j in range(SIZE):
                for i in range(SIZE):
                    b, g, r, a = pixels[(j * SIZE + i) * 4:(j * SIZE + i) * 4 + 4]
                    # Every texel was reached by at least one of its four samples.
                    self.assertGreater(a, 0, "texel %d,%d" % (i, j))
                    got = [(c - 128) / 127.0 for c in (r, g, b)]
                    length = math.sqrt(sum(c * c for c in got)) or 1.0
                    got = [c / length for c in got]
                    nx, ny, nz = normal(i + 0.5, SIZE - (j + 0.5))
                    want = (nx, -ny, nz)
                    dot = max(-1.0, min(1.0, sum(p * q for p, q in zip(got, want))))
                    close += math.degrees(math.acos(dot)) <= 10.0
                    total += 1
            self.assertGreaterEqual(close, 0.95 * total, "%d of %d texels within 10 degrees" % (close, total))

    def test_the_dedicated_server_has_no_renderbump_command(self):
        with ScratchFolder() as save:
            result = run_as_user([support.ARGS.norvded, "+set", "fs_savepath", save, "+renderbump", "models/low.ase",
                                  "+quit"], env={"ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"})
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn("Unknown command 'renderbump'", result.stdout + result.stderr)


if __name__ == "__main__":
    support.main()
