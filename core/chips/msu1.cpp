// The MSU-1: the data port and the numbered PCM tracks beside the ROM, the
// ports $2000-$2007, the track mixer paced against the S-DSP and the "MSU"
// block.
#include "chips/msu1.h"

#include <cstring>
#include <string>

#include "apu/apu_output.h"
#include "apu/apu_records.h"
#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "chips/chip_hooks.h"
#include "chips/msu1_files.h"
#include "memory/cart_filenames.h"
#include "memory/stream.h"
#include "services/snapshot.h"

// The live MSU-1 register record; the "MSU" block saves and restores it field by field.
MSU1StateRecord MSU1State;

namespace {

constexpr uint32_t kTrackStart = 8;  // past the "MSU1" magic and the loop point
// Each stereo pair the S-DSP asks for adds kTrackRate to an accumulator, and each track frame
// played subtracts kDSPRate, so track frames are drawn at kTrackRate:kDSPRate to output pairs.
constexpr uint64_t kTrackRate = 4410, kDSPRate = 3204;
constexpr int32_t kMissingFileMessage = 40;

// The two streams, the loop point, the rate remainder and the output ring live outside MSU1State,
// so they are rebuilt by CrvRestoreMSU1AfterLoad rather than saved.
Stream *MSU1DataStream;
Stream *MSU1AudioStream;
uint32_t MSU1LoopOffset;
// Carries the fraction of a track frame left over from one mix call to the next.
uint64_t MSU1RateAccumulator;
SampleRing *MSU1OutputRing;
// The last track whose failure was reported: a game that retries a missing
// track every frame gets one message, not thousands.
int32_t ReportedTrack = -1;

// The pointer is taken by reference so the caller's copy is nulled at once; it must not be used
// after close.
void CloseStream(Stream *&stream)
{
    if (stream) {
        stream->close();  // the stream deletes itself
        stream = nullptr;
    }
}

void SeekStream(Stream *stream, uint32_t offset)
{
    // The stream seeks with an int32 offset, so offsets above 0x7FFFFFFF are clamped to 0x7FFFFFFF
    // instead of turning negative.
    if (stream)
        stream->seek(0, static_cast<int32_t>(offset > 0x7FFFFFFF ? 0x7FFFFFFF : offset));
}

void OpenDataFile()
{
    // Any earlier data stream is closed first; the ".msu" suffix is tried before "msu1.rom".
    CloseStream(MSU1DataStream);
    MSU1DataStream = CrvOpenMSU1File(".msu", false);
    if (!MSU1DataStream)
        MSU1DataStream = CrvOpenMSU1File("msu1.rom", false);
}

void ReportTrackFailure(const char *why)
{
    // ReportedTrack is reset only by CrvInitMSU1, so a track that keeps failing is reported once
    // until then.
    if (ReportedTrack == MSU1State.MSU1_CURRENT_TRACK)
        return;
    ReportedTrack = MSU1State.MSU1_CURRENT_TRACK;
    CrvPostFormattedMessage(MsgTypeWarning, kMissingFileMessage, "MSU-1 track %u %s: playing silence",
                            MSU1State.MSU1_CURRENT_TRACK, why);
}

void EmptyRing()
{
    if (MSU1OutputRing)
        CrvEmptySampleRing(*MSU1OutputRing);
}

void Push(int16_t left, int16_t right)
{
    // With no ring, or a ring without storage, samples are dropped, but the caller still advances
    // the accumulator and the track position.
    if (MSU1OutputRing && MSU1OutputRing->buffer && MSU1OutputRing->size > 0)
        CrvSampleRingPush(*MSU1OutputRing, left, right);
}

// Volume 255 keeps the sample as it is; 1000 at volume 128 gives 128000 / 255 = 501 after
// truncation. Promotion to int means 32767 * 255 cannot overflow.
int16_t Scale(int16_t sample) { return static_cast<int16_t>(sample * MSU1State.MSU1_VOLUME / 255); }

void SelectTrack(uint8_t high)
{
    // Port 4 only latches the low byte; this write of the high byte completes the track number and
    // selects it.
    MSU1State.MSU1_TRACK_SEEK = static_cast<uint16_t>((MSU1State.MSU1_TRACK_SEEK & 0x00FF) | (high << 8));
    MSU1State.MSU1_CURRENT_TRACK = MSU1State.MSU1_TRACK_SEEK;
    MSU1State.MSU1_STATUS &= static_cast<uint8_t>(~(MSU1StatusPlaying | MSU1StatusRepeat));
    // On failure CrvOpenMSU1AudioTrack leaves the audio error bit set, and playing stays cleared.
    if (!CrvOpenMSU1AudioTrack())
        return;
    uint32_t start = kTrackStart;
    // A resume point is used once and then discarded. 0xFFFFFFFF can never equal a 16-bit track
    // number, so it marks no resume point.
    if (MSU1State.MSU1_RESUME_TRACK == MSU1State.MSU1_CURRENT_TRACK) {
        start = MSU1State.MSU1_RESUME_POS;
        MSU1State.MSU1_RESUME_POS = 0;
        MSU1State.MSU1_RESUME_TRACK = 0xFFFFFFFF;
    }
    MSU1State.MSU1_AUDIO_POS = start;
    SeekStream(MSU1AudioStream, start);
}

void ControlPlayback(uint8_t value)
{
    // Writes are ignored while the audio busy or error bit is set.
    if (MSU1State.MSU1_STATUS & (MSU1StatusAudioBusy | MSU1StatusAudioError))
        return;
    // Mask 0x87 keeps the data busy bit and bits 0..2 and clears audio busy, repeat, playing and
    // error. Value bit 0 then becomes playing (0x10) and bit 1 repeat (0x20): value 3 plays with
    // repeat.
    MSU1State.MSU1_STATUS = static_cast<uint8_t>((MSU1State.MSU1_STATUS & 0x87) | ((value << 4) & 0x30));
    // Bit 2 set with bit 0 clear stops the track and remembers its position for the next select of
    // this track: value 4 saves the position, value 5 does not.
    if ((value & 5) == 4) {
        MSU1State.MSU1_RESUME_TRACK = MSU1State.MSU1_CURRENT_TRACK;
        MSU1State.MSU1_RESUME_POS = MSU1State.MSU1_AUDIO_POS;
    }
}

}  // namespace

