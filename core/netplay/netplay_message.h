// The netplay wire format: a 7-byte header (magic, sequence number, opcode
// byte, a big-endian word that is the length or a data value), then the
// payload. Everything here is pure byte work, shared by server and client.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t kNetplayServerMagic = 0x53;  // 'S'
constexpr uint8_t kNetplayClientMagic = 0x43;  // 'C'
constexpr uint32_t kNetplayHeaderSize = 7;
constexpr uint8_t kNetplayProtocolVersion = 10;
// The JOYPAD count field has two bits: a game holds at most four players.
constexpr int kNetplayMaxPlayers = 4;
constexpr int kNetplayJoypads = 8;

enum NetplayClientOpcode : uint8_t {
    ClientHello = 0,
    ClientJoypad = 1,
    ClientPause = 3,
    ClientReady = 8,
    ClientROMLoadDone = 9,
    ClientROMImageReceived = 10,
    ClientROMImageWanted = 11,
};

enum NetplayServerOpcode : uint8_t {
    ServerWelcome = 0,
    ServerJoypad = 1,
    ServerReset = 2,
    ServerPause = 3,
    ServerROMLoadRequest = 4,
    ServerROMImage = 5,
    ServerFreezeFile = 6,
    ServerSRAM = 7,
    ServerSwapJoypads = 12,
};

// Opcode-byte flags.
constexpr uint8_t kNetplayClientPausedBit = 0x80;
constexpr uint8_t kNetplayWelcomeROMFollows = 0x80;
constexpr uint8_t kNetplayServerHeldBit = 0x20;

// Bounds a receiver holds a peer to.
constexpr uint32_t kNetplayHelloMinLength = 12;
constexpr uint32_t kNetplayHelloMaxLength = 65536;
constexpr uint32_t kNetplayWelcomeMinLength = 14;
constexpr uint32_t kNetplayWelcomeMaxLength = 256;
constexpr uint32_t kNetplayROMNameMaxPayload = 4096;
constexpr uint32_t kNetplayROMImageMaxSize = 0xC00000;
// The smallest cartridge: one 32 KB LoROM bank, which holds the header.
constexpr uint32_t kNetplayROMImageMinSize = 0x8000;
constexpr uint32_t kNetplayROMFileNameMax = 260;
constexpr uint32_t kNetplaySRAMMaxSize = 0x70000;
constexpr uint32_t kNetplayFreezeMaxPayload = 64u << 20;

struct NetplayMessageHeader {
    uint8_t magic;
    uint8_t sequence;
    uint8_t opcodeByte;
    uint32_t word;
};

inline void CrvNetplayStoreBE32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

NetplayMessageHeader CrvNetplayParseHeader(const uint8_t *bytes);

// Payload bytes that follow a header; false for a length word below the
// header size. Client opcodes are the low 6 bits, server opcodes the low 5.
bool CrvNetplayClientPayloadLength(const NetplayMessageHeader &header, uint32_t &length);
bool CrvNetplayServerPayloadLength(const NetplayMessageHeader &header, uint32_t &length);
inline uint8_t CrvNetplayClientOpcode(uint8_t opcodeByte) { return opcodeByte & 0x3F; }
inline uint8_t CrvNetplayServerOpcode(uint8_t opcodeByte) { return opcodeByte & 0x1F; }
// Joypads a server JOYPAD carries: the opcode byte's bits 6-7, plus one.
inline int CrvNetplayJoypadCount(uint8_t opcodeByte) { return (opcodeByte >> 6) + 1; }

// True when `received` is the number expected; either way the expected
// number becomes received + 1, so a gap is reported once and forgotten.
bool CrvNetplayCheckSequence(uint8_t &expected, uint8_t received);

// Messages, with the sequence byte 0 (the sender fills it in when sending).
std::vector<uint8_t> CrvNetplayShortMessage(uint8_t magic, uint8_t opcodeByte);
std::vector<uint8_t> CrvNetplayHello(uint32_t frameTime, const char *romName);
std::vector<uint8_t> CrvNetplayClientJoypad(uint32_t word);
std::vector<uint8_t> CrvNetplayWelcome(bool romFollows, uint8_t player, uint32_t frame, const char *romName);
// Joypads of slots 0 to highestSlot (at most 3: see kNetplayMaxPlayers).
std::vector<uint8_t> CrvNetplayServerJoypad(int highestSlot, bool hold, uint32_t frame, const uint32_t *joypads);
std::vector<uint8_t> CrvNetplayReset(uint32_t frame);
std::vector<uint8_t> CrvNetplayServerPauseMessage(bool paused);
std::vector<uint8_t> CrvNetplayROMLoadRequest(const char *romName);
std::vector<uint8_t> CrvNetplayROMImage(bool hiROM, const uint8_t *rom, uint32_t size, const char *fileName);
std::vector<uint8_t> CrvNetplayFreezeFile(uint32_t frame, const uint8_t *data, size_t size);
std::vector<uint8_t> CrvNetplaySRAM(const uint8_t *data, uint32_t size);

// The text of a name field: the bytes before the first 0; false when the
// field has no terminating 0 at all.
bool CrvNetplayNameField(const uint8_t *field, size_t size, std::string &name);
// A ROM file name a server sent, reduced to a plain base name (no folders,
// not "." or ".."); false when nothing usable is left.
bool CrvNetplaySafeFileName(const std::string &name, std::string &safe);
