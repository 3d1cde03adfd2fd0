// The enhancement chips' special DMA sources: S-DD1 decompression, the
// SPC7110 data port and the SA-1's bitmap-to-character conversion.
#include <cstdint>
#include <cstdio>

#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "chips/chip_hooks.h"
#include "cpu/dma_internal.h"
#include "memory/bus.h"
#include "memory/memmap.h"
#include "sa1/sa1.h"

namespace {

uint8_t SDD1DMABuffer[0x10000];
// The data port's bytes for one transfer (at most 65536).
uint8_t SPC7110DMABuffer[0x10000];

// One character of a packed bitmap (rows `pitch` bytes apart, `depth` bits
// per pixel) into planar form: plane pairs of 8 rows x 2 bytes.
void ConvertCharacter(const uint8_t *bitmap, size_t avail, size_t at, uint32_t pitch, uint32_t depth, uint8_t *out)
{
    for (uint32_t row = 0; row < 8; row++) {
        uint8_t pixels[8];
        size_t src = at + row * pitch;
        for (uint32_t x = 0; x < 8; x++) {
            uint32_t bit = x * depth;
            size_t i = src + (bit >> 3);
            uint8_t b = i < avail ? bitmap[i] : 0;
            pixels[x] = static_cast<uint8_t>((b >> (bit & 7)) & ((1u << depth) - 1));
        }
        CrvWritePlanarRow(pixels, depth, row, out);
    }
}

void ConvertSA1Bitmap(const DMAChannel &d, uint32_t n)
{
    uint8_t control = Memory.RegisterFile[0x2231];
    uint32_t code = control & 3;
    uint32_t depth = code == 0 ? 8 : (code == 1 ? 4 : 2);
    uint32_t char_log = code == 0 ? 6 : (code == 1 ? 5 : 4);  // log2(8 x depth)
    uint32_t chars = 1u << ((control >> 2) & 7);
    uint32_t pitch = depth * chars;   // one bitmap line
    uint32_t line_bytes = 8 * pitch;  // one character line
    uint32_t base = d.AAddress & ~(line_bytes - 1);

    const uint8_t *bitmap;
    uint8_t *block = CrvGetBlockHostPointer(CrvDMAAddress(d.ABank, static_cast<uint16_t>(base)));
    if (block) {
        bitmap = block + base;
    } else {
        CrvPostFormattedMessage(MsgTypeWarning, 13, "SA-1: DMA from non-block address $%02X:%04X", d.ABank, base);
        bitmap = Memory.ROM + base;
    }
    // Reads stop at the end of the memory behind the pointer; past it the
    // bitmap reads as 0.
    size_t avail = CrvHostBytesBehind(bitmap);

    uint32_t offset = d.AAddress & (line_bytes - 1);
    uint32_t first = chars - ((line_bytes - offset) >> char_log);
    uint32_t covered = line_bytes - offset;
    uint32_t written = 0;
    uint8_t *out = CrvSA1ConversionArea();
    for (uint32_t line = 0;; line++) {
        for (uint32_t c = line == 0 ? first : 0; c < chars; c++) {
            ConvertCharacter(bitmap, avail, size_t(line) * line_bytes + c * depth, pitch, depth, out + written);
            written += 8 * depth;
            if (written >= n)
                return;
        }
        if (line > 0)
            covered += line_bytes;
        if (covered >= n)
            return;
    }
}

}  // namespace

const uint8_t *CrvPrepareDMASource(DMAChannel &d, uint32_t n, int32_t &step)
{
    const uint8_t *source = nullptr;
    if (CoreSettings.SDD1) {
        if (d.AAddressFixed && Memory.RegisterFile[0x4801]) {
            step = d.AAddressDecrement ? -1 : 1;
            uint8_t *block = CrvGetBlockHostPointer(CrvDMAAddress(d.ABank, d.AAddress));
            if (block)
                CrvDecompressSDD1(SDD1DMABuffer, block + d.AAddress, d.DMACount_Or_HDMAIndirectAddress);
            source = SDD1DMABuffer;
        }
        Memory.RegisterFile[0x4801] = 0;
    }
    if (CoreSettings.SPC7110 && (d.AAddress == 0x4800 || d.ABank == 0x50)) {
        for (uint32_t i = 0; i < n; i++)
            SPC7110DMABuffer[i] = SPC7110Decoder.read();
        uint16_t left = static_cast<uint16_t>((SPC7110.r4809 | (SPC7110.r480a << 8)) - n);
        SPC7110.r4809 = static_cast<uint8_t>(left);
        SPC7110.r480a = static_cast<uint8_t>(left >> 8);
        d.AAddress = static_cast<uint16_t>(d.AAddress - n);
        step = 1;
        source = SPC7110DMABuffer;
    }
    if (CoreSettings.SA1 && SA1.in_char_dma && d.BAddress == 0x18 && (d.ABank & 0xF0) == 0x40) {
        ConvertSA1Bitmap(d, n);
        source = CrvSA1ConversionArea();
    }
    return source;
}
