#pragma once
// Reader of the zip packs a game folder may hold besides its paks (".pkz", ".pk3", ".zip"): the
// names of the files inside, and the bytes of one of them, never more than the caller allows.

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>

struct zip;

namespace tolvex {

class ZipPack {
public:
    ZipPack() = default;
    ZipPack(const ZipPack&) = delete;
    ZipPack& operator=(const ZipPack&) = delete;
    ~ZipPack();

    // Reads the pack's directory. False, with `error` set when given, when the file cannot be
    // read or is not a zip archive.
    bool open(const QString& path, QString* error = nullptr);

    // The files inside, "/" between the parts of each name (folders left out).
    const QStringList& names() const { return m_names; }
    // The bytes of the file of that name (as names() gives it); none when it is absent, larger
    // than `maxSize` or cannot be read whole. Safe to call from several threads.
    std::optional<QByteArray> read(const QString& name, qint64 maxSize) const;

private:
    zip* m_archive = nullptr;
    QStringList m_names;
    QHash<QString, quint64> m_index; // name -> the entry's index in the archive
    mutable QMutex m_mutex;          // the archive reads one file at a time
};

} // namespace tolvex
