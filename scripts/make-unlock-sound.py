#!/usr/bin/env python3
"""Writes the achievement unlock chime: two bell-like notes, mono, 44.1 kHz,
32-bit float samples. Run once; the result is kept under resources/sounds/."""
import math
import struct
import sys

RATE = 44100
LENGTH = 40220


def bell(t, freq):
    # A struck bell: a fundamental and two softer partials dying away.
    decay = math.exp(-t * 6.0)
    return decay * (math.sin(2 * math.pi * freq * t) + 0.35 * math.sin(2 * math.pi * freq * 2.76 * t) * math.exp(-t * 9.0)
                    + 0.2 * math.sin(2 * math.pi * freq * 5.4 * t) * math.exp(-t * 14.0))


def sample(i):
    t = i / RATE
    value = 0.0
    for start, freq in ((0.0, 1318.51), (0.11, 1975.53)):
        if t >= start:
            u = t - start
            attack = min(u / 0.004, 1.0)
            value += attack * bell(u, freq)
    fade = min((LENGTH - 1 - i) / (RATE * 0.02), 1.0)
    return 0.32 * value * fade


def main(path):
    data = b"".join(struct.pack("<f", sample(i)) for i in range(LENGTH))
    fmt = struct.pack("<HHIIHH", 3, 1, RATE, RATE * 4, 4, 32)
    fact = struct.pack("<I", LENGTH)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<I", 4) + fact
    body += b"data" + struct.pack("<I", len(data)) + data
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/sounds/achievement.wav")
