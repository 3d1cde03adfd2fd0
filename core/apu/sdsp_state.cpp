// The S-DSP's saved form: 642 bytes inside the sound block.
#include <cstring>

#include "apu/sdsp_internal.h"
#include "bridge/hooks.h"

namespace {

struct Writer {
    uint8_t *p;
    void u8(int32_t v) { *p++ = static_cast<uint8_t>(v); }
    void u16(int32_t v)
    {
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p += 2;
    }
};

// Reads within bounds; a read past the end marks the record as short.
struct Reader {
    const uint8_t *p;
    const uint8_t *end;
    bool shortRecord = false;
    bool take(size_t n)
    {
        if (static_cast<size_t>(end - p) < n) {
            shortRecord = true;
            p = end;
            return false;
        }
        return true;
    }
    int32_t u8()
    {
        if (!take(1))
            return 0;
        return *p++;
    }
    int32_t u16()
    {
        if (!take(2))
            return 0;
        int32_t v = p[0] | p[1] << 8;
        p += 2;
        return v;
    }
    int32_t s16() { return static_cast<int16_t>(u16()); }
    void bytes(uint8_t *out, size_t n)
    {
        if (take(n)) {
            std::memcpy(out, p, n);
            p += n;
        }
    }
    void skipExtra()
    {
        size_t n = static_cast<size_t>(u8());
        if (take(n))
            p += n;
    }
};

// The fields in their saved order, for both directions.
template <typename Field16, typename Field8>
void VisitScalars(SDSPState &d, Field16 f16, Field8 f8)
{
    f8(d.sampleToggle);
    f8(d.latchedKeyOn);
    f16(d.noiseState, false);
    f16(d.rateCounter, false);
    f16(d.echoPosition, false);
    f16(d.echoSize, false);
    f8(d.clockPhase);
    f8(d.pendingKeyOn);
    int32_t endx = d.endxLatch, envx = d.envxLatch, outx = d.outxLatch;
    f8(endx);
    f8(envx);
    f8(outx);
    d.endxLatch = static_cast<uint8_t>(endx);
    d.envxLatch = static_cast<uint8_t>(envx);
    d.outxLatch = static_cast<uint8_t>(outx);
    f8(d.pmonLatch);
    f8(d.nonLatch);
    f8(d.eonLatch);
    f8(d.dirLatch);
    f8(d.koffLatch);
    f16(d.brrNextAddress, false);
    f8(d.adsr1Latch);
    f8(d.brrHeader);
    f8(d.brrByte);
    f8(d.srcnLatch);
    f8(d.esaLatch);
    f8(d.flgLatch);
    f16(d.mainSum[0], true);
    f16(d.mainSum[1], true);
    f16(d.echoSum[0], true);
    f16(d.echoSum[1], true);
    f16(d.echoInput[0], true);
    f16(d.echoInput[1], true);
    f16(d.dirEntryAddress, false);
    f16(d.pitch, false);
    f16(d.voiceOutput, true);
    f16(d.echoAddress, false);
    f8(d.loopedBits);
}

// Values a running chip never holds; any of them could send a read or write
// outside a voice's sample buffer, the RAM or the echo buffer.
const char *RangeFault(const SDSPState &d)
{
    for (const SDSPVoice &v : d.voices) {
        if (v.brrWritePos != 0 && v.brrWritePos != 4 && v.brrWritePos != 8)
            return "a voice's sample buffer position is out of range";
        if (v.samplePos > 0x7FFF)
            return "a voice's sample position is out of range";
        if (v.blockOffset < 1 || v.blockOffset > 7 || !(v.blockOffset & 1))
            return "a voice's block offset is out of range";
        if (v.envelopeMode < EnvelopeRelease || v.envelopeMode > EnvelopeSustain)
            return "a voice's envelope mode is out of range";
        // A louder envelope can turn a modulated pitch negative, and the
        // sample position with it.
        if (v.envelope > 0x7FF)
            return "a voice's envelope is out of range";
    }
    if (d.clockPhase > 31)
        return "the S-DSP clock phase is out of range";
    if ((d.echoPosition & 3) || (d.echoAddress & 3))
        return "the echo position is not a whole frame";
    if (d.dirEntryAddress > 0xFFFC)
        return "the sample-directory address is out of range";
    return nullptr;
}

// Parses a saved form into `d`; the reason of a refusal, or null.
const char *Parse(SDSPState &d, Reader &r)
{
    r.bytes(d.regs, 128);
    for (SDSPVoice &v : d.voices) {
        for (int i = 0; i < 12; i++)
            v.brrSamples[i] = v.brrSamples[i + 12] = r.s16();
        v.samplePos = r.u16();
        v.blockAddress = r.u16();
        v.envelope = r.u16();
        v.envelopeRaw = r.s16();
        v.brrWritePos = r.u8();
        v.blockOffset = r.u8();
        v.keyOnDelay = r.u8();
        v.envelopeMode = static_cast<EnvelopeMode>(r.u8());
        v.envxValue = static_cast<uint8_t>(r.u8());
        r.skipExtra();
    }
    for (int k = 0; k < 8; k++) {
        d.echoHistory[k][0] = d.echoHistory[k + 8][0] = r.s16();
        d.echoHistory[k][1] = d.echoHistory[k + 8][1] = r.s16();
    }
    d.echoHistoryPos = 0;
    VisitScalars(
        d, [&](int32_t &f, bool isSigned) { f = isSigned ? r.s16() : r.u16(); }, [&](int32_t &f) { f = r.u8(); });
    r.bytes(d.visibleRegs, 128);
    r.skipExtra();
    if (r.shortRecord)
        return "the S-DSP section is truncated";
    return RangeFault(d);
}

SDSPState parsed;  // too large for the stack; the emulation thread only

}  // namespace

