"""The two test rooms of tests/renderer/make_test_rooms.py through the scene driver
(tests/support/SceneShot.cpp), under Xvfb, as a new user would load them: the area of 200
random points agrees with the script's own walk of the tree, a second "map" of the
unchanged rooms keeps them, and the far room is drawn only where the door shows it; the
client starting the map draws its rooms. A second pair of rooms, from a writer of this
file's own, is tried the same way."""

import math
import os
import random
import shutil
import struct
import subprocess
import sys
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user, user_command

sys.dont_write_bytecode = True


def rooms_script():
    return os.path.join(support.ARGS.source_root, "tests", "renderer", "make_test_rooms.py")


sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "renderer"))
import make_test_rooms  # noqa: E402  (the rooms' own answer of which area holds a point)


def write_rooms(base):
    # written by the script as a separate program, the way a map tool would
    subprocess.run([sys.executable, rooms_script(), base], check=True)


def save_folder(home, writer, extra=None):
    """The save path the test user's program reads the game data from, written by writer
    (and extra files, by name under base), and the program's environment."""
    save = os.path.join(home, "save")
    base = os.path.join(save, "base")
    os.makedirs(base, exist_ok=True)
    writer(base)
    for name, text in (extra or {}).items():
        with open(os.path.join(base, name), "w") as f:
            f.write(text)
    for root, dirs, files in os.walk(save):
        for d in dirs:
            os.chmod(os.path.join(root, d), 0o777)
        for name in files:
            os.chmod(os.path.join(root, name), 0o666)
    os.chmod(save, 0o777)
    env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
           "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
    return save, base, env


def run_scene(home, text, writer=write_rooms, settings=(), files=None):
    scene = os.path.join(home, "test.scene")
    with open(scene, "w") as f:
        f.write(text)
    os.chmod(scene, 0o644)
    save, base, env = save_folder(home, writer, files)
    # The display's server runs here; only the program runs as the test user, who may not
    # reach the source tree's helper scripts (a checkout in root's home is mode 0700).
    cmd = [support.ARGS.with_xvfb] + user_command([support.ARGS.child, scene, "+set", "fs_savepath", save] +
                                                  list(settings), env=env)
    return subprocess.run(cmd, capture_output=True, text=True, timeout=120), base


# [SECTION] Pictures: the shots read back, and where the door falls on them

WIDTH, HEIGHT = 320, 240
SHOT_SETTINGS = ("+set", "r_customWidth", str(WIDTH), "+set", "r_customHeight", str(HEIGHT),
                 "+set", "image_useCompression", "0")


def read_tga(path):
    """Rows from the top, each a list of (r, g, b)."""
    with open(path, "rb") as f:
        data = f.read()
    id_len, kind, bits, descriptor = data[0], data[2], data[16], data[17]
    width, height = struct.unpack("<HH", data[12:16])
    assert kind == 2 and bits in (24, 32), (kind, bits)
    step = bits // 8
    pixels = data[18 + id_len:]
    rows = [[(pixels[(y * width + x) * step + 2], pixels[(y * width + x) * step + 1], pixels[(y * width + x) * step])
             for x in range(width)] for y in range(height)]
    return rows if descriptor & 0x20 else rows[::-1]


def near(color, want, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(color, want))


def project(point, origin, yaw, fov_x):
    """Window pixel (x right, y down) of a world point, for a level view of the whole window."""
    y = math.radians(yaw)
    forward = (math.cos(y), math.sin(y), 0.0)
    left = (-math.sin(y), math.cos(y), 0.0)
    d = [p - o for p, o in zip(point, origin)]
    depth = sum(a * b for a, b in zip(d, forward))
    tan_x = math.tan(math.radians(fov_x) / 2)
    tan_y = tan_x * HEIGHT / WIDTH
    sx = sum(a * b for a, b in zip(d, left)) / depth / tan_x
    sy = d[2] / depth / tan_y
    return (WIDTH / 2.0 * (1 - sx), HEIGHT / 2.0 * (1 - sy))


def inside(polygon, x, y, margin):
    """True when the pixel centre is within margin pixels of the convex polygon or in it."""
    n = len(polygon)
    # the winding's own orientation, so a point just outside any edge reads as outside
    area = sum(polygon[i][0] * polygon[(i + 1) % n][1] - polygon[(i + 1) % n][0] * polygon[i][1] for i in range(n))
    sign = 1 if area > 0 else -1
    worst = None
    for i in range(n):
        (ax, ay), (bx, by) = polygon[i], polygon[(i + 1) % n]
        length = math.hypot(bx - ax, by - ay)
        distance = sign * ((bx - ax) * (y - ay) - (by - ay) * (x - ax)) / length
        worst = distance if worst is None else min(worst, distance)
    return worst >= -margin


