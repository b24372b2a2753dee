#pragma once
// The extended search of one map: every file a Quake 2 client loads for it, decided against the
// user's own game. Entities are parsed as entities; the sky is worldspawn's, in each picture
// format that exists; textures are .wal files (map sources too) with their animation frames and
// replacement pictures; models, sprites and pictures named by entity values come with their
// skins and frames; the map's companions in maps/ and levelshots/ come along. A file the game
// holds in a pak is stock and left out, a loose one is custom, any other is missing.

#include "analysis/gamecontent.h"
#include "analysis/scan.h"
#include "analysis/stocklists.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tolvex {

struct MapSearch {
    struct Finding {
        QString entry;  // game-relative: "/baseq2/textures/e1u1/wall.wal"
        QString reason; // "q2dm1.bsp: texinfo"
    };
    QList<Finding> findings; // in the order they were met
    QStringList warnings;    // damaged files, names that point outside the game folder
};

// Searches the map at `mapPath`, known in the map list as `mapEntry` with base name `base`. The
// sky, texture and sound options of `options` decide which of those are looked for. A map that
// cannot be read gives nothing: the map readers have said why.
MapSearch searchMap(const QString& mapPath, const QString& mapEntry, const QString& base,
                    const ScanOptions& options, const GameContent& game, const StockLists& stock);

} // namespace tolvex