bool CrvDetectMSU1Files()
{
    // The probe stream is closed at once; only its existence matters.
    if (Stream *data = CrvOpenMSU1File(".msu", false)) {
        data->close();
        return true;
    }
    return CrvHasMSU1Pack();
}

bool CrvOpenMSU1AudioTrack()
{
    // The error bit is set before anything else, so every early return below leaves it set; only
    // the full success path clears it.
    MSU1State.MSU1_STATUS |= MSU1StatusAudioError;
    CloseStream(MSU1AudioStream);
    MSU1AudioStream = CrvOpenMSU1File("-" + std::to_string(MSU1State.MSU1_CURRENT_TRACK) + ".pcm", false);
    if (!MSU1AudioStream) {
        ReportTrackFailure("is missing");
        return false;
    }
    static const char kMagic[4] = {'M', 'S', 'U', '1'};
    for (char c : kMagic) {
        if (MSU1AudioStream->readChar() != static_cast<uint8_t>(c)) {
            ReportTrackFailure("is not an MSU-1 audio track");
            return false;
        }
    }
    uint8_t loop[4];
    if (MSU1AudioStream->read(loop, 4) != 4) {
        ReportTrackFailure("is too short");
        return false;
    }
    // The loop point is a little-endian count of 4-byte frames after the 8-byte header: a stored
    // 100 gives a loop offset of 408.
    uint32_t frames = loop[0] | (loop[1] << 8) | (loop[2] << 16) | (static_cast<uint32_t>(loop[3]) << 24);
    MSU1LoopOffset = frames * 4 + kTrackStart;
    MSU1State.MSU1_AUDIO_POS = kTrackStart;
    MSU1State.MSU1_STATUS &= static_cast<uint8_t>(~MSU1StatusAudioError);
    return true;
}

void CrvInitMSU1()
{
    // CoreSettings.MSU1 is set from file detection here, and the "MSU" block's Present hook reads
    // it.
    MSU1State = {};
    EmptyRing();
    MSU1RateAccumulator = 0;
    CloseStream(MSU1DataStream);
    CloseStream(MSU1AudioStream);
    ReportedTrack = -1;
    CoreSettings.MSU1 = CrvDetectMSU1Files() ? 1 : 0;
}

// Reset reopens only the data file; audio streams open when a track is selected.
void CrvResetMSU1() { OpenDataFile(); }

