#!/usr/bin/env python3
"""Builds the pk4 archives of the file-system tests into a scratch folder, with Python's
zipfile and the zip tool, and writes what a correct reader must find in them to
<out>/expected.txt, one record a line:

    archive <path> <entry count> <checksum hex>
    entry <path> <name> <size> <crc32 hex>

Archive checksums are the MD4 digest (computed here, since hashlib may lack MD4) of the
little-endian CRC-32 values of the non-empty entries in directory order, folded to 32 bits.

    make_pk4s.py OUT [--big N] [--bench MB] [--lookup]

--big N adds an archive of N texture names, --bench MB one of that many megabytes for the
read benchmark, --lookup ten archives of 5000 names for the lookup benchmark.

The folders pure/, many/, dll/ and addons/ hold the archives of the pure-server, game-module
and add-on tests; expected.txt then also has one record a line

    file <path> <MD4 block checksum hex>

for the loose files whose whole-file checksum the tests compare.
"""

import argparse
import os
import random
import shutil
import struct
import subprocess
import zipfile
import zlib


def md4(data):
    def f(x, y, z): return (x & y) | (~x & z)
    def g(x, y, z): return (x & y) | (x & z) | (y & z)
    def h(x, y, z): return x ^ y ^ z
    def rol(v, s): v &= 0xffffffff; return ((v << s) | (v >> (32 - s))) & 0xffffffff
    msg = bytearray(data) + b"\x80"
    while len(msg) % 64 != 56:
        msg += b"\0"
    msg += struct.pack("<Q", (len(data) * 8) & 0xffffffffffffffff)
    a, b, c, d = 0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476
    for off in range(0, len(msg), 64):
        x = struct.unpack("<16I", msg[off:off + 64])
        aa, bb, cc, dd = a, b, c, d
        for i in (0, 4, 8, 12):
            a = rol(a + f(b, c, d) + x[i], 3)
            d = rol(d + f(a, b, c) + x[i + 1], 7)
            c = rol(c + f(d, a, b) + x[i + 2], 11)
            b = rol(b + f(c, d, a) + x[i + 3], 19)
        for i in (0, 1, 2, 3):
            a = rol(a + g(b, c, d) + x[i] + 0x5a827999, 3)
            d = rol(d + g(a, b, c) + x[i + 4] + 0x5a827999, 5)
            c = rol(c + g(d, a, b) + x[i + 8] + 0x5a827999, 9)
            b = rol(b + g(c, d, a) + x[i + 12] + 0x5a827999, 13)
        for i in (0, 2, 1, 3):
            a = rol(a + h(b, c, d) + x[i] + 0x6ed9eba1, 3)
            d = rol(d + h(a, b, c) + x[i + 8] + 0x6ed9eba1, 9)
            c = rol(c + h(d, a, b) + x[i + 4] + 0x6ed9eba1, 11)
            b = rol(b + h(c, d, a) + x[i + 12] + 0x6ed9eba1, 15)
        a, b, c, d = (a + aa) & 0xffffffff, (b + bb) & 0xffffffff, (c + cc) & 0xffffffff, (d + dd) & 0xffffffff
    return struct.pack("<4I", a, b, c, d)


def pk4_checksum(path):
    with zipfile.ZipFile(path) as z:
        crcs = b"".join(struct.pack("<I", i.CRC) for i in z.infolist() if i.file_size)
    w = struct.unpack("<4I", md4(crcs))
    return w[0] ^ w[1] ^ w[2] ^ w[3]


def md4_block(data):
    w = struct.unpack("<4I", md4(data))
    return w[0] ^ w[1] ^ w[2] ^ w[3]


# The stand-in of the game library inside game-code archives: found and copied, never loaded.
GAME_LIBRARY = b"\x7fELF stand-in of the game module, never loaded\n" * 40


