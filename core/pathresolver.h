#pragma once
// Finds game files whatever their letter case, as the game and Windows do, on a file system that
// tells letter case apart. Every answer comes from one listing per directory, kept for the life
// of the resolver (which entries it holds and which of them are regular files): make one per
// command so that each command sees the files as they are. A resolver may be shared by threads.

#include "core/platform.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tolvex {

class PathResolver {
public:
    PathResolver();
    ~PathResolver();
    PathResolver(const PathResolver&) = delete;
    PathResolver& operator=(const PathResolver&) = delete;

    // The path of an existing file or directory named by `relative` below `root`, each part
    // matched without regard to letter case ("/" and "\" both separate parts; an exact match is
    // preferred). Empty when nothing matches. The root itself is taken as it is.
    QString resolve(const QString& root, const QString& relative);
    // The same, for a path that is already whole (absolute or relative to the current directory).
    QString resolve(const QString& path);
    // The path of a regular file named so (a link counts as what it points to); empty when
    // nothing matches or it is no regular file.
    QString resolveFile(const QString& root, const QString& relative);

    // Whether that path names a regular file (a link counts as what it points to).
    bool isFile(const QString& root, const QString& relative);
    bool isFile(const QString& path);

    // Warnings for the files that lookups since the last call missed because their names are not
    // valid UTF-8: Qt cannot carry such a name, so the file cannot be named although it is there.
    // Each names the folder and the name with its odd bytes escaped, once.
    QStringList takeUnnamableWarnings();

    // What a directory entry is, links followed.
    using Kind = platform::EntryKind;
    // One directory's entries, as listed once.
    struct Listing;

private:
    struct Found {
        QString path;
        Kind kind = Kind::Missing;
    };
    Found find(const QString& root, const QString& relative);
    Found findWhole(const QString& path);
    // The listing of `dir`, made on first use; stays valid for the resolver's life.
    const Listing& listing(const QString& dir);
    Kind rootKind(const QString& root);

    // After a miss of `part` in `dir`, listed as `names`: notes the names there that `part` may
    // mean but that cannot be named.
    void noteUnnamable(const QString& dir, const Listing& names, const QString& part);

    // The caches, split by directory so that threads resolving at once seldom wait for each
    // other; each shard's mutex guards its caches, not the listings once made.
    struct Shard {
        std::mutex mutex;
        QHash<QString, const Listing*> listings;
        std::vector<std::unique_ptr<Listing>> owned;
        QHash<QString, Kind> roots;
    };
    static constexpr std::size_t kShards = 64;
    Shard& shardOf(const QString& dir) { return m_shards[qHash(dir) % kShards]; }
    Shard m_shards[kShards];
    std::mutex m_warningsMutex; // guards the warnings
    QStringList m_unnamable;
};

// The parts of a path relative to some folder, "/" and "\\" both separating them, empty and "."
// parts dropped; none when a ".." part could lead out of that folder.
std::optional<QStringList> pathPartsWithin(const QString& path);

// The file-system path of a game-relative entry: the install directory followed by the entry,
// "/" and "\" both taken as separators, written with the platform's separator.
QString gameFilePath(const QString& installDir, const QString& entry);

} // namespace tolvex