void CrvCloseMSU1Files()
{
    CloseStream(MSU1DataStream);
    CloseStream(MSU1AudioStream);
}

// The ring is only pointed to, not owned.
void CrvSetMSU1OutputRing(SampleRing *ring) { MSU1OutputRing = ring; }

void CrvMixMSU1Audio(int32_t count)
{
    // count counts interleaved samples, so count / 2 is the number of stereo pairs. Starting from
    // 0, a count of 2 adds 4410 and plays one frame, leaving 1206; the next adds up to 5616 for
    // one more frame, and the next reaches 6822 and yields two frames.
    MSU1RateAccumulator += static_cast<uint64_t>(count / 2) * kTrackRate;
    // A repeating track with no whole frame after its restart point would
    // otherwise be re-read for ever: a second restart in one turn stops it.
    bool restarted = false;
    while (MSU1RateAccumulator >= kDSPRate) {
        // Silence is pushed at the same pace as track frames, so the ring fills the same way
        // whether or not a track plays.
        if (!MSU1AudioStream || !(MSU1State.MSU1_STATUS & MSU1StatusPlaying)) {
            MSU1State.MSU1_STATUS &= static_cast<uint8_t>(~(MSU1StatusPlaying | MSU1StatusRepeat));
            MSU1RateAccumulator -= kDSPRate;
            Push(0, 0);
            continue;
        }
        uint8_t frame[4];
        size_t got = MSU1AudioStream->read(frame, 4);
        if (got == 4) {
            restarted = false;
            Push(Scale(static_cast<int16_t>(frame[0] | (frame[1] << 8))),
                 Scale(static_cast<int16_t>(frame[2] | (frame[3] << 8))));
            MSU1State.MSU1_AUDIO_POS += 4;
            MSU1RateAccumulator -= kDSPRate;
            continue;
        }
        // A short read, including a partial frame, counts as the end of the track. A repeat seeks
        // to the loop point only when it lies before the current position, otherwise to the track
        // start, and the loop retries without consuming any time.
        if ((MSU1State.MSU1_STATUS & MSU1StatusRepeat) && !restarted) {
            restarted = true;
            uint32_t at = MSU1LoopOffset < MSU1State.MSU1_AUDIO_POS ? MSU1LoopOffset : kTrackStart;
            MSU1State.MSU1_AUDIO_POS = at;
            SeekStream(MSU1AudioStream, at);
        } else {
            // Stopping rewinds to the start; the next pass of the loop then pushes silence because
            // playing has been cleared.
            MSU1State.MSU1_STATUS &= static_cast<uint8_t>(~(MSU1StatusPlaying | MSU1StatusRepeat));
            MSU1State.MSU1_AUDIO_POS = kTrackStart;
            SeekStream(MSU1AudioStream, kTrackStart);
        }
    }
}

uint8_t CrvReadMSU1Register(uint16_t address)
{
    static const uint8_t kIdentification[6] = {0x53, 0x2D, 0x4D, 0x53, 0x55, 0x31};
    switch (address & 7) {
    // Bit 0x02 is always reported set.
    case 0: return static_cast<uint8_t>(MSU1State.MSU1_STATUS | 0x02);
    case 1: {
        // Reads return 0 while data busy is set, when there is no data file, or past the end of
        // the file; only a real byte advances MSU1_DATA_POS.
        if ((MSU1State.MSU1_STATUS & MSU1StatusDataBusy) || !MSU1DataStream)
            return 0;
        int c = MSU1DataStream->readChar();
        if (c < 0)
            return 0;
        MSU1State.MSU1_DATA_POS++;
        return static_cast<uint8_t>(c);
    }
    // Ports 2..7 index the six identification bytes 0..5.
    default: return kIdentification[(address & 7) - 2];
    }
}

