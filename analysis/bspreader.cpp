#include "analysis/bspreader.h"

#include <QFile>
#include <cstring>

namespace {
// The parts of the Quake 2 BSP layout the reader uses.
constexpr char kIdent[] = "IBSP";
constexpr qint64 kHeaderSize = 160;    // ident, version, 19 lump entries of 8 bytes
constexpr qint64 kLumpEntryOffset = 8; // lump entry k at 8 + 8k: fileofs, then filelen
constexpr int kEntitiesLump = 0;
constexpr int kTexinfoLump = 5;
constexpr qint64 kTexinfoSize = 76;
constexpr qint64 kTexinfoNameOffset = 40;
constexpr qint64 kTexinfoNameSize = 32;

// Reads little-endian fields from a block of bytes; every read is checked against its end.
class LittleEndianReader {
public:
    explicit LittleEndianReader(QByteArrayView bytes) : m_bytes(bytes) {}

    bool has(qint64 offset, qint64 size) const {
        return offset >= 0 && size >= 0 && size <= m_bytes.size() - offset;
    }
    bool int32At(qint64 offset, qint32& value) const {
        if (!has(offset, 4))
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.data() + offset);
        value = qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
        return true;
    }
    // The bytes up to the first NUL within `size` bytes, or all of them.
    QByteArrayView cString(qint64 offset, qint64 size) const {
        if (!has(offset, size))
            return {};
        const char* start = m_bytes.data() + offset;
        const void* nul = std::memchr(start, '\0', size_t(size));
        return QByteArrayView(start, nul ? static_cast<const char*>(nul) - start : size);
    }

private:
    QByteArrayView m_bytes;
};

struct Lump {
    qint32 fileofs = 0;
    qint32 filelen = 0;
};

Lump lumpEntry(const LittleEndianReader& header, int index) {
    Lump lump;
    const qint64 at = kLumpEntryOffset + 8 * index;
    header.int32At(at, lump.fileofs);
    header.int32At(at + 4, lump.filelen);
    return lump;
}

// Reads `size` bytes at `offset` when the file holds them all; a lump that claims more than the
// file holds is refused before anything is allocated for it.
bool readBlock(QFile& file, qint64 offset, qint64 size, QByteArray& out) {
    if (offset < 0 || size < 0 || size > file.size() - offset)
        return false;
    if (!file.seek(offset))
        return false;
    out = file.read(size);
    return out.size() == size;
}

QString valueFrom(QByteArrayView line, qsizetype start) {
    if (start >= line.size())
        return QString();
    qsizetype end = line.indexOf('"', start);
    if (end < 0)
        end = line.size();
    return QString::fromLocal8Bit(line.sliced(start, end - start));
}

// Returns false on a read failure.
bool readTexinfo(QFile& file, const Lump& lump, MapFindings& findings) {
    // The record count takes filelen as unsigned; a negative filelen thus claims a huge lump.
    const qint64 count = qint64(quint32(lump.filelen)) / kTexinfoSize;
    QByteArray records;
    if (!readBlock(file, lump.fileofs, count * kTexinfoSize, records))
        return false;
    const LittleEndianReader reader(records);
    for (qint64 i = 0; i < count; ++i) {
        const QByteArrayView name =
            reader.cString(i * kTexinfoSize + kTexinfoNameOffset, kTexinfoNameSize);
        findings.textures.add(QString::fromLocal8Bit(name) + QStringLiteral(".wal"));
    }
    return true;
}

bool readEntities(QFile& file, const Lump& lump, MapFindings& findings) {
    QByteArray text;
    if (!readBlock(file, lump.fileofs, lump.filelen, text))
        return false;
    // Lines end at LF only; the text after the last LF is never examined.
    qsizetype start = 0;
    for (qsizetype lf = text.indexOf('\n'); lf >= 0; lf = text.indexOf('\n', start)) {
        examineEntityLine(QByteArrayView(text).sliced(start, lf - start), findings);
        start = lf + 1;
    }
    return true;
}
} // namespace

void examineEntityLine(QByteArrayView line, MapFindings& findings) {
    // Positions 1 to 7 are taken to hold "sky", a blank and the value's opening quote; positions
    // 1 to 9 the same for "noise".
    if (findings.sky.isEmpty() && line.contains("\"sky\""))
        findings.sky = valueFrom(line, 7);
    if (line.contains("\"noise\""))
        findings.sounds.add(valueFrom(line, 9));
}

void ReadBspMap(const QString& path, MapFindings& findings, MessageSink& sink) {
    const auto ioError = [&sink] { sink.showMessage(MessageKind::Error, QStringLiteral("File I/O error.")); };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ioError();
        return;
    }
    findings.clear();
    const QByteArray headerBytes = file.read(kHeaderSize);
    if (headerBytes.size() != kHeaderSize) {
        ioError();
        return;
    }
    if (!headerBytes.startsWith(kIdent)) {
        sink.showMessage(MessageKind::Error, QStringLiteral("Invalid BSP file."));
        return;
    }
    const LittleEndianReader header(headerBytes);
    if (!readTexinfo(file, lumpEntry(header, kTexinfoLump), findings)
        || !readEntities(file, lumpEntry(header, kEntitiesLump), findings))
        ioError();
}
