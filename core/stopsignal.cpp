#include "core/stopsignal.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace tolvex {

namespace {

constexpr int kNoPipe = -1;
constexpr int kStopped = -2;

// The one global of the program, because a signal handler reaches nothing else: -2 once a stop
// signal came; before that the write end of the wake-up pipe, or -1 when there is none. A single
// lock-free atomic, so the handler is async-signal-safe.
std::atomic<int> g_stopState{kNoPipe};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onStopSignal(int signal) {
    const int previous = g_stopState.exchange(kStopped);
    if (previous == kStopped) {
        // Asked twice: the default action, at once.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    if (previous >= 0) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(previous, &wake, 1);
    }
}

} // namespace

void installStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls restart: every read and write of the program goes on as it was,
    // and the work asks the flag between blocks.
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT}) {
        // One ignored by whoever started us (nohup, a background job) stays ignored.
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
    ::signal(SIGXFSZ, SIG_IGN);
}

bool stopSignalled() {
    return g_stopState.load() == kStopped;
}

StopSignalPipe::StopSignalPipe() {
    if (::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    int expected = kNoPipe;
    // A signal that came before the pipe was there still wakes the loop.
    if (!g_stopState.compare_exchange_strong(expected, m_fds[1]) && expected == kStopped) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(m_fds[1], &wake, 1);
    }
}

StopSignalPipe::~StopSignalPipe() {
    int expected = m_fds[1];
    g_stopState.compare_exchange_strong(expected, kNoPipe);
    for (int fd : m_fds)
        if (fd >= 0)
            ::close(fd);
}

void StopSignalPipe::drain() {
    char buffer[16];
    while (m_fds[0] >= 0 && ::read(m_fds[0], buffer, sizeof buffer) > 0) {
    }
}

} // namespace tolvex
