// Reading the chime's WAVE file and mixing it into the outgoing sound.
#include "unlock_sound.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstring>

// The resources live in a static library: name them so the link keeps them.
static void InitResources() { Q_INIT_RESOURCE(pellucid); }

namespace {
// p[3] is widened first so that shifting it by 24 cannot reach an int's sign bit.
uint32_t le32(const uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }
uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

bool UnlockSound::load(const std::vector<uint8_t> &wave)
{
    // Cleared and silenced first, so a failed load leaves no chime playing.
    samples.clear();
    position.store(kIdle);
    if (wave.size() < 12 || std::memcmp(wave.data(), "RIFF", 4) != 0 || std::memcmp(wave.data() + 8, "WAVE", 4) != 0)
        return false;
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t sampleRate = 0;
    const uint8_t *data = nullptr;
    size_t dataSize = 0;
    size_t at = 12;
    // Walks the chunks after the 12-byte RIFF header; a later fmt or data chunk replaces an
    // earlier one.
    while (wave.size() - at >= 8) {
        const uint8_t *chunk = wave.data() + at;
        const size_t size = le32(chunk + 4);
        // A chunk claiming more bytes than remain rejects the whole file.
        if (size > wave.size() - at - 8)
            return false;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            format = le16(chunk + 8);
            channels = le16(chunk + 10);
            sampleRate = le32(chunk + 12);
            bits = le16(chunk + 22);
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            dataSize = size;
        }
        // An odd-sized chunk is followed by one pad byte.
        at += 8 + size + (size & 1);
        if (at > wave.size())
            break;
    }
    const bool isFloat = format == 3 && bits == 32;
    const bool isInt = format == 1 && bits == 16;
    if (!data || (!isFloat && !isInt) || (channels != 1 && channels != 2) || sampleRate < 8000 || sampleRate > 192000)
        return false;
    // For example, 16-bit stereo gives 4 bytes per frame; a trailing partial frame is dropped.
    const size_t frameBytes = static_cast<size_t>(bits / 8) * channels;
    const size_t frames = dataSize / frameBytes;
    std::vector<float> decoded(frames);
    for (size_t i = 0; i < frames; i++) {
        float sum = 0;
        for (int c = 0; c < channels; c++) {
            const uint8_t *p = data + i * frameBytes + static_cast<size_t>(c) * (bits / 8);
            if (isFloat) {
                uint32_t word = le32(p);
                float v;
                std::memcpy(&v, &word, sizeof v);
                // NaN and infinities become silence; other values are held to [-1, 1].
                sum += std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
            } else {
                sum += static_cast<int16_t>(le16(p)) / 32768.0f;
            }
        }
        // The channels are averaged to mono.
        decoded[i] = sum / channels;
    }
    samples = std::move(decoded);
    rate = static_cast<int>(sampleRate);
    // A data chunk without one whole frame fails, though the rate has already been set.
    return !samples.empty();
}

bool UnlockSound::loadResource()
{
    // Registers the resources before the path is opened.
    InitResources();
    QFile file(QStringLiteral(":/sounds/achievement.wav"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    return load(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void UnlockSound::mix(int16_t *values, int count, int outputRate)
{
    // start counts the output frames already mixed; the source index is frame × rate / outputRate.
    int64_t start = position.load();
    if (start == kIdle || samples.empty() || outputRate <= 0 || count <= 0)
        return;
    const int64_t length = static_cast<int64_t>(samples.size());
    const int frames = count / 2;
    int64_t f = 0;
    for (; f < frames; f++) {
        // Linear steps between the chime's own samples.
        const int64_t scaled = (start + f) * rate;
        const int64_t index = scaled / outputRate;
        if (index >= length)
            break;
        // For example, a 44100 Hz source at output 48000 Hz, frame 100: scaled is 4410000, index
        // 91, remainder 42000, so frac is 0.875.
        const float frac = static_cast<float>(scaled % outputRate) / static_cast<float>(outputRate);
        // Past the last sample, the interpolation heads toward zero.
        const float next = index + 1 < length ? samples[static_cast<size_t>(index + 1)] : 0.0f;
        const float s = samples[static_cast<size_t>(index)] * (1.0f - frac) + next * frac;
        const int add = static_cast<int>(std::lround(s * 32767.0f));
        // The same mono value goes into both channels, clamped to 16 bits.
        for (int c = 0; c < 2; c++) {
            int16_t &v = values[f * 2 + c];
            v = static_cast<int16_t>(std::clamp(v + add, -32768, 32767));
        }
    }
    // Running out of chime within this buffer ends it; otherwise the next call resumes at the
    // following frame.
    const int64_t next = f < frames ? kIdle : start + frames;
    // A play() meanwhile wins: it starts the chime again.
    position.compare_exchange_strong(start, next);
}
