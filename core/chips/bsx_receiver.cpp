// The BS-X satellite receiver at $2188-$219F: two data streams, each tuned
// to a channel whose broadcast comes from the files "BSX<channel>-<N>.bin"
// in the Satellaview folder, 22 bytes to a packet, and channel 0, which
// carries the host's local time.
#include <sys/stat.h>

#include <bitset>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>

#include "bridge/hooks.h"
#include "chips/bsx.h"
#include "chips/chip_hooks.h"
#include "chips/rtc_clock.h"
#include "cpu/cpu_state.h"
#include "memory/cart_filenames.h"
#include "memory/raw_files.h"

namespace {

constexpr uint32_t kPacketSize = 22;
constexpr int32_t kMissingDataMessage = 40;

// The six ports of a stream, from its first: channel low and high, queue,
// status, data, accumulated status.
enum Port : uint16_t { ChannelLow, ChannelHigh, Queue, Status, Data, StatusOr };
constexpr uint16_t kFirstPort[2] = {0x2188, 0x218E};

struct BroadcastStream {
    std::FILE *file;
    uint8_t enable_a;  // set by a write to the status port
    uint8_t enable_b;  // set by a write to the data port
    uint8_t open;
    uint8_t first;         // the next status read is the file's first
    uint8_t file_counter;  // N of the next file to open
    uint16_t packets_left;
};
BroadcastStream Streams[2];

// Channels whose missing broadcast was reported since the cartridge was set up.
std::bitset<0x4000> ReportedChannels;

uint8_t &Register(uint16_t address) { return BSX.PPU[(address - 0x2180) & 0x1F]; }
uint8_t &Register(int s, Port port) { return Register(static_cast<uint16_t>(kFirstPort[s] + port)); }
uint16_t Channel(int s) { return static_cast<uint16_t>(Register(s, ChannelHigh) << 8 | Register(s, ChannelLow)); }

void Close(BroadcastStream &st)
{
    if (st.file) {
        std::fclose(st.file);
        st.file = nullptr;
    }
    st.open = 0;
}

void ReportMissing(uint16_t channel, uint32_t number, const std::string &path, const CrvFileError &error)
{
    // A missing file after the first only ends the channel's sequence.
    if (number != 0 && error.problem == CrvFileProblem::Missing)
        return;
    if (ReportedChannels.test(channel & 0x3FFF))
        return;
    ReportedChannels.set(channel & 0x3FFF);
    CrvPostFormattedMessage(MsgTypeWarning, kMissingDataMessage, "Satellaview channel %04X has no broadcast: %s: %s.",
                            channel, path.c_str(), error.reason.c_str());
}

void OpenStream(int s, uint32_t number)
{
    BroadcastStream &st = Streams[s];
    Close(st);
    uint16_t channel = Channel(s);
    char stem[32];
    std::snprintf(stem, sizeof stem, "BSX%04X-%u", channel, number);
    std::string path = CrvMakePath(CrvResolveDirectory(DirSatellaview), stem, ".bin");
    CrvFileError error;
    int fd = CrvOpenRegularFile(path, error);
    struct stat info;
    if (fd >= 0 && ::fstat(fd, &info) != 0) {
        error.set(CrvFileProblem::Unreadable, CrvDescribeFileErrno(errno));
        ::close(fd);
        fd = -1;
    }
    std::FILE *file = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!file) {
        if (fd >= 0) {
            error.set(CrvFileProblem::Unreadable, CrvDescribeFileErrno(errno));
            ::close(fd);
        }
        ReportMissing(channel, number, path, error);
        return;
    }
    st.file = file;
    uint64_t size = static_cast<uint64_t>(info.st_size);
    st.packets_left = static_cast<uint16_t>((size + kPacketSize - 1) / kPacketSize);
    Register(s, StatusOr) = 0;
    st.first = 1;
    st.open = 1;
}

uint8_t ReadQueue(int s)
{
    BroadcastStream &st = Streams[s];
    if (!st.enable_a || !st.enable_b)
        return 0;
    if (Channel(s) == 0)
        return 1;
    // A reset or a snapshot load closes the file with packets pending: the
    // channel then starts over instead of waiting for them forever.
    if (st.packets_left == 0 || !st.open)
        OpenStream(s, st.file_counter++);
    if (!st.open && st.file_counter >= 2) {
        st.file_counter = 1;
        OpenStream(s, 0);
    }
    if (!st.open)
        return 0;
    return Register(s, Queue) = static_cast<uint8_t>(st.packets_left < 127 ? st.packets_left : 127);
}

