"""Runs the client command given after the options on the display of DISPLAY and types keys
into its window as a user would: a click to focus, then the keys, each sent once the client
has printed what the step waits for. Prints the client's output and exits with its status.

    menu_keys_driver.py STEPS -- CMD...
STEPS is a list of "wait:COUNT:TEXT" (until TEXT has been printed COUNT times), "key:NAME",
"hold:KEYS:SECONDS" (the keys held down that long, for widgets that sample
the keys once a frame), "pause:SECONDS", "click:X:Y" (a left click at that point of the window; "ctrlclick:X:Y" with
Control held), "type:TEXT" (the text typed), "drag:X1:Y1:X2:Y2"
(the left button held from one point to the other) and "shot:PATH" (the screen into a picture,
by ImageMagick's import), separated by commas."""
import subprocess
import sys
import threading
import time

TIMEOUT = 60


def main():
    split = sys.argv.index("--")
    steps = sys.argv[1].split(",")
    cmd = sys.argv[split + 1:]
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    out = []
    lock = threading.Lock()

    def read():
        for line in proc.stdout:
            with lock:
                out.append(line)

    reader = threading.Thread(target=read, daemon=True)
    reader.start()

    def printed():
        with lock:
            return "".join(out)

    def wait_for(text, count):
        end = time.time() + TIMEOUT
        while printed().count(text) < count and proc.poll() is None and time.time() < end:
            time.sleep(0.05)
        return printed().count(text) >= count

    window = None
    end = time.time() + TIMEOUT
    while window is None and proc.poll() is None and time.time() < end:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)],
                               capture_output=True, text=True)
        if found.returncode != 0:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "."],
                                   capture_output=True, text=True)
        if found.returncode == 0 and found.stdout.split():
            window = found.stdout.split()[0]
        else:
            time.sleep(0.2)
    ok = window is not None
    if ok:
        subprocess.run(["xdotool", "mousemove", "--window", window, "50", "50", "click", "1"])
        for step in steps:
            kind, _, arg = step.partition(":")
            if kind == "wait":
                count, _, text = arg.partition(":")
                ok = wait_for(text, int(count))
            elif kind == "key":
                subprocess.run(["xdotool", "key", arg])
            elif kind == "hold":
                keys, _, seconds = arg.rpartition(":")
                subprocess.run(["xdotool", "keydown", keys])
                time.sleep(float(seconds))
                subprocess.run(["xdotool", "keyup", keys])
            elif kind == "pause":
                time.sleep(float(arg))
            elif kind in ("click", "ctrlclick"):
                x, _, y = arg.partition(":")
                subprocess.run(["xdotool", "mousemove", "--window", window, x, y])
                time.sleep(0.2)
                if kind == "ctrlclick":
                    subprocess.run(["xdotool", "keydown", "ctrl"])
                    time.sleep(0.1)
                # Held as long as a hand holds it: the game samples its buttons once a frame.
                subprocess.run(["xdotool", "mousedown", "1"])
                time.sleep(0.3)
                subprocess.run(["xdotool", "mouseup", "1"])
                if kind == "ctrlclick":
                    time.sleep(0.1)
                    subprocess.run(["xdotool", "keyup", "ctrl"])
            elif kind == "type":
                subprocess.run(["xdotool", "type", "--delay", "100", arg])
            elif kind == "drag":
                x1, y1, x2, y2 = arg.split(":")
                subprocess.run(["xdotool", "mousemove", "--window", window, x1, y1])
                time.sleep(0.2)
                subprocess.run(["xdotool", "mousedown", "1"])
                # In steps, so that each frame sees part of the move.
                for i in range(1, 11):
                    x = int(x1) + (int(x2) - int(x1)) * i // 10
                    y = int(y1) + (int(y2) - int(y1)) * i // 10
                    subprocess.run(["xdotool", "mousemove", "--window", window, str(x), str(y)])
                    time.sleep(0.05)
                subprocess.run(["xdotool", "mouseup", "1"])
            elif kind == "shot":
                ok = subprocess.run(["import", "-window", "root", arg]).returncode == 0
            if not ok:
                break
    try:
        code = proc.wait(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        proc.kill()
        code = proc.wait()
    reader.join(timeout=5)
    sys.stdout.write(printed())
    if not ok:
        sys.stdout.write("menu_keys_driver: a step did not come (window %s)\n" % window)
    sys.exit(code)


if __name__ == "__main__":
    main()
