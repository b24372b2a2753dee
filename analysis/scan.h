#pragma once
// The custom list scan: from the map list, the options, the stock lists and the include rules it
// rebuilds the list of every file the package must hold.

#include "analysis/packagecontents.h"
#include "analysis/scanoptions.h"
#include "analysis/scanprogress.h"
#include "analysis/stocklists.h"
#include "core/messages.h"
#include "formats/mapfindings.h"

#include <QList>
#include <QStringList>

namespace tolvex {

class GamePaks;

// How the scan notes its findings, and what the extended search works with; all may be left
// out.
struct ScanContext {
    bool withReasons = false;       // the contents note why each entry is there
    QString gameInstallDir;         // the install whose game the extended search asks
    const GamePaks* paks = nullptr; // its paks as read before; the scan reads them when none
    int workers = 0;                // threads reading maps: 0 one per core, 1 the calling one
};

// Rebuilds `contents` from scratch. Maps whose file is missing in `defaultMapDir` are reported
// in one information message and, once it is closed, taken out of `mapList`; their positions in
// the list as it was given are returned, ascending. `includeList` is applied last over the maps
// that remain. Readers' messages go to `sink`; the extended search's warnings follow each map's,
// each once a scan. `findings` are left holding the map read last.
//
// The maps are read by `context.workers` threads at once (0: one per core; 1: one by one on the
// calling thread), each map on its own; what they found is applied in map-list order on the
// calling thread, which alone touches `sink`, `progress` and the lists. So the custom list, the
// readers' messages (each given after its map's progress step) and their order are those of
// reading the maps one by one.
QList<int> ScanMapList(QStringList& mapList, const QStringList& includeList,
                       const QString& defaultMapDir, const ScanOptions& options,
                       const StockLists& stock, MapFindings& findings, PackageContents& contents,
                       MessageSink& sink, ScanProgress& progress, const ScanContext& context = {});

} // namespace tolvex
