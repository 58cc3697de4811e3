#!/usr/bin/env python3
"""Seeds of fuzz_debugger_msg: one datagram per message number with its fields, and short and
truncated ones."""
import struct

from seed_files import write_seeds


def msg(number, body=b""):
    return struct.pack("<h", number) + body


def add_breakpoint(once, line, ident, name):
    # number 0-15, flag 16, line 17-48, identifier 49-80; the file from byte 11
    bits = 4 | (once << 16) | ((line & 0xffffffff) << 17) | ((ident & 0xffffffff) << 49)
    return bits.to_bytes(11, "little") + name + b"\0"


seeds = {
    "00_unknown": msg(0),
    "01_connect": msg(1),
    "02_connected": msg(2),
    "03_disconnect": msg(3),
    "04_addbreakpoint": add_breakpoint(0, 2, -1, b"script/a.script"),
    "04_addbreakpoint_once": add_breakpoint(1, 3, 7, b"SCRIPT/A.SCRIPT"),
    "04_addbreakpoint_nocode": add_breakpoint(0, 99, -1, b"script/b%.script"),
    "04_addbreakpoint_truncated": add_breakpoint(0, 2, -1, b"script/a.script")[:7],
    "05_removebreakpoint": msg(5, struct.pack("<i", 7)),
    "05_removebreakpoint_short": msg(5, b"\x07"),
    "06_hitbreakpoint": msg(6),
    "07_resume": msg(7),
    "08_resumed": msg(8),
    "09_break": msg(9),
    "10_print": msg(10, b"text\0"),
    "11_inspectvariable": msg(11, struct.pack("<h", 0) + b"health\0"),
    "11_inspectvariable_unterminated": msg(11, struct.pack("<h", -1) + b"x" * 300),
    "12_inspectcallstack": msg(12),
    "13_inspectthreads": msg(13),
    "14_stepover": msg(14),
    "15_stepinto": msg(15),
    "16_inspectscripts": msg(16),
    "17_execcommand": msg(17, b"quit\0"),
    "18_outside": msg(18),
    "minus1": msg(-1),
    "one_byte": b"\x04",
    "empty": b"",
}

write_seeds(seeds, "debugger_msg")
