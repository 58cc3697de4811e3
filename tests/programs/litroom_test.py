"""The lit rooms of tests/renderer/make_lit_rooms.py through the scene driver, under Xvfb, as a
new user would start it: room A under a point light with the pillar's shadow, room B under a
projected light on a tilted normal map.

The lights' materials have a constant white falloff image and a constant projection image, so
a light's colour is the same everywhere inside it and the reference below is exact: a ray per
pixel, and for what it meets of room A diffuse x light colour x r_lightScale x max(N.L, 0),
0 where the pillar hides the light."""

import atexit
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import programs_support as support
from programs_support import ScratchFolder, user_command

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "renderer"))
import make_lit_rooms as rooms  # noqa: E402
from map_rooms_test import WIDTH, HEIGHT, SHOT_SETTINGS, read_tga, save_folder  # noqa: E402

LIGHT_SCALE = 2.0
# room A's point light: its volume holds the whole room and reaches 2 units past the door wall
LIGHT_A = ((128, 40, 64), (130, 220, 66))
# room B's projected light, straight down; its frustum ends below the floor
LIGHT_B = ((384, 128, 120), (0, 0, -125), (120, 0, 0), (0, 120, 0))
VIEW_A = ((10, 128, 110), 0, 90)
VIEW_B = ((270, 128, 110), 0, 90)

# the shots outlive their scratch folders for ImageMagick's comparisons
KEPT = tempfile.mkdtemp(prefix="litroom-")
atexit.register(shutil.rmtree, KEPT, True)


def scene_text(view, extra=""):
    (ax, ay, az), (rx, ry, rz) = LIGHT_A
    (bx, by, bz), target, right, up = LIGHT_B
    (vx, vy, vz), yaw, fov = view
    return ("map maps/litrooms\n"
            "light point %g %g %g %g %g %g %s\n" % (ax, ay, az, rx, ry, rz, rooms.LIGHT_A["material"]) +
            "light projected %g %g %g %s %s %s %s\n" % ((bx, by, bz, " ".join(map(str, target)), " ".join(map(str, right)),
                                                         " ".join(map(str, up)), rooms.LIGHT_B["material"])) +
            "view %g %g %g %g 0 %g\n" % (vx, vy, vz, yaw, fov) + extra + "shot shots/lit.tga\n")


def shoot(view, settings=(), extra=""):
    """The shot's rows and the program's output."""
    with ScratchFolder() as home:
        scene = os.path.join(home, "lit.scene")
        with open(scene, "w") as f:
            f.write(scene_text(view, extra))
        os.chmod(scene, 0o644)
        save, base, env = save_folder(home, rooms.write)
        cmd = [support.ARGS.with_xvfb] + user_command(
            [support.ARGS.child, scene, "+set", "fs_savepath", save] + list(SHOT_SETTINGS) + list(settings), env=env)
        result = subprocess.run(cmd, capture_output=True, text=True, timeout=200)
        assert result.returncode == 0, result.stdout[-3000:] + result.stderr[-3000:]
        path = os.path.join(base, "shots", "lit.tga")
        rows = read_tga(path)
        kept = os.path.join(KEPT, "%d.tga" % len(os.listdir(KEPT)))
        shutil.copy(path, kept)
    return rows, result.stdout, kept


# [SECTION] The reference: a ray per pixel through the rooms


def sub(a, b):
    return tuple(a[i] - b[i] for i in range(3))


def dot(a, b):
    return sum(a[i] * b[i] for i in range(3))


def unit(a):
    length = math.sqrt(dot(a, a))
    return tuple(c / length for c in a)


def ray(view, px, py):
    origin, yaw, fov = view
    y = math.radians(yaw)
    forward, left, up = (math.cos(y), math.sin(y), 0.0), (-math.sin(y), math.cos(y), 0.0), (0.0, 0.0, 1.0)
    tan_x = math.tan(math.radians(fov) / 2)
    tan_y = tan_x * HEIGHT / WIDTH
    sx = (1 - 2 * (px + 0.5) / WIDTH) * tan_x
    sy = (1 - 2 * (py + 0.5) / HEIGHT) * tan_y
    return origin, tuple(forward[i] + left[i] * sx + up[i] * sy for i in range(3))


