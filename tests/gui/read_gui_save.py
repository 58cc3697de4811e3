#!/usr/bin/env python3
"""Reads a GUI's saved-game record field by field, as the record's tables lay it out, and
checks the values the test GUI of GuiSaveGame.RecordForTheReader was saved with.

Usage: read_gui_save.py --program TEST_GUI   (runs that test to write the record)
       read_gui_save.py --record FILE         (reads a record already written)

The record holds no counts for the parsed structure, so the reader is told the shape of
the GUI it reads (SHAPE below, the windows of the test's file in order)."""

import argparse
import os
import struct
import subprocess
import sys
import tempfile

# The test GUI: per full window its defined variables, its event scripts (index and the
# owned parameter kinds of each statement), its time-line events, named events and its
# draw windows in order ("simple" or a nested full window).
TRANSITION_OWNED = ["vec4", "vec4", "str"]  # the destination is the window's, not owned
SHAPE = {
    "defined": ["float"],
    "scripts": [],
    "timeline": [[TRANSITION_OWNED, TRANSITION_OWNED]],
    "named": [],
    "draw": [
        {"defined": [], "scripts": [(2, [["str", "str"]])], "timeline": [], "named": [], "draw": []},
        "simple",
    ],
}
REGISTER_VAR = {0: "vec4", 1: "float", 2: "bool", 3: "int", 4: "str", 5: "vec2", 7: "rect"}
TRANSITION_CODES = {344, 392, 440, 488, 536, 584, 632, 664, 1656}


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def take(self, fmt):
        size = struct.calcsize("<" + fmt)
        if self.at + size > len(self.data):
            raise ValueError("record ends at %d inside %s" % (self.at, fmt))
        values = struct.unpack_from("<" + fmt, self.data, self.at)
        self.at += size
        return values if len(values) > 1 else values[0]

    def string(self):
        n = self.take("i")
        if n < 0 or self.at + n > len(self.data):
            raise ValueError("bad string length %d at %d" % (n, self.at - 4))
        s = self.data[self.at:self.at + n].decode("latin-1")
        self.at += n
        return s

    def var(self, kind):
        ev = self.take("B")
        if ev not in (0, 1):
            raise ValueError("eval byte %d at %d" % (ev, self.at - 1))
        if kind == "bool":
            value = self.take("B")
        elif kind == "int":
            value = self.take("i")
        elif kind == "float":
            value = self.take("f")
        elif kind == "vec2":
            value = self.take("2f")
        elif kind in ("vec4", "rect"):
            value = self.take("4f")
        else:
            value = self.string()
        return {"eval": ev, "value": value}


def read_script_list(r, statements):
    # Statements without if/else lists: the condition register, then the owned parameters.
    out = []
    for owned in statements:
        cond = r.take("i")
        out.append({"conditionReg": cond, "parms": [r.var(k) for k in owned]})
    return out


def read_transition(r):
    code = r.take("i")
    if code == -1:
        return {"code": -1}
    name = r.string()
    t = {"code": code, "window": name}
    t["times"] = r.take("4f")  # start, acceleration, linear, deceleration
    t["start"] = r.take("4f")
    t["end"] = r.take("4f")
    t["extrapolation"] = r.take("i")
    t["extrapStartTime"], t["extrapDuration"] = r.take("2f")
    t["extrapStart"] = r.take("4f")
    t["baseSpeed"] = r.take("4f")
    t["speed"] = r.take("4f")
    t["currentTime"] = r.take("f")
    t["current"] = r.take("4f")
    return t


def read_simple(r):
    w = {"kind": "simple"}
    w["flags"] = r.take("i")
    w["drawRect"], w["clientRect"], w["textRect"] = r.take("4f"), r.take("4f"), r.take("4f")
    w["origin"] = r.take("2f")
    w["fontNum"] = r.take("i")
    w["matScalex"], w["matScaley"], w["borderSize"] = r.take("3f")
    w["textAlign"] = r.take("i")
    w["textAlignx"], w["textAligny"] = r.take("2f")
    w["textShadow"] = r.take("i")
    w["text"] = r.var("str")
    w["visible"] = r.var("bool")
    w["rect"] = r.var("rect")
    for name in ("backColor", "matColor", "foreColor", "borderColor"):
        w[name] = r.var("vec4")
    w["textScale"], w["rotate"] = r.var("float"), r.var("float")
    w["shear"] = r.var("vec2")
    w["background"] = r.var("str")
    w["anchor"], w["anchorTo"] = r.var("int"), r.var("int")
    w["anchorFactor"] = r.var("float")
    w["noClipBackground"] = r.take("B")
    w["material"] = r.string()
    return w


