#pragma once
// The extended search of one map: every file a Quake 2 client loads for it, decided against the
// user's own game. Entities are parsed as entities; the sky is worldspawn's, in each picture
// format that exists; textures are .wal files (map sources too) with their animation frames and
// replacement pictures; models, sprites and pictures named by entity values come with their
// skins and frames; the map's companions in maps/ and levelshots/ come along. A file the game
// holds in a pak is stock and left out, a loose one is custom, any other is missing.
//
// A scan searches many maps, on several threads, that mostly name the same files: each name a
// map gives is made a path, each path is looked up in the game, and each texture's header and
// each model's skins are read once for the scan (ExtendedSearch); what a thread learns of the
// names it met stays with its MapSearcher from map to map. The rules of what is searched are in
// loadrules.cpp; the paths of the game it meets in gamepaths.h; what the rules work with while
// they search a map in searchnotes.h.

#include "analysis/gameclassnames.h"
#include "analysis/gamecontent.h"
#include "analysis/scanoptions.h"
#include "analysis/stocklists.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>
#include <string_view>
#include <vector>

namespace tolvex {

// The most of a map's file that is read for the search. A map larger than this is not one the
// game would load.
inline constexpr qint64 kMaxSearchedMapBytes = qint64(512) << 20;

// A texture name of a map, made once for the scan.
struct TextureName;

// The texture names of a compiled map's texinfo records for a caller that walks the records
// itself (MapSearcher::texinfoName): in record order, empty names left out, and how many records
// there were.
struct TexinfoNames {
    std::vector<const TextureName*> names;
    qsizetype records = 0;
};

// What the search of one map found; its texts belong to the ExtendedSearch and stay valid as
// long as it does.
struct MapSearch {
    struct Finding {
        const QString* entry; // game-relative: "/baseq2/textures/e1u1/wall.wal"
        int entryKey;         // the same for entries equal apart from letter case
        int reason;           // its place in `reasons`; -1 when reasons are not kept
    };
    std::vector<Finding> findings; // in the order they were met
    QStringList reasons;           // "q2dm1.bsp: texinfo", each once
    // Damaged files, names that point outside the game folder, what will fail in the game: each
    // a key of ExtendedSearch::warning, the same for the same text.
    std::vector<int> warnings;
    // The map's entities could not be read to their end: the search saw only those before the
    // fault.
    bool damaged = false;
};

// The extended search of one scan: the options, the game and the stock lists it asks, and what
// it learnt of them, shared by the threads that search maps.
class ExtendedSearch {
public:
    // `withReasons`: the findings are to say why they were found. With `classnames` each map's
    // classnames are checked against the game it is packed for.
    ExtendedSearch(const ScanOptions& options, const GameContent& game, const StockLists& stock,
                   bool withReasons, const GameClassnames* classnames = nullptr);
    ~ExtendedSearch();
    ExtendedSearch(const ExtendedSearch&) = delete;
    ExtendedSearch& operator=(const ExtendedSearch&) = delete;

    // The text of a warning a search gave.
    QString warning(int key) const;

    struct Tables;

private:
    friend class MapSearcher;
    std::unique_ptr<Tables> m_tables;
};

// Searches maps one after another on one thread.
class MapSearcher {
public:
    explicit MapSearcher(ExtendedSearch& search);
    ~MapSearcher();
    MapSearcher(const MapSearcher&) = delete;
    MapSearcher& operator=(const MapSearcher&) = delete;

    // Searches the map whose file holds `bytes`, known in the map list as `mapEntry` with base
    // name `base`. The sky, texture and sound options decide which of those are looked for. A
    // compiled map that cannot be read gives nothing: the map readers have said why. `texinfo`
    // may give its texinfo records as the caller walked them, so that they are not looked up
    // twice; the search walks them itself where they are not all there.
    MapSearch search(QByteArrayView bytes, const QString& mapEntry, const QString& base,
                     const TexinfoNames& texinfo = {});
    // The texture name of a texinfo record with these bytes.
    const TextureName& texinfoName(std::string_view raw);

    struct State;

private:
    std::unique_ptr<State> m_state;
};

} // namespace tolvex
