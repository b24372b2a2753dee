/*
 * Opens a package, keeps its directory in memory and hands out the bytes of single entries on
 * request. Both open calls reset the object, let readDirectory check and collect the entries, and
 * record the path or the device only on success. A later read goes back to that source, so the pak
 * must stay reachable after opening. Lookups put both names through pakEntryKey, which makes
 * letter case and slash direction irrelevant.
 */
#include "formats/pakfile.h"

#include "core/filebytes.h"

#include <QFile>
#include <QtEndian>

namespace tolvex {

namespace {
constexpr int kHeaderSize = 12;
constexpr int kEntrySize = 64;
constexpr int kNameSize = 56;

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}
} // namespace

QString pakEntryKey(const QString& name) {
    return QString(name).replace(u'\\', u'/').toCaseFolded();
}

// The old state goes first, and readDirectory adds entries only after its last check that can
// fail, so a failed open leaves an empty pak from which nothing can be read.
bool PakFile::open(const QString& path, QString* error) {
    m_entries.clear();
    m_device = nullptr;
    m_path.clear();
    QFile file;
    QString reason;
    if (!openRegularFile(file, path, &reason)) {
        setError(error, QStringLiteral("cannot open %1: %2").arg(path, reason));
        return false;
    }
    if (!readDirectory(file, error))
        return false;
    m_path = path;
    return true;
}

bool PakFile::open(QIODevice* device, QString* error) {
    m_entries.clear();
    m_device = nullptr;
    m_path.clear();
    // Directory and entries are reached by seeking and checked against the size, which a
    // sequential device does not offer.
    if (!device || !device->isOpen() || device->isSequential()) {
        setError(error, QStringLiteral("not a readable, seekable device"));
        return false;
    }
    if (!readDirectory(*device, error))
        return false;
    m_device = device;
    return true;
}

bool PakFile::readDirectory(QIODevice& device, QString* error) {
    const qint64 size = device.size();
    if (!device.seek(0)) {
        setError(error, QStringLiteral("cannot read the header"));
        return false;
    }
    const QByteArray header = device.read(kHeaderSize);
    if (header.size() != kHeaderSize || !header.startsWith("PACK")) {
        setError(error, QStringLiteral("not a pak file"));
        return false;
    }
    const auto* h = reinterpret_cast<const uchar*>(header.constData());
    const quint32 dirOffset = qFromLittleEndian<quint32>(h + 4);
    const quint32 dirLength = qFromLittleEndian<quint32>(h + 8);
    // The sum is made in 64 bits: offset 0xFFFFFFC0 plus length 64 would wrap to 0 in 32 bits and
    // pass.
    if (dirLength % kEntrySize != 0 || qint64(dirOffset) + qint64(dirLength) > size) {
        setError(error, QStringLiteral("the directory lies outside the pak"));
        return false;
    }
    if (!device.seek(dirOffset)) {
        setError(error, QStringLiteral("cannot read the directory"));
        return false;
    }
    const QByteArray dir = device.read(dirLength);
    if (dir.size() != qsizetype(dirLength)) {
        setError(error, QStringLiteral("cannot read the directory"));
        return false;
    }
    const auto* d = reinterpret_cast<const uchar*>(dir.constData());
    const qsizetype count = dir.size() / kEntrySize;
    m_entries.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const uchar* e = d + i * kEntrySize;
        const auto* nameBytes = reinterpret_cast<const char*>(e);
        PakEntry entry;
        // A name that fills all 56 bytes has no terminating zero, so the length is capped.
        entry.name = QString::fromLatin1(nameBytes, qstrnlen(nameBytes, kNameSize));
        entry.offset = qFromLittleEndian<quint32>(e + kNameSize);
        entry.length = qFromLittleEndian<quint32>(e + kNameSize + 4);
        // An entry that claims bytes past the end of the pak cannot be read: leave it out.
        if (entry.name.isEmpty() || qint64(entry.offset) + qint64(entry.length) > size)
            continue;
        m_entries << entry;
    }
    return true;
}

// Walks the entries in directory order, so of two names with the same key the first wins. The
// pointer leads into m_entries and must not be used after the next open.
const PakEntry* PakFile::find(const QString& name) const {
    const QString key = pakEntryKey(name);
    for (const PakEntry& entry : m_entries) {
        if (pakEntryKey(entry.name) == key)
            return &entry;
    }
    return nullptr;
}

std::optional<QByteArray> PakFile::read(const QString& name) const {
    const PakEntry* entry = find(name);
    if (!entry)
        return std::nullopt;
    return read(*entry);
}

std::optional<QByteArray> PakFile::read(const PakEntry& entry) const {
    // Declared outside the branch below because device may point to it until the read is done.
    QFile file;
    QIODevice* device = m_device;
    if (!device) {
        if (m_path.isEmpty())
            return std::nullopt;
        if (!openRegularFile(file, m_path))
            return std::nullopt;
        device = &file;
    }
    // The pak may have changed since its directory was read: check again before allocating.
    if (qint64(entry.offset) + qint64(entry.length) > device->size() || !device->seek(entry.offset))
        return std::nullopt;
    QByteArray bytes = device->read(entry.length);
    // A short read counts as a failure, not as a shorter file.
    if (bytes.size() != qsizetype(entry.length))
        return std::nullopt;
    return bytes;
}

} // namespace tolvex
