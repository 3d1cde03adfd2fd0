// POSIX sockets and the semaphore for netplay.
#include "netplay/netplay_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Reads the current flags and adds O_NONBLOCK to them so the flags already set are kept; returns
// false if either fcntl call fails.
bool SetNonBlocking(int fd)
{
    int flags = fcntl(fd, F_GETFL, 0);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Turns off the batching of small writes, so each small message goes out at once; a failure is
// ignored and the socket stays usable.
void SetNoDelay(int fd)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Waits for `events`; false on a time-out or an error.
bool WaitFor(int fd, short events, int stallMs)
{
    for (;;) {
        pollfd p = {fd, events, 0};
        // A negative stallMs becomes -1, which makes poll wait with no time limit.
        int n = poll(&p, 1, stallMs < 0 ? -1 : stallMs);
        if (n > 0)
            return true;
        // On EINTR the loop polls again with the full stallMs, so the total wait can be longer
        // than stallMs.
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// Only the first result is used; the port is set after the copy because getaddrinfo is called
// without a service name.
bool ResolveIPv4(const char *host, int port, sockaddr_in &out)
{
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return false;
    // The AF_INET hint means ai_addr holds a sockaddr_in, so copying exactly sizeof out bytes
    // fits.
    std::memcpy(&out, found->ai_addr, sizeof out);
    freeaddrinfo(found);
    out.sin_port = htons(static_cast<uint16_t>(port));
    return true;
}

}  // namespace

int CrvNetListen(const char *address, int port, int backlog, NetSocketStage *stage)
{
    sockaddr_in addr = {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    // A null or empty address keeps INADDR_ANY; any other address replaces addr entirely, and
    // ResolveIPv4 sets the port again.
    if (address && *address && !ResolveIPv4(address, port, addr)) {
        *stage = NetStageLookup;
        return -1;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *stage = NetStageCreate;
        return -1;
    }
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        *stage = NetStageBind;
        // errno is saved around close so the caller sees the error from bind and not from close.
        int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    // The listening socket is made non-blocking so that CrvNetAccept returns -1 at once when no
    // connection is pending.
    if (listen(fd, backlog) != 0 || !SetNonBlocking(fd)) {
        *stage = NetStageListen;
        ::close(fd);
        return -1;
    }
    *stage = NetStageNone;
    return fd;
}

int CrvNetAccept(int listenFd, char *peer, size_t peerSize)
{
    sockaddr_in addr = {};
    socklen_t len = sizeof addr;
    int fd;
    do
        fd = accept4(listenFd, reinterpret_cast<sockaddr *>(&addr), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    SetNoDelay(fd);
    // Lingering on with a 0-second time-out makes a later close reset the connection and discard
    // unsent data, instead of closing it gracefully.
    linger off = {1, 0};
    if (setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof off) != 0) {
        ::close(fd);
        return -2;
    }
    // Numeric only: a name look-up here would hold up every other player.
    if (peerSize) {
        // The peer string is empty unless the address is IPv4.
        peer[0] = 0;
        if (addr.sin_family == AF_INET)
            inet_ntop(AF_INET, &addr.sin_addr, peer, static_cast<socklen_t>(peerSize));
    }
    return fd;
}

int CrvNetConnect(const char *host, int port, NetSocketStage *stage, int *error, const std::atomic<bool> *cancel)
{
    *error = 0;
    sockaddr_in addr = {};
    if (!host || !ResolveIPv4(host, port, addr)) {
        *stage = NetStageLookup;
        return -1;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *stage = NetStageCreate;
        *error = errno;
        return -1;
    }
    // Non-blocking, so that an unreachable host (minutes until the system
    // gives up) can be abandoned.
    int result = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    int failure = result == 0 ? 0 : errno;
    // EINTR from connect is handled like EINPROGRESS: the attempt goes on in the background and is
    // awaited by polling for writability.
    if (failure == EINPROGRESS || failure == EINTR) {
        failure = 0;
        for (;;) {
            // The cancel flag is checked before each 50 ms poll, so a cancel takes effect within
            // about 50 ms; there is no other deadline.
            if (cancel && cancel->load()) {
                failure = ECANCELED;
                break;
            }
            pollfd p = {fd, POLLOUT, 0};
            int n = poll(&p, 1, 50);
            if (n < 0 && errno != EINTR) {
                failure = errno;
                break;
            }
            if (n > 0) {
                // Once the socket is writable, SO_ERROR holds the result of the background
                // connect: 0 means it succeeded, otherwise it holds the errno value.
                socklen_t size = sizeof failure;
                if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) != 0)
                    failure = errno;
                break;
            }
        }
    }
    if (failure != 0) {
        *stage = NetStageConnect;
        *error = failure;
        ::close(fd);
        return -1;
    }
    SetNoDelay(fd);
    *stage = NetStageNone;
    return fd;
}

void CrvNetClose(int fd)
{
    // Negative descriptors are ignored, so the -1 failure value can be passed straight in.
    if (fd >= 0)
        ::close(fd);
}

void CrvNetShutdown(int fd)
{
    if (fd >= 0)
        shutdown(fd, SHUT_RDWR);
}

namespace {

// Moves the whole buffer one way, waiting for the peer when it would block.
bool Transfer(int fd, uint8_t *p, size_t size, int stallMs, bool sending)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes writing to a closed peer fail with EPIPE instead of raising SIGPIPE.
        ssize_t n = sending ? send(fd, p, size, MSG_NOSIGNAL) : recv(fd, p, size, 0);
        if (n > 0) {
            p += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The stallMs limit applies to each wait and starts over after any progress, so a slow
            // but steady peer never times out.
            if (WaitFor(fd, sending ? POLLOUT : POLLIN, stallMs))
                continue;
            errno = ETIMEDOUT;  // the peer stalled: callers may say so
        }
        // This is also reached when n is 0, which for recv means the peer closed the connection.
        return false;
    }
    return true;
}

}  // namespace

