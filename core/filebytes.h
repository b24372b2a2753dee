#pragma once
// The one way Tolvex reads a file it is given: only a regular file (after links), and never more
// than the reader's own limit. A device reads for ever and claims a size of 0, a FIFO blocks
// whoever opens it; neither is ever opened for reading.

#include "core/stoprequest.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

namespace tolvex {

enum class FileReadStatus {
    Ok,
    Missing,    // no such file
    NotRegular, // a folder, a device, a FIFO, a socket
    TooLarge,   // more bytes than the reader's limit
    Unreadable, // it could not be opened or read (permissions, an I/O error)
    Stopped,    // the read was asked to stop before it ended
};

struct FileRead {
    FileReadStatus status = FileReadStatus::Missing;
    // The file's bytes; after a failed read, the bytes read before it.
    QByteArray bytes;
    // Why it failed, as a phrase for a message ("it is not a regular file").
    QString reason;
    bool ok() const { return status == FileReadStatus::Ok; }
};

// The system's text for an errno value ("No space left on device").
QString systemErrorText(int error);

// Opens `path` into `file` (`mode` with ReadOnly) when it is a regular file. The type is checked
// before the open and again on the opened descriptor, so nothing swapped in between is read, and
// the open itself cannot block. False, with `reason` saying why, otherwise.
bool openRegularFile(QFile& file, const QString& path, QString* reason = nullptr,
                     QIODevice::OpenMode mode = QIODevice::ReadOnly);

// The whole regular file at `path`, when it holds at most `maxSize` bytes; at most maxSize + 1
// bytes are ever read, whatever size the file claims. A large file is read in parts, `stop`
// asked before each; a stop ends the read with nothing kept.
FileRead readRegularFile(const QString& path, qint64 maxSize, const StopRequest& stop = {});

// The bytes of the file at `path`; nothing when readRegularFile fails (then it is not what the
// caller reads, and it is not read).
inline std::optional<QByteArray> readFileUpTo(const QString& path, qint64 maxSize) {
    FileRead read = readRegularFile(path, maxSize);
    if (!read.ok())
        return std::nullopt;
    return std::move(read.bytes);
}

// Whether `path` names a regular file (after links) of at most `maxSize` bytes, for readers that
// take a path themselves (the sound player).
bool isRegularFileUpTo(const QString& path, qint64 maxSize);

} // namespace tolvex
