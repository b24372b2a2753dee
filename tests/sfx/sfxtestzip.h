#pragma once
// Small zip archives for the self-extractor tests, written with libzip.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

struct TestZipEntry {
    QString name;
    QByteArray data;
    bool store = false;   // no compression
    bool symlink = false; // marked as a Unix symbolic link
};

// Every entry's recorded time of last change: 2020-06-01 12:00:00 UTC.
constexpr qint64 kTestZipTime = 1591012800;

// Writes the archive to `path`; fails the test on error.
void writeTestZip(const QString& path, const QList<TestZipEntry>& entries);
QByteArray testZipBytes(const QList<TestZipEntry>& entries);

// `lines` numbered lines with CR LF, as a map's readme has: text that compresses well.
inline QByteArray sampleText(int lines) {
    QByteArray text;
    for (int i = 0; i < lines; ++i)
        text += "line " + QByteArray::number(i) + " of a map readme\r\n";
    return text;
}

// Little-endian fields appended, as zip records hold them.
inline void appendLe16(QByteArray& b, quint32 v) {
    b += char(v & 0xFF);
    b += char(v >> 8 & 0xFF);
}
inline void appendLe32(QByteArray& b, quint32 v) {
    appendLe16(b, v & 0xFFFF);
    appendLe16(b, v >> 16);
}

// Byte offset of the central directory record of entry `index` (0-based) in `zip`.
int centralRecordOffset(const QByteArray& zip, int index);

// A zip bomb of overlapping entries, its offsets counted from `base` bytes into the file it will
// end: each of `entries` entries holds a stored block quoting the next entry's local header,
// followed by the next entry's data; the last one's data is `zeros` zero bytes deflated, which
// all of them share. Every header records the size and checksum its entry really inflates to.
QByteArray overlappingZip(qint64 base, int entries, int zeros);
