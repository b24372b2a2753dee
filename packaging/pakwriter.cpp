#include "packaging/pakwriter.h"

#include "core/filebytes.h"
#include "packaging/zipmaster.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QtEndian>

#include <cstring>

namespace tolvex {

namespace {
constexpr qint64 kHeaderSize = 12;
constexpr qint64 kEntrySize = 64;
constexpr qint64 kNameSize = 56;
// Files are copied, and their bytes reported, in steps of this size.
constexpr qint64 kStep = 64 * 1024;

QByteArray nameBytes(const QString& name) {
    return name.toLocal8Bit();
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Writes all `size` bytes, going on after a write that took only part of them: the next one then
// fails and says why (a full disk, a file-size limit).
bool writeAll(QFile& out, const char* data, qint64 size) {
    while (size > 0) {
        const qint64 written = out.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}
bool writeAll(QFile& out, const QByteArray& bytes) {
    return writeAll(out, bytes.constData(), bytes.size());
}
} // namespace

QStringList namesAPakCannotHold(const QList<PakMember>& members) {
    QStringList names;
    for (const PakMember& member : members)
        if (nameBytes(member.name).size() > kMaxPakNameBytes)
            names << member.name;
    return names;
}

bool writePak(ZipMaster& reporter, const QString& path, const QList<PakMember>& members,
              QString* error) {
    // A name given twice holds the later file, in the place of the first.
    QList<PakMember> kept;
    QHash<QString, qsizetype> places;
    for (const PakMember& member : members) {
        const QString key = member.name.toCaseFolded();
        const auto it = places.constFind(key);
        if (it == places.cend()) {
            places.insert(key, kept.size());
            kept << member;
        } else {
            kept[*it] = member;
        }
    }
    qint64 total = 0;
    for (const PakMember& member : std::as_const(kept))
        total += member.size;
    reporter.report(ProgressFileCount, QString(), kept.size());
    reporter.report(ProgressTotalSize, QString(), total);
    const qint64 directorySize = kEntrySize * kept.size();
    if (kHeaderSize + total + directorySize > kMaxPakBytes) {
        *error = QStringLiteral("A pak holds at most 2 GB; these files are larger.");
        return false;
    }

    QFile out(path);
    // Unbuffered, so that a failed write says why at once.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *error =
            QStringLiteral("Cannot write the archive %1: %2").arg(native(path), out.errorString());
        return false;
    }
    const auto writeFailed = [&] {
        *error =
            QStringLiteral("Cannot write the archive %1: %2").arg(native(path), out.errorString());
        return false;
    };
    if (!writeAll(out, QByteArray(kHeaderSize, '\0')))
        return writeFailed();
    QByteArray directory;
    QByteArray buffer(kStep, Qt::Uninitialized);
    qint64 offset = kHeaderSize;
    for (const PakMember& member : std::as_const(kept)) {
        if (reporter.cancelRequested()) {
            error->clear();
            return false;
        }
        // A file swapped for a FIFO or a device since it was found is not read.
        QFile input;
        if (!openRegularFile(input, member.path)) {
            *error = QStringLiteral("Cannot read %1; the archive %2 was not written.")
                         .arg(native(member.path), native(path));
            return false;
        }
        reporter.report(ProgressFileStart, member.name, member.size);
        qint64 length = 0;
        for (;;) {
            const qint64 got = input.read(buffer.data(), kStep);
            if (got < 0) {
                *error = QStringLiteral("Cannot read %1; the archive %2 was not written.")
                             .arg(native(member.path), native(path));
                return false;
            }
            // A file that grew since it was found still fits, or the pak is refused.
            if (offset + length + got + directorySize > kMaxPakBytes) {
                *error = QStringLiteral("A pak holds at most 2 GB; these files are larger.");
                return false;
            }
            if (!writeAll(out, buffer.constData(), got))
                return writeFailed();
            length += got;
            // A file of no bytes still gets one report, so that its bar fills.
            if (got > 0 || length == 0)
                reporter.report(ProgressBytes, QString(), got);
            if (got == 0)
                break;
            if (reporter.cancelRequested()) {
                error->clear();
                return false;
            }
        }
        QByteArray entry(kEntrySize, '\0');
        const QByteArray name = nameBytes(member.name);
        std::memcpy(entry.data(), name.constData(),
                    size_t(qMin<qint64>(name.size(), kNameSize - 1)));
        qToLittleEndian<quint32>(quint32(offset), entry.data() + kNameSize);
        qToLittleEndian<quint32>(quint32(length), entry.data() + kNameSize + 4);
        directory += entry;
        offset += length;
    }
    if (!writeAll(out, directory))
        return writeFailed();
    QByteArray header(kHeaderSize, '\0');
    header.replace(0, 4, "PACK");
    qToLittleEndian<quint32>(quint32(offset), header.data() + 4);
    qToLittleEndian<quint32>(quint32(directory.size()), header.data() + 8);
    if (!out.seek(0) || !writeAll(out, header))
        return writeFailed();
    out.close();
    if (out.error() != QFileDevice::NoError)
        return writeFailed();
    return true;
}

} // namespace tolvex
