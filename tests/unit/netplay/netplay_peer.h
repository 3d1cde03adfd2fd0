// Loopback peers written with plain sockets, so the tests speak the wire
// format themselves: a scripted server for the client's tests and scripted
// clients for the server's. Every wait is bounded.
#pragma once
#include <arpa/inet.h>
#include <chrono>
#include <functional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "netplay/netplay_internal.h"
#include "netplay/netplay_message.h"

namespace netplay_test {

using Bytes = std::vector<uint8_t>;

// Polls `done` every millisecond for at most `ms`.
inline bool WaitUntil(const std::function<bool()> &done, int ms = 2000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The netplay clock for tests: the monotonic clock plus what a test has
// moved it on, so a deadline passes without the test waiting for it.
inline std::atomic<uint64_t> g_clockAhead{0};
inline uint64_t AheadClock() { return CrvNetplayMonotonicMicroseconds() + g_clockAhead.load(); }
inline void InstallAheadClock() { CrvNetplayClock.now = &AheadClock; }
inline void MoveClockOn(int ms) { g_clockAhead += static_cast<uint64_t>(ms) * 1000u; }

inline std::string ErrorText()
{
    char text[200];
    CrvNetplayGetErrorMessage(text);
    return text;
}

inline std::string WarningText()
{
    char text[200];
    CrvNetplayGetWarningMessage(text);
    return text;
}

struct Message {
    NetplayMessageHeader header = {};
    Bytes payload;
    size_t size() const { return kNetplayHeaderSize + payload.size(); }
};

class Peer {
public:
    Peer() = default;
    explicit Peer(int fd) : fd_(fd) {}
    Peer(Peer &&other) noexcept : fd_(other.fd_), sequence_(other.sequence_) { other.fd_ = -1; }
    Peer &operator=(Peer &&other) noexcept
    {
        std::swap(fd_, other.fd_);
        std::swap(sequence_, other.sequence_);
        return *this;
    }
    ~Peer() { close(); }

    bool connect(int port)
    {
        close();
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        return ::connect(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    bool isOpen() const { return fd_ >= 0; }

    // Sends with the next sequence number of ours (or the one given).
    bool send(Bytes message, int sequence = -1)
    {
        message[1] = static_cast<uint8_t>(sequence >= 0 ? sequence : sequence_++);
        return sendRaw(message);
    }
    bool sendRaw(const Bytes &bytes)
    {
        return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    bool read(void *data, size_t size, int ms = 2000)
    {
        uint8_t *p = static_cast<uint8_t *>(data);
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (size > 0) {
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            pollfd pfd = {fd_, POLLIN, 0};
            if (left <= 0 || poll(&pfd, 1, left) <= 0)
                return false;
            ssize_t n = ::read(fd_, p, size);
            if (n <= 0)
                return false;
            p += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

    // One message from a server (fromServer) or from a client.
    bool readMessage(Message &m, bool fromServer, int ms = 2000)
    {
        uint8_t bytes[kNetplayHeaderSize];
        if (!read(bytes, sizeof bytes, ms))
            return false;
        m.header = CrvNetplayParseHeader(bytes);
        uint32_t length = 0;
        bool ok = fromServer ? CrvNetplayServerPayloadLength(m.header, length)
                             : CrvNetplayClientPayloadLength(m.header, length);
        if (!ok)
            return false;
        m.payload.assign(length, 0);
        return length == 0 || read(m.payload.data(), length, ms);
    }

    // Reads messages until one with the opcode comes (others are passed over).
    bool readUntil(Message &m, bool fromServer, uint8_t opcode, int ms = 2000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            if (left <= 0 || !readMessage(m, fromServer, left))
                return false;
            uint8_t op =
                fromServer ? CrvNetplayServerOpcode(m.header.opcodeByte) : CrvNetplayClientOpcode(m.header.opcodeByte);
            if (op == opcode)
                return true;
        }
    }

    // True once the other side has closed the connection.
    bool closedByPeer(int ms = 2000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        uint8_t scratch[4096];
        for (;;) {
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
            pollfd pfd = {fd_, POLLIN, 0};
            if (left <= 0 || poll(&pfd, 1, left) <= 0)
                return false;
            ssize_t n = ::read(fd_, scratch, sizeof scratch);
            if (n <= 0)
                return true;
        }
    }

    int fd() const { return fd_; }

private:
    int fd_ = -1;
    uint8_t sequence_ = 0;
};

// A listening socket on 127.0.0.1 with a port the system chose.
class Listener {
public:
    Listener()
    {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        listen(fd_, 4);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int port() const { return port_; }
    Peer accept(int ms = 2000)
    {
        pollfd pfd = {fd_, POLLIN, 0};
        if (poll(&pfd, 1, ms) <= 0)
            return Peer();
        return Peer(::accept(fd_, nullptr, nullptr));
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// The port the netplay server listens on.
inline int ServerPort()
{
    sockaddr_in addr = {};
    socklen_t len = sizeof addr;
    getsockname(NetplayServer.listenFd, reinterpret_cast<sockaddr *>(&addr), &len);
    return ntohs(addr.sin_port);
}

}  // namespace netplay_test
