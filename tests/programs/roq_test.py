"""The RoQ encoder as a new user meets it: the client (under a private Xvfb) encodes thirty
frames ImageMagick drew from a parameter file on its command line and goes on to quit. The
file it writes is walked chunk by chunk here, ffprobe counts its frames and ffmpeg's decode
stays close to the sources; a second run reuses the codebooks cached beside the frames. The
dedicated server has no such command."""

import math
import os
import shutil
import struct
import subprocess
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user, user_command

WIDTH, HEIGHT, FRAMES = 320, 240, 30


def client(base, save, *commands):
    env = {"XDG_DATA_HOME": save + "/data", "XDG_CONFIG_HOME": save + "/config",
           # the GL driver's own allocations are not ours to answer for
           "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
    cmd = [support.ARGS.with_xvfb] + user_command(
        [support.ARGS.norv, "+set", "fs_basepath", base, "+set", "fs_savepath", save] + list(commands),
        env=env, window=True)
    return subprocess.run(cmd, capture_output=True, text=True, timeout=280)


def make_base(folder):
    """The shipped game data and thirty frames of a ball and a box moving over a gradient, with
    the parameter file naming them; all open to the test user."""
    base = os.path.join(folder, "base")
    shutil.copytree(os.path.join(os.path.dirname(os.path.abspath(support.ARGS.norv)), "base"), base)
    frames = os.path.join(base, "frames")
    os.makedirs(frames)
    for i in range(1, FRAMES + 1):
        x = 40 + i * 6
        # Rows stored from the top, with the flag saying so, so that every reader agrees.
        subprocess.run(["convert", "-size", "%dx%d" % (WIDTH, HEIGHT), "gradient:navy-gold",
                        "-fill", "firebrick", "-draw", "circle %d,120 %d,120" % (x, x + 30),
                        "-fill", "white", "-draw", "rectangle 20,%d 80,%d" % (20 + i * 2, 60 + i * 2),
                        "-depth", "8", "-orient", "TopLeft", os.path.join(frames, "f%04d.tga" % i)], check=True)
    with open(os.path.join(base, "test.par"), "w") as f:
        f.write("filename out.roq\ninput\nframes/f*.tga [0001-0030]\nend_input\n")
    for root, dirs, files in os.walk(folder):
        for entry in dirs + files:
            os.chmod(os.path.join(root, entry), 0o777)
    return base


def chunks(data):
    """(identifier, size, argument, body) of every chunk; the file header's size is no length."""
    out, at = [], 0
    while at + 8 <= len(data):
        cid, size, arg = struct.unpack_from("<HIH", data, at)
        at += 8
        length = 0 if cid == 0x1084 else size
        out.append((cid, size, arg, data[at:at + length]))
        at += length
    return out, at


def source_rgb(path):
    return subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout


class RoqTest(unittest.TestCase):
    def test_the_client_encodes_thirty_frames(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb") or not shutil.which("convert"):
            self.skipTest("no Xvfb or ImageMagick")
        with ScratchFolder() as folder:
            base_path = os.path.join(folder, "B")
            save = os.path.join(folder, "S")
            os.makedirs(save)
            os.chmod(save, 0o777)
            os.makedirs(base_path)
            base = make_base(base_path)
            result = client(base_path, save, "+roq", "test.par", "+quit")
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            self.assertIn("  + reading a total of 30 frames in \n", out)
            self.assertIn("initRoQFile: out.roq\n", out)
            self.assertIn("closeRoQFile: closing RoQ file\n", out)
            self.assertRegex(out, r"total encoding time: \d+ second\n")
            roq = os.path.join(save, "base", "out.roq")
            with open(roq, "rb") as f:
                data = f.read()
            self.assertFalse(os.path.exists(roq + ".temp"))

            found, end = chunks(data)
            self.assertEqual(end, len(data))
            self.assertEqual(found[0][:3], (0x1084, 0xFFFFFFFF, 30))
            self.assertEqual(found[1][:3], (0x1001, 8, 0))
            self.assertEqual(struct.unpack("<4H", found[1][3]), (WIDTH, HEIGHT, 8, 4))
            ids = [c[0] for c in found]
            self.assertEqual(ids[2:4], [0x1002, 0x1011])
            self.assertEqual(set(ids[2:]) - {0x1002, 0x1011, 0x1013}, set(), "no sound or other chunk")
            self.assertEqual(ids.count(0x1011), FRAMES)
            for cid, size, arg, body in found:
                if cid == 0x1011:
                    self.assertLessEqual(size, 64000)
                if cid == 0x1002:
                    two, four = (arg >> 8) or 256, arg & 0xFF
                    if arg == 0:
                        four = 256
                    self.assertEqual(size, two * 6 + four * 4)

            if shutil.which("ffprobe"):
                probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                        "-show_entries", "stream=width,height,nb_read_frames", "-of", "csv=p=0",
                                        roq], capture_output=True, text=True)
                self.assertEqual(probe.stdout.strip(), "%d,%d,%d" % (WIDTH, HEIGHT, FRAMES))
            if shutil.which("ffmpeg"):
                raw = subprocess.run(["ffmpeg", "-nostdin", "-v", "quiet", "-i", roq, "-f", "rawvideo",
                                      "-pix_fmt", "rgb24", "-"], capture_output=True).stdout
                size = WIDTH * HEIGHT * 3
                self.assertEqual(len(raw), size * FRAMES)
                total = 0.0
                for i in range(FRAMES):
                    src = source_rgb(os.path.join(base, "frames", "f%04d.tga" % (i + 1)))
                    frame = raw[i * size:(i + 1) * size]
                    mse = sum((a - b) ** 2 for a, b in zip(src, frame)) / size
                    total += 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)
                self.assertGreaterEqual(total / FRAMES, 24.0)

            # The codebooks cached beside the frames under the save path serve a second run.
            self.assertTrue(os.path.exists(os.path.join(save, "base", "frames", "f0001.tga.cb")))
            again = client(base_path, save, "+roq", "test.par", "+quit")
            self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
            self.assertIn("trying frames/f0001.tga.cb\n", again.stdout)
            self.assertNotIn("segment: making", again.stdout)

    def test_the_dedicated_server_has_no_roq_command(self):
        with ScratchFolder() as save:
            result = run_as_user([support.ARGS.norvded, "+set", "fs_savepath", save, "+roq", "test.par", "+quit"],
                                 env={"ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"})
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn("Unknown command 'roq'", result.stdout + result.stderr)
            self.assertNotIn("initFromFile", result.stdout)


if __name__ == "__main__":
    support.main()
