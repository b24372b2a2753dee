#include "formats/bspreader.h"

#include "core/filebytes.h"

#include <QByteArrayMatcher>
#include <QFile>
#include <QtEndian>
#include <cstring>
#include <new>
#include <optional>

namespace tolvex {

namespace {
// The parts of the Quake 2 BSP layout the reader uses.
constexpr qint64 kHeaderSize = 160;    // ident, version, 19 lump entries of 8 bytes
constexpr qint64 kLumpEntryOffset = 8; // lump entry k at 8 + 8k: fileofs, then filelen
constexpr int kEntitiesLump = 0;
constexpr int kTexinfoLump = 5;
constexpr qint64 kTexinfoSize = 76;
constexpr qint64 kTexinfoNameOffset = 40;
constexpr qint64 kTexinfoNameSize = 32;
// Far larger than any Quake 2 map; a lump is read whole, so a larger file is not read.
constexpr qint64 kMaxBspFileSize = 256 << 20;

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
        value = qFromLittleEndian<qint32>(m_bytes.data() + offset);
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

// Where the reader takes the header and the lumps from: the open file, read as far as needed, or
// the bytes of the whole file, read before.
class Blocks {
public:
    virtual ~Blocks() = default;
    // The `size` bytes at `offset` when the file holds them all; a lump that claims more than
    // the file holds is refused before anything is allocated for it. Valid until the next read.
    virtual std::optional<QByteArrayView> read(qint64 offset, qint64 size) = 0;

protected:
    static bool holds(qint64 fileSize, qint64 offset, qint64 size) {
        return offset >= 0 && size >= 0 && size <= fileSize - offset;
    }
};

class FileBlocks : public Blocks {
public:
    explicit FileBlocks(QFile& file) : m_file(file) {}
    std::optional<QByteArrayView> read(qint64 offset, qint64 size) override {
        if (!holds(m_file.size(), offset, size) || !m_file.seek(offset))
            return std::nullopt;
        try {
            m_block = m_file.read(size);
        } catch (const std::bad_alloc&) {
            return std::nullopt; // a lump the file holds but memory does not: a read failure
        }
        if (m_block.size() != size)
            return std::nullopt;
        return QByteArrayView(m_block);
    }

private:
    QFile& m_file;
    QByteArray m_block;
};

class ByteBlocks : public Blocks {
public:
    explicit ByteBlocks(QByteArrayView bytes) : m_bytes(bytes) {}
    std::optional<QByteArrayView> read(qint64 offset, qint64 size) override {
        if (!holds(m_bytes.size(), offset, size))
            return std::nullopt;
        return m_bytes.sliced(offset, size);
    }

private:
    QByteArrayView m_bytes;
};

QByteArrayView valueFrom(QByteArrayView line, qsizetype start) {
    if (start >= line.size())
        return {};
    qsizetype end = line.indexOf('"', start);
    if (end < 0)
        end = line.size();
    return line.sliced(start, end - start);
}

// Returns false on a read failure.
bool readTexinfo(Blocks& blocks, const Lump& lump, MapNameSink& names) {
    // The record count takes filelen as unsigned; a negative filelen thus claims a huge lump.
    const qint64 count = qint64(quint32(lump.filelen)) / kTexinfoSize;
    const std::optional<QByteArrayView> records = blocks.read(lump.fileofs, count * kTexinfoSize);
    if (!records)
        return false;
    const LittleEndianReader reader(*records);
    for (qint64 i = 0; i < count; ++i)
        names.texture(reader.cString(i * kTexinfoSize + kTexinfoNameOffset, kTexinfoNameSize),
                      QLatin1String(".wal"));
    return true;
}

bool readEntities(Blocks& blocks, const Lump& lump, MapNameSink& names) {
    const std::optional<QByteArrayView> text = blocks.read(lump.fileofs, lump.filelen);
    if (!text)
        return false;
    // Lines end at LF only; the text after the last LF is never examined.
    examineKeyLines(text->first(text->lastIndexOf('\n') + 1), names);
    return true;
}

enum class BspRead { Read, Invalid, Failed };

// The header, the texinfo lump, then the entities lump.
BspRead readBlocks(Blocks& blocks, MapNameSink& names) {
    const std::optional<QByteArrayView> headerBytes = blocks.read(0, kHeaderSize);
    if (!headerBytes)
        return BspRead::Failed;
    if (!hasCompiledMapIdent(*headerBytes))
        return BspRead::Invalid;
    const LittleEndianReader header(*headerBytes);
    const Lump texinfo = lumpEntry(header, kTexinfoLump);
    const Lump entities = lumpEntry(header, kEntitiesLump);
    if (!readTexinfo(blocks, texinfo, names) || !readEntities(blocks, entities, names))
        return BspRead::Failed;
    return BspRead::Read;
}

void showIoError(MessageSink& sink) {
    sink.showMessage(MessageKind::Error, QStringLiteral("File I/O error."));
}

void report(BspRead read, MessageSink& sink) {
    if (read == BspRead::Invalid)
        sink.showMessage(MessageKind::Error, QStringLiteral("Invalid BSP file."));
    else if (read == BspRead::Failed)
        showIoError(sink);
}
} // namespace

bool hasCompiledMapIdent(QByteArrayView header) {
    return header.startsWith("IBSP") || header.startsWith("QBSP");
}

void examineKeyLines(QByteArrayView text, MapNameSink& names) {
    // Only lines holding a quoted key can change the findings, so the text is searched for the
    // keys rather than walked line by line. Each such line is examined once, in text order.
    static const QByteArrayMatcher skyKey("\"sky\"");
    static const QByteArrayMatcher noiseKey("\"noise\"");
    qsizetype nextSky = skyKey.indexIn(text);
    qsizetype nextNoise = noiseKey.indexIn(text);
    while (nextSky >= 0 || nextNoise >= 0) {
        const qsizetype hit = nextSky < 0     ? nextNoise
                              : nextNoise < 0 ? nextSky
                                              : qMin(nextSky, nextNoise);
        const qsizetype start = text.first(hit).lastIndexOf('\n') + 1;
        qsizetype end = text.indexOf('\n', hit);
        if (end < 0)
            end = text.size();
        examineEntityLine(text.sliced(start, end - start), names);
        const qsizetype rest = end + 1; // the next line's start
        if (names.hasSky())
            nextSky = -1; // the sky is set for good
        else if (nextSky >= 0 && nextSky < rest)
            nextSky = skyKey.indexIn(text, rest);
        if (nextNoise >= 0 && nextNoise < rest)
            nextNoise = noiseKey.indexIn(text, rest);
    }
}

void examineEntityLine(QByteArrayView line, MapNameSink& names) {
    // Positions 1 to 7 are taken to hold "sky", a blank and the value's opening quote; positions
    // 1 to 9 the same for "noise".
    if (!names.hasSky() && line.contains("\"sky\""))
        names.sky(valueFrom(line, 7));
    if (line.contains("\"noise\""))
        names.sound(valueFrom(line, 9));
}

void ReadBspMap(const QString& path, MapFindings& findings, MessageSink& sink) {
    MapFindingsCollector names(findings);
    readBspNames(path, names, sink);
}

void readBspNames(const QString& path, MapNameSink& names, MessageSink& sink) {
    QFile file;
    if (!openRegularFile(file, path) || file.size() > kMaxBspFileSize) {
        showIoError(sink);
        return;
    }
    names.reset();
    FileBlocks blocks(file);
    report(readBlocks(blocks, names), sink);
}

void readBspNames(const FileRead& file, MapNameSink& names, MessageSink& sink) {
    const bool failedPartWay = file.status == FileReadStatus::Unreadable;
    if ((!file.ok() && !failedPartWay) || file.bytes.size() > kMaxBspFileSize) {
        showIoError(sink);
        return;
    }
    names.reset();
    ByteBlocks blocks(file.bytes);
    const BspRead read = readBlocks(blocks, names);
    // A read that failed part-way was read as far as its bytes go, and is a read failure.
    report(failedPartWay && read == BspRead::Read ? BspRead::Failed : read, sink);
}

} // namespace tolvex
