// The enhancement chips' special DMA sources: S-DD1 decompression, the
// SPC7110 data port and the SA-1's bitmap-to-character conversion.
#include <cstdint>

#include "bridge/core_settings.h"
#include "chips/chip_hooks.h"
#include "cpu/dma_internal.h"
#include "memory/bus.h"
#include "memory/memmap.h"
#include "sa1/sa1.h"

namespace {

uint8_t SDD1DMABuffer[0x10000];
// The data port's bytes for one transfer (at most 65536).
uint8_t SPC7110DMABuffer[0x10000];

}  // namespace

const uint8_t *CrvPrepareDMASource(DMAChannel &d, uint32_t n, int32_t &step)
{
    const uint8_t *source = nullptr;
    if (CoreSettings.SDD1) {
        if (d.AAddressFixed && Memory.RegisterFile[0x4801]) {
            step = d.AAddressDecrement ? -1 : 1;
            uint8_t *block = CrvGetBlockHostPointer(CrvDMAAddress(d.ABank, d.AAddress));
            if (block) {
                // The stream may run to the end of the memory behind it, never past.
                const uint8_t *input = block + d.AAddress;
                CrvDecompressSDD1(SDD1DMABuffer, input, input + CrvHostBytesBehind(input),
                                  d.DMACount_Or_HDMAIndirectAddress);
            }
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
        CrvRunSA1CharConversion1(d.ABank, d.AAddress, n);
        source = CrvSA1ConversionArea();
    }
    return source;
}
