// The Windows side of the stop requests (core/stopsignal.h): the console's control events
// (Ctrl+C, Ctrl+Break, closing the console, logging off, shutting down), which the system hands
// to a thread of its own, and an event that wakes the event loop.
#include "core/stopsignal.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QWinEventNotifier>

#include <windows.h>

#include <atomic>
#include <mutex>

namespace tolvex {

namespace {

// How long a closing console waits for the run to end as Cancel ends it; the system ends the
// process itself a little later (5 seconds by default).
constexpr DWORD kCloseGraceMs = 4000;

// What the control handler reaches: it runs on a thread the system starts, so the state is
// the program's one instance, made at start.
struct StopState {
    std::atomic<bool> stopped{false};
    // Set on a stop; an auto-reset event, so the one wait that wakes on it takes it.
    HANDLE wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::mutex mutex; // guards the temporaries
    QStringList temporaries;
};

StopState& stopState() {
    static StopState state;
    return state;
}

// Removes every temporary of the run, and the files beside it named after it, that can go: a
// file the archive library still holds open stays for the stale clean-up of a later run.
void removeOwnTemporaries() {
    StopState& state = stopState();
    const std::lock_guard<std::mutex> lock(state.mutex);
    for (const QString& path : std::as_const(state.temporaries)) {
        const QString native = QDir::toNativeSeparators(path);
        DeleteFileW(reinterpret_cast<const wchar_t*>(native.utf16()));
        const QString folder = QFileInfo(path).absolutePath();
        const QString pattern = native + QStringLiteral(".*");
        WIN32_FIND_DATAW data{};
        const HANDLE search =
            FindFirstFileW(reinterpret_cast<const wchar_t*>(pattern.utf16()), &data);
        if (search == INVALID_HANDLE_VALUE)
            continue;
        do {
            const QString found = QDir::toNativeSeparators(
                QDir(folder).filePath(QString::fromWCharArray(data.cFileName)));
            DeleteFileW(reinterpret_cast<const wchar_t*>(found.utf16()));
        } while (FindNextFileW(search, &data));
        FindClose(search);
    }
}

BOOL WINAPI onConsoleEvent(DWORD event) {
    StopState& state = stopState();
    const bool again = state.stopped.exchange(true);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        if (again) {
            // Asked twice: the end at once, as the system's own handling would, but without
            // running the libraries' exit code while the run's threads are mid-way.
            removeOwnTemporaries();
            TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
        }
        SetEvent(state.wake);
        return TRUE;
    }
    // The console closes, the user logs off or the system shuts down: the process ends when
    // this returns, so the run gets the time there is to end as Cancel ends it (its own end
    // ends this thread too).
    if (!again)
        SetEvent(state.wake);
    Sleep(kCloseGraceMs);
    removeOwnTemporaries();
    TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
    return FALSE;
}

} // namespace

void installStopSignals() {
    stopState();
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool stopSignalled() {
    return stopState().stopped.load();
}

void noteOwnTemporary(const QString& path) {
    StopState& state = stopState();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.temporaries << QFileInfo(path).absoluteFilePath();
}

void forgetOwnTemporary(const QString& path) {
    StopState& state = stopState();
    const std::lock_guard<std::mutex> lock(state.mutex);
    state.temporaries.removeAll(QFileInfo(path).absoluteFilePath());
}

struct StopSignalNotifier::Waker {
    QWinEventNotifier notifier{stopState().wake};
};

StopSignalNotifier::StopSignalNotifier(QObject* parent)
    : QObject(parent), m_waker(std::make_unique<Waker>()) {
    connect(&m_waker->notifier, &QWinEventNotifier::activated, this,
            &StopSignalNotifier::stopRequested);
    // A stop that came before the notifier was made left the event set: the first wait takes it.
}

StopSignalNotifier::~StopSignalNotifier() = default;

} // namespace tolvex
