/*
 * Indexes the names in a game's pack files and answers from that index, and from the loose files
 * on disk, where the game would find a path. GamePaks::read opens the packs in load order and
 * keeps one name table for each game folder; GameContent then asks those tables and the disk
 * folder by folder, the mod's folder first. A folder's position in folders() is its number
 * throughout, so the parallel lists keep a place even for a folder that does not exist. Listings
 * of loose files are made on first use and shared between threads under a mutex and a once_flag.
 */
#include "analysis/gamecontent.h"

#include "analysis/stockfrompaks.h"
#include "core/filebytes.h"
#include "formats/pakfile.h"
#include "formats/zippack.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace tolvex {

// One of pak and zip is set, by the pack's suffix; GamePaks::read for a single file tells the two
// apart by whether zip is null.
struct GamePaks::Pack {
    QString path;
    std::unique_ptr<PakFile> pak;
    std::unique_ptr<ZipPack> zip;
};

namespace {
QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Used both to pick the zip packs of a folder and to choose the reader that opens a pack, so the
// two agree on what counts as a zip.
bool isZipPack(const QString& name) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("pkz") || suffix == QLatin1String("pk3") ||
           suffix == QLatin1String("zip");
}

// What tells one state of a pack file from another: its path, size and time.
QString packSignature(const QString& path) {
    const QFileInfo info(path);
    return QStringLiteral("%1|%2|%3")
        .arg(path)
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch());
}

} // namespace

// The mod's folder comes before the base folder, and the order is the order of precedence in
// GameContent::find. The base game itself, in whatever letter case it is given, yields the base
// folder alone rather than the same folder twice.
QStringList gameFoldersOf(const QString& game) {
    QStringList folders;
    if (game.compare(QLatin1String(kBaseGameFolder), Qt::CaseInsensitive) != 0)
        folders << game;
    folders << QLatin1String(kBaseGameFolder);
    return folders;
}

GamePaks::~GamePaks() = default;

