"""Shared pieces of the tests that start the programs: the command line given by CTest,
running a program as an unprivileged user, and scratch folders that user may write."""

import argparse
import atexit
import os
import re
import shlex
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import unittest

ARGS = None


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("--norv", "--norvded", "--as-user", "--source-root"):
        parser.add_argument(name, required=True)
    # The platform tests' child program, for the tests that start it.
    parser.add_argument("--child", default="")
    # The test game modules and the window helpers, for the tests that use them.
    parser.add_argument("--modules", default="")
    parser.add_argument("--with-xvfb", default="")
    parser.add_argument("--close-window", default="")
    # The sound tests' world driver and reference tone.
    parser.add_argument("--sound-scene", default="")
    parser.add_argument("--openal-tone", default="")
    ARGS, rest = parser.parse_known_args()
    if os.geteuid() == 0:
        stage_programs()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


def stage_programs():
    """As root the programs run as the test user, who may not reach the build folder (a
    checkout in root's own home is mode 0700): the programs are staged in a folder of
    their own that user can read, removed when the tests end, and they start in that
    folder rather than in the build folder."""
    staged = tempfile.mkdtemp(prefix="norv-programs-bin-")
    atexit.register(shutil.rmtree, staged, ignore_errors=True)
    os.chmod(staged, 0o755)
    ARGS.norv_source = ARGS.norv
    for name in ("norv", "norvded", "child", "sound_scene", "openal_tone"):
        source = getattr(ARGS, name)
        if not source:
            continue
        target = os.path.join(staged, os.path.basename(source))
        try:
            os.link(source, target)  # the same file, only a path the user can walk
        except OSError:
            shutil.copy2(source, target)
        os.chmod(target, 0o755)
        setattr(ARGS, name, target)
    # What the programs look for beside themselves: the game module and the base folder.
    beside = os.path.dirname(os.path.abspath(ARGS.norv_source))
    for entry in ("gamex86_64.so", "base"):
        source = os.path.join(beside, entry)
        target = os.path.join(staged, entry)
        if os.path.isdir(source):
            shutil.copytree(source, target, symlinks=False)
            for folder, dirs, files in os.walk(target):
                os.chmod(folder, 0o755)
                for f in files:
                    os.chmod(os.path.join(folder, f), 0o644)
        elif os.path.exists(source):
            try:
                os.link(source, target)
            except OSError:
                shutil.copy2(source, target)
            os.chmod(target, 0o755)
    os.chdir(staged)


def user_command(cmd, env=None, unset=(), window=False):
    """cmd run through tests/support/as-user (unprivileged when the tests run as root), with
    the given variables set over its environment and the named ones removed. The client
    opens no window unless asked: the tests that want one give it a display of its own."""
    cmd = list(cmd)
    if cmd and ARGS.norv and os.path.basename(cmd[0]) == "norv" and not window:
        cmd[1:1] = ["+set", "com_skipRenderer", "1"]
    wrapped = [ARGS.as_user, "env"]
    for name in unset:
        wrapped += ["-u", name]
    wrapped += ["%s=%s" % kv for kv in (env or {}).items()]
    return wrapped + list(cmd)


def drive_client(home, save, steps, args, env=None, timeout=200, keep_prefix=""):
    """norv with its save and configuration folders in save and the given arguments after
    them, on a display of its own, driven by menu_keys_driver.py through the steps; with
    NORV_KEEP_SHOTS set, the output and the pictures in home are copied there, their names
    after keep_prefix. Returns the exit status and the output."""
    driver = os.path.join(ARGS.source_root, "tests", "programs", "menu_keys_driver.py")
    environment = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
                   "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
    environment.update(env or {})
    cmd = user_command([ARGS.norv, "+set", "fs_savepath", save, "+set", "fs_configpath", save] + list(args),
                       env=environment, window=True)
    run = subprocess.run([ARGS.with_xvfb, sys.executable, driver, ",".join(steps), "--"] + cmd,
                         capture_output=True, text=True, timeout=timeout)
    out = run.stdout + run.stderr
    kept = os.environ.get("NORV_KEEP_SHOTS")
    if kept:
        with open(os.path.join(kept, keep_prefix + "out.txt"), "w") as f:
            f.write(out)
        for name in os.listdir(home):
            if name.endswith(".png"):
                shutil.copy(os.path.join(home, name), os.path.join(kept, keep_prefix + name))
    return run.returncode, out


