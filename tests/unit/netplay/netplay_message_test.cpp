// The netplay wire format byte by byte, the payload-length rules each side
// holds the other to, sequence numbers and the server's file names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netplay/netplay_internal.h"
#include "netplay/netplay_message.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Pairs one builder's output with the bytes it must produce; the name tags a failed comparison.
struct WireCase {
    const char *name;
    Bytes built;
    Bytes expected;
};

// Every message opens with seven header bytes: the magic (0x43 from a client, 0x53 from the
// server), a sequence byte left at 0 by the builders, the opcode byte and a big-endian word. Where
// a payload follows, the word is the whole length: HELLO's 15 is 7 header bytes plus 4 for 16639
// (0x000040FF) and 4 for "abc" with its terminator.
TEST(NetplayMessage, MessagesAreLaidOutByteForByte)
{
    // The two pads show the server joypad's count in the opcode's top two bits: one pad gives
    // 0x01, two give 0x41, and the hold flag adds 0x20.
    const uint32_t pads[2] = {0x80000010, 0x80000000};
    const uint8_t rom[3] = {0xAA, 0xBB, 0xCC};
    const uint8_t state[2] = {0x1F, 0x8B};
    const uint8_t sram[2] = {0x12, 0x34};
    const WireCase cases[] = {
        {"hello",
         CrvNetplayHello(16639, "abc"),
         {0x43, 0, 0x00, 0, 0, 0, 0x0F, 0x00, 0x00, 0x40, 0xFF, 0x61, 0x62, 0x63, 0x00}},
        {"server joypad, two pads",
         CrvNetplayServerJoypad(1, false, 5, pads),
         {0x53, 0, 0x41, 0, 0, 0, 5, 0x80, 0, 0, 0x10, 0x80, 0, 0, 0}},
        {"server joypad, held, one pad",
         CrvNetplayServerJoypad(0, true, 0x01020304, pads),
         {0x53, 0, 0x21, 1, 2, 3, 4, 0x80, 0, 0, 0x10}},
        {"client pause",
         CrvNetplayShortMessage(kNetplayClientMagic, ClientPause | kNetplayClientPausedBit),
         {0x43, 0, 0x83, 0, 0, 0, 7}},
        {"client resume", CrvNetplayShortMessage(kNetplayClientMagic, ClientPause), {0x43, 0, 0x03, 0, 0, 0, 7}},
        {"client ready", CrvNetplayShortMessage(kNetplayClientMagic, ClientReady), {0x43, 0, 0x08, 0, 0, 0, 7}},
        {"client joypad", CrvNetplayClientJoypad(0x80001234), {0x43, 0, 0x01, 0x80, 0, 0x12, 0x34}},
        {"welcome",
         CrvNetplayWelcome(false, 2, 0, "x"),
         {0x53, 0, 0x00, 0, 0, 0, 0x0F, 0x0A, 0x02, 0, 0, 0, 0, 0x78, 0x00}},
        {"welcome, ROM follows",
         CrvNetplayWelcome(true, 1, 0x10, ""),
         {0x53, 0, 0x80, 0, 0, 0, 0x0E, 0x0A, 0x01, 0, 0, 0, 0x10, 0x00}},
        {"reset", CrvNetplayReset(300), {0x53, 0, 0x02, 0, 0, 0x01, 0x2C}},
        {"server pause", CrvNetplayServerPauseMessage(true), {0x53, 0, 0x23, 0, 0, 0, 7}},
        {"swap joypads", CrvNetplayShortMessage(kNetplayServerMagic, ServerSwapJoypads), {0x53, 0, 0x0C, 0, 0, 0, 7}},
        {"ROM load request", CrvNetplayROMLoadRequest("ab"), {0x53, 0, 0x04, 0, 0, 0, 10, 0x61, 0x62, 0}},
        {"ROM image",
         CrvNetplayROMImage(true, rom, 3, "g"),
         {0x53, 0, 0x05, 0, 0, 0, 17, 0x01, 0, 0, 0, 3, 0xAA, 0xBB, 0xCC, 0x67, 0}},
        {"freeze file", CrvNetplayFreezeFile(9, state, 2), {0x53, 0, 0x06, 0, 0, 0, 13, 0, 0, 0, 9, 0x1F, 0x8B}},
        {"SRAM", CrvNetplaySRAM(sram, 2), {0x53, 0, 0x07, 0, 0, 0, 9, 0x12, 0x34}},
    };
    // Whole vectors are compared, so a stray or missing trailing byte fails as surely as a wrong
    // one.
    for (const WireCase &c : cases)
        EXPECT_EQ(c.built, c.expected) << c.name;
}

// Bytes 3 to 6 read most significant first, so 12 34 56 78 gives 0x12345678.
TEST(NetplayMessage, HeaderWordIsBigEndian)
{
    const uint8_t bytes[7] = {0x53, 0x99, 0x41, 0x12, 0x34, 0x56, 0x78};
    NetplayMessageHeader h = CrvNetplayParseHeader(bytes);
    EXPECT_EQ(h.magic, 0x53);
    EXPECT_EQ(h.sequence, 0x99);
    EXPECT_EQ(h.opcodeByte, 0x41);
    EXPECT_EQ(h.word, 0x12345678u);
}

// ok says whether the header is accepted; payload is the length expected only when it is.
struct LengthCase {
    bool fromServer;
    uint8_t opcodeByte;
    uint32_t word;
    bool ok;
    uint32_t payload;
};

