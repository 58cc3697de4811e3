#!/usr/bin/env python3
"""Writes the seeds of fuzz_net_client_sequenced: a server's reliable and unreliable messages
to a client in game, in the target's input form (count of reliable messages, each as uint16
length and bytes, then the unreliable message). The target's game-init identifier is 7 and
its own client number 2; the game snapshot is our module's (player count, then per player
its slot and nine floats).

    make_net_client_sequenced_seeds.py [OUTDIR]  (default fuzz/corpus/net_client_sequenced)
"""
import os
import struct
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "zxlib"))
from bitmsg_ref import Packer  # noqa: E402
from seed_files import write_seeds  # noqa: E402

GAME_INIT_ID = 7
OWN_CLIENT = 2
EMPTY, PING, GAMEINIT, SNAPSHOT = range(4)
(PURE, RELOAD, CLIENTINFO, SYNCEDCVARS, PRINT, DISCONNECT, APPLYSNAPSHOT, GAME,
 ENTERGAME) = range(9)
LIST_END = 32


class Bits(Packer):
    """The reference packer with the message's typed fields, each returning the packer."""

    def put(self, value, count):
        Packer.put(self, value, count)
        return self

    def raw(self, data):
        Packer.raw(self, data)
        return self

    def byte(self, v):
        return self.put(v & 0xFF, 8)

    def short(self, v):
        return self.put(v & 0xFFFF, 16)

    def int(self, v):
        return self.put(v & 0xFFFFFFFF, 32)

    def float(self, v):
        return self.int(struct.unpack("<I", struct.pack("<f", v))[0])

    def string(self, text):
        return self.raw(text.encode("latin-1") + b"\0")

    def delta_dict(self, pairs, deleted=()):
        for k, v in pairs:
            self.string(k).string(v)
        self.string("")
        for k in deleted:
            self.string(k)
        return self.string("")

    def bytes(self):
        return self.packed()


# A usercmd: game time, buttons, mx, my, forward, right, up, three angles.
FIELDS = (("buttons", 8), ("mx", 16), ("my", 16), ("forward", 8), ("right", 8), ("up", 8),
          ("pitch", 16), ("yaw", 16), ("roll", 16))


def usercmd(bits, cmd, base):
    if base is None:
        bits.int(cmd["time"])
        for name, width in FIELDS:
            bits.put(cmd.get(name, 0), width)
        return
    x = (cmd["time"] ^ base["time"]) & 0xFFFFFFFF
    i = x.bit_length()
    if i >= 31:
        bits.put(31, 5).int(cmd["time"])
    else:
        bits.put(i, 5)
        if i:
            bits.put(cmd["time"], i)
    for name, width in FIELDS:
        if cmd.get(name, 0) == base.get(name, 0):
            bits.put(0, 1)
        else:
            bits.put(1, 1).put(cmd.get(name, 0), width)


def snapshot(blocks, players=(), game_init=GAME_INIT_ID, sequence=5, frame=300, time=4800, dupes=0,
             ahead=10, counts=None):
    """blocks: (client number, commands); counts overrides a block's written count."""
    bits = Bits().int(game_init).byte(SNAPSHOT)
    bits.int(sequence).int(frame).int(time).byte(dupes).short(ahead)
    bits.byte(len(players))
    for slot, values in players:
        bits.byte(slot)
        for v in values:
            bits.float(v)
    last = None
    for n, (client, cmds) in enumerate(blocks):
        bits.byte(client).byte(counts[n] if counts else len(cmds))
        for cmd in cmds:
            usercmd(bits, cmd, last)
            last = cmd
    bits.byte(LIST_END)
    return bits.bytes()


def walking(client, count, frame=300):
    return [{"time": (frame + j) * 16, "forward": 127, "yaw": (client * 1000 + j * 50) & 0xFFFF, "buttons": j & 1}
            for j in range(count)]


def unreliable(kind, body=b"", game_init=GAME_INIT_ID):
    return struct.pack("<iB", game_init, kind) + body


def game_init(pairs):
    return unreliable(GAMEINIT, struct.pack("<ii", 300, 4800) + Bits().delta_dict(pairs).bytes())


def reliable(kind):
    return Bits().byte(kind)


def client_info(num, against_current, pairs, deleted=()):
    return reliable(CLIENTINFO).byte(num).put(1 if against_current else 0, 1).delta_dict(pairs, deleted).bytes()


def disconnect(num, reason):
    return reliable(DISCONNECT).int(num).string(reason).bytes()


def seed(reliables, unrel):
    out = bytes([len(reliables)])
    for r in reliables:
        out += struct.pack("<H", len(r)) + r
    return out + unrel


