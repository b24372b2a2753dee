#include "core/filebytes.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvex {

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why a file of this type is not read.
QString notRegularReason(mode_t mode) {
    return S_ISDIR(mode) ? QStringLiteral("it is a folder")
                         : QStringLiteral("it is not a regular file");
}

FileReadStatus openFailure(const QString& path, QFile& file, QString* reason,
                           QIODevice::OpenMode mode) {
    const QByteArray native = QFile::encodeName(path);
    auto fail = [reason](FileReadStatus status, const QString& why) {
        if (reason)
            *reason = why;
        return status;
    };
    struct stat before {};
    if (path.isEmpty() || ::stat(native.constData(), &before) != 0)
        return errno == ENOENT || errno == ENOTDIR || path.isEmpty()
                   ? fail(FileReadStatus::Missing, QStringLiteral("it does not exist"))
                   : fail(FileReadStatus::Unreadable, systemReason(errno));
    if (!S_ISREG(before.st_mode))
        return fail(FileReadStatus::NotRegular, notRegularReason(before.st_mode));
    // Non-blocking, so that a FIFO swapped in after the check cannot hold the open; no
    // controlling terminal from a device either. The descriptor's own type decides.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno == ENOENT ? FileReadStatus::Missing : FileReadStatus::Unreadable,
                    systemReason(errno));
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        const mode_t type = opened.st_mode;
        ::close(fd);
        return fail(FileReadStatus::NotRegular, notRegularReason(type));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, mode | QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(FileReadStatus::Unreadable, file.errorString());
    }
    return FileReadStatus::Ok;
}

} // namespace

bool openRegularFile(QFile& file, const QString& path, QString* reason, QIODevice::OpenMode mode) {
    return openFailure(path, file, reason, mode) == FileReadStatus::Ok;
}

FileRead readRegularFile(const QString& path, qint64 maxSize) {
    FileRead read;
    QFile file;
    read.status = openFailure(path, file, &read.reason, QIODevice::ReadOnly);
    if (!read.ok())
        return read;
    const auto tooLarge = [&read, maxSize] {
        read.status = FileReadStatus::TooLarge;
        read.reason = QStringLiteral("it is larger than %1 bytes").arg(maxSize);
    };
    // A regular file's size is true, so the common case is refused unread; the loop still stops
    // one byte past the limit, for a file that grows while it is read.
    const qint64 size = file.size();
    if (size > maxSize) {
        tooLarge();
        return read;
    }
    // The size and one byte more are asked for first, which finds the end in the common case
    // without a buffer larger than the file.
    read.bytes.reserve(qsizetype(size) + 1);
    constexpr qint64 kChunk = 1 << 20;
    for (;;) {
        const qint64 room = read.bytes.size() <= size ? size + 1 - read.bytes.size() : kChunk;
        const qint64 want = qMin(room, maxSize + 1 - read.bytes.size());
        if (want <= 0)
            break;
        const qsizetype at = read.bytes.size();
        read.bytes.resize(at + qsizetype(want));
        const qint64 got = file.read(read.bytes.data() + at, want);
        read.bytes.resize(at + qsizetype(qMax<qint64>(got, 0)));
        if (got < 0) {
            read.status = FileReadStatus::Unreadable;
            read.reason = file.errorString();
            return read;
        }
        if (got == 0)
            break;
    }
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

} // namespace tolvex
