// Building and reading netplay messages.
#include "netplay/netplay_message.h"

#include <cstring>

#include "memory/byte_order.h"

namespace {

// Builds each netplay message as a byte vector. The 7-byte header holds the magic, a 0 sequence
// byte that the sender stamps, the opcode byte and a big-endian word, followed by a payload
// written at fixed offsets. Message puts any value in the word. SizedMessage puts the total length
// there, which is how a receiver sizes HELLO and most server payloads. JOYPAD and RESET carry a
// frame number in the word instead. The reading side parses headers, derives payload lengths from
// the opcode and word, tracks sequence numbers and pulls 0-terminated names from payloads.
std::vector<uint8_t> Message(uint8_t magic, uint8_t opcodeByte, uint32_t word, size_t payload)
{
    std::vector<uint8_t> bytes(kNetplayHeaderSize + payload);
    bytes[0] = magic;
    bytes[1] = 0;
    bytes[2] = opcodeByte;
    CrvNetplayStoreBE32(&bytes[3], word);
    return bytes;
}

// A message whose word is its own total length.
std::vector<uint8_t> SizedMessage(uint8_t magic, uint8_t opcodeByte, size_t payload)
{
    // The length counts the 7 header bytes, so a message with no payload says 7.
    return Message(magic, opcodeByte, static_cast<uint32_t>(kNetplayHeaderSize + payload), payload);
}

// A null name counts as empty and goes out as a lone 0 byte.
size_t NameLength(const char *name) { return name ? std::strlen(name) : 0; }

void PutName(uint8_t *out, const char *name, size_t length)
{
    if (length)
        std::memcpy(out, name, length);
    // The terminating 0 is always written at out[length], which is why every caller reserves n + 1
    // bytes.
    out[length] = 0;
}

}  // namespace

NetplayMessageHeader CrvNetplayParseHeader(const uint8_t *bytes)
{
    // Bytes 3 to 6 form the word, read big-endian; nothing is checked here.
    return {bytes[0], bytes[1], bytes[2], CrvLoadBE32(bytes + 3)};
}

bool CrvNetplayClientPayloadLength(const NetplayMessageHeader &header, uint32_t &length)
{
    length = 0;
    // Only a client HELLO has a payload; every other client message is the header alone, its word
    // carrying data such as a joypad.
    if (CrvNetplayClientOpcode(header.opcodeByte) != ClientHello)
        return true;
    // A word below 7 would make the subtraction wrap, so the header is refused.
    if (header.word < kNetplayHeaderSize)
        return false;
    length = header.word - kNetplayHeaderSize;
    return true;
}

bool CrvNetplayServerPayloadLength(const NetplayMessageHeader &header, uint32_t &length)
{
    length = 0;
    switch (CrvNetplayServerOpcode(header.opcodeByte)) {
    // JOYPAD's word is the frame, so its length comes from the opcode byte: bits 6-7 equal to 3
    // mean four joypads, 16 bytes.
    case ServerJoypad: length = 4u * static_cast<uint32_t>(CrvNetplayJoypadCount(header.opcodeByte)); return true;
    // These three have no payload whatever their word holds.
    case ServerReset:
    case ServerPause:
    case ServerSwapJoypads: return true;
    default:
        if (header.word < kNetplayHeaderSize)
            return false;
        length = header.word - kNetplayHeaderSize;
        return true;
    }
}

bool CrvNetplayCheckSequence(uint8_t &expected, uint8_t received)
{
    bool inOrder = received == expected;
    // The expected number follows whatever arrived, wrapping 255 to 0: expecting 5 and receiving 7
    // returns false and then expects 8.
    expected = static_cast<uint8_t>(received + 1);
    return inOrder;
}

std::vector<uint8_t> CrvNetplayShortMessage(uint8_t magic, uint8_t opcodeByte)
{
    return SizedMessage(magic, opcodeByte, 0);
}

std::vector<uint8_t> CrvNetplayHello(uint32_t frameTime, const char *romName)
{
    size_t n = NameLength(romName);
    // Payload is the frame time, the name and its 0; an empty name gives 4 + 0 + 1 = 5 bytes and a
    // word of 12, kNetplayHelloMinLength.
    std::vector<uint8_t> bytes = SizedMessage(kNetplayClientMagic, ClientHello, 4 + n + 1);
    CrvNetplayStoreBE32(&bytes[7], frameTime);
    PutName(&bytes[11], romName, n);
    return bytes;
}

std::vector<uint8_t> CrvNetplayClientJoypad(uint32_t word)
{
    // The joypad bits travel in the header word; there is no payload.
    return Message(kNetplayClientMagic, ClientJoypad, word, 0);
}

