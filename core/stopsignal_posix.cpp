// The POSIX side of the stop requests (core/stopsignal.h): signal handlers, a self-pipe to wake
// the event loop, and the run's temporaries removed by a handler that may only make system calls.
#include "core/stopsignal.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace tolvex {

namespace {

constexpr int kNoPipe = -1;
constexpr int kStopped = -2;

// The program's globals, because a signal handler reaches nothing else. Each is lock-free, so
// the handler is async-signal-safe.
//
// -2 once a stop signal came; before that the write end of the wake-up pipe, or -1 when there
// is none.
std::atomic<int> g_stopState{kNoPipe};
static_assert(std::atomic<int>::is_always_lock_free);

// The run's own temporaries, as folder and name on disk, for the handler to remove. A slot is
// free, being written, or held; the handler reads only held ones.
enum SlotState : int { kFree, kWriting, kHeld };
struct TemporarySlot {
    std::atomic<int> state{kFree};
    char folder[PATH_MAX];
    char name[NAME_MAX + 1];
};
constexpr int kTemporarySlots = 16;
TemporarySlot g_temporaries[kTemporarySlots];

// Whether `name` is `base` itself, or `base`, a dot and more.
bool isTemporaryOf(const char* name, const char* base) {
    const size_t length = std::strlen(base);
    return std::strncmp(name, base, length) == 0 && (name[length] == '\0' || name[length] == '.');
}

// Removes every held temporary and the files beside it named after it. System calls only.
void removeOwnTemporaries() {
    for (TemporarySlot& slot : g_temporaries) {
        if (slot.state.load() != kHeld)
            continue;
        const int folder = ::open(slot.folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            continue;
        ::unlinkat(folder, slot.name, 0);
#ifdef __linux__
        // The archive library's own temporary has a random end: found by listing the folder.
        alignas(8) char buffer[4096];
        for (;;) {
            const ssize_t got = ::getdents64(folder, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
                if (isTemporaryOf(entry->d_name, slot.name))
                    ::unlinkat(folder, entry->d_name, 0);
                at += entry->d_reclen;
            }
        }
#endif
        ::close(folder);
    }
}

// Ends the process as `signal` would have without our handler.
void defaultAction(int signal) {
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

extern "C" void onStopSignal(int signal) {
    // SIGQUIT asks for the end at once; a second request insists.
    const int previous = signal == SIGQUIT ? kStopped : g_stopState.exchange(kStopped);
    if (previous == kStopped) {
        removeOwnTemporaries();
        defaultAction(signal);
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
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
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

void noteOwnTemporary(const QString& path) {
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray name = QFile::encodeName(info.fileName());
    if (folder.size() >= PATH_MAX || name.size() > NAME_MAX)
        return;
    for (TemporarySlot& slot : g_temporaries) {
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kWriting))
            continue;
        std::memcpy(slot.folder, folder.constData(), size_t(folder.size()) + 1);
        std::memcpy(slot.name, name.constData(), size_t(name.size()) + 1);
        slot.state.store(kHeld);
        return;
    }
    // All slots held: this one is left to the stale clean-up of a later run.
}

void forgetOwnTemporary(const QString& path) {
    const QFileInfo info(path);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray name = QFile::encodeName(info.fileName());
    for (TemporarySlot& slot : g_temporaries) {
        if (slot.state.load() == kHeld && folder == slot.folder && name == slot.name) {
            int expected = kHeld;
            slot.state.compare_exchange_strong(expected, kFree);
        }
    }
}

struct StopSignalNotifier::Waker {
    int fds[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier;

    ~Waker() {
        int expected = fds[1];
        g_stopState.compare_exchange_strong(expected, kNoPipe);
        notifier.reset();
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
    // Empties the pipe after it woke the loop.
    void drain() {
        char buffer[16];
        while (::read(fds[0], buffer, sizeof buffer) > 0) {
        }
    }
};

StopSignalNotifier::StopSignalNotifier(QObject* parent)
    : QObject(parent), m_waker(std::make_unique<Waker>()) {
    if (::pipe2(m_waker->fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_waker->fds[0] = m_waker->fds[1] = -1;
        return;
    }
    m_waker->notifier = std::make_unique<QSocketNotifier>(m_waker->fds[0], QSocketNotifier::Read);
    connect(m_waker->notifier.get(), &QSocketNotifier::activated, this, [this] {
        m_waker->drain();
        emit stopRequested();
    });
    int expected = kNoPipe;
    // A signal that came before the pipe was there still wakes the loop.
    if (!g_stopState.compare_exchange_strong(expected, m_waker->fds[1]) && expected == kStopped) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(m_waker->fds[1], &wake, 1);
    }
}

StopSignalNotifier::~StopSignalNotifier() = default;

} // namespace tolvex
