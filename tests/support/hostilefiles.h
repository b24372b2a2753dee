#pragma once
// Files that are not what a reader reads, for the tests that every reader refuses them: a
// device, a FIFO (on Windows a named pipe), a file past the reader's limit; and a watch that lets
// a reader caught in a FIFO or pipe go, so that such a test fails instead of hanging.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#ifdef Q_OS_WIN
#include <QCoreApplication>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Whether a device or a pipe can be put at `path` whatever its name: on POSIX through a link or
// a FIFO; on Windows only a name can make a device (COM1, NUL) and a pipe lives in the pipe
// namespace, so a file whose name is fixed (skys.txt) cannot be one.
inline bool hostileFileCanHaveAnyName() {
#ifdef Q_OS_WIN
    return false;
#else
    return true;
#endif
}

// Puts a file of `kind` where a reader will look for `path`, and returns the path to give the
// reader. On POSIX: a device behind a link with the file's name (it claims a size of 0 and never
// ends), a FIFO (whoever opens it waits for a writer). On Windows: the device name COM1 with the
// file's extension in the file's folder (opening a serial port may already do something), a
// named pipe of that name (FifoWatch makes its server end). Everywhere: a file one byte larger
// than the reader's limit (sparse: nothing is written).
inline QString makeHostileFile(const QString& path, const QString& kind, qint64 limit) {
    QFile::remove(path);
#ifdef Q_OS_WIN
    if (kind == QLatin1String("device")) {
        const QFileInfo info(path);
        return info.dir().filePath(QStringLiteral("COM1") +
                                   (info.suffix().isEmpty() ? QString() : u'.' + info.suffix()));
    }
    if (kind == QLatin1String("fifo"))
        return QStringLiteral("\\\\.\\pipe\\tolvex-test-%1-%2")
            .arg(QCoreApplication::applicationPid())
            .arg(QFileInfo(path).fileName());
#else
    if (kind == QLatin1String("device")) {
        [&] { QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path)); }();
        return path;
    }
    if (kind == QLatin1String("fifo")) {
        [&] { QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0); }();
        return path;
    }
#endif
    QFile file(path);
    [&] {
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(limit + 1));
    }();
    return path;
}

// Something at `path` that is there but no regular file, as a reader meets it in place of a
// file: a FIFO where any name can be one (POSIX), else a folder.
inline void makeNonRegularFile(const QString& path) {
    if (hostileFileCanHaveAnyName())
        makeHostileFile(path, QStringLiteral("fifo"), 0);
    else
        [&] { QVERIFY(QDir().mkpath(path)); }();
}

// While it lives, watches a FIFO (on Windows: serves a named pipe): a reader that opened it (and
// now waits there for ever) is let go by opening and closing the write end (on Windows by
// disconnecting it), and noted, so that a test fails instead of hanging.
class FifoWatch {
public:
    explicit FifoWatch(const QString& path) {
#ifdef Q_OS_WIN
        if (!path.startsWith(QLatin1String("\\\\.\\pipe\\")))
            return; // only a pipe can hold a reader
        m_pipe = CreateNamedPipeW(reinterpret_cast<const wchar_t*>(path.utf16()),
                                  PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED,
                                  PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
        if (m_pipe == INVALID_HANDLE_VALUE)
            return;
        m_thread = std::thread([this] {
            OVERLAPPED connect{};
            connect.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            const bool at_once =
                !ConnectNamedPipe(m_pipe, &connect) &&
                (GetLastError() == ERROR_PIPE_CONNECTED || GetLastError() == ERROR_NO_DATA);
            for (int i = 0; i < 400 && !m_done && !m_sawReader; ++i) {
                if (at_once || WaitForSingleObject(connect.hEvent, 5) == WAIT_OBJECT_0) {
                    m_sawReader = true;
                    DisconnectNamedPipe(m_pipe);
                }
            }
            CancelIo(m_pipe);
            CloseHandle(connect.hEvent);
        });
#else
        m_path = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(m_path.constData(), &st) != 0 || !S_ISFIFO(st.st_mode))
            return; // only a FIFO can hold a reader
        m_thread = std::thread([this] {
            for (int i = 0; i < 400 && !m_done; ++i) {
                // Succeeds only while someone has the FIFO open for reading.
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_sawReader = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
#endif
    }
    ~FifoWatch() {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
#ifdef Q_OS_WIN
        if (m_pipe != INVALID_HANDLE_VALUE)
            CloseHandle(m_pipe);
#endif
    }
    bool sawReader() const {
        return m_sawReader;
    }

private:
#ifdef Q_OS_WIN
    HANDLE m_pipe = INVALID_HANDLE_VALUE;
#else
    QByteArray m_path;
#endif
    std::atomic<bool> m_done{false}, m_sawReader{false};
    std::thread m_thread;
};
