"""The sound editor as a new user meets it: the client, under its own Xvfb and on OpenAL Soft's
wave driver, compiles and starts a room with a speaker in front of the start; "editSounds"
lets the player shoot the speaker, the editor's window opens where imgui.ini places it, and
choosing the speaker's shader in the shader tree plays it: the wave file the device wrote is
not silent. Without the editor, a speaker that does not wait for a trigger is heard by
itself."""

import os
import shutil
import subprocess
import sys
import unittest

import programs_support as support
from programs_support import ScratchFolder, differing, user_command

WIDTH, HEIGHT = 1024, 768
LAYOUT = "[Window][###SoundEditor]\nPos=0,0\nSize=520,700\nCollapsed=0\n\n"
# Points inside the editor's window (found on its screenshot at imgui_scale 1): the folder
# "test" of the shader tree, and its one shader just below.
FOLDER = (60, 123)
SHADER = (110, 151)
# 256 units ahead of the start's eyes. Held back, it is heard only when the editor plays it.
SPEAKER = ('{\n"classname" "speaker"\n"name" "speaker_1"\n"origin" "320 256 64"\n"s_shader" "test/hum"\n'
           '"s_waitfortrigger" "%s"\n}\n')
SHADERS = "test/hum { volume 0 minDistance 1 maxDistance 10 sound/test/tone.wav }\n"


def max_amplitude(path):
    out = subprocess.run(["sox", path, "-n", "stat"], capture_output=True, text=True).stderr
    for line in out.splitlines():
        if line.startswith("Maximum amplitude:"):
            return float(line.split(":")[1])
    raise AssertionError(out)


def speaker_room(home, wait_for_trigger):
    """The room with the speaker and its shader in home/save, the editor's layout, and OpenAL
    Soft's configuration writing home/out.wav; returns the save folder, the configuration and
    the wave's path."""
    save = os.path.join(home, "save")
    for folder in ("base/maps", "base/sound/test"):
        os.makedirs(os.path.join(save, folder))
    with open(os.path.join(support.ARGS.source_root, "base", "maps", "lightroom.map")) as f:
        room = f.read()
    with open(os.path.join(save, "base/maps/speakerroom.map"), "w") as f:
        f.write(room + SPEAKER % wait_for_trigger)
    with open(os.path.join(save, "base/sound/test.sndshd"), "w") as f:
        f.write(SHADERS)
    subprocess.run(["sox", "-q", "-n", "-r", "44100", "-c", "1", "-b", "16",
                    os.path.join(save, "base/sound/test/tone.wav"), "synth", "3", "sine", "440"], check=True)
    with open(os.path.join(save, "imgui.ini"), "w") as f:
        f.write(LAYOUT)
    for top, dirs, files in os.walk(home):
        for d in dirs:
            os.chmod(os.path.join(top, d), 0o777)
        for name in files:
            os.chmod(os.path.join(top, name), 0o666)
    wave = os.path.join(home, "out.wav")
    conf = os.path.join(home, "alsoft.conf")
    with open(conf, "w") as f:
        f.write("[general]\ndrivers = wave\n[wave]\nfile = %s\n" % wave)
    os.chmod(conf, 0o644)
    return save, conf, wave


class SoundEditorProgramTest(unittest.TestCase):
    def setUp(self):
        for tool in ("Xvfb", "xdotool", "import", "compare", "sox"):
            if not shutil.which(tool) or not support.ARGS.with_xvfb:
                self.skipTest("no " + tool)

    def test_a_map_speaker_plays_by_itself(self):
        with ScratchFolder() as home:
            save, conf, wave = speaker_room(home, "0")
            code, out = support.drive_client(
                home, save, ["wait:1:speakerroom-ready", "pause:4", "key:F7"],
                ["+set", "in_useGamepad", "0", "+bind", "F7", "quit", "+dmap", "speakerroom", "+devmap",
                 "speakerroom", "+wait", "30", "+echo", "speakerroom-ready"],
                env={"ALSOFT_DRIVERS": "wave", "ALSOFT_CONF": conf}, keep_prefix="speaker-")
            self.assertEqual(code, 0, out)
            self.assertNotIn("menu_keys_driver:", out)
            self.assertTrue(os.path.exists(wave), out)
            # Silence is 0. How loud the far speaker is depends on when the player's eyes
            # became the listener during its three seconds, which a loaded machine delays.
            self.assertGreater(max_amplitude(wave), 0.005, out)

    def test_a_shot_speaker_opens_the_editor_and_its_shader_plays(self):
        driver = os.path.join(support.ARGS.source_root, "tests", "programs", "menu_keys_driver.py")
        with ScratchFolder() as home:
            save, conf, wave = speaker_room(home, "1")
            shots = {name: os.path.join(home, name + ".png") for name in ("before", "open", "chosen")}
            steps = ["wait:1:speakerroom-ready", "pause:6", "shot:" + shots["before"],
                     "click:%d:%d" % (WIDTH // 2, HEIGHT // 2), "pause:2", "shot:" + shots["open"],
                     "click:%d:%d" % FOLDER, "pause:1", "click:%d:%d" % SHADER, "pause:3",
                     "shot:" + shots["chosen"], "key:F7"]
            cmd = user_command(
                [support.ARGS.norv, "+set", "fs_savepath", save, "+set", "fs_configpath", save, "+set", "imgui_scale",
                 "1", "+set", "in_useGamepad", "0", "+set", "sensitivity", "0", "+bind", "F7", "quit", "+dmap",
                 "speakerroom", "+devmap", "speakerroom", "+wait", "30", "+editSounds", "+echo", "speakerroom-ready"],
                env={"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
                     "ALSOFT_DRIVERS": "wave", "ALSOFT_CONF": conf,
                     "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}, window=True)
            run = subprocess.run([support.ARGS.with_xvfb, sys.executable, driver, ",".join(steps), "--"] + cmd,
                                 capture_output=True, text=True, timeout=280)
            out = run.stdout + run.stderr
            kept = os.environ.get("NORV_KEEP_SHOTS")
            if kept:
                with open(os.path.join(kept, "out.txt"), "w") as f:
                    f.write(out)
                for path in list(shots.values()) + [wave]:
                    if os.path.exists(path):
                        shutil.copy(path, kept)
            self.assertEqual(run.returncode, 0, out)
            self.assertNotIn("menu_keys_driver:", out)
            for path in shots.values():
                self.assertTrue(os.path.exists(path), out)
            # The window over the game.
            self.assertGreater(differing(shots["before"], shots["open"]), 20000, out)
            # The chosen shader was heard.
            self.assertTrue(os.path.exists(wave), out)
            self.assertGreater(max_amplitude(wave), 0.05, out)


if __name__ == "__main__":
    support.main()
