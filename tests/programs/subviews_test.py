"""Shadow scissors and mirrors in the whole engine, through the scene driver under Xvfb as a
new user would start it, in the lit rooms of tests/renderer/make_lit_rooms.py.

Every way of bounding an interaction's shadows draws the same picture of room A; the precise
one's debug drawing adds its coloured construction. A mirror on room A's wall at y = 0 shows
what a camera reflected in it (subview_oracle.py) sees of the plain rooms, left and right
swapped."""

import atexit
import math
import os
import shutil
import subprocess
import sys
import tempfile

import programs_support as support
from programs_support import ScratchFolder

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "renderer"))
import make_lit_rooms as rooms  # noqa: E402
from litroom_test import VIEW_A, PictureCase, changed_pixels, scene_text  # noqa: E402
from map_rooms_test import HEIGHT, SHOT_SETTINGS, WIDTH, read_tga, run_scene  # noqa: E402

ORACLE = os.path.join(HERE, "..", "renderer", "subview_oracle.py")
MIRROR_MATERIAL = "lit/mirror"
# A filter stage of white: what the mirror shows, unchanged.
MIRROR_MTR = "%s\n{\n\tmirror\n\t{\n\t\tblend filter\n\t\tmap _white\n\t}\n}\n" % MIRROR_MATERIAL
# Between the pillar and the mirror, looking at it: the pillar and the light are seen in it.
MIRROR_VIEW = ((128, 100, 64), -90, 90)
MIRROR_CORNERS = ((0, 0, 0), (256, 0, 0), (256, 0, 128), (0, 0, 128))
# The world's areas take the light's scissor whatever the setting: a cube of its own casts
# the shadow whose scissor is computed.
CUBE = "entity _DEFAULT 200 170 24 lit/roomA\n"
FOV_Y = math.degrees(2 * math.atan(math.tan(math.radians(45)) * HEIGHT / WIDTH))

KEPT = tempfile.mkdtemp(prefix="subviews-")
atexit.register(shutil.rmtree, KEPT, True)


def write_mirror_rooms(base):
    rooms.write(base)
    with open(os.path.join(base, "maps", "mirrorrooms.proc"), "w") as f:
        f.write(rooms.proc_text(MIRROR_MATERIAL))
    with open(os.path.join(base, "materials", "mirrorrooms.mtr"), "w") as f:
        f.write(MIRROR_MTR)


def shoot(view, settings=(), mirror=False, extra=""):
    """The kept shot's path and the program's output, both streams."""
    text = scene_text(view, extra)
    if mirror:
        text = text.replace("map maps/litrooms\n", "map maps/mirrorrooms\n")
    with ScratchFolder() as home:
        result, base = run_scene(home, text, writer=write_mirror_rooms, settings=SHOT_SETTINGS + tuple(settings))
        output = result.stdout + result.stderr
        assert result.returncode == 0, output[-3000:]
        kept = os.path.join(KEPT, "%d.tga" % len(os.listdir(KEPT)))
        shutil.copy(os.path.join(base, "shots", "lit.tga"), kept)
    return kept, output


def oracle(*words):
    out = subprocess.run(["/usr/bin/python3", ORACLE] + [str(w) for w in words], capture_output=True, text=True,
                         check=True).stdout
    return [[float(x) for x in line.split()] for line in out.splitlines()]


def upright(tga, *operations):
    """The shot as a PNG whose rows run from the top, as the crops count them."""
    path = os.path.join(KEPT, "upright-%d.png" % len(os.listdir(KEPT)))
    subprocess.run(["convert", tga, "-auto-orient"] + list(operations) + [path], check=True)
    return path


def mirror_pixels(view):
    """The first and past-the-last pixel columns and rows of the mirror in the view."""
    origin, yaw, fov = view
    bounds = oracle("ndc", *(origin + sum(axes(yaw), ()) + (fov, FOV_Y, 4) + sum(MIRROR_CORNERS, ())))[0]
    x0, x1 = [int(math.ceil((v + 1) / 2 * WIDTH)) for v in bounds[0::2]]
    y0, y1 = [int(math.ceil((1 - v) / 2 * HEIGHT)) for v in (bounds[3], bounds[1])]
    return x0, y0, x1, y1


def axes(yaw):
    y = math.radians(yaw)
    return (math.cos(y), math.sin(y), 0.0), (-math.sin(y), math.cos(y), 0.0), (0.0, 0.0, 1.0)