def run_as_user(cmd, env=None, unset=(), stdin_text=None, cwd=None, timeout=120, window=False):
    return subprocess.run(user_command(cmd, env, unset, window), input=stdin_text, capture_output=True,
                          text=True, timeout=timeout, cwd=cwd)


def built_in_files():
    """The game data every base folder holds (relative name below the base path -> text):
    the engine does not start without its default material."""
    with open(os.path.join(ARGS.source_root, "base", "materials", "default.mtr")) as f:
        return {"base/materials/default.mtr": f.read()}


def make_tree(root, files, file_mode=0o644, folder_mode=0o755):
    """Writes the files (relative name -> text) below root, readable by the test user (and
    writable with the modes given)."""
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
    for folder, _, names in os.walk(root):
        os.chmod(folder, folder_mode)
        for name in names:
            os.chmod(os.path.join(folder, name), file_mode)


class ScratchFolder:
    """A temporary folder the test user can write to; removed afterwards."""

    def __enter__(self):
        self.path = tempfile.mkdtemp(prefix="norv-programs-")
        os.chmod(self.path, 0o777)
        return self.path

    def __exit__(self, *exc):
        shutil.rmtree(self.path, ignore_errors=True)


def gui_client_folders(home):
    """The client's folders below home for a GUI tried on a private display: the environment
    pointing at them, and a save folder whose game data holds the made-up font family of the
    GUI tests (the game data has no font); all open to the test user."""
    env = {"XDG_DATA_HOME": home + "/data", "XDG_CONFIG_HOME": home + "/config",
           "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1"}
    save = os.path.join(home, "save")
    os.makedirs(os.path.join(save, "base"))
    subprocess.run([sys.executable, os.path.join(ARGS.source_root, "scripts", "make-test-font.py"),
                    os.path.join(save, "base")], check=True)
    make_tree(home, {}, file_mode=0o666, folder_mode=0o777)
    return save, env


def make_box_room(save):
    """The room with a floor, written by the tests' own script into the save folder's game
    data, which the programs' user may write."""
    subprocess.run([sys.executable, os.path.join(ARGS.source_root, "tests", "support", "make_box_map.py"),
                    os.path.join(save, "base")], check=True)
    make_tree(save, {}, folder_mode=0o777)


class FieldReader:
    """Reads the fields of a little-endian file (a saved game, a demo) in the order they were
    written."""

    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, n):
        if self.at + n > len(self.data):
            raise ValueError("the file ends at %d, inside a field of %d bytes at %d" % (len(self.data), n, self.at))
        part = self.data[self.at:self.at + n]
        self.at += n
        return part

    def int(self):
        return struct.unpack("<i", self.take(4))[0]

    def vec3(self):
        return struct.unpack("<3f", self.take(12))

    def string(self):
        return self.take(self.int()).decode("latin-1")

    def zero_ended(self):
        end = self.data.index(b"\0", self.at)
        text = self.take(end - self.at).decode("latin-1")
        self.take(1)
        return text

    def dictionary(self):
        return dict((self.zero_ended(), self.zero_ended()) for _ in range(self.int()))


# Presses keys through the XTest extension on the display in DISPLAY, over the client's
# window: each argument is a key named by its X keysym, or keysyms joined by "+" (held in
# turn, the last one tapped, then let go). The display is synchronised before it closes,
# so the server has sent every key on when the script ends.
XTEST_KEYS = """import ctypes, sys, time
x = ctypes.CDLL("libX11.so.6"); t = ctypes.CDLL("libXtst.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XStringToKeysym.restype = ctypes.c_ulong
d = ctypes.c_void_p(x.XOpenDisplay(None))
t.XTestFakeMotionEvent(d, -1, 640, 512, 0)
x.XFlush(d)
time.sleep(0.5)

def key(name, down):
    t.XTestFakeKeyEvent(d, x.XKeysymToKeycode(d, ctypes.c_ulong(x.XStringToKeysym(name.encode()))), down, 0)
    x.XFlush(d)
    time.sleep(0.3)

for chord in sys.argv[1:]:
    names = chord.split("+")
    for name in names:
        key(name, 1)
    for name in reversed(names):
        key(name, 0)
x.XSync(d, 0)
x.XCloseDisplay(d)
"""

# Bounds of the waits for the client: its start (slow on a loaded machine with the
# sanitisers) and each later step.
START_SECONDS = 150
STEP_SECONDS = 60