void CrvWriteMSU1Register(uint16_t address, uint8_t value)
{
    switch (address & 7) {
    case 0:
    case 1:
    case 2: {
        // Ports 0..2 each replace one byte of the seek target, low to high: port 1 gives a shift
        // of 8 and replaces bits 8..15.
        unsigned shift = 8 * (address & 7);
        MSU1State.MSU1_DATA_SEEK = (MSU1State.MSU1_DATA_SEEK & ~(0xFFu << shift)) | (uint32_t{value} << shift);
        break;
    }
    case 3:
        // Only the fourth byte triggers the seek, so the earlier three may be written in any
        // order.
        MSU1State.MSU1_DATA_SEEK = (MSU1State.MSU1_DATA_SEEK & 0x00FFFFFF) | (uint32_t{value} << 24);
        MSU1State.MSU1_DATA_POS = MSU1State.MSU1_DATA_SEEK;
        SeekStream(MSU1DataStream, MSU1State.MSU1_DATA_POS);
        break;
    case 4: MSU1State.MSU1_TRACK_SEEK = static_cast<uint16_t>((MSU1State.MSU1_TRACK_SEEK & 0xFF00) | value); break;
    case 5: SelectTrack(value); break;
    case 6: MSU1State.MSU1_VOLUME = value; break;
    case 7: ControlPlayback(value); break;
    }
}

void CrvRestoreMSU1AfterLoad()
{
    // The data file is reopened and placed at the saved read position.
    OpenDataFile();
    SeekStream(MSU1DataStream, MSU1State.MSU1_DATA_POS);
    if (MSU1State.MSU1_STATUS & MSU1StatusPlaying) {
        // CrvOpenMSU1AudioTrack resets MSU1_AUDIO_POS to the track start, so the saved position is
        // kept here and put back afterwards.
        uint32_t position = MSU1State.MSU1_AUDIO_POS;
        if (CrvOpenMSU1AudioTrack()) {
            MSU1State.MSU1_AUDIO_POS = position;
            SeekStream(MSU1AudioStream, position);
        } else {
            // Mask 0xC7 clears playing, repeat and error, then the error bit is set, so a missing
            // track stays silent and refuses control writes.
            MSU1State.MSU1_STATUS = static_cast<uint8_t>((MSU1State.MSU1_STATUS & 0xC7) | MSU1StatusAudioError);
        }
    }
    // Samples and the rate remainder from before the load are discarded.
    EmptyRing();
    MSU1RateAccumulator = 0;
}

// Block "MSU": the ten fields in record order, big-endian.
namespace {

// The widths of the ten fields in record order, 27 bytes in all.
constexpr uint32_t kBlockSize = 1 + 4 + 4 + 2 + 2 + 4 + 1 + 1 + 4 + 4;
constexpr int kFieldsDebut = 9;

// One list serves saving and loading, so the byte order of the fields cannot drift apart between
// them.
template <typename F>
void VisitFields(F &&f)
{
    MSU1StateRecord &m = MSU1State;
    f(m.MSU1_STATUS), f(m.MSU1_DATA_SEEK), f(m.MSU1_DATA_POS), f(m.MSU1_TRACK_SEEK), f(m.MSU1_CURRENT_TRACK);
    f(m.MSU1_RESUME_TRACK), f(m.MSU1_VOLUME), f(m.MSU1_CONTROL), f(m.MSU1_AUDIO_POS), f(m.MSU1_RESUME_POS);
}

bool Present() { return CoreSettings.MSU1 != 0; }
uint32_t Size(int version) { return version >= kFieldsDebut ? kBlockSize : 0; }

void Save(uint8_t *data)
{
    VisitFields([&](auto &field) {
        // sizeof on the reference gives the field's own width, so each field is written big-endian
        // in exactly its size.
        for (int i = sizeof field - 1; i >= 0; i--)
            *data++ = static_cast<uint8_t>(field >> (8 * i));
    });
}

bool Check(const uint8_t *, uint32_t size, int version, const char **reason)
{
    // The size must match exactly; older snapshots pass with any size, and field values are not
    // range checked.
    if (version >= kFieldsDebut && size != kBlockSize) {
        *reason = "the MSU-1 block has the wrong size";
        return false;
    }
    return true;
}

void Load(const uint8_t *data, uint32_t, int version)
{
    if (version < kFieldsDebut)
        return;
    VisitFields([&](auto &field) {
        // Bytes are gathered big-endian into a 64-bit value and then narrowed to the field's type.
        uint64_t v = 0;
        for (size_t i = 0; i < sizeof field; i++)
            v = (v << 8) | *data++;
        field = static_cast<std::remove_reference_t<decltype(field)>>(v);
    });
    // Positions are only ever seek targets; an unreachable one plays as the
    // end of the file. The streams are rebuilt from the fields.
    CrvRestoreMSU1AfterLoad();
}

}  // namespace

void CrvRegisterMSU1StateBlock() { CrvRegisterChipStateBlock({"MSU", Present, Size, Save, Check, Load}); }