def read_window(r, shape):
    w = {"kind": "window"}
    w["cmd"] = r.string()
    w["actualX"], w["actualY"] = r.take("2f")
    w["childID"] = r.take("i")
    w["flags"] = r.take("I")
    w["lastTimeRun"] = r.take("i")
    w["drawRect"], w["clientRect"] = r.take("4f"), r.take("4f")
    w["origin"] = r.take("2f")
    w["fontNum"] = r.take("B")
    w["timeLine"] = r.take("i")
    w["xOffset"], w["yOffset"] = r.take("2f")
    w["cursor"] = r.take("B")
    w["forceAspect"] = r.take("2f")
    w["matScalex"], w["matScaley"], w["borderSize"] = r.take("3f")
    w["textAlign"] = r.take("b")
    w["textAlignx"], w["textAligny"] = r.take("2f")
    w["textShadow"] = r.take("b")
    w["shear"] = r.take("2f")
    w["name"], w["comment"] = r.string(), r.string()
    w["noTime"], w["visible"] = r.var("bool"), r.var("bool")
    w["rect"] = r.var("rect")
    for name in ("backColor", "matColor", "foreColor", "hoverColor", "borderColor"):
        w[name] = r.var("vec4")
    w["textScale"] = r.var("float")
    w["noEvents"] = r.var("bool")
    w["rotate"] = r.var("float")
    w["text"] = r.var("str")
    w["background"] = r.var("str")
    w["hideCursor"] = r.var("bool")
    w["anchor"], w["anchorTo"] = r.var("int"), r.var("int")
    w["anchorFactor"] = r.var("float")
    w["noClipBackground"] = r.take("B")
    w["defined"] = [r.var(k) for k in shape["defined"]]
    w["textRect"] = r.take("4f")
    w["focus"], w["capture"], w["over"] = r.take("3i")
    w["scripts"] = {i: read_script_list(r, st) for i, st in shape["scripts"]}
    w["timeline"] = []
    for statements in shape["timeline"]:
        pending, time = r.take("B"), r.take("i")
        w["timeline"].append({"pending": pending, "time": time, "script": read_script_list(r, statements)})
    n = r.take("i")
    if n < 0:
        raise ValueError("transition count %d" % n)
    w["transitions"] = [read_transition(r) for _ in range(n)]
    w["named"] = []
    for statements in shape["named"]:
        w["named"].append({"name": r.string(), "script": read_script_list(r, statements)})
    w["registers"] = []
    for _ in range(r.take("i")):
        reg = {"enabled": r.take("B"), "type": r.take("h"), "regCount": r.take("i"), "regs": r.take("4H")}
        n = r.take("i")
        reg["name"] = r.data[r.at:r.at + n].decode("latin-1")
        r.at += n
        reg["var"] = r.var(REGISTER_VAR[reg["type"]])
        w["registers"].append(reg)
    w["draw"] = [read_simple(r) if d == "simple" else read_window(r, d) for d in shape["draw"]]
    return w


def read_gui(data):
    r = Reader(data)
    g = {"state": {}}
    for _ in range(r.take("i")):
        key = r.string()
        g["state"][key] = r.string()
    g["active"], g["interactive"], g["uniqued"] = r.take("3B")
    g["time"] = r.take("i")
    g["activateStr"], g["pendingCmd"], g["returnCmd"] = r.string(), r.string(), r.string()
    g["cursor"] = r.take("2f")
    g["desktop"] = read_window(r, SHAPE)
    g["left"] = len(data) - r.at
    return g


