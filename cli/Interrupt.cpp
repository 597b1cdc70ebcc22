// The signal handlers: a flag for the loops, and a watchdog that ends the
// process when nothing answers the flag.

#include "Interrupt.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace cli
{
namespace
{
std::atomic<bool> flag { false };
int wakePipe[2] { -1, -1 };

constexpr int interruptedStatus = 130;
constexpr auto grace = std::chrono::milliseconds (800);

extern "C" void onSignal (int)
{
    // Only async-signal-safe calls here.
    if (flag.exchange (true))
        ::_exit (interruptedStatus);
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write (wakePipe[1], &byte, 1);
}

/** Waits for a signal, gives the tool a moment to clean up and exit on its
    own, then ends the process. */
void watchdog()
{
    char byte = 0;
    while (::read (wakePipe[0], &byte, 1) < 0)
    {
    }
    std::this_thread::sleep_for (grace);
    ::_exit (interruptedStatus);
}
} // namespace

void installInterruptHandlers()
{
    if (::pipe2 (wakePipe, O_CLOEXEC) == 0)
        std::thread (watchdog).detach();

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a blocking call returns EINTR
    ::sigaction (SIGINT, &action, nullptr);
    ::sigaction (SIGTERM, &action, nullptr);
    std::signal (SIGXFSZ, SIG_IGN);
}

bool interrupted() noexcept
{
    return flag.load();
}
} // namespace cli