def seeds():
    empty = unreliable(EMPTY)
    player = (1, [1.0, 2.0, 3.0, 0.0, 0.0, 0.0, 0.0, 90.0, 0.0])
    others = [c for c in range(32) if c != OWN_CLIENT][:31]
    many_keys = [("k%d" % i, "v") for i in range(70)]
    out = {
        "empty": seed([], empty),
        "ping": seed([], unreliable(PING, struct.pack("<i", 99000))),
        "game_init": seed([], game_init([("si_map", "box"), ("si_pure", "0")])),
        "game_init_pure": seed([], game_init([("si_map", "box"), ("si_pure", "1")])),
        "snapshot_players": seed([], snapshot([], players=[player, (31, player[1]), (200, player[1])])),
        "snapshot_relay_31_blocks_of_5": seed([], snapshot([(c, walking(c, 5)) for c in others])),
        "snapshot_relay_10": seed([], snapshot([(1, walking(1, 10))])),
        "snapshot_relay_11": seed([], snapshot([(1, walking(1, 11))])),
        "snapshot_relay_11_after_blocks": seed([], snapshot([(3, walking(3, 2)), (4, walking(4, 11))])),
        "snapshot_relay_client_31": seed([], snapshot([(31, walking(31, 3))])),
        "snapshot_relay_client_32_ends": seed([], snapshot([(32, walking(32, 3))])),
        "snapshot_relay_client_255_ends": seed([], snapshot([(255, walking(255, 3))])),
        "snapshot_relay_count_0": seed([], snapshot([(5, [])])),
        "snapshot_cut": seed([], snapshot([(1, walking(1, 10))])[:30]),
        "snapshot_other_game": seed([], snapshot([(1, walking(1, 2))], game_init=GAME_INIT_ID + 1)),
        "snapshot_far_behind": seed([], snapshot([], time=-1000000, ahead=-32768, dupes=255)),
        "unknown_type": seed([], unreliable(77)),
        "pure": seed([reliable(PURE).int(GAME_INIT_ID).int(0x1001).int(0).int(9).bytes()], empty),
        "reload": seed([reliable(RELOAD).bytes()], empty),
        "client_info_own": seed([client_info(OWN_CLIENT, False, [("ui_name", "me"), ("net_verbose", "2")])], empty),
        "client_info_against_current": seed([client_info(5, False, [("ui_name", "a")]),
                                             client_info(5, True, [("ui_team", "b")], ["ui_name"])], empty),
        "client_info_31": seed([client_info(31, False, [("ui_name", "last")])], empty),
        "client_info_32": seed([client_info(32, False, [("ui_name", "none")])], empty),
        "client_info_255": seed([client_info(255, True, [("ui_name", "none")])], empty),
        "client_info_many_keys": seed([client_info(6, False, many_keys)], empty),
        "synced_cvars": seed([reliable(SYNCEDCVARS).delta_dict([("si_gameType", "dm"), ("net_verbose", "2")]).bytes()],
                             empty),
        "print": seed([reliable(PRINT).string("hello %s %n").bytes()], empty),
        "print_long": seed([reliable(PRINT).string("x" * 2000).bytes()], empty),
        "disconnect_other": seed([client_info(4, False, [("ui_name", 'x"; quit; "')]), disconnect(4, "#str_04320")],
                                 empty),
        "disconnect_31": seed([disconnect(31, "left")], empty),
        "disconnect_32": seed([disconnect(32, "left")], empty),
        "disconnect_255": seed([disconnect(255, "left")], empty),
        "disconnect_own_then_ping": seed([disconnect(OWN_CLIENT, "kicked")], unreliable(PING, struct.pack("<i", 5))),
        "disconnect_own_then_snapshot": seed([disconnect(OWN_CLIENT, "kicked")], snapshot([(1, walking(1, 2))])),
        "apply_snapshot": seed([reliable(APPLYSNAPSHOT).int(5).bytes()], empty),
        "game_message": seed([reliable(GAME).byte(0).string("chat").bytes()], empty),
        "game_message_12": seed([reliable(12).byte(77).bytes()], empty),
        "enter_game": seed([reliable(ENTERGAME).bytes(), reliable(ENTERGAME).bytes()], snapshot([])),
        "all_reliable_types": seed([reliable(t).int(1).bytes() for t in (RELOAD, PRINT, APPLYSNAPSHOT, GAME, ENTERGAME,
                                                                         9, 255)], empty),
    }
    return out


if __name__ == "__main__":
    write_seeds(seeds(), "net_client_sequenced")