def slab(origin, d, lo, hi):
    """The ray's entry and exit distances through the box and the normal where it enters,
    or None when it misses."""
    near, far, normal = -1e30, 1e30, None
    for i in range(3):
        if abs(d[i]) < 1e-12:
            if origin[i] < lo[i] or origin[i] > hi[i]:
                return None
            continue
        t0, t1 = (lo[i] - origin[i]) / d[i], (hi[i] - origin[i]) / d[i]
        n = [0, 0, 0]
        n[i] = -1 if d[i] > 0 else 1
        if t0 > t1:
            t0, t1 = t1, t0
        if t0 > near:
            near, normal = t0, tuple(n)
        far = min(far, t1)
    if near > far or far < 0:
        return None
    return near, far, normal


def room_exit(origin, d, lo, hi):
    """Where a ray from inside a box leaves it, and the box's inward normal there."""
    best, normal = 1e30, None
    for i in range(3):
        if abs(d[i]) < 1e-12:
            continue
        wall = hi[i] if d[i] > 0 else lo[i]
        t = (wall - origin[i]) / d[i]
        if t < best:
            n = [0, 0, 0]
            n[i] = -1 if d[i] > 0 else 1
            best, normal = t, tuple(n)
    return best, normal


def hit_room_a(origin, d):
    """Point and normal of what the ray meets in room A, None where it shows room B."""
    pillar = slab(origin, d, *rooms.PILLAR)
    t, normal = room_exit(origin, d, (0, 0, 0), (rooms.ROOM, rooms.ROOM, rooms.HEIGHT))
    if pillar is not None and 0 < pillar[0] < t:
        t, normal = pillar[0], pillar[2]
    p = tuple(origin[i] + d[i] * t for i in range(3))
    if normal == (-1, 0, 0) and rooms.DOOR_Y[0] < p[1] < rooms.DOOR_Y[1] and p[2] < rooms.DOOR_Z:
        return None
    return p, normal


def hidden_by_pillar(p, light):
    """True when the segment from p to the light passes through the pillar."""
    lo, hi = rooms.PILLAR
    through = slab(p, sub(light, p), lo, hi)
    return through is not None and through[1] > 1e-3 and through[0] < 1 - 1e-3 and through[1] - through[0] > 1e-3


def lit_value(diffuse, colour, lambert):
    return min(255.0, diffuse * colour / 255.0 * LIGHT_SCALE * max(lambert, 0.0))


def reference_a(shadows=True):
    """{(x, y): level} for the pixels showing room A's floor, walls or pillar."""
    light = LIGHT_A[0]
    out = {}
    for py in range(HEIGHT):
        for px in range(WIDTH):
            origin, d = ray(VIEW_A, px, py)
            hit = hit_room_a(origin, d)
            if hit is None:
                continue
            p, normal = hit
            if shadows and hidden_by_pillar(p, light):
                out[(px, py)] = 0.0
                continue
            out[(px, py)] = lit_value(rooms.GREY, rooms.LIGHT_A["colour"], dot(normal, unit(sub(light, p))))
    return out