def colored(rows, color):
    return [(x, y) for y, row in enumerate(rows) for x, c in enumerate(row) if near(c, color)]


# [SECTION] A second pair of rooms, written here: along y, joined by a door at y = 192

HALL = 192
HALL_HEIGHT = 128
HALL_DOOR_X = (64, 128)
HALL_DOOR_Z = 96
HALL_COLORS = {"textures/hall/near": (220, 180, 40), "textures/hall/far": (40, 180, 220)}


def hall_door():
    x0, x1 = HALL_DOOR_X
    return [(x0, HALL, 0), (x1, HALL, 0), (x1, HALL, HALL_DOOR_Z), (x0, HALL, HALL_DOOR_Z)]


def hall_proc():
    def minus(a, b):
        return [a[i] - b[i] for i in range(3)]

    def cross(a, b):
        return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]

    def facing(points, normal):
        """The points turned so that (c - a) x (b - a) of the first three lies along normal."""
        n = cross(minus(points[2], points[0]), minus(points[1], points[0]))
        return points if sum(n[i] * normal[i] for i in range(3)) > 0 else points[::-1]

    def rect(axis, at, lo, hi):
        """Four corners of a rectangle in the plane coordinate[axis] = at, spanning lo..hi in the others."""
        others = [i for i in range(3) if i != axis]
        corners = []
        for u, v in ((lo[0], lo[1]), (hi[0], lo[1]), (hi[0], hi[1]), (lo[0], hi[1])):
            p = [0, 0, 0]
            p[axis], p[others[0]], p[others[1]] = at, u, v
            corners.append(p)
        return corners

    def room(y0, door_normal_y):
        """The faces of one room, facing in; its wall at y = HALL keeps the door open."""
        y1 = y0 + HALL
        faces = [(rect(2, 0, (0, y0), (HALL, y1)), (0, 0, 1)), (rect(2, HALL_HEIGHT, (0, y0), (HALL, y1)), (0, 0, -1)),
                 (rect(0, 0, (y0, 0), (y1, HALL_HEIGHT)), (1, 0, 0)),
                 (rect(0, HALL, (y0, 0), (y1, HALL_HEIGHT)), (-1, 0, 0))]
        outer = y0 if y0 != HALL else y1
        faces.append((rect(1, outer, (0, 0), (HALL, HALL_HEIGHT)), (0, 1 if outer == 0 else -1, 0)))
        x0, x1 = HALL_DOOR_X
        for lo, hi in (((0, 0), (x0, HALL_HEIGHT)), ((x1, 0), (HALL, HALL_HEIGHT)), ((x0, HALL_DOOR_Z), (x1, HALL_HEIGHT))):
            faces.append((rect(1, HALL, lo, hi), (0, door_normal_y, 0)))
        return faces

    def model(name, material, faces):
        verts, indexes = [], []
        for corners, normal in faces:
            first = len(verts)
            for p in facing(corners, normal):
                verts.append("( %d %d %d %g %g %d %d %d )" % (p[0], p[1], p[2], p[0] / 32.0, p[2] / 32.0,
                                                               normal[0], normal[1], normal[2]))
            indexes += [first, first + 1, first + 2, first, first + 2, first + 3]
        return ("model { \"%s\" 1\n{ \"%s\" %d %d\n%s\n%s\n}\n}\n" %
                (name, material, len(verts), len(indexes), "\n".join(verts), " ".join(map(str, indexes))))

    def chain(lo, hi, area, first):
        planes = [(1, 0, 0, -lo[0]), (-1, 0, 0, hi[0]), (0, 1, 0, -lo[1]), (0, -1, 0, hi[1]), (0, 0, 1, -lo[2]),
                  (0, 0, -1, hi[2])]
        return [(p, first + i + 1 if i < 5 else -1 - area, 0) for i, p in enumerate(planes)]

    # node 0 splits at the door wall: the far room (area 1) in front, nodes 1-6; the near one 7-12
    nodes = [((0, 1, 0, -HALL), 1, 7)] + chain((0, HALL, 0), (HALL, 2 * HALL, HALL_HEIGHT), 1, 1) + \
        chain((0, 0, 0), (HALL, HALL, HALL_HEIGHT), 0, 7)
    door = hall_door()
    centre = [sum(p[i] for p in door) / 4.0 for i in range(3)]
    # the portal's plane faces its first area, the near room (-y)
    if cross(minus(door[1], centre), minus(door[0], centre))[1] > 0:
        door = door[::-1]
    text = "mapProcFile003\n"
    text += model("_area0", "textures/hall/near", room(0, -1))
    text += model("_area1", "textures/hall/far", room(HALL, 1))
    text += "interAreaPortals { 2 1\n4 0 1 %s\n}\n" % " ".join("( %d %d %d )" % tuple(p) for p in door)
    text += "nodes { %d\n%s\n}\n" % (len(nodes), "\n".join("( %d %d %d %d ) %d %d" % (p + (f, b)) for p, f, b in nodes))
    return text