COLOURS = {"red": lambda r, g, b: r > 200 and g < 60 and b < 60,
           "green": lambda r, g, b: g > 200 and r < 60 and b < 60,
           "yellow": lambda r, g, b: r > 200 and g > 200 and b < 60}


def colour_counts(path):
    counts = dict.fromkeys(COLOURS, 0)
    for row in read_tga(path):
        for rgb in row:
            for name, test in COLOURS.items():
                counts[name] += test(*rgb)
    return counts


class SubviewsTest(PictureCase):
    def shot(self, view, settings=(), mirror=False, extra=""):
        key = (view, tuple(settings), mirror, extra)
        if key not in self.shots:
            self.shots[key] = shoot(view, settings, mirror, extra)
        return self.shots[key]

    def scissors(self, mode):
        return self.shot(VIEW_A, ("+set", "r_useInteractionScissors", str(mode)), extra=CUBE)

    def test_every_shadow_scissor_draws_the_same_room(self):
        base, _ = self.scissors(2)
        for mode in (1, 0, -1):
            with self.subTest(mode=mode):
                self.assertLessEqual(changed_pixels(base, self.scissors(mode)[0]), WIDTH * HEIGHT // 1000)

    def test_the_precise_scissors_debug_drawing_adds_its_colours(self):
        plain = colour_counts(self.scissors(2)[0])
        self.assertEqual(plain, dict.fromkeys(COLOURS, 0))
        path, out = self.scissors(-2)
        drawn = colour_counts(path)
        for name in COLOURS:
            self.assertGreater(drawn[name], 20, (name, drawn))
        self.assertNotIn("why am I here?", out)
        for _, out in (self.scissors(mode) for mode in (2, 1, 0, -1)):
            self.assertNotIn("why am I here?", out)

    def test_a_mirror_shows_the_room_as_the_reflected_camera_sees_it(self):
        origin, yaw, fov = MIRROR_VIEW
        forward, left, up = axes(yaw)
        reflected = oracle("mirror", *(MIRROR_CORNERS[0] + MIRROR_CORNERS[1] + MIRROR_CORNERS[2] + origin + forward +
                                       left + up))
        origin2, forward2, left2, up2 = reflected[:4]
        yaw2 = math.degrees(math.atan2(forward2[1], forward2[0]))
        # The reflected axes turn the other way: a level camera of that yaw has the left
        # axis negated, and its picture is the mirror's turned left for right.
        self.assertAlmostEqual(forward2[2], 0.0)
        for have, want in zip(axes(yaw2)[1], left2):
            self.assertAlmostEqual(have, -want)
        self.assertEqual(up2, [0.0, 0.0, 1.0])

        x0, y0, x1, y1 = mirror_pixels(MIRROR_VIEW)
        # a margin for the mirror's edge pixels
        x0, y0, x1, y1 = x0 + 2, y0 + 2, x1 - 3, y1 - 3
        self.assertGreater((x1 - x0) * (y1 - y0), WIDTH * HEIGHT // 3)
        crop = "[%dx%d+%d+%d]" % (x1 - x0, y1 - y0, x0, y0)

        seen_tga, out = self.shot(MIRROR_VIEW, mirror=True)
        seen = upright(seen_tga)
        flopped = upright(self.shot((tuple(origin2), yaw2, fov))[0], "-flop")
        area = (x1 - x0) * (y1 - y0)
        self.assertLessEqual(changed_pixels(seen + crop, flopped + crop), area // 100)
        # and it is no grey wall: the same view of the plain rooms differs in most of it
        plain = upright(self.shot(MIRROR_VIEW)[0])
        self.assertGreater(changed_pixels(seen + crop, plain + crop), area // 5)
        self.assertNotIn("why am I here?", out)

    def test_a_mirror_leaves_the_rest_of_the_view_as_it_was(self):
        # Further back, past the pillar: the mirror a rectangle in the middle of the view.
        view = ((128, 230, 64), -90, 90)
        x0, y0, x1, y1 = mirror_pixels(view)
        self.assertLess((x1 - x0) * (y1 - y0), WIDTH * HEIGHT // 2)
        # the mirror and a margin for its edge pixels blacked out in both
        box = "rectangle %d,%d %d,%d" % (x0 - 3, y0 - 3, x1 + 2, y1 + 2)
        seen = upright(self.shot(view, mirror=True)[0], "-fill", "black", "-draw", box)
        plain = upright(self.shot(view)[0], "-fill", "black", "-draw", box)
        self.assertLessEqual(changed_pixels(seen, plain), WIDTH * HEIGHT // 1000)


if __name__ == "__main__":
    support.main()
