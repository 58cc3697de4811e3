"""The map compiler as a new user meets it: the client (under a private Xvfb) compiles the
shipped room "box" from its command line, reports the summary and the stage timings and goes
on to quit; a map that is not there is reported and the client carries on; the dedicated
server has no such command. DmapProcTest: "box" and "tworooms" compile into render-world
files an independent reader accepts, and into collision files. DmapLeakTest: a room with a hole in its wall leaks, and the line
file drawn from the outside to the player goes through the hole; two rooms make two areas. DmapOptimizeTest: the optimiser on the box, verbosely, and
every script map with and without it: the same surfaces, no more triangles, no cracks.
DmapShadowTest: the lights' shadow models of "tworooms" at every level, closed, and in where
the pillar blocks the light."""

import importlib.util
import os
import random
import re
import shutil
import subprocess
import sys
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user, user_command

SUMMARY = ("    6 total world brushes\n    0 total world triSurfs\n    0 patches\n    3 entities\n"
           "   24 planes\n    0 areaportals\nsize:   -16,  -16,  -16 to   272,  272,  144\n")
LABELS = ("Make Structural  ", "Make Tree Portals", "Filter Brushes   ", "Flood and Fill   ", "Clip Sides       ",
          "Flood Areas      ", "Put Primitives   ", "Prelight         ", "Optimize         ", "Fix T Junctions  ")


