#pragma once
// Whole small files read into memory, for the readers that decode from bytes (pictures,
// textures, palettes).

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

namespace tolvex {

// The bytes of the file at `path`; nothing when it cannot be opened or is larger than `maxSize`
// (then it is not what the caller reads, and it is not read).
inline std::optional<QByteArray> readFileUpTo(const QString& path, qint64 maxSize) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxSize)
        return std::nullopt;
    return file.readAll();
}

} // namespace tolvex