// Lists the packs in load order, all of one folder before the next. When folderOf is given it
// grows in step with the result and holds each pack's index in folders; a folder that is not there
// adds no packs but still uses up its index, so with the first of two missing the packs are marked
// 1.
QStringList GamePaks::packFiles(const QString& installDir, const QStringList& folders,
                                QList<int>* folderOf) {
    if (installDir.isEmpty())
        return {};
    PathResolver resolver;
    QStringList files;
    for (int i = 0; i < folders.size(); ++i) {
        const QString folder = resolver.resolve(installDir, folders[i]);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        // The game loads pak0.pak to pak9.pak, then the zip packs in the order of their names.
        QStringList packs = gameFolderPaks(folder);
        QStringList zips;
        for (const QString& name :
             QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
            if (isZipPack(name))
                zips << QDir(folder).filePath(name);
        packs += zips;
        for (const QString& pack : std::as_const(packs)) {
            files << pack;
            if (folderOf)
                *folderOf << i;
        }
    }
    return files;
}

// Reports trouble through the sink and still returns an object: without an install directory, or
// when no pack can be opened, its tables are empty and holds answers false for everything.
std::shared_ptr<const GamePaks> GamePaks::read(const QString& installDir, const QString& game,
                                               MessageSink& sink) {
    std::shared_ptr<GamePaks> paks(new GamePaks);
    paks->m_installDir = installDir;
    paks->m_game = game;
    paks->m_folders = gameFoldersOf(game);
    // One table for each folder, made before any pack is read, so that a folder without packs has
    // an empty table instead of shifting the later ones.
    paks->m_files.resize(paks->m_folders.size());

    if (installDir.isEmpty()) {
        sink.showMessage(MessageKind::Warning,
                         QStringLiteral("No game install directory is set; the stock lists "
                                        "decide what ships with the game."));
        return paks;
    }
    PathResolver resolver;
    for (const QString& folder : std::as_const(paks->m_folders)) {
        const QString path = resolver.resolve(installDir, folder);
        if (path.isEmpty() || !QFileInfo(path).isDir())
            sink.showMessage(MessageKind::Warning,
                             QStringLiteral("There is no game folder %1 in the game install "
                                            "directory \"%2\".")
                                 .arg(folder, native(installDir)));
    }

    QList<int> folderOf;
    const QStringList files = packFiles(installDir, paks->m_folders, &folderOf);
    for (int i = 0; i < files.size(); ++i) {
        // Taken before the pack is opened, so a damaged pack that is left out is signed too.
        // isCurrent compares the signatures one to one with packFiles, and a gap here would make
        // it answer false every time.
        paks->m_signature << packSignature(files[i]);
        auto pack = std::make_unique<Pack>();
        pack->path = files[i];
        QList<QPair<QString, PakEntry>> names;
        if (isZipPack(files[i])) {
            pack->zip = std::make_unique<ZipPack>();
            QString error;
            if (!pack->zip->open(files[i], &error)) {
                sink.showMessage(MessageKind::Warning,
                                 QStringLiteral("Damaged pack file %1 left out: %2")
                                     .arg(native(files[i]), error));
                continue;
            }
            // Zip entries are read by name, so they carry an empty PakEntry; a pak entry is kept
            // whole because PakFile reads by it.
            for (const QString& name : pack->zip->names())
                names.append({name, PakEntry()});
        } else {
            pack->pak = std::make_unique<PakFile>();
            if (!openGamePak(files[i], *pack->pak, sink))
                continue;
            for (const PakEntry& entry : pack->pak->entries())
                names.append({entry.name, entry});
        }
        // A pack loaded later wins over an earlier one of the same folder, as in the game.
        const int index = int(paks->m_packs.size());
        // Names are filed by pakEntryKey, and insert replaces what an equal key held, which is how
        // the load order of the packs decides the winner.
        QHash<QString, Place>& placed = paks->m_files[folderOf[i]];
        for (const auto& name : std::as_const(names))
            placed.insert(pakEntryKey(name.first), Place{index, name.first, name.second});
        // Packs that failed to open have been skipped by now, so m_packs has no gaps and the index
        // stored in each Place is the position the pack gets here, not its position in files.
        paks->m_packs.push_back(std::move(pack));
    }
    if (paks->m_packs.empty())
        sink.showMessage(MessageKind::Warning,
                         QStringLiteral("No pak file of the game could be read in \"%1\"; the "
                                        "stock lists decide what ships with the game.")
                             .arg(native(installDir)));
    return paks;
}

// Writes packPath only when the file is found; on a miss the caller's string stays as it was.
bool GamePaks::holds(int folder, const QString& path, QString* packPath) const {
    if (folder < 0 || folder >= m_files.size())
        return false;
    const auto it = m_files[folder].constFind(pakEntryKey(path));
    if (it == m_files[folder].constEnd())
        return false;
    if (packPath)
        *packPath = m_packs[std::size_t(it->pack)]->path;
    return true;
}

// Gives nullopt for an unknown folder number, a name the folder's packs lack, or a file longer
// than maxSize. The entry is fetched under the name stored in the pack, not the spelling the
// caller asked with.
std::optional<QByteArray> GamePaks::read(int folder, const QString& path, qint64 maxSize) const {
    if (folder < 0 || folder >= m_files.size())
        return std::nullopt;
    const auto it = m_files[folder].constFind(pakEntryKey(path));
    if (it == m_files[folder].constEnd())
        return std::nullopt;
    const Pack& pack = *m_packs[std::size_t(it->pack)];
    if (pack.zip)
        return pack.zip->read(it->name, maxSize);
    // A pak entry states its length, so an oversized file is refused before any of it is read.
    if (qint64(it->entry.length) > maxSize)
        return std::nullopt;
    return pack.pak->read(it->entry);
}

// Lists the packs afresh and compares signatures in order, without opening any pack. One that was
// added, removed or renamed, or whose size or time changed, makes the answer false.
bool GamePaks::isCurrent(const QString& installDir, const QString& game) const {
    if (installDir != m_installDir || game != m_game)
        return false;
    const QStringList files = packFiles(installDir, m_folders, nullptr);
    if (files.size() != m_signature.size())
        return false;
    for (int i = 0; i < files.size(); ++i)
        if (m_signature[i] != packSignature(files[i]))
            return false;
    return true;
}

// The files of one folder below each game folder, in the order a listing by name gives them,
// found by their name without its last extension, letter case aside.
struct GameContent::Listing {
    // Both indexes hold positions in names, so the names must not be reordered once these are
    // filled.
    struct InGameFolder {
        QStringList names;
        QHash<QString, QList<qsizetype>> byBase; // case-folded base name -> places in names
        // Case-folded names with their places in names, in order, for a search by their start.
        std::vector<std::pair<QString, qsizetype>> folded;
    };
    // A once_flag can be neither copied nor moved, which is why a Listing is held through a
    // shared_ptr.
    std::once_flag once;
    std::vector<InGameFolder> inGameFolders; // as GamePaks::folders()
};

GameContent::GameContent(const GamePaks& paks) : m_paks(paks) {
    for (const QString& folder : paks.folders()) {
        const QString path =
            paks.installDir().isEmpty() ? QString() : m_resolver.resolve(paks.installDir(), folder);
        // A missing folder is stored as an empty string, so that m_folderPaths[i] and folder i of
        // the paks are the same game folder.
        m_folderPaths << (!path.isEmpty() && QFileInfo(path).isDir() ? path : QString());
    }
}

GameContent::~GameContent() = default;

// Within a folder a pak wins over a loose file, but an earlier folder wins over a later one
// whatever the place. With a mod and the base game the order is mod paks, mod loose files, base
// paks, base loose files, so a loose mod file hides a base pak's.
GameFile GameContent::find(const QString& path) const {
    const QStringList& folders = m_paks.folders();
    GameFile file;
    for (int i = 0; i < folders.size(); ++i) {
        file.folder = i;
        if (m_paks.holds(i, path, &file.file)) {
            file.place = GameFile::Place::Pak;
            return file;
        }
        const QString& folder = m_folderPaths[i];
        const QString loose = folder.isEmpty() ? QString() : m_resolver.resolveFile(folder, path);
        if (!loose.isEmpty()) {
            file.place = GameFile::Place::Loose;
            file.file = loose;
            return file;
        }
    }
    // The loop leaves the last folder tried in the result; a file found nowhere reports folder 0
    // and no file name.
    file.folder = 0;
    file.file.clear();
    return file;
}

// Needs the same path that find was given: for a packed file, file.file names the pack, and the
// entry inside it is looked up again by path.
std::optional<QByteArray> GameContent::read(const GameFile& file, const QString& path,
                                            qint64 maxSize) const {
    switch (file.place) {
    case GameFile::Place::Pak:
        return m_paks.read(file.folder, path, maxSize);
    case GameFile::Place::Loose:
        return readFileUpTo(file.file, maxSize);
    case GameFile::Place::Missing:
        break;
    }
    return std::nullopt;
}

const GameContent::Listing& GameContent::listingOf(const QString& folder) const {
    std::shared_ptr<Listing> listing;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // This reference into m_listings is used only under the lock. The pointer copied from it
        // keeps the Listing in place afterwards, so the slow directory reading runs unlocked and
        // other folders can be listed at the same time.
        std::shared_ptr<Listing>& held = m_listings[folder];
        if (!held)
            held = std::make_shared<Listing>();
        listing = held;
    }
    // Listed once; a thread that asks meanwhile waits for it.
    std::call_once(listing->once, [&] {
        for (const QString& game : std::as_const(m_folderPaths)) {
            // Added before the folder is checked, so that a game folder without this subfolder
            // still has its empty place in the order.
            Listing::InGameFolder& listed = listing->inGameFolders.emplace_back();
            const QString dir = game.isEmpty() ? QString() : m_resolver.resolve(game, folder);
            if (dir.isEmpty() || !QFileInfo(dir).isDir())
                continue;
            listed.names = QDir(dir).entryList(QDir::Files, QDir::Name);
            for (qsizetype i = 0; i < listed.names.size(); ++i) {
                const qsizetype dot = listed.names[i].lastIndexOf(u'.');
                // "wall.old.tga" is filed under "wall.old". A name with no dot, or with its only
                // dot in front, has no base name here, but a search by its start still finds it
                // through folded.
                if (dot > 0)
                    listed.byBase[listed.names[i].left(dot).toCaseFolded()] << i;
                listed.folded.emplace_back(listed.names[i].toCaseFolded(), i);
            }
            std::sort(listed.folded.begin(), listed.folded.end());
        }
    });
    return *listing;
}

