#pragma once
// The stock skies, sounds and textures shipped with the game, from the three list files.

#include "core/messages.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace tolvex {

// A plain list: entries in file order, repeats kept. Lookup is whole-string, letter case
// ignored, blanks significant.
class StockList {
public:
    void setEntries(const QStringList& entries);
    const QStringList& entries() const { return m_entries; }
    bool contains(const QString& key) const;
    void clear() { setEntries({}); }

private:
    QStringList m_entries;
    QSet<QString> m_folded; // index for the lookup
};

struct StockLists {
    StockList sky;     // StockSkyList, "skys.txt"
    StockList sound;   // StockSoundList, "sounds.txt"
    StockList texture; // StockTextureList, "textures.txt"
};

// Loads "skys.txt", "sounds.txt" and "textures.txt", in this order, from `dir`; a file that cannot
// be opened gives the warning "File NAME access error" and leaves its list empty.
void loadStockListsFrom(const QString& dir, StockLists& lists, MessageSink& sink);

// The program's loading: each list from the program directory first, then from the installed
// data directory; the warning comes only when a list is in neither.
void LoadStockLists(const QString& programDir, StockLists& lists, MessageSink& sink);

} // namespace tolvex
