#!/usr/bin/env python3
"""An independent encoder of the network protocol's messages, for NetProtocol tests.

Prints one line per case, "name hexbytes", each built from the message tables alone: values
packed least significant bit first, little-endian; strings byte-aligned and NUL-terminated,
seven-bit where the tables say so; player commands in their delta coding. The C++ test
builds the same cases with the engine's writers and compares byte for byte.
"""

import sys


class Bits:
    def __init__(self):
        self.bits = []

    def put(self, value, n):
        value &= (1 << n) - 1
        for i in range(n):
            self.bits.append((value >> i) & 1)

    def align(self):
        while len(self.bits) % 8:
            self.bits.append(0)

    def u8(self, v): self.put(v, 8)
    def i16(self, v): self.put(v, 16)
    def u16(self, v): self.put(v, 16)
    def i32(self, v): self.put(v, 32)

    def string(self, text, seven_bit=True):
        self.align()
        for b in text:
            self.u8(ord('.') if seven_bit and b > 127 else b)
        self.u8(0)

    def raw(self, data):
        self.align()
        for b in data:
            self.u8(b)

    def data(self):
        out = bytearray()
        for i in range(0, len(self.bits), 8):
            chunk = self.bits[i:i + 8]
            out.append(sum(bit << j for j, bit in enumerate(chunk)))
        return bytes(out)

    # the connectionless marker and command
    def command(self, name):
        self.i16(-1)
        self.string(name)

    # a delta dict against nothing: every pair, then the two empty keys
    def dict(self, pairs):
        for k, v in pairs:
            self.string(k)
            self.string(v)
        self.string(b"")
        self.string(b"")

    def checksums(self, values):
        for v in values:
            self.i32(v)
        self.i32(0)


PROTOCOL = (5 << 16) | 43

# usercmd fields in wire order: name, width
FIELDS = [("buttons", 8), ("mx", 16), ("my", 16), ("forward", 8), ("right", 8), ("up", 8),
          ("a0", 16), ("a1", 16), ("a2", 16)]


def usercmd(w, cmd, base):
    if base is None:
        w.i32(cmd["time"])
        for name, width in FIELDS:
            w.put(cmd[name], width)
        return
    x = (cmd["time"] ^ base["time"]) & 0xffffffff
    n = x.bit_length()
    if n >= 31:
        w.put(31, 5)
        w.put(cmd["time"], 32)
    else:
        w.put(n, 5)
        if n:
            w.put(cmd["time"], n)
    for name, width in FIELDS:
        if cmd[name] == base[name]:
            w.put(0, 1)
        else:
            w.put(1, 1)
            w.put(cmd[name], width)


def cmd(time, buttons=0, mx=0, my=0, forward=0, right=0, up=0, a0=0, a1=0, a2=0):
    return dict(time=time, buttons=buttons, mx=mx, my=my, forward=forward, right=right, up=up,
                a0=a0, a1=a1, a2=a2)


# The player commands the tests use; the C++ side holds the same values.
CMDS = [cmd(1000, 1, 5, -7, 127, -128, 0, 100, -200, 300),
        cmd(1016, 1, 5, -6, 127, -128, 0, 100, -190, 300),
        cmd(1032, 0, 5, -6, 64, 0, 0, 100, -190, 300)]


def stream_cmd(i):
    """Command i of a 64-command stream that changes every field now and then; the C++
    test makes the same."""
    return cmd(1000 + 16 * i if i % 9 else -5000 * i,
               (i * 37) & 255 if i % 3 == 0 else 0,
               ((i * 1237) & 0xffff) - 32768 if i % 2 else 5,
               -i if i % 4 else 7,
               ((i * 11) & 255) - 128 if i % 5 else 127,
               -128 if i % 7 == 0 else i,
               i % 3 - 1,
               ((i * 3001) & 0xffff) - 32768 if i % 6 else 0,
               i * 100,
               0 if i % 8 else 32767)


