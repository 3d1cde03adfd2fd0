// The S-DD1: 1 MB ROM slices switched into $C0-$FF by $4804-$4807, and the
// graphics decompressor that the DMA reads through (CrvDecompressSDD1 in
// chip_hooks.h).
#pragma once
#include <array>
#include <cstdint>

// Length of a Golomb run by the 7-bit index read from the stream: 128 less
// the index with its bits reversed.
extern const std::array<uint8_t, 128> SDD1RunCountTable;

// Maps the bank registers' slices again after the register area was
// restored from a snapshot.
void CrvRestoreSDD1AfterLoad();
