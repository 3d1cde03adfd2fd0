// The platform layer under netplay: POSIX TCP sockets (non-blocking, every
// send with MSG_NOSIGNAL, interrupted or would-block calls retried) and a
// counting semaphore with a maximum.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

// Where making a socket failed.
enum NetSocketStage { NetStageNone, NetStageCreate, NetStageLookup, NetStageBind, NetStageListen, NetStageConnect };

// A listening IPv4 socket on `address` (null or empty: every local address)
// with address reuse on; -1 with *stage (and errno) set on failure.
int CrvNetListen(const char *address, int port, int backlog, NetSocketStage *stage);
// An accepted connection, non-blocking, with no-delay and lingering at 0
// seconds; -1 when nothing could be accepted, -2 when the options failed
// (the connection is then closed). `peer` gets the numeric address.
int CrvNetAccept(int listenFd, char *peer, size_t peerSize);
// A connected, non-blocking socket with no-delay; -1 with *stage and
// *error (errno) set on failure. Once `cancel` (may be null) is set, an
// attempt still under way ends with ECANCELED.
int CrvNetConnect(const char *host, int port, NetSocketStage *stage, int *error,
                  const std::atomic<bool> *cancel = nullptr);
void CrvNetClose(int fd);
// Wakes any thread blocked on the socket; the descriptor stays open.
void CrvNetShutdown(int fd);

// Whole-buffer transfers. `stallMs` bounds each wait for the peer to make
// progress (negative: no bound). False on a closed connection, an error or
// a stalled peer (errno is then ETIMEDOUT).
bool CrvNetSendAll(int fd, const void *data, size_t size, int stallMs);
bool CrvNetReceiveAll(int fd, void *data, size_t size, int stallMs);
// What has arrived, up to `size` bytes, without waiting: the byte count, 0
// when nothing is there yet, -1 when the peer closed or the socket failed.
long CrvNetReceiveSome(int fd, void *data, size_t size);

// Counting semaphore: release fails once the count is at its maximum.
struct NetSemaphore {
    explicit NetSemaphore(int maximum) : maximum(maximum) {}
    // False when full.
    bool tryRelease();
    // Takes one unit, waiting at most `ms` milliseconds (0: only looks).
    bool acquire(int ms);
    int count();
    void reset();

    std::mutex lock;
    std::condition_variable changed;
    int value = 0;
    const int maximum;
};

// Sleeps that tests can shorten: milliseconds on the monotonic clock.
void CrvNetSleepMs(int ms);
