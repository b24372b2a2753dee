#pragma once
// Reader of Quake 2 package files (".pak"): the header "PACK", the directory's offset and length,
// and a directory of 64-byte entries (a 56-byte name, the file's offset and length, little
// endian). Every offset and length is checked against the size of the pak, so a damaged or
// hostile pak never makes us read outside it or allocate more than it holds.

#include <QList>
#include <QString>

#include <optional>

class QIODevice;

namespace tolvex {

struct PakEntry {
    QString name; // as stored, "/" between its parts (e.g. "pics/colormap.pcx")
    quint32 offset = 0;
    quint32 length = 0;
};

class PakFile {
public:
    // Reads the directory of the pak at `path`. False (with `error` set when given) when the file
    // cannot be read or is not a pak; entries that point outside the pak are left out.
    bool open(const QString& path, QString* error = nullptr);
    // The same, for a pak held by an open, seekable device that stays open while it is used.
    bool open(QIODevice* device, QString* error = nullptr);

    const QList<PakEntry>& entries() const { return m_entries; }
    // The entry with this name, letter case ignored and "\" taken as "/"; null when there is none.
    const PakEntry* find(const QString& name) const;
    // The bytes of the named entry (found as by find); none when it is absent or cannot be read.
    std::optional<QByteArray> read(const QString& name) const;
    std::optional<QByteArray> read(const PakEntry& entry) const;

private:
    bool readDirectory(QIODevice& device, QString* error);

    QString m_path;                // set when opened by path: each read opens the file anew
    QIODevice* m_device = nullptr; // set when opened on a device
    QList<PakEntry> m_entries;
};

// A directory entry name in the form find() compares: case-folded, "/" between parts.
QString pakEntryKey(const QString& name);

} // namespace tolvex
