#pragma once
// Requests to stop from outside, so that a run ends as Cancel ends it (no partial file, an
// existing archive untouched) instead of dying half-way: SIGTERM, SIGINT and SIGHUP (a closed
// terminal) on POSIX; Ctrl+C, Ctrl+Break and closing the console on Windows. The first request
// only sets a flag that long work asks. A second one (and SIGQUIT) ends the process at once, but
// first removes the temporaries the run has made. The stop half of the platform seam
// (core/platform.h): stopsignal_posix.cpp and stopsignal_win.cpp.

#include <QObject>
#include <QString>

#include <memory>

namespace tolvex {

// Installs the handlers, once, at start. On POSIX also ignores SIGXFSZ, so that a write past a
// file-size limit fails with EFBIG and is reported like any failed write. Signals that whoever
// started us ignores (nohup, a background job) stay ignored.
void installStopSignals();

// Whether a stop request came.
bool stopSignalled();

// The run's own temporary `path`, until forgotten: a stop that ends the process at once removes
// it and any file beside it whose name is its name, a dot and more (the archive library's own
// temporary of it).
void noteOwnTemporary(const QString& path);
void forgetOwnTemporary(const QString& path);

// While it lives, emits stopRequested() in the event loop when a stop request comes, also one
// that came before it was made (a handler may do no more than wake the loop).
class StopSignalNotifier : public QObject {
    Q_OBJECT
public:
    explicit StopSignalNotifier(QObject* parent = nullptr);
    ~StopSignalNotifier() override;

signals:
    void stopRequested();

private:
    struct Waker;
    std::unique_ptr<Waker> m_waker;
};

} // namespace tolvex
