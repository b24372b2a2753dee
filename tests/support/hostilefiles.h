#pragma once
// Files that are not what a reader reads, for the tests that every reader refuses them: a
// device, a FIFO, a file past the reader's limit; and a watch that lets a reader caught in a
// FIFO go, so that such a test fails instead of hanging.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// The kinds of file that are not what a reader reads: a device behind a link with the file's
// name (it claims a size of 0 and never ends), a FIFO (whoever opens it waits for a writer), and
// a file one byte larger than the reader's limit (sparse: nothing is written).
inline void makeHostileFile(const QString& path, const QString& kind, qint64 limit) {
    QFile::remove(path);
    if (kind == QLatin1String("device")) {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(limit + 1));
    }
}

// While it lives, watches a FIFO: a reader that opened it (and now waits there for ever) is let
// go by opening and closing the write end, and noted, so that a test fails instead of hanging.
class FifoWatch {
public:
    explicit FifoWatch(const QString& path) : m_path(QFile::encodeName(path)) {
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
    }
    ~FifoWatch() {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    bool sawReader() const { return m_sawReader; }

private:
    QByteArray m_path;
    std::atomic<bool> m_done{false}, m_sawReader{false};
    std::thread m_thread;
};
