/*
 * Fills the stock lists from their text files and answers whether a name is in one. Both loaders
 * walk the same table of file names and list members and differ just in how they find each path;
 * the reading, the warning and the emptying on failure are shared.
 */
#include "analysis/stocklists.h"

#include "core/datafiles.h"
#include "lists/listfile.h"

#include <QDir>

namespace tolvex {

void StockList::setEntries(const QStringList& entries) {
    m_entries = entries;
    // The index is emptied first, or names of the previous list would still be found.
    m_folded.clear();
    for (const QString& e : entries)
        m_folded.insert(e.toCaseFolded());
}

bool StockList::contains(const QString& key) const {
    return m_folded.contains(key.toCaseFolded());
}

namespace {
struct ListFile {
    const char* name;
    // A pointer to member lets one table serve whichever StockLists the caller passes.
    StockList StockLists::*list;
};
const ListFile kListFiles[] = {
    {"skys.txt", &StockLists::sky},
    {"sounds.txt", &StockLists::sound},
    {"textures.txt", &StockLists::texture},
};

// The shipped lists are a few hundred kilobytes; lines are taken as they are, whatever length.
constexpr qint64 kMaxStockListFileSize = 16 << 20;

void loadOne(const QString& path, const char* name, StockList& list, MessageSink& sink) {
    // An empty path counts as a file that cannot be opened.
    const std::optional<QStringList> lines =
        path.isEmpty() ? std::nullopt : readListFile(path, nullptr, kMaxStockListFileSize);
    if (!lines) {
        list.clear();
        sink.showMessage(MessageKind::Warning,
                         QStringLiteral("File %1 access error").arg(QLatin1String(name)));
        return;
    }
    list.setEntries(*lines);
}
} // namespace

void loadStockListsFrom(const QString& dir, StockLists& lists, MessageSink& sink) {
    for (const ListFile& f : kListFiles)
        loadOne(QDir(dir).filePath(QLatin1String(f.name)), f.name, lists.*(f.list), sink);
}

void LoadStockLists(const QString& programDir, StockLists& lists, MessageSink& sink) {
    for (const ListFile& f : kListFiles)
        loadOne(findDataFile(programDir, QLatin1String(f.name)), f.name, lists.*(f.list), sink);
}

} // namespace tolvex
