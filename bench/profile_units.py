#!/usr/bin/env python3
"""Where a frame's time goes, by unit: sums callgrind's self cost of every
function by the source folder it comes from (CPU, DMA/HDMA, picture, sound,
the rest). Self costs do not nest, so the units add up to the whole run.

usage: profile_units.py CALLGRIND_OUT [--frames N] [--top K]
The profile must come from a build with debug info (see bench/README.md).
"""
import argparse
import re
import subprocess
import sys
from collections import defaultdict

# The first pattern that matches a function's file names its unit.
UNITS = [
    ("DMA/HDMA", r"core/cpu/(dma|hdma)[^/]*\.cpp$"),
    ("CPU", r"core/(cpu|memory|sa1)/"),
    ("picture", r"core/(ppu|render|overlay)/"),
    ("sound", r"core/apu/"),
    ("chips", r"core/chips/"),
    ("host and harness", r"(tests/support|bench)/"),
    ("C library", r"(libc|ld-linux|libstdc)"),
]

# "cost (share)  file:function [object]"; code inlined from a header has no object.
LINE = re.compile(r"^\s*([\d,]+)\s+\(\s*[\d.]+%\)\s+(.*?):(.*?)(?:\s+\[(.*)\])?\s*$")


def unit_of(path, obj):
    for name, pattern in UNITS:
        if re.search(pattern, path) or re.search(pattern, obj):
            return name
    return "other"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("profile")
    parser.add_argument("--frames", type=int, default=0, help="frames the run drew, for a per-frame figure")
    parser.add_argument("--top", type=int, default=3, help="heaviest functions shown per unit")
    args = parser.parse_args()
    try:
        text = subprocess.run(["callgrind_annotate", "--threshold=100", "--auto=no", "--tree=none", args.profile], check=True,
                              capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError) as e:
        sys.exit(f"profile_units: cannot read {args.profile}: {e}")
    totals = defaultdict(int)
    heaviest = defaultdict(list)
    # Only the table of functions by self cost, after its heading.
    table = text.split("file:function", 1)[-1].split("\n\n", 2)
    rows = table[1] if len(table) > 1 and not table[0].strip("- \n") else table[0]
    for line in rows.splitlines():
        m = LINE.match(line)
        if not m or m.group(2) == "PROGRAM TOTALS":
            continue
        cost = int(m.group(1).replace(",", ""))
        unit = unit_of(m.group(2), m.group(4) or "")
        totals[unit] += cost
        heaviest[unit].append((cost, m.group(3)))
    whole = sum(totals.values()) or 1
    per = f" ({'instructions per frame'})" if args.frames else ""
    print(f"{'unit':18} {'instructions':>15} {'share':>7}{per}")
    for unit, cost in sorted(totals.items(), key=lambda kv: -kv[1]):
        extra = f" {cost // args.frames:>12,}" if args.frames else ""
        print(f"{unit:18} {cost:>15,} {100 * cost / whole:6.1f}%{extra}")
        for c, name in sorted(heaviest[unit], reverse=True)[: args.top]:
            print(f"    {100 * c / whole:5.1f}%  {name[:100]}")


if __name__ == "__main__":
    main()
