// libFuzzer target for the netplay message readers. The first byte picks
// the side: bit 0 clear, the rest is a stream from a server, read by a
// client that has just been welcomed; set, a stream from a client, read by
// the server with that client in slot 0. The stream arrives over a socket
// pair and ends with the writer's close; nothing may crash, hang or claim
// memory beyond the message bounds (run with -malloc_limit_mb).
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "bridge/core_settings.h"
#include "harness.h"
#include "netplay/netplay_internal.h"

namespace {

corvid::test::Host &TheHost()
{
    static corvid::test::Host host;
    return host;
}

// Writes what fits of the stream and closes the writing side.
void Feed(int fd, const uint8_t *data, size_t size)
{
    int big = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    while (size > 0) {
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0)
            break;
        data += n;
        size -= static_cast<size_t>(n);
    }
    shutdown(fd, SHUT_WR);
}

void FuzzClient(int ours)
{
    static NetplayClientState *c = new NetplayClientState;
    c->connection.fd = ours;
    c->connection.receiveSequence = 1;
    c->connected = true;
    c->player = 1;
    c->drainQuietMs = 0;
    c->peerStallMs = 0;
    c->heartbeats.reset();
    CrvNetplayClientResetRing(*c);
    while (c->connected && CrvNetplayClientReceiveUntilJoypad(*c))
        CrvNetplayClientHeartbeat(*c);
    c->connected = false;
    c->connection.fd = -1;
}

void FuzzServer(int ours)
{
    NetplayServer.localClient = nullptr;
    NetplayServer.peerStallMs = 0;
    NetplayServer.clientCount = 0;
    int slot = CrvNetplayServerAdopt(ours, "fuzz");
    while (NetplayServer.clients[slot].open)
        CrvNetplayServerReadClient(slot);
    std::lock_guard<std::mutex> guard(NetplayServer.taskLock);
    NetplayServer.taskHead = NetplayServer.taskTail = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    TheHost();
    CoreSettings.NetPlay = 0;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return 0;
    Feed(pair[1], data + 1, size - 1);
    if (data[0] & 1) {
        FuzzServer(pair[0]);  // the slot closes its end
    } else {
        FuzzClient(pair[0]);
        close(pair[0]);
    }
    close(pair[1]);
    return 0;
}