bool CrvNetSendAll(int fd, const void *data, size_t size, int stallMs)
{
    // The const_cast is harmless here because Transfer only reads the buffer when sending.
    return Transfer(fd, static_cast<uint8_t *>(const_cast<void *>(data)), size, stallMs, true);
}

bool CrvNetReceiveAll(int fd, void *data, size_t size, int stallMs)
{
    return Transfer(fd, static_cast<uint8_t *>(data), size, stallMs, false);
}

long CrvNetReceiveSome(int fd, void *data, size_t size)
{
    for (;;) {
        // MSG_DONTWAIT keeps this call from waiting even if the socket is blocking.
        ssize_t n = recv(fd, data, size, MSG_DONTWAIT);
        if (n > 0)
            return static_cast<long>(n);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return 0;
        // A 0 from recv means the peer closed; it is mapped to -1 so that 0 can mean nothing has
        // arrived yet.
        return -1;
    }
}

bool NetSemaphore::tryRelease()
{
    std::lock_guard<std::mutex> guard(lock);
    // The count never goes above maximum; with a maximum of 1, a second release before any acquire
    // returns false.
    if (value >= maximum)
        return false;
    value++;
    // Only one waiter is woken because each release adds only one unit.
    changed.notify_one();
    return true;
}

bool NetSemaphore::acquire(int ms)
{
    std::unique_lock<std::mutex> guard(lock);
    // A negative ms becomes 0, so the call only checks the count. The predicate form ignores
    // spurious wake-ups and returns false if value is still 0 when the time runs out.
    if (!changed.wait_for(guard, std::chrono::milliseconds(ms < 0 ? 0 : ms), [this] { return value > 0; }))
        return false;
    value--;
    return true;
}

int NetSemaphore::count()
{
    std::lock_guard<std::mutex> guard(lock);
    return value;
}

// The count goes to 0 without notifying, so any thread already waiting keeps waiting until the
// next release or its time-out.
void NetSemaphore::reset()
{
    std::lock_guard<std::mutex> guard(lock);
    value = 0;
}

void CrvNetSleepMs(int ms)
{
    // For 0 or a negative value the thread gives up its time slice instead of sleeping.
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    else
        std::this_thread::yield();
}
