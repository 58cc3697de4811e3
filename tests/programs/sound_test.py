"""The sound system as a new user meets it, on OpenAL Soft's wave driver (no sound device):
the client opens the device its settings ask for, or falls back and says why; touched sound
shaders load their samples (the .ogg twin wins, broken files become the beep) and the
listing shows them; the wave file the device wrote is complete. The dedicated server has no
sound at all."""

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
            for folder, _, names in os.walk(save):
                os.chmod(folder, 0o777)
                for name in names:
                    os.chmod(os.path.join(folder, name), 0o644)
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


if __name__ == "__main__":
    support.main()
