#pragma once
// The writer of Quake 2 pak files, which the original engine loads as pak0.pak to pak9.pak:
// "PACK", the directory's offset and length, the files' bytes one after another, then the
// directory of 64-byte entries (a 56-byte name ending in a NUL, the file's offset and length,
// little endian).

#include <QList>
#include <QString>
#include <QStringList>

namespace tolvex {

class ZipMaster;

// One file of a pak.
struct PakMember {
    QString path; // on disk
    QString name; // in the pak, "/" between parts: "textures/e1u1/wall.wal"
    qint64 size = 0;
};

// The longest name a pak holds: its 56-byte field less the NUL that ends it, for the engines
// read the name up to a NUL.
inline constexpr qsizetype kMaxPakNameBytes = 55;
// The most a pak holds: the engine takes its offsets as signed 32-bit numbers.
inline constexpr qint64 kMaxPakBytes = 0x7fffffff;

// The names of `members` that a pak cannot hold, in their order.
QStringList namesAPakCannotHold(const QList<PakMember>& members);

// Writes `members` into the file at `path` (created or emptied), each read again as it is
// written, reporting through `reporter` as its Add does (the file count, the total size, each
// file's start and bytes, the batch end is the caller's) and stopping at its cancel. Names a
// later member repeats (letter case aside) hold the later member's file. False, with `error`
// saying why, when a file cannot be read, the pak cannot be written, would pass kMaxPakBytes,
// or the run was cancelled (`error` then empty).
bool writePak(ZipMaster& reporter, const QString& path, const QList<PakMember>& members,
              QString* error);

} // namespace tolvex
