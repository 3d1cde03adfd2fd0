#!/usr/bin/env python3
"""Writes LZMA test streams made by liblzma (through Python's lzma module).

Each case NAME gives NAME.bin (the plain data) and NAME.lzma: the properties
byte, the dictionary size big-endian, then the raw LZMA1 data.

usage: make_lzma_fixtures.py OUTPUT_DIR
"""
import lzma
import os
import random
import struct
import sys

WORDS = ("cartridge bank header mirror block vector reset interrupt sprite tile "
         "palette window mosaic layer scroll timer joypad battery checksum region "
         "the a of to and in is it with for on as by at").split()


def text(rng, size):
    out = []
    total = 0
    while total < size:
        sentence = " ".join(rng.choice(WORDS) for _ in range(rng.randint(4, 14)))
        sentence = sentence.capitalize() + ". "
        out.append(sentence)
        total += len(sentence)
    return "".join(out).encode()[:size]


def records(rng, size):
    # Fixed-size records with counters and a little noise: position bits matter.
    out = bytearray()
    n = 0
    while len(out) < size:
        out += struct.pack("<HHI", n & 0xFFFF, rng.randrange(4), 0x10000 * (n % 7) + rng.randrange(3))
        n += 1
        if n % 97 == 0:
            out += text(rng, rng.randint(5, 60))
    return bytes(out[:size])


def compress(data, lc, lp, pb, dict_size):
    raw = lzma.compress(data, format=lzma.FORMAT_RAW,
                        filters=[{"id": lzma.FILTER_LZMA1, "dict_size": dict_size,
                                  "lc": lc, "lp": lp, "pb": pb}])
    props = (pb * 5 + lp) * 9 + lc
    return bytes([props]) + struct.pack(">I", dict_size) + raw


def main():
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    rng = random.Random(20261215)
    cases = {}

    cases["text_5d"] = (text(rng, 150000), 3, 0, 2, 0x100000)
    for lc, lp, pb in [(0, 0, 0), (1, 3, 1), (4, 0, 4), (0, 4, 4), (2, 2, 0), (3, 1, 3)]:
        data = records(rng, 40000) + text(rng, 20000)
        cases["lclppb_%d%d%d" % (lc, lp, pb)] = (data, lc, lp, pb, 0x10000)

    # Longer than 64 KiB + 2 MiB, with repeats inside the 64 KiB dictionary.
    chunks = []
    size = 0
    while size < 3 * 1024 * 1024:
        piece = text(rng, 3000) if rng.random() < 0.7 else bytes(rng.randrange(256) for _ in range(500))
        chunks.append(piece)
        size += len(piece)
    cases["slide_64k"] = (b"".join(chunks), 3, 0, 2, 0x10000)

    # A match 400000 bytes back: fine for a 1 MiB dictionary only.
    noise = bytes(rng.randrange(256) for _ in range(400000))
    cases["far_match"] = (noise + noise[:65536], 3, 0, 2, 0x100000)

    for name, (data, lc, lp, pb, dict_size) in cases.items():
        with open(os.path.join(out_dir, name + ".bin"), "wb") as f:
            f.write(data)
        with open(os.path.join(out_dir, name + ".lzma"), "wb") as f:
            f.write(compress(data, lc, lp, pb, dict_size))


if __name__ == "__main__":
    main()
