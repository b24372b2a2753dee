#pragma once
// The custom list scan: from the map list, the options, the stock lists and the include rules it
// rebuilds the list of every file the package must hold.

#include "analysis/packagecontents.h"
#include "analysis/scanoptions.h"
#include "analysis/scanprogress.h"
#include "analysis/stocklists.h"
#include "core/messages.h"
#include "core/stoprequest.h"
#include "formats/mapfindings.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace tolvex {

class GameClassnames;
class GamePaks;

// What a scan reads besides the map list.
struct ScanInput {
    QString mapDir; // DefaultMapDir: where each map's file is looked for
    ScanOptions options;
    StockLists stock;
    QStringList includeList;
    // The game's paks as the caller read them (GamePaks::read): the extended search asks them,
    // so they must be given when it is on; the standard scan never looks at them.
    std::shared_ptr<const GamePaks> paks;
    int workers = 0;          // threads reading maps: 0 one per core, 1 the calling one
    bool withReasons = false; // the contents note why each entry is there
    // The classnames each game knows, for the extended search to check maps against; none: not
    // checked.
    std::shared_ptr<const GameClassnames> classnames;
    // Asked between maps and as each map is read and searched (a stop signal). A stopped scan
    // ends as a cancelled command does: nothing is claimed, so the contents are left empty, the
    // map list and the findings as they were, and nothing more is said.
    StopRequest stop;
};

// Rebuilds `contents` from scratch. Maps whose file is missing in the map folder are reported in
// one information message, maps whose name there is a folder or a FIFO in another, and once they
// are closed both are taken out of `mapList`; their positions in the list as it was given are
// returned, ascending. The include list is applied last over the maps
// that remain. Readers' messages go to `sink`; the extended search's warnings follow each map's,
// each once a scan. `findings` are left holding the map read last (as they were when no map is
// read).
//
// The maps are read by `input.workers` threads at once (0: one per core; 1: one by one on the
// calling thread), each map on its own; what they found is applied in map-list order on the
// calling thread, which alone touches `sink`, `progress` and the lists. So the contents, the
// readers' messages (each given after its map's progress step) and their order are those of
// reading the maps one by one.
//
// `unreadable`, when given, is set to the map list entries whose map could not be read to its
// end (a reader's error, or with the search on entities damaged part-way), in list order: their
// package may lack what the unread part names.
QList<int> ScanMapList(QStringList& mapList, const ScanInput& input, PackageContents& contents,
                       MapFindings& findings, MessageSink& sink, ScanProgress& progress,
                       QStringList* unreadable = nullptr);
// The same with the extended search's warnings, its notes on the maps, given to `notes` in
// their place among the messages instead of to `sink`.
QList<int> ScanMapList(QStringList& mapList, const ScanInput& input, PackageContents& contents,
                       MapFindings& findings, MessageSink& sink, MessageSink& notes,
                       ScanProgress& progress, QStringList* unreadable = nullptr);

} // namespace tolvex
