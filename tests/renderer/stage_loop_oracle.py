#!/usr/bin/env python3
"""The live particles of one particle stage at one moment, written independently of the
engine: which particle indexes draw, from which random seed, at which life fraction.

The stage's age is the view time plus the entity's time offset minus the stage's, both in
seconds (single precision, truncated to ms); its cycle is the age over the cycle length.
Two random streams start from ((cycle * 1024) & 32767) xor diversity and the same for the
cycle before (diversity = 32767 * the entity's parameter); each advances once per index
(seed = seed * 69069 + 1, 32 bits). Particle i is bunched back by bunching * life * i / count;
it is skipped before its first cycle, after the stage's cycles, when its cycle started at or
after the stop time, and outside life fractions 0..1. It takes the stream of its own cycle.
Integer divisions truncate towards zero.

usage: stage_loop_oracle.py VIEW_MS TIMEOFFSET DIVERSITY STOPTIME STAGE_OFFSET CYCLE_MS CYCLES
       BUNCHING LIFE COUNT
Prints one line per live particle: index, seed (signed 32 bits), fraction.
"""
import sys

import numpy as np

f32 = np.float32


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b > 0) else -q


def signed(v):
    v &= 0xFFFFFFFF
    return v - (1 << 32) if v & 0x80000000 else v


def main(argv):
    view = int(argv[0])
    parm_offset, diversity_parm, stop = f32(argv[1]), f32(argv[2]), f32(argv[3])
    stage_offset, cycle_ms, cycles = f32(argv[4]), int(argv[5]), f32(argv[6])
    bunching, life, count = f32(argv[7]), f32(argv[8]), int(argv[9])

    stage_age = int(f32(f32(view) + parm_offset * f32(1000)) - stage_offset * f32(1000))
    stage_cycle = trunc_div(stage_age, cycle_ms)
    diversity = int(f32(32767) * diversity_parm)
    seed = ((stage_cycle * 1024) & 32767) ^ diversity
    seed2 = (((stage_cycle - 1) * 1024) & 32767) ^ diversity
    for index in range(count):
        seed = (seed * 69069 + 1) & 0xFFFFFFFF
        seed2 = (seed2 * 69069 + 1) & 0xFFFFFFFF
        bunch = int(f32(f32(bunching * (life * f32(1000))) * f32(index)) / f32(count))
        age = stage_age - bunch
        cycle = trunc_div(age, cycle_ms)
        if cycle < 0:
            continue
        if cycles != 0 and cycle >= cycles:
            continue
        chosen = seed if cycle == stage_cycle else seed2
        in_cycle = age - cycle * cycle_ms
        if stop != 0 and view - in_cycle >= stop * f32(1000):
            continue
        frac = f32(in_cycle) / (life * f32(1000))
        if not (0 <= frac <= 1):
            continue
        print(index, signed(chosen), "%.9g" % frac)


if __name__ == "__main__":
    main(sys.argv[1:])
