#!/usr/bin/env python3
"""The script editor as a new user meets it, under Xvfb: tests/editors/editor_host opens it on
script/test.script and says where its text and "OK" are; xdotool clicks into the text, types
"sys" and clicks "OK". The program's output holds "Writing 'script/test.script'...", the file
under fs_devpath holds the typed text, and the copy under fs_basepath is as it was.

    editor_host_test.py PROGRAM"""
import subprocess
import sys
import time


def press(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)
    time.sleep(0.3)
    subprocess.run(["xdotool", "mousedown", "1"], check=True)
    time.sleep(0.3)
    subprocess.run(["xdotool", "mouseup", "1"], check=True)
    time.sleep(0.5)


def main():
    proc = subprocess.Popen([sys.argv[1]], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    lines = []
    places = {}
    for line in proc.stdout:
        lines.append(line)
        word = line.split()
        if len(word) == 3 and word[0] in ("text-area", "ok-button"):
            places[word[0]] = (int(word[1]), int(word[2]))
            if len(places) == 2:
                break
    if len(places) == 2:
        press(*places["text-area"])
        subprocess.run(["xdotool", "type", "--delay", "150", "sys"], check=True)
        time.sleep(1.0)
        press(*places["ok-button"])
    out = "".join(lines) + proc.stdout.read()
    code = proc.wait(timeout=120)
    sys.stdout.write(out)
    failures = []
    if code != 0:
        failures.append("the program ended with %d" % code)
    if "Writing 'script/test.script'...\n" not in out:
        failures.append("no save was written")
    dev = out.split("dev-file:\n", 1)[-1].split("\nbase-file:\n", 1)[0]
    base = out.split("\nbase-file:\n", 1)[-1].split("\nend\n", 1)[0]
    if "sys" not in dev:
        failures.append("the saved file lacks the typed text: %r" % dev)
    if base != "void main() {\n}\n":
        failures.append("the base copy changed: %r" % base)
    for f in failures:
        print("editor_host_test: " + f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
