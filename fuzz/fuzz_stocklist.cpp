// The three stock lists: any bytes load into a list, one entry a line, and lookups stay
// whole-string.
#include "analysis/stocklists.h"
#include "fuzzsupport.h"

using namespace tolvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    // The input is shared out among the three files, so each gets its own odd content.
    const qsizetype third = input.size() / 3;
    fuzz::writeScratch(QStringLiteral("skys.txt"), input.left(third));
    fuzz::writeScratch(QStringLiteral("sounds.txt"), input.mid(third, third));
    fuzz::writeScratch(QStringLiteral("textures.txt"), input.mid(2 * third));
    StockLists lists;
    fuzz::DiscardingSink sink;
    loadStockListsFrom(fuzz::scratchDir().path(), lists, sink);
    fuzz::require(sink.count == 0, "no warning for readable lists");
    for (const StockList* list : {&lists.sky, &lists.sound, &lists.texture}) {
        for (const QString& entry : list->entries())
            fuzz::require(entry.isEmpty() || list->contains(entry), "every entry is found");
        list->contains(QStringLiteral("e1u1/floor1_3.wal"));
    }
    return 0;
}
