// The BS-X receiver through the B-bus of a loaded memory pack: broadcast
// files from the Satellaview folder, packets and status, the file sequence,
// the time channel, missing files and a reset during a broadcast.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "../memory/cart_images.h"
#include "../memory/patch_fixtures.h"
#include "bridge/core_settings.h"
#include "bridge/hooks.h"
#include "chips/bsx.h"
#include "chips/rtc_clock.h"
#include "cpu/cpu_state.h"
#include "harness.h"
#include "memory/bus.h"
#include "system/system.h"

namespace {

using corvid::test::Bytes;
using corvid::test::WriteFile;

// A constant host clock lets the channel-0 time bytes be computed in advance; TearDown clears it
// with nullptr.
int64_t FixedClock() { return 1700000000; }

// Bytes first, first+1 and so on, wrapping past 0xFF, so each position in a broadcast is
// recognisable.
Bytes Numbered(size_t size, uint8_t first)
{
    Bytes b(size);
    for (size_t i = 0; i < size; i++)
        b[i] = static_cast<uint8_t>(first + i);
    return b;
}

// Ports of one stream, from its first register.
struct Ports {
    uint16_t first;
    uint32_t at(int port) const { return first + port; }
};
// Each stream has six consecutive registers, in the order of the enum below: stream 0 uses
// 0x2188-0x218D and stream 1 uses 0x218E-0x2193.
constexpr Ports kStreams[] = {{0x2188}, {0x218E}};
enum { Low, High, Queue, Status, Data, StatusOr };

class BSXReceiver : public ::testing::Test {
protected:
    corvid::test::Host host;
    void SetUp() override
    {
        corvid::test::CartImage pack(0x100000, true, 0x80);
        pack.at(0x26) = 0x10;
        pack.at(0x28) = 0x20;
        ASSERT_TRUE(host.loadROMImage(pack.image));
        // Every test needs the image loaded as a BS memory pack. The load messages are then
        // cleared so that Warnings counts only the receiver's.
        ASSERT_EQ(CoreSettings.BS, 1);
        host.clearMessages();
    }
    void TearDown() override { CrvSetHostClock(nullptr); }
    static uint8_t In(uint32_t a) { return CrvReadBusByte(a); }
    // CrvWriteBusByte takes the value before the address.
    static void Out(uint32_t a, uint8_t v) { CrvWriteBusByte(v, a); }
    // Writes the channel's low and high bytes, then sets the status and data enables;
    // PortsNeedTheirEnables shows the queue stays 0 until both are set.
    static void Tune(const Ports &s, uint16_t channel)
    {
        Out(s.at(Low), static_cast<uint8_t>(channel));
        Out(s.at(High), static_cast<uint8_t>(channel >> 8));
        Out(s.at(Status), 1);
        Out(s.at(Data), 1);
    }
    void Put(const std::string &name, const Bytes &data) { WriteFile(host.tempDir() / name, data); }
    // Counts warnings with id 40, the report for a channel whose broadcast file is missing or not
    // a file.
    int Warnings() const
    {
        int n = 0;
        for (const auto &m : host.messages())
            n += m.type == MsgTypeWarning && m.id == 40;
        return n;
    }
};

TEST_F(BSXReceiver, BroadcastFileGivesPacketsThenItsBytes)
{
    Bytes file = Numbered(45, 0x40);
    Put("BSX0123-0.bin", file);
    for (const Ports &s : kStreams) {
        Tune(s, 0x0123);
        // Each status read steps to the next packet: 0x10 marks the first, 0x00 a middle one and
        // 0x80 the last.
        EXPECT_EQ(In(s.at(Queue)), 3) << "45 bytes are three 22-byte packets";
        EXPECT_EQ(In(s.at(Status)), 0x10);
        EXPECT_EQ(In(s.at(Status)), 0x00);
        EXPECT_EQ(In(s.at(Status)), 0x80) << "the last packet";
        // StatusOr reads 0x90, the OR of the 0x10 and 0x80 returned by the status reads.
        EXPECT_EQ(In(s.at(StatusOr)), 0x90);
        EXPECT_EQ(In(s.at(StatusOr)), 0x00) << "cleared by the read";
        Bytes got;
        // Forty-seven reads: the 45 file bytes, then two past the end.
        for (int i = 0; i < 47; i++)
            got.push_back(In(s.at(Data)));
        EXPECT_EQ(Bytes(got.begin(), got.begin() + 45), file);
        EXPECT_EQ(got[45], 0xFF) << "past the end";
        EXPECT_EQ(got[46], 0xFF);
    }
    EXPECT_EQ(Warnings(), 0);
}

TEST_F(BSXReceiver, FileSequenceAndRetuning)
{
    // File 0 is 22 bytes, one packet, so its single status read is 0x90, first and last at once.
    // File 1 is 100 bytes: ceil(100 / 22) = 5 packets.
    Put("BSX0042-0.bin", Numbered(22, 0x00));
    Put("BSX0042-1.bin", Numbered(100, 0x80));
    const Ports &s = kStreams[0];
    Tune(s, 0x0042);
    EXPECT_EQ(In(s.at(Queue)), 1);
    EXPECT_EQ(In(s.at(Status)), 0x90);
    EXPECT_EQ(In(s.at(Queue)), 5) << "file 1 follows when file 0 is done";
    EXPECT_EQ(In(s.at(Data)), 0x80);
    // Five status reads pass through file 1's five packets.
    for (int i = 0; i < 5; i++)
        In(s.at(Status));
    EXPECT_EQ(In(s.at(Queue)), 1) << "no file 2: back to file 0";
    EXPECT_EQ(In(s.at(Data)), 0x00);

    // The value it holds restarts the sequence; another value keeps the counter.
    In(s.at(Status));
    // 0x42 is the value the low register already holds, and writing it restarts at file 0.
    Out(s.at(Low), 0x42);
    EXPECT_EQ(In(s.at(Queue)), 1) << "file 0 again";
    In(s.at(Status));
    Out(s.at(High), 0x40);  // only 6 bits are kept: channel $0042 again
    EXPECT_EQ(In(s.at(High)), 0x00);
    EXPECT_EQ(In(s.at(Queue)), 1);
    In(s.at(Status));
    // Writing 0x01 then 0x00 changes the channel twice and ends on 0x0042. The sequence still
    // moves on to file 1 instead of restarting.
    Out(s.at(High), 0x01);
    Out(s.at(High), 0x00);
    EXPECT_EQ(In(s.at(Queue)), 5) << "retuned by a different value: the counter went on to file 1";
}

TEST_F(BSXReceiver, PortsNeedTheirEnables)
{
    Put("BSX0123-0.bin", Numbered(45, 0x40));
    const Ports &s = kStreams[1];
    Out(s.at(Low), 0x23);
    Out(s.at(High), 0x01);
    // Before either enable, queue, status and data all read 0.
    EXPECT_EQ(In(s.at(Queue)), 0);
    EXPECT_EQ(In(s.at(Status)), 0);
    EXPECT_EQ(In(s.at(Data)), 0);
    Out(s.at(Status), 1);
    EXPECT_EQ(In(s.at(Queue)), 0) << "the data enable is needed too";
    Out(s.at(Data), 1);
    EXPECT_EQ(In(s.at(Queue)), 3);
    // Clearing only the status enable zeroes status reads, but the data port still gives the
    // file's first byte.
    Out(s.at(Status), 0);
    EXPECT_EQ(In(s.at(Status)), 0);
    EXPECT_EQ(In(s.at(Data)), 0x40);

    // Outside the streams, 0x2194 keeps only the low four bits of 0xFF, and 0x2195 reads 0 after
    // 0x12 is written. 0x2196 and 0x2197 read 0x10 and 0x80.
    Out(0x2194, 0xFF);
    Out(0x2195, 0x12);
    EXPECT_EQ(In(0x2194), 0x0F);
    EXPECT_EQ(In(0x2195), 0x00);
    EXPECT_EQ(In(0x2196), 0x10);
    EXPECT_EQ(In(0x2197), 0x80);
    // 0x219A returns whatever is on the open bus.
    OpenBus = 0x5C;
    EXPECT_EQ(CrvReadBSXRegister(0x219A), 0x5C);
}

TEST_F(BSXReceiver, ChannelZeroCarriesTheLocalTime)
{
    CrvSetHostClock(FixedClock);
    std::memset(BSX.test2192, 0, sizeof BSX.test2192);  // bytes 18-22 are only ever set by snapshots
    std::time_t now = FixedClock();
    std::tm local{};
    // The expected time comes from localtime_r on the same fixed instant, so the test holds in any
    // time zone.
    localtime_r(&now, &local);
    int year = local.tm_year + 1900;
    // The 23-byte packet has 0x10 at byte 4 and 1 at bytes 5 and 6. Bytes 10-17 are seconds,
    // minutes, hours, weekday 1-7, day, month 1-12 and the year, low byte first.
    const uint8_t expected[23] = {0,
                                  0,
                                  0,
                                  0,
                                  0x10,
                                  1,
                                  1,
                                  0,
                                  0,
                                  0,
                                  uint8_t(local.tm_sec),
                                  uint8_t(local.tm_min),
                                  uint8_t(local.tm_hour),
                                  uint8_t(local.tm_wday + 1),
                                  uint8_t(local.tm_mday),
                                  uint8_t(local.tm_mon + 1),
                                  uint8_t(year),
                                  uint8_t(year >> 8),
                                  0,
                                  0,
                                  0,
                                  0,
                                  0};
    for (const Ports &s : kStreams) {
        Tune(s, 0x0000);
        EXPECT_EQ(In(s.at(Queue)), 1);
        EXPECT_EQ(In(s.at(Status)), 0x90);
        // Two rounds: after byte 22 the next read starts the same packet over.
        for (int round = 0; round < 2; round++)
            for (int i = 0; i < 23; i++)
                EXPECT_EQ(In(s.at(Data)), expected[i]) << "byte " << i << " round " << round;
        // One more read moves into the packet, so the rewind is visible. After the data-port
        // write, the next read gives byte 0 and leaves out_index at 1.
        In(s.at(Data));
        Out(s.at(Data), 1);
        EXPECT_EQ(In(s.at(Data)), 0) << "a data-port write on channel 0 rewinds the packet";
        EXPECT_EQ(BSX.out_index, 1);
    }
}

TEST_F(BSXReceiver, MissingBroadcastIsReportedOnceAndGivesNothing)
{
    const Ports &s = kStreams[0];
    Tune(s, 0x0777);
    for (int i = 0; i < 10; i++) {
        // Ten rounds of reads all give zeros, and only one warning is expected from them.
        EXPECT_EQ(In(s.at(Queue)), 0);
        EXPECT_EQ(In(s.at(Status)), 0);
        EXPECT_EQ(In(s.at(Data)), 0);
    }
    ASSERT_EQ(Warnings(), 1);
    const std::string &text = host.messages().back().text;
    // The warning names the channel in four hex digits and the file that was looked for.
    EXPECT_NE(text.find("channel 0777"), std::string::npos) << text;
    EXPECT_NE(text.find("BSX0777-0.bin: not found"), std::string::npos) << text;

    Tune(kStreams[1], 0x0777);
    In(kStreams[1].at(Queue));
    EXPECT_EQ(Warnings(), 1) << "the channel was reported already";

    // A folder where the file should be is no broadcast either.
    std::filesystem::create_directory(host.tempDir() / "BSX0100-0.bin");
    // A directory named like the file gives a second warning, this one saying "not a file".
    Tune(s, 0x0100);
    EXPECT_EQ(In(s.at(Queue)), 0);
    EXPECT_EQ(Warnings(), 2);
    EXPECT_NE(host.messages().back().text.find("not a file"), std::string::npos);

    // The file arrives later: the next queue read finds it.
    Put("BSX0777-0.bin", Numbered(30, 1));
    // Thirty bytes is ceil(30 / 22) = 2 packets.
    Tune(s, 0x0777);
    EXPECT_EQ(In(s.at(Queue)), 2);
}

TEST_F(BSXReceiver, ResetDuringABroadcastStartsTheChannelOver)
{
    Put("BSX0123-0.bin", Numbered(45, 0x40));
    const Ports &s = kStreams[0];
    Tune(s, 0x0123);
    EXPECT_EQ(In(s.at(Queue)), 3);
    EXPECT_EQ(In(s.at(Status)), 0x10);
    EXPECT_EQ(In(s.at(Data)), 0x40);

    // One packet and one byte have been consumed when the soft reset happens. Retuning afterwards
    // opens the file from its first packet and byte.
    CrvSoftReset();
    EXPECT_EQ(In(s.at(Low)), 0x00) << "the reset clears the receiver registers";
    Tune(s, 0x0123);
    EXPECT_EQ(In(s.at(Queue)), 3) << "the file opens again with its packets";
    EXPECT_EQ(In(s.at(Status)), 0x10);
    EXPECT_EQ(In(s.at(Data)), 0x40);
}

}  // namespace
