"""Writes a seed script's seeds, one file per name, into the folder its command line names,
else into the target's folder of fuzz/corpus."""
import os
import sys


def write_seeds(seeds, target):
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "corpus", target)
    os.makedirs(out, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