# The shell functions of a client session: "printed N REGEX [SECONDS]" waits until N lines
# of the client's output match REGEX, "settled [FRAMES]" until the client has run some frames
# (3 unless given) past everything sent so far (it echoes a fresh marker read from its input
# that many frames on), "keys KEY..." presses keys (XTEST_KEYS). A wait that is not met ends
# the session with the reason, the client is stopped and the script exits with 3.
CLIENT_SESSION = r"""
# A client gone must not end the script on a write to its input.
trap '' PIPE
fail() {
  echo "$1" >"$work/failed"
  kill $pid 2>/dev/null; wait $pid 2>/dev/null
  exit 3
}
printed() {
  local end=$((SECONDS + ${3:-%(step)d}))
  until [ "$(grep -cE -- "$2" "$work/log")" -ge "$1" ]; do
    kill -0 $pid 2>/dev/null || fail "the client ended before printing $1 line(s) matching '$2'"
    [ $SECONDS -lt $end ] || fail "the client did not print $1 line(s) matching '$2' within ${3:-%(step)d} s"
    sleep 0.1
  done
}
marks=0
settled() {
  marks=$((marks + 1))
  echo "wait ${1:-3}; echo settled mark $marks" >&3
  printed 1 "^settled mark $marks *\$"
}
keys() {
  python3 "$work/keys.py" "$@"
}
mkfifo "$work/input"
%(client)s <"$work/input" >"$work/log" 2>&1 & pid=$!
exec 3>"$work/input"
printed 1 '^client ready *$' %(start)d
"""

# The steps that let the console drawn while the client starts slide out of sight: the slide
# runs on the clock (a third of a second), then a few frames are drawn past it.
CONSOLE_GONE = "sleep 1\nsettled\n"

# Appended to the client's command line: the line the session waits for, printed a few
# frames after the client has run the commands before it (echo ends it with a space).
READY_COMMANDS = ["+wait", "3", "+echo", "client", "ready"]


def client_session(client, work, steps, timeout=280):
    """Runs the client command under Xvfb with its output in work/log, waits until it is
    ready for input, then runs the shell steps (which may use the functions of
    CLIENT_SESSION and $work), stops it and answers its output. A wait not met fails with
    the reason and the end of the output."""
    with open(os.path.join(work, "keys.py"), "w") as f:
        f.write(XTEST_KEYS)
    command = " ".join(shlex.quote(a) for a in list(client) + READY_COMMANDS)
    script = ("work=%s\n" % shlex.quote(work) +
              CLIENT_SESSION % {"client": command, "start": START_SECONDS, "step": STEP_SECONDS} +
              steps + "\nkill $pid; wait $pid; true\n")
    # A session of its own, so that a stuck one is ended with its client and display.
    session = subprocess.Popen([ARGS.with_xvfb, "bash", "-c", script], start_new_session=True)
    try:
        session.wait(timeout=timeout)
        reason = None
    except subprocess.TimeoutExpired:
        os.killpg(session.pid, signal.SIGKILL)
        session.wait()
        reason = "the session did not end within %d s" % timeout
    log = read_client_log(os.path.join(work, "log"))
    failed = os.path.join(work, "failed")
    if os.path.exists(failed):
        with open(failed) as f:
            reason = f.read().strip()
    if reason:
        raise AssertionError("%s; the client's last output:\n%s" % (reason, log[-4000:]))
    return log


def read_client_log(path):
    """The client's output; Xlib's note of the server going away, which may land inside a
    line, is taken out."""
    with open(path, errors="replace") as f:
        return re.sub(r"X connection to \S+ broken \(explicit kill or server shutdown\)\.\n?", "", f.read())


def windows_of_size(tree_path, size):
    """The screen positions of the windows of that size in an "xwininfo -root -tree" listing."""
    with open(tree_path) as f:
        sizes = re.findall(r"(\d+)x(\d+)\+\d+\+\d+\s+\+(\d+)\+(\d+)", f.read())
    return [tuple(map(int, s[2:])) for s in sizes if (int(s[0]), int(s[1])) == tuple(size)]


def differing(a, b, box=None):
    """The number of pixels that differ between two screenshots, within box (x0, y0, x1, y1)
    when given, by ImageMagick's compare."""
    if box is not None:
        x0, y0, x1, y1 = box
        crop = "[%dx%d+%d+%d]" % (x1 - x0, y1 - y0, x0, y0)
        a, b = a + crop, b + crop
    out = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    return int(float(out.stderr.split()[0]))