def write_hall(base):
    for folder in ("maps", "materials", "textures/hall"):
        os.makedirs(os.path.join(base, folder), exist_ok=True)
    with open(os.path.join(base, "maps", "hall.proc"), "w") as f:
        f.write(hall_proc())
    with open(os.path.join(base, "materials", "hall.mtr"), "w") as f:
        for name in sorted(HALL_COLORS):
            f.write("%s\n{\n\t{\n\t\tmap %s.tga\n\t}\n}\n" % (name, name))
    for name, (r, g, b) in HALL_COLORS.items():
        with open(os.path.join(base, name + ".tga"), "wb") as f:
            f.write(struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 4, 4, 24, 0) + bytes((b, g, r)) * 16)


class MapRoomsTest(unittest.TestCase):
    def setUp(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")

    def test_areas_agree_with_the_rooms_script_and_a_second_load_keeps_the_map(self):
        rng = random.Random(40)
        points = [(rng.uniform(-40, 560), rng.uniform(-40, 300), rng.uniform(-20, 150)) for _ in range(200)]
        words = " ".join("%.3f %.3f %.3f" % p for p in points)
        with ScratchFolder() as home:
            result, base = run_scene(home, "map maps/testrooms\nportal 1 1\nmap maps/testrooms\n"
                                           "dump areas areas.txt %s\n" % words)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn("zxRenderWorldLocal::InitFromMap: retaining existing map", result.stdout)
            with open(os.path.join(base, "areas.txt")) as f:
                lines = f.read().splitlines()
        self.assertEqual(lines[0], "areas 2 portals 1")
        self.assertEqual(len(lines), 201)
        both = 0
        for line, p in zip(lines[1:], points):
            words = line.split()
            self.assertEqual(words[0], "point")
            x, y, z = (float(w) for w in words[1:4])
            want = make_test_rooms.area_of(x, y, z)
            self.assertEqual(int(words[4]), want, line)
            both += want >= 0
        # the points fall in both rooms and outside
        self.assertGreater(both, 20)
        self.assertLess(both, 190)

    def assert_seen_through(self, rows, color, door, name):
        """The colour fills the door's projection and appears nowhere else (2 pixels of slack)."""
        seen = colored(rows, color)
        outside = [(x, y) for x, y in seen if not inside(door, x + 0.5, y + 0.5, 2)]
        self.assertEqual(outside[:5], [], name)
        well_inside = [(x, y) for y in range(HEIGHT) for x in range(WIDTH) if inside(door, x + 0.5, y + 0.5, -2)]
        self.assertGreater(len(well_inside), 200, name)
        missing = set(well_inside) - set(seen)
        self.assertEqual(sorted(missing)[:5], [], name)

    def test_the_far_room_shows_through_the_open_door_only(self):
        # from room A's corner, clear of the pillar, towards the door
        origin, yaw, fov = (64, 40, 48), 24, 90
        scene = ("map maps/testrooms\nview %d %d %d %d 0 %d\nshot shots/open.tga\nportal 1 1\n"
                 "shot shots/closed.tga\n" % (origin + (yaw, fov)))
        with ScratchFolder() as home:
            result, base = run_scene(home, scene, settings=SHOT_SETTINGS)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            opened = os.path.join(base, "shots", "open.tga")
            closed = os.path.join(base, "shots", "closed.tga")
            cmp = subprocess.run(["compare", "-metric", "AE", opened, closed, "null:"], capture_output=True, text=True)
            open_rows, closed_rows = read_tga(opened), read_tga(closed)
        door = [project(p, origin, yaw, fov) for p in make_test_rooms.portal_points()]
        room_b = make_test_rooms.MATERIALS["textures/test/roomB"]
        self.assertEqual(len(open_rows), HEIGHT)
        self.assertEqual(len(open_rows[0]), WIDTH)
        self.assert_seen_through(open_rows, room_b, door, "open")
        self.assertGreater(len(colored(open_rows, make_test_rooms.MATERIALS["textures/test/roomA"])), 1000)
        self.assertEqual(colored(closed_rows, room_b), [])
        # closing the door changes only what it showed
        changed = [(x, y) for y in range(HEIGHT) for x in range(WIDTH) if open_rows[y][x] != closed_rows[y][x]]
        self.assertEqual(int(float(cmp.stderr.split()[0])), len(changed), cmp.stderr)
        self.assertEqual([p for p in changed if not inside(door, p[0] + 0.5, p[1] + 0.5, 2)][:5], [])
        self.assertGreater(len(changed), 200)

    def test_the_client_draws_the_rooms_of_the_map_it_starts(self):
        if not shutil.which("import"):
            self.skipTest("no ImageMagick")
        # the player stands in room A's corner, facing the door past the pillar
        start = ('{\n"classname" "worldspawn"\n}\n{\n"classname" "info_player_start"\n'
                 '"origin" "64 40 8"\n"angle" "24"\n}\n')
        with ScratchFolder() as home:
            save, _, env = save_folder(home, write_rooms, {"maps/testrooms.map": start})
            client = user_command([support.ARGS.norv, "+set", "fs_savepath", save, "+set", "in_useGamepad", "0",
                                   "+set", "image_useCompression", "0", "+map", "testrooms"], env=env, window=True)
            shot = os.path.join(home, "screen.png")
            # captured a few frames after the map has loaded; the client is then stopped
            out = support.client_session(client, home, "printed 1 'msec to load testrooms'\n" + support.CONSOLE_GONE +
                                         "import -window root %s\n" % shot, timeout=200)
            self.assertIn("msec to load testrooms", out)
            self.assertTrue(os.path.exists(shot), out[-3000:])
            tga = os.path.join(home, "screen.tga")
            subprocess.run(["convert", shot, "-type", "TrueColor", tga], check=True)
            rows = read_tga(tga)
        counts = {name: len(colored(rows, color)) for name, color in make_test_rooms.MATERIALS.items()}
        # room A around the view, the pillar on the left and room B through the door
        self.assertGreater(counts["textures/test/roomA"], 50000, counts)
        self.assertGreater(counts["textures/test/pillar"], 5000, counts)
        self.assertGreater(counts["textures/test/roomB"], 2000, counts)

    def test_a_new_users_own_rooms_keep_on_a_second_load_and_show_through_their_door(self):
        origin, yaw, fov = (96, 24, 48), 90, 90
        scene = "map maps/hall\nmap maps/hall\nview %d %d %d %d 0 %d\nshot shots/hall.tga\n" % (origin + (yaw, fov))
        with ScratchFolder() as home:
            result, base = run_scene(home, scene, writer=write_hall, settings=SHOT_SETTINGS)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            rows = read_tga(os.path.join(base, "shots", "hall.tga"))
        self.assertEqual(result.stdout.count("zxRenderWorldLocal::InitFromMap: retaining existing map"), 1,
                         result.stdout)
        door = [project(p, origin, yaw, fov) for p in hall_door()]
        self.assert_seen_through(rows, HALL_COLORS["textures/hall/far"], door, "hall")
        self.assertGreater(len(colored(rows, HALL_COLORS["textures/hall/near"])), 1000)

    def test_lights_in_both_rooms_interact_with_what_they_reach(self):
        scene = ("map maps/testrooms\n"
                 "light point 64 64 64 300 300 300 prelight _prelight_test\n"
                 "light point 384 128 64 200 200 200\n"
                 "entity _DEFAULT 64 200 40 test/lit\n"
                 "view 64 20 40 90 0 90\n"
                 "shot shots/lit.tga\n"
                 "dump interactions interactions.txt\n"
                 "cmd listRenderLightDefs\n"
                 "cmd showInteractionMemory\n"
                 "light point 8 8 8 4 4 4 prelight _prelight_missing\n")
        files = {"materials/lit.mtr": "test/lit { diffusemap textures/test/pillar.tga }\n"}
        with ScratchFolder() as home:
            result, base = run_scene(home, scene, files=files)
            with open(os.path.join(base, "interactions.txt")) as f:
                lines = [line.split() for line in f.read().splitlines()]
        out = result.stdout
        # The missing prelight model is named with its line; the rest ran.
        self.assertEqual(result.returncode, 1, out + result.stderr)
        self.assertIn("test.scene:10: prelight names no loaded model", out)
        self.assertNotIn("Couldn't load model", out)
        by_pair = {(int(w[1]), int(w[2])): w for w in lines}
        self.assertTrue(all(w[0] == "interaction" and w[3] in ("deferred", "empty", "created") for w in lines))
        # The cube (after the two area models) is seen lit by the room's light, on the
        # triangles that face it.
        cube = by_pair[(2, 0)]
        self.assertEqual(cube[3], "created")
        self.assertGreater(int(cube[4]), 0)
        self.assertLess(int(cube[4]), 36)
        self.assertIn((0, 0), by_pair)
        self.assertIn((1, 1), by_pair)
        self.assertRegex(out, r"2 lightDefs, [1-9][0-9]* interactions")
        self.assertRegex(out, r"\n   0:   [2-9] intr")
        self.assertRegex(out, r"[1-9][0-9]* entities with [1-9][0-9]* total interactions totalling [0-9]+k\n")
        self.assertIn("light tris\n", out)


if __name__ == "__main__":
    support.main()
