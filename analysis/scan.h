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
// that remain. `findings` are left holding the map read last.
//
// The maps are read by `workers` threads at once (0: one per core; 1: one by one on the calling
// thread), each map on its own; what they found is applied in map-list order on the calling
// thread, which alone touches `sink`, `progress` and the lists. So the custom list, the readers'
// messages (each given after its map's progress step) and their order are those of reading the
// maps one by one.
QList<int> ScanMapList(QStringList& mapList, const QStringList& includeList,
                       const QString& defaultMapDir, const ScanOptions& options,
                       const StockLists& stock, MapFindings& findings, SortedList& customList,
                       MessageSink& sink, ScanProgress& progress, int workers = 0);

} // namespace tolvex