uint8_t ReadStatus(int s)
{
    BroadcastStream &st = Streams[s];
    if (!st.enable_a)
        return 0;
    uint8_t &status = Register(s, Status);
    if (Channel(s) == 0)
        status = 0x90;
    if (st.open) {
        uint8_t v = st.first ? 0x10 : 0x00;
        st.first = 0;
        if (--st.packets_left == 0)
            v |= 0x80;
        status = v;
    }
    Register(s, StatusOr) |= status;
    return status;
}

uint8_t ReadData(int s)
{
    BroadcastStream &st = Streams[s];
    if (!st.enable_b)
        return 0;
    uint8_t &data = Register(s, Data);
    if (Channel(s) == 0) {
        data = CrvReadBSXTimePacket();
    } else if (st.open) {
        int c = std::fgetc(st.file);
        data = c == EOF ? 0xFF : static_cast<uint8_t>(c);
    }
    return data;
}

void WriteChannel(int s, Port port, uint8_t v)
{
    uint8_t &r = Register(s, port);
    if (v == r)
        Streams[s].file_counter = 0;  // tuning in again starts from file 0
    r = v;
}

}  // namespace

void CrvResetBSXReceiver()
{
    for (BroadcastStream &st : Streams) {
        Close(st);
        st.enable_a = st.enable_b = st.first = 0;
        st.file_counter = 0;
    }
}

void CrvForgetBSXReports() { ReportedChannels.reset(); }

void CrvOpenBSXStream1(uint32_t number) { OpenStream(0, number); }
void CrvOpenBSXStream2(uint32_t number) { OpenStream(1, number); }

uint8_t CrvReadBSXTimePacket()
{
    std::time_t now = static_cast<std::time_t>(CrvHostTimeNow());
    std::tm local{};
    localtime_r(&now, &local);
    uint8_t *p = BSX.test2192;
    static const uint8_t kHead[10] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x01, 0x01, 0x00, 0x00, 0x00};
    for (int i = 0; i < 10; i++)
        p[i] = kHead[i];
    p[10] = static_cast<uint8_t>(local.tm_sec);
    p[11] = static_cast<uint8_t>(local.tm_min);
    p[12] = static_cast<uint8_t>(local.tm_hour);
    p[13] = static_cast<uint8_t>(local.tm_wday + 1);
    p[14] = static_cast<uint8_t>(local.tm_mday);
    p[15] = static_cast<uint8_t>(local.tm_mon + 1);
    uint16_t year = static_cast<uint16_t>(local.tm_year + 1900);
    p[16] = static_cast<uint8_t>(year);
    p[17] = static_cast<uint8_t>(year >> 8);
    uint8_t b = p[BSX.out_index];
    BSX.out_index = BSX.out_index >= kBSXTimePacketLast ? 0 : static_cast<uint8_t>(BSX.out_index + 1);
    return b;
}

uint8_t CrvReadBSXRegister(uint16_t address)
{
    switch (address) {
    case 0x2188:
    case 0x2189:
    case 0x218E:
    case 0x218F: return Register(address);
    case 0x218A: return ReadQueue(0);
    case 0x2190: return ReadQueue(1);
    case 0x218B: return ReadStatus(0);
    case 0x2191: return ReadStatus(1);
    case 0x218C: return ReadData(0);
    case 0x2192: return ReadData(1);
    case 0x218D:
    case 0x2193: {
        uint8_t v = Register(address);
        Register(address) = 0;
        return v;
    }
    default:
        if (address >= 0x2194 && address <= 0x2199)
            return Register(address);
        return OpenBus;
    }
}

void CrvWriteBSXRegister(uint8_t v, uint16_t address)
{
    switch (address) {
    case 0x2188: WriteChannel(0, ChannelLow, v); break;
    case 0x2189: WriteChannel(0, ChannelHigh, v & 0x3F); break;
    case 0x218E: WriteChannel(1, ChannelLow, v); break;
    case 0x218F: WriteChannel(1, ChannelHigh, v & 0x3F); break;
    case 0x218B: Streams[0].enable_a = v != 0; break;
    case 0x2191: Streams[1].enable_a = v != 0; break;
    case 0x218C:
    case 0x2192: {
        int s = address == 0x218C ? 0 : 1;
        if (Channel(s) == 0)
            BSX.out_index = 0;
        Streams[s].enable_b = v != 0;
        break;
    }
    case 0x2194: Register(address) = v & 0x0F; break;
    case 0x2197: Register(address) = v; break;
    default: break;
    }
}
