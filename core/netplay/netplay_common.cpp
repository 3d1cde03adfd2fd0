// What netplay's server and client share: the host hooks, the error and
// warning texts, the clock, sending a message, and save states as bytes.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <zlib.h>

#include "bridge/hooks.h"
#include "netplay/netplay_internal.h"
#include "services/snapshot.h"
#include "services/snapshot_files.h"

// Gives netplay's server and client one place for the host hooks, the shared error and warning
// texts, the clock, message sending and save states. Each hook wrapper has a fallback when the
// host left the hook null: work runs at once on the caller's thread, a ROM load fails and polling
// does nothing. Both texts are 200-byte buffers behind one mutex. Setting a text truncates it,
// reading copies the whole buffer, and taking the warning empties it. Save states go out as gzip,
// and come back in either gzip or raw form.
CrvNetplayHookTable CrvNetplayHooks = {};

namespace {

// One lock for both texts, so clearing them together or taking the warning happens in a single
// step.
std::mutex textLock;
char errorText[200];
char warningText[200];

void SetText(char *target, const char *text)
{
    std::lock_guard<std::mutex> guard(textLock);
    // Truncates to 199 characters plus the terminating 0; a null text stores an empty string.
    std::snprintf(target, 200, "%s", text ? text : "");
}

void GetText(const char *source, char out[200])
{
    std::lock_guard<std::mutex> guard(textLock);
    // Copies all 200 bytes, including any left after the terminator, so `out` must hold 200.
    std::memcpy(out, source, 200);
}

// A decompressed snapshot is never larger than this.
constexpr size_t kLargestSnapshot = 256u << 20;

}  // namespace

void CrvNetplayRunOnCoreThread(void (*work)(void *data), void *data)
{
    // Without the hook, `work` runs on the calling thread before this returns.
    if (CrvNetplayHooks.runOnCoreThread)
        CrvNetplayHooks.runOnCoreThread(work, data);
    else
        work(data);
}

// A missing hook counts as a failed load.
bool CrvNetplayLoadROM(const char *name) { return CrvNetplayHooks.loadROM && CrvNetplayHooks.loadROM(name); }

void CrvNetplayPollInput()
{
    if (CrvNetplayHooks.pollInput)
        CrvNetplayHooks.pollInput();
}

void CrvNetplaySetErrorMessage(const char *text) { SetText(errorText, text); }
void CrvNetplaySetWarningMessage(const char *text) { SetText(warningText, text); }
void CrvNetplayGetErrorMessage(char out[200]) { GetText(errorText, out); }
void CrvNetplayGetWarningMessage(char out[200]) { GetText(warningText, out); }

// Copies and clears under one hold of the lock, so a warning set by another thread lands either in
// `out` or after the clear, never in between; returns whether any text was taken.
bool CrvNetplayTakeWarningMessage(char out[200])
{
    std::lock_guard<std::mutex> guard(textLock);
    std::memcpy(out, warningText, 200);
    warningText[0] = 0;
    return out[0] != 0;
}

void CrvNetplayClearMessages()
{
    std::lock_guard<std::mutex> guard(textLock);
    errorText[0] = 0;
    warningText[0] = 0;
}

void CrvNetplaySetErrorFormatted(const char *format, ...)
{
    // Formatted outside the lock into a local buffer, then copied in under it by SetText.
    char text[200];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    SetText(errorText, text);
}

void CrvNetplaySetWarningFormatted(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::lock_guard<std::mutex> guard(textLock);
    // Formats straight into the shared buffer while the lock is held, so a reader never sees it
    // half written.
    std::vsnprintf(warningText, sizeof warningText, format, args);
    va_end(args);
}

uint64_t CrvNetplayMonotonicMicroseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds scaled to microseconds plus nanoseconds divided down: 2 s and 500,000,000 ns give
    // 2,500,000.
    return static_cast<uint64_t>(now.tv_sec) * 1000000u + static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

