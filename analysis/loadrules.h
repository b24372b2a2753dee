#pragma once
// The rules of what a Quake 2 client loads for a map, as each scan decides it: the standard
// scan's (the names its readers find made package entries, the shipped stock lists deciding) and
// the extended search's (every file the client loads, asked of the user's own game).

#include "analysis/scanoptions.h"
#include "analysis/searchnotes.h"
#include "analysis/stocklists.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <string_view>

namespace tolvex {

// The kinds of name the standard readers find; what a name adds depends on its kind.
enum StandardName { WalTexture, TgaTexture, Sound, Sky, kStandardNames };

// The package entries that a name the standard readers found adds: none when it is stock or
// its option is off. `name` is as the map gives it, a texture's with the extension its reader
// gave it.
QStringList standardEntries(StandardName kind, const QString& name, const ScanOptions& options,
                            const StockLists& stock);

// The extended search of the map whose file holds `bytes`, known in the map list as `mapEntry`
// with base name `base`, by a thread with `state`; its texinfo records as `texinfo` gives them
// when they are all there (MapSearcher::search).
MapSearch searchMap(MapSearcher::State& state, QByteArrayView bytes, const QString& mapEntry,
                    const QString& base, const TexinfoNames& texinfo);
// The texture name of a texinfo record with these bytes, made once for the scan.
const TextureName& textureNamed(MapSearcher::State& state, std::string_view raw);

} // namespace tolvex
