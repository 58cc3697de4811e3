#!/usr/bin/env python3
"""Makes the sound tests' files in OUT_DIR: sox's PCM and Ogg Vorbis files, a .wav/.ogg twin
of different tones, and the broken set, whose headers Python writes.

usage: make_sounds.py OUT_DIR
"""

import os
import struct
import subprocess
import sys


def sox(*args):
    subprocess.run(["sox", "-q", "-D"] + list(args), check=True)


def riff(chunks):
    """A RIFF WAVE file of the given (id, body) chunks, each padded to even."""
    body = b"WAVE"
    for cid, data in chunks:
        body += cid + struct.pack("<I", len(data)) + data + (b"\0" if len(data) & 1 else b"")
    return b"RIFF" + struct.pack("<I", len(body)) + body


def fmt(tag=1, channels=1, rate=22050, bits=16):
    align = channels * bits // 8
    return b"fmt ", struct.pack("<HHIIHH", tag, channels, rate, rate * align, align, bits)


def ramp(values):
    """Distinct 16-bit values, so that a wrong offset shows."""
    return b"".join(struct.pack("<h", (i * 37) % 30000 - 15000) for i in range(values))


def main(out):
    os.makedirs(out, exist_ok=True)
    path = lambda name: os.path.join(out, name)
    for rate in (11025, 22050, 44100, 48000):
        sox("-n", "-r", str(rate), "-c", "1", "-b", "16", path("pcm_mono_%d.wav" % rate), "synth", "0.1", "sine", "440")
        sox("-n", "-r", str(rate), "-c", "2", "-b", "16", path("pcm_stereo_%d.wav" % rate), "synth", "0.1", "sine",
            "440", "sine", "660")
    for seconds in (1, 10):
        sox("-n", "-r", "44100", "-c", "1", path("ogg_mono_%ds.ogg" % seconds), "synth", str(seconds), "sine", "440")
        sox("-n", "-r", "44100", "-c", "2", path("ogg_stereo_%ds.ogg" % seconds), "synth", str(seconds), "sine", "440",
            "sine", "660")
    sox("-n", "-r", "22050", "-c", "1", path("ogg_mono_22k.ogg"), "synth", "1", "sine", "440")
    sox("-n", "-r", "44100", "-c", "1", "-b", "16", path("tone440.wav"), "synth", "1", "sine", "440")
    # The same bytes as 2 s of mono and as 1 s of stereo.
    sox("-n", "-r", "44100", "-c", "1", "-b", "16", path("mono_2s.wav"), "synth", "2", "sine", "440")
    # One second at 440 Hz, then one at 660 Hz: where a resumed sound stands shows in its pitch.
    sox("-n", "-r", "44100", "-c", "1", "-b", "16", path("twopart.wav"), "synth", "1", "sine", "440", ":", "synth",
        "1", "sine", "660")
    sox("-n", "-r", "44100", "-c", "2", "-b", "16", path("stereo_1s.wav"), "synth", "1", "sine", "440", "sine", "660")
    # An odd number of frames (4411: the count is read at the null input's rate).
    sox("-r", "44100", "-n", "-c", "2", "-b", "16", path("pcm_stereo_odd.wav"), "synth", "4411s", "sine", "440", "sine",
        "660")
    # The twin: the .wav holds one tone, the .ogg another; the .ogg is what plays.
    sox("-n", "-r", "44100", "-c", "1", "-b", "16", path("twin.wav"), "synth", "1", "sine", "300")
    sox("-n", "-r", "44100", "-c", "1", path("twin.ogg"), "synth", "1", "sine", "600")
    sox("-n", "-r", "44100", "-c", "3", path("ogg_three.ogg"), "synth", "0.5", "sine", "440")

    broken = {
        # A LIST chunk whose text holds "data" before the real data chunk.
        "list_data.wav": riff([fmt(), (b"LIST", b"INFOICMT\x08\0\0\0datadata"), (b"data", ramp(64))]),
        # An odd-sized chunk before the data: the walk pads it to even.
        "odd_chunk.wav": riff([fmt(), (b"junk", b"abc"), (b"data", ramp(64))]),
        "fmt_not_first.wav": riff([(b"LIST", b"INFO"), fmt(), (b"data", ramp(64))]),
        "float.wav": riff([fmt(tag=3, bits=32), (b"data", ramp(64))]),
        "bits8.wav": riff([fmt(bits=8), (b"data", ramp(64))]),
        "rate0.wav": riff([fmt(rate=0), (b"data", ramp(64))]),
        "rate_high.wav": riff([fmt(rate=192001), (b"data", ramp(64))]),
        "no_data.wav": riff([fmt(), (b"junk", b"0123")]),
        "three_channels.wav": riff([fmt(channels=3), (b"data", ramp(66))]),
        "short_fmt.wav": b"RIFF\x1c\0\0\0WAVEfmt \x08\0\0\0\x01\0\x01\0\x22\x56\0\0",
        "empty.wav": b"",
        # Distinct values at 44.1 kHz: a lead-in and a loop whose joins show in the values.
        "ramp_leadin.wav": riff([fmt(rate=44100), (b"data", ramp(3000))]),
        "ramp_loop.wav": riff([fmt(rate=44100), (b"data", ramp(5000)[2000:])]),
        "not_riff.wav": b"this is not a sound file at all, only text\n",
    }
    # Stereo, its data size claiming 1000 values, the file holding 101 (50 whole frames).
    whole = riff([fmt(channels=2), (b"data", ramp(1000))])
    header = len(whole) - 2000
    broken["truncated.wav"] = whole[:header + 202]
    with open(path("ogg_mono_1s.ogg"), "rb") as f:
        ogg = f.read()
    packet = 27 + ogg[26]
    broken["ogg_truncated.ogg"] = ogg[:200]
    broken["ogg_bad_capture.ogg"] = b"OggX" + ogg[4:]
    broken["ogg_not_first_page.ogg"] = ogg[:5] + bytes([ogg[5] & ~2]) + ogg[6:]
    broken["ogg_rate0.ogg"] = ogg[:packet + 12] + b"\0\0\0\0" + ogg[packet + 16:]
    broken["ogg_blocksize.ogg"] = ogg[:packet + 28] + b"\x5e" + ogg[packet + 29:]
    broken["ogg_no_framing.ogg"] = ogg[:packet + 29] + b"\0" + ogg[packet + 30:]
    broken["ogg_empty.ogg"] = b""
    # The comment header's vendor text claims more bytes than its packet holds.
    second = packet + sum(ogg[27:packet])
    comments = second + 27 + ogg[second + 26]
    broken["ogg_comment_overrun.ogg"] = ogg[:comments + 7] + b"\xf0\xff\xff\xff" + ogg[comments + 11:]
    for name, data in broken.items():
        with open(path(name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        sys.exit(2)
    main(sys.argv[1])
