#include "core/filebytes.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvex {

namespace {

// Why a file of this type is not read.
QString notRegularReason(mode_t mode) {
    return S_ISDIR(mode) ? QStringLiteral("it is a folder")
                         : QStringLiteral("it is not a regular file");
}

// The descriptor of the regular file at `path`, opened for reading without blocking, and its
// size; -1 with the status and why otherwise.
int openRegularDescriptor(const QString& path, FileReadStatus& status, QString* reason,
                          qint64* size = nullptr) {
    const QByteArray native = QFile::encodeName(path);
    auto fail = [&status, reason](FileReadStatus failure, const QString& why) {
        status = failure;
        if (reason)
            *reason = why;
        return -1;
    };
    struct stat before {};
    if (path.isEmpty() || ::stat(native.constData(), &before) != 0)
        return errno == ENOENT || errno == ENOTDIR || path.isEmpty()
                   ? fail(FileReadStatus::Missing, QStringLiteral("it does not exist"))
                   : fail(FileReadStatus::Unreadable, systemErrorText(errno));
    if (!S_ISREG(before.st_mode))
        return fail(FileReadStatus::NotRegular, notRegularReason(before.st_mode));
    // Non-blocking, so that a FIFO swapped in after the check cannot hold the open; no
    // controlling terminal from a device either. The descriptor's own type decides.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno == ENOENT ? FileReadStatus::Missing : FileReadStatus::Unreadable,
                    systemErrorText(errno));
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        const mode_t type = opened.st_mode;
        ::close(fd);
        return fail(FileReadStatus::NotRegular, notRegularReason(type));
    }
    if (size)
        *size = opened.st_size;
    status = FileReadStatus::Ok;
    return fd;
}

} // namespace

bool openRegularFile(QFile& file, const QString& path, QString* reason, QIODevice::OpenMode mode) {
    FileReadStatus status = FileReadStatus::Ok;
    const int fd = openRegularDescriptor(path, status, reason);
    if (fd < 0)
        return false;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, mode | QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (reason)
            *reason = file.errorString();
        return false;
    }
    return true;
}

FileRead readRegularFile(const QString& path, qint64 maxSize, const StopRequest& stop) {
    FileRead read;
    qint64 size = 0;
    // Read from the descriptor itself: a regular file reads the same without blocking, and
    // each small file costs a few system calls only.
    const int fd = openRegularDescriptor(path, read.status, &read.reason, &size);
    if (fd < 0)
        return read;
    const auto tooLarge = [&read, maxSize] {
        read.status = FileReadStatus::TooLarge;
        read.reason = QStringLiteral("it is larger than %1 bytes").arg(maxSize);
    };
    // A regular file's size is true, so the common case is refused unread; the loop still stops
    // one byte past the limit, for a file that grows while it is read.
    if (size > maxSize) {
        ::close(fd);
        tooLarge();
        return read;
    }
    // The size and one byte more are asked for first, which finds the end in the common case
    // without a buffer larger than the file.
    read.bytes.reserve(qsizetype(size) + 1);
    constexpr qint64 kChunk = 1 << 20;
    // Parts small enough that a stop asked during the read of a large file takes effect soon.
    constexpr qint64 kMostAtOnce = 8 << 20;
    for (;;) {
        const qint64 room = read.bytes.size() <= size ? size + 1 - read.bytes.size() : kChunk;
        const qint64 want = qMin(qMin(room, kMostAtOnce), maxSize + 1 - read.bytes.size());
        if (want <= 0)
            break;
        if (stop()) {
            ::close(fd);
            read.status = FileReadStatus::Stopped;
            read.reason = QStringLiteral("its reading was stopped");
            read.bytes.clear();
            return read;
        }
        const qsizetype at = read.bytes.size();
        read.bytes.resize(at + qsizetype(want));
        ssize_t got;
        do
            got = ::read(fd, read.bytes.data() + at, size_t(want));
        while (got < 0 && errno == EINTR);
        read.bytes.resize(at + qsizetype(qMax<ssize_t>(got, 0)));
        if (got < 0) {
            read.status = FileReadStatus::Unreadable;
            read.reason = systemErrorText(errno);
            ::close(fd);
            return read;
        }
        if (got == 0)
            break;
    }
    ::close(fd);
    if (read.bytes.size() > maxSize) {
        tooLarge();
        read.bytes.clear();
    }
    return read;
}

bool isRegularFileUpTo(const QString& path, qint64 maxSize) {
    const QFileInfo info(path);
    return info.isFile() && info.size() <= maxSize;
}

QString systemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace tolvex
