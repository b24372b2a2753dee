#pragma once
// Finds game files whatever their letter case, as the game and Windows do, on a file system that
// tells letter case apart. One directory listing is kept per directory for the life of the
// resolver: make one per command so that each command sees the files as they are.

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace tolvex {

class PathResolver {
public:
    // The path of an existing file or directory named by `relative` below `root`, each part
    // matched without regard to letter case ("/" and "\" both separate parts; an exact match is
    // preferred). Empty when nothing matches. The root itself is taken as it is.
    QString resolve(const QString& root, const QString& relative);
    // The same, for a path that is already whole (absolute or relative to the current directory).
    QString resolve(const QString& path);

    bool isFile(const QString& root, const QString& relative);
    bool isFile(const QString& path);

    // Warnings for the files that lookups since the last call missed because their names are not
    // valid UTF-8: Qt cannot carry such a name, so the file cannot be named although it is there.
    // Each names the folder and the name with its odd bytes escaped, once.
    QStringList takeUnnamableWarnings();

private:
    // After a miss of `part` in `dir`: notes the names there that `part` may mean but that
    // cannot be named.
    void noteUnnamable(const QString& dir, const QString& part);
    // Raw names of `dir` that do not survive decoding, listed on the first miss there.
    QHash<QString, QList<QByteArray>> m_undecodable;
    QStringList m_unnamable;

    // Lower-cased name -> name on disk, for the entries of one directory.
    const QHash<QString, QString>& listing(const QString& dir);
    QHash<QString, QHash<QString, QString>> m_listings;
};

// The parts of a path relative to some folder, "/" and "\\" both separating them, empty and "."
// parts dropped; none when a ".." part could lead out of that folder.
std::optional<QStringList> pathPartsWithin(const QString& path);

// The file-system path of a game-relative entry: the install directory followed by the entry,
// "/" and "\" both taken as separators, written with the platform's separator.
QString gameFilePath(const QString& installDir, const QString& entry);

} // namespace tolvex