def check(g):
    failures = []

    def expect(what, got, want):
        if got != want:
            failures.append("%s: %r, expected %r" % (what, got, want))

    expect("bytes left", g["left"], 0)
    expect("state k", g["state"].get("k"), "v")
    expect("state name", g["state"].get("name"), "guis/reader.gui")
    expect("time", g["time"], 100)
    d = g["desktop"]
    expect("desktop name", d["name"], "Desktop")
    expect("desktop cmd", d["cmd"], "")
    expect("desktop rect", d["rect"], {"eval": 1, "value": (0.0, 0.0, 640.0, 480.0)})
    expect("empty text", d["text"], {"eval": 1, "value": ""})
    expect("null focus", d["focus"], -1)
    # The transition took it over from the expressions.
    expect("defined speed", d["defined"], [{"eval": 0, "value": 2.0}])
    expect("desktop hideCursor", d["hideCursor"], {"eval": 1, "value": 0})
    expect("desktop anchorTo", d["anchorTo"]["value"], -1)
    expect("lastTimeRun", d["lastTimeRun"], 100)
    expect("time line", [(e["pending"], e["time"]) for e in d["timeline"]], [(0, 0)])
    parms = [s["parms"] for s in d["timeline"][0]["script"]]
    expect("transition values", [[p["value"] for p in ps] for ps in parms],
           [[(0.0, 0.0, 0.0, 1.0), (1.0, 1.0, 1.0, 1.0), "1000"], [(0.0, 0.0, 0.0, 0.0), (1.0, 0.0, 0.0, 0.0), "1000"]])
    ts = d["transitions"]
    expect("transition codes", [t["code"] for t in ts], [392, -1])
    expect("codes of the table", all(t["code"] in TRANSITION_CODES for t in ts if t["code"] != -1), True)
    t = ts[0]
    expect("transition window", t["window"], "s")
    expect("transition times", t["times"], (100.0, 0.0, 1000.0, 0.0))
    expect("transition start", t["start"], (0.0, 0.0, 0.0, 1.0))
    expect("transition end", t["end"], (1.0, 1.0, 1.0, 1.0))
    expect("transition extrapolation", t["extrapolation"], 2)
    expect("transition extrapolation time", (t["extrapStartTime"], t["extrapDuration"]), (100.0, 1000.0))
    expect("transition current time", t["currentTime"], -1.0)
    expect("desktop registers", [(x["name"], x["type"], x["regCount"]) for x in d["registers"]],
           [("rect", 7, 4), ("text", 4, 0), ("speed", 1, 1)])
    a, s = d["draw"]
    expect("child name", a["name"], "a")
    expect("child id", a["childID"], 0)
    expect("child script", [[p["value"] for p in st["parms"]] for st in a["scripts"][2]], [["cmd", "go"]])
    expect("child condition", a["scripts"][2][0]["conditionReg"], -1)
    expect("simple rect", s["rect"], {"eval": 1, "value": (5.0, 6.0, 7.0, 8.0)})
    expect("simple backColor", s["backColor"]["value"], (1.0, 0.0, 0.0, 1.0))
    expect("simple text", s["text"], {"eval": 1, "value": ""})
    expect("simple anchorTo", s["anchorTo"]["value"], -1)
    expect("simple material", s["material"], "")
    for f in failures:
        print("FAIL " + f)
    return not failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program")
    parser.add_argument("--record")
    args = parser.parse_args()
    path = args.record
    if args.program:
        fd, path = tempfile.mkstemp(suffix=".save")
        os.close(fd)
        env = dict(os.environ, NORV_GUI_SAVE_RECORD=path)
        done = subprocess.run([args.program, "--gtest_filter=GuiSaveGame.RecordForTheReader"], env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if done.returncode != 0:
            print(done.stdout)
            return 1
    with open(path, "rb") as f:
        data = f.read()
    if args.program:
        os.unlink(path)
    try:
        g = read_gui(data)
    except ValueError as e:
        print("FAIL " + str(e))
        return 1
    if not check(g):
        return 1
    print("record of %d bytes read field by field: %d state pairs, %d windows below the desktop"
          % (len(data), len(g["state"]), len(g["desktop"]["draw"])))
    return 0


if __name__ == "__main__":
    sys.exit(main())