def make_pure(out):
    """Archives of every pure status, game code for the operating systems 2 and 7, and 127
    archives for the size of the pure list."""
    pure = os.path.join(out, "pure", "base")
    os.makedirs(pure, exist_ok=True)
    with open(os.path.join(pure, "default.cfg"), "w") as f:
        f.write("echo d\n")
    os.makedirs(os.path.join(pure, "maps"), exist_ok=True)
    with open(os.path.join(pure, "maps", "loose.map"), "w") as f:
        f.write("loose map")
    write_zip(os.path.join(pure, "pak007.pk4"), [("maps/pure.map", b"map of pak007")], zipfile.ZIP_DEFLATED)
    write_zip(os.path.join(pure, "pak008.pk4"), [("maps/second.map", b"map of pak008")], zipfile.ZIP_DEFLATED)
    write_zip(os.path.join(pure, "extra.pk4"), [("maps/extra.map", b"map of extra")], zipfile.ZIP_DEFLATED)
    write_zip(os.path.join(pure, "extra2.pk4"), [("maps/extra2.map", b"map of extra2")], zipfile.ZIP_DEFLATED)
    write_zip(os.path.join(pure, "never.pk4"), [
        ("guis/", b""), ("guis/main.gui", b"windowDef Desktop {}"), ("Fonts/English/fontImage_12.dat", b"dat"),
        ("fonts/english/fontimage_0_12.tga", b"tga"), ("default.cfg", b"echo from never\n"),
    ], zipfile.ZIP_DEFLATED)
    write_zip(os.path.join(pure, "game01.pk4"), [("binary.conf", b"2 7\n"), ("gamex86_64.so", GAME_LIBRARY)],
              zipfile.ZIP_DEFLATED)

    many = os.path.join(out, "many", "base")
    os.makedirs(many, exist_ok=True)
    with open(os.path.join(many, "default.cfg"), "w") as f:
        f.write("echo d\n")
    for i in range(127):
        write_zip(os.path.join(many, "pak%03d.pk4" % i), [("maps/m%03d.map" % i, b"map %d" % i)], zipfile.ZIP_STORED)

    # A loose library, and an archive without "binary.conf" holding the same bytes.
    dll = os.path.join(out, "dll", "base")
    os.makedirs(dll, exist_ok=True)
    with open(os.path.join(dll, "default.cfg"), "w") as f:
        f.write("echo d\n")
    with open(os.path.join(dll, "gamex86_64.so"), "wb") as f:
        f.write(GAME_LIBRARY)
    write_zip(os.path.join(dll, "libonly.pk4"), [("gamex86_64.so", GAME_LIBRARY)], zipfile.ZIP_STORED)


def make_addons(out):
    """Add-on archives: dependencies written with and without 0x in both cases, one unknown
    dependency, declared maps with a thumbnail, an empty and a malformed description."""
    addons = os.path.join(out, "addons", "base")
    os.makedirs(addons, exist_ok=True)
    with open(os.path.join(addons, "default.cfg"), "w") as f:
        f.write("echo d\n")
    lib = os.path.join(addons, "addon_lib.pk4")
    write_zip(lib, [("addon.conf", b"addonDef {\n}\n"), ("lib.cfg", b"echo from_addon_lib\n")],
              zipfile.ZIP_DEFLATED)
    dep = pk4_checksum(lib)
    write_zip(os.path.join(addons, "addon_a.pk4"), [
        ("addon.conf", (
            '// the add-on of the tests\naddonDef {\n\t"0x%x"\n}\n'
            'mapDef maps/mymap {\n\t"name"\t"My Map"\n\t"name"\t"Again"\n\t"players"\t"4"\n}\n'
            'something else\nmapDef maps/second {\n\t"size"\t"2"\n}\n' % dep).encode()),
        ("addon_a.cfg", b"echo from_addon_a\n"),
        ("guis/assets/loading/thumbs/mymap.tga", b"thumbnail of mymap"),
    ], zipfile.ZIP_DEFLATED)
    write_zip(os.path.join(addons, "addon_upper.pk4"), [
        ("addon.conf", ('addonDef {\n\t"%X"\n\t"0xDEADBEEF"\n}\n' % dep).encode()),
        ("upper.cfg", b"echo from_addon_upper\n"),
    ], zipfile.ZIP_DEFLATED)
    write_zip(os.path.join(addons, "addon_empty.pk4"), [("addon.conf", b""), ("empty.cfg", b"echo e\n")],
              zipfile.ZIP_DEFLATED)
    write_zip(os.path.join(addons, "addon_bad.pk4"), [
        ("addon.conf", b"this is\nnot a description\n"), ("bad.cfg", b"echo from_addon_bad\n"),
    ], zipfile.ZIP_DEFLATED)


def cfg_text(tag, lines):
    return "".join("echo %s_line_%d\n" % (tag, i) for i in range(lines)).encode()


def write_zip(path, entries, compression):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with zipfile.ZipFile(path, "w") as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
            info.compress_type = compression
            z.writestr(info, data)


def zip_tool(path, root, names, level):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["zip", "-q", "-X", level, os.path.abspath(path)] + names, cwd=root, check=True)