def floor_b_samples(n):
    """{(x, y): level} at pixels showing room B's floor well inside the projected light and
    clear of room A's light, for the floor's normal n."""
    light = LIGHT_B[0]
    out = {}
    for py in range(HEIGHT // 2 + 8, HEIGHT, 6):
        for px in range(4, WIDTH, 6):
            origin, d = ray(VIEW_B, px, py)
            t = -origin[2] / d[2]
            p = tuple(origin[i] + d[i] * t for i in range(3))
            if 290 < p[0] < 490 and 20 < p[1] < 236:
                out[(px, py)] = lit_value(rooms.GREY, rooms.LIGHT_B["colour"], dot(n, unit(sub(light, p))))
    return out


def far_off(rows, want, tolerance=4):
    return [(xy, rows[xy[1]][xy[0]][0], round(v, 1)) for xy, v in sorted(want.items())
            if abs(rows[xy[1]][xy[0]][0] - v) > tolerance]


def changed_pixels(a, b):
    cmp = subprocess.run(["compare", "-metric", "AE", "-fuzz", "2%", a, b, "null:"], capture_output=True, text=True)
    return int(float(cmp.stderr.split()[0]))


class PictureCase(unittest.TestCase):
    """Shots kept for the whole class; skipped without Xvfb or ImageMagick."""

    @classmethod
    def setUpClass(cls):
        cls.shots = {}

    def setUp(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        if not shutil.which("compare"):
            self.skipTest("no ImageMagick")


class LitRoomTest(PictureCase):
    def shot(self, view, settings=()):
        key = (view, tuple(settings))
        if key not in self.shots:
            self.shots[key] = shoot(view, settings)
        return self.shots[key]

    def test_room_a_matches_the_reference_and_loses_the_shadow_without_shadows(self):
        for shadows in (True, False):
            with self.subTest(shadows=shadows):
                rows, out, _ = self.shot(VIEW_A, () if shadows else ("+set", "r_shadows", "0"))
                want = reference_a(shadows)
                self.assertGreater(len(want), WIDTH * HEIGHT // 2)
                bad = far_off(rows, want)
                self.assertLessEqual(len(bad), len(want) // 100, bad[:20])
        # the pillar's shadow is large, and lit without shadows
        lit_rows = self.shot(VIEW_A, ("+set", "r_shadows", "0"))[0]
        unshadowed = reference_a(False)
        in_shadow = [xy for xy, v in reference_a(True).items() if v == 0.0 and unshadowed[xy] > 30]
        self.assertGreater(len(in_shadow), 1000)
        self.assertEqual([xy for xy in in_shadow if lit_rows[xy[1]][xy[0]][0] < 20][:5], [])

    def test_shadow_methods_draw_the_same_picture(self):
        base = self.shot(VIEW_A)[2]
        for name, settings in (
                ("z-fail", ("r_useExternalShadows", "0", "r_useVelmarsReverse", "1")),
                ("z-pass", ("r_useExternalShadows", "0", "r_useVelmarsReverse", "0")),
                ("single-face stencil", ("r_useStencilOpSeparate", "0")),
                ("shadows on the CPU", ("r_useShadowVertexProgram", "0")),
                ("exact shadows", ("r_useTurboShadow", "0")),
                ("exact shadows on the CPU", ("r_useTurboShadow", "0", "r_useShadowVertexProgram", "0"))):
            with self.subTest(name):
                words = []
                for i in range(0, len(settings), 2):
                    words += ["+set", settings[i], settings[i + 1]]
                other = self.shot(VIEW_A, tuple(words))[2]
                self.assertLessEqual(changed_pixels(base, other), WIDTH * HEIGHT // 1000, name)

    def test_room_b_floor_follows_its_normal_map_and_gamma(self):
        rows, out, _ = self.shot(VIEW_B)
        want = floor_b_samples(rooms.decoded_normal())
        self.assertGreater(len(want), 200)
        self.assertEqual(far_off(rows, want)[:10], [])
        # the tilt shows: most samples are far from what a flat floor would give
        flat = floor_b_samples((0.0, 0.0, 1.0))
        self.assertGreater(len([xy for xy in want if abs(want[xy] - flat[xy]) > 10]), len(want) // 2)
        bright = self.shot(VIEW_B, ("+set", "r_gamma", "2"))[0]
        lit = [(x, y) for y in range(HEIGHT) for x in range(WIDTH) if rows[y][x][0] >= 24]
        self.assertGreater(len(lit), 5000)
        bad = [((x, y), rows[y][x][0], bright[y][x][0]) for x, y in lit
               if abs(bright[y][x][0] - math.sqrt(rows[y][x][0] / 255.0) * 255) > 4]
        self.assertEqual(bad[:10], [])

    def test_the_engine_started_as_norv_starts_has_its_programs(self):
        _, out, _ = self.shot(VIEW_A)
        self.assertIn("ARB2 renderer: Available.", out)
        self.assertIn("----- R_ReloadARBPrograms -----", out)
        for error in ("GL_PROGRAM_ERROR", "File not found", "did not load", "!!ARB not found", "END not found"):
            self.assertNotIn(error, out)


if __name__ == "__main__":
    support.main()
