"""The sound system as a new user meets it, on OpenAL Soft's wave driver (no sound device):
the client opens the device its settings ask for, or falls back and says why; touched sound
shaders load their samples (the .ogg twin wins, broken files become the beep) and the
listing shows them; the wave file the device wrote is complete. The dedicated server has no
sound at all."""

import array
import math
import os
import shutil
import subprocess
import unittest

import programs_support as support
from programs_support import ScratchFolder, run_as_user, user_command

SHADERS = "test/twin { sound/test/twin.wav }\ntest/bad { sound/test/bad.wav sound/test/worse.wav }\n"


def make_sounds(folder):
    subprocess.run(["python3", os.path.join(support.ARGS.source_root, "tests/sound/make_sounds.py"), folder],
                   check=True)


def open_to_user(top):
    """Every folder below top writable and every file readable by the test user."""
    for folder, _, names in os.walk(top):
        os.chmod(folder, 0o777)
        for name in names:
            os.chmod(os.path.join(folder, name), 0o644)


def wave_driver(folder, wave, extra=""):
    """The environment that sends OpenAL's mix to the wave file."""
    conf = os.path.join(folder, "alsoft.conf")
    with open(conf, "w") as f:
        f.write("[general]\ndrivers = wave\n%s[wave]\nfile = %s\n" % (extra, wave))
    os.chmod(conf, 0o644)
    return {"ALSOFT_CONF": conf, "ALSOFT_DRIVERS": "wave", "XDG_DATA_HOME": folder + "/data",
            "XDG_CONFIG_HOME": folder + "/config",
            # OpenAL's and the GL driver's own allocations are not ours to answer for.
            "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}


class SoundDeviceTest(unittest.TestCase):
    def test_device_settings(self):
        cases = [
            ("the default device", [], "", ["OpenAL: found device 'Wave File Writer'\n",
                                            "OpenAL: found EFX extension\n", "OpenAL: found 256 hardware voices\n"]),
            ("a device not listed", ["+set", "s_device", "nosuch"], "",
             ["OpenAL: found device 'Wave File Writer'\n", "OpenAL: device nosuch not found, using default\n"]),
            ("five sources", [], "sources = 5\n", ["OpenAL: found 5 hardware voices\n"]),
            ("an unwritable file", [], "", ["OpenAL: failed to open default device (0xa004), disabling sound\n"]),
        ]
        for what, settings, extra, lines in cases:
            with self.subTest(what), ScratchFolder() as home:
                wave = os.path.join(home, "out.wav")
                if what == "an unwritable file":
                    wave = os.path.join(home, "no/such/folder/out.wav")
                result = run_as_user([support.ARGS.norv] + settings + ["+quit"], env=wave_driver(home, wave, extra),
                                     timeout=120)
                out = result.stdout
                self.assertEqual(result.returncode, 0, out + result.stderr)
                self.assertIn("----- Initializing OpenAL -----\nSetup OpenAL device and context\n", out)
                for line in lines:
                    self.assertIn(line, out)

    def test_the_dedicated_server_has_no_sound(self):
        with ScratchFolder() as home:
            env = wave_driver(home, os.path.join(home, "out.wav"))
            result = run_as_user([support.ARGS.norvded, "+listSounds", "+quit"], env=env,
                                 timeout=120)
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            self.assertIn("Sound disabled with s_noSound 1 !\n", out)
            self.assertIn("No sound.\n", out)
            self.assertNotIn("Setup OpenAL", out)
            self.assertFalse(os.path.exists(os.path.join(home, "out.wav")))


class SoundSamplesTest(unittest.TestCase):
    def test_a_new_user_lists_the_touched_sounds(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb") or not shutil.which("sox"):
            self.skipTest("no Xvfb or sox")
        with ScratchFolder() as home, ScratchFolder() as save:
            fixtures = os.path.join(home, "fixtures")
            make_sounds(fixtures)
            sounds = os.path.join(save, "base/sound/test")
            os.makedirs(sounds)
            for source, name in (("twin.wav", "twin.wav"), ("twin.ogg", "twin.ogg"), ("float.wav", "bad.wav"),
                                 ("ogg_truncated.ogg", "worse.ogg")):
                shutil.copy(os.path.join(fixtures, source), os.path.join(sounds, name))
            with open(os.path.join(save, "base/sound/test.sndshd"), "w") as f:
                f.write(SHADERS)
            open_to_user(save)
            wave = os.path.join(home, "out.wav")
            cmd = [support.ARGS.with_xvfb] + user_command(
                [support.ARGS.norv, "+set", "fs_savepath", save, "+set", "s_device", "nosuch", "+touch", "sound",
                 "test/twin", "+touch", "sound", "test/bad", "+listSounds", "+quit"],
                env=wave_driver(home, wave), window=True)
            result = subprocess.run(cmd, capture_output=True, text=True, timeout=240)
            out = result.stdout
            self.assertEqual(result.returncode, 0, out + result.stderr)
            for line in ("OpenAL: found device 'Wave File Writer'\n", "OpenAL: device nosuch not found, using default\n",
                         "OpenAL: found 256 hardware voices\n"):
                self.assertIn(line, out)
            self.assertRegex(out, r"\n   44kHz   1002ms +\d+kB  OGG sound/test/twin.wav\n")
            for name in ("bad", "worse"):
                self.assertIn("Couldn't load sound 'sound/test/%s.wav' using default" % name, out)
                self.assertRegex(out, r"\n   44kHz    186ms    16kB  WAV sound/test/%s.wav\(DEFAULTED\)\n" % name)
            self.assertIn("       3 total sounds\n", out)
            # The device wrote a whole wave file: 44100 Hz stereo, its header complete.
            self.assertTrue(os.path.exists(wave), out)
            info = subprocess.run(["soxi", wave], capture_output=True, text=True)
            self.assertEqual(info.returncode, 0, info.stderr)
            self.assertRegex(info.stdout, r"Sample Rate\s*: 44100")
            self.assertRegex(info.stdout, r"Channels\s*: 2")
            seconds = float(subprocess.run(["soxi", "-D", wave], capture_output=True, text=True).stdout)
            self.assertGreater(seconds, 0.0)


def read_wave(path):
    """The left and right channels of a stereo wave file, as sox gives them in 16 bits (not
    dithered: silence stays silent)."""
    raw = subprocess.run(["sox", "-D", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-c", "2", "-"],
                         capture_output=True, check=True).stdout
    values = array.array("h", raw)
    return values[0::2], values[1::2]


def write_base(save, shaders, sounds):
    """The game folder of a save path: sox's mono sounds under sound/test (16-bit wave files)
    and the shader file."""
    folder = os.path.join(save, "base/sound/test")
    os.makedirs(folder)
    for name, synth in sounds.items():
        subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "1"] + (["-b", "16"] if name.endswith(".wav") else []) +
                       [os.path.join(folder, name), "synth"] + synth, check=True)
    with open(os.path.join(save, "base/sound/test.sndshd"), "w") as f:
        f.write(shaders)


def run_scene(test, save, lines, extra=()):
    """Runs sound_scene on the script's lines over the save folder: what it printed and the
    channels OpenAL's wave driver wrote."""
    with ScratchFolder() as home:
        script = os.path.join(home, "scene.txt")
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
        os.chmod(script, 0o644)
        wave_file = os.path.join(home, "out.wav")
        result = run_as_user([support.ARGS.sound_scene, script, "+set", "fs_savepath", save] + list(extra),
                             env=wave_driver(home, wave_file), timeout=240)
        test.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        test.assertNotIn("sound_scene:", result.stdout)
        left, right = read_wave(wave_file)
        return result.stdout, left, right


def sounding(channel, threshold=300):
    """The first and last frame louder than the threshold, or None."""
    loud = [i for i, v in enumerate(channel) if abs(v) > threshold]
    return (loud[0], loud[-1]) if loud else None


def rms_db(values):
    total = sum(float(v) * v for v in values)
    return 10 * math.log10(total / len(values)) if total > 0 else -200.0


def middle(channel, span, fraction=0.8):
    """The middle fraction of the span of a channel."""
    first, last = span
    margin = int((last - first) * (1 - fraction) / 2)
    return channel[first + margin:last - margin]


def weakest_window(channel, span, frames=2205):
    """The lowest level of any 50 ms window inside the span, in dB."""
    first, last = span
    return min(rms_db(channel[i:i + frames]) for i in range(first + frames, last - 2 * frames, frames // 2))


def rough_frequency(channel, span):
    first, last = span
    crossings = sum(1 for i in range(first + 1, last) if channel[i - 1] < 0 <= channel[i])
    return crossings * 44100.0 / (last - first)


SCENE_SHADERS = ("test/tone { volume 0 minDistance 1 maxDistance 10 sound/test/tone.wav }\n"
                 "test/loop { looping volume 0 minDistance 1 maxDistance 10 sound/test/tone.wav }\n"
                 "test/stream { volume 0 minDistance 1 maxDistance 10 sound/test/long.ogg }\n")


class SoundWorldTest(unittest.TestCase):
    """Sound worlds heard through OpenAL's wave driver, as sox and Python measure them."""

    def setUp(self):
        if not shutil.which("sox") or not support.ARGS.sound_scene:
            self.skipTest("no sox or sound_scene")

    def base(self, save, shaders, sounds):
        write_base(save, shaders, sounds)
        open_to_user(save)

    def scene(self, lines):
        """The wave file's channels after the script ran."""
        with ScratchFolder() as save:
            self.base(save, SCENE_SHADERS, {"tone.wav": ["1", "sine", "440", "vol", "0.5"],
                                            "long.ogg": ["10", "sine", "440", "vol", "0.5"]})
            _, left, right = run_scene(self, save, lines)
            return left, right

    def test_position_sets_the_side_and_distance_the_level(self):
        levels = {}
        for name, origin in (("left", "0 40 0"), ("right", "0 -40 0"), ("near", "39.37 0 0"),
                             ("far", "216.54 0 0")):
            with self.subTest(name):
                left, right = self.scene(["listener 0 0 0 0", "emitter 1 %s" % origin, "start 1 test/tone 1",
                                          "wait 1300"])
                span = sounding(left) or sounding(right)
                self.assertIsNotNone(span)
                levels[name] = (rms_db(middle(left, span)), rms_db(middle(right, span)))
        self.assertGreaterEqual(levels["left"][0] - levels["left"][1], 20.0, levels)
        self.assertGreaterEqual(levels["right"][1] - levels["right"][0], 20.0, levels)
        for side in (0, 1):
            self.assertAlmostEqual(levels["far"][side] - levels["near"][side], -12.0, delta=0.3, msg=levels)

    def test_lengths_and_gaps(self):
        # A started sound may reach the device up to a mix block (93 ms) late, its start cut.
        cases = [
            ("a one-shot", ["start 1 test/tone 1", "wait 1300"], 1.0, 0.1),
            ("a loop stopped after 2 s", ["start 1 test/loop 1", "wait 2000", "stop 1 1", "wait 300"], 2.0, 0.05),
            ("the streamed file", ["start 1 test/stream 1", "wait 10400"], 10.0, 0.05),
        ]
        for what, lines, seconds, delta in cases:
            with self.subTest(what):
                left, right = self.scene(["listener 0 0 0 0", "emitter 1 39.37 0 0"] + lines)
                span = sounding(left)
                self.assertIsNotNone(span)
                self.assertAlmostEqual((span[1] - span[0]) / 44100.0, seconds, delta=delta)
                level = rms_db(middle(left, span))
                self.assertGreater(weakest_window(left, span), level - 1.0)

    def test_a_new_user_tests_a_sound(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb") or not support.ARGS.openal_tone:
            self.skipTest("no Xvfb or reference tone")
        with ScratchFolder() as home:
            reference = os.path.join(home, "reference.wav")
            result = run_as_user([support.ARGS.openal_tone], env=wave_driver(home, reference), timeout=120)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            ref_left, _ = read_wave(reference)
            ref_level = rms_db(middle(ref_left, sounding(ref_left)))
        heard = {}
        for volume in ("0", "-6"):
            with ScratchFolder() as home, ScratchFolder() as save:
                self.base(save, "test/tone { sound/test/tone440.wav }\n",
                          {"tone440.wav": ["1", "sine", "440", "vol", "0.5"]})
                wave_file = os.path.join(home, "out.wav")
                cmd = [support.ARGS.with_xvfb] + user_command(
                    [support.ARGS.norv, "+set", "fs_savepath", save, "+set", "s_showStartSound", "1",
                     "+set", "s_volume_dB", volume, "+testSound", "a", "b", "+testSound", "test/tone", "+wait", "600",
                     "+quit"],
                    env=wave_driver(home, wave_file), window=True)
                result = subprocess.run(cmd, capture_output=True, text=True, timeout=240)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn("Usage: testSound <file>\n", result.stdout)
                self.assertIn("StartSound 0ms (1,1,test/tone) = 'sound/test/tone440.wav'\n", result.stdout)
                left, right = read_wave(wave_file)
                span = sounding(left)
                self.assertIsNotNone(span, volume)
                heard[volume] = (rms_db(middle(left, span)), rms_db(middle(right, span)))
                if volume == "0":
                    self.assertAlmostEqual((span[1] - span[0]) / 44100.0, 1.0, delta=0.02)
                    self.assertAlmostEqual(rough_frequency(left, span), 440.0, delta=3.0)
        expected = ref_level + 20 * math.log10(0.5 / 0.366 * 0.333)
        for side in (0, 1):
            self.assertAlmostEqual(heard["0"][side], expected, delta=0.3, msg=heard)
            self.assertAlmostEqual(heard["-6"][side] - heard["0"][side], -6.0, delta=0.3, msg=heard)
        self.assertAlmostEqual(heard["0"][0], heard["0"][1], delta=0.1)


def goertzel_db(values, frequency, rate=44100):
    """The level of one frequency in the values, in dB of a full-scale sine's."""
    k = 2 * math.cos(2 * math.pi * frequency / rate)
    s1 = s2 = 0.0
    for v in values:
        s1, s2 = v + k * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - k * s1 * s2
    amplitude = 2 * math.sqrt(max(power, 0.0)) / len(values)
    return 20 * math.log10(amplitude / 32767) if amplitude > 0 else -200.0


ROOM_SHADERS = ("test/room { volume 0 minDistance 1 maxDistance 20 sound/test/tone.wav }\n"
                "test/roomloop { looping volume 0 minDistance 1 maxDistance 20 sound/test/tone.wav }\n"
                "test/far { volume 0 minDistance 1 maxDistance 100 sound/test/tone.wav }\n"
                "test/hf { looping volume 0 minDistance 1 maxDistance 20 sound/test/hf.wav }\n")
ROOM_SOUNDS = {"tone.wav": ["1", "sine", "440", "vol", "0.5"],
               # Two tones at a quarter of full scale each, mixed into one channel.
               "hf.wav": ["3", "sine", "440", "sine", "8000", "vol", "0.25", "remix", "-m", "1,2"]}
# The map's reverb: a long, loud hall in both of its areas.
ROOM_EFX = "Version 1\nreverb hall {\n\t\"decay time\" 5\n\troom 0\n\treverb 1000\n}\n"
ROOM_REVERB = "reverb_table room\n{\n { 0 hall }\n { 1 hall }\n}\n"


class SoundRoomsTest(unittest.TestCase):
    """Sound through the rooms of a portal world, slowed, muffled and echoing, as sox and
    Python measure it in OpenAL's wave file."""

    def setUp(self):
        if not shutil.which("sox") or not support.ARGS.sound_scene:
            self.skipTest("no sox or sound_scene")

    def scene(self, lines, extra=()):
        """The wave file's channels and what the program printed."""
        with ScratchFolder() as save:
            write_base(save, ROOM_SHADERS, ROOM_SOUNDS)
            os.makedirs(os.path.join(save, "base/efxs"))
            with open(os.path.join(save, "base/efxs/room.efx"), "w") as f:
                f.write(ROOM_EFX)
            os.makedirs(os.path.join(save, "base/maps/test"))
            with open(os.path.join(save, "base/maps/test/room.reverb"), "w") as f:
                f.write(ROOM_REVERB)
            open_to_user(save)
            out, left, right = run_scene(self, save, lines, extra)
            return left, right, out

    def level(self, lines, extra=()):
        """The left and right levels (dB) of the middle of what sounded."""
        left, right, _ = self.scene(lines, extra)
        span = sounding(left, 30) or sounding(right, 30)
        self.assertIsNotNone(span, lines)
        return rms_db(middle(left, span)), rms_db(middle(right, span))

    def test_doors_and_openings_set_the_level_and_side(self):
        through = ["listener 128 0 0 0", "emitter 1 384 0 0", "start 1 test/room 1", "wait 1300"]
        open_door = self.level(["rooms 2"] + through)
        closed = self.level(["rooms 2", "portal 0 1"] + through)
        # 256 units through the open door, 406 round the closed one.
        for side in (0, 1):
            self.assertAlmostEqual(closed[side] - open_door[side], -5.76, delta=0.3, msg=(open_door, closed))
        # Only air shuts a door to sound: blocking sound alone leaves it open.
        sound_only = self.level(["rooms 2", "portal 0 8"] + through)
        self.assertAlmostEqual(sound_only[0], open_door[0], delta=0.3)

        # The line to the emitter passes beside the opening: the sound comes from its edge,
        # on the right; heard straight, from the left.
        aside = ["rooms 2 -128 -64", "listener 128 0 0 0", "emitter 1 384 100 0", "start 1 test/room 1",
                 "wait 1300"]
        left, right = self.level(aside)
        self.assertGreaterEqual(right - left, 3.0, (left, right))
        left, right = self.level(aside, ["+set", "s_useOcclusion", "0"])
        self.assertGreaterEqual(left - right, 3.0, (left, right))

    def test_ten_doors_are_heard_and_eleven_are_not(self):
        heard = {}
        for doors in (10, 11):
            left, _, _ = self.scene(["rooms 12", "listener 128 0 0 0", "emitter 1 %d 0 0" % (128 + 256 * doors),
                                     "start 1 test/far 1", "wait 1300"])
            heard[doors] = sounding(left, 30)
        self.assertIsNotNone(heard[10])
        self.assertIsNone(heard[11])

    def test_slow_motion_lowers_a_loop(self):
        left, _, _ = self.scene(["listener 0 0 0 0", "emitter 1 39.37 0 0", "slowmo 0.5", "start 1 test/roomloop 1",
                                 "wait 1500", "stop 1 1", "wait 200"])
        span = sounding(left)
        self.assertIsNotNone(span)
        self.assertAlmostEqual(rough_frequency(left, span), 220.0, delta=3.0)

    def test_the_environment_suit_muffles_high_tones_most(self):
        tones = {}
        for suit in ("0", "1"):
            left, _, _ = self.scene(["listener 0 0 0 0", "emitter 1 39.37 0 0", "suit " + suit, "start 1 test/hf 1",
                                     "wait 1500", "stop 1 1", "wait 200"])
            span = sounding(left)
            self.assertIsNotNone(span)
            window = middle(left, span)
            tones[suit] = (goertzel_db(window, 440), goertzel_db(window, 8000))
        low = tones["1"][0] - tones["0"][0]
        high = tones["1"][1] - tones["0"][1]
        self.assertAlmostEqual(low, -2.9, delta=0.5, msg=tones)
        self.assertLessEqual(high, low - 6.0, tones)

    def test_the_levels_reverb_leaves_a_tail(self):
        lines = ["level test/room", "listener 128 0 0 0", "emitter 1 167 0 0", "start 1 test/room 1", "wait 2000"]
        tails = {}
        for reverb in ("1", "0"):
            left, _, said = self.scene(lines, ["+set", "s_useEAXReverb", reverb])
            span = sounding(left)
            self.assertIsNotNone(span)
            end = span[0] + 44100
            tone = rms_db(left[span[0] + 4410:end - 4410])
            tails[reverb] = rms_db(left[end + 4410:end + 6 * 4410]) - tone
            if reverb == "1":
                self.assertIn("sound: found efxs/room.efx\n", said)
                self.assertIn("Loaded reverb file 'maps/test/room.reverb', total 2\n", said)
        self.assertGreater(tails["1"], -50.0, tails)
        self.assertLess(tails["0"], -80.0, tails)

    def test_a_new_user_hears_the_next_room(self):
        through = ["listener 128 0 0 0", "emitter 1 384 0 0", "start 1 test/room 1", "wait 1300"]
        left, right, _ = self.scene(["rooms 2"] + through)
        span = sounding(left)
        self.assertIsNotNone(span)
        # The run ends 300 ms after the tone would: a late start under load may cut its end.
        length = (span[1] - span[0]) / 44100.0
        self.assertGreaterEqual(length, 0.95)
        self.assertLessEqual(length, 1.1)
        self.assertAlmostEqual(rough_frequency(left, span), 440.0, delta=3.0)
        # As loud as the same 256 units with no walls at all.
        straight = self.level(through)
        self.assertAlmostEqual(rms_db(middle(left, span)), straight[0], delta=0.3)
        self.assertAlmostEqual(rms_db(middle(right, span)), straight[1], delta=0.3)


CAPTURE_SHADERS = ("test/tone { volume 0 minDistance 1 maxDistance 10 sound/test/tone.wav }\n"
                   "test/twopart { volume 0 minDistance 1 maxDistance 10 sound/test/twopart.wav }\n"
                   "test/tone2s {\n subtitle0 0.0 \"first line\"\n subtitle1 1.0 \"second line\"\n"
                   " volume 0 minDistance 1 maxDistance 10 sound/test/tone2s.wav }\n")
CAPTURE_SOUNDS = {"tone.wav": ["1", "sine", "440", "vol", "0.5"],
                  "tone2s.wav": ["2", "sine", "440", "vol", "0.5"],
                  # Where a resumed sound stands shows in its pitch.
                  "twopart.wav": ["1", "sine", "440", "vol", "0.5", ":", "synth", "1", "sine", "660", "vol", "0.5"]}


def pitch_runs(channel, span, window=2205):
    """The span cut into 50 ms windows, each named by the louder of 440 and 660 Hz, and joined
    into runs: [(frequency, seconds)]."""
    runs = []
    for at in range(span[0], span[1] - window + 1, window):
        part = channel[at:at + window]
        frequency = 440 if goertzel_db(part, 440) > goertzel_db(part, 660) else 660
        if runs and runs[-1][0] == frequency:
            runs[-1][1] += window / 44100.0
        else:
            runs.append([frequency, window / 44100.0])
    return runs


def sounding_parts(channel, threshold=300, gap=4410):
    """The stretches that sound, split where 0.1 s or more is quiet."""
    parts = []
    start = last = None
    for i, v in enumerate(channel):
        if abs(v) > threshold:
            if start is None or i - last > gap:
                if start is not None:
                    parts.append((start, last))
                start = i
            last = i
    if start is not None:
        parts.append((start, last))
    return parts


class SoundCaptureTest(unittest.TestCase):
    """Subtitles, save games, demos and audio capture of a sound world, as the subtitle
    calls, sox and Python see them."""

    def setUp(self):
        if not shutil.which("sox") or not support.ARGS.sound_scene:
            self.skipTest("no sox or sound_scene")

    def base(self, save):
        write_base(save, CAPTURE_SHADERS, CAPTURE_SOUNDS)
        open_to_user(save)

    def test_subtitles_are_shown_in_turn_and_hidden(self):
        with ScratchFolder() as save:
            self.base(save)
            out, _, _ = run_scene(self, save, ["listener 0 0 0 0", "emitter 1 39.37 0 0", "start 1 test/tone2s 1",
                                              "wait 2600"], ["+set", "g_subtitles", "1"])
        calls = [line for line in out.splitlines() if "subtitles" in line]
        self.assertEqual(calls[0], "show subtitles: first line", out)
        second = [i for i, c in enumerate(calls) if c.startswith("show subtitles") and "second line" in c]
        self.assertTrue(second, calls)
        self.assertIn("hide subtitles", calls[second[0]:], calls)
        self.assertEqual(calls[-1], "hide subtitles", calls)

    def test_a_capture_holds_the_software_mix(self):
        with ScratchFolder() as save:
            self.base(save)
            # A first run sets six speakers; the wave file is made for two.
            run_scene(self, save, ["cmd s_numberOfSpeakers 2", "listener 0 0 0 0", "emitter 1 0 0 0 1",
                                   "capture cap/ shot", "start 1 test/tone 1", "wait 1500", "capture stop"])
            wave = os.path.join(save, "base/cap/shot.wav")
            self.assertTrue(os.path.exists(wave))
            info = subprocess.run(["soxi", wave], capture_output=True, text=True)
            self.assertEqual(info.returncode, 0, info.stderr)
            self.assertRegex(info.stdout, r"Sample Rate\s*: 44100")
            self.assertRegex(info.stdout, r"Channels\s*: 2")
            self.assertRegex(info.stdout, r"Precision\s*: 16-bit")
            self.assertEqual(sorted(n for n in os.listdir(os.path.join(save, "base/cap"))), ["shot.wav"])
            left, right = read_wave(wave)
        expected = 20 * math.log10(32767 * 0.5 * 0.333 * 0.8 / math.sqrt(2))
        for channel in (left, right):
            span = sounding(channel)
            self.assertIsNotNone(span)
            seconds = (span[1] - span[0]) / 44100.0
            self.assertGreaterEqual(seconds, 0.95)
            self.assertLessEqual(seconds, 1.1)
            self.assertAlmostEqual(rough_frequency(channel, span), 440.0, delta=3.0)
            self.assertAlmostEqual(rms_db(middle(channel, span)), expected, delta=0.5)

    def test_a_recorded_demo_replays_the_tone(self):
        with ScratchFolder() as save:
            self.base(save)
            run_scene(self, save, ["listener 0 0 0 0", "demo record demos/tone.demo", "emitter 1 39.37 0 0",
                                  "start 1 test/tone 1", "wait 100", "demo stop"])
            _, left, _ = run_scene(self, save, ["listener 0 0 0 0", "demo play demos/tone.demo", "wait 1300"])
        span = sounding(left)
        self.assertIsNotNone(span)
        # A started sound may reach the device up to a mix block late; its end is on time.
        self.assertAlmostEqual((span[1] - span[0]) / 44100.0, 1.0, delta=0.05)
        self.assertAlmostEqual(rough_frequency(left, span), 440.0, delta=3.0)

    def test_a_loaded_save_resumes_where_it_was_paused(self):
        with ScratchFolder() as save:
            self.base(save)
            _, left, _ = run_scene(self, save, ["listener 0 0 0 0", "emitter 1 39.37 0 0", "start 1 test/twopart 1",
                                               "wait 593", "pause", "save sound.save", "wait 500", "load sound.save",
                                               "wait 300", "unpause", "wait 1900"])
        parts = sounding_parts(left)
        self.assertEqual(len(parts), 2, parts)
        before = pitch_runs(left, parts[0])
        after = pitch_runs(left, parts[1])
        self.assertEqual([f for f, _ in before], [440], before)
        self.assertEqual([f for f, _ in after], [440, 660], after)
        # The start may reach the device up to a mix block (93 ms) late, its first part cut.
        self.assertAlmostEqual(before[0][1], 0.5, delta=0.15)
        self.assertAlmostEqual(before[0][1] + after[0][1], 1.0, delta=0.15)
        self.assertAlmostEqual(after[1][1], 1.0, delta=0.1)

    def test_a_new_user_lists_the_subtitles(self):
        if not support.ARGS.with_xvfb or not shutil.which("Xvfb"):
            self.skipTest("no Xvfb")
        with ScratchFolder() as home, ScratchFolder() as save:
            self.base(save)
            cmd = [support.ARGS.with_xvfb] + user_command(
                [support.ARGS.norv, "+set", "fs_savepath", save, "+touch", "sound", "test/tone2s", "+listSubtitles",
                 "+quit"], env=wave_driver(home, os.path.join(home, "out.wav")), window=True)
            result = subprocess.run(cmd, capture_output=True, text=True, timeout=240)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("    1: test/tone2s\n"
                      "\t  1:   0 0.000 first line\n"
                      "\t  2:   1 1.000 second line\n"
                      "    1 current total sounds with subtitle\n"
                      "    2 current total subtitles\n", result.stdout)

if __name__ == "__main__":
    support.main()