// Defaults to the monotonic clock; swapping `now` changes every reader of CrvNetplayNow.
CrvNetplayClockTable CrvNetplayClock = {&CrvNetplayMonotonicMicroseconds};

uint64_t CrvNetplayNow() { return CrvNetplayClock.now(); }

// Keeps only the low 32 bits, which wrap every 2^32 µs, about 71.6 minutes.
uint32_t CrvNetplayMicroseconds() { return static_cast<uint32_t>(CrvNetplayNow()); }

bool CrvNetplayDeadlinePassed(uint64_t since, int ms, uint64_t now)
{
    // A start stamped after `now` (a clock read just before) has not waited.
    return now > since && now - since >= static_cast<uint64_t>(ms) * 1000u;
}

// POSIX sockets need no start-up.
bool CrvNetplayStartSockets() { return true; }

bool CrvNetplaySendMessage(NetplayConnection &connection, std::vector<uint8_t> &message, int stallMs)
{
    std::lock_guard<std::mutex> guard(connection.sendLock);
    int fd = connection.fd.load();
    if (fd < 0)
        return false;
    // Byte 1 of the caller's vector is overwritten, and the counter moves on only when the socket
    // is open. Stamping and writing under one lock keeps the numbers in send order.
    message[1] = connection.sendSequence++;
    return CrvNetSendAll(fd, message.data(), message.size(), stallMs);
}

bool CrvNetplayMakeFreezeData(std::vector<uint8_t> &out)
{
    // A measured size of 0 fails before anything is written.
    std::vector<uint8_t> raw(CrvMeasureStateSize());
    if (raw.empty() || !CrvWriteStateToBuffer(raw.data(), raw.size()))
        return false;
    z_stream z = {};
    // Window bits 15 + 16: a gzip member, as a snapshot file is written.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // deflateBound plus 32 spare bytes lets the single Z_FINISH call below finish the stream;
    // `out` is then cut to what was written.
    out.resize(deflateBound(&z, raw.size()) + 32);
    z.next_in = raw.data();
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int result = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // Only Z_STREAM_END means all input went through; any other result returns false with `out`
    // partly filled.
    return result == Z_STREAM_END;
}

bool CrvNetplayLoadFreezeData(const uint8_t *data, size_t size)
{
    std::vector<uint8_t> plain;
    // Input opening with the gzip magic bytes is inflated first; anything else is handed to the
    // loader as it is.
    if (size >= 2 && data[0] == 0x1F && data[1] == 0x8B) {
        z_stream z = {};
        if (inflateInit2(&z, 15 + 16) != Z_OK)
            return false;
        z.next_in = const_cast<uint8_t *>(data);
        z.avail_in = static_cast<uInt>(size);
        int result = Z_OK;
        uint8_t chunk[65536];
        while (result == Z_OK) {
            z.next_out = chunk;
            z.avail_out = sizeof chunk;
            result = inflate(&z, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END)
                break;
            size_t got = sizeof chunk - z.avail_out;
            // Stops with Z_MEM_ERROR once the output would pass kLargestSnapshot (256 MiB), so the
            // call fails.
            if (plain.size() + got > kLargestSnapshot) {
                result = Z_MEM_ERROR;
                break;
            }
            plain.insert(plain.end(), chunk, chunk + got);
            // A pass that produced nothing with no input left means a truncated stream;
            // Z_BUF_ERROR ends the loop and the load fails.
            if (got == 0 && z.avail_in == 0 && result == Z_OK)
                result = Z_BUF_ERROR;
        }
        inflateEnd(&z);
        if (result != Z_STREAM_END)
            return false;
        data = plain.data();
        size = plain.size();
    }
    int code = CrvReadStateFromBuffer(data, size);
    // A return of 1 is success; any other code is reported under the "netplay" label and nothing
    // is loaded.
    if (code != 1) {
        CrvReportStateError(code, "netplay");
        return false;
    }
    return true;
}