def client(save, *commands):
    env = {"XDG_DATA_HOME": save + "/data", "XDG_CONFIG_HOME": save + "/config",
           # the GL driver's own allocations are not ours to answer for
           "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
    cmd = [support.ARGS.with_xvfb] + user_command([support.ARGS.norv, "+set", "fs_savepath", save] + list(commands),
                                                  env=env, window=True)
    return subprocess.run(cmd, capture_output=True, text=True, timeout=240)


def make_fixture(save, name):
    """The script's fixture under the save path's base/maps/, readable by the test user."""
    base = os.path.join(save, "base")
    subprocess.run([sys.executable, os.path.join(support.ARGS.source_root, "scripts", "make-maps.py"),
                    "--fixture", name, base], check=True)
    for root, dirs, files in os.walk(base):
        for entry in dirs + files:
            os.chmod(os.path.join(root, entry), 0o777)
    os.chmod(base, 0o777)
    return os.path.join(base, "maps")


class DmapTest(unittest.TestCase):
    def test_the_client_compiles_the_shipped_box(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        with ScratchFolder() as save:
            result = client(save, "+dmap", "noCM", "noAAS", "box", "+quit")
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            self.assertIn("---- dmap ----\nnoCM = true\nnoAAS = true\n--- LoadDMapFile ---\nloading maps/box\n" + SUMMARY,
                          out)
            self.assertIn("Current entity : worldspawn\n", out)
            self.assertRegex(out, r"0 total shadow triangles\n0 total shadow verts\n-----------------------\n"
                                  r" *\d+ seconds for dmap\n")
            for label in LABELS:
                self.assertRegex(out, r"\n%s: \d+ \d+ \d+\.\d{6} \d+ 1\n" % re.escape(label))
            self.assertNotIn("ERROR", out)

    def test_a_missing_map_and_a_failed_run_are_reported_and_the_client_goes_on(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        with ScratchFolder() as save:
            # the script's map of a light without a name, under the save path
            make_fixture(save, "unnamedlight")
            result = client(save, "+dmap", "nosuch", "+dmap", "noCM", "noAAS", "unnamedlight",
                            "+dmap", "noCM", "noAAS", "tworooms", "+quit")
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            self.assertIn("Couldn't load map file: 'maps/nosuch'", out)
            self.assertIn("ERROR: Light at (64.000000,64.000000,64.000000) didn't have a name\n", out)
            self.assertIn("   11 total world brushes\n", out)
            self.assertIn("    1 areaportals\n", out)

    def test_the_dedicated_server_has_no_dmap(self):
        with ScratchFolder() as data:
            result = run_as_user([support.ARGS.norvded, "+dmap", "box", "+quit"], env={"XDG_DATA_HOME": data})
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn("Unknown command 'dmap'\n", result.stdout)
            self.assertNotIn("---- dmap ----", result.stdout)


def source_module(name, *path):
    """A script of the source tree as a module."""
    found = importlib.util.spec_from_file_location(name, os.path.join(support.ARGS.source_root, *path))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


def proc_reader(test):
    """The render-world file's reader; skips the test without Xvfb."""
    if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
        test.skipTest("no Xvfb")
    return source_module("read_proc", "tests", "tools", "dmap", "read_proc.py")


class DmapProcTest(unittest.TestCase):
    def test_the_client_writes_the_render_world_and_collision_files(self):
        reader = proc_reader(self)
        with ScratchFolder() as save:
            result = client(save, "+dmap", "noAAS", "box", "+dmap", "noAAS", "tworooms", "+quit")
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            for name in ("box", "tworooms"):
                self.assertRegex(out, r"----- WriteOutputFile -----\nwriting maps/%s\.proc\n" % name)
                self.assertIn("writing maps/%s.cm\n" % name, out)
                self.assertFalse(os.path.exists(os.path.join(save, "base", "maps", name + ".proc.part")))
                self.assertTrue(os.path.getsize(os.path.join(save, "base", "maps", name + ".cm")) > 0)
            self.assertRegex(out, r"-------------------------------------\n *\d+ seconds to create collision map\n")
            self.assertNotIn("Unknown command", out)
            files = {}
            for name in ("box", "tworooms"):
                with open(os.path.join(save, "base", "maps", name + ".proc")) as f:
                    files[name] = f.read()

        box = reader.parse(files["box"])
        self.assertEqual(reader.check(box, ((0, 0, 0), (256, 256, 128))), [])
        self.assertEqual([m["name"] for m in box["models"]], ["_area0"])
        self.assertIsNone(box["portals"])
        self.assertIsNone(box["nodes"])
        area = sum(reader.triangle_area(s["verts"], s["indexes"]) for s in box["models"][0]["surfaces"])
        # two 256 x 256 and four 256 x 128 faces
        self.assertAlmostEqual(area, 262144, delta=1e-2)

        rooms = reader.parse(files["tworooms"])
        self.assertIn("interAreaPortals { /* numAreas = */ 2 /* numIAP = */ 1\n", files["tworooms"])
        self.assertEqual(reader.check(rooms, ((0, 0, 0), (512, 256, 128))), [])
        self.assertEqual([m["name"] for m in rooms["models"]], ["_area0", "_area1"])
        (portal,) = rooms["portals"]["portals"]
        self.assertEqual(len(portal["points"]), 4)
        self.assertTrue(all(p[0] == 248 for p in portal["points"]), portal)
        # the front of the door's face is room A, behind it room B, in the wall solid
        a0, a1 = portal["areas"]
        for point, expected in (((32, 128, 24), a0), ((100, 128, 112), a0), ((384, 128, 64), a1),
                                ((500, 10, 10), a1), ((256, 40, 64), -1), ((128, 128, -8), -1)):
            self.assertEqual(reader.area_at(rooms, point), expected, point)

    def test_the_render_world_loads_what_the_compiler_wrote(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb") or not support.ARGS.child:
            self.skipTest("no Xvfb or no scene driver")
        reader = source_module("read_proc", "tests", "tools", "dmap", "read_proc.py")
        rng = random.Random(49)
        points = [(rng.uniform(-40, 550), rng.uniform(-40, 300), rng.uniform(-20, 150)) for _ in range(200)]
        with ScratchFolder() as save:
            result = client(save, "+dmap", "noAAS", "noCM", "tworooms", "+quit")
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            with open(os.path.join(save, "base", "maps", "tworooms.proc")) as f:
                rooms = reader.parse(f.read())
            scene = os.path.join(save, "test.scene")
            with open(scene, "w") as f:
                f.write("map maps/tworooms\ndump areas areas.txt %s\n" % " ".join("%.3f %.3f %.3f" % p for p in points))
            os.chmod(scene, 0o644)
            env = {"XDG_DATA_HOME": save + "/data", "XDG_CONFIG_HOME": save + "/config",
                   "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
            cmd = [support.ARGS.with_xvfb] + user_command([support.ARGS.child, scene, "+set", "fs_savepath", save],
                                                          env=env)
            shot = subprocess.run(cmd, capture_output=True, text=True, timeout=120)
            self.assertEqual(shot.returncode, 0, shot.stdout + shot.stderr)
            self.assertNotIn("ERROR", shot.stdout)
            with open(os.path.join(save, "base", "areas.txt")) as f:
                lines = f.read().splitlines()
        self.assertEqual(lines[0], "areas 2 portals 1")
        inside = 0
        for line, p in zip(lines[1:], points):
            words = line.split()
            want = reader.area_at(rooms, p)
            self.assertEqual(int(words[4]), want, line)
            inside += want >= 0
        self.assertEqual(len(lines), len(points) + 1)
        # the points fall in both rooms and outside them
        self.assertGreater(inside, 20)
        self.assertLess(inside, 190)


def compile_all(save, maps, *options):
    """Each map through the client in one run; {name: parsed .proc} of those written."""
    reader = source_module("read_proc", "tests", "tools", "dmap", "read_proc.py")
    commands = []
    for name in maps:
        commands += ["+dmap"] + list(options) + ["noCM", "noAAS", name]
    result = client(save, *(commands + ["+quit"]))
    out = {}
    for name in maps:
        path = os.path.join(save, "base", "maps", name + ".proc")
        if os.path.exists(path):
            with open(path) as f:
                out[name] = reader.parse(f.read())
            os.remove(path)
    return result, out


# The script's material of surfaces the t-junction passes leave alone.
DISCRETE = ("textures/base/discrete",)


class DmapOptimizeTest(unittest.TestCase):
    def test_the_client_optimises_the_box_verbosely(self):
        reader = proc_reader(self)
        with ScratchFolder() as save:
            result = client(save, "+dmap", "v", "noCM", "noAAS", "box", "+quit")
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            results = out.find("----- OptimizeAreaGroups Results -----\n")
            self.assertGreaterEqual(results, 0, out)
            self.assertRegex(out[results:], r"^----- OptimizeAreaGroups Results -----\n *\d+ tris in\n"
                                            r" *\d+ tris after edge removal optimization\n"
                                            r" *\d+ tris after final t junction fixing\n")
            for label in ("Optimize         ", "Fix T Junctions  "):
                self.assertRegex(out, r"\n%s: \d+ \d+ \d+\.\d{6} \d+ 1\n" % re.escape(label))
            with open(os.path.join(save, "base", "maps", "box.proc")) as f:
                optimised = reader.parse(f.read())
            plain = client(save, "+dmap", "noOpt", "noCM", "noAAS", "box", "+quit")
            self.assertEqual(plain.returncode, 0, plain.stdout + plain.stderr)
            with open(os.path.join(save, "base", "maps", "box.proc")) as f:
                unoptimised = reader.parse(f.read())
        count = lambda proc: sum(len(s["indexes"]) for s in proc["models"][0]["surfaces"])
        area = lambda proc: sum(reader.triangle_area(s["verts"], s["indexes"]) for s in proc["models"][0]["surfaces"])
        self.assertLessEqual(count(optimised), count(unoptimised))
        self.assertAlmostEqual(area(optimised), 262144, delta=262144e-3)
        self.assertAlmostEqual(area(unoptimised), 262144, delta=262144e-3)

    def test_every_script_map_keeps_its_surfaces_with_fewer_triangles_and_no_cracks(self):
        reader = proc_reader(self)
        with ScratchFolder() as save:
            base = os.path.join(save, "base")
            subprocess.run([sys.executable, os.path.join(support.ARGS.source_root, "scripts", "make-maps.py"),
                            "--fixtures", base], check=True, stdout=subprocess.DEVNULL)
            for root, dirs, files in os.walk(base):
                for entry in dirs + files:
                    os.chmod(os.path.join(root, entry), 0o777)
            os.chmod(base, 0o777)
            # the thousand doors end their run with an error, as its own test expects
            maps = sorted(n[:-4] for n in os.listdir(os.path.join(base, "maps"))
                          if n.endswith(".map") and n != "doors1025.map")
            result, optimised = compile_all(save, maps)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            result, plain = compile_all(save, maps, "noOpt")
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(sorted(optimised), sorted(plain))
        self.assertIn("box", optimised)
        self.assertGreater(len(optimised), 10)
        rng = random.Random(50)
        for name in sorted(optimised):
            opt_areas = [m for m in optimised[name]["models"] if m["name"].startswith("_area")]
            plain_areas = [m for m in plain[name]["models"] if m["name"].startswith("_area")]
            self.assertEqual([m["name"] for m in opt_areas], [m["name"] for m in plain_areas], name)
            for a, b in zip(opt_areas, plain_areas):
                where = "%s %s" % (name, a["name"])
                self.assertEqual(reader.tjunctions(a, discrete=DISCRETE), [], where)
                self.assertEqual(reader.tjunctions(b, discrete=DISCRETE), [], where)
                by_a, by_b = reader.surfaces_by_material(a), reader.surfaces_by_material(b)
                self.assertEqual(sorted(by_a), sorted(by_b), where)
                self.assertLessEqual(sum(len(t) for t in by_a.values()), sum(len(t) for t in by_b.values()), where)
                for material in by_a:
                    area_a = sum(reader.triangle_area([list(v) for v in t], [0, 1, 2]) for t in by_a[material])
                    area_b = sum(reader.triangle_area([list(v) for v in t], [0, 1, 2]) for t in by_b[material])
                    self.assertAlmostEqual(area_a, area_b, delta=max(area_b, 1.0) * 1e-3, msg="%s %s" % (where, material))
                    self.assertEqual(reader.same_region(by_a[material], by_b[material], 500, rng), [],
                                     "%s %s" % (where, material))


# Room A's pillar and the light over it.
PILLAR = ((96, 112, 0), (128, 144, 96))
LIGHT_1 = (200, 64, 112)


class DmapShadowTest(unittest.TestCase):
    def compile_tworooms(self, save, level):
        """What the client printed compiling "tworooms" at the shadow level."""
        result = client(save, "+dmap", "shadowOpt", level, "noCM", "noAAS", "tworooms", "+quit")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result.stdout

    def test_the_client_writes_the_lights_shadow_models(self):
        reader = proc_reader(self)
        with ScratchFolder() as save:
            out = self.compile_tworooms(save, "3")
            with open(os.path.join(save, "base", "maps", "tworooms.proc")) as f:
                shadowed = reader.parse(f.read())
            self.assertGreater(int(re.search(r"\n(\d+) total shadow triangles\n", out).group(1)), 0, out)
            self.assertIn("ClipOccluders: ", out)
            self.compile_tworooms(save, "0")
            with open(os.path.join(save, "base", "maps", "tworooms.proc")) as f:
                text = f.read()
        self.assertEqual([s["name"] for s in shadowed["shadows"]], ["_prelight_light_1", "_prelight_light_2"])
        self.assertNotIn("shadowModel", text)

    def light_1_volumes(self, reader, levels):
        """{level: light_1's shadow model} of "tworooms" compiled at each level in one run."""
        with open(os.path.join(support.ARGS.source_root, "base", "maps", "tworooms.map")) as f:
            text = f.read()
        with ScratchFolder() as save:
            maps = os.path.join(save, "base", "maps")
            os.makedirs(maps)
            commands = []
            for level in levels:
                with open(os.path.join(maps, "tworooms%d.map" % level), "w") as f:
                    f.write(text)
                commands += ["+dmap", "shadowOpt", str(level), "noCM", "noAAS", "tworooms%d" % level]
            for root, dirs, files in os.walk(os.path.join(save, "base")):
                for entry in dirs + files:
                    os.chmod(os.path.join(root, entry), 0o777)
            os.chmod(os.path.join(save, "base"), 0o777)
            result = client(save, *(commands + ["+quit"]))
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            volumes = {}
            for level in levels:
                with open(os.path.join(maps, "tworooms%d.proc" % level)) as f:
                    (volumes[level],) = [s for s in reader.parse(f.read())["shadows"] if s["name"] == "_prelight_light_1"]
        return volumes

    def test_each_levels_volume_is_closed_and_holds_the_pillars_shadow(self):
        reader = proc_reader(self)
        volumes = self.light_1_volumes(reader, range(1, 6))
        rng = random.Random(51)
        lo, hi = PILLAR
        points = []
        while len(points) < 2000:
            p = [rng.uniform(1, 247), rng.uniform(1, 255), rng.uniform(1, 127)]
            if not all(lo[k] - 0.5 <= p[k] <= hi[k] + 0.5 for k in range(3)):
                points.append(p)
        shadowed = [reader.segment_hits_box(LIGHT_1, p, lo, hi) for p in points]
        self.assertGreater(sum(shadowed), 50)
        for level, volume in sorted(volumes.items()):
            if level != 4:
                self.assertEqual(reader.shadow_faults(volume), [], level)
            wrong = [p for p, want in zip(points, shadowed)
                     if reader.inside_volume(volume, p) != want and not reader.near_volume(volume, p, 0.5)]
            self.assertEqual(wrong, [], "level %d" % level)
        count = {level: len(v["indexes"]) for level, v in volumes.items()}
        # cutting the silhouettes against each other makes more than the plain volume has here
        for level in (2, 3):
            self.assertLessEqual(count[level], count[1], count)
        self.assertLessEqual(count[5], count[4], count)

    @unittest.expectedFailure
    def test_the_fragmented_silhouettes_close_without_merging(self):
        # level 4 leaves a few edges of the cut silhouette quads unmatched; level 5 merges them
        reader = proc_reader(self)
        volumes = self.light_1_volumes(reader, [4])
        self.assertEqual(reader.shadow_faults(volumes[4]), [])


def make_maps_module():
    """The script as a module, for its map reader."""
    return source_module("make_maps", "scripts", "make-maps.py")


class DmapLeakTest(unittest.TestCase):
    def test_the_leak_file_goes_from_outside_through_the_hole_to_the_player(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        with ScratchFolder() as save:
            maps = make_fixture(save, "hole")
            result = client(save, "+dmap", "noCM", "noAAS", "hole", "+dmap", "noCM", "noAAS", "tworooms", "+quit")
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            self.assertIn("Leak on entity # 1\nEntity classname was: info_player_start\nEntity name was: player_1\n"
                          "Entity origin is: 128.000000 128.000000 24.000000\n", out)
            # in the run and in the warning summary after it
            self.assertEqual(out.count("**** L E A K E D *****"), 2, out)
            self.assertIn("----- Warnings -----\nduring running dmap...\n", out)
            self.assertIn("--- LeakFile ---\n", out)
            self.assertIn("    2 areas\n", out)
            self.assertFalse(os.path.exists(os.path.join(maps, "hole.proc")))
            count = int(re.search(r"(\d+) point linefile\n", out).group(1))
            with open(os.path.join(maps, "hole.lin")) as f:
                lines = f.read().splitlines()
            brushes = make_maps_module().read_brushes(os.path.join(maps, "hole.map"))

        number = r"-?\d+\.\d{6}"
        for line in lines:
            self.assertRegex(line, r"^%s %s %s$" % (number, number, number))
        self.assertEqual(len(lines), count)
        points = [tuple(float(v) for v in line.split()) for line in lines]
        # on the box 8 outside the walls' bounds, then through the hole, to the player
        lo, hi = (-24, -24, -24), (280, 280, 152)
        first = points[0]
        self.assertTrue(all(lo[i] - 0.01 <= first[i] <= hi[i] + 0.01 for i in range(3)), first)
        self.assertTrue(any(abs(first[i] - lo[i]) < 0.01 or abs(first[i] - hi[i]) < 0.01 for i in range(3)), first)
        self.assertEqual(points[-1], (128.0, 128.0, 24.0))
        crossings = 0
        for a, b in zip(points, points[1:]):
            if (a[0] - 264) * (b[0] - 264) < 0:
                t = (264 - a[0]) / (b[0] - a[0])
                y, z = a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])
                self.assertTrue(96 <= y <= 160 and 32 <= z <= 96, (a, b))
                crossings += 1
        self.assertGreater(crossings, 0)
        for p in points:
            for sides, _ in brushes:
                depth = -max(s[0] * p[0] + s[1] * p[1] + s[2] * p[2] + s[3] for s in sides)
                self.assertLessEqual(depth, 0.1, (p, sides))


if __name__ == "__main__":
    support.main()
