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
    """The left and right channels of a stereo wave file, as sox gives them in 16 bits."""
    raw = subprocess.run(["sox", path, "-t", "raw", "-e", "signed-integer", "-b", "16", "-c", "2", "-"],
                         capture_output=True, check=True).stdout
    values = array.array("h", raw)
    return values[0::2], values[1::2]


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
        folder = os.path.join(save, "base/sound/test")
        os.makedirs(folder)
        for name, synth in sounds.items():
            subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "1"] +
                           (["-b", "16"] if name.endswith(".wav") else []) +
                           [os.path.join(folder, name), "synth"] + synth, check=True)
        with open(os.path.join(save, "base/sound/test.sndshd"), "w") as f:
            f.write(shaders)
        open_to_user(save)

    def scene(self, lines):
        """The wave file's channels after the script ran."""
        with ScratchFolder() as home, ScratchFolder() as save:
            self.base(save, SCENE_SHADERS, {"tone.wav": ["1", "sine", "440", "vol", "0.5"],
                                            "long.ogg": ["10", "sine", "440", "vol", "0.5"]})
            script = os.path.join(home, "scene.txt")
            with open(script, "w") as f:
                f.write("\n".join(lines) + "\n")
            os.chmod(script, 0o644)
            wave_file = os.path.join(home, "out.wav")
            result = run_as_user([support.ARGS.sound_scene, script, "+set", "fs_savepath", save],
                                 env=wave_driver(home, wave_file), timeout=240)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertNotIn("sound_scene:", result.stdout)
            return read_wave(wave_file)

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
        cases = [
            ("a one-shot", ["start 1 test/tone 1", "wait 1300"], 1.0, 0.02),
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


if __name__ == "__main__":
    support.main()