namespace {
// The paths of the names at `places` of each game folder's listing, the mod's first, a name that
// two folders hold once.
template <class InGameFolder, class Places>
QStringList pathsOf(const QString& folder, const std::vector<InGameFolder>& listed, Places places) {
    QStringList paths;
    // Compared case-folded: if the mod has "Sky.TGA" and the base game "sky.tga", the mod's
    // spelling is returned and the other is dropped.
    QSet<QString> taken;
    for (const auto& inFolder : listed) {
        for (const qsizetype at : places(inFolder)) {
            const QString& name = inFolder.names[at];
            if (taken.contains(name.toCaseFolded()))
                continue;
            taken.insert(name.toCaseFolded());
            paths << folder + u'/' + name;
        }
    }
    return paths;
}
} // namespace

// Expects the base name without an extension: "wall" finds "wall.wal" and "Wall.tga" but not
// "wall2.wal".
QStringList GameContent::looseFilesNamed(const QString& folder, const QString& base) const {
    const QString key = base.toCaseFolded();
    return pathsOf(folder, listingOf(folder).inGameFolders,
                   [&](const auto& listed) { return listed.byBase.value(key); });
}

QStringList GameContent::looseFilesStartingWith(const QString& folder,
                                                const QString& prefix) const {
    // Sorted names that share a start lie side by side, so the search jumps to the first and stops
    // at the first that differs. Paired with -1, the key sorts before an entry of exactly that
    // name, whose place is 0 or more, so a file named just like the prefix is included. An empty
    // prefix matches every file.
    const QString key = prefix.toCaseFolded();
    return pathsOf(folder, listingOf(folder).inGameFolders, [&](const auto& listed) {
        QList<qsizetype> places;
        auto it = std::lower_bound(listed.folded.begin(), listed.folded.end(),
                                   std::make_pair(key, qsizetype(-1)));
        for (; it != listed.folded.end() && it->first.startsWith(key); ++it)
            places << it->second;
        std::sort(places.begin(), places.end()); // in the listing's order
        return places;
    });
}

} // namespace tolvex
