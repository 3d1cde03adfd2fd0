#!/usr/bin/env python3
"""Writes the internal checksum and its complement into an assembled ROM."""
import sys


def header_offset(rom: bytes) -> int:
    # A high-ROM image keeps its header in the first 64 KB bank.
    if len(rom) >= 0x10000 and rom[0xFFD5] & 0x01 and (rom[0xFFD5] & 0xE0) == 0x20:
        return 0xFFC0
    return 0x7FC0


def main() -> None:
    path = sys.argv[1]
    rom = bytearray(open(path, "rb").read())
    base = header_offset(rom)
    rom[base + 0x1C:base + 0x20] = b"\xff\xff\x00\x00"
    total = sum(rom) & 0xFFFF
    rom[base + 0x1C] = (total ^ 0xFFFF) & 0xFF
    rom[base + 0x1D] = (total ^ 0xFFFF) >> 8
    rom[base + 0x1E] = total & 0xFF
    rom[base + 0x1F] = total >> 8
    open(path, "wb").write(rom)


if __name__ == "__main__":
    main()