def make(out, big, bench_mb, lookup=False):
    base = os.path.join(out, "base")
    os.makedirs(base, exist_ok=True)
    rnd = random.Random(7)
    # Loose files of the base folder.
    with open(os.path.join(base, "default.cfg"), "w") as f:
        f.write("echo default config\n")
    os.makedirs(os.path.join(base, "data"), exist_ok=True)
    with open(os.path.join(base, "data", "blob.bin"), "wb") as f:
        f.write(bytes(rnd.randrange(256) for _ in range(70000)))
    with open(os.path.join(base, "shadow.txt"), "w") as f:
        f.write("loose")
    os.makedirs(os.path.join(base, "maps", "sub"), exist_ok=True)
    with open(os.path.join(base, "maps", "loose.map"), "w") as f:
        f.write("x")

    # A.pk4: stored, mixed-case and backslash names.
    write_zip(os.path.join(base, "A.pk4"), [
        ("Textures\\Wall.TGA", b"wall" * 100),
        ("shadow.txt", b"from A"),
        ("inboth.txt", b"from A"),
        ("maps/a.map", b"map a"),
        ("maps/sub/deep.map", b"deep"),
        ("mapsx/y.map", b"not in maps"),
        ("rootA.txt", b"root"),
        ("stored.cfg", cfg_text("stored", 2000)),
        ("empty.txt", b""),
    ], zipfile.ZIP_STORED)
    # b.pk4: deflated; holds a name of A too, and so shadows it.
    write_zip(os.path.join(base, "b.pk4"), [
        ("inboth.txt", b"from b"),
        ("deflated.cfg", cfg_text("deflated", 2000)),
        ("maps/b.map", b"map b"),
        ("maps/a.map", b"map a again"),
        ("big/random.bin", bytes(rnd.randrange(256) for _ in range(300000))),
    ], zipfile.ZIP_DEFLATED)
    # c.pk4 by the zip tool: -0 and -9 with folder entries.
    src = os.path.join(out, "src")
    os.makedirs(os.path.join(src, "guis", "menus"), exist_ok=True)
    with open(os.path.join(src, "guis", "menus", "main.gui"), "w") as f:
        f.write("windowDef Desktop {}\n" * 50)
    with open(os.path.join(src, "rootC.txt"), "w") as f:
        f.write("c root")
    zip_tool(os.path.join(base, "c.pk4"), src, ["guis", "guis/menus", "guis/menus/main.gui"], "-9")
    subprocess.run(["zip", "-q", "-X", "-0", os.path.abspath(os.path.join(base, "c.pk4")), "rootC.txt"], cwd=src,
                   check=True)
    shutil.rmtree(src)

    # Archives of their own folders: checksums, corrupt ones and the big listing.
    other = os.path.join(out, "other", "base")
    os.makedirs(other, exist_ok=True)
    with open(os.path.join(other, "default.cfg"), "w") as f:
        f.write("echo d\n")
    write_zip(os.path.join(other, "allempty.pk4"), [("a.txt", b""), ("b.txt", b"")], zipfile.ZIP_DEFLATED)
    write_zip(os.path.join(other, "one.pk4"), [("x.txt", b"x1"), ("y.txt", b"y22")], zipfile.ZIP_DEFLATED)
    write_zip(os.path.join(other, "renamed.pk4"), [("p.txt", b"x1"), ("q/r.txt", b"y22")], zipfile.ZIP_STORED)
    with open(os.path.join(base, "b.pk4"), "rb") as f:
        whole = f.read()
    with open(os.path.join(other, "truncated.pk4"), "wb") as f:
        f.write(whole[:len(whole) // 2])
    with open(os.path.join(other, "notazip.pk4"), "wb") as f:
        f.write(b"PK\x03\x04 this is not an archive")
    # A name longer than the reader's name buffer.
    write_zip(os.path.join(other, "longname.pk4"), [("n" * 3000 + ".txt", b"long"), ("after.txt", b"a")],
              zipfile.ZIP_STORED)
    # An end record that claims far more entries than the directory can hold.
    with open(os.path.join(other, "one.pk4"), "rb") as f:
        raw = bytearray(f.read())
    end = raw.rfind(b"PK\x05\x06")
    struct.pack_into("<HH", raw, end + 8, 65535, 65535)
    with open(os.path.join(other, "claims.pk4"), "wb") as f:
        f.write(raw)
    # An entry that says it inflates to more than the reader takes.
    huge_path = os.path.join(other, "huge.pk4")
    write_zip(huge_path, [("h.txt", b"hhhh"), ("ok.txt", b"fine")], zipfile.ZIP_STORED)
    with open(huge_path, "rb") as f:
        raw = bytearray(f.read())
    central = raw.find(b"PK\x01\x02")
    struct.pack_into("<I", raw, central + 24, 0xF0000000)
    with open(huge_path, "wb") as f:
        f.write(raw)
    # An add-on archive.
    write_zip(os.path.join(out, "addon", "base", "addon.pk4"),
              [("addon.conf", b"addonDef {\n}\n"), ("addonfile.txt", b"from the add-on")], zipfile.ZIP_DEFLATED)
    with open(os.path.join(out, "addon", "base", "default.cfg"), "w") as f:
        f.write("echo d\n")
    # An entry whose inflate ends before its declared size.
    short_path = os.path.join(out, "short", "base", "short.pk4")
    data = cfg_text("short", 500)
    write_zip(short_path, [("short.cfg", data)], zipfile.ZIP_DEFLATED)
    with open(short_path, "rb") as f:
        raw = bytearray(f.read())
    declared = len(data) + 5000
    # Local header: uncompressed size at offset 22; central record: at offset 24.
    struct.pack_into("<I", raw, 22, declared)
    central = raw.rfind(b"PK\x01\x02")
    struct.pack_into("<I", raw, central + 24, declared)
    with open(short_path, "wb") as f:
        f.write(raw)
    with open(os.path.join(out, "short", "base", "default.cfg"), "w") as f:
        f.write("echo d\n")
    make_pure(out)
    make_addons(out)
    if big:
        big_entries = [("textures/T%04d.TGA" % i if i % 2 else "textures/t%04d.tga" % i, b"%d" % i) for i in range(big)]
        big_entries.append(("textures/readme.txt", b"not a tga"))
        write_zip(os.path.join(out, "bigdir", "base", "many.pk4"), big_entries, zipfile.ZIP_STORED)
        with open(os.path.join(out, "bigdir", "base", "default.cfg"), "w") as f:
            f.write("echo d\n")
    if lookup:
        for a in range(10):
            write_zip(os.path.join(out, "lookup", "base", "lk%d.pk4" % a),
                      [("models/set%d/item%04d.lwo" % (a, i), b"m") for i in range(5000)], zipfile.ZIP_STORED)
        with open(os.path.join(out, "lookup", "base", "default.cfg"), "w") as f:
            f.write("echo d\n")
    if bench_mb:
        entries = []
        total = 0
        i = 0
        chunk = bytes(rnd.randrange(256) for _ in range(1 << 16))
        while total < bench_mb << 20:
            size = (1 << 20) + (i % 7) * 65536
            # Half text-like (compressible), half random.
            if i % 2:
                payload = (b"the quick brown fox %d " % i) * (size // 24)
            else:
                payload = (chunk * (size // len(chunk) + 1))[:size]
            entries.append(("bench/e%04d.bin" % i, payload))
            total += len(payload)
            i += 1
        path = os.path.join(out, "bench", "base", "bench.pk4")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with zipfile.ZipFile(path, "w") as z:
            for n, (name, payload) in enumerate(entries):
                z.writestr(name, payload, zipfile.ZIP_DEFLATED if n % 2 else zipfile.ZIP_STORED)
        with open(os.path.join(out, "bench", "base", "default.cfg"), "w") as f:
            f.write("echo d\n")

    with open(os.path.join(out, "expected.txt"), "w") as f:
        for root, _, files in sorted(os.walk(out)):
            for name in sorted(files):
                if not name.endswith(".pk4"):
                    continue
                path = os.path.join(root, name)
                try:
                    z = zipfile.ZipFile(path)
                except zipfile.BadZipFile:
                    continue
                with z:
                    infos = z.infolist()
                    f.write("archive %s %d %x\n" % (path, len(infos), pk4_checksum(path)))
                    for i in infos:
                        f.write("entry %s %s %d %x\n" % (path, i.filename, i.file_size, i.CRC))
        for path in (os.path.join(base, "data", "blob.bin"), os.path.join(out, "dll", "base", "gamex86_64.so")):
            with open(path, "rb") as data:
                f.write("file %s %x\n" % (path, md4_block(data.read())))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("out")
    p.add_argument("--big", type=int, default=0)
    p.add_argument("--bench", type=int, default=0)
    p.add_argument("--lookup", action="store_true")
    a = p.parse_args()
    make(a.out, a.big, a.bench, a.lookup)


if __name__ == "__main__":
    main()
