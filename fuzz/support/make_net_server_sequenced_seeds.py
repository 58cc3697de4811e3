#!/usr/bin/env python3
"""Writes the seeds of the net_server_sequenced target: a connected client's reliable and
unreliable messages in the target's input form (state byte, count of reliable messages,
each as uint16 length and bytes, then the unreliable message). The game-init identifier of
the target's server is 0.

    make_net_server_sequenced_seeds.py OUTDIR
"""
import os
import struct
import sys

sys.dont_write_bytecode = True

CONNECTED, INGAME, PUREWAIT = 0, 1, 2
GAME_INIT_ID = 0
# A command coded against nothing: 144 bits; all zero is a command of zeros.
ZERO_CMD = bytes(18)


def string(text):
    return text.encode("latin-1") + b"\0"


def unreliable(kind, body=b"", ack=0, game_init=GAME_INIT_ID, snapshot_ack=0):
    return struct.pack("<iii", ack, game_init, snapshot_ack) + bytes([kind]) + body


def usercmds(newest, count, prediction=16, cmds=None):
    if cmds is None:
        cmds = ZERO_CMD * count
    return unreliable(2, struct.pack("<hiB", prediction, newest, count) + cmds)


def delta_dict(pairs, deleted=()):
    out = b"".join(string(k) + string(v) for k, v in pairs) + b"\0"
    return out + b"".join(string(k) for k in deleted) + b"\0"


def seed(state, reliables, unrel):
    out = bytes([state, len(reliables)])
    for r in reliables:
        out += struct.pack("<H", len(r)) + r
    return out + unrel


def seeds():
    empty = unreliable(0)
    many_keys = [("k%d" % i, "v") for i in range(70)]
    return {
        "enter_game": seed(CONNECTED, [], empty),
        "empty_in_game": seed(INGAME, [], empty),
        "ping_response": seed(INGAME, [], unreliable(1, struct.pack("<i", 99000))),
        "usercmds_3_at_100": seed(INGAME, [], usercmds(100, 3)),
        "usercmds_none": seed(INGAME, [], usercmds(100, 0)),
        "usercmds_255_negative": seed(INGAME, [], usercmds(-2147483648, 255)),
        "usercmds_far": seed(INGAME, [], usercmds(5000, 4)),
        "usercmds_cut": seed(INGAME, [], usercmds(10, 200, cmds=ZERO_CMD * 3)),
        "map_loading": seed(INGAME, [], unreliable(0, game_init=-2)),
        "old_game_init_later_ack": seed(CONNECTED, [], unreliable(0, ack=9, game_init=1234)),
        "unknown_type": seed(INGAME, [], unreliable(77)),
        "client_info": seed(INGAME, [b"\x01" + delta_dict([("ui_name", "fuzz")])], empty),
        "client_info_many_keys": seed(INGAME, [b"\x01" + delta_dict(many_keys)], empty),
        "client_info_long_value": seed(INGAME, [b"\x01" + delta_dict([("ui_name", "x" * 300)])], empty),
        "client_info_control": seed(INGAME, [b"\x01" + delta_dict([("ui_name", "a\nb")])], empty),
        "print": seed(INGAME, [b"\x02" + string("hello")], empty),
        "disconnect_then_game": seed(INGAME, [b"\x03", b"\x04abc"], usercmds(3, 1)),
        "game_messages": seed(INGAME, [b"\x04" + bytes(range(1, 40)), b"\x09", b"\xff" * 5], empty),
        "pure": seed(PUREWAIT, [b"\x00" + struct.pack("<iiii", GAME_INIT_ID, 0x1001, 0, 9)], empty),
        "pure_old_game": seed(CONNECTED, [b"\x00" + struct.pack("<iii", 55, 0, 0)], empty),
    }


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, data in seeds().items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