def cases():
    out = {}

    w = Bits(); w.command(b"getInfo"); w.i32(0x12345678); out["getInfo"] = w
    w = Bits(); w.command(b"challenge"); w.i32(0x4321); out["challenge"] = w
    w = Bits(); w.command(b"connect"); w.i32(PROTOCOL); w.i16(2); w.i32(0x0badf00d); w.i32(-559038737)
    w.i16(0x4321); w.i32(16000); w.string(b"g\xe9uid"); w.string(b"p\xe9ss", seven_bit=False); w.i16(0)
    out["connect"] = w
    w = Bits(); w.command(b"pureClient"); w.i32(77); w.i16(0x4321); w.checksums([1, -2, 0x7fffffff])
    w.i32(0x55); out["pureClient"] = w
    w = Bits(); w.command(b"downloadRequest"); w.i32(77); w.i16(0x4321); w.i32(9); w.i32(0x55)
    w.checksums([11, 12]); out["downloadRequest"] = w
    w = Bits(); w.command(b"rcon"); w.string(b"secret"); w.string(b"status"); out["rcon"] = w

    w = Bits(); w.command(b"heartbeat"); out["heartbeat"] = w
    w = Bits(); w.command(b"getServers"); w.i32(PROTOCOL); w.string(b"base")
    w.put(1, 2); w.put(2, 2); w.put(3, 2); out["getServers"] = w
    w = Bits(); w.command(b"versionCheck"); w.i32(PROTOCOL); w.i16(2); w.string(b"norv 1.0")
    w.string(b"guid"); out["versionCheck"] = w
    w = Bits(); w.command(b"versionDL"); w.i32(PROTOCOL); w.i16(2); out["versionDL"] = w

    w = Bits(); w.command(b"infoResponse"); w.i32(99); w.i32(PROTOCOL)
    w.dict([(b"si_name", b"box"), (b"si_map", b"maps/box")])
    w.u8(0); w.i16(50); w.i32(16000); w.string(b"N" * 40)
    w.u8(3); w.i16(-1); w.i32(8000); w.string(b"Player")
    w.u8(32); w.i32(4); out["infoResponse"] = w
    w = Bits(); w.command(b"servers")
    for ip, port in (((127, 0, 0, 1), 27719), ((10, 0, 0, 2), 40000)):
        for b in ip:
            w.u8(b)
        w.u16(port)
    out["servers"] = w
    w = Bits(); w.command(b"newVersion"); w.string(b"update"); w.u8(1); w.string(b"http://u/a")
    w.u8(1); w.string(b"http://u/b"); out["newVersion"] = w
    w = Bits(); w.command(b"challengeResponse"); w.i32(-5); w.i16(7); w.string(b"base")
    w.string(b"mod"); out["challengeResponse"] = w
    w = Bits(); w.command(b"connectResponse"); w.i32(2); w.i32(1234); w.i32(60); w.i32(1000)
    w.dict([(b"si_gameType", b"deathmatch")]); out["connectResponse"] = w
    w = Bits(); w.command(b"disconnect"); out["disconnect"] = w
    w = Bits(); w.command(b"print"); w.i32(0); w.string(b"#str_04849"); out["print"] = w
    w = Bits(); w.command(b"print"); w.i32(3); w.i32(1); w.string(b"password"); out["printGameDeny"] = w
    w = Bits(); w.command(b"pureServer"); w.checksums([5, 6]); w.i32(0); out["pureServer"] = w
    w = Bits(); w.command(b"downloadInfo"); w.i32(9); w.u8(1); w.string(b"http://pages")
    out["downloadInfoRedirect"] = w
    w = Bits(); w.command(b"downloadInfo"); w.i32(9); w.u8(2)
    w.u8(0); w.string(b"")
    w.u8(1); w.string(b"pak.pk4"); w.string(b"http://p/pak.pk4"); w.i32(4096)
    w.u8(2); out["downloadInfoList"] = w
    w = Bits(); w.command(b"downloadInfo"); w.i32(9); w.u8(3); out["downloadInfoNone"] = w

    # client to server, sequenced
    w = Bits(); w.i32(40); w.i32(1234); w.i32(39); w.u8(2)
    w.i16(16); w.i32(62); w.u8(3)
    usercmd(w, CMDS[0], None); usercmd(w, CMDS[1], CMDS[0]); usercmd(w, CMDS[2], CMDS[1])
    out["clientUsercmds"] = w
    w = Bits(); w.u8(0); w.i32(1234); w.checksums([5, 6]); w.i32(0x55); out["clientReliablePure"] = w
    w = Bits(); w.u8(1); w.dict([(b"ui_name", b"x")]); out["clientReliableInfo"] = w
    w = Bits(); w.u8(2); w.string(b"hello"); out["clientReliablePrint"] = w

    # server to client, sequenced
    w = Bits(); w.i32(12); w.i32(600); w.i32(10000); w.u8(2); w.i16(-40)
    w.u8(1); w.u8(2); usercmd(w, CMDS[0], None); usercmd(w, CMDS[1], CMDS[0])
    w.u8(5); w.u8(1); usercmd(w, CMDS[2], CMDS[1])
    w.u8(32); out["snapshotRelay"] = w
    w = Bits(); w.u8(0); w.i32(1234); w.checksums([5]); w.i32(0); out["serverReliablePure"] = w
    w = Bits(); w.u8(2); w.u8(4); w.put(0, 1); w.dict([(b"ui_name", b"y")]); out["serverReliableClientInfo"] = w
    w = Bits(); w.u8(4); w.string(b"hi"); out["serverReliablePrint"] = w
    w = Bits(); w.u8(5); w.i32(3); w.string(b"#str_07134"); out["serverReliableDisconnect"] = w

    w = Bits(); w.i32(600); w.i32(10000); w.dict([(b"si_map", b"box")]); out["gameInit"] = w
    # synced variables against a copy holding a=1 and b=2: b changed, a removed
    w = Bits(); w.u8(3); w.string(b"b"); w.string(b"3"); w.string(b""); w.string(b"a"); w.string(b"")
    out["serverReliableSyncedCVars"] = w
    for n in (126, 127):
        w = Bits(); w.command(b"pureClient"); w.i32(1); w.i16(2); w.checksums(range(1, n + 1)); w.i32(0x55)
        out["pureClient%d" % n] = w

    # one player command against nothing and against itself
    w = Bits(); usercmd(w, CMDS[0], None); out["usercmdPlain"] = w
    w = Bits(); usercmd(w, CMDS[0], CMDS[0]); out["usercmdEqual"] = w
    w = Bits()
    for i in range(64):
        usercmd(w, stream_cmd(i), stream_cmd(i - 1) if i else None)
    out["usercmdStream"] = w
    w = Bits(); usercmd(w, stream_cmd(2), stream_cmd(1)); out["usercmdPair"] = w
    return out


def main():
    for name, w in sorted(cases().items()):
        print(name, w.data().hex(), len(w.bits))
    return 0


if __name__ == "__main__":
    sys.exit(main())
