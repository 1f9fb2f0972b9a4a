#include "platform/StopSignals.h"

#include "platform/RunLoop.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform {

namespace {

const int kStopSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written only by the signal handler (and read by the watcher): the handler may run on any
// thread, in the middle of anything, so it does nothing but write the signal's number here.
int gSignalPipe[2] = {-1, -1};
pid_t gProcess = 0;
std::atomic<int> gFirstSignal(0);

std::mutex gHandlerMutex;  // guards gHandler
std::function<void(int)> gHandler;

extern "C" void NoteStopSignal(int signal)
{
    // A child between fork and exec still has this handler: its signals are its own.
    if (getpid() != gProcess)
        return;
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    if (write(gSignalPipe[1], &number, 1) < 0) {
        // A full pipe holds enough signals already.
    }
    errno = saved;
}

void HandOn(int signal)
{
    std::function<void(int)> handler;
    {
        std::lock_guard<std::mutex> lock(gHandlerMutex);
        handler = gHandler;
    }
    if (handler)
        handler(signal);
}

void Watch()
{
    for (;;) {
        unsigned char number = 0;
        const ssize_t got = read(gSignalPipe[0], &number, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1)
            return;
        const int signal = number;
        int none = 0;
        gFirstSignal.compare_exchange_strong(none, signal);
        RunLoop::Main().Post([signal]() { HandOn(signal); });
        RunLoop::Main().Wake();
    }
}

}  // namespace

void WatchStopSignals()
{
    static std::once_flag once;
    std::call_once(once, []() {
        gProcess = getpid();
        if (pipe2(gSignalPipe, O_CLOEXEC) != 0)
            return;
        fcntl(gSignalPipe[1], F_SETFL, fcntl(gSignalPipe[1], F_GETFL) | O_NONBLOCK);
        std::thread(Watch).detach();
        for (const int signal : kStopSignals) {
            struct sigaction action;
            std::memset(&action, 0, sizeof(action));
            // Only what this process's own parent asked to be ignored stays ignored.
            if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN)
                continue;
            action.sa_handler = NoteStopSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            sigaction(signal, &action, nullptr);
        }
    });
}

void SetStopSignalHandler(const std::function<void(int)>& handler)
{
    std::lock_guard<std::mutex> lock(gHandlerMutex);
    gHandler = handler;
}

int ReceivedStopSignal()
{
    return gFirstSignal.load();
}

std::string StopSignalName(int signal)
{
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal " + std::to_string(signal);
    }
}

}  // namespace platform
