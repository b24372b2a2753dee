#pragma once
// SIGTERM and SIGINT as a request to stop, so that a run ends as Cancel ends it (no partial file,
// an existing archive untouched) instead of dying half-way. The first signal only sets a flag
// that long work asks; a second one ends the process at once.

namespace tolvex {

// Installs the handlers of SIGTERM and SIGINT, and ignores SIGXFSZ so that a write past a
// file-size limit fails with EFBIG and is reported like any failed write. Once, at start.
void installStopSignals();

// Whether a stop signal came.
bool stopSignalled();

// While it lives, the read end of a pipe that becomes readable when a stop signal comes, for an
// event loop to wait on (a handler may do no more than write to a pipe).
class StopSignalPipe {
public:
    StopSignalPipe();
    ~StopSignalPipe();
    StopSignalPipe(const StopSignalPipe&) = delete;
    StopSignalPipe& operator=(const StopSignalPipe&) = delete;

    int readDescriptor() const { return m_fds[0]; }
    // Empties the pipe after it woke the loop.
    void drain();

private:
    int m_fds[2] = {-1, -1};
};

} // namespace tolvex