uint8_t *CrvSaveSDSPState(uint8_t *position)
{
    SDSPState &d = SDSP;
    // Put the live state into its stored form first: nothing audible changes.
    int32_t history[8][2];
    for (int k = 0; k < 8; k++)
        for (int c = 0; c < 2; c++)
            history[k][c] = d.echoHistory[d.echoHistoryPos + k][c];
    for (int k = 0; k < 8; k++)
        for (int c = 0; c < 2; c++)
            d.echoHistory[k][c] = d.echoHistory[k + 8][c] = history[k][c];
    d.echoHistoryPos = 0;

    Writer w{position};
    std::memcpy(w.p, d.regs, 128);
    w.p += 128;
    for (SDSPVoice &v : d.voices) {
        for (int i = 0; i < 12; i++) {
            v.brrSamples[i + 12] = v.brrSamples[i];
            w.u16(v.brrSamples[i]);
        }
        w.u16(v.samplePos);
        w.u16(v.blockAddress);
        w.u16(v.envelope);
        w.u16(v.envelopeRaw);
        w.u8(v.brrWritePos);
        w.u8(v.blockOffset);
        w.u8(v.keyOnDelay);
        w.u8(v.envelopeMode);
        w.u8(v.envxValue);
        w.u8(0);
    }
    for (int k = 0; k < 8; k++) {
        w.u16(d.echoHistory[k][0]);
        w.u16(d.echoHistory[k][1]);
    }
    VisitScalars(
        d, [&](int32_t &f, bool) { w.u16(f); }, [&](int32_t &f) { w.u8(f); });
    std::memcpy(w.p, d.visibleRegs, 128);
    w.p += 128;
    w.u8(0);
    return w.p;
}

bool CrvCheckSDSPState(const uint8_t *position, size_t available, const char **reason, const uint8_t **end)
{
    const char *why = "the S-DSP section is truncated";
    if (position) {
        parsed = SDSP;
        Reader r{position, position + available};
        why = Parse(parsed, r);
        if (end)
            *end = r.p;
    }
    if (reason)
        *reason = why;
    return why == nullptr;
}

const uint8_t *CrvLoadSDSPState(const uint8_t *position, size_t available)
{
    const char *why = nullptr;
    const uint8_t *end = nullptr;
    if (!CrvCheckSDSPState(position, available, &why, &end)) {
        CrvLog("S-DSP state refused: %s\n", why);
        return nullptr;
    }
    SDSP = parsed;
    CrvUpdateSDSPEchoWatch();
    SDSPReadWatch.ramChanged = true;  // RAM may be another now
    CrvMarkSDSPReadWatchStale();
    return end;
}
