#pragma once
// Map list and include list files, and the small path rules of the list commands. Qt Core only.

#include "core/filebytes.h"
#include "core/textfile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tolvex {

class MessageSink;

// The kinds of list file: the filter of their file dialogs and their default extension. The
// left-out list (the patterns of lists/exclusions.h) is ours; it keeps the layout of the others.
struct ListFileKind {
    QString filter;
    QString extension;
};
inline const ListFileKind kMapListFile{QStringLiteral("Map list files (*.dml)|*.dml"),
                                       QStringLiteral("dml")};
inline const ListFileKind kIncludeListFile{QStringLiteral("Include list files (*.dil)|*.dil"),
                                           QStringLiteral("dil")};
inline const ListFileKind kExclusionListFile{QStringLiteral("Left-out list files (*.dxl)|*.dxl"),
                                             QStringLiteral("dxl")};

// The largest list file read: far more than any list of maps or rules; a larger one (or a
// device, which claims a size of 0 and never ends) is not read.
constexpr qint64 kMaxListFileSize = 64 << 20;
// The longest line a map list or an include list takes: a map or a rule longer than a path can
// be names nothing.
constexpr qsizetype kMaxListLineLength = kMaxPathLength;

// The lines of a list file, as split by splitTextLines (not yet trimmed); nothing when the file
// cannot be read (missing, not a regular file, larger than `maxSize`, unreadable), and then
// `status`, when given, says which. With `overlong`, lines longer than kMaxListLineLength are left
// out and noted there.
std::optional<QStringList> readListFile(const QString& path,
                                        QList<OverlongLine>* overlong = nullptr,
                                        qint64 maxSize = kMaxListFileSize,
                                        FileReadStatus* status = nullptr);

// Writes the lines, each followed by CR LF; an empty list gives an empty file. False when the
// file cannot be created. An existing file is replaced only by a complete new one.
bool writeListFile(const QString& path, const QStringList& lines);

// Whether the file's extension (after its last dot) is `extension`, letter case ignored.
bool hasExtension(const QString& path, const QString& extension);

// The warning shown when a list file with another extension than `extension` is loaded.
QString otherExtensionWarning(const QString& extension);
// Shows that warning when `path` does not have the extension of its kind; loading goes on.
void warnOnOtherExtension(const QString& path, const ListFileKind& kind, MessageSink& sink);

// Deletes every empty entry.
void RemoveEmptyEntries(QStringList& entries);
// The entries of a loaded list file: each line trimmed of characters up to code 32, then the
// empty ones removed.
QStringList loadedListEntries(const QStringList& lines);

// Where `name` goes in a list kept in ascending order with letter case ignored: after every entry
// that does not sort after it, so equal entries keep the order in which they came.
int sortedInsertIndex(const QStringList& sorted, const QString& name);

// Sorts a loaded map list as the map list is kept: letter case ignored, equal entries in the
// order they came (the order sortedInsertIndex gives them one by one).
void sortMapList(QStringList& entries);

// Where the map picker puts a map name in the sorted map list: its sorted place, or -1 when the
// list holds the name already in any letter case.
int mapNameInsertIndex(const QStringList& sorted, const QString& name);

// Whether `dir` is `root` or lies below it, compared path part by part (so "/games/q2-old" is
// not inside "/games/q2"). Both are taken as absolute, "/" and "\" as separators.
bool isInsideDirectory(const QString& dir, const QString& root);

// The part of `dir` below `root` with "/" before each part, empty when `dir` is `root` itself:
// "/baseq2/maps" for root/baseq2/maps. Only meaningful when isInsideDirectory holds.
QString relativeIncludeDir(const QString& dir, const QString& root);

// Whether a dropped file can join the map list: a .bsp or .map (any letter case) that lies
// directly in the map directory.
bool isMapInDirectory(const QString& filePath, const QString& mapDir);

} // namespace tolvex
