#pragma once
// Why each custom list entry is there: the map and what in it named the file, or the include
// rule that added it. Kept beside the custom list, whose entries are matched the same way
// (letter case aside); an entry's reasons are in the order they were met, each once.

#include <QHash>
#include <QString>
#include <QStringList>

namespace tolvex {

class EntryReasons {
public:
    void add(const QString& entry, const QString& reason);
    // The reasons of an entry; empty when none was recorded.
    QStringList of(const QString& entry) const;
    void remove(const QString& entry);
    void clear() { m_reasons.clear(); }

private:
    QHash<QString, QStringList> m_reasons; // case-folded entry -> reasons
};

// "include rule R": what an include rule gives the entries it adds.
QString includeRuleReason(const QString& rule);
// Notes that reason for each entry the rule adds over the map list.
void noteIncludeRule(const QString& rule, const QStringList& mapList, EntryReasons& reasons);

} // namespace tolvex
