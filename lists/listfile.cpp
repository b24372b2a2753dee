/*
 * Reads and writes list files, keeps map lists in order and compares folders for the list
 * commands. A loaded file goes from readListFile through loadedListEntries, which trims it, and a
 * map list then through sortMapList, because the insert functions search by halves and need that
 * order. The folder functions compare cleaned path text, except isMapInDirectory, which asks the
 * file system.
 */
#include "lists/listfile.h"

#include "core/filebytes.h"
#include "core/messages.h"
#include "core/sortedlist.h"
#include "core/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace tolvex {

std::optional<QStringList> readListFile(const QString& path, QList<OverlongLine>* overlong,
                                        qint64 maxSize, FileReadStatus* status) {
    const FileRead read = readRegularFile(path, maxSize);
    // Set before the failure return, so the caller learns the reason when no lines come back.
    if (status)
        *status = read.status;
    if (!read.ok())
        return std::nullopt;
    if (!overlong)
        return splitTextLines(read.bytes);
    return splitTextLines(read.bytes, kMaxListLineLength, overlong);
}

bool writeListFile(const QString& path, const QStringList& lines) {
    if (QFileInfo(path).isDir())
        return false;
    // QSaveFile writes to a temporary file and puts it in place at commit, so each early return
    // below leaves an existing list as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = joinTextLines(lines);
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

bool hasExtension(const QString& path, const QString& extension) {
    return QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) == 0;
}

QString otherExtensionWarning(const QString& extension) {
    return QStringLiteral("Loading a file with its extension name other than default '%1'\n"
                          "is not suggested. You have been warned!")
        .arg(extension);
}

void warnOnOtherExtension(const QString& path, const ListFileKind& kind, MessageSink& sink) {
    if (!hasExtension(path, kind.extension))
        sink.showMessage(MessageKind::Warning, otherExtensionWarning(kind.extension));
}

void RemoveEmptyEntries(QStringList& entries) {
    entries.removeIf([](const QString& entry) { return entry.isEmpty(); });
}

QStringList loadedListEntries(const QStringList& lines) {
    QStringList entries;
    entries.reserve(lines.size());
    // Trimming comes first: a line of blanks is empty only afterwards, and would otherwise stay as
    // an entry.
    for (const QString& line : lines)
        entries << trimControl(line);
    RemoveEmptyEntries(entries);
    return entries;
}

// Entries before low do not sort after the name, and entries from high on do. For "b" in a, B, b,
// c: mid 2 moves low to 3, mid 3 moves high to 3, and the result is 3, after both equal entries.
int sortedInsertIndex(const QStringList& sorted, const QString& name) {
    int low = 0, high = int(sorted.size());
    while (low < high) {
        const int mid = (low + high) / 2;
        if (localeCompare(sorted[mid], name, Qt::CaseInsensitive) <= 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// The comparison must stay the one sortedInsertIndex uses, or its search would go wrong.
void sortMapList(QStringList& entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
        return localeCompare(a, b, Qt::CaseInsensitive) < 0;
    });
}

int mapNameInsertIndex(const QStringList& sorted, const QString& name) {
    if (sorted.contains(name, Qt::CaseInsensitive))
        return -1;
    return sortedInsertIndex(sorted, name);
}

namespace {
// cleanPath resolves "." and ".." in the text alone, so symbolic links are not followed.
QStringList pathParts(const QString& path) {
    QString normal = path;
    normal.replace(u'\\', u'/');
    return QDir::cleanPath(normal).split(u'/', Qt::SkipEmptyParts);
}

// Whether root's parts are the first parts of dir's.
bool startsWithParts(const QStringList& dirParts, const QStringList& rootParts) {
    if (rootParts.size() > dirParts.size())
        return false;
    for (qsizetype i = 0; i < rootParts.size(); ++i)
        if (dirParts[i] != rootParts[i])
            return false;
    return true;
}
} // namespace

bool isInsideDirectory(const QString& dir, const QString& root) {
    // An empty root has no parts and would count as the start of every path.
    if (root.isEmpty())
        return false;
    return startsWithParts(pathParts(dir), pathParts(root));
}

QString relativeIncludeDir(const QString& dir, const QString& root) {
    const QStringList dirParts = pathParts(dir);
    const QStringList rootParts = pathParts(root);
    if (!startsWithParts(dirParts, rootParts))
        return QString();
    QString rel;
    // With root /games/q2 and dir /games/q2/baseq2/maps, the loop starts at part 2 and gives
    // /baseq2/maps.
    for (qsizetype i = rootParts.size(); i < dirParts.size(); ++i)
        rel += u'/' + dirParts[i];
    return rel;
}

bool isMapInDirectory(const QString& filePath, const QString& mapDir) {
    const QFileInfo file(filePath);
    if (!file.isFile() || mapDir.isEmpty())
        return false;
    if (!hasExtension(filePath, QStringLiteral("bsp")) &&
        !hasExtension(filePath, QStringLiteral("map")))
        return false;
    // Canonical paths make a folder reached through a symbolic link equal to its target. They are
    // empty for a folder that does not exist, so the check below keeps two empty paths from
    // counting as equal.
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return !folder.isEmpty() && folder == QFileInfo(mapDir).canonicalFilePath();
}

} // namespace tolvex