std::vector<uint8_t> CrvNetplayWelcome(bool romFollows, uint8_t player, uint32_t frame, const char *romName)
{
    size_t n = NameLength(romName);
    uint8_t opcodeByte = ServerWelcome | (romFollows ? kNetplayWelcomeROMFollows : 0);
    // Version at byte 7, player at 8, frame at 9-12, name from 13; an empty name makes the word
    // 14, kNetplayWelcomeMinLength.
    std::vector<uint8_t> bytes = SizedMessage(kNetplayServerMagic, opcodeByte, 2 + 4 + n + 1);
    bytes[7] = kNetplayProtocolVersion;
    bytes[8] = player;
    CrvNetplayStoreBE32(&bytes[9], frame);
    PutName(&bytes[13], romName, n);
    return bytes;
}

std::vector<uint8_t> CrvNetplayServerJoypad(int highestSlot, bool hold, uint32_t frame, const uint32_t *joypads)
{
    int count = highestSlot + 1;
    // Example: highestSlot 3 with hold gives 0xC0 | 0x20 | 1 = 0xE1, and a count of 4 makes a
    // 16-byte payload.
    uint8_t opcodeByte = static_cast<uint8_t>((highestSlot << 6) | (hold ? kNetplayServerHeldBit : 0) | ServerJoypad);
    std::vector<uint8_t> bytes = Message(kNetplayServerMagic, opcodeByte, frame, 4u * static_cast<size_t>(count));
    for (int i = 0; i < count; i++)
        CrvNetplayStoreBE32(&bytes[7 + 4 * i], joypads[i]);
    return bytes;
}

// RESET carries the frame in its word and has no payload.
std::vector<uint8_t> CrvNetplayReset(uint32_t frame) { return Message(kNetplayServerMagic, ServerReset, frame, 0); }

std::vector<uint8_t> CrvNetplayServerPauseMessage(bool paused)
{
    // Paused sets the 0x20 bit of the opcode byte; the word is the length, 7.
    return SizedMessage(kNetplayServerMagic, ServerPause | (paused ? kNetplayServerHeldBit : 0), 0);
}

std::vector<uint8_t> CrvNetplayROMLoadRequest(const char *romName)
{
    size_t n = NameLength(romName);
    std::vector<uint8_t> bytes = SizedMessage(kNetplayServerMagic, ServerROMLoadRequest, n + 1);
    PutName(&bytes[7], romName, n);
    return bytes;
}

std::vector<uint8_t> CrvNetplayROMImage(bool hiROM, const uint8_t *rom, uint32_t size, const char *fileName)
{
    size_t n = NameLength(fileName);
    // Layout: hiROM flag at 7, image size at 8-11, image from 12, then the file name at 12 + size.
    std::vector<uint8_t> bytes = SizedMessage(kNetplayServerMagic, ServerROMImage, 1 + 4 + size + n + 1);
    bytes[7] = hiROM ? 1 : 0;
    CrvNetplayStoreBE32(&bytes[8], size);
    if (size)
        std::memcpy(&bytes[12], rom, size);
    PutName(&bytes[12 + size], fileName, n);
    return bytes;
}

std::vector<uint8_t> CrvNetplayFreezeFile(uint32_t frame, const uint8_t *data, size_t size)
{
    // Frame at bytes 7-10, save state from 11.
    std::vector<uint8_t> bytes = SizedMessage(kNetplayServerMagic, ServerFreezeFile, 4 + size);
    CrvNetplayStoreBE32(&bytes[7], frame);
    if (size)
        std::memcpy(&bytes[11], data, size);
    return bytes;
}

std::vector<uint8_t> CrvNetplaySRAM(const uint8_t *data, uint32_t size)
{
    // The save RAM fills the payload from byte 7; its size is known only from the word, total
    // length minus 7.
    std::vector<uint8_t> bytes = SizedMessage(kNetplayServerMagic, ServerSRAM, size);
    if (size)
        std::memcpy(&bytes[7], data, size);
    return bytes;
}

bool CrvNetplayNameField(const uint8_t *field, size_t size, std::string &name)
{
    // A size of 0 fails just like a field with no 0 byte.
    const void *end = size ? std::memchr(field, 0, size) : nullptr;
    if (!end)
        return false;
    // The name stops at the first 0; bytes after it are ignored.
    name.assign(reinterpret_cast<const char *>(field), static_cast<const uint8_t *>(end) - field);
    return true;
}

bool CrvNetplaySafeFileName(const std::string &name, std::string &safe)
{
    // Keeps what follows the last slash or backslash: "roms\game.smc" becomes "game.smc".
    size_t cut = name.find_last_of("/\\");
    safe = cut == std::string::npos ? name : name.substr(cut + 1);
    if (safe.find('\0') != std::string::npos)
        safe.erase(safe.find('\0'));
    // A name ending in a separator, or reduced to "." or "..", is refused: "dir/.." leaves ".."
    // and returns false.
    return !safe.empty() && safe != "." && safe != "..";
}
