#pragma once
// The custom list scan: from the map list, the options, the stock lists and the include rules it
// rebuilds the list of every file the package must hold.

#include "analysis/scanprogress.h"
#include "analysis/stocklists.h"
#include "core/messages.h"
#include "core/sortedlist.h"
#include "formats/mapfindings.h"

#include <QList>
#include <QStringList>

namespace tolvex {

// The six options of the main window; defaults as the window starts.
struct ScanOptions {
    bool sky = true;      // CBSky
    bool sounds = true;   // CBSounds
    bool textures = true; // CBTextures
    bool bsp = true;      // CBBsp
    bool map = false;     // CBMap
    bool fileId = false;  // CBFileId (".txt")
};

// Rebuilds `customList` from scratch. Maps whose file is missing in `defaultMapDir` are reported
// in one information message and, once it is closed, taken out of `mapList`; their positions in
// the list as it was given are returned, ascending. `includeList` is applied last over the maps
// that remain. Readers' messages go to `sink` as they happen.
QList<int> ScanMapList(QStringList& mapList, const QStringList& includeList,
                       const QString& defaultMapDir, const ScanOptions& options,
                       const StockLists& stock, MapFindings& findings, SortedList& customList,
                       MessageSink& sink, ScanProgress& progress);

} // namespace tolvex