// A length word shorter than the 7-byte header is refused, as HELLO with 6, SRAM with 6 and a ROM
// image with 0 show; otherwise the payload is the word minus 7, so freeze file 1000 gives 993. A
// server joypad carries 4 bytes per pad whatever its word holds.
TEST(NetplayMessage, PayloadLengthFollowsTheOpcode)
{
    const LengthCase cases[] = {
        // Client to server: only HELLO carries a length.
        {false, 0x00, 15, true, 8},
        {false, 0x00, 6, false, 0},
        {false, 0x01, 0x80001234, true, 0},  // joypad: the word is data
        {false, 0x83, 7, true, 0},
        {false, 0x48, 99, true, 0},  // READY with flag bits: opcode is the low 6 bits
        {false, 0x3F, 1000, true, 0},
        // Server to client.
        {true, 0x01, 5, true, 4},
        {true, 0x41, 5, true, 8},
        {true, 0xC1, 0xFFFFFFFF, true, 16},  // four pads; the word is the frame
        {true, 0x21, 0, true, 4},            // bit 5 is the hold flag
        {true, 0x02, 123, true, 0},          // RESET: the word is the frame
        {true, 0x23, 0, true, 0},
        {true, 0x0C, 7, true, 0},
        {true, 0x07, 7, true, 0},
        {true, 0x07, 6, false, 0},
        {true, 0x06, 1000, true, 993},
        {true, 0x80, 15, true, 8},  // WELCOME with its flag
        {true, 0x05, 0, false, 0},
    };
    for (const LengthCase &c : cases) {
        // The magic follows the direction so each parser sees a well-formed header; the sequence
        // plays no part in the length.
        NetplayMessageHeader h = {c.fromServer ? kNetplayServerMagic : kNetplayClientMagic, 0, c.opcodeByte, c.word};
        // A sentinel value, so a parser that reports success without writing the length fails the
        // comparison.
        uint32_t payload = 12345;
        bool ok = c.fromServer ? CrvNetplayServerPayloadLength(h, payload) : CrvNetplayClientPayloadLength(h, payload);
        EXPECT_EQ(ok, c.ok) << int(c.opcodeByte) << " " << c.word;
        if (ok) {
            EXPECT_EQ(payload, c.payload) << int(c.opcodeByte) << " " << c.word;
        }
    }
}

// The expected counter wraps from 255 to 0. A mismatch is reported once, and the counter moves on
// past the number received, so with 2 expected and 7 received it becomes 8 and the next message,
// 8, is accepted.
TEST(NetplayMessage, SequenceWrapsAndAGapIsForgotten)
{
    uint8_t expected = 255;
    EXPECT_TRUE(CrvNetplayCheckSequence(expected, 255));
    EXPECT_TRUE(CrvNetplayCheckSequence(expected, 0));
    EXPECT_TRUE(CrvNetplayCheckSequence(expected, 1));
    EXPECT_EQ(expected, 2);
    EXPECT_FALSE(CrvNetplayCheckSequence(expected, 7));
    EXPECT_EQ(expected, 8);
    EXPECT_TRUE(CrvNetplayCheckSequence(expected, 8));
}

// Only the text after the last '/' or '\\' is kept, and a base of "", "." or ".." is refused. The
// embedded NUL counts as an ordinary byte, so the base of "ok.sfc\0/../x" is "x".
TEST(NetplayMessage, ServerFileNamesKeepOnlyABaseName)
{
    const struct {
        std::string in;
        bool ok;
        const char *out;
    } cases[] = {
        {"game.sfc", true, "game.sfc"},
        {"../../.config/autostart/x.sfc", true, "x.sfc"},
        {"/etc/passwd", true, "passwd"},
        {"C:\\games\\mario.smc", true, "mario.smc"},
        {"a..b.sfc", true, "a..b.sfc"},
        {"..", false, ""},
        {"dir/..", false, ""},
        {".", false, ""},
        {"folder/", false, ""},
        {"", false, ""},
        {std::string("ok.sfc\0/../x", 12), true, "x"},
    };
    for (const auto &c : cases) {
        std::string safe;
        EXPECT_EQ(CrvNetplaySafeFileName(c.in, safe), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(safe, c.out) << c.in;
        }
        // Checked for refused names too: whatever the call leaves in safe never holds a separator
        // or a NUL.
        EXPECT_EQ(safe.find_first_of(std::string("/\\\0", 3)), std::string::npos) << c.in;
    }
}

// Accepted only when a terminator lies within the given size; the name is the text before it, and
// bytes after it are ignored.
TEST(NetplayMessage, NameFieldsNeedTheirTerminator)
{
    std::string name;
    const uint8_t good[] = {'a', 'b', 0, 'z'};
    EXPECT_TRUE(CrvNetplayNameField(good, sizeof good, name));
    EXPECT_EQ(name, "ab");
    const uint8_t open[] = {'a', 'b', 'c'};
    EXPECT_FALSE(CrvNetplayNameField(open, sizeof open, name));
    EXPECT_FALSE(CrvNetplayNameField(open, 0, name));
}

// Ticks and frame times are in microseconds: 16639 is one frame time, and 100000 is 100 ms.
TEST(NetplayMessage, TickSkipsAheadAfterAStall)
{
    const uint32_t frame = 16639;
    const uint64_t tick = 1000000;
    // On time, or a little late: one frame time on, so the pace holds.
    EXPECT_EQ(CrvNetplayNextTick(tick, tick + 10, frame), tick + frame);
    // Five whole frame times late still steps by one frame, so a short delay is paid back by the
    // later ticks.
    EXPECT_EQ(CrvNetplayNextTick(tick, tick + 5 * frame, frame), tick + frame);
    // Stalled for 100 ms (six frame times): the tick restarts at now
    // instead of six broadcasts in a burst.
    EXPECT_EQ(CrvNetplayNextTick(tick, tick + 100000, frame), tick + 100000);
}

}  // namespace
