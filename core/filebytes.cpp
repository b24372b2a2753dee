#include "core/filebytes.h"

#include "core/platform.h"

#include <QFileInfo>

#include <cstring>

namespace tolvex {

bool openRegularFile(QFile& file, const QString& path, QString* reason, QIODevice::OpenMode mode) {
    FileReadStatus status = FileReadStatus::Ok;
    const int fd = platform::openRegularFile(path, status, reason, nullptr, true);
    if (fd < 0)
        return false;
    if (!file.open(fd, mode | QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        platform::closeFile(fd);
        if (reason)
            *reason = file.errorString();
        return false;
    }
    return true;
}

FileRead readRegularFile(const QString& path, qint64 maxSize) {
    FileRead read;
    qint64 size = 0;
    // Read from the descriptor itself: a regular file reads the same without blocking, and
    // each small file costs a few system calls only.
    const int fd = platform::openRegularFile(path, read.status, &read.reason, &size, false);
    if (fd < 0)
        return read;
    const auto tooLarge = [&read, maxSize] {
        read.status = FileReadStatus::TooLarge;
        read.reason = QStringLiteral("it is larger than %1 bytes").arg(maxSize);
    };
    // A regular file's size is true, so the common case is refused unread; the loop still stops
    // one byte past the limit, for a file that grows while it is read.
    if (size > maxSize) {
        platform::closeFile(fd);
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
        const qint64 got = platform::readSome(fd, read.bytes.data() + at, want, &read.reason);
        read.bytes.resize(at + qsizetype(qMax<qint64>(got, 0)));
        if (got < 0) {
            read.status = FileReadStatus::Unreadable;
            platform::closeFile(fd);
            return read;
        }
        if (got == 0)
            break;
    }
    platform::closeFile(fd);
    if (read.bytes.size() > maxSize) {
        tooLarge();
        read.bytes.clear();
    }
    return read;
}

bool isRegularFileUpTo(const QString& path, qint64 maxSize) {
    return platform::entryKind(path) == platform::EntryKind::File &&
           QFileInfo(path).size() <= maxSize;
}

QString systemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace tolvex
