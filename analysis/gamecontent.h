#pragma once
// The user's own game as the extended search sees it: the paks and zip packs of the game folders
// (a mod's, then baseq2's), read once, and the loose files beside them, found whatever their
// letter case. A file the game loads from a pak ships with the game; a loose one travels with
// the map.

#include "core/messages.h"
#include "core/pathresolver.h"
#include "formats/pakfile.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tolvex {

// The game folders searched for `game`: the mod's first when it is not baseq2, then baseq2.
QStringList gameFoldersOf(const QString& game);

// The packs of the game folders: which files they hold, and their bytes on demand.
class GamePaks {
public:
    ~GamePaks();

    // Reads pak0.pak … pak9.pak and the .pkz, .pk3 and .zip packs of the game folders below
    // `installDir`: `game`'s first when it is not baseq2, then baseq2's. A damaged pack, a
    // missing game folder and a game without one readable pak are each reported as a warning.
    static std::shared_ptr<const GamePaks> read(const QString& installDir, const QString& game,
                                                MessageSink& sink);

    // The game folders, the mod's first: "mymod", "baseq2".
    const QStringList& folders() const { return m_folders; }
    const QString& installDir() const { return m_installDir; }
    bool isEmpty() const { return m_packs.empty(); }

    // Whether a pack of game folder `folder` (an index of folders()) holds `path` (below the
    // game folder, "/" between parts, letter case ignored); `packPath` is then the pack's path.
    bool holds(int folder, const QString& path, QString* packPath = nullptr) const;
    // The bytes of that file from the last-loaded pack of the folder that holds it; none when
    // it is larger than `maxSize` or cannot be read.
    std::optional<QByteArray> read(int folder, const QString& path, qint64 maxSize) const;

    // Whether reading again would find the same: the same install and game, and the same pack
    // files with the same sizes and times.
    bool isCurrent(const QString& installDir, const QString& game) const;

private:
    struct Pack;
    struct Place {
        int pack = -1;
        QString name;   // as stored in the pack
        PakEntry entry; // where it lies in a pak
    };
    GamePaks() = default;
    static QStringList packFiles(const QString& installDir, const QStringList& folders,
                                 QList<int>* folderOf);

    QString m_installDir;
    QString m_game;
    QStringList m_folders;
    std::vector<std::unique_ptr<Pack>> m_packs;
    QList<QHash<QString, Place>> m_files; // per folder: entry key -> the pack that wins
    QStringList m_signature;              // each pack file met: path, size and time
};

// Where the game finds one file: in a pack, loose, or nowhere.
struct GameFile {
    enum class Place { Pak, Loose, Missing };
    Place place = Place::Missing;
    // The game folder (of GameContent::folders()) it is in; for a missing file the game folder
    // of the search (the mod when there is one).
    int folder = 0;
    QString file; // the loose file, or the pack that holds it
};

// The game for one scan: the packs as read, the loose files as they are now, each directory
// listed once. Lookups may come from several threads at once.
class GameContent {
public:
    // Finds the game folders' directories in the install.
    explicit GameContent(const GamePaks& paks);
    ~GameContent();

    bool hasPaks() const { return !m_paks.isEmpty(); }
    // The game folders, the mod's first: "mymod", "baseq2".
    const QStringList& folders() const { return m_paks.folders(); }
    // Looks `path` (below a game folder, "/" between parts) up as the game does: the mod's packs,
    // the mod's folder, then baseq2's packs and folder.
    GameFile find(const QString& path) const;
    // The package entry of the file found at `path`: "/" + its game folder + "/" + the path.
    QString entryOf(const GameFile& file, const QString& path) const {
        return u'/' + folders()[file.folder] + u'/' + path;
    }
    // The bytes of a file found in a pack or loose; none when missing, larger than `maxSize`
    // or unreadable.
    std::optional<QByteArray> read(const GameFile& file, const QString& path, qint64 maxSize) const;
    // The loose files of `folder` (below the game folders, "maps") whose name without its last
    // extension is `base`, letter case aside: their paths below the game folders
    // ("maps/x.ent"), the mod's first. Each folder is listed once for the scan.
    QStringList looseFilesNamed(const QString& folder, const QString& base) const;
    // The same for the loose files whose name begins with `prefix`, letter case aside.
    QStringList looseFilesStartingWith(const QString& folder, const QString& prefix) const;

private:
    struct Listing;
    const Listing& listingOf(const QString& folder) const;

    const GamePaks& m_paks;
    mutable PathResolver m_resolver; // one listing per directory for the scan
    QStringList m_folderPaths;       // each game folder's directory; empty where there is none
    mutable std::mutex m_mutex;      // guards m_listings
    mutable QHash<QString, std::shared_ptr<Listing>> m_listings;
};

} // namespace tolvex
