/*
 * Routes SIGTERM and SIGINT to the Qt thread through a pipe to itself. The handler only writes one
 * byte. A QSocketNotifier on the read end, owned by the application object, drains the pipe and
 * calls quit once per wakeup, so several signals can end in one call.
 */
#include "quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

namespace platform {

namespace {
int quitPipe[2] = {-1, -1};

void OnSignal(int)
{
    char byte = 1;
    // Only async-signal-safe calls here; a full pipe already holds a request.
    ssize_t ignored = write(quitPipe[1], &byte, 1);
    (void)ignored;
}
}  // namespace

void HandleQuitSignals(std::function<void()> quit)
{
    // Takes effect only once per process. A failed pipe2 installs nothing. The non-blocking ends
    // keep both the handler's write and the drain loop from blocking.
    if (quitPipe[0] >= 0 || pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(quitPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [quit = std::move(quit)] {
        char buffer[16];
        while (read(quitPipe[0], buffer, sizeof buffer) > 0) {}
        quit();
    });
    struct sigaction action = {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace platform
