#pragma once
// Why each custom list entry is there: the map and what in it named the file, or the include
// rule that added it. Kept beside the custom list, whose entries are matched the same way
// (letter case aside); an entry's reasons are in the order they were met, each once.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace tolvex {

class EntryReasons {
public:
    // A reason's number: the same text gives the same number while the reasons are kept.
    int reasonId(const QString& reason);
    // An entry's number, the same for entries equal apart from letter case while the reasons are
    // kept: for a caller that adds to one entry many times.
    int entryId(const QString& entry);
    void addTo(int entryId, int reasonId);
    void add(const QString& entry, int reasonId) { addTo(entryId(entry), reasonId); }
    void add(const QString& entry, const QString& reason) { add(entry, reasonId(reason)); }
    // The reasons of an entry; empty when none was recorded.
    QStringList of(const QString& entry) const;
    void remove(const QString& entry);
    void clear();

private:
    // A texture of many maps has a reason from each: the texts are kept once, each entry keeps
    // their numbers, mostly rising (reasons are met map by map), so a new one is seldom looked
    // for among those an entry has.
    struct Reasons {
        QList<int> ids;
        int highest = -1;
    };
    QHash<QString, int> m_entries;  // case-folded entry -> its number
    std::vector<Reasons> m_reasons; // by entry number
    QHash<QString, int> m_ids;
    QStringList m_texts;
};

// "include rule R": what an include rule gives the entries it adds.
QString includeRuleReason(const QString& rule);
// Notes that reason for each entry the rule adds over the map list.
void noteIncludeRule(const QString& rule, const QStringList& mapList, EntryReasons& reasons);

} // namespace tolvex
