// Map list and include list files: read as the "Load" commands read them (lines trimmed, empty
// lines dropped), used as map names and include rules, and written back unchanged.
#include "core/sortedlist.h"
#include "core/textfile.h"
#include "fuzzsupport.h"
#include "lists/includerules.h"
#include "lists/listfile.h"

using namespace tolvex;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::writeScratch(QStringLiteral("list.dml"), fuzz::bytes(data, size));
    const std::optional<QStringList> lines = readListFile(path);
    fuzz::require(lines.has_value(), "a readable list file reads");

    QStringList entries;
    for (const QString& line : *lines) {
        const QString entry = trimControl(line);
        if (!entry.isEmpty())
            entries << entry;
    }

    // As include rules over a map list made of the same entries (at most a few maps, so that a
    // large input stays a linear amount of work).
    const QStringList maps = entries.mid(0, 3);
    SortedList custom;
    for (const QString& rule : entries)
        ApplyIncludeRule(rule, maps, custom);
    for (const QString& rule : entries)
        WithdrawIncludeRule(rule, maps, custom);
    for (const QString& map : maps)
        fuzz::require(mapBaseName(map).size() <= map.size(), "base name within the name");

    // With the bound of the list commands: every line is either taken or named as left out, and
    // what a message shows of one is short and holds no control character.
    QList<OverlongLine> overlong;
    const std::optional<QStringList> bounded = readListFile(path, &overlong);
    fuzz::require(bounded.has_value(), "a readable list file reads with the bound");
    fuzz::require(bounded->size() + overlong.size() == lines->size(), "every line accounted for");
    for (const OverlongLine& line : overlong) {
        fuzz::require(line.length > kMaxListLineLength, "only long lines left out");
        fuzz::require(line.start.size() <= 4 * 60 + 3, "a short start shown");
        for (QChar c : line.start)
            fuzz::require(c.unicode() >= 0x20 && c.unicode() != 0x7F, "printable start");
    }

    const QString copy = fuzz::scratchPath(QStringLiteral("copy.dil"));
    fuzz::require(writeListFile(copy, entries), "list written");
    fuzz::require(readListFile(copy) == entries, "a written list reads back the same");
    return 0;
}
