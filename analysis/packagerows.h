#pragma once
// The texts of the package contents grid: one row per package entry, and back from a row to the
// file it names.

#include <QString>
#include <QStringList>

namespace tolvex {

class PathResolver;

enum PackageColumn { ColumnFileName = 0, ColumnType = 1, ColumnDirectory = 2, ColumnExists = 3 };

// The row of one package entry.
struct PackageRow {
    QString fileName;    // the name without its extension
    QString type;        // the extension without its dot
    QString directory;   // the absolute directory; a root keeps its separator
    bool exists = false; // a file is there, whatever its letter case

    // The texts of the four columns, in order; Exists reads "Yes" or "No".
    QStringList cells() const;
};

// The row for `entry` (a game-relative path, "/" or "\" between parts) below `gameInstallDir`.
PackageRow packageRow(const QString& gameInstallDir, const QString& entry, PathResolver& resolver);

// How much the package holds: the files to pack (all but those left out by choice), how many of
// them are not there, how many are left out, and the bytes of those there.
struct PackageSummary {
    int files = 0;
    int missing = 0;
    int leftOut = 0;
    qint64 bytes = 0;

    // One entry: left out, else packed, there with `size` bytes or not.
    void add(bool leftOut, bool exists, qint64 size);
    // "57 files, 3 missing, 12.4 MB", then ", 2 left out" when some are.
    QString text() const;
};

// The size of the regular file an entry names below the install, whatever its letter case; 0
// when there is none.
qint64 packageFileSize(const QString& gameInstallDir, const QString& entry, PathResolver& resolver);

// The file-system path a row names: directory, separator, name, ".", type (so a name without
// extension ends in "."). No second separator is put after a directory that already ends in one.
QString previewPathOfRow(const QString& directory, const QString& fileName, const QString& type);

} // namespace tolvex
